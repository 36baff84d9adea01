// The order log and the trade log: their filter row, list, messages and commands.

#include "orderbook/VListWnd.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/VirtualList.h"
#include "inquiry/ComInquiryWnd.h"
#include "limits/ClientDialogs.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orderbook/LogText.h"
#include "orderbook/TradeWindow.h"
#include "orders/OrderLauncher.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageBoxTypes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/LogAnswers.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/FramePlacement.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using namespace ctrl;
using namespace LogText;
namespace VListCode = TransCode;

constexpr std::uint32_t kVListWndChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kVListWndListStyle =
    kVListWndChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kVListWndTextStyle = kVListWndChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kVListWndLabelStyle = kVListWndChild;
// Between the market watch's bottom and a log's top.
constexpr int kVListWndMarketWatchGap = 2;
constexpr int kLabelFont = 0;
constexpr int kVListWndFieldFont = 8;
constexpr int kVListWndTitleLabel = 0;
constexpr int kProCliLabel = 4;
constexpr int kVListWndLabelCount = 8;
constexpr int kTabKey = 9;
constexpr int kFirstInstrumentId = 201; // futures and options
constexpr int16_t kVListWndAuctionBook = 7;
constexpr char kAuctionByte = '7';
constexpr int kListTop = 70;
constexpr QRgb kBack = qRgb(236, 231, 213);
constexpr char kVListWndCaption[] = "ZOVA-CDS";

// A rectangle of the layout: x values scaled by the horizontal factor, y values by the vertical.
QRect VListWndScaled(int left, int top, int right, int bottom) {
    // Scales the edges and subtracts afterwards, so that rectangles sharing an edge still share it
    // after truncation. With a factor of 1.5, left 5 and right 55 become 7 and 82, a width of 75.
    const float x = gApp.m_fXFactor, y = gApp.m_fYFactor;
    const int l = int(float(left) * x), t = int(float(top) * y);
    return QRect(l, t, int(float(right) * x) - l, int(float(bottom) * y) - t);
}

// One filter field's place and behaviour. The position in the table is the field's id, so the rows
// must keep the order of the field constants; a limit of 0 sets no text limit, and list chooses
// the read-only style.
struct FieldPlace {
    int left, top, right, bottom, kind, limit;
    bool list;
};
// The value lists of Option Type, Pro/Cli and Side are wide enough to show "ALL" and "SPD" whole.
constexpr FieldPlace kFieldPlaces[CVListWnd::kFieldCount] = {
    {5, 25, 55, 40, CGEdit::KindValueList, 6, true},
    {60, 25, 120, 40, CGEdit::KindAlphaNumeric, 10, false},
    {130, 25, 200, 40, CGEdit::KindFree, 10, false},
    {210, 25, 290, 40, CGEdit::KindDecimal, 11, false},
    {300, 25, 332, 40, CGEdit::KindValueList, 0, true},
    {65, 45, 100, 60, CGEdit::KindValueList, 10, true},
    {130, 45, 200, 60, CGEdit::KindAlphaNumeric, 10, false},
    {210, 45, 245, 60, CGEdit::KindValueList, 0, true},
};

QString Prompt(StringId id) {
    return StringTable::LoadString(id);
}

// A message of `code` shorter than what the logs read of it is given back unread.
bool LongEnough(QByteArrayView m, int need, const char* log) {
    // Reads the code at offset 10 for the log line, so callers must have checked that the message
    // holds at least a header. A longer message than needed passes.
    if (m.size() >= need) return true;
    gHandler.WriteApplicationLog(QByteArray("The ") + log + " took no message " +
                                 QByteArray::number(ReadAt<int16_t>(m.data(), 10)) + " of " +
                                 QByteArray::number(m.size()) + " bytes: it needs " +
                                 QByteArray::number(need) + ".");
    return false;
}

// The bytes the order log reads of a code's message; 0 for a code it does not take.
int OrderLogLength(int16_t code) {
    // Each literal length is the end of the last field TakeHostMessage reads for that code: the
    // order number at 98 takes 8 bytes, giving 106; the price at 144 takes 4, giving 148; the ten
    // bytes at 142 give 152; and the byte at 166 gives 167. Reading a further field means raising
    // the length here first.
    switch (code) {
    case VListCode::OrderConfirmed:
    case VListCode::OrderModified:
        return COrderLogBook::kOrderConfirmationLength;
    case VListCode::SpreadOrderConfirmed:
    case VListCode::SpreadOrderModified:
        return COrderLogBook::kSpreadConfirmationLength;
    case VListCode::OrderCancelled:
    case VListCode::SystemCancellation:
    case VListCode::QuickCancelResult:
        return 118; // the book type at 116
    case VListCode::SpreadOrderCancelled:
    case VListCode::SpreadSystemCancellation:
        return 106;
    case VListCode::OrderPriceChanged:
        return 148;
    case VListCode::StopLossTriggered:
        return 152;
    case VListCode::TradeConfirmed:
        return 167;
    default:
        return 0;
    }
}

QColor Back() {
    return QColor::fromRgb(kBack);
}

CMDIChildView* VisibleKind(int kind) {
    // Looks at slot 0 of the kind only, and counts a hidden window as none, so that list keys and
    // selections go to a window the user can see.
    CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    return view && view->isVisible() ? view : nullptr;
}

void LaunchPreset(int16_t operation, double orderNumber, int32_t tradeNumber, int16_t source) {
    // Zeroed first, so the fields not set below are 0. An order number or trade number of 0 is
    // what the callers pass when they have none to give.
    OrderPreset preset{};
    preset.operation = operation;
    preset.orderNumber = orderNumber;
    preset.tradeNumber = tradeNumber;
    preset.source = source;
    preset.market = kMarketCD;
    if (COrderLauncher* launcher = GetOrderLauncher()) launcher->OpenOrderWindow(preset);
}

// A log's default screen top: its place, drawn for taller title, menu and tool bars than this
// program's, or lower, so that the market watch in its default place covers none of its column
// headers.
int TopBelowMarketWatch(int top) {
    return std::max(top, gHandlerShell.GetMarketWatchDefaultBottom() + kVListWndMarketWatchGap);
}

void Placement(CMDIChild* frame, const QRect& rect, const char* title) {
    FramePlacement& p = frame->Placement();
    p.rect.left = rect.left();
    p.rect.top = rect.top();
    // Left plus width, because QRect::right() is one less than the real right edge.
    p.rect.right = rect.left() + rect.width();
    p.rect.bottom = rect.top() + rect.height();
    p.minWidth = 200;
    p.minHeight = 100;
    p.maxWidth = gApp.ScreenSize().width();
    p.maxHeight = gApp.ScreenSize().height();
    p.stackLevel = 0;
    p.hitTestMode = 2;
    p.sizingMode = 0;
    p.displayMode = kDisplayStays;
    p.tabsState = 2;
    p.captionState = 0;
    p.titleLimit = 60;
    p.selectedTab = 0;
    frame->setWindowTitle(QString::fromLatin1(title));
}

