/*
 * Turns the host's binary 1061 and 1141 replies into rows, totals and summaries, and those into
 * the strings the grids show. A 1061 decoder first checks the block's size against its record
 * count and only then resets its output, so a refused block leaves the earlier reply in place. The
 * host's derivatives amounts come in units of 1e-7 and its cash-market ones in units of 0.01, so
 * each market has its own decoders and the cash host layout its own cell functions. Cells are
 * placed by fixed column index, and the title, tip and width tables share those indices. Times and
 * status letters come from gHandler, contract facts from gLocalDB.
 */
#include "inquiry/PreviousTradesPage.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace PrevTrades {

namespace {

// A zero char gives an empty string, so an unset flag shows as a blank cell and not as a string
// holding a NUL.
QString Letter(char c) {
    return c ? QString(QLatin1Char(c)) : QString();
}

// The records a 1061 holds after its fixed part, or -1 when it says more than the block holds.
int RecordCount(QByteArrayView message, const PrevTradesReply& r, int recordSize) {
    const int count = FromWire(r.count);
    // Four derivatives records need 94 + 4 * 68 = 366 bytes; a longer block passes and its tail is
    // ignored. The negative test must stay, since a negative count would make the needed size
    // smaller and let the block through.
    if (count < 0 || message.size() < qsizetype(sizeof r) + qsizetype(count) * recordSize)
        return -1;
    return count;
}

struct Column {
    const char* title;
    const char* tip;
    int width;
};
// The index is the grid column and must match the order in which TradeCells lists its cells.
const Column kTrade[kTradeColumns] = {
    {"Buy/Sell", "Buy/Sell", 20},
    {"Open/Close", "Open/Close", 20},
    {"Cover/Uncover", "Cover/UnCover Ind", 20},
    {"Participant", "Participant", 80},
    {"User ID", "User ID", 35},
    {"Order No.", "Order No.", 133},
    {"Account No.", "Client A/c No.", 80},
    {"Trade No.", "Trade No.", 90},
    {"Trade Qty", "Trade Qty.", 90},
    {"Trade Price", "Trade Price", 120},
    {"Trade Time", "Trade Time", 75},
    {"GiveUp Flag", "", 20},
};
// Holds the same column positions as kTrade. The entries without a title (1, 3, 4 and 11) are
// columns CashHostTradeCells leaves empty, and TradeTip reads kTrade alone, so no tips are kept
// here.
const Column kCashHost[kTradeColumns] = {
    {"Buy/Sell", nullptr, 50},     {nullptr, nullptr, 0},       {"Pro/Cli", nullptr, 50},
    {nullptr, nullptr, 0},         {nullptr, nullptr, 0},       {"Order No.", nullptr, 170},
    {"Account No.", nullptr, 90},  {"Trade No.", nullptr, 80},  {"Trade Qty", nullptr, 90},
    {"Trade Price", nullptr, 100}, {"Trade Time", nullptr, -1}, {nullptr, nullptr, -1},
};
// Four buy columns, then the same four for sell, in the order of TotalsCells and
// CashHostTotalsCells.
const int kTotalsWidths[kTotalsColumns] = {75, 75, 165, 75, 75, 75, 165, 75};
const char* const kTotalsTips[kTotalsColumns] = {
    "Total Buy Trades",  "Total Buy Qty",  "Total Buy Value",  "Avg Buy Trade Price",
    "Total Sell Trades", "Total Sell Qty", "Total Sell Value", "Avg Sell Trade Price"};

} // namespace

ContractFacts FactsOf(QByteArrayView symbol) {
    ContractFacts facts;
    // Without a database or a symbol the defaults of ContractFacts stand. Their 7 decimals show a
    // price in units of 1e-7 to its last digit.
    if (!gLocalDB || symbol.isEmpty()) return facts;
    // An unknown symbol gets the defaults in its record.
    ContractRecord record{};
    gLocalDB->GetSecRecordByCode(symbol, &record);
    facts.token = record.token;
    facts.decimals = record.priceDecimals;
    facts.multiplier = record.multiplier;
    return facts;
}

// --- the replies ---

