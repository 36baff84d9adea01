/*
 * Runs the Portfolio Monitor dialog, from filling its criteria to saving its layout on exit. Get
 * turns the criteria controls into a query, has the engine value the positions, appends a row for
 * each and sums the totals from the displayed text. Further rows can come later as host messages,
 * with a timer running while the engine is owed pages. The m_bFilling flag is raised around the
 * code's own writes to controls, so that they are not taken for the user's edits. Save, upload and
 * square-off each choose a path, call the engine and report its result in the status line.
 */
#include "positions/PortfolioMonitorDlg.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GListCtrl.h"
#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/PricingInputs.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "positions/PortfolioListColumns.h"
#include "positions/PositionContracts.h"
#include "positions/TransactionCostDlg.h"
#include "protocol/FieldText.h"
#include "services/AwaitedReply.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "shell/HiddenComboBox.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdlib>

using namespace PortfolioList;

namespace {

constexpr int kMemberCategoryRestricted = 3;
constexpr int kMemberCategoryFour = 4;
constexpr int kAccountLimit = 10;
constexpr int kParticipantLimit = 12;
// Five characters hold two digits, the point and two decimals, as in 12.50.
constexpr int kRateLimit = 5;
constexpr int kRateDigits = 2;
constexpr int kGreekDecimals = 4;
// Rupees to lakhs: a cost of 250,000 times 0.00001 shows as 2.5000.
constexpr double kLakh = 0.00001;
// The first entry of the account list, standing for no particular account. It is compared as text,
// and a query made with it leaves the account criterion empty.
constexpr char kAllAccounts[] = "ACCOUNT";
constexpr char kCaption[] = "Portfolio Monitor";
constexpr char kPortfolioMonitorDlgNoPositions[] = "No positions available to display.";

// The position list's columns: header, width, right-aligned. The scenario list has the same
// columns without the first.
struct Column {
    const char* header;
    int width;
    bool right;
};
// The order must follow FigureColumn, because rows are written, read back, summed and sorted by
// those numbers: index 0 is the tick column, kColInstrument is 1 and kColDays is 24.
constexpr Column kColumns[CPortfolioMonitorDlg::kPositionColumns] = {
    {"Selection", 20, false},
    {"Inst Type", 60, false},
    {"Symbol", 70, false},
    {"Expiry", 70, false},
    {"Strike", 55, true},
    {"Option Type", 30, false},
    {"Buy Qty", 55, true},
    {"Buy Avg Price", 55, true},
    {"Buy Value(In Lakhs)", 55, true},
    {"Sell Qty", 55, true},
    {"Sell Avg Price", 55, true},
    {"Sell Value(In Lakhs)", 55, true},
    {"Net Qty", 55, true},
    {"Net Value(In Lakhs)", 55, true},
    {"Mark To Market(In Lakhs)", 55, true},
    {"Total Txn Cost(In Lakhs)", 55, true},
    {"Profit/Loss(In Lakhs)", 55, true},
    {"LTP", 55, true},
    {"Implied Volatility", 55, true},
    {"Delta", 55, true},
    {"Gamma", 55, true},
    {"Vega", 55, true},
    {"Theta", 55, true},
    {"Rho", 55, true},
    {"Days to Expiry", 55, true},
};
// Totals in the order of the statics: quantities are counted, values summed.
constexpr std::array<int, 9> kTotalColumns = {kColBuyQty,    kColBuyValue, kColSellQty,
                                              kColSellValue, kColNetQty,   kColNetValue,
                                              kColMtm,       kColCost,     kColProfitLoss};

// The padding to nine characters does no harm when the totals read the text back, since atof skips
// leading blanks.
QString PortfolioMonitorDlgLakhs(double value) {
    return QString::asprintf("%9.2f", PositionContracts::Lakhs(value));
}
QString Fixed4(double value) {
    return QString::asprintf("%3.*f", kGreekDecimals, value);
}
QByteArray PortfolioMonitorDlgLatin(const QString& text) {
    return text.toLatin1();
}

} // namespace

// Static, so the choice outlives one dialog. A stored setting of "1" or "0" replaces it when the
// dialog opens.
int CPortfolioMonitorDlg::s_bShowScenario = 1;
// The first five flags belong to the position list's contract columns and the last five to the
// scenario list's. A 1 means that the next click sorts upwards. Being static, the directions carry
// over to the next dialog.
std::array<int, 10> CPortfolioMonitorDlg::s_nSortAscending = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

CPortfolioMonitorDlg::CPortfolioMonitorDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CPortfolioMonitorDlg"));
    setWindowTitle(QLatin1String(kCaption));
    m_strUserFolder = gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder);
    Build();
    // A host reply arrives as a pool buffer: lParam names the block and the high word of wParam
    // gives its length in bytes.
    OnMessage(Msg::HostMessage, [this](win::WPARAM wParam, win::LPARAM lParam) {
        const auto block = static_cast<intptr_t>(lParam);
        uint8_t* data = nullptr;
        if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data)
            return win::LRESULT(1);
        const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
        // The bytes are copied before the block is freed, so OnHostReply works on memory of its
        // own and the pool block is not held while rows are being valued.
        const QByteArray reply(reinterpret_cast<const char*>(data), length);
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        OnHostReply(reply);
        return win::LRESULT(1);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kReplyTimer) OnReplyOverdue();
        return win::LRESULT(0);
    });
}

CPortfolioMonitorDlg::~CPortfolioMonitorDlg() {
    // The window was registered in OnInitDialog, so a dialog that was built but not run has no
    // index to give back.
    const int index = gApp.m_WindowKinds.FindWindowIndex(kWndPortfolioMonitor, this);
    if (index >= 0) gApp.m_WindowKinds.Unregister(kWndPortfolioMonitor, index);
}

// --- building ---

