/*
 * Fills a list from the main toolbar's actions, lets the user reorder and check them, and writes
 * the result back. DoModal takes a snapshot of the toolbar first and then runs the dialog. Each
 * move is made in the list and on the toolbar together, so accept can pair rows with actions by
 * walking both in order, while reject uses the snapshot to move the buttons back. Without a main
 * frame or toolbar the dialog still opens, with an empty list, and its operations leave everything
 * alone.
 */
#include "shell/CustomizeToolbarDlg.h"

#include "platform/win/DialogItems.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/MainFrameAccess.h"
#include "shell/MainMenu.h"
#include "shell/ResourceIds.h"
#include "shell/ToolbarLayout.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr char kCustomizeToolbarDlgCaption[] = "Customize Toolbar";
constexpr char kSeparatorText[] = " -------";

// Auto-default is switched off because a push button in a QDialog has it on by default, and Enter
// would then press whichever button has the focus. With it off, Enter goes to OK, the one button
// made the default.
QPushButton* MakeButton(QWidget* parent, const char* text, int id) {
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(win::DialogItemName(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace

CCustomizeToolbarDlg::CCustomizeToolbarDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdCustomizeToolbarDlg));
    setWindowTitle(QLatin1String(kCustomizeToolbarDlgCaption));
    DialogParts::UseDialogFont(this);
    // Both pointers stay null when there is no main frame, so each later use tests them.
    if (gApp.m_pMainFrame) {
        m_pFrame = qobject_cast<QMainWindow*>(gApp.m_pMainFrame->MainWindow());
        m_pBar = gApp.m_pMainFrame->MainToolbar();
    }
    m_pList = new QListWidget(this);
    m_pList->setObjectName(win::DialogItemName(kIdcToolbarButtonList));
    m_pList->setMinimumSize(220, 260);
    QPushButton* ok = MakeButton(this, "OK", DialogParts::kIdOk);
    ok->setDefault(true);
    QPushButton* cancel = MakeButton(this, "Cancel", DialogParts::kIdCancel);
    QPushButton* up = MakeButton(this, "Move Up", kIdcToolbarMoveUp);
    QPushButton* down = MakeButton(this, "Move Down", kIdcToolbarMoveDown);
    auto* look = new QGroupBox(this);
    m_p3D = new QRadioButton(QStringLiteral("3D Look"), look);
    m_p3D->setObjectName(win::DialogItemName(kIdc3DLook));
    m_pFlat = new QRadioButton(QStringLiteral("Flat Look"), look);
    m_pFlat->setObjectName(win::DialogItemName(kIdcFlatLook));
    auto* lookLayout = new QVBoxLayout(look);
    lookLayout->addWidget(m_p3D);
    lookLayout->addWidget(m_pFlat);

    auto* side = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ok, cancel, up, down})
        side->addWidget(w);
    side->addSpacing(8);
    side->addWidget(look);
    side->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pList, 0, 0);
    layout->addLayout(side, 0, 1);

    connect(ok, &QPushButton::clicked, this, &CCustomizeToolbarDlg::accept);
    // Escape reaches the same reject in a QDialog, so it undoes the moves just as the Cancel
    // button does.
    connect(cancel, &QPushButton::clicked, this, &CCustomizeToolbarDlg::reject);
    connect(up, &QPushButton::clicked, this, &CCustomizeToolbarDlg::OnMoveUp);
    connect(down, &QPushButton::clicked, this, &CCustomizeToolbarDlg::OnMoveDown);
}

bool CCustomizeToolbarDlg::Listed(const QAction* action) {
    // An action without data reads as 0 here, so it is left out unless it is a separator.
    return action->isSeparator() || (action->data().value<quint32>() & MainMenu::kDataCustomisable);
}

int CCustomizeToolbarDlg::DoModal() {
    // The list and the saved order must be taken before the event loop starts, as the first move
    // already changes the toolbar.
    OnInitDialog();
    return exec();
}

void CCustomizeToolbarDlg::OnInitDialog() {
    m_pList->clear();
    m_SavedOrder.clear();
    if (!m_pBar) return;
    const QList<QAction*> actions = m_pBar->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const QAction* action = actions[i];
        // Saved before the filter below, so that unlisted actions count too and a position in
        // m_SavedOrder is a position on the toolbar.
        m_SavedOrder.push_back(ToolbarLayout::CommandOf(action));
        if (!Listed(action)) continue;
        auto* item = new QListWidgetItem(m_pList);
        if (action->isSeparator()) {
            item->setText(QLatin1String(kSeparatorText));
        } else {
            item->setText(QLatin1Char(' ') + action->toolTip());
            item->setIcon(action->icon());
        }
        // The toolbar position, which differs from the row once an unlisted action has been
        // passed: with actions A, hidden-from-list B and C, C is row 1 but holds 2.
        item->setData(Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(action->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    (ToolbarLayout::IsFlat(*m_pBar) ? m_pFlat : m_p3D)->setChecked(true);
}

void CCustomizeToolbarDlg::Move(int step) {
    const int from = m_pList->currentRow();
    const int to = from + step;
    // No selection gives row -1, and a step of +1 would then make the target a valid 0, so the
    // source row is tested as well as the target.
    if (!m_pBar || from < 0 || to < 0 || to >= m_pList->count()) return;
    QListWidgetItem* a = m_pList->item(from);
    QListWidgetItem* b = m_pList->item(to);
    // The items swap what they show; each keeps the toolbar place of its row.
    const QString text = a->text();
    const QIcon icon = a->icon();
    const Qt::CheckState state = a->checkState();
    a->setText(b->text());
    a->setIcon(b->icon());
    a->setCheckState(b->checkState());
    b->setText(text);
    b->setIcon(icon);
    b->setCheckState(state);
    ToolbarLayout::MoveButton(*m_pBar, a->data(Qt::UserRole).toInt(),
                              b->data(Qt::UserRole).toInt());
    // The selection follows the moved entry, so repeated clicks carry the same button further.
    m_pList->setCurrentRow(to);
}

void CCustomizeToolbarDlg::accept() {
    if (m_pBar) {
        int row = 0;
        for (QAction* action : m_pBar->actions()) {
            if (!Listed(action) || row >= m_pList->count()) continue;
            // The row advances for listed actions only, which keeps the nth listed action matched
            // to row n.
            action->setVisible(m_pList->item(row++)->checkState() == Qt::Checked);
        }
        ToolbarLayout::SetFlat(*m_pBar, m_pFlat->isChecked());
        if (m_pFrame && ToolbarLayout::IsDocked(*m_pBar)) ToolbarLayout::Redock(*m_pFrame, *m_pBar);
        m_pBar->update();
    }
    QDialog::accept();
}

void CCustomizeToolbarDlg::reject() {
    if (m_pBar) {
        for (int i = 0; i < int(m_SavedOrder.size()); ++i) {
            // Entries of 0 are separators, which have no command id to be found by.
            if (m_SavedOrder[size_t(i)] == 0) continue;
            // Read again for each position, because the moves made for earlier positions have
            // shifted the actions. Filling from the left, a saved order 10, 20, 30 now standing as
            // 20, 10, 30 has 10 found at place 1 and moved to 0 first.
            const QList<QAction*> actions = m_pBar->actions();
            for (int from = 0; from < actions.size(); ++from)
                if (!actions[from]->isSeparator() &&
                    ToolbarLayout::CommandOf(actions[from]) == m_SavedOrder[size_t(i)])
                    ToolbarLayout::MoveButton(*m_pBar, from, i);
        }
    }
    QDialog::reject();
}
