# Index broadcasts, host contract updates with their spreads, and the stored-password check.
# No bare reference: each is the program's own record logic (spreads, the password digest) with
# the database write under it; bench_db and bench_logon measure bare SQLite writes.
zova_bench(logonrecords SOURCES ${CMAKE_CURRENT_LIST_DIR}/logonrecords.cpp LINKS localdb platform Qt6::Core)
