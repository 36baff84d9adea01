/*
 * Runs one window that serves a dozen or so inquiry kinds by showing, hiding and presetting a
 * shared strip of criteria fields. ShowView sets the window up for a kind: it places the columns,
 * fills the pick lists, takes over the selected contract and may submit at once. Later
 * OnFieldChanged keeps market letter, book type and instrument consistent by calling the leg
 * set-ups. Leg 2 fields sit 10 places after their leg 1 twins, which the set-ups and the layout
 * rely on. While a request is pending the criteria are locked through EnableCriteria, until a
 * reply, the timer or CloseView unlocks them.
 */
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/SpdOutOrdDetails.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "inquiry/InquiryTask.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

using namespace ctrl;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kListStyle = kChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kTextStyle = kChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kBookStyle = kChild | ES_READONLY | ES_AUTOHSCROLL; // not upper-cased
constexpr std::uint32_t kLabelStyle = kChild | SS_CENTERIMAGE;
constexpr int kFieldFont = 8;
constexpr int kCreationFont = 0;
constexpr char kBoxCaption[] = "ZOVA-CDS";
// The window kind an order preset names as its source when this window passes one on.
constexpr int16_t kWndComInquiryPresetSource = 8;

const QColor kGreen(100, 150, 0);
const QColor kCream(255, 255, 100);
const QColor kBlack(0, 0, 0);

// The rows are fixed in pixels; just the horizontal places are scaled with the screen.
constexpr int kLabelTop = 31, kLabelBottom = 47;
constexpr int kRow1Top = 57, kRow1Bottom = 70;
constexpr int kRow2Top = 80, kRow2Bottom = 93;

struct FieldSpec {
    int kind;
    std::uint32_t style;
    // Zero means that CreateControls sets no limit on the text.
    int limit;
};
// Fields 0 to 10; 11 to 17 repeat 1 to 7.
const FieldSpec kFieldSpecs[] = {
    {CGEdit::KindValueList, kListStyle, 0}, {CGEdit::KindValueList, kListStyle, 0},
    {CGEdit::KindFree, kTextStyle, 10},     {CGEdit::KindAlphaNumeric, kTextStyle, 2},
    {CGEdit::KindDate, kTextStyle, 11},     {CGEdit::KindDecimal37, kTextStyle, 11},
    {CGEdit::KindValueList, kListStyle, 0}, {CGEdit::KindValueList, kBookStyle, 0},
    {CGEdit::KindDigits, kTextStyle, 4},    {CGEdit::KindDecimal, kTextStyle, 5},
    {CGEdit::KindDecimal, kTextStyle, 9},
};
// Indexed by column, which is also the index of the leg 1 field under the label.
const char* const kLabelTexts[] = {"Mkt",    "Instrument", "Symbol",    "Series",
                                   "Expiry", "Strike",     "Opt. Type", "Book Type",
                                   "Auc No", "Int",        "Div"};

// Zero stands for a kind without a caption of its own, such as 9.
int CaptionId(int kind) {
    switch (kind) {
    case 0:
        return IDS_INQ_CAPTION_MBO;
    case 1:
        return IDS_INQ_CAPTION_MBP;
    case 2:
        return IDS_INQ_CAPTION_MKT_INQ;
    case 3:
        return IDS_INQ_CAPTION_SPREAD_MBP;
    case 4:
        return IDS_INQ_CAPTION_OUT_ORDERS;
    case 5:
        return IDS_INQ_CAPTION_SPREAD_OUT_ORDERS;
    case 6:
        return IDS_INQ_CAPTION_PREV_TRADES;
    case 7:
        return IDS_INQ_CAPTION_ACTIVITY_LOG;
    case 8:
        return IDS_INQ_CAPTION_SPREAD_ACTIVITY_LOG;
    case 10:
        return IDS_INQ_CAPTION_SNAP_QUOTE;
    case 11:
        return IDS_KIND_CAPTION_TBILL_MBP;
    default:
        return 0;
    }
}

// The book types in their numbering order.
constexpr int kBookIds[] = {IDS_INQ_BOOK_REGULAR,  IDS_INQ_BOOK_SPECIAL, IDS_INQ_BOOK_ODD,
                            IDS_INQ_BOOK_RETAIL,   IDS_INQ_BOOK_AUCTION, IDS_INQ_BOOK_NEGOTIATED,
                            IDS_INQ_BOOK_STOP_LOSS};

// Decides which book types a kind offers. Market by order has just the auction book and the
// spreads just the regular one, while kinds not named here offer the whole list.
bool BookKept(int kind, int id) {
    switch (kind) {
    case 0:
        return id == IDS_INQ_BOOK_AUCTION;
    case 1:
    case 11:
        return id == IDS_INQ_BOOK_REGULAR || id == IDS_INQ_BOOK_RETAIL;
    case 2:
        return id == IDS_INQ_BOOK_REGULAR || id == IDS_INQ_BOOK_ODD || id == IDS_INQ_BOOK_RETAIL;
    case 3:
    case 5:
    case 8:
        return id == IDS_INQ_BOOK_REGULAR;
    default:
        return true;
    }
}

QString Text(int id) {
    return StringTable::LoadString(std::uint16_t(id));
}

// Submit takes these words for an empty entry, and it compares with its own copies, so a change
// here has to be made there as well.
const QString kSymbolHolder = QStringLiteral("SYMBOL");
const QString kStrikeHolder = QStringLiteral("STRIKE");

QString DateHolder() {
    return Text(IDS_DATE_PLACEHOLDER);
}

} // namespace

const ViewClass CComInquiryWnd::kClass{"CComInquiryWnd",
                                       [] { return new win::Final<CComInquiryWnd>; }};

void InstallInquiryWindows() {
    CWindowCreator::SetViewClass(kWndComInquiry, &CComInquiryWnd::kClass);
    InstallSpdOutOrdWindow();
}

CComInquiryWnd::CComInquiryWnd() : CComInquiryWnd(0, 0) {}

