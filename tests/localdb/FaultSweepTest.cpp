// Every write of the local database that changes several records, or looks records up or walks
// them and then writes, run with the engine failing at each of its statements in turn and then
// at each of its commits. A sound write ends either as the databases were, answering a failure,
// or as a run without a failure leaves them, answering what that run answered.

#include "localdb/ClientRecords.h"
#include "localdb/IndexRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/OrderEntryRecords.h"
#include "localdb/PortfolioRecords.h"
#include "localdb/PriceLimitRecords.h"
#include "localdb/ShellInputs.h"
#include "localdb/ShortDescRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "localdb/UserStatusRecords.h"
#include "platform/fault/FaultInjection.h"
#include "protocol/Wire.h"
#include "services/ContractCriteria.h"
#include "services/DataPaths.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives a table of database writes through injected failures. A Row tells how to stage the
// records, how to run the write and which answers mean that nothing happened. Sweep first runs the
// row undisturbed to learn the images before and after and the answer, then calls Run with a
// rising call number until the write no longer reaches that call. Each run stages its records
// afresh, since the run before may have changed them. The static builders make small records whose
// differing values show up in the image.
class FaultSweep : public OrderTradeFixture {
protected:
    using OrderTradeFixture::Store;
    using ReferenceDbFixture::Store;

    void SetUp() override {
        DataPaths::Inputs paths;
        paths.userId = [](int) { return 7; }; // the user of kUser
        // Set before the base fixture starts, so whatever it does with the data paths already sees
        // user 7.
        DataPaths::SetInputs(paths);
        OrderTradeFixture::SetUp();
        // Common schema first, individual second: Image pairs them by index with the blocks of
        // slots -1 and kSlot, so the two orders must agree.
        m_schemas = {LoadSchema(RealSchema(DbFiles::kCommonSchema)),
                     LoadSchema(RealSchema(DbFiles::kIndividualSchema))};
        // The logon resets run with the user's database already open, one market logged on
        // and the volatility settings kept for the batch end time.
        LocalDbShell::Inputs shell;
        // The shell's answers are the reverse of the database's: 1 stands for success, where
        // OpenDatabase and CloseDatabase answer 0. A slot that already has a task counts as
        // opened, so a logon reset that asks again does not open it twice.
        shell.openIndividualDatabase = [](int market) {
            if (Block(int16_t(market)).task) return 1;
            return gLocalDB->OpenDatabase("", "", 0, kUser, "s", "task", "", int16_t(market),
                                          nullptr) == 0
                       ? 1
                       : 0;
        };
        shell.closeIndividualDatabase = [](int market) {
            return gLocalDB->CloseDatabase(int16_t(market), nullptr) == 0 ? 1 : 0;
        };
        shell.loggedOnMarketCount = [] { return 1; };
        // Every setting asked for reads as the same number, whatever its name.
        shell.readUserValue = [](const QString&, int) { return QString::number(kBatchEnd); };
        LocalDbShell::SetInputs(std::move(shell));
    }
    void TearDown() override {
        LocalDbShell::SetInputs({});
        OrderTradeFixture::TearDown();
        // Undone in the reverse order of SetUp: the data paths go last, after the base fixture has
        // finished with them.
        DataPaths::SetInputs({});
    }

    // Both the value of the kept settings and the time given to Batch1EndTime, so the two agree.
    static constexpr int32_t kBatchEnd = 5000;

    // Rows are filled by position. The last three members have defaults and may be left off, but a
    // row that sets `changes` or `acrossFiles` must first give `outside`, if only as {}.
    struct Row {
        const char* operation;
        std::function<void()> stage;           // the records the write works on
        std::function<int()> run;              // the write; its answer
        // Looked at only when the databases are as before. A row that lists 0 has a write that
        // cannot tell of its failure by its answer, or returns nothing, so there the image
        // decides.
        std::set<int> failures;                // its answers for a write that did not happen
        std::function<QByteArray()> outside{}; // what it changes outside the two databases
        bool changes = true;                   // whether a run without failure changes anything
        // A change of two files (both databases, or a database and a copy on the backup drive)
        // commits one after the other, and a failure of the second commit cannot take the
        // first back: only its first commit fails in the sweep.
        bool acrossFiles = false;
    };

    // Every record of every type of both databases, and what the row changes outside them.
    QByteArray Image(const Row& row) const {
        // The schemas supply the record types and sizes, so a type added to a schema is covered
        // without a change here. Records go in as raw bytes in walk order: the same records in
        // another order make a different image.
        QByteArray image;
        const DbTaskBlock* blocks[] = {&Block(-1), &Block(kSlot)};
        for (int d = 0; d < 2; ++d) {
            for (const auto& [type, rec] : m_schemas[d].Records()) {
                std::string bytes(static_cast<size_t>(rec.size), '\0');
                const DbTaskBlock& b = *blocks[d];
                // The type number is written even for a type without records, which keeps records
                // of neighbouring types from running together unmarked.
                image.append(QByteArray::number(type) + ':');
                for (int r = zdb::RecFirst(type, b.task, b.dbn); r == zdb::kOkay;
                     r = zdb::RecNext(type, b.task, b.dbn)) {
                    EXPECT_EQ(zdb::RecRead(bytes.data(), b.task, b.dbn), zdb::kOkay);
                    image.append(bytes.data(), qsizetype(bytes.size()));
                }
            }
        }
        // Counts as part of the state, so records taken in while the file they came from is
        // unchanged match neither image.
        if (row.outside) image.append(row.outside());
        return image;
    }

