/*
 * Runs one dialog in two modes over a grid's columns: showing, hiding and reordering them, or
 * choosing the column up to which they are frozen. DoModal fills the list from the grid before the
 * dialog runs. Moves reach the grid at once and are undone by Cancel, whereas check marks, the
 * freeze limit and the line colour wait for OK. List rows stand for column positions, shifted by
 * the number of frozen columns in freeze mode, and m_bChecking keeps the dialog's own check
 * changes from being taken for the user's.
 */
#include "controls/CustomizeColumnsDlg.h"

#include "controls/ColourButton.h"
#include "controls/GGrid.h"
#include "platform/win/DialogItems.h"
#include "resources/ControlIds.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char kColumnPrompt[] = "Select the columns you wish to hide / show.";
constexpr char kFreezePrompt[] = "Select till which column you wish to freeze...";
constexpr char kColumnCaption[] = "Customize";
constexpr char kFreezeCaption[] = "Freeze Column";
constexpr int kDialogPointSize = 8;

QPushButton* MakeButton(QWidget* parent, const char* text, int id) {
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(win::DialogItemName(id));
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus;
    // turning that off leaves Enter to the explicit default, OK.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CCustomizeColumnsDlg::CCustomizeColumnsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdCustomizeColumnsDlg));
    setWindowTitle(QLatin1String(kColumnCaption));
    QFont dialogFont(QStringLiteral("Tahoma"));
    dialogFont.setPointSize(kDialogPointSize);
    setFont(dialogFont);

    m_pPrompt = new QLabel(QLatin1String(kColumnPrompt), this);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(win::DialogItemName(kIdcColumnList));
    m_pList->setMinimumSize(180, 200);
    QPushButton* ok = MakeButton(this, "OK", 1);
    ok->setDefault(true);
    QPushButton* cancel = MakeButton(this, "Cancel", 2);
    m_pMoveUp = MakeButton(this, "Move Up", kIdcMoveUp);
    m_pMoveDown = MakeButton(this, "Move Down", kIdcMoveDown);
    m_pColourLabel = new QLabel(QStringLiteral("Freeze Color"), this);
    m_pColourLabel->setObjectName(win::DialogItemName(kIdcFreezeColourLabel));
    m_pColour = new CColourButton(this, kIdcFreezeColourButton, false);
    m_pColour->setFixedSize(80, 26);

    auto* side = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ok, cancel, m_pMoveUp, m_pMoveDown})
        side->addWidget(w);
    side->addSpacing(8);
    side->addWidget(m_pColourLabel);
    side->addWidget(m_pColour);
    side->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pPrompt, 0, 0, 1, 2);
    layout->addWidget(m_pList, 1, 0);
    layout->addLayout(side, 1, 1);

    connect(ok, &QPushButton::clicked, this, &CCustomizeColumnsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCustomizeColumnsDlg::reject);
    connect(m_pMoveUp, &QPushButton::clicked, this, &CCustomizeColumnsDlg::OnMoveUp);
    connect(m_pMoveDown, &QPushButton::clicked, this, &CCustomizeColumnsDlg::OnMoveDown);
    connect(m_pColour, &QPushButton::clicked, this, &CCustomizeColumnsDlg::OnColourButton);
    connect(m_pList, &QListWidget::itemChanged, this, &CCustomizeColumnsDlg::OnItemChanged);
}

int CCustomizeColumnsDlg::DoModal() {
    // The list is rebuilt on each run, so it shows the grid's present order and widths. The grid
    // has to be set before this call, or the list is not filled.
    OnInitDialog();
    return exec();
}

