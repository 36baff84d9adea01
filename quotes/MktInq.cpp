/*
 * Shows one market inquiry as a grid of labels and values under a title line, and prints it.
 * OnDataMessage copies the incoming record, has m_Cells turn it into texts, and ShowCells carries
 * those texts into the grid. The contract, byte order and price decimals are kept in m_Cells and
 * read when the record is taken, so they must be set before the message is handled. Printing reads
 * the grid back, not the record. Grid clicks and keys return through OnGridNotify, and menu
 * choices end in DoCommand.
 */
#include "quotes/MktInq.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "depth/DepthKit.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/CommandIds.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/TraderApp.h"
#include "shell/WindowKinds.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Least widths before scaling: an even column holds a label, the odd one after it the value. At a
// screen factor of 1 they add up to 769; ShowCells widens a column whose texts need more.
constexpr int kColumnWidths[CMktInqCells::kColumns] = {60, 55, 55, 90, 55, 70,
                                                       55, 80, 55, 70, 44, 80};
constexpr uint32_t kMktInqGridOptions = 0x44001;
constexpr int kMktInqGridFontSlot = 2;
constexpr int kCloseCode = 27;
constexpr int kLabelPair = 0, kValuePair = 1;
constexpr uint8_t kMktInqStackLevel = 20;
constexpr uint8_t kTitleLimit = 25;
// Instruments with a higher id are described by expiry, strike and option type, the others by a
// series; GetOrderDefaults splits on it.
constexpr int16_t kLastCashInstrumentId = 200;
constexpr win::COLORREF kTitleBack = win::RGB(200, 200, 200);

// The index picks the colour's part in this window: 0 background, 1 value text, 2 label text.
QColor KindColour(int index, const QColor& fallback) {
    return ColourKinds::ResetColour(kWndMktInq, index, fallback);
}

} // namespace

const ViewClass CMktInq::kClass{
    "CMktInq", [] { return static_cast<CMDIChildView*>(new win::Final<CMktInq>); }};

CMktInq::CMktInq()
    : m_Back(KindColour(0, QColor(225, 225, 225))), m_Value(KindColour(1, Qt::blue)),
      m_Label(KindColour(2, Qt::black)) {
    m_nWindowKind = kWndMktInq;
    SetSlotCounts(0, 0, 1);
    CreateHandle();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnDataMessage(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });
    // Commands 1 to 4 are carried out; another id is dropped here and still answered with 0.
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        const int id = int(win::LOWORD(w));
        if (id >= kSystemConfiguration && id <= kPrint) DoCommand(unsigned(id));
        return win::LRESULT(0);
    });

    GridCreateParams p;
    p.rect = QRect(0, 20, 100, 126);
    p.parent = this;
    p.id = kGridId;
    p.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP;
    p.rows = CMktInqCells::kRows;
    p.columns = CMktInqCells::kColumns;
    p.font = gApp.m_pFonts[kMktInqGridFontSlot].get();
    p.textColor = p.pair0Text = win::ToColorRef(m_Value);
    p.backColor = p.pair0Back = win::ToColorRef(m_Back);
    p.options = kMktInqGridOptions;
    m_pGrid = new win::Final<CGGrid>(p);
    m_pGrid->setObjectName(QString::number(kGridId));
    m_pGrid->SetRButtonDownNotify(1);
    m_pGrid->SetKeyDownNotify(1);

    const float xf = gApp.m_fXFactor;
    CreateLabel(QString::fromLatin1(kTitleText),
                ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::SS_CENTER,
                QRect(int(20 * xf), 0, 100, 15), this, 0, m_Label, win::ToQColor(kTitleBack), 0);
    if (CGLabel* title = GetLabel(0)) title->setObjectName(QStringLiteral("label0"));
    // The grid was created with the value colour as pair 0; this call gives pair 0 the label
    // colour and sets up pair 1. It uses m_pGrid, so it has to follow the grid's creation.
    OnColoursChanged();
}

