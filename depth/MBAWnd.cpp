/*
 * Shows the aggregated buy and sell levels of one contract, asked for with criteria typed into
 * fields. Enter in a field leads through SendInquiry, which validates the fields, sends the
 * request and remembers its contract; replies and broadcasts come back as messages to
 * OnMarketData, which fills the grids. Changing the instrument, symbol, view or side blanks the
 * levels and drops the request. Publish tells the relay which broadcasts to pass on, so it has to
 * follow each change of request, view or visibility. m_bCleared records whether the grids are
 * already blank and m_nCurrentView which view the last request was for.
 */
#include "depth/MBAWnd.h"

#include "controls/ContractSelRules.h"
#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "depth/DepthKit.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/Color.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChild.h"
#include "shell/SelectedContractSource.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace ctrl;

constexpr win::COLORREF kNormalBack = win::RGB(100, 150, 0);
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);
constexpr win::COLORREF kStatusBack = win::RGB(255, 255, 100);
constexpr win::COLORREF kFellBack = win::RGB(0, 0, 255);
constexpr win::COLORREF kRoseBack = win::RGB(255, 0, 0);
constexpr win::COLORREF kSelectedBack = win::RGB(255, 150, 100);

// Colour pairs of the level grids: 1 a value that rose, 2 one that fell.
constexpr int kMBAPairNormal = 0, kMBAPairRose = 1, kMBAPairFell = 2, kMBAPairOpen = 3;

constexpr int kShowWindow = 5;
constexpr int kMBAWndGridFontSlot = 2;
constexpr int kEditFontSlot = 8;
constexpr uint32_t kGridOptions = 0x10107BF;
constexpr int kColumnWidth = 100;
constexpr int kGridFrame = 4; // the border on both sides of a grid
constexpr int kMBAWndLockLimit = 200;
// The bottom of the client area the controls are laid out against: the status line below the
// grids ends inside the frame's default height of 255.
constexpr int kClientBottom = 157;
constexpr int kSeparatorY = 95;
constexpr int kFutureIdLimit = 1000; // ids above are options
constexpr int kMBAWndCashIdLimit = 200; // ids up to this are cash instruments
// The largest price an int32 can hold in units of 1e-7: 2147483647 / 10000000.
constexpr double kWapLimit = 214.7483647;

constexpr uint32_t kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kEditStyle = kChildStyle | ES_UPPERCASE;

// Grid columns of the two sides.
struct SideColumns {
    int impact, value, wap, quantity, price;
};
// Buy columns end with the price and sell columns begin with it. The figures must stay in step
// with the title arrays below and with the price and quantity columns the order code reads.
constexpr SideColumns kBuyColumns{0, 1, 2, 3, 4};
constexpr SideColumns kSellColumns{4, 3, 2, 1, 0};
constexpr const char* kBuyTitles[5] = {"Impact Cost %", "Buy Total Value", "Buy WAP",
                                       "Cum Buy Qty at WAP", "Buy Price"};
constexpr const char* kSellTitles[5] = {"Sell Price", "Cum Sell Qty at WAP", "Sell WAP",
                                        "Sell Total Value", "Impact Cost %"};

// One view of the list; the four flags say which criteria fields it leaves enabled.
struct ViewRow {
    int id;
    const char* name;
    bool side, quantity, value, wap;
};
// The views in the order the view field lists them, with the criteria fields each enables.
constexpr ViewRow kViews[] = {
    {MbaView::kBestFive, "Best Five Prices", false, false, false, false},
    {MbaView::kStdCumQty, "Std Cum Qty", false, false, false, false},
    {MbaView::kStdCumValue, "Std Cum Value", false, false, false, false},
    {MbaView::kUserCumQty, "User Defined Cum Qty", true, true, false, false},
    {MbaView::kUserCumValue, "User Defined Cum Value", true, false, true, false},
    {MbaView::kUserWap, "User Defined WAP", true, false, false, true},
};

// Null for an id not in the table, which the callers take as no view chosen.
const ViewRow* FindView(int id) {
    for (const ViewRow& v : kViews)
        if (v.id == id) return &v;
    return nullptr;
}

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// Direction colours of the level grids: a value that fell shows pair 2, one that rose pair 1.
int LevelPair(const QString& shown, const QString& fresh) {
    // ChangePair answers 2 for a rise and 1 for a fall, the reverse of this window's pair numbers,
    // so its result cannot be used as a pair directly.
    switch (DepthKit::ChangePair(shown, fresh)) {
    case 2:
        return kMBAPairRose;
    case 1:
        return kMBAPairFell;
    default:
        return kMBAPairNormal;
    }
}

// The figure comes in ten-thousandths: 12345 is shown as 1.2345.
QString ImpactText(int32_t impact) {
    return QString::asprintf("%.4f", impact * 0.0001);
}

QString MBAWndPriceText(int32_t price, int decimals) {
    QByteArray out;
    gHandler.FormatPriceInt(price, out, decimals, 1);
    return QString::fromLatin1(out);
}

// A typed decimal as a price in units of 1e-7; false when it is not a number.
bool PriceUnits(const QString& text, int32_t* out) {
    // ToImpliedDecimalText rewrites the text in place without its point, so 45.25 ends up as
    // 452500000.
    QByteArray digits = text.toLatin1();
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // The range is checked on the 64-bit value: 300 would need 3000000000, which no int32 holds,
    // and is refused rather than wrapped. On false *out is not written.
    if (!ok || value < INT32_MIN || value > INT32_MAX) return false;
    *out = int32_t(value);
    return true;
}

} // namespace

const ViewClass CMBAWnd::kClass{
    "CMBAWnd", [] { return static_cast<CMDIChildView*>(new win::Final<CMBAWnd>); }};

