# A Historical request of 2,501 daily records to the simulated chart-history server, from the
# Request command to the drawn chart (the link on a worker thread, as the charting command makes
# it), beside a bare reference that reads the same records from a plain blocking socket and draws
# the same closing-price chart straight into an image, with the same tool-tip text per point.
zova_bench(chartrequest SOURCES ${CMAKE_CURRENT_LIST_DIR}/chartrequest.cpp LINKS charts hostsim Qt6::Network)
