#pragma once

// CGListCtrl: a report list (grid lines, whole-row selection, one row selected at a time) whose
// rows can be coloured one by one from their item data, whose column header has a right-click
// menu that hides and shows columns and brings the fixed widths back ("Set Original Size"), and
// whose column widths are kept as a text. A click on a column header is swallowed: the list never
// sorts by column and the parent hears nothing of it. A window that sorts its rows itself installs
// its own handler for the clicks (SetColumnClickHandler).

#include "platform/win/Color.h"

#include <QString>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <vector>

class CGListCtrl : public QTableWidget {
    Q_OBJECT
public:
    // Option bits.
    static constexpr std::uint32_t kOptionRowColours = 1; // colour each row from its item data
    // Header menu commands: column id - 25 toggles that column; 50 the fixed widths.
    static constexpr int kFirstColumnCommand = 25;
    static constexpr int kLastColumnCommand = 49;
    static constexpr int kOriginalSizeCommand = 50;
    // Widths a shown column comes back with.
    static constexpr int kShownWidth = 55;
    static constexpr int kShownSelectionWidth = 20;

    explicit CGListCtrl(QWidget* parent = nullptr);
    ~CGListCtrl() override;

    // With `replace` the options become the bits; without it the bits are added.
    void SetOptions(std::uint32_t bits, bool replace);
    std::uint32_t GetOptions() const { return m_nOptions; }
    win::COLORREF GetDefaultRowColour() const { return m_DefaultRowColour; }

    // Adds a column at the end with its header text, width and alignment.
    void AddColumn(const QString& text, int width, Qt::Alignment align = Qt::AlignLeft);
    // "%d," for the width of every column, as "60,70,70,55,30,"; empty without columns.
    QString GetColumnWidths() const;
    int GetColumnWidth(int column) const;
    // The width is cut to its low 16 bits; a column that does not exist is left alone.
    void SetColumnWidth(int column, int width);

    // Row item data: a caller-owned record whose first 32-bit value is the row's back colour, or
    // any value the caller keeps for the row when rows are not coloured. 0 means none.
    void SetItemData(int row, quintptr data);
    quintptr GetItemData(int row) const;
    // The colour a row is painted in while rows are coloured.
    win::COLORREF RowColour(int row) const;

    // Appends a row of empty cells (with an unticked check box in column 0 when asked); its index.
    int AppendRow(bool checkBox);
    QString ItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    bool GetCheck(int row) const;
    void SetCheck(int row, bool checked);
    // The selected row, -1 when none.
    int SelectedRow() const;
    // Puts the rows in the order given: order[i] is the row that becomes row i, a permutation of
    // the rows (anything else moves nothing). Whole rows move (their cells, data, check boxes,
    // selection and current cell with them) and the list is repainted once.
    void ReorderRows(const std::vector<int>& order);

    // The header menu's entries: every column's header text, ticked while its width is above 0,
    // then "Set Original Size".
    struct MenuEntry {
        int command;
        QString text;
        bool checked;
    };
    std::vector<MenuEntry> HeaderMenuEntries() const;
    void ShowHeaderMenu(const QPoint& globalPos);
    // 25 to 49: hide the column when it is shown, else show it at 55 (20 for "Selection", column
    // 0 of a 25-column list); 50: the fixed widths.
    virtual void OnHeaderMenuCommand(int id);
    void SetOriginalColumnWidths();

    // Receives header clicks in place of swallowing them (the column clicked).
    void SetColumnClickHandler(std::function<void(int column)> handler);

private:
    class RowCell;
    class RowDelegate;

    std::uint32_t m_nOptions = 0;
    win::COLORREF m_DefaultRowColour = win::RGB(255, 255, 255);
    std::function<void(int column)> m_fnColumnClick;
    std::vector<Qt::Alignment> m_ColumnAlign;
};
