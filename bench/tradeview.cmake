# A trade confirmation through to what the dealer sees on 100,000 open orders: stored by the
# relay's dispatcher, its lines in the message window, the order log's and the trade log's rows,
# all painted; beside the same database work straight on SQLite, the same lines and rows kept as
# texts and painted in one widget.
zova_bench(tradeview SOURCES ${CMAKE_CURRENT_LIST_DIR}/tradeview.cpp
           LINKS messages orderbook responses localdb shell services platform Qt6::Widgets
                 SQLite::SQLite3)