    // Both databases emptied, then the row's records stored.
    static void Stage(const Row& row) {
        // Both databases are emptied even if the row works on one, so nothing left by the previous
        // run or row can reach the images.
        for (const int16_t slot : {int16_t(-1), kSlot})
            ASSERT_EQ(zdb::Initialize(Block(slot).task, Block(slot).dbn), zdb::kOkay);
        row.stage();
    }

    // One run with `point` failing at its n-th call: whether it ended as before, answering a
    // failure, or as the run without a failure did, answering the same. False when the write
    // never reached that call.
    bool Run(const Row& row, const char* point, int n, const QByteArray& before,
             const QByteArray& after, int answer) {
        // Done before the failure is set up, so the statements and commits of staging are neither
        // counted nor made to fail.
        Stage(row);
        int answered;
        {
            // The block bounds the injected failure. The image below reads the databases itself
            // and must run after the reset, or its own calls could fail.
            fault::ScopedReset reset;
            fault::FailOnCall(point, n);
            answered = row.run();
            // The write finished with fewer than n calls, so nothing failed in this run. Answering
            // false ends the caller's loop: a write of five statements is run with n from 1 to 6,
            // and the sixth run stops here.
            if (fault::CallCount(point) < n) return false;
        }
        const QByteArray image = Image(row);
        // Where a row changes nothing the two images are equal, and the text then says "as
        // before".
        const char* state = image == before  ? "as before"
                            : image == after ? "as after"
                                             : "half changed";
        // Image and answer must fit together. Unchanged databases with a success answer fail the
        // check, unless the row changes nothing or lists that answer, and so do fully changed
        // databases with a failure answer.
        const bool sound = (image == before && row.failures.count(answered)) ||
                           (image == after && answered == answer);
        EXPECT_TRUE(sound) << row.operation << ", " << point << " " << n << " failed: answered "
                           << answered << ", database " << state;
        // True says that the call was reached, not that the check passed; an unsound result is
        // reported and the sweep goes on to the next call.
        return true;
    }

