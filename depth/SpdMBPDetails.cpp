/*
 * Shows the five best buy and sell levels of a spread of two contracts, with its totals and day
 * prices, and opens spread orders from them. The inquiry sets the legs and the first view, then
 * ShowView writes the labels; after that OnMarketData replaces m_View with each reply or broadcast
 * whose tokens match m_Legs, and RedrawAll brings it to the screen. Grid clicks and order requests
 * meet in OpenOrderFromSelection, which reads price and quantity from the grid cells and not from
 * m_View. The report is likewise made from the label and grid texts, so it prints what was last
 * displayed.
 */
#include "depth/SpdMBPDetails.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "localdb/LocalDB.h"
#include "orders/OrderLauncher.h"
#include "orders/PresetCodes.h"
#include "platform/win/Color.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSpdMBPDetailsGridOptions = 0x55220;
constexpr int kSpdMBPDetailsGridFontSlot = 2;
constexpr int kRowHeight = 14;
constexpr int kSpdMBPDetailsEscape = 27;
// An instrument whose id is below this counts as cash in OpenOrderFromSelection, which changes how
// the order quantity is added up.
constexpr int16_t kSpdMBPDetailsFirstFutureId = 201;
// Price differences arrive as whole numbers of this unit: 12500000 stands for 1.25.
constexpr double kSpdMBPDetailsPriceUnit = 1e-7;
constexpr uint8_t kSpdMBPDetailsStackLevel = 20;
// The default colours: window back, label text, grid back, grid text.
constexpr win::COLORREF kDefaultColours[4] = {win::RGB(0, 0, 100), win::RGB(255, 255, 255),
                                              win::RGB(205, 255, 255), win::RGB(0, 0, 0)};
constexpr const char* kBroadcastError = "Error in receiving broadcast";
constexpr const char* kReplyError = "Error in receiving response from host. Please try again.";
constexpr const char* kPriceDiff = "PRICE DIFF";
constexpr const char* kDayTitles[4] = {"Open PD", "Low PD", "High PD", "LTPD"};
// The grids' columns: the buy side's orders, quantity and price difference, the sell side's the
// other way round.
constexpr const char* kSpdMBPDetailsBuyTitles[3] = {"No of Buy Orders", "Total Buy Qty",
                                                    "Buy Price Diff"};
constexpr const char* kSpdMBPDetailsSellTitles[3] = {"Sell Price Diff", "Total Sell Qty",
                                                     "No of Sell Orders"};

// Places of the labels: left, right (scaled unless fixed), top, bottom, centred.
struct Place {
    int slot;
    // Kept as doubles because places may lie on half units. They are cut to whole pixels after
    // scaling: at a factor of 1, 455.5 to 505.5 becomes 455 to 505, a label 50 wide.
    double left, right;
    int top, bottom;
    bool centred;
    bool scaled;
};
// The slot is the index into m_Labels, and the order of the rows has no effect on it.
// CreateControls shows only the labels placed here; a slot without a row stays hidden.
constexpr Place kPlaces[] = {
    {13, 0, 75, 10, 25, false, true},
    {14, 80, 130, 10, 25, false, true},
    {22, 145, 240, 10, 25, false, true},
    {23, 250, 345, 10, 25, false, true},
    {24, 355, 450, 10, 25, false, true},
    {25, 460, 560, 10, 23, false, true},
    {26, 570, 670, 10, 23, false, true},
    {0, 2, 14, 42, 55, true, true},
    {1, 20, 90, 42, 55, true, true},
    {2, 91, 161, 42, 55, true, true},
    {3, 162, 232, 42, 55, true, true},
    {4, 233, 303, 42, 55, true, true},
    {5, 304, 320, 42, 55, true, true},
    {20, 319, 351, 42, 55, true, true},
    {6, 339, 409, 42, 55, true, true},
    {7, 410, 480, 42, 55, true, true},
    {8, 481, 551, 42, 55, true, true},
    {9, 552, 622, 42, 55, true, true},
    {10, 623, 639, 42, 55, true, true},
    {11, 2, 320, 58, 71, true, true},
    {12, 455.5, 505.5, 58, 71, true, true},
    {19, 2, 308, 106, 119, true, true},
    // The totals scale with the grids they stand under.
    {15, 160, 220, 150, 220, true, true},
    {16, 500, 570, 150, 220, true, true},
    {17, 230, 300, 150, 220, false, true},
    {18, 570, 630, 150, 220, false, true},
};
// The slot is written as text and read with atoi. The figures are samples that hold the place
// until the first Refresh writes the real ones.
constexpr const char* kStartTexts[][2] = {
    {"13", "Spd MBP as of"}, {"11", "BUY"},
    {"12", "SELL"},          {"15", "Total Buy:"},
    {"16", "Total Sell:"},   {"22", "Open PD  10.00"},
    {"23", "Low PD  5.00"},  {"24", "High PD  16.00"},
    {"25", "LTPD  10.00"},   {"26", "TTQ  999999999"},
};
// The position in this table is the label slot, 0 to 10. ShowLegs relies on the same order: leg 1
// fills slots 1 to 5 and leg 2 slots 6 to 10.
constexpr const char* kTips[] = {"Market type",       "Leg1 Instrument",   "Leg1 Symbol",
                                 "Leg1 Expiry date",  "Leg1 strike price", "Leg1 option type",
                                 "Leg2 Instrument",   "Leg2 Symbol",       "Leg2 Expiry date",
                                 "Leg2 strike price", "Leg2 option type"};

