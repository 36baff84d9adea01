// The Security List / Portfolio Setup page as a whole and its left half: the contract search,
// the rows it lists, their sort, print and drag, and the hand-over to market watches and order
// windows. The portfolio half is in SecurityListPortfolio.cpp.

#include "quotes/SecurityListPage.h"

#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityListRecords.h"
#include "marketwatch/MarketWatchRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"
#include "shell/WindowKinds.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// The page that last ran OnInitDialog. It is set there rather than in the constructor, and the
// destructor clears it only if it still points at the dying page, so an older page going away
// cannot wipe out a newer one.
CSecurityListPage* CSecurityListPage::s_pOpen = nullptr;

namespace {

// Serves both as the index of the session in gApp.m_Sessions and as the value of m_nMarket that
// OnInitDialog tests before it fills the combos.
constexpr int kCurrencyMarket = 1;
// With kLastFutures this splits the instrument type codes for ContractCriteria: 0 to 200 are
// searched by symbol and series, 201 to 999 by symbol and expiry, and those above 1000 by symbol,
// expiry, strike and option type.
constexpr int kSecurityListPageLastCash = 200;
constexpr int kLastFutures = 1000;
// EmitRows leaves out records with tokens 1 to 1000 and gives those above 1000 a single row.
constexpr int kSecurityListPageLastIndexToken = 1000;
// Limits the name typed into the edit, and is applied again when the searches read the text.
constexpr int kSecurityListPageNameRead = 25;
// An expiry or strike of 0 in a selection selects any.
constexpr int32_t kAny = 0;
constexpr uint32_t kInstrumentFlags =
    ContractFill::All | ContractFill::Futures | ContractFill::Options; // 13
// A row's identity is kept as data on column 0, beside the shown texts: the token here and the
// zero-based market under the next role. AppendRow writes both and KeyOf reads them back, so no
// code has to parse a cell to find the contract.
constexpr int kSecurityListPageTokenRole = Qt::UserRole;
constexpr int kMarketRole = Qt::UserRole + 1;
// Indexed by the zero-based market, which is one less than the market type code of the search:
// code 1 gives index 0.
constexpr char kMarketLetters[3][2] = {"N", "O", "D"};
constexpr char kPleaseWait[] = "   Please Wait  ...";

// A column's heading and its starting width in pixels.
struct ColumnSpec {
    const char* heading;
    int width;
};
// The order is shared by several places: the texts built in EmitRows and OnPortfolioRows, the
// column constants that SortList switches on, and the print widths and headings in PrintList.
// Moving a column here means moving it there too.
constexpr ColumnSpec kListColumns[] = {{"Mkt", 15},  {"Instru", 60}, {"Symbol", 90},
                                       {"Ser", 30},  {"Expiry", 80}, {"Strike", 55},
                                       {"Opt ", 40}, {"Name", 190},  {"Eligibility", 130}};
// These seven columns stand in the same order as the first seven of kListColumns, which lets
// SortList serve both lists with the same column numbers.
constexpr ColumnSpec kPortfolioColumns[] = {{"Mkt", 15}, {"Instru", 60}, {"Symbol", 85},
                                            {"Ser", 30}, {"Expiry", 80}, {"Strike", 55},
                                            {"Opt", 30}};

// Turns the filler that a record holds in a field it does not use, such as "XX" for a series, into
// an empty cell.
QString Shown(const QString& text, const char* none) {
    return text == QLatin1String(none) ? QString() : text;
}

void SetColumns(QTreeWidget* list, std::span<const ColumnSpec> columns) {
    list->setColumnCount(int(columns.size()));
    QStringList headings;
    for (const ColumnSpec& c : columns)
        headings << QString::fromLatin1(c.heading);
    list->setHeaderLabels(headings);
    for (int i = 0; i < int(columns.size()); ++i)
        list->setColumnWidth(i, columns[size_t(i)].width);
}

// Any flag other than '1' and '0' gives an empty cell.
QString EligibilityText(char flag) {
    if (flag == '1') return QStringLiteral("ELIGIBLE");
    if (flag == '0') return QStringLiteral("NOT ELIGIBLE");
    return {};
}

// Whether a record's flag for the market type passes the eligibility code ('2' passes any).
bool Passes(char code, char flag) {
    // A code of 0, which OnSearch leaves when the eligibility text is none of its three choices,
    // equals only a flag that is itself the zero byte.
    return code == '2' || code == flag;
}

} // namespace

// Makes and connects the controls only. The combos are filled, and the page is made known to the
// market watches and the order launcher, when OnInitDialog runs.
CSecurityListPage::CSecurityListPage(QWidget* parent) : CContractSelPage(kIdTemplate, 0, parent) {
    setWindowTitle(QStringLiteral("Security List / Portfolio Setup"));
    BuildTemplate();
    CreateHandle();
    InstallMessages();
}

// Takes back what OnInitDialog handed out, so that nothing keeps a pointer to the dead page: the
// open-page pointer, the launcher's pointer, the market watches' contract source and the window
// slot.
CSecurityListPage::~CSecurityListPage() {
    if (s_pOpen == this) s_pOpen = nullptr;
    if (GetOrderLauncher() && GetOrderLauncher()->m_pSecurityList == this)
        GetOrderLauncher()->m_pSecurityList = nullptr;
    CMarketWatch::SetContractSource(nullptr);
    // A negative slot means the page was never registered, or that registering failed, so there is
    // nothing to give back.
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndSecurityListSheet, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndSecurityListSheet, m_nSlot, true);
    }
    // Override cursors form an application-wide stack, so one still pushed by this page has to be
    // popped here or it would stay after the window is gone.
    if (m_bCursorSaved) QGuiApplication::restoreOverrideCursor();
    // The child controls are deleted by the base class after this body, when the page's own
    // members are already gone. Cutting their connections first keeps a signal sent during their
    // teardown from running a handler on those members.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Builds both halves and connects them. Each control that is looked up later gets its object name
