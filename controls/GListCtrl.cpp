#include "controls/GListCtrl.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <cstring>

namespace {

constexpr int kListColumns = 25; // the list whose column 0 is the check-box column
constexpr int kItemDataRole = Qt::UserRole;
constexpr int kMaxHeaderText = 256;

// Fixed widths: the 25-column list, and every other list (the same shifted by one column).
constexpr int kOriginalWidths25[] = {20, 60, 70, 70, 55, 30};
constexpr int kOriginalWidths[] = {60, 70, 70, 55, 30};

} // namespace

// Column 0's cell of a row the list appended: it carries its row's place in an order being put
// in (ReorderRows), by which the model then sorts the rows.
class CGListCtrl::RowCell : public QTableWidgetItem {
public:
    static constexpr int kType = QTableWidgetItem::UserType + 1;
    RowCell() : QTableWidgetItem(kType) {}
    bool operator<(const QTableWidgetItem& other) const override {
        return other.type() == kType ? place < static_cast<const RowCell&>(other).place
                                     : QTableWidgetItem::operator<(other);
    }
    int place = 0;
};

// Paints a row's cells on the row's colour, in black, while rows are coloured.
class CGListCtrl::RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(CGListCtrl* list) : QStyledItemDelegate(list), m_pList(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(m_pList->m_nOptions & kOptionRowColours)) return;
        option->backgroundBrush = win::ToQColor(m_pList->RowColour(index.row()));
        option->palette.setColor(QPalette::Text, Qt::black);
    }

private:
    CGListCtrl* m_pList;
};

CGListCtrl::CGListCtrl(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new RowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A heading wider than its column ends in "...", so that a cut one reads as cut.
    header->setTextElideMode(Qt::ElideRight);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowHeaderMenu(horizontalHeader()->mapToGlobal(pos)); });
    // A header click goes nowhere unless the owner sorts by column itself.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_fnColumnClick) m_fnColumnClick(column);
    });
}

CGListCtrl::~CGListCtrl() = default;

void CGListCtrl::SetOptions(std::uint32_t bits, bool replace) {
    m_nOptions = replace ? bits : (m_nOptions | bits);
    viewport()->update();
}

void CGListCtrl::AddColumn(const QString& text, int width, Qt::Alignment align) {
    const int column = columnCount();
    setColumnCount(column + 1);
    // The header shows the beginning of its text; the cells take the column's alignment.
    setHorizontalHeaderItem(column, new QTableWidgetItem(text));
    m_ColumnAlign.push_back(align | Qt::AlignVCenter);
    setColumnWidth(column, width);
}

QString CGListCtrl::GetColumnWidths() const {
    QString text;
    for (int column = 0; column < columnCount(); ++column)
        text += QString::number(GetColumnWidth(column)) + QLatin1Char(',');
    return text;
}

int CGListCtrl::GetColumnWidth(int column) const {
    return horizontalHeader()->sectionSize(column);
}

void CGListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= columnCount()) return;
    setColumnWidth(column, width & 0xFFFF);
}

void CGListCtrl::SetItemData(int row, quintptr data) {
    QTableWidgetItem* cell = item(row, 0);
    if (!cell) return;
    cell->setData(kItemDataRole, QVariant::fromValue<quintptr>(data));
    viewport()->update();
}

quintptr CGListCtrl::GetItemData(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(kItemDataRole).value<quintptr>() : 0;
}

win::COLORREF CGListCtrl::RowColour(int row) const {
    const quintptr data = GetItemData(row);
    if (data == 0) return m_DefaultRowColour;
    std::uint32_t colour = 0;
    std::memcpy(&colour, reinterpret_cast<const void*>(data), sizeof colour);
    return colour;
}

int CGListCtrl::AppendRow(bool checkBox) {
    const int row = rowCount();
    insertRow(row);
    for (int column = 0; column < columnCount(); ++column) {
        auto* cell = column == 0 ? new RowCell : new QTableWidgetItem;
        cell->setTextAlignment(m_ColumnAlign[std::size_t(column)]);
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, column, cell);
    }
    if (checkBox && columnCount() > 0) {
        item(row, 0)->setFlags(item(row, 0)->flags() | Qt::ItemIsUserCheckable);
        item(row, 0)->setCheckState(Qt::Unchecked);
    }
    return row;
}

QString CGListCtrl::ItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CGListCtrl::SetItemText(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = item(row, column)) cell->setText(text);
}

bool CGListCtrl::GetCheck(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell && cell->checkState() == Qt::Checked;
}

