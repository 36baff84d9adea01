/*
 * Shows one asset's depth in a buy and a sell grid. ShowView takes the asset from the market
 * watch, clears the old cells and posts the stored depth to the window itself, so stored and live
 * depth both pass through OnData, ReadDepth and ShowDepthRow. The asset token links the steps:
 * ShowView sets it, Publish hands it on with the window's visibility, and OnData drops broadcasts
 * for another token. A timer ages the price highlights. The grids must exist before the timer, the
 * colours or a message can use them.
 */
#include "depth/CCILMBP.h"

#include "controls/GGrid.h"
#include "controls/GridTypes.h"
#include "depth/DepthKit.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

constexpr win::COLORREF kCCILNormalBack = win::RGB(164, 164, 0);
constexpr win::COLORREF kCCILWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kCCILRiseBack = win::RGB(0, 0, 255);
constexpr win::COLORREF kCCILFallBack = win::RGB(255, 0, 0);
constexpr win::COLORREF kCCILSelectedBack = win::RGB(255, 150, 100);

constexpr uint32_t kCCILDepthGridOptions = 0x101063f;
constexpr uint32_t kCCILHeaderGridOptions = 1;
constexpr int kCCILColumnType = 1;
constexpr int kCCILNameLength = 10;
constexpr int kCCILShowWindow = 5;
constexpr int32_t kCCILAtTheOpen = -1;
using DepthKit::kPairNormal, DepthKit::kPairFall, DepthKit::kPairRise, DepthKit::kPairOpen;

// Buy columns run from orders to yield and sell columns run back from yield to orders, so the two
// yields meet in the middle of the window. The width tables below and the column numbers in
// ShowDepthRow follow the same order and must change with it.
constexpr const char* kCCILBuyTitles[4] = {"Buy Orders", "Buy Qty in Units", "Buy Price",
                                           "Buy Yield"};
constexpr const char* kCCILSellTitles[4] = {"Sell Yield", "Sell Price", "Sell Qty in Units",
                                            "Sell Orders"};
constexpr int kCCILBuyWidths[4] = {35, 60, 80, 75};
constexpr int kCCILSellWidths[4] = {75, 80, 60, 35};

// Any one of the three fields is enough; a yield on its own does not count.
bool HoldsLevel(const AssetDepthLevel& l) {
    return l.orders != 0 || l.price != 0 || l.quantity != 0;
}

// Reads 20 bytes. The signed casts matter: 0xFFFFFFFF becomes -1, the at-the-open mark. The
// quantity comes as two halves, high one first, so halves 1 and 2 make 4294967298; the high half
// is widened before the shift because shifting a 32-bit value by 32 is undefined.
AssetDepthLevel ReadLevel(const uint8_t* p) {
    AssetDepthLevel l;
    l.orders = int32_t(Wire::GetU32(p));
    l.price = int32_t(Wire::GetU32(p + 4));
    l.yield = int32_t(Wire::GetU32(p + 8));
    l.quantity = int64_t((uint64_t(Wire::GetU32(p + 12)) << 32) | Wire::GetU32(p + 16));
    return l;
}

} // namespace

const ViewClass CCCILMBP::kClass{
    "CCCILMBP", [] { return static_cast<CMDIChildView*>(new win::Final<CCCILMBP>); }};

CCCILMBP::CCCILMBP() : CDepthPairView(kLayoutPrefix, kExportName) {
    m_nWindowKind = kWndCCILMBP;
    // The handle comes first, since the timer and Publish below both use it.
    CreateHandle();
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnData(w, l); });
    OnMessage(Msg::OpenWindow, [this](win::WPARAM w, win::LPARAM l) {
        return win::LRESULT(ShowView(int(w), reinterpret_cast<const void*>(l)));
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kTimerId) {
            // At 1500 ms a tick, five ticks span about 7.5 seconds.
            m_pBuyGrid->AgeHighlights();
            m_pSellGrid->AgeHighlights();
        }
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        const int id = int(win::LOWORD(w));
        if (id >= kFirstCommand && id <= kLastCommand) DoCommand(unsigned(id));
        return win::LRESULT(0);
    });
    CreateGrids();
    // Starts after CreateGrids, because the timer handler uses both depth grids without a null
    // check.
    win::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs);
    Publish();
}

