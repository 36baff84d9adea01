#pragma once

// CVirtualList: a report list in owner-data mode. It holds no items, only an item count, and
// asks its owner for each visible cell's text; rows are selected whole (one at a time), the
// columns can be dragged into another order and grid lines part the cells. The owner hears of
// keys, selection changes, right clicks and header clicks through the callbacks it sets.

#include <QTableView>

#include <functional>
#include <utility>

class CVirtualListModel;

class CVirtualList : public QTableView {
public:
    // id: the control id, also the widget's objectName.
    CVirtualList(QWidget* parent, int id);
    ~CVirtualList() override;

    // The text of item `item`, column `column`; asked only for items below the item count.
    std::function<QString(int item, int column)> cellText;
    std::function<void(int virtualKey)> onKeyDown;    // before the list moves its selection
    std::function<void(int item)> onSelectionChanged; // the item now selected, -1 none
    std::function<void(int item, QPoint global)> onRightClick; // item -1: below the rows
    std::function<void(int column)> onHeaderClick;

    void InsertColumn(int column, const QString& header, int width);
    int GetColumnCount() const;
    // Sets the item count without asking again for the texts of the rows already shown.
    void SetItemCount(int count);
    int GetItemCount() const;
    // The first and the last item in view, {-1, -1} for none.
    std::pair<int, int> ShownItems() const;
    int GetSelectedItem() const; // -1 when none
    void SelectItem(int item);   // -1 clears the selection
    // Repaints the visible cells, asking their texts again.
    void Redraw();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    CVirtualListModel* m_pModel;
    bool m_bSelecting = false;
};
