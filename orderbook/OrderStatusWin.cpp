// The order status window: its controls and grids, the open and Enter steps, the host's reply,
// the order's grids, the trade pages and the popup.

#include "orderbook/OrderStatusWin.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "platform/win/Color.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

using namespace ctrl;
namespace Kit = OrderStatusKit;

constexpr std::uint32_t kOrderStatusWinChild = WS_CHILD | WS_VISIBLE;
constexpr const char* kOrderStatusWinTitle = "Order Status";
constexpr const char* kNumberRequired = "Order Number is required.";
constexpr const char* kRequestNotSent = "Order Status request could not be sent.";
constexpr const char* kOrderStatusWinReportEnd = "END OF REPORT";
constexpr int kMinNumberChars = 7;
constexpr int kNumberLimit = 16;
constexpr int kOrderStatusWinStatusHeight = 15;
constexpr int kRowHeight = 15;
constexpr int kEntryHeight = 100, kEntryCaptionExtra = 102;
constexpr int kOrderHeight = 180;
// Top and bottom of each grid in unscaled pixels from the window's top, indexed by grid id less
// one. One-row grids are 15 high and 2 pixels separate neighbours, so a grid made taller means
// moving those under it.
constexpr int kGridTops[5][2] = {{19, 34}, {36, 51}, {53, 68}, {70, 137}, {139, 154}};
// Must agree with the lengths of the column tables below, as the loops over them run to these
// counts.
constexpr int kGridColumns[5] = {8, 9, 11, 4, 6};
constexpr int kTradeWidths[4] = {180, 240, 120, 250};

QString OrderStatusWinBlanks(int n) {
    return QString(n, QLatin1Char(' '));
}

QString Latin(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// Applies the horizontal factor and cuts the fraction: 15 at 1.25 gives 18.
int Scaled(int pixels) {
    return int(pixels * gApp.m_fXFactor);
}

// What a column is made with: its header tip, its width, whether that width is scaled, and the
// text its cell holds until an order fills it.
struct OrderStatusWinColumn {
    const char* tip;
    int width;
    bool scaled;
    const char* initial;
};
// The column order is the one FillHeader writes by number and CellTip looks tips up by; a column
// moved here must move there.
constexpr OrderStatusWinColumn kOrderStatusWinHeaderColumns[8] = {
    {"Book Type", 19, false, ""},    {"Status", 18, false, ""},      {"Instrument", 55, false, ""},
    {"Symbol", 190, false, ""},      {"Series", 26, false, ""},      {"Expiry date", 80, false, ""},
    {"Strike price", 85, false, ""}, {"Option type", 25, false, ""},
};
constexpr OrderStatusWinColumn kDetails1Columns[9] = {
    {"Order no", 150, true, ""},
    {"B/S ind", 40, true, "Sell"},
    {"O/C ind", 50, true, "O"},
    {"V/U ind", 19, true, "U"},
    {"Ord qty", 90, true, "123456789"},
    {"Ord prc", 120, true, "1234567.8912"},
    {"PRO/CLI", 30, false, "WHS"},
    {"Acc no", 100, true, "1234567890"},
    {"Part id", 120, true, "WWWWWWWWWWWW"},
};
constexpr OrderStatusWinColumn kDetails2Columns[11] = {
    {"Discl qty", 90, true, "123456789"},
    {"Ord terms", 30, true, "AON"},
    {"Min fill qty", 90, true, "123456789"},
    {"Trg prc", 120, true, "1234567.8912"},
    {"Order type", 30, false, "DAY"},
    {"GTD", 90, true, "04JUL2003"},
    {"MOD ind", 30, true, "MOD"},
    {"CXL ind", 30, true, "CXL"},
    {"TRD ind", 30, true, "TRD"},
    {"REJ ind", 30, true, "REJ"},
    {"COL Order type", 60, true, " "},
};
constexpr const char* kTradeTitles[4] = {"Trd Qty", "Trd Price", "Trd Time", "Trd No"};
constexpr const char* kTradeInitial[4] = {"123456789", "1234567.8912", "12:45", "200306240000194"};
constexpr const char* kTotalsTexts[3] = {"Qty. trd. today: ", "O/S Bal: ", "Wt Avg Price: "};
constexpr int kTotalsWidths[6] = {140, 90, 140, 120, 140, 120};

// Null for the trades and totals grids, which are set up apart; callers read null as no table and
// no tips.
const OrderStatusWinColumn* ColumnsOf(int gridId) {
    switch (gridId) {
    case COrderStatusWin::kHeaderGrid:
        return kOrderStatusWinHeaderColumns;
    case COrderStatusWin::kDetailsGrid1:
        return kDetails1Columns;
    case COrderStatusWin::kDetailsGrid2:
        return kDetails2Columns;
    default:
        return nullptr;
    }
}

QString BookTypeText(int16_t bookType, int16_t qualifier) {
    static const char* const kTexts[] = {"RL", "ST", "SL", "NT", "OL", "RD", "AU"};
    // Tested before the table, because book type 3 alone would answer SL. Types outside 1 to 7
    // give an empty text instead of reading past the table.
    if (bookType == 3 && qualifier == 1) return QStringLiteral("MT");
    return bookType >= 1 && bookType <= 7 ? QString::fromLatin1(kTexts[bookType - 1]) : QString();
}

// A fixed field's text, empty when it says "XX".
template <std::size_t N> QString UnlessXX(const char (&field)[N]) {
    const QString text = Latin(TrimmedFieldText(field).toByteArray());
    return text == QLatin1String("XX") ? QString() : text;
}

} // namespace

