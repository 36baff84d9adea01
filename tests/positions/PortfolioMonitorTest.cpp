// The Portfolio Monitor: its lists, formats and totals, sorting, saved layout, criteria, the
// file commands, the scenario builder with its row dialog, and the contract entry bar.

#include "controls/GEdit.h"
#include "controls/GListCtrl.h"
#include "localdb/ClientRecords.h"
#include "offline/OfflineOrderFile.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "positions/PortfolioListColumns.h"
#include "positions/PortfolioMonitorDlg.h"
#include "positions/ScenarioContractDlg.h"
#include "positions/ScenarioRowDlg.h"
#include "services/Messages.h"
#include "shell/AppSettings.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/positions/PortfolioFixture.h"
#include "tests/shell/SimulatorLink.h"
#include "tests/support/ScopedValue.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The fixture's database with what the monitor reads besides: contracts by token, assets by
// name, instruments and clients.
class MonitorDB : public PortfolioDB {
public:
    int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) override {
        return GetSecInfo(token, out) == 0 ? 0 : -2;
    }
    int16_t GetSecNameByToken(int32_t token, ContractRecord* out) override {
        return GetSecRecordByToken(token, out);
    }
    int16_t GetAssetByName(AssetNameText name, AssetRecord* out) override {
        if (FieldText(name.text) != "USDINR" || !assets.count(kAsset)) return -2;
        *out = assets[kAsset];
        return 0;
    }
    int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) override {
        return GetAllInstruments(list);
    }
    int16_t ReadAllClientInfo(std::vector<ClientRecord>& list) override {
        ClientRecord c{};
        SetFieldText(c.accountNumber, "C1");
        list.push_back(c);
        return 0;
    }
    int16_t GetSecurityToken(ContractKey key, int32_t* token) override {
        ContractRecord c{};
        if (GetSecurityForNetPos(key, &c) != 0 ||
            FieldText(c.optionType) != FieldText(key.optionType))
            return -2;
        *token = c.token;
        return 0;
    }
    int16_t GetSecurityStatus(const ContractKey* key, ContractRecord* out) override {
        int32_t token = 0;
        return GetSecurityToken(*key, &token) == 0 ? GetSecInfo(token, out) : -2;
    }
};

using Dlg = CPortfolioMonitorDlg;

class PortfolioMonitorTest : public PortfolioFixture {
protected:
    void SetUp() override {
        PortfolioFixture::SetUp();
        mdb = new MonitorDB;
        mdb->contracts = pdb->contracts;
        mdb->instruments = pdb->instruments;
        delete pdb;
        db = pdb = mdb;
        gLocalDB = mdb;
        SetSpot(82.0);
        AddOption(1006, kJan28, 742500000, "CE");
        mdb->trades = {Trade(C(1001), 1, 3, 825000000), Trade(C(1001), 2, 1, 826000000),
                       Trade(C(1002), 2, 2, 890000000), Trade(C(1003), 1, 1, 5000000)};
    }
    void TearDown() override {
        dlg.reset();
        PortfolioFixture::TearDown();
    }

    // hostLink: the engine posts through the program's link, not to the test.
    // Opens the monitor for a participant's corporate manager, linked to the simulator playing
    // the participant's positions script.
    void OpenOnSimulator(SimulatorLink& link) {
        link.Connect("portfolio-participant.txt");
        if (HasFatalFailure()) return;
        Session().m_nHostInquiry = 1;
        Session().m_nUserType = kUserCorpMgr;
        Session().m_nMemberCategory = 4;
        Open(true);
    }
    Dlg& Open(bool hostLink = false) {
        dlg = std::make_unique<win::Final<Dlg>>();
        dlg->CreateHandle();
        dlg->m_fnChooseFile = [this](Dlg::FileChoice choice, const QString&) {
            choices.push_back(choice);
            return chosenPath;
        };
        if (!hostLink)
            dlg->Engine().m_fnPost = [this](const QByteArray& r) {
                requests.push_back(r);
                return true;
            };
        dlg->OnInitDialog();
        return *dlg;
    }
    CGListCtrl& Positions() { return *dlg->PositionList(); }
    CGListCtrl& Scenarios() { return *dlg->ScenarioList(); }
    QString Text(const CGListCtrl& list, int row, int column) { return list.ItemText(row, column); }
    QStringList Column(const CGListCtrl& list, int column) {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts << list.ItemText(row, column).trimmed();
        return texts;
    }
    template <class T> T* Item(int id) { return dlg->findChild<T*>(win::DialogItemName(id)); }
    QString Static(int id) { return Item<QLabel>(id)->text(); }
    int RowOf(int32_t token) {
        for (int row = 0; row < Positions().rowCount(); ++row)
            if (reinterpret_cast<const PositionRowTag*>(Positions().GetItemData(row))->token ==
                token)
                return row;
        return -1;
    }
    void WriteUser(const char* name, const char* value) {
        CAppSettings().WriteUserValue(QLatin1String(name), QLatin1String(value), kMarketCD);
    }
    QString ReadUser(const char* name) {
        QString value;
        CAppSettings().ReadUserValue(QLatin1String(name), value, kMarketCD);
        return value;
    }

    // The monitor works in the currency-derivatives market; the market the test found is put
    // back.
    ScopedValue<int> currentMarket{gApp.m_nCurrentMarket, kMarketCD};
    MonitorDB* mdb = nullptr;
    std::unique_ptr<win::Final<Dlg>> dlg;
    std::vector<Dlg::FileChoice> choices;
    QString chosenPath;
    win::CMessageBoxResponder boxes;
};

} // namespace

