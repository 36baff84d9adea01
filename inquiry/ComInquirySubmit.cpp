// The common inquiry window's Enter: the checks of the criteria, the legs read into their
// criteria records, the contract tokens from the local database, the task of the kind started,
// and the host's reply handed to the waiting task.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/MboInquiryTask.h"
#include "inquiry/MbpInquiryTask.h"
#include "inquiry/MktInqTask.h"
#include "inquiry/SpreadInquiryTasks.h"
#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"

#include <cstdio>
#include <cstring>

namespace {

// The reply each inquiry the window asks of the host itself comes back as.
std::int16_t ReplyCodeOf(int kind) {
    switch (kind) {
    case CComInquiryWnd::kMarketByOrder:
        return TransCode::MarketByOrderReply;
    case CComInquiryWnd::kMarketInquiry:
        return TransCode::MarketInquiryReply;
    // Market by price and the treasury bill kind both end here, as their task is the same.
    default:
        return TransCode::MarketByPriceReply;
    }
}

// Copies a text into a NUL-terminated field of its record, cut to fit.
template <std::size_t N> void Put(char (&field)[N], const QByteArray& text) {
    // Clearing the whole field first means a short text leaves no tail of a longer one, and the
    // copy stops one byte early to keep the NUL.
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, std::size_t(text.size())));
}
template <std::size_t N> void Put(char (&field)[N], const char* text) {
    Put(field, QByteArray(text));
}
template <std::size_t N> QByteArray Get(const char (&field)[N]) {
    // The length is bounded by the field, so a text that fills it without a NUL is still read
    // correctly.
    return QByteArray(field, int(strnlen(field, N)));
}

// A field that is empty or still shows its placeholder (compared over the placeholder's length,
// upper case).
bool Missing(const QString& text, const char* holder = nullptr) {
    if (text.isEmpty()) return true;
    if (!holder) return false;
    const QString h = QString::fromLatin1(holder);
    // Because just the first letters count, a series of "SE" is missing for the holder "SE", and
    // so is a longer text that begins with it.
    return text.left(h.size()).toUpper() == h;
}

// The reverse of BookOfLetter, except that a text it does not list, the empty one included,
// becomes N.
const char* LetterOfBook(const QByteArray& book) {
    if (book == "Auction") return "A";
    if (book == "Retail Debt") return "D";
    if (book == "Odd Lot") return "O";
    return "N";
}

} // namespace

// Turns a date text into a number that can be compared, so that the order of two expiries does not
// depend on how the text sorts.
qint64 CComInquiryWnd::ExpiryTime(const char* text) {
    return gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(nullptr, text, nullptr, nullptr));
}

// The strike goes through implied-decimal text into a whole number. On failure the output is left
// untouched, so callers have to test the result before they use it.
bool CComInquiryWnd::StrikeUnits(const char* text, int32_t* out) {
    QByteArray digits(text);
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // The contract key holds 32 bits. A value such as 2147483648, one above the largest, is
    // refused here instead of being cut.
    if (!ok || value < INT32_MIN || value > INT32_MAX) return false;
    *out = int32_t(value);
    return true;
}

// The common way out of a failed check. Setting m_bFailure lets ShowView bring up a window whose
// inquiry was sent while it was hidden, and the returned 0 can be passed straight on by Submit.
int CComInquiryWnd::Fail(int id, int field) {
    SetStatusText(id);
    FocusField(field);
    m_bFailure = 1;
    m_bBusy = 0;
    return 0;
}

// Two cuts apply: the text is limited to the characters the criterion may have, then to the size
// of the buffer less its NUL. The result is the length after the first cut.
int CComInquiryWnd::ReadLegText(int field, int limit, char* out, std::size_t size) const {
    const QByteArray text = FieldText(field).left(limit).toLatin1();
    std::memset(out, 0, size);
    std::memcpy(out, text.constData(), std::min(size - 1, std::size_t(text.size())));
    return int(text.size());
}

