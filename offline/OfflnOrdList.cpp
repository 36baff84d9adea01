/*
 * Shows offline orders in a list, keeps the rows in step with an order file engine, and sends the
 * selected orders to the host one at a time. Each row carries its engine line index, by which
 * modify, delete and send find the record. OnSend saves the result file, gathers the selected rows
 * and posts the first step; SendStep sends one line, and the host's reply or a timer leads to the
 * next step. The page's own flag says that a run is on, while clearing the global flag asks it to
 * stop. A list holds either normal or spread orders, and changing the kind empties list and
 * engine.
 */
#include "offline/OfflnOrdList.h"

#include "offline/OfflnOrd.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageBoxTypes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

using namespace offline;

namespace {

constexpr char kFilter[] = "Offline Order Files (*.txt)";
constexpr char kBasketFile[] = "basket.txt";
constexpr char kSpdBasketFile[] = "spdbasket.txt";
// OnSend saves the orders under one of these two names before a run, apart from the basket files
// offered for loading and saving.
constexpr char kResultFile[] = "offlnres.txt";
constexpr char kSpdResultFile[] = "spdofflnres.txt";
// The transaction code that OnHostMessage accepts from one market only.
constexpr int16_t kOfflnOrdListSpreadAck = 2101;

// A heading, its least width and its alignment; SetColumns widens a column whose heading needs
// more room.
struct ColumnSpec {
    const char* text;
    int width;
    bool right;
};
// The order must match the texts built in AddRow, which right-aligns 7 and 8, the quantity and
// price. The remarks must stay last, because RemarkColumn finds them by position.
constexpr ColumnSpec kNormalColumns[] = {
    {"Buy/Sell", 35, false}, {"Instrument", 60, false},  {"Symbol1", 70, false}, {"Ser", 30, false},
    {"Expiry", 75, false},   {"Strike", 55, false},      {"Opt ", 30, false},    {"Qty", 50, true},
    {"Price", 70, true},     {"Account No.", 30, false}, {"Remarks", 150, false}};
// Goes by position with the texts in AddSpdRow, which right-aligns 6 and 7, and likewise keeps the
// remark last.
constexpr ColumnSpec kSpreadColumns[] = {{"BSP/SSP", 40, false},     {"Instrument", 60, false},
                                         {"Symbol1", 70, false},     {"Symbol2", 70, false},
                                         {"ExpiryDate1", 75, false}, {"ExpiryDate2", 75, false},
                                         {"Qty", 55, true},          {"Price Diff", 70, true},
                                         {"Account No", 30, false},  {"Remark", 150, false}};
// The role under which column 0 of a row holds the engine's line index.
constexpr int kItemData = Qt::UserRole;

// The run's results and the load's marks go to the last column of either list kind.
int RemarkColumn(const QTreeWidget* list) {
    // Gives 10 for the eleven normal columns and 9 for the ten spread columns.
    return list->columnCount() - 1;
}

QString OfflnOrdListLatin(const QByteArray& text) {
    return QString::fromLatin1(text);
}

QString DefaultChooseFile(bool save, const QString& start) {
    // Cancelling the dialog gives an empty string, which the callers take as nothing chosen.
    const QString native = zfs::NativePath(start);
    return save ? QFileDialog::getSaveFileName(nullptr, {}, native, QLatin1String(kFilter))
                : QFileDialog::getOpenFileName(nullptr, {}, native, QLatin1String(kFilter));
}

// A modified spread entry that would store what was there: the flags, leg 1's quantity and both
// expiries exactly, the texts without regard to case.
bool SameSpreadEntry(const SpreadDetailsRecord& a, const SpreadDetailsRecord& b) {
    const auto same = [](QByteArrayView x, QByteArrayView y) {
        return x.compare(y, Qt::CaseInsensitive) == 0;
    };
    // The price is compared as text, so the same amount written in another way counts as a
    // modification.
    return a.kind == b.kind && a.noCheck == b.noCheck && a.allOrNone == b.allOrNone &&
           a.carriedWord == b.carriedWord && a.proClient == b.proClient && a.col == b.col &&
           a.legs[0].remaining == b.legs[0].remaining && a.legs[0].expiry == b.legs[0].expiry &&
           a.legs[1].expiry == b.legs[1].expiry &&
           same(FieldText(a.legs[0].instrument), FieldText(b.legs[0].instrument)) &&
           same(FieldText(a.legs[0].symbol), FieldText(b.legs[0].symbol)) &&
           same(FieldText(a.legs[1].symbol), FieldText(b.legs[1].symbol)) &&
           same(FieldText(a.legs[0].price), FieldText(b.legs[0].price)) &&
           same(FieldText(a.account), FieldText(b.account)) &&
           same(FieldText(a.participant), FieldText(b.participant)) &&
           same(FieldText(a.remarks), FieldText(b.remarks));
}

} // namespace

// The file chooser can be replaced through this. The first argument is true for saving, the second
// is the path to start from, and an empty result means cancelled.
std::function<QString(bool, const QString&)> COfflnOrdList::s_fnChooseFile = DefaultChooseFile;

COfflnOrdList::COfflnOrdList(COfflnOrd* sheet)
    : CPropertyPage(kTemplateId, QStringLiteral("Offline Order Entry")), m_pSheet(sheet) {
    setObjectName(QStringLiteral("COfflnOrdList"));
    Build();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    // The window of kind 26 is where the order launcher hands a contract over; the sheet gives
    // it to the edit page shown.
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) {
        if (m_pSheet) return m_pSheet->OnPresetRecord(w, l);
        // With no sheet to pass it to, the block still has to be given back here.
        gHandler.FreeMessageBuffer(static_cast<intptr_t>(l), CGlobalHandler::PoolBlock);
        return win::LRESULT{0};
    });
    // A send step arrives as a posted command rather than a direct call, so the event loop runs
    // between two orders and a click on Stop can get in.
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        if (int(w) == kSendStep) SendStep();
        return win::LRESULT{0};
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM w, win::LPARAM) {
        OnTimer(int(w));
        return win::LRESULT{0};
    });
}

