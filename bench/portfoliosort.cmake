# The Portfolio Monitor's Strike sort of 2,000 position rows, each comparison reading both rows'
# contract records from the local database, beside a bare sort of the same strike keys.
zova_bench(portfoliosort SOURCES ${CMAKE_CURRENT_LIST_DIR}/portfoliosort.cpp
           LINKS positions controls shell localdb services platform Qt6::Widgets)
