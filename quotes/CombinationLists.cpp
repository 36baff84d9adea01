/*
 * Builds and runs a page that searches the local database for two-leg contracts, as spreads or as
 * currency combinations according to one flag, and hands selected rows to the visible market
 * watch. The first show fills the instrument box; a search then goes either to the query for all
 * contracts or to one keyed by the fields. Both add rows carrying the two leg tokens as item data
 * and finish in a common step that restores painting, cursor and buttons. The hand-over reads
 * those tokens back from the selected rows and posts them as one list.
 */
#include "quotes/CombinationLists.h"

#include "controls/ContractSelRules.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatchRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Upper bounds of the instrument ids that SearchByKey sorts into ranges to decide which fields go
// into the key. The futures range ends at a different id in each form.
constexpr int kLastCash = 200;
constexpr int kLastSpreadFutures = 1000;
constexpr int kLastCrossFutures = 999;
// Both leg tokens are kept on column 0 of a row, out of sight of the user. AddRow writes them and
// OnSetToMarketWatch reads them, so the roles must stay distinct.
constexpr int kFirstRole = Qt::UserRole;
constexpr int kSecondRole = Qt::UserRole + 1;

// An expiry of -1 stands for no date and gives an empty cell; Expiry returns the same value for a
// field without a usable date.
QString CombinationListsExpiryText(int32_t expiry) {
    if (expiry == -1) return {};
    QByteArray date;
    gHandler.FormatHostDate(expiry, date);
    return QString::fromLatin1(date);
}

} // namespace

// Only the controls are made here. Database reads wait for the first show, so constructing a page
// costs no query.
CCombinationListPage::CCombinationListPage(bool spread, QWidget* parent)
    : QWidget(parent), m_bSpread(spread) {
    setObjectName(win::DialogItemName(spread ? CSpreadCombinationList::kIdTemplate
                                             : CCrossCurrencyList::kIdTemplate));
    setWindowTitle(spread ? QStringLiteral("Spread Combination List")
                          : QStringLiteral("Currency Combination List"));
    BuildTemplate();
}

