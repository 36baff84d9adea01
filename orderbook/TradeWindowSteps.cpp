/*
 * Answers what the trade window should show and where its focus should go, without touching a
 * control. The functions keep no state and don't call each other: an answer depends on the
 * arguments alone, so they can be called in any order. Text comes back as plain strings and fields
 * as Field numbers, with -1 leaving the choice to the caller.
 */
#include "orderbook/TradeWindowSteps.h"

#include "orderbook/TradeRequest.h"

#include <initializer_list>

namespace TradeSteps {

namespace {

constexpr char kGetDetails[] = "Press Enter to Get Trade Details.";
constexpr char kPressEnter[] = "Press Enter to Validate.";
constexpr char kPressConfirm[] = "Press Confirm to Confirm.";

QString Title(int mode) {
    return QString::fromLatin1(mode == TradeKind::kModification ? "TRADE MODIFICATION"
                                                                : "TRADE CANCELLATION");
}

} // namespace

Lines StatusLines(int mode, int state, bool recordShown, const QString& replyText) {
    Lines l;
    l.write = state != kErrorShown;
    if (!l.write) return l;
    // Before a record is on screen, kReady and kEditing ask for the trade details and leave the
    // status empty. The check must come before the switch, whose cases for these two states assume
    // a record to validate.
    if (!recordShown && (state == kReady || state == kEditing)) {
        l.prompt = QString::fromLatin1(kGetDetails);
        return l;
    }
    switch (state) {
    case kReady:
        l.status = Title(mode);
        l.prompt = QString::fromLatin1(kPressEnter);
        break;
    case kValidating:
        l.status = QStringLiteral("Validating...");
        break;
    case kEditing:
        l.status = QStringLiteral("Editing...");
        l.prompt = QString::fromLatin1(kPressEnter);
        break;
    case kAwaitingConfirm:
        l.status = Title(mode);
        l.prompt = QString::fromLatin1(kPressConfirm);
        break;
    case kSending:
        l.status = QStringLiteral("Sending to Host...");
        break;
    case kComplete:
        l.status = QStringLiteral("Trade Complete...");
        // The confirmation's text stands in the prompt of a modification only.
        if (mode == TradeKind::kModification) l.prompt = replyText;
        break;
    default:
        break;
    }
    return l;
}

int ErrorField(int code) {
    namespace C = TradeErrorCode;
    switch (code) {
    case C::kBuyParticipant:
    case C::kBuyParticipantInactive:
        return kBuyParticipant;
    case C::kSellParticipant:
    case C::kSellParticipantInactive:
        return kSellParticipant;
    case C::kUnchanged:
    case C::kLotMultiple:
    case 97: // a quantity code no check gives today
    case C::kIssuedCapital:
    case C::kQuantityRaised:
        return kQuantity;
    case C::kBuyAccount:
        return kBuyAccount;
    case C::kSellAccount:
        return kSellAccount;
    case C::kTradeNotFound:
    case C::kNotPosted:
    case C::kCancelled:
    case C::kOtherMember:
    case C::kTradeNumberZero:
        return kTradeNumber;
    default:
        return -1;
    }
}

int TabTarget(int field, bool back, const std::function<bool(int)>& usable) {
    // Tries the chain from left to right. Tab from kBuyParticipant with only kSellAccount usable
    // gives 21; Shift+Tab from kQuantity with nothing usable still gives kSellParticipant, 22, so
    // a known chain never answers -1.
    auto first = [&](std::initializer_list<int> chain) {
        int last = -1;
        for (const int f : chain) {
            last = f;
            if (usable(f)) return f;
        }
        return last; // the chain's end is taken as it is
    };
    if (!back) {
        if (field == kSellParticipant) return first({kBuyOpenClose, kBuyCover, kQuantity});
        if (field == kBuyParticipant)
            return first({kSellOpenClose, kSellCover, kSellAccount, kSellParticipant});
        return -1;
    }
    if (field == kQuantity) return first({kBuyCover, kBuyOpenClose, kSellParticipant});
    if (field == kBuyParticipant) return first({kBuyAccount, kQuantity});
    return -1;
}

// Takes the digit as a character, so '2' gives "O" while the number 2 falls to the default and
// gives a null string.
QString MarketTypeLetter(char digit) {
    switch (digit) {
    case '1':
        return QStringLiteral("N");
    case '2':
        return QStringLiteral("O");
    case '3':
        return QStringLiteral("D");
    case '4':
        return QStringLiteral("A");
    default:
        return QString();
    }
}

} // namespace TradeSteps
