# Memory at a relogon after a busy day: the databases of a day of 33,000 orders and 77,000 fills
# opened again on the program's seven threads and the day read on the threads and connections that
# read it at a relogon (the order log, the trade log and the message windows' lines, the reply
# relay's trade totals, two small reads), the process's peak resident memory reported with the
# file pages mapped; in turns with it, the same records read on bare SQLite connections, a floor.
zova_bench(relogon SOURCES ${CMAKE_CURRENT_LIST_DIR}/relogon.cpp
           LINKS orderbook messages responses shell localdb services platform SQLite::SQLite3)