void CPortfolioMonitorDlg::Build() {
    // Without a parent the label goes on the dialog itself. An id of 0 leaves it unnamed, which
    // suits captions that are not looked up later.
    auto label = [this](const char* text, QWidget* parent, QRect at, int id = 0) {
        auto* l = new QLabel(QLatin1String(text), parent ? parent : this);
        l->setGeometry(at);
        if (id) l->setObjectName(win::DialogItemName(id));
        return l;
    };
    auto button = [this](const char* text, int id, QRect at, QWidget* parent = nullptr) {
        auto* b = new QPushButton(QLatin1String(text), parent ? parent : this);
        // The object name made from the id is what findChild uses below to connect the button, so
        // an id must be unique within the dialog.
        b->setObjectName(win::DialogItemName(id));
        b->setGeometry(at);
        // Push buttons in a QDialog are auto-default, so Enter would press whichever had the
        // focus. Switching that off leaves Enter to Get, the default button.
        b->setAutoDefault(false);
        return b;
    };
    auto combo = [this](int id, QRect at) {
        auto* c = new QComboBox(this);
        c->setObjectName(win::DialogItemName(id));
        c->setGeometry(at);
        return c;
    };
    auto plain = [this](int id, QRect at) {
        auto* e = new QLineEdit(this);
        e->setObjectName(win::DialogItemName(id));
        e->setGeometry(at);
        return e;
    };
    auto typed = [this](int id, int kind, QRect at) {
        auto* e = new win::Final<CGEdit>(kind, 0, -1, this);
        e->SetCtrlId(id);
        e->setGeometry(at);
        return e;
    };

    // Criteria: labels above their fields.
    label("TM Code", nullptr, {8, 6, 60, 16});
    m_TmCodeEdit = plain(kIdTmCode, {8, 24, 60, 22});
    label("Branch Id", nullptr, {74, 6, 56, 16});
    m_BranchIdEdit = plain(kIdBranchId, {74, 24, 56, 22});
    label("User Id", nullptr, {136, 6, 56, 16});
    m_UserIdEdit = plain(kIdUserId, {136, 24, 56, 22});
    label("Pro/Cli", nullptr, {198, 6, 110, 16});
    m_ProCliCombo = combo(kIdProCli, {198, 24, 110, 22});
    m_pAccountLabel = label("Account No", nullptr, {314, 6, 100, 16}, kIdAccountLabel);
    m_AccountCombo = combo(kIdAccount, {314, 24, 100, 22});
    m_AccountCombo->setEditable(true);
    // Takes the same rectangle as the account combo. OnKindChange shows one of the two and hides
    // the other.
    m_ParticipantIdEdit = typed(kIdParticipant, CGEdit::KindAlphaNumeric, {314, 24, 100, 22});
    label("Spot/Future", nullptr, {420, 6, 80, 16});
    m_SpotFutureCombo = combo(kIdSpotFuture, {420, 24, 80, 22});
    label("Future Expiry", nullptr, {506, 6, 96, 16});
    m_FutureExpiryCombo = combo(kIdFutureExpiry, {506, 24, 96, 22});
    label("Model", nullptr, {608, 6, 130, 16});
    m_ModelCombo = combo(kIdModel, {608, 24, 130, 22});
    label("Domestic Interest Rate", nullptr, {744, 6, 130, 16});
    m_DomesticRateEdit = typed(kIdDomesticRate, CGEdit::KindDecimal, {744, 24, 60, 22});
    label("Foreign Interest Rate", nullptr, {880, 6, 130, 16});
    m_ForeignRateEdit = typed(kIdForeignRate, CGEdit::KindDecimal, {880, 24, 60, 22});
    // Not for typing: UpdateForeignRate fills it from the selected row.
    m_ForeignRateEdit->setEnabled(false);

    label("Positions:", nullptr, {8, 56, 62, 20});
    m_pCumulative = new QRadioButton(QStringLiteral("Cu&mmulative Position"), this);
    m_pCumulative->setObjectName(win::DialogItemName(kIdCumulative));
    m_pCumulative->setGeometry(72, 56, 160, 20);
    m_pToday = new QRadioButton(QStringLiteral("&Today's Position"), this);
    m_pToday->setObjectName(win::DialogItemName(kIdToday));
    m_pToday->setGeometry(236, 56, 140, 20);
    button("S&et Charges", kIdSetCharges, {744, 52, 96, 26});
    QPushButton* get = button("&Get", kIdGet, {880, 52, 96, 26});
    get->setDefault(true);
    QPushButton* refresh = button("&Refresh", kIdRefresh, {640, 52, 96, 26});
    refresh->hide();
    refresh->setEnabled(false);

    m_PositionList = new CGListCtrl(this);
    m_PositionList->setObjectName(win::DialogItemName(kIdPositionList));
    m_PositionList->setGeometry(8, 84, 1084, 214);

    // Totals of the position list.
    const char* totalLabels[] = {"Buy Qty", "Buy Val",        "Sell Qty", "Sell Val",   "Net Qty",
                                 "Net Val", "Mark To Market", "Txn Cost", "Profit/Loss"};
    // Builds one row of totals, called once for each list. The ids, the labels above and
    // kTotalColumns share one order, so a change to one of them must be made in all three.
    auto totals = [&](QWidget* parent, int y, const std::array<int, 9>& ids) {
        label("TOTAL", parent, {8, y, 44, 18});
        // Each label as wide as its text, each total wide enough for "%9.2f".
        const QFontMetrics metrics(font());
        const int valueWidth = metrics.horizontalAdvance(QStringLiteral("-99999.99")) + 6;
        int x = 52;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const int labelWidth = metrics.horizontalAdvance(QLatin1String(totalLabels[i])) + 4;
            label(totalLabels[i], parent, {x, y, labelWidth, 18});
            x += labelWidth;
            QLabel* value = label("", parent, {x, y, valueWidth, 18}, ids[i]);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setFrameShape(QFrame::Panel);
            value->setFrameShadow(QFrame::Sunken);
            x += valueWidth + 4;
        }
    };
    totals(this, 304, kIdPositionTotals);

    auto* squareGroup = new QGroupBox(QStringLiteral("Square Off"), this);
    squareGroup->setGeometry(8, 328, 272, 46);
    m_pDay = new QRadioButton(QStringLiteral("&Day"), squareGroup);
    m_pDay->setObjectName(win::DialogItemName(kIdDay));
    m_pDay->setGeometry(8, 18, 56, 20);
    m_pIoc = new QRadioButton(QStringLiteral("&IOC"), squareGroup);
    m_pIoc->setObjectName(win::DialogItemName(kIdIoc));
    m_pIoc->setGeometry(66, 18, 56, 20);
    m_pSquareOff = button("Generate &File", kIdSquareOff, {128, 15, 136, 26}, squareGroup);
    m_pToggle = button("&Hide Scenario Builder", kIdToggleBuilder, {290, 342, 150, 26});
    m_pAddContracts = button("Add C&ontracts", kIdAddContracts, {446, 342, 110, 26});
    button("&Save", kIdSaveButton, {660, 342, 96, 26});
    button("&Upload", kIdUpload, {762, 342, 96, 26});
    button("Select &All", kIdSelectAll, {864, 342, 110, 26});
    button("&Clear All", kIdClearAll, {980, 342, 110, 26});

    m_pBuilderGroup = new QGroupBox(QStringLiteral("Scenario Builder"), this);
    m_pBuilderGroup->setObjectName(win::DialogItemName(kIdBuilderGroup));
    m_pBuilderGroup->setGeometry(4, 380, 1092, kBuilderHeight - 6);
    m_ScenarioList = new CGListCtrl(m_pBuilderGroup);
    m_ScenarioList->setObjectName(win::DialogItemName(kIdScenarioList));
    m_ScenarioList->setGeometry(4, 18, 1084, 164);
    totals(m_pBuilderGroup, 188, kIdScenarioTotals);

    m_pStatus = label("", nullptr, {8, 604, 964, 22}, kIdStatus);
    m_pStatus->setFrameShape(QFrame::Panel);
    m_pStatus->setFrameShadow(QFrame::Sunken);
    m_pExit = button("E&xit", kIdExit, {980, 602, 110, 26});
    resize(1100, 636);

    // Columns.
    for (const Column& c : kColumns)
        m_PositionList->AddColumn(QLatin1String(c.header), c.width,
                                  c.right ? Qt::AlignRight : Qt::AlignLeft);
    // Starting at 1 leaves out the tick column, so the position list's column i is the scenario
    // list's column i - 1: Strike is 4 in one and 3 in the other.
    for (int i = 1; i < kPositionColumns; ++i)
        m_ScenarioList->AddColumn(QLatin1String(kColumns[i].header), kColumns[i].width,
                                  kColumns[i].right ? Qt::AlignRight : Qt::AlignLeft);
    m_PositionList->SetColumnClickHandler(
        [this](int column) { OnColumnClick(m_PositionList, column); });
    m_ScenarioList->SetColumnClickHandler(
        [this](int column) { OnColumnClick(m_ScenarioList, column); });
    m_ScenarioList->installEventFilter(this);

    // Events.
    auto clicked = [this](int id, auto step) {
        connect(findChild<QPushButton*>(win::DialogItemName(id)), &QPushButton::clicked, this,
                step);
    };
    // The old message goes first, because Get writes a status only when it has no rows to show.
    auto getClicked = [this] {
        SetStatus(QString());
        Get();
    };
    clicked(kIdGet, getClicked);
    // The clicked and activated signals come from the user's action, not from setChecked or
    // setCurrentIndex, so setting up the controls in code does not start a query.
    connect(m_pCumulative, &QRadioButton::clicked, this, getClicked);
    connect(m_pToday, &QRadioButton::clicked, this, getClicked);
    connect(m_ProCliCombo, &QComboBox::activated, this, [this] { OnKindChange(); });
    connect(m_SpotFutureCombo, &QComboBox::activated, this, [this] { OnSpotFutureChange(); });
    connect(m_ModelCombo, &QComboBox::activated, this, [this] { OnModelChange(); });
    connect(m_FutureExpiryCombo, &QComboBox::activated, this, [this] { SetSquareOff(false); });
    connect(m_AccountCombo, &QComboBox::activated, this, [this] { SetSquareOff(false); });
    // Unlike activated, editTextChanged also fires when code sets the text. The flag keeps a
    // refill of the list from switching square-off off.
    connect(m_AccountCombo, &QComboBox::editTextChanged, this, [this] {
        if (!m_bFilling) SetSquareOff(false);
    });
    connect(m_PositionList, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { OnPositionItemChanged(item->row(), item->column()); });
    // The foreign rate belongs to the selected contract's symbol, so it follows the selection.
    connect(m_PositionList, &QTableWidget::itemSelectionChanged, this,
            [this] { UpdateForeignRate(); });
    clicked(kIdSelectAll, [this] { OnSelectAll(); });
    clicked(kIdClearAll, [this] { OnClearAll(); });
    clicked(kIdUpload, [this] { OnUpload(); });
    clicked(kIdSaveButton, [this] { OnSave(); });
    connect(m_pSquareOff, &QPushButton::clicked, this, [this] { OnSquareOff(); });
    clicked(kIdSetCharges, [this] {
        CTransactionCostDlg charges(this);
        charges.exec();
    });
    connect(m_pToggle, &QPushButton::clicked, this, [this] { ToggleBuilder(); });
    connect(m_pAddContracts, &QPushButton::clicked, this, [this] { OnAddContracts(); });
    connect(m_pExit, &QPushButton::clicked, this, [this] { OnExit(); });
}

