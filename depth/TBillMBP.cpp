/*
 * Shows market depth and trade figures for an instrument whose quote prices are also given as a
 * valuation price and a yield. The constructor builds the grids on top of the plain window CMBP,
 * and the display methods then read the shared record m_View. Prices travel as scaled integers,
 * become quotes, pass through gHandler for valuation and yield, and are scaled back for
 * formatting. Most cells take their colour from comparing the new text with the text still in the
 * grid, so the old text must stay until its replacement is written.
 */
#include "depth/TBillMBP.h"

#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "platform/win/Color.h"
#include "printing/PrintView.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QLabel>
#include <QMenu>

#include <cmath>

namespace {

constexpr uint32_t kTBillMBPDepthGridOptions = 0x101063f;
constexpr uint32_t kTBillMBPOtherGridOptions = 1;
constexpr int kTBillMBPPriceColumnType = 1;
constexpr int kTBillMBPDateColumnType = 4;
using DepthKit::kPairNormal, DepthKit::kPairFall, DepthKit::kPairRise, DepthKit::kPairOpen;
// A level with this price has no number to convert: ShowDepthRow writes "ATO" for the quote and
// zero for yield and valuation.
constexpr int32_t kTBillMBPAtTheOpen = -1;
// Integer prices count ten-millionths, so 985000000 * 1e-7 gives a quote of 98.5. kPriceScale goes
// the other way and turns computed valuations and yields back into integers that the same
// formatting can take.
constexpr double kTBillMBPPriceUnit = 1e-7;
constexpr double kPriceScale = 1e7;
constexpr int kTBillMBPHighlightTicks = 5;
constexpr win::COLORREF kTBillMBPSelectedBack = win::RGB(255, 150, 100);
constexpr win::COLORREF kTBillMBPWhite = win::RGB(255, 255, 255);
// Where the price grid and the depth grids stand with and without their headers.
constexpr int kPriceTop = 36, kPriceHeight = 67, kPriceTopNoHeader = 51, kPriceHeightNoHeader = 52;
// Hiding the header moves the top down 15 and takes 15 off the height, so the bottom edge stays
// put: 105 + 98 and 120 + 83 are both 203. The price grid keeps 103 in the same way. Change top
// and height together.
constexpr int kTBillMBPDepthTop = 105, kTBillMBPDepthHeight = 98, kDepthTopNoHeader = 120,
              kTBillMBPDepthHeightNoHeader = 83;
// Above the market watch (15), below the inquiry window (30).
constexpr uint8_t kTBillMBPStackLevel = 20;
constexpr const char* kTBillMBPCostOfCarry = "Cost of Carry";

// The buy depth's columns and the sell depth's, mirrored.
constexpr int kBuyOrders = 0, kTBillMBPBuyQuantity = 1, kBuyValuation = 2, kBuyYield = 3,
              kBuyQuote = 4;
constexpr int kSellQuote = 0, kSellYield = 1, kSellValuation = 2, kTBillMBPSellQuantity = 3,
              kSellOrders = 4;

struct Column {
    const char* title;
    int width; // scaled by the horizontal factor
    const char* menu;
};
// The position in the array is the grid column and also the offset added to kBuyOrdersColumn for
// the column's menu command, so the order must agree with the kBuy... column constants. The sell
// array below is tied to kSellQuotePriceColumn in the same way.
constexpr Column kTBillMBPBuyColumns[5] = {{"No of Buy Orders", 30, "&No of Buy Order"},
                                           {"Total Buy Qty", 60, "&Buy Order Qty"},
                                           {"Buy Val Price", 80, "&Buy Val Price"},
                                           {"Buy Yield", 80, "&Buy Yield"},
                                           {"Buy Quote Price", 80, "&Buy Quote Price"}};
constexpr Column kTBillMBPSellColumns[5] = {{"Sell Quote Price", 80, "&Sell Quote Price"},
                                            {"Sell Yield", 80, "&Sell Yield"},
                                            {"Sell Val Price", 80, "&Sell Val Price"},
                                            {"Total Sell Qty", 60, "&Sell Order Qty"},
                                            {"No Of Sell Orders", 30, "&No of Sell Orders"}};

// The price grid: columns valuation, yield, quote; rows high, low, last traded.
constexpr const char* kPriceTitles[3] = {"Val Prices", "Yield Prices", "Quote Prices"};
// Indexed by row, then column. The yield wording runs against the other two because yield falls as
// price rises: the row of the highest quote holds the lowest yield.
constexpr const char* kPriceTips[3][3] = {
    {"Highest Val Price", "Lowest Yield", "Highest Quote Price"},
    {"Lowest Val Price", "Highest Yield", "Lowest Quote Price"},
    {"LTP Val Price", "LTP Yield", "LTP Quote Price"}};

// The summary cells' tooltips; the contract and totals cells' are the plain window's.
constexpr CMBP::Tip kTBillMBPSummaryTips[] = {
    {CMBP::kGridC, 0, "Trading Status"},       {CMBP::kGridC, 1, "Total Traded Qty"},
    {CMBP::kGridC, 2, "Underlying Asset LTP"}, {CMBP::kGridC, 3, "Average Trade Price"},
    {CMBP::kGridC, 4, "Change Indicator"},     {CMBP::kGridC, 5, "Percentage Change"},
    {CMBP::kGridC, 6, "Total Traded Value"},   {CMBP::kGridC, 7, "TTV On Valuation Price"},
};

QString TBillMBPBlanks(int n) {
    return QString(n, QLatin1Char(' '));
}

QString TBillMBPLatin(const QByteArray& text) {
    return QString::fromLatin1(text);
}

// On the sell side a lower price is the better one.
int Reversed(int pair) {
    // Only rise and fall change places; the normal and at-the-open pairs pass through unchanged.
    return pair == kPairRise ? kPairFall : pair == kPairFall ? kPairRise : pair;
}

// The frame's default width: half the screen and 400 pixels.
int DefaultWidth() {
    return gApp.ScreenSize().width() / 2 + 400;
}

} // namespace