COfflnOrdList::~COfflnOrdList() {
    // If the page goes in the middle of a run, the engine is told to stop and the timers are
    // killed.
    if (m_bSending) StopSending();
}

void COfflnOrdList::Build() {
    // Enters a control under its id and gives it the matching object name. The rest of the class
    // looks controls up in the map, and the sheet finds the send button by its name.
    auto named = [this](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        m_Controls[id] = w;
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* kinds = new QGroupBox(QStringLiteral("Order Type"));
    auto* kindBox = new QHBoxLayout(kinds);
    for (const auto& [id, text, kind] : {std::tuple{ctl::kNormal, "Normal", kNormalList},
                                         std::tuple{ctl::kSpread, "Spread", kSpreadList}}) {
        auto* radio = new QRadioButton(QLatin1String(text));
        named(radio, id);
        kindBox->addWidget(radio);
        // The init-capture copies the kind, since the loop's binding is gone by the time the click
        // comes.
        connect(radio, &QRadioButton::clicked, this, [this, kind = kind] { OnListKind(kind); });
    }
    top->addWidget(kinds);
    auto* conversion = new QGroupBox(QStringLiteral("Offline File Conversion"));
    auto* convBox = new QHBoxLayout(conversion);
    convBox->addWidget(named(new QLineEdit, ctl::kConvertFile));
    auto* browse = new QPushButton(QStringLiteral("..."));
    convBox->addWidget(named(browse, ctl::kBrowse));
    auto* generate = new QPushButton(QStringLiteral("&Generate File"));
    convBox->addWidget(named(generate, ctl::kGenerate));
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(generate, &QPushButton::clicked, this, [this] { OnGenerate(); });
    top->addWidget(conversion, 1);
    layout->addLayout(top);

    // The hidden market segment radios.
    auto* segment = new QWidget;
    auto* segBox = new QHBoxLayout(segment);
    segBox->addWidget(new QLabel(QStringLiteral("Select Market Segment:")));
    for (const auto& [id, text, market] : {std::tuple{ctl::kCM, "&CM", int(kMarketCM)},
                                           std::tuple{ctl::kFO, "&F&&O", int(kMarketCD)}}) {
        auto* radio = new QRadioButton(QLatin1String(text));
        named(radio, id);
        segBox->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this,
                [this, market = market] { OnSegment(market); });
    }
    // Though hidden, these radios must exist: OnInitDialog checks one of them, and the run turns
    // them off and on.
    segment->hide();
    layout->addWidget(segment);

    layout->addWidget(new QLabel(QStringLiteral("Offline Order List:")));
    m_pList = new QTreeWidget;
    named(m_pList, ctl::kList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_pList, &QTreeWidget::itemClicked, this, [this] { OnListClicked(); });
    // The list stays enabled during a run, so the double click has to be held back here; the
    // Modify button is disabled by EnterSending.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!m_bSending) OnModify();
    });
    layout->addWidget(m_pList, 1);

    auto* buttons = new QHBoxLayout;
    // Exit has no member of its own in this table and is connected after the loop.
    const std::tuple<int, const char*, void (COfflnOrdList::*)()> kButtons[] = {
        {ctl::kLoad, "&Load", &COfflnOrdList::OnLoad},
        {ctl::kAdd, "&Add", &COfflnOrdList::OnAdd},
        {ctl::kModify, "&Modify", &COfflnOrdList::OnModify},
        {ctl::kDelete, "&Delete", &COfflnOrdList::OnDelete},
        {ctl::kSave, "Sa&ve", &COfflnOrdList::OnSave},
        {ctl::kSelectAll, "S&elect All", &COfflnOrdList::OnSelectAll},
        {ctl::kSend, "&Send", &COfflnOrdList::OnSend},
        {ctl::kExit, "E&xit", nullptr}};
    for (const auto& [id, text, handler] : kButtons) {
        auto* button = new QPushButton(QLatin1String(text));
        // In a dialog, an auto-default button takes over Enter when it gets the focus. Turning
        // that off leaves Enter to the sheet's store button.
        button->setAutoDefault(false);
        named(button, id);
        buttons->addWidget(button);
        if (handler)
            connect(button, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
    }
    connect(Button(ctl::kExit), &QPushButton::clicked, this, [this] {
        gApp.m_bOfflineSheetSending = 0;
        if (m_pSheet) m_pSheet->CloseSheet();
    });
    layout->addLayout(buttons);

    auto* lines = new QGridLayout;
    m_pMessage = new QLabel;
    m_pExplanation = new QLabel;
    m_pProgress = new QProgressBar;
    m_pPercent = new QLabel(QStringLiteral("100 %"));
    named(m_pMessage, ctl::kMessage);
    named(m_pExplanation, ctl::kExplanation);
    named(m_pProgress, ctl::kProgress);
    named(m_pPercent, ctl::kPercent);
    m_pProgress->setTextVisible(false);
    lines->addWidget(m_pMessage, 0, 0);
    lines->addWidget(m_pProgress, 0, 1);
    lines->addWidget(m_pPercent, 0, 2);
    lines->addWidget(m_pExplanation, 1, 0, 1, 3);
    lines->setColumnStretch(0, 1);
    layout->addLayout(lines);
}

