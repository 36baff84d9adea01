// Creation of the grid window, its header, option flags and the notification protocol.

#include "controls/GGrid.h"

#include "controls/BalloonTip.h"
#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GridHeaderCtrl.h"
#include "controls/GridHeaderModel.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>

using namespace win;

namespace {

// The option bit that switches notification code on at creation, 0 for codes without one.
uint32_t NotifyOption(int code) {
    // Consecutive codes map to consecutive bits: code 1 takes FirstNotify itself, and code 11
    // (header change) takes FirstNotify << 10. Reordering the codes in this range would silently
    // change which option bit switches each one on.
    if (code >= GridNotify::LButtonDown && code <= GridNotify::HeaderRClick)
        return GridOpt::FirstNotify << (code - 1);
    if (code == GridNotify::SelChange) return GridOpt::SelChangeNotify;
    // Divider drags have no bit of their own. They share the one for header changes, just as
    // SetHeaderChangeNotify switches both codes together.
    if (code == GridNotify::HeaderTrack) return NotifyOption(GridNotify::HeaderChange);
    return 0;
}

// The constructor masks these bits out of m_options, so after creation m_notify alone says which
// notifications are on. Opt() must not be asked about them, as it would answer 0.
constexpr uint32_t kNotifyOptions = 0x2FFFF000; // 0x1000 .. 0x8000000 and 0x20000000

} // namespace

// Builds the grid in dependent steps: colours and switches first, then the font that both the text
// helper and the header use, then the window handle and message handlers, the header, the scroll
// bars and the hover timer. Visibility is set at the very end.
CGGrid::CGGrid(const GridCreateParams& params)
    : QAbstractScrollArea(params.parent),
      CGridModel(params.rows, params.columns, params.defaultText), m_id(params.id),
      m_options(params.options & ~kNotifyOptions) {
    SetTextColor(params.textColor);
    SetBkColor(params.backColor);
    // Pair 0 has colours of its own; the remaining pairs start out as the grid's plain text and
    // back colours.
    SetColorPair(params.pair0Text, params.pair0Back, 0);
    for (int pair = 1; pair < GridDefaults::ColorPairs; ++pair)
        SetColorPair(params.textColor, params.backColor, pair);
    // Codes index m_notify directly, which is why the array has Count + 1 elements and the loop
    // starts at 1. Codes without an option bit come out off here.
    for (int code = 1; code <= GridNotify::Count; ++code)
        m_notify[size_t(code)] = (params.options & NotifyOption(code)) != 0;
    // Edit field and column toggle notifications start on whatever the creation options say, so
    // these lines must follow the loop that fills the switches.
    m_notify[GridNotify::EditNotify] = true;
    // One empty slot per column, so the WM_NOTIFY handler can index m_edits with any valid column
    // and find null where no field is set.
    m_edits.resize(params.columns);
    m_notify[GridNotify::ColumnToggle] = true;
    StoreLines(1, 1, Opt(GridOpt::HorzGridLines), Opt(GridOpt::VertGridLines));
    m_nm.hdr.idFrom = m_id;

    // The font comes from the parameters, else from the parent, else from the application.
    m_font =
        params.font ? *params.font : (params.parent ? params.parent->font() : QApplication::font());
    m_text = std::make_unique<CGridText>(m_font);
    // The system's highlight colours mark range-selected cells.
    SetRangeSelTextColor(ToColorRef(palette().color(QPalette::HighlightedText)));
    SetRangeSelBkColor(ToColorRef(palette().color(QPalette::Highlight)));

    setObjectName(DialogItemName(int(m_id)));
    setProperty("windowClass", QString::fromLatin1(GridDefaults::ClassName));
    if (params.style & ctrl::WS_BORDER) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    // Clicks take the focus only through the focus-on-click switch.
    setFocusPolicy((params.style & ctrl::WS_TABSTOP) ? Qt::TabFocus : Qt::NoFocus);
    // Qt no longer clears the viewport before a paint, which avoids flicker but obliges painting
    // to cover every pixel of the region it is given.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt delivers moves only while a button is held, and hovering could not be
    // followed.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setGeometry(params.rect);

    CreateHandle();
    // The low word of wParam is the scroll code and the high word the thumb position, so a
    // position sent by message is limited to 16 bits. A non-zero lParam means that a scroll bar
    // control sent it. The grid's own bars call OnVScroll directly with a full int.
    OnMessage(WM_VSCROLL, [this](WPARAM w, LPARAM l) {
        OnVScroll(LOWORD(w), HIWORD(w), l != 0);
        return LRESULT(0);
    });
    OnMessage(WM_HSCROLL, [this](WPARAM w, LPARAM l) {
        OnHScroll(LOWORD(w), HIWORD(w), l != 0);
        return LRESULT(0);
    });
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
        OnTimer(id);
        return LRESULT(0);
    });
    OnMessage(WM_COMMAND, [this](WPARAM w, LPARAM) {
        OnCommand(LOWORD(w));
        return LRESULT(0);
    });
    // The in-place edit fields report to the grid, whose owner hears of it as notification 17.
    OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM l) {
        const auto* nm = reinterpret_cast<const ctrl::NMGEDIT*>(l);
        const int column = nm->idFrom;
        // Only the field now registered for the column is heard. Comparing the handles drops a
        // message from any other window that names the same column.
        if (!IsValidColumn(column) || !m_edits[size_t(column)] ||
            m_edits[size_t(column)]->GetSafeHwnd() != nm->hwndFrom)
            return LRESULT(0);
        const LRESULT answer =
            SendNotify(GridNotify::EditNotify, m_editRow, column, int(nm->flags), LPARAM(nm->code));
        // Tab moves on to another field only when the owner answers non-zero; with 0 this handler
        // leaves the focus alone.
        if (answer && nm->code == UINT(VK_TAB)) FocusNextEdit(column);
        return LRESULT(0);
    });

    CreateHeader(params);

    // The bindings are captured by copy-initialisation: a compiler that cannot capture a
    // structured binding itself (clang before 16, which the fuzz build uses) takes this too.
    for (auto [bar, orientation] : {std::pair{verticalScrollBar(), Qt::Vertical},
                                    std::pair{horizontalScrollBar(), Qt::Horizontal}}) {
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, orientation = orientation](int action) {
                    OnScrollBarAction(orientation, action);
                });
        // Releasing the slider ends a thumb drag, so the final position is reported as
        // SB_THUMBPOSITION. It is read from sliderPosition().
        connect(bar, &QScrollBar::sliderReleased, this,
                [this, bar = bar, orientation = orientation] {
                    if (orientation == Qt::Vertical)
                        OnVScroll(SB_THUMBPOSITION, bar->sliderPosition());
                    else
                        OnHScroll(SB_THUMBPOSITION, bar->sliderPosition());
                });
    }
    UpdateScrollBars();

    m_hoverTimer.setSingleShot(true);
    // Buttons and modifier keys are read when the timer fires, not when it was armed, so the hover
    // reports their state at that moment.
    connect(&m_hoverTimer, &QTimer::timeout, this,
            [this] { OnMouseHover(MouseFlagsNow(), m_hoverPoint); });
    if (Notifies(GridNotify::MouseHover)) {
        m_hoverRearm = false;
        ArmHover();
    }
    // Showing comes last so that the first show and paint find the header, scroll bars and
    // handlers in place.
    setVisible((params.style & ctrl::WS_VISIBLE) != 0);
}