// Lays out either form from the same code. Each control the handlers look up by id must pass
// through `named`, because its object name is the key of that lookup.
void CCombinationListPage::BuildTemplate() {
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* box = new QGroupBox(this);
    auto* fields = new QGridLayout(box);
    // Puts the label in row 0 and its field below it in row 1 of the same column.
    const auto add = [&](int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), box), 0, column);
        fields->addWidget(w, 1, column);
    };
    m_pInstrument = new QComboBox(box);
    add(0, "Instrument", named(m_pInstrument, IdInstrument));
    m_pSymbol1 = new QLineEdit(box);
    m_pSymbol1->setMaxLength(10);
    add(1, m_bSpread ? "Symbol1" : "Symbol", named(m_pSymbol1, IdSymbol1));
    // Next free column. The spread form puts Symbol2 in 2, the dates in 3 and 4 and Search in 5;
    // without Symbol2 the dates take 2 and 3 and Search 4.
    int column = 2;
    if (m_bSpread) {
        m_pSymbol2 = new QLineEdit(box);
        m_pSymbol2->setMaxLength(10);
        add(column++, "Symbol2", named(m_pSymbol2, IdSymbol2));
    }
    // Date fields as the contract pages set them up: the calendar pop-up, no key notices.
    for (CGEdit** edit : {&m_pExpiry1, &m_pExpiry2}) {
        *edit = new win::Final<CGEdit>(CGEdit::KindDate, 0, -1, box);
        (*edit)->SetKeyNotify(0);
        (*edit)->SetCalendarDialog(1);
    }
    m_pExpiry1->SetCtrlId(IdExpiry1);
    m_pExpiry2->SetCtrlId(IdExpiry2);
    add(column++, "ExpiryDate1", named(m_pExpiry1, IdExpiry1));
    add(column++, "ExpiryDate2", named(m_pExpiry2, IdExpiry2));
    auto* search = new QPushButton(QStringLiteral("&Search"), box);
    // In a dialog Enter presses Search. The buttons under the list switch autoDefault off so that
    // they do not take over Enter when they get the focus.
    search->setDefault(true);
    fields->addWidget(named(search, IdSearch), 1, column);
    if (m_bSpread) {
        auto* match = new QHBoxLayout;
        match->addWidget(new QLabel(QStringLiteral("Spread Match Type:"), box));
        // The order matters beyond the layout: box i becomes m_pMatch[i], and OnSetToMarketWatch
        // sends it as match type i + 1, so Directional at index 1 goes out as type 2.
        const std::pair<int, const char*> boxes[] = {{IdNormal, "&Normal (NOR)"},
                                                     {IdDirectional, "&Directional (DIR)"},
                                                     {IdPriceVariation, "&Price Variation (PVR)"}};
        for (int i = 0; i < 3; ++i) {
            m_pMatch[i] = new QCheckBox(QString::fromLatin1(boxes[i].second), box);
            match->addWidget(named(m_pMatch[i], boxes[i].first));
        }
        match->addStretch(1);
        // After Search `column` is still 5, so the row of match boxes spans 5 + 1 = 6 columns, the
        // full width of the fields.
        fields->addLayout(match, 2, 0, 1, column + 1);
    }

    m_pList = new QTreeWidget(this);
    named(m_pList, m_bSpread ? 1163 : CCrossCurrencyList::IdList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Dragging a heading changes only the visual order. Item data stays with logical column 0, so
    // the tokens are still found after a move.
    m_pList->header()->setSectionsMovable(true);
    m_pList->setUniformRowHeights(true);
    ctrl::ShowGridLines(m_pList);
    // The headings must keep the order of the texts that SearchByKey and ListAll pass to AddRow:
    // five for spreads, four for currency combinations.
    const std::pair<const char*, int> spread[] = {{"Instrument", 130},
                                                  {"Symbol", 130},
                                                  {"Symbol", 130},
                                                  {"ExpiryDate1", 130},
                                                  {"ExpiryDate2", 130}};
    const std::pair<const char*, int> cross[] = {
        {"Instrument", 150}, {"Symbol", 150}, {"ExpiryDate1", 160}, {"ExpiryDate2", 160}};
    const std::span<const std::pair<const char*, int>> columns =
        m_bSpread ? std::span<const std::pair<const char*, int>>(spread)
                  : std::span<const std::pair<const char*, int>>(cross);
    QStringList headings;
    for (const auto& c : columns)
        headings << QString::fromLatin1(c.first);
    m_pList->setHeaderLabels(headings);
    for (size_t i = 0; i < columns.size(); ++i)
        m_pList->setColumnWidth(int(i), columns[i].second);

    auto* buttons = new QHBoxLayout;
    m_pStatus = new QLabel(this);
    named(m_pStatus, IdStatus);
    buttons->addWidget(m_pStatus, 1);
    const std::pair<int, const char*> pushes[] = {
        {IdSelectAll, "Select &All"}, {IdClearAll, "&Clear All"}, {IdSetToMW, "Set T&o MW"}};
    for (const auto& [id, text] : pushes) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setAutoDefault(false);
        buttons->addWidget(named(b, id));
    }
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    named(exit, IdExit)->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);

    // Finds the button by its object name, so it can run only after the buttons have been created
    // and named.
    const auto clicked = [this](int id, void (CCombinationListPage::*handler)()) {
        connect(findChild<QPushButton*>(win::DialogItemName(id)), &QPushButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    clicked(IdSearch, &CCombinationListPage::OnSearch);
    clicked(IdSelectAll, &CCombinationListPage::OnSelectAll);
    clicked(IdClearAll, &CCombinationListPage::OnClearAll);
    clicked(IdSetToMW, &CCombinationListPage::OnSetToMarketWatch);
    // `activated` fires on a user's choice and not on setCurrentIndex, so filling the box in
    // OnInitDialog does not run OnInstrumentChanged.
    connect(m_pInstrument, &QComboBox::activated, this, [this] { OnInstrumentChanged(); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { OnListSelection(); });
    // Symbol2 is created for the spread form alone, hence the null test.
    for (QLineEdit* edit : {m_pSymbol1, m_pSymbol2}) {
        if (!edit) continue;
        // Symbols are turned to upper case while typed. setText does not emit textEdited, so this
        // does not call itself, but it moves the caret to the end: typing x after the A of ABC
        // leaves the caret at 2, setText puts it at 4, and the last line brings it back to 2.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            if (text == text.toUpper()) return;
            const int caret = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(caret);
        });
    }
}

// Qt sends a show event each time the page reappears. The flag keeps later ones from refilling the
// instrument box and losing the user's choice.
void CCombinationListPage::showEvent(QShowEvent* event) {
    if (!m_bInitialised) OnInitDialog();
    QWidget::showEvent(event);
}