// Returns null for an id that was not entered and for a control that is not a push button.
QPushButton* COfflnOrdList::Button(int id) const {
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? nullptr : qobject_cast<QPushButton*>(it->second);
}

QString COfflnOrdList::Message() const {
    return m_pMessage->text();
}
QString COfflnOrdList::Explanation() const {
    return m_pExplanation->text();
}
void COfflnOrdList::SetMessage(const QString& text) {
    m_pMessage->setText(text);
}
void COfflnOrdList::SetExplanation(const QString& text) {
    m_pExplanation->setText(text);
}
void COfflnOrdList::ClearLines() {
    SetMessage({});
    SetExplanation({});
}

void COfflnOrdList::OnInitDialog() {
    m_nListKind = kNormalList;
    const bool cd = gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1;
    if (cd) {
        static_cast<QRadioButton*>(m_Controls[ctl::kNormal])->setChecked(true);
        m_Controls[ctl::kNormal]->setFocus();
    } else {
        m_Controls[ctl::kFO]->setEnabled(false);
    }
    m_Controls[ctl::kCM]->setEnabled(gApp.m_Sessions[kMarketCM].m_bLoggedOn == 1);
    // Whatever other market is current, the index falls back to the currency-derivatives one, so
    // it is one of the two the radios offer.
    m_nMarketIndex = gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
    static_cast<QRadioButton*>(m_Controls[m_nMarketIndex == kMarketCM ? ctl::kCM : ctl::kFO])
        ->setChecked(true);
    // The button handlers use the engine without testing it, so it must exist before the page can
    // be used.
    NewEngine();
    SetColumns(false);
    // The list starts empty; EnableListButtons turns these on once there are rows.
    for (const int id : {ctl::kDelete, ctl::kSave, ctl::kSend})
        m_Controls[id]->setEnabled(false);
    m_pProgress->hide();
    m_pPercent->hide();
}

// The old engine takes its orders with it, so a caller must also clear the list, or the rows would
// keep indexes into an engine that no longer has those lines.
void COfflnOrdList::NewEngine() {
    m_pEngine = std::make_unique<COfflnOrderFile>();
}

// Builds a path in the currency-derivatives market's user folder, whichever segment is chosen, and
// makes the folder if needed. The result keeps the backslash form; code that opens it converts it
// first.
QString COfflnOrdList::UserFileName(const char* file) const {
    const QString folder = gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder);
    QDir().mkpath(zfs::NativePath(folder));
    return folder + QLatin1Char('\\') + QLatin1String(file);
}

void COfflnOrdList::SetColumns(bool rebuilt) {
    // The rows go along with the old columns, so a caller that changes the kind must empty the
    // engine too.
    m_pList->clear();
    QStringList headers;
    const bool spread = m_nListKind == kSpreadList;
    const std::span<const ColumnSpec> columns = spread
                                                    ? std::span<const ColumnSpec>(kSpreadColumns)
                                                    : std::span<const ColumnSpec>(kNormalColumns);
    for (const ColumnSpec& c : columns)
        headers << QLatin1String(c.text);
    if (!spread && rebuilt) headers[2] = QStringLiteral("Symbol");
    m_pList->setColumnCount(int(headers.size()));
    m_pList->setHeaderLabels(headers);
    for (int i = 0; i < int(columns.size()); ++i) {
        // Each column at least as wide as its heading.
        m_pList->setColumnWidth(
            i, std::max(columns[std::size_t(i)].width, m_pList->header()->sectionSizeHint(i)));
        m_pList->headerItem()->setTextAlignment(i, columns[std::size_t(i)].right ? Qt::AlignRight
                                                                                 : Qt::AlignLeft);
    }
}

// A value of -1 for at appends a row; otherwise at must be an existing row, whose item is filled
// again in place and so keeps its position and selection.
void COfflnOrdList::AddRow(const OfflineOrderRow& row, int at) {
    // Normal orders use side 1 for buy and 2 for sell, while spread rows use 0 and 1. A side
    // outside these leaves the cell blank. The fourth text is empty, so the "Ser" column shows
    // nothing.
    const QStringList texts{row.side == 1   ? QStringLiteral("BUY")
                            : row.side == 2 ? QStringLiteral("SELL")
                                            : QString(),
                            OfflnOrdListLatin(row.instrument),
                            OfflnOrdListLatin(row.symbol),
                            QString(),
                            OfflnOrdListLatin(row.expiry),
                            OfflnOrdListLatin(row.strike),
                            OfflnOrdListLatin(row.optionType),
                            OfflnOrdListLatin(row.quantity),
                            OfflnOrdListLatin(row.price),
                            OfflnOrdListLatin(row.account),
                            OfflnOrdListLatin(row.remarks)};
    QTreeWidgetItem* item = at >= 0 ? m_pList->topLevelItem(at) : new QTreeWidgetItem;
    for (int i = 0; i < int(texts.size()); ++i) {
        item->setText(i, texts[i]);
        if (i == 7 || i == 8) item->setTextAlignment(i, Qt::AlignRight);
    }
    // Written on overwriting as well, so the row follows whatever line index the engine returned.
    item->setData(0, kItemData, row.index);
    if (at < 0) m_pList->addTopLevelItem(item);
}