CMktInq::~CMktInq() = default;

// The grid follows the window's width and keeps its height of 126. With a factor of 1 and a width
// of 800, left is 20 + 4 - 15 = 9 and right is 800 - 20 - 6 + 12 = 786, so the grid is 777 wide;
// the title starts at 20 and is 680 wide. The lower bound of 1 keeps a narrow window from asking
// for a zero or negative width.
void CMktInq::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    const float X = gApp.m_fXFactor;
    const int w = width();
    const int left = int(20 * X + 4 - int(15 * X));
    const int right = int(w - 20 * X - 6 + int(12 * X));
    m_pGrid->setGeometry(left, 20, std::max(1, right - left), 126);
    if (CGLabel* title = GetLabel(0))
        title->setGeometry(int(20 * X), 0, std::max(1, int(w - 100 * X) - int(20 * X)), 15);
}

void CMktInq::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Back);
}

// --- what the inquiry tells the window ---

void CMktInq::SetContract(ContractCriteria criteria, int source) {
    // A host source sets the flag to 1, which makes the next Take reverse the record's byte order;
    // another source passes 0 and its record is read as it stands.
    m_Cells.SetContract(criteria, source == InquirySource::kHost ? 1 : 0);
}

void CMktInq::SetPriceDecimals(int decimals) {
    m_Cells.SetDecimals(decimals);
}

void CMktInq::UpdateTitle() {
    QByteArray now;
    gHandler.FormatHostTime(0, now);
    // Built from the fixed text each time, so the new time replaces the earlier one instead of
    // following it.
    if (CGLabel* title = GetLabel(0)) title->setText(QString::fromLatin1(kTitleText) + now);
}

QString CMktInq::TitleText() const {
    const CGLabel* title = GetLabel(0);
    return title ? title->text() : QString();
}

// --- the record ---

win::LRESULT CMktInq::OnDataMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // Gives the block back on every way out, a failed lock included, because it is declared before
    // the lock. The data must not be used after this function returns, which is why the record is
    // copied.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 0;
    // A shorter record reads as zeros past its end.
    const size_t length =
        std::min<size_t>(win::HIWORD(static_cast<uint32_t>(wParam)), sizeof(MktInqRecord));
    // The length comes from the high word of wParam and is cut to the record's size, so a longer
    // block cannot write past the record.
    MktInqRecord record{};
    std::memcpy(&record, data, length);
    CMDIChild* frame = GetFrame();
    if (frame) frame->ShowFrame(0);
    m_Cells.Take(record);
    ShowCells();
    if (frame) frame->ShowFrame(1);
    update();
    return 1;
}

void CMktInq::ShowCells() {
    CGGrid* g = m_pGrid;
    g->SetHorzLineWidth(1);
    g->SetVertLineWidth(1);
    for (int row = 0; row < CMktInqCells::kRows; ++row)
        for (int c = 0; c < CMktInqCells::kColumns; ++c) {
            const bool label = c % 2 == 0;
            // A marked cell shows its colour pair: labels pair 0, values pair 1. The window
            // runs no timer, so the marks stay.
            g->SetItemText(row, c, m_Cells.Text(row, c), 1);
            if (!label) g->SetItemAlign(row, c, GridAlign::Left);
            g->SetItemColorPair(row, c, label ? kLabelPair : kValuePair);
            if (const char* tip = CMktInqCells::TipAt(row, c))
                DepthKit::SetCellTip(g, c, QString::fromLatin1(tip), row);
        }
    // Each column as laid out for the screen, and wide enough for its texts.
    constexpr int kFitMargin = 8;
    constexpr uint32_t kFitColumn = 2;
    const float X = gApp.m_fXFactor;
    // The widths come after the texts because the fit depends on what the cells hold. At a factor
    // of 1 column 3 gets at least 90; a fit width of 100 makes it 100 + 8 = 108.
    for (int c = 0; c < CMktInqCells::kColumns; ++c)
        g->SetColumnWidthNoRedraw(
            c, std::max(int(kColumnWidths[c] * X), g->GetFitWidth(c, kFitColumn) + kFitMargin), 1);
    g->viewport()->update();
}

