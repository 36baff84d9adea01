# Opening the depth windows, each from the dealer's request to its first painted picture: the
# market-by-price and market-by-order inquiries answered from the broadcast store's pictures (the
# market-by-order window's relay made on worker thread 3), and the market-by-aggregate window's
# request answered by a stand-in host; beside each a bare reference doing the same reads on bare
# SQLite tables, the same cells' texts in plain tables and the same paint.
zova_bench(depthopen SOURCES ${CMAKE_CURRENT_LIST_DIR}/depthopen.cpp
           LINKS inquiry depth comm localdb shell services Qt6::Widgets SQLite::SQLite3)
