#pragma once

// The steps the trade window takes one trade through: what each state shows on the status and
// prompt lines, which field an error code names and where Tab goes in the record phase. Plain
// decisions; CTradeWindow acts on them.

#include <QString>

#include <functional>

namespace TradeSteps {

// The window's states.
enum State : int {
    kReady = 0,           // entry phase or a record just shown
    kValidating = 1,      // a modification is being checked
    kErrorShown = 2,      // the message line shows why
    kEditing = 3,         // the user changes fields again
    kAwaitingConfirm = 4, // validated; the right Ctrl key sends
    kSending = 5,
    kComplete = 6,
};

// The fields of the window; a field's control id is its index.
enum Field : int {
    kMarket = 0,
    kTradeNumber = 1,
    kBuyMark = 2,
    kBuyMember = 3,
    kMarketType = 4,
    kBuyOpenClose = 5,
    kBuyCover = 6,
    kInstrument = 7,
    kSymbol = 8,
    kSeries = 9,
    kExpiry = 10,
    kStrike = 11,
    kOptionType = 12,
    kQuantity = 13,
    kPrice = 14,
    kBuyAccount = 15,
    kBuyParticipant = 16,
    kSellMark = 17,
    kSellMember = 18,
    kSellOpenClose = 19,
    kSellCover = 20,
    kSellAccount = 21,
    kSellParticipant = 22,
    kFieldCount = 23,
};

// The status line (label 3) and the prompt (label 4); in kErrorShown nothing is written.
struct Lines {
    bool write = false;
    QString status;
    QString prompt;
};
// mode: 1 modification, 2 cancellation; replyText: the last trade confirmation's text.
Lines StatusLines(int mode, int state, bool recordShown, const QString& replyText);

// The field an error code names: the field the window focuses; -1 for a code that names none
// (the quantity takes the focus then).
int ErrorField(int code);

// Where Tab (back: Shift+Tab) goes from a field in the record phase: the first usable field of
// the chain; -1 when the base order applies.
int TabTarget(int field, bool back, const std::function<bool(int)>& usable);

// The market type letter of a record's market type digit: 1 "N", 2 "O", 3 "D", 4 "A".
QString MarketTypeLetter(char digit);

} // namespace TradeSteps
