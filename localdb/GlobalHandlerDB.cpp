/*
 * Binds the program's one shared set of database operations to gHandler.
 */
#include "localdb/GlobalHandlerDB.h"

#include "services/GlobalHandler.h"

static CGlobalHandlerDB s_handlerDB(gHandler);
CGlobalHandlerDB& gHandlerDB = s_handlerDB;
