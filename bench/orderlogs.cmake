# The order log: 10,000 and 100,000 stored orders loaded into an open order log, 2,000 live 2073
# and 2222 confirmations applied to it, and bursts of 200 modifications (2074) with 1,000 and
# 10,000 orders open, beside the bare read of the same stored records at both sizes: a floor, the
# read alone (no rows made, nothing applied).
zova_bench(orderlogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/orderlogs.cpp
           LINKS orderbook shell localdb services platform Qt6::Widgets SQLite::SQLite3)
