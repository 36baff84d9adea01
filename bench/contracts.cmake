# Reading a contract by its texts, by its key text and by its token, over 50,400 contracts; the
# last two beside a bare SQLite table of the same records read by token (the key text through a
# plain hash). The read by texts has no bare reference.
zova_bench(contracts SOURCES ${CMAKE_CURRENT_LIST_DIR}/contracts.cpp
           LINKS services localdb platform Qt6::Core SQLite::SQLite3)