// The checks run from leg 1 to leg 2 and stop at the first failure, with the focus on the field at
// fault. Nothing is looked up or sent until they have passed. Paths that return 0 from here clear
// m_bBusy first, so the window can be submitted again.
int CComInquiryWnd::Submit() {
    m_bBusy = 1;
    const int id1 = InstrumentIdOf(kInstrumentField);
    if (id1 < 0) return Fail(IDS_INQ_INVALID_INSTRUMENT, kInstrumentField);
    // The id has to be stored before the criteria are read, because ReadLeg1Criteria and its check
    // choose their fields by it.
    m_nLeg1InstrumentId = id1;
    if (!ReadLeg1Criteria()) {
        if (gApp.GetOptionChainActive()) m_bFailure = 1;
        m_bBusy = 0;
        return 0;
    }
    // Comes after the criteria because an incomplete entry should be reported before a book type
    // that does not fit.
    if (!CheckAuctionBookType()) {
        m_bBusy = 0;
        return 0;
    }
    if (IsSpreadKind(m_nInquiryKind)) {
        const int id2 = InstrumentIdOf(kLeg2InstrumentField);
        if (id2 < 0) return Fail(IDS_INQ_INVALID_INSTRUMENT, kLeg2InstrumentField);
        m_nLeg2InstrumentId = id2;
        ContractCriteria& leg1 = m_Criteria[0];
        ContractCriteria& leg2 = m_Criteria[1];
        QByteArray date;
        // Leg 1 is read again here since the completeness check just compares its expiry with the
        // placeholder; a spread also needs it to be a valid date for the comparison further down.
        ReadLegText(kExpiryField, 11, leg1.expiry, sizeof leg1.expiry);
        if (!gHandler.ValidateDateText(leg1.expiry, date, true))
            return Fail(IDS_ORDER_CONTRACT_INVALID, kExpiryField);
        ReadLegText(kLeg2ExpiryField, 11, leg2.expiry, sizeof leg2.expiry);
        ReadLegText(kLeg2SymbolField, 10, leg2.symbol, sizeof leg2.symbol);
        if (Missing(QString::fromLatin1(leg2.symbol), "SYMBOL"))
            return Fail(IDS_INQ_ALL_FIELDS, kLeg2SymbolField);
        if (Missing(QString::fromLatin1(leg2.expiry), "DDMMMYYYY"))
            return Fail(IDS_INQ_ALL_FIELDS, kLeg2ExpiryField);
        if (!gHandler.ValidateDateText(leg2.expiry, date, true))
            return Fail(IDS_ORDER_CONTRACT_INVALID, kLeg2ExpiryField);
        // The same rule as in OnContractSelected: leg 2 may expire on the same day as leg 1 or
        // later.
        if (ExpiryTime(leg2.expiry) < ExpiryTime(leg1.expiry))
            return Fail(IDS_INQ_LATER_EXPIRY, kLeg2ExpiryField);
        // Leg 2 is read in full after its date has been accepted. Its symbol and expiry are read a
        // second time here, now together with the fields that depend on the instrument.
        if (!ReadLeg2Criteria()) {
            m_bBusy = 0;
            return 0;
        }
    }
    // From here on StartInquiryTask owns the locked criteria. It unlocks them on each of its exits
    // except the one that waits for the host, where the reply or the timer does it.
    EnableCriteria(0);
    SetStatusText(IDS_INQ_PROCESSING);
    return StartInquiryTask();
}