// Derived windows pass the number of fields and labels they add; theirs follow the common ones.
// The handlers are registered here, and the controls exist from construction on, although they are
// laid out for a kind in ShowView.
CComInquiryWnd::CComInquiryWnd(int extraFields, int extraLabels) {
    m_nWindowKind = kWndComInquiry;
    // The slots have to exist before CreateControls puts controls into them by index.
    SetSlotCounts(kFieldCount + extraFields, 0, kLabelCount + extraLabels);
    OnMessage(Msg::OpenWindow, [this](win::WPARAM w, win::LPARAM l) {
        return ShowView(int(w), reinterpret_cast<const void*>(l));
    });
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(Msg::ContractForInquiry,
              [this](win::WPARAM, win::LPARAM) { return OnContractSelected(); });
    // The result tells the sender whether a visible window was closed. The qualified call runs
    // this class's CloseView even in a derived window.
    OnMessage(Msg::InquiryOpening, [this](win::WPARAM, win::LPARAM) {
        if (!isVisible()) return win::LRESULT(0);
        CComInquiryWnd::CloseView();
        return win::LRESULT(1);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        repaint();
        return win::LRESULT(0);
    });
    // Gives up on a host that did not answer: the task is dropped, the criteria are unlocked and
    // the status says so. A tick that does not end the wait, or comes when nothing is pending,
    // changes nothing.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (m_HostWait.OnTimer(win::UINT_PTR(id)) && m_bWaiting) {
            m_bWaiting = 0;
            m_pTask.reset();
            EnableCriteria(1);
            m_strStatus = QString::fromLatin1(CAwaitedReply::kNoReplyText);
            GetLabel(kStatusLabel)->setText(m_strStatus);
        }
        return win::LRESULT(0);
    });
    CreateControls();
}

CComInquiryWnd::~CComInquiryWnd() = default;

// The window spans the screen's width, with its top scaled and its height fixed: at a vertical
// factor of 1.5 it runs from 255 to 385. Without a frame there is nothing to place.
void CComInquiryWnd::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    p.rect.left = 0;
    p.rect.top = int(170 * gApp.m_fYFactor);
    p.rect.right = gApp.ScreenSize().width();
    p.rect.bottom = p.rect.top + 130;
    p.minWidth = 300;
    p.maxWidth = 700;
    p.minHeight = 120;
    p.maxHeight = 158;
    p.stackLevel = 30;
    p.hitTestMode = kHitDragByContent;
    p.sizingMode = 0;
    p.displayMode = kDisplayNormal;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.flag52 = 1;
    p.titleLimit = 25;
    p.selectedTab = 0;
    frame->setWindowTitle(QString());
}

// The first visible market watch supplies the defaults, and the source is then overwritten so that
// the preset names this window's kind. With none visible the preset stays as the caller passed it,
// and the result is still 1.
int CComInquiryWnd::GetOrderDefaults(OrderPreset* preset) {
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i) {
        CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, i);
        if (!watch || !watch->isVisible()) continue;
        watch->GetOrderDefaults(preset);
        preset->source = kWndComInquiryPresetSource;
        break;
    }
    return 1;
}

void CComInquiryWnd::OnSetFocus() {
    SetPresetSourceFlag(0);
    FocusField(IsSpreadKind(m_nInquiryKind) ? kInstrumentField : kSymbolField);
    // The flag works once: the focus that finds it set leaves the status standing and clears the
    // flag, and the next focus empties the status.
    if (!std::exchange(m_bKeepStatusOnFocus, false)) SetStatusText(0);
}

// An inquiry sent while the window opens is followed by a focus change, which would wipe the
// status Submit has just written. The status is therefore marked to be kept after the submission.
int CComInquiryWnd::SubmitOnOpening() {
    const int submitted = Submit();
    KeepStatusThroughFocus();
    return submitted;
}

std::vector<CComInquiryWnd::MenuEntry> CComInquiryWnd::MenuEntries() const {
    std::vector<MenuEntry> entries;
    const bool auction = m_nInquiryKind == kAuctionInquiry;
    if (!auction) entries.push_back({QStringLiteral("System Config&uration"), kCmdSysConfig});
    // A window without a frame is treated as a normal one.
    const int mode = GetFrame() ? int(GetFrame()->Placement().displayMode) : int(kDisplayNormal);
    if (mode != kDisplayNever && mode != kDisplayStays) {
        // An empty text stands for a separator, which mousePressEvent draws.
        if (!auction) entries.push_back({QString(), 0});
        entries.push_back(
            {m_bCaptionShown ? QStringLiteral("&Hide Caption") : QStringLiteral("&Show Caption"),
             kCmdToggleCaption});
    }
    return entries;
}

void CComInquiryWnd::OnMenuCommand(int command) {
    if (command == kCmdSysConfig) {
        win::SendMessage(gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd, win::WM_COMMAND,
                         Cmd::FrameSysConfig, 0);
    } else if (command == kCmdToggleCaption) {
        m_bCaptionShown = !m_bCaptionShown;
        ToggleCaption(0);
    }
}

void CComInquiryWnd::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        QMenu menu(this);
        for (const MenuEntry& entry : MenuEntries()) {
            if (entry.text.isEmpty())
                menu.addSeparator();
            else
                menu.addAction(entry.text)->setData(entry.command);
        }
        // A menu closed without a choice yields null, and no command runs.
        if (QAction* chosen = menu.exec(e->globalPosition().toPoint()))
            OnMenuCommand(chosen->data().toInt());
    }
    CMDIChildView::mousePressEvent(e);
}

int CComInquiryWnd::SaveLayout(int n) {
    return StoreLayoutValue(QStringLiteral("COMINQ-%1").arg(n), FormatLayoutValue({}));
}

void CComInquiryWnd::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    GetLabel(kStatusLabel)->setGeometry(0, 108, width(), 13);
    // The title is 300 pixels wide and centred: in a window of 1000 it starts at 350.
    GetLabel(kTitleLabel)->setGeometry((width() - 300) / 2, 5, 300, 16);
}

void CComInquiryWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kGreen);
    painter.setPen(kBlack);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// These kinds use the second row of fields and need a logged-on derivatives session. Much of the
// window branches on this test and not on the single kinds.
bool CComInquiryWnd::IsSpreadKind(int kind) {
    return kind == kSpreadMarketByPrice || kind == kSpreadOutstandingOrders ||
           kind == kSpreadActivityLog;
}

