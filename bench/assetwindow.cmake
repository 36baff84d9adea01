# The asset window's asset price broadcast: one 7213 handled on the GUI thread (row, database
# write, hand-on, cells), beside the bare database write of the same record: a floor, the
# write alone.
zova_bench(assetwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/assetwindow.cpp
           LINKS quotes depth localdb shell)
