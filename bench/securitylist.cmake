# The Security List page's Search over 50,000 contracts and its Strike sort of them, beside the
# bare local-database selection read of the same contracts: a floor, the read alone (no rows,
# no sort).
zova_bench(securitylist SOURCES ${CMAKE_CURRENT_LIST_DIR}/securitylist.cpp LINKS quotes localdb platform Qt6::Widgets)