// from its dialog id; the connections below find buttons by that name, so a button left unnamed
// would give connect a null sender.
void CSecurityListPage::BuildTemplate() {
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    const auto button = [&](const char* text, int id, QWidget* parent) {
        auto* b = new QPushButton(QString::fromLatin1(text), parent);
        named(b, id);
        // Switched off so that a focused button does not take over the default role, which belongs
        // to Search.
        b->setAutoDefault(false);
        return b;
    };

    // Left: the contract descriptor and the security/contract list.
    auto* contract = new QGroupBox(QStringLiteral("Contract Descriptor"), this);
    auto* fields = new QGridLayout(contract);
    // Each logical row takes two grid rows, the label above its control: row 1 puts the label in
    // grid row 2 and the control in grid row 3.
    const auto add = [&](int row, int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), contract), row * 2, column);
        fields->addWidget(w, row * 2 + 1, column);
    };
    m_pSecurityName = new QLineEdit(contract);
    named(m_pSecurityName, ContractCtl::SecurityName);
    m_pSecurityName->setMaxLength(kSecurityListPageNameRead);
    add(0, 0, "Security Name", m_pSecurityName);
    m_pEligibility = new QComboBox(contract);
    add(0, 1, "Eligibility", named(m_pEligibility, IdEligibility));
    auto* market = new QComboBox(contract);
    market->setEnabled(false);
    add(0, 2, "Market", named(market, ContractCtl::MarketType));
    add(0, 3, "Instrument", named(new QComboBox(contract), ContractCtl::Instrument));
    // The symbol and expiry edits are not created here but come from accessors; putting them into
    // the layout makes them children of the group box.
    add(1, 0, "Symbol", &SymbolEdit());
    add(1, 1, "Series", named(new QLineEdit(contract), ContractCtl::Series));
    add(1, 2, "Expiry Date", &ExpiryEdit());
    add(1, 3, "Strike Price", named(new QLineEdit(contract), ContractCtl::Strike));
    add(2, 0, "Option Type", named(new QComboBox(contract), ContractCtl::OptionType));
    auto* search = button("&Search", IdSearch, contract);
    search->setDefault(true);
    // Grid row 5 is the control line of logical row 2 (2 * 2 + 1), so the button lines up with the
    // option type and segment combos rather than with their labels.
    fields->addWidget(search, 5, 3);
    m_pSegment = new QComboBox(contract);
    add(2, 1, "Mkt", named(m_pSegment, IdSegment));

    auto* listBox = new QGroupBox(QStringLiteral("Security/ Contract List"), this);
    auto* listLayout = new QVBoxLayout(listBox);
    m_pList = new QTreeWidget(listBox);
    named(m_pList, IdSecurityList);
    SetColumns(m_pList, kListColumns);
    listLayout->addWidget(m_pList, 1);
    auto* listButtons = new QHBoxLayout;
    auto* selectAll = button("Select &All", IdSelectAll, listBox);
    auto* clearAll = button("&Clear All", IdClearAll, listBox);
    auto* toMW = button("Set T&o MW", IdSetToMW, listBox);
    auto* print = button("&Print", IdPrint, listBox);
    for (QPushButton* b : {selectAll, clearAll, toMW, print})
        listButtons->addWidget(b);
    listLayout->addLayout(listButtons);

    // Right: the portfolio set-up.
    auto* portfolioBox = new QGroupBox(QStringLiteral("Portfolio Setup"), this);
    auto* portfolio = new QVBoxLayout(portfolioBox);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Portfolio Name"), portfolioBox));
    m_pName = new QComboBox(portfolioBox);
    m_pName->setEditable(true);
    // Pressing Enter on a typed name must not add it to the drop-down.
    m_pName->setInsertPolicy(QComboBox::NoInsert);
    named(m_pName, IdPortfolioName);
    nameRow->addWidget(m_pName, 1);
    portfolio->addLayout(nameRow);
    auto* portfolioTop = new QHBoxLayout;
    portfolioTop->addWidget(button("Set To M&W", IdPortfolioToMW, portfolioBox));
    portfolioTop->addWidget(button("&Delete", IdDelete, portfolioBox));
    portfolio->addLayout(portfolioTop);
    m_pPortfolio = new QTreeWidget(portfolioBox);
    named(m_pPortfolio, IdPortfolioList);
    SetColumns(m_pPortfolio, kPortfolioColumns);
    portfolio->addWidget(m_pPortfolio, 1);
    auto* moves = new QGridLayout;
    moves->addWidget(button("&Move", IdMove, portfolioBox), 0, 0);
    moves->addWidget(button("Mov&e All", IdMoveAll, portfolioBox), 0, 1);
    moves->addWidget(button("&Remove ", IdRemove, portfolioBox), 0, 2);
    moves->addWidget(button("Remove Al&l", IdRemoveAll, portfolioBox), 1, 0);
    moves->addWidget(button("Sa&ve", IdSave, portfolioBox), 1, 1);
    moves->addWidget(button("Prin&t", IdPortfolioPrint, portfolioBox), 1, 2);
    portfolio->addLayout(moves);

    m_pStatus = new QLabel(this);
    named(m_pStatus, IdStatus);
    auto* exit = button("E&xit", IdExit, this);
    exit->hide();
    auto* spreads = button("Spread Co&ntracts", IdSpreadContracts, this);
    spreads->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(contract);
    left->addWidget(listBox, 1);
    auto* halves = new QHBoxLayout;
    halves->addLayout(left, 3);
    halves->addWidget(portfolioBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(halves, 1);
    layout->addWidget(m_pStatus);

    for (QTreeWidget* list : {m_pList, m_pPortfolio}) {
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Dragging a heading changes only where the column is shown. sectionClicked reports the
        // logical column, so the sort still matches the column constants.
        list->header()->setSectionsMovable(true);
        // The header sends sectionClicked, on which the sort depends, only while its sections are
        // clickable.
        list->header()->setSectionsClickable(true);
        // Lets the view take one row's height for the whole list instead of measuring every row,
        // which matters when a search returns many records.
        list->setUniformRowHeights(true);
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [this, list](int column) { SortList(list, column); });
    }
    m_pList->setDragEnabled(true);
    // Both lists open wide enough to show every column.
    for (const auto& [list, columns] :
         {std::pair{m_pList, std::span<const ColumnSpec>(kListColumns)},
          std::pair{m_pPortfolio, std::span<const ColumnSpec>(kPortfolioColumns)}}) {
        // The column widths add up to 690 pixels for the list and 355 for the portfolio; the frame
        // on both sides and room for a vertical scroll bar come on top.
        int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
        for (const ColumnSpec& c : columns)
            width += c.width;
        list->setMinimumWidth(width);
    }

    // Holds the buttons whose handlers take no argument. The move and print buttons pass a bool
    // and are connected one by one below.
    const std::pair<int, void (CSecurityListPage::*)()> clicks[] = {
        {IdSearch, &CSecurityListPage::OnSearch},
        {IdSelectAll, &CSecurityListPage::OnSelectAll},
        {IdClearAll, &CSecurityListPage::OnClearAll},
        {IdSetToMW, &CSecurityListPage::AddSelectedToMarketWatch},
        {IdRemove, &CSecurityListPage::OnRemove},
        {IdRemoveAll, &CSecurityListPage::OnRemoveAll},
        {IdSave, &CSecurityListPage::OnSave},
        {IdDelete, &CSecurityListPage::OnDelete},
        {IdPortfolioToMW, &CSecurityListPage::OnPortfolioToMarketWatch},
    };
    for (const auto& [id, handler] : clicks)
        connect(findChild<QPushButton*>(win::DialogItemName(id)), &QPushButton::clicked, this,
                [this, h = handler] { (this->*h)(); });
    connect(findChild<QPushButton*>(win::DialogItemName(IdMove)), &QPushButton::clicked, this,
            [this] { OnMove(false); });
    connect(findChild<QPushButton*>(win::DialogItemName(IdMoveAll)), &QPushButton::clicked, this,
            [this] { OnMove(true); });
    connect(print, &QPushButton::clicked, this, [this] { PrintList(false); });
    connect(findChild<QPushButton*>(win::DialogItemName(IdPortfolioPrint)), &QPushButton::clicked,
            this, [this] { PrintList(true); });
    connect(spreads, &QPushButton::clicked, this, [] {
        win::PostMessage(gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd, win::WM_COMMAND,
                         win::WPARAM(Cmd::SpreadCombinationList), 0);
    });
    // itemClicked comes from the mouse only. Selection changed by the keyboard reaches
    // OnListSelection through eventFilter.
    connect(m_pList, &QTreeWidget::itemClicked, this, [this] { OnListSelection(true); });
    // activated is sent when the user chooses an entry, not when code sets the index, so filling
    // the combos in OnInitDialog does not set off these handlers.
    connect(Combo(ContractCtl::Instrument), &QComboBox::activated, this,
            [this] { OnInstrumentChanged(); });
    connect(market, &QComboBox::activated, this, [this] { OnMarketChanged(); });
    connect(m_pSegment, &QComboBox::activated, this, [this] { OnSegmentChanged(); });
    connect(m_pName, &QComboBox::activated, this, [this] { OnNameChosen(); });
    connect(m_pName->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText sends no textEdited, so changing the case does not call this handler again. It
        // does move the caret to the end, which is why the position is saved and put back.
        // OnNameTyped comes last so that it sees the upper-case name.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int caret = m_pName->lineEdit()->cursorPosition();
            m_pName->lineEdit()->setText(upper);
            m_pName->lineEdit()->setCursorPosition(caret);
        }
        OnNameTyped();
    });
    // Same upper-casing as for the portfolio name. The edit is its own context object, so the
    // connection ends with it.
    for (QLineEdit* edit : {m_pSecurityName, Edit(ContractCtl::Series), Edit(ContractCtl::Strike)})
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            if (text != text.toUpper()) {
                const int caret = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(caret);
            }
        });

    // F1, F2 and F4 work whatever control has the focus; the drag starts on the list's viewport.
    installEventFilter(this);
    // Has to stay at the end: findChildren returns the widgets that exist now, and a control made
    // later would not have its keys filtered.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Routes the window messages to their handlers. A timer message leads to DownloadOverdue only when