// The row shown at an item, after the hidden rows standing there (a filter hid them once they
// were shown) left the display; null past its end. `removed` tells whether any left.
template <class Row> const Row* ShownRowAt(std::vector<Row*>& display, int item, bool& removed) {
    if (item < 0 || item >= int(display.size())) return nullptr;
    while (item < int(display.size()) && display[std::size_t(item)]->Hidden) {
        // The item index stays where it is, since erasing moves the next row into its place. With
        // rows A, B, C and B hidden, asking for item 1 erases B and returns C. The list's own
        // count is now too high until ShrinkLater corrects it.
        display.erase(display.begin() + item);
        removed = true;
    }
    if (item >= int(display.size())) return nullptr;
    return display[std::size_t(item)];
}

// Both logs' filters take the same fields; only field 7 means the side or the trade type.
template <class Filter>
void ReadFilter(const CVListWnd& wnd, Filter& filter, QString Filter::*sideOrType) {
    filter.symbol = wnd.FieldText(CVListWnd::kSymbol);
    filter.expiry = wnd.FieldText(CVListWnd::kExpiry);
    filter.proCli = wnd.FieldText(CVListWnd::kProCli);
    filter.account = wnd.FieldText(CVListWnd::kAccount);
    filter.*sideOrType = wnd.FieldText(CVListWnd::kSideOrType);
    filter.instrument = wnd.FieldText(CVListWnd::kInstrument);
    // Needs filter.symbol, so the symbol must be read before this line.
    filter.strike = LogLists::StrikeFilterText(wnd.FieldText(CVListWnd::kStrike), filter.symbol);
    filter.optionType = wnd.FieldText(CVListWnd::kOptionType);
}

// Empties only four of the criteria; instrument, strike and option type stay in force, as do their
// fields in ClearPlaceFields.
template <class Filter> void ClearPlaceFilter(Filter& filter) {
    filter.symbol.clear();
    filter.expiry.clear();
    filter.proCli.clear();
    filter.account.clear();
}

} // namespace

// --- the common base ---

std::function<int(QWidget*, const std::vector<std::pair<int, QString>>&, QPoint)>
    CVListWnd::s_fnTrackMenu;
// When set, this hook and s_fnTrackMenu replace the modal file dialog and menu. The file hook
// gives the path, empty to cancel; the menu hook gives the chosen command id, 0 for none.
std::function<QString(QWidget*, const QString&)> CVListWnd::s_fnChooseExportFile;

// Sets up the slots, the background and the message handlers, but no controls: each log's
// constructor sets its window kind and then calls CreateControls with its own title, columns and
// list id.
CVListWnd::CVListWnd() {
    SetSlotCounts(kFieldCount, 0, kVListWndLabelCount);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Back());
    setPalette(p);
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM w, win::LPARAM l) { return OnFieldNotify(w, l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        RunCommand(int(win::LOWORD(w)));
        return win::LRESULT(0);
    });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientChosen(w, l); });
    // A stored group's answers all at once: the list paints them together.
    OnMessage(Msg::LogAnswers, [this](win::WPARAM w, win::LPARAM l) {
        TakeRun(TakeLogAnswers(w, l));
        return win::LRESULT(0);
    });
}

CVListWnd::~CVListWnd() = default;

void CVListWnd::keyPressEvent(QKeyEvent* e) {
    QWidget::keyPressEvent(e);
}
void CVListWnd::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
}
void CVListWnd::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
}
void CVListWnd::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    OnSetFocus();
}
bool CVListWnd::eventFilter(QObject* watched, QEvent* e) {
    return QWidget::eventFilter(watched, e);
}

void CVListWnd::OnSetFocus() {
    // The focus is handed on to the list, so that the arrow keys, Enter and Escape reach it.
    if (m_pList) m_pList->setFocus();
}

void CVListWnd::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The list takes the room the frame gives below the filter row.
    if (m_pList) {
        // The top follows the vertical factor, while the margins are fixed at 4 pixels. At a
        // factor of 1, a window of 300 by 200 gives a list of 292 by 126 at (4, 70). The lower
        // bounds of 50 and 30 keep the size positive in a very small frame.
        const int top = int(float(kListTop) * gApp.m_fYFactor);
        m_pList->setGeometry(4, top, std::max(width() - 8, 50), std::max(height() - top - 4, 30));
    }
}