void CGListCtrl::SetCheck(int row, bool checked) {
    if (QTableWidgetItem* cell = item(row, 0))
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CGListCtrl::ReorderRows(const std::vector<int>& order) {
    const int rows = rowCount();
    const int columns = columnCount();
    if (int(order.size()) != rows || columns == 0) return;
    // place[r]: where row r goes. Anything but a permutation of the rows moves nothing.
    std::vector<int> place(std::size_t(rows), -1);
    for (int r = 0; r < rows; ++r) {
        const int from = order[std::size_t(r)];
        if (from < 0 || from >= rows || place[std::size_t(from)] >= 0) return;
        place[std::size_t(from)] = r;
    }
    // Rows the list appended are sorted by the model on their places in one step: the cells stay
    // as they are, the views hear of one change of layout, and the selection and the current cell
    // follow their rows.
    bool appended = true;
    for (int r = 0; r < rows && appended; ++r) {
        QTableWidgetItem* cell = item(r, 0);
        appended = cell && cell->type() == RowCell::kType;
        if (appended) static_cast<RowCell*>(cell)->place = place[std::size_t(r)];
    }
    if (appended) {
        model()->sort(0, Qt::AscendingOrder);
        return;
    }
    const int selected = SelectedRow();
    const QModelIndex current = currentIndex();
    {
        // Rows with a first cell the list did not make: the cells move one by one with the model
        // quiet, and the views are told once below: the same rows, in another order.
        const QSignalBlocker quiet(model());
        std::vector<QTableWidgetItem*> cells(std::size_t(rows) * std::size_t(columns));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = takeItem(r, c);
        for (int r = 0; r < rows; ++r) {
            const std::size_t from = std::size_t(order[std::size_t(r)]) * std::size_t(columns);
            for (int c = 0; c < columns; ++c)
                setItem(r, c, cells[from + std::size_t(c)]);
        }
    }
    {
        // The selected and current rows follow their contents; the selection is the same row's.
        const QSignalBlocker quiet(selectionModel());
        if (current.isValid())
            selectionModel()->setCurrentIndex(
                model()->index(place[std::size_t(current.row())], current.column()),
                QItemSelectionModel::NoUpdate);
        if (selected >= 0)
            selectionModel()->select(model()->index(place[std::size_t(selected)], 0),
                                     QItemSelectionModel::ClearAndSelect |
                                         QItemSelectionModel::Rows);
    }
    viewport()->update();
}

int CGListCtrl::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::vector<CGListCtrl::MenuEntry> CGListCtrl::HeaderMenuEntries() const {
    std::vector<MenuEntry> entries;
    for (int column = 0; column < columnCount(); ++column) {
        const QTableWidgetItem* head = horizontalHeaderItem(column);
        const QString text = head ? head->text().left(kMaxHeaderText) : QString();
        entries.push_back({kFirstColumnCommand + column, text, GetColumnWidth(column) > 0});
    }
    entries.push_back({kOriginalSizeCommand, QStringLiteral("Set Original Size"), false});
    return entries;
}

void CGListCtrl::ShowHeaderMenu(const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : HeaderMenuEntries()) {
        QAction* action = menu->addAction(entry.text);
        if (entry.command != kOriginalSizeCommand) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
        connect(action, &QAction::triggered, this,
                [this, command = entry.command] { OnHeaderMenuCommand(command); });
    }
    menu->popup(globalPos);
}

void CGListCtrl::OnHeaderMenuCommand(int id) {
    if (id == kOriginalSizeCommand) {
        SetOriginalColumnWidths();
        return;
    }
    if (id < kFirstColumnCommand || id > kLastColumnCommand) return;
    const int column = id - kFirstColumnCommand;
    if (column >= columnCount()) return;
    if (GetColumnWidth(column) > 0)
        SetColumnWidth(column, 0);
    else
        SetColumnWidth(column, column == 0 && columnCount() == kListColumns ? kShownSelectionWidth
                                                                            : kShownWidth);
}

void CGListCtrl::SetOriginalColumnWidths() {
    const bool selection = columnCount() == kListColumns;
    const int* widths = selection ? kOriginalWidths25 : kOriginalWidths;
    const int listed =
        selection ? int(std::size(kOriginalWidths25)) : int(std::size(kOriginalWidths));
    const int last = selection ? kListColumns - 1 : kListColumns - 2;
    for (int column = 0; column <= last && column < columnCount(); ++column)
        SetColumnWidth(column, column < listed ? widths[column] : kShownWidth);
}

void CGListCtrl::SetColumnClickHandler(std::function<void(int column)> handler) {
    m_fnColumnClick = std::move(handler);
}
