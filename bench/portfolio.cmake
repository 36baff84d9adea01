# The portfolio's valuation: 2,000 option positions valued from the local database (contract,
# last traded price, spot, asset rates, implied volatility and greeks), beside the bare pricing
# calls on the same inputs: a floor, the pricing alone (no reads, no rows).
zova_bench(portfolio SOURCES ${CMAKE_CURRENT_LIST_DIR}/portfolio.cpp
           LINKS positions shell localdb services platform Qt6::Core)
