// The pane tabs of a child frame: a strip of tabs chooses which of several views of one class
// the frame shows; an optional scroll bar shares the tab row; a pane is renamed in place.

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GTabCtrl.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/ResourceIds.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Title of the message boxes that Tell opens for refused pane titles.
const char* const kMDIChildTabsMessageCaption = "ZOVA-CDS";
const char* const kMDIChildTabsBlankTitle = "Cannot set a blank title!";
const char* const kBadTitleChars =
    "The title cannot contain any of the following characters:\n\t,  :  ;";
const char* const kTitleRefused = "Couldn't set the title to the pane!";
const QString kAmpersand = QStringLiteral("&");
const QString kDoubleAmpersand = QStringLiteral("&&");
constexpr int kTabPadding = 12;
// Notification codes are unsigned, so -5 becomes 4294967291; a receiver has to compare with the
// same cast.
constexpr std::uint32_t NM_RCLICK = static_cast<std::uint32_t>(-5);

// Scroll requests of the tab row's scroll bar, as its view gets them.
enum ScrollCode : win::WORD {
    // The numbers are the Win32 scroll codes. Code 4, for a released thumb, is left out because a
    // moved slider is sent as SB_THUMBTRACK.
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
};

// The scroll bar's actions and the requests they are.
constexpr std::pair<int, win::WORD> kScrollCodes[] = {
    {QAbstractSlider::SliderSingleStepSub, SB_LINELEFT},
    {QAbstractSlider::SliderSingleStepAdd, SB_LINERIGHT},
    {QAbstractSlider::SliderPageStepSub, SB_PAGELEFT},
    {QAbstractSlider::SliderPageStepAdd, SB_PAGERIGHT},
    {QAbstractSlider::SliderToMinimum, SB_LEFT},
    {QAbstractSlider::SliderToMaximum, SB_RIGHT},
};

void Tell(win::HWND owner, const char* text) {
    win::MessageBox(owner, QString::fromLatin1(text),
                    QString::fromLatin1(kMDIChildTabsMessageCaption), win::MB_OK);
}

// A tab text shows "&" as typed: a single one is doubled unless the text holds a double one.
QString EscapeAmpersands(QString text) {
    // A single "&" would be taken as the mark of a shortcut letter. "Bid & Ask" becomes "Bid &&
    // Ask"; a text that already holds "&&" passes unchanged, so a second run on the same title
    // adds nothing.
    if (!text.contains(kDoubleAmpersand)) text.replace(kAmpersand, kDoubleAmpersand);
    return text;
}

} // namespace

CMDIChildView* CMDIChild::PaneAt(int index) const {
    // An index outside the strip, such as the -1 reported when no tab is selected, gives null, so
    // callers may pass currentIndex() without checking it first.
    if (!m_pTabStrip || index < 0 || index >= m_pTabStrip->count()) return nullptr;
    return static_cast<CMDIChildView*>(m_pTabStrip->tabData(index).value<void*>());
}

QString CMDIChild::TabText(const CMDIChildView* view, int position) const {
    // The caption wins over the position, which is one-based and enters the fallback text alone:
    // position 2 gives "View 2", or just "2" on a vertical strip.
    if (!view->GetCaption().isEmpty()) return EscapeAmpersands(view->GetCaption());
    return m_bVerticalTabs ? QString::asprintf("%d", position)
                           : QString::asprintf("View %d", position);
}

void CMDIChild::InsertTab(CMDIChildView* view, int position) {
    const int place = m_pTabStrip->addTab(TabText(view, position));
    // The tab itself carries the pointer to its pane, which is how PaneAt finds it without a
    // second list. It is stored as CMDIChildView* because PaneAt casts the void* back to exactly
    // that type; storing a pointer to a base class would break the cast.
    m_pTabStrip->setTabData(place, QVariant::fromValue(static_cast<void*>(view)));
    m_pTabStrip->SetTabData(place, view->TabBackColor(), view->TabTextColor());
}

