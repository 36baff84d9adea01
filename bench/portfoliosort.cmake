# The Portfolio Monitor's Strike sort of 2,000 position rows, each row's key held with the row
# (read with its contract record when the row was made), the rows moved whole and the list
# repainted, beside a bare sort of a plain table of the same rows by the same keys (read from a
# bare SQLite table when the table was made), repainted.
zova_bench(portfoliosort SOURCES ${CMAKE_CURRENT_LIST_DIR}/portfoliosort.cpp
           LINKS positions controls shell localdb services platform Qt6::Widgets SQLite::SQLite3)