Decoded DecodeTradesReplyCD(QByteArrayView message, QByteArrayView memberId, int32_t multiplier,
                            HostReply& out) {
    const std::optional<PrevTradesReply> reply = ReadMessage<PrevTradesReply>(message);
    if (!reply) return Decoded::Refused;
    const PrevTradesReply& r = *reply;
    const int count = RecordCount(message, r, int(sizeof(PrevTradeRecordCD)));
    if (count < 0) return Decoded::Refused;
    // Nothing may be written to out before this point, because a Refused result promises that
    // nothing was taken.
    out = HostReply{};
    out.securityStatus = FromWire(r.tradingStatus);
    out.summary.lastTradedPrice = FromWire(r.lastTradedPrice);
    out.summary.lastTradedQuantity = FromWire(r.lastTradedQuantity);
    out.summary.lastTradeTime = FromWire(r.lastTradeTime);
    out.summary.totalTradedQuantity = FromWire(r.totalTradedQuantity);
    // Status and summary are already filled here, while totals and rows stay as the reset left
    // them and out.count is 0.
    if (count == 0) return Decoded::EndOfList;

    TradeTotals& t = out.totals;
    t.buy.count = FromWire(r.buyTrades);
    t.sell.count = FromWire(r.sellTrades);
    t.buy.quantity = FromWire(r.buyQuantity);
    t.sell.quantity = FromWire(r.sellQuantity);
    // The host's value counts the lot multiplier in already, so it is money once scaled;
    // TotalsCells must then be called with hostValues true or the multiplier would be applied
    // twice.
    t.buy.value = FromWire(r.buyValue) * 1e-7;
    t.sell.value = FromWire(r.sellValue) * 1e-7;
    // Dividing by the lot turns money per lot back into a quoted price: a value of 167500 over
    // quantity 2 with multiplier 1000 gives 83.75. A multiplier of 0 counts as 1 to avoid dividing
    // by zero.
    const double lot = multiplier ? double(multiplier) : 1.0;
    // A side with no quantity keeps the average the reset gave it, which avoids a division by
    // zero.
    for (TradeQueryConsumer::SideTotals* side : {&t.buy, &t.sell})
        if (side->quantity != 0) side->averagePrice = side->value / side->quantity / lot;

    // The size check covered all the records the reply announces, but the arrays hold kRows, so
    // records after the fourth are dropped.
    out.count = int16_t(std::min(count, kRows));
    for (int i = 0; i < out.count; ++i) {
        PrevTradeRecordCD rec{};
        // The records are packed straight after the 94-byte fixed part, the third one at 94 + 2 *
        // 68 = 230, so they may be unaligned and are copied out before any field is read.
        std::memcpy(&rec, message.data() + sizeof r + size_t(i) * sizeof rec, sizeof rec);
        TradeRow& row = out.rows[i];
        row.orderNumber = FromWire(rec.orderNumber);
        // The wire sends characters and the row keeps numbers; any other character becomes 0,
        // which TradeCells shows as a blank.
        row.side = rec.buySell == '1' ? 1 : rec.buySell == '2' ? 2 : 0;
        row.openClose = rec.openClose;
        // The record has no such field, so each derivatives row gets the same letter.
        row.coverUncover = 'U';
        SetFieldText(row.participant, TrimmedRight(FieldText(rec.participant)));
        row.giveUp = rec.giveUp;
        SetFieldText(row.account, FieldText(rec.account));
        // TradeCells compares the participant with this member to choose the give-up letter.
        SetFieldText(row.tradingMemberId, TrimmedRight(memberId));
        row.tradeNumber = FromWire(rec.tradeNumber);
        row.quantity = FromWire(rec.quantity);
        row.price = FromWire(rec.price);
        row.tradeTime = FromWire(rec.tradeTime);
        // Copied without FromWire, unlike the numbers around it, because the host expects these
        // bytes back unchanged.
        std::memcpy(row.pagingKey, rec.pagingKey, sizeof row.pagingKey);
        row.userId = FromWire(rec.userId);
        // Marks a filled row; rows past out.count stay as the reset left them.
        row.inUse = 1;
    }
    return Decoded::Page;
}

