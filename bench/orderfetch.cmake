# The order fetch of a modification among 100,000 stored orders, beside a bare keyed SQLite read
# of the same record.
zova_bench(orderfetch SOURCES ${CMAKE_CURRENT_LIST_DIR}/orderfetch.cpp LINKS orders localdb platform Qt6::Widgets SQLite::SQLite3)
