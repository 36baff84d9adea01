# A request's round trip through the network window and its TCP link to the simulator and back,
# beside the same over the X.25 link through the simulator's XOT peer and the bare frame, digest
# and send of the TCP link's bytes.
zova_bench(link SOURCES link.cpp LINKS comm services hostsim Qt6::Network PkgConfig::LZO2)
