# Full viewport repaint and frames of 1,000 cell changes of a market-watch sized grid, beside a
# bare QPainter loop over the same cells.
zova_bench(grid SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid.cpp LINKS controls)
