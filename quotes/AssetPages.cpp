/*
 * Builds a search page whose result list feeds a market watch. The constructor gives each control
 * a name made from its id, and the button connections find the buttons again through those names.
 * The first show runs OnInitDialog once; after that a search refills the list from the local
 * database, the selection decides which buttons are enabled, and OnSetToMarketWatch posts the
 * selected rows' tokens to the visible market watch. Handlers that change the list themselves
 * block its signals and set the buttons directly, so that the selection slot does not override
 * them.
 */
#include "quotes/AssetPages.h"

#include "controls/ControlStyles.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "marketwatch/MarketWatchRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kNameLimit = 22;
// The box accepts 22 characters, but OnSearch passes on the first 21 at most.
constexpr int kNameRead = 21;
// Column 0 carries the asset's token under this role, out of sight; OnSetToMarketWatch reads it
// back from there.
constexpr int kTokenRole = Qt::UserRole;

// Each column is a heading with its width in pixels. The parent owns the list.
QTreeWidget* MakeList(QWidget* parent, int id,
                      std::initializer_list<std::pair<const char*, int>> columns) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(win::DialogItemName(id));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsMovable(true);
    list->setUniformRowHeights(true);
    ctrl::ShowGridLines(list);
    QStringList headings;
    for (const auto& c : columns)
        headings << QString::fromLatin1(c.first);
    list->setHeaderLabels(headings);
    // The widths follow the labels because the labels create the columns; a width set earlier
    // would have no column to go to.
    int i = 0;
    for (const auto& c : columns)
        list->setColumnWidth(i++, c.second);
    return list;
}

} // namespace

// --- the Asset List page ---

CAssetList::CAssetList(QWidget* parent) : QWidget(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Asset List"));
    // Hands the widget back so that naming can be wrapped round a layout or hide call.
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Asset Name"), this));
    m_pName = new QLineEdit(this);
    top->addWidget(named(m_pName, IdName), 1);
    // This box and the exit button further down join no layout; they stay hidden children that can
    // still be found by id.
    auto* kind = new QComboBox(this);
    named(kind, IdKind)->hide();
    auto* search = new QPushButton(QStringLiteral("&Search"), this);
    // Inside a dialog Enter then presses Search. The three lower buttons give up auto-default
    // below, so taking the focus does not make one of them the default.
    search->setDefault(true);
    top->addWidget(named(search, IdSearch));
    top->addStretch(1);

    m_pList =
        MakeList(this, IdList, {{"Asset Name", 130}, {"Precision", 100}, {"Multiplier", 100}});
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* bottom = new QHBoxLayout;
    m_pStatus = new QLabel(this);
    bottom->addWidget(named(m_pStatus, IdStatus), 1);
    const std::pair<int, const char*> pushes[] = {
        {IdSelectAll, "Select &All"}, {IdClearAll, "&Clear All"}, {IdSetToMW, "Set T&o MW"}};
    for (const auto& [id, text] : pushes) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setAutoDefault(false);
        bottom->addWidget(named(b, id));
    }
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    named(exit, IdExit)->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pList, 1);
    layout->addLayout(bottom);

    // Works only once the buttons exist and carry their names, since the sender is looked up by
    // name.
    const auto clicked = [this](int id, void (CAssetList::*handler)()) {
        connect(findChild<QPushButton*>(win::DialogItemName(id)), &QPushButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    clicked(IdSearch, &CAssetList::OnSearch);
    clicked(IdSelectAll, &CAssetList::OnSelectAll);
    clicked(IdClearAll, &CAssetList::OnClearAll);
    clicked(IdSetToMW, &CAssetList::OnSetToMarketWatch);
    // A row selected by any means (a click, Space, the arrow keys) decides the buttons; the
    // page's own changes of the list set them themselves.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool any = !m_pList->selectedItems().isEmpty();
        win::EnableWindow(win::GetDlgItem(this, IdSetToMW), any);
        win::EnableWindow(win::GetDlgItem(this, IdClearAll), false);
    });
    // textEdited reports typing but not setText, so the upper-case text set here does not call
    // this again. setText moves the caret to the end, hence the saved position: typing "b" inside
    // "AC" leaves the caret behind the new B.
    connect(m_pName, &QLineEdit::textEdited, m_pName, [this](const QString& text) {
        if (text == text.toUpper()) return;
        const int caret = m_pName->cursorPosition();
        m_pName->setText(text.toUpper());
        m_pName->setCursorPosition(caret);
    });
}

// A page is shown again each time the user returns to it; the flag keeps the typed name and the
// results from being reset then.
void CAssetList::showEvent(QShowEvent* event) {
    if (!m_bInitialised) OnInitDialog();
    QWidget::showEvent(event);
}

