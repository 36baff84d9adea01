// The online backup: the line layouts, the selection, the files of a run and the dialog.

#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "posttrade/OnlineBackupDlg.h"
#include "posttrade/OnlineBackupWriter.h"
#include "services/DataPaths.h"
#include "shell/LogonValues.h"
#include "tests/posttrade/ExPlFixture.h"
#include "tests/support/PickerTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Token under which SetUp stores the GBPINR future, so that orders in that symbol find a contract
// and its name.
constexpr int32_t kGbpFuture = 6001;
const QString kDest = QStringLiteral("D:\\backup");

// A file that cannot be opened reads as "<missing>", which tells it from an empty one. The text
// holds no line end, so counts of CR LF in it give 0.
QByteArray FileBytes(const QString& path) {
    QFile f(zfs::NativePath(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// A failed comparison of std::string is printed as text, which shows where two long lines differ.
std::string S(const QByteArray& bytes) {
    return bytes.toStdString();
}

} // namespace

// Gives a logged-on CD session of user 7, a stored GBPINR future and a target folder on drive D.
// Tests build records with Order, Trade or by hand, then either format single lines with a writer
// or Store the records and let Run copy them into files that Target reads back.
class OnlineBackupTest : public ExPlFixture {
protected:
    void SetUp() override {
        ExPlFixture::SetUp();
        // The path inputs are shared by the whole process, so they are kept here and put back in
        // TearDown.
        m_oldPathInputs = DataPaths::GetInputs();
        DataPaths::Inputs inputs = m_oldPathInputs;
        inputs.dataDrive = [](int) { return QStringLiteral("D"); };
        inputs.userId = [](int) { return 7; };
        inputs.marketName = [](int market) {
            return market == 1 ? QStringLiteral("CD") : QString();
        };
        DataPaths::SetInputs(inputs);
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        // Four decimals, which is why a GBPINR price of 105.25 is expected as 105.2500 in the
        // lines.
        gHandler.AddContractDecimals(kGbpFuture, "GBPINR", 4);
        ContractRecord gbp = Contract(kGbpFuture, "FUTCUR", "GBPINR", Jan28());
        SetFieldText(gbp.securityName, "GBPINR FUT 28JAN");
        Store(gbp);
        // The run writes temporary files in the data folder before the targets are made, so both
        // folders have to exist.
        zfs::CreateFolder(gHandler.GetPath(kMarketCD, DataPaths::kDataFolder));
        zfs::CreateFolder(kDest);
    }
    void TearDown() override {
        // Some tests log off or change the user type; both are put back here so that the next test
        // starts from the same session.
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        gApp.m_Sessions[kMarketCD].m_nUserType = 0;
        DataPaths::SetInputs(m_oldPathInputs);
        ExPlFixture::TearDown();
    }
    DataPaths::Inputs m_oldPathInputs;

    // Criteria that let the fixture's records through: "All" and "ALL" choose everything, the time
    // runs from 0 to INT_MAX, and -1 leaves a number range open at that end. Member, branch and
    // user are those that Order() writes into its records.
    static OnlineBackupCriteria AnyCriteria() {
        OnlineBackupCriteria c{};
        SetFieldText(c.szClientAccount, "All");
        SetFieldText(c.szInstrument, "ALL");
        SetFieldText(c.szOptionType, "ALL");
        SetFieldText(c.szMemberId, "TM001");
        SetFieldText(c.szBranchId, "3");
        SetFieldText(c.szUserId, "7");
        c.lStartTime = 0;
        c.lEndTime = INT_MAX;
        c.lTradeStartNo = c.lTradeEndNo = -1;
        c.dOrderStartNo = c.dOrderEndNo = c.dSpreadStartNo = c.dSpreadEndNo = -1.0;
        c.dExerciseStartNo = c.dExerciseEndNo = c.dPlStartNo = c.dPlEndNo = -1.0;
        return c;
    }
    // A buy order of the GBPINR future, open, regular lot, entered at 20JAN2026 09:30:00.
    static OrderTradeRecord Order(double number = 1001) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = 1;
        r.iLatestStatus = 1;
        r.dOrderNumber = number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "GBPINR");
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Jan28();
        // A future has no strike: -1 is written as a blank column, not as a number.
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.lVolume = 10;
        r.lTotalVolRemaining = 10;
        // Prices are scaled by ten million, and this buy order holds its price negative:
        // -1052500000 is written as 105.2500.
        r.lPrice = -1052500000;
        SetFieldText(r.cBrokerId, "TM001");
        r.iBuySell = 1;
        r.iProClient = 1;
        SetFieldText(r.cAccountNumber, "ACC1");
        r.iBookType = 1;
        r.iMarketType = 1;
        // Seconds since the start of the day: 9 * 3600 + 1800 is 09:30:00.
        r.lEntryDateTime = HostDay(2026, 1, 20) + 9 * 3600 + 1800;
        r.cOpenClose = 'O';
        r.cAON = '0';
        r.cDuration = '0';
        r.cOrderType = '0';
        r.iUsrBranchNo = 3;
        r.iTraderNum = 7;
        return r;
    }
    static OrderTradeRecord Trade(double order, int32_t fill) {
        // A trade is the order's record with status 11 and the fill added: 5 of the 10 at a
        // positive 105.2500, done at 09:40:00 (9 * 3600 + 2400). Order and trade share one record
        // type and one store, so the status tells them apart.
        OrderTradeRecord r = Order(order);
        r.iOrderTradeStatus = 11;
        r.lFillNumber = fill;
        r.lFillQty = 5;
        r.lFillPrice = 1052500000;
        r.lActivityTime = HostDay(2026, 1, 20) + 9 * 3600 + 2400;
        return r;
    }
    // Chooses a category with its four sides on or off and its default file name. The options
    // bOption1 and bOption2 are left as they are; a test for exercise requests has to set one of
    // them.
    static BackupCategoryOptions Chosen(int category, bool sides = true) {
        BackupCategoryOptions o;
        o.bSelected = 1;
        o.bOpenBuy = o.bCloseBuy = o.bOpenSell = o.bCloseSell = sides;
        o.strFileName = COnlineBackupWriter::DefaultFileName(category);
        return o;
    }
    // One run of a writer over the options; the free space is plenty unless set.
    int Run(BackupOptionSet& options, const OnlineBackupCriteria& criteria, bool timed = false,
            std::uint64_t freeSpace = 1u << 30, char market = 'N') {
        // A new writer for each run, so lines of an earlier run cannot leak into this one. It is
        // kept in a member because tests ask it afterwards for the records it skipped.
        m_writer = std::make_unique<COnlineBackupWriter>();
        m_writer->SetFreeSpaceQuery([freeSpace](const QString&, std::uint64_t* bytes) {
            *bytes = freeSpace;
            // The query returns 0 for success and hands the amount over through the pointer.
            return 0;
        });
        for (int c = 0; c < BackupCategory::Count; ++c) {
            if (!options[c].bSelected) continue;
            // A copy for each category, since CheckTargetFile changes the path it is given into
            // that of the target file.
            QString path = kDest;
            m_writer->CheckTargetFile(c, path, options);
        }
        // A timed run appends to its target and shows no box for an empty result; a manual run
        // replaces the file.
        m_writer->m_timedRun = timed;
        const int result = m_writer->RunBackup(0, 0, options, &criteria, market);
        m_writer->m_timedRun = 0;
        return result;
    }
    static QByteArray Target(const char* name) { return FileBytes(kDest + '\\' + name); }

    std::unique_ptr<COnlineBackupWriter> m_writer;
};

// --- line layouts ---

