// How the order window fills itself: message 1250 with a preset (entry, modification,
// cancellation, quick cancellation) or with a fetched order's details, the conversions between
// the preset, the fields and the entry record, the first focus, and the layouts of the fetch
// step and of the quick-cancellation criteria.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/ClientRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "platform/win/MessageBoxTypes.h"
#include "protocol/FieldText.h"
#include "protocol/WholePart.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/FramePlacement.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <cmath>
#include <cstring>

namespace {

using StringTable::LoadString;

// Turns preset and order blocks into field texts and field texts back into an entry record.
// OnPresetMessage copies the block into m_pPreset or m_pFetchedDetails, and the operation or
// sub-code then picks the fill: FillForEntry, FillForFetch, OpenQuickCancel, ShowDetails or
// ShowAuctionDetails. Entry, quick cancellation and fetched details all pass through
// FillFromPreset; fetched details first become a preset in PresetFromOrderRecord. The field texts
// themselves are the working state, so most choices compare them with loaded strings, and
// BuildEntryRecord reads the order back from them. The form is reset before it is filled, and
// m_pPreset or m_pFetchedDetails must be in place before the fill that reads it.
const QString kOrderWindowFillFuturesText = QStringLiteral("FUTCUR");
const QString kOrderWindowFillUnderlyingText = QStringLiteral("UNDIRD");
const QString kOrderWindowFillAuctionSeries = QStringLiteral("GS");
const QString kOrderWindowFillAllOptionsText = QStringLiteral("OP");
const QString kOrderWindowFillOrderTypePlainText = QStringLiteral("OTYPE");
const QString kOrderWindowFillOrderTypeColText = QStringLiteral("COL");
const QString kQuotePriceText = QStringLiteral("QUOTE PRC");
// The order matches the three labels from kQuotePriceLabel on, because FillFromPreset sets label
// kQuotePriceLabel + i from entry i. The first caption is also a marker: BuildEntryRecord takes
// any other text in that label for a computed quote price.
const QString kPriceModeLabels[] = {kQuotePriceText, QStringLiteral("  YIELD "),
                                    QStringLiteral("VAL PRC")};
const QString kYieldMode = QStringLiteral("YD");
const QString kValuationMode = QStringLiteral("VP");
constexpr char kOrderWindowFillTreasuryBillFuture[] = "FUTIRT";
// Fills whichever text does not apply: the series of a derivative, and the option type of a cash
// instrument or a future.
constexpr char kOrderWindowFillNoSeries[] = "XX";
// Stands for "no strike" and also for "no expiry": cash instruments carry it in both places,
// futures in the strike alone.
constexpr char kOrderWindowFillNoStrike[] = "-1";
// The interest-rate futures whose price also shows as a yield.
bool ShowsYield(QByteArrayView instrument) {
    return instrument == "FUTIRD" || instrument == "FUTIRC";
}

// The order-number text of an order window's fetch step: 16 digits.
constexpr int kOrderNumberDigits = 16;
// Cash instruments: at most 6 integer digits in the price fields.
constexpr int kCashPriceDigits = 6;
constexpr int kOrderWindowFillPriceWholeLimit = 3;
constexpr int kOrderWindowFillPriceDecimalsLimit = 7;
constexpr int kStrikeLimit = 11;
constexpr int kUserIdLimit = 5;

// Book-type texts and their codes in the entry record.
struct OrderWindowFillBookCode {
    // A string resource id, not the text itself; both lookups load the string and work with that,
    // so the table follows whatever the resources say.
    std::uint16_t text;
    std::int16_t code;
};
constexpr OrderWindowFillBookCode kOrderWindowFillBookCodes[] = {
    {IDS_BOOK_RL, 1}, {IDS_BOOK_ST, 2}, {IDS_BOOK_SL, 3},  {IDS_BOOK_NT, 4},       {IDS_BOOK_OL, 5},
    {IDS_BOOK_RD, 6}, {IDS_BOOK_AU, 7}, {IDS_BOOK_ALL, 8}, {IDS_BOOK_LIST_MT, 10},
};
// Text that matches no row gives 0. FillFromPreset relies on that to leave the book field alone
// for a book it does not know, and BuildEntryRecord then sends 0 with no book-specific fields.
std::int16_t BookCodeOf(const QString& text) {
    for (const OrderWindowFillBookCode& b : kOrderWindowFillBookCodes)
        if (text == LoadString(b.text)) return b.code;
    return 0;
}
// The way back for a record's book code. A code without a row, such as 9, gives an empty string,
// and FillFromPreset shows an empty book as IDS_BOOK_RL.
QString BookTextOf(int code) {
    // The quick-cancellation "ALL" is no book of an order.
    for (const OrderWindowFillBookCode& b : kOrderWindowFillBookCodes)
        if (b.code == code && b.text != IDS_BOOK_ALL) return LoadString(b.text);
    return QString();
}

// Duration texts and codes; "BOC" is a day order of the book-or-cancel type.
struct DurationCode {
    std::uint16_t text;
    std::int16_t code;
};
// Code 1 stands twice, for the day and the BOC text. From text to code that is harmless; from code
// to text it is ambiguous, so ShowDuration decides by the order type as well.
constexpr DurationCode kDurationCodes[] = {{IDS_DURATION_DAY, 1}, {IDS_DURATION_IOC, 2},
                                           {IDS_DURATION_GTC, 3}, {IDS_DURATION_GTDT, 4},
                                           {IDS_DURATION_GTD, 5}, {IDS_DURATION_BOC, 1}};

// The open/close letter of an auction order and the flag every entry carries after it.
constexpr char kAuctionOpenClose = '0';
constexpr char kEntryFlag = 'U';
// Books whose orders carry no disclosed quantity.
bool HidesDisclosed(int book) {
    return book == 3 || book == 4 || book == 6 || book == 7 || book == 10;
}

// At most n characters of a field's text into a record field.
template <std::size_t N> void Put(char (&to)[N], const QString& text, int n) {
    // The cut comes before the conversion, and Latin-1 gives one byte for each character, so n
    // limits the bytes as well. It must match the width of the record field.
    SetFieldText(to, text.left(n).toLatin1());
}
template <std::size_t N> QString Get(const char (&field)[N]) {
    return QString::fromLatin1(::FieldText(field));
}

// A price text's two parts: before the point, and after it (empty without a point).
std::pair<QString, QString> SplitPrice(const QString& price) {
    // The first point splits: "101.2500" gives "101" and "2500", ".5" gives an empty whole part
    // and "5". "101." and "101" both give empty decimals, so a caller cannot tell them apart.
    const qsizetype point = price.indexOf(QLatin1Char('.'));
    if (point < 0) return {price, QString()};
    return {price.left(point), price.mid(point + 1)};
}

} // namespace

std::int16_t COrderWindow::BookTypeCodeOf(const QString& text) {
    return BookCodeOf(text);
}

// --- the entry record ---