int CPortfolioMonitorDlg::exec() {
    // The controls are filled and the first query is run before the modal loop starts, so the
    // dialog opens with its rows in place.
    OnInitDialog();
    return QDialog::exec();
}

void CPortfolioMonitorDlg::OnInitDialog() {
    m_PositionList->SetOptions(CGListCtrl::kOptionRowColours, false);
    for (auto [name, list] :
         {std::pair{"PMListColumns", m_PositionList}, std::pair{"SBListColumns", m_ScenarioList}}) {
        QString widths;
        CAppSettings settings;
        // Widths are kept per market under the user's settings. A missing or empty value falls
        // through to widths taken from the headings.
        if (settings.ReadUserValue(QLatin1String(name), widths, gApp.m_nCurrentMarket) &&
            !widths.isEmpty()) {
            ApplyColumnWidths(list, widths);
            continue;
        }
        // No layout of the user's: each column at least as wide as its heading.
        for (int column = 0; column < list->columnCount(); ++column)
            list->setColumnWidth(column, std::max(list->columnWidth(column),
                                                  list->horizontalHeader()->sectionSizeHint(column)));
    }

    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    // The three ids come from the session and are locked below. Get and OnSquareOff read the user
    // and branch back from these fields, so they must be set before the first query.
    m_TmCodeEdit->setText(QString::fromLatin1(FieldText(cd.m_szMemberId)));
    m_BranchIdEdit->setText(QString::number(cd.m_nBranch));
    m_UserIdEdit->setText(QString::number(cd.m_nUserId));
    m_TmCodeEdit->setMaxLength(5);
    m_BranchIdEdit->setMaxLength(3);
    m_UserIdEdit->setMaxLength(5);
    for (QLineEdit* id : {m_TmCodeEdit, m_BranchIdEdit, m_UserIdEdit})
        id->setEnabled(false);
    m_AccountCombo->setEnabled(false);
    m_AccountCombo->lineEdit()->setMaxLength(kAccountLimit);
    m_ParticipantIdEdit->SetStyle(ctrl::ES_UPPERCASE | ctrl::ES_AUTOHSCROLL);
    m_ParticipantIdEdit->SetLimitText(kParticipantLimit);
    m_ParticipantIdEdit->setEnabled(false);
    m_ParticipantIdEdit->hide();
    for (CGEdit* rate : {m_DomesticRateEdit, m_ForeignRateEdit}) {
        rate->SetLimitText(kRateLimit);
        rate->SetDigits(kRateDigits, kRateDigits);
        rate->EnableNumericCheck();
    }
    SetSquareOff(false);
    m_FutureExpiryCombo->clear();
    // Copies the entries of a list held by the application, which may not exist. The combo then
    // stays empty and Underlying gives an empty text for Future.
    if (gApp.m_pFutureExpiryList)
        for (int i = 0; i < gApp.m_pFutureExpiryList->count(); ++i)
            m_FutureExpiryCombo->addItem(gApp.m_pFutureExpiryList->itemText(i));
    // Adding items to an empty combo selects the first one, so the selection is taken off again:
    // no expiry applies while Spot is chosen.
    m_FutureExpiryCombo->setCurrentIndex(-1);
    m_pToday->setChecked(true);
    m_pDay->setChecked(true);
    if (const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get())
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_TmCodeEdit, m_BranchIdEdit, m_UserIdEdit, m_ProCliCombo, m_AccountCombo,
                 m_ParticipantIdEdit, m_SpotFutureCombo, m_FutureExpiryCombo, m_ModelCombo,
                 m_DomesticRateEdit, m_ForeignRateEdit})
            w->setFont(*font);

    // Criteria lists.
    m_ProCliCombo->clear();
    // The participant view is offered to one user type, and only in two member categories.
    const bool manager =
        cd.m_nUserType == kUserCorpMgr && (cd.m_nMemberCategory == kMemberCategoryRestricted ||
                                           cd.m_nMemberCategory == kMemberCategoryFour);
    // The position of an entry is the kind itself: currentIndex goes into the criteria and is
    // compared with kPositionsClients and kPositionsParticipant. Reordering the texts would change
    // what is queried.
    m_ProCliCombo->addItems(
        {QStringLiteral("ALL"), QStringLiteral("PROPRIETARY"), QStringLiteral("CLIENTS")});
    // Added last, so the other kinds keep their indexes whether or not it is present.
    if (manager) m_ProCliCombo->addItem(QStringLiteral("PARTICIPANT"));
    m_ProCliCombo->setCurrentIndex(0);
    m_SpotFutureCombo->clear();
    m_SpotFutureCombo->addItems({QStringLiteral("Spot"), QStringLiteral("Future")});
    m_SpotFutureCombo->setCurrentIndex(0);
    m_FutureExpiryCombo->setEnabled(false);
    m_ModelCombo->clear();
    m_ModelCombo->addItems({QStringLiteral("Garman Kohlhagen"), QStringLiteral("Black & Scholes")});
    m_ModelCombo->setCurrentIndex(1);
    // Clearing and filling an editable combo changes its edit text, so the flag covers the whole
    // refill.
    m_bFilling = true;
    m_AccountCombo->clear();
    // Must stay the first entry, since OnKindChange picks index 0 to start clients off with no
    // single account.
    m_AccountCombo->addItem(QLatin1String(kAllAccounts));
    std::vector<ClientRecord> clients;
    if (gLocalDB) gLocalDB->ReadAllClientInfo(clients);
    for (const ClientRecord& c : clients)
        m_AccountCombo->addItem(QString::fromLatin1(FieldText(c.accountNumber)));
    // The dialog starts with the kind ALL, where the account plays no part, so the field is left
    // blank.
    m_AccountCombo->setCurrentIndex(-1);
    m_AccountCombo->setEditText(QString());
    m_bFilling = false;

    // The domestic rate of the settings, in percent.
    if (gLocalDB) {
        const PricingInputs in = ChoosePricingInputs(*gLocalDB, 0);
        // The setting is in hundredths of a percent: 650 is shown as 6.50. A rate of 0 or less
        // leaves the field blank.
        if (in.domesticRate > 0)
            m_DomesticRateEdit->setText(QString::asprintf("%3.2f", in.domesticRate * 0.01));
    }

    // Runs after the ids, kind, model and domestic rate are set, because the query reads them from
    // the controls.
    Get();
    m_ProCliCombo->setFocus();
    const int slot = gApp.m_WindowKinds.Register(kWndPortfolioMonitor, this);
    if (slot >= 0) gApp.m_WindowKinds.SetFree(kWndPortfolioMonitor, slot, false);

    QString shown;
    CAppSettings settings;
    // A stored text other than "1" or "0" leaves the static choice as it was.
    if (settings.ReadUserValue(QStringLiteral("ShowHideSB"), shown, gApp.m_nCurrentMarket)) {
        if (shown == QLatin1String("1")) s_bShowScenario = 1;
        if (shown == QLatin1String("0")) s_bShowScenario = 0;
    }
    // Build lays the dialog out with the builder shown, so only hiding needs a step here. Applying
    // the shown layout again would move the bottom controls down a second time.
    if (!s_bShowScenario) ApplyBuilderLayout(false);
}

