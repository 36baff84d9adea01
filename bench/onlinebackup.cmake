# The online backup of 50,000 orders and trades (25,000 of each on 100 contracts) into
# "ORDERCD.TXT" and "TRADECD.TXT", beside a bare loop that reads the same records, makes the same
# lines and writes them with QFile straight to the target files, whose bytes it checks against
# the backup's.
zova_bench(onlinebackup SOURCES ${CMAKE_CURRENT_LIST_DIR}/onlinebackup.cpp
           LINKS posttrade shell localdb services platform Qt6::Widgets SQLite::SQLite3)