    void Sweep(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.operation);
            Stage(row);
            const QByteArray before = Image(row);
            // The undisturbed run. Its answer and the image after it are what a run with a failure
            // must match if it claims to have succeeded.
            const int answer = row.run();
            const QByteArray after = Image(row);
            if (row.changes) {
                // Without a difference, "as before" and "as after" could not be told apart. The
                // assertion leaves Sweep, so the rows after this one are not run.
                ASSERT_NE(after, before) << "nothing to sweep";
            }
            // Each statement in turn, then each commit.
            for (int n = 1; Run(row, "db.step", n, before, after, answer); ++n) {
            }
            // The first commit has to be reached, or the row would pass without its commit ever
            // being tried.
            EXPECT_TRUE(Run(row, "db.commit", 1, before, after, answer)) << "nothing committed";
            // For a row across files the condition stops before Run is called, so its second
            // commit is never made to fail. Its statements were still swept in full above.
            for (int n = 2; !row.acrossFiles && Run(row, "db.commit", n, before, after, answer);
                 ++n) {
            }
        }
    }

    // A USDINR future of the asset, each of its status words `status`.
    ContractRecord Future(int32_t token, int32_t asset = 1, int16_t status = 1) const {
        // The token is added to the expiry, so futures that share instrument and symbol still
        // differ in it: 1001 and 1002 lie one apart.
        ContractRecord c = Contract(token, "FUTCUR", "USDINR", Expiry(2031, 1, 29) + token);
        c.assetToken = asset;
        for (auto& m : c.marketTypes)
            m.status = status;
        return c;
    }
    static SpdContractRecord Spread(int32_t leg1, int32_t leg2) {
        SpdContractRecord s{};
        s.leg1Token = leg1;
        s.leg2Token = leg2;
        SetFieldText(s.leg1Instrument, "FUTCUR");
        SetFieldText(s.leg1Symbol, "USDINR");
        s.leg1RegularLot = 1;
        s.leg2RegularLot = 1;
        return s;
    }
    static IndexInfoRecord Index(const char* name, int32_t number) {
        IndexInfoRecord r{};
        SetFieldText(r.name, name);
        r.indexNumber = number;
        // Number 1 gives 100 and number 2 gives 200, so a changed value stands out in the image.
        r.values[0] = number * 100;
        return r;
    }
    static BcastMapRecord Map(const char* broadcastName, const char* indexName) {
        BcastMapRecord r{};
        SetFieldText(r.broadcastName, broadcastName);
        SetFieldText(r.indexName, indexName);
        return r;
    }
    static PortfolioRecord Portfolio(const char* name, int32_t token, char type = 'U',
                                     int32_t time = 0) {
        PortfolioRecord r{};
        SetFieldText(r.name, name);
        r.type = type;
        r.token = token;
        r.listKind = 1;
        r.updateTime = time;
        return r;
    }
    static ExchPortfEntry Download(const char* name, int32_t token, int32_t time, char flag) {
        ExchPortfEntry e{};
        // Unlike the stored records, a downloaded entry has its name padded and its numbers put in
        // through Wire.
        SetPaddedText(e.name, name);
        Wire::PutU32(e.token, uint32_t(token));
        Wire::PutU32(e.updateTime, uint32_t(time));
        e.deleteFlag = flag;
        return e;
    }
    static ShortDescRecord Descriptor(int32_t token, const char* text) {
        ShortDescRecord r{};
        r.token = token;
        SetFieldText(r.text, text);
        return r;
    }
    static TransactionCostRecord Cost(const char* instrument, int32_t rate) {
        TransactionCostRecord r{};
        SetFieldText(r.instrumentName, instrument);
        // Copied as bytes, so the rate lands in the field whatever type proBuy is declared with.
        std::memcpy(&r.proBuy, &rate, sizeof rate);
        return r;
    }
    static SuoqlLimitRecord Limit(const char* symbol, int32_t first) {
        SuoqlLimitRecord r{};
        SetFieldText(r.symbol, symbol);
        r.firstLimit = first;
        return r;
    }
    static UserStatusRecord Status(int16_t loggedOn) {
        UserStatusRecord r{};
        r.loggedOnFlag = loggedOn;
        r.batchEndTime = 1;
        return r;
    }
    static UserPriceLimit PriceSetting(const char* instrument, char side) {
        UserPriceLimit s{};
        SetFieldText(s.instrumentName, instrument);
        s.side = side;
        s.mode = 'N';
        return s;
    }

    // An index broadcast: the 40-byte header with the log time at 4, the entry count, one entry
    // per name.
    static QByteArray IndexBroadcast(std::initializer_list<const char*> names) {
        constexpr int kHeader = 40, kLogTime = 4;
        // 42 zero bytes: the header of 40 and the two of the count. The entries are appended right
        // behind them.
        QByteArray m(kHeader + 2, '\0');
        const int32_t logTime = 777;
        const int16_t count = int16_t(names.size());
        std::memcpy(m.data() + kLogTime, &logTime, sizeof logTime);
        std::memcpy(m.data() + kHeader, &count, sizeof count);
        for (const char* name : names) {
            IndexBroadcastEntry e{};
            SetFieldText(e.name, name);
            e.values[0] = 4242;
            m.append(reinterpret_cast<const char*>(&e), sizeof e);
        }
        return m;
    }
    // A SUOQL download with its two time stamps and an entry per symbol and delete flag.
    static QByteArray SuoqlDownload(std::initializer_list<std::pair<const char*, char>> entries) {
        // Sized to the offset of the entries, so that the first append lands exactly there; the
        // times and the count are then written inside this part.
        QByteArray m(SuoqlMessage::kDownloadEntries, '\0');
        const SuoqlTimeRecord times{11, 22};
        const int16_t count = int16_t(entries.size());
        std::memcpy(m.data() + SuoqlMessage::kDownloadTimes, &times, sizeof times);
        std::memcpy(m.data() + SuoqlMessage::kDownloadCount, &count, sizeof count);
        for (const auto& [symbol, flag] : entries) {
            SuoqlDownloadEntry e{};
            // The symbol is filled with blanks and gets no terminating zero, as in "USDINR"
            // followed by spaces. It must not be longer than the field, since the copy goes by the
            // length of the text.
            std::memset(e.symbol, ' ', sizeof e.symbol);
            std::memcpy(e.symbol, symbol, strlen(symbol));
            e.firstLimit = 99;
            e.deleteFlag = flag;
            m.append(reinterpret_cast<const char*>(&e), sizeof e);
        }
        return m;
    }

    // The retained copy of the user's database that carry-overs and restores take in: the data
    // file that `files` of the individual database are written to from the records `keep`
    // stores, which then leave the database again.
    static void Retain(const std::string& dataFile, const std::vector<std::string>& files,
                       const std::function<void()>& keep) {
        const DbTaskBlock& b = Block(kSlot);
        QDir().mkpath(QFileInfo(QString::fromStdString(dataFile)).path());
        keep();
        ASSERT_EQ(zdb::CopyFilesOut(files, dataFile, b.task, b.dbn), zdb::kOkay);
        // This leaves the individual database empty, so what a row wants to find there beside the
        // copy must be stored after Retain.
        ASSERT_EQ(zdb::Initialize(b.task, b.dbn), zdb::kOkay);
    }
    // Whether the retained copy still holds the files.
    static QByteArray Holds(const std::string& dataFile, const std::vector<std::string>& files) {
        // The answer goes into the image as a word. A copy still "held" after its records were
        // taken in, or "gone" without them, therefore shows as half changed.
        const DbTaskBlock& b = Block(kSlot);
        return zdb::FilesExist(files, dataFile, b.task, b.dbn) == zdb::kOkay ? "held" : "gone";
    }

    std::array<zdb::DbSchema, 2> m_schemas;
};

} // namespace

