# The full message window paged through 50,000 stored messages under a three-criterion offline
# filter (End, then 100 Page Ups), beside the bare SQLite walk of the same pages.
zova_bench(fullmessages SOURCES ${CMAKE_CURRENT_LIST_DIR}/fullmessages.cpp
           LINKS messages localdb platform Qt6::Widgets SQLite::SQLite3)