const ViewClass C91TBillMBP::kClass{
    "C91TBillMBP", [] { return static_cast<CMDIChildView*>(new win::Final<C91TBillMBP>); }};

// The grids are created from this constructor, so a virtual call made on the way resolves to this
// class's version and not to one in win::Final. m_DepthColumns lists the quote and quantity
// columns, buy side first, and differs between the sides because their columns are mirrored.
C91TBillMBP::C91TBillMBP() : CMBP(DerivedGrids{}) {
    m_nWindowKind = kWnd91TBillMBP;
    m_nLastCommand = kLastCommand;
    m_nSourceSelection = kSourceSelection;
    m_nSourceDefaults = kSourceDefaults;
    m_DepthColumns = {kBuyQuote, kTBillMBPBuyQuantity, kSellQuote, kTBillMBPSellQuantity};
    CreateGrids();
}

int C91TBillMBP::GetWindowId() {
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWnd91TBillMBP);
}

// --- creation ---

void C91TBillMBP::CreateGrids() {
    // Only horizontal measures follow the screen factor; tops and bottoms are fixed pixels. X
    // drops the fraction, so at a factor of 1.25 X(10) is 12.
    const float xf = gApp.m_fXFactor;
    const auto X = [xf](double v) { return int(v * xf); };
    const int W = DefaultWidth(), half = W / 2;
    // Takes edges rather than sizes, with the bottom row included: top 2 and bottom 17 give a
    // height of 16. The width is held to at least 1, so a small screen cannot produce an empty or
    // negative rectangle.
    const auto place = [](int left, int top, int right, int bottom) {
        return QRect(left, top, std::max(1, right - left), bottom - top + 1);
    };
    const auto widths = [](CGGrid* grid, std::initializer_list<int> list) {
        int column = 0;
        for (const int w : list)
            grid->SetColumnWidth(column++, w, 1);
    };
    CGGrid* a =
        MakeGrid(kGridA, place(X(10), 2, half - X(20), 17), 1, 5, kTBillMBPOtherGridOptions);
    CGGrid* b =
        MakeGrid(kGridB, place(half - X(20), 2, W - X(10), 17), 1, 5, kTBillMBPOtherGridOptions);
    CGGrid* c = MakeGrid(kGridC, place(X(10), 19, W - X(10), 34), 1, 8, kTBillMBPOtherGridOptions);
    // The rectangles given here to the price grid and the two depth grids are provisional.
    // ShowHeaders, called near the end, runs LayoutGrids, which places them again from the
    // window's actual width and header state.
    CGGrid* d =
        MakeGrid(kGridD, place(X(10), 51, half - X(110), 103), 3, 3, kTBillMBPOtherGridOptions);
    CGGrid* buy = m_pBuyGrid =
        MakeGrid(kBuyGrid, place(X(10), 120, half - X(10), 203), 5, 5, kTBillMBPDepthGridOptions);
    CGGrid* buyTotals =
        MakeGrid(kBuyTotals, place(X(10), 205, half - X(10), 220), 1, 2, kTBillMBPOtherGridOptions);
    CGGrid* sell = m_pSellGrid = MakeGrid(kSellGrid, place(half + X(10), 120, W - X(10), 203), 5, 5,
                                          kTBillMBPDepthGridOptions);
    CGGrid* sellTotals = MakeGrid(kSellTotals, place(half + X(10), 205, W - X(10), 220), 1, 2,
                                  kTBillMBPOtherGridOptions);

    widths(a, {110, X(20), X(120), X(120), X(25)});
    widths(b, {60, 80, 120, 60, 120});
    widths(c, {60, 80, 120, 120, 30, 80, 120, 80});
    widths(buyTotals, {X(70), X(100)});
    widths(sellTotals, {X(100), X(70)});
    buyTotals->SetItemAlign(0, 1, GridAlign::Left);
    a->SetItemText(0, 0, QStringLiteral("MBP For"), 0);
    c->SetItemText(0, 0, QStringLiteral(" "), 0);
    b->SetColumnType(1, kTBillMBPDateColumnType);
    b->SetColumnType(2, kTBillMBPPriceColumnType);
    for (int column = 1; column < 8; ++column)
        c->SetColumnType(column, kTBillMBPPriceColumnType);
    for (int column = 0; column < 3; ++column) {
        d->SetColumnTitle(column, QString::fromLatin1(kPriceTitles[column]));
        d->SetColumnWidth(column, X(80), 1);
        d->SetColumnType(column, kTBillMBPPriceColumnType);
        for (int row = 0; row < 3; ++row)
            SetTip(d, column, kPriceTips[row][column], row);
    }
    // The scaled widths are kept as well as applied, because DoCommand hands a column's normal
    // width to ToggleColumn. Both lists must hold an entry for each of the five columns, as
    // DoCommand indexes them by column without a check.
    m_BuyWidths.clear();
    m_SellWidths.clear();
    for (int column = 0; column < 5; ++column) {
        m_BuyWidths.push_back(X(kTBillMBPBuyColumns[column].width));
        m_SellWidths.push_back(X(kTBillMBPSellColumns[column].width));
        buy->SetColumnTitle(column, QString::fromLatin1(kTBillMBPBuyColumns[column].title));
        sell->SetColumnTitle(column, QString::fromLatin1(kTBillMBPSellColumns[column].title));
        buy->SetColumnWidth(column, m_BuyWidths.back(), 1);
        sell->SetColumnWidth(column, m_SellWidths.back(), 1);
        buy->SetColumnType(column, kTBillMBPPriceColumnType);
        sell->SetColumnType(column, kTBillMBPPriceColumnType);
    }
    for (CGGrid* g : {buyTotals, sellTotals}) {
        g->SetColumnType(0, kTBillMBPPriceColumnType);
        g->SetColumnType(1, kTBillMBPPriceColumnType);
    }
    SetGridTips(kTBillMBPSummaryTips);
    // The grid array may have empty slots, hence the null test.
    for (CGGrid* g : m_Grids) {
        if (!g) continue;
        g->SetLButtonDownNotify(1);
        g->SetRButtonDownNotify(1);
        g->SetLDblClkNotify(1);
        g->SetRDblClkNotify(1);
        g->SetKeyDownNotify(1);
    }
    for (CGGrid* g : {c, d, buy, sell, buyTotals, sellTotals})
        g->SetHighlightTicks(kTBillMBPHighlightTicks);
    for (CGGrid* g : {d, buy, sell}) {
        g->SetSelRowBkColor(kTBillMBPSelectedBack);
        g->SetSelRowTextColor(kTBillMBPWhite);
        g->SetSelectionColors(1);
    }
    OnColoursChanged();

    // The separator has to exist before ShowHeaders is called below: LayoutGrids moves it without
    // a null test. Auto-fill is needed for the label to paint the white palette colour as its
    // background.
    m_pSeparator = new QLabel(this);
    m_pSeparator->setAutoFillBackground(true);
    QPalette palette = m_pSeparator->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_pSeparator->setPalette(palette);
    // Two pixels wide across the middle, starting at the depth grids' upper position of 105 and
    // 238 - 5 - 105 = 128 high. Later layouts change only its horizontal position.
    m_pSeparator->setGeometry(half - 1, kTBillMBPDepthTop, 2, 238 - 5 - kTBillMBPDepthTop);
    ShowHeaders(gApp.m_fXFactor < 1);
    ApplyGridLines();
}

