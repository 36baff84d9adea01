# Routing a received host message: the kinds of its code from the three tables, then the open
# windows of each kind, as the network windows do per message; beside a bare sorted array of
# codes and a plain table of windows under one lock.
zova_bench(routing SOURCES ${CMAKE_CURRENT_LIST_DIR}/routing.cpp LINKS shell platform)