void CMktInq::OnColoursChanged() {
    m_pGrid->SetTextColor(win::ToColorRef(m_Label));
    m_pGrid->SetBkColor(win::ToColorRef(m_Back));
    m_pGrid->SetColorPair(win::ToColorRef(m_Label), win::ToColorRef(m_Back), kLabelPair);
    m_pGrid->SetColorPair(win::ToColorRef(m_Value), win::ToColorRef(m_Back), kValuePair);
    m_pGrid->viewport()->update();
    update();
}

// --- popup menu and commands ---

std::unique_ptr<QMenu> CMktInq::BuildContextMenu() {
    using namespace DepthKit;
    auto menu = std::make_unique<QMenu>(this);
    AddCommand(*menu, kSystemConfiguration, QStringLiteral("System Config&uration"));
    menu->addSeparator();
    AddCommand(*menu, kPrintPreview, QStringLiteral("Print P&review"));
    menu->addSeparator();
    AddCommand(*menu, kPrint, QStringLiteral("&Print"));
    const CMDIChild* frame = GetFrame();
    const int captionMode = frame ? frame->Placement().captionState : 0;
    // A frame whose caption state is locked, on or off, gets neither the toggle nor its separator.
    if (captionMode != kStateLockedOff && captionMode != kStateLockedOn) {
        menu->addSeparator();
        AddToggle(*menu, kToggleCaption, FrameHasCaption(), "Hide &Caption", "Show &Caption");
    }
    return menu;
}

void CMktInq::ShowContextMenu() {
    const std::unique_ptr<QMenu> menu = BuildContextMenu();
    // The call waits for the choice and returns null when the menu is dismissed; the action's data
    // is the command id.
    if (const QAction* chosen = menu->exec(QCursor::pos())) DoCommand(chosen->data().toUInt());
}

void CMktInq::DoCommand(unsigned commandId) {
    switch (int(commandId)) {
    case kSystemConfiguration:
        ShowAppearanceSettings(kWndMktInq, gApp.m_WindowKinds.FindWindowIndex(kWndMktInq, this));
        break;
    // PreparePrint has set the lines by the time the command goes out, and its true result also
    // means that the print view fetched again here is not null.
    case kPrintPreview:
    case kPrint:
        // A busy print view keeps its own job: neither its lines nor a new command.
        if (PreparePrint())
            win::SendMessage(CPrintView::GetPrintView()->GetSafeHwnd(), win::WM_COMMAND,
                             commandId == kPrint ? Cmd::FilePrint : Cmd::FilePrintPreview, 0);
        break;
    case kToggleCaption:
        ToggleCaption(0);
        break;
    default:
        break;
    }
}

QStringList CMktInq::PrintLines() {
    QStringList block;
    m_pGrid->GetRangeText(block, 0, 0, int(m_pGrid->GetRowCount()) - 1,
                          int(m_pGrid->GetColumnCount()) - 1, false, true, QStringLiteral("  "));
    // The grid's text starts at the fourth line. Eight lines of it, each with a blank before it,
    // make 3 + 16 = 19 lines in all.
    return QStringList{QString::fromLatin1(kReportTitle), QString::fromLatin1(kReportEnd),
                       QString()} +
           CMktInqCells::PrintLines(block);
}

bool CMktInq::PreparePrint() {
    CPrintView* view = CPrintView::GetPrintView();
    // Tested before Lines is touched, since replacing the lines would disturb the job under way.
    if (!view || view->IsPrinting()) return false;
    view->Lines() = PrintLines();
    if (CTraderApp* app = CTraderApp::Instance()) app->SetPrinterLandscapeA4();
    return true;
}

