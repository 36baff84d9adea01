# The look-ups order entry makes for every order: the account in the client master and among
# the debarred clients, and the contract's price limits.
# Beside it the bare reference: the same keyed reads of the same rows on bare SQLite tables.
zova_bench(orderentry SOURCES ${CMAKE_CURRENT_LIST_DIR}/orderentry.cpp LINKS localdb services platform Qt6::Core
           SQLite::SQLite3)
