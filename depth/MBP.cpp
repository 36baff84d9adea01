/*
 * Turns host messages about one contract and book type into the cells of a market-by-price window.
 * Replies and broadcasts are brought to one update form, Fill checks it against the token and book
 * type filters and rebuilds the view record, and the display steps then draw summary, depth rows
 * and totals from that record. The inquiry must set token, book type and contract first, since
 * messages for another key are turned away. Changes are coloured by comparing a cell's old text
 * with its new one, and the timer ages those colours. Underlying prices arrive separately and are
 * kept in the request key across fills.
 */
#include "depth/MBP.h"

#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "localdb/LocalDB.h"
#include "platform/win/Keys.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/MboRecords.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr win::COLORREF kMBPNormalBack = win::RGB(100, 150, 0);
constexpr win::COLORREF kMBPWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kMBPRiseBack = win::RGB(0, 0, 255);
constexpr win::COLORREF kMBPFallBack = win::RGB(255, 0, 0);
constexpr win::COLORREF kMBPSelectedBack = win::RGB(255, 150, 100);
constexpr win::COLORREF kMBPBlack = win::RGB(0, 0, 0);

// Broadcast 6013: a security opened for trading. Message 1271: answered with 1, nothing done.
constexpr int16_t kSecurityOpenCode = 6013;
constexpr uint32_t kProbeMessage = 1271;
constexpr uint32_t kDepthGridOptions = 0x101063f;
constexpr uint32_t kMBPOtherGridOptions = 1;
constexpr int kPriceColumnType = 1;
constexpr int kDateColumnType = 4;
using DepthKit::kPairNormal, DepthKit::kPairFall, DepthKit::kPairRise, DepthKit::kPairOpen;
constexpr int32_t kMBPAtTheOpen = -1;
// Prices are whole numbers of ten-millionths: 843250000 stands for 84.325.
constexpr double kMBPPriceUnit = 1e-7;
// A total quantity of this size or more is shown as 0 by ShowTotals.
constexpr double kTotalLimit = 1e12;
// Instrument ids form three ranges: below 201 no derivative, 201 to 1000 futures, from 1001
// options. The -1 that InstrumentId returns for an unknown name falls into the first.
constexpr int16_t kFirstOptionId = 1001;
constexpr int16_t kFirstFutureId = 201;
// Tokens up to 1000 belong to underlying assets. ComputeCarryingCost reads an asset price only for
// these and looks up the deduction only for tokens above.
constexpr int32_t kLastAssetToken = 1000;

// 7305 and 6013: where the token and the statuses lie.
constexpr size_t kStatusTokenAt = 40;
constexpr size_t kStatusAt = 106; // book types 1 to 4; 5, 6, 7 follow four bytes apart
// Covers the furthest status read: book type 7 uses slot 3, at 106 + 3 * 4 = 118, and its two
// bytes end at 120.
constexpr size_t kStatusLength = 120;
constexpr size_t kOpenTokenAt = 52;
constexpr size_t kOpenLength = 56;
// 1625: the asset key and its price, in local order.
constexpr size_t kAssetKeyAt = 40;
constexpr size_t kAssetPriceAt = 52;
constexpr size_t kAssetLength = 56;
// 7200: where the levels and what follows them lie.
constexpr size_t kBcastLevelsAt = 276;
constexpr size_t kBcastTotalBuyAt = 376;
constexpr size_t kBcastTotalSellAt = 384;
constexpr size_t kBcastHighAt = 402;
constexpr size_t kBcastLowAt = 406;
// 7208: one record's fields.
constexpr size_t kRecordLevelsAt = 56;
// WireLevel reads the first ten of these twelve bytes. Ten levels from offset 56 end at 176, where
// the flag of the buy total begins.
constexpr size_t kRecordLevelSize = 12;

// Tooltips of the contract and totals cells, by grid id and column, and of the summary cells.
constexpr CMBP::Tip kContractTips[] = {
    {CMBP::kGridA, 1, "Market Type"},
    {CMBP::kGridA, 2, "Instrument"},
    {CMBP::kGridA, 3, "Symbol"},
    {CMBP::kGridA, 4, "Series"},
    {CMBP::kGridB, 1, "Expiry Date"},
    {CMBP::kGridB, 2, "Strike Price"},
    {CMBP::kGridB, 3, "Option Type"},
    {CMBP::kGridB, 4, "Book Type"},
    {CMBP::kBuyTotals, 0, "Carrying Cost for Best Buy"},
    {CMBP::kBuyTotals, 1, "Total Buy Order Qty"},
    {CMBP::kSellTotals, 0, "Total Sell Order Qty"},
    {CMBP::kSellTotals, 1, "Carrying Cost for Best Sell"},
};
constexpr CMBP::Tip kMBPSummaryTips[] = {
    {CMBP::kGridC, 0, "Trading Status"},       {CMBP::kGridC, 1, "Highest Trade Price"},
    {CMBP::kGridC, 2, "Lowest Trade Price"},   {CMBP::kGridC, 3, "Last Trade Price"},
    {CMBP::kGridC, 4, "Underlying Asset LTP"}, {CMBP::kGridD, 0, "Net Change Indicator"},
    {CMBP::kGridD, 1, "Percentage Change"},    {CMBP::kGridD, 2, "Average Trade Price"},
    {CMBP::kGridD, 3, "Total Traded Qty"},     {CMBP::kGridD, 4, "Total Traded Value"},
};

// The offset is not compared with the length of the span, so the caller must have made sure that
// the message or record is long enough.
template <class T> T At(std::span<const uint8_t> m, size_t offset) {
    return ReadAt<T>(m.data() + offset);
}

QString MBPLatin(const QByteArray& text) {
    return QString::fromLatin1(text);
}

// "+", "-" or a blank; a NUL from the host shows as a blank.
char Indicator(uint8_t byte) {
    return byte == 0 ? ' ' : char(byte);
}