// The factor f spreads the columns and the screen factor scales them, while the added pixels are
// fixed. With a screen factor of 1, column 2 runs from 190 to 280 at f = 1 and from 145 to 235 at
// f = 0.5: the same 90 pixels, moved to the left.
CComInquiryWnd::Column CComInquiryWnd::ColumnPlace(int column, float f, int kind) {
    const float x = gApp.m_fXFactor;
    auto at = [x](float mul, int add) { return int(std::floor(mul * x)) + add; };
    if (kind == kMarketInquiry) {
        // The market inquiry has no auction number, so its column gets no width and interest and
        // dividend move left.
        if (column == 8) return {at(240 * (f + 1), 160), at(240 * (f + 1), 160)};
        if (column == 9) return {at(270 * f + 240, 160), at(270 * f + 290, 160)};
        if (column == 10) {
            // The dividend is placed from the rounded end of the interest column, so the two
            // cannot drift into each other.
            const int end9 = at(270 * f + 290, 160);
            return {end9 + at(30 * f, 0), end9 + at(30 * f + 50, 0)};
        }
    }
    switch (column) {
    case 0:
        return {at(30 * f, 0), at(30 * (f + 1), 0)};
    case 1:
        return {at(60 * f + 30, 0), at(60 * f + 30, 70)};
    case 2:
        return {at(90 * f + 30, 70), at(90 * f + 120, 70)};
    case 3:
        return {at(120 * (f + 1), 70), at(120 * (f + 1) + 40, 70)};
    case 4:
        return {at(150 * f + 160, 70), at(150 * f + 240, 70)};
    case 5:
        return {at(180 * f + 240, 70), at(180 * f + 240, 138)};
    case 6:
        return {at(210 * f + 240, 138), at(210 * f + 240, 160)};
    case 7:
        return {at(240 * (f + 1), 160), at(240 * (f + 1) + 90, 160)};
    case 8:
        // Auction number and interest start at the same place. This works because
        // ShowCriteriaForKind does not show both for one kind.
        return {at(270 * f + 330, 160), at(270 * f + 370, 160)};
    case 9:
        return {at(270 * f + 330, 160), at(270 * f + 380, 160)};
    case 10: {
        const int end9 = at(270 * f + 380, 160);
        return {end9 + at(30 * f, 0), end9 + at(30 * f + 50, 0)};
    }
    default:
        return {0, 0};
    }
}

// Builds the controls once, in the wide layout. PlaceColumns moves them and ShowCriteriaForKind
// shows them when a kind is opened, so the places given here are provisional.
void CComInquiryWnd::CreateControls() {
    const float x = gApp.m_fXFactor;
    for (int i = 0; i <= kDividendField; ++i) {
        const Column c = ColumnPlace(i, 1.0f, -1);
        CreateLabel(QString::fromLatin1(kLabelTexts[i]), kLabelStyle | SS_CENTER,
                    QRect(c.left, kLabelTop, c.right - c.left, kLabelBottom - kLabelTop), this,
                    kCreationFont, kBlack, kGreen, i);
    }
    auto legLabel = [&](const char* text, int index, int top, int bottom) {
        CreateLabel(QString::fromLatin1(text), kLabelStyle,
                    QRect(int(30 * x), top, int(60 * x) + 7 - int(30 * x), bottom - top), this,
                    kCreationFont, kBlack, kGreen, index);
    };
    legLabel("Leg 1", kLeg1Label, kRow1Top, kRow1Bottom);
    legLabel("Leg 2", kLeg2Label, kRow2Top, kRow2Bottom);
    const int width = GetFrame() ? GetFrame()->width() : gApp.ScreenSize().width();
    CreateLabel(QString(), kLabelStyle, QRect(0, 108, width, 13), this, kCreationFont, kBlack,
                kCream, kStatusLabel);
    CreateLabel(QString(), kLabelStyle | SS_CENTER, QRect((width - 300) / 2, 5, 300, 16), this,
                kCreationFont, kBlack, kGreen, kTitleLabel);

    for (int i = 0; i < kFieldCount; ++i) {
        // Fields 11 to 17 borrow the column of their leg 1 twin: field 14 uses column 4, the
        // expiry.
        const int column = i > kDividendField ? i - 10 : i;
        const FieldSpec& spec = kFieldSpecs[column];
        const Column c = ColumnPlace(column, 1.0f, -1);
        const bool row2 = i > kDividendField;
        QRect place(c.left, row2 ? kRow2Top : kRow1Top, c.right - c.left,
                    row2 ? kRow2Bottom - kRow2Top : kRow1Bottom - kRow1Top);
        if (i == kMarketField) place = QRect(int(30 * x), kRow1Top, 20, kRow1Bottom - kRow1Top);
        const int listMode = column == kSymbolField ? 1 : 0;
        CreateEdit(QString(), spec.style, place, this, i, spec.kind, 1, listMode, -1);
        if (spec.limit) LimitEditText(i, spec.limit);
        CGEdit* edit = Field(i);
        if (column == kStrikeField) {
            edit->EnableNumericCheck();
            edit->SetDigits(3, 7);
        } else if (column == kInterestField) {
            edit->EnableNumericCheck();
            edit->SetDigits(2, 2);
        } else if (column == kDividendField) {
            edit->EnableNumericCheck();
            edit->SetDigits(7, 2);
        } else if (column == kExpiryField) {
            edit->SetCalendarDialog(1);
        }
        if (spec.kind == CGEdit::KindValueList) edit->SetListWrap(1);
        if (const QFont* font = gApp.m_pFonts[kFieldFont].get()) edit->setFont(*font);
    }
    Field(kSymbolField)->SetKillFocusNotify(0);
    Field(kLeg2SymbolField)->SetKillFocusNotify(0);
    // The window starts as a plain single-contract strip: auction number, interest, dividend and
    // the second leg are hidden until a kind needs them.
    for (int i = kAuctionField; i <= kDividendField; ++i) {
        GetLabel(i)->hide();
        ShowField(i, false);
    }
    for (int i = kLeg2InstrumentField; i < kFieldCount; ++i)
        ShowField(i, false);
    GetLabel(kLeg1Label)->hide();
    GetLabel(kLeg2Label)->hide();
    // Market, instrument, series, strike and option type of leg 1, then series, strike and option
    // type of leg 2. The set-ups open them when the chosen instrument has use for them.
    for (const int i : {0, 1, 3, 5, 6, 13, 15, 16})
        EnableField(i, false);
}

// Null when the slot is empty or holds another kind of control. The small helpers below test for
// that, so a missing field is passed over silently.
CGEdit* CComInquiryWnd::Field(int index) const {
    return qobject_cast<CGEdit*>(GetInput(index));
}

QString CComInquiryWnd::FieldText(int index) const {
    const CGEdit* edit = Field(index);
    return edit ? edit->text() : QString();
}

void CComInquiryWnd::SetText(int field, const QString& text) {
    if (CGEdit* edit = Field(field)) edit->setText(text);
}