Decoded DecodeTradesReplyCM(QByteArrayView message, int16_t marketType, HostReply& out) {
    const std::optional<PrevTradesReply> reply = ReadMessage<PrevTradesReply>(message);
    if (!reply) return Decoded::Refused;
    const PrevTradesReply& r = *reply;
    const int count = RecordCount(message, r, int(sizeof(PrevTradeRecordCM)));
    if (count < 0) return Decoded::Refused;
    out = HostReply{};
    // Taken before the empty-list return, so in this market an EndOfList reply still carries its
    // trade counts, though not its quantities or values.
    out.totals.buy.count = FromWire(r.buyTrades);
    out.totals.sell.count = FromWire(r.sellTrades);
    CMTradeSummary& s = out.cmSummary;
    s.marketType = marketType;
    s.lastTradedPrice = FromWire(r.lastTradedPrice);
    s.lastTradedQuantity = FromWire(r.lastTradedQuantity);
    s.lastTradeTime = FromWire(r.lastTradeTime);
    s.totalTradedQuantity = FromWire(r.totalTradedQuantity);
    if (count == 0) return Decoded::EndOfList;

    out.count = int16_t(std::min(count, kRows));
    for (int i = 0; i < out.count; ++i) {
        PrevTradeRecordCM rec{};
        std::memcpy(&rec, message.data() + sizeof r + size_t(i) * sizeof rec, sizeof rec);
        CMTradeRow& row = out.cmRows[i];
        row.orderNumber = FromWire(rec.orderNumber);
        // Here the side is a number, not the character '1' or '2' of a derivatives record, and is
        // kept as sent for CashHostTradeCells to interpret.
        row.buySell = FromWire(rec.buySell);
        row.proClient = FromWire(rec.proClient);
        row.tradeNumber = FromWire(rec.tradeNumber);
        row.quantity = FromWire(rec.quantity);
        row.price = FromWire(rec.price);
        row.tradeTime = FromWire(rec.tradeTime);
        std::memcpy(row.pagingKey, rec.pagingKey, sizeof row.pagingKey);
        row.inUse = 1;
    }
    TradeTotals& t = out.totals;
    t.buy.quantity = FromWire(r.buyQuantity);
    t.sell.quantity = FromWire(r.sellQuantity);
    // A wire value of 1250000 is 12500.00, and over a quantity of 100 the average is 125.00. No
    // lot multiplier enters in this market.
    t.buy.value = FromWire(r.buyValue) * 0.01;
    t.sell.value = FromWire(r.sellValue) * 0.01;
    for (TradeQueryConsumer::SideTotals* side : {&t.buy, &t.sell})
        if (side->quantity != 0) side->averagePrice = side->value / side->quantity;
    return Decoded::Page;
}

bool DecodeSummaryCD(QByteArrayView message, TradeSummary& out) {
    const std::optional<PrevTradesSummaryReplyCD> r =
        ReadMessage<PrevTradesSummaryReplyCD>(message);
    if (!r) return false;
    out = TradeSummary{};
    out.lastTradedPrice = FromWire(r->lastTradedPrice);
    out.lastTradedQuantity = FromWire(r->lastTradedQuantity);
    out.lastTradeTime = FromWire(r->lastTradeTime);
    out.totalTradedQuantity = FromWire(r->totalTradedQuantity);
    return true;
}

bool DecodeSummaryCM(QByteArrayView message, CMTradeSummary& out) {
    const std::optional<PrevTradesSummaryReplyCM> r =
        ReadMessage<PrevTradesSummaryReplyCM>(message);
    if (!r) return false;
    // The reset also clears marketType, which this reply's struct does not offer; only
    // DecodeTradesReplyCM fills it.
    out = CMTradeSummary{};
    out.lastTradedPrice = FromWire(r->lastTradedPrice);
    out.lastTradedQuantity = FromWire(r->lastTradedQuantity);
    out.lastTradeTime = FromWire(r->lastTradeTime);
    out.totalTradedQuantity = FromWire(r->totalTradedQuantity);
    return true;
}

QString RejectionText(QByteArrayView message, int market) {
    constexpr int kDerivatives = 1;
    const int at = market == kDerivatives ? kRejectionTextCD : kRejectionTextCM;
    // A block that ends at or before the text's offset gives an empty string, and a shorter text
    // is cut to what arrived: 100 bytes in the derivatives market leave 46. Without this test
    // sliced would be called out of range.
    if (message.size() <= at) return QString();
    QByteArrayView text =
        message.sliced(at, std::min<qsizetype>(kRejectionTextWidth, message.size() - at));
    text = FieldText(text.data(), size_t(text.size()));
    const qsizetype stop = text.indexOf('.');
    // The stop itself is kept, so "Order refused. Code 5" becomes "Order refused."
    if (stop >= 0) text = text.first(stop + 1);
    return QString::fromLatin1(TrimmedRight(text));
}

// --- the cells ---

QString FormatTradeTime(int32_t hostTime) {
    if (hostTime < 1) return QString();
    QByteArray text;
    gHandler.FormatHostTime(hostTime, text);
    return QString::fromLatin1(text.left(5));
}