// The conversions leave the depth levels in wire order, and the local database keeps them so.
MbpViewLevel WireLevel(const uint8_t* p, int index) {
    // The bytes must still be in wire order here; swapping them earlier would turn the values
    // round twice. Indexes 0 to 4 are marked side 1, the buy levels, and 5 to 9 side 2, the sell
    // levels.
    return {int32_t(Wire::GetU32(p)), int32_t(Wire::GetU32(p + 4)), Wire::GetI16(p + 8),
            int16_t(index < 5 ? 1 : 2)};
}

// Expects the fields outside the levels in local order, so the conversion has to come first. Reply
// and broadcast share their offsets up to the average price; from the levels on they differ, hence
// the flag. Neither sets the flags of the totals, which stay at their defaults.
MbpUpdate FromReplyOrBroadcast(std::span<const uint8_t> m, bool broadcast) {
    MbpUpdate u;
    u.token = At<int32_t>(m, 40);
    u.bookType = At<int16_t>(m, 44);
    u.totalTradedQuantity = At<int32_t>(m, 48);
    u.lastTradedPrice = At<int32_t>(m, 52);
    u.netChangeIndicator = Indicator(m[56]);
    u.referencePrice = At<int32_t>(m, 58);
    u.averageTradePrice = At<int32_t>(m, 70);
    const size_t levels = broadcast ? kBcastLevelsAt : offsetof(MbpReply, levels);
    for (int i = 0; i < 10; ++i) {
        // The ten levels lie in one run, buy before sell: index 7 becomes sell level 2.
        const size_t at = levels + size_t(i) * sizeof(MbpLevel);
        MbpViewLevel& l = i < 5 ? u.buy[i] : u.sell[i - 5];
        l = WireLevel(m.data() + at, i);
    }
    u.totalBuyQuantity = At<double>(m, broadcast ? kBcastTotalBuyAt : 174);
    u.totalSellQuantity = At<double>(m, broadcast ? kBcastTotalSellAt : 182);
    u.highPrice = At<int32_t>(m, broadcast ? kBcastHighAt : 192);
    u.lowPrice = At<int32_t>(m, broadcast ? kBcastLowAt : 196);
    return u;
}

// Offsets count from the start of the record, not of the message. Up to the average price they are
// those of the reply less 40. Unlike the reply, a record also brings a flag for each total.
MbpUpdate FromOnlyMbpRecord(std::span<const uint8_t> r) {
    MbpUpdate u;
    u.token = At<int32_t>(r, 0);
    u.bookType = At<int16_t>(r, 4);
    u.totalTradedQuantity = At<int32_t>(r, 8);
    u.lastTradedPrice = At<int32_t>(r, 12);
    u.netChangeIndicator = Indicator(r[16]);
    u.referencePrice = At<int32_t>(r, 18);
    u.averageTradePrice = At<int32_t>(r, 30);
    for (int i = 0; i < 10; ++i) {
        const size_t at = kRecordLevelsAt + size_t(i) * kRecordLevelSize;
        MbpViewLevel& l = i < 5 ? u.buy[i] : u.sell[i - 5];
        l = WireLevel(r.data() + at, i);
    }
    u.totalBuyFlag = At<int16_t>(r, 176);
    u.totalSellFlag = At<int16_t>(r, 178);
    u.totalBuyQuantity = At<double>(r, 180);
    u.totalSellQuantity = At<double>(r, 188);
    u.highPrice = At<int32_t>(r, 206);
    u.lowPrice = At<int32_t>(r, 210);
    return u;
}

// The market-type slot of a book type: 1 to 4 the first, 5, 6, 7 the next three.
int StatusSlot(int16_t bookType) {
    // The result is a valid slot from 0 to 3 for whatever comes in, as a type outside 1 to 7 also
    // gets slot 0. Book type 6 gives slot 2.
    return bookType >= 5 && bookType <= 7 ? bookType - 4 : 0;
}

// A level counts as filled when any one of the three values is set, so a level with a quantity but
// no orders still counts.
bool IsFilled(const MbpViewLevel& l) {
    return l.quantity != 0 || l.price != 0 || l.orders != 0;
}

} // namespace

const ViewClass CMBP::kClass{"CMBP",
                             [] { return static_cast<CMDIChildView*>(new win::Final<CMBP>); }};

int CMBP::Change(const QString& oldText, const QString& newText) {
    return DepthKit::ChangePair(oldText, newText);
}

void CMBP::SetTip(CGGrid* grid, int column, const char* text, int row) {
    DepthKit::SetCellTip(grid, column, QString::fromLatin1(text), row);
}

void CMBP::SetGridTips(std::span<const Tip> own) {
    // The common tips go first, so that a window's own tip for the same cell replaces the common
    // one.
    for (const Tip& tip : kContractTips)
        SetTip(Grid(tip.grid), tip.column, tip.text);
    for (const Tip& tip : own)
        SetTip(Grid(tip.grid), tip.column, tip.text);
}

CMBP::CMBP() : CDepthPairView(kLayoutPrefix, kExportName) {
    m_nWindowKind = kWndMBP;
    Init();
    CreateGrids();
}

// For derived windows with a grid layout of their own. It sets up handle, messages and timer but
// neither the window kind nor the grids, so the derived constructor must supply both.
CMBP::CMBP(DerivedGrids) : CDepthPairView(kLayoutPrefix, kExportName) {
    Init();
}