void CComInquiryWnd::ShowField(int field, bool shown) {
    if (CGEdit* edit = Field(field)) edit->setVisible(shown);
}

// Lets the common strip make room for other content and come back. A call with record notes what
// is shown at that moment; a later call without it touches just those controls, so fields that the
// kind keeps hidden do not appear.
void CComInquiryWnd::ShowBaseStrip(bool show, bool record) {
    for (int f = kMarketField; f < kFieldCount; ++f) {
        if (!Field(f)) continue;
        // isVisibleTo asks whether the field would be seen if this window were shown, so the
        // record is right even while the window itself is hidden.
        if (record) m_BaseFieldShown[size_t(f)] = Field(f)->isVisibleTo(this);
        if (m_BaseFieldShown[size_t(f)]) ShowField(f, show);
    }
    // The status label and those after it are left alone.
    for (int l = 0; l < kStatusLabel; ++l) {
        if (!GetLabel(l)) continue;
        if (record) m_BaseLabelShown[size_t(l)] = GetLabel(l)->isVisibleTo(this);
        if (m_BaseLabelShown[size_t(l)]) GetLabel(l)->setVisible(show);
    }
}

// Zero means that the key is none of the list keys.
int CComInquiryWnd::ListKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_PageUp     ? win::VK_PRIOR
           : e->key() == Qt::Key_PageDown ? win::VK_NEXT
           : e->key() == Qt::Key_End      ? win::VK_END
           : e->key() == Qt::Key_Home     ? win::VK_HOME
           : e->key() == Qt::Key_Escape   ? win::VK_ESCAPE
                                          : 0;
}

win::HWND CComInquiryWnd::NotifySender(win::LPARAM lParam) {
    win::HWND from = 0;
    // The sender's handle opens the block lParam points to, so lParam must not be null.
    std::memcpy(&from, reinterpret_cast<const void*>(lParam), sizeof from);
    return from;
}

void CComInquiryWnd::EnableField(int field, bool enabled) {
    if (CGEdit* edit = Field(field)) edit->setEnabled(enabled);
}

void CComInquiryWnd::ShowColumn(int column, bool shown) {
    GetLabel(column)->setVisible(shown);
    ShowField(column, shown);
}

void CComInquiryWnd::FocusField(int field) {
    if (CGEdit* edit = Field(field)) edit->setFocus();
}

void CComInquiryWnd::SetStatusText(int id) {
    // An id of 0 clears the status line.
    m_strStatus = id ? Text(id) : QString();
    GetLabel(kStatusLabel)->setText(m_strStatus);
}

// Reads m_fLayout and the kind, so both have to be set before. Derived rows that hang under a
// label rely on the places set here.
void CComInquiryWnd::PlaceColumns() {
    for (int column = 0; column <= kDividendField; ++column) {
        // The market inquiry does not show this column, and at its narrow spacing it would run
        // into the interest column.
        if (column == kBookTypeField && m_nInquiryKind == kMarketInquiry) continue;
        const Column c = ColumnPlace(column, m_fLayout, m_nInquiryKind);
        GetLabel(column)->setGeometry(c.left, kLabelTop, c.right - c.left,
                                      kLabelBottom - kLabelTop);
        QRect field(c.left, kRow1Top, c.right - c.left, kRow1Bottom - kRow1Top);
        if (column == kMarketField) {
            const float x = gApp.m_fXFactor;
            const int left = int(std::floor(30 * m_fLayout * x + 7.5f * x));
            // Twenty pixels wide at an 800-pixel screen, scaled with the screen like its caption.
            field = QRect(left, kRow1Top, int(std::floor(30 * m_fLayout * x + 20 * x)) - left,
                          kRow1Bottom - kRow1Top);
        }
        Field(column)->setGeometry(field);
        // Leg 2 takes the horizontal place of leg 1, one row further down.
        if (column >= kInstrumentField && column <= kBookTypeField)
            Field(column + 10)
                ->setGeometry(c.left, kRow2Top, c.right - c.left, kRow2Bottom - kRow2Top);
    }
}

// Places a row of label and field pairs. A pair either hangs under a column's label, moved by its
// shift, or is measured from the right edge, where the shift is scaled with the screen. The width
// given for a pair is an upper bound.
void CComInquiryWnd::PlaceScopeRow(const ScopePlace* places, int count, int top, int labelHeight,
                                   int fieldHeight) {
    constexpr int kGap = 4;
    const float x = gApp.m_fXFactor;
    // The left edges are collected first, because a width depends on the neighbours and the pairs
    // need not be listed from left to right.
    std::vector<int> lefts;
    for (int i = 0; i < count; ++i) {
        const ScopePlace& p = places[i];
        lefts.push_back(p.underColumn >= 0 ? GetLabel(p.underColumn)->x() + p.shift
                                           : width() - int(float(p.shift) * x));
    }
    for (int i = 0; i < count; ++i) {
        int w = int(float(places[i].width) * x);
        // A pair ends 4 pixels before the nearest one to its right: with a left edge at 100, a
        // neighbour at 160 and a width of 90, it is cut to 56.
        for (const int next : lefts)
            if (next > lefts[size_t(i)]) w = std::min(w, next - lefts[size_t(i)] - kGap);
        GetLabel(places[i].label)->setGeometry(lefts[size_t(i)], top, w, labelHeight);
        Field(places[i].field)->setGeometry(lefts[size_t(i)], top + labelHeight, w, fieldHeight);
    }
}

void CComInquiryWnd::FillChoices(int field, std::span<const char* const> choices) {
    ClearEdit(field);
    // The position in the given list becomes the number of the item.
    for (size_t i = 0; i < choices.size(); ++i)
        AddEditItem(field, QString::fromLatin1(choices[i]), unsigned(i));
    SetEditListWrap(field, 1);
    SelectEditItem(field, QStringLiteral("ALL"), 0, 0);
}