TEST_F(OnlineBackupTest, OrderLinesFollowTheirLayout) {
    COnlineBackupWriter writer;
    // An expected line is head, book, tail and last put together, so a case states just what its
    // book type changes: fields 9 and 10 and the last one. The order number stands right-aligned
    // in 16 columns.
    const QByteArray head = "            1001,1 ,FUTCUR,GBPINR    ,28JAN2026,           ,  ,"
                            "GBPINR FUT 28JAN         ,";
    const QByteArray tail =
        ",1 ,7    ,3  ,1,0        ,0        ,10       ,10       ,0        ,0,"
        "0        ,   105.2500,TM001,0,Nil                 ,0,1,ACC1      ,"
        "Nil         ,OPEN ,UNCOVER,Nil                 ,Nil                     ,"
        "20 JAN 2026 09:30:00,";
    struct Case {
        const char* name;
        void (*change)(OrderTradeRecord&);
        QByteArray book; // fields 9 and 10
        QByteArray last;
    };
    // A trigger price turns book type 1 into 3 and SL, and iMITtype makes that MT. The trigger
    // price itself is in no field, as the shared tail shows. A negotiated order names the other
    // broker at the end instead of Nil.
    const Case cases[] = {
        {"regular lot", [](OrderTradeRecord&) {}, "1 ,RL ", "Nil   "},
        {"stop loss", [](OrderTradeRecord& r) { r.lTriggerPrice = -1050000000; }, "3 ,SL ",
         "Nil   "},
        {"market if touched",
         [](OrderTradeRecord& r) {
             r.lTriggerPrice = -1050000000;
             r.iMITtype = 1;
         },
         "3 ,MT ", "Nil   "},
        {"odd lot: no abbreviation", [](OrderTradeRecord& r) { r.iBookType = 5; }, "5 ", "Nil   "},
        {"negotiated",
         [](OrderTradeRecord& r) {
             r.iBookType = 4;
             SetFieldText(r.cOpBrokerId, "TM002");
         },
         "4 ,NT ", "TM002"},
    };
    for (const Case& c : cases) {
        OrderTradeRecord r = Order();
        c.change(r);
        writer.FormatOrderLine(r, "GBPINR FUT 28JAN", false);
        EXPECT_EQ(S(writer.OrderLines().back()), S(head + c.book + tail + c.last + "\n")) << c.name;
    }
    // Index 3 is the odd lot, which writes no abbreviation and so has one field fewer than the
    // other cases.
    EXPECT_EQ(writer.OrderLines()[3].count(','), 33) << "34 fields";

    OrderTradeRecord auction = Order();
    auction.iBookType = 7;
    // With the flag for auctions set, expiry, strike and option type are left blank, although the
    // record holds an expiry.
    writer.FormatOrderLine(auction, "GBPINR FUT 28JAN", true);
    EXPECT_TRUE(writer.OrderLines().back().startsWith(
        "            1001,1 ,FUTCUR,GBPINR    ,         ,           ,  ,GBPINR FUT 28JAN         ,"
        "7 ,AU ,"));

    // An option at 2.0014 with a market order's price, and a participant of one blank.
    OrderTradeRecord option = Order();
    SetFieldText(option.cSymbol, "USDINR");
    // 20014000 over ten million is 2.0014.
    option.lStrikePrice = 20014000;
    SetFieldText(option.cOptionType, "CE");
    // For a market order the price column shows 0.0100, not the 105.2500 the record still holds.
    option.cOrderType = '1';
    // One blank counts as no participant and is written as Nil.
    SetFieldText(option.cParticipant, " ");
    writer.FormatOrderLine(option, "USDINR", false);
    const QByteArray line = writer.OrderLines().back();
    EXPECT_TRUE(line.contains(",     2.0014,CE,")) << line.constData();
    EXPECT_TRUE(line.contains(",     0.0100,")) << line.constData();
    EXPECT_TRUE(line.contains(",Nil         ,OPEN ,")) << line.constData();

    // Stored texts that fill their whole field, without an end, are cut to their columns.
    OrderTradeRecord full = Order();
    // Without a terminating zero, reading the field as a plain C string would run on into the next
    // one. The length has to come from the field's size, and the column then cuts the text to 10
    // characters.
    std::memset(full.cAccountNumber, 'A', sizeof full.cAccountNumber);
    std::memset(full.cSymbol, 'S', sizeof full.cSymbol);
    writer.FormatOrderLine(full, "GBPINR FUT 28JAN", false);
    EXPECT_TRUE(writer.OrderLines().back().contains(",SSSSSSSSSS,28JAN2026,"));
    EXPECT_TRUE(writer.OrderLines().back().contains(",AAAAAAAAAA,Nil         ,"));
}

TEST_F(OnlineBackupTest, TradeLinesFollowTheirLayout) {
    COnlineBackupWriter writer;
    OrderTradeRecord stopLoss = Trade(1001, 501);
    // Book type 3 is abbreviated ST in a trade line, where an order line says SL.
    stopLoss.iBookType = 3;
    // No activity time: the time column then says Nil instead of a date in the distant past.
    stopLoss.lActivityTime = 0;
    stopLoss.cCoverUncover = 'V';
    writer.FormatTradeLine(stopLoss, "GBPINR FUT 28JAN", false);
    EXPECT_EQ(S(writer.TradeLines().back()),
              "501     ,11,FUTCUR,GBPINR    ,28JAN2026,           ,  ,GBPINR FUT 28JAN         ,"
              "3 ,ST ,1 ,7    ,3  ,1,5        ,   105.2500,1,ACC1      ,Nil         ,OPEN ,COVER ,"
              "Nil                 ,Nil                 ,            1001,Nil  ,"
              "Nil                 \n");
    // Nine digits for a column of eight: the column grows by one rather than losing a digit.
    OrderTradeRecord oddLot = Trade(1001, 123456789);
    oddLot.iBookType = 5;
    writer.FormatTradeLine(oddLot, "GBPINR FUT 28JAN", false);
    const QByteArray line = writer.TradeLines().back();
    EXPECT_TRUE(line.startsWith("123456789,11,")) << "a long trade number is written whole";
    // The stop-loss line above has one comma more, for its ST field.
    EXPECT_EQ(line.count(','), 24) << "25 fields without an abbreviation";
    EXPECT_TRUE(line.contains(",20 JAN 2026 09:40:00,")) << line.constData();

    // An administrator's backup names the broker of every trade.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserAdmin;
    writer.FormatTradeLine(Trade(1001, 502), "GBPINR FUT 28JAN", false);
    EXPECT_TRUE(writer.TradeLines().back().contains(",            1001,TM001,"));
}

