// Child process of the trade kill test: enters the orders of the storm into the individual
// database "User7" below the database root, then applies their trade confirmations one after
// the other as the message area does, printing "<fill number>" after each one it reported
// stored, until it is killed.
//
//   zova-responses-helper <database root>

#include "tests/responses/TradeStorm.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "responses/HostTransaction.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // One thread, with its database tasks.
    static DbThreadTasks tasks;
    SetThreadTasksLookup([] { return &tasks; });
    gLocalDB = new CLocalDB;
    if (gLocalDB->InitTransactionFileService(argv[1]) != 0 ||
        gLocalDB->OpenDatabase("", "", 0, "User7", "s", "storm", "", TradeStorm::kSlot, nullptr) !=
            0)
        return 3;
    for (int order = 1; order <= TradeStorm::kOrders; ++order) {
        const OrderTradeRecord entered = TradeStorm::Entered(order);
        if (gLocalDB->StoreOrderState(entered, TradeStorm::kSlot) != 0) return 4;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    CHostTransaction host;
    for (const TradeMessage& fill : TradeStorm::Fills()) {
        MessageRecord record{};
        QByteArray message(reinterpret_cast<const char*>(&fill), sizeof fill);
        // Two lines: stored; a third line reports a trade the database refused.
        if (host.Format(HostTxOp::FormatTradeConfirmation, message, record, {}) == 1 &&
            record.lineCount == 2) {
            std::printf("%d\n", FromWire(fill.lFillNumber));
            std::fflush(stdout);
        }
    }
    return 0;
}