// m_Download.OnTimer answers true for that timer id.
void CSecurityListPage::InstallMessages() {
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnPortfolioDownload(w, l); });
    OnMessage(Msg::PortfolioRows,
              [this](win::WPARAM, win::LPARAM l) { return OnPortfolioRows(l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (m_Download.OnTimer(id)) DownloadOverdue();
        return 0;
    });
}

// Runs again whenever the segment is chosen, so every step must stand repeating: the lists and
// combos are cleared before they are filled, and the window slot is taken only once.
void CSecurityListPage::OnInitDialog() {
    CContractSelPage::OnInitDialog();
    m_pList->clear();
    m_pPortfolio->clear();
    s_pOpen = this;
    CMarketWatch::SetContractSource(this);
    if (COrderLauncher* launcher = GetOrderLauncher()) launcher->m_pSecurityList = this;
    m_DropTarget.Register(this);
    m_DropTarget.m_nMask = DragKind::PortfolioList;

    // Without a user font the controls keep the font they have.
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get())
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Combo(ContractCtl::MarketType), Combo(ContractCtl::Instrument), &SymbolEdit(),
                 Edit(ContractCtl::Series), &ExpiryEdit(), Edit(ContractCtl::Strike),
                 Combo(ContractCtl::OptionType), m_pName, m_pList, m_pPortfolio, m_pSecurityName,
                 m_pEligibility})
            w->setFont(*font);
    m_pName->lineEdit()->setMaxLength(10);
    EnablePortfolioButtons(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             Edit(ContractCtl::Series), Edit(ContractCtl::Strike), Combo(ContractCtl::OptionType)})
        w->setEnabled(false);
    ResetList();
    Combo(ContractCtl::Instrument)->clear();

    // The currency-derivatives market is the page's only segment.
    if (gApp.m_Sessions[kCurrencyMarket].m_bLoggedOn) {
        m_nMarket = kCurrencyMarket;
        m_pSegment->clear();
        m_pSegment->addItem(QStringLiteral("CD"));
        m_pSegment->setCurrentIndex(0);
    }
    if (m_nMarket == kCurrencyMarket) {
        FillMarketTypeCombo(0, ContractFill::NormalMarket);
        FillInstrumentComboEx(kInstrumentFlags);
        FillOptionTypeCombo(ContractFill::NoSelection);
        m_pEligibility->clear();
        m_pEligibility->addItems(
            {QStringLiteral("ALL"), QStringLiteral("ELIGIBLE"), QStringLiteral("NOT ELIGIBLE")});
        m_pEligibility->setCurrentIndex(0);
    }
    LoadPortfolioNames();
    SetContractFieldLimits();
    for (int id : {int(ContractCtl::OptionType), int(IdSelectAll), int(IdClearAll), int(IdSetToMW),
                   int(ContractCtl::Expiry), int(ContractCtl::Symbol), int(ContractCtl::Series)})
        win::EnableWindow(win::GetDlgItem(this, id), false);
    // A slot that is already held is kept when this method runs again. If registering fails the
    // slot stays negative, which the destructor checks.
    if (m_nSlot < 0) {
        m_nSlot = gApp.m_WindowKinds.Register(kWndSecurityListSheet, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(kWndSecurityListSheet, m_nSlot, false);
    }
    RequestPortfolioDownload();
}

