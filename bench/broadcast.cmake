zova_bench(broadcast SOURCES broadcast.cpp LINKS comm hostsim PkgConfig::LZO2)