// Sets the starting state: the top entry chosen, the key fields and list buttons disabled. The
// fields must be disabled here because OnInstrumentChanged does not run for a choice made by code.
void CCombinationListPage::OnInitDialog() {
    m_bInitialised = true;
    // The user font applies to the spread form only, where all five widgets exist; with an empty
    // font slot they keep their default font.
    if (m_bSpread)
        if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get())
            for (QWidget* w : std::initializer_list<QWidget*>{m_pInstrument, m_pSymbol1, m_pSymbol2,
                                                              m_pExpiry1, m_pExpiry2})
                w->setFont(*font);
    m_pInstrument->clear();
    // Added before the sorted instruments, so it stays at index 0. Its data of 0 is not used for a
    // search, since OnSearch recognises this entry by its text.
    m_pInstrument->addItem(TopEntry(), 0);
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(instruments);
    std::vector<ContractSel::InstrumentItem> items = ContractSel::InstrumentItems(
        instruments, ContractFill::Futures | ContractFill::Options, false);
    // Sorted by name for the user; each id goes into the box with its name, so the order has no
    // effect on the type SearchByKey reads.
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const ContractSel::InstrumentItem& item : items)
        m_pInstrument->addItem(item.name, int(item.id));
    m_pInstrument->setCurrentIndex(0);
    for (int id : {int(IdSetToMW), int(IdSelectAll), int(IdClearAll)})
        win::EnableWindow(win::GetDlgItem(this, id), false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pSymbol1, m_pSymbol2, m_pExpiry1, m_pExpiry2})
        if (w) w->setEnabled(false);
    // Normal starts checked, so rows can be sent to the market watch without a choice of match
    // type first.
    if (m_bSpread) m_pMatch[0]->setChecked(true);
}

QString CCombinationListPage::TopEntry() const {
    return m_bSpread ? QStringLiteral("ALL") : QStringLiteral("All");
}

QString CCombinationListPage::StatusText() const {
    return m_pStatus->text();
}

// Drops the results and key of the previous instrument. The fields open only for a particular
// instrument, because ListAll reads none of them.
void CCombinationListPage::OnInstrumentChanged() {
    m_pList->clear();
    m_pList->setFocus();
    m_pStatus->clear();
    const QString text = m_pInstrument->currentText();
    // The spread form wants the exact text, the currency form ignores case. OnSearch makes the
    // same test; the two must agree, or a search could use fields that are disabled here.
    const bool top =
        m_bSpread ? text == TopEntry() : text.compare(TopEntry(), Qt::CaseInsensitive) == 0;
    for (QLineEdit* w : {m_pSymbol1, m_pSymbol2, static_cast<QLineEdit*>(m_pExpiry1),
                         static_cast<QLineEdit*>(m_pExpiry2)}) {
        if (!w) continue;
        w->clear();
        w->setEnabled(!top);
    }
    m_pInstrument->setFocus();
}

// Converts the typed date to host time and then to the expiry form of the contract records. An
// empty field, or a date whose host time is below 1, gives -1.
int32_t CCombinationListPage::Expiry(CGEdit* edit) const {
    const QByteArray text = edit->text().trimmed().toLatin1();
    if (text.isEmpty()) return -1;
    const qint64 host = gHandler.DateTimeToHostTime(nullptr, text.constData(), nullptr, nullptr);
    return host >= 1 ? int32_t(gHandler.ToExpiryTime(host)) : -1;
}

// Resets the list and its buttons before choosing the query. Set to MW and Clear All go off
// because new rows start unselected; EndSearch then settles the buttons by the number of rows.
void CCombinationListPage::OnSearch() {
    m_pStatus->clear();
    m_pList->clear();
    win::EnableWindow(win::GetDlgItem(this, IdSelectAll), true);
    for (int id : {int(IdSetToMW), int(IdClearAll)})
        win::EnableWindow(win::GetDlgItem(this, id), false);
    m_pList->viewport()->update();
    const QString text = m_pInstrument->currentText();
    const bool top =
        m_bSpread ? text == TopEntry() : text.compare(TopEntry(), Qt::CaseInsensitive) == 0;
    if (top)
        ListAll();
    else
        SearchByKey();
    // Has to come last: EndSearch gives the focus to the list, and this returns it to the
    // instrument box for the next search.
    m_pInstrument->setFocus();
}

// Giving the tree as parent appends the row and makes the tree its owner, so m_pList->clear()
// deletes it along with its tokens.
void CCombinationListPage::AddRow(int32_t first, int32_t second, const QStringList& texts) {
    auto* item = new QTreeWidgetItem(m_pList, texts);
    item->setData(0, kFirstRole, first);
    item->setData(0, kSecondRole, second);
}

