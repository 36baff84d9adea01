# The Short Descriptor dialog's Search with "ALL" over 50,000 named contracts until the list
# shows, beside the bare SQLite read of the same records into the same list.
zova_bench(shortdescriptors SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortdescriptors.cpp LINKS quotes localdb platform Qt6::Widgets SQLite::SQLite3)