TEST_F(OnlineBackupTest, SpreadLinesOfEachKind) {
    COnlineBackupWriter writer;
    OnlineBackupCriteria criteria = AnyCriteria();
    SpdOrderRecord r{};
    r.iOrderTradeStatus = 1;
    r.iLatestStatus = 1;
    r.dOrderNumber = 2001;
    // A count of 1 still writes two legs, and the line begins with the count itself.
    r.iNumLegs = 1;
    SetFieldText(r.cLeg1Instrument, "FUTCUR");
    SetFieldText(r.cLeg1Symbol, "GBPINR");
    r.leg1.lExpiryDate = Jan28();
    r.leg1.lStrikePrice = -1;
    r.leg1.iBuySell = 2;
    r.leg1.cOpenClose = 'O';
    r.leg2 = r.leg1;
    // Instrument and symbol of a leg lie outside its leg structure, so copying leg1 does not bring
    // them along.
    std::memcpy(r.cLeg2Instrument, r.cLeg1Instrument, 7);
    std::memcpy(r.cLeg2Symbol, r.cLeg1Symbol, 11);
    r.leg2.iBuySell = 1;
    r.leg2.cOpenClose = 'C';
    r.lPriceDifference = 25000; // 0.0025, stored negated as leg 2 buys
    r.iBookType = 1;
    r.iMarketType = 1;
    SetFieldText(r.cBrokerId, "TM001");
    r.iProClient = 1;
    SetFieldText(r.cAccountNumber, "ACC1");
    r.lEntryDateTime = HostDay(2026, 1, 20) + 9 * 3600;
    // One name for each leg, in the order of the legs; the third stays empty while there is none.
    const QByteArray names[3] = {"GBPINR FUT 28JAN", "GBPINR FUT 28JAN", {}};
    (void)criteria;
    writer.FormatSpreadLine(r, names);
    const QByteArray leg = "FUTCUR,GBPINR    ,28JAN2026,           ,  ,GBPINR FUT 28JAN         ,";
    // The first leg stands in the middle of the common fields, the second follows the entry time
    // with its own shorter set of fields. The price difference is written with the sign turned:
    // 25000 becomes -0.0025.
    EXPECT_EQ(S(writer.SpreadLines().back()),
              S("1 ,            2001,1 ," + leg +
                "1 ,RL ,1 ,7    ,   ,2,0        ,0        ,0        ,0        ,0        ,0,"
                "TM0,0,0,1,ACC1      ,Nil         ,OPEN ,UNCOVER,Nil                 ,"
                "Nil                     ,20 JAN 2026 09:00:00," +
                leg + "7    ,1,0        ,    -0.0025,0,CLOSE,UNCOVER\n"));
    EXPECT_EQ(writer.SpreadLines().back().count(','), 44) << "45 fields";

    // A third leg adds 21 fields to the 45. Its cover column is 7 wide, so COVER is followed by
    // two blanks before the line end.
    r.iNumLegs = 3;
    r.leg3 = r.leg1;
    std::memcpy(r.cLeg3Instrument, r.cLeg1Instrument, 7);
    std::memcpy(r.cLeg3Symbol, r.cLeg1Symbol, 11);
    r.leg3.cCoverUncover = 'V';
    const QByteArray three[3] = {"A", "B", "C"};
    writer.FormatSpreadLine(r, three);
    const QByteArray line = writer.SpreadLines().back();
    EXPECT_EQ(line.count(','), 65) << "66 fields";
    EXPECT_TRUE(line.endsWith(",OPEN ,COVER  \n")) << line.constData();
}

TEST_F(OnlineBackupTest, ExerciseAndLiquidationLines) {
    COnlineBackupWriter writer;
    ContractRecord contract{};
    // Expiry, strike and option type of the line come from this contract; the request itself holds
    // only the token.
    ASSERT_EQ(gLocalDB->GetSecurityData(kUsdOption, &contract), 0);
    ExPlRecord r{};
    r.explNumber = 3001;
    r.kind = 1;
    r.entryMode = 'E';
    r.entryTime = HostDay(2026, 1, 20) + 9 * 3600;
    // Only the entry time is set, so the 09:00:00 at the end of the line has to come from it.
    r.logTime = 0;
    r.quantity = 50;
    r.token = kUsdOption;
    r.requestType = 1;
    r.marketType = 1;
    r.proClient = 1;
    r.exerciseChoice = 2;
    SetFieldText(r.account, "ACC1");
    writer.FormatExPlLine(r, "USD CE", contract);
    EXPECT_EQ(
        S(writer.ExerciseLines().back()),
        "E         3001  ,2 ,1 ,OPTCUR,USDINR    ,28JAN2026,2.0014,CE,USD CE                   ,"
        "1 ,50       ,Nil  ,   ,7    ,1,ACC1      ,Nil                 ,,"
        "Nil                           ,20 JAN 2026 09:00:00\n");
    // The entry mode alone decides the list: 'E' goes to the exercise lines, 'P' to the
    // liquidation lines, and the same letter leads the number.
    r.entryMode = 'P';
    writer.FormatExPlLine(r, "USD CE", contract);
    ASSERT_EQ(writer.LiquidationLines().size(), 1);
    EXPECT_TRUE(writer.LiquidationLines()[0].startsWith("P         3001  ,2 ,1 ,OPTCUR,"));
}

// --- runs ---

TEST_F(OnlineBackupTest, RunCopiesTheChosenRecordsIntoItsFiles) {
    Store(IdvRec::ORDER_TRADE, Order(1001), 1);
    Store(IdvRec::ORDER_TRADE, Trade(1001, 501), 1);
    // Lies in the same store and within the criteria, so only its status can keep it out.
    OrderTradeRecord cancelled = Order(1002);
    cancelled.iOrderTradeStatus = 9;
    Store(IdvRec::ORDER_TRADE, cancelled, 1);
    BackupOptionSet options;
    options[BackupCategory::Order] = Chosen(BackupCategory::Order);
    options[BackupCategory::Trade] = Chosen(BackupCategory::Trade);
    EXPECT_EQ(Run(options, AnyCriteria()), BackupResult::kDone);
    const QByteArray orders = Target("ORDERCD.TXT");
    EXPECT_EQ(orders.count("\r\n"), 1) << orders.constData();
    EXPECT_TRUE(orders.startsWith("            1001,1 ,")) << "status 9 is written nowhere";
    EXPECT_TRUE(Target("TRADECD.TXT").startsWith("501     ,11,"));

    // Two timed runs append; the earlier lines stay first.
    EXPECT_EQ(Run(options, AnyCriteria(), true), BackupResult::kDone);
    EXPECT_EQ(Run(options, AnyCriteria(), true), BackupResult::kDone);
    EXPECT_EQ(Target("ORDERCD.TXT"), orders + orders + orders);
}

TEST_F(OnlineBackupTest, CommitResults) {
    Store(IdvRec::ORDER_TRADE, Order(1001), 1);
    const OnlineBackupCriteria any = AnyCriteria();
    OnlineBackupCriteria none = any;
    // Ends the window one second after its start, long before the stored order's entry time.
    none.lEndTime = 1;
    struct Case {
        const char* name;
        int category;
        const OnlineBackupCriteria* criteria;
        bool timed;
        std::uint64_t freeSpace;
        int result;
        int boxes;
    };
    // A line formatted apart from the run gives the exact size the file will need. In memory it
    // ends in a bare line feed, on disk in CR LF, hence one byte more.
    COnlineBackupWriter lines;
    lines.FormatOrderLine(Order(1001), "GBPINR FUT 28JAN", false);
    const std::uint64_t lineOnDisk = lines.OrderLines()[0].size() + 1; // with its CR LF
    // Free space has to exceed the need: exactly enough gives 49, one byte more succeeds. An empty
    // category gives its own code from 44 to 48 and one box, or no box when the run is timed.
    // Spread, exercise and liquidation can use the open criteria, as nothing is stored for them.
    const Case cases[] = {
        {"free space equal to the need", BackupCategory::Order, &any, false, lineOnDisk, 49, 0},
        {"one byte more", BackupCategory::Order, &any, false, lineOnDisk + 1, 0, 0},
        {"no order", BackupCategory::Order, &none, false, 1u << 20, 44, 1},
        {"no order, timed", BackupCategory::Order, &none, true, 1u << 20, 44, 0},
        {"no trade", BackupCategory::Trade, &none, false, 1u << 20, 45, 1},
        {"no spread", BackupCategory::Spread, &any, false, 1u << 20, 46, 1},
        {"no exercise", BackupCategory::Exercise, &any, false, 1u << 20, 47, 1},
        {"no liquidation", BackupCategory::PositionLiquidation, &any, false, 1u << 20, 48, 1},
    };
    for (const Case& c : cases) {
        const size_t before = BoxRecords().size();
        BackupOptionSet options;
        options[c.category] = Chosen(c.category);
        // An exercise backup without a choice would stop with kNoExerciseChoice before it looked
        // for records.
        options[c.category].bOption1 = 1;
        EXPECT_EQ(Run(options, *c.criteria, c.timed, c.freeSpace), c.result) << c.name;
        EXPECT_EQ(BoxRecords().size() - before, size_t(c.boxes)) << c.name;
    }
    // A target that cannot be made (a folder of its name) is reported, not passed off as done.
    zfs::DeleteFile(kDest + QStringLiteral("\\TRADECD.TXT"));
    // A folder under the target's name makes the file impossible to create without touching rights
    // or free space.
    ASSERT_EQ(zfs::CreateFolder(kDest + QStringLiteral("\\TRADECD.TXT")), 0);
    BackupOptionSet trade;
    trade[BackupCategory::Trade] = Chosen(BackupCategory::Trade);
    // Without a trade the run would end with 45 and not reach the target.
    Store(IdvRec::ORDER_TRADE, Trade(1001, 501), 1);
    EXPECT_EQ(Run(trade, any), 56);
    // Nothing chosen, no side, no exercise choice.
    BackupOptionSet options;
    // These three are refused on the options alone, although an order and a trade that fit are
    // stored.
    EXPECT_EQ(Run(options, any), BackupResult::kNoCategory);
    options[BackupCategory::Order] = Chosen(BackupCategory::Order, false);
    EXPECT_EQ(Run(options, any), BackupResult::kNoSide);
    BackupOptionSet exercise;
    exercise[BackupCategory::Exercise] = Chosen(BackupCategory::Exercise);
    EXPECT_EQ(Run(exercise, any), BackupResult::kNoExerciseChoice);
}

