# The trade log with 100,000 trades: opening, a sort by a header click, a filter and its clear,
# and Page Down, each to the painted list, beside a bare reference doing the same reads on a bare
# SQLite table of the program's layout, the same rows, sorts and filter, and a plain table view
# painted at the same size.
zova_bench(tradebook SOURCES ${CMAKE_CURRENT_LIST_DIR}/tradebook.cpp
           LINKS orderbook shell localdb services platform controls Qt6::Widgets SQLite::SQLite3)