TEST_F(PortfolioMonitorTest, OpeningShowsTheRowsInTheirFormatsWithTotals) {
    mdb->lastPrices[1003] = 5000000; // the option's price, which a volatility gives
    Open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Portfolio Monitor"));
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndPortfolioMonitor, dlg.get()), 0);
    EXPECT_EQ(Item<QLineEdit>(Dlg::kIdTmCode)->text(), QStringLiteral("M1234"));
    EXPECT_EQ(Item<QLineEdit>(Dlg::kIdBranchId)->text(), QStringLiteral("3"));
    auto* proCli = Item<QComboBox>(Dlg::kIdProCli);
    ASSERT_EQ(proCli->count(), 3); // a dealer has no PARTICIPANT
    EXPECT_EQ(Item<QComboBox>(Dlg::kIdModel)->currentText(), QStringLiteral("Black & Scholes"));
    EXPECT_EQ(Positions().columnCount(), 25);
    EXPECT_EQ(Scenarios().columnCount(), 24);
    // Every heading reads whole: each column is at least as wide as its heading, and never
    // narrower than its own width.
    const QStringList ownWidths =
        (QStringLiteral("20,60,70,70,55,30,") + QStringLiteral("55,").repeated(19)).split(u',');
    for (CGListCtrl* list : {&Positions(), &Scenarios()})
        for (int c = 0; c < list->columnCount(); ++c) {
            const int own = ownWidths[list == &Scenarios() ? c + 1 : c].toInt();
            EXPECT_GE(list->columnWidth(c),
                      std::max(own, list->horizontalHeader()->sectionSizeHint(c)))
                << list->horizontalHeaderItem(c)->text().toStdString();
        }
    dlg->show();
    SaveGrab(dlg->grab().toImage(), "portfolio-monitor.png");

    ASSERT_EQ(Positions().rowCount(), 3);
    const int usd = RowOf(1001);
    const int option = RowOf(1003);
    ASSERT_GE(usd, 0);
    ASSERT_GE(option, 0);
    const QStringList future = {"",        "FUTCUR",    "USDINR",  "28JAN2026", "",
                                "",        "3",         "82.5000", "     2.48", "1",
                                "82.6000", "     0.83", "2",       "    -1.65"};
    for (int c = 1; c < future.size(); ++c)
        EXPECT_EQ(Text(Positions(), usd, c), future[c]) << c;
    EXPECT_EQ(Text(Positions(), option, 4), QStringLiteral("82.5000")); // the strike
    EXPECT_EQ(Text(Positions(), option, 5), QStringLiteral("CE"));
    EXPECT_EQ(Text(Positions(), option, 15).size(), 9); // "%9.4f"
    EXPECT_EQ(Text(Positions(), option, 18).count(QLatin1Char('.')), 1);
    EXPECT_EQ(Text(Positions(), option, 18).section(QLatin1Char('.'), 1).size(), 4);
    // Rows carry their contract's colour; the list paints it.
    EXPECT_EQ(Positions().GetOptions() & CGListCtrl::kOptionRowColours, 1u);
    EXPECT_NE(Positions().GetItemData(usd), 0u);
    EXPECT_EQ(Static(1263), QStringLiteral("4")); // buy quantities
    EXPECT_EQ(Static(1264), QStringLiteral("3")); // sell quantities
    EXPECT_EQ(Static(1270).size(), 9);            // "%9.4f"
    EXPECT_TRUE(Item<QPushButton>(Dlg::kIdSquareOff)->isEnabled());
    // An empty scenario list shows no totals.
    EXPECT_EQ(Static(1271), QString());

    // Nothing to show: zero totals and the status text; square-off goes off.
    mdb->trades.clear();
    Item<QPushButton>(Dlg::kIdGet)->click();
    EXPECT_EQ(Positions().rowCount(), 0);
    EXPECT_EQ(dlg->Status(), QStringLiteral("No positions available to display."));
    EXPECT_EQ(Static(1263), QStringLiteral("0"));
    EXPECT_EQ(Static(1265), QStringLiteral("     0.00"));
    EXPECT_EQ(Static(1270), QStringLiteral("   0.0000"));
    EXPECT_FALSE(Item<QPushButton>(Dlg::kIdSquareOff)->isEnabled());
}

// A value in lakhs is rounded half away from zero, as the net positions round it: a value that
// ends in half a hundredth of a lakh goes up, whatever its binary form.
TEST_F(PortfolioMonitorTest, ValuesInLakhsRoundHalfAwayFromZeroAsTheNetPositionsDo) {
    struct Case {
        int side, quantity;
        int32_t price;
        int column;
        const char* shown;
    } cases[] = {
        {1, 1000, 824025000, 8, "   824.03"},  // 1000 bought at 82.4025: 824.025 lakhs
        {2, 1000, 824025000, 11, "   824.03"}, // sold
        {2, 1000, 824025000, 13, "   824.03"}, // its net value
        {1, 1000, 824025000, 13, "  -824.03"}, // a purchase's net value
        {1, 1, 825000000, 8, "     0.83"},     // 1 at 82.5000: 0.825 lakhs
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        mdb->trades = {Trade(C(1001), c.side, c.quantity, c.price)};
        Item<QPushButton>(Dlg::kIdGet)->click();
        ASSERT_EQ(Positions().rowCount(), 1);
        EXPECT_EQ(Text(Positions(), 0, c.column).toStdString(), c.shown);
    }
    EXPECT_EQ(Static(1265), QStringLiteral("     0.83")); // the buy values' total
}