TEST_F(OnlineBackupTest, FreeSpaceIsThatOfTheTargetFolder) {
    Store(IdvRec::ORDER_TRADE, Order(1001), 1);
    BackupOptionSet options;
    options[BackupCategory::Order] = Chosen(BackupCategory::Order);
    // Does by hand what Run does, because Run sets a free space query of its own and this test has
    // to see the folder that is asked about.
    COnlineBackupWriter writer;
    QString asked;
    writer.SetFreeSpaceQuery([&](const QString& folder, std::uint64_t* bytes) {
        asked = folder;
        *bytes = 1u << 20;
        return 0;
    });
    // The path handed in is the folder; after the check it names the file, and the query must
    // still get the folder.
    QString path = kDest;
    writer.CheckTargetFile(BackupCategory::Order, path, options);
    const OnlineBackupCriteria criteria = AnyCriteria();
    EXPECT_EQ(writer.RunBackup(0, 0, options, &criteria, 'N'), 0);
    EXPECT_EQ(asked, kDest);
}

TEST_F(OnlineBackupTest, StrikesAreMatchedExactly) {
    OrderTradeRecord usd = Order(1001);
    SetFieldText(usd.cInstrumentName, "OPTCUR");
    SetFieldText(usd.cSymbol, "USDINR");
    usd.lStrikePrice = 20014000;
    SetFieldText(usd.cOptionType, "CE");
    OrderTradeRecord eur = usd;
    eur.dOrderNumber = 1002;
    SetFieldText(eur.cSymbol, "EURINR");
    // 0.2507 scaled by ten million.
    eur.lStrikePrice = 2507000;
    SetFieldText(eur.cOptionType, "PE");
    Store(IdvRec::ORDER_TRADE, usd, 1);
    Store(IdvRec::ORDER_TRADE, eur, 1);
    BackupOptionSet options;
    options[BackupCategory::Order] = Chosen(BackupCategory::Order);
    // A text such as 2.0014 has no exact binary form, so a conversion that cuts instead of
    // rounding can land one below 20014000 and find nothing. The second pass replaces the file of
    // the first, so one line is expected in both.
    for (const auto& [strike, number] : {std::pair{"2.0014", "1001,"}, {"0.2507", "1002,"}}) {
        OnlineBackupCriteria c = AnyCriteria();
        SetFieldText(c.szStrike, strike);
        EXPECT_EQ(Run(options, c), 0) << strike;
        const QByteArray file = Target("ORDERCD.TXT");
        EXPECT_EQ(file.count("\r\n"), 1) << strike;
        EXPECT_TRUE(file.contains(number)) << strike;
    }
}

TEST_F(OnlineBackupTest, SpreadWithAMissingLegIsLeftOutAndNamed) {
    SpdOrderRecord good{};
    good.iOrderTradeStatus = 1;
    good.iLatestStatus = 1;
    good.dOrderNumber = 2001;
    good.iNumLegs = 2;
    SetFieldText(good.cLeg1Instrument, "FUTCUR");
    SetFieldText(good.cLeg1Symbol, "GBPINR");
    good.leg1.lExpiryDate = Jan28();
    good.leg1.lStrikePrice = -1;
    std::memcpy(good.cLeg2Instrument, good.cLeg1Instrument, 7);
    std::memcpy(good.cLeg2Symbol, good.cLeg1Symbol, 11);
    // Both legs are the same future, which is enough here: the test is about finding a contract
    // for each leg.
    good.leg2 = good.leg1;
    SetFieldText(good.cAccountNumber, "ACC1");
    SpdOrderRecord missing = good;
    // The lower number and stored first, so the run has to go on past the bad record to reach the
    // good one.
    missing.dOrderNumber = 2000;
    SetFieldText(missing.cLeg2Symbol, "JPYINR"); // no such contract
    Store(IdvRec::SPD_ORDER, missing, 1);
    Store(IdvRec::SPD_ORDER, good, 1);
    BackupOptionSet options;
    options[BackupCategory::Spread] = Chosen(BackupCategory::Spread);
    // A skipped spread does not make the run fail; it is reported through SkippedRecords.
    EXPECT_EQ(Run(options, AnyCriteria()), BackupResult::kDone);
    const QByteArray file = Target("SPREADCD.TXT");
    EXPECT_EQ(file.count("\r\n"), 1);
    EXPECT_TRUE(file.startsWith("2 ,            2001,"));
    ASSERT_EQ(m_writer->SkippedRecords().size(), 1);
    EXPECT_EQ(m_writer->SkippedRecords()[0].number, 2000);
}

TEST_F(OnlineBackupTest, LiquidationRequestsReachTheirFile) {
    ExPlRecord r{};
    r.explNumber = 4001;
    r.kind = 1;
    // 'P' sends the request into PLOP.TXT; kind 1 is the same as in the exercise requests of the
    // next test.
    r.entryMode = 'P';
    r.entryTime = r.logTime = HostDay(2026, 1, 20) + 9 * 3600;
    r.quantity = 25;
    r.token = kUsdFuture;
    SetFieldText(r.account, "ACC1");
    Store(IdvRec::EXPL, r, 1);
    BackupOptionSet options;
    // No choice is set, unlike for exercise requests: liquidation has none to make.
    options[BackupCategory::PositionLiquidation] = Chosen(BackupCategory::PositionLiquidation);
    EXPECT_EQ(Run(options, AnyCriteria()), BackupResult::kDone);
    // A request on a future: strike and option type are blank in the line.
    EXPECT_TRUE(Target("PLOP.TXT")
                    .startsWith("P         4001  ,0 ,0 ,FUTCUR,USDINR    ,28JAN2026,"
                                "         ,  ,"));
}

TEST_F(OnlineBackupTest, ExerciseRequestsByTheirChoice) {
    for (int16_t choice : {1, 2}) {
        ExPlRecord r{};
        // The number shows the choice: 3001 is to be exercised, 3002 is not.
        r.explNumber = 3000 + choice;
        r.kind = 1;
        r.entryMode = 'E';
        r.entryTime = r.logTime = HostDay(2026, 1, 20) + 9 * 3600;
        r.quantity = 50;
        r.token = kUsdOption;
        r.exerciseChoice = choice;
        SetFieldText(r.account, "ACC1");
        Store(IdvRec::EXPL, r, 1);
    }
    struct Case {
        bool exercise, dontExercise;
        const char* written;
    };
    // Both requests are stored during both passes, so one line in the file means that the other
    // choice was filtered out.
    for (const Case& c :
         {Case{true, false, "E         3001"}, Case{false, true, "E         3002"}}) {
        BackupOptionSet options;
        options[BackupCategory::Exercise] = Chosen(BackupCategory::Exercise);
        options[BackupCategory::Exercise].bOption1 = c.exercise;
        options[BackupCategory::Exercise].bOption2 = c.dontExercise;
        EXPECT_EQ(Run(options, AnyCriteria()), 0) << c.written;
        const QByteArray file = Target("EXOP.TXT");
        EXPECT_EQ(file.count("\r\n"), 1) << file.constData();
        EXPECT_TRUE(file.startsWith(c.written)) << file.constData();
    }
}

