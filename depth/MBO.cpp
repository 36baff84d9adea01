/*
 * Builds and feeds a window that shows up to five buy and five sell orders of one book, with a
 * summary row, an auction row and the total quantities. Host messages and copies relayed from
 * elsewhere both end in m_View, and ShowSummary, ShowBook and ShowTotals then write that state
 * into six grids. The text already in a cell is state too: it is compared with the new text to
 * pick the colour pair before being overwritten. Messages are matched against m_Key, whose token,
 * book type and auction number each keep the first value set. A timer ages the highlights in all
 * the grids.
 */
#include "depth/MBO.h"

#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "depth/MboDecode.h"
#include "depth/MboRelayWnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Normal, rising and falling cells all have white text and differ by background alone. Black on
// white is used by ApplyHighlight for the two top grids while highlighting is off.
constexpr win::COLORREF kMBONormalBack = win::RGB(150, 0, 155);
constexpr win::COLORREF kNormalText = win::RGB(255, 255, 255);
constexpr win::COLORREF kRiseBack = win::RGB(0, 0, 255);
constexpr win::COLORREF kFallBack = win::RGB(255, 0, 0);
constexpr win::COLORREF kRiseText = win::RGB(255, 255, 255);
constexpr win::COLORREF kFallText = win::RGB(255, 255, 255);
constexpr win::COLORREF kMBOSelectedBack = win::RGB(255, 150, 100);
constexpr win::COLORREF kSelectedText = win::RGB(255, 255, 255);
constexpr win::COLORREF kMBOBlack = win::RGB(0, 0, 0);
constexpr win::COLORREF kMBOWhite = win::RGB(255, 255, 255);

constexpr int16_t kOpenStatusCode = 6013;
// The auction row is filled for this book type alone; for other types InitBookType removes its
// tips and ShowSummary returns before reaching it.
constexpr int16_t kAuctionBook = 7;
constexpr uint32_t kOrderGridOptions = 0x1063e;
constexpr uint32_t kOtherGridOptions = 1;
constexpr int kQuantityColumnType = 1;
using DepthKit::kPairNormal, DepthKit::kPairFall, DepthKit::kPairRise, DepthKit::kPairOpen;
// Marker values in an order's price field, not amounts: ShowOrderRow shows -1 as ATO and 0 as ATA,
// so it must test for them before formatting a price.
constexpr int32_t kAtTheOpen = -1, kAtTheAuction = 0;
// Summary and auction prices are integers counted in steps of 1e-7, so 645000000 stands for 64.5.
constexpr double kPriceUnit = 1e-7;
constexpr int kSummaryColumns = 12, kAuctionColumns = 8;

// Widths and tips are parallel arrays indexed by column, and ShowSummary addresses the same
// columns by literal number. Moving a column means changing all three together.
constexpr int kSummaryWidths[kSummaryColumns] = {80, 60, 100, 40, 40, 100, 70, 70, 70, 70, 20, 40};
constexpr const char* kSummaryTips[kSummaryColumns] = {"Book Type",
                                                       "Instrument",
                                                       "Symbol",
                                                       "Series",
                                                       "Trading Status",
                                                       "Total Traded Qty",
                                                       "Highest Trade Price",
                                                       "Lowest Trade price",
                                                       "Last Trade price",
                                                       "Average Trade price",
                                                       "Net Change Indicator",
                                                       "Percentage Change"};
constexpr int kAuctionWidths[kAuctionColumns] = {70, 40, 40, 70, 100, 70, 70, 100};
constexpr const char* kAuctionTips[kAuctionColumns] = {
    "Auction Number",        "Auction Status", "Auction Initiator Type", "Auction Initiator price",
    "Auction Initiator Qty", "Auction Price",  "Auction Average Price",  "Auction Qty"};
// The two order grids mirror each other so that the prices meet in the middle: buy column c
// corresponds to sell column 4 - c, and the quantity is column 2 in both. ShowOrderRow relies on
// this order.
constexpr int kBuyWidths[5] = {60, 57, 90, 90, 80};
constexpr int kSellWidths[5] = {80, 90, 90, 57, 60};
constexpr const char* kMBOBuyTitles[5] = {"Trader", "Terms", "Buy Qty", "Min Fill Qty",
                                          "Buy Price"};
constexpr const char* kMBOSellTitles[5] = {"Sell Price", "Min Fill Qty", "Sell Qty", "Terms",
                                           "Trader"};