TEST_F(PortfolioMonitorTest, SortingByContractColumnsKeepsItsDirectionsForLaterOpenings) {
    AddOption(1007, kJan28, 990000000, "CE");
    AddOption(1008, kJan28, 1000000000, "CE");
    for (const ContractRecord& c : mdb->contracts)
        handlerContracts.AddContractDecimals(c.token, FieldText(c.symbol), 4);
    mdb->trades = {Trade(C(1008), 1, 1, 5000000), Trade(C(1007), 1, 1, 5000000),
                   Trade(C(1003), 1, 1, 5000000)};
    Open();
    const QStringList up = {"82.5000", "99.0000", "100.0000"};
    const QStringList down = {"100.0000", "99.0000", "82.5000"};
    // Whichever way the run's flag points, two clicks give both orders, numerically.
    dlg->OnColumnClick(&Positions(), 4);
    if (Column(Positions(), 4) != up) dlg->OnColumnClick(&Positions(), 4);
    EXPECT_EQ(Column(Positions(), 4), up);
    dlg->OnColumnClick(&Positions(), 4);
    EXPECT_EQ(Column(Positions(), 4), down);
    dlg->OnColumnClick(&Positions(), 4);
    EXPECT_EQ(Column(Positions(), 4), up);
    // The next opening goes on from there.
    Open();
    dlg->OnColumnClick(&Positions(), 4);
    EXPECT_EQ(Column(Positions(), 4), down);
    // Figures do not sort; the checked rows keep their tags as they move.
    const QStringList before = Column(Positions(), 4);
    dlg->OnColumnClick(&Positions(), 6);
    EXPECT_EQ(Column(Positions(), 4), before);
    EXPECT_EQ(reinterpret_cast<const PositionRowTag*>(Positions().GetItemData(0))->token, 1008);
    // The selected row goes with its position.
    Positions().selectRow(0);
    dlg->OnColumnClick(&Positions(), 4);
    EXPECT_EQ(Column(Positions(), 4), up);
    EXPECT_EQ(Positions().SelectedRow(), RowOf(1008));
    EXPECT_EQ(Positions().SelectedRow(), 2);

    // Symbol sorts with its own flag, and the scenario list has its own.
    mdb->trades = {Trade(C(1001), 1, 1, 825000000), Trade(C(1002), 1, 1, 890000000)};
    Item<QPushButton>(Dlg::kIdGet)->click();
    dlg->OnColumnClick(&Positions(), 2);
    const QStringList first = Column(Positions(), 2);
    dlg->OnColumnClick(&Positions(), 2);
    QStringList reversed = first;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Column(Positions(), 2), reversed);
}

TEST_F(PortfolioMonitorTest, ASortTakesTheKeysTheRowsReadWithTheirContracts) {
    AddOption(1007, kJan28, 990000000, "CE");
    AddOption(1008, kJan28, 1000000000, "CE");
    for (const ContractRecord& c : mdb->contracts)
        handlerContracts.AddContractDecimals(c.token, FieldText(c.symbol), 4);
    mdb->trades = {Trade(C(1008), 1, 1, 5000000), Trade(C(1007), 1, 1, 5000000),
                   Trade(C(1003), 1, 1, 5000000)};
    Open();
    // The contracts can no longer be read: the rows still know their keys.
    mdb->contracts.clear();
    const QStringList up = {"82.5000", "99.0000", "100.0000"};
    dlg->OnColumnClick(&Positions(), 4);
    if (Column(Positions(), 4) != up) dlg->OnColumnClick(&Positions(), 4);
    EXPECT_EQ(Column(Positions(), 4), up);
    dlg->OnColumnClick(&Positions(), 4);
    EXPECT_EQ(Column(Positions(), 4), (QStringList{"100.0000", "99.0000", "82.5000"}));
}

TEST_F(PortfolioMonitorTest, SavedWidthsAreReadFieldByFieldAndExitSavesTheLayout) {
    const struct {
        const char* saved;
        std::vector<int> widths; // of the first three columns
    } cases[] = {
        {"80,60,90", {80, 60, 70}}, // the width after the last comma is not one
        {"80,x,90,", {80, 60, 90}}, // a damaged field is skipped
        {"80,-5,99999999,", {80, 60, 70}},
        {"", {-1, 60, 70}}, // no layout: "Selection" widened to its heading
    };
    for (const auto& c : cases) {
        WriteUser("PMListColumns", c.saved);
        Open();
        for (int i = 0; i < 3; ++i) {
            const int width = c.widths[std::size_t(i)];
            EXPECT_EQ(Positions().GetColumnWidth(i),
                      width == -1 ? Positions().horizontalHeader()->sectionSizeHint(i) : width)
                << c.saved << " " << i;
        }
    }
    WriteUser("PMListColumns", "80,60,70");
    WriteUser("SBListColumns", "11,12,");
    Open();
    Positions().SetColumnWidth(3, 0);
    dlg->ToggleBuilder();
    const bool shown = Dlg::ShowScenario();
    dlg->done(QDialog::Rejected);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); // Escape is Exit
    QApplication::sendEvent(dlg.get(), &escape);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(ReadUser("PMListColumns").left(17), QStringLiteral("80,60,70,0,55,30,"));
    EXPECT_EQ(ReadUser("SBListColumns"),
              QStringLiteral("11,12,70,55,30,") + QStringLiteral("55,").repeated(19));
    EXPECT_EQ(ReadUser("ShowHideSB"), shown ? QStringLiteral("1") : QStringLiteral("0"));
    if (!shown) {
        Open();
        dlg->ToggleBuilder();
        Item<QPushButton>(Dlg::kIdExit)->click();
    }
}

