# A logon streaming 50,000 contracts from the simulator through the interactive link into the
# local database, beside the bare SQLite store of the same records.
zova_bench(logon SOURCES ${CMAKE_CURRENT_LIST_DIR}/logon.cpp LINKS shell comm hostsim Qt6::Widgets SQLite::SQLite3)
