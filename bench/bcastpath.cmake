# The broadcast path from the datagram to the market watch and the database.
zova_bench(bcastpath SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcastpath.cpp LINKS comm localdb shell hostsim PkgConfig::LZO2)