// One number per market, indexed by the market's index and shared by all windows of this class, so
// it outlives a closed window. 0 means none remembered; check the index before use.
std::array<double, 2> COrderStatusWin::s_RememberedNumbers{0, 0};

const ViewClass COrderStatusWin::kClass{"COrderStatusWin",
                                        [] { return new win::Final<COrderStatusWin>; }};

void InstallOrderStatusWindow() {
    CWindowCreator::SetViewClass(kWndOrderStatus, &COrderStatusWin::kClass);
}

// The colours are set before the body runs because the controls and grids are created with them.
// The grids must exist before SetDisplayState, which shows or hides each one without a null check.
COrderStatusWin::COrderStatusWin() : m_Colours(Kit::KindColours(kWndOrderStatus)) {
    m_nWindowKind = kWndOrderStatus;
    SetSlotCounts(kFieldCount, 0, kLabelCount);
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) { return OnOpen(w, l); });
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        // Only when the awaited reply claims the timer id is the request given up.
        if (m_Reply.OnTimer(win::UINT_PTR(id))) OnReplyOverdue();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ShowOrderStatus,
              [this](win::WPARAM w, win::LPARAM l) { return OnShowRecord(w, l); });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    CreateControls();
    CreateGrids();
    SetDisplayState(kEntry);
}

COrderStatusWin::~COrderStatusWin() = default;

// --- controls ---

void COrderStatusWin::CreateControls() {
    const QColor text = m_Colours.text, back = m_Colours.back;
    CreateLabel(QStringLiteral("Mkt"), kOrderStatusWinChild, QRect(250, 40, 30, 15), this, 0, text,
                back, kMarketLabel);
    CreateLabel(QStringLiteral("Ord No"), kOrderStatusWinChild, QRect(335, 40, 30, 15), this, 0,
                text, back, kOrderNumberLabel);
    CreateLabel(QString::fromLatin1(kOrderStatusWinTitle), kOrderStatusWinChild | SS_CENTER, QRect(), this, 0,
                text, back, kCaptionLabel);
    CreateLabel(QString(), kOrderStatusWinChild, QRect(), this, 0, m_Colours.statusText,
                m_Colours.statusBack, kStatusLabel);
    CreateEdit(QString(), kOrderStatusWinChild | ES_READONLY | ES_UPPERCASE, QRect(290, 40, 30, 15),
               this, kMarketField, CGEdit::KindValueList, 1, 0, -1);
    CreateEdit(QStringLiteral("Order no."), kOrderStatusWinChild | ES_AUTOHSCROLL,
               QRect(375, 40, 150, 15), this, kOrderNumberField, CGEdit::KindDigits, 1, 0, -1);
    LimitEditText(kOrderNumberField, kNumberLimit);
    SetEditListWrap(kMarketField, 1);
}

void COrderStatusWin::CreateGrids() {
    for (int g = 0; g < 5; ++g) {
        const int id = g + 1;
        GridCreateParams p;
        p.parent = this;
        p.id = std::uint32_t(id);
        p.style = WS_CHILD | (id == kTradesGrid ? WS_BORDER : 0);
        p.rows = id == kTradesGrid ? Kit::kTradeRows : 1;
        p.columns = std::uint32_t(kGridColumns[g]);
        p.textColor = p.pair0Text = win::ToColorRef(m_Colours.text);
        p.backColor = p.pair0Back = win::ToColorRef(m_Colours.back);
        p.options = GridOpt::AutoRedraw | GridOpt::HorzGridLines | GridOpt::VertGridLines |
                    (id == kTradesGrid ? GridOpt::HeaderVisible : 0);
        auto* grid = new win::Final<CGGrid>(p);
        grid->SetRowCount(p.rows);
        grid->SetColumnCount(p.columns);
        // One row fills the 15 pixels of a one-row grid; the trades grid holds three under its
        // header.
        for (std::uint32_t r = 0; r < p.rows; ++r)
            grid->SetRowHeight(int(r), kRowHeight);
        grid->SetKeyDownNotify(1);
        grid->SetRButtonDownNotify(1);
        if (ColumnsOf(id)) {
            grid->SetHeaderTipNotify(1);
            const OrderStatusWinColumn* columns = ColumnsOf(id);
            for (int c = 0; c < kGridColumns[g]; ++c) {
                grid->SetColumnWidth(
                    c, columns[c].scaled ? Scaled(columns[c].width) : columns[c].width, 1);
                // Sample texts only: the grids stay hidden until an order is shown, and
                // FillDetails overwrites each details cell then.
                grid->SetItemText(0, c, QString::fromLatin1(columns[c].initial), 0);
            }
        }
        for (int c = 0; c < kGridColumns[g]; ++c)
            grid->SetAlignment(c, GridAlign::Centre, GridScope::Column);
        grid->hide();
        m_Grids[size_t(g)] = grid;
    }
    Grid(kHeaderGrid)->SetColumnType(5, 4);
    Grid(kHeaderGrid)->SetColumnType(6, 2);
    CGGrid* trades = Grid(kTradesGrid);
    trades->SetColumnToggleNotify(1);
    for (int c = 0; c < 4; ++c) {
        trades->SetColumnTitle(c, QString::fromLatin1(kTradeTitles[c]));
        trades->SetColumnWidth(c, TradeColumnWidth(c), 1);
        for (int r = 0; r < Kit::kTradeRows; ++r)
            trades->SetItemText(r, c, QString::fromLatin1(kTradeInitial[c]), 0);
    }
    CGGrid* totals = Grid(kTotalsGrid);
    for (int c = 0; c < 6; ++c) {
        totals->SetColumnWidth(c, Scaled(kTotalsWidths[c]), 1);
        totals->SetItemText(
            0, c, c % 2 ? QStringLiteral("123456789") : QString::fromLatin1(kTotalsTexts[c / 2]),
            0);
    }
}

