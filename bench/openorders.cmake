# 100,000 open-order records through the derivatives report generator into the report and data
# files, beside a bare QFile loop writing the same lines.
zova_bench(openorders SOURCES ${CMAKE_CURRENT_LIST_DIR}/openorders.cpp LINKS reports platform Qt6::Core)