TEST_F(OnlineBackupTest, TargetNamesStayInTheirFolder) {
    COnlineBackupWriter writer;
    BackupOptionSet options;
    options[BackupCategory::Order] = Chosen(BackupCategory::Order);
    // A step up, a folder with a forward slash, a name relative to a drive and the parent folder
    // itself: each would lead out of the chosen folder.
    for (const char* name : {"..\\x.txt", "a/b.txt", "C:x.txt", ".."}) {
        options[BackupCategory::Order].strFileName = QString::fromLatin1(name);
        QString path = kDest;
        EXPECT_EQ(writer.CheckTargetFile(BackupCategory::Order, path, options),
                  zfs::ERROR_INVALID_NAME)
            << name;
        const OnlineBackupCriteria criteria = AnyCriteria();
        // The run has to refuse as well, with 55, since a caller may go on after the check has
        // failed, as Run does.
        EXPECT_EQ(writer.RunBackup(0, 0, options, &criteria, 'N'), 55) << name;
    }
    // Dated names, with and without the folder's trailing backslash.
    writer.SetAppendDate(1);
    options[BackupCategory::Order].strFileName = QStringLiteral("orders.txt");
    for (const QString& folder : {kDest, kDest + '\\'}) {
        QString path = folder;
        writer.CheckTargetFile(BackupCategory::Order, path, options);
        // The date goes before the extension, and a folder that ends in a backslash gets no second
        // one.
        EXPECT_EQ(path, kDest + QStringLiteral("\\orders_20Jan2026.txt"));
    }
    // A name without an extension gets .TXT behind the date, while orders.txt above keeps its own.
    EXPECT_EQ(COnlineBackupWriter::MakeDatedFileName(QStringLiteral("BACKUP"), {}),
              QStringLiteral("BACKUP_20Jan2026.TXT"));
}

// --- the dialog ---

