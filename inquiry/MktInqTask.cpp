/*
 * Stores the typed interest and dividend for a contract, then answers a market inquiry from the
 * local database or from the host. The local answer needs the market picture, the temporary order
 * values and the yearly record together; otherwise a request goes out. Both paths leave an
 * MktInqRecord in m_pReply, and ShowResult posts it to the market-inquiry window, reusing that
 * window when it is busy. The helpers convert typed decimals through implied-decimal integers, so
 * no rounding enters prices or rates.
 */
#include "inquiry/MktInqTask.h"

#include "inquiry/InquiryRequests.h"
#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr int16_t kUnknownStatus = -1;
constexpr int32_t kNoValue = -1;
constexpr int kValueSeven = 5; // T 7: the sixth of the seven temporary order values
constexpr int16_t kDbSlot = kMarketCD;

// Exchanges the byte order: 1 becomes 0x01000000.
int32_t Reversed(int32_t value) {
    return qbswap(value);
}

} // namespace

// Rebuilds the contract's database key from the typed texts, looks up its security record and
// picks the status of the market that the book type belongs to.
int16_t CMktInqTask::ContractStatus(const ContractCriteria& c, int bookType) {
    ContractKey key{};
    std::memcpy(key.instrumentName, c.instrumentName, sizeof key.instrumentName);
    std::memcpy(key.symbol, c.symbol, sizeof key.symbol);
    std::memcpy(key.series, c.series, sizeof key.series);
    std::memcpy(key.optionType, c.optionType, sizeof key.optionType);
    // The text "-1" stands for no expiry and goes into the key as the number -1; other texts are
    // converted to host time first.
    const QByteArray expiry = FieldText(c.expiry).toByteArray();
    key.expiryDate = expiry == "-1" ? -1
                                    : int32_t(gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
                                          nullptr, expiry.constData(), nullptr, nullptr)));
    QByteArray strike = FieldText(c.strike).toByteArray();
    // ToImpliedDecimalText rewrites the text as a whole number in place, so toLongLong on the next
    // lines reads the converted digits. A strike it cannot convert is looked up as -1, and one
    // beyond the int32 range is clamped rather than wrapped.
    key.strikePrice =
        strike == "-1" || !gHandler.ToImpliedDecimalText(strike)
            ? -1
            : int32_t(std::clamp<qlonglong>(strike.toLongLong(), INT32_MIN, INT32_MAX));
    ContractRecord security{};
    if (gLocalDB->GetSecRecordByDescriptor(key, &security, -1) != 0) return kUnknownStatus;
    const int marketType = gHandler.MarketTypeOfBookType(int16_t(bookType));
    // Market types run from 1 to 4 while the array starts at 0; without this test another value
    // would index outside it.
    if (marketType < 1 || marketType > 4) return kUnknownStatus;
    return security.marketTypes[marketType - 1].status;
}

bool CMktInqTask::Hundredths(const char* text, size_t width, int32_t* value) {
    // strnlen keeps the read inside the field when the text fills it without a terminator. A field
    // of blanks trims to empty and counts as 0.
    QByteArray digits = QByteArray(text, qsizetype(strnlen(text, width))).trimmed();
    if (digits.isEmpty()) {
        *value = 0;
        return true;
    }
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    bool ok = false;
    const qlonglong sevenths = digits.toLongLong(&ok);
    constexpr qlonglong kPerHundredth = 100000; // 1e-7 units in one hundredth
    // The text is now in units of 1e-7. "0.29" is 2900000, which divides evenly and gives 29;
    // "0.295" is 2950000, which leaves 50000 and is refused rather than rounded.
    if (!ok || sevenths % kPerHundredth != 0) return false;
    const qlonglong hundredths = sevenths / kPerHundredth;
    if (hundredths < std::numeric_limits<int32_t>::min() ||
        hundredths > std::numeric_limits<int32_t>::max())
        return false;
    *value = int32_t(hundredths);
    return true;
}