// Builds the filter row, the two buttons and the list for either log. tradeLog changes the
// expiry's kind, its completion and the warning about missing instruments; everything else that
// differs comes in through the arguments.
void CVListWnd::CreateControls(const char* title, const QStringList& sideOrTypeItems, int listId,
                               const ColumnSpec* columns, int columnCount, bool tradeLog) {
    const QFont* fieldFont = gApp.m_pFonts[kVListWndFieldFont].get();
    const float y = gApp.m_fYFactor;
    CreateLabel(QString::fromLatin1(title), kVListWndLabelStyle | SS_CENTER,
                QRect(120, 6, int(150 * gApp.m_fXFactor), 5 + int(15 * y) - 6), this, kLabelFont,
                Qt::black, Back(), kVListWndTitleLabel);
    CreateLabel(QStringLiteral("Pro/Cli"), kVListWndLabelStyle, VListWndScaled(5, 45, 55, 60), this,
                kLabelFont, Qt::black, Back(), kProCliLabel);
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldPlace& f = kFieldPlaces[i];
        const int kind = (i == kExpiry && tradeLog) ? CGEdit::KindDate : f.kind;
        CreateEdit(QString(), f.list ? kVListWndListStyle : kVListWndTextStyle,
                   VListWndScaled(f.left, f.top, f.right, f.bottom), this, i, kind, 1, 0, -1);
        if (f.limit) LimitEditText(i, f.limit);
        if (CGEdit* edit = FieldEdit(i); edit && fieldFont) edit->setFont(*fieldFont);
    }
    // Field 0: the futures and options instruments of the local database, then "ALL".
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(instruments);
    // Gives "ALL" a number just past that of the last instrument added: after 201 and 205 it gets
    // 206. With no instrument added it gets 1.
    unsigned last = 0;
    for (const InstrumentRecord& r : instruments) {
        if (r.instrumentId < kFirstInstrumentId) continue;
        AddEditItem(kInstrument, LogText::Field(r.instrumentName), unsigned(r.instrumentId));
        last = unsigned(r.instrumentId);
    }
    AddEditItem(kInstrument, QStringLiteral("ALL"), last + 1);
    // Tests the records read, not the items added, so a database that holds only instruments below
    // kFirstInstrumentId brings no message.
    if (tradeLog && instruments.empty())
        win::MessageBox(GetSafeHwnd(), QStringLiteral("No Instrument Found"),
                        QString::fromLatin1(kVListWndCaption), win::MB_OK);
    const QStringList optionTypes{"ALL", "CA", "CE", "PA", "PE"};
    for (int i = 0; i < optionTypes.size(); ++i)
        AddEditItem(kOptionType, optionTypes[i], unsigned(i));
    const QStringList proCli{"ALL", "PRO", "CLI"};
    for (int i = 0; i < proCli.size(); ++i)
        AddEditItem(kProCli, proCli[i], unsigned(i));
    for (int i = 0; i < sideOrTypeItems.size(); ++i)
        AddEditItem(kSideOrType, sideOrTypeItems[i], unsigned(i));
    // "ALL" can be selected only now that the items are in the lists.
    for (const int f : {kInstrument, kOptionType, kProCli, kSideOrType}) {
        SelectEditItem(f, QStringLiteral("ALL"), 0, 0);
        SetEditListWrap(f, 1);
    }
    SetFieldText(kSymbol, Prompt(IDS_SYMBOL_PLACEHOLDER));
    SetFieldText(kExpiry, Prompt(IDS_DATE_PLACEHOLDER));
    // The order log's expiry is typed, completing from the spread names and expiries.
    if (CGEdit* expiry = FieldEdit(kExpiry); expiry && !tradeLog) {
        expiry->SetAutoCompleteCombo(gApp.m_pExpiryList);
        expiry->SetListMode(1);
    }
    SetFieldText(kStrike, Prompt(IDS_STRIKE_PLACEHOLDER));
    SetFieldText(kAccount, Prompt(IDS_ACCOUNT_PLACEHOLDER));
    // The account goes with the Pro/Cli value "CLI" only. The field starts at "ALL", so the
    // account starts disabled; OnFieldNotify enables it.
    if (CGEdit* account = FieldEdit(kAccount)) account->setEnabled(false);

    m_pFilterButton = new QPushButton(QStringLiteral("Filter"), this);
    m_pFilterButton->setObjectName(QString::number(kFilterCommand));
    m_pFilterButton->setGeometry(VListWndScaled(255, 43, 295, 60));
    connect(m_pFilterButton, &QPushButton::clicked, this, [this] { RunCommand(kFilterCommand); });
    m_pClearButton = new QPushButton(QStringLiteral("Clear"), this);
    // Named apart: the trade log's list has the id 1001 of the Clear command.
    m_pClearButton->setObjectName(QStringLiteral("Clear"));
    m_pClearButton->setGeometry(VListWndScaled(300, 43, 340, 60));
    connect(m_pClearButton, &QPushButton::clicked, this, [this] { RunCommand(kClearCommand); });

    // Created last. Resizing and focus can reach the window before this, which is why the methods
    // using m_pList test it for null.
    m_pList = new CVirtualList(this, listId);
    m_pList->setGeometry(VListWndScaled(4, kListTop, 400, 185));
    if (fieldFont) m_pList->setFont(*fieldFont);
    for (int c = 0; c < columnCount; ++c)
        m_pList->InsertColumn(c, QString::fromLatin1(columns[c].header), columns[c].width);
    // The list holds no rows of its own: it is told a count and asks for each cell's text through
    // this callback. A change to the display therefore needs SetItemCount when its size changed
    // and Repaint when its contents did.
    m_pList->cellText = [this](int item, int column) { return CellText(item, column); };
    m_pList->onKeyDown = [this](int key) { OnListKey(key); };
    m_pList->onSelectionChanged = [this](int) { OnSelectionChanged(); };
    m_pList->onRightClick = [this](int item, QPoint at) { OnRightClick(item, at); };
    m_pList->onHeaderClick = [this](int column) { OnHeaderClick(column); };
}

void CVListWnd::ClearPlaceFields() {
    for (const int f : {kSymbol, kExpiry, kProCli, kAccount})
        SetFieldText(f, QString());
    if (CGEdit* account = FieldEdit(kAccount)) account->setEnabled(false);
    // The loop above left Pro/Cli empty, and a value list has to show one of its items. The symbol
    // and expiry stay empty until Tab is pressed in them, when OnFieldNotify puts their prompts
    // back.
    SelectEditItem(kProCli, QStringLiteral("ALL"), 0, 0);
}

CGEdit* CVListWnd::FieldEdit(int field) const {
    // Null for a slot without a control or with another kind of control, so callers must test the
    // result.
    return qobject_cast<CGEdit*>(GetInput(field));
}

QString CVListWnd::FieldText(int field) const {
    const CGEdit* edit = FieldEdit(field);
    return edit ? edit->text() : QString();
}

void CVListWnd::SetFieldText(int field, const QString& text) {
    if (CGEdit* edit = FieldEdit(field)) {
        edit->setText(text);
        edit->setCursorPosition(0); // a prompt reads from its start
    }
}

// The buttons, WM_COMMAND and the context menu all meet here. Ids from kMenuFirst to
// kExportCommand go to the log's own OnMenuCommand, and any other id is ignored.
void CVListWnd::RunCommand(int id) {
    if (id == kFilterCommand)
        OnFilter();
    else if (id == kClearCommand)
        OnClear();
    else if (id >= kMenuFirst && id <= kExportCommand)
        OnMenuCommand(id);
}

void CVListWnd::SetItemCount(int count) {
    // Within a run the list takes its count once, at the run's end.
    if (m_pList && !m_bTakingRun) m_pList->SetItemCount(count);
}

// Feeds a batch of messages through TakeHostMessage with list updates held back, so that a
// thousand answers cost one layout and at most one explicit repaint. An empty run leaves the list
// untouched.
void CVListWnd::TakeRun(const std::vector<QByteArray>& run) {
    if (run.empty()) return;
    m_bTakingRun = true;
    m_bRepaintDue = false;
    for (const QByteArray& message : run)
        TakeHostMessage(message);
    // Called while the run flag is still set: the trade log adds its gathered rows here, and the
    // SetItemCount it makes then does nothing.
    EndRun();
    // Must be cleared before the two calls below, which would otherwise be held back themselves.
    m_bTakingRun = false;
    // A new count lays the list out and repaints it; otherwise it repaints only if an answer
    // changed what it shows.
    SetItemCount(DisplaySize());
    if (m_bRepaintDue) Repaint();
}

void CVListWnd::Repaint() {
    // Within a run this only notes that a repaint is due; TakeRun does it at the end.
    if (m_bTakingRun)
        m_bRepaintDue = true;
    else if (m_pList)
        m_pList->Redraw();
}

