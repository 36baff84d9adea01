// Prices of the host's order messages as the records keep them.

#include "services/GlobalHandler.h"

#include <climits>

int32_t CGlobalHandler::SignedPrice(int32_t price, bool buy) const {
    if (!buy) return price;
    if (price != INT32_MIN) return -price;
    WriteApplicationLog("A price of " + QByteArray::number(price) + " from the host is kept as " +
                        QByteArray::number(INT32_MAX) + ".");
    return INT32_MAX;
}