// Used at creation and again when a hidden column returns, so it comes back at its first width.
int COrderStatusWin::TradeColumnWidth(int column) const {
    return Scaled(kTradeWidths[column]);
}

// Null for an id outside 1 to 5. Callers passing one of the id constants do not test the result;
// the header tip code does, since its id comes from the message.
CGGrid* COrderStatusWin::Grid(int id) const {
    return id >= 1 && id <= 5 ? m_Grids[size_t(id - 1)] : nullptr;
}

// Null when the slot holds no edit. Submit uses both fields unchecked and so relies on the
// constructor having created them.
CGEdit* COrderStatusWin::FieldAt(int index) const {
    return qobject_cast<CGEdit*>(GetInput(index));
}

QString COrderStatusWin::StatusText() const {
    const CGLabel* label = GetLabel(kStatusLabel);
    return label ? label->text() : QString();
}

void COrderStatusWin::SetStatus(const QString& text) {
    if (CGLabel* label = GetLabel(kStatusLabel)) label->setText(text);
}

void COrderStatusWin::PlaceControls() {
    const int margin = Scaled(2);
    if (CGLabel* caption = GetLabel(kCaptionLabel))
        caption->setGeometry(Scaled(10), 2, width() - 2 * Scaled(10), 15);
    if (CGLabel* status = GetLabel(kStatusLabel))
        status->setGeometry(0, height() - kOrderStatusWinStatusHeight, width(),
                            kOrderStatusWinStatusHeight);
    // Hidden grids are placed too, so they already fit when an order is shown. Only the width
    // follows the window; tops and heights are fixed.
    for (int g = 0; g < 5; ++g)
        m_Grids[size_t(g)]->setGeometry(margin, kGridTops[g][0], width() - 2 * margin,
                                        kGridTops[g][1] - kGridTops[g][0]);
}

void COrderStatusWin::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    PlaceControls();
}

void COrderStatusWin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Colours.back);
}

void COrderStatusWin::OnColoursChanged() {
    Kit::ApplyGridColours(m_Grids, m_Colours);
    update();
}

// --- placement and layouts ---

void COrderStatusWin::SetDefaultPlacement() {
    // The top is scaled by the horizontal factor, as this window always placed it.
    Kit::PlaceAcrossScreen(GetFrame(), {.top = Scaled(190),
                                        .height = 208,
                                        .trackWidth = 700,
                                        .trackHeight = 203,
                                        .stackLevel = 20,
                                        .title = QString::fromLatin1(kOrderStatusWinTitle)});
}

// Rebuilds the list from the sessions logged on at this moment, so a market logged on since the
// last time is offered. The text added last is the one selected.
void COrderStatusWin::FillMarketField() {
    ClearEdit(kMarketField);
    QString last;
    if (gApp.m_Sessions[kMarketCD].m_bLoggedOn) {
        last = CAppData::GetMarketName(kMarketCD);
        AddEditItem(kMarketField, last, 0);
    }
    if (gApp.m_Sessions[kMarketCM].m_bLoggedOn) {
        last.clear();
        AddEditItem(kMarketField, last, 1);
    }
    SelectEditItem(kMarketField, last, 0, 0);
    SetEditListWrap(kMarketField, 1);
}

// Switches between the entry form and the order's grids. Going back to entry rebuilds the market
// list and its selection, and the status line is cleared last, so a caller must choose a market or
// set a status text after this call.
void COrderStatusWin::SetDisplayState(int state) {
    m_nDisplayState = state;
    const bool shown = state == kOrderShown;
    for (CGGrid* grid : m_Grids)
        grid->setVisible(shown);
    for (const int l : {kMarketLabel, kOrderNumberLabel})
        if (CGLabel* label = GetLabel(l)) label->setVisible(!shown);
    for (int f = 0; f < kFieldCount; ++f)
        if (CGEdit* edit = FieldAt(f)) edit->setVisible(!shown);
    if (!shown) FillMarketField();
    SetStatus(QString());
}