// --- layout ---

void C91TBillMBP::ShowHeaders(bool shown) {
    // The three grids are switched together and laid out afterwards, since their top and height
    // depend on whether the header is visible.
    for (const int id : {kGridD, kBuyGrid, kSellGrid})
        Grid(id)->ShowHeader(shown ? 1 : 0);
    LayoutGrids();
}

void C91TBillMBP::LayoutGrids() {
    // Each depth grid in its half of the client area and the price grid above the buy side,
    // lower and shorter while their headers are hidden; the price cells' tooltips follow the
    // cells, as they are found by the cell under the mouse.
    const int w = width(), xf10 = int(10 * gApp.m_fXFactor);
    DepthKit::PlaceHalves(
        Grid(kBuyGrid), Grid(kSellGrid), w, xf10,
        {kTBillMBPDepthTop, kDepthTopNoHeader, kTBillMBPDepthHeight, kTBillMBPDepthHeightNoHeader});
    // The price grid stops 110 scaled pixels short of the middle. With a width of 1360 and a
    // factor of 1 it is 680 - 110 - 10 = 560 wide; the lower bound of 1 covers windows too narrow
    // for that.
    DepthKit::PlaceGrid(Grid(kGridD), xf10, std::max(1, w / 2 - int(110 * gApp.m_fXFactor) - xf10),
                        {kPriceTop, kPriceTopNoHeader, kPriceHeight, kPriceHeightNoHeader});
    m_pSeparator->move(w / 2 - 1, m_pSeparator->y());
}