void SpdMBPDetailsOpenWithLauncher(const OrderPreset& preset) {
    GetOrderLauncher()->OpenOrderWindow(preset);
}

QString SpdMBPDetailsLatin(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

// The number of decimals only shapes the text; the scale is the same for every symbol. With the
// format built for two decimals, a value of 12500000 is printed from 1.25.
QString PriceDifference(int32_t value, int decimals) {
    QByteArray format;
    BuildFloatFormat(format, -1, decimals, 1);
    return QString::asprintf(format.constData(), double(float(value * kSpdMBPDetailsPriceUnit)));
}

QString ColourName(win::COLORREF c) {
    return win::ToQColor(c).name();
}

} // namespace

// Orders from every window of this class leave through this one function. Replacing it redirects
// them all, without the launcher being called.
std::function<void(const OrderPreset&)> CSpdMBPDetails::s_fnOpenOrder =
    SpdMBPDetailsOpenWithLauncher;

const ViewClass CSpdMBPDetails::kClass{
    "CSpdMBPDetails", [] { return static_cast<CMDIChildView*>(new win::Final<CSpdMBPDetails>); }};

// The controls are made here and not on first show, so the other methods use m_pBuy, m_pSell and
// the labels without testing for null.
CSpdMBPDetails::CSpdMBPDetails() {
    m_nWindowKind = kWndSpdMBPDetails;
    CreateHandle();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnMarketData(w, l); });
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) {
        return win::LRESULT(ShowView(int(w), reinterpret_cast<const void*>(l)));
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });
    // Commands sent as messages take the same path as those chosen in the context menu.
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        DoCommand(int(win::LOWORD(w)));
        return win::LRESULT(0);
    });
    CreateControls();
}

// --- creation ---