void COrderStatusWin::ApplyLayout(int layout) {
    CMDIChild* frame = GetFrame();
    if (layout == 0) {
        if (CGLabel* caption = GetLabel(kCaptionLabel))
            caption->setText(QString::fromLatin1(kOrderStatusWinTitle));
        if (frame) {
            FrameRect r = frame->WindowRect();
            r.bottom = r.top + (frame->HasCaption() ? CMDIChild::kCaptionHeight + kEntryCaptionExtra
                                                    : kEntryHeight);
            frame->MoveToScreenRect(r);
            frame->SetFocusMode(kFocusKeep);
            frame->setFocus();
        }
    } else {
        QByteArray now;
        gHandler.FormatHostTime(0, now);
        if (CGLabel* caption = GetLabel(kCaptionLabel))
            caption->setText(QStringLiteral("                      Order  Status  as  of  ") +
                             Latin(now));
        if (frame) {
            FrameRect r = frame->WindowRect();
            // The caption goes above the old top and the order's 180 pixels stay below it: with
            // the top at 300, the bottom is 480 with or without a caption.
            if (frame->HasCaption()) r.top -= CMDIChild::kCaptionHeight;
            r.bottom = r.top + kOrderHeight + (frame->HasCaption() ? CMDIChild::kCaptionHeight : 0);
            frame->MoveToScreenRect(r);
        }
        // The order shown in front has the keys, where one Escape closes it; after the focus
        // rules of the frame, which may still be due.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Asked again when the queued call runs, as the order may have been closed by
                // then. The window is the call's context, so Qt drops the call if the window is
                // destroyed first.
                if (m_nDisplayState == kOrderShown && isVisible()) setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    // Needed here as well, since a move that keeps the size brings no resize event.
    PlaceControls();
}

// Locks the fields while a request is out; CloseView, OnReplyOverdue and OnHostReply each release
// them again.
void COrderStatusWin::EnableEntry(bool enabled) {
    for (int f = 0; f < kFieldCount; ++f)
        if (CGEdit* edit = FieldAt(f)) edit->setEnabled(enabled);
}

// --- open, Enter and close ---

win::LRESULT COrderStatusWin::OnOpen(win::WPARAM wParam, win::LPARAM lParam) {
    OrderPreset preset{};
    // TakeBlock frees the block and the preset is a local copy, so ShowView must be done with the
    // pointer when it returns.
    if (Kit::TakeBlock(wParam, lParam, preset)) ShowView(0, &preset);
    return 0;
}

// Opens the entry form from any state. CloseView first gives up a pending request or a shown
// order, but here it sets only the state value, so SetDisplayState is still needed to swap the
// controls. A null record opens the form on kMarketCD and leaves the number field alone.
int COrderStatusWin::ShowView(int, const void* record) {
    CloseView();
    const auto* preset = static_cast<const OrderPreset*>(record);
    if (CMDIChild* frame = GetFrame()) {
        frame->SetFocusMode(kFocusKeep);
        frame->SetDefaultFocusMode(kFocusKeep);
        frame->setWindowTitle(QString::fromLatin1(kOrderStatusWinTitle));
        frame->ShowFrame(1);
    }
    show();
    m_bPopup = false;
    SetDisplayState(kEntry);
    const int market = preset ? preset->market : kMarketCD;
    // Comes after SetDisplayState, which has just rebuilt the list and made its own selection.
    SelectEditItem(kMarketField, CAppData::GetMarketName(market), 0, 1);
    // Another market's preset keeps no number of its own.
    if (preset && (market == kMarketCM || market == kMarketCD)) {
        // A reference into the shared numbers, so the choice is kept for later opens. With
        // 123456789 remembered, a preset of 0 keeps it, as 0.000000 has its point at 1.
        double& remembered = s_RememberedNumbers[size_t(market)];
        remembered = Kit::TakePresetNumber(remembered, preset->orderNumber);
        if (CGEdit* edit = FieldAt(kOrderNumberField)) edit->setText(Kit::NumberText(remembered));
    }
    ApplyLayout(0);
    return 1;
}

// Checks the entry, then takes one of two ways: control and inquiry users ask the host and wait
// for OnHostReply, other permitted users read the stored order and post it to OnShowRecord.
// Answers 1 when an order is on its way and 0 when refused, with the entry form left usable.
int COrderStatusWin::Submit() {
    if (m_bBusy || m_nDisplayState == kOrderShown) return 0;
    const int market = CAppData::GetMarketIndex(FieldAt(kMarketField)->text());
    const QString numberText = FieldAt(kOrderNumberField)->text().trimmed();
    if (numberText.size() < kMinNumberChars) {
        SetStatus(QString::fromLatin1(kNumberRequired));
        return 0;
    }
    // Only the currency-derivatives market has an order status view: any other name is the
    // logon refusal before a view is used.
    if (market != kMarketCD) {
        SetStatus(StringTable::LoadString(IDS_INQ_LOG_INTO_CD));
        return 0;
    }
    const double number = numberText.toDouble();
    // Kept before the logon and role checks, so a refused attempt is remembered too. The market is
    // kMarketCD here, so the index is in range.
    s_RememberedNumbers[size_t(market)] = number;
    m_pView = std::make_unique<COrdStatusRecordView>();
    m_Trades.clear();
    OrderStatusRecord record{};
    const CMarketSession& session = gApp.m_Sessions[market];
    record.userType = session.m_nUserType;
    record.marketIndex = int16_t(market);
    int textId = 0;
    if (!m_pView->CheckMarketLoggedOn(market, &textId)) {
        SetStatus(StringTable::LoadString(uint16_t(textId)));
        return 0;
    }
    const int userType = session.m_nUserType;
    // Roles outside the range from kUserDealer to kUserBrMgr get no order; the status line is just
    // cleared.
    if (userType > kUserBrMgr || userType < kUserDealer) {
        SetStatus(QString());
        return 0;
    }
    if (userType == kUserControl0 || userType == kUserControl1 || userType == kUserInquiry) {
        if (!m_pView->SendStatusInquiry(number)) {
            SetStatus(QString::fromLatin1(kRequestNotSent));
            return 0;
        }
        // Set only once the inquiry is sent, so a failed send leaves the form open for another
        // try.
        m_bBusy = true;
        // The number becomes the key that TakesReply offers for comparison, so an answer about
        // another order can be told from this one.
        m_Reply.Sent(GetSafeHwnd(), TransCode::OrderStatusReply, CAwaitedReply::OrderKey(number));
        EnableEntry(false);
        SetStatus(QString::fromLatin1(kOrderStatusWinTitle));
        // Only the value changes: SetDisplayState would show the unfilled grids and wipe the
        // status text just set. The value also makes a second Submit stop at its first test.
        m_nDisplayState = kOrderShown;
        return 1;
    }
    if (!m_pView->ReadOrder(number, market, &record)) {
        SetStatus(StringTable::LoadString(IDS_ORDER_STATUS_NOT_AVAILABLE));
        return 0;
    }
    // The record comes back through OnShowRecord, which passes no trades, so ShowOrder collects
    // them from the view.
    gHandler.PostDataMessage(this, Msg::ShowOrderStatus, 0, &record, int(sizeof record));
    m_nDisplayState = kOrderShown;
    if (CMDIChild* frame = GetFrame()) {
        frame->SetDefaultFocusMode(kFocusKeep);
        frame->SetFocusMode(kFocusKeep);
    }
    m_bPopup = false;
    return 1;
}

void COrderStatusWin::CloseView() {
    // A request still out is given up: its view goes, so its reply is dropped.
    m_bBusy = false;
    m_Reply.Drop();
    EnableEntry(true);
    m_nDisplayState = kEntry;
    m_Trades.clear();
    m_pView.reset();
    CMDIChildView::CloseView();
}

void COrderStatusWin::OnReplyOverdue() {
    // A timer that fires after the reply was handled finds m_bBusy false and changes nothing.
    if (!m_bBusy) return;
    m_bBusy = false;
    EnableEntry(true);
    // The entry controls stayed on screen during the wait, so resetting the state value and
    // unlocking the fields is enough; the number typed is kept.
    m_nDisplayState = kEntry;
    SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

// --- the host's reply and the order ---

bool COrderStatusWin::TakesReply(QByteArrayView reply) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(reply);
    if (!header) return false;
    // A refusal carries no order number; a reply too short for one is refused by its reader.
    std::int64_t key = CAwaitedReply::kNoKey;
    // The size is tested before the read, as the order number is an 8-byte double at that offset.
    if (header->errorCode == 0 && reply.size() >= StatusReplyAt::kOrderNumber + 8)
        key = CAwaitedReply::OrderKey(
            FromWire(ReadAt<double>(reply.data() + StatusReplyAt::kOrderNumber)));
    return m_Reply.Take(header->transCode, key) == CAwaitedReply::kCurrent && m_bBusy && m_pView;
}

win::LRESULT COrderStatusWin::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    std::uint8_t* data = nullptr;
    // The reply is read in place, so the block stays held until its data has been used; a message
    // not taken is freed at once and answered with 0.
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data ||
        !TakesReply(QByteArrayView(reinterpret_cast<const char*>(data), length))) {
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    }
    m_bBusy = false;
    EnableEntry(true);
    SetStatus(QString());
    const QByteArrayView reply(reinterpret_cast<const char*>(data), length);
    QString failure;
    if (m_pView->TakeStatusReply(reply, &failure)) {
        OrderFillList trades;
        m_pView->TakeReplyFills(reply, trades);
        ShowOrder(m_pView->Record(), &trades);
    } else {
        SetDisplayState(kEntry);
        // Set after SetDisplayState, which clears the status line. An empty failure text gets the
        // general one.
        SetStatus(failure.isEmpty() ? StringTable::LoadString(IDS_ORDER_STATUS_NOT_AVAILABLE)
                                    : failure);
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 1;
}