// Traced for 223507.505: times 100 plus a half is about 22350751, the allowance lifts it over that
// whole number, and floor gives 223507.51. Since floor goes downward for negatives too, a negative
// half cent moves towards zero, -1.005 to -1.00.
QString Money(double value) {
    // Half a cent up, then cut; the small allowance keeps a value stored just under its half
    // cent (223507.505 as 223507.50499...) from losing it.
    const double cents = std::floor(value * 100.0 + 0.5 + 1e-6);
    return QString::number(cents / 100.0, 'f', 2);
}

// A price of 834575000 with 4 decimals reads 83.4575.
QString PriceText(int32_t price, int decimals) {
    return QString::number(double(price) * 1e-7, 'f', decimals);
}

// The list starts as twelve empty strings, so columns a layout does not fill stay blank: 3 for
// derivatives, 4 to 6 otherwise.
QStringList SummaryCells(Layout layout, const ContractDescriptor& h, const TradeSummary& s,
                         int16_t securityStatus, int decimals) {
    QStringList cells(kSummaryColumns);
    cells[0] = QString::fromLatin1(DescriptorField(h, Descriptor::kKind));
    cells[1] = QString::fromLatin1(DescriptorField(h, Descriptor::kInstrument));
    cells[2] = QString::fromLatin1(DescriptorField(h, Descriptor::kSymbol));
    if (layout == Layout::Derivatives) {
        const QByteArrayView strike = DescriptorField(h, Descriptor::kStrike);
        cells[4] = QString::fromLatin1(DescriptorField(h, Descriptor::kExpiry));
        // A strike of "-1" stands for a contract without one, so both the strike and the option
        // type stay blank.
        if (strike != "-1") {
            cells[5] = QString::fromLatin1(strike);
            cells[6] = QString::fromLatin1(DescriptorField(h, Descriptor::kOptionType));
        }
    } else {
        cells[3] = QString::fromLatin1(DescriptorField(h, Descriptor::kSeries));
    }
    QByteArray status;
    gHandler.MarketStatusLetter(status, securityStatus, 1);
    cells[7] = QString::fromLatin1(status);
    cells[8] = PriceText(s.lastTradedPrice, decimals);
    cells[9] = QString::number(s.lastTradedQuantity);
    cells[10] = FormatTradeTime(s.lastTradeTime);
    cells[11] = QString::number(s.totalTradedQuantity);
    return cells;
}

// Columns 1 and 4 to 7 stay blank. Prices are in units of 0.01, so PriceText, which scales by
// 1e-7, cannot be used.
QStringList CashHostSummaryCells(const ContractDescriptor& h, const CMTradeSummary& s) {
    QStringList cells(kSummaryColumns);
    cells[0] = QString::fromLatin1(DescriptorField(h, Descriptor::kKind));
    cells[2] = QString::fromLatin1(DescriptorField(h, Descriptor::kSymbol));
    cells[3] = QString::fromLatin1(DescriptorField(h, Descriptor::kSeries));
    cells[8] = QString::number(double(s.lastTradedPrice) * 0.01, 'f', 2);
    cells[9] = QString::number(s.lastTradedQuantity);
    cells[10] = FormatTradeTime(s.lastTradeTime);
    cells[11] = QString::number(s.totalTradedQuantity);
    return cells;
}

QStringList TradeCells(const TradeRow& r, QByteArrayView memberId, int decimals) {
    const QByteArrayView participant = TrimmedRight(FieldText(r.participant));
    const QByteArrayView rowMember = TrimmedRight(FieldText(r.tradingMemberId));
    QString giveUp(QLatin1Char(' '));
    // The flag is a single space when the participant is empty or is the row's own member. For
    // another participant 'A' and 'R' show as they are, and any other value, zero included, shows
    // as P.
    if (!participant.isEmpty() && participant != rowMember)
        giveUp = r.giveUp == 'A' || r.giveUp == 'R' ? QString(QLatin1Char(r.giveUp))
                                                    : QStringLiteral("P");
    char order[32];
    // Order numbers travel as doubles; this format prints all the digits, without decimals or an
    // exponent.
    std::snprintf(order, sizeof order, "%16.0f", r.orderNumber);
    // The trade number must stay at index 7, kTradeNumberColumn, because the list reads it back
    // from there.
    return {
        r.side == 1   ? QStringLiteral("B")
        : r.side == 2 ? QStringLiteral("S")
                      : QString(),
        Letter(r.openClose),
        Letter(r.coverUncover),
        participant == TrimmedRight(memberId) ? QString() : QString::fromLatin1(participant),
        QString::number(r.userId),
        // The number alone, so that it sits in the middle of its centred cell.
        QString::fromLatin1(order).trimmed(),
        QString::fromLatin1(TrimmedRight(FieldText(r.account))),
        QString::number(r.tradeNumber),
        QString::number(r.quantity),
        PriceText(r.price, decimals),
        FormatTradeTime(r.tradeTime),
        giveUp,
    };
}

