# A dealer's trades download (1827, 5,000 trade records) from the simulator over the X.25 report
# connection to the report and data files, beside a bare loop reading the same packets from a
# plain socket and writing the same lines.
zova_bench(reportdownload SOURCES ${CMAKE_CURRENT_LIST_DIR}/reportdownload.cpp
           LINKS reports shell comm hostsim services platform Qt6::Widgets Qt6::Network
                 PkgConfig::LZO2)
