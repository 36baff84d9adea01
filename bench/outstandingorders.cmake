# The outstanding orders inquiry from the local database: a first page with the totals of one
# contract's 50,000 orders, and Page Down through them with the totals kept as the book changes,
# on a quiet book and with a confirmation stored between pages, beside a bare SQLite book doing
# the same (rows by the same index, totals kept by the writes it makes).
zova_bench(outstandingorders SOURCES ${CMAKE_CURRENT_LIST_DIR}/outstandingorders.cpp
           LINKS inquiry shell localdb services platform Qt6::Core SQLite::SQLite3)