OrderEntryRecord& COrderWindow::BuildEntryRecord(OrderEntryRecord& r) {
    // The whole record is cleared first, because the branches below write just the fields that
    // belong to this instrument and book. Without it a reused record would carry, say, the trigger
    // price of an earlier order.
    r = OrderEntryRecord{};
    r.operation = m_pPreset ? m_pPreset->operation : 0;
    const QString instrument = FieldText(kInstrument).left(6);
    Put(r.instrument, instrument, 6);
    const int id = OrderSession::InstrumentId(instrument.toLatin1());
    // Instrument ids are ordered cash, futures, options, so two comparisons pick the family. Each
    // family fills all four of series, expiry, strike and option type, using the "-1" and "XX"
    // texts for what it lacks.
    if (id <= InstrumentIds::kLastCash) {
        Put(r.series, FieldText(kSeries), 2);
        Put(r.expiry, QString::fromLatin1(kOrderWindowFillNoStrike), 11);
        Put(r.strike, QString::fromLatin1(kOrderWindowFillNoStrike), 11);
        Put(r.optionType, QString::fromLatin1(kOrderWindowFillNoSeries), 2);
    } else {
        Put(r.series, QString::fromLatin1(kOrderWindowFillNoSeries), 2);
        Put(r.expiry, FieldText(kExpiry), 11);
        if (id <= InstrumentIds::kLastFutures) {
            Put(r.strike, QString::fromLatin1(kOrderWindowFillNoStrike), 11);
            Put(r.optionType, QString::fromLatin1(kOrderWindowFillNoSeries), 2);
        } else {
            Put(r.strike, FieldText(kStrike), 11);
            Put(r.optionType, FieldText(kOptionType), 2);
        }
    }
    Put(r.symbol, FieldText(kSymbol), 10);

    const QString book = FieldText(kBookType);
    // An auction order takes another path three times below: fixed open/close letter, no remarks,
    // and duration 1 whatever the duration field shows.
    const bool auction = book == LoadString(IDS_BOOK_AU);
    r.bookType = BookCodeOf(book);
    // The trigger of a stop-loss or market-if-touched order: its two parts joined at the point,
    // or "MARKET".
    const auto trigger = [this] {
        if (FieldIs(kTriggerDecimals, IDS_PRICE_MARKET)) return FieldText(kTriggerDecimals);
        QByteArray joined;
        // The Latin-1 copies are temporaries that live until the end of this statement, so their
        // pointers are valid for the call but must not be kept in variables.
        gHandler.JoinDecimalParts(FieldText(kTriggerWhole).toLatin1().constData(),
                                  FieldText(kTriggerDecimals).toLatin1().constData(), joined);
        return QString::fromLatin1(joined);
    };
    // The book decides which extra fields are read. Codes 5, 8 and 0 (unknown text) fall to the
    // default and leave these record fields empty, even if the window still holds text in them.
    switch (r.bookType) {
    case 1:
    case 2:
    case 6:
        Put(r.disclosedQuantity, FieldText(kDisclosed), 9);
        break;
    case 3:
        r.triggerKind = EntryCode::kTriggerStopLoss;
        Put(r.triggerPrice, trigger(), 11);
        break;
    case 4:
        Put(r.counterParty, FieldText(kCounterParty), 5);
        break;
    case 7:
        Put(r.auctionNumber, FieldText(kAuctionNumber), 6);
        Put(r.auctionTime1, FieldText(kAuctionTime1), 5);
        // Text that is not a number becomes 0 here, and the value is narrowed to 16 bits.
        r.marketWord = std::int16_t(FieldText(kAuctionValue).toInt());
        Put(r.auctionTime2, FieldText(kAuctionTime2), 5);
        break;
    case 10:
        // The whole trigger, as for a stop-loss order: its whole part alone would be another
        // price.
        Put(r.triggerPrice, trigger(), 11);
        break;
    default:
        break;
    }
    Put(r.quantity, FieldText(kQuantity), 9);

    QString price;
    // A market price is recognised by its word in the decimals field, not in the whole-part field;
    // FillFromPreset puts it there for the same reason. The word is sent as it stands instead of
    // being joined.
    if (FieldIs(kPriceDecimals, IDS_PRICE_MARKET)) {
        price = FieldText(kPriceDecimals);
    } else {
        QByteArray joined;
        gHandler.JoinDecimalParts(FieldText(kPriceWhole).toLatin1().constData(),
                                  FieldText(kPriceDecimals).toLatin1().constData(), joined);
        price = QString::fromLatin1(joined);
    }
    if (instrument == QLatin1String(kOrderWindowFillTreasuryBillFuture) && r.bookType == 1 &&
        !m_bMarketPrice) {
        // A treasury-bill future goes as its quote price, which the first price label shows
        // when the fields hold a yield or a valuation price. The labels follow the fields only
        // when a price field loses the focus, and Enter may come before that: they are worked
        // out again from what the fields hold now.
        m_bConvertedPrice = 0;
        // Must run before the label is read: it refreshes the text that the next lines take the
        // price from.
        UpdatePriceModeLabels(0);
        // Three outcomes follow. A label showing something other than its caption supplies the
        // quote price. A bare caption in yield or valuation mode means no quote price could be
        // had, so the price goes out empty rather than passing a yield off as a price. A bare
        // caption in any other mode leaves the typed price.
        const QString quote = GetLabel(kQuotePriceLabel) ? GetLabel(kQuotePriceLabel)->text() : "";
        if (quote != kQuotePriceText)
            price = quote;
        else if (FieldText(kPriceMode) == kYieldMode || FieldText(kPriceMode) == kValuationMode)
            price.clear();
    }
    Put(r.price, price, 11);

    Put(r.account, FieldText(kAccount), 10);
    Put(r.participant, FieldText(kParticipant), 12);
    if (auction) {
        r.openClose = kAuctionOpenClose;
    } else {
        Put(r.remarks, FieldText(kRemarks), 25);
        const QString openClose = FieldText(kOpenClose);
        // The empty text is tested first because at(0) needs at least one character; a NUL then
        // means "not chosen", and ShowDetails skips a NUL letter.
        r.openClose = openClose.isEmpty() ? '\0' : openClose.at(0).toLatin1();
    }
    r.carriedFlag = kEntryFlag;
    // Text that is neither buy nor sell gives 0, so an unset side stays recognisable in the
    // record.
    r.side = FieldIs(kSide, IDS_SIDE_BUY)    ? EntryCode::kBuy
             : FieldIs(kSide, IDS_SIDE_SELL) ? EntryCode::kSell
                                             : 0;

    if (auction) {
        r.duration = 1;
    } else {
        // Text that matches no row leaves the duration at the 0 of the cleared record. BOC gives
        // duration 1 like a day order; the order type set further down keeps the two apart.
        for (const DurationCode& d : kDurationCodes)
            if (FieldIs(kDuration, d.text)) r.duration = d.code;
        if (FieldIs(kDuration, IDS_DURATION_GTDT))
            Put(r.goodTillDate, FieldText(kGoodTillDate), 11);
        if (FieldIs(kDuration, IDS_DURATION_GTD)) Put(r.goodTillDays, FieldText(kGoodForDays), 2);
        if (FieldIs(kSpecialTerms, IDS_TERMS_MF)) {
            r.specialTerms = EntryCode::kMinimumFill;
            Put(r.minimumFill, FieldText(kMinimumFill), 9);
        } else if (FieldIs(kSpecialTerms, IDS_TERMS_AON)) {
            r.specialTerms = EntryCode::kAllOrNone;
        }
    }
    r.accountKind = FieldIs(kProClient, IDS_PROCLI_PRO)   ? EntryCode::kProprietary
                    : FieldIs(kProClient, IDS_PROCLI_CLI) ? EntryCode::kClient
                                                          : 0;
    // The two parts are added so that one number carries both: ShowDetails reads 1 and 3 as COL,
    // ShowDuration reads 2 and 3 as BOC. An order that is both must come back as 3.
    r.orderType = std::int16_t(
        (FieldText(kOrderType) == kOrderWindowFillOrderTypeColText ? EntryCode::kColOrder : 0) +
        (FieldIs(kDuration, IDS_DURATION_BOC) ? EntryCode::kBookOrCancel : 0));
    return r;
}

// --- from the preset to the fields ---