QString MBOLatin(const char* text) {
    return QString::fromLatin1(text);
}

// Either field is enough. An order at the open may be recognised by its price of -1, while one at
// the auction has price 0 and counts only through its quantity.
bool HoldsOrder(const MboOrderSlot& slot) {
    return slot.quantity != 0 || slot.price != 0;
}

} // namespace

const ViewClass CMBO::kClass{"CMBO",
                             [] { return static_cast<CMDIChildView*>(new win::Final<CMBO>); }};

// The order of the steps matters: the handle must exist before Publish and SetTimer use it, and
// the grids must exist before a message can be shown in them. A failed timer is reported but does
// not stop the window from opening; it only leaves the highlights without their ageing tick.
CMBO::CMBO() : CDepthPairView(kLayoutPrefix, kExportName) {
    m_nWindowKind = kWndMBO;
    CreateHandle();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnDataMessage(w, l); });
    OnMessage(MboRelay::kShare, [this](win::WPARAM, win::LPARAM l) {
        // Each share is a copy posted for this window alone.
        const std::unique_ptr<MboRelayShare> share(reinterpret_cast<MboRelayShare*>(l));
        // The unique_ptr frees the share on every path, also when OnRelayedData turns it down, so
        // whatever the window keeps has to be copied out. A zero lParam is answered with 0.
        return share ? OnRelayedData(*share) : win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    // Ticks with another timer id are answered but ignored.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kTimerId) OnTimer();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });
    // The command id is in the low word of wParam. The range test keeps ids outside this window's
    // commands away from DoCommand.
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        const int id = int(win::LOWORD(w));
        if (id >= kFirstCommand && id <= kLastCommand) DoCommand(unsigned(id));
        return win::LRESULT(0);
    });
    CreateGrids();
    Publish();
    if (!win::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs))
        win::MessageBox(GetSafeHwnd(), QStringLiteral("Couldn't initialize update timer!"),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
}

CMBO::~CMBO() {
    DepthKit::Forget(GetSafeHwnd());
}

// The published entry is a snapshot of visibility, token and book type, so it is made again
// whenever the window is shown or hidden and when the token is set.
void CMBO::Publish() {
    DepthKit::Publish(GetSafeHwnd(), {isVisible(), m_Key.token, m_Key.bookType});
}

void CMBO::showEvent(QShowEvent* e) {
    CMDIChildView::showEvent(e);
    Publish();
}

void CMBO::hideEvent(QHideEvent* e) {
    CMDIChildView::hideEvent(e);
    Publish();
}

CGGrid* CMBO::Grid(int id) const {
    // Ids index m_Grids directly and anything outside 1 to 6 gives null. Callers here use the
    // result without testing it, so they must pass one of the grid constants.
    return id >= 1 && id <= 6 ? m_Grids[size_t(id)] : nullptr;
}

// --- creation ---

