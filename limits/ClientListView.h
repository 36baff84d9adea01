#pragma once

// What the client dialogs share on screen: the list of clients (a report list of full rows with
// headers that can be dragged into another order, several rows selectable) and the wait cursor
// shown while a list or a file is worked on.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class QTreeWidget;
class QWidget;

namespace ClientListView {

struct Column {
    const char* title;
    int width; // pixels
};

// A list with the control id and the columns, in the application's font when there is one.
QTreeWidget* Make(QWidget* parent, int id, std::initializer_list<Column> columns);
void AddRow(QTreeWidget* list, const QStringList& cells);
// The texts of a row's cells, empty for a row that is not there.
QString Cell(const QTreeWidget* list, int row, int column);
// The rows selected, in list order.
QList<int> SelectedRows(const QTreeWidget* list);
// Selects, focuses and shows one row (the others lose their selection).
void SelectRow(QTreeWidget* list, int row);
// Gives the row the focus mark without selecting it.
void MarkRow(QTreeWidget* list, int row);

// The wait cursor while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace ClientListView
