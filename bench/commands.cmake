# A key's command on its way through the main frame: the enable rules asked before it runs and
# the menu items and toolbar buttons brought up to date after it; beside a plain main window
# with as many items, buttons and rules doing the same.
zova_bench(commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/commands.cpp LINKS shell)