// The parameter at works as in AddRow: -1 appends, and a row number overwrites that row.
void COfflnOrdList::AddSpdRow(const SpdOfflineOrderRow& row, int at) {
    QString remark = OfflnOrdListLatin(row.status);
    // The remark is reduced before it is shown, and OnLoad counts a row as faulty when something
    // is left in it.
    gHandler.KeepDigits(remark);
    const QStringList texts{row.side == 0   ? QStringLiteral("BSP")
                            : row.side == 1 ? QStringLiteral("SSP")
                                            : QString(),
                            OfflnOrdListLatin(row.instrument),
                            OfflnOrdListLatin(row.symbol1),
                            OfflnOrdListLatin(row.symbol2),
                            OfflnOrdListLatin(row.expiry1),
                            OfflnOrdListLatin(row.expiry2),
                            OfflnOrdListLatin(row.quantity),
                            OfflnOrdListLatin(row.priceDiff),
                            OfflnOrdListLatin(row.account),
                            remark};
    QTreeWidgetItem* item = at >= 0 ? m_pList->topLevelItem(at) : new QTreeWidgetItem;
    for (int i = 0; i < int(texts.size()); ++i)
        item->setText(i, texts[i]);
    item->setTextAlignment(6, Qt::AlignRight);
    item->setTextAlignment(7, Qt::AlignRight);
    item->setData(0, kItemData, row.index);
    if (at < 0) m_pList->addTopLevelItem(item);
}

void COfflnOrdList::EnableListButtons() {
    // Goes by the number of rows alone. Whether a row is selected is tested by the delete and send
    // handlers when they run.
    const bool any = m_pList->topLevelItemCount() > 0;
    for (const int id : {ctl::kDelete, ctl::kSave, ctl::kSend})
        m_Controls[id]->setEnabled(any);
}

// --- list maintenance ---

void COfflnOrdList::OnLoad() {
    ClearLines();
    const QString name =
        zfs::UserPath(s_fnChooseFile(false, UserFileName(Spread() ? kSpdBasketFile : kBasketFile)));
    // Leaving here on a cancelled dialog keeps the list and the engine's orders as they were.
    if (name.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetMessage(QStringLiteral("Loading order file."));
    // Rows and engine lines are emptied together, because the row indexes refer to the engine.
    m_pList->clear();
    int result = 0;
    int errors = 0;
    // Holds back repainting while the rows are added one by one.
    m_pList->setUpdatesEnabled(false);
    if (Spread()) {
        m_pEngine->RemoveAllSpd();
        std::vector<SpdOfflineOrderRow> rows;
        result = m_pEngine->LoadSpdFile(name, rows);
        for (const SpdOfflineOrderRow& row : rows) {
            AddSpdRow(row);
            // The row just appended is the last one, and a remark in it adds one to the errors.
            // Three rows of which one is marked give "3 order(s) loaded, Error in 1 order(s)".
            errors += !m_pList->topLevelItem(m_pList->topLevelItemCount() - 1)
                           ->text(RemarkColumn(m_pList))
                           .isEmpty();
        }
    } else {
        m_pEngine->RemoveAll();
        std::vector<OfflineOrderRow> rows;
        result = m_pEngine->LoadFile(name, rows);
        for (const OfflineOrderRow& row : rows)
            AddRow(row);
    }
    m_pList->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    EnableListButtons();
    // Selects the whole file, so that Send can follow at once without picking rows.
    if (m_pList->topLevelItemCount() > 0) OnSelectAll();
    const int count = m_pList->topLevelItemCount();
    // Results 0 and 3 report how many orders were loaded; with 3 only the writing of the marks
    // back to the file failed. A value outside 0 to 3 is reported as invalid order limits.
    switch (result) {
    case 0:
        SetMessage(
            Spread()
                ? QStringLiteral("%1 order(s) loaded, Error in %2 order(s)").arg(count).arg(errors)
                : QStringLiteral("%1 order(s) loaded").arg(count));
        break;
    case 1:
        SetMessage(QStringLiteral("Error: Order file cannot be opened"));
        break;
    case 2:
        SetMessage(QStringLiteral("Error: Invalid file detected"));
        break;
    case 3:
        SetMessage(QStringLiteral("%1 order(s) loaded, Error in %2 order(s). Error: the marks "
                                  "could not be written to the order file")
                       .arg(count)
                       .arg(errors));
        break;
    default:
        SetMessage(QStringLiteral("Error: Invalid order limits detected"));
        break;
    }
    SetExplanation({});
}

// Opens the edit page for the list's kind with a blank record. The row number -1 makes the stored
// entry a new row.
void COfflnOrdList::OnAdd() {
    ClearLines();
    if (!m_pSheet) return;
    if (Spread())
        m_pSheet->ShowSpdEditPage(SpreadDetailsRecord{}, -1);
    else
        m_pSheet->ShowEditPage(OrderEntryRecord{}, -1, m_nMarketIndex);
}

void COfflnOrdList::OnModify() {
    // While the mark is set, the store methods compare the edited entry with the copy saved below
    // and refuse one that has not changed.
    m_nModifyMark = 1;
    ClearLines();
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    QTreeWidgetItem* first = nullptr;
    // Scans from the top, so with several rows selected the topmost one is edited.
    for (int i = 0; i < m_pList->topLevelItemCount() && !first; ++i)
        if (m_pList->topLevelItem(i)->isSelected()) first = m_pList->topLevelItem(i);
    SpreadDetailsRecord spread{};
    if (first && Spread() && m_pEngine->GetSpdEntry(first->data(0, kItemData).toInt(), &spread)) {
        // Kept as it was before editing, for SameSpreadEntry to compare with when the entry comes
        // back.
        m_SavedSpdEntry = spread;
        if (m_pSheet) m_pSheet->ShowSpdEditPage(spread, m_pList->indexOfTopLevelItem(first));
        return;
    }
    OrderEntryRecord entry{};
    if (first && !Spread() && m_pEngine->GetEntry(first->data(0, kItemData).toInt(), &entry)) {
        m_SavedEntry = entry;
        if (m_pSheet)
            m_pSheet->ShowEditPage(entry, m_pList->indexOfTopLevelItem(first), m_nMarketIndex);
        return;
    }
    // Also reached when a row is selected but the engine gives no entry for it. The mark is taken
    // back, as no edit has begun.
    SetMessage(QStringLiteral("No Order Selected."));
    m_nModifyMark = 0;
    QThread::msleep(500);
    SetMessage({});
}

void COfflnOrdList::StoreOrderEntry(OrderEntryRecord entry, int item) {
    // Compares the records byte for byte, so a change of case alone counts as a modification here,
    // unlike in a spread entry.
    if (m_nModifyMark && std::memcmp(&entry, &m_SavedEntry, sizeof entry) == 0) {
        SetMessage(QStringLiteral("No Modifications Done"));
        return;
    }
    QTreeWidgetItem* existing = item >= 0 ? m_pList->topLevelItem(item) : nullptr;
    // The parameter item is a row number, and line is the engine index stored in that row. With no
    // existing row, -1 asks the engine for a new line.
    const int line = existing ? existing->data(0, kItemData).toInt() : -1;
    const OfflineOrderRow row = m_pEngine->StoreEntry(entry, line);
    AddRow(row, existing ? item : -1);
    SetMessage(existing ? QStringLiteral("Order modified") : QStringLiteral("Order added"));
    EnableListButtons();
    m_nModifyMark = 0;
}

void COfflnOrdList::StoreSpreadEntry(SpreadDetailsRecord entry, int item) {
    if (m_nModifyMark && SameSpreadEntry(entry, m_SavedSpdEntry)) {
        SetMessage(QStringLiteral("No Modifications Done"));
        return;
    }
    QTreeWidgetItem* existing = item >= 0 ? m_pList->topLevelItem(item) : nullptr;
    const int line = existing ? existing->data(0, kItemData).toInt() : -1;
    // The engine stores first, and the row it returns fills the list, so what is shown is what was
    // stored.
    AddSpdRow(m_pEngine->StoreSpdEntry(entry, line), existing ? item : -1);
    SetMessage(existing ? QStringLiteral("Order modified") : QStringLiteral("Order added"));
    EnableListButtons();
    m_nModifyMark = 0;
}

// Deletes one order per click, the topmost selected row, even when several are selected.
void COfflnOrdList::OnDelete() {
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < m_pList->topLevelItemCount() && !first; ++i)
        if (m_pList->topLevelItem(i)->isSelected()) first = m_pList->topLevelItem(i);
    if (!first) {
        SetMessage(QStringLiteral("No orders selected."));
        return;
    }
    // Read before the item is deleted, because the renumbering below still needs it.
    const int line = first->data(0, kItemData).toInt();
    if (Spread())
        m_pEngine->DeleteSpdRecord(line);
    else
        m_pEngine->DeleteRecord(line);
    // Deleting a tree item also takes it out of the list.
    delete first;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_pList->topLevelItem(i);
        const int index = item->data(0, kItemData).toInt();
        if (index > line) item->setData(0, kItemData, index - 1);
    }
    SetMessage(QStringLiteral("Order deleted"));
    SetExplanation({});
    EnableListButtons();
}

