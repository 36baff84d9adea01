/*
 * Shows the outstanding orders of one spread contract in two lists, buys on the left and sells on
 * the right, with the total quantity under each. ReadCriteria decides where an inquiry goes: for
 * the session's own branch and user ReadLocalOrders reads the local database at once, otherwise
 * SendInquiry posts a request and OnHostReply adds the orders packet by packet. Both ways end in
 * AddRow, which appends to a list and adds to its total, so the lists have to be emptied before a
 * new read. The two legs held in m_Legs supply the database key, the request's tokens and the
 * price decimals.
 */
#include "inquiry/SpdOutOrdDetails.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/InquiryListKit.h"
#include "inquiry/InquiryRequests.h"
#include "inquiry/InquiryTask.h"
#include "limits/ClientDialogs.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadOrderRecords.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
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

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace ctrl;

constexpr std::uint32_t kSpdOutOrdDetailsChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kEditStyle = kSpdOutOrdDetailsChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kSpdOutOrdDetailsListStyle =
    kSpdOutOrdDetailsChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kSpdOutOrdDetailsLabelStyle = kSpdOutOrdDetailsChild | SS_CENTERIMAGE;
constexpr int kLabelFont = 0;
constexpr int kSpdOutOrdDetailsGridFontSlot = 2;
// The labels use this height as well as the grid rows.
constexpr int kSpdOutOrdDetailsRowHeight = 13;
constexpr int kSpdOutOrdDetailsLeft = GridAlign::Left, kSpdOutOrdCentre = GridAlign::Centre,
              kSpdOutOrdRight = GridAlign::Right;
// AddRow takes any other side for a sell; ReadLocalOrders asks the database for sides 1 and 2.
constexpr int16_t kBuySide = 1;

constexpr char kAccountPrompt[] = "Please enter the Account Number";
constexpr char kSending[] = "Sending message to host. Please Wait.";
constexpr char kBadReply[] = "Invalid reply from host: more orders than the message holds";

// The texts are compared as they stand: ReadCriteria turns "PRO" into the member id, and Submit
// turns down "CLIENT A/C". An item reworded here has to be reworded there too.
const char* const kAccountItems[] = {"ALL", "PRO", "CLIENT A/C", "ALL CLIENTS"};

struct ColumnDef {
    const char* buyTitle;
    const char* sellTitle;
    const char* tip; // empty: none
    // Before scaling by m_fXFactor. 0 keeps a column out of sight, and such a column is not
    // widened for its title.
    int width;
    int align;
};
// The position in this table is the grid's column number. AddRow fills its cells in the same
// order, and the cancel code reads the account and quantity back out of the cells by column
// constants, so a moved column has to move in all of them.
const ColumnDef kSpdOutOrdDetailsColumns[CSpdOutOrdDetails::kColumnCount] = {
    {"User", "User", "User Id", 35, kSpdOutOrdCentre},
    {"A/C No.", "A/C No.", "Account No.", 55, kSpdOutOrdCentre},
    {"Mbr.", "Mbr.", "Member Id", 40, kSpdOutOrdCentre},
    {"Buy O/C U/V", "Buy O/C U/V", "Buy O/C U/V", 0, kSpdOutOrdCentre},
    {"Sell O/C U/V", "Sell O/C U/V", "Sell O/C U/V", 0, kSpdOutOrdCentre},
    {"Sp. Order No..", "Sp. Order No.", "Order No.", 120, kSpdOutOrdDetailsLeft},
    {"Quantity", "Quantity", "Quantity", 50, kSpdOutOrdRight},
    {"Price Diff.", "Price Diff.", "Price Diff.", 50, kSpdOutOrdRight},
    {"Cxl Ind", "Cxl Ind", "", 20, kSpdOutOrdCentre},
};

// The header: a row per leg (market type, instrument, symbol, expiry, strike, option type),
// the criteria edits right of them; the footer under the lists.
struct Place {
    int slot;
    int left, width, top;
    // Alignment only; CreateControls adds it to the style that the labels share.
    int style;
    // An empty string means no tooltip. It is tested through its first character, so it must not
    // be null.
    const char* tip;
};
// Tops are not scaled. With labels 13 high, leg 1 covers 2 to 15 and leg 2 starts at 17; the
// footer covers 133 to 146 and the status line starts at 148. The lists fill 33 to 131 in between.
constexpr int kLeg1Top = 2, kLeg2Top = 17, kFooterTop = 133, kStatusTop = 148;
// Leg 1 has slots 0 to 5, but leg 2 has its market type at 12 and the rest at 6 to 10. ShowLegs
// therefore finds the labels through a table of slots and not by adding an offset.
const Place kLabelPlaces[] = {
    {0, 2, 14, kLeg1Top, SS_CENTER, "Leg1 Market type"},
    {1, 18, 62, kLeg1Top, SS_CENTER, "Leg1 Instrument"},
    {2, 82, 80, kLeg1Top, SS_CENTER, "Leg1 Symbol"},
    {3, 164, 80, kLeg1Top, SS_CENTER, "Leg1 Expiry date"},
    {4, 246, 70, kLeg1Top, SS_CENTER, "Leg1 Strike price"},
    {5, 318, 24, kLeg1Top, SS_CENTER, "Leg1 Option type"},
    {12, 2, 14, kLeg2Top, SS_CENTER, "Leg2 Market type"},
    {6, 18, 62, kLeg2Top, SS_CENTER, "Leg2 Instrument"},
    {7, 82, 80, kLeg2Top, SS_CENTER, "Leg2 Symbol"},
    {8, 164, 80, kLeg2Top, SS_CENTER, "Leg2 Expiry date"},
    {9, 246, 70, kLeg2Top, SS_CENTER, "Leg2 Strike price"},
    {10, 318, 24, kLeg2Top, SS_CENTER, "Leg2 Option type"},
    {13, 2, 100, kFooterTop, 0, ""},
    {14, 104, 140, kFooterTop, 0, "Time of the inquiry"},
    {15, 250, 60, kFooterTop, SS_RIGHT, ""},
    {16, 642, 60, kFooterTop, SS_RIGHT, ""},
    {17, 314, 70, kFooterTop, 0, "Total quantity of the buy spreads"},
    {18, 706, 70, kFooterTop, 0, "Total quantity of the sell spreads"},
    {19, 2, 780, kStatusTop, 0, ""},
};
struct EditPlace {
    int slot;
    int left, width, limit;
    const char* tip;
};
// The limits 5, 3, 5 and 10 are also the lengths to which ReadCriteria cuts the texts; keep the
// two in step.
const EditPlace kEditPlaces[] = {
    {CSpdOutOrdDetails::kMemberEdit, 360, 50, 5, "Member Id"},
    {CSpdOutOrdDetails::kBranchEdit, 414, 36, 3, "Branch"},
    {CSpdOutOrdDetails::kUserEdit, 454, 50, 5, "User Id"},
    {CSpdOutOrdDetails::kAccountEdit, 508, 90, 10, "Account"},
};
constexpr int kEditTop = 9, kEditHeight = 15;