QString CSecurityListPage::StatusText() const {
    return m_pStatus->text();
}

void CSecurityListPage::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// --- the search ---

void CSecurityListPage::ResetList() {
    // An empty list has nothing to act on, so its buttons go off with the rows. FinishSearch turns
    // Print and Select All on again once there are rows; Set To MW waits for a selection.
    m_pList->clear();
    gHandler.EnableDlgItems(this, IdClearAll, IdSelectAll, 0);
    for (int id : {int(IdPrint), int(IdSetToMW)})
        win::EnableWindow(win::GetDlgItem(this, id), false);
}

// Reads the market type and eligibility combos once and passes them down as codes. The old rows
// are removed first, so a search that finds nothing does not leave earlier results standing.
void CSecurityListPage::OnSearch() {
    SetStatus({});
    m_pList->clear();
    m_pList->viewport()->update();
    const QString name = PortfolioName(19);
    // An exchange portfolio must not be edited, so its buttons are locked again before new rows
    // arrive that could be moved into it.
    if (!name.isEmpty() && IsExchangePortfolio(name)) LockEditButtons(true);
    win::EnableWindow(win::GetDlgItem(this, IdClearAll), false);
    const int16_t code =
        int16_t(CAppData::GetMarketTypeCode(Combo(ContractCtl::MarketType)->currentText()));
    const QString eligibility = m_pEligibility->currentText();
    // The three choices become the codes that Passes compares with a record's flag: '1' eligible,
    // '0' not eligible, '2' either.
    char flag = 0;
    if (eligibility.compare(QLatin1String("ELIGIBLE"), Qt::CaseInsensitive) == 0)
        flag = '1';
    else if (eligibility.compare(QLatin1String("NOT ELIGIBLE"), Qt::CaseInsensitive) == 0)
        flag = '0';
    else if (eligibility.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        flag = '2';
    // With "ALL" the symbol, series, expiry, strike and option fields are not read; only the
    // security name, eligibility and market type narrow the result.
    if (Combo(ContractCtl::Instrument)->currentText() == QLatin1String("ALL"))
        SearchAll(flag, code);
    else
        SearchByContract(flag, code);
}

void CSecurityListPage::SearchAll(char eligibility, int16_t marketTypeCode) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(QLatin1String(kPleaseWait));
    // Painting stays off while rows are added and is turned on again in FinishSearch, so a return
    // put in between would leave the list frozen.
    m_pList->setUpdatesEnabled(false);
    std::vector<ContractRecord> records;
    const QString name = m_pSecurityName->text().left(kSecurityListPageNameRead);
    // Without a local database the records stay empty and the search ends in the usual way with
    // "No records found."
    if (gLocalDB) {
        if (!name.isEmpty()) {
            SecurityNameText text{};
            SetFieldString(text.text, name);
            gLocalDB->GetMultipleSecurityByName(text, records);
        } else {
            gLocalDB->GetMultipleSecurity(ContractKey{}, records);
        }
    }
    EmitRows(records, eligibility, marketTypeCode, true);
    QGuiApplication::restoreOverrideCursor();
    FinishSearch();
}