CMBAWnd::CMBAWnd() {
    m_nWindowKind = kWndMBA;
    // The 10 and the 16 agree with the ten fields and sixteen labels CreateControls makes, so
    // adding one there means changing the count here.
    SetSlotCounts(10, 0, 16);
    CreateHandle();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnMarketData(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(Msg::OpenWindow, [this](win::WPARAM w, win::LPARAM l) {
        return win::LRESULT(ShowView(int(w), reinterpret_cast<const void*>(l)));
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        // Each tick lets both grids age their highlights; other timer ids are ignored.
        if (id == kTimerId) {
            m_pBuyGrid->AgeHighlights();
            m_pSellGrid->AgeHighlights();
        }
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnWindowNotify(w, l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        const int id = int(win::LOWORD(w));
        // The command id sits in the low word; ids outside the window's own range are dropped.
        if (id >= kFirstCommand && id <= kLastCommand) DoCommand(unsigned(id));
        return win::LRESULT(0);
    });
    CreateControls();
    CreateGrids();
    // Started after the grids exist, because the timer handler uses both pointers untested.
    win::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs);
    Publish();
}

CMBAWnd::~CMBAWnd() {
    // Withdraws the entry Publish made under this handle, so that the handle does not outlive the
    // window there.
    DepthKit::Forget(GetSafeHwnd());
}

// --- creation ---

void CMBAWnd::CreateControls() {
    // Only the left margin and the overall width follow the screen factor, cut to whole pixels;
    // the offsets between fields are fixed. At a factor of 1 they are 20 and 800.
    const int L = int(20 * gApp.m_fXFactor);
    const int W = int(800 * gApp.m_fXFactor);
    const QColor normal = win::ToQColor(kNormalBack), black = win::ToQColor(kBlack),
                 white = win::ToQColor(kWhite);
    const auto label = [&](int index, const char* text, QRect r, uint32_t style = 0, int font = 0,
                           const QColor& fore = QColor(), const QColor& back = QColor()) {
        // A default-constructed QColor is invalid, which is how an omitted colour is recognised
        // and replaced by black text or the normal back.
        CreateLabel(Latin(text), kChildStyle | style, r, this, font, fore.isValid() ? fore : black,
                    back.isValid() ? back : normal, index);
    };
    // A QRect made from two points includes both corners, so the instrument field from L + 75 to L
    // + 150 is 76 pixels wide.
    const auto rect = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    const auto edit = [&](int index, const char* text, QRect r, int kind, int listMode,
                          int subKind) {
        CreateEdit(Latin(text), kEditStyle, r, this, index, kind, 1, listMode, subKind);
        auto* e = qobject_cast<CGEdit*>(GetInput(index));
        // The object name is the field's index, as the grids are named after their ids.
        e->setObjectName(QString::number(index));
        e->EnablePaste(0);
        if (const QFont* font = gApp.m_pFonts[kEditFontSlot].get()) e->setFont(*font);
        return e;
    };

    label(5, "MARKET BY AGGREGATE", rect(2, 2, W - 4, 21), SS_CENTER);
    label(0, "Instrument", rect(L, 29, L + 75, 45));
    label(1, "Symbol", rect(L + 230, 29, L + 290, 45));
    label(2, "Expiry", rect(L + 405, 29, L + 480, 45));
    label(3, "Strike", rect(L + 595, 29, L + 670, 45));
    label(4, "Opt.", rect(L + 785, 29, L + 825, 45));
    CGEdit* instrument =
        edit(kInstrumentField, "", rect(L + 75, 29, L + 150, 41), CGEdit::KindValueList, 1, 3);
    instrument->SetTypeAhead(1);
    instrument->SetListWrap(1);
    CGEdit* symbol =
        edit(kSymbolField, "SYMBOL", rect(L + 290, 29, L + 365, 41), CGEdit::KindFree, 1, -1);
    symbol->SetLimitText(10);
    edit(kExpiryField, "DDMMMYYYY", rect(L + 480, 29, L + 555, 41), CGEdit::KindDate, 0, -1);
    CGEdit* strike = edit(kStrikeField, "", rect(L + 670, 29, L + 745, 41), 9, 0, -1);
    // Eleven characters are room for three digits, the point and seven decimals, in step with
    // SetDigits below. UpdatePriceDigits later replaces the seven by the symbol's own number of
    // decimals.
    strike->SetLimitText(11);
    strike->EnableNumericCheck();
    strike->SetDigits(3, 7);
    strike->setEnabled(false);
    CGEdit* optionType =
        edit(kOptionTypeField, "", rect(L + 825, 29, L + 900, 41), CGEdit::KindValueList, 0, -1);
    optionType->SetListWrap(1);
    optionType->setEnabled(false);
    std::vector<InstrumentRecord> instruments;
    // Only instruments above the cash limit are offered. Without a local database, or if the read
    // fails, the list just stays empty.
    if (gLocalDB && gLocalDB->GetAllInstruments(instruments) == 0)
        for (const InstrumentRecord& r : instruments)
            if (r.instrumentId > kMBAWndCashIdLimit)
                instrument->AddListItem(QString::fromLatin1(::FieldText(r.instrumentName)),
                                        unsigned(r.instrumentId));
    const QStringList types = ContractSel::OptionTypeItems(true);
    // Starts at 1, leaving out the first entry; a type's position in the list is its item id.
    for (int i = 1; i < types.size(); ++i)
        optionType->AddListItem(types[i], unsigned(i));

    label(6, "MBA Views", rect(L, 53, L + 75, 69));
    label(11, "Buy/Sell", rect(L + 230, 53, L + 290, 69));
    label(7, "Cum Qty", rect(L + 405, 53, L + 480, 69));
    label(8, "Cum Value", rect(L + 595, 53, L + 670, 69));
    label(9, "WAP", rect(L + 785, 53, L + 825, 69));
    CGEdit* view =
        edit(kViewField, "", rect(L + 75, 53, L + 222, 65), CGEdit::KindValueList, 1, -1);
    view->SetTypeAhead(1);
    for (const ViewRow& v : kViews)
        view->AddListItem(Latin(v.name).toUpper(), unsigned(v.id));
    CGEdit* side =
        edit(kSideField, "", rect(L + 290, 53, L + 365, 65), CGEdit::KindValueList, 0, -1);
    side->SetListWrap(1);
    // These ids are more than list positions: BuildRequestParams sends the chosen one as the
    // request's side, and ShowUserResult expects the same 1 for buy and 2 for sell in the answer.
    side->AddListItem(QStringLiteral("BUY"), 1);
    side->AddListItem(QStringLiteral("SELL"), 2);
    side->setEnabled(false);
    CGEdit* quantity =
        edit(kCumQtyField, "", rect(L + 480, 53, L + 555, 65), CGEdit::KindDigits, 0, -1);
    // Nine digits, at most 999999999, fit an int32, so the later toInt cannot overflow.
    quantity->SetLimitText(9);
    quantity->setEnabled(false);
    edit(kCumValueField, "", rect(L + 670, 53, L + 745, 65), CGEdit::KindDigits, 0, -1)
        ->setEnabled(false);
    edit(kWapField, "", rect(L + 825, 53, L + 900, 65), CGEdit::KindDecimal, 0, -1)
        ->setEnabled(false);
    // A change of the typed figures blanks the levels of the old request.
    for (const int f : {kStrikeField, kCumQtyField, kCumValueField, kWapField})
        connect(qobject_cast<CGEdit*>(GetInput(f)), &QLineEdit::textChanged, this, [this] {
            if (!m_bCleared) ClearDisplay();
        });

    label(kPromptLabel, "Press Enter for Enquiry.", rect(L, 77, L + 250, 93), 0, 0, white);
    // Hidden at first; ClearDisplay shows the prompt and a successful SendInquiry hides it again.
    GetLabel(kPromptLabel)->hide();
    label(kTitleLabel, " ", rect(2, 97, W - 4, 113), SS_CENTER, 2, white);
    label(12, "MID PRICE", rect(4, 115, L + 50, 131), 0, 2, white);
    label(kMidPriceLabel, "_________", rect(L + 50, 115, L + 125, 131), 0, 2, white);
    label(kStatusLabel, " ", rect(2, kClientBottom + 82, W - 4, kClientBottom + 97), SS_CENTER, 0,
          black, win::ToQColor(kStatusBack));
}

void CMBAWnd::CreateGrids() {
    const int W = int(800 * gApp.m_fXFactor);
    // With W at 800, half is 400 and the columns get (400 - 12) / 5 = 77 pixels; with W at 1024,
    // half is 512 and 500 / 5 gives the full 100.
    const int half = W / 2;
    // Five columns of 100 pixels fill a grid from a screen of 1024 pixels on; on a narrower one
    // they share the grid's width, so that the buy price beside the sell price stays in view.
    m_nColumnWidth = std::min(kColumnWidth, (half - 8 - kGridFrame) / 5);
    const auto make = [&](int id, QRect r, const char* const(&titles)[5]) {
        GridCreateParams p;
        p.rect = r;
        p.parent = this;
        p.id = uint32_t(id);
        p.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
        p.rows = 5;
        p.columns = 5;
        p.font = gApp.m_pFonts[kMBAWndGridFontSlot].get();
        p.textColor = kWhite;
        p.backColor = kNormalBack;
        p.pair0Text = kWhite;
        p.pair0Back = kNormalBack;
        p.options = kGridOptions;
        auto* grid = new win::Final<CGGrid>(p);
        grid->setObjectName(QString::number(id));
        grid->setGeometry(r);
        // OnGridNotify relies on these notices: the keys move the selection, and the presses and
        // double clicks select levels or open orders.
        grid->SetKeyDownNotify(1);
        grid->SetLButtonDownNotify(1);
        grid->SetRButtonDownNotify(1);
        grid->SetLDblClkNotify(1);
        grid->SetRDblClkNotify(1);
        grid->SetRowCount(5);
        for (int c = 0; c < 5; ++c) {
            grid->SetColumnWidth(c, m_nColumnWidth, 1);
            grid->SetColumnTitle(c, Latin(titles[c]));
            for (int row = 0; row < 5; ++row)
                grid->SetItemAlign(row, c, GridAlign::Centre);
        }
        grid->SetHorzGridLines(m_bGridLines);
        grid->SetVertGridLines(m_bGridLines);
        return grid;
    };
    const int bottom = kClientBottom + 80;
    // Both rectangles are kept as members because the headers command works out the grids'
    // geometry from them. They come out equally wide: with half at 400 the buy grid spans 4 to 396
    // and the sell grid 401 to 793, 393 pixels each.
    m_BuyRect = QRect(QPoint(4, 131), QPoint(half - 4, bottom));
    m_SellRect = QRect(QPoint(half + 1, 131), QPoint(half + 1 + (half - 8), bottom));
    m_pBuyGrid = make(kBuyGridId, m_BuyRect, kBuyTitles);
    m_pSellGrid = make(kSellGridId, m_SellRect, kSellTitles);
    DepthKit::KeepTabInGrid(m_pBuyGrid, kBuyGridId);
    DepthKit::KeepTabInGrid(m_pSellGrid, kSellGridId);
    // Must come after both pointers are set, since it goes through both grids.
    OnColoursChanged();
}

void CMBAWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), win::ToQColor(kNormalBack));
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel beyond its width and height, so it is shrunk by
    // one to keep the right and bottom edges inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(2, kSeparatorY, width() - 2, kSeparatorY);
}

