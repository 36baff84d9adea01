#pragma once

// The data side of the options chain: the contracts of one option series from the local
// database, the strike ladder with the call and the put of each strike, and which contracts
// are live.

#include "localdb/SecurityRecords.h"

#include <QByteArrayView>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The strikes of one series, ascending (units of 1e-7), with the call and the put contract of
// each strike. A strike may have neither: its row stays empty. Built for one build and dropped
// once the rows are filled.
struct StrikeLadder {
    std::vector<int32_t> strikes;
    std::unordered_map<int32_t, ContractRecord> calls;
    std::unordered_map<int32_t, ContractRecord> puts;
};

class COptionChainModel {
public:
    // Every contract of the instrument and symbol (both as prefixes) expiring on the day of
    // the "DDMMMYYYY" text, in key order. 1 when the query ran (the list may be empty), 0 when
    // the text is no date or the query failed.
    static int QueryContracts(std::vector<ContractRecord>& list, QByteArrayView instrument,
                              QByteArrayView symbol, const char* expiryText);

    // The ladder of the queried contracts of exactly this symbol whose record reads back and
    // that the normal market admits. A contract flagged "1" drops its strike from both sides,
    // as does each later contract of a dropped strike. Of two contracts of one side and strike
    // the later wins. 0 when there is no contract, else 1.
    static int CollectStrikes(const std::vector<ContractRecord>& contracts, QByteArrayView symbol,
                              StrikeLadder& ladder);

    // A contract is live when the normal market admits it, it is not suspended (status 3) and
    // today is not within its no-trading window (start set, started, end unset or later).
    static bool IsContractActive(const ContractRecord* contract);
};