// Saves all the orders the engine holds, whatever is selected. A result of 0 means the file was
// written, and cancelling only clears the lines.
void COfflnOrdList::OnSave() {
    const QString name =
        zfs::UserPath(s_fnChooseFile(true, UserFileName(Spread() ? kSpdBasketFile : kBasketFile)));
    if (name.isEmpty()) {
        SetMessage({});
    } else if (Spread()) {
        SetMessage(m_pEngine->SaveSpdFile(name) == 0
                       ? QStringLiteral("Spread order file saved")
                       : QStringLiteral("Error: Spread order file not saved"));
    } else {
        SetMessage(m_pEngine->SaveFile(name) == 0 ? QStringLiteral("Order file saved")
                                                  : QStringLiteral("Error: Order file not saved"));
    }
    SetExplanation({});
}

void COfflnOrdList::OnSelectAll() {
    m_pList->selectAll();
    m_pList->setFocus();
}

void COfflnOrdList::OnListKind(int kind) {
    // A radio button also emits clicked when it is already checked. Without this test such a click
    // would empty the list.
    if (kind == m_nListKind) return;
    // Changing the kind needs a logon to the currency-derivatives market. The click has already
    // moved the radio, so it is set back; setChecked emits no clicked signal and does not lead
    // here again.
    if (gApp.m_Sessions[kMarketCD].m_bLoggedOn != 1) {
        // The kind shown stays.
        static_cast<QRadioButton*>(
            m_Controls[m_nListKind == kNormalList ? ctl::kNormal : ctl::kSpread])
            ->setChecked(true);
        return;
    }
    m_pList->clear();
    // Both sets of orders are dropped, so nothing of the old kind remains behind the new columns.
    m_pEngine->RemoveAll();
    m_pEngine->RemoveAllSpd();
    m_nListKind = kind;
    SetColumns(true);
    // File conversion belongs to normal orders, so its controls are off for spreads.
    for (const int id : {ctl::kConvertFile, ctl::kBrowse, ctl::kGenerate})
        m_Controls[id]->setEnabled(kind == kNormalList);
    for (const int id : {ctl::kDelete, ctl::kSave, ctl::kSend})
        m_Controls[id]->setEnabled(false);
    m_pProgress->hide();
    m_pPercent->hide();
    static_cast<QLineEdit*>(m_Controls[ctl::kConvertFile])->setText(QStringLiteral(" "));
    ClearLines();
}