QString SpdOutOrdDetailsDefaultExportChooser(QWidget* owner) {
    return inquiry_kit::ChooseExportFile(owner, QStringLiteral("SpdOutOrdDataExport"));
}

// Member, branch, user and user type are all taken from this one market's session.
const CMarketSession& SpdOutOrdDetailsSession() {
    return gApp.m_Sessions[kMarketCD];
}

using inquiry_kit::Blanks;

} // namespace

// Static, so a chooser put here serves every window of the class.
std::function<QString(QWidget*)> CSpdOutOrdDetails::s_fnChooseExportFile =
    SpdOutOrdDetailsDefaultExportChooser;

const ViewClass CSpdOutOrdDetails::kClass{
    "CSpdOutOrdDetails",
    [] { return static_cast<CMDIChildView*>(new win::Final<CSpdOutOrdDetails>); }};

// Hands the creator the factory in kClass, so it has to run before a window of this kind is asked
// for.
void InstallSpdOutOrdWindow() {
    CWindowCreator::SetViewClass(kWndSpdOutOrdDetails, &CSpdOutOrdDetails::kClass);
}

CSpdOutOrdDetails::CSpdOutOrdDetails() {
    m_nWindowKind = kWndSpdOutOrdDetails;
    // The slots are set up before CreateControls at the end puts labels and edits into them.
    // kAccountEdit is the last edit, so the count is one more.
    SetSlotCounts(kAccountEdit + 1, 0, kLabelCount);
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) {
        return win::LRESULT(ShowView(int(w), reinterpret_cast<const void*>(l)));
    });
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientChosen(w, l); });
    OnMessage(Msg::SpreadOutstandingCommand,
              [this](win::WPARAM w, win::LPARAM) { return OnOrderCommand(int(w)); });
    OnMessage(Msg::OrderCancelledNotice,
              [this](win::WPARAM w, win::LPARAM l) { return OnCancelResult(w, l); });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        const int id = int(win::LOWORD(w));
        // Relies on the menu's command ids being one unbroken run from kCmdSystemConfig to
        // kCmdCopy; a command outside it is dropped.
        if (id >= kCmdSystemConfig && id <= kCmdCopy) OnMenuCommand(id);
        return win::LRESULT(0);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(win::UINT_PTR(id));
        return win::LRESULT(0);
    });
    CreateControls();
}

CSpdOutOrdDetails::~CSpdOutOrdDetails() = default;

// --- creation and appearance ---

void CSpdOutOrdDetails::CreateControls() {
    // Read before the labels are made, since each label is given both colours when it is created.
    m_Back = inquiry_kit::WindowColour(kWndSpdOutOrdDetails, 0);
    m_Text = inquiry_kit::WindowColour(kWndSpdOutOrdDetails, 1);
    const float x = gApp.m_fXFactor;
    // Only the left edge and the width follow the horizontal factor, and fractions are cut: at a
    // factor of 1.25 the symbol label goes from left 82, width 80 to left 102, width 100.
    for (const Place& p : kLabelPlaces) {
        CreateLabel(QString(), kSpdOutOrdDetailsLabelStyle | std::uint32_t(p.style),
                    QRect(int(float(p.left) * x), p.top, int(float(p.width) * x),
                          kSpdOutOrdDetailsRowHeight),
                    this, kLabelFont, m_Text, m_Back, p.slot);
        if (*p.tip) GetLabel(p.slot)->setToolTip(QString::fromLatin1(p.tip));
    }
    GetLabel(kAsOfLabel)->setText(QStringLiteral("O/S Orders As Of :"));
    GetLabel(kTotalBuyTitle)->setText(QStringLiteral("Total Buy:"));
    GetLabel(kTotalSellTitle)->setText(QStringLiteral("Total Sell:"));
    for (const EditPlace& e : kEditPlaces) {
        // The account edit offers a list of values; the other three take typed letters and digits.
        const bool list = e.slot == kAccountEdit;
        CreateEdit(QString(), list ? kSpdOutOrdDetailsListStyle : kEditStyle,
                   QRect(int(float(e.left) * x), kEditTop, int(float(e.width) * x), kEditHeight),
                   this, e.slot, list ? CGEdit::KindValueList : CGEdit::KindAlphaNumeric, 1, 0, -1);
        LimitEditText(e.slot, e.limit);
        GetInput(e.slot)->setToolTip(QString::fromLatin1(e.tip));
    }
    ClearEdit(kAccountEdit);
    for (unsigned i = 0; i < std::size(kAccountItems); ++i)
        AddEditItem(kAccountEdit, QString::fromLatin1(kAccountItems[i]), i);
    SetEditListWrap(kAccountEdit, 1);
    SelectEditItem(kAccountEdit, QStringLiteral("ALL"), 0, 0);

    auto make = [&](int id, int left, int right) {
        GridCreateParams p;
        // A first rectangle only: PlaceLists sets the final one when the column widths are known.
        // The width is kept at 1 or more.
        p.rect = QRect(left, 33, std::max(1, right - left), 131 - 33);
        p.parent = this;
        p.id = std::uint32_t(id);
        p.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        p.font = gApp.m_pFonts[kSpdOutOrdDetailsGridFontSlot].get();
        p.options = 0x10106AE;
        p.rows = 1;
        p.columns = kColumnCount;
        auto* grid = new win::Final<CGGrid>(p);
        grid->setObjectName(QString::number(id));
        grid->SetRowCount(1);
        grid->SetColumnCount(kColumnCount);
        for (int c = 0; c < kColumnCount; ++c) {
            const ColumnDef& d = kSpdOutOrdDetailsColumns[c];
            grid->SetColumnTitle(c,
                                 QString::fromLatin1(id == kBuyGridId ? d.buyTitle : d.sellTitle));
            // Each grid fits a column to both titles, not just its own, so that the two lists get
            // equal widths even where the titles differ ("Sp. Order No.." and "Sp. Order No.").
            // ListWidth measures the buy list alone and counts on this.
            int width = int(float(d.width) * x);
            if (width != 0)
                for (const char* title : {d.buyTitle, d.sellTitle})
                    width =
                        inquiry_kit::TitledColumnWidth(*grid, width, QString::fromLatin1(title));
            grid->SetColumnWidth(c, width, 1);
            grid->SetAlignment(c, d.align, GridScope::Column);
        }
        grid->SetRowHeight(0, kSpdOutOrdDetailsRowHeight);
        // The notices switched on here come back as WM_NOTIFY, and OnNotifyMessage hands them to
        // OnGridNotify.
        grid->SetLButtonDownNotify(1);
        grid->SetRButtonDownNotify(1);
        grid->SetLDblClkNotify(1);
        grid->SetKeyDownNotify(1);
        grid->SetKeyUpNotify(1);
        grid->SetHeaderClickNotify(1);
        grid->SetHeaderTipNotify(1);
        grid->SetHorzGridLines(0);
        grid->SetVertGridLines(0);
        grid->SetSelRowBkColor(win::RGB(255, 255, 255));
        grid->SetSelRowTextColor(win::RGB(0, 0, 0));
        grid->SetSelectionColors(1);
        return grid;
    };
    m_pBuy = make(kBuyGridId, 1, int(392 * x) + 1);
    m_pSell = make(kSellGridId, int(392 * x) + 1, int(795 * x));
    // With the filter in place eventFilter sees a Tab key before Qt uses it to move the focus.
    m_pBuy->installEventFilter(this);
    m_pSell->installEventFilter(this);
    // Both calls use the two grids, so they come after both have been made and have their column
    // widths.
    PlaceLists();
    OnColoursChanged();
}