void CMBP::Init() {
    // The handle has to exist before the timer is started and before Publish, as both use it.
    CreateHandle();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(Msg::AssetValueBroadcast,
              [this](win::WPARAM w, win::LPARAM l) { return OnUnderlyingPrice(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(kProbeMessage, [](win::WPARAM, win::LPARAM) { return win::LRESULT(1); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kTimerId) OnTimer();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        // The low word carries the command id. The upper bound is a member, so it can differ
        // between this window and a derived one.
        const int id = int(win::LOWORD(w));
        if (id >= kFirstCommand && id <= m_nLastCommand) DoCommand(unsigned(id));
        return win::LRESULT(0);
    });
    win::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs);
    Publish();
}

CMBP::~CMBP() {
    // The counterpart of Publish, under the same handle, so that the destroyed window is not kept
    // as a receiver.
    DepthKit::Forget(GetSafeHwnd());
}

// Ids run from 1 to 8, and any other id gives null. Callers that go through a fixed list of ids
// rely on those grids having been made.
CGGrid* CMBP::Grid(int id) const {
    return id >= 1 && id <= 8 ? m_Grids[size_t(id)] : nullptr;
}

// --- creation ---

CGGrid* CMBP::MakeGrid(int id, const QRect& rect, int rows, int columns, uint32_t options) {
    CGGrid* grid = NewGrid(id, rect, rows, columns, options, kMBPWhite, kMBPNormalBack);
    grid->SetHorzGridLines(1);
    grid->SetVertGridLines(1);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            grid->SetItemAlign(row, column, GridAlign::Centre);
    // The grid is found by its id from here on. The id is used as an index without a check, so it
    // must fit the array.
    m_Grids[size_t(id)] = grid;
    return grid;
}

void CMBP::CreateGrids() {
    const float xf = gApp.m_fXFactor;
    // The window takes half the screen width; the lower bound of 1 keeps the width positive when
    // no screen size is known.
    const int W = std::max(1, gApp.ScreenSize().width() / 2);
    const auto X = [xf](double v) { return int(v * xf); };
    const auto make = [this](int id, const QRect& rect, int rows, int columns, uint32_t options) {
        return MakeGrid(id, rect, rows, columns, options);
    };
    const auto widths = [](CGGrid* grid, std::initializer_list<int> list) {
        int column = 0;
        for (const int w : list)
            grid->SetColumnWidth(column++, w, 1);
    };
    const int left = X(10), right = W - X(10);
    // Rows are 17 apart: 16 for the grid and 1 for the gap.
    const int tops[4] = {2, 19, 36, 53};
    const int summaryIds[4] = {kGridA, kGridB, kGridC, kGridD};
    for (int i = 0; i < 4; ++i) {
        make(summaryIds[i], QRect(left, tops[i], right - left, 16), 1, 5, kMBPOtherGridOptions);
    }
    widths(Grid(kGridA), {110, X(20), X(80), X(120), X(25)});
    widths(Grid(kGridB), {X(60), X(100), X(80), X(30), X(30)});
    widths(Grid(kGridC), {X(20), X(70), X(70), X(70), X(70)});
    widths(Grid(kGridD), {X(20), X(50), X(70), X(80), X(100)});
    Grid(kGridA)->SetItemText(0, 0, QStringLiteral("MBP For"), 0);
    Grid(kGridC)->SetItemText(0, 0, QStringLiteral(" "), 0);
    Grid(kGridD)->SetItemText(0, 1, QStringLiteral(" "), 0);
    Grid(kGridB)->SetItemAlign(0, 0, GridAlign::Left);
    Grid(kGridB)->SetColumnType(1, kDateColumnType);
    for (const int c : {2})
        Grid(kGridB)->SetColumnType(c, kPriceColumnType);
    for (const int c : {1, 2, 3, 4})
        Grid(kGridC)->SetColumnType(c, kPriceColumnType);
    for (const int c : {0, 3, 4})
        Grid(kGridD)->SetColumnType(c, kPriceColumnType);

    const int half = W / 2;
    CGGrid* buy = m_pBuyGrid =
        make(kBuyGrid, QRect(left, 85, half - X(10) - left, 82), 5, 3, kDepthGridOptions);
    // Both halves come out equally wide. With a factor of 1 and a width of 400, the buy grid runs
    // from 10 over 180 and the sell grid from 210 over 180, which leaves a gap of 20 around the
    // middle line.
    CGGrid* sell = m_pSellGrid =
        make(kSellGrid, QRect(half + X(10), 85, right - half - X(10), 82), 5, 3, kDepthGridOptions);
    // The sell widths mirror the buy widths, as the columns do: orders, quantity, price against
    // price, quantity, orders. The two price columns meet in the middle.
    m_BuyWidths = {X(30), X(60), X(80)};
    m_SellWidths = {X(80), X(60), X(30)};
    const char* buyTitles[3] = {"No of Buy Orders", "Total Buy Qty", "Buy Price"};
    const char* sellTitles[3] = {"Sell Price", "Total Sell Qty", "No of Sell Orders"};
    for (int c = 0; c < 3; ++c) {
        buy->SetColumnTitle(c, QString::fromLatin1(buyTitles[c]));
        sell->SetColumnTitle(c, QString::fromLatin1(sellTitles[c]));
        buy->SetColumnWidth(c, m_BuyWidths[size_t(c)], 1);
        sell->SetColumnWidth(c, m_SellWidths[size_t(c)], 1);
        buy->SetColumnType(c, kPriceColumnType);
        sell->SetColumnType(c, kPriceColumnType);
    }
    CGGrid* buyTotals =
        make(kBuyTotals, QRect(left, 169, half - X(10) - left, 16), 1, 2, kMBPOtherGridOptions);
    CGGrid* sellTotals = make(kSellTotals, QRect(half + X(10), 169, right - half - X(10), 16), 1, 2,
                              kMBPOtherGridOptions);
    widths(buyTotals, {X(70), X(100)});
    widths(sellTotals, {X(100), X(70)});
    buyTotals->SetItemAlign(0, 1, GridAlign::Left);
    for (CGGrid* g : {buyTotals, sellTotals}) {
        g->SetColumnType(0, kPriceColumnType);
        g->SetColumnType(1, kPriceColumnType);
    }
    SetGridTips(kMBPSummaryTips);

    for (const int id : {kGridA, kGridB, kGridC, kGridD, kBuyTotals, kSellTotals}) {
        CGGrid* g = Grid(id);
        g->SetLButtonDownNotify(1);
        g->SetRButtonDownNotify(1);
        g->SetLDblClkNotify(1);
        g->SetRDblClkNotify(1);
        g->SetKeyDownNotify(1);
    }
    // These six grids show coloured changes. OnTimer and ApplyHighlight use the same list, so a
    // grid added here belongs in both. The two contract grids are written without colour pairs and
    // need no ageing.
    for (const int id : {kGridC, kGridD, kBuyGrid, kSellGrid, kBuyTotals, kSellTotals})
        Grid(id)->SetHighlightTicks(kHighlightTicks);
    for (CGGrid* g : {buy, sell}) {
        g->SetSelRowBkColor(kMBPSelectedBack);
        g->SetSelRowTextColor(kMBPWhite);
        g->SetSelectionColors(1);
    }
    // Must come after the last grid is made, because it uses the depth and totals grids, and with
    // highlighting on also the summary grids, without testing for null.
    OnColoursChanged();

    m_pSeparator = new QLabel(this);
    m_pSeparator->setAutoFillBackground(true);
    QPalette palette = m_pSeparator->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_pSeparator->setPalette(palette);
    m_pSeparator->setGeometry(half - 1, 70, 2, int(gApp.m_fYFactor * 159) + 203 - 70);
    // The default state: headers hidden unless the screen is narrower than 800 pixels, no grid
    // lines in the depth.
    PlaceDepthGrids(gApp.m_fXFactor < 1);
    ApplyGridLines();
}

// --- what the inquiry tells the window ---

void CMBP::ClearDisplay() {
    for (CGGrid* g : m_Grids) {
        if (!g) continue;
        for (int row = 0; row < int(g->GetRowCount()); ++row)
            for (int column = 0; column < int(g->GetColumnCount()); ++column)
                g->SetItemText(row, column, QStringLiteral(" "), 0);
    }
}

void CMBP::SetToken(int32_t token) {
    // From now on Fill turns away messages for another token. Publishing at once makes the new
    // token known outside the window too.
    m_nTokenFilter = token;
    Publish();
}

void CMBP::InitBookType(int16_t bookType) {
    // Every inquiry names the book it asked for: a window reused for another contract or book
    // takes the new one, so that its answer is shown and the old book's broadcasts are not.
    m_nBookTypeFilter = bookType;
    Publish();
}

void CMBP::SetRequestKey(const MbpAssetKey& key) {
    m_RequestKey = key;
}

void CMBP::SetPriceDecimals(int decimals) {
    // Takes effect with the next formatting; texts already in the cells keep their former
    // decimals.
    m_nDecimals = decimals;
}

int CMBP::InstrumentId() const {
    InstrumentName name{};
    // The record starts zeroed and one byte less than its size is copied, so a name that fills the
    // field still ends in a NUL.
    std::strncpy(name.name, m_Criteria.instrumentName, sizeof name.name - 1);
    InstrumentRecord record{};
    if (gLocalDB->GetInstrumentInfo(name, &record) != 0) return -1;
    return record.instrumentId;
}

void CMBP::SetContract(ContractCriteria criteria, int source) {
    m_Criteria = criteria;
    // Tells OnHostMessage how to read the next reply: from the host it is in wire order and gets
    // converted, from any other source it is taken as already converted.
    m_bHostOrder = source == InquirySource::kHost ? 1 : 0;
    ShowContractTips(InstrumentId(), FieldText(criteria.instrumentName).toByteArray());
}

void CMBP::ShowContractTips(int id, const QByteArray& instrument) {
    ShowKindTips(id, instrument, 4);
    if (id < kFirstFutureId) SetTip(Grid(kGridD), 4, "Total Traded Value");
}

// One window is reused for different contracts, so besides setting the tips that fit, each branch
// blanks those of the contract cells that do not apply. Going from an option to a future, for
// example, must remove the strike and option type tips. The column of the underlying value is a
// parameter, as it need not be the same in each window.
void CMBP::ShowKindTips(int id, const QByteArray& instrument, int underlyingColumn) {
    CGGrid *a = Grid(kGridA), *b = Grid(kGridB), *c = Grid(kGridC);
    if (id < kFirstFutureId) {
        SetTip(a, 4, "Series");
        SetTip(b, 1, "");
        SetTip(b, 2, "");
        SetTip(b, 3, "");
        SetTip(Grid(kBuyTotals), 0, "");
        SetTip(Grid(kSellTotals), 1, "");
        SetTip(c, underlyingColumn, "No Underlying Asset");
    } else if (id < kFirstOptionId) {
        SetTip(b, 1, "Expiry Date");
        SetTip(a, 4, "");
        SetTip(b, 2, "");
        SetTip(b, 3, "");
        SetTip(c, underlyingColumn,
               instrument == "FUTCUR" ? "Underlying Asset Value" : "Underlying Asset LTP");
    } else {
        SetTip(b, 1, "Expiry Date");
        SetTip(b, 2, "Strike Price");
        SetTip(b, 3, "Option Type");
        SetTip(a, 4, "");
        SetTip(c, underlyingColumn,
               instrument == "OPTIDX" ? "Underlying Index Value" : "Underlying Asset LTP");
    }
}

// --- intake ---

win::LRESULT CMBP::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    std::optional<DepthKit::HostMessage> message =
        DepthKit::TakeHostMessage(wParam, lParam, isVisible(), GetSafeHwnd());
    if (!message) return 0;
    const int market = message->market;
    m_nMarket = market;
    // Capital-market messages reach no window of this market: no such session can be opened.
    if (market != kMarketCD) return 0;
    // Only a message the conversion accepts is read.
    std::vector<uint8_t>& m = message->bytes;
    bool taken = true;
    // A result of 1 means the message was taken. Transaction codes with no case of their own also
    // end in 1, after the selection has been renewed, while a failed conversion or another
    // contract's key ends in 0.
    switch (message->header.transCode) {
    case TransCode::MarketByPriceReply:
        if (m.size() < MbpLayout::kReply) return 0;
        // Converting a reply that is already in local order would turn its bytes back. The
        // exception holds for a single reply: the flag returns to 1, so the next reply is
        // converted again.
        if (m_bHostOrder) {
            if (!SwapMbpRecord(m)) return 0;
        } else {
            m_bHostOrder = 1;
        }
        taken = Fill(FromReplyOrBroadcast(m, false));
        break;
    case TransCode::MarketByOrderBcast:
        if (!SwapMbpRecord(m)) return 0;
        taken = Fill(FromReplyOrBroadcast(m, true));
        break;
    case TransCode::OnlyMbpBcast:
        taken = FillOnlyMbp(m);
        break;
    case TransCode::SecurityUpdate:
        taken = SecurityStatus(m, true);
        break;
    case kSecurityOpenCode:
        taken = SecurityStatus(m, false);
        break;
    default:
        break;
    }
    if (!taken) return 0;
    ReselectDepthRows();
    return 1;
}