void C91TBillMBP::ApplyGridLines() {
    CDepthPairView::ApplyGridLines();
    // The price grid takes the same m_bGridLines value once the inherited step is done. The
    // repaint is requested on the viewport because that is the widget a scroll area draws its
    // contents on.
    Grid(kGridD)->SetHorzGridLines(m_bGridLines);
    Grid(kGridD)->SetVertGridLines(m_bGridLines);
    Grid(kGridD)->viewport()->update();
}

// --- display ---

void C91TBillMBP::ShowContractTips(int id, const QByteArray& instrument) {
    ShowKindTips(id, instrument, 2);
}

// Expects a real quote such as 98.5, not the scaled integer, and writes both results rounded to
// m_nDecimals. Both pointers must be valid.
void C91TBillMBP::Convert(double quote, double* valuation, double* yield) const {
    *valuation =
        gHandler.RoundToDecimals(gHandler.TBillValuationFromQuotePrice(quote), m_nDecimals);
    *yield = gHandler.RoundToDecimals(gHandler.TBillYieldFromQuotePrice(quote), m_nDecimals);
}

// Takes a scaled integer. The cell's present text is read to work out the colour pair before
// SetCell replaces it; writing first would make each comparison find no change.
void C91TBillMBP::SetPriceCell(CGGrid* grid, int row, int column, int32_t price) {
    const QString text = PriceText(price);
    SetCell(grid, row, column, text, Change(grid->GetItemText(row, column), text));
}