TEST_F(PortfolioMonitorTest, TheBuilderToggleMovesTheBottom220PixelsAndKeepsTheRows) {
    WriteUser("ShowHideSB", "1");
    Open();
    ASSERT_TRUE(Dlg::ShowScenario());
    Positions().SetCheck(RowOf(1001), true);
    ASSERT_EQ(Scenarios().rowCount(), 1);
    auto* exit = Item<QPushButton>(Dlg::kIdExit);
    const int height = dlg->height();
    const int exitY = exit->y();
    dlg->ToggleBuilder();
    EXPECT_EQ(dlg->height(), height - 220);
    EXPECT_EQ(exit->y(), exitY - 220);
    EXPECT_EQ(Item<QPushButton>(Dlg::kIdToggleBuilder)->text(),
              QStringLiteral("S&how Scenario Builder"));
    EXPECT_FALSE(Item<QPushButton>(Dlg::kIdAddContracts)->isEnabled());
    EXPECT_EQ(Scenarios().rowCount(), 1);
    // A later opening starts hidden, from the saved value.
    Item<QPushButton>(Dlg::kIdExit)->click();
    Open();
    EXPECT_FALSE(Dlg::ShowScenario());
    EXPECT_TRUE(Scenarios().isHidden());
    dlg->ToggleBuilder();
    EXPECT_EQ(dlg->height(), height);
    EXPECT_EQ(Item<QPushButton>(Dlg::kIdExit)->y(), exitY);
    Item<QPushButton>(Dlg::kIdExit)->click();
}

TEST_F(PortfolioMonitorTest, CriteriaRatesAndTheForeignRateField) {
    // Rates in percent become hundredths exactly.
    QLineEdit field;
    for (const auto& [text, hundredths] : std::vector<std::pair<const char*, int>>{
             {"7.25", 725}, {"1.15", 115}, {"", 0}, {"12", 1200}}) {
        field.setText(QLatin1String(text));
        EXPECT_EQ(Dlg::RateOf(&field), hundredths) << text;
    }

    Session().m_nUserType = kUserCorpMgr;
    Session().m_nMemberCategory = 4;
    AssetRecord asset = mdb->assets[kAsset];
    asset.foreignRate = 350;
    mdb->assets[kAsset] = asset;
    Open();
    auto* proCli = Item<QComboBox>(Dlg::kIdProCli);
    ASSERT_EQ(proCli->count(), 4);
    EXPECT_EQ(dlg->Underlying(), QByteArray("SPOT"));

    // Black & Scholes: the foreign rate stays empty on an option row; Garman Kohlhagen fills it.
    Positions().selectRow(RowOf(1003));
    auto* foreign = Item<QLineEdit>(Dlg::kIdForeignRate);
    EXPECT_EQ(foreign->text(), QString());
    auto* model = Item<QComboBox>(Dlg::kIdModel);
    model->setCurrentIndex(0);
    dlg->OnModelChange();
    EXPECT_EQ(foreign->text(), QStringLiteral("3.50"));
    EXPECT_FALSE(Item<QPushButton>(Dlg::kIdSquareOff)->isEnabled()); // a model change
    Positions().selectRow(RowOf(1001));
    EXPECT_EQ(foreign->text(), QString()); // a future

    // Future: the first upcoming expiry at once (none here, so the underlying is empty).
    Item<QComboBox>(Dlg::kIdSpotFuture)->setCurrentIndex(1);
    dlg->OnSpotFutureChange();
    EXPECT_TRUE(Item<QComboBox>(Dlg::kIdFutureExpiry)->isEnabled());
    EXPECT_EQ(dlg->Underlying(), QByteArray());

    // PARTICIPANT: the participant field in the account's place, square-off off.
    proCli->setCurrentIndex(kPositionsParticipant);
    dlg->OnKindChange();
    EXPECT_EQ(Static(Dlg::kIdAccountLabel), QStringLiteral("Participant ID"));
    EXPECT_FALSE(Item<QWidget>(Dlg::kIdParticipant)->isHidden());
    EXPECT_FALSE(Item<QPushButton>(Dlg::kIdSquareOff)->isEnabled());
    // CLIENTS: the account list, from "ACCOUNT"; with rows square-off comes back.
    proCli->setCurrentIndex(kPositionsClients);
    dlg->OnKindChange();
    EXPECT_EQ(Item<QComboBox>(Dlg::kIdAccount)->currentText(), QStringLiteral("ACCOUNT"));
    EXPECT_EQ(Item<QComboBox>(Dlg::kIdAccount)->count(), 2);
    EXPECT_EQ(Static(Dlg::kIdAccountLabel), QStringLiteral("Account No"));
}

