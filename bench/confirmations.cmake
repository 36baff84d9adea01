# Trade confirmations (2222) as the message area applies them: the duplicate check, the committed
# transaction that supersedes the order's state and adds the trade, the traded totals and the two
# lines, on 10,000 open orders.
zova_bench(confirmations SOURCES ${CMAKE_CURRENT_LIST_DIR}/confirmations.cpp
           LINKS responses localdb services platform Qt6::Core)
