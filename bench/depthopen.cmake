# Opening a market-by-price window: the inquiry answered from the broadcast store's picture, a
# free window taken, shown, filled and painted, beside a bare reference doing the same reads on
# bare SQLite tables, the same cells' texts in plain tables and the same paint.
zova_bench(depthopen SOURCES ${CMAKE_CURRENT_LIST_DIR}/depthopen.cpp
           LINKS inquiry depth comm localdb shell services Qt6::Widgets SQLite::SQLite3)
