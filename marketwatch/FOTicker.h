#pragma once

// The currency-derivatives ticker (window kind 3): the scrolling ticker fed by the market's
// ticker broadcast 7202. Each broadcast record reports a trade; the ticker shows it as one item
// when the trade's contract is marked for the ticker in that trade's market type (the contract's
// ticker flags, which the Ticker Selection dialog sets).

#include "marketwatch/GTicker.h"

#include <QByteArray>

#include <cstdint>
#include <span>

struct ContractRecord;

// Enters the ticker as the view of its window kind's frames.
void InstallTickerWindows();

class CFOTicker : public CGTicker {
    Q_OBJECT
public:
    static const ViewClass kClass;
    // A ticker broadcast record.
    static constexpr int kRecordSize = 26;

    CFOTicker();
    ~CFOTicker() override;

    // One 7202 record, as the broadcast carries it (numbers most-significant byte first); runs
    // on the ticker relay's thread, which holds the read lock of the contract records. Queues
    // one item when the trade is to be shown.
    void ProcessTickerRecord(std::span<const uint8_t> record);
    // Hands a record to the live currency-derivatives ticker of a handle; false when the handle
    // names none. Any thread: a ticker being destroyed waits until the record is handled.
    static bool HandRecord(win::HWND ticker, std::span<const uint8_t> record);

    // The item text of a trade of a contract, in its market type (1 to 4).
    static QByteArray FormatTickerItem(const ContractRecord& contract, int marketType,
                                       int32_t quantity, int32_t price);

    void SetDefaultPlacement() override;
};