int CSpdOutOrdDetails::ListWidth() const {
    // Each list shows all its columns: wider than its layout rectangle when the grid's font
    // needs it.
    int columns = 4;
    for (int c = 0; c < kColumnCount; ++c)
        columns += m_pBuy->GetColumnWidth(c);
    // At a factor of 1 the table's widths add up to 370, which with the starting 4 makes 374, so
    // the layout width of 392 is used. The columns win once titles or font have widened them by
    // more than 18 in all.
    return std::max(int(392 * gApp.m_fXFactor), columns);
}

void CSpdOutOrdDetails::PlaceLists() {
    const int width = ListWidth();
    const int top = 33, height = 131 - 33;
    m_pBuy->setGeometry(1, top, width, height);
    m_pSell->setGeometry(1 + width, top, width, height);
    // Each list's total at its right edge, its title just before it, whatever their widths.
    const auto placeTotal = [this](int titleSlot, int valueSlot, int right) {
        CGLabel* value = GetLabel(valueSlot);
        // The value is moved first, because the title is placed from the value's new left edge.
        value->move(right - 6 - value->width(), kFooterTop);
        CGLabel* title = GetLabel(titleSlot);
        title->move(value->x() - 4 - title->width(), kFooterTop);
    };
    // With lists 392 wide and labels at factor 1, the buy total (70 wide) goes to 392 - 6 - 70 =
    // 316 and its title (60 wide) to 316 - 4 - 60 = 252. The sell side does the same from a right
    // edge of 785, giving 709 and 645.
    placeTotal(kTotalBuyTitle, kTotalBuy, width);
    placeTotal(kTotalSellTitle, kTotalSell, 1 + 2 * width);
}

void CSpdOutOrdDetails::LayoutControls() {
    // The status line alone follows the window's width; the lists and totals stay where PlaceLists
    // put them. A window under 5 wide still gives a width of 1.
    GetLabel(kStatusLabel)
        ->setGeometry(2, kStatusTop, std::max(1, width() - 4), kSpdOutOrdDetailsRowHeight);
}

void CSpdOutOrdDetails::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    LayoutControls();
}

void CSpdOutOrdDetails::OnColoursChanged() {
    m_Back = inquiry_kit::WindowColour(kWndSpdOutOrdDetails, 0);
    m_Text = inquiry_kit::WindowColour(kWndSpdOutOrdDetails, 1);
    const win::COLORREF back = win::ToColorRef(m_Back);
    const win::COLORREF text = win::ToColorRef(m_Text);
    for (CGGrid* grid : {m_pBuy, m_pSell}) {
        grid->SetBkColor(back);
        grid->SetTextColor(text);
        grid->SetBkColorEntry(back, 0, -1, GridScope::All);
        grid->SetTextColorEntry(text, 0, -1, GridScope::All);
        // The selected row stays black on white whatever colours the window is given.
        grid->SetSelRowBkColor(win::RGB(255, 255, 255));
        grid->SetSelRowTextColor(win::RGB(0, 0, 0));
        grid->viewport()->update();
    }
    // Not every slot holds a label (kLabelPlaces has none for 11), hence the null test.
    for (int slot = 0; slot < kLabelCount; ++slot)
        if (CGLabel* label = GetLabel(slot)) {
            label->SetTextColor(m_Text);
            label->SetBkColor(m_Back);
        }
    update();
}

void CSpdOutOrdDetails::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Back);
}

