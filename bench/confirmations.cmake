# Trade confirmations (2222) as the message area applies them, on 100,000 open orders, beside the
# same database work straight on SQLite.
zova_bench(confirmations SOURCES ${CMAKE_CURRENT_LIST_DIR}/confirmations.cpp
           LINKS messages responses localdb services platform Qt6::Core SQLite::SQLite3)
