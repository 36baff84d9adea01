# The market watch on the logon path: the store window's rebuild from the store file, and a
# market watch of 100 stored rows opened; beside the same work straight on bare SQLite tables
# and a plain table view of the grid's look.
zova_bench(marketwatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/marketwatch.cpp
           LINKS marketwatch SQLite::SQLite3)
