# The day's net position computed from the local database: 20,000 trades of one dealer in 200
# contracts, beside a bare walk of the same table that sums each contract's quantities and
# values.
zova_bench(netposition SOURCES ${CMAKE_CURRENT_LIST_DIR}/netposition.cpp
           LINKS positions shell localdb services platform Qt6::Core)