void CMBO::CreateGrids() {
    // Column widths are scaled by the application's horizontal factor and truncated: with a factor
    // of 1.25 a width of 57 becomes 71.
    const float xf = gApp.m_fXFactor;
    const auto X = [xf](int v) { return int(v * xf); };
    // Creates one grid, turns on its mouse and key notifications and registers it under its id,
    // after which Grid(id) can find it. The rectangle is a placeholder; LayoutGrids computes the
    // real one from the window's size.
    const auto make = [&](int id, int rows, int columns, uint32_t options) {
        CGGrid* grid =
            NewGrid(id, QRect(0, 0, 100, 16), rows, columns, options, kNormalText, kMBONormalBack);
        grid->SetLButtonDownNotify(1);
        grid->SetRButtonDownNotify(1);
        grid->SetLDblClkNotify(1);
        grid->SetRDblClkNotify(1);
        grid->SetKeyDownNotify(1);
        grid->SetHighlightTicks(kHighlightTicks);
        m_Grids[size_t(id)] = grid;
        return grid;
    };
    CGGrid* summary = make(kSummaryGrid, 1, kSummaryColumns, kOtherGridOptions);
    CGGrid* auction = make(kAuctionGrid, 1, kAuctionColumns, kOtherGridOptions);
    for (int c = 0; c < kSummaryColumns; ++c) {
        summary->SetColumnWidth(c, X(kSummaryWidths[c]), 1);
        summary->SetItemAlign(0, c, GridAlign::Centre);
        DepthKit::SetCellTip(summary, c, MBOLatin(kSummaryTips[c]));
    }
    for (int c = 0; c < kAuctionColumns; ++c) {
        auction->SetColumnWidth(c, X(kAuctionWidths[c]), 1);
        auction->SetItemAlign(0, c, GridAlign::Centre);
        DepthKit::SetCellTip(auction, c, MBOLatin(kAuctionTips[c]));
    }
    // ShowSummary reads a single blank in this cell as "no status yet" and marks the first status
    // that replaces it, so the blank has to be there from the start.
    auction->SetItemText(0, 1, QStringLiteral(" "), 0);
    for (const int c : {5, 6, 7, 8, 9})
        summary->SetColumnType(c, kQuantityColumnType);
    for (const int c : {0, 3, 4, 5, 6, 7})
        auction->SetColumnType(c, kQuantityColumnType);

    CGGrid* buy = m_pBuyGrid = make(kBuyGrid, 5, 5, kOrderGridOptions);
    CGGrid* sell = m_pSellGrid = make(kSellGrid, 5, 5, kOrderGridOptions);
    DepthKit::KeepTabInGrid(buy, kBuyGrid);
    DepthKit::KeepTabInGrid(sell, kSellGrid);
    for (int c = 0; c < 5; ++c) {
        m_BuyWidths[size_t(c)] = X(kBuyWidths[c]);
        m_SellWidths[size_t(c)] = X(kSellWidths[c]);
        buy->SetColumnTitle(c, MBOLatin(kMBOBuyTitles[c]));
        sell->SetColumnTitle(c, MBOLatin(kMBOSellTitles[c]));
        buy->SetColumnWidth(c, m_BuyWidths[size_t(c)], 1);
        sell->SetColumnWidth(c, m_SellWidths[size_t(c)], 1);
        for (int row = 0; row < 5; ++row) {
            // The price and quantity columns are centred, the terms and trader columns left
            // aligned; because the grids are mirrored, the tests on c are mirrored too.
            buy->SetItemAlign(row, c, c >= 2 ? GridAlign::Centre : GridAlign::Left);
            sell->SetItemAlign(row, c, c <= 2 ? GridAlign::Centre : GridAlign::Left);
        }
    }
    // Row 0 of the trader column is the only one ShowOrderRow writes to, with its star or blanks.
    buy->SetItemAlign(0, 0, GridAlign::Centre);
    buy->SetItemAlign(2, 1, GridAlign::Centre);
    buy->SetItemAlign(4, 1, GridAlign::Centre);
    sell->SetItemAlign(0, 4, GridAlign::Centre);
    sell->SetItemAlign(3, 3, GridAlign::Centre);
    sell->SetItemAlign(4, 3, GridAlign::Centre);
    for (const int c : {0, 2, 3, 4})
        buy->SetColumnType(c, kQuantityColumnType);
    for (const int c : {0, 1, 2, 4})
        sell->SetColumnType(c, kQuantityColumnType);
    for (CGGrid* g : {buy, sell}) {
        g->SetSelRowBkColor(kMBOSelectedBack);
        g->SetSelRowTextColor(kSelectedText);
        g->SetSelectionColors(1);
    }

    // The totals are mirrored as well: the buy figure is in column 0 with its label in column 1,
    // the sell figure in column 1 with its label in column 0. ShowTotals writes to these
    // positions.
    CGGrid* buyTotals = make(kBuyTotals, 1, 2, kOtherGridOptions);
    CGGrid* sellTotals = make(kSellTotals, 1, 2, kOtherGridOptions);
    buyTotals->SetColumnWidth(0, X(130), 1);
    buyTotals->SetColumnWidth(1, X(150), 1);
    sellTotals->SetColumnWidth(0, X(150), 1);
    sellTotals->SetColumnWidth(1, X(130), 1);
    buyTotals->SetItemAlign(0, 0, GridAlign::Centre);
    buyTotals->SetItemAlign(0, 1, GridAlign::Left);
    sellTotals->SetItemAlign(0, 0, GridAlign::Right);
    sellTotals->SetItemAlign(0, 1, GridAlign::Centre);
    buyTotals->SetColumnType(0, kQuantityColumnType);
    sellTotals->SetColumnType(1, kQuantityColumnType);

    m_pCaption = new QLabel(QString::fromLatin1(kCaptionText), this);
    m_pCaption->setObjectName(QStringLiteral("label1"));
    m_pCaption->setAlignment(Qt::AlignCenter);
    m_pCaption->setAutoFillBackground(true);
    m_pSeparator = new QLabel(this);
    m_pSeparator->setObjectName(QStringLiteral("label0"));
    m_pSeparator->setAutoFillBackground(true);
    // Touches all six grids, the caption and the separator without null tests, so it can run only
    // once everything above has been created.
    OnColoursChanged();
    PlaceDepthGrids(true);
    ApplyGridLines();
}