// Runs on first demand, from ShowTabs or AddPane. The strip starts hidden, so building it changes
// no layout; a view the frame already has becomes the first tab.
bool CMDIChild::CreateTabStrip() {
    auto* strip = new win::Final<CGTabCtrl>(this);
    strip->setObjectName(QString::number(kIdcPaneTabs));
    strip->hide();
    strip->setShape(m_bVerticalTabs ? QTabBar::RoundedEast : QTabBar::RoundedSouth);
    strip->SetPaintStyle(m_bVerticalTabs ? CGTabCtrl::Boxes : CGTabCtrl::Sheets);
    if (const QFont* font = gApp.m_pFonts[3].get()) strip->setFont(*font);
    strip->installEventFilter(this);
    // An open rename is cancelled, not accepted, when the selection is about to move, so a
    // half-typed title is not stored.
    connect(strip, &CGTabCtrl::selChanging, this, [this] {
        if (m_nTitleEditMode == 2) FinishPaneTitleEdit(false);
    });
    connect(strip, &CGTabCtrl::selChanged, this, &CMDIChild::OnTabSelChange);
    m_pTabStrip = strip;
    if (m_pView) {
        // With vertical tabs the first pane is called by its number.
        if (m_bVerticalTabs) m_pView->SetCaption(QStringLiteral("1"));
        // The existing view takes tab 0 but position 1, so the first pane that AddPane adds is
        // counted as 2.
        InsertTab(m_pView, 1);
    }
    if (m_bScrollBar) {
        auto* bar = new QScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QString::number(kIdcPaneScrollBar));
        bar->hide();
        // The view of the selected tab scrolls itself by the bar's requests.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
            // A slider move has no entry in the table and keeps this default. Qt emits
            // actionTriggered when sliderPosition() is already adjusted but value() is not, hence
            // the position below is read from sliderPosition().
            win::WORD code = SB_THUMBTRACK;
            for (const auto& [slider, scroll] : kScrollCodes)
                if (slider == action) code = scroll;
            // The bar names itself, as a scroll bar control does.
            if (m_pView)
                win::PostMessage(m_pView->GetSafeHwnd(), win::WM_HSCROLL,
                                 win::MAKELONG(code, win::WORD(m_pScrollBar->sliderPosition())),
                                 reinterpret_cast<win::LPARAM>(m_pScrollBar.data()));
        });
        m_pScrollBar = bar;
    }
    return true;
}

// Thickness of the strip: a height for horizontal tabs, a width for vertical ones. The width
// depends on the client height, as a low client gets the wide column.
int CMDIChild::TabBand() const {
    if (!m_bVerticalTabs) return kTabRowHeight;
    return ClientRect().height() <= kLowClientHeight ? kWideTabColumnWidth : kTabColumnWidth;
}

void CMDIChild::LayoutPanes() {
    const QRect client = ClientRect();
    QRect viewRect = client;
    // isHidden() asks for the strip's own flag, so the layout also comes out right while the frame
    // itself is not on the screen.
    const bool tabs = m_pTabStrip && !m_pTabStrip->isHidden();
    // A vertical strip takes a column at the right edge. With a scroll bar the frame uses the
    // bottom row instead, whatever the direction of the tabs.
    if (tabs && m_bVerticalTabs && !m_bScrollBar) {
        const int band = TabBand();
        // The floor of 0 keeps a client narrower than the band from giving the view a negative
        // width.
        viewRect.setWidth(std::max(0, client.width() - band));
        m_pTabStrip->setGeometry(viewRect.left() + viewRect.width(), client.top(), band,
                                 client.height());
    } else if (tabs || m_bScrollBar) {
        viewRect.setHeight(std::max(0, client.height() - kTabRowHeight));
        const QRect row(client.left(), viewRect.top() + viewRect.height(), client.width(),
                        kTabRowHeight);
        if (tabs) {
            // Beside a scroll bar the strip is as wide as kScrollStripTabs tabs, measured by the
            // first one: a first tab of 50 pixels counts as 62 with the padding. Without tabs to
            // measure, or without the bar, it takes the whole row, and the row's width is the
            // upper limit in both cases.
            const int width =
                m_bScrollBar && m_pTabStrip->count() > 0
                    ? kScrollStripTabs * (m_pTabStrip->tabRect(0).width() + kTabPadding)
                    : row.width();
            m_pTabStrip->setGeometry(row.left(), row.top(), std::min(width, row.width()),
                                     kTabRowHeight);
        }
        if (m_bScrollBar) LayoutScrollBar(row);
    }
    // Hidden panes get the rectangle too, so a pane has its right size before OnTabSelChange shows
    // it. Before the strip exists, the single view is placed directly.
    if (m_pTabStrip) {
        for (int i = 0; i < m_pTabStrip->count(); ++i)
            if (CMDIChildView* pane = PaneAt(i)) pane->setGeometry(viewRect);
    } else if (m_pView) {
        m_pView->setGeometry(viewRect);
    }
}