void CMBAWnd::showEvent(QShowEvent* e) {
    CMDIChildView::showEvent(e);
    // Visibility is part of the published entry, so showing and hiding the window each renew it.
    Publish();
}

void CMBAWnd::hideEvent(QHideEvent* e) {
    CMDIChildView::hideEvent(e);
    Publish();
}

// The relay hands this window the broadcasts of its request while it is shown: 7208 in view 1,
// 7215 in view 2 and 7216 in view 3.
void CMBAWnd::Publish() {
    DepthKit::DepthContract c;
    c.visible = isVisible();
    c.token = m_Inquiry.GetToken();
    c.bookType = m_Inquiry.GetBookType();
    // Only the three standard views have a mode of their own; a user-defined view, or none at all,
    // publishes 0.
    c.aggregateMode =
        m_nCurrentView >= MbaView::kBestFive && m_nCurrentView <= MbaView::kStdCumValue
            ? m_nCurrentView
            : 0;
    DepthKit::Publish(GetSafeHwnd(), c);
}

// With highlighting off, pairs 1 and 2 get the same colours as pair 0. The cells keep their pair
// numbers, so switching it on again brings the marks back.
void CMBAWnd::OnColoursChanged() {
    for (CGGrid* g : {m_pBuyGrid, m_pSellGrid}) {
        g->SetTextColor(kWhite);
        g->SetBkColor(kNormalBack);
        g->SetColorPair(kWhite, kNormalBack, kMBAPairNormal);
        g->SetSelRowBkColor(kSelectedBack);
        g->SetSelRowTextColor(kWhite);
        g->SetColorPair(kWhite, m_bHighlight ? kRoseBack : kNormalBack, kMBAPairRose);
        g->SetColorPair(kWhite, m_bHighlight ? kFellBack : kNormalBack, kMBAPairFell);
        g->SetColorPair(kWhite, kNormalBack, kMBAPairOpen);
        g->viewport()->update();
    }
    update();
}

