/*
 * Presents rows that are never stored: the model keeps only a row count and the column titles, and
 * each request for a cell's text runs the owner's cellText. SetItemCount tells the view just about
 * rows added or removed at the end, so the rows before them keep their place. Selection changes
 * reach the owner through the selection model's signal, which a flag silences while SetItemCount
 * works. Keys and right clicks go out from the event handlers. A callback the owner has not set is
 * skipped.
 */
#include "controls/VirtualList.h"

#include "platform/win/Keys.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>

#include <vector>

// The list's header: a heading wider than its column ends in an ellipsis, as a list's header
// shows it, rather than being cut at the column's edge.
class CVirtualListHeader : public QHeaderView {
public:
    explicit CVirtualListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    // The base call comes first because it supplies the full title. The style then works out the
    // label's room from the option's rectangle, so that is set to this section's place before the
    // style is asked. A title that fits comes back from elidedText unchanged.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->rect =
            QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
        const int room = style()->subElementRect(QStyle::SE_HeaderLabel, option, this).width();
        option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, room);
    }
};

class CVirtualListModel : public QAbstractTableModel {
public:
    explicit CVirtualListModel(CVirtualList* list) : QAbstractTableModel(list), m_pList(list) {}

    // A table has no child rows, so a valid parent gets 0 here and in columnCount.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_nCount;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_Headers.size());
    }
    // Runs the owner's callback on every request and caches nothing, so the owner's data may
    // change freely between paints. The row check keeps the callback from seeing an item at or
    // past the count.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_nCount ||
            !m_pList->cellText)
            return {};
        return m_pList->cellText(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= int(m_Headers.size()))
            return {};
        return m_Headers[std::size_t(section)];
    }

    void AddColumn(int column, const QString& header) {
        // With three columns, 7 becomes 3 and appends, while -1 becomes 0 and inserts at the
        // front.
        column = std::clamp(column, 0, int(m_Headers.size()));
        beginInsertColumns({}, column, column);
        m_Headers.insert(m_Headers.begin() + column, header);
        endInsertColumns();
    }
    // Rows come and go at the end only: from 100 to 120 announces rows 100 to 119 as new, and from
    // 120 to 90 removes rows 90 to 119. The count must change between the begin and end calls, as
    // Qt requires. False means nothing changed and no layout is needed.
    bool SetCount(int count) {
        count = std::max(count, 0);
        if (count == m_nCount) return false;
        if (count > m_nCount) {
            beginInsertRows({}, m_nCount, count - 1);
            m_nCount = count;
            endInsertRows();
        } else if (count < m_nCount) {
            beginRemoveRows({}, count, m_nCount - 1);
            m_nCount = count;
            endRemoveRows();
        }
        return true;
    }
    int Count() const { return m_nCount; }

private:
    CVirtualList* m_pList;
    std::vector<QString> m_Headers;
    int m_nCount = 0;
};

CVirtualList::CVirtualList(QWidget* parent, int id)
    : QTableView(parent), m_pModel(new CVirtualListModel(this)) {
    setObjectName(QString::number(id));
    setHorizontalHeader(new CVirtualListHeader(this));
    setModel(m_pModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setFrameShape(QFrame::Box);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    // The scroll bars paint their whole rectangle: a new range, and the scroll area's restacking
    // of both bars at each layout, repaints the bar alone, not the window, frame and bar holder
    // beneath it.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setAutoFillBackground(true);
    // The column is the logical one, so it stays the same after the user drags it elsewhere.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (onHeaderClick) onHeaderClick(column);
    });
    // setModel creates the selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_bSelecting && onSelectionChanged)
                    onSelectionChanged(current.isValid() ? current.row() : -1);
            });
}

CVirtualList::~CVirtualList() = default;

void CVirtualList::InsertColumn(int column, const QString& header, int width) {
    m_pModel->AddColumn(column, header);
    setColumnWidth(column, width);
}

int CVirtualList::GetColumnCount() const {
    return m_pModel->columnCount({});
}

void CVirtualList::SetItemCount(int count) {
    // The selection stays on its item number, as an owner-data list keeps it.
    const int selected = GetSelectedItem();
    // Keeps onSelectionChanged quiet while rows are removed or the old selection is put back.
    m_bSelecting = true;
    // A new count is laid out at once, so that the scroll range and the rows paint in one pass
    // rather than again after the view's own delayed layout.
    if (m_pModel->SetCount(count)) doItemsLayout();
    if (selected >= 0 && selected < count && GetSelectedItem() != selected) SelectItem(selected);
    m_bSelecting = false;
}

int CVirtualList::GetItemCount() const {
    return m_pModel->Count();
}

std::pair<int, int> CVirtualList::ShownItems() const {
    const int count = GetItemCount();
    const int first = count > 0 ? rowAt(0) : -1;
    if (first < 0) return {-1, -1};
    // rowAt gives -1 below the last row. Five rows of 16 pixels in a viewport 200 high therefore
    // yield {0, 4}.
    const int last = rowAt(viewport()->height() - 1);
    return {first, last < 0 ? count - 1 : last};
}

int CVirtualList::GetSelectedItem() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CVirtualList::SelectItem(int item) {
    // With ten items, both -1 and 10 land here.
    if (item < 0 || item >= GetItemCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_pModel->index(item, 0);
    // Moves the current index together with the selection, so the arrow keys go on from this row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void CVirtualList::Redraw() {
    viewport()->update();
}

void CVirtualList::keyPressEvent(QKeyEvent* e) {
    // The base call follows whatever the callback did, so inside it GetSelectedItem still gives
    // the old row.
    if (onKeyDown) onKeyDown(int(win::TranslateKeyEvent(*e).vk));
    QTableView::keyPressEvent(e);
}

void CVirtualList::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(e->position().toPoint());
        // The row is selected before the callback, so a menu opened there acts on the row under
        // the pointer. A click below the rows leaves the selection alone.
        if (at.isValid()) SelectItem(at.row());
        if (onRightClick) onRightClick(at.isValid() ? at.row() : -1, e->globalPosition().toPoint());
        return;
    }
    QTableView::mousePressEvent(e);
}