void CVListWnd::ShrinkLater() {
    // The list is painting: its count follows once the paint is over.
    if (m_bShrinkQueued) return;
    // One paint can drop rows from many cells, and this flag lets them share a single timer. The
    // count is read when the timer fires, so it covers all rows removed by then. With this window
    // as the timer's context, the call is dropped if the window is destroyed first.
    m_bShrinkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_bShrinkQueued = false;
        SetItemCount(DisplaySize());
    });
}

int CVListWnd::SelectedOrFirst() {
    if (!m_pList || DisplaySize() == 0) return -1;
    int item = m_pList->GetSelectedItem();
    // The selection can lie past the end once rows have left the display: item 9 of a display now
    // 5 rows long falls back to item 0, which is then selected in the list as well. -1 means that
    // there is nothing to select.
    if (item < 0 || item >= DisplaySize()) {
        item = 0;
        m_pList->SelectItem(0);
    }
    return item;
}

void CVListWnd::ShowContextMenu(int item, QPoint at,
                                const std::vector<std::pair<int, QString>>& items) {
    if (item < 0 || DisplaySize() == 0) return;
    // 0 means that nothing was chosen. The same id marks a separator in the items, so no command
    // may use it.
    int chosen = 0;
    if (s_fnTrackMenu) {
        chosen = s_fnTrackMenu(this, items, at);
    } else {
        QMenu menu(this);
        for (const auto& [id, text] : items) {
            if (id == 0) {
                menu.addSeparator();
                continue;
            }
            menu.addAction(text)->setData(id);
        }
        if (const QAction* action = menu.exec(at)) chosen = action->data().toInt();
    }
    // Goes through RunCommand, so a menu choice takes the same way as a WM_COMMAND with that id.
    if (chosen) RunCommand(chosen);
}

// The path is asked for before the empty check, so an empty log reports "No data to export" only
// after a file was chosen, and no file is written. Cancelling the choice ends without a message.
void CVListWnd::Export(const QString& fileName, const QStringList& lines, bool empty) {
    QString path;
    if (s_fnChooseExportFile) {
        path = s_fnChooseExportFile(this, fileName);
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setNameFilter(QStringLiteral("Comma Separated Value Files (*.csv)"));
        dialog.selectFile(fileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty()) return;
    if (empty) {
        win::MessageBox(GetSafeHwnd(), QStringLiteral("No data to export"),
                        QString::fromLatin1(kVListWndCaption), win::MB_OK);
        return;
    }
    // Write answers with the reason for a failure; an empty text means that the file was written.
    const QString failure = ReportFile::Write(path, lines, "\r\n");
    if (!failure.isEmpty())
        win::MessageBox(GetSafeHwnd(), failure, QString::fromLatin1(kVListWndCaption),
                        win::MB_OK | win::MB_ICONEXCLAMATION);
}

void CVListWnd::KeepUntilLoaded(QByteArrayView message) {
    // A copy is needed: the view points at bytes owned by the caller, which need not outlive this
    // call.
    m_KeptAnswers.push_back(message.toByteArray());
}

void CVListWnd::ApplyKeptAnswers() {
    // The answers are moved out before they are replayed, so a message kept again during the run
    // would go into the emptied member and not into the vector being walked. Call this only once
    // the log can take messages.
    const std::vector<QByteArray> kept = std::move(m_KeptAnswers);
    m_KeptAnswers.clear();
    TakeRun(kept);
}

win::LRESULT CVListWnd::OnFieldNotify(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    const auto* nm = reinterpret_cast<const NMGEDIT*>(lParam);
    const int field = int(wParam);
    // Tab in an empty field puts its prompt back. The other fields with a Tab key need none, as
    // they hold a value from a list.
    if (nm->code == kTabKey && FieldText(field).isEmpty()) {
        if (field == kSymbol) SetFieldText(field, Prompt(IDS_SYMBOL_PLACEHOLDER));
        if (field == kExpiry) SetFieldText(field, Prompt(IDS_DATE_PLACEHOLDER));
        if (field == kStrike) SetFieldText(field, Prompt(IDS_STRIKE_PLACEHOLDER));
        if (field == kAccount) SetFieldText(field, Prompt(IDS_ACCOUNT_PLACEHOLDER));
    }
    // Done on each notification from Pro/Cli, whatever its code, so that the account is enabled
    // exactly while the field reads "CLI". Leaving "CLI" also discards a typed account, which
    // would otherwise stay in a disabled field.
    if (field == kProCli) {
        const bool client = FieldText(kProCli) == QLatin1String("CLI");
        if (!client) SetFieldText(kAccount, Prompt(IDS_ACCOUNT_PLACEHOLDER));
        if (CGEdit* account = FieldEdit(kAccount)) account->setEnabled(client);
    }
    if (field == kAccount && nm->code == win::VK_DOWN) OpenClientPicker();
    // The notification goes on to OnNotify in all cases, including those handled above.
    return OnNotify(wParam, lParam);
}

// The window kind tells the picker who asked; the choice arrives later as Msg::ClientChosen.
void CVListWnd::OpenClientPicker() {
    ::OpenClientPicker(this, kMarketCD, GetWindowKind());
}

win::LRESULT CVListWnd::OnClientChosen(win::WPARAM wParam, win::LPARAM lParam) {
    // A cancelled pick or an empty account leaves the field's text as it was. The focus returns to
    // the account field in either case.
    if (wParam != CComInquiryWnd::kClientPickCancelled) {
        const QString account = CComInquiryWnd::ReadChosenClient(wParam, lParam);
        if (!account.isEmpty()) SetFieldText(kAccount, account);
        if (CGEdit* edit = FieldEdit(kAccount)) {
            edit->selectAll();
            edit->setCursorPosition(edit->text().size());
        }
    }
    if (CGEdit* edit = FieldEdit(kAccount)) edit->setFocus();
    return 0;
}

// --- the order log ---

namespace {
// The position in this table is the column number that CellText passes to LogLists::OrderCell and
// OnHeaderClick to LogLists::SortOrders, so moving an entry means changing both of those too.
constexpr CVListWnd::ColumnSpec kVListWndOrderColumns[LogLists::kOrderColumns] = {
    {"Instrument", 60},   {"Symbol1", 80},     {"Symbol2", 80},   {"Expiry", 75},
    {"Strike Price", 80}, {"Option Type", 25}, {"Order No", 120}, {"B/S", 30},
    {"Quantity", 60},     {"Price", 120},      {"Pro/Cli", 40},   {"Account", 80},
};
} // namespace

const ViewClass COutstandingVListWnd::kClass{"COutstandingVListWnd",
                                             [] { return new win::Final<COutstandingVListWnd>; }};

COutstandingVListWnd::COutstandingVListWnd() {
    m_nWindowKind = kWndOutstandingVList;
    // Nothing is loaded by the constructor. Until this message first brings a Load, m_pBook is
    // null and TakeHostMessage keeps the messages it receives.
    OnMessage(Msg::RefreshLists, [this](win::WPARAM, win::LPARAM) {
        Load();
        return win::LRESULT(0);
    });
    OnMessage(Msg::OutstandingListCommand, [this](win::WPARAM w, win::LPARAM) {
        OnOrderCommand(int(w));
        return win::LRESULT(0);
    });
    CreateControls("Order Log", {"ALL", "RL", "B", "S", "SPD", "BSP", "SSP"}, kListId,
                   kVListWndOrderColumns, LogLists::kOrderColumns, false);
}

COutstandingVListWnd::~COutstandingVListWnd() {
    // The list must go first. As a child widget it would otherwise live until the QWidget base is
    // destroyed, after the display and book its callbacks read. The pointer is cleared because
    // other methods test it.
    delete m_pList;
    m_pList = nullptr;
    if (m_pBook) m_pBook->DeleteAllRows();
}

void COutstandingVListWnd::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    const float y = gApp.m_fYFactor;
    // The bottom doesn't move with the top, so a lower market watch makes the log shorter. At a
    // factor of 1 with the market watch ending at 340, the top is 342 instead of 328 and the
    // bottom stays at 517, leaving a height of 175.
    const int top = TopBelowMarketWatch(int(328.125f * y)), bottom = int(517.96875f * y);
    Placement(frame, QRect(0, top, gApp.ScreenSize().width() / 2, bottom - top), "Order Log");
}