void CSpdOutOrdDetails::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    p.rect.left = 0;
    // The top follows the vertical factor, but the height of 175 does not, as the controls inside
    // are placed at fixed heights.
    p.rect.top = int(95 * gApp.m_fYFactor);
    p.rect.right = gApp.ScreenSize().width();
    p.rect.bottom = p.rect.top + 175;
    // Never narrower than the two lists side by side.
    p.minWidth = 700;
    // Two lists of 392 give 796. The lower bound of 700 keeps the maximum from falling below the
    // minimum width.
    p.maxWidth = std::max(700, 2 * ListWidth() + 12);
    p.minHeight = 175;
    p.maxHeight = 203;
    p.stackLevel = 20;
    p.hitTestMode = 2;
    p.sizingMode = 0;
    p.displayMode = 0;
    p.tabsState = 2;
    p.captionState = 0;
    p.flag52 = 1;
    p.titleLimit = 60;
    p.selectedTab = 0;
    frame->setWindowTitle(QStringLiteral("Spd Outstanding Orders Details"));
    // Made as wide as its two lists side by side, within the screen: the creator's place is
    // narrower than the lists at every screen size.
    frame->resize(std::min(p.maxWidth, gApp.ScreenSize().width()), frame->height());
}

int CSpdOutOrdDetails::GetWindowId() {
    return MakeWindowId();
}

// Gives null for an id that is neither list, whereas List takes every id but the sell list's for
// the buy list. Use this one where the id may belong to another control.
CGGrid* CSpdOutOrdDetails::Grid(int id) const {
    return id == kBuyGridId ? m_pBuy : id == kSellGridId ? m_pSell : nullptr;
}

CGGrid* CSpdOutOrdDetails::List(int grid) const {
    return grid == kSellGridId ? m_pSell : m_pBuy;
}

// Mirrors List: whatever List takes for the buy list gets the sell list here.
CGGrid* CSpdOutOrdDetails::OtherList(int grid) const {
    return grid == kSellGridId ? m_pBuy : m_pSell;
}

QString CSpdOutOrdDetails::LabelText(int label) const {
    const CGLabel* l = GetLabel(label);
    return l ? l->text() : QString();
}

void CSpdOutOrdDetails::ShowStatus(const QString& text) {
    GetLabel(kStatusLabel)->setText(text);
}

// --- what the inquiry tells the window ---

void CSpdOutOrdDetails::SetLegs(const ContractCriteria legs[2]) {
    m_Legs[0] = legs[0];
    m_Legs[1] = legs[1];
    // Published at once, so that GetLegTokens does not go on giving the previous contract's
    // tokens.
    PublishLegTokens();
}

// Only stores the text, cut to 75 bytes; the status label is not touched. A zero flag or a null
// text clears what was stored.
void CSpdOutOrdDetails::SetStatusMessage(const char* text, int flag) {
    constexpr int kStatusLimit = 75;
    m_strStatusMessage = flag && text ? QByteArray(text).left(kStatusLimit) : QByteArray();
}

// Reads the published copies and not m_Legs. The tokens are filled in even when the result is
// false, which means that the window is not shown, so a caller has to look at the result first.
bool CSpdOutOrdDetails::GetLegTokens(int32_t tokens[2]) const {
    tokens[0] = m_LegTokens[0].load();
    tokens[1] = m_LegTokens[1].load();
    return m_bShown.load();
}

// Has to follow each change of m_Legs, as in SetLegs and CloseView; the copies do not update by
// themselves.
void CSpdOutOrdDetails::PublishLegTokens() {
    m_LegTokens[0] = m_Legs[0].token;
    m_LegTokens[1] = m_Legs[1].token;
}

// --- opening ---

void CSpdOutOrdDetails::ShowLegs() {
    // A row per leg, in the order of texts below: market type, instrument, symbol, expiry, strike,
    // option type.
    const int places[2][6] = {{0, 1, 2, 3, 4, 5}, {kLeg2MarketType, 6, 7, 8, 9, 10}};
    for (int i = 0; i < 2; ++i) {
        const ContractCriteria& c = m_Legs[i];
        const QByteArrayView texts[6] = {FieldText(c.marketType), FieldText(c.instrumentName),
                                         FieldText(c.symbol),     FieldText(c.expiry),
                                         FieldText(c.strike),     FieldText(c.optionType)};
        for (int n = 0; n < 6; ++n) {
            CGLabel* label = GetLabel(places[i][n]);
            label->setText(QString::fromLatin1(texts[n]));
            // A strike of "-1" and an option type of "XX" mark a leg that has none, and their
            // labels are hidden. Visibility is set for each label either way, so that one hidden
            // for an earlier contract comes back.
            label->setVisible(!(n == 4 && texts[n] == "-1") && !(n == 5 && texts[n] == "XX"));
        }
    }
}

void CSpdOutOrdDetails::ShowTime() {
    // "dd Mon yyyy    hh:mm:ss" once its leading blanks are cut: the hours and minutes first.
    const QString caption = gApp.m_ExchangeClock.GetCaptionText().trimmed();
    // The date takes characters 0 to 10 and the blanks 11 to 14, so the time starts at 15. Five
    // characters of it keep hours and minutes and drop the seconds.
    GetLabel(kTimeLabel)->setText(caption.mid(15, 5) + Blanks(4) + caption.left(11));
}

// Clears rows, selection and order counts but not the totals: a caller that fills the lists anew
// resets those itself or leaves it to ReadLocalOrders.
void CSpdOutOrdDetails::EmptyLists() {
    for (CGGrid* grid : {m_pBuy, m_pSell}) {
        grid->SelectRow(-1);
        // An empty list still has one blank row, so the number of orders is in m_nBuyCount and
        // m_nSellCount, not in the grid's row count.
        grid->SetRowCount(1);
        grid->SetRowHeight(0, kSpdOutOrdDetailsRowHeight);
        for (int c = 0; c < kColumnCount; ++c)
            grid->SetItemText(0, c, QString(), 0);
        grid->viewport()->update();
    }
    m_nBuyCount = m_nSellCount = 0;
}