// The cash-market record carries no open/close, participant, user, account or give-up value, so
// those cells stay blank while the others keep their standard positions.
QStringList CashHostTradeCells(const CMTradeRow& r) {
    QStringList cells(kTradeColumns);
    char order[32];
    std::snprintf(order, sizeof order, "%16.0f", r.orderNumber);
    cells[0] = r.buySell == 1 ? QStringLiteral("B") : r.buySell == 2 ? QStringLiteral("S") : "";
    cells[2] = r.proClient == 1 ? QStringLiteral("C") : r.proClient == 2 ? QStringLiteral("P") : "";
    // Not trimmed, unlike in TradeCells: a number under 16 digits keeps its leading spaces.
    cells[5] = QString::fromLatin1(order);
    cells[7] = QString::number(r.tradeNumber);
    cells[8] = QString::number(r.quantity);
    cells[9] = QString::number(double(r.price) * 0.01, 'f', 2);
    cells[10] = FormatTradeTime(r.tradeTime);
    return cells;
}

QStringList TotalsCells(const TradeTotals& t, bool hostValues, int32_t multiplier, int decimals) {
    // Values that are not yet money are price times quantity and still need the multiplier: 167.5
    // with 1000 shows 167500.00. The averages are prices already and are never scaled here.
    auto value = [&](double v) { return Money(hostValues ? v : v * double(multiplier)); };
    return {
        QString::number(t.buy.count),
        QString::number(t.buy.quantity),
        value(t.buy.value),
        QString::number(t.buy.averagePrice, 'f', decimals),
        QString::number(t.sell.count),
        QString::number(t.sell.quantity),
        value(t.sell.value),
        QString::number(t.sell.averagePrice, 'f', decimals),
    };
}

// The values were scaled to money by DecodeTradesReplyCM, so they are printed directly with two
// decimals and need neither multiplier nor contract decimals.
QStringList CashHostTotalsCells(const TradeTotals& t) {
    return {
        QString::number(t.buy.count),          QString::number(t.buy.quantity),
        QString::number(t.buy.value, 'f', 2),  QString::number(t.buy.averagePrice, 'f', 2),
        QString::number(t.sell.count),         QString::number(t.sell.quantity),
        QString::number(t.sell.value, 'f', 2), QString::number(t.sell.averagePrice, 'f', 2),
    };
}

// --- the columns ---

const char* TradeTitle(int column) {
    // There is no range check here or in the lookups below that read the tables: a trade column
    // must be 0 to 11, a totals column 0 to 7.
    return kTrade[column].title;
}
const char* TradeTip(int column) {
    return kTrade[column].tip;
}
int TradeWidth(int column) {
    return kTrade[column].width;
}
const char* CashHostTitle(int column) {
    return kCashHost[column].title;
}
int CashHostWidth(int column) {
    return kCashHost[column].width;
}
int TotalsWidth(int column) {
    return kTotalsWidths[column];
}
const char* TotalsTip(int column) {
    return kTotalsTips[column];
}

// For columns 4 to 6 the series layout returns an empty text where the cash host layout returns
// nullptr, so callers must handle both. Unlike the table lookups, an unknown column is accepted
// and gives nullptr.
const char* SummaryTip(Layout layout, int column) {
    switch (column) {
    case 0:
        return "Market Type";
    case 1:
        return "Instrument Name";
    case 2:
        return "Symbol";
    case 3:
        return layout == Layout::Derivatives ? nullptr : "Series";
    case 4:
        return layout == Layout::Derivatives ? "Expiry Date"
               : layout == Layout::Series    ? ""
                                             : nullptr;
    case 5:
        return layout == Layout::Derivatives ? "Strike Price"
               : layout == Layout::Series    ? ""
                                             : nullptr;
    case 6:
        return layout == Layout::Derivatives ? "Option Type"
               : layout == Layout::Series    ? ""
                                             : nullptr;
    case 7:
        return layout == Layout::CashHost ? nullptr : "Trading Status";
    case 8:
        return "Last Traded Price";
    case 9:
        return "Last Traded Quantity";
    case 10:
        return "Last Traded Time";
    case 11:
        return "Total Traded Quantity";
    default:
        return nullptr;
    }
}

} // namespace PrevTrades