int COutstandingVListWnd::GetWindowId() {
    return MakeWindowId();
}

QString COutstandingVListWnd::GetOrderKind(double orderNumber) const {
    // Lookup also finds hidden rows, so a filled or cancelled order still in the book answers with
    // its kind. "E" stands for an order the book doesn't hold, or for no book yet; IsSpreadOrder
    // then asks the database.
    const OrderLogRow* row = m_pBook ? m_pBook->Lookup(orderNumber) : nullptr;
    return row ? row->Kind : QStringLiteral("E");
}

void COutstandingVListWnd::Load() {
    // The new book is filled completely before the members change, so the window never shows a
    // half-loaded one.
    auto book = std::make_unique<COrderLogBook>();
    std::vector<OrderLogRow*> display;
    book->Load(display);
    LogLists::SortOrdersByEntryTime(display);
    // The old book goes once nothing points into it.
    m_Display = std::move(display);
    m_pBook = std::move(book);
    SetItemCount(int(m_Display.size()));
    // Comes after the new book is in place: without one, TakeHostMessage would only keep the
    // messages again.
    ApplyKeptAnswers();
    Repaint();
}

void COutstandingVListWnd::RefilterRows() {
    // Built from the whole book and not from the present display, so rows that an earlier filter
    // refused can come back. Hidden rows drop out here, and an order chosen by a header click is
    // replaced by the entry time.
    m_Display.clear();
    if (m_pBook)
        m_pBook->ForEach([this](OrderLogRow& row) {
            if (!row.Hidden && m_Filter.Passes(row)) m_Display.push_back(&row);
        });
    LogLists::SortOrdersByEntryTime(m_Display);
    SetItemCount(int(m_Display.size()));
    Repaint();
}

// Stores or updates one order. `add` is true for a confirmation, which may bring a new order, and
// false for a modification, which is dropped when the book doesn't know the order. m_pBook must
// exist.
void COutstandingVListWnd::TakeRow(std::unique_ptr<OrderLogRow> row, double number, bool add) {
    OrderLogRow* stored = m_pBook->Lookup(number);
    if (!stored) {
        if (!add) return;
        // The book takes ownership and returns the row it keeps. The display holds bare pointers
        // to such rows, which is why rows are updated in place and never replaced. A row the
        // filters refuse is stored all the same, ready for a later filter.
        OrderLogRow* kept = m_pBook->SetAt(number, std::move(row));
        if (m_Filter.Passes(*kept)) {
            m_Display.insert(m_Display.begin(), kept);
            SetItemCount(int(m_Display.size()));
        }
        return;
    }
    // A repeated confirmation of an order still showing is ignored, so it can't undo later changes
    // to price or quantity. A hidden order takes the new values below.
    if (add && !stored->Hidden) return;
    // A shown row that still passes the filters takes its new values where it stands: the list
    // keeps its order and nothing else is looked at, however many orders are open.
    const bool shown = !stored->Hidden && m_Filter.Passes(*stored);
    *stored = *row;
    // The filters are asked again because the copy may have changed a value they test; `shown`
    // holds the answer for the old values.
    const bool passes = m_Filter.Passes(*stored);
    if (shown && passes) {
        RepaintIfInView(stored);
        return;
    }
    // Otherwise the row joins or leaves the display: a row the filters now refuse goes, one
    // that came back (or that the filters now let through) goes in among the latest entries.
    const auto at = std::find(m_Display.begin(), m_Display.end(), stored);
    // An order hidden but not yet painted may still stand in the display. Searching for it first
    // keeps it from being inserted a second time.
    if (!passes) {
        if (at != m_Display.end()) m_Display.erase(at);
    } else if (at == m_Display.end()) {
        // With entry times 12, 10, 9 in the display, a row of 11 goes in before 10. Rows of equal
        // time stay above it, and with no older row it goes to the end.
        const auto before =
            std::find_if(m_Display.begin(), m_Display.end(),
                         [&](const OrderLogRow* r) { return r->EntryTime < stored->EntryTime; });
        m_Display.insert(before, stored);
    }
    SetItemCount(int(m_Display.size()));
    Repaint();
}

void COutstandingVListWnd::Hide(double orderNumber) {
    if (OrderLogRow* row = m_pBook->Lookup(orderNumber)) {
        // Only marks the row. It stays in the display, and in the list's count, until CellText
        // reaches it or the rows are filtered again. A number the book doesn't hold is ignored.
        row->Hidden = 1;
        RepaintIfInView(row);
    }
}

void COutstandingVListWnd::RepaintIfInView(const OrderLogRow* row) {
    // A row out of view is drawn as it is now when it comes into view; a hidden one leaves the
    // display then.
    if (!m_pList) return;
    // `last` is inclusive. Both ends are clamped because the display may be shorter than the list
    // still believes: for items 10 to 29 and 15 rows, only rows 10 to 14 are searched.
    const auto [first, last] = m_pList->ShownItems();
    if (first < 0) return;
    const auto begin = m_Display.begin() + std::min<std::ptrdiff_t>(first, std::ssize(m_Display));
    const auto end = m_Display.begin() + std::min<std::ptrdiff_t>(last + 1, std::ssize(m_Display));
    if (std::find(begin, end, row) != end) Repaint();
}