// --- fields ---

QString CMBAWnd::FieldText(int field) const {
    const auto* e = qobject_cast<const QLineEdit*>(GetInput(field));
    return e ? e->text() : QString();
}

void CMBAWnd::SetFieldText(int field, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(GetInput(field))) e->setText(text);
}

void CMBAWnd::Empty(int field) {
    if (auto* e = qobject_cast<QLineEdit*>(GetInput(field))) e->clear();
}

// Covers just the view and side fields. The text is upper-cased to match the items CreateControls
// added, and an unknown view id leaves the text empty and selects nothing.
void CMBAWnd::SelectItem(int field, int id) {
    QString text;
    if (field == kViewField) {
        if (const ViewRow* v = FindView(id)) text = Latin(v->name).toUpper();
    } else if (field == kSideField) {
        text = id == 1 ? QStringLiteral("BUY") : QStringLiteral("SELL");
    }
    if (!text.isEmpty()) SelectEditItem(field, text, unsigned(id), 0);
}

QString CMBAWnd::StatusText() const {
    return GetLabel(kStatusLabel)->text();
}

void CMBAWnd::SetStatus(const QString& text) {
    // An empty status is stored as one blank.
    GetLabel(kStatusLabel)->setText(text.isEmpty() ? QStringLiteral(" ") : text);
}

// The name is cut to six characters and then checked in two steps, validity first and record
// second. The result is -1 without a database or when either step fails; since the callers compare
// with > against a limit, such a name counts as neither future nor option.
int CMBAWnd::GetInstrumentId(const QString& instrument) const {
    InstrumentName name{};
    ::SetFieldString(name.name, instrument.left(6));
    InstrumentRecord record{};
    if (!gLocalDB || gLocalDB->ValidateInstrument(name, &record) != 0) return -1;
    if (gLocalDB->GetInstrumentInfo(name, &record) != 0) return -1;
    return record.instrumentId;
}

// For an option the strike gets the word STRIKE as a holder, which SendInquiry still counts as not
// filled in. For anything else both fields are emptied before being disabled, so no old strike
// remains in view or in the report.
void CMBAWnd::OnInstrumentChanged() {
    const bool option = GetInstrumentId(FieldText(kInstrumentField)) > kFutureIdLimit;
    if (!option) {
        Empty(kStrikeField);
        Empty(kOptionTypeField);
    } else {
        SetFieldText(kStrikeField, QStringLiteral("STRIKE"));
        SelectEditItem(kOptionTypeField, QStringLiteral("CE"), 0, 0);
    }
    GetInput(kStrikeField)->setEnabled(option);
    GetInput(kOptionTypeField)->setEnabled(option);
}

void CMBAWnd::UpdatePriceDigits() {
    const int decimals =
        gHandler.GetSymbolDecimals(QByteArrayView(FieldText(kSymbolField).trimmed().toLatin1()));
    // The WAP and the strike are both prices of the symbol, so they share its number of decimals.
    for (const int f : {kWapField, kStrikeField})
        qobject_cast<CGEdit*>(GetInput(f))->SetDigits(3, decimals);
}

void CMBAWnd::OnViewChanged() {
    const auto* view = qobject_cast<CGEdit*>(GetInput(kViewField));
    if (const ViewRow* v = FindView(int(view->GetCurItemId()))) {
        // A field is emptied before it is disabled, so that a figure from an earlier view is
        // neither shown nor reported.
        const auto set = [this](int field, bool enabled) {
            if (!enabled) Empty(field);
            GetInput(field)->setEnabled(enabled);
        };
        // Views without a side empty that field, so the side chosen last is put back from
        // m_nLastSide when a view needs one again.
        if (v->side) SelectItem(kSideField, m_nLastSide);
        set(kSideField, v->side);
        set(kCumQtyField, v->quantity);
        set(kCumValueField, v->value);
        set(kWapField, v->wap);
        m_strViewName = Latin(v->name);
    }
    RefreshTitle();
}

void CMBAWnd::RefreshTitle() {
    QByteArray now;
    gHandler.FormatHostTime(0, now);
    GetLabel(kTitleLabel)
        ->setText(QStringLiteral("Market By Aggregate of ") + m_strViewName +
                  QStringLiteral(" as of ") + QString::fromLatin1(now));
}

// The grids are wiped once only, until m_bCleared is reset; the mid price is blanked at each call.
// Resetting the pair numbers matters as well, or blank cells would keep the colour of their last
// change.
void CMBAWnd::ClearDisplay() {
    if (!m_bCleared) {
        for (CGGrid* g : {m_pBuyGrid, m_pSellGrid})
            for (int row = 0; row < 5; ++row)
                for (int c = 0; c < 5; ++c) {
                    g->SetItemText(row, c, QString(), 1);
                    g->SetItemBkColorIndex(row, c, kMBAPairNormal);
                }
        GetLabel(kPromptLabel)->show();
        m_bCleared = 1;
        m_pBuyGrid->viewport()->update();
        m_pSellGrid->viewport()->update();
    }
    GetLabel(kMidPriceLabel)->setText(QStringLiteral(" "));
}

// Forgets the view and the request key first and publishes afterwards, because Publish reads both
// the view and the inquiry.
void CMBAWnd::ResetRequest() {
    m_nCurrentView = kNoView;
    m_Inquiry.ResetRequestKey();
    Publish();
}

void CMBAWnd::OnFieldChanged(int index) {
    switch (index) {
    case kInstrumentField:
        OnInstrumentChanged();
        break;
    case kSymbolField:
        UpdatePriceDigits();
        break;
    case kViewField:
        OnViewChanged();
        break;
    case kSideField:
        // Kept so that OnViewChanged can restore the side after a view that does not use one.
        m_nLastSide = int(qobject_cast<CGEdit*>(GetInput(kSideField))->GetCurItemId());
        break;
    default:
        break;
    }
    if (!m_bCleared) ClearDisplay();
    // The shown levels belong to the old criteria, so after a change the request is dropped until
    // Enter sends a new one.
    ResetRequest();
}

// --- opening ---