// Opens the criteria by the user's reach: a dealer or inquiry user none of the three, a branch
// manager the user, a corporate manager the branch and the user. The account edit is left alone.
void CSpdOutOrdDetails::EnableEditsByUserType() {
    auto enable = [&](bool member, bool branch, bool user) {
        GetInput(kMemberEdit)->setEnabled(member);
        GetInput(kBranchEdit)->setEnabled(branch);
        GetInput(kUserEdit)->setEnabled(user);
    };
    switch (SpdOutOrdDetailsSession().m_nUserType) {
    case kUserDealer:
    case kUserInquiry:
        enable(false, false, false);
        break;
    case kUserCorpMgr:
        enable(false, true, true);
        break;
    case kUserBrMgr:
        enable(false, false, true);
        break;
    // Other user types keep the edits as they are.
    default:
        break;
    }
}

int CSpdOutOrdDetails::ShowView(int, const void*) {
    const CMarketSession& s = SpdOutOrdDetailsSession();
    m_nBuyShown = m_nSellShown = 0;
    ShowLegs();
    ShowTime();
    auto* member = static_cast<CGEdit*>(GetInput(kMemberEdit));
    member->setText(QString::fromLatin1(s.m_szMemberId));
    static_cast<CGEdit*>(GetInput(kBranchEdit))->setText(QString::number(s.m_nBranch));
    static_cast<CGEdit*>(GetInput(kUserEdit))->setText(QString::number(s.m_nUserId));
    SelectEditItem(kAccountEdit, QStringLiteral("ALL"), 0, 0);
    // Needed before the read further down, which appends to whatever the lists hold.
    EmptyLists();
    m_nBuyTotal = m_nSellTotal = 0;
    EnableEditsByUserType();
    if (CMDIChild* frame = GetFrame()) {
        frame->setWindowTitle(QStringLiteral("Spread Outstanding Orders"));
        frame->ShowFrame(1);
        frame->activateWindow();
    }
    setFocus();
    CInquiryTask::ReleaseCriteriaWindow();
    // The edits have just been filled with the session's own branch and user, which is why the
    // local read follows without a test of m_bOwn.
    ReadCriteria();
    ReadLocalOrders();
    FocusEditWhenEmpty();
    SelectFirstRows(false);
    EndCancelAll();
    // Comes after EndCancelAll, which may put this edit back to the state saved when the
    // cancel-all began.
    GetInput(kAccountEdit)->setEnabled(true);
    PublishLegTokens();
    return 1;
}

// --- the criteria and the local read ---

void CSpdOutOrdDetails::ReadCriteria() {
    // Blanks are trimmed before the cut, so that leading ones do not use up the limit.
    auto text = [&](int edit, int limit) {
        return static_cast<CGEdit*>(GetInput(edit))->text().trimmed().left(limit).toLatin1();
    };
    const CMarketSession& s = SpdOutOrdDetailsSession();
    m_Member = text(kMemberEdit, 5);
    m_Branch = text(kBranchEdit, 3);
    m_User = text(kUserEdit, 5);
    m_Account = text(kAccountEdit, 10);
    // "PRO" stands for the member's own account, which is kept under the member id. m_Account
    // holds on to the text as typed.
    m_AccountSent = m_Account == "PRO" ? QByteArray(s.m_szMemberId).trimmed() : m_Account;
    // Compared as text, not as numbers: "07" does not match branch 7 and sends the inquiry to the
    // host.
    m_bOwn =
        m_Branch == QByteArray::number(s.m_nBranch) && m_User == QByteArray::number(s.m_nUserId);
}

// Turns the two legs into the key that the local database is searched with. False means that a
// strike could not be converted; the key is then only partly filled and must not be used.
bool CSpdOutOrdDetails::BuildKey(SpdOrderBook* key) const {
    *key = SpdOrderBook{};
    key->iOrderTradeStatus = 1;
    key->iLatestStatus = 0;
    auto leg = [](const ContractCriteria& c, char* instrument, char* symbol, int32_t& expiry,
                  int32_t& strike, char* optionType) {
        // Fixed-width fields, copied whole with their padding and without a closing zero.
        std::memcpy(instrument, c.instrumentName, 6);
        std::memcpy(symbol, c.symbol, 10);
        expiry = int32_t(gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
            nullptr, FieldText(c.expiry).toByteArray().constData(), nullptr, nullptr)));
        // The strike's decimal text converted exactly: "2.01" is 20100000, never 20099999.
        if (!InquiryRequests::StrikeUnits(c.strike, &strike)) return false;
        const QByteArrayView option = FieldText(c.optionType);
        // An empty option type becomes "XX", the mark for a leg without one. At most two bytes are
        // copied; with a single letter the second byte stays as the reset above left it.
        std::memcpy(optionType, option.isEmpty() ? "XX" : option.data(),
                    std::min<qsizetype>(2, option.isEmpty() ? 2 : option.size()));
        return true;
    };
    // Leg 2 is not converted once leg 1 has failed.
    return leg(m_Legs[0], key->leg1.cInstrumentName, key->leg1.cSymbol, key->leg1.lExpiryDate,
               key->leg1.lStrikePrice, key->leg1.cOptionType) &&
           leg(m_Legs[1], key->cLeg2Instrument, key->cLeg2Symbol, key->lLeg2Expiry,
               key->lLeg2Strike, key->cLeg2OptionType);
}

// Reads the user's own orders, one side at a time, and appends them, so the lists have to be
// empty. Without a database or a usable key it returns before it changes anything, totals and
// labels included.
void CSpdOutOrdDetails::ReadLocalOrders() {
    SpdOrderCriteria criteria;
    if (!gLocalDB || !BuildKey(&criteria.book)) return;
    SetFieldText(criteria.cAccountFilter, m_AccountSent.left(10));
    SetFieldText(criteria.cAccountNumber, m_AccountSent.left(10));
    criteria.slot = 1;
    const CMarketSession& s = SpdOutOrdDetailsSession();
    for (const int16_t side : {int16_t(1), int16_t(2)}) {
        (side == kBuySide ? m_nBuyTotal : m_nSellTotal) = 0;
        // A new vector for each side: with a shared one the buy orders would be added a second
        // time among the sells.
        std::vector<SpdOrderRecord> found;
        criteria.found = &found;
        criteria.selector = side;
        gLocalDB->LDBReadSpdOrd(criteria);
        for (const SpdOrderRecord& r : found) {
            SpreadOrderRow row;
            row.userId = s.m_nUserId;
            row.side = side;
            row.leg1OpenClose = r.leg1.cOpenClose;
            row.leg2OpenClose = r.leg2.cOpenClose;
            row.leg1Cover = r.leg1.cCoverUncover;
            row.leg2Cover = r.leg2.cCoverUncover;
            row.orderNumber = r.dOrderNumber;
            row.priceDifference = r.lPriceDifference;
            // What counts in the list and its total is the volume remaining on leg 1, not the
            // volume first ordered.
            row.quantity = r.leg1.lTotalVolRemaining;
            SetFieldText(row.account, FieldText(r.cAccountNumber));
            SetFieldText(row.memberId, FieldText(r.cBrokerId));
            AddRow(row);
        }
    }
    m_nBuyShown = m_nBuyCount;
    m_nSellShown = m_nSellCount;
    ShowTotals();
}