void COutstandingVListWnd::TakeHostMessage(QByteArrayView m) {
    // The checks run in a fixed order: the header before the code is read, the code's length
    // before its fields are read, and the book before anything is looked up. Codes the log doesn't
    // take have a length of 0 and are dropped without a log entry.
    if (m.size() < int(sizeof(MessageHeader))) return;
    const int16_t code = ReadAt<int16_t>(m.data(), 10);
    const int need = OrderLogLength(code);
    if (need == 0 || !LongEnough(m, need, "order log")) return;
    if (!m_pBook) {
        KeepUntilLoaded(m);
        return;
    }
    // Only these codes have the book type at 116. A spread cancellation is accepted from 106 bytes
    // on, so reading that far in it could pass its end.
    const bool orderCode = code == VListCode::OrderConfirmed || code == VListCode::OrderModified ||
                           code == VListCode::OrderCancelled ||
                           code == VListCode::SystemCancellation ||
                           code == VListCode::QuickCancelResult;
    if (orderCode && Int16At(m, 116) == kVListWndAuctionBook) return;
    // The trade message holds the book type as a character, '7', where the order messages hold the
    // number 7.
    if (code == VListCode::TradeConfirmed && m[166] == kAuctionByte) return;
    double number = 0;
    switch (code) {
    case VListCode::OrderConfirmed:
    case VListCode::OrderModified:
        if (auto row = COrderLogBook::RowFromOrderConfirmation(m, &number))
            TakeRow(std::move(row), number, code == VListCode::OrderConfirmed);
        break;
    case VListCode::SpreadOrderConfirmed:
    case VListCode::SpreadOrderModified:
        if (auto row = COrderLogBook::RowFromSpreadConfirmation(m, &number))
            TakeRow(std::move(row), number, code == VListCode::SpreadOrderConfirmed);
        break;
    case VListCode::OrderCancelled:
    case VListCode::SystemCancellation:
    case VListCode::SpreadOrderCancelled:
    case VListCode::SpreadSystemCancellation:
        Hide(DoubleAt(m, 98));
        break;
    case VListCode::QuickCancelResult:
        // The host closed the order; any other result leaves it as it was.
        if (ReadAt<int16_t>(m.data(), 12) == HostError::ClosedBySystem) Hide(DoubleAt(m, 98));
        break;
    case VListCode::OrderPriceChanged:
        if (OrderLogRow* row = m_pBook->Lookup(DoubleAt(m, 98))) {
            // The value at 116 decides which of two prices is shown: 3 takes the one at 144, any
            // other the one at 140. The sign is dropped before formatting.
            const int32_t price = Int32At(m, Int16At(m, 116) == 3 ? 144 : 140);
            row->Price = Price(std::fabs(double(price)), BytesAt(m, 64, 10));
            RepaintIfInView(row);
        }
        break;
    case VListCode::StopLossTriggered:
        if (OrderLogRow* row = m_pBook->Lookup(DoubleAt(m, 40))) {
            // The price changes first, then the flag at 91 decides whether the order stays: 0x08
            // or 0x18 hides it, 0x10 leaves it showing.
            row->Price = Price(std::fabs(double(Int32At(m, 86))), BytesAt(m, 142, 10));
            if (uint8_t(m[91]) & 0x08) row->Hidden = 1;
            RepaintIfInView(row);
        }
        break;
    case VListCode::TradeConfirmed:
        if (OrderLogRow* row = m_pBook->Lookup(DoubleAt(m, 40))) {
            // Holds what is left of the order, not what was traded, so nothing is subtracted: 30
            // here makes the row show 30, and 0 hides it.
            const int32_t remaining = Int32At(m, 78);
            if (remaining != 0)
                row->Quantity = QString::number(remaining);
            else
                row->Hidden = 1;
            RepaintIfInView(row);
        }
        break;
    default:
        return;
    }
}

QString COutstandingVListWnd::CellText(int item, int column) {
    // Runs while the list is painting and may itself shorten the display. Changing the count at
    // this point would disturb that paint, so ShrinkLater does it afterwards. Cells past the new
    // end come out empty.
    bool removed = false;
    const auto* row = ShownRowAt(m_Display, item, removed);
    if (removed) ShrinkLater();
    return row ? LogLists::OrderCell(*row, column) : QString();
}

void COutstandingVListWnd::OnFilter() {
    // The fields take effect only here, when the command runs; typing in them changes nothing in
    // the list.
    ReadFilter(*this, m_Filter, &LogLists::OrderFilter::side);
    RefilterRows();
}

void COutstandingVListWnd::OnClear() {
    ClearPlaceFilter(m_Filter);
    ClearPlaceFields();
    RefilterRows();
}

double COutstandingVListWnd::OrderNumberAt(int item) const {
    // 0 stands for no order. Otherwise the number is read back from the row's text, since the
    // display holds no numeric key.
    if (item < 0 || item >= int(m_Display.size())) return 0;
    return std::atof(m_Display[std::size_t(item)]->OrderNo.toLatin1().constData());
}

void COutstandingVListWnd::OnMenuCommand(int id) {
    // Comes before the selection check, as an export takes the whole display and needs no selected
    // row. The rows are written in their present sort order.
    if (id == kExportCommand) {
        Export(QStringLiteral("OrderLogExport"), LogLists::OrderExportLines(m_Display),
               m_Display.empty());
        return;
    }
    const int item = m_pList ? m_pList->GetSelectedItem() : -1;
    if (item < 0 || item >= int(m_Display.size())) return;
    // The ids follow the menu built in OnRightClick: kMenuFirst cancels, the next modifies and the
    // one after shows the status. A spread order, kind "S", has a status operation of its own.
    int16_t operation = PresetOp::kOrderCancellation;
    if (id == kMenuFirst + 1) operation = PresetOp::kOrderModification;
    if (id == kMenuFirst + 2)
        operation = m_Display[std::size_t(item)]->Kind == QLatin1String("S")
                        ? PresetOp::kSpreadOrderStatus
                        : PresetOp::kOrderStatus;
    LaunchPreset(operation, OrderNumberAt(item), 0, PresetSource::kOrderLog);
    if (id == kMenuFirst && m_pList) m_pList->setFocus();
}

