#pragma once

// The Customize Toolbar dialog (template 130): the main toolbar's customisable buttons and its
// separators, each checked while shown, in toolbar order. Moves take effect at once and Cancel
// puts the buttons back; shown and hidden, and the flat or 3D look, take effect on OK.

#include <QDialog>

#include <vector>

class QListWidget;
class QMainWindow;
class QRadioButton;
class QToolBar;

class CCustomizeToolbarDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCustomizeToolbarDlg(QWidget* parent);

    void OnInitDialog();
    int DoModal();
    void OnMoveUp() { Move(-1); }
    void OnMoveDown() { Move(+1); }
    void accept() override;
    void reject() override;

    QListWidget* List() const { return m_pList; }
    // A button the dialog lists: customisable (bit 30 of its data word) or a separator.
    static bool Listed(const QAction* action);

private:
    void Move(int step);

    QMainWindow* m_pFrame = nullptr;
    QToolBar* m_pBar = nullptr;
    std::vector<int> m_SavedOrder; // command ids in toolbar order, separators 0
    QListWidget* m_pList;
    QRadioButton* m_p3D;
    QRadioButton* m_pFlat;
};