// Opens the window for a kind. Layout, columns, lists and contract follow in this order, as each
// step overwrites presets of the one before. Returns 0 when the window cannot be used, because the
// derivatives session is missing for a spread or no instruments are loaded; otherwise 1, even if
// an inquiry sent at once has failed.
int CComInquiryWnd::ShowView(int kind, const void*) {
    m_fLayout = 1.0f;
    m_nLeg1InstrumentId = -1;
    m_bFailure = 0;
    m_nInquiryKind = kind;
    if (IsSpreadKind(kind) && gApp.m_Sessions[kMarketCD].m_bLoggedOn.load() == 0) {
        win::MessageBox(0, Text(IDS_INQ_LOG_INTO_CD), QString::fromLatin1(kBoxCaption),
                        win::MB_OK | win::MB_ICONEXCLAMATION);
        if (GetFrame()) GetFrame()->ShowFrame(0);
        // The window was given a slot before this check, so it is marked free again.
        gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
        return 0;
    }
    // The same window is used for one kind after another, so texts and columns of the last one are
    // cleared first.
    for (int i = 0; i < kFieldCount; ++i) {
        SetText(i, QString());
        ShowField(i, false);
    }
    SetStatusText(0);
    for (int i = 0; i <= kDividendField; ++i)
        GetLabel(i)->hide();
    m_Criteria = {};
    m_TaskCriteria = {};
    // Has to be set before ShowCriteriaForKind, which places the columns by it and also uses it to
    // tell the two narrow kinds from the rest.
    if (kind == kMarketByOrder || kind == kMarketInquiry) m_fLayout = 0.5f;

    const QString caption = Text(CaptionId(kind));
    SetCaption(caption);
    GetLabel(kTitleLabel)->setText(caption);
    if (GetFrame()) GetFrame()->setWindowTitle(caption);

    ShowCriteriaForKind();
    // The lists come after the columns because they preselect entries in fields that
    // ShowCriteriaForKind has just reset.
    if (!FillPickLists()) return 0;
    if (kind == kMarketByOrder) {
        // Market by order lists underlyings, so its symbols come from the other market's
        // securities.
        SetSymbolCompletion(kSymbolField, kMarketCM);
    } else if (IsSpreadKind(kind)) {
        SetSymbolCompletion(kSymbolField, kMarketCD);
        SetSymbolCompletion(kLeg2SymbolField, kMarketCD);
        EnableField(kLeg2InstrumentField, true);
        SetText(kLeg2SymbolField, kSymbolHolder);
    } else {
        SetSymbolCompletion(kSymbolField, kMarketCD);
    }
    SetStatusText(0);
    // Market by order is not prefilled: it starts with its own default instrument and the auction
    // book.
    if (kind != kMarketByOrder) {
        if (gApp.GetOptionChainActive())
            FillFromOptionChain();
        else
            FillFromSelectedContract();
    }

    m_bCaptionShown = FrameHasCaption() ? 1 : 0;
    EnableField(kMarketField, false);
    EnableField(kInstrumentField, true);
    // The market letter follows from the book type and is not typed. The series is closed last
    // because the instrument list and the columns of some kinds have opened it.
    EnableField(kSeriesField, false);
    FocusField(kInstrumentField);

    // With "Disable Inquiry" on, the contract selected in the options chain while it is active,
    // or in a market watch, is asked for at once.
    const ContractDescriptor selected = SelectedContract();
    const bool spreadSelected = IsSpreadDescriptor(selected);
    const bool hasSymbol = !DescriptorField(selected, Descriptor::kSymbol).isEmpty();
    bool submitted = false;
    if (gApp.m_bDisablePrimary &&
        (kind == kMarketByPrice || kind == kMarketInquiry || kind == kTreasuryBillMbp)) {
        if (gApp.GetOptionChainActive() || (hasSymbol && !spreadSelected)) {
            // The window is hidden before the inquiry goes out, so the user sees just the result.
            // If the inquiry fails, the code at the end shows the window, and a refusal by the
            // host brings the frame back.
            gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
            if (GetFrame()) GetFrame()->ShowFrame(0);
            SubmitOnOpening();
            submitted = true;
        }
    } else if (gApp.m_bDisablePrimary && IsSpreadKind(kind) && spreadSelected) {
        SubmitOnOpening();
        submitted = true;
    }
    if (!submitted) {
        ShowWindow();
        if (kind == kMarketByOrder && m_nInstrumentsListed == 0) {
            // Only underlyings have an auction book: with none there is nothing to ask for.
            m_strStatus = QString::fromLatin1(kNoUnderlyings);
            GetLabel(kStatusLabel)->setText(m_strStatus);
            KeepStatusThroughFocus();
        }
        return 1;
    }
    // Submit has left its failure in the flag. The window appears first and the status is set
    // afterwards, because taking the focus clears the status line; the flag is then reset for the
    // next opening.
    if (m_bFailure) {
        ShowWindow();
        SetStatusText(IDS_INQ_NO_DATA);
        KeepStatusThroughFocus();
        m_bFailure = 0;
    }
    return 1;
}

void CComInquiryWnd::ShowWindow() {
    if (GetFrame()) GetFrame()->ShowFrame(1);
    show();
    FocusField(kInstrumentField);
}

// Each market has its own list of securities, so the list has to change whenever the instrument
// moves between underlyings and derivatives.
void CComInquiryWnd::SetSymbolCompletion(int field, int market) {
    if (CGEdit* edit = Field(field)) edit->SetAutoCompleteCombo(gApp.m_pSecurityList[market]);
}