void CSpdMBPDetails::CreateControls() {
    const float xf = gApp.m_fXFactor;
    // All labels start hidden and belong to the view, which deletes them as its children. The loop
    // over the places then shows those that have one.
    for (QLabel*& label : m_Labels) {
        label = new QLabel(this);
        label->hide();
    }
    for (const Place& p : kPlaces) {
        QLabel* label = m_Labels[size_t(p.slot)];
        const double scale = p.scaled ? xf : 1.0;
        const int left = int(p.left * scale), right = int(p.right * scale);
        // The width is kept at 1 or more, so a small scale factor cannot give an empty label.
        label->setGeometry(left, p.top, std::max(1, right - left), p.bottom - p.top);
        label->setAlignment(p.centred ? Qt::AlignHCenter | Qt::AlignTop
                                      : Qt::AlignLeft | Qt::AlignTop);
        label->show();
    }
    for (const auto& start : kStartTexts)
        m_Labels[size_t(atoi(start[0]))]->setText(QString::fromLatin1(start[1]));
    for (int slot = 0; slot < int(std::size(kTips)); ++slot)
        m_Labels[size_t(slot)]->setToolTip(QString::fromLatin1(kTips[slot]));
    m_Labels[kTimeLabel]->setToolTip(QStringLiteral("Time when the data was received"));
    m_Labels[kTotalBuy]->setToolTip(QStringLiteral("Total quantity for the best buys"));
    m_Labels[kTotalSell]->setToolTip(QStringLiteral("Total quantity for the best sells"));
    m_Labels[kLeg2MarketType]->setToolTip(QStringLiteral("Leg2 Market type"));

    // At a factor of 1 a column is 107 wide, the buy grid runs from 1 to 320 and the sell grid
    // from 320 to 638, so that the two meet without a gap.
    const int column = int(106 * xf) + 1;
    const auto make = [&](int id, int left, int right, const char* const(&titles)[3]) {
        GridCreateParams p;
        // The 70 units of height are exactly five rows of kRowHeight (5 x 14). The heading is not
        // in this sum and is added to the geometry below, once the grid can tell its height.
        p.rect = QRect(left, 76, std::max(1, right - left), 146 - 76);
        p.parent = this;
        p.id = uint32_t(id);
        p.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_BORDER | ctrl::WS_TABSTOP;
        p.rows = 5;
        p.columns = 3;
        p.font = gApp.m_pFonts[kSpdMBPDetailsGridFontSlot].get();
        p.options = kSpdMBPDetailsGridOptions;
        auto* grid = new win::Final<CGGrid>(p);
        grid->setObjectName(QString::number(id));
        // Headed by its columns, the five levels below the heading.
        grid->ShowHeader(1);
        for (int c = 0; c < 3; ++c) {
            grid->SetColumnTitle(c, QString::fromLatin1(titles[c]));
            grid->SetColumnWidth(c, column, 1);
        }
        grid->setGeometry(p.rect.adjusted(0, 0, 0, grid->GetHeaderHeight()));
        for (int row = 0; row < 5; ++row) {
            grid->SetRowHeight(row, kRowHeight);
            for (int c = 0; c < 3; ++c)
                grid->SetItemAlign(row, c, GridAlign::Centre);
        }
        return grid;
    };
    m_pBuy = make(kBuyGrid, 1, int(319 * xf) + 1, kSpdMBPDetailsBuyTitles);
    m_pSell = make(kSellGrid, int(319 * xf) + 1, int(638 * xf), kSpdMBPDetailsSellTitles);
    // What stands over and under the levels moves down by the heading.
    for (int slot = kTotalBuyTitle; slot <= kStatusLabel; ++slot)
        m_Labels[size_t(slot)]->move(m_Labels[size_t(slot)]->pos() +
                                     QPoint(0, m_pBuy->GetHeaderHeight()));
    // Must come last, since it colours both grids and all labels.
    OnColoursChanged();
}

// A stored scheme counts as set when at least one of its colours is not 0. If all are 0 the
// defaults are used; if one is set, a 0 among the others is taken as real black. Colours missing
// at the end of a short scheme come from the defaults.
void CSpdMBPDetails::OnColoursChanged() {
    const CColourBlock::Colours scheme =
        gApp.m_InitialColourRecords.Get(kWndSpdMBPDetails, 0, int(m_Colours.size()));
    const bool set = std::any_of(scheme.begin(), scheme.end(), [](auto c) { return c != 0; });
    for (size_t i = 0; i < m_Colours.size(); ++i)
        m_Colours[i] = set && i < scheme.size() ? win::COLORREF(scheme[i]) : kDefaultColours[i];
    for (CGGrid* g : {m_pBuy, m_pSell}) {
        // The four colours are, by index, window back, label text, grid back and grid text, in the
        // order of kDefaultColours.
        g->SetTextColor(m_Colours[3]);
        g->SetBkColor(m_Colours[2]);
        g->SetColorPair(m_Colours[3], m_Colours[2], 0);
        g->viewport()->update();
    }
    // The labels are transparent so that the back colour painted by paintEvent shows through them.
    const QString style = QStringLiteral("QLabel { color: %1; background: transparent; }")
                              .arg(ColourName(m_Colours[1]));
    for (QLabel* label : m_Labels)
        label->setStyleSheet(style);
    update();
}