void CPortfolioMonitorDlg::ApplyColumnWidths(CGListCtrl* list, const QString& widths) {
    // Each width ends at its comma; what follows the last comma is not a width.
    const QStringList fields = widths.left(widths.lastIndexOf(QLatin1Char(',')) + 1)
                                   .split(QLatin1Char(','), Qt::KeepEmptyParts);
    // With "60,70,55" the cut leaves "60,70," which splits into "60", "70" and an empty part. The
    // loop stops before that part, so columns 0 and 1 are set and 55 is ignored. A text without a
    // comma sets nothing.
    for (int column = 0; column + 1 < fields.size(); ++column) {
        bool ok = false;
        const int width = fields[column].trimmed().toInt(&ok);
        // A part that is no number or is out of range leaves its column's width alone, and later
        // parts still count for their own columns. A width of 0 is accepted.
        if (ok && width >= 0 && width <= 0xFFFF) list->SetColumnWidth(column, width);
    }
}

// --- criteria ---

void CPortfolioMonitorDlg::SetSquareOff(bool on) {
    // The button and both durations go together. They are switched off when a criterion changes
    // and come back through Get, because OnSquareOff takes the criteria from the controls as they
    // stand and the listed rows must belong to them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pSquareOff, m_pDay, m_pIoc})
        w->setEnabled(on);
}

void CPortfolioMonitorDlg::OnKindChange() {
    SetSquareOff(false);
    const int kind = m_ProCliCombo->currentIndex();
    // The calls below change the account text in code, and the flag keeps the text handler from
    // treating that as typing.
    m_bFilling = true;
    if (kind == kPositionsClients) {
        m_AccountCombo->setEnabled(true);
        m_AccountCombo->show();
        // Index 0 is the "ACCOUNT" entry, so the query that follows is not limited to one account.
        m_AccountCombo->setCurrentIndex(0);
        m_AccountCombo->setFocus();
        m_ParticipantIdEdit->setEnabled(false);
        m_ParticipantIdEdit->hide();
        m_pAccountLabel->setText(QStringLiteral("Account No"));
    } else if (kind == kPositionsParticipant) {
        m_AccountCombo->setEnabled(false);
        // The account is dropped along with the field, so a client chosen earlier does not linger
        // out of sight.
        m_AccountCombo->setCurrentIndex(-1);
        m_AccountCombo->setEditText(QString());
        m_AccountCombo->hide();
        m_ParticipantIdEdit->setEnabled(true);
        m_ParticipantIdEdit->show();
        m_ParticipantIdEdit->setFocus();
        m_pAccountLabel->setText(QStringLiteral("Participant ID"));
    } else {
        m_AccountCombo->setEnabled(false);
        m_AccountCombo->setCurrentIndex(-1);
        m_AccountCombo->setEditText(QString());
        m_AccountCombo->show();
        m_ParticipantIdEdit->clear();
        m_ParticipantIdEdit->setEnabled(false);
        m_ParticipantIdEdit->hide();
        m_pAccountLabel->setText(QStringLiteral("Account No"));
    }
    m_bFilling = false;
    SetStatus(QString());
    // The query runs at once for the new kind, after the fields it reads have been reset.
    Get();
    // Takes back the no-positions message Get may have written, so that merely choosing the
    // participant view does not report an empty list.
    if (kind == kPositionsParticipant) SetStatus(QString());
}

void CPortfolioMonitorDlg::OnSpotFutureChange() {
    SetSquareOff(false);
    // Only the choice of underlying changes here. The rows keep the values they were given until
    // the next Get.
    const bool future = m_SpotFutureCombo->currentIndex() == 1;
    m_FutureExpiryCombo->setEnabled(future);
    // Future starts at the first expiry. With an empty list, or with Spot, nothing is selected.
    m_FutureExpiryCombo->setCurrentIndex(future && m_FutureExpiryCombo->count() > 0 ? 0 : -1);
}