TEST_F(FaultSweep, WritesOfTheCommonDatabase) {
    CLocalDB& db = Db();
    // Shared by the rows whose writes answer a failure this way; the others bring their own set.
    const std::set<int> failed{-2, -3};
    Sweep({
        {"UpdateContractFromHost with the spreads that follow",
         [&] {
             Store(Future(1001));
             Store(Future(1002));
             // The pair is stored with the legs both ways round, so contract 1001 is leg 1 of one
             // spread and leg 2 of the other, and a failure can fall between the two.
             Store(ComRec::SPD_CONTRACT, Spread(1001, 1002));
             Store(ComRec::SPD_CONTRACT, Spread(1002, 1001));
         },
         [&] {
             ContractRecord update = Future(1001);
             update.regularLot = 5;
             return db.UpdateContractFromHost(update, 0);
         },
         failed},
        {"UpdateSpdContractLegValues of a deleted contract",
         [&] {
             // Contract 1001 is in the first three spreads, twice as leg 1 and once as leg 2; the
             // fourth has no part in it.
             Store(ComRec::SPD_CONTRACT, Spread(1001, 1002));
             Store(ComRec::SPD_CONTRACT, Spread(1001, 1003));
             Store(ComRec::SPD_CONTRACT, Spread(1002, 1001));
             Store(ComRec::SPD_CONTRACT, Spread(1002, 1003));
         },
         [&] { return db.UpdateSpdContractLegValues(Future(1001), 1); }, failed},
        {"UpdateSecurityStatusBcast",
         [&] {
             for (const int32_t token : {1001, 1002, 1003})
                 Store(Future(token));
         },
         [&] {
             // Token 9999 is stored nowhere, so the write meets an entry without a contract
             // between two that have one.
             return db.UpdateSecurityStatusBcast(
                 {{1001, {2, 2, 2, 2}}, {9999, {2, 2, 2, 2}}, {1003, {3, 2, 2, 2}}});
         },
         failed},
        {"ResetSecurityFlag",
         [&] {
             // Several contracts give the sweep statements at which some are already changed and
             // others are not.
             for (const int32_t token : {1001, 1002, 1003})
                 Store(Future(token));
         },
         [&] { return db.ResetSecurityFlag(2, 1); }, failed},
        {"SetSecurityStatusRange",
         [&] {
             Store(Future(1001, 1, 2));
             Store(Future(1002, 1, 1));
             Store(Future(1003, 1, 1));
         },
         [&] { return db.SetSecurityStatusRange(1, 0, 1001, -1); }, failed},
        {"UpdateContractsOfAsset",
         [&] {
             // Two contracts of asset 7, which the write is asked for, and one of asset 8.
             Store(Future(1001, 7));
             Store(Future(1002, 7));
             Store(Future(1003, 8));
         },
         [&] { return db.UpdateContractsOfAsset(7, 10, 2); }, failed},
        {"UpdateSecOrdFlags over both databases",
         [&] {
             // The contract of the orders the fixture builds.
             Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
             OrderTradeRecord a = Order(301, OrderKind::kEntered, 1),
                              b = Order(302, OrderKind::kEntered, 1, 2);
             a.cOrderType = b.cOrderType = '1';
             Store({a, b});
         },
         [&] { return db.UpdateSecOrdFlags(1001, 1, 1, 746000000, kSlot); },
         {1, -2, -3},
         {},
         true,
         true},
        {"UpdtIndexOnBcast",
         [&] {
             Store(ComRec::INDEX_INFO, Index("IDX A", 1));
             Store(ComRec::INDEX_INFO, Index("IDX B", 2));
         },
         [&] {
             // IDX A is stored while IDX C and IDX D are not, so one message brings both a known
             // index and new ones. IDX B is stored but not mentioned.
             return db.UpdtIndexOnBcast(IndexBroadcast({"IDX A", "IDX C", "IDX D"}));
         },
         failed},
        {"UpdtIndexOnBcastIndices", [&] { Store(ComRec::INDEX_INFO, Index("IDX A", 1)); },
         [&] {
             IndexInfoRecord r = Index("IDX A", 9);
             // Replaces the 900 that Index derives from number 9; the stored record has number 1
             // and value 100.
             r.values[0] = 1;
             return db.UpdtIndexOnBcastIndices(r);
         },
         failed},
        {"InitialiseIndexDB", [&] { Store(ComRec::INDEX_INFO, Index("IDX A", 1)); },
         [&] { return db.InitialiseIndexDB(Index("IDX Z", 1)); }, failed},
        {"DeleteInvalidIndexInfoData",
         [&] {
             for (const char* name : {"IDX A", "IDX B", "IDX C"})
                 Store(ComRec::INDEX_INFO, Index(name, 1));
         },
         [&] {
             std::vector<IndexListEntry> list(3);
             SetFieldText(list[0].name, "IDX A");
             SetFieldText(list[1].name, "IDX B");
             SetFieldText(list[2].name, "IDX C");
             // The entries for IDX A and IDX C keep a zero mark, which leaves two records on
             // either side of the valid one.
             list[1].valid = 1;
             return db.DeleteInvalidIndexInfoData(list);
         },
         {0}},
        {"UpdateBcastMapTable", [&] { Store(ComRec::BCAST_MAP, Map("Long A", "IDX A")); },
         [&] { return db.UpdateBcastMapTable(Map("Long A", "IDX Z")); }, failed},
        {"CopyBcastNamesToIndexInfo",
         [&] {
             // Two maps, each with its index stored, so a failure can come after the first name
             // and before the second.
             Store(ComRec::BCAST_MAP, Map("Long A", "IDX A"));
             Store(ComRec::BCAST_MAP, Map("Long B", "IDX B"));
             Store(ComRec::INDEX_INFO, Index("IDX A", 1));
             Store(ComRec::INDEX_INFO, Index("IDX B", 2));
         },
         [&] { return db.CopyBcastNamesToIndexInfo(); }, failed},
        {"RestoreClients", [] {},
         [&] {
             ClientRecord a{}, b{};
             SetFieldText(a.accountNumber, "AC1");
             SetFieldText(b.accountNumber, "AC2");
             // Two clients into an empty table: a failure at the second must also take back the
             // first.
             return db.RestoreClients({a, b});
         },
         failed},
        {"UpdtAssetDBOnVolDomForIntRateBcast",
         [&] {
             AssetRecord a{};
             a.token = 7;
             Store(ComRec::ASSET, a);
         },
         [&] {
             AssetRecord a{};
             a.token = 7;
             a.volatility = 5;
             return db.UpdtAssetDBOnVolDomForIntRateBcast(a);
         },
         failed},
        {"InitialiseAssetDB",
         [&] {
             AssetRecord a{};
             a.token = 7;
             a.dealPrice = 3;
             Store(ComRec::ASSET, a);
         },
         [&] {
             AssetRecord a{};
             a.token = 7;
             // The stored asset has a deal price of 3 and no multiplier; this one has the same
             // token, a multiplier of 9 and no deal price.
             a.multiplier = 9;
             return db.InitialiseAssetDB(a, 0);
         },
         failed},
        {"ReinitParticipantIfEmpty on a table that holds records",
         [&] {
             // With a record in the table there is nothing to do, so both images are equal and the
             // row says that it changes nothing. Any answer of the failure set or of the
             // undisturbed run then passes.
             ParticipantRecord p{};
             SetFieldText(p.participantId, "P1");
             Store(ComRec::PARTICIPANT, p);
         },
         [&] { return db.ReinitParticipantIfEmpty(); },
         failed,
         {},
         false},
        {"InitializeRptLDB (three record types)",
         [&] {
             // One record in each of the three types, so emptying only some of them gives an image
             // that is neither of the two.
             StoreBlank<44>(ComRec::INDUSTRY);
             StoreBlank<52>(ComRec::SECTOR);
             StoreBlank<72>(ComRec::SUB_SECTOR);
         },
         [&] { return db.InitializeRptLDB(0); },
         {1, -2}},
        {"ReinitCommonFilesOnce (the mark with its files)",
         [&] {
             // The mark is stored together with records of the files it stands for: a new mark
             // beside old records, or the reverse, would be half a change.
             Store(ComRec::FILE_REINIT_MARK, FileReinitMark{});
             StoreBlank<472>(ComRec::MKT_INFO);
             StoreBlank<192>(ComRec::SPREAD_MARKET_INFO);
         },
         [&] {
             db.ReinitCommonFilesOnce(1);
             return 0;
         },
         {0}},
    });
}