void CSpdOutOrdDetails::FocusEditWhenEmpty() {
    // A dealer's user edit is disabled by EnableEditsByUserType, so the account edit takes the
    // focus instead.
    if (m_nBuyCount == 0 && m_nSellCount == 0)
        GetInput(SpdOutOrdDetailsSession().m_nUserType == kUserDealer ? kAccountEdit : kUserEdit)
            ->setFocus();
}

void CSpdOutOrdDetails::ReadLocalOrdersAgain() {
    // The selection stays on its row (the order that takes it when its own left); the keys stay
    // where they are.
    const int grid = m_pSell->GetCurRow() >= 0 ? kSellGridId : kBuyGridId;
    // Read before EmptyLists, which clears the selection.
    const int row = List(grid)->GetCurRow();
    EmptyLists();
    ReadLocalOrders();
    // If row 4 of five was selected and one order has left, four remain and min(4, 3) selects the
    // new last row. An emptied list gets no selection.
    if (row >= 0 && RowCount(grid) > 0) SelectRow(grid, std::min(row, RowCount(grid) - 1), false);
    for (CGGrid* list : {m_pBuy, m_pSell})
        list->viewport()->update();
    ShowTime();
}

// Appends one order to the list of its side and adds it to that side's total. Local records and
// host entries both come through here as a SpreadOrderRow, so they are shown by the same rules.
void CSpdOutOrdDetails::AddRow(const SpreadOrderRow& row) {
    const bool buy = row.side == kBuySide;
    CGGrid* list = buy ? m_pBuy : m_pSell;
    int& count = buy ? m_nBuyCount : m_nSellCount;
    const int64_t stored = row.priceDifference;
    // A buy spread shows its stored difference with the sign turned: -250 appears as 250. The sign
    // is turned in 64 bits because -2147483648 has no positive counterpart in 32; it becomes
    // 2147483648 and is then clamped to 2147483647.
    const int64_t difference = buy ? -stored : stored;
    QByteArray price;
    gHandler.FormatPriceInt(int(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX)), price,
                            gHandler.GetSymbolDecimals(FieldText(m_Legs[0].symbol)), 1);
    // A buy spread buys leg 2 and sells leg 1; a sell spread the other way round.
    const char boughtOpen = buy ? row.leg2OpenClose : row.leg1OpenClose;
    const char boughtCover = buy ? row.leg2Cover : row.leg1Cover;
    const char soldOpen = buy ? row.leg1OpenClose : row.leg2OpenClose;
    const char soldCover = buy ? row.leg1Cover : row.leg2Cover;
    // Side letter, then the open/close and cover marks: 'B', 'O' and 'U' give "BOU". A mark of
    // zero is left out, as it would otherwise put a null character into the cell.
    auto letters = [](char side, char a, char b) {
        QString s = QString(QLatin1Char(side));
        if (a) s += QLatin1Char(a);
        if (b) s += QLatin1Char(b);
        return s;
    };
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", row.orderNumber);
    const QString cells[kColumnCount] = {
        QString::number(row.userId),
        QString::fromLatin1(TrimmedRight(FieldText(row.account))),
        QString::fromLatin1(TrimmedRight(FieldText(row.memberId))),
        letters('B', boughtOpen, boughtCover),
        letters('S', soldOpen, soldCover),
        QString::fromLatin1(number),
        QString::number(row.quantity),
        QString::fromLatin1(price),
        QString(),
    };
    // The count before the addition is the new row's index, so the first order goes into the blank
    // row that EmptyLists left.
    list->SetRowCount(std::uint32_t(count + 1));
    list->SetRowHeight(count, kSpdOutOrdDetailsRowHeight);
    for (int c = 0; c < kColumnCount; ++c) {
        list->SetItemText(count, c, cells[c], 0);
        list->SetItemAlign(count, c, kSpdOutOrdDetailsColumns[c].align);
    }
    // Raised only after the cells are written, since count is their row index until then.
    ++count;
    (buy ? m_nBuyTotal : m_nSellTotal) += row.quantity;
}

void CSpdOutOrdDetails::ShowTotals() {
    GetLabel(kTotalBuy)->setText(QString::number(m_nBuyTotal));
    GetLabel(kTotalSell)->setText(QString::number(m_nSellTotal));
    // Also takes away the "Sending message" text when a reply has come to its end.
    ShowStatus(QString());
}

// Selects the first row of one list at most. With orders on both sides sellFirst decides; with
// orders on one side that side is taken whatever sellFirst says, and with none nothing is
// selected.
void CSpdOutOrdDetails::SelectFirstRows(bool sellFirst) {
    const bool buy = sellFirst ? m_nSellCount == 0 && m_nBuyCount > 0 : m_nBuyCount > 0;
    const bool sell = sellFirst ? m_nSellCount > 0 : !buy && m_nSellCount > 0;
    if (buy)
        SelectRow(kBuyGridId, 0, true);
    else if (sell)
        SelectRow(kSellGridId, 0, true);
    m_pBuy->viewport()->update();
    m_pSell->viewport()->update();
}

// --- Enter and the host inquiry ---

