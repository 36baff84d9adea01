# The activity log of 100,000 activities of one contract, read from the local database: Enter to
# the first page, Page Down and End, each to the painted grid, beside a bare reference walking the
# same key over a bare SQLite table of the program's layout and painting a plain table of four
# rows.
zova_bench(activitylog SOURCES ${CMAKE_CURRENT_LIST_DIR}/activitylog.cpp
           LINKS orderbook inquiry shell localdb services platform controls Qt6::Widgets
                 SQLite::SQLite3)