bool CMBP::FillOnlyMbp(std::span<const uint8_t> message) {
    // The conversion works in place and the message is a read-only view, so a copy is converted.
    std::vector<uint8_t> m(message.begin(), message.end());
    if (!SwapOnlyMbpRecordsCD(m)) return false;
    // Valid only after the conversion, which brings the count and the keys into local order.
    const int16_t count = At<int16_t>(m, 40);
    const auto record = [&](int i) {
        return std::span<const uint8_t>(m).subspan(MbpLayout::kOnlyMbpFirst +
                                                       size_t(i) * MbpLayout::kOnlyMbpRecordCD,
                                                   MbpLayout::kOnlyMbpRecordCD);
    };
    const auto mine = [&](int i) {
        const std::span<const uint8_t> r = record(i);
        return At<int32_t>(r, 0) == m_nTokenFilter && At<int16_t>(r, 4) == m_nBookTypeFilter;
    };
    // Only the first two records decide whether the message is this window's.
    if (count < 1 || !(mine(0) || (count > 1 && mine(1)))) return false;
    // Grids are locked while several records may be filled in, and unlocked below. There must be
    // no return between the two loops, or the grids would stay locked.
    for (CGGrid* g : m_Grids)
        if (g) g->LockUpdate(1, kLockLimit);
    bool filled = false;
    // Every record with this window's key is filled in, and the last one stays on show. Fill
    // stands to the left of the "or" on purpose: the other way round, the first success would keep
    // later records from being filled.
    for (int i = 0; i < count; ++i)
        if (mine(i)) filled = Fill(FromOnlyMbpRecord(record(i))) || filled;
    for (CGGrid* g : m_Grids)
        if (g) g->LockUpdate(0);
    return filled;
}

