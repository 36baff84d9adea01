# The market-by-price window's broadcast: only-MBP messages through the broadcast relay into the
# window until its changed cells are painted, beside the bare conversion and copy of the bytes: a floor, with
# no text made and nothing painted.
zova_bench(depthwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/depthwindow.cpp
           LINKS depth comm localdb shell)