win::LRESULT COrderStatusWin::OnShowRecord(win::WPARAM wParam, win::LPARAM lParam) {
    OrderStatusRecord record{};
    if (Kit::TakeBlock(wParam, lParam, record)) ShowOrder(record, nullptr);
    return 0;
}

// Both paths end here: the host's with its trades, the stored order's with null. The record goes
// into the view before the fill methods run, because they read prices and texts through the view;
// the trades must be complete before the pager and the totals use them.
void COrderStatusWin::ShowOrder(const OrderStatusRecord& record, const OrderFillList* replyTrades) {
    // The view may be gone if the window was closed while the record was on its way.
    if (!m_pView) m_pView = std::make_unique<COrdStatusRecordView>();
    ApplyLayout(1);
    SetDisplayState(kOrderShown);
    m_pView->SetRecord(record);
    FillHeader(record);
    m_Trades.clear();
    // Stays empty for a host reply; otherwise CollectFills is given it along with the trades, and
    // FillDetails writes it to column 8.
    QString tradedText;
    if (replyTrades)
        m_Trades = *replyTrades;
    else
        m_pView->CollectFills(m_Trades, tradedText);
    FillDetails(tradedText);
    m_Pager.Reset(int(m_Trades.size()));
    // Without trades this is still a page to show, with no rows, and showing it clears what the
    // grid held.
    ShowTradePage(m_Pager.Start());
    FillTotals();
}

