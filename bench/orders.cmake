# Committed order confirmations (read the current record, supersede it, add the new state and
# the trade) on a table of 100,000 orders.
zova_bench(orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/orders.cpp LINKS localdb services platform Qt6::Core)
target_compile_definitions(bench_orders PRIVATE ZOVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