int COrderWindow::CheckPresetMarket() {
    // A missing preset counts as a refusal, so FillFromPreset returns 0 and its callers for entry
    // and quick cancellation close the view.
    if (!m_pPreset) return 0;
    const QByteArrayView named = ::FieldText(m_pPreset->instrument);
    // A preset without an instrument is judged as kCurrencyFutures.
    const QByteArray instrument =
        named.isEmpty() ? QByteArray(kCurrencyFutures) : named.toByteArray();
    const int id = OrderSession::InstrumentId(instrument);
    const QByteArrayView book = ::FieldText(m_pPreset->bookType);
    // The placeholder is compared by text as well, so that "no instrument chosen yet" is not taken
    // for a cash instrument whatever id it maps to.
    const bool cash = id <= InstrumentIds::kLastCash &&
                      instrument != StringTable::Load(IDS_INSTRUMENT_PLACEHOLDER);
    const bool capitalBook =
        book == StringTable::Load(IDS_BOOK_OL) || book == StringTable::Load(IDS_BOOK_RD);
    // While kMarketCD is logged on, cash instruments are refused except in the auction book, and
    // the OL and RD books are refused for every instrument. A cash preset with book AU passes; the
    // same preset with book RL brings the message and 0.
    if (OrderSession::IsLoggedOn(kMarketCD) &&
        ((cash && book != StringTable::Load(IDS_BOOK_AU)) || capitalBook)) {
        gHandler.ShowMessage(GetSafeHwnd(), IDS_ORDER_LOG_INTO_CM, win::MB_OK | win::MB_ICONWARNING,
                             0, nullptr);
        return 0;
    }
    return 1;
}

// "98.5" fills both fields; "98" or the market word fills the whole-part field and leaves the
// decimals field as it was, so the caller must have reset the form if old decimals are not to
// remain.
void COrderWindow::ShowPriceParts(const QString& price, int wholeField, int decimalsField) {
    const auto [whole, decimals] = SplitPrice(price);
    SetText(wholeField, whole);
    if (!decimals.isEmpty()) SetText(decimalsField, decimals);
}

// Looks the account up among the member's clients in the local database and returns the first
// match's participant. No database, no account, a failed query and no match all give an empty
// string, which FillFromPreset takes as "leave the participant field alone".
QString COrderWindow::GetClientParticipant(const QString& account) const {
    if (!gLocalDB || account.isEmpty()) return QString();
    // The member id in the key depends on the market, so both must come from the same one; without
    // a preset that is kMarketCD.
    const int market = m_pPreset ? m_pPreset->market : kMarketCD;
    ClientKey key{};
    SetFieldText(key.accountNumber, account.toLatin1());
    SetFieldText(key.memberId, OrderSession::MemberId(market));
    std::vector<ClientRecord> clients;
    if (gLocalDB->GetClientAccInfo(key, clients, market) != 0 || clients.empty()) return QString();
    return Get(clients.front().participantId);
}

void COrderWindow::ShowAllInstrumentsCriteria() {
    if (CAppData::GetMarketIndex(FieldText(kMarketTag)) == kMarketCD) ShowOptionFields(kInstrument);
}

// Returns 0 before it touches a field when the market check refuses, otherwise 1. Most texts are
// written just when the preset has them, so values set by ResetEntryForm stay for the rest;
// callers reset the form first.
int COrderWindow::FillFromPreset() {
    if (!CheckPresetMarket()) return 0;
    OrderPreset& p = *m_pPreset;
    int market = p.market;
    const bool quick = IsQuickCancel();

    // Anything but a buy shows as a sell, including a side of 0.
    SelectId(kSide, p.side == EntryCode::kBuy ? IDS_SIDE_BUY : IDS_SIDE_SELL);
    const QString book = ::FieldText(p.bookType).isEmpty()
                             ? LoadString(IDS_BOOK_RL)
                             : QString::fromLatin1(::FieldText(p.bookType));
    // An unknown book leaves the selection and the field set as they are. The field set is run
    // before the instrument and price are filled, so that later steps have the last word on those
    // fields.
    if (BookCodeOf(book) != 0) {
        Select(kBookType, book);
        RunBookFieldSet();
    }
    const bool auction = book == LoadString(IDS_BOOK_AU);

    const QString instrument = ::FieldText(p.instrument).isEmpty()
                                   ? kOrderWindowFillFuturesText
                                   : QString::fromLatin1(::FieldText(p.instrument));
    Select(kInstrument, instrument);
    const int id = OrderSession::InstrumentId(instrument.toLatin1());
    // An auction takes the futures layout even when its instrument is a cash one, and gets no
    // expiry. The market changed here is a local copy: it steers the participant choice below,
    // while the preset keeps its own market.
    if ((id > InstrumentIds::kLastCash && id <= InstrumentIds::kLastFutures) || auction) {
        ShowFuturesFields(kInstrument);
        market = kMarketCD;
        if (!auction && !::FieldText(p.expiry).isEmpty()) SetText(kExpiry, Get(p.expiry));
    } else if (id > InstrumentIds::kLastFutures) {
        ShowOptionFields(kInstrument);
        market = kMarketCD;
        if (!::FieldText(p.expiry).isEmpty()) SetText(kExpiry, Get(p.expiry));
        if (!::FieldText(p.strike).isEmpty()) SetText(kStrike, Get(p.strike));
        if (!::FieldText(p.optionType).isEmpty()) Select(kOptionType, Get(p.optionType));
    } else if (instrument == LoadString(IDS_INSTRUMENT_PLACEHOLDER)) {
        SetText(kInstrument, instrument);
        SetText(kOptionType, kOrderWindowFillAllOptionsText);
        ShowAllInstrumentsCriteria();
    }

    if (!::FieldText(p.symbol).isEmpty()) SetText(kSymbol, Get(p.symbol));
    // Kept even when empty, unlike the field texts, so the saved pair always describes this preset
    // and not an earlier one.
    m_strSavedSymbol = Get(p.symbol);
    m_strSavedInstrument = Get(p.instrument);
    if (!::FieldText(p.quantity).isEmpty()) SetText(kQuantity, Get(p.quantity));

    const bool treasuryBill =
        instrument == QLatin1String(kOrderWindowFillTreasuryBillFuture) && BookIs(IDS_BOOK_RL);
    // Quick cancellation has no price to show, so it leaves the price mode and its three labels
    // alone; SetUpQuickCancelForm has hidden the labels already.
    if (!quick) {
        ShowField(kPriceMode, treasuryBill);
        EnableField(kPriceMode, treasuryBill);
        if (treasuryBill) Select(kPriceMode, m_strPriceMode);
        for (int i = 0; i < 3; ++i) {
            if (treasuryBill) SetLabelText(kQuotePriceLabel + i, kPriceModeLabels[i]);
            ShowLabel(kQuotePriceLabel + i, treasuryBill);
        }
    }
    if (ShowsYield(instrument.toLatin1()))
        ShowDisabled(kYield, LoadString(IDS_YIELD_PLACEHOLDER));
    else
        ShowField(kYield, false);

    if (!::FieldText(p.price).isEmpty()) {
        QString price = Get(p.price);
        if (treasuryBill && !quick) {
            // The preset brings a quote price; the fields show it in the chosen price mode.
            const double quote = price.toDouble();
            // Text that is not a number converts to 0, so the test for a positive quote also keeps
            // words and malformed prices out of the conversion; they are shown unchanged.
            if ((m_strPriceMode == kYieldMode || m_strPriceMode == kValuationMode) && quote > 0) {
                m_bConvertedPrice = 0;
                const double converted = m_strPriceMode == kYieldMode
                                             ? gHandler.TBillYieldFromQuotePrice(quote)
                                             : gHandler.TBillValuationFromQuotePrice(quote);
                price = QString::asprintf("%.4lf", gHandler.RoundTo4Decimals(converted));
                // The converted price replaces the quote price in the preset too. From here on
                // p.price is a yield or valuation price, so filling again needs a preset with a
                // fresh quote price.
                SetFieldString(p.price, price);
                m_bConvertedPrice = 1;
            }
        }
        ShowPriceParts(price, kPriceWhole, kPriceDecimals);
    } else if (GetOperation() == PresetOp::kOrderModification ||
               GetOperation() == PresetOp::kOrderCancellation) {
        // In a modification or cancellation an empty price means a market order. Whole part and
        // point are hidden and the word goes into the decimals field, where BuildEntryRecord looks
        // for it. For a new order an empty price just leaves the fields as reset.
        ShowField(kPriceWhole, false);
        ShowLabel(kPricePoint, false);
        m_bMarketPrice = 1;
        SetText(kPriceDecimals, LoadString(IDS_PRICE_MARKET));
    }

    // Any market other than kMarketCM uses the details of kMarketCD, so the index is one of these
    // two whatever the preset brings.
    const PreviousOrderDetails& previous =
        GetOrderLauncher()->m_PreviousOrderDetails[market == kMarketCM ? kMarketCM : kMarketCD];
    const QString previousParticipant = Get(previous.participant);
    const bool keepParticipant = previous.participantSwitch && !previousParticipant.isEmpty();
    // For a client order the participant comes from the previous order if that one asked to keep
    // it, otherwise from the client's record in the local database. The account is set on its own
    // and is never taken from the previous order.
    if (p.proClient == EntryCode::kClient) {
        SelectId(kProClient, IDS_PROCLI_CLI);
        OnClientSelected();
        if (!::FieldText(p.account).isEmpty()) SetText(kAccount, Get(p.account));
        if (keepParticipant) {
            SetText(kParticipant, previousParticipant);
        } else {
            const QString participant = GetClientParticipant(Get(p.account));
            if (!participant.isEmpty()) SetText(kParticipant, participant);
        }
    } else if (keepParticipant) {
        // For orders that are not a client's, keeping the participant brings back the member's own
        // id, not the text of the previous order.
        SetText(kParticipant, QString::fromLatin1(OrderSession::MemberId(market)));
    }

    SetText(kRemarks, ::FieldText(p.remarks).isEmpty() ? LoadString(IDS_REMARKS_PLACEHOLDER)
                                                       : Get(p.remarks));
    // The order type comes from the preset for a new order alone; for fetched orders ShowDetails
    // sets it from the record.
    if (GetOperation() == PresetOp::kOrderEntry)
        Select(kOrderType, p.colOrder == 1 ? kOrderWindowFillOrderTypeColText
                                           : kOrderWindowFillOrderTypePlainText);
    return 1;
}

