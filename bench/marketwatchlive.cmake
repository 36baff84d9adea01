# The market watch under a broadcast burst: five market watches of 500 rows fed through the
# broadcast subscription window at 100,000 records a second, beside a bare receiver thread and
# plain table views of the grid's look fed the same messages.
zova_bench(marketwatchlive SOURCES ${CMAKE_CURRENT_LIST_DIR}/marketwatchlive.cpp LINKS marketwatch)
