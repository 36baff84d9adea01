# A 20,000-line list from the print command to the last page of its PDF, beside a bare QPainter
# loop that writes the same pages to a PDF; and from the print-preview command to the first page
# of its preview: no reference (the preview records its pages in a picture, not a PDF).
zova_bench(printview SOURCES ${CMAKE_CURRENT_LIST_DIR}/printview.cpp LINKS printing)