void CMDIChild::LayoutScrollBar(const QRect& row) {
    if (!m_pScrollBar) return;
    QRect bar = row;
    // QRect::right() is the last pixel inside the strip, so the bar starts one further on. With
    // the strip hidden the bar fills the row.
    if (m_pTabStrip && !m_pTabStrip->isHidden()) bar.setLeft(m_pTabStrip->geometry().right() + 1);
    m_pScrollBar->setGeometry(bar);
    m_pScrollBar->show();
}

int CMDIChild::AreTabsVisible() const {
    // Asks whether the strip would show if the frame were shown, so a hidden frame can still
    // report 1.
    return m_pTabStrip && m_pTabStrip->isVisibleTo(this) ? 1 : 0;
}

int CMDIChild::ShowTabs() {
    // The locked state is tested before the strip is built, so a frame whose tabs are locked off
    // gets none from here.
    if (m_Placement.tabsState == kStateLockedOff) return 0;
    if (!m_pTabStrip && !CreateTabStrip()) return 0;
    m_pTabStrip->SetItemHeight(kTabItemHeight);
    if (m_pTabStrip->isHidden()) {
        // With a scroll bar the tab row is taken from the view in any case, so showing the strip
        // needs no extra room.
        if (!m_bScrollBar) {
            // The frame grows by the strip, so that the view keeps its size.
            const int band = TabBand();
            if (m_bVerticalTabs)
                resize(width() + band, height());
            else
                resize(width(), height() + band);
        }
        m_pTabStrip->show();
        LayoutPanes();
        // Called after LayoutPanes, so that the view reads its new geometry.
        if (m_bScrollBar && m_pView) m_pView->OnFrameLayoutChanged();
    }
    m_bTabsShown = 1;
    return 1;
}

int CMDIChild::HideTabs(int keepSize) {
    if (m_Placement.tabsState == kStateLockedOn) return 0;
    if (m_pTabStrip && !m_pTabStrip->isHidden()) {
        // Mirrors ShowTabs: the frame gives back the band it grew by, unless the caller asks to
        // keep the size and lets the view have the room. Vertical tabs change the width and not
        // the height on which the band depends.
        const int band = TabBand();
        m_pTabStrip->hide();
        if (!m_bScrollBar && !keepSize) {
            if (m_bVerticalTabs)
                resize(width() - band, height());
            else
                resize(width(), height() - band);
        }
        LayoutPanes();
    }
    m_bTabsShown = 0;
    return 1;
}

// Adds a pane of the class named in the frame's creation data, or a plain CMDIChildView if none is
// named. Returns 0 when the kind has reached its limit or a step fails.
int CMDIChild::AddPane(int select) {
    const int kind = GetWindowKind();
    if (gApp.m_WindowKinds.OpenCount(kind) >= gApp.m_WindowKinds.MaxInstances(kind)) return 0;
    if (!m_pTabStrip && !CreateTabStrip()) return 0;
    const ViewClass* viewClass =
        m_pCreateInfo->viewClass ? m_pCreateInfo->viewClass : &CMDIChildView::kClass;
    CMDIChildView* view = viewClass->create();
    if (!view) return 0;
    PlaceView(view, m_pCreateInfo->background);
    view->hide();
    view->CreateHandle();
    // A negative slot means that the registration failed. The view has no tab and no frame yet, so
    // deleting it is enough to undo the work so far.
    const int slot = view->RegisterAsKind(kind);
    if (slot < 0) {
        delete view;
        return 0;
    }
    gApp.m_WindowKinds.SetFree(kind, slot, false);
    view->SetFrame(this);
    // Counted before the tab is added: with two tabs present the new pane is "View 3". The same
    // text is then stored as its caption, so the name no longer depends on the position.
    const int position = m_pTabStrip->count() + 1;
    InsertTab(view, position);
    view->SetCaption(TabText(view, position));
    LayoutPanes();
    // Without select the new pane stays hidden behind the current one, and a hidden strip stays
    // hidden.
    if (select) {
        SelectTab(m_pTabStrip->count() - 1);
        OnTabSelChange();
        if (!AreTabsVisible()) ShowTabs();
    }
    return 1;
}

