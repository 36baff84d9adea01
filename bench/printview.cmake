# A 20,000-line list from the print-preview command to the first page of its preview, beside a
# bare QPainter loop that writes the same lines to a PDF: no reference, it does more (every
# page where the preview stops at the first).
zova_bench(printview SOURCES ${CMAKE_CURRENT_LIST_DIR}/printview.cpp LINKS printing)