int CMBAWnd::ShowView(int, const void*) {
    // With no window slot left the method returns 0 before it has changed anything.
    if (gApp.GetFreeWindow(kWndMBA, 1) == 0) {
        win::MessageBox(GetSafeHwnd(), QStringLiteral("Can not display more tasks"),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
        return 0;
    }
    if (CMDIChild* frame = GetFrame()) {
        frame->ShowFrame(kShowWindow);
        frame->setWindowTitle(QString::fromLatin1(kTitle));
    }
    // The symbols of the derivatives market, once the logon has listed them.
    qobject_cast<CGEdit*>(GetInput(kSymbolField))
        ->SetAutoCompleteCombo(gApp.m_pSecurityList[kMarketCD]);
    ContractDescriptor d{};
    GetCurrentSelectedContract(d);
    // While the options chain hands out the contract it must name one.
    if (gApp.GetOptionChainActive() && DescriptorField(d, Descriptor::kSymbol).isEmpty()) return 0;
    const auto part = [&](Descriptor::Field f) {
        return QString::fromLatin1(DescriptorField(d, f));
    };
    const QString instrument = part(Descriptor::kInstrument);
    SelectEditItem(kInstrumentField, instrument.isEmpty() ? QStringLiteral("FUTCUR") : instrument,
                   0, 1);
    // Strike and option type are filled from the selected contract first; further down they are
    // emptied and disabled if its instrument is not an option.
    if (!part(Descriptor::kStrike).isEmpty()) SetFieldText(kStrikeField, part(Descriptor::kStrike));
    if (!part(Descriptor::kOptionType).isEmpty())
        SelectEditItem(kOptionTypeField, part(Descriptor::kOptionType), 0, 0);
    const QString symbol = part(Descriptor::kSymbol), expiry = part(Descriptor::kExpiry);
    SetFieldText(kSymbolField, symbol.isEmpty() ? QStringLiteral("SYMBOL") : symbol);
    SetFieldText(kExpiryField, expiry.isEmpty() ? QStringLiteral("DDMMMYYYY") : expiry);
    GetInput(kExpiryField)->setEnabled(true);
    const bool option = GetInstrumentId(instrument) > kFutureIdLimit;
    if (!option) {
        Empty(kStrikeField);
        Empty(kOptionTypeField);
    }
    GetInput(kStrikeField)->setEnabled(option);
    GetInput(kOptionTypeField)->setEnabled(option);
    if (auto* e = qobject_cast<QLineEdit*>(GetInput(kInstrumentField))) {
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
    }
    if (m_nCurrentView == kNoView) {
        SelectItem(kViewField, MbaView::kBestFive);
        m_nCurrentView = MbaView::kBestFive;
    }
    // This ends in ResetRequest, which puts m_nCurrentView back to kNoView. The choice survives as
    // the view field's current item, which SendInquiry reads, and m_nCurrentView is set again once
    // the request is sent.
    OnFieldChanged(kViewField);
    DepthKit::ClearSelection(m_pBuyGrid);
    DepthKit::ClearSelection(m_pSellGrid);
    LimitEditText(kCumValueField, 10);
    UpdatePriceDigits();
    // Forces ClearDisplay to do its full work, since OnFieldChanged has normally marked the grids
    // as blank already.
    m_bCleared = 0;
    ClearDisplay();
    // A refused first inquiry shows its reason but leaves the window open, so the result is still
    // 1.
    if (!SendInquiry()) ShowRefusal();
    return 1;
}

// --- sending ---

int CMBAWnd::Refuse(int stringId, int field, bool resetKey) {
    // Only notes the message and the field to return to, and gives 0 so that callers can return it
    // directly; ShowRefusal displays both. With resetKey false the earlier request stays in force.
    m_nErrorId = stringId;
    m_nErrorField = field;
    if (resetKey) ResetRequest();
    return 0;
}

// Meaningful only right after SendInquiry has returned 0, as it uses what Refuse stored.
void CMBAWnd::ShowRefusal() {
    SetStatus(StringTable::LoadString(uint16_t(m_nErrorId)));
    if (QWidget* field = GetInput(m_nErrorField)) field->setFocus(Qt::OtherFocusReason);
}

int CMBAWnd::BuildRequestParams(int view, MbaRequestParams* params, ContractRecord* contract) {
    const QString instrument = FieldText(kInstrumentField).trimmed();
    const int id = GetInstrumentId(instrument);
    // A negative id means the instrument was not found, so no contract can be looked up.
    if (id < 0) return Refuse(IDS_INQ_NOT_VALID_CONTRACT, kInstrumentField, true);
    ContractKey key{};
    ::SetFieldString(key.instrumentName, instrument);
    ::SetFieldString(key.symbol, FieldText(kSymbolField).trimmed());
    ::SetFieldString(key.series, QStringLiteral("XX"));
    const QByteArray expiry = FieldText(kExpiryField).toLatin1();
    key.expiryDate = int32_t(gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, expiry.constData(), nullptr, nullptr)));
    // Strike -1 and type XX are the key of a contract that is not an option; for ids above the
    // future limit both are overwritten from the fields.
    key.strikePrice = -1;
    ::SetFieldString(key.optionType, QStringLiteral("XX"));
    if (id > kFutureIdLimit) {
        if (!PriceUnits(FieldText(kStrikeField), &key.strikePrice))
            return Refuse(IDS_INQ_NOT_VALID_CONTRACT, kInstrumentField, true);
        ::SetFieldString(key.optionType, FieldText(kOptionTypeField));
    }
    if (!gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, contract, -1) != 0)
        return Refuse(IDS_INQ_NOT_VALID_CONTRACT, kInstrumentField, true);
    *params = MbaRequestParams{};
    params->token = contract->token;
    ::SetFieldString(params->symbol, FieldText(kSymbolField).left(10));
    params->multiplier = contract->multiplier;
    // Set before the request goes out, because the reply's prices and the mid price are later
    // formatted with these decimals.
    m_Inquiry.SetPriceDecimals(contract->priceDecimals);
    const auto* side = qobject_cast<CGEdit*>(GetInput(kSideField));
    switch (view) {
    case MbaView::kUserCumValue:
        // The amount is typed in whole units and sent in hundredths: 1500.50 becomes 150050.
        params->value = FieldText(kCumValueField).toDouble() * 100;
        break;
    case MbaView::kUserCumQty:
        params->quantity = FieldText(kCumQtyField).toInt();
        break;
    case MbaView::kUserWap:
        // The result is not tested here, as ValidateWap checks the same field before anything is
        // sent.
        PriceUnits(FieldText(kWapField), &params->wap);
        break;
    default:
        break;
    }
    // Depends on the user-defined views being numbered from kUserCumValue upwards, after the
    // standard ones.
    if (view >= MbaView::kUserCumValue) params->side = int16_t(side->GetCurItemId());
    return 1;
}