void COfflnOrdList::OnSegment(int market) {
    // Either segment leaves the page a working engine.
    m_nMarketIndex = market;
    NewEngine();
    m_pList->clear();
    for (const int id : {ctl::kDelete, ctl::kSave, ctl::kSend})
        m_Controls[id]->setEnabled(false);
    ClearLines();
}

void COfflnOrdList::OnBrowse() {
    const QString name = s_fnChooseFile(false, UserFileName(kBasketFile));
    // Cancelling keeps the name already in the field.
    if (name.isEmpty())
        SetMessage({});
    else
        static_cast<QLineEdit*>(m_Controls[ctl::kConvertFile])->setText(name);
}

void COfflnOrdList::OnGenerate() {
    // The field names a file of this machine, chosen or typed.
    const QString name =
        zfs::UserPath(static_cast<QLineEdit*>(m_Controls[ctl::kConvertFile])->text());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetMessage(QStringLiteral("Loading order file."));
    m_pList->clear();
    m_pEngine->RemoveAll();
    int count = 0;
    const int result = m_pEngine->ConvertFile(name, count);
    QApplication::restoreOverrideCursor();
    // The list was cleared above and the conversion adds no rows to it, so this turns delete, save
    // and send off.
    EnableListButtons();
    SetMessage(result == 0 ? QString() : QStringLiteral("Error: Order file cannot be opened"));
}

void COfflnOrdList::OnListClicked() {
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    // Only a single selected row is explained. A normal list with no failure counted has nothing
    // to explain, whereas a spread row may carry a mark from loading before any run.
    if (selected.size() != 1 || (!Spread() && m_nFailed == 0)) {
        SetExplanation({});
        return;
    }
    const QString remark = selected[0]->text(RemarkColumn(m_pList)).trimmed();
    int digits = 0;
    // Takes the code from the front of the remark, where ErrorRemark puts it: "17 some words" has
    // two leading digits and gives 17. With no leading digit, or a number too long for an int, the
    // conversion gives 0.
    while (digits < remark.size() && remark[digits].isDigit())
        ++digits;
    const int code = remark.left(digits).toInt();
    SetExplanation(Spread() ? COfflnOrderFile::GetSpdErrorText(code)
                            : COfflnOrderFile::GetErrorText(code));
}

// --- the run ---

void COfflnOrdList::EnterSending() {
    // This flag makes the next click on the send button a stop request and lets steps, timers and
    // replies act.
    m_bSending = true;
    // The send list holds row numbers, so loading, adding and deleting must wait: a removed row
    // would shift those after it.
    for (const int id : {ctl::kCM, ctl::kFO, ctl::kLoad, ctl::kAdd, ctl::kModify, ctl::kSelectAll,
                         ctl::kDelete, ctl::kSave, ctl::kExit})
        m_Controls[id]->setEnabled(false);
    m_pProgress->show();
    m_pPercent->show();
    m_pPercent->setText({});
    Button(ctl::kSend)->setText(QStringLiteral("&Stop"));
    // This one button stays usable, since it is the way to stop the run.
    Button(ctl::kSend)->setEnabled(true);
    SetExplanation({});
}

// Restores the page only. Stopping the engine and clearing the global flag are left to the
// callers.
void COfflnOrdList::LeaveSending() {
    m_bSending = false;
    // Both timers go, whichever was running, so that neither fires for a run that has ended.
    win::KillTimer(GetSafeHwnd(), kPacingTimer);
    win::KillTimer(GetSafeHwnd(), kAckTimer);
    // The segment radios come back according to the logons as they are now, which may have changed
    // during the run.
    m_Controls[ctl::kCM]->setEnabled(gApp.m_Sessions[kMarketCM].m_bLoggedOn == 1);
    m_Controls[ctl::kFO]->setEnabled(gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1);
    for (const int id : {ctl::kList, ctl::kLoad, ctl::kAdd, ctl::kModify, ctl::kSelectAll,
                         ctl::kDelete, ctl::kSave, ctl::kExit})
        m_Controls[id]->setEnabled(true);
    Button(ctl::kSend)->setText(QStringLiteral("&Send"));
    m_pProgress->hide();
    m_pPercent->hide();
}

void COfflnOrdList::OnSend() {
    if (m_bSending) {
        // This only asks for the stop. The next SendStep sees the cleared flag and ends the run,
        // so an order already sent first gets its reply or its time-out.
        gApp.m_bOfflineSheetSending = 0;
        SetMessage(QStringLiteral("Stopping offline order processing..."));
        return;
    }
    // Only the currency-derivatives market has a result file. Any other index leaves the name
    // empty, and the run ends below with "not saved".
    const QString result = m_nMarketIndex == kMarketCD
                               ? UserFileName(Spread() ? kSpdResultFile : kResultFile)
                               : QString();
    // The page enters the run before the checks, so each early return after this has to go through
    // fail, which leaves it again.
    EnterSending();
    auto fail = [this](const char* text) {
        SetMessage(QLatin1String(text));
        LeaveSending();
    };
    if (result.isEmpty() ||
        (Spread() ? m_pEngine->SaveSpdFile(result) : m_pEngine->SaveFile(result)) != 0)
        return fail("Error: Order file not saved");
    if (m_pList->topLevelItemCount() == 0) return fail("Error: No orders to send");
    // The rows are gathered once, from top to bottom. The selection cannot serve as the list
    // during the run, because confirmed orders are deselected as it goes on.
    m_SendList.clear();
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->isSelected()) m_SendList.push_back(i);
    if (m_SendList.empty()) return fail("Error: Please select orders to send");
    m_nSendPos = m_nSent = m_nFailed = 0;
    // No order has gone out yet; SetRemark ignores the row number -1.
    m_nLastSentItem = -1;
    SetMessage(QStringLiteral("Receiving order delay time"));
    if (!m_pEngine->RequestOfflineDelay()) return fail("Error: Cannot retrieve offline delay time");
    if ((Spread() ? m_pEngine->StartSpdSending() : m_pEngine->StartSending()) != send::kReady) {
        // The host was told of a start: it hears of the end too.
        m_pEngine->StopSending();
        return fail("Error: Cannot initiate offline order entry");
    }
    m_pProgress->setRange(0, int(m_SendList.size()));
    m_pProgress->setValue(0);
    // Set before the first step is posted, because SendStep takes a cleared flag as a request to
    // stop.
    gApp.m_bOfflineSheetSending = 1;
    win::PostMessage(GetSafeHwnd(), win::WM_COMMAND, kSendStep, 0);
}