int CSpdOutOrdDetails::Submit() {
    // While a reply is still coming in, Enter only beeps: emptying the lists now would mix the
    // rest of that reply with a new inquiry.
    if (IsBusy()) {
        win::MessageBeep(win::MB_OK);
        return 0;
    }
    ShowStatus(QString());
    // The old orders go before the account is checked, so a refused account leaves empty lists and
    // not the orders of an earlier inquiry.
    EmptyLists();
    m_nBuyTotal = m_nSellTotal = 0;
    GetLabel(kTotalBuy)->setText(QString());
    GetLabel(kTotalSell)->setText(QString());
    const QString account = static_cast<CGEdit*>(GetInput(kAccountEdit))->text().trimmed();
    if (account.isEmpty() || account == QLatin1String("CLIENT A/C")) {
        ShowStatus(QString::fromLatin1(kAccountPrompt));
        GetInput(kAccountEdit)->setFocus();
        return 0;
    }
    ReadCriteria();
    if (m_bOwn) {
        ReadLocalOrders();
        FocusEditWhenEmpty();
    } else {
        SendInquiry();
    }
    // After SendInquiry the lists are still empty and this selects nothing; OnHostReply makes the
    // selection when orders arrive.
    SelectFirstRows(false);
    ShowTime();
    return 1;
}

void CSpdOutOrdDetails::SendInquiry() {
    SpreadOrdersInquiryRequest r{};
    r.header.transCode = TransCode::SpreadOutstandingOrders;
    r.header.length = int16_t(sizeof r);
    r.userType = ToWire(int16_t(SpdOutOrdDetailsSession().m_nUserType));
    for (int i = 0; i < 2; ++i)
        r.legTokens[i] = ToWire(InquiryRequests::LegToken(m_Legs[i]));
    // Text fields go out padded with blanks and without a closing zero: a member of three letters
    // is followed by blanks to the end of the field.
    std::memset(r.memberId, ' ', sizeof r.memberId);
    std::memcpy(r.memberId, m_Member.constData(), std::min<size_t>(5, size_t(m_Member.size())));
    r.branch = ToWire(int16_t(m_Branch.toInt()));
    r.userId = ToWire(int32_t(m_User.toInt()));
    // Takes the leading digits only: "12AB" gives 12, and "ALL" or "PRO" give 0. The account's
    // text is sent beside it in r.account.
    int accountNumber = 0;
    for (const char c : m_Account) {
        if (c < '0' || c > '9') break;
        accountNumber = accountNumber * 10 + (c - '0');
    }
    r.accountNumber = ToWire(int16_t(accountNumber));
    std::memset(r.account, ' ', sizeof r.account);
    std::memcpy(r.account, m_AccountSent.constData(),
                std::min<size_t>(sizeof r.account, size_t(m_AccountSent.size())));
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    if (!link || !gHandler.PostDataMessage(link, Msg::SendRequest, 0, &r, int(sizeof r))) {
        // Nothing will answer: the window takes Enter again at once.
        ShowStatus(StringTable::LoadString(IDS_COMMUNICATIONS_FAILED));
        return;
    }
    // Called only when the request has been posted, since from here on the window counts as
    // waiting for the reply.
    m_Reply.Sent(GetSafeHwnd(), TransCode::SpreadOutstandingOrdersReply);
    // Tells OnHostReply whether an empty packet is the whole reply or only its end.
    m_nPackets = 0;
    ShowStatus(QString::fromLatin1(kSending));
}

// Takes one packet of the reply: copies it, checks its size and count, asks m_Reply whether it
// belongs to the inquiry under way, and only then changes the lists or the status.
win::LRESULT CSpdOutOrdDetails::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    const bool locked = gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    // A copy, because the block is given back in the next step. The block is freed even when it
    // could not be locked, and before any return.
    const QByteArray message =
        locked ? QByteArray(reinterpret_cast<const char*>(data), length) : QByteArray();
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    if (!header) return 1;
    using namespace SpreadOrdersReply;
    const bool refused = header->errorCode != 0;
    // The count and the last-packet flag are read only if the message reaches as far as the
    // entries; otherwise both stay 0.
    const bool readable = !refused && message.size() >= kEntriesAt;
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.constData());
    const int count = readable ? Wire::GetI16(bytes + kCountAt) : 0;
    const int last = readable ? Wire::GetI16(bytes + kLastPacketAt) : 0;
    // The count is the host's word: a packet claiming more entries than it holds is refused
    // whole, and the inquiry ends there.
    const bool overstated =
        readable &&
        (count < 0 ||
         qsizetype(kEntriesAt) + qsizetype(count) * qsizetype(sizeof(SpreadOrdersReplyEntry)) >
             message.size());
    // The reply ends with a refusal, a packet that cannot be read, an empty packet or the one
    // with the last-packet flag: the window is busy until then, and takes no packet of an
    // inquiry it sent before.
    const bool ends = !readable || overstated || count == 0 || last == 1;
    // Take is told whether the reply ends here before the packet is handled, so the waiting is
    // over on each of the early returns below too. A packet that is not of the current inquiry
    // leaves the window as it is.
    if (m_Reply.Take(header->transCode, CAwaitedReply::kNoKey, ends) != CAwaitedReply::kCurrent)
        return 1;
    if (refused) {
        m_nErrorCode = header->errorCode;
        m_strErrorText = message.mid(kErrorTextAt, kErrorTextLength);
        // The text may fill its field without a closing zero, so the search for one is bounded by
        // the size.
        m_strErrorText.truncate(
            qsizetype(strnlen(m_strErrorText.constData(), size_t(m_strErrorText.size()))));
        GetLabel(kTotalBuy)->setText(QString());
        GetLabel(kTotalSell)->setText(QString());
        ShowStatus(QString::fromLatin1(m_strErrorText.trimmed()));
        return 1;
    }
    if (!readable) return 1;
    if (overstated) {
        gHandler.WriteApplicationLog("Spread outstanding orders reply of " +
                                     QByteArray::number(message.size()) + " bytes claims " +
                                     QByteArray::number(count) + " entries; refused.");
        ShowStatus(QString::fromLatin1(kBadReply));
        return 1;
    }
    if (count == 0) {
        // An empty first packet means no orders, and the totals show 0. After other packets it
        // only closes the reply, and what they added up stays.
        if (m_nPackets == 0) m_nBuyTotal = m_nSellTotal = 0;
        ShowTotals();
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        SpreadOrdersReplyEntry e;
        // Copied out, since an entry inside the byte buffer need not be aligned for its type.
        std::memcpy(&e, bytes + kEntriesAt + i * int(sizeof e), sizeof e);
        SpreadOrderRow row;
        row.userId = FromWire(e.userId);
        row.side = FromWire(e.side);
        row.leg1OpenClose = e.leg1OpenClose;
        row.leg2OpenClose = e.leg2OpenClose;
        // No cover marks are taken from a host entry; both legs are shown with 'U'.
        row.leg1Cover = row.leg2Cover = 'U';
        row.orderNumber = FromWire(e.orderNumber);
        row.priceDifference = FromWire(e.priceDifference);
        row.quantity = FromWire(e.quantity);
        SetFieldText(row.account, FieldText(e.account, sizeof e.account));
        SetFieldText(row.memberId, FieldText(e.memberId, sizeof e.memberId));
        AddRow(row);
    }
    ++m_nPackets;
    if (m_nBuyCount == 0 && m_nSellCount == 0)
        GetInput(kUserEdit)->setFocus();
    else
        SelectFirstRows(true);
    // The totals grow in AddRow with each packet but are shown only with the last, so no partial
    // sum appears.
    if (last == 1) ShowTotals();
    return 1;
}

