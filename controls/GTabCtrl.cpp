/*
 * Draws a tab strip on top of QTabBar and turns a press that is held still into a drag that
 * reorders the tabs. A left press starts a timer, movement beyond a small slop restarts it, and
 * its expiry begins the drag; the release then moves the tab by swapping neighbours and selects it
 * at its new place. Colour pairs are kept by tab place, so code that moves or deletes tabs has to
 * move the pairs as well. m_bSilent is raised around selections and removals made by the code,
 * which keeps them from being announced as the user's.
 */
#include "controls/GTabCtrl.h"

#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

constexpr int kFirstSheetShift = 7; // the first sheet tab starts this far right of its item
constexpr int kSlant = 10;          // a sheet tab's top is this much wider on each side
constexpr int kLabelInset = 5;
constexpr int kFirstLabelShift = 4;
constexpr int kBoxInset = 2;
constexpr int kMarkerHalf = 4;
constexpr int kTextPadding = 12;
constexpr int kMinTabLength = 20;
constexpr int kHoverSlop = 2; // the mouse may wander this far while it rests

} // namespace

CGTabCtrl::CGTabCtrl(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    // tabSizeHint measures with the widget's font while paintEvent sets PaintFont on its painter,
    // so both must be the same font or the labels would not fit the lengths computed for them.
    setFont(PaintFont());
    // A change made by the user is announced as changing, then changed.
    connect(this, &QTabBar::currentChanged, this, [this] {
        // QTabBar emits currentChanged from inside setCurrentIndex and removeTab, so a flag raised
        // around those calls is still up when this runs.
        if (m_bSilent) return;
        emit selChanging();
        emit selChanged();
    });
    CreateHandle();
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kHoverTimer) {
            // A window timer keeps firing until it is killed, and one rest of the mouse must be
            // reported once. The kill also makes GetTimerPeriod return 0, which stops
            // mouseMoveEvent from restarting the wait.
            win::KillTimer(GetSafeHwnd(), kHoverTimer);
            OnMouseHover(m_HoverPoint);
        }
        return win::LRESULT(0);
    });
}

QFont CGTabCtrl::PaintFont() const {
    // The system's dialog font in Arial, two pixels smaller than its cell and wider.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setStretch(QFont::SemiExpanded);
    return font;
}

// The map keeps the owner's pointers, not copies. Both colours must stay alive as long as the
// entry does, and neither may be null, because TabColors dereferences them.
void CGTabCtrl::SetTabData(int place, const QColor* back, const QColor* text) {
    m_ColorMap[place] = ColorPair{back, text};
    update();
}

std::pair<QColor, QColor> CGTabCtrl::TabColors(int place) const {
    const auto it = m_ColorMap.find(place);
    if (it == m_ColorMap.end()) return {Qt::white, Qt::black};
    return {*it->second.back, *it->second.text};
}

void CGTabCtrl::SetItemHeight(int height) {
    m_nItemHeight = height;
    updateGeometry();
    update();
}

// The width is stored first so that the geometry update in SetItemHeight covers both values. A
// width of 0 goes back to lengths that follow the text.
void CGTabCtrl::SetItemSize(int width, int height) {
    m_nItemWidth = width;
    SetItemHeight(height);
}

QSize CGTabCtrl::tabSizeHint(int index) const {
    // Sheet tabs leave room for their slants, which reach over their neighbours at the top.
    const int padding = kTextPadding + (m_nPaintStyle == Sheets ? 2 * kSlant : 0) +
                        (m_nPaintStyle == Sheets && index == 0 ? kFirstSheetShift : 0);
    // A text 30 pixels wide gives 30 + 12 = 42 for a box, 62 for a sheet with its two slants and
    // 69 for the first sheet. A text of 5 would give 17 as a box and is raised to the minimum of
    // 20. A fixed item width bypasses all of this.
    const int length =
        m_nItemWidth > 0
            ? m_nItemWidth
            : std::max(kMinTabLength, fontMetrics().horizontalAdvance(tabText(index)) + padding);
    const bool vertical = shape() == RoundedEast || shape() == RoundedWest ||
                          shape() == TriangularEast || shape() == TriangularWest;
    // On a vertical strip the tabs follow each other downwards, so the length becomes the height.
    return vertical ? QSize(m_nItemHeight, length) : QSize(length, m_nItemHeight);
}

