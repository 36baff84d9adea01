#pragma once

// The column Customize dialog of a grid (template 154). In its column mode the user shows and
// hides columns and moves them; a move takes effect at once and Cancel undoes it, showing and
// hiding takes effect on OK. In its freeze mode the user checks the column up to which the
// grid's left part stays frozen and picks the colour of the frozen divider.

#include "platform/win/Color.h"

#include <QDialog>

#include <vector>

class CColourButton;
class CGGrid;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CCustomizeColumnsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFreezeMode = 1; // bit 0 of the mode word

    explicit CCustomizeColumnsDlg(QWidget* parent);

    void SetGrid(CGGrid* grid) { m_pGrid = grid; }
    void SetMode(int mode) { m_nMode = mode; }
    bool IsFreezeMode() const { return m_nMode & kFreezeMode; }

    void OnInitDialog();
    int DoModal();
    void OnMoveUp() { Move(-1); }
    void OnMoveDown() { Move(+1); }
    void OnColourButton();
    // OK and Cancel.
    void accept() override;
    void reject() override;

    QListWidget* List() const { return m_pList; }
    QLabel* Prompt() const { return m_pPrompt; }
    // The freeze limit chosen (a display position), -1 when none.
    int ChosenColumn() const { return m_nChosen; }
    win::COLORREF FreezeColour() const { return m_nFreezeColour; }

private:
    void Move(int step);
    void OnItemChanged(QListWidgetItem* item);

    CGGrid* m_pGrid = nullptr;
    std::vector<int> m_SavedOrder; // the grid's column order when the dialog opened
    int m_nMode = 0;
    int m_nChosen = -1;
    win::COLORREF m_nFreezeColour = 0;
    bool m_bChecking = false; // while the dialog itself changes check marks

    QListWidget* m_pList;
    QLabel* m_pPrompt;
    QPushButton* m_pMoveUp;
    QPushButton* m_pMoveDown;
    CColourButton* m_pColour;
    QLabel* m_pColourLabel;
};
