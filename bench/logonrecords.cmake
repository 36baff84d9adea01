# Index broadcasts, host contract updates with their spreads, the stored-password check, the
# ticker's open interest and the contract table read; beside the same record work straight on
# bare SQLite tables (the password check aside: its bare form is the digest itself).
zova_bench(logonrecords SOURCES ${CMAKE_CURRENT_LIST_DIR}/logonrecords.cpp
           LINKS localdb platform Qt6::Core SQLite::SQLite3)