int CMBAWnd::ValidateQuantity(const ContractRecord& contract) {
    const qint64 quantity = FieldText(kCumQtyField).left(9).toLongLong();
    if (quantity == 0) return Refuse(IDS_ORDER_QUANTITY_MISSING, kCumQtyField, true);
    // The contract's minimum lot is kept in its contract-value field.
    const qint64 minimum = contract.contractValue;
    // A contract without a regular lot falls back to the session's default lot.
    const qint64 lot =
        contract.regularLot != 0 ? contract.regularLot : gApp.m_Sessions[kMarketCD].m_nDefaultLot;
    // Quantities must lie whole lots away from the minimum: with a minimum of 10 and a lot of 5,
    // 25 leaves 15 % 5 = 0 and passes, while 27 leaves 2 and is refused. Testing lot against 0
    // first avoids a division by zero.
    if (lot != 0 && (quantity - minimum) % lot != 0)
        return Refuse(IDS_ORDER_QUANTITY_NOT_LOT, kCumQtyField, true);
    return 1;
}

int CMBAWnd::ValidateWap(const ContractRecord& contract) {
    const QString text = FieldText(kWapField).left(11);
    const double wap = text.toDouble();
    if (wap == 0) return Refuse(IDS_MBA_WAP_MISSING, kWapField, true);
    // Tested before the conversion, which would also fail above the limit, so that the user gets
    // the message about the limit and not the one about the price range.
    if (wap > kWapLimit) return Refuse(IDS_MBA_WAP_OVER_LIMIT, kWapField, true);
    int32_t units = 0;
    // The contract's range is held in the same 1e-7 units: 45.25 is compared as 452500000. This is
    // the one refusal here that keeps the earlier request.
    if (!PriceUnits(text, &units) || units < contract.priceRangeLow ||
        units > contract.priceRangeHigh)
        return Refuse(IDS_MBA_WAP_OUT_OF_RANGE, kWapField, false);
    return 1;
}

// Returns 0 only after Refuse has stored a reason for ShowRefusal. The grids are blanked at once,
// even if the criteria then turn out to be refused.
int CMBAWnd::SendInquiry() {
    GetLabel(kMidPriceLabel)->setText(QString());
    for (CGGrid* g : {m_pBuyGrid, m_pSellGrid})
        for (int row = 0; row < 5; ++row)
            for (int c = 0; c < 5; ++c)
                g->SetItemText(row, c, QString(), 1);
    // A field counts as blank when it holds nothing but spaces or just its holder text, such as
    // DDMMMYYYY.
    const auto blank = [this](int field, const char* holder) {
        const QString text = FieldText(field).remove(QLatin1Char(' '));
        return text.isEmpty() || text == QLatin1String(holder);
    };
    const int id = GetInstrumentId(FieldText(kInstrumentField).trimmed());
    if (blank(kInstrumentField, "SYMBOL") || blank(kSymbolField, "SYMBOL") ||
        blank(kExpiryField, "DDMMMYYYY") ||
        (id > kFutureIdLimit && (blank(kStrikeField, "STRIKE") || blank(kOptionTypeField, ""))))
        return Refuse(IDS_INQ_NOT_VALID_CONTRACT, kInstrumentField, true);
    const int view = int(qobject_cast<CGEdit*>(GetInput(kViewField))->GetCurItemId());
    MbaRequestParams params;
    ContractRecord contract{};
    // Comes before the quantity and WAP checks because they need the contract record it fetches.
    if (!BuildRequestParams(view, &params, &contract)) return 0;
    if (view == MbaView::kUserCumValue && FieldText(kCumValueField).toDouble() == 0)
        return Refuse(IDS_MBA_VALUE_MISSING, kCumValueField, false);
    if (view == MbaView::kUserCumQty && !ValidateQuantity(contract)) return 0;
    if (view == MbaView::kUserWap && !ValidateWap(contract)) return 0;
    SetStatus(QStringLiteral("Sending Message to host"));
    DepthKit::ClearSelection(m_pBuyGrid);
    DepthKit::ClearSelection(m_pSellGrid);
    // If Send declines, the current view, the remembered contract and the published entry stay as
    // they were. The result is still 1, as there is no refusal to show.
    if (!m_Inquiry.Send(params, view)) return 1;
    m_nCurrentView = view;
    GetLabel(kPromptLabel)->hide();
    m_bCleared = 0;
    // Remembered only once the request is out, because orders from a level take their contract
    // from here.
    RememberContract();
    // Comes after Send and the new view, so that the relay's entry describes the request just
    // sent.
    Publish();
    return 1;
}

void CMBAWnd::RememberContract() {
    m_Remembered = {FieldText(kInstrumentField), FieldText(kSymbolField), FieldText(kExpiryField),
                    FieldText(kStrikeField), FieldText(kOptionTypeField)};
}

// --- keys of the criteria fields ---

win::LRESULT CMBAWnd::OnWindowNotify(win::WPARAM wParam, win::LPARAM lParam) {
    // The second parameter is the address of the sender's notice structure, so a null one cannot
    // be read.
    if (!lParam) return 0;
    win::HWND from = 0;
    std::memcpy(&from, reinterpret_cast<const void*>(lParam), sizeof from);
    const int id = int(wParam);
    // The sender's id decides how much is copied: the larger grid notice is read only when one of
    // the two grids sent it, a field's notice only for the criteria fields, and anything else goes
    // to the base handler.
    if (id == kBuyGridId || id == kSellGridId) {
        NMGRID nm{};
        std::memcpy(&nm, reinterpret_cast<const void*>(lParam), sizeof nm);
        SetStatus(QString());
        return OnGridNotify(nm);
    }
    if (id >= kInstrumentField && id <= kWapField && GetInput(id)) {
        NMGEDIT nm{};
        std::memcpy(&nm, reinterpret_cast<const void*>(lParam), sizeof nm);
        return OnEditNotify(id, nm.code, wParam, lParam);
    }
    return OnNotify(wParam, lParam);
}

