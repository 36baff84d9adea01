# The previous trades inquiry from the local database: Start and Page Down of a trade query over
# 100,000 trades in 200 contracts (the totals kept as trades are stored), quiet and with a trade
# stored between pages, beside the bare engine reads doing the same work: the page's trades, the
# summary, the totals (kept by the trades it stores).
zova_bench(tradequery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tradequery.cpp
           LINKS inquiry shell localdb services platform Qt6::Core)