int CComInquiryWnd::ReadLeg1Criteria() {
    // Both legs are cleared, so this has to run before anything of leg 2 is read.
    m_Criteria = {};
    ContractCriteria& c = m_Criteria[0];
    const int id = m_nLeg1InstrumentId;
    // The trimmed symbol goes back into the field, so the criteria and the completeness check see
    // the same text.
    if (m_nInquiryKind == kOutstandingOrders)
        SetText(kSymbolField, FieldText(kSymbolField).trimmed());
    ReadLegText(kInstrumentField, 6, c.instrumentName, sizeof c.instrumentName);
    ReadLegText(kSymbolField, 10, c.symbol, sizeof c.symbol);
    ReadLegText(kBookTypeField, 13, c.bookType, sizeof c.bookType);
    // Ids up to 100 have a series but no expiry, strike or option type, and those three get fixed
    // fillers. Higher ids have "XX" for the series and an expiry instead.
    if (id <= 100) {
        ReadLegText(kSeriesField, 2, c.series, sizeof c.series);
        Put(c.expiry, "-1");
        Put(c.strike, "-1");
        Put(c.optionType, "XX");
        if (m_nInquiryKind == kMarketByOrder || Field(kAuctionField)->isEnabled())
            ReadLegText(kAuctionField, 4, c.auctionNo, sizeof c.auctionNo);
    } else {
        Put(c.series, "XX");
        ReadLegText(kExpiryField, 11, c.expiry, sizeof c.expiry);
        // Above 1000 the instrument is an option and has a strike and an option type. The market
        // inquiry adds an interest and a dividend for options, but for futures just the dividend.
        if (id > 1000) {
            ReadLegText(kStrikeField, 11, c.strike, sizeof c.strike);
            ReadLegText(kOptionTypeField, 2, c.optionType, sizeof c.optionType);
            if (m_nInquiryKind == kMarketInquiry) {
                ReadLegText(kInterestField, 6, c.interest, sizeof c.interest);
                ReadLegText(kDividendField, 10, c.dividend, sizeof c.dividend);
            }
        } else {
            Put(c.strike, "-1");
            Put(c.optionType, "XX");
            if (m_nInquiryKind == kMarketInquiry)
                ReadLegText(kDividendField, 10, c.dividend, sizeof c.dividend);
        }
    }
    // The letter is derived from the book type and not from the market field, which
    // FillLegFromDescriptor may have changed: "Odd Lot" gives O whatever the field shows.
    Put(c.marketType, LetterOfBook(Get(c.bookType)));
    c.token = 0;
    // The check has to precede the reformatting below, where atof would turn the placeholder into
    // a strike of 0.
    if (!CheckLeg1Complete()) return 0;
    if (id > 1000) {
        // The typed strike again, with the symbol's decimals.
        const int decimals = gHandler.GetSymbolDecimals(QByteArrayView(Get(c.symbol)));
        char text[32];
        // With 4 decimals a typed 82.5 becomes "82.5000".
        std::snprintf(text, sizeof text, "%3.*f", decimals, std::atof(c.strike));
        Put(c.strike, text);
    }
    return 1;
}

// Depends on ReadLeg1Criteria having cleared the record and on m_nLeg2InstrumentId being set. Leg
// 2 has no series of its own, so "XX" is stored whatever its instrument is.
int CComInquiryWnd::ReadLeg2Criteria() {
    ContractCriteria& c = m_Criteria[1];
    ReadLegText(kLeg2InstrumentField, 6, c.instrumentName, sizeof c.instrumentName);
    ReadLegText(kLeg2SymbolField, 10, c.symbol, sizeof c.symbol);
    ReadLegText(kLeg2ExpiryField, 11, c.expiry, sizeof c.expiry);
    ReadLegText(kLeg2BookTypeField, 13, c.bookType, sizeof c.bookType);
    Put(c.series, "XX");
    if (m_nLeg2InstrumentId > 1000) {
        ReadLegText(kLeg2StrikeField, 11, c.strike, sizeof c.strike);
        ReadLegText(kLeg2OptionTypeField, 2, c.optionType, sizeof c.optionType);
    } else {
        // Without a strike and option type the leg gets the same fillers as a leg 1 future.
        Put(c.strike, "-1");
        Put(c.optionType, "XX");
    }
    Put(c.marketType, LetterOfBook(Get(c.bookType)));
    c.token = 0;
    if (!CheckLeg2Complete()) return 0;
    if (m_nLeg2InstrumentId > 1000) {
        const int decimals = gHandler.GetSymbolDecimals(QByteArrayView(Get(c.symbol)));
        char text[32];
        std::snprintf(text, sizeof text, "%3.*f", decimals, std::atof(c.strike));
        Put(c.strike, text);
    }
    return 1;
}