void CSpdMBPDetails::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), win::ToQColor(m_Colours[0]));
}

// --- what the inquiry tells the window ---

void CSpdMBPDetails::SetLegs(const ContractCriteria legs[2]) {
    // Has to be called before market data is expected: OnMarketData drops whatever does not match
    // these legs. The leg labels change only at the next ShowView.
    m_Legs[0] = legs[0];
    m_Legs[1] = legs[1];
}

void CSpdMBPDetails::ClearSpreadMbp() {
    // Only the stored view is emptied; the grids keep their text until the next Refresh.
    m_View = SpreadMbpView{};
}

void CSpdMBPDetails::SetSpreadMbp(const SpreadMbpView& view) {
    m_View = view;
}

// A flag other than 0 puts the window in the error state that Refresh shows; a null text then
// gives an empty message. Flag 0 drops the text, whatever was passed. Nothing is redrawn here.
void CSpdMBPDetails::SetStatusMessage(const char* text, int flag) {
    m_nStatusFlag = flag;
    m_strStatus = flag && text ? QByteArray(text).left(kStatusLimit) : QByteArray();
}

// --- intake ---

win::LRESULT CSpdMBPDetails::OnMarketData(win::WPARAM wParam, win::LPARAM lParam) {
    const DepthKit::PooledBlock block(lParam);
    const uint8_t* data = block.Data();
    if (!data) return 0;
    // The low byte of wParam is the market and its high word the message length: 0x01F4 in the
    // high word means 500 bytes. A hidden window takes no data, so it shows what it last held
    // until a message arrives after it is shown again.
    if (!isVisible() || int(wParam & 0xFF) != kMarketCD) return 0;
    const size_t length = win::HIWORD(static_cast<uint32_t>(wParam));
    if (length < sizeof(MessageHeader)) return 0;
    MessageHeader header{};
    // The header is copied out because the block is plain bytes with no promise of alignment. Its
    // code and error are read as they stand, before the conversion below.
    std::memcpy(&header, data, sizeof header);
    const bool broadcast = header.transCode == TransCode::SpreadMbpBcast;
    if (!broadcast && header.transCode != TransCode::SpreadMarketByPriceReply) return 0;
    if (header.errorCode != 0) {
        // An error leaves m_View alone: the levels last received stay in the grids while the
        // message takes the place of the totals.
        SetStatusMessage(broadcast ? kBroadcastError : kReplyError, 1);
        RedrawAll();
        return 1;
    }
    // The numbers are converted on a copy; only a message the conversion accepts is read.
    std::vector<uint8_t> m(data, data + length);
    if (!SwapSpreadMbpRecord(m)) return 0;
    SpreadMbpMessage message{};
    std::memcpy(&message, m.data(), sizeof message);
    SpreadMbpView view{};
    BuildSpreadMbpView(message, &view, !broadcast);
    // Broadcasts for other spreads come here too. The test is made on a local view, so a message
    // that does not match leaves both the stored view and any error text as they were.
    if (!SpreadTokensMatch(view, m_Legs)) return 0;
    m_View = view;
    if (broadcast) m_View.value12 = 0;
    // Ends an earlier error state; it must come before the redraw, or Refresh would still hide the
    // totals.
    SetStatusMessage(nullptr, 0);
    RedrawAll();
    return 1;
}

void CSpdMBPDetails::RedrawAll() {
    Refresh();
    // The grids paint their cells only when asked to.
    m_pBuy->viewport()->update();
    m_pSell->viewport()->update();
    if (CMDIChild* frame = GetFrame()) frame->update();
    update();
}

// --- display ---

