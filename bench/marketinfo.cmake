# The market pictures of the broadcast path: the byte-order conversion of an only-MBP broadcast
# and the store of its records in the local database.
# No bare reference here: bench_bcaststore sets the same store beside bare SQLite and bare
# decompression.
zova_bench(marketinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/marketinfo.cpp LINKS localdb services platform Qt6::Core)