class OnlineBackupDlgTest : public OnlineBackupTest {
protected:
    // Fixes the exchange clock at 10:00:00. Tests that need another time set it with ClockAt, and
    // the next test starts from 10:00 again.
    void SetUp() override {
        OnlineBackupTest::SetUp();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
    }
    void TearDown() override {
        // The dialog has to go before the saved choices are cleared, or a save while it closes
        // could fill them again.
        m_dialog.reset();
        gApp.m_OnlineBackup = {}; // the dialog's saves land in the application data
        OnlineBackupTest::TearDown();
    }
    COnlineBackupDlg& Open() {
        // Replaces the dialog of an earlier Open, so a test can open it again after changing the
        // session.
        m_dialog = std::make_unique<COnlineBackupDlg>();
        // Reads m_freeSpace at each query, so a test can fill and clear the disk while the dialog
        // stays open.
        m_dialog->SetFreeSpaceQuery([this](const QString&, std::uint64_t* bytes) {
            *bytes = m_freeSpace;
            return 0;
        });
        m_dialog->OnInitDialog();
        return *m_dialog;
    }
    // Gives null when no control has this name or the control is of another class, so the template
    // argument has to fit the control.
    template <class W = QWidget> W* Item(int id) const {
        return m_dialog->findChild<W*>(win::DialogItemName(id));
    }
    QStringList Categories() const {
        QStringList names;
        auto* list = Item<QListWidget>(COnlineBackupDlg::IdCategories);
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // Works by clicks, so choosing a category twice unticks it. The row is selected first because
    // the boxes show and change the options of the current category, and that category stays
    // current afterwards.
    void Choose(const QString& category, std::initializer_list<int> boxes) {
        auto* list = Item<QListWidget>(COnlineBackupDlg::IdCategories);
        list->setCurrentRow(Categories().indexOf(category));
        Item<QCheckBox>(COnlineBackupDlg::IdCategoryCheck)->click();
        for (int id : boxes)
            Item<QCheckBox>(id)->click();
    }
    void Type(int id, const QString& text) { Item<QLineEdit>(id)->setText(text); }
    // The exchange clock at a time of January 2026.
    static void ClockAt(int day, int hour, int minute) {
        ExchangeTime::SetClock([=] {
            // 19800 seconds are 5 hours 30 minutes, the exchange's offset from UTC.
            return QDateTime(QDate(2026, 1, day), QTime(hour, minute), QTimeZone(19800))
                .toMSecsSinceEpoch();
        });
    }
    static void StoreOrderAt(double number, int day, int hour, int minute, int second = 0) {
        OrderTradeRecord r = Order(number);
        r.lEntryDateTime = HostDay(2026, 1, day) + hour * 3600 + minute * 60 + second;
        Store(IdvRec::ORDER_TRADE, r, 1);
    }
    // Timed backups of the open buy orders into kDest, started.
    void StartTimedOrders(std::initializer_list<const char*> categories = {"Order"}) {
        // The last category chosen stays current, which decides the category that the number
        // fields apply to later.
        for (const char* category : categories)
            Choose(category, {COnlineBackupDlg::IdOpenBuy});
        Type(COnlineBackupDlg::IdDirectory, kDest);
        // Start is enabled through this box; OnStartStop then starts the timer, and the next call
        // stops it. No tick runs by itself in these tests: they call OnTimer.
        Item<QCheckBox>(COnlineBackupDlg::IdTimedBackup)->click();
        m_dialog->OnStartStop();
    }
    // How often each order number stands in a file.
    static std::vector<int> Counts(const QByteArray& file, std::initializer_list<int> numbers) {
        std::vector<int> counts;
        // The blank in front and the comma behind fit the right-aligned number column, so 1001 is
        // not found inside a longer number.
        for (int n : numbers)
            counts.push_back(int(file.count(" " + QByteArray::number(n) + ",")));
        return counts;
    }

    std::unique_ptr<COnlineBackupDlg> m_dialog;
    std::uint64_t m_freeSpace = 1u << 30;
};

TEST_F(OnlineBackupDlgTest, CategoriesFollowTheUserAndTheMarketType) {
    EXPECT_EQ(Open().windowTitle(), QStringLiteral("OnLineBackUp"));
    EXPECT_EQ(Categories(), QStringList({"Trade", "Order", "Spread"}));
    // Setting the text from code does not stand for the user's choice here, so the handler is
    // called by hand after it.
    auto* marketType = Item<QComboBox>(ContractCtl::MarketType);
    marketType->setCurrentText(QStringLiteral("AUCTION"));
    m_dialog->OnSelChangeMarketType();
    EXPECT_EQ(Categories(), QStringList({"Trade", "Order"}));
    marketType->setCurrentText(QStringLiteral("NORMAL"));
    m_dialog->OnSelChangeMarketType();
    EXPECT_EQ(Categories(), QStringList({"Trade", "Order", "Spread"}));

    gApp.m_Sessions[kMarketCD].m_nUserType = kUserAdmin;
    // The list is built when the dialog opens, so a change of the user needs a new dialog.
    Open();
    EXPECT_EQ(Categories(), QStringList({"Trade"}));
    gApp.m_Sessions[kMarketCD].m_nUserType = 0;
    gApp.m_Sessions[kMarketCD].m_nMemberCategory = kRestrictedMemberCategory;
    Open();
    EXPECT_TRUE(Categories().isEmpty());
    // Put back here because neither TearDown above resets the member category.
    gApp.m_Sessions[kMarketCD].m_nMemberCategory = 1;
}

TEST_F(OnlineBackupDlgTest, ChecksBeforeARun) {
    Store(IdvRec::ORDER_TRADE, Order(1001), 1);
    Open();
    Choose("Order", {COnlineBackupDlg::IdOpenBuy});
    // A spread cannot go together with an order, and this combination must be refused before a
    // file is made: one box, and no ORDERCD.TXT.
    Choose("Spread", {});
    Type(COnlineBackupDlg::IdDirectory, kDest);
    const size_t boxes = BoxRecords().size();
    m_dialog->OnOK();
    ASSERT_EQ(BoxRecords().size(), boxes + 1);
    EXPECT_EQ(BoxRecords().back().text,
              "Backup for Spread is not obtainable with Order and/or Trade or Ex and/or PL.");
    EXPECT_EQ(Target("ORDERCD.TXT"), "<missing>");

    Choose("Spread", {}); // unticked again
    Choose("Order", {});  // unticked: the side boxes go with it
    // Choosing Order again also makes it the current category, so the number fields below belong
    // to orders. The message that names the Order Start No. depends on that.
    Choose("Order", {COnlineBackupDlg::IdOpenBuy});
    Type(COnlineBackupDlg::IdDirectory, kDest);
    Type(COnlineBackupDlg::IdStartNo, "10");
    Type(COnlineBackupDlg::IdEndNo, "5");
    m_dialog->OnOK();
    EXPECT_EQ(m_dialog->StatusText(), "Order Start No. must be Less than Order End No.");

    // An empty end is open; an empty End Time runs to now and shows it.
    Type(COnlineBackupDlg::IdStartNo, "1000");
    Type(COnlineBackupDlg::IdEndNo, "");
    Type(COnlineBackupDlg::IdEndTime, "");
    Type(COnlineBackupDlg::IdStartTime, "");
    m_dialog->OnOK();
    EXPECT_EQ(m_dialog->StatusText(), "Last Backup taken at 10:00");
    EXPECT_EQ(Item<QLineEdit>(COnlineBackupDlg::IdEndTime)->text(), "10:00");
    // An empty Start Time falls back to 09:00.
    EXPECT_EQ(Item<QLineEdit>(COnlineBackupDlg::IdStartTime)->text(), "09:00");
    EXPECT_EQ(m_dialog->Criteria().dOrderStartNo, 1000);
    // -1 marks the open end, the same value that AnyCriteria uses.
    EXPECT_EQ(m_dialog->Criteria().dOrderEndNo, -1.0);
    EXPECT_EQ(Target("ORDERCD.TXT").count("\r\n"), 1);

    // The existing file is asked about: No keeps it and runs nothing.
    m_boxes->QueueAnswer(win::IDNO);
    m_dialog->OnOK();
    EXPECT_TRUE(BoxRecords().back().text.endsWith("  file already exists. Delete the old File?"));
}

TEST_F(OnlineBackupDlgTest, TimedBackupsAskBeforeReplacingAndAppend) {
    Store(IdvRec::ORDER_TRADE, Order(1001), 1);
    // A tick's window ends before its own second. An order stamped 10:00:00 is therefore left out
    // at 10:00 and written at 10:05; with both ends counted it would stand in the file twice.
    OrderTradeRecord onTheTick = Order(1002); // stamped with the first tick's second
    onTheTick.lEntryDateTime = HostDay(2026, 1, 20) + 10 * 3600;
    Store(IdvRec::ORDER_TRADE, onTheTick, 1);
    zfs::WriteWholeFile(kDest + QStringLiteral("\\ORDERCD.TXT"), "kept\r\n");
    Open();
    Choose("Order", {COnlineBackupDlg::IdOpenBuy});
    Type(COnlineBackupDlg::IdDirectory, kDest);
    Item<QCheckBox>(COnlineBackupDlg::IdTimedBackup)->click();
    // Typed as the user types it: a click on the hours, two digits, a click on the minutes.
    TypeIntoPickerField(Item<QTimeEdit>(COnlineBackupDlg::IdInterval), 0, u"01");
    TypeIntoPickerField(Item<QTimeEdit>(COnlineBackupDlg::IdInterval), 1, u"30");
    // 1 hour 30 minutes are 90 * 60 * 1000 ms.
    EXPECT_EQ(m_dialog->IntervalMs(), 5400000);
    // No keeps the file and starts nothing here, where this dialog has made no backup yet. After a
    // manual run the same answer goes on with the file, as StartAfterAManualBackupLeavesNoHole
    // shows.
    m_boxes->QueueAnswer(win::IDNO);
    m_dialog->OnStartStop();
    EXPECT_FALSE(m_dialog->TimerRunning());
    EXPECT_EQ(Target("ORDERCD.TXT"), "kept\r\n");

    m_boxes->QueueAnswer(win::IDYES);
    m_dialog->OnStartStop();
    EXPECT_TRUE(m_dialog->TimerRunning());
    EXPECT_EQ(Item<QPushButton>(COnlineBackupDlg::IdStartStop)->text(), "Stop");
    m_dialog->OnTimer();
    EXPECT_EQ(m_dialog->StatusText(), "Last Backup taken at 10:00");
    // One line in the file: the old text is gone after Yes, 1001 is written and 1002 waits for the
    // next tick.
    const QByteArray first = Target("ORDERCD.TXT");
    EXPECT_EQ(first.count("\r\n"), 1);
    ExchangeTime::SetClock([] {
        return QDateTime(QDate(2026, 1, 20), QTime(10, 5), QTimeZone(19800)).toMSecsSinceEpoch();
    });
    Store(
        IdvRec::ORDER_TRADE,
        [] {
            OrderTradeRecord r = Order(1003);
            r.lEntryDateTime = HostDay(2026, 1, 20) + 10 * 3600 + 120;
            return r;
        }(),
        1);
    m_dialog->OnTimer();
    const QByteArray both = Target("ORDERCD.TXT");
    // 1001 from the first tick, 1002 and 1003 from the second.
    EXPECT_EQ(both.count("\r\n"), 3) << "the second tick adds the orders since the first";
    EXPECT_EQ(both.count("1002,"), 1) << both.constData();

    // Exit hides the dialog while the timer runs.
    m_dialog->show();
    m_dialog->OnCancel();
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_TRUE(m_dialog->TimerRunning());
    // Stops the timer, which hiding the dialog has left running.
    m_dialog->OnStartStop();
}

// A tick that fails leaves its window to the next tick; a category that the failed tick did
// file is not written again. Records the local database could not hand over are no tick
// without records.
TEST_F(OnlineBackupDlgTest, AFailedTickLeavesItsWindowToTheNext) {
    // One record lies before the failed tick at 10:00 and one between it and the next at 10:05.
    // Both have to be in the file once at the end, which shows that the window was neither lost
    // nor repeated.
    Store(IdvRec::ORDER_TRADE, Order(1001), 1); // 09:30
    Store(IdvRec::ORDER_TRADE, Trade(1001, 501), 1);
    StoreOrderAt(1002, 20, 10, 2); // between the ticks
    // A folder in the place of a file of the run.
    const QString tempTrades = gHandler.GetPath(kMarketCD, DataPaths::kDataFolder) + '\\' +
                               COnlineBackupWriter::TempFileName(BackupCategory::Trade);
    const QString tradeTarget = kDest + QStringLiteral("\\TRADECD.TXT");
    // A folder under a file's name makes opening or creating that file fail until the folder is
    // removed.
    const auto folderFor = [](const QString& path) {
        zfs::DeleteFile(path);
        ASSERT_EQ(zfs::CreateFolder(path), 0);
    };
    // Outlives the lambdas that fill and clear it: the lock is taken in fail and must last through
    // the tick until mend.
    std::unique_ptr<LockHeldElsewhere> held;
    struct Case {
        const char* name;
        std::function<void()> fail, mend;
        const char* status;
    };
    // Each pair breaks one step of a tick and mends it again. The first rename files the orders
    // and the second would file the trades, so failing the second leaves the orders already
    // written; the next tick must not write 1001 again.
    const Case cases[] = {
        {"disk full", [&] { m_freeSpace = 0; }, [&] { m_freeSpace = 1u << 30; },
         "There  is not enough space on the disc"},
        {"trade temporary file", [&] { folderFor(tempTrades); },
         [&] { zfs::RemoveFolder(tempTrades); }, "Could not Open Trade File to Read"},
        {"orders and trades not read from the local database",
         [&] {
             held = std::make_unique<LockHeldElsewhere>(IdvRec::ORDER_TRADE,
                                                        LockHeldElsewhere::Reading, 1);
         },
         [&] { held.reset(); }, "Could not read the Orders from the local database"},
        {"trade target made", [&] { folderFor(tradeTarget); },
         [&] { zfs::RemoveFolder(tradeTarget); }, "Could not make the Trade File"},
        {"trade target, after the orders were filed", [] { fault::FailOnCall("file.rename", 2); },
         [] { fault::Reset(); }, "Could not make the Trade File"},
        {"criteria refused",
         [&] {
             // Trade was chosen last and is the current category, so the numbers and the message
             // are those of trades.
             Type(COnlineBackupDlg::IdStartNo, "10");
             Type(COnlineBackupDlg::IdEndNo, "5");
         },
         [&] {
             Type(COnlineBackupDlg::IdStartNo, "");
             Type(COnlineBackupDlg::IdEndNo, "");
         },
         "Trade Start No. must be Less than Trade End No."},
    };
    // Disarms the faults also when an ASSERT leaves the test early.
    fault::ScopedReset disarm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no target there, Start has nothing to ask about and no answer has to be queued.
        for (const char* name : {"ORDERCD.TXT", "TRADECD.TXT"})
            zfs::DeleteFile(kDest + '\\' + name);
        ClockAt(20, 10, 0);
        gApp.m_OnlineBackup = {}; // the choices the last case saved
        Open();
        StartTimedOrders({"Order", "Trade"});
        // Started while all is well; the fault comes in afterwards, so it is the tick that fails
        // and not the start.
        ASSERT_TRUE(m_dialog->TimerRunning());
        c.fail();
        m_dialog->OnTimer();
        EXPECT_EQ(m_dialog->StatusText().toStdString(), c.status);
        c.mend();
        ClockAt(20, 10, 5);
        // The timer was not restarted after the failure: the same run goes on and takes the window
        // from the start up to 10:05.
        m_dialog->OnTimer();
        EXPECT_EQ(m_dialog->StatusText().toStdString(), "Last Backup taken at 10:05");
        const QByteArray orders = Target("ORDERCD.TXT");
        EXPECT_EQ(Counts(orders, {1001, 1002}), std::vector({1, 1})) << orders.constData();
        EXPECT_EQ(orders.count("\r\n"), 2);
        // Written once, whether the trades failed before or after the orders were filed.
        EXPECT_EQ(Target("TRADECD.TXT").count("501     ,11,"), 1);
        m_dialog->OnStartStop();
    }
}

