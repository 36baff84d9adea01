# The inquiry store under a burst of market pictures, beside bare SQLite storing the same records
# and the bare decompression of the same datagrams.
zova_bench(bcaststore SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcaststore.cpp
           LINKS comm localdb shell hostsim PkgConfig::LZO2 SQLite::SQLite3)