// Builds the search key from the fields that fit the instrument's type. Fields that do not apply
// get fillers, -1 for a number and "XX" for a text. A type of 150 uses symbol and series, 500
// symbol and expiry, 1200 symbol, expiry, strike and option type.
ContractKey CSecurityListPage::ContractCriteria() const {
    ContractKey key{};
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    SetFieldString(key.instrumentName, instrument->currentText());
    const int type = instrument->currentData().toInt();
    const QString symbol = SymbolEdit().text().trimmed().left(10);
    // An empty text gives 0, which selects any expiry. A text that does not convert gives -1
    // instead, so a mistyped date is not taken as any date.
    const auto expiry = [this] {
        const QByteArray text = ExpiryEdit().text().trimmed().toLatin1();
        if (text.isEmpty()) return kAny;
        const qint64 host =
            gHandler.DateTimeToHostTime(nullptr, text.constData(), nullptr, nullptr);
        return host >= 1 ? int32_t(gHandler.ToExpiryTime(host)) : int32_t(-1);
    };
    if (type >= 0 && type <= kSecurityListPageLastCash) {
        SetFieldString(key.symbol, symbol);
        SetFieldString(key.series, Edit(ContractCtl::Series)->text().trimmed().left(2));
        key.expiryDate = -1;
        key.strikePrice = -1;
        SetFieldString(key.optionType, QStringLiteral("XX"));
    } else if (type > kSecurityListPageLastCash && type < kLastFutures) {
        SetFieldString(key.symbol, symbol);
        SetFieldString(key.series, QStringLiteral("XX"));
        SetFieldString(key.optionType, QStringLiteral("XX"));
        key.expiryDate = expiry();
        key.strikePrice = -1;
    } else if (type > kLastFutures) {
        SetFieldString(key.symbol, symbol);
        SetFieldString(key.series, QStringLiteral("XX"));
        key.expiryDate = expiry();
        // The strike's decimal text taken exactly, in units of 1e-7; empty selects any.
        QByteArray strike = Edit(ContractCtl::Strike)->text().trimmed().toLatin1();
        // "45.25" becomes 452500000. A text that cannot be converted leaves the strike at any, the
        // same as an empty one.
        key.strikePrice = kAny;
        if (!strike.isEmpty() && gHandler.ToImpliedDecimalText(strike))
            key.strikePrice = int32_t(strike.toLongLong());
        const QString option = Combo(ContractCtl::OptionType)->currentText();
        // No option chosen goes into the key as two blanks, not as the "XX" that stands for an
        // instrument without an option type.
        SetFieldString(key.optionType, option.isEmpty() ? QStringLiteral("  ") : option);
    }
    return key;
}

// The narrower search: the contract key is always passed, and a security name, when typed, is
// passed along with it. Updates are turned off here and on again in FinishSearch, as in SearchAll.
void CSecurityListPage::SearchByContract(char eligibility, int16_t marketTypeCode) {
    ResetList();
    m_pList->viewport()->update();
    m_pList->setUpdatesEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(QLatin1String(kPleaseWait));
    const ContractKey key = ContractCriteria();
    std::vector<ContractRecord> records;
    const QString name = m_pSecurityName->text().left(kSecurityListPageNameRead);
    if (gLocalDB) {
        if (!name.isEmpty()) {
            SecurityNameText text{};
            SetFieldString(text.text, name);
            gLocalDB->GetMultipleSecByNameSelection(text, key, records);
        } else {
            gLocalDB->GetMultipleSecBySelection(key, records);
        }
    }
    EmitRows(records, eligibility, marketTypeCode, false);
    QGuiApplication::restoreOverrideCursor();
    FinishSearch();
}

QString CSecurityListPage::ExpiryText(int32_t expiry) {
    // -1 marks a contract without an expiry and shows as an empty cell.
    if (expiry == -1) return {};
    QByteArray date;
    gHandler.FormatHostDate(expiry, date);
    return QString::fromLatin1(date);
}

// Turns the stored units of 1e-7 back into a price: 452500000 is 45.25, shown with the symbol's
// number of decimals. When GetSymbolDecimals answers a negative number, 7 decimals are used, the
// full resolution of the unit. A strike of -1 gives an empty cell.
QString CSecurityListPage::StrikeText(const ContractRecord& c) {
    if (c.strikePrice == -1) return {};
    int decimals = gHandler.GetSymbolDecimals(TrimmedFieldText(c.symbol));
    if (decimals < 0) decimals = 7;
    QByteArray format;
    BuildFloatFormat(format, 3, decimals, 1);
    return QString::asprintf(format.constData(), c.strikePrice * 1e-7);
}

void CSecurityListPage::EmitRows(const std::vector<ContractRecord>& records, char eligibility,
                                 int16_t marketTypeCode, bool allPath) {
    // Builds a row's texts for one zero-based market. Only the market letter and the eligibility
    // differ between the rows of one contract.
    const auto texts = [](const ContractRecord& c, int market) {
        return QStringList{QLatin1String(kMarketLetters[market]),
                           FieldString(c.instrumentName),
                           FieldString(c.symbol),
                           Shown(FieldString(c.series), "XX"),
                           ExpiryText(c.expiryDate),
                           StrikeText(c),
                           Shown(FieldString(c.optionType), "XX"),
                           FieldString(c.securityName),
                           EligibilityText(c.marketTypes[market].eligibility)};
    };
    // A contract may give several rows, one for each market type that passes, or none. Each row
    // carries its market in its key, so rows of the same token can still be told apart.
    for (const ContractRecord& c : records) {
        if (c.token >= 1 && c.token <= kSecurityListPageLastIndexToken) continue;
        // These tokens get at most one row, under market 0. The market type code limits them only
        // in the search over all instruments, where any code but 1 drops them.
        if (c.token > kSecurityListPageLastIndexToken) {
            if (allPath && marketTypeCode != 1) continue;
            if (Passes(eligibility, c.marketTypes[0].eligibility))
                AppendRow(m_pList, texts(c, 0), {c.token, 0});
            continue;
        }
        // Code 0 tries all three market types, any other code just its own. With code 2 only m = 2
        // is left, which reads the flag at index 1 and stores market 1 in the row.
        for (int m = 1; m <= 3; ++m) {
            if (marketTypeCode != 0 && marketTypeCode != m) continue;
            if (Passes(eligibility, c.marketTypes[m - 1].eligibility))
                AppendRow(m_pList, texts(c, m - 1), {c.token, int16_t(m - 1)});
        }
    }
}