int CMDIChild::RemovePane(int paneId, int destroy) {
    if (!m_pTabStrip) return 0;
    if (m_pTabStrip->count() <= 1 && destroy) return 0;
    // The sign of the id is ignored, so -7 and 7 name the same pane.
    const int wanted = std::abs(paneId);
    for (int i = 0; i < m_pTabStrip->count(); ++i)
        if (CMDIChildView* pane = PaneAt(i); pane && pane->GetPaneId() == wanted)
            return RemovePaneAt(i, destroy);
    return 0;
}

// Takes the tab away and, with destroy set, deletes the pane as well. Without destroy the pane
// lives on, and the caller has to keep track of it.
int CMDIChild::RemovePaneAt(int index, int destroy) {
    if (!m_pTabStrip || index < 0 || index >= m_pTabStrip->count()) return 0;
    if (m_pTabStrip->count() <= 1 && destroy) return 0; // the last pane is never destroyed
    CMDIChildView* pane = PaneAt(index);
    // The selection moves to a neighbour while the tab still exists, so that m_pView leaves the
    // pane before it goes. The left neighbour is taken, or tab 1 when tab 0 goes.
    if (index == m_pTabStrip->currentIndex()) {
        SelectTab(index == 0 ? 1 : index - 1);
        OnTabSelChange();
    }
    m_pTabStrip->DeleteItem(index);
    LayoutPanes();
    if (!pane) return 1;
    if (!destroy) {
        pane->hide(); // kept alive for another frame
        return 1;
    }
    const int kind = pane->GetWindowKind();
    const int slot = gApp.m_WindowKinds.FindWindowIndex(kind, pane);
    // The registry entry goes before the object, so no slot is left pointing to a deleted pane.
    if (slot >= 0) gApp.m_WindowKinds.RemoveSlot(kind, slot);
    delete pane;
    return 1;
}

int CMDIChild::GetCurrentTab() const {
    return m_pTabStrip ? m_pTabStrip->currentIndex() : -1;
}

int CMDIChild::SelectTab(int index) {
    if (!m_pTabStrip) return -1;
    return m_pTabStrip->SetCurSel(index);
}

// Accepts a direction of -1 or 1 and returns the resulting index. With three tabs, a step of 1
// from tab 2 gives 3, which becomes 0 with wrap and 2 without.
int CMDIChild::SelectAdjacentTab(int direction, int wrap) {
    if (!m_pTabStrip || (direction != -1 && direction != 1)) return -1;
    const int count = m_pTabStrip->count();
    int next = m_pTabStrip->currentIndex() + direction;
    if (next < 0) next = wrap ? count - 1 : 0;
    if (next >= count) next = wrap ? 0 : count - 1;
    SelectTab(next);
    OnTabSelChange();
    m_pTabStrip->update();
    return m_pTabStrip->currentIndex();
}

int CMDIChild::GetPaneIdAt(int index) const {
    const CMDIChildView* pane = PaneAt(index);
    return pane ? pane->GetPaneId() : -1;
}

void CMDIChild::OnTabSelChange() {
    if (!m_pTabStrip) return;
    CMDIChildView* next = PaneAt(m_pTabStrip->currentIndex());
    // No valid tab, no change: the frame keeps the view it has.
    if (!next) return;
    // Selecting the current pane again skips the hiding, so a repeated call does not make it
    // flicker.
    if (next != m_pView && m_pView) m_pView->hide();
    m_pView = next;
    // Layout comes before show(), so the pane first appears at its final size; focus comes last,
    // when the pane can take it.
    LayoutPanes();
    if (m_bScrollBar) next->OnFrameLayoutChanged();
    next->show();
    next->TakeFocus();
}

void CMDIChild::RepaintTabs() {
    if (m_pTabStrip) m_pTabStrip->update();
}

void CMDIChild::OnTabRightClick(const QPoint& pos) {
    const int under = m_pTabStrip->HitTest(pos);
    // A click beside the tabs counts as one on tab 0. EditPaneTitle(-1) later picks up this index.
    m_nContextTab = under < 0 ? 0 : under;
    if (!m_pView) return;
    // The view shows its own menu for the tab.
    ctrl::NMGPOINT nm{
        {m_pTabStrip->GetSafeHwnd(), kIdcPaneTabs, NM_RCLICK, 0, 0}, pos.x(), pos.y()};
    // Sent, not posted: the block lies on this stack frame and is gone when the function returns.
    win::SendMessage(m_pView->GetSafeHwnd(), win::WM_NOTIFY, kIdcPaneTabs,
                     reinterpret_cast<win::LPARAM>(&nm));
}

