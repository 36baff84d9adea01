# One tick of the timed market-by-price snapshot: 5,000 stamped contract pictures read from the
# local database and written as CSV rows, beside a bare loop reading the same records and
# writing the same lines with QFile.
zova_bench(dbsnapshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbsnapshot.cpp
           LINKS depth localdb services platform Qt6::Core)