TEST_F(PortfolioMonitorTest, FileCommands) {
    // A client's trades, as a saved file carries them back.
    mdb->trades = {Trade(C(1001), 1, 3, 825000000, kClientAccount, 'P', "C1"),
                   Trade(C(1001), 2, 1, 826000000, kClientAccount, 'P', "C1")};
    for (OrderTradeRecord& t : mdb->trades)
        SetFieldText(t.cParticipant, "P0001");
    Open();
    // Save answered No writes nothing.
    boxes.QueueAnswer(win::IDNO);
    Item<QPushButton>(Dlg::kIdSaveButton)->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Portfolio Monitor"));
    EXPECT_EQ(boxes.Boxes()[0].type, win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2);
    EXPECT_TRUE(choices.empty());
    EXPECT_EQ(dlg->Status(), QString());

    // Square Off with nothing ticked asks for no file.
    Item<QPushButton>(Dlg::kIdSquareOff)->click();
    EXPECT_EQ(dlg->Status(), QStringLiteral("No positions selected for Square Off."));
    EXPECT_TRUE(choices.empty());

    // IOC passes its duration to the file's lines.
    Positions().SetCheck(RowOf(1001), true);
    chosenPath = QStringLiteral(".\\SquareOff.csv");
    Item<QRadioButton>(Dlg::kIdIoc)->setChecked(true);
    Item<QPushButton>(Dlg::kIdSquareOff)->click();
    EXPECT_EQ(dlg->Status(), QStringLiteral("Square Off completed successfully."));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0], Dlg::FileChoice::SquareOff);
    QFile file(zfs::NativePath(chosenPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray line = file.readAll();
    EXPECT_EQ(offline::ColumnTrimmed(line, offline::col::kValidity).toByteArray(), "5");
    EXPECT_EQ(offline::ColumnTrimmed(line, offline::col::kQuantity).toByteArray(), "2");

    // Save answered Yes, then the saved file uploaded back.
    chosenPath = QStringLiteral(".\\NetPosition.csv.txt");
    boxes.QueueAnswer(win::IDYES);
    Item<QPushButton>(Dlg::kIdSaveButton)->click();
    EXPECT_EQ(dlg->Status(), QStringLiteral("Net Position data saved successfully."));
    EXPECT_EQ(choices.back(), Dlg::FileChoice::Save);
    Item<QPushButton>(Dlg::kIdUpload)->click();
    EXPECT_EQ(dlg->Status(), QStringLiteral("Net Position data uploaded successfully."));
    EXPECT_FALSE(mdb->cumulative.empty());

    // A save that fails, or finds no position to save, leaves the saved file as it was.
    const auto saved = [&] {
        QFile f(zfs::NativePath(chosenPath));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QByteArray before = saved();
    {
        fault::ScopedReset disarm;
        fault::FailOnCall("file.write", 1);
        boxes.QueueAnswer(win::IDYES);
        Item<QPushButton>(Dlg::kIdSaveButton)->click();
    }
    EXPECT_EQ(dlg->Status(), QStringLiteral("Unable to save Net Position data."));
    EXPECT_EQ(saved(), before);
    mdb->trades.clear();
    mdb->cumulative.clear();
    boxes.QueueAnswer(win::IDYES);
    Item<QPushButton>(Dlg::kIdSaveButton)->click();
    EXPECT_EQ(dlg->Status(), QStringLiteral("No Positions to Save."));
    EXPECT_EQ(saved(), before);

    // A cancelled file dialog shows nothing.
    chosenPath.clear();
    Item<QPushButton>(Dlg::kIdUpload)->click();
    EXPECT_EQ(dlg->Status(), QString());
    EXPECT_EQ(choices.back(), Dlg::FileChoice::Upload);
}

TEST_F(PortfolioMonitorTest, TickedPositionsAndNamedContractsMakeScenarioRows) {
    Open();
    // A contract named in the bar first.
    Dlg::ContractChoice choice{1001, "FUTCUR", "USDINR", "28JAN2026", "-1", "XX"};
    dlg->m_fnChooseContract = [&] { return choice; };
    Item<QPushButton>(Dlg::kIdAddContracts)->click();
    ASSERT_EQ(Scenarios().rowCount(), 1);
    EXPECT_EQ(Text(Scenarios(), 0, 3), QString()); // no strike for a future
    EXPECT_EQ(Text(Scenarios(), 0, 5), QStringLiteral("0"));
    EXPECT_EQ(Scenarios().GetItemData(0), 1001u);

    // Ticking its position asks; No keeps the added row, and the position stays ticked.
    const int usd = RowOf(1001);
    boxes.QueueAnswer(win::IDNO);
    Positions().SetCheck(usd, true);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("FUTCUR USDINR 28JAN2026  \nAlready Exist, Overwrite Values?"));
    EXPECT_EQ(Text(Scenarios(), 0, 5), QStringLiteral("0"));
    EXPECT_TRUE(Positions().GetCheck(usd));
    // Unticking removes the row whatever made it; ticking again adds it afresh.
    Positions().SetCheck(usd, false);
    EXPECT_EQ(Scenarios().rowCount(), 0);
    Positions().SetCheck(usd, true);
    ASSERT_EQ(Scenarios().rowCount(), 1);
    EXPECT_EQ(Text(Scenarios(), 0, 5), QStringLiteral("3"));
    EXPECT_EQ(Static(1271), QStringLiteral("3"));
    // The bar's contract again: Yes overwrites with its figures.
    boxes.QueueAnswer(win::IDYES);
    Item<QPushButton>(Dlg::kIdAddContracts)->click();
    EXPECT_EQ(Scenarios().rowCount(), 1);
    EXPECT_EQ(Text(Scenarios(), 0, 5), QStringLiteral("0"));

    // Select All ticks every row; Clear All empties the builder.
    boxes.QueueAnswer(win::IDNO);
    Item<QPushButton>(Dlg::kIdSelectAll)->click();
    EXPECT_EQ(Scenarios().rowCount(), 3);
    Item<QPushButton>(Dlg::kIdClearAll)->click();
    EXPECT_EQ(Scenarios().rowCount(), 0);
    EXPECT_EQ(Static(1271), QString());
}

TEST_F(PortfolioMonitorTest, AnOptionWithoutAVolatilityShowsNoGreeks) {
    // A short call far in the money (82 spot against a 74.25 strike) whose price no volatility
    // gives: its volatility and greeks are dashes, not figures of 0.
    mdb->trades = {Trade(C(1006), 2, 2, 5000000), Trade(C(1003), 1, 1, 5000000)};
    mdb->lastPrices = {{1006, 5000000}, {1003, 5000000}};
    handlerContracts.AddContractDecimals(1006, "USDINR", 4);
    Open();
    const int row = RowOf(1006);
    ASSERT_GE(row, 0);
    for (int column = PortfolioList::kColIv; column <= PortfolioList::kColRho; ++column)
        EXPECT_EQ(Text(Positions(), row, column), QStringLiteral("-")) << column;
    // An option that has one shows its figures.
    EXPECT_NE(Text(Positions(), RowOf(1003), PortfolioList::kColIv), QStringLiteral("-"));
}

TEST_F(PortfolioMonitorTest, F4RevaluesARowFromItsNewFigures) {
    AddOption(1009, kJan28, 82900000, "CE");
    mdb->trades = {Trade(C(1006), 1, 2, 5000000), Trade(C(1001), 1, 1, 825000000),
                   Trade(C(1009), 1, 1, 5000000)};
    for (int32_t token : {1006, 1009})
        handlerContracts.AddContractDecimals(token, "USDINR", 4);
    Open();
    for (int32_t token : {1006, 1001, 1009})
        Positions().SetCheck(RowOf(token), true);
    ASSERT_EQ(Scenarios().rowCount(), 3);
    auto rowOfStrike = [&](const char* strike) {
        for (int row = 0; row < Scenarios().rowCount(); ++row)
            if (Text(Scenarios(), row, 3) == QLatin1String(strike)) return row;
        return -1;
    };
    const int option = rowOfStrike("74.2500");
    ASSERT_GE(option, 0);

    // Implied volatility 18 and no LTP on the 74.25 option: its underlying is found, so it gets a
    // price and greeks.
    PositionRow seen;
    dlg->m_fnEditRow = [&](const PositionRow& in, PositionRow& out) {
        seen = in;
        out = in;
        out.buyQty = 4;
        out.ltp = 0;
        out.impliedVolatility = 18;
        return true;
    };
    Scenarios().selectRow(option);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(&Scenarios(), &f4);
    EXPECT_EQ(seen.strike, QByteArray("74.2500"));
    EXPECT_EQ(Text(Scenarios(), option, 5), QStringLiteral("4"));
    const double ltp = Text(Scenarios(), option, 16).toDouble();
    EXPECT_GT(ltp, 7.0);                                      // 82 spot against a 74.25 strike
    EXPECT_NE(Text(Scenarios(), option, 18).toDouble(), 0.0); // delta
    EXPECT_EQ(Text(Scenarios(), option, 17).toDouble(), 18.0);
    EXPECT_NEAR(Text(Scenarios(), option, 13).toDouble(), 4 * 1000 * ltp * 1e-5, 0.01); // MTM

    // A strike that a double would not hold exactly (8.29) is found too: deep in the money.
    Scenarios().selectRow(rowOfStrike("8.2900"));
    QApplication::sendEvent(&Scenarios(), &f4);
    EXPECT_GT(Text(Scenarios(), rowOfStrike("8.2900"), 16).toDouble(), 70.0);

    // A cancelled row dialog changes nothing.
    Scenarios().selectRow(option);
    const QString before = Text(Scenarios(), option, 16);
    dlg->m_fnEditRow = [](const PositionRow&, PositionRow&) { return false; };
    QApplication::sendEvent(&Scenarios(), &f4);
    EXPECT_EQ(Text(Scenarios(), option, 16), before);
}

// Enter in the scenario list is no Get: the scenario, which only the list holds, stays.
TEST_F(PortfolioMonitorTest, EnterInTheScenarioListKeepsTheScenario) {
    mdb->trades = {Trade(C(1001), 1, 1, 825000000)};
    Open();
    dlg->show();
    Positions().SetCheck(RowOf(1001), true);
    ASSERT_EQ(Scenarios().rowCount(), 1);
    Scenarios().setFocus();
    Scenarios().selectRow(0);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent enter(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&Scenarios(), &enter);
        EXPECT_EQ(Scenarios().rowCount(), 1) << key;
    }
}