win::LRESULT CMBAWnd::OnEditNotify(int field, uint32_t code, win::WPARAM wParam,
                                   win::LPARAM lParam) {
    // The code may be a virtual key or a notice number, and both pass through here. Any of them
    // clears the last status message.
    SetStatus(QString());
    if (field == kWapField) UpdatePriceDigits();
    switch (code) {
    case win::VK_BACK:
    case win::VK_DELETE:
        // Deleting in any criteria field blanks the levels, even if the field's own change would
        // not.
        if (!m_bCleared) ClearDisplay();
        break;
    case win::VK_TAB:
        // Nonzero means the focus has already gone to a grid; otherwise the Tab goes on to
        // OnNotify below.
        if (OnTabFromField(field)) return 0;
        break;
    case win::VK_RETURN:
        if (!SendInquiry()) ShowRefusal();
        return 0;
    case win::VK_ESCAPE:
        CloseView();
        return 0;
    default:
        break;
    }
    // These four codes go on without touching the frame's focus mode; the remaining ones first set
    // it to kFocusKeep.
    if (code >= 33 && code <= 36) return OnNotify(wParam, lParam);
    if (CMDIChild* frame = GetFrame()) frame->SetFocusMode(kFocusKeep);
    return OnNotify(wParam, lParam);
}

// --- intake ---

win::LRESULT CMBAWnd::OnMarketData(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // Gives the pool block back on every return path below, also when the lock fails or the
    // message is discarded, so new early returns need no release of their own.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 0;
    // The message length travels in the high word of the first parameter; anything shorter than a
    // header is dropped before it is read.
    const size_t length = win::HIWORD(static_cast<uint32_t>(wParam));
    if (length < sizeof(MessageHeader)) return 0;
    MessageHeader header{};
    std::memcpy(&header, data, sizeof header);
    const int16_t code = header.transCode;
    const bool depthOnly = code == TransCode::MarketByPriceReply || code == TransCode::OnlyMbpBcast;
    // A hidden window ignores all data, and the market-by-price messages serve only the best-five
    // view; in another view they would overwrite its figures.
    if (!isVisible() || (depthOnly && m_nCurrentView != MbaView::kBestFive)) return 0;
    SetStatus(QString());
    if (header.errorCode == 17036) {
        SetStatus(QStringLiteral("MBA Inquiry is not allowed for selected contract."));
        return 0;
    }
    // Unlike the other errors this one does not return, so the reply is still passed on to OnReply
    // with the status showing.
    if (header.errorCode == 17037) {
        SetStatus(QStringLiteral("Insufficient Records."));
    } else if (header.errorCode != 0) {
        SetStatus(QStringLiteral("Unknown Error."));
        return 0;
    }
    MbaLevelRow table[CMbaInquiry::kLevels]{};
    // A nonzero result means the message gave no usable table: the grids keep their content, and
    // only the title and the selection are renewed.
    if (m_Inquiry.OnReply(std::span<const uint8_t>(data, length), table) == 0) {
        // Blanks just the rows beyond the new level counts. The rows in use keep their old texts,
        // which ShowLevelSide needs for telling a rise from a fall.
        ClearEmptyLevels();
        switch (code) {
        case TransCode::MarketByPriceReply:
        case TransCode::AggregateStdCumQtyReply:
        case TransCode::AggregateStdCumValueReply:
        case TransCode::OnlyMbpBcast:
        case TransCode::AggregateBuyBcast:
        case TransCode::AggregateSellBcast:
            ShowLevels(table);
            // The grids show figures again (also after Backspace blanked them): the next edit
            // blanks them again.
            m_bCleared = 0;
            break;
        case TransCode::AggregateUserCumQtyReply:
        case TransCode::AggregateUserCumValueReply:
        case TransCode::AggregateUserWapReply:
            // A user-defined request has a single result, so only the first row of the table is
            // used.
            ShowUserResult(table[0]);
            m_bCleared = 0;
            break;
        default:
            break;
        }
    }
    RefreshTitle();
    SelectAfterUpdate(code);
    return 1;
}

void CMBAWnd::ClearEmptyLevels() {
    const auto clear = [](CGGrid* g, int from) {
        // With three levels, rows 3 and 4 are blanked; a negative count is treated as 0 and blanks
        // all five.
        for (int row = std::max(from, 0); row < 5; ++row)
            for (int c = 0; c < 5; ++c)
                g->SetItemText(row, c, QString(), 1);
    };
    clear(m_pBuyGrid, m_Inquiry.GetBuyLevels());
    clear(m_pSellGrid, m_Inquiry.GetSellLevels());
}

void CMBAWnd::ShowLevels(const MbaLevelRow (&table)[CMbaInquiry::kLevels]) {
    // Updates are held while all ten level sides are written. Each lock needs its matching release
    // below, so an early return must not be put in between.
    m_pBuyGrid->LockUpdate(1, kMBAWndLockLimit);
    m_pSellGrid->LockUpdate(1, kMBAWndLockLimit);
    for (int row = 0; row < CMbaInquiry::kLevels; ++row) {
        ShowLevelSide(table[row], row, false);
        ShowLevelSide(table[row], row, true);
    }
    m_pBuyGrid->LockUpdate(0, kMBAWndLockLimit);
    m_pSellGrid->LockUpdate(0, kMBAWndLockLimit);
    QByteArray format;
    // The mid price arrives in units of 1e-7, so 452500000 stands for 45.25; the format gives it
    // the contract's number of decimals.
    BuildFloatFormat(format, -1, m_Inquiry.GetPriceDecimals(), 1);
    GetLabel(kMidPriceLabel)
        ->setText(QString::asprintf(format.constData(), table[0].midPrice * 1e-7));
}