void C91TBillMBP::ShowSummary() {
    const MbpViewRecord& v = m_View;
    CGGrid *c = Grid(kGridC), *d = Grid(kGridD);
    ShowStatusLetter();
    const QString traded = QString::asprintf("%d", v.totalTradedQuantity);
    SetCell(c, 0, 1, traded, Change(c->GetItemText(0, 1), traded));

    // Rows high, low and last traded: quote, and beside it its yield and valuation (the highest
    // quote beside the lowest yield).
    const int32_t prices[3] = {v.highPrice, v.lowPrice, v.lastTradedPrice};
    for (int row = 0; row < 3; ++row) {
        SetPriceCell(d, row, 2, prices[row]);
        // A high, low or last price of zero or less is not converted: yield and valuation stay at
        // 0 and are shown as such, so a contract without trades does not get figures derived from
        // no price.
        const double quote = prices[row] * kTBillMBPPriceUnit;
        double valuation = 0, yield = 0;
        if (quote > 0) Convert(quote, &valuation, &yield);
        SetPriceCell(d, row, 1, int32_t(yield * kPriceScale));
        SetPriceCell(d, row, 0, int32_t(valuation * kPriceScale));
    }
    SetPriceCell(c, 0, 3, v.averageTradePrice);

    // The cast makes the product a double. A quantity of 50000 with a multiplier of 100000 gives
    // 5000000000, which would not fit in 32 bits.
    const double quantity = double(v.totalTradedQuantity) * v.multiplier;
    const auto value = [&](int column, int32_t price) {
        const QString text =
            QString::asprintf("%.2f", gHandler.ComputeValueRounded(quantity, price, true));
        SetCell(c, 0, column, text, Change(c->GetItemText(0, column), text));
    };
    value(6, v.averageTradePrice);
    // The traded value on the valuation of the average price as shown.
    const double shownAverage = PriceText(v.averageTradePrice).toDouble();
    value(7,
          int32_t(std::trunc(gHandler.TBillValuationFromQuotePrice(shownAverage) * kPriceScale)));

    // The colour comes from the sign character itself and not from a comparison with the previous
    // text; a character other than plus or minus gets the normal pair.
    const int indicatorPair = v.netChangeIndicator == '+'   ? kPairRise
                              : v.netChangeIndicator == '-' ? kPairFall
                                                            : kPairNormal;
    SetCell(c, 0, 4, QString(QLatin1Char(v.netChangeIndicator)), indicatorPair);
    // The record holds hundredths of a percent, so 125 is shown as 1.25.
    const QString percent = QString::asprintf("%.2f", v.percentChange * 0.01);
    SetCell(c, 0, 5, percent, Change(c->GetItemText(0, 5), percent));
    SetPriceCell(c, 0, 2, v.underlyingPrice);
    ShowContractCells();
}

void C91TBillMBP::ShowUnderlyingPrice(int32_t price) {
    // The comparison must come before the record is updated, or the new price would be compared
    // with itself and never show a rise or fall.
    const short direction = gHandler.CompareDoubles(price, m_View.underlyingPrice);
    m_View.underlyingPrice = price;
    const int pair = direction == 1 ? kPairRise : direction == -1 ? kPairFall : kPairNormal;
    SetCell(Grid(kGridC), 0, 2, PriceText(price), pair);
}