void CSpdMBPDetails::Refresh() {
    // The window is in one of two states: the status text alone, or the four total labels. The
    // loops need the slots from kTotalBuyTitle to kTotalSell to follow one another without a gap.
    if (m_nStatusFlag) {
        for (int slot = kTotalBuyTitle; slot <= kTotalSell; ++slot)
            m_Labels[size_t(slot)]->hide();
        m_Labels[kStatusLabel]->setText(SpdMBPDetailsLatin(m_strStatus));
        m_Labels[kStatusLabel]->show();
    } else {
        m_Labels[kTotalBuy]->setText(QString::asprintf("%.0f", m_View.totalBuyQuantity));
        m_Labels[kTotalSell]->setText(QString::asprintf("%.0f", m_View.totalSellQuantity));
        m_strStatus.clear();
        m_Labels[kStatusLabel]->clear();
        m_Labels[kStatusLabel]->hide();
        for (int slot = kTotalBuyTitle; slot <= kTotalSell; ++slot)
            m_Labels[size_t(slot)]->show();
    }
    QByteArray now;
    // The time is written in both states, so an error also moves it on.
    gHandler.FormatHostTime(0, now);
    m_Labels[kTimeLabel]->setText(SpdMBPDetailsLatin(now));
    ShowDepthAndPrices();
}

void CSpdMBPDetails::ShowDepthAndPrices() {
    // The decimals of leg 1's symbol serve for all price differences of the spread, those of the
    // day included.
    const int decimals = gHandler.GetSymbolDecimals(FieldText(m_Legs[0].symbol));
    const auto fill = [&](CGGrid* grid, const SpreadMbpViewLevel* levels, bool sell) {
        int row = 0;
        for (int i = 0; i < 5; ++i) {
            const SpreadMbpViewLevel& l = levels[i];
            // Empty levels are left out and the later ones move up: with levels 0, 1 and 3 filled,
            // the grid shows them in rows 0, 1 and 2. A row number is therefore not always a level
            // number. A price difference of 0 is still shown when the level has orders or a
            // quantity.
            if (l.orders == 0 && l.quantity == 0 && l.priceDifference == 0) continue;
            const QString texts[3] = {QString::number(l.orders), QString::number(l.quantity),
                                      PriceDifference(l.priceDifference, decimals)};
            // The sell side is mirrored: orders go to column 2, quantity stays in column 1 and the
            // price goes to column 0, so that the prices of both sides stand next to each other.
            for (int c = 0; c < 3; ++c)
                grid->SetItemText(row, sell ? 2 - c : c, texts[c], 1);
            ++row;
        }
        // The rows left over are blanked, or levels of an earlier message would remain below a
        // shorter book.
        for (; row < 5; ++row)
            for (int c = 0; c < 3; ++c)
                grid->SetItemText(row, c, QString(), 1);
    };
    fill(m_pBuy, m_View.buy, false);
    fill(m_pSell, m_View.sell, true);
    // The view keeps open, high, low, last; the labels read open, low, high, last.
    const int32_t day[4] = {m_View.priceDifferences[0], m_View.priceDifferences[2],
                            m_View.priceDifferences[1], m_View.priceDifferences[3]};
    // The four day labels must have consecutive slots from kOpenLabel, in the order of kDayTitles.
    for (int i = 0; i < 4; ++i)
        m_Labels[size_t(kOpenLabel + i)]->setText(QString::fromLatin1(kDayTitles[i]) +
                                                  QStringLiteral("   ") +
                                                  PriceDifference(day[i], decimals));
    m_Labels[kTradedLabel]->setText(QStringLiteral("TTQ  ") + QString::number(m_View.value16));
}

void CSpdMBPDetails::ShowLegs() {
    // Also shows a label again that an earlier contract had hidden, so the window can change from
    // a leg without a strike to one that has it.
    const auto set = [this](int slot, QByteArrayView text, bool hidden = false) {
        QLabel* label = m_Labels[size_t(slot)];
        // A hidden label keeps no text: the print takes every label's text.
        label->setText(hidden ? QString() : SpdMBPDetailsLatin(text));
        label->setVisible(!hidden);
    };
    for (int leg = 0; leg < 2; ++leg) {
        const ContractCriteria& c = m_Legs[leg];
        // Leg 1 starts at slot 1 and leg 2 at slot 6. The market types stand apart from these
        // runs, in slot 0 and kLeg2MarketType.
        const int first = leg == 0 ? 1 : 6;
        set(leg == 0 ? 0 : kLeg2MarketType, FieldText(c.marketType));
        set(first, FieldText(c.instrumentName));
        set(first + 1, FieldText(c.symbol));
        set(first + 2, FieldText(c.expiry));
        set(first + 3, FieldText(c.strike), FieldText(c.strike) == "-1");
        set(first + 4, FieldText(c.optionType), FieldText(c.optionType) == "XX");
    }
}