void COutstandingVListWnd::OnOrderCommand(int operation) {
    const int item = SelectedOrFirst();
    double number = 0;
    if (item >= 0) {
        const double selected = OrderNumberAt(item);
        const QString kind = GetOrderKind(selected);
        // A status operation gets the selected number only if the order is of its kind:
        // kOrderStatus needs "N" and kSpreadOrderStatus needs "S". On a mismatch the window opens
        // with number 0; other operations take any kind.
        if ((operation != PresetOp::kOrderStatus && operation != PresetOp::kSpreadOrderStatus) ||
            (operation == PresetOp::kOrderStatus && kind == QLatin1String("N")) ||
            (operation == PresetOp::kSpreadOrderStatus && kind == QLatin1String("S")))
            number = selected;
    }
    LaunchPreset(int16_t(operation), number, 0, PresetSource::kCommand);
}

void COutstandingVListWnd::OnListKey(int key) {
    // Only Enter and Escape are passed on here; moves of the selection reach the order window
    // through OnSelectionChanged.
    if (key != win::VK_RETURN && key != win::VK_ESCAPE) return;
    if (CMDIChildView* order = VisibleKind(kWndOrder))
        win::SendMessage(order->GetSafeHwnd(), Msg::OrderLogKey, win::WPARAM(key), 0);
}

void COutstandingVListWnd::OnSelectionChanged() {
    if (m_Display.empty()) return;
    CMDIChildView* order = VisibleKind(kWndOrder);
    if (!order) return;
    const int selected = m_pList ? m_pList->GetSelectedItem() : -1;
    // The message carries the address of this local, since the number is a double. That works
    // because SendMessage returns only after the receiver has handled it; a posted message would
    // find the variable gone.
    double number = OrderNumberAt(selected < 0 ? 0 : selected);
    win::SendMessage(order->GetSafeHwnd(), Msg::OrderLogKey, win::WPARAM(win::VK_DOWN),
                     reinterpret_cast<win::LPARAM>(&number));
}

void COutstandingVListWnd::OnRightClick(int item, QPoint at) {
    ShowContextMenu(item, at,
                    {{kMenuFirst, QStringLiteral("Order Cancellation")},
                     {0, {}},
                     {kMenuFirst + 1, QStringLiteral("Order Modification")},
                     {0, {}},
                     {kMenuFirst + 2, QStringLiteral("Order Status")},
                     {0, {}},
                     {kExportCommand, QStringLiteral("Export")}});
}

void COutstandingVListWnd::OnHeaderClick(int column) {
    // Sorts the display only, not the book. The sort lasts until the next load or filter, and a
    // newly confirmed order still goes on top whatever the column.
    LogLists::SortOrders(m_Display, column);
    SetItemCount(int(m_Display.size()));
    Repaint();
}

// --- the trade log ---

namespace {
// As with the order columns, the position is the column number given to LogLists::TradeCell and
// LogLists::SortTrades.
constexpr CVListWnd::ColumnSpec kVListWndTradeColumns[LogLists::kTradeColumns] = {
    {"Instrument", 60},  {"Symbol", 80},     {"Expiry", 75},   {"Strike Price", 80},
    {"Option Type", 25}, {"Order No", 120},  {"Trade No", 70}, {"B/S", 30},
    {"Quantity", 60},    {"Price", 120},     {"Time", 60},     {"Pro/Cli", 40},
    {"Account", 80},     {"Trade Type", 50},
};
} // namespace

const ViewClass CPrevTradesVListWnd::kClass{"CPrevTradesVListWnd",
                                            [] { return new win::Final<CPrevTradesVListWnd>; }};

CPrevTradesVListWnd::CPrevTradesVListWnd() {
    m_nWindowKind = kWndPrevTradesVList;
    OnMessage(Msg::RefreshLists, [this](win::WPARAM, win::LPARAM) {
        Load();
        return win::LRESULT(0);
    });
    OnMessage(Msg::PrevTradesListCommand, [this](win::WPARAM w, win::LPARAM) {
        OnTradeCommand(int(w));
        return win::LRESULT(0);
    });
    CreateControls("Trade Log", {"ALL", "RL", "SPD"}, kListId, kVListWndTradeColumns,
                   LogLists::kTradeColumns, true);
}

CPrevTradesVListWnd::~CPrevTradesVListWnd() {
    // Same order as in the order log: the list goes before the display and book it reads from.
    delete m_pList;
    m_pList = nullptr;
    m_Book.DeleteAllRows();
}

void CPrevTradesVListWnd::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    const float x = gApp.m_fXFactor, y = gApp.m_fYFactor;
    const int left = int(391 * x), top = TopBelowMarketWatch(int(332 * y));
    Placement(frame, QRect(left, top, int(797 * x) - left, int(516 * y) - top), "Trade Log");
}

int CPrevTradesVListWnd::GetWindowId() {
    return MakeWindowId();
}

void CPrevTradesVListWnd::Load() {
    // Before the download is complete, a refresh loads nothing: m_bLoaded stays as it was, and
    // arriving trades go on being kept. A later RefreshLists has to bring the load.
    if (gApp.m_Sessions[kMarketCD].m_bDownloadComplete) {
        m_Book.Load(m_Display);
        m_bLoaded = true;
    }
    SetItemCount(int(m_Display.size()));
    if (m_bLoaded) ApplyKeptAnswers();
    Repaint();
}

void CPrevTradesVListWnd::RefilterRows() {
    m_Display.clear();
    // Walks the whole book, so trades refused by the last filter are tested again while cancelled
    // ones stay out.
    m_Book.ForEach([this](TradeLogRow& row) {
        if (!row.Hidden && m_Filter.Passes(row)) m_Display.push_back(&row);
    });
    LogLists::SortTradesByTradeTime(m_Display);
    SetItemCount(int(m_Display.size()));
    Repaint();
}

bool CPrevTradesVListWnd::IsSpreadOrder(double orderNumber) {
    // The order log answers first, if its window exists. Only "S" and "N" settle the question; "E"
    // goes on to the database.
    const auto* log =
        dynamic_cast<const COutstandingVListWnd*>(CMDIChildView::InSlot(kWndOutstandingVList, 0));
    if (log) {
        const QString kind = log->GetOrderKind(orderNumber);
        if (kind == QLatin1String("S")) return true;
        if (kind == QLatin1String("N")) return false;
    }
    // An order the log does not hold (filled, or never loaded) may still be a stored spread.
    SpdOrderRecord spread{};
    const SpdOrderIndexB key{orderNumber, LatestStatus::kCurrent, {}};
    // GetSpdOrderRecord answers 0 when it finds the record. Without a database the order counts as
    // no spread.
    return gLocalDB && gLocalDB->GetSpdOrderRecord(&key, &spread, kMarketCD) == 0;
}