CCCILMBP::~CCCILMBP() {
    DepthKit::Forget(GetSafeHwnd());
}

// Only slots 3, 5 and 7 are filled, so any other id gives a null pointer, as does one outside the
// array.
CGGrid* CCCILMBP::Grid(int id) const {
    return id >= 0 && id < int(m_Grids.size()) ? m_Grids[size_t(id)] : nullptr;
}

// Sends a snapshot, not a live link, so it must run again whenever the visibility or the asset
// token changes. Until ShowView finds an asset the token sent is -1.
void CCCILMBP::Publish() {
    // The relay hands the asset's broadcasts to the window while it is shown.
    DepthKit::Publish(GetSafeHwnd(), {isVisible(), m_nAssetToken, -1});
}

void CCCILMBP::showEvent(QShowEvent* e) {
    CMDIChildView::showEvent(e);
    // Qt has already updated isVisible() when it delivers a show or hide event, so the new state
    // is what gets published.
    Publish();
}

void CCCILMBP::hideEvent(QHideEvent* e) {
    CMDIChildView::hideEvent(e);
    Publish();
}

// --- creation ---

void CCCILMBP::CreateGrids() {
    const float xf = gApp.m_fXFactor;
    // Scales by the application's factor and cuts the fraction: at 1.25, 10 becomes 12.
    const auto X = [xf](double v) { return int(v * xf); };
    // A starting width taken from the screen, 1160 on one 1920 wide. LayoutGrids places the grids
    // by the window's real width at each resize.
    const int W = std::max(1, gApp.ScreenSize().width() / 2 + 200);
    const int half = W / 2;
    const auto make = [&](int id, const QRect& rect, int rows, int columns, uint32_t options) {
        CGGrid* grid = NewGrid(id, rect, rows, columns, options, kCCILWhite, kCCILNormalBack);
        grid->SetLButtonDownNotify(1);
        grid->SetRButtonDownNotify(1);
        grid->SetLDblClkNotify(1);
        grid->SetRDblClkNotify(1);
        grid->SetKeyDownNotify(1);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                grid->SetItemAlign(row, column, GridAlign::Centre);
        // The id is used directly as the index, so a new grid's id must stay below the array's
        // size of 8.
        m_Grids[size_t(id)] = grid;
        return grid;
    };
    CGGrid* header =
        make(kHeaderGrid, QRect(X(10), 2, W - X(20), 16), 1, 2, kCCILHeaderGridOptions);
    header->SetColumnWidth(0, 200, 1);
    header->SetColumnWidth(1, X(180), 1);
    header->SetItemText(0, 0, QStringLiteral("Asset MBP For"), 0);
    DepthKit::SetCellTip(header, 1, QStringLiteral("Symbol"), 0);

    CGGrid* buy = m_pBuyGrid = make(kBuyGrid, QRect(X(10), 36, half - X(20), 98), 5, 4,
                                    kCCILDepthGridOptions);
    CGGrid* sell = m_pSellGrid = make(kSellGrid, QRect(half + X(20), 36, half - X(30), 98), 5, 4,
                                      kCCILDepthGridOptions);
    DepthKit::KeepTabInGrid(buy, kBuyGrid);
    DepthKit::KeepTabInGrid(sell, kSellGrid);
    for (int c = 0; c < 4; ++c) {
        m_BuyWidths[size_t(c)] = X(kCCILBuyWidths[c]);
        m_SellWidths[size_t(c)] = X(kCCILSellWidths[c]);
        buy->SetColumnTitle(c, QString::fromLatin1(kCCILBuyTitles[c]));
        sell->SetColumnTitle(c, QString::fromLatin1(kCCILSellTitles[c]));
        buy->SetColumnWidth(c, m_BuyWidths[size_t(c)], 1);
        sell->SetColumnWidth(c, m_SellWidths[size_t(c)], 1);
        buy->SetColumnType(c, kCCILColumnType);
        sell->SetColumnType(c, kCCILColumnType);
    }
    for (CGGrid* g : {buy, sell}) {
        g->SetHighlightTicks(kHighlightTicks);
        g->SetSelRowBkColor(kCCILSelectedBack);
        g->SetSelRowTextColor(kCCILWhite);
        g->SetSelectionColors(1);
    }
    m_pSeparator = new QLabel(this);
    m_pSeparator->setObjectName(QStringLiteral("label0"));
    m_pSeparator->setAutoFillBackground(true);
    // Needs the separator as well as the three grids, since it recolours them all without
    // checking.
    OnColoursChanged();
    PlaceDepthGrids(true);
    ApplyGridLines();
}