// Start after a manual backup: a file deleted at Start is filled again from the Start Time; a
// kept file goes on from the second after the manual run's end. A file that cannot be deleted
// starts nothing.
TEST_F(OnlineBackupDlgTest, StartAfterAManualBackupLeavesNoHole) {
    Store(IdvRec::ORDER_TRADE, Order(1001), 1); // 09:30
    // An End Time of 09:45 takes in the whole minute, up to 09:45:59, so this order belongs to the
    // manual run and the one at 09:46:00 does not.
    StoreOrderAt(1002, 20, 9, 45, 30);          // in the manual run's last minute
    StoreOrderAt(1003, 20, 9, 46, 0);           // the second after it
    struct Case {
        const char* name;
        int answer;
        bool deleteFails;
        bool runs;
    };
    const Case cases[] = {
        {"deleted", win::IDYES, false, true},
        {"kept", win::IDNO, false, true},
        {"not deleted", win::IDYES, true, false},
    };
    fault::ScopedReset disarm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so that the manual run finds no file and asks nothing.
        zfs::DeleteFile(kDest + QStringLiteral("\\ORDERCD.TXT"));
        ClockAt(20, 10, 0);
        gApp.m_OnlineBackup = {}; // the choices the last case saved
        Open();
        Choose("Order", {COnlineBackupDlg::IdOpenBuy});
        Type(COnlineBackupDlg::IdDirectory, kDest);
        Type(COnlineBackupDlg::IdEndTime, "09:45");
        m_dialog->OnOK();
        const QByteArray manual = Target("ORDERCD.TXT");
        ASSERT_EQ(Counts(manual, {1001, 1002, 1003}), std::vector({1, 1, 0}));

        Item<QCheckBox>(COnlineBackupDlg::IdTimedBackup)->click();
        m_boxes->QueueAnswer(c.answer);
        // Armed just before Start, so the first deletion it meets is that of the old backup.
        if (c.deleteFails) fault::FailOnCall("file.delete", 1);
        m_dialog->OnStartStop();
        ASSERT_EQ(m_dialog->TimerRunning(), c.runs);
        // The old file stays as it was, no timer runs and so there is nothing to stop.
        if (!c.runs) {
            EXPECT_EQ(Target("ORDERCD.TXT"), manual);
            EXPECT_TRUE(m_dialog->StatusText().endsWith("could not be deleted"))
                << m_dialog->StatusText().toStdString();
            continue;
        }
        ClockAt(20, 10, 5);
        m_dialog->OnTimer();
        const QByteArray orders = Target("ORDERCD.TXT");
        // One result for both answers. After Yes the file is built again from the Start Time;
        // after No the tick adds just 1003, and a start at 09:45 instead of 09:46 would write 1002
        // twice.
        EXPECT_EQ(Counts(orders, {1001, 1002, 1003}), std::vector({1, 1, 1})) << orders.constData();
        // Holds by itself for Yes; for No the manual run's bytes have to stand unchanged at the
        // front.
        EXPECT_TRUE(c.answer != win::IDNO || orders.startsWith(manual)) << "the kept lines first";
        m_dialog->OnStartStop();
    }
}

// The ticks go on across midnight: each runs from the last tick's date and time to the
// exchange's date and time.
TEST_F(OnlineBackupDlgTest, TimedBackupsGoOnAcrossMidnight) {
    Store(IdvRec::ORDER_TRADE, Order(1001), 1); // 20JAN 09:30
    // Between the ticks at 23:58 and 00:03, one order before midnight and one after. A comparison
    // by time of day alone would see a window that ends before it starts and find neither.
    StoreOrderAt(1004, 20, 23, 59, 30);
    StoreOrderAt(1005, 21, 0, 1);
    StoreOrderAt(1006, 21, 0, 3); // the next tick's
    ClockAt(20, 23, 58);
    Open();
    StartTimedOrders();
    m_dialog->OnTimer();
    // The tick at 00:03 stops before its own second, so the order stamped 00:03:00 is left for the
    // next one.
    ClockAt(21, 0, 3);
    m_dialog->OnTimer();
    EXPECT_EQ(m_dialog->StatusText().toStdString(), "Last Backup taken at 00:03");
    const QByteArray orders = Target("ORDERCD.TXT");
    EXPECT_EQ(Counts(orders, {1001, 1004, 1005, 1006}), std::vector({1, 1, 1, 0}))
        << orders.constData();
}