void C91TBillMBP::ShowDepthRow(int index) {
    // Indexes alternate between the sides, even for sell and odd for buy: 0 is the first sell row,
    // 1 the first buy row, and 7 the buy side's row 3. With five rows a side the valid range is 0
    // to 9.
    const int row = index / 2;
    const bool sell = index % 2 == 0;
    const MbpViewLevel& l = sell ? m_View.sell[row] : m_View.buy[row];
    CGGrid* g = Grid(sell ? kSellGrid : kBuyGrid);
    const int quoteColumn = sell ? kSellQuote : kBuyQuote;
    const int yieldColumn = sell ? kSellYield : kBuyYield;
    const int valuationColumn = sell ? kSellValuation : kBuyValuation;
    // A level without orders loses its colours in the three price columns, but its texts are not
    // touched here; blanking them is left to ClearUnusedLevels.
    if (l.orders == 0) {
        for (const int column : {quoteColumn, yieldColumn, valuationColumn}) {
            g->SetItemTextColorIndex(row, column, kPairNormal);
            g->SetItemBkColorIndex(row, column, kPairNormal);
        }
        return;
    }
    if (l.side == 0) return;
    if (l.price == kTBillMBPAtTheOpen) {
        const QString zero = PriceText(0);
        SetCell(g, row, quoteColumn, QStringLiteral("ATO"), kPairOpen);
        SetCell(g, row, yieldColumn, zero, kPairOpen);
        SetCell(g, row, valuationColumn, zero, kPairOpen);
    } else {
        QByteArray quoteText;
        gHandler.FormatPriceInt(l.price, quoteText, m_nDecimals, 1);
        const double quote = sell ? quoteText.trimmed().toDouble() : l.price * kTBillMBPPriceUnit;
        double valuation = 0, yield = 0;
        Convert(quote, &valuation, &yield);
        // Formats the price and colours it by its change from the old text, with rise and fall
        // swapped on the sell side: a sell quote going from 98.50 to 98.40 gets the rise pair. The
        // swap applies to valuation and yield too.
        const auto show = [&](int column, int32_t price) {
            QByteArray text;
            gHandler.FormatPriceInt(price, text, m_nDecimals, 1);
            const int pair = Change(g->GetItemText(row, column), TBillMBPLatin(text));
            SetCell(g, row, column, TBillMBPLatin(text), sell ? Reversed(pair) : pair);
        };
        show(quoteColumn, l.price);
        show(valuationColumn, int32_t(valuation * kPriceScale));
        show(yieldColumn, int32_t(yield * kPriceScale));
    }
    // Reached by at-the-open and priced levels alike. Quantity and orders are written as text
    // alone, without a change colour.
    QByteArray quantity;
    gHandler.FormatQuantity(l.quantity, quantity);
    g->SetItemText(row, sell ? kTBillMBPSellQuantity : kTBillMBPBuyQuantity,
                   TBillMBPLatin(quantity), 1);
    g->SetItemText(row, sell ? kSellOrders : kBuyOrders, QString::number(l.orders), 1);
}