void CCCILMBP::LayoutGrids() {
    const int w = width(), h = height();
    const int margin = int(10 * gApp.m_fXFactor);
    // Hiding a header moves its grid down by the header's height, so the rows stay in place.
    DepthKit::PlaceHalves(m_pBuyGrid, m_pSellGrid, w, margin, {36, 51, 97, 82});
    Grid(kHeaderGrid)->setGeometry(margin, 2, std::max(1, w - 2 * margin), 16);
    // Two pixels wide around the centre, from the top of the depth grids to 5 pixels above the
    // bottom: in a window 200 high it is 159 high and ends at 195. The lower bound of 1 keeps the
    // height positive in a very low window.
    m_pSeparator->setGeometry(w / 2 - 1, 36, 2, std::max(1, h - 5 - 36));
}

void CCCILMBP::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    LayoutGrids();
}

// --- opening ---

void CCCILMBP::ClearCells() {
    for (CGGrid* g : m_Grids) {
        if (!g) continue;
        const bool depth = g == m_pBuyGrid || g == m_pSellGrid;
        for (int row = 0; row < int(g->GetRowCount()); ++row)
            for (int column = 0; column < int(g->GetColumnCount()); ++column) {
                g->SetItemText(row, column, QStringLiteral(" "), 0);
                if (!depth) continue;
                g->SetItemTextColorIndex(row, column, kPairNormal);
                g->SetItemBkColorIndex(row, column, kPairNormal);
            }
    }
}

