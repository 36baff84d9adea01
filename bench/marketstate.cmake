# The run command's market answering 200 orders at the start of a day and 200 after 3,000, its
# state appended to its file and synced before each answer goes out, with the ratio of the two;
# beside the floor of such an answer: 200 appends of as many bytes to a file, each synced.
zova_bench(marketstate SOURCES ${CMAKE_CURRENT_LIST_DIR}/marketstate.cpp LINKS hostsim Qt6::Network)