// The counts are the numbers of rows in use, so a buyCount of 3 clears rows 3 and 4, and a count
// of 5 clears nothing.
void C91TBillMBP::ClearUnusedLevels(int buyCount, int sellCount) {
    // The plain window's fill blanks the first three columns of both sides' unused rows.
    for (int row = buyCount; row < 5; ++row)
        for (const int column : {kBuyYield, kBuyQuote})
            Grid(kBuyGrid)->SetItemText(row, column, QString(), 1);
    for (int row = sellCount; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            Grid(kSellGrid)->SetItemText(row, column, QString(), 1);
}

// --- popup menu and commands ---

std::unique_ptr<QMenu> C91TBillMBP::BuildContextMenu() {
    using namespace DepthKit;
    // The unique_ptr owns the menu although the window is its Qt parent. Deleting the menu
    // detaches it from the parent, so it is not deleted twice as long as the pointer is released
    // before the window is destroyed.
    auto menu = std::make_unique<QMenu>(this);
    AddCommand(*menu, kSystemConfiguration, QStringLiteral("System Config&uration"));
    AddToggle(*menu, kToggleHighlight, m_bHighlight, "Disable &HighLight", "Enable &HighLight");
    menu->addSeparator();
    AddToggle(*menu, kToggleGridLines, m_bGridLines == 1, "Hide &Grid Lines", "Show &Grid Lines");
    AddToggle(*menu, kToggleHeaders,
              Grid(kBuyGrid)->IsHeaderVisible() || Grid(kSellGrid)->IsHeaderVisible(),
              "Hide &Header", "Show &Header");
    const CMDIChild* frame = GetFrame();
    // Without a frame the mode counts as 0, so the caption entry is still offered.
    const int displayMode = frame ? frame->Placement().displayMode : 0;
    if (displayMode != 2 && displayMode != 3)
        AddToggle(*menu, kToggleCaption, FrameHasCaption(), "Hide &Caption", "Show &Caption");
    std::vector<ColumnItem> columns;
    for (int column = 0; column < 5; ++column)
        columns.push_back(
            {kBuyOrdersColumn + column, kTBillMBPBuyColumns[column].menu, Grid(kBuyGrid), column});
    for (int column = 0; column < 5; ++column)
        columns.push_back({kSellQuotePriceColumn + column, kTBillMBPSellColumns[column].menu,
                           Grid(kSellGrid), column});
    AddColumnsMenu(*menu, columns);
    menu->addSeparator();
    menu->addSeparator();
    AddCommand(*menu, kExport, QStringLiteral("&Export"));
    return menu;
}

void C91TBillMBP::DoCommand(unsigned commandId) {
    const int id = int(commandId);
    // Reverses the numbering used in BuildContextMenu: kSellQuotePriceColumn + 3 is the sell
    // quantity column. The buy range ends where the sell range starts, so the two must stay five
    // apart. The header command is tested before the final branch so that this class handles it,
    // and ids above the sell range do nothing.
    if (id >= kBuyOrdersColumn && id < kSellQuotePriceColumn) {
        const int column = id - kBuyOrdersColumn;
        DepthKit::ToggleColumn(Grid(kBuyGrid), column, m_BuyWidths[size_t(column)]);
    } else if (id >= kSellQuotePriceColumn && id < kSellQuotePriceColumn + 5) {
        const int column = id - kSellQuotePriceColumn;
        DepthKit::ToggleColumn(Grid(kSellGrid), column, m_SellWidths[size_t(column)]);
    } else if (id == kToggleHeaders) {
        ShowHeaders(!(Grid(kBuyGrid)->IsHeaderVisible() && Grid(kSellGrid)->IsHeaderVisible()));
    } else if (id < kBuyOrdersColumn) {
        // Configuration, grid lines, export, copy, caption, print and highlight as the plain
        // window does them.
        CMBP::DoCommand(commandId);
    }
}

// --- the report ---

QStringList C91TBillMBP::SummaryLines() {
    QStringList lines = ContractLines();
    const QString two = QStringLiteral("  ");
    for (const int id : {kGridC, kGridD})
        for (const QString& line : DepthKit::RangeLines(Grid(id), true, two))
            lines << TBillMBPBlanks(14) + line;
    return lines;
}

QStringList C91TBillMBP::PrintReportLines() {
    // Title and closing line both come first here, ahead of the body, whereas ExportLines puts the
    // closing line at the end.
    QStringList lines{QString::fromLatin1(kReportTitle), QString::fromLatin1(kReportEnd)};
    lines << SummaryLines();
    const QString two = QStringLiteral("  ");
    lines << DepthLines(two, QStringLiteral("\t|   "), TBillMBPBlanks(9)) << QString();
    // The heading appears only when the first buy totals cell has text. Otherwise 13 blanks, the
    // length of "Cost of Carry", take its place and keep the following headings aligned; the sell
    // side uses the same choice.
    const bool carry = !Grid(kBuyTotals)->GetItemText(0, 0).trimmed().isEmpty();
    const QString cost = carry ? QString::fromLatin1(kTBillMBPCostOfCarry) : TBillMBPBlanks(13);
    lines << TBillMBPBlanks(12) + cost + TBillMBPBlanks(5) + QStringLiteral("Total Buy") +
                 TBillMBPBlanks(49) + QStringLiteral("|") + TBillMBPBlanks(7) +
                 QStringLiteral(" Total Sell") + two + cost;
    lines << TotalsLines(TBillMBPBlanks(3), two, TBillMBPBlanks(17),
                         TBillMBPBlanks(56) + QStringLiteral("|") + TBillMBPBlanks(5), 1);
    return lines;
}

QStringList C91TBillMBP::ExportLines(bool textForm) {
    // The text form pads columns with blanks and puts a bar between the sides; the other form
    // separates with commas.
    const QString separator = textForm ? TBillMBPBlanks(7) : QStringLiteral("      ,");
    const QString middle = textForm ? QStringLiteral("      |      ") : QStringLiteral("      ,");
    QStringList lines{TBillMBPBlanks(47) + QString::fromLatin1(kReportTitle)};
    lines << SummaryLines();
    lines << DepthLines(separator, QStringLiteral(" ") + middle);
    lines << TotalsLines(separator, separator, TBillMBPBlanks(9),
                         TBillMBPBlanks(49) + QStringLiteral("|"), 2);
    lines << QString() << TBillMBPBlanks(47) + QString::fromLatin1(kReportEnd);
    return lines;
}

// --- layout and state ---

void C91TBillMBP::SetDefaultPlacement() {
    CMBP::SetDefaultPlacement();
    if (CMDIChild* frame = GetFrame()) {
        FramePlacement& p = frame->Placement();
        const int screen = gApp.ScreenSize().width();
        const int top = int(gApp.m_fYFactor * 159);
        // The rectangle holds edges, not sizes. On a screen 1920 wide with a vertical factor of 1
        // it runs from 0 to 1360 across and from 159 to 397 down; the factor moves the top but
        // leaves the height at 238.
        p.rect = FrameRect{0, top, DefaultWidth(), top + 238};
        p.minWidth = p.maxWidth = screen - 310;
        p.minHeight = 50;
        p.maxHeight = 203;
        p.stackLevel = kTBillMBPStackLevel;
    }
    SetCaption(QString::fromLatin1(kTitle));
    m_strTitle = QString::fromLatin1(kTitle);
    ShowHeaders(gApp.m_fXFactor < 1);
    // The factor is part of the text and is not evaluated here. These defaults repeat the widths
    // of the column arrays, so a change there needs the same change here.
    m_strBuyLayout = QStringLiteral("0:30* gApp.m_fXFactor,1:60* gApp.m_fXFactor,2:80* "
                                    "gApp.m_fXFactor,3:80* gApp.m_fXFactor,4:80* gApp.m_fXFactor");
    m_strSellLayout = QStringLiteral("0:80* gApp.m_fXFactor,1:80* gApp.m_fXFactor,2:80* "
                                     "gApp.m_fXFactor,3:60* gApp.m_fXFactor,4:30* gApp.m_fXFactor");
}

void C91TBillMBP::ApplyThemeState(const QByteArray* state) {
    DepthKit::PackedState s;
    // Filled with the window's present values first, so that without a saved state the steps below
    // put back what was already there.
    s.highlight = m_bHighlight;
    s.buyLayout = m_strBuyLayout;
    s.sellLayout = m_strSellLayout;
    s.title = m_strTitle;
    if (state) DepthKit::UnpackState(*state, &s);
    m_strTitle = s.title;
    SetCaption(m_strTitle);
    if (GetFrame()) GetFrame()->setWindowTitle(m_strTitle);
    // Only the highlight flag and the texts are taken: the window opens with its headers and
    // grid lines off (headers on for a narrow screen), and the column layouts are kept for the
    // layout value without being applied.
    m_strBuyLayout = s.buyLayout;
    m_strSellLayout = s.sellLayout;
    ShowHeaders(gApp.m_fXFactor < 1);
    m_bGridLines = 0;
    ApplyGridLines();
    // The flag is set to the opposite of the wanted value and then toggled, so the command's own
    // handling brings it to the right state: a saved highlight of true sets 0 here and the toggle
    // turns it on.
    m_bHighlight = s.highlight ? 0 : 1;
    DoCommand(kToggleHighlight);
    CMDIChildView::ApplyThemeState(state);
    if (CMDIChild* frame = GetFrame()) frame->SetDefaultFocusMode(kFocusMarketWatch);
}
