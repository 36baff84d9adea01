# The options calculator's Calculate over a series of 2,000 option contracts ("ALL"), to the
# filled results list, beside a bare loop pricing the same contracts (a floor).
zova_bench(optcalc SOURCES ${CMAKE_CURRENT_LIST_DIR}/optcalc.cpp LINKS calc)