// Works on the texts on screen, as the records already hold fillers in place of unused fields. The
// order of the tests decides which empty field is reported and focused first.
int CComInquiryWnd::CheckLeg1Complete() {
    const int id = m_nLeg1InstrumentId;
    auto missing = [&](int field, int statusId = IDS_INQ_ALL_FIELDS) {
        SetStatusText(statusId);
        FocusField(field);
        return 0;
    };
    auto bookGiven = [&] {
        const QString book = FieldText(kBookTypeField);
        // A book type that begins with a blank counts as not chosen.
        return !book.isEmpty() && !book.startsWith(QLatin1Char(' '));
    };
    if (id <= 100) {
        if (Missing(FieldText(kSymbolField), "SYMBOL")) return missing(kSymbolField);
        if (Missing(FieldText(kSeriesField), "SE")) return missing(kSeriesField);
        if (FieldText(kMarketField) == QLatin1String("A")) {
            const QString auction = FieldText(kAuctionField);
            if (m_nInquiryKind == kMarketByOrder) {
                if (auction.isEmpty()) return missing(kAuctionField);
                // Market by order needs a real auction number: "0", which the window offers at
                // first, and a text that is no number both convert to 0 and are refused. Previous
                // trades just asks that something is there.
                if (auction.toInt() == 0)
                    return missing(kAuctionField, IDS_ORDER_AUCTION_NUMBER_INVALID);
            } else if (m_nInquiryKind == kPreviousTrades && auction.isEmpty()) {
                return missing(kAuctionField, IDS_ORDER_AUCTION_NUMBER_MISSING);
            }
        }
        if (!bookGiven()) return missing(kBookTypeField);
        return 1;
    }
    if (Missing(FieldText(kSymbolField), "SYMBOL")) return missing(kSymbolField);
    if (Missing(FieldText(kExpiryField), "DDMMMYYYY")) return missing(kExpiryField);
    if (id > 200 && id <= 1000) {
        // The dividend has no placeholder, so just an empty field is missing and the preset "0"
        // passes.
        if (m_nInquiryKind == kMarketInquiry && Missing(FieldText(kDividendField)))
            return missing(kDividendField);
    } else {
        if (Missing(FieldText(kStrikeField), "STRIKE")) return missing(kStrikeField);
        if (m_nInquiryKind == kMarketInquiry) {
            if (Missing(FieldText(kInterestField))) return missing(kInterestField);
            if (Missing(FieldText(kDividendField))) return missing(kDividendField);
        }
    }
    if (!bookGiven()) return missing(kBookTypeField);
    return 1;
}

int CComInquiryWnd::CheckLeg2Complete() {
    auto missing = [&](int field) {
        SetStatusText(IDS_INQ_ALL_FIELDS);
        FocusField(field);
        return 0;
    };
    if (Missing(FieldText(kLeg2SymbolField), "SYMBOL")) return missing(kLeg2SymbolField);
    if (Missing(FieldText(kLeg2ExpiryField), "DDMMMYYYY")) return missing(kLeg2ExpiryField);
    if ((m_nLeg2InstrumentId <= 200 || m_nLeg2InstrumentId > 1000) &&
        Missing(FieldText(kLeg2StrikeField), "STRIKE"))
        return missing(kLeg2StrikeField);
    return 1;
}

// Market by order on an underlying exists for the auction book alone; other kinds and instruments
// pass unchecked.
int CComInquiryWnd::CheckAuctionBookType() {
    if (m_nInquiryKind == kMarketByOrder && m_nLeg1InstrumentId <= 100 &&
        FieldText(kBookTypeField) != QLatin1String("Auction")) {
        SetStatusText(IDS_INQ_NOT_AVAILABLE);
        FocusField(kBookTypeField);
        return 0;
    }
    return 1;
}

// Copies leg 1 alone; the spread branch adds leg 2 itself. It has to run after the tokens are
// stored, or the task would work with token 0.
void CComInquiryWnd::CopyCriteriaToTask() {
    m_TaskCriteria[0] = m_Criteria[0];
}