void CSecurityListPage::FinishSearch() {
    // The common end of both searches: sets the buttons from the number of rows, turns painting
    // back on and reports the count.
    const int rows = m_pList->topLevelItemCount();
    // An empty result leaves nothing to print or select, whichever search made it.
    for (int id : {int(IdPrint), int(IdSelectAll)})
        win::EnableWindow(win::GetDlgItem(this, id), rows > 0);
    m_pList->setUpdatesEnabled(true);
    m_pList->viewport()->update();
    // Makes the first row current without selecting it, so the arrow keys have a place to start
    // from while the buttons that need a selection stay off.
    if (rows > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    m_pList->setFocus();
    SetStatus({});
    SetStatus(rows > 0 ? QString::asprintf("%ld records found.", long(rows))
                       : QStringLiteral("No records found."));
}

// Adds a row at the end, or before position at when that is not negative. The list owns the item;
// the returned pointer is for the caller's use only.
QTreeWidgetItem* CSecurityListPage::AppendRow(QTreeWidget* list, const QStringList& texts,
                                              RowKey key, int at) {
    auto* item = new QTreeWidgetItem(texts);
    item->setData(0, kSecurityListPageTokenRole, key.token);
    item->setData(0, kMarketRole, int(key.market));
    if (at < 0)
        list->addTopLevelItem(item);
    else
        list->insertTopLevelItem(at, item);
    return item;
}

// The reverse of what AppendRow stores; it works for rows of either list.
CSecurityListPage::RowKey CSecurityListPage::KeyOf(const QTreeWidgetItem* row) {
    return {row->data(0, kSecurityListPageTokenRole).toInt(),
            int16_t(row->data(0, kMarketRole).toInt())};
}

// --- selection ---

void CSecurityListPage::OnListSelection(bool click) {
    // A key press leaves the status line alone, so the count from the last search survives moving
    // through the rows.
    if (click) SetStatus({});
    const bool any = !m_pList->selectedItems().isEmpty();
    const QString name = PortfolioName(19);
    for (int id : {int(IdClearAll), int(IdSetToMW)})
        win::EnableWindow(win::GetDlgItem(this, id), any);
    if (any) {
        // The order matters: the buttons are enabled first, then locked again if the portfolio is
        // the exchange's. The other way round an exchange portfolio could be edited.
        if (name.size() > 1) {
            EnablePortfolioButtons(true);
            if (IsExchangePortfolio(name)) LockEditButtons(true);
        }
        return;
    }
    // Even with no row selected, Move All stays possible, but only for a name that LookUp finds
    // and that is not an exchange portfolio.
    PortfolioRecord rec{};
    if (name.size() > 1 && LookUp(name, rec) == 0 && rec.type != kExchangePortfolio)
        win::EnableWindow(win::GetDlgItem(this, IdMoveAll), true);
}

void CSecurityListPage::OnSelectAll() {
    m_pList->setFocus();
    m_pList->selectAll();
    // selectAll sends no itemClicked, so OnListSelection does not run and the buttons have to be
    // set here.
    if (m_pList->topLevelItemCount() > 0) {
        for (int id : {int(IdClearAll), int(IdSetToMW)})
            win::EnableWindow(win::GetDlgItem(this, id), true);
        return;
    }
    win::EnableWindow(win::GetDlgItem(this, IdClearAll), false);
    EnablePortfolioButtons(false);
    const QString name = PortfolioName(19);
    if (name.size() > 1 && !IsExchangePortfolio(name))
        win::EnableWindow(win::GetDlgItem(this, IdMoveAll), true);
}

void CSecurityListPage::OnClearAll() {
    m_pList->clearSelection();
    for (int id : {int(IdClearAll), int(IdSetToMW)})
        win::EnableWindow(win::GetDlgItem(this, id), false);
    // Clear All has just been disabled and cannot keep the focus, so it goes to the button that is
    // useful next.
    if (QWidget* selectAll = qobject_cast<QWidget*>(win::GetDlgItem(this, IdSelectAll)))
        selectAll->setFocus();
}

// --- criteria ---

void CSecurityListPage::OnInstrumentChanged() {
    // The symbol, series and rows belong to the instrument chosen before, so they go before the
    // base class adapts the fields to the new one.
    SymbolEdit().clear();
    Edit(ContractCtl::Series)->clear();
    ResetList();
    OnSelChangeInstrument();
    SetStatus({});
}

void CSecurityListPage::OnInstrumentFocused() {
    const QString name = PortfolioName(19);
    if (!name.isEmpty() && IsExchangePortfolio(name)) LockEditButtons(true);
    SetStatus({});
}

void CSecurityListPage::OnMarketChanged() {
    // Rows found under the previous market type no longer match the combo.
    ResetList();
    OnSelChangeMarketType();
    SetStatus({});
}

void CSecurityListPage::OnSegmentChanged() {
    m_pList->clear();
    m_pPortfolio->clear();
    // Choosing a segment starts the page afresh, which includes asking for the portfolio download
    // again.
    OnInitDialog();
}

// --- sort ---

void CSecurityListPage::SortList(QTreeWidget* list, int column) {
    // An item with its key and its contract record. The record is read once before sorting, so the
    // comparisons do not go to the database.
    struct Row {
        QTreeWidgetItem* item;
        RowKey key;
        std::optional<ContractRecord> record;
    };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<Row> rows;
    rows.reserve(size_t(list->topLevelItemCount()));
    // Taking the items out of the list loses their selection, so it is noted here and set again
    // after they return.
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // The rows leave the list all at once: one by one from the top costs the list a move of
    // every row behind each.
    for (QTreeWidgetItem* item : list->invisibleRootItem()->takeChildren()) {
        // From here until addTopLevelItems the list does not own the items; leaving the method in
        // between would lose them.
        Row row{item, KeyOf(item), std::nullopt};
        ContractRecord contract{};
        if (gLocalDB && gLocalDB->GetSecRecordByToken(row.key.token, &contract) == 0)
            row.record = contract;
        rows.push_back(row);
    }
    // A row whose contract cannot be read compares equal to every row.
    const auto less = [column](const Row& a, const Row& b) {
        if (!a.record || !b.record) return false;
        const ContractRecord& ca = *a.record;
        const ContractRecord& cb = *b.record;
        const auto text = [](const QString& x, const QString& y) {
            return x.compare(y, Qt::CaseInsensitive) < 0;
        };
        // -1, the mark for no expiry or strike, sorts as 0 and so comes before real values. The
        // cells show text, which would not sort in date or price order, so the record's numbers
        // are compared.
        const auto number = [](int32_t x, int32_t y) {
            return (x == -1 ? 0 : int64_t(x)) < (y == -1 ? 0 : int64_t(y));
        };
        switch (column) {
        case kMkt:
            // The clamp keeps the index inside the three letters even for a stored market outside
            // 0 to 2.
            return text(QLatin1String(kMarketLetters[std::clamp<int>(a.key.market, 0, 2)]),
                        QLatin1String(kMarketLetters[std::clamp<int>(b.key.market, 0, 2)]));
        case kInstru:
            return text(FieldString(ca.instrumentName), FieldString(cb.instrumentName));
        case kSymbol:
            return text(FieldString(ca.symbol), FieldString(cb.symbol));
        case kSer:
            return text(FieldString(ca.series), FieldString(cb.series));
        case kExpiry:
            return number(ca.expiryDate, cb.expiryDate);
        case kStrike:
            return number(ca.strikePrice, cb.strikePrice);
        case kOpt:
            return text(FieldString(ca.optionType), FieldString(cb.optionType));
        case kName:
            return text(FieldString(ca.securityName), FieldString(cb.securityName));
        // The eligibility column has no order of its own; clicking it leaves the rows as they are.
        default:
            return false;
        }
    };
    // Stable, so sorts build on each other: clicking Expiry and then Symbol gives symbol order
    // with the expiries in order inside each symbol. The order is always ascending; a second click
    // does not reverse it.
    std::stable_sort(rows.begin(), rows.end(), less);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        items << row.item;
    list->addTopLevelItems(items);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    QGuiApplication::restoreOverrideCursor();
}

// --- hand-over ---

void CSecurityListPage::AddSelectedToMarketWatch() {
    SetStatus({});
    if (m_pList->selectedItems().isEmpty()) {
        SetStatus(QStringLiteral("No Securities Selected"));
        return;
    }
    // The message carries no tokens. OnInitDialog made this page the market watches' contract
    // source, and SelectedTokens reads the selection at the time it is called. With no visible
    // market watch nothing is sent.
    if (const CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch())
        win::PostMessage(watch->GetSafeHwnd(), Msg::ContractsDropped, 0, 0);
}

// Walks the rows from top to bottom, so the tokens come in the order shown and not in the order
// they were selected. A contract selected under two market types gives its token twice.
std::vector<int32_t> CSecurityListPage::SelectedTokens() const {
    std::vector<int32_t> tokens;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* row = m_pList->topLevelItem(i); row->isSelected())
            tokens.push_back(KeyOf(row).token);
    return tokens;
}

