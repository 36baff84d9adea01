// Child process of the kill test: writes the confirmations of one order after the other into
// the individual database "User7" below the database root, and prints "<order> <step>" after
// each committed one (1 entered, 2 modified, 3 fully traded), until it is killed.
//
//   zova-localdb-helper <database root>

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int16_t kSlot = 1;
constexpr int kOrders = 1000000;

OrderTradeRecord Order(int order, int16_t kind) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = kind;
    r.dOrderNumber = order;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = 1;
    r.lVolume = 10;
    r.lTotalVolRemaining = 10;
    return r;
}

bool Committed(int16_t result, int order, int step) {
    if (result != 0) return false;
    std::printf("%d %d\n", order, step);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // One thread, with its database tasks.
    static DbThreadTasks tasks;
    SetThreadTasksLookup([] { return &tasks; });
    gLocalDB = new CLocalDB;
    if (gLocalDB->InitTransactionFileService(argv[1]) != 0 ||
        gLocalDB->OpenDatabase("", "", 0, "User7", "s", "writer", "", kSlot, nullptr) != 0)
        return 3;
    for (int order = 1; order <= kOrders; ++order) {
        OrderTradeRecord trade = Order(order, OrderKind::kTrade);
        trade.lFillNumber = order;
        trade.lActivityTime = order;
        trade.lFillQty = 10;
        const bool ok = Committed(gLocalDB->StoreOrderState(Order(order, 1), kSlot), order, 1) &&
                        Committed(gLocalDB->StoreOrderState(Order(order, 2), kSlot), order, 2) &&
                        Committed(gLocalDB->StoreTrade(
                                      trade,
                                      [](OrderTradeRecord& state) {
                                          state.lTotalVolRemaining = 0;
                                          state.iOrderTradeStatus = OrderKind::kFullyTraded;
                                      },
                                      kSlot),
                                  order, 3);
        if (!ok) return 4;
    }
    return 0;
}