bool CMBP::SecurityStatus(std::span<const uint8_t> m, bool statusUpdate) {
    // Both messages are read straight in wire order, without a conversion, so each length is
    // checked before the first read.
    if (statusUpdate) {
        if (m.size() < kStatusLength) return false;
        if (int32_t(Wire::GetU32(m.data() + kStatusTokenAt)) != m_nTokenFilter) return false;
        // Each message carries the statuses of all slots. Book type 6 uses slot 2, so its status
        // is read at 106 + 2 * 4 = 114.
        const size_t at = kStatusAt + size_t(StatusSlot(m_nBookTypeFilter)) * 4;
        const int16_t status = Wire::GetI16(m.data() + at);
        // The letter is worked out anew only when the status changes; the former letter goes in as
        // the second argument.
        if (status != m_View.securityStatus) {
            m_View.securityStatus = status;
            m_View.statusLetter = MboStatusLetter(status, m_View.statusLetter);
        }
    } else {
        if (m.size() < kOpenLength) return false;
        if (int32_t(Wire::GetU32(m.data() + kOpenTokenAt)) != m_nTokenFilter ||
            m_nBookTypeFilter < 1 || m_nBookTypeFilter > 4)
            return false;
        // The opening message carries no status that is read here. For book types 1 to 4 its
        // arrival alone sets status 2 and the letter O.
        m_View.securityStatus = 2;
        m_View.statusLetter = 'O';
    }
    ShowSummary();
    return true;
}

win::LRESULT CMBP::OnUnderlyingPrice(win::WPARAM wParam, win::LPARAM lParam) {
    const DepthKit::PooledBlock block(lParam);
    if (const uint8_t* data = block.Data()) {
        // The high word of the first parameter holds the length of the block, which must reach
        // past the price at offset 52 before anything is read.
        const size_t length = win::HIWORD(static_cast<uint32_t>(wParam));
        AssetRecord asset{};
        if (length >= kAssetLength &&
            gLocalDB->ReadAssetInfo(ReadAt<int32_t>(data + kAssetKeyAt), &asset) == 0 &&
            asset.token == m_RequestKey.token) {
            const int32_t price = ReadAt<int32_t>(data + kAssetPriceAt);
            // Kept in the request key as well as in the view, because Fill resets the view and
            // takes the underlying price from here again.
            m_RequestKey.dealPrice = price;
            ShowUnderlyingPrice(price);
        }
    }
    return 1;
}

void CMBP::ShowUnderlyingPrice(int32_t price) {
    m_View.underlyingPrice = price;
    CGGrid* c = Grid(kGridC);
    const QString text = PriceText(price);
    SetCell(c, 0, 4, text, Change(c->GetItemText(0, 4), text));
}

// --- the fill ---

void CMBP::ResetView() {
    m_View = MbpViewRecord{};
}