// --- orders ---

void CSpdMBPDetails::OpenOrderFromSelection(int side, int click) {
    // Fills a spread order from one grid and hands it to s_fnOpenOrder. A return before that point
    // opens nothing and tells the caller nothing.
    OrderPreset p{};
    p.side = int16_t(side);
    p.operation = PresetOp::kSpreadOrder;
    p.source = kSpreadSource;
    p.origin = click;
    SetFieldText(p.bookType, FieldText(m_Legs[0].marketType));
    CopyFieldText(p.instrument, m_Legs[0].instrumentName);
    CopyFieldText(p.symbol, m_Legs[0].symbol);
    CopyFieldText(p.expiry, m_Legs[0].expiry);
    CopyFieldText(p.leg2Instrument, m_Legs[1].instrumentName);
    CopyFieldText(p.leg2Symbol, m_Legs[1].symbol);
    CopyFieldText(p.leg2Expiry, m_Legs[1].expiry);
    // The click flag serves for one call only. It is cleared before any return, so that a later
    // request made without a click does not use the row of an old one.
    const bool clicked = m_bClickOpensOrder;
    m_bClickOpensOrder = false;
    // An order trades against the other side: a sell takes its price and quantity from the buy
    // grid, a buy from the sell grid. The price is in column 2 of the first and column 0 of the
    // second.
    CGGrid* grid = side == PresetSide::kSell ? m_pBuy : m_pSell;
    const int priceColumn = side == PresetSide::kSell ? 2 : 0;
    // Without a click the best level, row 0, is used.
    const int row = clicked ? grid->GetCurRow() : 0;
    if (row < 0 || row >= int(grid->GetRowCount())) return;
    QString price = grid->GetItemText(row, priceColumn);
    while (price.startsWith(QLatin1Char(' ')))
        price.remove(0, 1);
    InstrumentName name{};
    // Copying one byte less than the field holds keeps the final zero of the zeroed struct.
    std::strncpy(name.name, m_Legs[0].instrumentName, sizeof name.name - 1);
    InstrumentRecord instrument{};
    const bool cash = gLocalDB->GetInstrumentInfo(name, &instrument) == 0 &&
                      instrument.instrumentId < kSpdMBPDetailsFirstFutureId;
    int64_t quantity = 0;
    // For a cash instrument only the chosen row counts; otherwise all rows from the best down to
    // it are added. With quantities 100, 200 and 50 and row 2 clicked, cash gives 50 and a future
    // 350. If the instrument is not found, the rows are added up as for a future.
    for (int r = cash ? row : 0; r <= row; ++r) {
        int32_t q = 0;
        grid->GetItemLong(r, 1, q);
        quantity += q;
    }
    // An order is never proposed with quantity 0; an empty book gives 1.
    if (quantity == 0) quantity = 1;
    // A click on a blank row opens no order. A request without a click goes on, with the words of
    // kPriceDiff in place of a price.
    if (clicked && price.isEmpty()) return;
    if (price.isEmpty()) price = QString::fromLatin1(kPriceDiff);
    SetFieldText(p.quantity, QByteArray::number(qlonglong(quantity)));
    SetFieldText(p.price, price.toLatin1());
    s_fnOpenOrder(p);
}

// The preset passed in supplies only the side and origin and is not filled. The order goes out
// through s_fnOpenOrder, and the answer is 1 even when no order was opened.
int CSpdMBPDetails::GetOrderDefaults(OrderPreset* preset) {
    if (!preset) return 0;
    OpenOrderFromSelection(preset->side, preset->origin);
    return 1;
}

// --- grids, mouse and menu ---