void COfflnOrdList::SendStep() {
    // A step posted before the run ended can still arrive afterwards and must do nothing.
    if (!m_bSending) return;
    if (gApp.m_bOfflineSheetSending == 0) {
        m_pEngine->StopSending();
        SetMessage(QStringLiteral("Offline order processing stopped."));
        LeaveSending();
        return;
    }
    // This starting value stays when the send list is used up, which leads to the normal end of
    // the run below.
    int result = send::kNoLine;
    int item = -1;
    if (m_nSendPos < int(m_SendList.size())) {
        // The position moves on before the order is sent, so it counts the orders tried, including
        // those refused.
        item = m_SendList[std::size_t(m_nSendPos++)];
        const int line = m_pList->topLevelItem(item)->data(0, kItemData).toInt();
        result = Spread() ? m_pEngine->SendNextSpd(line) : m_pEngine->SendNext(line);
        // Uses the position already moved on, in whole numbers: three orders show 33, 66 and 100.
        m_strPercent = QString::asprintf(" %d %%", m_nSendPos * 100 / int(m_SendList.size()));
    }
    if (result == send::kNoLine) {
        ShowSummary();
        m_pEngine->StopSending();
        gApp.m_bOfflineSheetSending = 0;
        LeaveSending();
        return;
    }
    // A refused order gets no acknowledgement to wait for, so it is counted as failed at once and
    // the next step is only paced.
    if (result == send::kRefused) {
        ++m_nFailed;
        // A spread line its load checks marked keeps its remark.
        if (!Spread() || m_pEngine->OfflineError() != 0)
            SetRemark(item, ErrorRemark());
        // TellUnwritten ends the run and hides the progress bar, so the update below is skipped.
        if (m_pEngine->UnwrittenLine() >= 0) return TellUnwritten(false);
        StartPacing();
    } else {
        SetMessage(QStringLiteral("Waiting for order requested"));
        // The reply and the time-out write their outcome to this row. No next step is posted here,
        // so only one order is awaited at a time.
        m_nLastSentItem = item;
        // The acknowledgement is not awaited for ever.
        win::SetTimer(GetSafeHwnd(), kAckTimer, kAckTimeoutMs);
    }
    m_pProgress->setValue(m_pProgress->value() + 1);
    m_pPercent->setText(m_strPercent);
}

QString COfflnOrdList::ErrorRemark() const {
    // The code, and what it means in words where it has a text.
    const int code = m_pEngine->OfflineError();
    const QString words =
        Spread() ? COfflnOrderFile::GetSpdErrorText(code) : COfflnOrderFile::GetErrorText(code);
    // The code comes first so that OnListClicked can read it back from the remark, as in "17 some
    // words", or "17" alone when it has no text.
    return words.isEmpty() ? QString::number(code) : QStringLiteral("%1 %2").arg(code).arg(words);
}

void COfflnOrdList::SetRemark(int item, const QString& text) {
    // A row number outside the list, such as -1, finds no item and is ignored.
    if (QTreeWidgetItem* it = m_pList->topLevelItem(item)) it->setText(RemarkColumn(m_pList), text);
}

void COfflnOrdList::StartPacing() {
    // The pause between two orders comes from the engine, in milliseconds. With none to wait for,
    // the timer message is posted directly, so both cases reach the next step through OnTimer.
    const int delay = m_pEngine->Delay();
    if (delay > 0)
        win::SetTimer(GetSafeHwnd(), kPacingTimer, win::UINT(delay));
    else
        win::PostMessage(GetSafeHwnd(), win::WM_TIMER, kPacingTimer, 0);
}

void COfflnOrdList::OnTimer(int id) {
    // These timers repeat until killed, so each is ended at its first tick.
    win::KillTimer(GetSafeHwnd(), win::UINT_PTR(id));
    // A timer message may already have been queued when the run ended.
    if (!m_bSending) return;
    if (id == kPacingTimer) {
        win::PostMessage(GetSafeHwnd(), win::WM_COMMAND, kSendStep, 0);
    } else if (id == kAckTimer && m_pEngine->TimeOut()) {
        // The order counts as failed for now. If its answer still comes, TakeLateAcknowledgement
        // corrects the count and the remark.
        ++m_nFailed;
        SetRemark(m_nLastSentItem, ErrorRemark());
        if (m_pEngine->UnwrittenLine() >= 0) return TellUnwritten(false);
        StartPacing();
    }
}