void COrderStatusWin::FillHeader(const OrderStatusRecord& record) {
    const OrderTradeRecord& o = record.order;
    CGGrid* g = Grid(kHeaderGrid);
    g->SetItemText(0, 0, BookTypeText(o.iBookType, o.iMITtype), 0);
    g->SetItemText(0, 1, QString(), 0);
    g->SetItemText(0, 2, Latin(TrimmedFieldText(o.cInstrumentName).toByteArray()), 0);
    g->SetItemText(0, 3, Latin(TrimmedFieldText(o.cSymbol).toByteArray()), 0);
    g->SetItemText(0, 4, UnlessXX(o.cSeries), 0);
    QString expiry;
    // -1 stands for no expiry date, and the cell is left empty; the strike price below follows the
    // same rule.
    if (o.lExpiryDate != -1) {
        QByteArray text;
        gHandler.FormatHostDate(o.lExpiryDate, text);
        expiry = Latin(text);
    }
    g->SetItemText(0, 5, expiry, 0);
    QString strike;
    // The text comes from the view, not from the record passed in, so SetRecord must have run.
    if (o.lStrikePrice != -1) m_pView->GetStrikeText(strike);
    g->SetItemText(0, 6, strike.trimmed(), 0);
    g->SetItemText(0, 7, UnlessXX(o.cOptionType), 0);
}

void COrderStatusWin::FillDetails(const QString& tradedText) {
    COrdStatusRecordView& v = *m_pView;
    // Calls one of the view's text getters by member pointer and trims the blanks around its
    // answer.
    const auto text = [&v](void (COrderRecordView::*get)(QString&)) {
        QString out;
        (v.*get)(out);
        return out.trimmed();
    };
    const OrderTradeRecord& o = v.Record().order;
    CGGrid* d1 = Grid(kDetailsGrid1);
    d1->SetItemText(0, 0, text(&COrderRecordView::GetOrderNumberText), 0);
    d1->SetItemText(0, 1, text(&COrderRecordView::GetSideText), 0);
    d1->SetItemText(0, 2, text(&COrderRecordView::GetOpenCloseText), 0);
    // A zero byte gives an empty cell, not a text holding a null character.
    d1->SetItemText(0, 3, o.cCoverUncover ? QString(QLatin1Char(o.cCoverUncover)) : QString(), 0);
    QByteArray quantity;
    gHandler.FormatQuantity(o.lVolume, quantity);
    d1->SetItemText(0, 4, Latin(quantity).trimmed(), 0);
    d1->SetItemText(0, 5, text(&COrderRecordView::GetPriceText), 0);
    d1->SetItemText(0, 6, text(&COrderRecordView::GetProCliText), 0);
    d1->SetItemText(0, 7, Latin(TrimmedFieldText(o.cAccountNumber).toByteArray()), 0);
    d1->SetItemText(0, 8, Latin(TrimmedFieldText(o.cParticipant).toByteArray()), 0);

    CGGrid* d2 = Grid(kDetailsGrid2);
    d2->SetItemText(0, 0, text(&COrderRecordView::GetDisclosedQtyText), 0);
    d2->SetItemText(0, 1, text(&COrderRecordView::GetOrderTermsText), 0);
    d2->SetItemText(0, 2, text(&COrderRecordView::GetMinFillQtyText), 0);
    d2->SetItemText(0, 3, text(&COrderRecordView::GetTriggerPriceText), 0);
    d2->SetItemText(0, 4, text(&COrderRecordView::GetDurationText), 0);
    d2->SetItemText(0, 5, text(&COrderRecordView::GetGoodTillDateText), 0);
    OrderIndicators indicators;
    v.GetStatusIndicators(indicators);
    d2->SetItemText(0, 6, indicators.modified, 0);
    d2->SetItemText(0, 7, indicators.cancelled, 0);
    d2->SetItemText(0, 8, tradedText, 0);
    d2->SetItemText(0, 9, indicators.rejected, 0);
    QString orderType;
    v.GetOrderTypeText(orderType);
    d2->SetItemText(0, 10, orderType, 0);
}

