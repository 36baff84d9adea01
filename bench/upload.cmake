# The Upload of a contract master file of 50,000 contracts into the local database, beside the
# bare SQLite inserts of the same rows in one transaction.
zova_bench(upload SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload.cpp LINKS localdb platform Qt6::Core SQLite::SQLite3)