TEST_F(FaultSweep, WritesOfTheIndividualDatabase) {
    CLocalDB& db = Db();
    const std::set<int> failed{-2, -3};
    using namespace OrderKind;
    // These live outside the table because its lambdas hold references to them and run only inside
    // Sweep.
    MessageHeader close{};
    close.logTime = 5555;
    int16_t state = 0;
    OrderTradeRecord out{};
    const auto fill = [](OrderTradeRecord& s) {
        // Handed to StoreTrade to change the order that the trade belongs to. The 4 is the same as
        // the last argument of the trade in that row.
        s.lTotalVolRemaining -= 4;
        s.iOrderTradeStatus = kPartlyTraded;
    };
    Sweep({
        {"UpdateTmpOrdInfo",
         [&] {
             Store({Order(101, kEntered, 1), Order(102, kEntered, 1), Trade(102, 9, 1)});
         },
         [&] { return db.UpdateTmpOrdInfo(kSlot); }, failed},
        {"PurgeShortDescriptors",
         [&] {
             Store(Future(1001));
             // Only token 1001 has a contract. The descriptor to keep stands between the two to
             // drop, so the purge has to go on past it and a failure can fall between its
             // deletions.
             for (const ShortDescRecord& d :
                  {Descriptor(5555, "GONE1"), Descriptor(1001, "KEPT"), Descriptor(6666, "GONE2")})
                 Store(IdvRec::SHORT_DESC, d, kSlot);
         },
         [&] { return db.PurgeShortDescriptors(kSlot); },
         {0}},
        {"AddShortDescRecords", [] {},
         [&] {
             return db.AddShortDescRecords(
                 {Descriptor(1001, "A"), Descriptor(1002, "B"), Descriptor(1003, "C")}, kSlot);
         },
         failed},
        {"AddPortfRecords", [] {},
         [&] {
             return db.AddPortfRecords(
                 {Portfolio("A", 1001), Portfolio("A", 1002), Portfolio("B", 1003)}, kSlot);
         },
         failed},
        {"DeleteLDBPortfRecord",
         [&] {
             for (const PortfolioRecord& p :
                  {Portfolio("A", 1001), Portfolio("A", 1002), Portfolio("B", 1003)})
                 Store(IdvRec::PORTFOLIO, p, kSlot);
         },
         [&] {
             PortfolioKey key{};
             // Only the name is set in the key; two of the stored records bear it.
             SetFieldText(key.name, "A");
             return db.DeleteLDBPortfRecord(key, kSlot);
         },
         failed},
        {"DeletePortfEntriesByToken",
         [&] {
             // Token 1001 is in portfolio A and in B, with another token's entry between, so the
             // deletion crosses portfolios.
             for (const PortfolioRecord& p :
                  {Portfolio("A", 1001), Portfolio("A", 1002), Portfolio("B", 1001)})
                 Store(IdvRec::PORTFOLIO, p, kSlot);
         },
         [&] { return db.DeletePortfEntriesByToken(1001, kSlot); }, failed},
        {"OnPortfResponce",
         [&] {
             for (const PortfolioRecord& p :
                  {Portfolio("E1", 1001, 'E', 10), Portfolio("E2", 1002, 'E', 20)})
                 Store(IdvRec::PORTFOLIO, p, kSlot);
         },
         [&] {
             // One response with both kinds of entry: E3 is not stored yet, while E2 is stored and
             // comes with the delete flag. E1 is stored but not mentioned.
             const ExchPortfEntry entries[] = {Download("E3", 1003, 30, 'N'),
                                               Download("E2", 1002, 40, 'Y')};
             return db.OnPortfResponce(entries, kSlot);
         },
         failed},
        {"StoreOrderState",
         [&] { Store(Order(101, kEntered, 1)); },
         [&] { return db.StoreOrderState(Order(101, kModified, 0), kSlot); },
         {CLocalDB::kConfirmationFailed, -3}},
        {"StoreTrade",
         [&] { Store(Order(102, kEntered, 1)); },
         [&] { return db.StoreTrade(Trade(102, 9001, 1000, 1, 4), fill, kSlot); },
         {CLocalDB::kConfirmationFailed, -3}},
        {"AddOrdTrdSupersede",
         [&] { Store(Order(101, kEntered, 1)); },
         [&] {
             // The key names the stored version of order 101 and `next` is the record to follow
             // it; the two writes must stand or fall together.
             const OrderTradeRecord next = Order(101, kModified, 1);
             return db.AddOrdTrdSupersede(&next, CurrentOrderKey(101), 0, kSlot);
         },
         {-4}},
        {"ReplaceAuctionOrdTrd",
         [&] { Store(IdvRec::AUCTION_ORDER_TRADE, Order(401, kEntered, 1), kSlot); },
         [&] {
             const OrderTradeRecord next = Order(401, kPartlyTraded, 1);
             const OrderTradeRecord held = Order(401, kPartlyTraded, 0);
             return db.ReplaceAuctionOrdTrd(&next, &held, CurrentOrderKey(401), 1, kSlot);
         },
         {-4}},
        {"UpdateOrderLDBForPostClose",
         [&] {
             Store({Order(201, kEntered, 1), Order(202, kPartlyTraded, 1)});
         },
         [&] {
             // The write returns nothing, so the row answers 0 for it and lists 0 as a failure as
             // well; soundness rests on the image.
             db.UpdateOrderLDBForPostClose(&close);
             return 0;
         },
         {0}},
        {"ReadTrdInfoOnPcptMod",
         [&] {
             // Two records of trade 9001, one for each side, and the key below asks with side 2.
             Store({Trade(102, 9001, 1000, 1), Trade(106, 9001, 1000, 2)});
         },
         [&] {
             return db.ReadTrdInfoOnPcptMod(kSlot, {9001, 2, {}, 0}, "B", "S");
         },
         failed},
        {"UpdateTrdIdxFillNoLastTrdStatus",
         [&] {
             OrderTradeRecord buy = Trade(103, 9002, 1100, 1), sell = Trade(107, 9002, 1100, 2);
             // Each record names just the participant of its own side, P1 on the buy and P2 on the
             // sell.
             SetFieldText(buy.cBuyParticipant, "P1");
             SetFieldText(sell.cSellParticipant, "P2");
             Store({buy, sell});
         },
         [&] { return db.UpdateTrdIdxFillNoLastTrdStatus(9002, &state, &out, kSlot); }, failed},
        {"AddTransactionCostToDB",
         [&] { Store(IdvRec::TRANSACTION_COST, Cost("FUTCUR", 1), kSlot); },
         [&] {
             // The same instrument with rate 2 in place of the stored 1, so even a change within
             // one record shows in the image.
             const TransactionCostRecord cost = Cost("FUTCUR", 2);
             return db.AddTransactionCostToDB(&cost, kSlot);
         },
         failed},
        {"UpdateTransactionCostTableForNewInstruments",
         [&] {
             // Four instruments but costs for only the first two. FUTNEW and FUTTWO are both
             // without one, so a failure can come between the two additions.
             Store(Instrument(201, "FUTCUR"));
             Store(Instrument(202, "FUTIRD"));
             Store(Instrument(203, "FUTNEW"));
             Store(Instrument(204, "FUTTWO"));
             Store(IdvRec::TRANSACTION_COST, Cost("FUTCUR", 1), kSlot);
             Store(IdvRec::TRANSACTION_COST, Cost("FUTIRD", 7), kSlot);
         },
         [&] {
             db.UpdateTransactionCostTableForNewInstruments(kSlot);
             return 0;
         },
         {0}},
        {"RestoreTransactionCost", [] {},
         [&] {
             return db.RestoreTransactionCost({Cost("FUTCUR", 1), Cost("OPTCUR", 2)}, kSlot);
         },
         failed},
        {"UpdateSUOQLFromDownload",
         [&] {
             // With the download below, USDINR is stored and sent again, EURINR is new, and GBPINR
             // is stored and flagged for deletion. The stamps go from 1 and 2 to 11 and 22, and
             // must not move without the limits.
             Store(IdvRec::SUOQL_TIME, SuoqlTimeRecord{1, 2}, kSlot);
             Store(IdvRec::SUOQL_LIMIT, Limit("USDINR", 1), kSlot);
             Store(IdvRec::SUOQL_LIMIT, Limit("GBPINR", 1), kSlot);
         },
         [&] {
             return db.UpdateSUOQLFromDownload(
                 SuoqlDownload({{"USDINR", 'N'}, {"EURINR", 'N'}, {"GBPINR", 'Y'}}), kSlot);
         },
         failed},
        {"UpdateSUOQLLDBOnResponse",
         [&] {
             Store(IdvRec::SUOQL_TIME, SuoqlTimeRecord{1, 2}, kSlot);
             Store(IdvRec::SUOQL_LIMIT, Limit("USDINR", 1), kSlot);
         },
         [&] {
             // The message ends right after the two time stamps, for which the 8 bytes make room.
             QByteArray m(SuoqlMessage::kResponseTimes + 8, '\0');
             const SuoqlTimeRecord times{11, 22};
             std::memcpy(m.data() + SuoqlMessage::kResponseTimes, &times, sizeof times);
             SuoqlSymbol symbol{};
             SetFieldText(symbol.text, "USDINR");
             return db.UpdateSUOQLLDBOnResponse(Limit("USDINR", 5), symbol, m, kSlot);
         },
         failed},
        {"StoreBatchEndTime", [&] { Store(IdvRec::USER_STATUS, Status(1), kSlot); },
         [&] { return db.StoreBatchEndTime(77, kSlot); }, failed},
        {"CheckUserStatusAtLogon after a logon left open",
         [&] {
             // The flag still says logged on, and an order and a net position are there as well,
             // so the reset has records of several types to deal with in one change.
             Store(IdvRec::USER_STATUS, Status(1), kSlot);
             Store(Order(101, kEntered, 1));
             StoreBlank<48>(IdvRec::OPEN_NET_POSITION, kSlot);
         },
         [&] {
             db.CheckUserStatusAtLogon(kSlot);
             return 0;
         },
         {0}},
        {"Batch1EndTime of a new exchange day",
         [&] {
             Store(IdvRec::USER_STATUS, Status(1), kSlot);
             Store(Order(101, kEntered, 1));
             StoreBlank<48>(IdvRec::OPEN_NET_POSITION, kSlot);
         },
         [&] {
             // The stored batch end time is 1 and the one given is 5000, so the two differ as on a
             // new day.
             db.Batch1EndTime(1, kBatchEnd, kSlot);
             return 0;
         },
         {0}},
        {"WriteMwListRecord into a free entry",
         [&] {
             Store(IdvRec::MW_LIST, MwListRecord{1, 0, 1001, 1, {}, 0, 0}, kSlot);
             // The free entry, with -1 where the first one has its number; the entry written below
             // has 2 there.
             Store(IdvRec::MW_LIST, MwListRecord{-1, 3, 0, 0, {}, 0, 0}, kSlot);
         },
         [&] {
             const MwListRecord entry{2, 0, 1002, 1, {}, 0, 0};
             return db.WriteMwListRecord({2, 0}, &entry, 1, kSlot);
         },
         {1}},
        {"InitOrderPriceLimits",
         [&] {
             Store(Instrument(201, "FUTCUR"));
             // FUTCUR is an instrument without a setting and GONE a setting without an instrument,
             // so the two tables disagree in both directions.
             Store(IdvRec::USER_PRICE_LIMIT, PriceSetting("GONE", 'O'), kSlot);
         },
         [&] {
             UserPriceLimit last{};
             return db.InitOrderPriceLimits(&last);
         },
         {0}},
        {"UpdateOrderPriceLimit over the instrument's contracts",
         [&] {
             Store(Instrument(201, "FUTCUR"));
             for (const int32_t token : {1001, 1002}) {
                 ContractRecord c = Future(token);
                 c.priceRangeLow = 700000000;
                 c.priceRangeHigh = 800000000;
                 c.faceValue = 745000000;
                 Store(c);
             }
             UserPriceLimit last{};
             // Part of staging, so the settings are in place before the update and none of the
             // statements used here are made to fail.
             ASSERT_EQ(db.InitOrderPriceLimits(&last), 0);
         },
         [&] {
             UserPriceLimit s = PriceSetting("FUTCUR", 'S');
             s.mode = 'Y';
             // The limits of 740000000 to 760000000 lie inside the contracts' range of 700000000
             // to 800000000 and around their face value of 745000000.
             s.minimum = 740000000;
             s.maximum = 760000000;
             s.checkFlag = 1;
             return db.UpdateOrderPriceLimit(s);
         },
         {PriceLimitResult::kNotStored}},
        {"GetOrdEntLim with its purge of expired contracts",
         [&] {
             // Expiries 1 and 2 are long past and the one of 2099 is still to come. It is stored
             // between them, so the purge must pass over a record it keeps.
             for (const int32_t expiry : {1, Expiry(2099, 1, 29), 2}) {
                 OrderEntryLimit l{};
                 SetFieldText(l.instrumentName, "FUTCUR");
                 SetFieldText(l.symbol, "USDINR");
                 l.expiry = expiry;
                 l.strikePrice = -1;
                 SetFieldText(l.optionType, "XX");
                 Store(IdvRec::ORDER_ENTRY_LIMIT, l, kSlot);
             }
         },
         [&] {
             ContractCriteria c{};
             SetFieldText(c.instrumentName, "FUTCUR");
             std::vector<OrderEntryLimit> list;
             // Filling the list also deletes, which is why a read is swept here. The list itself
             // is not compared, only the databases and the answer.
             return db.GetOrdEntLim(c, list);
         },
         {0}},
        {"InitializeTmpOrdInfo",
         [&] {
             // Two records, so that emptying the table could stop halfway.
             Store(IdvRec::TMP_ORD_INFO, Order(101, kEntered, 1), kSlot);
             Store(IdvRec::TMP_ORD_INFO, Order(102, kEntered, 1), kSlot);
         },
         [&] { return db.InitializeTmpOrdInfo(kSlot); }, failed},
    });
}

