# Reading a contract by its texts, by its key text and by its token, over 50,400 contracts.
zova_bench(contracts SOURCES ${CMAKE_CURRENT_LIST_DIR}/contracts.cpp LINKS services localdb platform Qt6::Core)
