# A burst of 10,000 trade confirmations with the message area, the order log and the trade log
# open on 100,000 open orders, through the reply relay's groups in its worker thread, until the
# three windows show the last fill; beside the same rows stored with plain SQLite (no keys in
# memory) in a worker thread of its own, in groups of the same bounds, its lines and rows painted
# in one widget.
zova_bench(confirmburst SOURCES ${CMAKE_CURRENT_LIST_DIR}/confirmburst.cpp
           LINKS messages orderbook responses localdb shell services platform Qt6::Widgets
                 SQLite::SQLite3)