void CPortfolioMonitorDlg::OnModelChange() {
    // The rows stay valued by the former model until Get runs again, so square-off waits for that.
    SetSquareOff(false);
    UpdateForeignRate();
}

int CPortfolioMonitorDlg::Model() const {
    // Decided by the entry's text, which must match the one added in OnInitDialog. Another text,
    // or no selection, counts as Black & Scholes.
    return m_ModelCombo->currentText() == QLatin1String("Garman Kohlhagen") ? kModelGarmanKohlhagen
                                                                            : kModelBlackScholes;
}

int CPortfolioMonitorDlg::RateOf(const QLineEdit* field) {
    // The rate is in hundredths of a percent, so 6.50 in the field becomes 650. A text the engine
    // refuses counts as 0.
    int32_t hundredths = 0;
    if (!CPortfolioEngine::RateFromPercentText(PortfolioMonitorDlgLatin(field->text().trimmed()),
                                               hundredths))
        return 0;
    return hundredths;
}

int CPortfolioMonitorDlg::DomesticRate() const {
    return RateOf(m_DomesticRateEdit);
}

int CPortfolioMonitorDlg::ForeignRate() const {
    return RateOf(m_ForeignRateEdit);
}

QByteArray CPortfolioMonitorDlg::Underlying() const {
    // A chosen Future is passed as its expiry text, which tells the engine which future to value
    // from.
    return m_SpotFutureCombo->currentIndex() == 0
               ? QByteArray("SPOT")
               : PortfolioMonitorDlgLatin(m_FutureExpiryCombo->currentText());
}

int CPortfolioMonitorDlg::GetSymbolForeignRate(const QByteArray& symbol) const {
    // Goes from the symbol to its asset record, then by the asset's token to the pricing inputs.
    // Without a database or an asset of that name the rate is 0.
    if (!gLocalDB) return 0;
    AssetNameText name{};
    SetFieldText(name.text, symbol);
    AssetRecord asset{};
    if (gLocalDB->GetAssetByName(name, &asset) != 0) return 0;
    return ChoosePricingInputs(*gLocalDB, asset.token).foreignRate;
}

void CPortfolioMonitorDlg::UpdateForeignRate() {
    const int row = m_PositionList->SelectedRow();
    // A foreign rate applies only to an option valued by Garman Kohlhagen. Otherwise the field is
    // blanked, so that the rate of a row selected earlier does not stay behind.
    if (row < 0 || Model() != kModelGarmanKohlhagen ||
        !PositionContracts::IsOption(
            PortfolioMonitorDlgLatin(m_PositionList->ItemText(row, kColInstrument)))) {
        m_ForeignRateEdit->clear();
        return;
    }
    const int rate =
        GetSymbolForeignRate(PortfolioMonitorDlgLatin(m_PositionList->ItemText(row, kColSymbol)));
    // Back to percent with two decimals: 425 is shown as 4.25.
    m_ForeignRateEdit->setText(QString::asprintf("%3.2f", rate * 0.01));
}

// --- the query ---

void CPortfolioMonitorDlg::ClearPositionList() {
    m_bFilling = true;
    // The rows go before the tags, because a row's item data is a bare pointer to a tag owned by
    // m_Tags.
    m_PositionList->setRowCount(0);
    m_Tags.clear();
    m_bFilling = false;
}

void CPortfolioMonitorDlg::ClearScenarioList() {
    m_ScenarioList->setRowCount(0);
    // With no rows left this blanks the totals instead of showing zeros.
    UpdateScenarioTotals();
}

void CPortfolioMonitorDlg::Get() {
    // Both lists are emptied first, since the rows below are appended and a scenario was built
    // from the former positions.
    ClearPositionList();
    ClearScenarioList();
    PositionCriteria criteria;
    criteria.userId = m_UserIdEdit->text().toInt();
    criteria.branchId = m_BranchIdEdit->text().toInt();
    criteria.kind = m_ProCliCombo->currentIndex();
    const bool cumulative = m_pCumulative->isChecked();
    if (criteria.kind == kPositionsClients) {
        const QByteArray account = PortfolioMonitorDlgLatin(m_AccountCombo->currentText().left(19));
        // An empty field and the "ACCOUNT" entry mean the same: the criterion stays empty and does
        // not narrow the query.
        if (!account.isEmpty() && account != kAllAccounts) criteria.account = account;
    } else if (criteria.kind == kPositionsParticipant) {
        criteria.participant =
            PortfolioMonitorDlgLatin(m_ParticipantIdEdit->text().left(kParticipantLimit));
        criteria.cumulative = cumulative ? 1 : 0;
    }
    PositionMap map;
    // The cumulative choice is passed for every kind here, while the criteria carry it for a
    // participant only.
    m_Engine.GetPositions(criteria, map, Model(), DomesticRate(), ForeignRate(), Underlying(),
                          cumulative ? 1 : 0);
    for (const auto& entry : map)
        ShowPositionRow(entry.second);
    if (m_PositionList->rowCount() > 0) {
        // Square-off is open to today's positions alone, because the engine works out the closing
        // quantities from the trades and not from saved positions. Participant rows are left out,
        // as OnSquareOff refuses them.
        SetSquareOff(criteria.kind != kPositionsParticipant && !cumulative);
    } else {
        SetSquareOff(false);
        SetStatus(QLatin1String(kPortfolioMonitorDlgNoPositions));
    }
    UpdatePositionTotals();
    // The query may have left pages to come from the host, so the timer is started or stopped to
    // match.
    WatchOwedPages();
}

void CPortfolioMonitorDlg::OnHostReply(const QByteArray& reply) {
    QString message;
    PositionRowArray rows;
    // A result of -1 carries a message for the user, 0 carries rows to show, and other results are
    // passed over silently.
    const int result = m_Engine.OnNetPositionReply(reply, message, rows);
    // Done before the result is looked at, so the timer matches what is still owed even when the
    // reply is an error or is ignored.
    WatchOwedPages();
    if (result == -1) {
        SetStatus(message);
        return;
    }
    if (result != 0) return;
    if (rows.empty()) {
        SetStatus(QLatin1String(kPortfolioMonitorDlgNoPositions));
        return;
    }
    for (PositionRow& row : rows) {
        // Host rows are valued here, with the model and rates in the controls at the time the
        // reply arrives, so this has to come before the row is shown.
        m_Engine.ValueHostRow(row, Model(), DomesticRate(), ForeignRate(), Underlying());
        // Rows are added below those already listed, and the totals are then summed again over the
        // whole list.
        ShowPositionRow(row);
    }
    UpdatePositionTotals();
    SetStatus(QString());
}

void CPortfolioMonitorDlg::WatchOwedPages() {
    // Called after the query and after each reply, so the time limit counts from the latest of
    // them and not from the first request.
    if (m_Engine.PagesOwed())
        win::SetTimer(GetSafeHwnd(), kReplyTimer, kReplyLimitMs);
    else
        win::KillTimer(GetSafeHwnd(), kReplyTimer);
}

