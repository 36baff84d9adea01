// The order request object's life, its error and confirmation texts and its small operations;
// the checks behind Validate are in OrderValidation.cpp.

#include "orders/OrderRequest.h"

#include "orders/OrderSession.h"
#include "orders/PresetText.h"
#include "protocol/FieldText.h"
#include "protocol/WholePart.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/UserTypes.h"

#include <cstring>

COrderRequest::COrderRequest() = default;

// The text becomes whole digits with the decimal point implied, so no floating-point rounding
// enters: "72.5" gives 725000000. units is written only on success.
bool COrderRequest::PriceUnits(QByteArrayView text, qint64& units) {
    QByteArray digits = text.toByteArray();
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok) return false;
    units = value;
    return true;
}

// Reading the error does not clear it, so repeated calls give the same answer. Either pointer may
// be null.
int COrderRequest::GetErrorText(QString* text, int* fieldCode) {
    if (m_nErrorMsgId == -1) {
        if (text) text->clear();
        if (fieldCode) *fieldCode = -1;
        return -1;
    }
    if (text) {
        const QString format = StringTable::LoadString(std::uint16_t(m_nErrorMsgId));
        // Two texts name a limit of the session.
        if (m_nErrorMsgId == IDS_ORDER_MAX_GTD_DAYS)
            *text = QString::asprintf(format.toLatin1().constData(),
                                      int(OrderSession::MaxGoodTillDays(kMarketCD)));
        else if (m_nErrorMsgId == IDS_ORDER_DQ_PERCENT)
            *text = QString::asprintf(format.toLatin1().constData(),
                                      int(OrderSession::DisclosedPercent(kMarketCD)));
        else
            *text = format;
    }
    if (fieldCode) *fieldCode = m_nErrorField;
    return m_nErrorMsgId;
}

// A level not yet decided (-1) is answered as kNone with an empty prompt.
int COrderRequest::GetConfirmPrompt(QString* prompt) const {
    std::uint16_t id = 0;
    int level = ConfirmLevel::kNone;
    if (m_nConfirmLevel == ConfirmLevel::kConfirm) {
        id = IDS_ORDER_CONFIRM_PROMPT;
        level = ConfirmLevel::kConfirm;
    } else if (m_nConfirmLevel == ConfirmLevel::kFreeze) {
        // These books wait for a trigger, so the user is asked about a freeze at that moment
        // rather than on entry.
        const bool triggered = m_Entry.bookType == EntryCode::kBookStopLoss ||
                               m_Entry.bookType == EntryCode::kBookMarketIfTouched;
        id = triggered ? IDS_ORDER_FREEZE_ON_TRIGGER_PROMPT : IDS_ORDER_FREEZE_PROMPT;
        level = ConfirmLevel::kFreeze;
    }
    if (prompt) *prompt = id ? StringTable::LoadString(id) : QString();
    return level;
}

int COrderRequest::CopyParticipant(const OrderEntryRecord* source) {
    if (!source) return 0;
    CopyFieldText(m_Entry.participant, source->participant);
    const std::size_t n = strnlen(source->participant, sizeof source->participant);
    // The terminator counts only when there is one: "ABC" answers 4, a completely filled field its
    // own size.
    return int(n < sizeof source->participant ? n + 1 : n);
}

int COrderRequest::CheckParticipant(int market) {
    int messageId = -1;
    if (ParticipantPasses(market, messageId)) return 1;
    // Only a failure touches the pending error; passing does not clear an earlier one.
    Fail(messageId, ErrorFieldCode::kParticipant);
    return 0;
}

double COrderRequest::ComputeProtectedPrice(int basePrice, int tick, const QString& side) {
    const double percent = OrderSession::MarketPriceProtection(kMarketCD);
    // A protection of 5 gives a factor of 1.05 for a buy and 0.95 for a sell. The side must match
    // the string table's buy text exactly, or it counts as a sell.
    const double factor =
        side == StringTable::LoadString(IDS_SIDE_BUY) ? 1 + percent / 100 : 1 - percent / 100;
    // A percentage read from the user's file may move the base past any price: none then.
    const std::optional<qint32> cut = Wire::WholePart<qint32>(double(basePrice) * factor);
    if (!cut) return 0;
    qint64 value = *cut;
    // Off-tick values go up for both sides: 756010000 with tick 25000 becomes 30241 * 25000 =
    // 756025000, answered as 75.6025. A tick of 0 skips this step and avoids a division by zero.
    if (tick > 0 && value % tick != 0) value = (value / tick + 1) * tick;
    return double(value) * 1e-7;
}

int COrderRequest::CheckAuctionNumber(const QString& number) {
    bool ok = false;
    const qlonglong value = number.trimmed().toLongLong(&ok, 10);
    // " 12 " passes after trimming, while an empty text, "1a" and "0" are refused.
    if (ok && value != 0) return 1;
    Fail(IDS_ORDER_AUCTION_NUMBER_INVALID, ErrorFieldCode::kAuctionNumber);
    return 0;
}