void CSpdOutOrdDetails::OnTimer(win::UINT_PTR id) {
    // True when the wait for the host has run out; other timers change nothing here.
    if (m_Reply.OnTimer(id)) ShowStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

// --- the order window, the client picker, the application's order commands ---

int CSpdOutOrdDetails::GetOrderDefaults(OrderPreset* preset) {
    if (!preset) return 1;
    // The order window is given leg 1's contract only, with m_dLastOrder as the order number.
    const ContractCriteria& c = m_Legs[0];
    preset->orderNumber = m_dLastOrder;
    SetFieldText(preset->bookType, "N");
    SetFieldText(preset->instrument, FieldText(c.instrumentName));
    SetFieldText(preset->symbol, FieldText(c.symbol));
    SetFieldText(preset->series, FieldText(c.series));
    SetFieldText(preset->expiry, FieldText(c.expiry));
    SetFieldText(preset->strike, FieldText(c.strike));
    SetFieldText(preset->optionType, FieldText(c.optionType));
    preset->market = kMarketCD;
    return 1;
}

win::LRESULT CSpdOutOrdDetails::OnClientChosen(win::WPARAM wParam, win::LPARAM lParam) {
    auto* edit = static_cast<CGEdit*>(GetInput(kAccountEdit));
    // A cancelled pick leaves the account as it was; the focus returns to the edit in either case.
    if (wParam != CComInquiryWnd::kClientPickCancelled && lParam) {
        const QString account = CComInquiryWnd::ReadChosenClient(wParam, lParam);
        if (!account.isEmpty()) edit->setText(account);
        edit->selectAll();
    }
    edit->setFocus();
    return 0;
}

win::LRESULT CSpdOutOrdDetails::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    const win::HWND from = NotifySender(lParam);
    for (CGGrid* grid : {m_pBuy, m_pSell})
        if (grid && from == grid->GetSafeHwnd())
            return OnGridNotify(reinterpret_cast<const void*>(lParam)) ? 1 : 0;
    // What did not come from a list is read as a notice of an edit.
    const auto* nm = reinterpret_cast<const NMGEDIT*>(lParam);
    // Ctrl+Down in the account edit opens the client picker, whose choice comes back later as
    // Msg::ClientChosen. GetKeyState is negative while the key is held down.
    if (int(wParam) == kAccountEdit && nm->code == win::VK_DOWN &&
        win::GetKeyState(win::VK_CONTROL) < 0) {
        OpenClientPicker(this, kMarketCD, kWndSpdOutOrdDetails);
        return 0;
    }
    return OnNotify(wParam, lParam);
}

void CSpdOutOrdDetails::OnSetFocus() {
    // The keys go to the buy list if it has orders, then to the sell list, so that the arrows and
    // Delete work at once; with both empty the base class decides.
    if (m_nBuyCount > 0)
        m_pBuy->setFocus();
    else if (m_nSellCount > 0)
        m_pSell->setFocus();
    else
        CMDIChildView::OnSetFocus();
}

// --- closing ---

void CSpdOutOrdDetails::CloseView() {
    // An inquiry still answering is no longer this window's: its packets are dropped.
    m_Reply.Drop();
    // Cleared so that a closed window no longer stands for a contract; PublishLegTokens at the end
    // passes this on to the readers of the tokens.
    m_Legs[0] = ContractCriteria{};
    m_Legs[1] = ContractCriteria{};
    EmptyLists();
    EndCancelAll();
    CMDIChildView::CloseView();
    gApp.m_WindowKinds.SetFree(kWndSpdOutOrdDetails, 0, true);
    PublishLegTokens();
}

bool CSpdOutOrdDetails::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (watched == m_pBuy || watched == m_pSell)) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Takes Tab without Ctrl or Alt. Shift+Tab reaches Qt as Key_Backtab and is not caught
        // here.
        if (key->key() == Qt::Key_Tab &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The result true ends the event here; otherwise Qt would move the focus as well.
            OnListKeyDown(watched == m_pBuy ? kBuyGridId : kSellGridId, win::VK_TAB, false);
            return true;
        }
    }
    return CMDIChildView::eventFilter(watched, e);
}

void CSpdOutOrdDetails::showEvent(QShowEvent* e) {
    // GetLegTokens returns this flag, so the leg tokens count from now on.
    m_bShown = true;
    CMDIChildView::showEvent(e);
}

void CSpdOutOrdDetails::hideEvent(QHideEvent* e) {
    // A hidden window hears no more cancellation results: a running cancel-all ends here.
    EndCancelAll();
    // The tokens stay published, but GetLegTokens now returns false for them.
    m_bShown = false;
    CMDIChildView::hideEvent(e);
}
