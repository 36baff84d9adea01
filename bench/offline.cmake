# The load of an offline order file of 5,000 lines (each line read, checked against the local
# database's contracts and listed), beside a bare line-by-line read of the same file: a floor, the
# read alone (no checks, no list).
zova_bench(offline SOURCES ${CMAKE_CURRENT_LIST_DIR}/offline.cpp
           LINKS offline shell localdb services platform Qt6::Core)