void CPrevTradesVListWnd::TakeHostMessage(QByteArrayView m) {
    if (m.size() < int(sizeof(MessageHeader))) return;
    const int16_t code = ReadAt<int16_t>(m.data(), 10);
    // The code is checked before MinimumLength is asked, and the length before the message is
    // kept, so a kept message has already passed both.
    if (code != VListCode::TradeConfirmed && code != VListCode::TradeCancelled &&
        code != VListCode::TradeModified)
        return;
    if (!LongEnough(m, CTradeLogBook::MinimumLength(code), "trade log")) return;
    if (!m_bLoaded) {
        KeepUntilLoaded(m);
        return;
    }
    const CMarketSession& session = gApp.m_Sessions[kMarketCD];
    // Takes only trades whose five bytes at 48 match the session's own member id. The test comes
    // after the load check, so kept messages go through it when they are replayed.
    if (BytesAt(m, 48, 5) != TrimmedRight(::FieldText(session.m_szMemberId))) return;
    if (m[166] == kAuctionByte) return;
    if (code == VListCode::TradeCancelled) {
        // The key is made of the number at 96 and the value at 68, so both must match for the
        // trade to be found. The row is only marked; CellText drops it when it is next painted.
        if (TradeLogRow* row = m_Book.Lookup(CTradeLogBook::KeyOf(Int32At(m, 96), Int16At(m, 68))))
            row->Hidden = 1;
        Repaint();
        return;
    }
    CTradeLogBook::Key key = 0;
    std::unique_ptr<TradeLogRow> row = m_Book.RowFromTradeConfirmation(m, IsSpreadOrder, &key);
    if (!row) return;
    TradeLogRow* stored = m_Book.Lookup(key);
    // A modification overwrites the stored row in place, so pointers in the display stay valid;
    // for an unknown trade it does nothing. A confirmation does the reverse: it adds an unknown
    // trade and ignores one already stored.
    if (code == VListCode::TradeModified) {
        if (stored) *stored = *row;
    } else if (!stored) {
        TradeLogRow* kept = m_Book.SetAt(key, std::move(row));
        if (m_Filter.Passes(*kept)) {
            // New rows are gathered here and put into the display by EndRun: at the end of a run,
            // or at once for a single message.
            m_RunRows.push_back(kept);
            if (!TakingRun()) EndRun();
        }
    }
    Repaint();
}

void CPrevTradesVListWnd::EndRun() {
    // The newest first: the run's new rows go on top together.
    m_Display.insert(m_Display.begin(), m_RunRows.rbegin(), m_RunRows.rend());
    m_RunRows.clear();
    SetItemCount(int(m_Display.size()));
}

QString CPrevTradesVListWnd::CellText(int item, int column) {
    // Works as in the order log: hidden trades leave the display while it is painted, and the
    // count follows later.
    bool removed = false;
    const auto* row = ShownRowAt(m_Display, item, removed);
    if (removed) ShrinkLater();
    return row ? LogLists::TradeCell(*row, column) : QString();
}

void CPrevTradesVListWnd::OnFilter() {
    ReadFilter(*this, m_Filter, &LogLists::TradeFilter::tradeType);
    RefilterRows();
}

void CPrevTradesVListWnd::OnClear() {
    ClearPlaceFilter(m_Filter);
    m_Filter.tradeType.clear();
    ClearPlaceFields();
    RefilterRows();
}

int32_t CPrevTradesVListWnd::TradeNumberAt(int item) const {
    // 0 stands for no trade; otherwise the number is read back from the row's text.
    if (item < 0 || item >= int(m_Display.size())) return 0;
    return int32_t(std::atol(m_Display[std::size_t(item)]->TradeNo.toLatin1().constData()));
}

void CPrevTradesVListWnd::OnMenuCommand(int id) {
    if (id == kExportCommand) {
        Export(QStringLiteral("TradeLogExport"), LogLists::TradeExportLines(m_Display),
               m_Display.empty());
        return;
    }
    // Unlike the order log, this menu has only two preset commands, so other ids are turned away
    // before the selection is looked at.
    if (id != kMenuFirst && id != kMenuFirst + 1) return;
    const int item = m_pList ? m_pList->GetSelectedItem() : -1;
    if (item < 0 || item >= int(m_Display.size())) return;
    // The order number is 0, as these operations find their record by the trade number.
    LaunchPreset(id == kMenuFirst ? PresetOp::kTradeCancellation : PresetOp::kTradeModification, 0,
                 TradeNumberAt(item), PresetSource::kPreviousTrades);
    if (m_pList) m_pList->setFocus();
}

void CPrevTradesVListWnd::OnTradeCommand(int operation) {
    const int item = SelectedOrFirst();
    // With an empty log the window still opens, with trade number 0.
    LaunchPreset(int16_t(operation), 0, item >= 0 ? TradeNumberAt(item) : 0,
                 PresetSource::kCommand);
}

void CPrevTradesVListWnd::OnListKey(int key) {
    if (key != win::VK_RETURN && key != win::VK_ESCAPE) return;
    if (CMDIChildView* trade = VisibleKind(kWndTrade))
        win::SendMessage(trade->GetSafeHwnd(), Msg::TradeLogKey, win::WPARAM(key), 0);
}

void CPrevTradesVListWnd::OnSelectionChanged() {
    if (m_Display.empty()) return;
    CMDIChildView* trade = VisibleKind(kWndTrade);
    if (!trade) return;
    const int selected = m_pList ? m_pList->GetSelectedItem() : -1;
    // A trade number fits in the message parameter, so it is passed by value, unlike the order
    // log's double. With no selection the first row is sent.
    win::SendMessage(trade->GetSafeHwnd(), Msg::TradeLogKey, win::WPARAM(win::VK_DOWN),
                     win::LPARAM(TradeNumberAt(selected < 0 ? 0 : selected)));
}

void CPrevTradesVListWnd::OnRightClick(int item, QPoint at) {
    ShowContextMenu(item, at,
                    {{kMenuFirst, QStringLiteral("Trade Cancellation")},
                     {0, {}},
                     {kMenuFirst + 1, QStringLiteral("Trade Modification")},
                     {0, {}},
                     {kExportCommand, QStringLiteral("Export")}});
}

void CPrevTradesVListWnd::OnHeaderClick(int column) {
    // Sorts the display only; trades arriving later still go on top, and the next filter restores
    // the order by trade time.
    LogLists::SortTrades(m_Display, column);
    SetItemCount(int(m_Display.size()));
    Repaint();
}

void InstallLogWindows() {
    // Ties each window kind to the class that creates its view. The creator is given addresses,
    // which stay valid because both kClass objects are static.
    CWindowCreator::SetViewClass(kWndPrevTradesVList, &CPrevTradesVListWnd::kClass);
    CWindowCreator::SetViewClass(kWndOutstandingVList, &COutstandingVListWnd::kClass);
}
