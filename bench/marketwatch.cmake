# The market watch on the logon path: the store window's rebuild from the store file, and a
# market watch of 100 stored rows opened.
# No bare reference: the store file's rebuild and a market watch's opening have no bare form.
zova_bench(marketwatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/marketwatch.cpp LINKS marketwatch)
