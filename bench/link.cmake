# A request's round trip through the network window and its TCP link to the simulator and back,
# beside the bare frame, digest and send of the same bytes.
zova_bench(link SOURCES link.cpp LINKS comm services hostsim Qt6::Network PkgConfig::LZO2)
