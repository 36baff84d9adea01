# Committed order confirmations (read the current record, supersede it, add the new state and
# the trade) and modifications on a table of 100,000 orders, beside the same database work
# straight on SQLite.
zova_bench(orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/orders.cpp
           LINKS responses localdb services platform Qt6::Core SQLite::SQLite3)