bool CMBP::Fill(const MbpUpdate& u) {
    // The gate for all depth data: nothing in the view changes unless both token and book type
    // match.
    if (u.token != m_nTokenFilter || u.bookType != m_nBookTypeFilter) return false;
    // The letter has to outlive the reset, since MboStatusLetter takes the former letter as an
    // input.
    const char letter = m_View.statusLetter;
    ResetView();
    m_View.statusLetter = letter;
    ContractRecord security{};
    if (gLocalDB->GetSecurityData(u.token, &security) != 0) return false;
    MbpViewRecord& v = m_View;
    v.bookType = u.bookType;
    v.instrument = FieldText(security.instrumentName).toByteArray();
    v.symbol = FieldText(security.symbol).toByteArray();
    v.series = FieldText(security.series).toByteArray();
    v.expiry = security.expiryDate;
    v.strike = security.strikePrice;
    v.optionType = FieldText(security.optionType).toByteArray();
    // Depth messages bring no trading status, so it comes from the local security record, in the
    // slot of the book type.
    v.securityStatus = security.marketTypes[StatusSlot(u.bookType)].status;
    v.statusLetter = MboStatusLetter(v.securityStatus, v.statusLetter);
    m_CarryCriteria = ContractCriteria{};
    SetFieldText(m_CarryCriteria.instrumentName, v.instrument);
    SetFieldText(m_CarryCriteria.symbol, v.symbol);
    QByteArray expiryText;
    gHandler.FormatHostDateTime(security.expiryDate, &expiryText, nullptr);
    SetFieldText(m_CarryCriteria.expiry, expiryText);
    ContractRecord byCode{};
    // A symbol without a record of its own counts with a multiplier of 1000, which goes into the
    // traded value.
    v.multiplier = gLocalDB->GetSecRecordByCode(v.symbol, &byCode) == 0 ? byCode.multiplier : 1000;

    v.totalTradedQuantity = u.totalTradedQuantity;
    v.lastTradedPrice = u.lastTradedPrice;
    v.netChangeIndicator = u.netChangeIndicator;
    v.averageTradePrice = u.averageTradePrice;
    v.highPrice = u.highPrice;
    v.lowPrice = u.lowPrice;
    v.totalBuyQuantity = u.totalBuyQuantity;
    v.totalSellQuantity = u.totalSellQuantity;
    v.totalBuyFlag = u.totalBuyFlag;
    v.totalSellFlag = u.totalSellFlag;
    // Held to 32 bits: a last price far from a reference of a few units does not fit.
    v.percentChange = u.referencePrice == 0
                          ? 0
                          : int32_t(std::clamp(
                                std::trunc(std::fabs(double(u.referencePrice) - u.lastTradedPrice) /
                                           u.referencePrice * 10000),
                                double(INT32_MIN), double(INT32_MAX)));
    v.underlyingPrice = m_RequestKey.dealPrice;
    std::copy(std::begin(u.buy), std::end(u.buy), v.buy);
    std::copy(std::begin(u.sell), std::end(u.sell), v.sell);
    ShowSummary();

    // The counts stand for the number of rows in use from the top, which relies on filled levels
    // coming before empty ones. With three filled levels, rows 3 and 4 are emptied below.
    const int buyCount = int(std::count_if(std::begin(v.buy), std::end(v.buy), IsFilled));
    const int sellCount = int(std::count_if(std::begin(v.sell), std::end(v.sell), IsFilled));
    // ShowDepthRow leaves the texts of a level without orders alone, so rows that are no longer
    // used must be emptied here or they would keep old orders.
    for (int row = buyCount; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            Grid(kBuyGrid)->SetItemText(row, column, QString(), 1);
    for (int row = sellCount; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            Grid(kSellGrid)->SetItemText(row, column, QString(), 1);
    ClearUnusedLevels(buyCount, sellCount);
    for (int index = 0; index < 10; ++index)
        ShowDepthRow(index);
    ShowTotals();
    return true;
}

// Nothing is left to clear in this window, as Fill has just emptied the three columns of each
// unused row.
void CMBP::ClearUnusedLevels(int, int) {}

// --- cells ---

void CMBP::SetCell(CGGrid* grid, int row, int column, const QString& text, int pair) {
    // Text and background take the same pair number, so a single pair decides how the whole cell
    // looks.
    grid->SetItemTextColorIndex(row, column, pair);
    grid->SetItemBkColorIndex(row, column, pair);
    grid->SetItemText(row, column, text, 1);
}

QString CMBP::PriceText(int32_t price) const {
    QByteArray format;
    BuildFloatFormat(format, 3, m_nDecimals, 1);
    return QString::asprintf(format.constData(), price * kMBPPriceUnit);
}

void CMBP::ShowStatusLetter() {
    CGGrid* c = Grid(kGridC);
    // The status letter follows every change; a changed letter stands out in pair 3.
    const QString letter(QLatin1Char(m_View.statusLetter));
    const QString oldLetter = c->GetItemText(0, 0);
    // A blank or empty old letter means that nothing was shown before, so the first letter appears
    // in the normal pair.
    const bool changed = !oldLetter.trimmed().isEmpty() && oldLetter != letter;
    SetCell(c, 0, 0, letter, changed ? kPairOpen : kPairNormal);
    if (m_View.statusLetter == ' ') SetTip(c, 0, "");
}

void CMBP::ShowSummary() {
    const MbpViewRecord& v = m_View;
    CGGrid *c = Grid(kGridC), *d = Grid(kGridD);
    ShowStatusLetter();
    const auto price = [&](CGGrid* g, int column, int32_t value) {
        // The cell is the only memory of the former value, so its text is read before SetCell
        // replaces it. Two prices that format to the same text count as unchanged.
        const QString text = PriceText(value);
        SetCell(g, 0, column, text, Change(g->GetItemText(0, column), text));
    };
    price(c, 1, v.highPrice);
    price(c, 2, v.lowPrice);
    price(c, 3, v.lastTradedPrice);
    const QString traded = QString::number(v.totalTradedQuantity);
    SetCell(d, 0, 3, traded, Change(d->GetItemText(0, 3), traded));
    price(d, 2, v.averageTradePrice);
    const double value = gHandler.ComputeValueRounded(double(v.totalTradedQuantity) * v.multiplier,
                                                      v.averageTradePrice, true);
    const QString valueText = QString::asprintf("%.2f", value);
    SetCell(d, 0, 4, valueText, Change(d->GetItemText(0, 4), valueText));
    // The net change indicator in the colours of its direction.
    const int indicatorPair = v.netChangeIndicator == '+'   ? kPairRise
                              : v.netChangeIndicator == '-' ? kPairFall
                                                            : kPairNormal;
    SetCell(d, 0, 0, QString(QLatin1Char(v.netChangeIndicator)), indicatorPair);
    // The change is held in hundredths of a percent and without its sign: a reference of 800000000
    // and a last price of 900000000 give 1250, shown as 12.50. The direction is seen in the
    // indicator cell alone. A reference of 0 gives 0.
    const QString percent = QString::asprintf("%.2f", v.percentChange * 0.01);
    SetCell(d, 0, 1, percent, Change(d->GetItemText(0, 1), percent));
    price(c, 4, v.underlyingPrice);
    ShowContractCells();
}

void CMBP::ShowContractCells() {
    const MbpViewRecord& v = m_View;
    CGGrid *a = Grid(kGridA), *b = Grid(kGridB);
    QByteArray now;
    gHandler.FormatHostTime(0, now);
    a->SetItemText(0, 0, QStringLiteral("MBP as of  ") + MBPLatin(now), 1);
    a->SetItemText(
        0, 1, QString(QLatin1Char(m_Criteria.marketType[0] ? m_Criteria.marketType[0] : ' ')), 1);
    a->SetItemText(0, 2, MBPLatin(v.instrument), 1);
    a->SetItemText(0, 3, MBPLatin(v.symbol), 1);
    // XX stands for "no series" and is shown as blanks; the option type below is treated alike.
    a->SetItemText(0, 4, v.series == "XX" ? QStringLiteral("  ") : MBPLatin(v.series), 1);
    QByteArray expiry;
    // An expiry of -1 means that the contract has none, so it is never passed to the date
    // conversion.
    if (v.expiry != -1) gHandler.FormatHostDateTime(v.expiry, &expiry, nullptr);
    b->SetItemText(0, 1, v.expiry == -1 ? QStringLiteral("    ") : MBPLatin(expiry), 1);
    QByteArray strike;
    gHandler.FormatPriceInt(v.strike, strike, m_nDecimals, 1);
    // A strike below 1 means that there is none, and the cell stays blank.
    b->SetItemText(0, 2, v.strike < 1 ? QStringLiteral("    ") : MBPLatin(strike).trimmed(), 1);
    b->SetItemText(0, 3, v.optionType == "XX" ? QStringLiteral("  ") : MBPLatin(v.optionType), 1);
    QByteArray book;
    gHandler.BookTypeToShortText(v.bookType, book);
    b->SetItemText(0, 4, MBPLatin(book), 1);
}

// Even indexes draw the sell side and odd ones the buy side, at rank index / 2: index 5 is buy row
// 2. Price and order count swap columns between the sides, while quantity stays in the middle.
void CMBP::ShowDepthRow(int index) {
    const int row = index / 2;
    const bool sell = index % 2 == 0;
    const MbpViewLevel& l = sell ? m_View.sell[row] : m_View.buy[row];
    CGGrid* g = Grid(sell ? kSellGrid : kBuyGrid);
    const int priceColumn = sell ? 0 : 2, ordersColumn = sell ? 2 : 0;
    // Without orders only the colour of the price cell goes back to normal, so that no highlight
    // stays behind on an unused row.
    if (l.orders == 0) {
        g->SetItemTextColorIndex(row, priceColumn, kPairNormal);
        g->SetItemBkColorIndex(row, priceColumn, kPairNormal);
        return;
    }
    if (l.price == kMBPAtTheOpen) {
        SetCell(g, row, priceColumn, QStringLiteral("ATO"), kPairOpen);
    } else {
        QByteArray text;
        gHandler.FormatPriceInt(l.price, text, m_nDecimals, 1);
        // The old text is compared with the new before it is replaced. A sell price going from
        // 84.3300 to 84.3250 is a fall, and the swap below gives it the rising pair.
        int pair = Change(g->GetItemText(row, priceColumn), MBPLatin(text));
        // On the sell side a lower price is the better one.
        if (sell && pair != kPairNormal) pair = pair == kPairRise ? kPairFall : kPairRise;
        SetCell(g, row, priceColumn, MBPLatin(text), pair);
    }
    QByteArray quantity;
    gHandler.FormatQuantity(l.quantity, quantity);
    g->SetItemText(row, 1, MBPLatin(quantity), 1);
    g->SetItemText(row, ordersColumn, QString::number(l.orders), 1);
}

void CMBP::ShowTotals() {
    CGGrid *buy = Grid(kBuyTotals), *sell = Grid(kSellTotals);
    InstrumentName name{};
    std::strncpy(name.name, m_View.instrument.constData(), sizeof name.name - 1);
    InstrumentRecord instrument{};
    // Carrying costs are written only for futures, ids 201 to 1000, other than FUTIRT. For other
    // instruments the two cells are left as they are, while the total quantities are drawn in
    // either case.
    const bool found = gLocalDB->ValidateInstrument(name, &instrument) == 0;
    if (found && instrument.instrumentId >= kFirstFutureId &&
        instrument.instrumentId < kFirstOptionId && m_View.instrument != "FUTIRT") {
        const auto carry = [&](CGGrid* g, int column, int32_t price, const char* invalid,
                               bool swapped) {
            double result = 0;
            QString text;
            // The rate is cut to two decimals, not rounded: 7.896 shows as 7.89. If it cannot be
            // worked out, the text with asterisks takes its place.
            if (ComputeCarryingCost(price, &result))
                text = QString::asprintf("%.2f", std::trunc(result * 100) * 0.01);
            else
                text = QString::fromLatin1(invalid);
            int pair = Change(g->GetItemText(0, column), text);
            // On the sell side a lower cost gets the rising pair, in line with the sell prices.
            if (swapped && pair != kPairNormal) pair = pair == kPairRise ? kPairFall : kPairRise;
            SetCell(g, 0, column, text, pair);
        };
        carry(buy, 0, m_View.buy[0].price, "    ***", false);
        carry(sell, 1, m_View.sell[0].price, "  ***", true);
    }
    const auto total = [&](CGGrid* g, int column, double value, int16_t flag) {
        const double shown = value >= kTotalLimit ? 0 : value;
        // A flag of 1 puts an asterisk before the number. It is part of the compared text, so a
        // change of the flag goes into the comparison as well.
        const QString text = QString::asprintf(flag == 1 ? "*       %12.0f" : "%12.0f", shown);
        SetCell(g, 0, column, text, Change(g->GetItemText(0, column), text));
    };
    total(buy, 1, m_View.totalBuyQuantity, m_View.totalBuyFlag);
    total(sell, 0, m_View.totalSellQuantity, m_View.totalSellFlag);
}

// False means that no rate can be given and the caller shows asterisks. True with a result of 0 is
// also possible, when the price is 0 or the -1 of an order at the open, or when the spot price is
// not positive.
bool CMBP::ComputeCarryingCost(int32_t price, double* result) const {
    *result = 0;
    const int32_t token = m_nTokenFilter;
    ContractRecord contract{};
    if (token < 0 || gLocalDB->GetSecurityData(token, &contract) != 0) return false;
    QByteArray expiry;
    gHandler.FormatHostDate(contract.expiryDate, expiry);
    const double t = gHandler.YearsToExpiry(expiry.constData());
    int32_t spot = 0;
    ContractRecord withAsset{};
    // The spot price comes from the asset record when the contract names an asset, otherwise from
    // the market information. If the lookup fails, or the asset token is above 1000, it stays 0.
    if (gLocalDB->GetAssetTokenWithStrike(token, &withAsset) == 0 && withAsset.assetToken >= 1) {
        AssetRecord asset{};
        if (withAsset.assetToken <= kLastAssetToken &&
            gLocalDB->ReadAssetInfo(withAsset.assetToken, &asset) == 0)
            spot = asset.dealPrice;
    } else {
        MktInfoRecord info{};
        if (gLocalDB->GetSpotFromMktInfo(token, &info) == 0) spot = info.lastTradedPrice;
    }
    int32_t deduction = 0;
    // The deduction is looked up only for contract tokens and only while signed on to this market;
    // otherwise it counts as 0.
    if (token > kLastAssetToken && gApp.m_Sessions[kMarketCD].m_nSignOnFlags[0] != 0) {
        DivIrateRecord record{};
        if (gLocalDB->GetDivIrate(token, &record, kMarketCD) == 0) deduction = record.dividendYield;
    }
    // Also catches the case where neither lookup gave anything, since spot and deduction are then
    // both 0. No time to expiry leaves no period to spread a rate over.
    if (spot == deduction || t == 0) return false;
    if (price > 0 && spot > 0) *result = gHandler.ContinuousRate(deduction, spot, price, t);
    return true;
}

// --- timer, colours, painting ---

void CMBP::OnTimer() {
    // Each call is one tick in the life of a highlight. Grids are tested for null here because the
    // timer is already started in Init, before any grid exists.
    for (const int id : {kGridC, kGridD, kBuyGrid, kSellGrid, kBuyTotals, kSellTotals})
        if (CGGrid* g = Grid(id)) g->AgeHighlights();
}

void CMBP::OnColoursChanged() {
    for (CGGrid* g : m_Grids) {
        if (!g) continue;
        g->SetTextColor(kMBPWhite);
        g->SetBkColor(kMBPNormalBack);
        g->SetColorPair(kMBPWhite, kMBPNormalBack, 0);
    }
    // The change pairs start out in the normal colours, so a marked cell looks like any other.
    // ApplyHighlight gives them colours of their own and must therefore run after these loops.
    for (const int id : {kBuyGrid, kSellGrid})
        for (int pair = 1; pair <= 3; ++pair)
            Grid(id)->SetColorPair(kMBPWhite, kMBPNormalBack, pair);
    for (const int id : {kBuyTotals, kSellTotals})
        for (int pair = 1; pair <= 2; ++pair)
            Grid(id)->SetColorPair(kMBPWhite, kMBPNormalBack, pair);
    for (const int id : {kBuyGrid, kSellGrid}) {
        Grid(id)->SetSelRowBkColor(kMBPSelectedBack);
        Grid(id)->SetSelRowTextColor(kMBPWhite);
    }
    if (m_bHighlight) ApplyHighlight(true);
    for (CGGrid* g : m_Grids)
        if (g) g->viewport()->update();
    update();
}

// Switching highlighting changes what the pairs look like, not which pair a cell has. The code
// that writes cells can go on marking changes either way, and cells already marked follow the
// switch at once.
void CMBP::ApplyHighlight(bool on) {
    for (const int id : {kGridC, kGridD, kBuyGrid, kSellGrid, kBuyTotals, kSellTotals}) {
        CGGrid* g = Grid(id);
        g->SetColorPair(kMBPWhite, kMBPNormalBack, 0);
        const bool summary = id == kGridC || id == kGridD;
        if (on) {
            g->SetColorPair(kMBPWhite, kMBPFallBack, kPairFall);
            g->SetColorPair(kMBPWhite, kMBPRiseBack, kPairRise);
            g->SetColorPair(kMBPWhite, kMBPNormalBack, kPairOpen);
        } else if (summary) {
            for (int pair = 1; pair <= 3; ++pair)
                g->SetColorPair(kMBPBlack, kMBPWhite, pair);
        } else {
            for (int pair = 1; pair <= 3; ++pair)
                g->SetColorPair(kMBPWhite, kMBPNormalBack, pair);
        }
        g->viewport()->update();
    }
}

void CMBP::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), win::ToQColor(kMBPNormalBack));
}

void CMBP::showEvent(QShowEvent* e) {
    // The base class handles the event first; Publish then passes on the new visibility.
    CMDIChildView::showEvent(e);
    Publish();
}

void CMBP::hideEvent(QHideEvent* e) {
    CMDIChildView::hideEvent(e);
    Publish();
}

void CMBP::Publish() {
    // Passes on visibility, token and book type together. A change to any of the three must be
    // followed by this call, as in SetToken, InitBookType and the show and hide events.
    DepthKit::Publish(GetSafeHwnd(), {isVisible(), m_nTokenFilter, m_nBookTypeFilter});
}

void CMBP::ReselectDepthRows() {
    for (const int id : {kSellGrid, kBuyGrid}) {
        CGGrid* g = Grid(id);
        // A negative current row means that nothing is selected, and such a grid is left alone.
        // Otherwise the same row is selected again after its cells were rewritten.
        if (g->GetCurRow() >= 0) g->SelectRow(g->GetCurRow(), 0);
    }
}
