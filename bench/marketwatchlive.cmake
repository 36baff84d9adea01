# The market watch under a broadcast burst: five market watches of 500 rows fed through the
# broadcast subscription window at 100,000 records a second.
# No bare reference: its figures are the paint rate and the bounded queue, read against the
# screen's frame; bench_bcastcell follows one tick beside a bare receiver.
zova_bench(marketwatchlive SOURCES ${CMAKE_CURRENT_LIST_DIR}/marketwatchlive.cpp LINKS marketwatch)