TEST_F(OnlineBackupDlgTest, OfflineUseNeedsTheUsersPassword) {
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    ASSERT_EQ(gLocalDB->AddStoredPassword("Secret12", 1), 0);
    // Without a logon the records come from the databases on this machine, which are marked as
    // open for user 7.
    gApp.m_bCommonDbOpen[0] = 1;
    gApp.m_bIndividualDbOpen[0][kMarketCD] = 1;
    gApp.m_nIndividualDbUser[0][kMarketCD] = 7;
    Store(IdvRec::ORDER_TRADE, Order(1001), 1);
    // Ties slot 0, whose databases were marked open above, to the thread that runs the test.
    gApp.SetThreadSlot(0, win::GetCurrentThreadId());
    Open();
    // Timed backups are not offered without a logon.
    EXPECT_FALSE(Item<QCheckBox>(COnlineBackupDlg::IdTimedBackup)->isEnabled());
    Choose("Order", {COnlineBackupDlg::IdOpenBuy});
    Type(COnlineBackupDlg::IdDirectory, kDest);
    Type(COnlineBackupDlg::IdUserId, "7");
    Type(COnlineBackupDlg::IdMemberId, "TM001");
    // Differs from the stored password in the last character, so a comparison that stops early
    // would accept it.
    Type(COnlineBackupDlg::IdPassword, "Secret13");
    gApp.m_bIndividualDbOpen[0][kMarketCD] = 1;
    // The refusal closes the user's database: it is opened again for the next try.
    m_dialog->OnOK();
    EXPECT_EQ(m_dialog->StatusText(), "Password is not correct for this User Id");
    EXPECT_EQ(Target("ORDERCD.TXT"), "<missing>");
    // The application object outlives the test, so the slot and the database marks are cleared by
    // hand.
    gApp.SetThreadSlot(0, 0);
    gApp.m_bCommonDbOpen[0] = 0;
    gApp.m_bIndividualDbOpen[0][kMarketCD] = 0;
    gApp.m_nIndividualDbUser[0][kMarketCD] = 0;
}

TEST_F(OnlineBackupDlgTest, SavedChoicesComeBackAtTheNextLogon) {
    Open();
    // Two of the four sides and one option, so that boxes left unticked are checked as well as
    // ticked ones.
    Choose("Trade", {COnlineBackupDlg::IdOpenBuy, COnlineBackupDlg::IdCloseSell,
                     COnlineBackupDlg::IdOption1});
    Type(COnlineBackupDlg::IdDirectory, kDest);
    Type(COnlineBackupDlg::IdParticipant, "PART01");
    Type(COnlineBackupDlg::IdStartNo, "12");
    Item<QComboBox>(COnlineBackupDlg::IdClientAccount)->setCurrentText("Pro");
    Item<QCheckBox>(COnlineBackupDlg::IdAppendDate)->setChecked(true);
    m_dialog->SaveSettings();
    // Clears the copy in memory, so what the next dialog shows can only come from what was saved
    // and read back.
    gApp.m_OnlineBackup = {};
    LogonValues::ReadOnlineBackup(kMarketCD);

    Open();
    const BackupCategoryOptions& t = m_dialog->Options(BackupCategory::Trade);
    EXPECT_EQ(t.bSelected, 1);
    EXPECT_EQ(t.bOpenBuy, 1);
    EXPECT_EQ(t.bCloseSell, 1);
    EXPECT_EQ(t.bOpenSell, 0);
    EXPECT_EQ(t.bOption1, 1);
    EXPECT_EQ(t.dStartNo, 12);
    EXPECT_EQ(Item<QLineEdit>(COnlineBackupDlg::IdParticipant)->text(), "PART01");
    EXPECT_EQ(Item<QLineEdit>(COnlineBackupDlg::IdStartNo)->text(), "12");
    EXPECT_EQ(Item<QLineEdit>(COnlineBackupDlg::IdDirectory)->text(), kDest);
    EXPECT_EQ(Item<QComboBox>(COnlineBackupDlg::IdClientAccount)->currentText(), "Pro");
    EXPECT_TRUE(Item<QCheckBox>(COnlineBackupDlg::IdAppendDate)->isChecked());
    // Trade is the current category again when the dialog opens, so the boxes show its options.
    EXPECT_TRUE(Item<QCheckBox>(COnlineBackupDlg::IdOpenBuy)->isChecked());
}

TEST_F(OnlineBackupDlgTest, Grab) {
    Open();
    Choose("Trade", {COnlineBackupDlg::IdOpenBuy, COnlineBackupDlg::IdOption1});
    // Sized to its contents before the picture, because the checks below measure the controls as
    // laid out.
    m_dialog->adjustSize();
    m_dialog->show();
    SaveGrab(m_dialog->grab().toImage(), "online-backup.png");

    // What the picture holds: every control inside the dialog, each text whole in its field, the
    // user, the period and the output as they open, and the trade category with its choices.
    const QRect inside = m_dialog->rect();
    for (QWidget* w : m_dialog->findChildren<QWidget*>()) {
        // Hidden controls and windows of their own, such as a list that drops down, take no place
        // in the dialog.
        if (!w->isVisible() || w->isWindow()) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        // Positions are relative to the parent, and a control may sit in a group box, so its
        // corner is mapped to the dialog first.
        EXPECT_TRUE(inside.contains(QRect(w->mapTo(m_dialog.get(), QPoint(0, 0)), w->size())));
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            text = combo->currentText();
        // Four pixels are left for the margins inside a field. Controls other than edits and combo
        // boxes keep an empty text, whose width is 0.
        EXPECT_LE(w->fontMetrics().horizontalAdvance(text), w->contentsRect().width() - 4)
            << text.toStdString();
    }
    // Covers edits, combo boxes and buttons. An id of another kind of control would give a null
    // pointer in the last line, so the table below must not name one.
    const auto shows = [&](int id) {
        QWidget* w = Item(id);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
        return qobject_cast<QAbstractButton*>(w)->text();
    };
    using D = COnlineBackupDlg;
    // A logged-on user cannot change member, user and branch, which come from the session. Start
    // stays disabled until timed backup is ticked, and End Time shows the clock's 10:00.
    const struct {
        int id;
        const char* text;
        bool enabled;
    } fields[] = {
        {D::IdLoginMarket, "CD", true},
        {D::IdMemberId, "TM001", false},
        {D::IdUserId, "7", false},
        {D::IdBranchId, "3", false},
        {D::IdClientAccount, "All", true},
        {ContractCtl::MarketType, "ALL", true},
        {ContractCtl::Instrument, "ALL", false},
        {D::IdStartDate, "20JAN2026", true},
        {D::IdStartTime, "09:00", true},
        {D::IdEndDate, "20JAN2026", true},
        {D::IdEndTime, "10:00", true},
        {D::IdStartStop, "Start", false},
        {D::IdFormat, "ASCII", true},
        {D::IdDirectory, "D:\\", true},
        {D::IdFileName, "TRADECD.TXT", true},
        {D::IdStartNo, "", true},
        {D::IdEndNo, "", true},
        {D::IdParticipant, "", true},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(shows(f.id), f.text);
        EXPECT_EQ(Item(f.id)->isEnabled(), f.enabled);
    }
    EXPECT_EQ(Categories(), QStringList({"Trade", "Order", "Spread"}));
    EXPECT_EQ(Item<QListWidget>(D::IdCategories)->currentItem()->text(), "Trade");
    EXPECT_EQ(Item<QGroupBox>(D::IdCategoryGroup)->title(), "Trade");
    // The names of the two options depend on the category: for trades they are Give Up and
    // Confirm. Ticked are the three boxes that Choose clicked above.
    const struct {
        int id;
        const char* text;
        bool checked;
    } choices[] = {
        {D::IdCategoryCheck, "Trade", true},
        {D::IdOpenBuy, "Open Buy", true},
        {D::IdCloseBuy, "Close Buy", false},
        {D::IdOpenSell, "Open Sell", false},
        {D::IdCloseSell, "Close Sell", false},
        {D::IdOption1, "Give Up", true},
        {D::IdOption2, "Confirm", false},
        {D::IdTimedBackup, "Backup every", false},
        {D::IdAppendDate, "Append date to FileName", false},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Item<QCheckBox>(c.id)->text(), c.text);
        EXPECT_EQ(Item<QCheckBox>(c.id)->isChecked(), c.checked);
    }
    // The interval opens for typing together with the box for timed backups, which is not ticked
    // here.
    EXPECT_FALSE(Item(D::IdInterval)->isEnabled());
    m_dialog->hide();
}