int CMktInqTask::Start(ContractCriteria criteria, int* answeredLocally) {
    *answeredLocally = 0;
    m_Criteria = criteria;

    int32_t interest = 0;
    int32_t dividend = 0;
    // Both numbers are parsed before either is stored, so a bad dividend does not leave a new
    // interest behind. Any failure ends the inquiry with nothing looked up or requested.
    if (!Hundredths(m_Criteria.interest, sizeof m_Criteria.interest, &interest) ||
        !Hundredths(m_Criteria.dividend, sizeof m_Criteria.dividend, &dividend) ||
        gLocalDB->SetDivIrate(m_Criteria.token, dividend, interest, kDbSlot) != 0)
        return 0;

    // Only the first letter of the market type decides the book.
    const char letter[2] = {m_Criteria.marketType[0], '\0'};
    const int bookType = gHandler.MarketTypeToBookType(QString::fromLatin1(letter));
    MktInfoRecord picture{};
    TmpOrdValueRecord values{};
    YearHighLowRecord yearly{};
    // The reads run in this order and stop at the first failure; one missing record is enough to
    // send the inquiry to the host.
    const bool local = gLocalDB->GetMktInfoRecord(
                           m_Criteria.token, MktInfoBook::Key(int16_t(bookType)), &picture) == 0 &&
                       gLocalDB->GetTmpOrdValue(m_Criteria.token, &values) == 0 &&
                       gLocalDB->GetYearHighLow(m_Criteria.token, &yearly) == 0;
    if (!local) return IsLoggedOn() ? SendRequest() : 0;
    // A picture without the seventh value is asked of the host all the same; the window waits
    // for that answer only when the request went.
    if (values.value[kValueSeven] == kNoValue) return SendRequest();

    *answeredLocally = 1;
    // A fresh record is made for each local answer, so no figure of an earlier reply survives in
    // it.
    m_pReply = std::make_unique<MktInqRecord>();
    MktInqRecord& r = *m_pReply;
    r.token = m_Criteria.token;
    r.status = ContractStatus(m_Criteria, bookType);
    r.volumeTradedToday = picture.volumeTradedToday;
    r.lastTradedPrice = picture.lastTradedPrice;
    r.netChangeIndicator = picture.netChangeIndicator;
    r.netChangeSign = picture.netChangeSign;
    std::memcpy(r.netPriceChange, &picture.netPriceChange, sizeof r.netPriceChange);
    r.lastTradeQuantity = picture.lastTradeQuantity;
    r.lastTradeTime = picture.lastTradeTime;
    r.closingPrice = picture.closingPrice;
    r.openingPrice = picture.openingPrice;
    r.highPrice = picture.highPrice;
    r.lowPrice = picture.lowPrice;
    r.value84 = picture.value52;
    r.value88 = picture.value56;
    // The record carries the six best-price fields most significant byte first, so they are
    // swapped here while the others are copied as they are. Entry 0 supplies the buy side and
    // entry 5 the sell side.
    r.bestBuyTrader = Reversed(picture.orders[0].values[0]);
    r.bestBuyPrice = Reversed(picture.levels[0].price);
    r.bestBuyQuantity = Reversed(picture.levels[0].quantity);
    r.bestSellTrader = Reversed(picture.orders[5].values[0]);
    r.bestSellPrice = Reversed(picture.levels[5].price);
    r.bestSellQuantity = Reversed(picture.levels[5].quantity);
    std::copy(std::begin(values.value), std::end(values.value), r.values);
    // Set before ShowResult, which hands the source to the window along with the contract.
    m_nSource = InquirySource::kLocal;
    ShowResult();
    return 1;
}

int CMktInqTask::SendRequest() {
    const MktInqRequest request = InquiryRequests::MarketInquiry(m_Criteria);
    return PostToHost(&request, sizeof request);
}

bool CMktInqTask::TakeReply(QByteArrayView reply) {
    const std::optional<MktInqRecord> record = ReadMessage<MktInqRecord>(reply);
    // Replaces the earlier reply only when the new one is complete.
    if (record) m_pReply = std::make_unique<MktInqRecord>(*record);
    return record.has_value();
}

int CMktInqTask::ShowResult() {
    if (!m_pReply) return 0;
    EnsureWindowOfKind(kWndMktInq);
    // The criteria window's slot is freed before a result window is found, so it becomes available
    // again even when the message below is shown.
    gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
    CMDIChildView* view = FreeView(kWndMktInq, 1);
    // There is only one window of this kind; when it is busy the new answer replaces what it
    // shows.
    if (!view) view = CMDIChildView::InSlot(kWndMktInq, 0);
    auto* window = dynamic_cast<CMktInqResultView*>(view);
    if (!window) return NoWindow("Can not display more tasks");

    if (CMDIChildView* criteria = CMDIChildView::InSlot(kWndComInquiry, 0);
        criteria && criteria->GetFrame())
        criteria->GetFrame()->ShowFrame(0);
    window->SetContract(m_Criteria, m_nSource);
    window->SetPriceDecimals(gHandler.GetTokenDecimals(m_Criteria.token));
    if (CMDIChild* frame = view->GetFrame())
        frame->setWindowTitle(QStringLiteral("Market Inquiry"));
    window->UpdateTitle();
    // m_pReply is kept after posting, so a further call would show the same answer again.
    return gHandler.PostDataMessage(view, Msg::HostMessage, kMarketCD, m_pReply.get(),
                                    int(sizeof(MktInqRecord)));
}
