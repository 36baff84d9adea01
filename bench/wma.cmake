# The weighted moving average of a chart's closing prices, as the chart builds it at each zoom,
# scroll and option change, beside a bare reference: the direct weighted sum over each window.
zova_bench(wma SOURCES ${CMAKE_CURRENT_LIST_DIR}/wma.cpp LINKS charts)
