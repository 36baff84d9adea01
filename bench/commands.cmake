# A key's command on its way through the main frame: the enable rules asked before it runs and
# the menu items and toolbar buttons brought up to date after it.
# No bare reference: the enable rules and the frame's menu and toolbar bookkeeping have no bare
# form outside the frame.
zova_bench(commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/commands.cpp LINKS shell)