void CPortfolioMonitorDlg::OnReplyOverdue() {
    // A window timer keeps firing until it is stopped, so it is stopped first. The no-reply
    // message appears only if the engine had pages to give up.
    win::KillTimer(GetSafeHwnd(), kReplyTimer);
    if (m_Engine.GiveUpOwedPages()) SetStatus(QLatin1String(CAwaitedReply::kNoReplyText));
}

// --- rows ---

QString CPortfolioMonitorDlg::PriceText(double value, const QByteArray& symbol) {
    return QString::fromLatin1(PositionContracts::PriceText(value, symbol));
}

QString CPortfolioMonitorDlg::StrikeText(const QByteArray& strike, const QByteArray& symbol) {
    return QString::fromLatin1(
        PositionContracts::StrikeText(int32_t(std::atol(strike.constData())), symbol));
}

QString CPortfolioMonitorDlg::OptionTypeText(const QByteArray& optionType) {
    // "XX" stands for no option type, as on a future, and is shown as a blank. A row read back
    // from the list therefore has an empty type, and the engine puts "XX" in again when it looks
    // up that contract's trades.
    return optionType.compare("XX", Qt::CaseInsensitive) == 0 ? QString()
                                                              : QString::fromLatin1(optionType);
}

void CPortfolioMonitorDlg::ShowPositionRow(const PositionRow& row) {
    // Covers the texts set here. ShowFigures raises the flag for itself, and it is raised once
    // more for the item data.
    m_bFilling = true;
    const int index = m_PositionList->AppendRow(true);
    auto set = [&](int column, const QString& text) {
        m_PositionList->SetItemText(index, column, text);
    };
    set(kColInstrument, QString::fromLatin1(row.instrument));
    set(kColSymbol, QString::fromLatin1(row.symbol));
    set(kColExpiry, QString::fromLatin1(row.expiry));
    set(kColStrike, StrikeText(row.strike, row.symbol));
    set(kColOptionType, OptionTypeText(row.optionType));
    m_bFilling = false;
    ShowFigures(m_PositionList, index, kColBuyQty, row);
    // The row's colour by its contract's expiry.
    ContractRecord record{};
    // The contract is read by token for its expiry and sort keys. If that fails, the row is still
    // shown, its colour is asked for with expiry 0, and its tag is marked as having no keys.
    const bool read = gLocalDB && gLocalDB->GetSecNameByToken(row.token, &record) == 0;
    const int32_t expiry = read ? record.expiryDate : 0;
    const QColor colour =
        gApp.GetContractRowColour({row.instrument, row.symbol, expiry, row.optionType});
    // Holds the sort keys from the contract record, so that sorting the position list needs no
    // database reads and does not depend on the displayed text.
    auto tag = std::make_unique<PositionRowTag>();
    tag->colour = int32_t(win::ToColorRef(colour));
    tag->token = row.token;
    tag->keyed = read;
    if (read) {
        tag->instrument = QString::fromLatin1(FieldText(record.instrumentName));
        tag->symbol = QString::fromLatin1(FieldText(record.symbol));
        tag->optionType = QString::fromLatin1(FieldText(record.optionType));
        tag->expiry = record.expiryDate;
        tag->strike = record.strikePrice;
    }
    m_bFilling = true;
    // The row keeps a bare pointer while m_Tags owns the tag. Moving the unique_ptr, or growing
    // the vector, does not move the tag, so the pointer holds until the list is cleared.
    m_PositionList->SetItemData(index, reinterpret_cast<quintptr>(tag.get()));
    m_bFilling = false;
    m_Tags.push_back(std::move(tag));
}

void CPortfolioMonitorDlg::ShowScenarioRow(const PositionRow& row, int index) {
    // The scenario list has no "Selection" column.
    ShowFigures(m_ScenarioList, index, kColBuyQty - 1, row);
}

void CPortfolioMonitorDlg::ShowFigures(CGListCtrl* list, int index, int firstColumn,
                                       const PositionRow& row) {
    // The order must follow FigureColumn from kColBuyQty to kColDays, nineteen texts for columns 6
    // to 24, because the loop below places them by counting.
    const QString texts[] = {
        QString::asprintf("%d", row.buyQty),
        PriceText(row.buyAvgPrice, row.symbol),
        PortfolioMonitorDlgLakhs(row.buyValue),
        QString::asprintf("%d", row.sellQty),
        PriceText(row.sellAvgPrice, row.symbol),
        PortfolioMonitorDlgLakhs(row.sellValue),
        QString::asprintf("%d", row.netQty),
        PortfolioMonitorDlgLakhs(row.netValue),
        PortfolioMonitorDlgLakhs(row.markToMarket),
        QString::asprintf("%9.4f", row.transactionCost * kLakh),
        PortfolioMonitorDlgLakhs(row.profitLoss),
        PriceText(row.ltp, row.symbol),
        Fixed4(row.impliedVolatility),
        Fixed4(row.delta),
        Fixed4(row.gamma),
        Fixed4(row.vega),
        Fixed4(row.theta),
        Fixed4(row.rho),
        QString::asprintf("%d", int(row.daysToExpiry)),
    };
    // An option without a volatility shows none, nor greeks: a dash each, not a figure of 0.
    const bool noVolatility = row.impliedVolatility == PositionRow::kNoVolatility;
    // The former state is put back at the end instead of false, so a caller that is itself filling
    // keeps its flag.
    const bool filling = m_bFilling;
    m_bFilling = true;
    for (int i = 0; i < int(std::size(texts)); ++i) {
        const int field = kColBuyQty + i; // the position list's column of the text
        // Judged by the position list's numbering, so the same test serves the scenario list. The
        // dash covers the volatility and the greeks, while days to expiry keeps its figure.
        const bool greek = field >= kColIv && field <= kColRho;
        list->SetItemText(index, firstColumn + i,
                          noVolatility && greek ? QStringLiteral("-") : texts[i]);
    }
    m_bFilling = filling;
}

void CPortfolioMonitorDlg::SetTotals(const std::array<int, 9>& ids, const CGListCtrl* list,
                                     const std::array<int, 9>& columns, bool emptyWhenNone) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto* target = findChild<QLabel*>(win::DialogItemName(ids[i]));
        // An empty scenario list shows blank totals, while an empty position list goes on to the
        // sums and shows zeros.
        if (emptyWhenNone && list->rowCount() == 0) {
            target->clear();
            continue;
        }
        // The kind of total is taken from kTotalColumns and not from columns, whose numbers are
        // one lower for the scenario list and would match the wrong field.
        const bool quantity = kTotalColumns[i] == kColBuyQty || kTotalColumns[i] == kColSellQty ||
                              kTotalColumns[i] == kColNetQty;
        long long count = 0;
        double sum = 0;
        for (int row = 0; row < list->rowCount(); ++row) {
            // Sums the displayed text, so a total agrees with the rounded figures above it and not
            // with the exact values: two rows of 0.004 lakhs each show 0.00 and add up to 0.00.
            const QByteArray text = PortfolioMonitorDlgLatin(list->ItemText(row, columns[i]));
            if (quantity)
                count += std::atoi(text.constData());
            else
                sum += std::atof(text.constData());
        }
        // The cost keeps four decimals like its column, the other values two.
        target->setText(quantity                       ? QString::asprintf("%d", int(count))
                        : kTotalColumns[i] == kColCost ? QString::asprintf("%9.4f", sum)
                                                       : QString::asprintf("%9.2f", sum));
    }
}