// Overwrites just what the record knows about the order. Market, order number, source, client
// flag, account and remarks stay as the fetch preset had them, and ShowDetails uses that kept
// market to decide which fields may be edited.
int COrderWindow::PresetFromOrderRecord(const OrderEntryRecord& r) {
    if (!m_pPreset) m_pPreset = std::make_unique<OrderPreset>();
    OrderPreset& p = *m_pPreset;
    p.side = r.side;
    p.operation = r.operation;
    SetFieldString(p.bookType, BookTextOf(r.bookType));
    SetFieldText(p.instrument, ::FieldText(r.instrument));
    SetFieldText(p.symbol, ::FieldText(r.symbol));
    const int id = OrderSession::InstrumentId(::FieldText(r.instrument));
    if (id > InstrumentIds::kLastCash) {
        SetFieldText(p.series, kOrderWindowFillNoSeries);
        SetFieldText(p.expiry, ::FieldText(r.expiry));
        // Same rule as in BuildEntryRecord, applied in the other direction: a future gets "-1" and
        // "XX" even if the record holds something else there.
        const bool option = id > InstrumentIds::kLastFutures;
        SetFieldText(p.strike,
                     option ? ::FieldText(r.strike) : QByteArrayView(kOrderWindowFillNoStrike));
        SetFieldText(p.optionType,
                     option ? ::FieldText(r.optionType) : QByteArrayView(kOrderWindowFillNoSeries));
    } else {
        SetFieldText(p.series, ::FieldText(r.series));
        SetFieldText(p.expiry, kOrderWindowFillNoStrike);
        SetFieldText(p.strike, kOrderWindowFillNoStrike);
        SetFieldText(p.optionType, kOrderWindowFillNoSeries);
    }
    SetText(kInstrument, Get(r.instrument));
    SetFieldText(p.quantity, ::FieldText(r.quantity));
    QByteArray price = ::FieldText(r.price).toByteArray();
    gHandler.TrimLeft(price.data());
    // TrimLeft works on the bare characters and cannot shorten the QByteArray, whose size still
    // counts the old length. Building the view from the pointer measures the text again up to its
    // NUL.
    SetFieldText(p.price, QByteArrayView(price.constData()));
    return 1;
}

// --- lists and layouts ---

int COrderWindow::FillMarketList(int field) {
    ClearEdit(field);
    // With kMarketCD logged on it is the sole choice and is selected at once. Otherwise both
    // markets are offered and none is selected.
    if (OrderSession::IsLoggedOn(kMarketCD)) {
        AddEditItem(field, LoadString(IDS_MARKET_TAG_CD), 1);
        SelectId(field, IDS_MARKET_TAG_CD);
    } else {
        AddEditItem(field, LoadString(IDS_MARKET_TAG_CM), 1);
        AddEditItem(field, LoadString(IDS_MARKET_TAG_CD), 2);
    }
    SetEditListWrap(field, 1);
    return 1;
}

// Lists the logged-on markets. The item numbers count up without gaps: if markets 0 and 2 are
// logged on they become items 1 and 2, so an item number is not a market index.
int COrderWindow::FillMarketField() {
    ClearEdit(kMarketTag);
    unsigned n = 0;
    for (int market = 0; market < kNumMarkets; ++market)
        if (OrderSession::IsLoggedOn(market))
            AddEditItem(kMarketTag, CAppData::GetMarketName(market), ++n);
    // The preset's market wins over the current one, so that the order number is looked up where
    // the order belongs.
    const int market = m_pPreset ? m_pPreset->market : gApp.m_nCurrentMarket;
    Select(kMarketTag, CAppData::GetMarketName(market));
    SetEditListWrap(kMarketTag, 1);
    return 1;
}

int COrderWindow::ShowOrderNumberLayout() {
    for (const int label : {kQuotePriceLabel, kYieldLabel, kValuationLabel})
        ShowLabel(label, false);
    // Hiding everything first and then showing two fields makes the result independent of the
    // layout the window was in before.
    for (int i = 0; i < kFieldCount; ++i)
        ShowField(i, false);
    for (const int field : {kMarketTag, kOrderNumber}) {
        ShowField(field, true);
        EnableField(field, true);
    }
    // An order number of 0 means none and leaves the field empty. "%.0f" prints the double with
    // all its digits; a shorter format would turn a 16-digit number into an exponent.
    if (m_pPreset && m_pPreset->orderNumber != 0)
        SetText(kOrderNumber, QString::asprintf("%.0f", m_pPreset->orderNumber));
    const bool modification = GetOperation() == PresetOp::kOrderModification;
    SetLabelText(kModeTitle, LoadString(modification ? IDS_TITLE_ORDER_MODIFICATION
                                                     : IDS_TITLE_ORDER_CANCELLATION));
    // This is not the side of the order, which is unknown until its details arrive: modification
    // gets sell, cancellation buy. PresetFromOrderRecord replaces it with the real side.
    if (m_pPreset) m_pPreset->side = modification ? EntryCode::kSell : EntryCode::kBuy;
    for (const int label : {kModeTitle, kMarketCaption, kOrderNumberCaption})
        ShowLabel(label, true);
    for (const int label : {kQuickCancelTitle, kPricePoint, kTriggerPoint})
        ShowLabel(label, false);
    FillMarketField();
    return 1;
}

