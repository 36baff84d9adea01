# What a user waits for at the program's start: a fresh process from its launch to the main frame
# shown and to the logon window painted, offscreen, beside a bare Qt program that shows one window
# (startup_barewindow); startup_probe, preloaded into both, tells when their windows were painted.
# And the databases a logon opens in every thread.
zova_bench(startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp LINKS shell)
add_executable(startup_barewindow ${CMAKE_CURRENT_LIST_DIR}/StartupBareWindow.cpp)
target_link_libraries(startup_barewindow PRIVATE Qt6::Widgets)
add_library(startup_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/StartupProbe.cpp)
target_link_libraries(startup_probe PRIVATE Qt6::Widgets)
add_dependencies(bench_startup zova-cds startup_barewindow startup_probe)
