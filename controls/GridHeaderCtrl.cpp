/*
 * Extends a horizontal header view with divider detection, elided titles and reports to its grid.
 * A left press asks the grid whether a divider may be dragged and remembers the item; the matching
 * release reports that item once.
 */
#include "controls/GridHeaderCtrl.h"

#include "controls/GGrid.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionHeader>
#include <cmath>

CGridHeaderCtrl::CGridHeaderCtrl(CGGrid* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_grid(grid) {}

// With a grip of 4 and a section from 100 to 150, x from 147 belongs to this section's divider,
// 100 to 103 to the previous shown section's, and 104 to 146 to none.
int CGridHeaderCtrl::DividerAt(int x) const {
    int visual = visualIndexAt(x);
    if (visual < 0) return -1;
    const int item = logicalIndex(visual);
    const int left = sectionViewportPosition(item);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    if (x > left + sectionSize(item) - grip) return item;
    if (x >= left + grip) return -1;
    // The left edge of a section is the divider of the shown section before it.
    while (--visual >= 0)
        if (!isSectionHidden(logicalIndex(visual))) return logicalIndex(visual);
    return -1;
}

QRect CGridHeaderCtrl::LabelRect(QStyleOptionHeader option, int width) const {
    option.rect = QRect(0, 0, width, height());
    return style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
}

int CGridHeaderCtrl::TitleWidth(const QString& title) const {
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    // The style elides against the title's exact advance, not the whole pixels an integer
    // advance rounds to.
    const int advance = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(title)));
    constexpr int kProbe = 1000;
    // What the style keeps for itself is measured on a wide probe: if 992 of 1000 pixels remain
    // for the label, 8 are added to the advance.
    return advance + kProbe - LabelRect(option, kProbe).width();
}

void CGridHeaderCtrl::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight,
                                            LabelRect(*option, sectionSize(logicalIndex)).width());
}

void CGridHeaderCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int x = event->position().toPoint().x();
        const int divider = DividerAt(x);
        // A refused drag never reaches the base class, so no resize starts and no item is
        // remembered for the release.
        if (divider >= 0 && !m_grid->OnHeaderTrackBegin(divider)) {
            event->accept();
            return;
        }
        m_pressedItem = divider >= 0 ? divider : logicalIndexAt(x);
    }
    QHeaderView::mousePressEvent(event);
}

void CGridHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_pressedItem >= 0) {
        // The item is cleared before the grid is called, so the report cannot be repeated from
        // within it.
        m_grid->OnHeaderReleased(std::exchange(m_pressedItem, -1));
    } else if (event->button() == Qt::RightButton) {
        m_grid->OnHeaderRClick(logicalIndexAt(event->position().toPoint()),
                               event->globalPosition().toPoint());
    }
}