namespace {

// Horizontal places on the 800-pixel screen the layouts are given for.
struct Span {
    // Two fields may share a place: kSeries and kExpiry both span 488 to 563, so at most one of
    // them should be shown at a time.
    int field;
    int left;
    int right;
};
// The quick-cancellation criteria in one row.
constexpr Span kQuickCancelRow[] = {
    {COrderWindow::kMarketTag, 12, 42},    {COrderWindow::kBookType, 54, 74},
    {COrderWindow::kProClient, 190, 220},  {COrderWindow::kAccount, 232, 302},
    {COrderWindow::kInstrument, 314, 374}, {COrderWindow::kSymbol, 386, 476},
    {COrderWindow::kSeries, 488, 563},     {COrderWindow::kExpiry, 488, 563},
    {COrderWindow::kStrike, 575, 635},     {COrderWindow::kOptionType, 647, 667},
    {COrderWindow::kSide, 679, 705},       {COrderWindow::kOpenClose, 717, 732},
    {COrderWindow::kOrderType, 744, 774},
};
// Vertical places are used as they are, so the row is 13 high at any screen factor; just the
// horizontal places are scaled.
constexpr int kQuickCancelTop = 23;
constexpr int kQuickCancelBottom = 36;
int OrderWindowFillScaled(int x) {
    return int(std::floor(float(x) * gApp.m_fXFactor));
}

} // namespace

void COrderWindow::LayoutQuickCancel() {
    // Both edges are scaled and the width is their difference, which keeps the right edge on its
    // scaled place. With a factor of 1.28 the account field goes from 296 to 386 and is 90 wide;
    // scaling its width of 70 directly would give 89.
    for (const Span& s : kQuickCancelRow)
        if (CGEdit* e = Field(s.field))
            e->setGeometry(OrderWindowFillScaled(s.left), kQuickCancelTop,
                           OrderWindowFillScaled(s.right) - OrderWindowFillScaled(s.left),
                           kQuickCancelBottom - kQuickCancelTop);
}

// Undoes LayoutQuickCancel by walking the same table, so a field added to the row is also put
// back. A window may have served as a quick cancellation before it gets an entry or fetched
// details.
void COrderWindow::LayoutStandardFields() {
    for (const Span& s : kQuickCancelRow)
        if (CGEdit* e = Field(s.field)) e->setGeometry(EntryPlace(s.field));
}

int COrderWindow::OpenQuickCancel(const OrderPreset* preset) {
    // A null argument means that m_pPreset is already set, as when OnPresetMessage calls this
    // after CopyPreset.
    if (preset) m_pPreset = std::make_unique<OrderPreset>(*preset);
    // On failure the view has been closed, so nothing below may run. The result is 1 either way
    // and does not tell the caller which happened.
    if (!SetUpQuickCancelForm()) return 1;
    LayoutQuickCancel();
    if (CMDIChild* frame = GetFrame()) frame->ShowFrame(1);
    show();
    // The market is read before the field is set to kMarketCD further down; an unknown text gives
    // a negative index and falls back to kMarketCD.
    const int market = CAppData::GetMarketIndex(FieldText(kMarketTag));
    const short type = OrderSession::UserType(market < 0 ? kMarketCD : market);
    // The focus goes to the first criterion that the type of user has to fill: the branch for a
    // corporate manager, the user id for a branch manager, pro/client for the rest.
    FocusField(type == kUserCorpMgr ? kBranchId : type == kUserBrMgr ? kUserId : kProClient);
    SetStepState(Ready);
    EnableField(kMarketTag, false);
    SelectId(kMarketTag, IDS_MARKET_TAG_CD);
    update();
    return 1;
}

// Returns 0 after closing the view when there is no preset or its market is refused. The criteria
// lists are filled before FillFromPreset because that selects book, instrument and client by text;
// the hiding comes last because FillFromPreset shows entry fields again.
int COrderWindow::SetUpQuickCancelForm() {
    for (const int label : {kQuotePriceLabel, kYieldLabel, kValuationLabel})
        ShowLabel(label, false);
    ResetEntryForm();
    ShowField(kMarketTag, true);
    EnableField(kMarketTag, true);
    FillMarketList(kMarketTag);
    LimitText(kUserId, kUserIdLimit);
    const int market = CriteriaMarket();
    SetUpBranchUserFields(market);
    FillCriteriaMarkets(market);
    FillCriteriaBookTypes(market);
    FillCriteriaInstruments(market);
    FillCriteriaProCli(market);
    if (!m_pPreset || !FillFromPreset()) {
        CloseView();
        return 0;
    }
    if (IsAuctionBook()) EnterQuickCancelAuctionState();
    ShowLabel(kQuickCancelTitle, true);
    SetLabelText(kQuickCancelTitle, LoadString(IDS_TITLE_QUICK_CANCELLATION));
    if (CGLabel* title = GetLabel(kQuickCancelTitle)) title->setEnabled(true);
    EnableField(kSide, true);
    // Comes after FillFromPreset on purpose: quick cancellation starts with proprietary orders
    // whatever the preset says, and the account criterion, which belongs to client orders, is
    // disabled to match.
    SelectId(kProClient, IDS_PROCLI_PRO);
    DisableAccountCriterion();
    // Depends on the order of the field enumeration: whatever lies between kQuantity and
    // kAuctionTime2 is hidden. A new field placed in that range disappears from the criteria too.
    for (int field = kQuantity; field <= kAuctionTime2; ++field)
        ShowField(field, false);
    for (const int field : {kParticipant, kRemarks, kOrderNumber})
        ShowField(field, false);
    for (const int label :
         {kModeTitle, kMarketCaption, kOrderNumberCaption, kPricePoint, kTriggerPoint})
        ShowLabel(label, false);
    return 1;
}

// --- price decimals ---

int COrderWindow::FitPriceDecimals() {
    // The decimals field may hold the market word instead of digits; cutting "MARKET" to four
    // decimals would leave "MARK", and BuildEntryRecord would no longer recognise a market price.
    if (FieldIs(kPriceDecimals, IDS_PRICE_MARKET)) return 0;
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(kInstrument).toLatin1());
    SetFieldText(key.symbol, FieldText(kSymbol).toLatin1());
    // The key must describe the contract as the database stores it: an auction is found by its
    // series with no expiry (-1), anything else by its expiry with the series "XX".
    if (IsAuctionBook()) {
        SetFieldText(key.series, FieldText(kSeries).left(3).toLatin1());
        key.expiryDate = -1;
    } else {
        SetFieldText(key.series, kOrderWindowFillNoSeries);
        key.expiryDate =
            std::int32_t(gHandler.ParseExpiryDate(FieldText(kExpiry).toLatin1().constData()));
    }
    const int id = InstrumentIdOf(kInstrument);
    if (id > InstrumentIds::kLastFutures) {
        QByteArray strike = FieldText(kStrike).toLatin1();
        // -1 stays in the key when the strike text cannot be converted. ToImpliedDecimalText
        // rewrites the text in place, so the number is read from it just after a success.
        key.strikePrice = -1;
        if (gHandler.ToImpliedDecimalText(strike))
            key.strikePrice = std::int32_t(strike.toLongLong());
        SetFieldText(key.optionType, FieldText(kOptionType).toLatin1());
    } else if (id > InstrumentIds::kLastCash) {
        key.strikePrice = -1;
        SetFieldText(key.optionType, kOrderWindowFillNoSeries);
    }
    ContractRecord contract{};
    const bool found =
        gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) == 0;
    // An unknown contract limits typing to the default number of decimals but leaves the present
    // text alone. A known one also cuts the text: "2575" with two decimals becomes "25", cut and
    // not rounded.
    const int decimals = found ? contract.priceDecimals : kDefaultPriceDecimals;
    for (const int field : {kPriceDecimals, kTriggerDecimals}) {
        LimitText(field, decimals);
        if (found) {
            SetText(field, FieldText(field).left(decimals));
            if (CGEdit* e = Field(field)) e->selectAll();
        }
    }
    return found ? 1 : 0;
}

// Used for auction details, after instrument, symbol and series are in the fields, since the key
// is read from them. Unlike FitPriceDecimals it changes nothing when the contract is not found,
// and it does not touch the trigger.
int COrderWindow::LimitPriceDecimals() {
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(kInstrument).toLatin1());
    SetFieldText(key.symbol, FieldText(kSymbol).toLatin1());
    SetFieldText(key.series, FieldText(kSeries).toLatin1());
    key.expiryDate = -1;
    key.strikePrice = -1;
    SetFieldText(key.optionType, kOrderWindowFillNoSeries);
    key.caLevel = -1;
    ContractRecord contract{};
    if (!gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) != 0) return 0;
    LimitText(kPriceDecimals, contract.priceDecimals);
    SetText(kPriceDecimals, FieldText(kPriceDecimals).left(contract.priceDecimals));
    return 1;
}