// Turns off painting and sets the wait cursor while rows are added. EndSearch undoes both, so an
// early return added in between would leave the list frozen and the cursor waiting.
void CCombinationListPage::SearchByKey() {
    m_pList->setUpdatesEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_pStatus->setText(QStringLiteral("   Please Wait  ..."));
    // The instrument id decides which fields count. On the spread form id 150 uses Symbol1 only,
    // id 500 both symbols and both dates, and id 1200 Symbol1 and the dates but not Symbol2. On
    // the currency form id 500 uses the one symbol and the dates.
    const int type = m_pInstrument->currentData().toInt();
    const int lastFutures = m_bSpread ? kLastSpreadFutures : kLastCrossFutures;
    const QString symbol1 = m_pSymbol1->text().trimmed();
    const QString symbol2 = m_pSymbol2 ? m_pSymbol2->text().trimmed() : QString();
    int32_t expiry1 = -1;
    int32_t expiry2 = -1;
    bool second = false;
    bool symbol = false;
    if (type >= 0 && type <= kLastCash) {
        symbol = true;
    } else if (type > kLastCash && type <= lastFutures) {
        symbol = true;
        second = m_bSpread;
        expiry1 = Expiry(m_pExpiry1);
        expiry2 = Expiry(m_pExpiry2);
    } else if (type > kLastSpreadFutures) {
        symbol = true;
        expiry1 = Expiry(m_pExpiry1);
        expiry2 = Expiry(m_pExpiry2);
    }
    if (m_bSpread) {
        // A symbol the instrument type does not use is not written and keeps its initial value; an
        // unused expiry goes in as -1.
        SpdContractCriteria key{};
        SetFieldString(key.instrument, m_pInstrument->currentText());
        if (symbol) SetFieldString(key.leg1Symbol, symbol1);
        if (second) SetFieldString(key.leg2Symbol, symbol2);
        key.leg1Expiry = expiry1;
        key.leg2Expiry = expiry2;
        // Without a database the vector stays empty and the search ends as one that found nothing.
        std::vector<SpdContractRecord> records;
        if (gLocalDB) gLocalDB->ReadSpdContractsBySymbol(key, records);
        for (const SpdContractRecord& r : records)
            AddRow(r.leg1Token, r.leg2Token,
                   {FieldString(r.leg1Instrument), FieldString(r.leg1Symbol),
                    FieldString(r.leg2Symbol), CombinationListsExpiryText(r.leg1Expiry),
                    CombinationListsExpiryText(r.leg2Expiry)});
    } else {
        CrossCurrCriteria key{};
        SetFieldString(key.instrument, m_pInstrument->currentText());
        if (symbol) SetFieldString(key.combinationSymbol, symbol1);
        key.leg1Expiry = expiry1;
        key.leg2Expiry = expiry2;
        std::vector<CrossCurrContractRecord> records;
        if (gLocalDB) gLocalDB->ReadCrossCurrContractsBySymbol(key, records);
        for (const CrossCurrContractRecord& r : records)
            AddRow(r.leg1Token, r.leg2Token,
                   {FieldString(r.instrument), FieldString(r.combinationSymbol),
                    CombinationListsExpiryText(r.leg1Expiry),
                    CombinationListsExpiryText(r.leg2Expiry)});
    }
    EndSearch(true);
}

// Reads everything whatever the fields hold. The key says "ALL" in both forms, although the
// currency form shows the entry as "All". Like SearchByKey, it must reach EndSearch.
void CCombinationListPage::ListAll() {
    m_pList->setUpdatesEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_pStatus->setText(QStringLiteral("   Please Wait  ..."));
    if (m_bSpread) {
        SpdContractCriteria key{};
        SetFieldText(key.instrument, "ALL");
        std::vector<SpdContractRecord> records;
        if (gLocalDB) gLocalDB->ReadAllSpdContracts(key, records);
        for (const SpdContractRecord& r : records)
            AddRow(r.leg1Token, r.leg2Token,
                   {FieldString(r.leg1Instrument), FieldString(r.leg1Symbol),
                    FieldString(r.leg2Symbol), CombinationListsExpiryText(r.leg1Expiry),
                    CombinationListsExpiryText(r.leg2Expiry)});
    } else {
        CrossCurrCriteria key{};
        SetFieldText(key.instrument, "ALL");
        std::vector<CrossCurrContractRecord> records;
        if (gLocalDB) gLocalDB->ReadAllCrossCurrContracts(key, records);
        for (const CrossCurrContractRecord& r : records)
            AddRow(r.leg1Token, r.leg2Token,
                   {FieldString(r.instrument), FieldString(r.combinationSymbol),
                    CombinationListsExpiryText(r.leg1Expiry),
                    CombinationListsExpiryText(r.leg2Expiry)});
    }
    EndSearch(false);
}