// Ignores both arguments and asks the market watch for the token instead. Every check is made
// before the first cell is cleared, so a failed call leaves the shown asset, its token and its
// depth untouched.
int CCCILMBP::ShowView(int, const void*) {
    int32_t token = -1;
    gHandlerShell.GetSelTokenFromMW(token);
    AssetRecord asset{};
    // Without a selected asset the window stays as it is.
    if (token < 0 || !gLocalDB || gLocalDB->GetAssetInfoFromDB(token, &asset) != 0) return 0;
    ClearCells();
    // Set before any depth arrives, since ShowDepthRow formats prices and yields with it.
    m_nDecimals = asset.precision;
    m_nAssetToken = token;
    // The length is bounded because a name that fills all 10 characters may have no terminating
    // zero.
    m_strAssetName = QString::fromLatin1(asset.name, int(strnlen(asset.name, kCCILNameLength)));
    Publish();

    // The stored depth reaches the window as its own message, read as a broadcast is.
    AssetDepthImage image{};
    gLocalDB->GetCCILMBPInfo(token, &image);
    MessageHeader header{};
    header.transCode = TransCode::MarketByPriceReply;
    header.errorCode = 0;
    header.length = int16_t(sizeof image);
    // Written after the database call, so that it replaces whatever that call left at the start of
    // the image.
    std::memcpy(image.header, &header, sizeof header);
    Wire::PutU32(reinterpret_cast<uint8_t*>(&image) + AssetDepthLayout::kToken, uint32_t(token));

    if (gApp.GetFreeWindow(kWndCCILMBP, 1) == 0) {
        win::MessageBox(GetSafeHwnd(), QStringLiteral("Can not display more tasks"),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
    } else {
        // OnData passes isVisible() to TakeHostMessage when the message arrives, so the frame is
        // shown before the depth is posted.
        if (CMDIChild* frame = GetFrame()) frame->ShowFrame(kCCILShowWindow);
        SetPresetSourceFlag(0);
        gHandler.PostDataMessage(this, Msg::HostMessage, 1, &image, int(sizeof image));
    }
    QByteArray now;
    gHandler.FormatHostTime(0, now);
    // The heading is written on opening; OnData does not renew it when broadcasts come in.
    Grid(kHeaderGrid)
        ->SetItemText(0, 0, QStringLiteral("Asset MBP as of ") + QString::fromLatin1(now), 0);
    Grid(kHeaderGrid)->SetItemText(0, 1, QStringLiteral("ASSET NAME:   ") + m_strAssetName, 0);
    return 1;
}

// --- intake ---

win::LRESULT CCCILMBP::OnData(win::WPARAM wParam, win::LPARAM lParam) {
    std::optional<DepthKit::HostMessage> message =
        DepthKit::TakeHostMessage(wParam, lParam, isVisible(), GetSafeHwnd());
    if (!message) return 0;
    m_nMarket = message->market;
    const std::vector<uint8_t>& m = message->bytes;
    const int16_t code = message->header.transCode;
    const bool depth =
        code == TransCode::MarketByPriceReply || code == TransCode::AssetMbpBcast;
    // Reading uses fixed offsets up to 254 (154 plus five levels of 20), so a message of 253 bytes
    // is refused here, before the token or a level is touched.
    if (depth && message->market == kMarketCD && m.size() < AssetDepthLayout::kEnd) {
        qWarning("asset depth message %d refused: %zu bytes", int(code), m.size());
        return 0;
    }
    if (code == TransCode::MarketByPriceReply) {
        if (message->market == kMarketCD) ReadDepth(m);
    } else if (code == TransCode::AssetMbpBcast) {
        // Carries the outcome past the unlocking below. Returning from inside the block would
        // leave the three grids locked.
        bool taken = false;
        for (CGGrid* g : {Grid(kHeaderGrid), m_pBuyGrid, m_pSellGrid})
            g->LockUpdate(1, kLockLimit);
        if (message->market == kMarketCD) {
            const int32_t token = int32_t(Wire::GetU32(m.data() + AssetDepthLayout::kToken));
            AssetRecord asset{};
            // The record itself is not used; the lookup only confirms that the asset is still in
            // the local database.
            if (token == m_nAssetToken && gLocalDB &&
                gLocalDB->GetAssetInfoFromDB(token, &asset) == 0) {
                ReadDepth(m);
                taken = true;
            }
        }
        for (CGGrid* g : {Grid(kHeaderGrid), m_pBuyGrid, m_pSellGrid})
            g->LockUpdate(0, kLockLimit);
        if (!taken) return 0;
    }
    // Selects the current row again after the cells were rewritten; a grid without one stays
    // without a selection.
    for (CGGrid* g : {m_pSellGrid, m_pBuyGrid})
        if (const int row = g->GetCurRow(); row >= 0) g->SelectRow(row);
    return 1;
}

// Reads all ten levels before showing any. Level 2, counted from 0, starts at byte 94 on the buy
// side and 194 on the sell side.
void CCCILMBP::ReadDepth(std::span<const uint8_t> m) {
    for (size_t i = 0; i < 5; ++i) {
        m_Buy[i] = ReadLevel(m.data() + AssetDepthLayout::kBuyLevels + i * AssetDepthLayout::kLevel);
        m_Sell[i] =
            ReadLevel(m.data() + AssetDepthLayout::kSellLevels + i * AssetDepthLayout::kLevel);
    }
    const auto blankFrom = [](CGGrid* g, const std::array<AssetDepthLevel, 5>& side) {
        // Works by count, so it relies on filled levels coming first: with three filled, rows 3
        // and 4 are blanked.
        const int filled = int(std::count_if(side.begin(), side.end(), HoldsLevel));
        for (int row = filled; row < 5; ++row)
            for (int column = 0; column < 4; ++column)
                g->SetItemText(row, column, QString(), 1);
    };
    blankFrom(m_pBuyGrid, m_Buy);
    blankFrom(m_pSellGrid, m_Sell);
    for (int index = 0; index < 10; ++index)
        ShowDepthRow(index);
}

// Index 7 is row 3 of the sell grid. The column numbers differ by side because the sell columns
// are mirrored.
void CCCILMBP::ShowDepthRow(int index) {
    const int row = index / 2;
    const bool sell = index % 2 == 1;
    const AssetDepthLevel& l = sell ? m_Sell[size_t(row)] : m_Buy[size_t(row)];
    CGGrid* g = sell ? m_pSellGrid : m_pBuyGrid;
    const int priceColumn = sell ? 1 : 2, yieldColumn = sell ? 0 : 3, quantityColumn = sell ? 2 : 1,
              ordersColumn = sell ? 3 : 0;
    const auto pairOf = [g, row](int column, int pair) {
        g->SetItemTextColorIndex(row, column, pair);
        g->SetItemBkColorIndex(row, column, pair);
    };
    // A level without orders only loses its change colour; no text is written for it.
    if (l.orders == 0) {
        pairOf(priceColumn, kPairNormal);
        return;
    }
    // Prices and yields share one scale, so one formatter serves both: a raw 72500000 stands for
    // 7.25.
    const auto price = [this](int32_t value) {
        QByteArray text;
        gHandler.FormatPriceInt(value, text, m_nDecimals, 1);
        return QString::fromLatin1(text);
    };
    // Tested before formatting, because -1 is a mark and not an amount. It gets its own colour
    // pair and no comparison.
    if (l.price == kCCILAtTheOpen) {
        pairOf(priceColumn, kPairOpen);
        g->SetItemText(row, priceColumn, QStringLiteral("ATO"), 1);
    } else {
        // The shown text is compared before the last line of this branch overwrites it; in the
        // other order no change would be found.
        const QString text = price(l.price);
        // The values compared are those shown, so a price shown unchanged keeps its colours; on
        // the sell side a lower price is the better one.
        int pair = DepthKit::ChangePair(g->GetItemText(row, priceColumn), text);
        // A sell price that drops from 101.25 to 101.20 is thus shown in the rise colours. An
        // unchanged price keeps the normal pair.
        if (sell && pair != kPairNormal) pair = pair == kPairRise ? kPairFall : kPairRise;
        pairOf(priceColumn, pair);
        g->SetItemText(row, priceColumn, text, 1);
    }
    g->SetItemText(row, yieldColumn, price(l.yield), 1);
    QByteArray quantity;
    gHandler.FormatLong9(double(l.quantity), quantity);
    g->SetItemText(row, quantityColumn, QString::fromLatin1(quantity), 1);
    g->SetItemText(row, ordersColumn, QString::number(l.orders), 1);
}

// --- colours and painting ---

void CCCILMBP::OnColoursChanged() {
    for (CGGrid* g : {Grid(kHeaderGrid), m_pBuyGrid, m_pSellGrid}) {
        g->SetTextColor(kCCILWhite);
        g->SetBkColor(kCCILNormalBack);
        g->SetColorPair(kCCILWhite, kCCILNormalBack, kPairNormal);
    }
    for (CGGrid* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetSelRowBkColor(kCCILSelectedBack);
        g->SetSelRowTextColor(kCCILWhite);
    }
    // Sets the rise, fall and open pairs again, so new colours do not undo the user's highlight
    // choice.
    ApplyHighlight(m_bHighlight != 0);
    QPalette separator = m_pSeparator->palette();
    separator.setColor(QPalette::Window, win::ToQColor(kCCILWhite));
    m_pSeparator->setPalette(separator);
    Grid(kHeaderGrid)->viewport()->update();
    update();
}

// Changes what the colour pairs look like, not which pair a cell has. With highlighting off, rise
// and fall get the normal background, while ShowDepthRow goes on assigning them, so the switch
// takes effect without rereading the depth.
void CCCILMBP::ApplyHighlight(bool on) {
    for (CGGrid* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetColorPair(kCCILWhite, kCCILNormalBack, kPairNormal);
        g->SetColorPair(kCCILWhite, on ? kCCILFallBack : kCCILNormalBack, kPairFall);
        g->SetColorPair(kCCILWhite, on ? kCCILRiseBack : kCCILNormalBack, kPairRise);
        g->SetColorPair(kCCILWhite, kCCILNormalBack, kPairOpen);
        g->viewport()->update();
    }
}

void CCCILMBP::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the area around the child widgets, which paint themselves on top.
    painter.fillRect(rect(), win::ToQColor(kCCILNormalBack));
}
