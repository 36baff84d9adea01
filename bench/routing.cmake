zova_bench(routing SOURCES ${CMAKE_CURRENT_LIST_DIR}/routing.cpp LINKS shell platform)
