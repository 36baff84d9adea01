#pragma once

// The selection of the options chain grid: one half-row, the calls side or the puts side of a
// strike's row, framed across that side's columns. The chain passes the grid's clicks and keys
// to it; it moves the selection, switches sides on Tab and reports the keys the chain acts on.

class CGGrid;

class COptionChainCursor {
public:
    enum Side { NoSide = 0, Calls = 1, Puts = 2 };
    // What a key asks the chain to do.
    enum KeyCode {
        NoCode = 0,
        LeaveForward = 1,  // Tab past the puts side
        LeaveBackward = 2, // Shift+Tab before the calls side
        EscapeKey = 3,
        HomeKey = 4,
        EndKey = 5,
        PageUpKey = 6,
        PageDownKey = 7,
    };

    virtual ~COptionChainCursor() = default;

    // The grid (not owned) and the columns of the two sides; the calls side, row 0, nothing
    // selected yet.
    void Attach(CGGrid* grid, int callsFirst, int callsLast, int putsFirst, int putsLast);
    // Side 0 clears the selection; side 1 or 2 selects that side of the row. The grid's answer.
    int Select(int side, int row, int scroll);
    int Reselect(int side) { return Select(side, m_nCallsRow, 1); }
    int GetSide() const { return m_nSide; }
    int GetRow() const { return m_nCallsRow; }
    // The calls side of row 0.
    void Reset();
    // Gives the grid the focus with the selection shown (the calls side when there was none).
    void Focus();
    void SelectFirst();
    void SelectLast();
    int IsValidRow(int row) const;

    // A click selects the side of the clicked column at its row; the strike column keeps the
    // selection.
    void OnClick(int row, int column);
    // Sets handled to 1 (the grid goes on with its own handling) and code to what the chain
    // must do.
    void OnKey(int vk, bool shift, int& handled, int& code);

private:
    int m_nCallsFirst = 0;
    int m_nCallsLast = 0;
    int m_nPutsFirst = 0;
    int m_nPutsLast = 0;
    // Both rows move together; switching sides keeps the row.
    int m_nCallsRow = 0;
    int m_nPutsRow = 0;
    int m_nSide = NoSide;
    CGGrid* m_pGrid = nullptr;
};