// Splits the client width into two halves around the separator. At a width of 600 the buy grid
// runs from 10 to 290, the sell grid from 310 to 590, and the two-pixel separator starts at 299.
void CMBO::LayoutGrids() {
    const int w = width(), h = height();
    const int half = w / 2;
    // The right edge is exclusive but the bottom edge is inclusive, so 19 to 34 gives a height of
    // 16. The lower limit of 1 keeps a very small window from producing a zero or negative size.
    const auto span = [](CGGrid* g, int left, int top, int right, int bottom) {
        g->setGeometry(left, top, std::max(1, right - left), std::max(1, bottom - top + 1));
    };
    span(Grid(kSummaryGrid), 15, 19, w - 10, 34);
    span(Grid(kAuctionGrid), 110, 36, w - 110, 51);
    const auto order = [&](CGGrid* g, int left, int right) {
        // Hiding the header moves the top down by 15 and shortens the grid by 15. Both cases end
        // at 150 (53 + 97 and 68 + 82), so the totals at 152 stay clear of the grid.
        const bool header = g->IsHeaderVisible();
        g->setGeometry(left, header ? 53 : 68, std::max(1, right - left), header ? 97 : 82);
    };
    order(Grid(kBuyGrid), 10, half - 10);
    order(Grid(kSellGrid), half + 10, w - 10);
    span(Grid(kBuyTotals), 100, 152, half - 10, 167);
    span(Grid(kSellTotals), half + 10, 152, w - 80, 167);
    m_pCaption->setGeometry(10, 2, std::max(1, w - 20), 16);
    m_pSeparator->setGeometry(half - 1, 53, 2, std::max(1, h - 5 - 53));
}

void CMBO::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    LayoutGrids();
}

// --- what the inquiry tells the window ---

void CMBO::SetToken(int32_t token) {
    // -1 means not yet set. The first token wins and later calls cannot move the window to another
    // contract, though they still publish.
    if (m_Key.token == -1) m_Key.token = token;
    Publish();
}

void CMBO::InitBookType(int16_t bookType) {
    if (m_Key.bookType == -1) m_Key.bookType = bookType;
    // Tested on the stored type rather than the argument, since a type set earlier is kept.
    if (m_Key.bookType != kAuctionBook)
        for (int c = 0; c < kAuctionColumns; ++c)
            DepthKit::SetCellTip(Grid(kAuctionGrid), c, QString());
}

void CMBO::InitAuctionNumber(int16_t auctionNumber) {
    if (m_Key.auctionNumber == -1) m_Key.auctionNumber = auctionNumber;
}

// DecodeMboRecord receives the address of m_bHostOrder, so the value given here is a starting
// point that decoding may change.
void CMBO::SetContract(ContractCriteria criteria, int hostOrder) {
    m_Criteria = criteria;
    m_bHostOrder = hostOrder;
}

void CMBO::ShowCaptionTime() {
    QByteArray now;
    // The caption is rebuilt from its fixed text on each call, so the times replace each other and
    // do not pile up.
    gHandler.FormatHostTime(0, now);
    m_pCaption->setText(QString::fromLatin1(kCaptionText) + QString::fromLatin1(now));
}

// Only stores the number. Prices already in the grids keep their old form until the next message
// writes them again.
void CMBO::SetPriceDecimals(int decimals) {
    m_nDecimals = decimals;
}

// --- intake ---

win::LRESULT CMBO::OnDataMessage(win::WPARAM wParam, win::LPARAM lParam) {
    // An empty result means there is nothing for this window to handle. Otherwise the bytes belong
    // to the local message and the handlers get only a view of them, so they must copy what they
    // keep.
    std::optional<DepthKit::HostMessage> message =
        DepthKit::TakeHostMessage(wParam, lParam, isVisible(), GetSafeHwnd());
    if (!message) return 0;
    std::vector<uint8_t>& m = message->bytes;
    bool taken = false;
    switch (message->header.transCode) {
    case TransCode::MarketByOrderReply:
    case TransCode::MarketByOrderBcast:
        taken = OnMboMessage(m);
        break;
    case TransCode::SecurityUpdate:
        taken = OnSecurityStatus(m);
        break;
    case kOpenStatusCode:
        taken = OnOpenStatus(m);
        break;
    case TransCode::AuctionStatusChange:
        taken = OnAuctionStatus(m);
        break;
    default:
        break;
    }
    // 1 tells the sender that a handler accepted the message; a refused message or an unknown code
    // gives 0.
    return taken ? 1 : 0;
}

