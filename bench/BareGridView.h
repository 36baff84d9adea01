#pragma once

// A bare reference's table view shaped as the program's grid draws: the same size, font, row and
// header heights and column widths, no row header, no word wrap, whole-row selection.

#include <QFont>
#include <QHeaderView>
#include <QSize>
#include <QTableView>

#include <vector>

// `widths` holds -1 for a hidden column.
inline void ShapeLikeGrid(QTableView& view, QSize size, const QFont& font, int rowHeight,
                          int headerHeight, const std::vector<int>& widths) {
    view.setGeometry(QRect(QPoint(0, 0), size));
    view.setFont(font);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(rowHeight);
    view.horizontalHeader()->setFixedHeight(headerHeight);
    view.setWordWrap(false);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c = 0; c < int(widths.size()); ++c) {
        if (widths[size_t(c)] < 0)
            view.setColumnHidden(c, true);
        else
            view.setColumnWidth(c, widths[size_t(c)]);
    }
}
