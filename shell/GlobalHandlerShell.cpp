/*
 * Holds the shell handler object that other code reaches through gHandlerShell.
 */
#include "shell/GlobalHandlerShell.h"

static CGlobalHandlerShell s_handlerShell;
CGlobalHandlerShell& gHandlerShell = s_handlerShell;
