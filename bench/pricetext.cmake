# Price texts of a page of rows through CGlobalHandler::FormatPrice, beside a bare reference
# writing the same texts with the formatter straight.
zova_bench(pricetext SOURCES ${CMAKE_CURRENT_LIST_DIR}/pricetext.cpp LINKS services)
