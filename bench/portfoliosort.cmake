# The Portfolio Monitor's Strike sort of 2,000 position rows, each row's contract record read
# once for its key, the rows moved whole and the list repainted, beside a bare sort reading the
# same records from a bare SQLite table, sorting a plain table of the same rows by them and
# repainting it.
zova_bench(portfoliosort SOURCES ${CMAKE_CURRENT_LIST_DIR}/portfoliosort.cpp
           LINKS positions controls shell localdb services platform Qt6::Widgets SQLite::SQLite3)