bool CMBO::OnMboMessage(std::span<uint8_t> message) {
    // Decoding fills m_View and also gets the window's key. When it refuses the message, the grids
    // are left as they were.
    if (!DecodeMboRecord(message, &m_View, &m_bHostOrder, &m_Key)) return false;
    ShowSummary();
    // Takes a pointer to member so that one lambda can count either side of the shown rows.
    const auto count = [this](auto side) {
        return int(std::count_if(std::begin(m_View.shown), std::end(m_View.shown),
                                 [side](const MboBookRow& r) { return HoldsOrder(r.*side); }));
    };
    // Blanks the rows below the last order, because ShowOrderRow skips empty slots and would leave
    // an earlier order standing there. With three buy orders, rows 3 and 4 are cleared. Using the
    // count as a row number relies on the orders filling the rows from the top.
    const int buyCount = count(&MboBookRow::buy), sellCount = count(&MboBookRow::sell);
    for (int row = buyCount; row < 5; ++row)
        for (int c = 0; c < 5; ++c)
            Grid(kBuyGrid)->SetItemText(row, c, QString(), 1);
    for (int row = sellCount; row < 5; ++row)
        for (int c = 0; c < 5; ++c)
            Grid(kSellGrid)->SetItemText(row, c, QString(), 1);
    ShowBook();
    return true;
}

void CMBO::ShowBook() {
    // Ten indexes cover five rows of two sides; ShowOrderRow takes the even ones as sell and the
    // odd ones as buy.
    for (int index = 0; index < 10; ++index)
        ShowOrderRow(index);
    ShowTotals();
    Grid(kBuyGrid)->viewport()->update();
    Grid(kSellGrid)->viewport()->update();
}

bool CMBO::OnSecurityStatus(std::span<const uint8_t> m) {
    // The length is checked before the first field is read, here and in the two handlers below, so
    // a short message is refused and not read past its end.
    if (m.size() < MboLayout::kStatusLength) return false;
    if (int32_t(Wire::GetU32(m.data() + MboLayout::kStatusTokenAt)) != m_Key.token) return false;
    MboSummary& s = m_View.summary;
    // The place of the status in the message depends on the book type. An offset of 0 means there
    // is none to read, and the row is then just written again.
    if (const size_t at = MboStatusOffset(s.bookType)) {
        const int16_t status = Wire::GetI16(m.data() + at);
        // The cell is marked only when the status differs from the one held. ShowSummary writes
        // the letter but never sets this cell's pair, so it has to be done here.
        if (status != s.tradingStatus) {
            s.tradingStatus = status;
            SetPairOnly(Grid(kSummaryGrid), 4, kPairOpen);
            m_View.statusLetter = MboStatusLetter(status, m_View.statusLetter);
        }
    }
    ShowSummary();
    return true;
}

bool CMBO::OnOpenStatus(std::span<const uint8_t> m) {
    if (m.size() < MboLayout::kOpenLength) return false;
    if (int32_t(Wire::GetU32(m.data() + MboLayout::kOpenTokenAt)) != m_Key.token) return false;
    MboSummary& s = m_View.summary;
    // Nothing but the token is read from this message: its arrival alone sets the status to 2 and
    // the letter to O, for book types 1 to 4.
    if (s.bookType >= 1 && s.bookType <= 4) {
        s.tradingStatus = 2;
        m_View.statusLetter = 'O';
        SetPairOnly(Grid(kSummaryGrid), 4, kPairOpen);
    }
    ShowSummary();
    return true;
}

bool CMBO::OnAuctionStatus(std::span<const uint8_t> m) {
    if (m.size() < MboLayout::kAuctionLength) return false;
    // Matched by auction number, not by token. A message for another auction changes nothing but
    // still counts as handled.
    if (Wire::GetI16(m.data() + MboLayout::kAuctionNumberAt) == m_Key.auctionNumber) {
        m_View.summary.auctionStatus = char(m[MboLayout::kAuctionLetterAt]);
        SetPairOnly(Grid(kAuctionGrid), 1, kPairOpen);
        ShowSummary();
    }
    return true;
}