win::LRESULT CSpdMBPDetails::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    CMDIChild* frame = GetFrame();
    const auto focusKeep = [frame] {
        if (frame) frame->SetFocusMode(kFocusKeep);
    };
    CGGrid* grid = Grid(id);
    // A notification whose id is neither grid's: Escape closes the window, anything else clears
    // the selection on both sides.
    if (!grid) {
        if (code == kSpdMBPDetailsEscape) {
            CloseView();
        } else {
            focusKeep();
            DepthKit::ClearSelection(m_pBuy);
            DepthKit::ClearSelection(m_pSell);
        }
        return 1;
    }
    // At most one side keeps a selection, so a click on one grid clears the other.
    CGGrid* other = grid == m_pBuy ? m_pSell : m_pBuy;
    switch (code) {
    case GridNotify::LButtonDown:
    case GridNotify::LDblClk:
        SetPresetSourceFlag(0);
        focusKeep();
        DepthKit::ClearSelection(other);
        grid->setFocus();
        // The row is selected and the click flag set before the order is opened, because
        // OpenOrderFromSelection asks the grid for its current row.
        if (nm->row >= 0) grid->SelectRow(nm->row);
        m_bClickOpensOrder = true;
        if (grid == m_pBuy)
            OpenOrderFromSelection(PresetSide::kSell, PresetSide::kSpreadSell);
        else
            OpenOrderFromSelection(PresetSide::kBuy, PresetSide::kSpreadBuy);
        return 1;
    case GridNotify::RButtonDown:
        DepthKit::TakeKeysForMenu(frame, grid);
        ShowContextMenu();
        DepthKit::ClearSelection(other);
        return 1;
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        if (key == win::VK_ESCAPE) {
            CloseView();
            return 1;
        }
        return key == win::VK_UP || key == win::VK_DOWN ? 0 : 1;
    }
    default:
        return 1;
    }
}

std::unique_ptr<QMenu> CSpdMBPDetails::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    DepthKit::AddCommand(*menu, kSystemConfiguration, QStringLiteral("System Config&uration"));
    const CPrintView* view = CPrintView::GetPrintView();
    // The menu is built anew each time it opens, so Print reflects whether a print is running at
    // that moment. PrintReport tests this again, as the command can also arrive by message.
    DepthKit::AddCommand(*menu, kPrint, QStringLiteral("&Print"), !(view && view->IsPrinting()));
    return menu;
}

void CSpdMBPDetails::ShowContextMenu() {
    DepthKit::RunMenu(*BuildContextMenu(), [this](unsigned id) { DoCommand(int(id)); });
}

void CSpdMBPDetails::DoCommand(int id) {
    if (id == kSystemConfiguration)
        ShowAppearanceSettings(kWndSpdMBPDetails,
                               gApp.m_WindowKinds.FindWindowIndex(kWndSpdMBPDetails, this));
    else if (id == kPrint)
        PrintReport();
}

void CSpdMBPDetails::mousePressEvent(QMouseEvent* e) {
    CMDIChildView::mousePressEvent(e);
    if (e->button() != Qt::RightButton) return;
    m_pBuy->setFocus();
    ShowContextMenu();
}

// --- print ---

QStringList CSpdMBPDetails::ReportLines() {
    // The title and the closing text come first, at index 0 and 1; the body of the report follows
    // from index 2.
    QStringList lines{QStringLiteral("Spread Market By Price"), QStringLiteral("End of Report")};
    QString contract;
    // isHidden tells whether the label itself was hidden. isVisible would also be false when only
    // the window around it is not shown, and the contract would then print empty.
    const auto add = [&](int slot, bool last) {
        // A hidden label is no part of the contract.
        if (m_Labels[size_t(slot)]->isHidden()) return;
        QString text = m_Labels[size_t(slot)]->text();
        gHandler.PrependBlanks(text, 9);
        contract += text;
        if (!last) contract += QStringLiteral("  ");
    };
    // The slots run through leg 1's market type, leg 1 and leg 2. Leg 2's market type is added at
    // the end, unlike on the screen, and takes no blanks after it.
    for (int slot = 0; slot <= 10; ++slot)
        add(slot, false);
    add(kLeg2MarketType, true);
    lines << contract;
    lines << QString(23, QLatin1Char(' ')) + QStringLiteral("BUY") + QString(41, QLatin1Char(' ')) +
                 QStringLiteral("SELL") + QString(8, QLatin1Char(' ')) + QStringLiteral("TIME:") +
                 m_Labels[kTimeLabel]->text();
    const QString tabs = QStringLiteral("\t\t");
    // Each pair of lines, one from either grid, becomes one report line with a bar between the
    // sides.
    DepthKit::ForEachPair(DepthKit::RangeLines(m_pBuy, true, tabs),
                          DepthKit::RangeLines(m_pSell, true, tabs),
                          [&](const QString& buy, const QString& sell) {
                              lines << buy + tabs + QStringLiteral("|\t") + sell;
                          });
    const auto cut = [this](int slot) {
        QString text = m_Labels[size_t(slot)]->text().left(9);
        gHandler.PrependBlanks(text, 9);
        return text;
    };
    lines << tabs + cut(kTotalBuyTitle) + cut(kTotalBuy) + tabs + QStringLiteral("|\t\t\t") +
                 cut(kTotalSellTitle) + cut(kTotalSell);
    return lines;
}