// Takes every row of the portfolio, selected or not.
std::vector<int32_t> CSecurityListPage::PortfolioTokens() const {
    std::vector<int32_t> tokens;
    for (int i = 0; i < m_pPortfolio->topLevelItemCount(); ++i)
        tokens.push_back(KeyOf(m_pPortfolio->topLevelItem(i)).token);
    return tokens;
}

bool CSecurityListPage::IsShown() const {
    return isVisible();
}

// Gives the topmost selected row's cells from market to option type, and its zero-based market.
// Both outputs stay untouched when the answer is false.
bool CSecurityListPage::FirstSelectedRow(QStringList& columns, int& market) const {
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_pList->topLevelItem(i);
        if (!row->isSelected()) continue;
        columns.clear();
        for (int c = 0; c <= kOpt; ++c)
            columns << row->text(c);
        market = KeyOf(row).market;
        return true;
    }
    return false;
}

win::LRESULT CSecurityListPage::OnPortfolioRows(win::LPARAM rows) {
    // The vector stays the sender's: it is read during this call and neither kept nor freed.
    const auto* entries = reinterpret_cast<const std::vector<PortfolioEntry>*>(rows);
    if (!entries) return 1;
    // Counting up from 0 puts the new rows in front of those already listed, in their own order:
    // three entries take positions 0, 1 and 2.
    int at = 0;
    for (const PortfolioEntry& e : *entries) {
        // StrikeText needs a record but reads only its symbol and strike, so these two fields are
        // enough.
        ContractRecord c{};
        CopyFieldText(c.symbol, e.symbol);
        c.strikePrice = e.strike;
        const QString letters = FieldString(e.kind);
        AppendRow(m_pList,
                  {letters, FieldString(e.instrument), FieldString(e.symbol),
                   Shown(FieldString(e.series), "XX"), ExpiryText(e.expiry), StrikeText(c),
                   Shown(FieldString(e.optionType), "XX"), FieldString(e.description), QString()},
                  {e.token, int16_t(gHandler.MarketTypeFromText(letters) - 1)}, at++);
    }
    win::EnableWindow(win::GetDlgItem(this, IdSelectAll), true);
    return 1;
}