win::LRESULT CMktInq::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    const int code = int(nm->hdr.code);
    CMDIChild* frame = GetFrame();
    const auto focusKeep = [frame] {
        if (frame) frame->SetFocusMode(kFocusKeep);
    };
    // For the grid itself a right click opens the menu, Escape closes the view and another key
    // keeps the focus mode. Under another id, code 27 closes the view and codes 33 to 36 leave the
    // frame's focus mode as it is.
    if (int(nm->hdr.idFrom) == kGridId) {
        if (code == GridNotify::RButtonDown) {
            focusKeep();
            setFocus();
            ShowContextMenu();
        } else if (code == GridNotify::KeyDown) {
            if (int(nm->extra) == win::VK_ESCAPE)
                CloseView();
            else
                focusKeep();
        }
        return 1;
    }
    if (code == kCloseCode)
        CloseView();
    else if (code < 33 || code > 36)
        focusKeep();
    return 1;
}

void CMktInq::mousePressEvent(QMouseEvent* e) {
    // The menu runs to its end before the press reaches the base class; the focus is set last,
    // after both.
    if (e->button() == Qt::RightButton) {
        ShowContextMenu();
        CMDIChildView::mousePressEvent(e);
        if (CMDIChild* frame = GetFrame()) frame->SetFocusMode(kFocusKeep);
        setFocus();
        return;
    }
    CMDIChildView::mousePressEvent(e);
}

// --- view operations ---

int CMktInq::GetOrderDefaults(OrderPreset* preset) {
    if (!preset) return 0;
    OrderPreset& p = *preset;
    const ContractCriteria& c = m_Cells.Criteria();
    SetFieldText(p.bookType, FieldText(c.marketType));
    CopyFieldText(p.instrument, c.instrumentName);
    CopyFieldText(p.symbol, c.symbol);
    InstrumentName name{};
    SetFieldText(name.name, FieldText(c.instrumentName));
    // Starts zeroed, so a lookup that fills nothing leaves id 0 and the series is copied. Only one
    // group is written: id 201 fills expiry, strike and option type, id 200 the series, and the
    // other group in the preset keeps what it had.
    InstrumentRecord instrument{};
    gLocalDB->GetInstrumentInfo(name, &instrument);
    if (instrument.instrumentId > kLastCashInstrumentId) {
        CopyFieldText(p.expiry, c.expiry);
        CopyFieldText(p.strike, c.strike);
        CopyFieldText(p.optionType, c.optionType);
    } else {
        CopyFieldText(p.series, c.series);
    }
    return 1;
}

void CMktInq::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    // Only the 133 is scaled: at a vertical factor of 1 the rectangle runs from 133 to 303, and
    // the 170 stays fixed like the heights of the title and the grid.
    const int top = int(133 * gApp.m_fYFactor);
    p.rect = FrameRect{0, top, gApp.ScreenSize().width(), int(133 * gApp.m_fYFactor + 170)};
    p.displayMode = kDisplayNormal;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.selectedTab = 0;
    p.sizingMode = kSizeNone;
    p.hitTestMode = kHitDragByContent;
    p.stackLevel = kMktInqStackLevel;
    p.flag52 = 1;
    p.titleLimit = kTitleLimit;
    SetCaption(QString::fromLatin1(kTitle));
}

// Nothing to read back, as SaveLayout stores an empty list of values.
int CMktInq::RestoreLayout() {
    return 1;
}

int CMktInq::SaveLayout(int n) {
    return StoreLayoutValue(DepthKit::LayoutName(kLayoutPrefix, n), FormatLayoutValue({}));
}

// Asking for the id also sets the frame's default focus mode. With an open count of 1 the id is
// 11001.
int CMktInq::GetWindowId() {
    if (CMDIChild* frame = GetFrame()) frame->SetDefaultFocusMode(kFocusMarketWatch);
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndMktInq);
}