// A result of -1 can also mean that no tab was selected before a successful call.
int CGTabCtrl::SetCurSel(int place) {
    if (place < 0 || place >= count()) return -1;
    const int previous = currentIndex();
    m_bSilent = true;
    setCurrentIndex(place);
    m_bSilent = false;
    return previous;
}

int CGTabCtrl::HitTest(const QPoint& point) const {
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(point)) return i;
    return -1;
}

void CGTabCtrl::DeleteItem(int place) {
    const int n = count();
    // The pairs move down before the tab is removed, while n still counts it. With four tabs that
    // all have a pair, deleting place 1 copies 2 to 1 and 3 to 2, then erases 3.
    for (int i = place; i + 1 < n; ++i) {
        const auto next = m_ColorMap.find(i + 1);
        if (next != m_ColorMap.end()) m_ColorMap[i] = next->second;
    }
    m_ColorMap.erase(place >= n - 1 ? place : n - 1);
    if (place >= 0 && place < n) {
        // Removing the current tab makes QTabBar select another one, which is not the user's
        // doing.
        m_bSilent = true;
        removeTab(place);
        m_bSilent = false;
    }
}

// Only the contents of the two places are exchanged. The current index stays where it is, so a
// caller that wants the selection to follow a tab has to set it afterwards.
void CGTabCtrl::SwapPlaces(int a, int b) {
    const QString text = tabText(a);
    const QVariant data = tabData(a);
    const QIcon icon = tabIcon(a);
    setTabText(a, tabText(b));
    setTabData(a, tabData(b));
    setTabIcon(a, tabIcon(b));
    setTabText(b, text);
    setTabData(b, data);
    setTabIcon(b, icon);
    // Each place takes the other's colours; a place without any gives none, so its partner
    // keeps its own.
    const auto ia = m_ColorMap.find(a);
    const auto ib = m_ColorMap.find(b);
    const bool hasA = ia != m_ColorMap.end();
    const bool hasB = ib != m_ColorMap.end();
    // Both pairs are copied before either place is written, since writing place a overwrites the
    // pair that place b is to receive.
    const ColorPair pa = hasA ? ia->second : ColorPair{};
    const ColorPair pb = hasB ? ib->second : ColorPair{};
    if (hasB) m_ColorMap[a] = pb;
    if (hasA) m_ColorMap[b] = pa;
}

void CGTabCtrl::MoveTab(int from, int to) {
    const int n = count();
    // A drop outside the tabs arrives here as -1 from HitTest and leaves the order alone.
    if (from == to || from < 0 || to < 0 || from == n || to == n) return;
    // Swapping neighbours step by step carries one tab along and shifts the others by one. With A
    // B C D, moving 0 to 2 gives B A C D and then B C A D.
    if (from < to) {
        for (int i = from; i < to; ++i)
            SwapPlaces(i, i + 1);
    } else {
        for (int i = from; i > to; --i)
            SwapPlaces(i, i - 1);
    }
}

// --- reordering by drag ---

void CGTabCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_bLeftDown = true;
        m_HoverPoint = e->position().toPoint();
        // The base class selects the pressed tab below, so by the time the timer fires the tab
        // under the resting mouse is normally the current one, as OnMouseHover requires.
        win::SetTimer(GetSafeHwnd(), kHoverTimer, kHoverMs);
    }
    QTabBar::mousePressEvent(e);
}

void CGTabCtrl::OnMouseHover(const QPoint& point) {
    // The drag starts only while the button is still down and the mouse rests on the current tab.
    // The test for a negative index is needed because HitTest gives -1 beside the tabs, which
    // would equal the index of an empty selection.
    if (!m_bDragEnabled || m_bDragging || !m_bLeftDown || HitTest(point) != currentIndex() ||
        currentIndex() < 0)
        return;
    m_bDragging = true;
    m_nDragSrc = currentIndex();
    setCursor(Qt::UpArrowCursor);
    m_Marker = point;
    update();
}

void CGTabCtrl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint point = e->position().toPoint();
    if (m_bDragging && m_bLeftDown) {
        m_Marker = point;
        update();
    } else if (win::GetTimerPeriod(GetSafeHwnd(), kHoverTimer) != 0 &&
               (point - m_HoverPoint).manhattanLength() > kHoverSlop) {
        // The mouse has not come to rest yet: the second starts again.
        m_HoverPoint = point;
        // The distance is the sum of both axes: a move by (1, 1) counts 2 and still is rest, while
        // (2, 1) counts 3 and restarts the full wait.
        win::SetTimer(GetSafeHwnd(), kHoverTimer, kHoverMs);
    }
    QTabBar::mouseMoveEvent(e);
}

