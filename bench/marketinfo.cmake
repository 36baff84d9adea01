# The market pictures of the broadcast path: the byte-order conversion of an only-MBP broadcast,
# the store of its records in the local database and a picture read for a window, each beside
# the same work done bare (fixed-width swaps, bare SQLite).
zova_bench(marketinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/marketinfo.cpp
           LINKS localdb services platform Qt6::Core SQLite::SQLite3)
