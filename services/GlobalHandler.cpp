#include "services/GlobalHandler.h"

CGlobalHandler::CGlobalHandler() = default;

CGlobalHandler::~CGlobalHandler() = default;

// Stand-in owner until the application-data object holds the handler as its member.
static CGlobalHandler s_handler;
CGlobalHandler& gHandler = s_handler;
