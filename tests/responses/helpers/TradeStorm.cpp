// Child process of the trade kill test: enters the orders of the storm into the individual
// database "User7" below the database root, then applies their trade confirmations as the
// message area does, in groups of the size given (one transaction each, 1: each alone),
// printing "<fill number>" for each one reported stored once its group is committed, until it
// is killed.
//
//   zova-responses-helper <database root> <group size>

#include "tests/responses/TradeStorm.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "responses/HostTransaction.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int size = std::atoi(argv[2]);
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
    // Two lines: stored; a third line reports a trade the database refused.
    const auto confirm = [&host](const TradeMessage& fill) {
        MessageRecord record{};
        QByteArray message(reinterpret_cast<const char*>(&fill), sizeof fill);
        return host.Format(HostTxOp::FormatTradeConfirmation, message, record, {}) == 1 &&
               record.lineCount == 2;
    };
    const auto acknowledge = [](const TradeMessage& fill) {
        std::printf("%d\n", FromWire(fill.lFillNumber));
        std::fflush(stdout);
    };
    const std::vector<TradeMessage> fills = TradeStorm::Fills();
    for (size_t first = 0; first < fills.size(); first += size_t(size)) {
        const size_t end = std::min(fills.size(), first + size_t(size));
        std::vector<bool> stored(end - first, false);
        bool grouped = size > 1 && host.BeginGroup();
        for (size_t i = first; grouped && i < end; ++i)
            stored[i - first] = confirm(fills[i]);
        grouped = grouped && host.CommitGroup();
        for (size_t i = first; i < end; ++i)
            if (grouped ? stored[i - first] : confirm(fills[i])) acknowledge(fills[i]);
    }
    return 0;
}