// Chooses which columns a kind shows and which of them can be edited. There are four shapes: two
// legs, a plain single contract, the market inquiry and market by order. The texts are first
// values, which the lists and the selected contract may replace.
void CComInquiryWnd::ShowCriteriaForKind() {
    const int kind = m_nInquiryKind;
    PlaceColumns();
    auto showWithText = [&](int field, const QString& text, bool enabled) {
        ShowColumn(field, true);
        SetText(field, text);
        EnableField(field, enabled);
    };
    // The exact comparison holds because ShowView assigns either 1.0 or 0.5 and nothing is
    // calculated.
    if (m_fLayout == 1.0f) {
        if (IsSpreadKind(kind)) {
            ShowColumn(kMarketField, false);
            for (int c = kInstrumentField; c <= kSeriesField; ++c)
                ShowColumn(c, true);
            showWithText(kSeriesField, QString(), false);
            showWithText(kExpiryField, DateHolder(), true);
            ShowColumn(kStrikeField, true);
            ShowColumn(kOptionTypeField, true);
            ShowColumn(kBookTypeField, kind != kSpreadActivityLog);
            for (int c = kAuctionField; c <= kDividendField; ++c)
                ShowColumn(c, false);
            // The lists of leg 2 are filled here, as FillPickLists deals with leg 1 alone.
            FillInstrumentList(kLeg2InstrumentField);
            for (int f = kLeg2InstrumentField; f <= kLeg2ExpiryField; ++f)
                ShowField(f, true);
            SetText(kLeg2SeriesField, QString());
            EnableField(kLeg2SeriesField, false);
            SetText(kLeg2ExpiryField, DateHolder());
            EnableField(kLeg2ExpiryField, true);
            ShowField(kLeg2StrikeField, true);
            // Strike and option type stay closed until an option is chosen for the leg.
            EnableField(kLeg2StrikeField, false);
            FillOptionTypeList(kLeg2OptionTypeField);
            ShowField(kLeg2OptionTypeField, true);
            EnableField(kLeg2OptionTypeField, false);
            // The spread activity log is not asked by book type, so neither leg shows one.
            if (kind != kSpreadActivityLog) {
                FillBookTypeList(kLeg2BookTypeField);
                ShowField(kLeg2BookTypeField, true);
            }
            GetLabel(kLeg1Label)->show();
            GetLabel(kLeg2Label)->show();
            return;
        }
        showWithText(kMarketField, QStringLiteral("N"), false);
        for (int c = kInstrumentField; c <= kSeriesField; ++c)
            ShowColumn(c, true);
        showWithText(kSeriesField, QString(), false);
        showWithText(kExpiryField, DateHolder(), true);
        ShowColumn(kStrikeField, true);
        ShowColumn(kOptionTypeField, true);
        ShowColumn(kBookTypeField, kind != kPreviousTrades && kind != kActivityLog);
        EnableField(kBookTypeField, true);
        for (int c = kAuctionField; c <= kDividendField; ++c)
            ShowColumn(c, false);
    } else if (kind == kMarketInquiry) {
        showWithText(kMarketField, QStringLiteral("N"), false);
        for (int c = kInstrumentField; c <= kSeriesField; ++c)
            ShowColumn(c, true);
        showWithText(kSeriesField, QString(), false);
        showWithText(kExpiryField, DateHolder(), true);
        for (const int c : {kStrikeField, kOptionTypeField, kInterestField})
            showWithText(c, QString(), false);
        // The preset lets an untouched dividend pass the completeness check, which refuses an
        // empty one.
        showWithText(kDividendField, QStringLiteral("0"), true);
        ShowColumn(kAuctionField, false);
    } else { // market by order
        showWithText(kMarketField, QStringLiteral("A"), false);
        for (int c = kInstrumentField; c <= kSeriesField; ++c)
            ShowColumn(c, true);
        showWithText(kSeriesField, QStringLiteral("GS"), true);
        for (const int c : {kExpiryField, kStrikeField, kOptionTypeField})
            showWithText(c, QString(), false);
        ShowColumn(kBookTypeField, true);
        EnableField(kBookTypeField, false);
        ShowColumn(kInterestField, false);
        ShowColumn(kDividendField, false);
        // The "0" is a starting value which the submit check refuses for market by order, so the
        // user has to enter a number.
        showWithText(kAuctionField, QStringLiteral("0"), true);
    }
    // The single-contract shapes end here and hide the second row; the spread shape has returned
    // above.
    GetLabel(kLeg1Label)->hide();
    GetLabel(kLeg2Label)->hide();
    for (int f = kLeg2InstrumentField; f < kFieldCount; ++f)
        ShowField(f, false);
}

// The instrument list is the one step that can fail; without it the other choices have nothing to
// refer to.
int CComInquiryWnd::FillPickLists() {
    FillMarketTypeList();
    if (!FillInstrumentList(kInstrumentField)) return 0;
    FillOptionTypeList(kOptionTypeField);
    FillBookTypeList(kBookTypeField);
    SetText(kSymbolField, kSymbolHolder);
    if (m_nInquiryKind == kMarketByOrder) SetText(kSeriesField, QStringLiteral("GS"));
    return 1;
}

// Offers the instruments that suit the kind. The result is 0 when the database holds none at all.
// If the filter merely leaves none, the result is 1 and m_nInstrumentsListed stays 0, which
// ShowView reports for market by order.
int CComInquiryWnd::FillInstrumentList(int field) {
    const int kind = m_nInquiryKind;
    ClearEdit(field);
    if (field == kInstrumentField) m_nInstrumentsListed = 0;
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->GetAllInstruments(instruments);
    for (const InstrumentRecord& r : instruments) {
        const QString name = QString::fromLatin1(r.instrumentName);
        bool kept = true;
        // Ids from 201 on are derivatives, lower ones underlyings; kinds not named here list both.
        if (kind == 1 || kind == 2 || IsSpreadKind(kind))
            kept = r.instrumentId >= 201;
        else if (kind == kTreasuryBillMbp)
            kept = r.instrumentId >= 201 && name == QLatin1String("FUTIRT");
        else if (kind == kMarketByOrder)
            kept = r.instrumentId < 201;
        if (kept) AddEditItem(field, name, unsigned(r.instrumentId));
        // Leg 2 uses this method too but must not change the count for leg 1.
        if (kept && field == kInstrumentField) ++m_nInstrumentsListed;
    }
    if (instruments.empty()) {
        win::MessageBox(0, Text(IDS_LOAD_DATA_ERROR), QString::fromLatin1(kBoxCaption),
                        win::MB_OK | win::MB_ICONEXCLAMATION);
        return 0;
    }
    SelectEditItem(
        field, kind == kMarketByOrder ? QStringLiteral("UNDIRD") : QStringLiteral("FUTCUR"), 0, 0);
    if (kind == kMarketByPrice || kind == kTreasuryBillMbp) {
        SetText(kExpiryField, DateHolder());
        EnableField(kExpiryField, true);
        SetText(kSeriesField, QString());
        EnableField(kSeriesField, true);
    } else if (kind == kMarketInquiry) {
        EnableField(kSeriesField, true);
        SetText(kExpiryField, DateHolder());
        EnableField(kExpiryField, true);
        SetText(kDividendField, QStringLiteral("0"));
        EnableField(kDividendField, true);
    }
    SetEditListWrap(field, 1);
    return 1;
}

void CComInquiryWnd::FillMarketTypeList() {
    ClearEdit(kMarketField);
    // The string ids have to stay consecutive from the normal to the auction letter, as both the
    // texts and the item numbers come from them. The option types below follow the same rule.
    for (int id = IDS_MKT_NORMAL_LETTER; id <= IDS_MKT_AUCTION_LETTER; ++id)
        AddEditItem(kMarketField, Text(id), unsigned(id - IDS_MKT_NORMAL_LETTER));
    SelectEditItem(kMarketField, m_nInquiryKind == kMarketByOrder ? "A" : "N", 0, 0);
}

