#pragma once

// The request tests' database with what the offline spread orders also look up: the spread
// combinations (each criteria asked for kept) and the client records, found by the start of
// their account.

#include "localdb/ClientRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "protocol/FieldText.h"
#include "tests/orders/RequestFixture.h"

#include <vector>

class SpreadRequestDB : public RequestDB {
public:
    int16_t ReadSpdContractsBySymbol(SpdContractCriteria criteria,
                                     std::vector<SpdContractRecord>& list) override {
        criteriaSeen.push_back(criteria);
        if (spreads.empty()) return -2;
        list = spreads;
        return 0;
    }
    int16_t SearchClientDB(QByteArrayView, ClientSearchKey key, std::vector<ClientRecord>& list,
                           int32_t, QByteArrayView) override {
        for (const ClientRecord& c : clients)
            if (FieldText(c.accountNumber).startsWith(FieldText(key.accountNumber)))
                list.push_back(c);
        return 0;
    }
    std::vector<SpdContractRecord> spreads;
    std::vector<SpdContractCriteria> criteriaSeen;
    std::vector<ClientRecord> clients;
};