void CSpdMBPDetails::PrintReport() {
    CPrintView* view = CPrintView::GetPrintView();
    if (!view || view->IsPrinting()) return;
    // The lines have to be in the print view before the preview command is sent, since SendMessage
    // returns only when the command has been handled.
    view->Lines() = ReportLines();
    win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintPreview, 0);
}

// --- view operations ---

int CSpdMBPDetails::ShowView(int, const void*) {
    // The legs and data must already be set: this only displays them. The texts are written before
    // the frame is shown, so that the window does not appear with an earlier contract.
    ShowLegs();
    RedrawAll();
    if (CMDIChild* frame = GetFrame()) frame->ShowFrame(1);
    // This window takes the place of the inquiry that led to it: the inquiry's frame is hidden and
    // its slot marked free.
    if (CMDIChildView* inquiry = CMDIChildView::InSlot(kWndComInquiry, 0)) {
        if (CMDIChild* frame = inquiry->GetFrame()) frame->ShowFrame(0);
        gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
    }
    // The keys go to the view (Escape closes it) from the moment it shows.
    if (GetFrame()) TakeFocus();
    DepthKit::ClearSelection(m_pBuy);
    DepthKit::ClearSelection(m_pSell);
    return 1;
}

void CSpdMBPDetails::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    // The frame is fixed at the size that shows its layout whole: both legs and both sides
    // across 650 x XF, the totals below the grids.
    const QRect client = frame->ClientRect();
    // The difference between frame and client is the border, added so that the client area gets
    // the full layout. At a factor of 1, with a frame 10 wider than its client, the width is 660.
    const int width = int(650 * gApp.m_fXFactor) + frame->width() - client.width();
    const int height =
        kClientHeight + m_pBuy->GetHeaderHeight() + frame->height() - client.height();
    FramePlacement& p = frame->Placement();
    p.rect = FrameRect{0, 114, width, 114 + height};
    // Equal minimum and maximum keep the user from resizing the frame.
    p.minWidth = p.maxWidth = width;
    p.minHeight = p.maxHeight = height;
    p.stackLevel = kSpdMBPDetailsStackLevel;
    frame->resize(width, height);
    SetCaption(QString::fromLatin1(kTitle));
}

int CSpdMBPDetails::RestoreLayout() {
    // There is nothing to read back: size and place come from SetDefaultPlacement, and SaveLayout
    // stores an empty value list.
    return 1;
}

int CSpdMBPDetails::SaveLayout(int n) {
    return StoreLayoutValue(DepthKit::LayoutName(kLayoutPrefix, n), FormatLayoutValue({}));
}

int CSpdMBPDetails::GetWindowId() {
    // The id depends on how many windows of this kind are open at the time of the call, so it can
    // differ between two calls.
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndSpdMBPDetails);
}

void CSpdMBPDetails::CloseView() {
    const CMDIChild* frame = GetFrame();
    // A window whose display mode is kDisplayStays keeps its legs and prices through the close;
    // otherwise, or without a frame, they are emptied. The mode is read before the base class
    // closes the view.
    if (!frame || frame->Placement().displayMode != kDisplayStays) {
        m_View = SpreadMbpView{};
        m_Legs[0] = m_Legs[1] = ContractCriteria{};
    }
    CMDIChildView::CloseView();
}