// Defined here, where CGEdit and CBalloonTip are complete types: the header only declares them,
// and the unique_ptr members need the full types to delete them.
CGGrid::~CGGrid() = default;

// Dispatches the menu commands. Column commands fill the half-open range of MenuColumns values
// from FirstColumn, and OnToggleColumn gets the command itself, not a column index. Unknown
// commands are ignored.
void CGGrid::OnCommand(int command) {
    if (command == GridCmd::Copy)
        OnEditCopy();
    else if (command >= GridCmd::FirstColumn &&
             command < GridCmd::FirstColumn + GridCmd::MenuColumns)
        OnToggleColumn(command);
    else if (command == GridCmd::SizeToFit)
        OnSizeColumnsToFit();
    else if (command == GridCmd::Customize)
        OnCustomize();
    else if (command == GridCmd::Freeze)
        OnFreezeColumn();
}

// The order matters: the model must be attached and resized before the widths are synchronised,
// because SyncHeaderSection returns early for sections that do not exist yet. The signals are
// connected last, so the initial set-up is not taken for changes by the user.
void CGGrid::CreateHeader(const GridCreateParams& params) {
    m_headerModel = new CGridHeaderModel(this);
    m_headerCtrl = new CGridHeaderCtrl(this, viewport());
    m_header = m_headerCtrl;
    m_header->setObjectName(DialogItemName(GridDefaults::HeaderId));
    m_header->setModel(m_headerModel);
    m_header->setFont(m_font);
    // Zero lets a section be dragged fully closed instead of stopping at the style's minimum.
    m_header->setMinimumSectionSize(0);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setHighlightSections(false);
    m_header->setSectionsClickable(true);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setSectionsMovable(Opt(GridOpt::HeaderDragDrop));
    // A header that is not enabled still shows its titles as usual; it only ignores the mouse.
    m_header->viewport()->installEventFilter(this);
    m_headerModel->Resize(int(params.columns));
    for (int c = 0; c < int(params.columns); ++c)
        SyncHeaderSection(c);
    // Text of the header's font must fit: the header is never lower than its contents need.
    m_headerHeight = std::max(GridDefaults::HeaderHeight, m_header->sizeHint().height());
    m_header->setVisible(Opt(GridOpt::HeaderVisible));
    LayoutHeader();

    // The user's changes in the header reach the grid as header events. A reordering is taken
    // when the mouse is released.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Resizes made by SyncHeaderSection raise the same signal. The flag keeps them from coming
        // back to the grid as if the user had dragged a divider.
        if (!m_inHeaderUpdate && IsValidColumn(section)) OnHeaderItemChanged(section, size);
    });
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (IsValidColumn(section)) OnHeaderClick(section);
    });
    connect(m_header, &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (IsValidColumn(section)) OnHeaderDblClk(section);
    });
    connect(m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) {
        if (IsValidColumn(section)) OnHeaderDividerDblClk(section);
    });
}