int COrderWindow::IsAuctionBook() const {
    return BookIs(IDS_BOOK_AU) ? 1 : 0;
}

// --- message 1250 ---

void COrderWindow::CopyPreset(const OrderPreset& in) {
    // The copy is built aside and moved in at the end, so the old preset stays whole until then
    // and the argument may even be the current preset.
    auto p = std::make_unique<OrderPreset>();
    p->side = in.side;
    p->operation = in.operation;
    p->orderNumber = in.orderNumber;
    p->source = in.source;
    p->market = in.market;
    std::memcpy(p->bookType, in.bookType, sizeof p->bookType);
    std::memcpy(p->instrument, in.instrument, sizeof p->instrument);
    std::memcpy(p->symbol, in.symbol, sizeof p->symbol);
    std::memcpy(p->series, in.series, sizeof p->series);
    std::memcpy(p->expiry, in.expiry, sizeof p->expiry);
    std::memcpy(p->strike, in.strike, sizeof p->strike);
    std::memcpy(p->optionType, in.optionType, sizeof p->optionType);
    std::memcpy(p->quantity, in.quantity, sizeof p->quantity);
    std::memcpy(p->price, in.price, sizeof p->price);
    p->proClient = in.proClient;
    std::memcpy(p->account, in.account, sizeof p->account);
    std::memcpy(p->remarks, in.remarks, sizeof p->remarks);
    p->fetchAtOnce = in.fetchAtOnce;
    p->origin = in.origin;
    p->multiLegValue = in.multiLegValue;
    std::memcpy(p->multiLegText, in.multiLegText, sizeof p->multiLegText);
    std::memcpy(p->secondQuantity, in.secondQuantity, sizeof p->secondQuantity);
    p->colOrder = in.colOrder;
    // The auction number is taken over from an auction inquiry alone; from other sources it keeps
    // the initial value of a new preset.
    if (in.source == PresetSource::kAuctionInquiry) p->auctionNumber = in.auctionNumber;
    // Relies on the operation codes from kSpreadOrder to kMultiLegCancellation being consecutive.
    // The second leg is copied for these alone, and just while kMarketCD is logged on and the leg
    // names an instrument.
    const bool multiLeg =
        in.operation >= PresetOp::kSpreadOrder && in.operation <= PresetOp::kMultiLegCancellation;
    if (multiLeg && OrderSession::IsLoggedOn(kMarketCD) &&
        !::FieldText(in.leg2Instrument).isEmpty()) {
        std::memcpy(p->leg2Instrument, in.leg2Instrument, sizeof p->leg2Instrument);
        std::memcpy(p->leg2Symbol, in.leg2Symbol, sizeof p->leg2Symbol);
        std::memcpy(p->leg2Series, in.leg2Series, sizeof p->leg2Series);
        std::memcpy(p->leg2Expiry, in.leg2Expiry, sizeof p->leg2Expiry);
        std::memcpy(p->leg2Strike, in.leg2Strike, sizeof p->leg2Strike);
        std::memcpy(p->leg2OptionType, in.leg2OptionType, sizeof p->leg2OptionType);
    }
    m_pPreset = std::move(p);
}

// Must run before ShowDetails or ShowAuctionDetails, which use m_pFetchedDetails without testing
// it.
void COrderWindow::KeepDetailsRecord(const OrderEntryRecord& record) {
    m_pFetchedDetails = std::make_unique<OrderEntryRecord>(record);
}

// The low word of wParam is the sub-code, the high word the length of the block, and lParam the
// handle of the pool block. A wParam of 0x01200002 means sub-code 2 with 288 bytes. The block
// passes to this method, which gives it back once its contents are copied and shown.
win::LRESULT COrderWindow::OnPresetMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto handle = static_cast<intptr_t>(lParam);
    const int subCode = int(win::LOWORD(static_cast<std::uint32_t>(wParam)));
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    if (CGEdit* whole = Field(kPriceWhole)) whole->SetInputType(CGEdit::KindDigits);
    if (!gHandlerShell.IsFunctionAllowed(OrderFunction::kOrderEntry)) {
        // A user who may not enter orders gets no form: the window is marked free for its kind and
        // the block is given back unread.
        gApp.m_WindowKinds.SetFreeAll(m_nWindowKind, this, true);
        gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
        return 0;
    }
    m_strPlaceholderRestore.clear();
    m_bPlaceholderRestore[0] = m_bPlaceholderRestore[1] = 1;
    if (CGEdit* whole = Field(kPriceWhole)) {
        const float x = gApp.m_fXFactor;
        // Just the left edge is scaled; the width stays 28. With a factor of 1.28 the field starts
        // at 725 and the width is 753 - 725 = 28.
        const int left = int(567 * x);
        whole->setGeometry(left, 7, int(567 * x + 28) - left, 13);
        whole->setFrame(true);
    }

    std::uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock)) return 0;
    // Clears what the previous order left behind before the new one is shown, because the window
    // is reused from message to message.
    m_strAccount.clear();
    m_strParticipant.clear();
    m_bMarketPrice = 0;
    m_nLastDetailsCode = subCode;

    // A block shorter than its record is no record: it is given back unread.
    const bool details = subCode == kModificationDetails || subCode == kCancellationDetails ||
                         subCode == kAuctionDetails;
    const int needed = details ? int(sizeof(OrderEntryRecord)) : int(sizeof(OrderPreset));
    if (length >= needed) {
        if (details) {
            // The bytes are copied into a record of its own instead of being read through a cast
            // pointer, so neither the alignment of the block nor its lifetime matters afterwards.
            OrderEntryRecord record;
            std::memcpy(&record, data, sizeof record);
            KeepDetailsRecord(record);
        }
        switch (subCode) {
        case kAuctionDetails:
            ShowAuctionDetails();
            UseWindowFontForPriceDecimals();
            break;
        case kModificationDetails:
            m_bDetailsShown = 1;
            ShowDetails(true);
            // Reads the fields after ShowDetails has filled them, so the saved texts are those of
            // the fetched order; calling it earlier would save the old ones.
            SetSavedAccountTexts(FieldText(kAccount), FieldText(kParticipant));
            FocusField(kBookType);
            break;
        case kCancellationDetails:
            m_bDetailsShown = 1;
            ShowDetails(false);
            setFocus();
            break;
        default: {
            // Replaces the sub-code stored above: everything that is not a details block counts as
            // a plain preset.
            m_nLastDetailsCode = kPlainPreset;
            OrderPreset preset;
            std::memcpy(&preset, data, sizeof preset);
            // A preset from the order log takes over a modification or cancellation that the
            // shown window is in.
            const int current = GetOperation();
            if (m_pPreset && isVisible() && preset.source == PresetSource::kOrderLog &&
                (current == PresetOp::kOrderModification ||
                 current == PresetOp::kOrderCancellation))
                preset.operation = std::int16_t(current);
            // The operation is settled before the copy, since the switch below asks GetOperation
            // again and must see the new preset.
            CopyPreset(preset);
            switch (GetOperation()) {
            case PresetOp::kOrderEntry:
                m_bDetailsShown = m_bAuctionInquiryPending = m_bMarketPrice = 0;
                // 0 means the view has been closed, so the field work is skipped; the break still
                // leads to the common end, where the block is given back.
                if (!FillForEntry()) break;
                SetSavedAccountTexts(FieldText(kAccount), FieldText(kParticipant));
                // Needs instrument, symbol and expiry in the fields to find the contract, so it
                // follows the fill.
                FitPriceDecimals();
                m_strPriceWhole = FieldText(kPriceWhole);
                break;
            case PresetOp::kOrderModification:
            case PresetOp::kOrderCancellation:
                m_bDetailsShown = 0;
                FillForFetch();
                break;
            case PresetOp::kQuickCancellation:
                OpenQuickCancel(nullptr);
                break;
            default:
                UseWindowFontForPriceDecimals();
                break;
            }
            break;
        }
        }
    }
    ApplySideColours();
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    return 1;
}