// The key of a leg's contract by its instrument id; false when its strike is no number.
bool CComInquiryWnd::LegKey(const ContractCriteria& c, int id, ContractKey* key) {
    *key = ContractKey{};
    std::memcpy(key->instrumentName, c.instrumentName, sizeof key->instrumentName);
    std::memcpy(key->symbol, c.symbol, sizeof key->symbol);
    // An underlying is found by its series; the expiry and strike of -1 and the option type "XX"
    // say that it has none.
    if (id <= 100) {
        std::memcpy(key->series, c.series, sizeof key->series);
        key->expiryDate = -1;
        key->strikePrice = -1;
        std::memcpy(key->optionType, "XX", 3);
        return true;
    }
    // Ids from 101 to 200 are keyed by instrument and symbol, with the rest of the key left zero.
    if (id <= 200) return true;
    // Three bytes cover "XX" and its NUL.
    std::memcpy(key->series, "XX", 3);
    key->expiryDate = int32_t(ExpiryTime(c.expiry));
    if (id <= 1000) {
        key->strikePrice = -1;
        std::memcpy(key->optionType, "XX", 3);
        return true;
    }
    std::memcpy(key->optionType, c.optionType, sizeof key->optionType);
    return StrikeUnits(c.strike, &key->strikePrice);
}

// The tokens of the legs are resolved before a task is created, so an unknown contract costs no
// request. A spread finishes within this call, and a single contract either finishes from local
// data or leaves the window waiting for OnHostReply.
int CComInquiryWnd::StartInquiryTask() {
    auto notFound = [&] {
        EnableCriteria(1);
        SetStatusText(IDS_INQ_NOT_VALID_CONTRACT);
        m_bFailure = 1;
        m_bBusy = 0;
        return 0;
    };
    ContractKey key{};
    int32_t token1 = 0;
    if (!LegKey(m_Criteria[0], m_nLeg1InstrumentId, &key) ||
        gLocalDB->GetSecurityToken(key, &token1) != 0)
        return notFound();
    const bool spread = IsSpreadKind(m_nInquiryKind);
    int32_t token2 = 0;
    if (spread) {
        // A leg 2 of an underlying is keyed as a future.
        const int id2 = m_nLeg2InstrumentId > 1000 ? m_nLeg2InstrumentId : 201;
        if (!LegKey(m_Criteria[1], id2, &key) || gLocalDB->GetSecurityToken(key, &token2) != 0)
            return notFound();
    }
    // For a single contract the second token stays 0.
    m_Criteria[0].token = token1;
    m_Criteria[1].token = token2;

    switch (m_nInquiryKind) {
    case kMarketByPrice:
    case kTreasuryBillMbp:
        m_pTask = std::make_unique<CMbpInquiryTask>();
        break;
    case kMarketInquiry:
        m_pTask = std::make_unique<CMktInqTask>();
        break;
    case kSpreadMarketByPrice:
        m_pTask = std::make_unique<CSpdMbpTask>();
        break;
    case kSpreadOutstandingOrders:
        m_pTask = std::make_unique<CSpdOrdersTask>();
        break;
    case kMarketByOrder:
        m_pTask = std::make_unique<CMboInquiryTask>();
        break;
    case kSpreadActivityLog:
        m_pTask = std::make_unique<CSpdActivityTask>();
        break;
    // The remaining kinds have no task in this window, so the criteria are unlocked and nothing is
    // sent.
    default:
        EnableCriteria(1);
        m_bBusy = 0;
        return 0;
    }
    CopyCriteriaToTask();

    if (spread) {
        m_TaskCriteria[1] = m_Criteria[1];
        int16_t result = 0;
        // Both records are handed over as one block with its size in bytes. The task is released
        // directly afterwards, and m_bWaiting stays as it was, so OnHostReply plays no part in a
        // spread.
        m_pTask->StartSpread(m_TaskCriteria.data(), int(sizeof m_TaskCriteria), &result);
        m_pTask.reset();
        EnableCriteria(1);
        m_bBusy = 0;
        SetStatusText(0);
        return 1;
    }

    m_pTask->m_nInquiryKind = m_nInquiryKind;
    int local = 0;
    if (!m_pTask->Start(m_TaskCriteria[0], &local)) {
        m_bBusy = 0;
        SetStatusText(IDS_INQ_NO_DATA);
        m_pTask.reset();
        EnableCriteria(1);
        m_bFailure = 1;
        return 0;
    }
    // The task answered without the host, so there is no reply to wait for.
    if (local) {
        m_pTask.reset();
        EnableCriteria(1);
        m_bBusy = 0;
        SetStatusText(0);
        return 1;
    }
    // The task is kept alive because OnHostReply feeds it the answer. The wait is keyed by the
    // reply code and the token, which is how a late answer to another contract is told apart.
    m_bWaiting = 1;
    m_HostWait.Sent(GetSafeHwnd(), ReplyCodeOf(m_nInquiryKind), m_Criteria[0].token);
    m_bBusy = 0;
    SetStatusText(0);
    return 1;
}

