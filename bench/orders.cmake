# Committed order confirmations (read the current record, supersede it, add the new state and
# the trade) on a table of 100,000 orders.
# No bare reference here: bench_confirmations applies the same confirmations beside the same
# database work straight on SQLite.
zova_bench(orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/orders.cpp LINKS localdb services platform Qt6::Core)