void CPortfolioMonitorDlg::UpdatePositionTotals() {
    SetTotals(kIdPositionTotals, m_PositionList, kTotalColumns, false);
}

void CPortfolioMonitorDlg::UpdateScenarioTotals() {
    // Works on a copy, moved one place left for the list without the tick column: kColBuyQty, 6,
    // becomes 5.
    std::array<int, 9> columns = kTotalColumns;
    for (int& c : columns)
        --c;
    SetTotals(kIdScenarioTotals, m_ScenarioList, columns, true);
}

// --- sorting ---

void CPortfolioMonitorDlg::OnColumnClick(CGListCtrl* list, int column) {
    const bool scenario = list == m_ScenarioList;
    const int field = scenario ? column + 1 : column; // as a position-list column
    // Only the five contract columns can be sorted. A click on a figure column leaves the rows
    // without keys, so they compare as equal and keep their order.
    const bool keyed = field >= kColInstrument && field <= kColOptionType;
    // Strike in the scenario list is field 4, so its flag is 5 + 4 - 1 = 8. In the position list
    // it is 3.
    int* ascending =
        keyed ? &s_nSortAscending[(scenario ? 5 : 0) + field - kColInstrument] : nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each row's sort key from its contract's record: the key column's text, or its number
    // (expiry, strike). A position row holds its keys, read when the row was made; a scenario
    // row's record is read here. A record that cannot be read makes two rows equal.
    struct Row {
        int index = 0;
        bool found = false;
        QString text;
        int64_t number = 0;
    };
    const bool numeric = field == kColExpiry || field == kColStrike;
    std::vector<Row> rows(std::size_t(list->rowCount()));
    // Reordering rewrites the rows, and the flag marks those changes as the code's own until the
    // new order stands.
    m_bFilling = true;
    for (int r = 0; r < list->rowCount(); ++r) {
        Row& row = rows[std::size_t(r)];
        row.index = r;
        if (!keyed) continue;
        // The data differs by list: a pointer to a PositionRowTag in the position list, a contract
        // token in the scenario list. Mixing them up would turn a token into a pointer.
        const quintptr data = list->GetItemData(r);
        PositionRowTag read{};
        const PositionRowTag* keys =
            scenario ? &read : reinterpret_cast<const PositionRowTag*>(data);
        if (scenario) {
            ContractRecord x{};
            read.keyed = gLocalDB && gLocalDB->GetSecRecordByToken(int32_t(data), &x) == 0;
            read.instrument = QString::fromLatin1(FieldText(x.instrumentName));
            read.symbol = QString::fromLatin1(FieldText(x.symbol));
            read.optionType = QString::fromLatin1(FieldText(x.optionType));
            read.expiry = x.expiryDate;
            read.strike = x.strikePrice;
        }
        row.found = keys && keys->keyed;
        if (!row.found) continue;
        switch (field) {
        case kColInstrument:
            row.text = keys->instrument;
            break;
        case kColSymbol:
            row.text = keys->symbol;
            break;
        case kColExpiry:
            row.number = keys->expiry;
            break;
        case kColStrike:
            row.number = keys->strike;
            break;
        // Only kColOptionType gets here, because columns without keys were skipped above.
        default:
            row.text = keys->optionType;
            break;
        }
    }
    const bool up = !ascending || *ascending == 1;
    auto compare = [&](const Row& a, const Row& b) {
        if (!a.found || !b.found) return 0;
        if (numeric) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        return a.text.compare(b.text, Qt::CaseInsensitive);
    };
    // Stable, so equal rows keep their former order: sorting by Strike and then by Symbol leaves
    // the strikes in order within each symbol. Downwards the test is turned round instead of the
    // result being reversed, which keeps this true in both directions.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        const int order = compare(a, b);
        return up ? order < 0 : order > 0;
    });
    // Entry i is the old index of the row that goes to place i: symbols C, A, B sorted upwards
    // give 1, 2, 0.
    std::vector<int> order;
    order.reserve(rows.size());
    for (const Row& row : rows)
        order.push_back(row.index);
    list->ReorderRows(order);
    m_bFilling = false;
    // Turned after the sort, so the next click on this column goes the other way. The other
    // columns keep their own directions.
    if (ascending) *ascending = *ascending ? 0 : 1;
    QApplication::restoreOverrideCursor();
}

// --- layout ---

void CPortfolioMonitorDlg::ToggleBuilder() {
    // The choice is held in the static until OnExit writes it to the settings.
    s_bShowScenario = s_bShowScenario ? 0 : 1;
    ApplyBuilderLayout(s_bShowScenario != 0);
}

void CPortfolioMonitorDlg::ApplyBuilderLayout(bool show) {
    m_ScenarioList->setVisible(show);
    m_pBuilderGroup->setVisible(show);
    m_pToggle->setText(show ? QStringLiteral("&Hide Scenario Builder")
                            : QStringLiteral("S&how Scenario Builder"));
    m_pAddContracts->setVisible(show);
    m_pAddContracts->setEnabled(show);
    // The move is relative to where the controls stand now, so this must be called only when the
    // state really changes. Two calls with the same value would shift the exit button, the status
    // line and the dialog's height twice.
    const int shift = show ? kBuilderHeight : -kBuilderHeight;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pExit, m_pStatus})
        w->move(w->x(), w->y() + shift);
    SetStatus(QString());
    resize(width(), height() + shift);
}

// --- commands ---

QString CPortfolioMonitorDlg::Status() const {
    return m_pStatus->text();
}

void CPortfolioMonitorDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

void CPortfolioMonitorDlg::OnSelectAll() {
    SetStatus(QString());
    // Rows already ticked are left alone, which avoids change events that would say nothing new.
    for (int row = 0; row < m_PositionList->rowCount(); ++row)
        if (!m_PositionList->GetCheck(row)) m_PositionList->SetCheck(row, true);
}

void CPortfolioMonitorDlg::OnClearAll() {
    SetStatus(QString());
    for (int row = 0; row < m_PositionList->rowCount(); ++row)
        if (m_PositionList->GetCheck(row)) m_PositionList->SetCheck(row, false);
    // The scenario was built from ticked positions, so it goes when the ticks do.
    ClearScenarioList();
}