// Takes over results that were already decoded, so no lengths are checked here. Each kind of
// message has its own match: a book needs token, book type and auction number to agree, the two
// status messages the registered token, and an auction change the registered auction number.
win::LRESULT CMBO::OnRelayedData(const MboRelayShare& share) {
    switch (share.transCode) {
    case TransCode::MarketByOrderReply:
    case TransCode::MarketByOrderBcast:
        if (share.messageToken != m_Key.token || share.messageBookType != m_Key.bookType ||
            share.messageAuction != m_Key.auctionNumber)
            return 0;
        m_View.statusLetter = share.statusLetter;
        m_View.summary = share.summary;
        // The arrays are copied because the share is freed as soon as the message handler returns.
        std::copy(std::begin(share.incoming), std::end(share.incoming), m_View.incoming);
        std::copy(std::begin(share.shown), std::end(share.shown), m_View.shown);
        ShowSummary();
        ShowBook();
        return 1;
    case kOpenStatusCode:
        if (share.registeredToken != m_Key.token) return 0;
        // Only the status and its letter are taken over; the other summary fields stay as the last
        // book left them.
        m_View.summary.tradingStatus = share.summary.tradingStatus;
        m_View.statusLetter = share.statusLetter;
        SetPairOnly(Grid(kSummaryGrid), 4, kPairOpen);
        ShowSummary();
        return 1;
    case TransCode::SecurityUpdate:
        if (share.registeredToken != m_Key.token) return 0;
        if (share.summary.tradingStatus != m_View.summary.tradingStatus) {
            m_View.summary.tradingStatus = share.summary.tradingStatus;
            SetPairOnly(Grid(kSummaryGrid), 4, kPairOpen);
            m_View.statusLetter = share.statusLetter;
        }
        ShowSummary();
        return 1;
    case TransCode::AuctionStatusChange:
        if (share.registeredAuction == m_Key.auctionNumber) {
            m_View.summary.auctionStatus = share.summary.auctionStatus;
            SetPairOnly(Grid(kAuctionGrid), 1, kPairOpen);
            ShowSummary();
        }
        return 1;
    default:
        return 1;
    }
}

// --- cells ---

void CMBO::SetPairOnly(CGGrid* grid, int column, int pair) {
    // Changes the colours of a cell in row 0 and leaves its text alone; it serves the status
    // cells, whose text ShowSummary writes.
    grid->SetItemTextColorIndex(0, column, pair);
    grid->SetItemBkColorIndex(0, column, pair);
}

// Overwrites the old text, so a pair that depends on the change must be worked out before the
// call, as ShowOrderRow does.
void CMBO::SetCell(CGGrid* grid, int row, int column, const QString& text, int pair) {
    grid->SetItemTextColorIndex(row, column, pair);
    grid->SetItemBkColorIndex(row, column, pair);
    grid->SetItemText(row, column, text, 1);
}

QString CMBO::PriceText(int32_t price) const {
    QByteArray format;
    // Builds a printf format for the current number of decimals and then applies it to one double,
    // so the format must hold exactly one floating-point conversion.
    BuildFloatFormat(format, -1, m_nDecimals, 1);
    return QString::asprintf(format.constData(), price * kPriceUnit);
}