bool CMDIChild::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_pTabStrip && e->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::RightButton) {
            // The press is swallowed here, so a right click does not reach the strip. A left click
            // is passed on below and may still change the tab.
            OnTabRightClick(mouse->position().toPoint());
            return true;
        }
        if (mouse->button() == Qt::LeftButton && m_nTitleEditMode == 2 && m_pTitleEditor) {
            m_pTitleEditor->raise();
            m_pTitleEditor->setFocus(Qt::MouseFocusReason);
        }
    }
    return QMdiSubWindow::eventFilter(watched, e);
}

// --- renaming a pane in place ---

int CMDIChild::EditPaneTitle(int index) {
    if (!AreTabsVisible() || m_nTitleEditMode == 2) return 0;
    // Two special values: -1 stands for the tab last right-clicked or renamed, -2 for the selected
    // one. Other negative values are refused by the range check.
    if (index == -1) index = m_nContextTab;
    if (index == -2) index = m_pTabStrip->currentIndex();
    if (index < 0 || index >= m_pTabStrip->count()) return 0;
    // The user edits "Bid & Ask" where the tab holds "Bid && Ask"; FinishPaneTitleEdit doubles the
    // sign again. The cut comes first, so a doubled sign uses up two of the kTitleEditChars
    // characters.
    const QString text =
        m_pTabStrip->tabText(index).left(kTitleEditChars).replace(kDoubleAmpersand, kAmpersand);
    auto* editor = new win::Final<CGEdit>(
        text, ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::ES_AUTOHSCROLL, m_pTabStrip->tabRect(index),
        m_pTabStrip, kIdcPaneTitleEditor, CGEdit::KindFree, 0, 0);
    // Its Enter and Escape come to the frame.
    editor->SetOwner(GetSafeHwnd());
    editor->setFont(m_pTabStrip->font());
    editor->SetLimitText(m_Placement.titleLimit);
    editor->show();
    editor->selectAll();
    editor->setFocus(Qt::OtherFocusReason);
    m_pTitleEditor = editor;
    // Mode 2 marks an open rename: it stops a second editor and lets FinishPaneTitleEdit act.
    // Closing the editor sets it back to 0.
    m_nTitleEditMode = 2;
    m_nContextTab = index;
    return 1;
}

// Ends an open rename. A refused title leaves the editor open with its text, so the user can
// correct it or press Escape; without an open editor the call does nothing.
void CMDIChild::FinishPaneTitleEdit(bool accept) {
    if (m_nTitleEditMode != 2 || !m_pTitleEditor) return;
    // The editor goes once the notifications it posted have been read: they point into it.
    const auto closeEditor = [this] {
        m_pTitleEditor->hide();
        m_pTitleEditor->deleteLater();
        m_pTitleEditor = nullptr;
        m_nTitleEditMode = 0;
    };
    if (!accept) {
        closeEditor();
        return;
    }
    QString title = m_pTitleEditor->text().trimmed();
    const char* refusal = nullptr;
    CMDIChildView* pane = PaneAt(m_nContextTab);
    if (title.isEmpty()) {
        refusal = kMDIChildTabsBlankTitle;
    } else if (title.contains(QLatin1Char(',')) || title.contains(QLatin1Char(':')) ||
               title.contains(QLatin1Char(';'))) {
        refusal = kBadTitleChars;
    } else {
        title = EscapeAmpersands(title);
        // The pane has the last word: a SetCaption that returns 0 refuses the title, and the tab
        // text stays as it was.
        if (!pane || !pane->SetCaption(title)) refusal = kTitleRefused;
    }
    if (refusal) {
        Tell(GetSafeHwnd(), refusal);
        m_pTitleEditor->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_pTabStrip->setTabText(m_nContextTab, title);
    closeEditor();
}

win::LRESULT CMDIChild::OnNotify(win::WPARAM wParam, win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const ctrl::NMGEDIT*>(lParam);
    if (static_cast<int>(wParam) != kIdcPaneTitleEditor || !nm) return 0;
    const std::uint32_t code = nm->code;
    // 13 is Enter and accepts, 27 is Escape and cancels; other codes from the editor are ignored.
    if (code == 13 || code == 27) FinishPaneTitleEdit(code == 13);
    return 0;
}
