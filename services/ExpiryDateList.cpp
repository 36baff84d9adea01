/*
 * Defines the program's one expiry date list, empty at start.
 */
#include "services/ExpiryDateList.h"

ExpiryDateList gExpiryDateList;
