# A 2,500-bar candlestick chart with volume and two indicator panes rendered into an image,
# beside a bare QPainter loop that draws the same 2,500 candles into an image of the same size
# (a floor: the candles alone).
zova_bench(charts SOURCES ${CMAKE_CURRENT_LIST_DIR}/charts.cpp LINKS charts)