QString CComInquiryWnd::GetReplyErrorText(const char* reply, int length, int market) {
    QString text;
    gHandler.GetReplyErrorText(reply, length, text, market, true);
    return text;
}

// The high word of wParam is the length of the message and its low byte the market: 0x00C80001
// means 200 bytes from market 1. A result of 0 covers a refusal as well as a reply with nothing to
// show.
int CComInquiryWnd::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    const int market = int(wParam & 0xFF);
    uint8_t* data = nullptr;
    // The destructor gives the block back on each return below, also when it could not be locked.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 0;
    // Tested before the header is copied, since a shorter block does not hold a whole one.
    if (!m_bWaiting || length < int(sizeof(MessageHeader))) return 1;
    MessageHeader header{};
    std::memcpy(&header, data, sizeof header);
    const auto* bytes = reinterpret_cast<const char*>(data);
    // Only the answer to the request the window waits for: of its code and, on the derivatives
    // market, of its contract.
    constexpr int kTokenAt = 40;
    // The token is read if the block reaches past it, which takes 44 bytes. Error replies and
    // other markets are matched by code alone, through kNoKey.
    const std::int64_t token = market == kMarketCD && header.errorCode == 0 &&
                                       length >= kTokenAt + int(sizeof(int32_t))
                                   ? std::int64_t(int32_t(Wire::GetU32(data + kTokenAt)))
                                   : CAwaitedReply::kNoKey;
    // A reply that does not belong to the current request is dropped and the window goes on
    // waiting.
    if (m_HostWait.Take(header.transCode, token) != CAwaitedReply::kCurrent) return 1;
    m_bWaiting = 0;
    EnableCriteria(1);
    // A refused inquiry shows why and gives the criteria back.
    const auto refuse = [this](const QString& text) {
        // The host's text has no string id, so the status is set directly and not through
        // SetStatusText. The frame is shown because the inquiry may have been sent with the window
        // hidden.
        m_strStatus = text;
        GetLabel(kStatusLabel)->setText(text);
        if (GetFrame()) GetFrame()->ShowFrame(1);
        FocusField(kInstrumentField);
        return 0;
    };
    if (header.errorCode != 0) return refuse(GetReplyErrorText(bytes, length, market));
    const bool answer = header.transCode == TransCode::MarketInquiryReply ||
                        header.transCode == TransCode::MarketByOrderReply ||
                        header.transCode == TransCode::MarketByPriceReply;
    // A reply shorter than its record would show zeros for what it lacks (and the market
    // inquiry would store them for the contract).
    if (answer && m_pTask && !m_pTask->TakeReply(QByteArrayView(bytes, length))) {
        m_pTask.reset();
        return refuse(QStringLiteral("Invalid reply from host: shorter than its record"));
    }
    // After an accepted reply the contract fields return to their placeholders. The instrument is
    // kept for the next inquiry.
    SetStatusText(0);
    SetText(kMarketField, QStringLiteral("N"));
    SetText(kSymbolField, QStringLiteral("SYMBOL"));
    SetText(kSeriesField, QStringLiteral("SE"));
    SetText(kExpiryField, StringTable::LoadString(IDS_DATE_PLACEHOLDER));
    if (!m_pTask) return 0;
    switch (header.transCode) {
    case TransCode::MarketInquiryReply:
    case TransCode::MarketByOrderReply:
    case TransCode::MarketByPriceReply: {
        // The price task serves two kinds and is told which one it shows. Replies from markets
        // other than 0 and 1 are dropped with the task.
        if (header.transCode == TransCode::MarketByPriceReply) {
            m_pTask->m_nInquiryKind = m_nInquiryKind;
            if (market != 0 && market != 1) {
                m_pTask.reset();
                return 0;
            }
        }
        const int shown = m_pTask->ShowResult();
        // The task ends with its result shown, so the next Submit starts from a new one.
        m_pTask.reset();
        return shown ? 1 : 0;
    }
    default:
        return 1;
    }
}