void CCustomizeColumnsDlg::OnInitDialog() {
    if (!m_pGrid) return;
    // Setting check states emits itemChanged, which OnItemChanged would take for a choice of the
    // user.
    m_bChecking = true;
    m_pList->clear();
    // Kept for reject, which puts the columns back in this order.
    m_SavedOrder = m_pGrid->GetColumnOrderArray();
    const int positions = int(m_SavedOrder.size());
    const int frozen = m_pGrid->GetFrozenCount();
    for (int i = 0; i < positions; ++i) {
        // The last column cannot be the freeze limit, and frozen columns are not offered.
        if (IsFreezeMode() && (i == positions - 1 || i < frozen)) continue;
        // The order array maps a position to a column, so i is the place on screen and column the
        // grid's own index.
        const int column = m_SavedOrder[size_t(i)];
        auto* item =
            new QListWidgetItem(QLatin1Char(' ') + m_pGrid->GetColumnTitle(column), m_pList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A width of 0 marks a hidden column. In freeze mode the boxes start empty, because there
        // a check means the freeze limit and not visibility.
        const bool shown = !IsFreezeMode() && m_pGrid->GetColumnWidth(column) > 0;
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    m_bChecking = false;
    if (IsFreezeMode()) {
        m_pMoveUp->hide();
        m_pMoveDown->hide();
        m_pColour->show();
        m_pColour->setEnabled(true);
        m_pColourLabel->show();
        m_nFreezeColour = m_pGrid->GetFrozenLineColor();
        m_pColour->SetColour(m_nFreezeColour);
        m_pPrompt->setText(QLatin1String(kFreezePrompt));
        setWindowTitle(QLatin1String(kFreezeCaption));
    } else {
        m_pColour->hide();
        m_pColour->setEnabled(false);
        m_pColourLabel->hide();
    }
}

void CCustomizeColumnsDlg::Move(int step) {
    if (!m_pGrid || IsFreezeMode()) return;
    const int from = m_pList->currentRow();
    const int to = from + step;
    // With no current row, from is -1. The range tests come first, so the grid is not asked about
    // a row outside the list.
    if (from < 0 || to < 0 || to >= m_pList->count() || !m_pGrid->CanMoveColumn(from, to)) return;
    // The header's items are swapped and the grid told as after a drag; it may refuse.
    QHeaderView* header = m_pGrid->GetHeaderCtrl();
    // This has to be a copy, since it is compared with the grid's order after the move.
    const std::vector<int> before = m_pGrid->GetColumnOrderArray();
    // Rows equal header positions here because no column is skipped outside freeze mode. For an
    // order of {0, 1, 2} and a step down from row 0, positions 0 and 1 are swapped and the grid is
    // told that column 0 was moved.
    header->swapSections(from, to);
    m_pGrid->OnHeaderReleased(before[size_t(from)]);
    // An unchanged order means the grid did not take the move, so the list must stay as it is too.
    if (m_pGrid->GetColumnOrderArray() == before) return;
    QListWidgetItem* a = m_pList->item(from);
    QListWidgetItem* b = m_pList->item(to);
    m_bChecking = true;
    // The two items stay in their rows and exchange text and check state, which keeps row and
    // position in step.
    const QString text = a->text();
    const Qt::CheckState state = a->checkState();
    a->setText(b->text());
    a->setCheckState(b->checkState());
    b->setText(text);
    b->setCheckState(state);
    m_bChecking = false;
    m_pList->setCurrentRow(to);
}

void CCustomizeColumnsDlg::OnItemChanged(QListWidgetItem* item) {
    if (m_bChecking || !IsFreezeMode() || !m_pGrid) return;
    if (item->checkState() != Qt::Checked) {
        // Taking the check away withdraws the choice; accept then freezes nothing.
        m_nChosen = -1;
        return;
    }
    // One check at a time: the one before goes.
    m_bChecking = true;
    for (int i = 0; i < m_pList->count(); ++i)
        if (m_pList->item(i) != item) m_pList->item(i)->setCheckState(Qt::Unchecked);
    m_bChecking = false;
    // Frozen columns are missing from the list, so their number is added to get the position: with
    // 2 frozen columns, row 1 is position 3.
    m_nChosen = m_pList->row(item) + m_pGrid->GetFrozenCount();
}

void CCustomizeColumnsDlg::OnColourButton() {
    // The colour is just held and shown on the button here; accept passes it to the grid.
    m_nFreezeColour = ColourChooser::Choose(this, m_nFreezeColour);
    m_pColour->SetColour(m_nFreezeColour);
}

void CCustomizeColumnsDlg::accept() {
    if (m_pGrid && IsFreezeMode()) {
        // The line colour is applied together with a chosen column; a new colour alone changes
        // nothing in the grid.
        if (m_nChosen >= 0) {
            m_pGrid->FreezeColumns(m_nChosen);
            m_pGrid->SetFrozenLineColor(m_nFreezeColour);
        }
    } else if (m_pGrid) {
        const std::vector<int>& order = m_pGrid->GetColumnOrderArray();
        for (int i = 0; i < m_pList->count() && i < int(order.size()); ++i) {
            const bool checked = m_pList->item(i)->checkState() == Qt::Checked;
            // Compared with the grid's present width, because the command toggles: sending it for
            // a column already in the wanted state would reverse it.
            const bool shown = m_pGrid->GetColumnWidth(order[size_t(i)]) > 0;
            // The grid asks its owner (notification 23) and sizes the column to its widest
            // text, or hides it; frozen columns stay as they are.
            if (checked != shown) m_pGrid->OnToggleColumn(GridCmd::FirstColumn + i);
        }
    }
    QDialog::accept();
}

void CCustomizeColumnsDlg::reject() {
    // Move has already changed the grid, so Cancel has to restore the order. Columns are placed
    // from the front: from {1, 0, 2} back to {0, 1, 2}, the first step moves column 0 to position
    // 0 and the others already fit. Check marks and freeze mode need no undoing, since they touch
    // the grid in accept.
    if (m_pGrid && !IsFreezeMode())
        for (int i = 0; i < int(m_SavedOrder.size()); ++i)
            m_pGrid->MoveColumn(m_SavedOrder[size_t(i)], i);
    QDialog::reject();
}