// Takes a host message in a shared block, lets the engine say what it means for the order awaited,
// and records that in the counts and the row. A reply within the run ends by pacing the next step,
// which keeps the run going.
win::LRESULT COfflnOrdList::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
        // The high word of wParam is the length and its low byte the market index: 0x00400003
        // means 64 bytes from market 3.
        const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
        const QByteArrayView message(reinterpret_cast<const char*>(data), length);
        // A spread acknowledgement counts from the currency-derivatives market only.
        const bool taken = length < int(sizeof(MessageHeader)) ||
                           ReadAt<MessageHeader>(data).transCode != kOfflnOrdListSpreadAck ||
                           int(wParam & 0xFF) == kMarketCD;
        // The engine is tested because a message can arrive before OnInitDialog has made one. A
        // message shorter than the header is passed on without reading its code here.
        const int result = m_pEngine && taken ? m_pEngine->OnHostReply(message) : send::kOther;
        if (m_bSending && (result == send::kConfirmed || result == send::kRejected)) {
            // Killed before anything else, so the time-out cannot count an order that has just
            // been answered.
            win::KillTimer(GetSafeHwnd(), kAckTimer);
            if (result == send::kConfirmed) {
                ++m_nSent;
                SetMessage(QStringLiteral("Order requested received."));
                // The order number is a floating-point value; this prints it in full, without
                // decimals or an exponent.
                SetRemark(m_nLastSentItem, QString::asprintf("%.0f", m_pEngine->LastOrderNumber()));
                // Deselecting what was confirmed leaves the failed orders selected, ready for
                // another Send.
                if (QTreeWidgetItem* it = m_pList->topLevelItem(m_nLastSentItem))
                    it->setSelected(false);
            } else {
                ++m_nFailed;
                SetRemark(m_nLastSentItem, ErrorRemark());
            }
            if (m_pEngine->UnwrittenLine() >= 0)
                TellUnwritten(result == send::kConfirmed);
            else
                StartPacing();
        } else if (result == send::kLateConfirmed || result == send::kLateRejected) {
            // Late answers are taken whether or not a run is on, since the run may have ended in
            // the meantime.
            TakeLateAcknowledgement(result == send::kLateConfirmed);
        }
    }
    // The block is given back on every path, also when the lock failed or the message was not
    // taken.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 1;
}

void COfflnOrdList::TakeLateAcknowledgement(bool confirmed) {
    // The order was counted failed when its wait timed out.
    if (confirmed) {
        // Moves the order from failed to successful: 8 and 2 become 9 and 1. A late rejection
        // leaves the counts alone, as the order is already among the failed.
        ++m_nSent;
        --m_nFailed;
    }
    QTreeWidgetItem* item = nullptr;
    // Looks for the row by its engine line, because the last sent row may already belong to a
    // later order. A negative line matches no row.
    for (int i = 0; i < m_pList->topLevelItemCount() && m_pEngine->LateLine() >= 0; ++i)
        if (m_pList->topLevelItem(i)->data(0, kItemData).toInt() == m_pEngine->LateLine())
            item = m_pList->topLevelItem(i);
    if (item) {
        item->setText(RemarkColumn(m_pList),
                      confirmed ? QString::asprintf("%.0f", m_pEngine->LastOrderNumber())
                                : ErrorRemark());
        if (confirmed) item->setSelected(false);
    }
    // The summary is shown anew only outside a run, where the corrected counts would otherwise go
    // unseen; during a run it would replace the progress message.
    if (m_pEngine->UnwrittenLine() >= 0)
        TellUnwritten(confirmed);
    else if (!m_bSending)
        ShowSummary();
}

// Reports an outcome that did not reach the result file, and ends the run if one is on. The
// argument chooses between naming the order number and naming the error mark.
void COfflnOrdList::TellUnwritten(bool confirmed) {
    const QString outcome =
        confirmed ? QStringLiteral("Order number %1").arg(m_pEngine->LastOrderNumber(), 0, 'f', 0)
                  : QStringLiteral("The mark \"ERR #%1\"").arg(m_pEngine->OfflineError());
    QString text = QStringLiteral("Error: %1 of line %2 could not be written to the result file.")
                       .arg(outcome)
                       .arg(m_pEngine->UnwrittenLine() + 1);
    // Whatever follows would go unrecorded as well. An order still awaited ends its wait here,
    // as at its time-out; its answer, when it comes, still goes over its own line.
    if (m_bSending) {
        if (m_pEngine->TimeOut()) {
            ++m_nFailed;
            SetRemark(m_nLastSentItem, ErrorRemark());
        }
        m_pEngine->StopSending();
        gApp.m_bOfflineSheetSending = 0;
        LeaveSending();
        text += QStringLiteral(" Offline order processing stopped.");
    }
    SetMessage(text);
    // Comes after the run has ended, because a modal box goes on delivering messages, and a timer
    // could otherwise start the next step behind it.
    win::MessageBox(GetSafeHwnd(), text, QLatin1String(kSheetCaption),
                    win::MB_OK | win::MB_ICONSTOP);
}

void COfflnOrdList::ShowSummary() {
    // The first number is the rows tried, not only those accepted: five tried with four confirmed
    // and one refused reads 5, 4 and 1.
    SetMessage(QStringLiteral("%1 Orders Placed : %2 Successful : %3 Failed")
                   .arg(m_nSendPos)
                   .arg(m_nSent)
                   .arg(m_nFailed));
}

// Serves the sheet's cancel and the destructor. The engine may not exist yet, and the controls are
// restored only if a run was on.
void COfflnOrdList::StopSending() {
    if (m_pEngine) m_pEngine->StopSending();
    if (m_bSending) LeaveSending();
}