void CMBO::ShowSummary() {
    const MboSummary& s = m_View.summary;
    CGGrid* g = Grid(kSummaryGrid);
    const auto directed = [](CGGrid* grid, int column, const QString& text) {
        grid->SetItemTextColorIndex(0, column,
                                    DepthKit::ChangePair(grid->GetItemText(0, column), text));
        grid->SetItemBkColorIndex(0, column,
                                  DepthKit::ChangePair(grid->GetItemText(0, column), text));
        // Written last, because both ChangePair calls above need the previous text still in the
        // cell.
        grid->SetItemText(0, column, text, 1);
    };
    if (m_View.statusLetter == ' ') DepthKit::SetCellTip(g, 4, QString());
    const QString letter(QLatin1Char(m_View.statusLetter));
    if (g->GetItemText(0, 4) != letter) g->SetItemText(0, 4, letter, 1);
    directed(g, 5, QString::number(s.totalTradedQuantity));
    directed(g, 6, PriceText(s.highPrice));
    directed(g, 7, PriceText(s.lowPrice));
    directed(g, 8, PriceText(s.lastTradedPrice));
    directed(g, 9, PriceText(s.averageTradePrice));
    // A zero character would put a null into the cell text, so it is replaced by a blank; the
    // auction status below is treated the same way.
    g->SetItemText(0, 10, QString(QLatin1Char(s.netChangeIndicator ? s.netChangeIndicator : ' ')),
                   1);
    // The change is held in hundredths of a percent: 125 shows as 1.25.
    directed(g, 11, QString::asprintf("%.2f", s.percentChange * 0.01));
    QByteArray book;
    gHandler.BookTypeToShortText(s.bookType, book);
    g->SetItemText(0, 0, QString::fromLatin1(book), 1);
    g->SetItemText(0, 1, MBOLatin(s.instrument), 1);
    g->SetItemText(0, 2, MBOLatin(s.symbol), 1);
    // The series XX is shown as two blanks.
    g->SetItemText(0, 3,
                   std::strcmp(s.series, "XX") == 0 ? QStringLiteral("  ") : MBOLatin(s.series), 1);

    if (m_Key.bookType != kAuctionBook) return;
    CGGrid* a = Grid(kAuctionGrid);
    a->SetItemText(0, 0, QString::number(s.auctionNumber), 1);
    const QString status(QLatin1Char(s.auctionStatus ? s.auctionStatus : ' '));
    const QString oldStatus = a->GetItemText(0, 1);
    // Marks only the step from the initial blank to a first status. Changes announced by an
    // auction status message are marked in OnAuctionStatus and OnRelayedData.
    if (oldStatus == QLatin1String(" ") && oldStatus != status) SetPairOnly(a, 1, kPairOpen);
    a->SetItemText(0, 1, status, 1);
    a->SetItemText(0, 2, s.initiatorSide == 'B' ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                   1);
    // A zero price is a marker, so it gets fixed text and a fixed pair instead of a comparison
    // with the previous figure.
    if (s.initiatorPrice == 0)
        SetCell(a, 0, 3, QStringLiteral("ATA"), kPairOpen);
    else
        directed(a, 3, PriceText(s.initiatorPrice));
    directed(a, 4, QString::number(s.initiatorQuantity));
    directed(a, 5, PriceText(s.auctionPrice));
    directed(a, 6, PriceText(s.averageTradePrice));
    directed(a, 7, QString::number(s.auctionQuantity));
}

void CMBO::ShowOrderRow(int index) {
    // Index 0 is the sell order of row 0, index 1 the buy order of row 0, and index 7 the buy
    // order of row 3.
    const int row = index / 2;
    const bool sell = index % 2 == 0;
    const MboOrderSlot& slot = sell ? m_View.shown[row].sell : m_View.shown[row].buy;
    // An empty slot leaves its row untouched; OnMboMessage blanks such rows beforehand.
    if (slot.trader == 0 || slot.side == 0) return;
    CGGrid* g = Grid(sell ? kSellGrid : kBuyGrid);
    const int priceColumn = sell ? 0 : 4, fillColumn = sell ? 1 : 3, quantityColumn = 2,
              termsColumn = sell ? 3 : 1, traderColumn = sell ? 4 : 0;
    if (slot.price == kAtTheOpen) {
        SetCell(g, row, priceColumn, QStringLiteral("ATO"), kPairOpen);
    } else if (slot.price == kAtTheAuction) {
        SetCell(g, row, priceColumn, QStringLiteral("ATA"), kPairOpen);
    } else {
        QByteArray text;
        gHandler.FormatPriceInt(slot.price, text, m_nDecimals, 1);
        // Compares with the price still in the cell, so it must come before SetCell. A sell price
        // going from 64.50 to 64.25 compares as a fall and ends up in the rise colour.
        int pair =
            DepthKit::ChangePair(g->GetItemText(row, priceColumn), QString::fromLatin1(text));
        // On the sell side a lower price is the better one.
        if (sell && pair != kPairNormal) pair = pair == kPairRise ? kPairFall : kPairRise;
        SetCell(g, row, priceColumn, QString::fromLatin1(text), pair);
    }
    // The minimum fill is a quantity, shown as the order quantity is; an order without the
    // term has none.
    QByteArray fill;
    // Without the MF term the text stays empty and is still written, which removes the figure of
    // an order shown there before.
    if (std::strcmp(slot.terms, "MF") == 0) gHandler.FormatQuantity(slot.minimumFill, fill);
    g->SetItemText(row, fillColumn, QString::fromLatin1(fill), 1);
    QByteArray quantity;
    gHandler.FormatQuantity(slot.quantity, quantity);
    g->SetItemText(row, quantityColumn, QString::fromLatin1(quantity), 1);
    g->SetItemText(row, termsColumn, MBOLatin(slot.terms), 1);
    // The trader column carries a mark in the first row only: a star when the trader value is 1,
    // otherwise blanks that wipe an earlier star.
    if (row == 0) {
        const MboOrderSlot& first = sell ? m_View.shown[0].sell : m_View.shown[0].buy;
        g->SetItemText(0, traderColumn,
                       first.trader == 1 ? QStringLiteral("*    ") : QStringLiteral("     "), 1);
    }
}

