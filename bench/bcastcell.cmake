# The broadcast's whole path: a datagram on the loopback's multicast group until the market
# watch's changed cell is painted, through the program's windows on their threads, beside a bare
# receiver that paints the same price.
zova_bench(bcastcell SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcastcell.cpp
           LINKS app_windows depth marketwatch comm localdb shell hostsim PkgConfig::LZO2)