void CSecurityListPage::PrintList(bool portfolio) {
    CPrintView* view = CPrintView::GetPrintView();
    // The lines belong to the view, so they must not be replaced while it is still printing them.
    if (view && view->IsPrinting()) return;
    const QTreeWidget* list = portfolio ? m_pPortfolio : m_pList;
    if (list->topLevelItemCount() == 0) {
        SetStatus(QStringLiteral("No Data avilable for Printing"));
        return;
    }
    if (!view) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList& lines = view->Lines();
    lines.clear();
    // Column widths in characters, matching the spacing of the headings below. Both arrays leave
    // out the last printed column, which follows unpadded: the security name for the list, the
    // option type for the portfolio.
    static constexpr int kListWidths[] = {6, 12, 16, 8, 17, 14, 8};
    static constexpr int kPortfolioWidths[] = {10, 16, 20, 12, 21, 18};
    const std::span<const int> widths =
        portfolio ? std::span<const int>(kPortfolioWidths) : std::span<const int>(kListWidths);
    if (portfolio) {
        QString title = QStringLiteral(" Portfolio List Print Info");
        gHandler.AppendBlanks(title, 16);
        lines << title + QStringLiteral("     PORTFOLIO : ") + m_pName->currentText();
        // Both branches keep one line order: title, closing text, column headings, then the rows.
        lines << QStringLiteral("End of Report");
        lines << QStringLiteral("Mkt       Instr           Symbol              Ser         "
                                "Exp Date             Str Price         Opt    ");
    } else {
        lines << QStringLiteral(" Security List Print Info") << QStringLiteral("End of Report");
        lines << QStringLiteral("Mkt   Instr       Symbol          Ser     Exp Date         "
                                "Str Price     Opt     Security Name     ");
    }
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        QString line;
        for (size_t c = 0; c < widths.size(); ++c) {
            QString cell = row->text(int(c));
            // Pads the cell to its column: a market letter of one character in a width of 6 gets 5
            // blanks.
            gHandler.AppendBlanks(cell, widths[c] - int(cell.size()));
            line += cell;
        }
        lines << line + row->text(int(widths.size()));
    }
    // Comes after the last line is added, because the preview is asked for without any data of its
    // own and works from the view's lines.
    win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintPreview, 0);
    QGuiApplication::restoreOverrideCursor();
}

// --- keys and drag ---

void CSecurityListPage::OnKey(int key) {
    if (key == Qt::Key_F4) {
        AddSelectedToMarketWatch();
        return;
    }
    // The hook for opening an order window may be unset; F1 and F2 then do nothing.
    if (!gApp.m_fnOpenOrderWindow) return;
    OrderPreset preset{};
    // eventFilter lets through only F1, F2 and F4, and F4 has returned above, so anything but F1
    // is F2 here.
    preset.side = key == Qt::Key_F1 ? 1 : 2;
    preset.operation = 5;
    preset.source = 7;
    gApp.m_fnOpenOrderWindow(preset);
}

bool CSecurityListPage::eventFilter(QObject* watched, QEvent* event) {
    // The mark is only an address. It is dropped on release because a later key event may be
    // created at the same address and would pass for one already taken.
    if (event->type() == QEvent::KeyRelease) m_pKeyTaken = nullptr;
    if (event->type() == QEvent::KeyPress) {
        // A key a control leaves goes on to its parents, which filter it again: it is taken
        // once, by the first.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt hands the same event object on to the parents, so comparing addresses recognises it,
        // and one F1 opens one order window.
        if ((key == Qt::Key_F1 || key == Qt::Key_F2 || key == Qt::Key_F4) && m_pKeyTaken != event) {
            m_pKeyTaken = event;
            OnKey(key);
        }
        // The filter sees the key before the list does, when the selection is still the old one.
        // The zero timer puts the check off until the list has handled the key.
        if (watched == m_pList && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
            QTimer::singleShot(0, this, [this] { OnListSelection(false); });
    } else if (event->type() == QEvent::FocusIn && watched == Combo(ContractCtl::Instrument)) {
        OnInstrumentFocused();
    } else if (event->type() == QEvent::MouseMove && watched == m_pList->viewport() &&
               (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) &&
               !m_pList->selectedItems().isEmpty()) {
        // Mouse moves arrive at the viewport, not at the list. Returning true afterwards keeps the
        // list from also handling the move as a selection or a drag of its own.
        StartDrag();
        return true;
    }
    return CContractSelPage::eventFilter(watched, event);
}

void CSecurityListPage::StartDrag() {
    m_DropTarget.m_pTargetWnd = m_pPortfolio;
    m_DropTarget.m_nMask = DragKind::PortfolioList;
    m_pList->setFocus();
    QStringList lines;
    for (const QTreeWidgetItem* row : m_pList->selectedItems()) {
        // Only the text shown with the drag is cut to six rows; the selection itself is not
        // changed.
        if (lines.size() == 6) break;
        QString line;
        for (int c = 0; c <= kOpt; ++c)
            line += row->text(c) + QLatin1Char(' ');
        lines << line;
    }
    CGDropSource source;
    source.DoDragDrop(m_pList, DragKind::SecurityList, lines, QColor(0, 255, 0));
    // The cursor is read after DoDragDrop returns, so its position is where the drag ended.
    OnDragEnded(QCursor::pos());
}

void CSecurityListPage::OnDragEnded(const QPoint& globalCursor) {
    // The portfolio list's area in screen coordinates, to compare with the global cursor position.
    const QRect portfolio(m_pPortfolio->mapToGlobal(QPoint(0, 0)), m_pPortfolio->size());
    // A drop obeys the same rule as the button: while Move is disabled, as for a locked portfolio,
    // dragging moves nothing either.
    const QObject* move = win::GetDlgItem(this, IdMove);
    if (portfolio.contains(globalCursor) && move && move->property("enabled").toBool())
        OnMove(false);
}