void CMBO::ShowTotals() {
    const auto total = [](CGGrid* g, int column, double value) {
        // Whole numbers padded to twelve characters: 2500 gets eight leading blanks. The old and
        // new texts therefore have the same form when they are compared.
        const QString text = QString::asprintf("%12.0f", value);
        const int pair = DepthKit::ChangePair(g->GetItemText(0, column), text);
        g->SetItemTextColorIndex(0, column, pair);
        g->SetItemBkColorIndex(0, column, pair);
        g->SetItemText(0, column, text, 1);
    };
    total(Grid(kBuyTotals), 0, m_View.summary.totalBuyQuantity);
    total(Grid(kSellTotals), 1, m_View.summary.totalSellQuantity);
    Grid(kBuyTotals)->SetItemText(0, 1, QStringLiteral("Total Buy"), 1);
    Grid(kSellTotals)->SetItemText(0, 0, QStringLiteral("Total Sell"), 1);
}

// --- timer, colours, painting ---

void CMBO::OnTimer() {
    // Loops from the first to the last grid id, here and in the two methods below, so the ids have
    // to stay consecutive.
    for (int id = kSummaryGrid; id <= kSellTotals; ++id)
        Grid(id)->AgeHighlights();
}

void CMBO::OnColoursChanged() {
    for (int id = kSummaryGrid; id <= kSellTotals; ++id) {
        CGGrid* g = Grid(id);
        g->SetTextColor(kNormalText);
        g->SetBkColor(kMBONormalBack);
        g->SetColorPair(kNormalText, kMBONormalBack, 0);
    }
    for (const int id : {kBuyGrid, kSellGrid}) {
        Grid(id)->SetSelRowBkColor(kMBOSelectedBack);
        Grid(id)->SetSelRowTextColor(kSelectedText);
    }
    // Applies the user's current choice again, so that a change of colours does not switch
    // highlighting back on.
    ApplyHighlight(m_bHighlight != 0);
    QPalette caption = m_pCaption->palette();
    caption.setColor(QPalette::Window, win::ToQColor(kMBONormalBack));
    caption.setColor(QPalette::WindowText, win::ToQColor(kNormalText));
    m_pCaption->setPalette(caption);
    QPalette separator = m_pSeparator->palette();
    separator.setColor(QPalette::Window, win::ToQColor(kNormalText));
    m_pSeparator->setPalette(separator);
    update();
}

// Cells store the index of a colour pair, not colours, so redefining the pairs recolours every
// grid without touching a cell. While highlighting is on, kPairOpen has the same colours as a
// normal cell.
void CMBO::ApplyHighlight(bool on) {
    for (int id = kSummaryGrid; id <= kSellTotals; ++id) {
        CGGrid* g = Grid(id);
        g->SetColorPair(kNormalText, kMBONormalBack, kPairNormal);
        if (on) {
            g->SetColorPair(kFallText, kFallBack, kPairFall);
            g->SetColorPair(kRiseText, kRiseBack, kPairRise);
            g->SetColorPair(kNormalText, kMBONormalBack, kPairOpen);
        } else {
            // With highlighting off, pairs 1 to 3 lose their direction: marked cells become black
            // on white in the summary and auction grids and look normal in the other four.
            const bool top = id == kSummaryGrid || id == kAuctionGrid;
            for (int pair = 1; pair <= 3; ++pair)
                g->SetColorPair(top ? kMBOBlack : kNormalText, top ? kMBOWhite : kMBONormalBack,
                                pair);
        }
        g->viewport()->update();
    }
}

void CMBO::paintEvent(QPaintEvent*) {
    // Fills only the window's own background, which shows between the grids and labels; those are
    // child widgets and paint themselves.
    QPainter painter(this);
    painter.fillRect(rect(), win::ToQColor(kMBONormalBack));
}