TEST_F(PortfolioMonitorTest, TheRowDialogChecksItsFieldsInOrder) {
    PositionRow future;
    future.instrument = "FUTCUR";
    future.symbol = "USDINR";
    future.buyQty = 0;
    future.ltp = 82.5;
    future.daysToExpiry = 3;
    CScenarioRowDlg futureDlg(future, QRect());
    futureDlg.OnInitDialog();
    EXPECT_FALSE(futureDlg.m_IvEdit->isEnabled());
    EXPECT_EQ(futureDlg.m_IvEdit->text(), QString());
    EXPECT_EQ(futureDlg.m_BuyQtyEdit->text(), QStringLiteral("0"));
    futureDlg.OnEnter(); // the zeros shown pass the blank checks
    EXPECT_EQ(futureDlg.result(), QDialog::Accepted);
    EXPECT_EQ(futureDlg.m_OutRow.ltp, 82.5);
    EXPECT_EQ(futureDlg.m_OutRow.daysToExpiry, 3);

    PositionRow option = future;
    option.instrument = "OPTCUR";
    CScenarioRowDlg optionDlg(option, QRect());
    optionDlg.OnInitDialog();
    EXPECT_TRUE(optionDlg.m_IvEdit->isEnabled());
    const struct {
        CGEdit* field;
        const char* failure;
    } cases[] = {
        {optionDlg.m_BuyQtyEdit, "Buy Qty field cannot be blank."},
        {optionDlg.m_BuyAvgEdit, "Buy Avg. Price field cannot be blank."},
        {optionDlg.m_SellQtyEdit, "Sell Qty field cannot be blank."},
        {optionDlg.m_SellAvgEdit, "Sell Avg. Price field cannot be blank."},
        {nullptr, "Either LTP or IV field should be blank."},
        {optionDlg.m_DaysEdit, "Days to expiry field cannot be blank."},
    };
    for (const auto& c : cases) {
        if (c.field) c.field->clear();
        optionDlg.OnEnter();
        EXPECT_EQ(optionDlg.Status(), QLatin1String(c.failure));
        if (c.field) c.field->setText(QStringLiteral("1"));
        if (!c.field) optionDlg.m_LtpEdit->clear();
    }
    optionDlg.m_DaysEdit->setText(QStringLiteral("3"));
    optionDlg.OnEnter();
    EXPECT_EQ(optionDlg.result(), QDialog::Accepted);
    EXPECT_EQ(optionDlg.m_OutRow.ltp, 0.0);
}