void CComInquiryWnd::FillOptionTypeList(int field) {
    ClearEdit(field);
    for (int id = IDS_OPT_CA; id <= IDS_OPT_ALL; ++id)
        AddEditItem(field, Text(id), unsigned(id - IDS_OPT_CA));
}

void CComInquiryWnd::FillBookTypeList(int field) {
    ClearEdit(field);
    for (int i = 0; i < int(std::size(kBookIds)); ++i)
        if (BookKept(m_nInquiryKind, kBookIds[i]))
            AddEditItem(field, Text(kBookIds[i]), unsigned(i));
    SelectBookType(field, Text(m_nInquiryKind == kMarketByOrder ? IDS_INQ_BOOK_AUCTION
                                                                : IDS_INQ_BOOK_REGULAR));
}

void CComInquiryWnd::SelectBookType(int field, const QString& text) {
    SelectEditItem(field, text, 0, 0);
}

void CComInquiryWnd::OnInputNotify(int, std::uint32_t code, std::uint32_t) {
    if (code != 13) SetStatusText(0);
}

// --- leg set-ups ---

void CComInquiryWnd::SetFuturesFields(int leg) {
    // The leg is given as its instrument field, as in FillLegFromDescriptor. Interest, dividend
    // and auction number exist once and are addressed without the offset.
    const int base = leg == kLeg2InstrumentField ? 10 : 0;
    SetText(kSeriesField + base, QString());
    EnableField(kSeriesField + base, false);
    // The placeholder counts as missing in Submit, so the user has to enter an expiry.
    SetText(kExpiryField + base, DateHolder());
    EnableField(kExpiryField + base, true);
    for (const int f : {kStrikeField, kOptionTypeField}) {
        SetText(f + base, QString());
        EnableField(f + base, false);
    }
    if (m_nInquiryKind == kMarketInquiry) {
        SetText(kInterestField, QString());
        EnableField(kInterestField, false);
        SetText(kDividendField, QStringLiteral("0"));
        EnableField(kDividendField, true);
    } else if (m_nInquiryKind == kMarketByOrder) {
        // Auction numbers belong to underlyings; a future or an option closes the field.
        SetText(kAuctionField, QString());
        EnableField(kAuctionField, false);
    }
    SetSymbolCompletion(kSymbolField, kMarketCD);
}

// An option needs everything a future does and also a strike and an option type. The strike starts
// as a placeholder that has to be replaced, while the type starts as "CA", so the inquiry can be
// sent without choosing one.
void CComInquiryWnd::SetOptionsFields(int leg) {
    const int base = leg == kLeg2InstrumentField ? 10 : 0;
    SetText(kSeriesField + base, QString());
    EnableField(kSeriesField + base, false);
    SetText(kExpiryField + base, DateHolder());
    EnableField(kExpiryField + base, true);
    SetText(kStrikeField + base, kStrikeHolder);
    EnableField(kStrikeField + base, true);
    SetText(kOptionTypeField + base, QString());
    SelectEditItem(kOptionTypeField + base, QStringLiteral("CA"), 0, 0);
    EnableField(kOptionTypeField + base, true);
    if (m_nInquiryKind == kMarketInquiry) {
        // Interest matters just for options. The preset keeps the completeness check from finding
        // the field empty.
        SetText(kInterestField, QStringLiteral("0.00"));
        EnableField(kInterestField, true);
        SetText(kDividendField, QStringLiteral("0"));
        EnableField(kDividendField, true);
    } else if (m_nInquiryKind == kMarketByOrder) {
        SetText(kAuctionField, QString());
        EnableField(kAuctionField, false);
    }
    SetSymbolCompletion(kSymbolField, kMarketCD);
}

void CComInquiryWnd::SetUnderlyingFields(int leg) {
    const bool leg2 = leg == kLeg2InstrumentField;
    const int base = leg2 ? 10 : 0;
    // Leg 1 gets the series "GS" and is closed, while leg 2 gets a placeholder and is open for
    // typing.
    SetText(kSeriesField + base, leg2 ? QStringLiteral("SE") : QStringLiteral("GS"));
    EnableField(kSeriesField + base, leg2);
    for (const int f : {kExpiryField, kStrikeField, kOptionTypeField}) {
        SetText(f + base, QString());
        EnableField(f + base, false);
    }
    if (m_nInquiryKind == kMarketInquiry) {
        SetText(kInterestField, QString());
        EnableField(kInterestField, false);
        SetText(kDividendField, QStringLiteral("0"));
        EnableField(kDividendField, false);
    } else if (m_nInquiryKind == kMarketByOrder) {
        // The auction number opens for the auction book alone; with another book type it is
        // emptied and closed.
        const bool auction = FieldText(kBookTypeField) == Text(IDS_INQ_BOOK_AUCTION);
        SetText(kAuctionField, auction ? QStringLiteral("0") : QString());
        EnableField(kAuctionField, auction);
    }
    SetSymbolCompletion(kSymbolField, kMarketCM);
}

// The set-up when the user picks an underlying for leg 1: it goes straight to the auction book,
// with the letter, series and book type fixed. FillLegFromDescriptor uses SetUnderlyingFields
// instead, which keeps the book type of the contract.
void CComInquiryWnd::SetUnderlyingAuctionFields() {
    SetText(kMarketField, QStringLiteral("A"));
    EnableField(kMarketField, false);
    SetText(kSeriesField, QStringLiteral("GS"));
    EnableField(kSeriesField, false);
    SelectBookType(kBookTypeField, Text(IDS_INQ_BOOK_AUCTION));
    // The expiry is for display here. For ids up to 100 ReadLeg1Criteria stores -1 and does not
    // read the field.
    SetText(kExpiryField, DateHolder());
    EnableField(kExpiryField, false);
    EnableField(kAuctionField, true);
    for (const int f : {kStrikeField, kOptionTypeField}) {
        SetText(f, QString());
        EnableField(f, false);
    }
    SetSymbolCompletion(kSymbolField, kMarketCM);
}

// Gives -1 when there is no database or when either of the two look-ups refuses the name, so
// callers test for a negative id before they compare ranges. Six characters of the text are used.
int CComInquiryWnd::InstrumentIdOf(int field) const {
    InstrumentName name{};
    const QByteArray text = FieldText(field).left(6).toLatin1();
    std::memcpy(name.name, text.constData(), size_t(text.size()));
    InstrumentRecord record{};
    if (!gLocalDB || gLocalDB->ValidateInstrument(name, &record) != 0) return -1;
    if (gLocalDB->GetInstrumentInfo(name, &record) != 0) return -1;
    return record.instrumentId;
}

