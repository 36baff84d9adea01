#pragma once

// The full message window's offline filter: the criteria the "Message Offline Filter" dialog
// builds, and the test of a stored message against them.

#include "localdb/MessageRecords.h"

#include <cstdint>
#include <span>

// One criterion; the texts are NUL-terminated.
struct OfflineMsgCriterion {
    char market[4];     // the market's name, "CD"
    int32_t start;      // host time; 0: no lower bound
    int32_t end;        // host time; 0: no upper bound
    char code[4];       // "ALL" or a category ("ORD", "TRD", "CLI", ...)
    char instrument[7]; // an instrument name or "ALL"
    char symbol[11];    // empty: any
    char terminalId[6];
    char account[11];    // the client account of "CLI"; empty: any
    char marketTypeMark; // 'N' for the normal market, else a blank
    int32_t expiry;      // host time at 14:30; 0: any
    int32_t strike;      // units of 1e-7; 0: any
    char optionType[4];  // "CA", "CE", "PA", "PE" or "ALL"
    int16_t tradeStatus; // 0 all, 1 approved, 2 rejected
    char participant[13];
    char series[3];
    char proCli[4];
    char machine[10];
};
static_assert(sizeof(OfflineMsgCriterion) == 96);

// Whether a stored message is shown: the list is empty, or a criterion whose period and market
// hold the message accepts it.
bool MatchOfflineMsgFilter(std::span<const OfflineMsgCriterion> criteria,
                           const MessageRecord& record);