// Common end of both searches. `byKey` matters only when nothing was found: a keyed search then
// disables all three list buttons.
void CCombinationListPage::EndSearch(bool byKey) {
    m_pList->setUpdatesEnabled(true);
    m_pList->viewport()->update();
    const int rows = m_pList->topLevelItemCount();
    // NoUpdate makes the first row current for the keyboard without selecting it, so Set to MW
    // stays disabled until the user picks a row.
    if (rows > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    m_pList->setFocus();
    // Qt stacks override cursors, so this must match the single setOverrideCursor of the search
    // that called.
    QGuiApplication::restoreOverrideCursor();
    m_pStatus->clear();
    if (rows == 0) {
        // Listing all leaves the buttons as the search set them.
        if (byKey)
            for (int id : {int(IdSelectAll), int(IdSetToMW), int(IdClearAll)})
                win::EnableWindow(win::GetDlgItem(this, id), false);
        m_pStatus->setText(QStringLiteral("No records found."));
        return;
    }
    win::EnableWindow(win::GetDlgItem(this, IdSelectAll), true);
    m_pStatus->setText(QString::asprintf("%ld records found.", long(rows)));
}

// Set to MW follows the selection both ways, while Clear All is only ever switched on here; a new
// search switches it off.
void CCombinationListPage::OnListSelection() {
    const bool any = !m_pList->selectedItems().isEmpty();
    win::EnableWindow(win::GetDlgItem(this, IdSetToMW), any);
    if (any) win::EnableWindow(win::GetDlgItem(this, IdClearAll), true);
}

void CCombinationListPage::OnSelectAll() {
    m_pList->setFocus();
    m_pList->selectAll();
    for (int id : {int(IdSetToMW), int(IdClearAll)})
        win::EnableWindow(win::GetDlgItem(this, id), true);
}

void CCombinationListPage::OnClearAll() {
    m_pList->clearSelection();
    win::EnableWindow(win::GetDlgItem(this, IdSetToMW), false);
}

// Collects the selected rows into one list and posts it to the visible market watch. Without such
// a window it returns with no message.
void CCombinationListPage::OnSetToMarketWatch() {
    // m_bSpread is tested first because the match boxes are created only for the spread form.
    if (m_bSpread && !m_pMatch[0]->isChecked() && !m_pMatch[1]->isChecked() &&
        !m_pMatch[2]->isChecked()) {
        win::MessageBox(0, StringTable::LoadString(IDS_SELECT_MATCH_TYPE),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
        return;
    }
    const CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch();
    if (!watch) return;
    auto list = std::make_unique<MarketWatchAddList>();
    list->source = this;
    // Walking the rows from the top keeps the entries in list order, whatever order they were
    // selected in. With rows A and B selected and Normal and Price Variation checked, the list is
    // A 1, A 3, B 1, B 3.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_pList->topLevelItem(i);
        if (!row->isSelected()) continue;
        const int32_t first = row->data(0, kFirstRole).toInt();
        const int32_t second = row->data(0, kSecondRole).toInt();
        // A currency combination has no match type, so each row gives a single entry with 0.
        if (!m_bSpread) {
            list->items.push_back({first, second, 0});
            continue;
        }
        // One entry for each match type checked, in the order NOR, DIR, PVR.
        for (int type = 1; type <= 3; ++type)
            if (m_pMatch[type - 1]->isChecked()) list->items.push_back({first, second, type});
    }
    // Select All enables the button even over an empty list, so a click can arrive with no row
    // selected; nothing is posted then.
    if (list->items.empty()) return;
    const win::UINT message = m_bSpread ? Msg::AddSpreadRows : Msg::AddCrossCurrencyRows;
    // Once posted the list is the market watch's; a refused post leaves it ours.
    if (win::PostMessage(watch->GetSafeHwnd(), message, 0,
                         reinterpret_cast<win::LPARAM>(list.get())))
        list.release();
}

// The two derived pages differ only in the flag they pass, which selects the form, the queries and
// the message posted.
CSpreadCombinationList::CSpreadCombinationList(QWidget* parent)
    : CCombinationListPage(true, parent) {}

CCrossCurrencyList::CCrossCurrencyList(QWidget* parent) : CCombinationListPage(false, parent) {}