void COrderWindow::UseWindowFontForPriceDecimals() {
    for (const int field : {kPriceDecimals, kTriggerDecimals})
        if (CGEdit* e = Field(field)) e->setFont(font());
}

// Selecting the whole text lets the first key typed replace it. A field that does not exist is
// passed over, leaving the focus where it was.
void COrderWindow::FocusField(int field) {
    if (CGEdit* e = Field(field)) {
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
    }
}

// False means that no window of this kind is visible, which lets FillForFetch try the next kind
// with a chain of ||. The focus mode is set on the frame before the view takes the focus.
bool COrderWindow::FocusWindowOfKind(int kind) {
    CMDIChildView* view = gHandlerShell.FindVisibleWindow(kind);
    if (!view) return false;
    if (CMDIChild* frame = view->GetFrame()) frame->SetFocusMode(kFocusKeep);
    view->TakeFocus();
    return true;
}

// The order of the tests matters: with no symbol yet the user starts at the book, whatever the
// book is; an auction starts at its number; otherwise the default for the quantity decides. If the
// quantity is already supplied by default, the price comes first.
int COrderWindow::FirstEntryFocus() const {
    if (FieldIs(kSymbol, IDS_SYMBOL_PLACEHOLDER)) return kBookType;
    if (BookIs(IDS_BOOK_AU)) return kAuctionNumber;
    const OrderEntryDefaultsRecord& defaults =
        GetOrderLauncher()->m_Defaults[gApp.m_nCurrentMarket];
    if (defaults.quantityChoice == DefaultQuantity::kTyped)
        return gApp.m_bOrderPriceFocus ? kPriceDecimals : kPriceWhole;
    return kQuantity;
}

// Sets how much can be typed before the contract is known. Outside the cash instruments a price
// has at most 3 whole digits and 7 decimals; FitPriceDecimals narrows the decimals later for a new
// order.
void COrderWindow::LimitPriceDigits(int instrumentId) {
    if (instrumentId <= InstrumentIds::kLastCash) {
        for (const int field : {kPriceWhole, kTriggerWhole})
            if (CGEdit* e = Field(field)) e->SetDigits(kCashPriceDigits, kDefaultPriceDecimals);
        return;
    }
    LimitText(kPriceWhole, kOrderWindowFillPriceWholeLimit);
    LimitText(kTriggerWhole, kOrderWindowFillPriceWholeLimit);
    LimitText(kPriceDecimals, kOrderWindowFillPriceDecimalsLimit);
    LimitText(kTriggerDecimals, kOrderWindowFillPriceDecimalsLimit);
    LimitText(kStrike, kStrikeLimit);
}

// Needs m_pPreset. Reset and standard layout come first, so that remains of a quick cancellation
// are gone before the preset is written into the fields.
int COrderWindow::FillForEntry() {
    ResetEntryForm();
    LayoutStandardFields();
    LimitPriceDigits(OrderSession::InstrumentId(::FieldText(m_pPreset->instrument)));
    Clear(kRemarks);
    if (!FillFromPreset()) {
        CloseView();
        return 0;
    }
    FillOpenCloseList(kOpenClose);
    if (CMDIChild* frame = GetFrame()) frame->ShowFrame(1);
    show();
    // Several steps may move the focus, and the last one that finds its target wins: the entry
    // field here, then the auction inquiry window, then the market-depth window the order came
    // from.
    FocusField(FirstEntryFocus());
    // An order from the auction inquiry is set up and submitted at once, without waiting for the
    // user.
    if (m_pPreset->source == PresetSource::kAuctionInquiry) {
        SetUpAuctionEntry();
        Submit();
    }
    FocusWindowOfKind(kWndAucInquiry);
    if (m_pPreset->origin == 1) {
        // The source picks the window kind to go back to; a source not named here falls to
        // kWndMBP. If no such window is visible, the focus stays where it is.
        const int source = m_pPreset->source;
        const int depth = source == PresetSource::kMarketByAggregate ||
                                  source == PresetSource::kMarketByAggregateToo
                              ? kWndMBA
                          : source == PresetSource::kTBillMarketByPrice ||
                                  source == PresetSource::kTBillMarketByPriceToo
                              ? kWnd91TBillMBP
                              : kWndMBP;
        FocusWindowOfKind(depth);
    }
    SetStepState(Ready);
    EnableField(kInstrument, true);
    update();
    return 1;
}

int COrderWindow::FillForFetch() {
    ShowOrderNumberLayout();
    // A number beyond 64 bits (or none at all) has no digits to count: not an order log's.
    const std::optional<qint64> number = Wire::WholePart<qint64>(m_pPreset->orderNumber);
    // A number with exactly 16 digits may have come from the outstanding list, so just then is
    // that window tried as well; a 15-digit number goes to the order-number field unless one of
    // the first two windows is visible.
    const bool logNumber = number && QString::number(*number).size() == kOrderNumberDigits;
    if (CMDIChild* frame = GetFrame()) frame->ShowFrame(1);
    show();
    // The focus goes back to the list the order came from.
    if (!FocusWindowOfKind(kWndOutstandingOrdersInq) && !FocusWindowOfKind(kWndSpdOutOrdDetails) &&
        !(logNumber && FocusWindowOfKind(kWndOutstandingVList)))
        FocusField(kOrderNumber);
    SetStepState(Ready);
    update();
    // Comes last, once the layout, the order number and the Ready state are in place, because
    // Submit works on what the window holds.
    if (m_pPreset->fetchAtOnce) Submit();
    return 1;
}

void COrderWindow::ShowDuration(const OrderEntryRecord& r) {
    // A day order of the book-or-cancel type shows as "BOC".
    const bool bookOrCancel = r.orderType == 2 || r.orderType == 3;
    // Code 1 with order type 3 shows as BOC, code 1 with order type 0 as a day order. The other
    // codes are looked up in the table with the BOC row skipped, so it cannot overwrite the day
    // text.
    if (r.duration == 1 && bookOrCancel) {
        SelectId(kDuration, IDS_DURATION_BOC);
    } else {
        for (const DurationCode& d : kDurationCodes)
            if (d.code == r.duration && d.text != IDS_DURATION_BOC) SelectId(kDuration, d.text);
    }
    // Runs the follow-up of a changed duration before ShowDetails tests which of the good-till
    // fields are visible.
    OnFieldChanged(kDuration);
}