// Keeps dependent fields in step: the market letter sets the book type, the book type sets the
// letter and the auction number, and the instrument sets up its whole row.
void CComInquiryWnd::OnFieldChanged(int index) {
    switch (index) {
    case kMarketField: {
        const QString letter = FieldText(kMarketField);
        // An unknown or empty letter ends as the regular book.
        int id = IDS_INQ_BOOK_REGULAR;
        if (letter == QLatin1String("D"))
            id = IDS_INQ_BOOK_RETAIL;
        else if (letter == QLatin1String("O"))
            id = IDS_INQ_BOOK_ODD;
        else if (letter == QLatin1String("A"))
            id = IDS_INQ_BOOK_AUCTION;
        SetText(kBookTypeField, Text(id));
        break;
    }
    case kInstrumentField:
    case kLeg2InstrumentField: {
        const int id = InstrumentIdOf(index);
        // An instrument that is not known, for example one half typed, leaves the row as it is.
        if (id < 0) break;
        if (id < 201) {
            // An underlying in leg 2 changes nothing, because the auction set-up writes to leg 1
            // fields.
            if (index == kInstrumentField) SetUnderlyingAuctionFields();
        } else if (id <= 1000) {
            SetFuturesFields(index);
        } else {
            SetOptionsFields(index);
        }
        break;
    }
    case kBookTypeField: {
        const QString book = FieldText(kBookTypeField).left(13);
        if (book == Text(IDS_INQ_BOOK_ODD)) {
            SetText(kMarketField, QStringLiteral("O"));
            SetText(kAuctionField, QString());
            EnableField(kAuctionField, false);
        } else if (book == Text(IDS_INQ_BOOK_RETAIL)) {
            SetText(kMarketField, QStringLiteral("D"));
        } else if (book == Text(IDS_INQ_BOOK_AUCTION)) {
            SetText(kMarketField, QStringLiteral("A"));
            // An auction number can be typed for market by order alone; other kinds show the
            // letter A with an empty, closed field.
            const bool mbo = m_nInquiryKind == kMarketByOrder;
            SetText(kAuctionField, mbo ? QStringLiteral("0") : QString());
            EnableField(kAuctionField, mbo);
        } else {
            SetText(kMarketField, QStringLiteral("N"));
        }
        break;
    }
    default:
        break;
    }
}

// Puts the criteria back to their first values, so the next opening does not start with an old
// contract. A window that is to stay on screen ignores the call.
void CComInquiryWnd::CloseView() {
    if (GetFrame() && GetFrame()->Placement().displayMode == kDisplayStays) return;
    // The lock of a pending request is lifted first. Done later, it would reopen fields that the
    // lines below close.
    EnableCriteria(1);
    SetText(kMarketField, QStringLiteral("N"));
    SetText(kInstrumentField, QStringLiteral("FUTCUR"));
    SetText(kSymbolField, kSymbolHolder);
    SetText(kSeriesField, QString());
    EnableField(kSeriesField, false);
    SetText(kExpiryField, DateHolder());
    EnableField(kExpiryField, true);
    for (const int f : {kStrikeField, kOptionTypeField}) {
        SetText(f, QString());
        EnableField(f, false);
    }
    SelectBookType(kBookTypeField, Text(IDS_INQ_BOOK_REGULAR));
    EnableField(kBookTypeField, true);
    SetText(kAuctionField, QString());
    SetText(kInterestField, QString());
    SetText(kDividendField, QStringLiteral("0"));
    SetText(kLeg2SymbolField, kSymbolHolder);
    SetText(kLeg2SeriesField, QStringLiteral("SE"));
    SetText(kLeg2ExpiryField, QString());
    SetText(kLeg2StrikeField, QString());
    CMDIChildView::CloseView();
}

// A flag of 0 locks the criteria and remembers which were open; another value reopens just those.
// A strike that was closed for a future is therefore still closed after the reply.
void CComInquiryWnd::EnableCriteria(int flag) {
    const QWidget* focused = focusWidget();
    if (flag == 0) {
        for (int i = 0; i < kFieldCount; ++i) {
            CGEdit* edit = Field(i);
            if (!edit || edit->isHidden() || !edit->isEnabled()) continue;
            // The mark is set even for the focused field, which itself stays enabled so that the
            // focus does not jump away. Marks are added and not replaced, so locking twice loses
            // nothing.
            m_Disabled[size_t(i)] = true;
            if (edit != focused) edit->setEnabled(false);
        }
        return;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        CGEdit* edit = Field(i);
        if (m_Disabled[size_t(i)] && edit && edit != focused) edit->setEnabled(true);
    }
    if (isVisible()) FocusField(kMarketField);
    // Forgotten after use, so a second unlock opens no fields and at most moves the focus.
    m_Disabled = {};
}

// Takes the account code out of the block a client pick sends. The block is given back here once
// it has been looked at, so the caller must not use it again. An empty result covers a cancelled
// pick, a block that cannot be locked and a blank code.
QString CComInquiryWnd::ReadChosenClient(win::WPARAM wParam, win::LPARAM lParam) {
    if (wParam == kClientPickCancelled || !lParam) return {};
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    QString account;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
        // The client's account code opens the block; a block too short for it is not read.
        const auto* text = reinterpret_cast<const char*>(data);
        // A length of 0 is read like 11 or more, while 1 to 10 leaves the account empty.
        if (length >= 11 || length == 0) {
            // A code that fills its 11 bytes has no NUL, so the length is bounded here.
            const QByteArray code(text, qsizetype(strnlen(text, 11)));
            if (!code.trimmed().isEmpty()) account = QString::fromLatin1(code);
        }
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return account;
}

// A pick without a code leaves the field's text alone. The text is selected so that typing
// replaces it, and the focus returns to the field even after a cancelled pick.
int CComInquiryWnd::TakeChosenClient(win::WPARAM wParam, win::LPARAM lParam, int field) {
    if (wParam != kClientPickCancelled && lParam) {
        const QString account = ReadChosenClient(wParam, lParam);
        if (!account.isEmpty()) SetText(field, account);
        if (CGEdit* e = Field(field)) e->selectAll();
    }
    FocusField(field);
    return 0;
}