// Writes the value columns 1, 3 and 5 beside their fixed labels. The average is worked out from
// the whole of m_Trades and not from the rows on screen; when there is none, a dash is shown.
void COrderStatusWin::FillTotals() {
    COrdStatusRecordView& v = *m_pView;
    CGGrid* t = Grid(kTotalsGrid);
    QString traded, outstanding;
    v.GetTradedTodayText(traded);
    v.GetOutstandingQtyText(outstanding);
    t->SetItemText(0, 1, traded.trimmed(), 0);
    t->SetItemText(0, 3, outstanding.trimmed(), 0);
    if (const std::optional<double> average = Kit::WeightedAverage(m_Trades))
        t->SetItemDouble(0, 5, *average, 0, v.Decimals());
    else
        t->SetItemText(0, 5, QStringLiteral("-"), 0);
}

// The row is a place in the grid, 0 to 2, not an index in the trade list. The price is formatted
// through the view, so one must exist, which ShowTradePage checks.
void COrderStatusWin::ShowTrade(int row, const OrderFillItem& trade) {
    CGGrid* g = Grid(kTradesGrid);
    QByteArray quantity, time;
    gHandler.FormatQuantity(trade.fillQty, quantity);
    gHandler.FormatHostDateTime(trade.fillTime, nullptr, &time);
    QString price;
    m_pView->FormatPriceText(trade.fillPrice, price);
    g->SetItemText(row, 0, Latin(quantity).trimmed(), 0);
    g->SetItemText(row, 1, price.trimmed(), 0);
    g->SetItemText(row, 2, Latin(time), 0);
    g->SetItemText(row, 3, QString::asprintf("%d", trade.fillNumber), 0);
}

void COrderStatusWin::ShowTradePage(const Kit::TradePage& page) {
    if (!page.status.isEmpty()) SetStatus(page.status);
    // A page with a status text alone leaves the trades on screen as they are.
    if (!page.show || !m_pView) return;
    // Emptied first, so a short page leaves no old rows: a last page of one trade fills row 0 and
    // rows 1 and 2 stay blank.
    Grid(kTradesGrid)->FillText(QString(), -1, GridScope::All);
    Grid(kTradesGrid)->viewport()->update();
    for (int i = 0; i < page.count; ++i)
        ShowTrade(i, m_Trades[size_t(page.first + i)]);
}

// --- keys, mouse, notifications and the popup ---

void COrderStatusWin::OnKey(int virtualKey) {
    // Cleared before the key acts, so an end-of-list text set by paging is still there afterwards.
    SetStatus(QString());
    if (m_bBusy) return;
    if (virtualKey == win::VK_ESCAPE) {
        CloseView();
        return;
    }
    if (m_nDisplayState != kOrderShown) return;
    if (const std::optional<Kit::TradePage> page = m_Pager.ForKey(virtualKey)) ShowTradePage(*page);
}

void COrderStatusWin::keyPressEvent(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    if (key.message == win::WM_KEYDOWN && key.vk) {
        OnKey(int(key.vk));
        return;
    }
    CMDIChildView::keyPressEvent(e);
}

void COrderStatusWin::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        SetStatus(QString());
        if (!m_bBusy) ShowPopup(m_nDisplayState == kOrderShown);
        return;
    }
    CMDIChildView::mousePressEvent(e);
}

void COrderStatusWin::OnSetFocus() {
    if (CMDIChild* frame = GetFrame()) {
        frame->SetDefaultFocusMode(kFocusKeep);
        frame->SetFocusMode(kFocusKeep);
    }
    // The order shown keeps the keys in the window, whose keys page and close it.
    if (m_nDisplayState == kOrderShown && !m_bBusy) return;
    if (CGEdit* edit = FieldAt(kOrderNumberField); edit && edit->isEnabled())
        edit->setFocus(Qt::OtherFocusReason);
}

win::LRESULT COrderStatusWin::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    // Settled by the sender before the block is read as an edit's, because a grid's block is of
    // another type.
    if (Kit::FromGrid(m_Grids, lParam))
        return OnGridNotify(reinterpret_cast<const void*>(lParam)) ? 1 : 0;
    const auto* nm = reinterpret_cast<const NMGEDIT*>(lParam);
    SetStatus(QString());
    if (m_bBusy) return 0;
    if (nm->code == win::VK_ESCAPE && m_bPopup) {
        // The Escape that closes the popup menu leaves the window open.
        m_bPopup = false;
        return 0;
    }
    if (nm->code == win::VK_TAB && m_nDisplayState == kOrderShown) return 0;
    return OnNotify(wParam, lParam);
}