// Tool tips are handled before the enabled test, so a disabled header still shows them. Returning
// true ends the event here and keeps the header from seeing it.
bool CGGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The index is -1 where no section lies under the point; the rectangle below then has zero
        // width.
        const int item = m_header->logicalIndexAt(help->pos());
        const QString tip = OnToolTipText(GridDefaults::HeaderId, help->pos());
        const QRect rect(m_header->sectionViewportPosition(item), 0, m_header->sectionSize(item),
                         m_header->height());
        ShowTip(tip, help->globalPos(), m_header->viewport(), rect);
        return true;
    }
    if (watched == m_header->viewport() && !IsHeaderEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Section width is column width plus grid line. With VertLine() at 1, a 60 pixel column gets a
// section of 61, and a collapsed column of width -1 gets 0; the maximum keeps anything lower from
// going negative.
void CGGrid::SyncHeaderSection(int column) {
    if (column >= m_header->count()) return;
    m_inHeaderUpdate = true;
    m_header->resizeSection(column, std::max(0, GetColumnWidth(column) + VertLine()));
    m_inHeaderUpdate = false;
}

// The header scrolls by being moved left as a whole. Unless it is to end with the columns, it is
// widened to reach the right edge of the client area: with 520 pixels of columns, a client width
// of 500 and an offset of 100, it becomes 600 wide and ends at 500.
void CGGrid::LayoutHeader() {
    const int offset = ColumnsBefore(m_leftCol);
    const int width = m_headerFits ? TotalWidth() : std::max(TotalWidth(), ClientWidth() + offset);
    m_header->setGeometry(-offset, 0, width, m_headerHeight);
}

// A hidden header takes no height, while m_headerHeight keeps its value for when it is shown
// again.
int CGGrid::GetHeaderHeight() const {
    return Opt(GridOpt::HeaderVisible) ? m_headerHeight : 0;
}

// The owner is checked at each call, so once its window is gone the notifications go to the parent
// instead.
HWND CGGrid::GetOwner() const {
    return m_owner && IsWindow(m_owner) ? m_owner : ctrl::ParentHandleOf(this);
}

int CGGrid::SetOpt(uint32_t bit, int on) {
    const int old = Opt(bit);
    m_options = on ? (m_options | bit) : (m_options & ~bit);
    return old;
}

// The code indexes the array unchecked, so it must lie between 0 and GridNotify::Count.
int CGGrid::SetNotify(int code, int on) {
    const int old = Notifies(code);
    m_notify[size_t(code)] = on != 0;
    return old;
}

// Returns the previous state of HeaderChange only; that of HeaderTrack is discarded.
int CGGrid::SetHeaderChangeNotify(int on) {
    SetNotify(GridNotify::HeaderTrack, on);
    return SetNotify(GridNotify::HeaderChange, on);
}

// Sends whether or not the code is switched on; Notify adds that test. The call waits for the
// owner's answer, and all notifications share m_nm. An owner that triggers another one while
// handling the first finds the block overwritten, so it must read the fields it needs beforehand.
LRESULT CGGrid::SendNotify(int code, int row, int column, int info, LPARAM extra) {
    m_nm.hdr.hwndFrom = GetSafeHwnd();
    m_nm.hdr.idFrom = m_id;
    m_nm.hdr.code = UINT(code);
    m_nm.row = row;
    m_nm.column = column;
    m_nm.info = info;
    m_nm.extra = extra;
    return SendMessage(GetOwner(), WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&m_nm));
}

// A code that is off answers 1, so callers that go on after a non-zero answer behave as if the
// owner had agreed.
LRESULT CGGrid::Notify(int code, int row, int column, int info, LPARAM extra) {
    return Notifies(code) ? SendNotify(code, row, column, info, extra) : 1;
}

// Builds the MK_* flags from Qt's current input state, for callers such as the hover timer that
// have no mouse event to read them from.
uint32_t CGGrid::MouseFlagsNow() const {
    const Qt::MouseButtons buttons = QApplication::mouseButtons();
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= ctrl::MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= ctrl::MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= ctrl::MK_MBUTTON;
    if (mods & Qt::ShiftModifier) flags |= ctrl::MK_SHIFT;
    if (mods & Qt::ControlModifier) flags |= ctrl::MK_CONTROL;
    return flags;
}
