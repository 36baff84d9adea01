# The options chain built by Enter for a series of 200 strikes, beside the bare query of the
# series: a floor, the query alone (no rows, no pricing, no paint).
zova_bench(optionchain SOURCES ${CMAKE_CURRENT_LIST_DIR}/optionchain.cpp LINKS quotes)