void CGTabCtrl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_bLeftDown = false;
        // Without this a short click would still reach the hover handler after the button is up.
        win::KillTimer(GetSafeHwnd(), kHoverTimer);
        if (m_bDragging) {
            m_bDragging = false;
            unsetCursor();
            m_nDropTab = HitTest(e->position().toPoint());
            MoveTab(m_nDragSrc, m_nDropTab);
            // MoveTab leaves the selection at the source place, so the moved tab is selected again
            // here, without a notification.
            if (m_nDropTab != -1) SetCurSel(m_nDropTab);
            update();
        }
    }
    QTabBar::mouseReleaseEvent(e);
}

// --- painting ---

void CGTabCtrl::PaintTab(QPainter& painter, int place, const QColor& back, const QColor& text,
                         bool current) const {
    const QRect item = tabRect(place);
    if (m_nPaintStyle == Sheets) {
        const int l = item.left() + (place == 0 ? kFirstSheetShift : 0);
        const int t = item.top();
        // r and b lie one pixel past the item, unlike QRect::right() and bottom(), which give the
        // last pixel inside it.
        const int r = item.left() + item.width();
        const int b = item.top() + item.height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        // The sheet is wider at the top than at the bottom. An item at 100 with width 60 spans 100
        // to 160 at the bottom and 90 to 170 at the top, so it reaches 10 pixels over each
        // neighbour.
        painter.drawPolygon(
            QPolygon({QPoint(l - kSlant, t), QPoint(l, b), QPoint(r, b), QPoint(r + kSlant, t)}));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPoint(l - kSlant, t), QPoint(l, b - 1));
        painter.setPen(QPen(QApplication::palette().color(QPalette::Shadow).lighter(150), 1));
        painter.drawLine(QPoint(l, b - 1), QPoint(r, b - 1));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPoint(r, b - 1), QPoint(r + kSlant, t - 1));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRect(item.adjusted(kBoxInset, kBoxInset, -kBoxInset, -kBoxInset));
        if (!current) {
            painter.setPen(
                QPen(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText), 1));
            const QPoint tl = item.topLeft();
            const QPoint tr(item.left() + item.width() - 1, item.top());
            const QPoint br(item.left() + item.width() - 1, item.top() + item.height() - 1);
            const QPoint bl(item.left(), item.top() + item.height() - 1);
            // The line runs along the top, right and bottom and leaves the left side open.
            painter.drawPolyline(QPolygon({tl, tr, br, bl}));
        }
    }
    // The label is inset at the sides and centred on the item's height, which is lower than
    // the text with an inset above and below.
    QRect label = item.adjusted(kLabelInset, 0, -kLabelInset, 0);
    // The first sheet's left foot moves 7 to the right while its right foot stays, which moves its
    // middle by 3.5; the label follows by 4.
    if (m_nPaintStyle == Sheets && place == 0) label.translate(kFirstLabelShift, 0);
    painter.setPen(text);
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     tabText(place).left(kMaxDrawnChars));
}

void CGTabCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(PaintFont());
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Every tab is painted plain first and the current one again afterwards, so that its slants
    // lie over those of both neighbours.
    for (int i = 0; i < count(); ++i)
        PaintTab(painter, i, face, Qt::black, false);
    const int current = currentIndex();
    if (current >= 0) {
        const auto [back, text] = TabColors(current);
        PaintTab(painter, current, back, text, true);
    }
    if (m_bDragging) {
        const int under = HitTest(m_Marker);
        if (under >= 0) {
            const QRect r = tabRect(under);
            const int centre = r.left() + r.width() / 2;
            painter.setPen(Qt::NoPen);
            // The drop marker is a triangle pointing down from the top edge of the tab under the
            // mouse, 8 wide and 4 deep. It is white on the current tab and black on the others.
            painter.setBrush(under == current ? Qt::white : Qt::black);
            painter.drawPolygon(QPolygon({QPoint(centre - kMarkerHalf, r.top()),
                                          QPoint(centre + kMarkerHalf, r.top()),
                                          QPoint(centre, r.top() + kMarkerHalf)}));
        }
    }
}
