# The broadcast under a storm faster than the program takes it: memory, the queues, the probe's
# cell and the focused window's keys, through the program's windows on their threads, beside a
# bare reader of the same datagrams.
zova_bench(bcaststorm SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcaststorm.cpp
           LINKS app_windows depth marketwatch comm localdb shell hostsim PkgConfig::LZO2)