// The copies of the backup drive that come in: a retained user database and the backup of
// the user's short descriptors. What they take in leaves the copy in the same change.
TEST_F(FaultSweep, CarryOversAndRestores) {
    CLocalDB& db = Db();
    const std::string retained =
        (drivesRoot() + "/A/BackUpCDDB-PLW/CD/Retained/User7.db").toStdString();
    const std::string backup = (drivesRoot() + "/A/BackUpCDDB-PLW/CD/User7/User7.db").toStdString();
    std::vector<std::string> carried;
    // The file names of all carry-overs are joined in one list, so Retain writes them in one copy
    // and Holds asks after them together.
    for (const DbFiles::CarryOver& carry : DbFiles::kUserDatabaseCarry)
        carried.insert(carried.end(), carry.files.begin(), carry.files.end());
    const std::vector<std::string> descriptors(DbFiles::kRestoreSD.begin(),
                                               DbFiles::kRestoreSD.end());
    Sweep({
        {"CarryTablesIn of a retained user database",
         [&] {
             // The run before may have left the copy held or emptied; removing it gives every run
             // the same file to start from.
             QFile::remove(QString::fromStdString(retained));
             Retain(retained, carried, [&] {
                 // These three go into the copy and leave the database again; they are what the
                 // carry-over has to bring back.
                 Store(IdvRec::SHORT_DESC, Descriptor(1001, "OLD"), kSlot);
                 Store(IdvRec::TRANSACTION_COST, Cost("FUTCUR", 1), kSlot);
                 Store(IdvRec::UNIQUE_SEQ_NO, int32_t{4711}, kSlot);
             });
             // Stored after Retain, which empties the database, so the carry-over meets a
             // descriptor that is already there.
             Store(IdvRec::SHORT_DESC, Descriptor(1002, "NEW"), kSlot);
         },
         [&] { return db.CarryTablesIn(kSlot, retained, DbFiles::kUserDatabaseCarry); },
         {-2, -3},
         [&] { return Holds(retained, carried); },
         true,
         true},
        {"RestoreOldSDFromFile",
         [&] {
             // As above, the copy is built anew for each run, since a restore that succeeds takes
             // the records out of it.
             QFile::remove(QString::fromStdString(backup));
             Retain(backup, descriptors,
                    [&] { Store(IdvRec::SHORT_DESC, Descriptor(1001, "SAVED"), kSlot); });
             // The user's current descriptor, stored once the saved one is in the copy only.
             Store(IdvRec::SHORT_DESC, Descriptor(1002, "TODAY"), kSlot);
         },
         [&] { return db.RestoreOldSDFromFile(1); },
         {1},
         [&] { return Holds(backup, descriptors); },
         true,
         true},
    });
}