// Shows the fetched record in two passes: through the preset for what FillFromPreset can show,
// then straight from the record for the rest. The second pass corrects what the first took from
// defaults. Needs m_pFetchedDetails.
void COrderWindow::ShowDetails(bool modification) {
    const OrderEntryRecord& r = *m_pFetchedDetails;
    for (const int field : {kMarketTag, kOrderNumber})
        ShowField(field, false);
    for (const int label : {kModeTitle, kMarketCaption, kOrderNumberCaption})
        ShowLabel(label, false);
    // Must precede FillFromPreset, which reads the preset and not the record.
    PresetFromOrderRecord(r);
    ResetEntryForm();
    FillFromPreset();
    LayoutStandardFields();
    if (modification) LimitPriceDigits(OrderSession::InstrumentId(::FieldText(r.instrument)));
    SetText(kAccount, Get(r.account));
    Clear(kRemarks);
    SetText(kParticipant, Get(r.participant));
    if (r.openClose) Select(kOpenClose, QString(QLatin1Char(r.openClose)));
    Select(kOrderType, r.orderType == 1 || r.orderType == 3 ? kOrderWindowFillOrderTypeColText
                                                            : kOrderWindowFillOrderTypePlainText);
    if (r.specialTerms == EntryCode::kAllOrNone) {
        SelectId(kSpecialTerms, IDS_TERMS_AON);
        OnAllOrNone();
    } else if (r.specialTerms == EntryCode::kMinimumFill) {
        SelectId(kSpecialTerms, IDS_TERMS_MF);
        OnMinimumFill();
    }
    if (r.accountKind == EntryCode::kProprietary) {
        SelectId(kProClient, IDS_PROCLI_PRO);
        OnProSelected();
    } else if (r.accountKind == EntryCode::kClient) {
        SelectId(kProClient, IDS_PROCLI_CLI);
        OnClientSelected();
    }
    if (modification) {
        const bool cd = m_pPreset->market == kMarketCD;
        // Client, account and participant can be changed in a modification on kMarketCD alone, and
        // the last two not for a proprietary order.
        EnableField(kProClient, cd);
        EnableField(kAccount, cd && r.accountKind != EntryCode::kProprietary);
        EnableField(kParticipant, cd && r.accountKind != EntryCode::kProprietary);
    }
    // Written a second time because the pro/client handlers have run since the first; the values
    // of the record must have the last word, unless they are empty.
    if (!::FieldText(r.participant).isEmpty()) SetText(kParticipant, Get(r.participant));
    if (!::FieldText(r.account).isEmpty()) SetText(kAccount, Get(r.account));
    ShowDuration(r);

    // isHidden tells whether the field itself was hidden, while isVisible would also be false for
    // every field as long as the window is not on screen.
    const auto visible = [this](int field) { return Field(field) && !Field(field)->isHidden(); };
    if (visible(kCounterParty)) SetText(kCounterParty, Get(r.counterParty));
    if (HidesDisclosed(r.bookType))
        ShowField(kDisclosed, false);
    else if (visible(kDisclosed) && !::FieldText(r.disclosedQuantity).isEmpty())
        SetText(kDisclosed, Get(r.disclosedQuantity));
    if (visible(kMinimumFill)) SetText(kMinimumFill, Get(r.minimumFill));
    if (visible(kTriggerWhole)) {
        // Both parts are written here even when the decimals are empty, which clears old decimals;
        // ShowPriceParts would leave them standing.
        const auto [whole, decimals] = SplitPrice(Get(r.triggerPrice));
        SetText(kTriggerWhole, whole);
        SetText(kTriggerDecimals, decimals);
    }
    if (visible(kGoodForDays)) SetText(kGoodForDays, Get(r.goodTillDays));
    if (visible(kGoodTillDate)) SetText(kGoodTillDate, Get(r.goodTillDate));
    if (visible(kAuctionNumber)) SetText(kAuctionNumber, Get(r.auctionNumber));
    if (visible(kAuctionValue)) SetText(kAuctionValue, QString::asprintf("%d", r.marketWord));
    if (visible(kAuctionTime1)) SetText(kAuctionTime1, Get(r.auctionTime1));
    if (visible(kAuctionTime2)) SetText(kAuctionTime2, Get(r.auctionTime2));

    if (modification) {
        // Both loops rely on the order of the field enumeration. A modification locks the range
        // kOrderType to kOptionType, which identifies the contract; a cancellation locks kSide to
        // kRemarks, since nothing of the order may change.
        for (int field = kOrderType; field <= kOptionType; ++field)
            if (visible(field)) EnableField(field, false);
    } else {
        for (int field = kSide; field <= kRemarks; ++field)
            if (visible(field)) EnableField(field, false);
        if (IsAuctionBook()) {
            ShowField(kExpiry, false);
            ShowDisabled(kInstrument, kOrderWindowFillUnderlyingText);
            ShowDisabled(kSeries, kOrderWindowFillAuctionSeries);
        }
    }
    SetStepState(Ready);
    update();
}

void COrderWindow::ShowAuctionDetails() {
    // The reference is not const because the instrument in the kept record is replaced below,
    // first by the general text and then by the security's own one if it is found.
    OrderEntryRecord& r = *m_pFetchedDetails;
    SetFieldText(r.instrument, kOrderWindowFillUnderlyingText.toLatin1());
    SetText(kInstrument, Get(r.instrument));
    SetText(kSymbol, Get(r.symbol));
    SetText(kSeries, Get(r.series));
    SetText(kRemarks, LoadString(IDS_REMARKS_PLACEHOLDER));
    // These values belong to the auction and not to the user's order, so they are shown but
    // locked.
    for (const int field : {kBookType, kInstrument, kSymbol, kSeries, kAuctionNumber, kAuctionValue,
                            kAuctionTime1, kAuctionTime2})
        EnableField(field, false);
    SetText(kAuctionNumber, Get(r.auctionNumber));
    SetText(kAuctionValue, QString::asprintf("%d", r.marketWord));
    SetText(kAuctionTime1, Get(r.auctionTime1));
    SetText(kAuctionTime2, Get(r.auctionTime2));

    // The security's own instrument, when the local database knows it by its series.
    SymbolSeriesKey key{};
    SetFieldText(key.symbol, ::FieldText(r.symbol));
    // The search uses the fixed auction series, not the one in the record, and the series field is
    // set to the same text afterwards.
    SetFieldText(key.series, kOrderWindowFillAuctionSeries.toLatin1());
    ContractRecord security{};
    if (gLocalDB && gLocalDB->GetCMSecurityInfo(key, &security) == 0) {
        SetFieldText(r.instrument, ::FieldText(security.instrumentName));
        SetText(kInstrument, Get(security.instrumentName));
    }
    SetText(kSeries, kOrderWindowFillAuctionSeries);
    ShowField(kSeries, true);
    Show(kQuantity, LoadString(IDS_QUANTITY_PLACEHOLDER));
    Show(kPriceWhole, QString());
    Show(kPriceDecimals, QString());
    ShowLabel(kPricePoint, true);
    SetText(kPriceWhole, LoadString(IDS_PRICE_WHOLE_ZERO));
    SetText(kPriceDecimals, LoadString(IDS_PRICE_DECIMAL_ZERO));
    // Comes after instrument, series and the zero price are set: it finds the contract by the
    // first two and cuts the zeros to its number of decimals.
    LimitPriceDecimals();
    m_bMarketPrice = 0;
    EnableField(kProClient, true);
    // Account and participant can be typed for a client alone; any other choice locks both.
    const bool client = FieldIs(kProClient, IDS_PROCLI_CLI);
    EnableField(kAccount, client);
    EnableField(kParticipant, client);
    // Unlike the other fills this one ends in Editing, with the focus on the quantity, which the
    // user still has to type.
    SetStepState(Editing);
    FocusField(kQuantity);
}

// Prepares the form that FillForEntry submits right after: what the user would normally type is
// locked, and the symbol shows its placeholder.
void COrderWindow::SetUpAuctionEntry() {
    ShowDisabled(kSymbol, LoadString(IDS_SYMBOL_PLACEHOLDER));
    ShowField(kExpiry, false);
    for (const int field : {kQuantity, kPriceWhole, kProClient, kAccount, kParticipant})
        EnableField(field, false);
    ShowDisabled(kInstrument, kOrderWindowFillUnderlyingText);
    ShowDisabled(kSeries, kOrderWindowFillAuctionSeries);
    QByteArray time;
    // The time comes from the session of kMarketCD and is narrowed to a short before it is
    // formatted as minutes and seconds.
    gHandler.FormatMinSec(short(OrderSession::AuctionTime(kMarketCD, 1)), time);
    Show(kAuctionTime2, QString::fromLatin1(time));
    Show(kAuctionValue, LoadString(IDS_AUCTION_VALUE_7));
    ShowField(kYield, false);
    for (const int field : {kStrike, kOptionType}) {
        EnableField(field, false);
        ShowField(field, false);
    }
}
