# Memory at a relogon after a big day: the individual database of a day of 26,000 orders and
# 62,000 fills opened again and the day's orders and trades read as the logs read them; the
# process's peak resident memory reported.
zova_bench(relogon SOURCES ${CMAKE_CURRENT_LIST_DIR}/relogon.cpp
           LINKS localdb services platform SQLite::SQLite3)