QString COrderStatusWin::CellTip(int gridId, int column) const {
    const OrderStatusWinColumn* columns = ColumnsOf(gridId);
    // A table exists for ids 1 to 3 alone, so the test for null also keeps the index into
    // kGridColumns in range; it must come first.
    if (!columns || column < 0 || column >= kGridColumns[gridId - 1]) return QString();
    return QString::fromLatin1(columns[column].tip);
}

// The meaning of extra depends on the code: the address of the text to fill for a header tip, the
// key for a key press. OnNotifyMessage passes the answer on as 1 or 0.
bool COrderStatusWin::OnGridNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    // Handled before the status line is cleared, so asking for a tip does not wipe a message. An
    // empty cell gets no tip.
    if (code == GridNotify::HeaderTip) {
        auto* text = reinterpret_cast<QString*>(nm->extra);
        const CGGrid* grid = Grid(id);
        if (!text || !grid || grid->GetItemText(nm->row, nm->column).isEmpty()) return false;
        *text = CellTip(id, nm->column);
        return !text->isEmpty();
    }
    SetStatus(QString());
    if (m_bBusy) return false;
    switch (code) {
    case GridNotify::RButtonDown:
        ShowPopup(true);
        return false;
    case GridNotify::ColumnToggle:
        if (id == kTradesGrid && nm->column >= 0 && nm->column < 4) {
            CGGrid* trades = Grid(kTradesGrid);
            // Width 0 hides the column; the next toggle finds 0 and restores the scaled width, 180
            // before scaling for column 0.
            trades->SetColumnWidth(
                nm->column, trades->GetColumnWidth(nm->column) ? 0 : TradeColumnWidth(nm->column),
                1);
        }
        return true;
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        // IsPagingKey only asks; calling ForKey here as well would move the pager twice for one
        // key.
        if (key == win::VK_ESCAPE || Kit::CTradePager::IsPagingKey(key)) {
            OnKey(key);
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

std::vector<Kit::PopupItem> COrderStatusWin::PopupItems(bool full) const {
    Kit::PopupSpec spec;
    spec.base = kCommandBase;
    spec.configurationText = QStringLiteral("System Configuration");
    spec.full = full;
    spec.captionShown = FrameHasCaption();
    spec.header = Grid(kTradesGrid);
    return Kit::PopupItems(spec);
}

void COrderStatusWin::ShowPopup(bool full) {
    const int id = Kit::TrackPopup(this, PopupItems(full));
    if (full) {
        if (CMDIChild* frame = GetFrame()) frame->SetFocusMode(kFocusKeep);
        // Raised once the full menu has gone, chosen from or not, for the Escape test in
        // OnNotifyMessage.
        m_bPopup = true;
    }
    if (id) OnPopupCommand(id);
}

// Both block lists hold the five grids in their order on screen and are built when called, so they
// refer to the grids as they are at that moment. They hold this, so the report must not outlive
// the window.
Kit::Report COrderStatusWin::MakeReport() {
    using ListReport::Block;
    Kit::Report r;
    r.exportTitle = OrderStatusWinBlanks(47) + QString::fromLatin1(kOrderStatusWinTitle);
    r.closing = {QString(),
                 OrderStatusWinBlanks(47) + QString::fromLatin1(kOrderStatusWinReportEnd)};
    r.defaultName = QStringLiteral("OSDataExport");
    r.continuationBlanks = 12;
    r.exportBlocks = [this] {
        return std::vector<Block>{
            {Grid(kHeaderGrid), false, 12, 1, 0, false, {}},
            {Grid(kDetailsGrid1), false, 4, 0, 1, false, {}},
            {Grid(kDetailsGrid2), false, 4, 0, 1, false, {}},
            {Grid(kTradesGrid), true, 5, 1, 0, true, {}},
            {Grid(kTotalsGrid), false, 0, 2, 0, false, {}},
        };
    };
    r.printTitle = QString::fromLatin1(kOrderStatusWinTitle);
    r.printFooter = QString::fromLatin1(kOrderStatusWinReportEnd);
    r.printBlocks = [this] {
        // The last field is each block's own separator, which print needs because PrintBody passes
        // none; the export list leaves it empty and gets its separators from outside.
        return std::vector<Block>{
            {Grid(kHeaderGrid), false, 12, 1, 0, false, OrderStatusWinBlanks(6)},
            {Grid(kDetailsGrid1), false, 4, 0, 1, false, OrderStatusWinBlanks(6)},
            {Grid(kDetailsGrid2), false, 4, 0, 1, false, OrderStatusWinBlanks(6)},
            {Grid(kTradesGrid), true, 0, 1, 0, false, OrderStatusWinBlanks(21)},
            {Grid(kTotalsGrid), false, 0, 2, 0, false, OrderStatusWinBlanks(17)},
        };
    };
    return r;
}

void COrderStatusWin::OnPopupCommand(int id) {
    const int offset = id - kCommandBase;
    // Window commands are tried first, and the report is built only if none matched. Null for
    // handled is enough, as the ids come from this window's own menu.
    if (Kit::RunWindowCommand(this, offset, Grid(kTradesGrid))) return;
    const QString failure = Kit::RunReportCommand(this, offset, MakeReport(), nullptr);
    if (!failure.isEmpty()) SetStatus(failure);
}
