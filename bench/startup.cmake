# From the program's start to its main frame shown, offscreen: the application object's
# initialisation with a configured settings store, and the bare launch of the program; and the
# databases a logon opens in every thread.
zova_bench(startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp LINKS shell)
add_dependencies(bench_startup zova-cds)
