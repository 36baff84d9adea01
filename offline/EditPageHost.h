#pragma once

// What the offline order edit pages hand an accepted order to, and where Exit takes them: the
// offline order sheet. The pages know the sheet only through this, so they also stand alone.

struct OrderEntryRecord;
struct SpreadDetailsRecord;

class COfflnEditHost {
public:
    virtual ~COfflnEditHost() = default;
    // Stores the order in the list (item -1: a new line) and shows the list again.
    virtual void StoreOrderAndShowList(const OrderEntryRecord& entry, int item) = 0;
    virtual void StoreSpdOrderAndShowList(const SpreadDetailsRecord& entry, int item) = 0;
    virtual void ShowListPage() = 0;
};