void CAssetList::OnInitDialog() {
    m_bInitialised = true;
    m_pName->setMaxLength(kNameLimit);
    auto* kind = findChild<QComboBox*>(win::DialogItemName(IdKind));
    // With no font in the user's slot both boxes keep the one they have.
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get()) {
        kind->setFont(*font);
        m_pName->setFont(*font);
    }
    kind->clear();
    kind->addItem(QStringLiteral("ASSET"));
    kind->setCurrentIndex(0);
    for (int id : {int(IdSetToMW), int(IdSelectAll), int(IdClearAll)})
        win::EnableWindow(win::GetDlgItem(this, id), false);
    m_pStatus->clear();
}

QString CAssetList::StatusText() const {
    return m_pStatus->text();
}

// Replaces the whole list. An empty name asks for all assets, any other text for a selection by
// name.
void CAssetList::OnSearch() {
    // Held to the end of the function, so neither the clearing nor the new current item runs the
    // selection slot.
    const QSignalBlocker quiet(m_pList);
    m_pList->clear();
    const QString text = m_pName->text().left(kNameRead);
    std::vector<AssetRecord> records;
    // Stands when there is no local database, so that case ends in the same "No record Found"
    // branch as a failed read.
    int16_t result = -2;
    if (gLocalDB) {
        AssetNameText name{};
        SetFieldString(name.text, text);
        result = gLocalDB->ReadAssetsBySelection(
            name, records, text.isEmpty() ? AssetSelection::kAll : AssetSelection::kByName);
    }
    if (result != 0) {
        m_pStatus->setText(QStringLiteral("No record Found"));
        for (int id : {int(IdSelectAll), int(IdSetToMW), int(IdClearAll)})
            win::EnableWindow(win::GetDlgItem(this, id), false);
    } else {
        for (const AssetRecord& r : records) {
            // Passing the list as parent appends the row and makes the list its owner.
            auto* item =
                new QTreeWidgetItem(m_pList, {FieldString(r.name), QString::number(r.precision),
                                              QString::number(r.multiplier)});
            item->setData(0, kTokenRole, r.token);
        }
        m_pStatus->setText(QString::number(m_pList->topLevelItemCount()) +
                           QStringLiteral("  records found"));
        win::EnableWindow(win::GetDlgItem(this, IdSelectAll), true);
    }
    // Gives the arrow keys a row to start from without selecting it, so the user still has to
    // choose what is sent.
    if (m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    m_pList->setFocus();
}

// An empty list disables both buttons and reports it; otherwise both are enabled before the rows
// are selected.
void CAssetList::OnSelectAll() {
    m_pStatus->clear();
    const bool rows = m_pList->topLevelItemCount() > 0;
    for (int id : {int(IdClearAll), int(IdSetToMW)})
        win::EnableWindow(win::GetDlgItem(this, id), rows);
    if (!rows) {
        m_pStatus->setText(QStringLiteral("0 row to select"));
        return;
    }
    m_pList->setFocus();
    // Unblocked, selectAll would run the selection slot, which disables Clear All just after it
    // was enabled above.
    const QSignalBlocker quiet(m_pList);
    m_pList->selectAll();
}

// The selection slot is blocked during the clearing, so Set To MW is disabled here by hand.
void CAssetList::OnClearAll() {
    win::EnableWindow(win::GetDlgItem(this, IdSetToMW), false);
    if (m_pList->selectedItems().isEmpty()) {
        m_pStatus->setText(QStringLiteral("No row selected"));
        return;
    }
    const QSignalBlocker quiet(m_pList);
    m_pList->clearSelection();
}

void CAssetList::OnSetToMarketWatch() {
    // Checked before the selection: with no visible market watch the button does nothing and
    // leaves the status text alone.
    const CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch();
    if (!watch) return;
    if (m_pList->selectedItems().isEmpty()) {
        m_pStatus->setText(QStringLiteral("No Asset selected"));
        return;
    }
    auto list = std::make_unique<MarketWatchAddList>();
    list->source = this;
    // Walking the rows from the top sends the tokens in list order, whatever order they were
    // selected in.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* row = m_pList->topLevelItem(i); row->isSelected())
            list->items.push_back({row->data(0, kTokenRole).toInt(), 0, 0});
    // Once posted the list is the market watch's; a refused post leaves it ours.
    if (win::PostMessage(watch->GetSafeHwnd(), Msg::AddAssetRows, 0,
                         reinterpret_cast<win::LPARAM>(list.get())))
        list.release();
}
