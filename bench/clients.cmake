# A client list file of 10,000 lines uploaded into the client master, beside the bare SQLite
# store of the same records in one transaction.
zova_bench(clients SOURCES ${CMAKE_CURRENT_LIST_DIR}/clients.cpp LINKS limits localdb platform Qt6::Widgets SQLite::SQLite3)