QString CPortfolioMonitorDlg::ChooseFile(FileChoice choice, const QString& folder) {
    // A chooser set on the dialog answers in place of the file dialog, and its path goes through
    // the same conversion.
    if (m_fnChooseFile) return zfs::UserPath(m_fnChooseFile(choice, folder));
    const bool open = choice == FileChoice::Upload;
    const QString filter =
        choice == FileChoice::SquareOff
            ? QStringLiteral("Text Files (*.txt)")
            : QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)");
    QFileDialog dialog(this, QString(), folder, filter);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Added to a name typed without an extension, so NetPosition is saved as NetPosition.csv.txt.
    // The outcome file of a later upload replaces just the last part and is named
    // NetPosition.csv.out.
    dialog.setDefaultSuffix(choice == FileChoice::SquareOff ? QStringLiteral("csv")
                                                            : QStringLiteral("csv.txt"));
    dialog.selectFile(choice == FileChoice::SquareOff ? QStringLiteral("SquareOff")
                                                      : QStringLiteral("NetPosition"));
    // An empty text means the user cancelled, and the callers stop on it without a message.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? zfs::UserPath(dialog.selectedFiles().first())
               : QString();
}

void CPortfolioMonitorDlg::OnUpload() {
    SetStatus(QString());
    if (m_pCumulative->isChecked()) Get();
    const QString path = ChooseFile(FileChoice::Upload, QString());
    if (path.isEmpty()) return;
    switch (m_Engine.UploadNetPositionFile(path)) {
    case UploadResult::kStored:
        SetStatus(QStringLiteral("Net Position data uploaded successfully."));
        break;
    case UploadResult::kUnreadable:
        SetStatus(QStringLiteral("Unable to upload file"));
        break;
    case UploadResult::kNoLines:
        SetStatus(QStringLiteral("No records in file"));
        break;
    // The engine has already named the file in a message box. Nothing was stored.
    case UploadResult::kNoOutFile:
        SetStatus(QStringLiteral("Error in out file creation"));
        break;
    // One refused line is enough to store none of them. The ".out" file beside the chosen one
    // gives the code of each refused line.
    case UploadResult::kLinesRefused:
        SetStatus(QStringLiteral("Error in some records in file"));
        break;
    // The ".out" file has been written by now, but the former positions are still in place.
    case UploadResult::kDatabaseRefused:
        SetStatus(QStringLiteral("Error in updation of DB"));
        break;
    default:
        break;
    }
}

void CPortfolioMonitorDlg::OnSave() {
    SetStatus(QString());
    // The list only decides whether saving is offered. The engine builds the file from the local
    // database's trades and saved positions, whatever criteria the list was made with.
    if (m_PositionList->rowCount() == 0) {
        SetStatus(QStringLiteral("No Positions to Save."));
        return;
    }
    // No is the default button, so pressing Enter by habit does not save a day that is still being
    // traded.
    if (win::MessageBox(GetSafeHwnd(),
                        QStringLiteral("Are all trading activities completed - including "
                                       "modifications / give up approvals/rejections?"),
                        QLatin1String(kCaption),
                        win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) != win::IDYES)
        return;
    const QString path = ChooseFile(FileChoice::Save, zfs::NativePath(m_strUserFolder));
    if (path.isEmpty()) return;
    switch (m_Engine.SaveNetPositionFile(path)) {
    case SaveResult::kSaved:
        SetStatus(QStringLiteral("Net Position data saved successfully."));
        break;
    // Possible even with rows on screen, because the engine reads the database again and may find
    // nothing there.
    case SaveResult::kNoPositions:
        SetStatus(QStringLiteral("No Positions to Save."));
        break;
    default:
        SetStatus(QStringLiteral("Unable to save Net Position data."));
        break;
    }
}

PositionRow CPortfolioMonitorDlg::ReadPositionRow(int index) const {
    // The columns stand at their own numbers in this list, so the shift is 0.
    return ReadListRow(*m_PositionList, index, 0);
}

void CPortfolioMonitorDlg::OnSquareOff() {
    SetStatus(QString());
    if (m_PositionList->rowCount() == 0) {
        SetStatus(QStringLiteral("No Positions to Square Off."));
        return;
    }
    const int kind = m_ProCliCombo->currentIndex();
    // Refused here as well as by the disabled button, so this does not depend on the state of the
    // controls.
    if (kind == kPositionsParticipant) {
        SetStatus(QStringLiteral("Square Off not possible for Participant."));
        return;
    }
    PositionCriteria criteria;
    if (kind == kPositionsClients) {
        const QByteArray account = PortfolioMonitorDlgLatin(m_AccountCombo->currentText());
        if (account != kAllAccounts) criteria.account = account;
    }
    const int duration = m_pDay->isChecked() ? kSquareOffDay : kSquareOffIoc;
    PositionRowArray rows;
    // Rows are read back from the displayed text. From them the engine takes just the contract,
    // and it works out the quantities to close from the trades.
    for (int row = 0; row < m_PositionList->rowCount(); ++row)
        if (m_PositionList->GetCheck(row)) rows.push_back(ReadPositionRow(row));
    if (rows.empty()) {
        SetStatus(QStringLiteral("No positions selected for Square Off."));
        return;
    }
    const QString path = ChooseFile(FileChoice::SquareOff, QString());
    if (path.isEmpty()) return;
    // The engine filters the collected trades by these, so the orders cover the same kind, branch
    // and user as the listed rows.
    criteria.kind = kind;
    criteria.branchId = m_BranchIdEdit->text().toInt();
    criteria.userId = m_UserIdEdit->text().toInt();
    switch (m_Engine.GenerateSquareOffFile(rows, path, criteria, duration)) {
    case SquareOffResult::kWritten:
        SetStatus(QStringLiteral("Square Off completed successfully."));
        break;
    case SquareOffResult::kCannotOpen:
        SetStatus(QStringLiteral("Unable to open file for Square Off"));
        break;
    // The ticked contracts came out flat, for example 10 bought and 10 sold, so there was no order
    // to write and the chosen file was left as it was.
    case SquareOffResult::kNothingWritten:
        SetStatus(QStringLiteral("No positions for Square Off"));
        break;
    case SquareOffResult::kNoRows:
        SetStatus(QStringLiteral("No positions selected for Square Off."));
        break;
    default:
        break;
    }
}

void CPortfolioMonitorDlg::OnExit() {
    CAppSettings settings;
    const int market = gApp.m_nCurrentMarket;
    // Stored under the same names and market that OnInitDialog reads, so the next dialog opens
    // with these widths.
    settings.WriteUserValue(QStringLiteral("PMListColumns"), m_PositionList->GetColumnWidths(),
                            market);
    settings.WriteUserValue(QStringLiteral("SBListColumns"), m_ScenarioList->GetColumnWidths(),
                            market);
    settings.WriteUserValue(QStringLiteral("ShowHideSB"), QString::asprintf("%1d", s_bShowScenario),
                            market);
    done(QDialog::Accepted);
}

// Qt calls this for Escape and for closing the window. Without the override those two ways out
// would skip saving the widths and the builder's state.
void CPortfolioMonitorDlg::reject() {
    // Escape and the window's Close are Exit.
    OnExit();
}

void InstallPortfolioMonitor() {
    // Registers how the dialog is made, so it can be opened by its command through CommandDialogs.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::PortfolioMonitor,
                             CommandDialogs::DialogMaker<CPortfolioMonitorDlg>());
}
