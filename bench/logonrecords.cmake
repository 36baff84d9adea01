# Index broadcasts, host contract updates with their spreads, and the stored-password check.
zova_bench(logonrecords SOURCES ${CMAKE_CURRENT_LIST_DIR}/logonrecords.cpp LINKS localdb platform Qt6::Core)