void CMBAWnd::ShowLevelSide(const MbaLevelRow& row, int index, bool buy) {
    CGGrid* g = buy ? m_pBuyGrid : m_pSellGrid;
    const SideColumns& col = buy ? kBuyColumns : kSellColumns;
    const int32_t cumulative = buy ? row.buyCumQuantity : row.sellCumQuantity;
    // A cumulative quantity below 1 means there is no level in this row. Its colours go back to
    // normal, while the texts are left to ClearEmptyLevels.
    if (cumulative < 1) {
        for (int c = 0; c < 5; ++c)
            g->SetItemBkColorIndex(index, c, kMBAPairNormal);
        return;
    }
    const int decimals = m_Inquiry.GetPriceDecimals();
    const QString wap = MBAWndPriceText(buy ? row.buyWap : row.sellWap, decimals);
    // The comparison reads the cell's present text, so the pairs have to be worked out before the
    // new texts are written at the end.
    const int wapPair = LevelPair(g->GetItemText(index, col.wap), wap);
    g->SetItemTextColorIndex(index, col.wap, wapPair);
    g->SetItemBkColorIndex(index, col.wap, wapPair);
    const QString impact = ImpactText(buy ? row.buyImpact : row.sellImpact);
    const int impactPair = LevelPair(g->GetItemText(index, col.impact), impact);
    g->SetItemTextColorIndex(index, col.impact, impactPair);
    g->SetItemBkColorIndex(index, col.impact, impactPair);
    // Price, quantity and value are written without a direction colour; only WAP and impact cost
    // carry one.
    g->SetItemText(index, col.price,
                   QString::fromLatin1(buy ? row.buyPriceText : row.sellPriceText), 1);
    g->SetItemLong(index, col.quantity, cumulative, 1);
    g->SetItemText(index, col.value, QString::number(qint64(buy ? row.buyValue : row.sellValue)),
                   1);
    g->SetItemText(index, col.wap, wap, 1);
    g->SetItemText(index, col.impact, impact, 1);
}

void CMBAWnd::ShowUserResult(const MbaLevelRow& row) {
    const int decimals = m_Inquiry.GetPriceDecimals();
    // Shared by both sides: the column table passed in puts each figure in its mirrored place. The
    // result goes to row 0.
    const auto fill = [&](CGGrid* g, const SideColumns& col, const char* price, int32_t wap,
                          int32_t cumulative, double value, int32_t impact) {
        g->SetItemText(0, col.price, QString::fromLatin1(price), 1);
        g->SetItemText(0, col.wap, MBAWndPriceText(wap, decimals), 1);
        g->SetItemLong(0, col.quantity, cumulative, 1);
        g->SetItemText(0, col.value, QString::number(qint64(value)), 1);
        g->SetItemText(0, col.impact, ImpactText(impact), 1);
    };
    // The side mark says which grid the answer belongs to. With another mark, or no quantity on
    // that side, nothing is written.
    if (row.sideMark == 1 && row.buyCumQuantity > 0)
        fill(m_pBuyGrid, kBuyColumns, row.buyPriceText, row.buyWap, row.buyCumQuantity,
             row.buyValue, row.buyImpact);
    else if (row.sideMark == 2 && row.sellCumQuantity > 0)
        fill(m_pSellGrid, kSellColumns, row.sellPriceText, row.sellWap, row.sellCumQuantity,
             row.sellValue, row.sellImpact);
}

void CMBAWnd::SelectAfterUpdate(int16_t code) {
    const bool broadcast = code == TransCode::OnlyMbpBcast ||
                           code == TransCode::AggregateBuyBcast ||
                           code == TransCode::AggregateSellBcast;
    // A broadcast comes unasked, so it neither starts a selection nor takes the focus; a reply,
    // handled below, does both.
    if (broadcast) {
        const auto keep = [](CGGrid* g, int levels) {
            if (g->GetCurRow() < 0 || g->GetSelectionMode() == 0) return;
            // A selected row that no longer holds a level falls back to the first: row 3 with two
            // levels left becomes row 0, while row 1 stays.
            g->SelectRow(g->GetCurRow() < levels ? g->GetCurRow() : 0);
        };
        keep(m_pBuyGrid, m_Inquiry.GetBuyLevels());
        keep(m_pSellGrid, m_Inquiry.GetSellLevels());
        return;
    }
    // The buy side is preferred; with no levels on either side the selection and the focus stay
    // where they are.
    CGGrid* target = m_Inquiry.GetBuyLevels() > 0    ? m_pBuyGrid
                     : m_Inquiry.GetSellLevels() > 0 ? m_pSellGrid
                                                     : nullptr;
    if (!target) return;
    target->SelectRow(0);
    target->setFocus(Qt::OtherFocusReason);
}

// --- frame operations ---

void CMBAWnd::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    // Full screen width, below the market watch; held like the market-by-price windows.
    FramePlacement& p = frame->Placement();
    const int top = int(125 * gApp.m_fYFactor);
    // The height of 255 just covers the status line, which ends at 157 + 97 = 254; moving the
    // controls down means enlarging this too.
    p.rect = FrameRect{0, top, gApp.ScreenSize().width(), top + 255};
    p.hitTestMode = kHitDragByContent;
    p.sizingMode = kSizeNone;
    p.stackLevel = 20;
    p.displayMode = kDisplayNormal;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.flag52 = 1;
    p.titleLimit = 25;
    p.selectedTab = 0;
    SetCaption(QString::fromLatin1(kTitle));
    // Kept beside the caption because ApplyThemeState writes this member back to the caption and
    // the frame.
    m_strTitle = QString::fromLatin1(kTitle);
    m_pBuyGrid->ShowHeader(1);
    m_pSellGrid->ShowHeader(1);
    // Only the flags are set here; ApplyThemeState carries them over to the grids' lines and
    // colours.
    m_bHighlight = 1;
    m_bGridLines = 0;
}

int CMBAWnd::GetWindowId() {
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndMBA);
}

void CMBAWnd::CloseView() {
    // While an order window is visible this does not close: the order window gets an Escape, the
    // focus returns to this frame, and a second call is needed once the order window is gone.
    if (CMDIChildView* order = gHandlerShell.FindVisibleWindow(kWndOrder)) {
        if (CMDIChild* frame = GetFrame()) frame->SetFocusMode(kFocusMarketWatch);
        win::SendMessage(order->GetSafeHwnd(), Msg::AggregateKey, win::VK_ESCAPE, 0);
        if (CMDIChild* frame = GetFrame()) frame->setFocus();
        return;
    }
    // Old figures are overwritten with blanks, which LevelFigures strips to an empty price, so no
    // order can start from them if the window is shown again.
    for (CGGrid* g : {m_pBuyGrid, m_pSellGrid})
        g->FillText(QStringLiteral(" "), 0, GridScope::All);
    CMDIChildView::CloseView();
    // Published after the base has closed the view, so that the entry carries the visibility it
    // has by then.
    Publish();
}
