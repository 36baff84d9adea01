# The order path from the order window's (and the multi-leg order window's, two legs and three)
# confirm key to the framed, digested order on the exchange's socket, for a new order, a
# modification and a cancellation, beside the bare frame, digest and send of the same bytes
# after the same hand-overs.
zova_bench(firstorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/firstorder.cpp
           LINKS app_program inquiry orders comm responses localdb shell hostsim Qt6::Network PkgConfig::LZO2)