TEST_F(PortfolioMonitorTest, TheContractBarLooksTypedStrikesUpExactly) {
    CScenarioContractDlg bar;
    bar.m_strInstrument = "OPTCUR";
    bar.m_strSymbol = "USDINR";
    bar.m_strExpiry = "28JAN2026";
    bar.m_strOptionType = "CE";
    const struct {
        const char* typed;
        int32_t units;
    } strikes[] = {
        {"74.25", 742500000}, {"8.29", 82900000}, {"", -1}, {"-1", -1}, {"100", 1000000000}};
    for (const auto& s : strikes) {
        bar.m_strStrike = s.typed;
        EXPECT_EQ(bar.BuildKey().strikePrice, s.units) << s.typed;
    }
    bar.m_strExpiry.clear();
    EXPECT_EQ(bar.BuildKey().expiryDate, -1);
    bar.m_strOptionType.clear();
    EXPECT_EQ(FieldText(bar.BuildKey().optionType), "XX");

    // With only an option instrument, the option types are there at opening.
    mdb->instruments = {{"OPTCUR", 1001}};
    bar.OnInitDialog();
    EXPECT_EQ(bar.m_InstrumentCombo->currentText(), QStringLiteral("OPTCUR"));
    EXPECT_EQ(bar.m_OptionTypeCombo->count(), 2);
    EXPECT_EQ(bar.m_OptionTypeCombo->currentText(), QStringLiteral("CE"));
    bar.m_SymbolEdit->setText(QStringLiteral("USDINR"));
    bar.m_ExpiryEdit->setText(QStringLiteral("28JAN2026"));
    bar.m_StrikeEdit->setText(QStringLiteral("74.25"));
    bar.OnAdd();
    EXPECT_EQ(bar.result(), QDialog::Accepted);
    EXPECT_EQ(bar.m_nToken, 1006);
    EXPECT_EQ(bar.m_strStrike, QByteArray("742500000"));
    EXPECT_EQ(bar.m_strOptionType, QByteArray("CE"));
    EXPECT_TRUE(boxes.Boxes().empty());

    // A futures instrument: no strike or option type; an unknown contract is refused.
    mdb->instruments = {{"FUTCUR", 201}, {"OPTCUR", 1001}};
    CScenarioContractDlg futures;
    futures.OnInitDialog();
    EXPECT_EQ(futures.m_InstrumentCombo->currentText(), QStringLiteral("FUTCUR"));
    EXPECT_FALSE(futures.m_StrikeEdit->isEnabled());
    EXPECT_EQ(futures.m_OptionTypeCombo->count(), 0);
    futures.m_SymbolEdit->setText(QStringLiteral("USDINR"));
    futures.OnAdd(); // no expiry
    EXPECT_EQ(futures.m_nToken, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Invalid Contract"));
    futures.m_ExpiryEdit->setText(QStringLiteral("28JAN2026"));
    futures.OnAdd();
    EXPECT_EQ(futures.m_nToken, 1001);
    EXPECT_EQ(futures.m_strStrike, QByteArray("-1"));
    EXPECT_EQ(futures.m_strOptionType, QByteArray("XX"));
}

TEST_F(PortfolioMonitorTest, AParticipantsPositionsComeFromTheHostsPages) {
    Session().m_nHostInquiry = 1;
    Session().m_nUserType = kUserCorpMgr;
    Session().m_nMemberCategory = 4;
    Open();
    Item<QComboBox>(Dlg::kIdProCli)->setCurrentIndex(kPositionsParticipant);
    dlg->OnKindChange();
    Item<QLineEdit>(Dlg::kIdParticipant)->setText(QStringLiteral("P0001"));
    Item<QPushButton>(Dlg::kIdGet)->click();
    // Choosing the kind asked already, for no participant; then Get for the one typed.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].mid(68, 5), QByteArray(5, '\0'));
    EXPECT_EQ(requests[1].mid(68, 5), "P0001");
    EXPECT_EQ(Positions().rowCount(), 0);
    // The page owed to the first request comes after Get emptied the list: it shows nothing
    // and asks for no next page.
    const QByteArray page = Reply({{1001, 5, 0}, {1002, -1, -2000000}});
    dlg->OnHostReply(page);
    EXPECT_EQ(Positions().rowCount(), 0);
    EXPECT_EQ(requests.size(), 2u);

    // The page of Get arrives as a message: the rows, their totals, the status cleared.
    gHandler.PostDataMessage(dlg.get(), Msg::HostMessage, kMarketCD, page.constData(),
                             int(page.size()));
    for (int i = 0; i < 3; ++i)
        wintest::DeliverPosted();
    ASSERT_EQ(Positions().rowCount(), 2);
    EXPECT_EQ(Static(1267), QStringLiteral("4")); // net quantities
    EXPECT_EQ(dlg->Status(), QString());
    EXPECT_FALSE(Item<QPushButton>(Dlg::kIdSquareOff)->isEnabled());
    // The end of the list, then a rejection: its text.
    dlg->OnHostReply(Reply({}));
    EXPECT_EQ(Positions().rowCount(), 2);
    dlg->OnHostReply(Reply({}, 0, 16567));
    EXPECT_EQ(dlg->Status(),
              QStringLiteral("Branch Manager can not view Net Position of Corporate Manager"));
}

// A page the host never sends (the link lost, the request dropped) is given up when none came in
// the reply time limit, with a text saying so; the next query's first page is then its own.
TEST_F(PortfolioMonitorTest, APageThatNeverComesIsGivenUpAndTheNextQueryShowsItsRows) {
    Session().m_nHostInquiry = 1;
    Session().m_nUserType = kUserCorpMgr;
    Session().m_nMemberCategory = 4;
    Open();
    Item<QLineEdit>(Dlg::kIdParticipant)->setText(QStringLiteral("P0001"));
    Item<QComboBox>(Dlg::kIdProCli)->setCurrentIndex(kPositionsParticipant);
    dlg->OnKindChange();
    ASSERT_EQ(requests.size(), 1u);
    const win::HWND hwnd = dlg->GetSafeHwnd();
    EXPECT_EQ(win::GetTimerPeriod(hwnd, Dlg::kReplyTimer), win::UINT(Dlg::kReplyLimitMs));
    win::SendMessage(hwnd, win::WM_TIMER, Dlg::kReplyTimer, 0);
    EXPECT_EQ(dlg->Status(), QStringLiteral("No reply from the host; try again."));
    EXPECT_EQ(win::GetTimerPeriod(hwnd, Dlg::kReplyTimer), 0u);

    Item<QPushButton>(Dlg::kIdGet)->click();
    ASSERT_EQ(requests.size(), 2u);
    dlg->OnHostReply(Reply({{1001, 5, 0}, {1002, -1, -2000000}}));
    EXPECT_EQ(Positions().rowCount(), 2);
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_EQ(dlg->Status(), QString());
    // The list's end: nothing owed, so no time limit runs out on a finished list.
    dlg->OnHostReply(Reply({}));
    EXPECT_EQ(win::GetTimerPeriod(hwnd, Dlg::kReplyTimer), 0u);
}

// Against the exchange simulator: the requests go out through the program's link and the pages
// come back through the routing to the monitor's window kind.
TEST_F(PortfolioMonitorTest, AParticipantsPositionsFromTheSimulatorFillTheList) {
    SimulatorLink link;
    OpenOnSimulator(link);
    if (HasFatalFailure()) return;
    // The participant typed first: choosing the kind runs the query.
    Item<QLineEdit>(Dlg::kIdParticipant)->setText(QStringLiteral("P0001"));
    Item<QComboBox>(Dlg::kIdProCli)->setCurrentIndex(kPositionsParticipant);
    dlg->OnKindChange();
    ASSERT_TRUE(wintest::PumpUntil([&] { return Positions().rowCount() == 2; }, 10000))
        << dlg->Status().toStdString();
    EXPECT_EQ(Column(Positions(), 3), QStringList({"28JAN2026", "25FEB2026"}));
    EXPECT_EQ(Column(Positions(), 12), QStringList({"5", "2"}));
    EXPECT_TRUE(wintest::PumpUntil([&] { return link.sim.Requests().size() == 3; }, 10000));
    EXPECT_TRUE(link.sim.Mismatches().isEmpty()) << link.sim.Mismatches().join('\n').toStdString();
    EXPECT_FALSE(Item<QPushButton>(Dlg::kIdSquareOff)->isEnabled());
    dlg.reset();
    link.Close();
}

// The same against the simulator: the participant typed after choosing the kind, so two queries
// go out at once and the host answers both; the list shows the rows of the second once.
TEST_F(PortfolioMonitorTest, ASecondGetWhileTheFirstsPagesAreOwedShowsItsRowsOnce) {
    SimulatorLink link;
    OpenOnSimulator(link);
    if (HasFatalFailure()) return;
    Item<QComboBox>(Dlg::kIdProCli)->setCurrentIndex(kPositionsParticipant);
    dlg->OnKindChange();
    Item<QLineEdit>(Dlg::kIdParticipant)->setText(QStringLiteral("P0001"));
    Item<QPushButton>(Dlg::kIdGet)->click();
    // Both first pages and the second query's two further pages: four requests in all.
    ASSERT_TRUE(wintest::PumpUntil([&] { return link.sim.Requests().size() >= 4; }, 10000));
    wintest::PumpUntil([&] { return link.sim.Requests().size() > 4; }, 300);
    EXPECT_EQ(link.sim.Requests().size(), 4);
    EXPECT_EQ(Column(Positions(), 3), QStringList({"28JAN2026", "25FEB2026"}));
    // The only mismatch is the first request's empty participant.
    ASSERT_EQ(link.sim.Mismatches().size(), 1);
    EXPECT_TRUE(link.sim.Mismatches()[0].startsWith(QStringLiteral("1771 participant")))
        << link.sim.Mismatches()[0].toStdString();
    dlg.reset();
    link.Close();
}
