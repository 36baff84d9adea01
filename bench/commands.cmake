# A key's command on its way through the main frame: the enable rules asked before it runs and
# the menu items and toolbar buttons brought up to date after it.
zova_bench(commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/commands.cpp LINKS shell)
