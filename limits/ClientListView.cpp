/*
 * Builds and reads the flat, multi-column lists of the client dialogs on top of QTreeWidget, with
 * rows addressed by their top-level index. Selection and current row are handled apart: one helper
 * moves both, another moves only the current row.
 */
#include "limits/ClientListView.h"

#include "platform/win/DialogItems.h"
#include "shell/AppData.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace ClientListView {

QTreeWidget* Make(QWidget* parent, int id, std::initializer_list<Column> columns) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(win::DialogItemName(id));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setSectionsMovable(true);
    list->header()->setStretchLastSection(false);
    // An empty font slot leaves the list with the font it inherits.
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get()) list->setFont(*font);
    QStringList titles;
    for (const Column& c : columns)
        titles << QString::fromLatin1(c.title);
    list->setHeaderLabels(titles);
    int column = 0;
    for (const Column& c : columns)
        list->setColumnWidth(column++, c.width);
    return list;
}

void AddRow(QTreeWidget* list, const QStringList& cells) {
    list->addTopLevelItem(new QTreeWidgetItem(cells));
}

// A row outside the list has no item and reads as empty text, so callers need not check the index
// first.
QString Cell(const QTreeWidget* list, int row, int column) {
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? item->text(column) : QString();
}

// Walks from the top, so the result is in ascending order and its front is the topmost selected
// row.
QList<int> SelectedRows(const QTreeWidget* list) {
    QList<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) rows.append(i);
    return rows;
}

void SelectRow(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item) return;
    // ClearAndSelect drops any earlier selection, leaving this row as the only one selected.
    list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollToItem(item);
}

void MarkRow(QTreeWidget* list, int row) {
    if (QTreeWidgetItem* item = list->topLevelItem(row))
        list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

WaitCursor::WaitCursor() {
    // Qt stacks override cursors, so each one set needs its own restore; the destructor does this
    // on early returns too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace ClientListView
