// Spread and cross-currency contracts: the master-file lines, the host's spread updates, the
// reads by name and tokens, the list searches, and the expiry lists of the contract dialogs.

#include "localdb/ShellInputs.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/WinMessages.h"
#include "services/ExpiryDateList.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QStringList>

#include <cstring>

namespace {

// One field of a line image: the text blank-padded, the field's last column a NUL.
template <size_t N> void SpreadContractsPut(char (&field)[N], const char* text) {
    // A text of N characters or more is cut to N and fills the field with no NUL at all, which is
    // how a full-width value looks. With N = 11, "USD" becomes "USD", seven blanks and a NUL,
    // while "EURUSDCROSS" takes all 11 columns.
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(std::strlen(text), N));
    // Only a text shorter than the field gives up the last column, so the NUL never overwrites a
    // character of the text.
    if (std::strlen(text) < N) field[N - 1] = '\0';
}

// A hidden combo box of expiry texts, as the application keeps them.
class ExpiryCombo : public win::CMsgTarget {
public:
    // Both handlers are registered before the handle is created, so the window answers them from
    // its first message on.
    ExpiryCombo() {
        // The text arrives as a Latin-1 C string in the second parameter. The answer is the index
        // of the new item, as a real combo box without sorting gives it.
        OnMessage(win::CB_ADDSTRING, [this](win::WPARAM, win::LPARAM text) {
            items << QString::fromLatin1(reinterpret_cast<const char*>(text));
            return win::LRESULT(items.size() - 1);
        });
        // The search compares whole texts with case and begins at item 0, whatever start index the
        // caller sends. A text not in the list gives CB_ERR, which lets a caller ask before adding
        // a duplicate.
        OnMessage(win::CB_FINDSTRINGEXACT, [this](win::WPARAM, win::LPARAM text) {
            const qsizetype i =
                items.indexOf(QString::fromLatin1(reinterpret_cast<const char*>(text)), 0);
            return i < 0 ? win::CB_ERR : win::LRESULT(i);
        });
        CreateHandle();
    }
    QStringList items;
};

// The expiries are plain midnight-free inputs to the helpers below, which build line images,
// search criteria and name keys that agree with each other on "FUTCUR" and on field names.
class SpreadContractsTest : public ReferenceDbFixture {
protected:
    // The inputs set by the expiry list test capture its local combos by reference, so they are
    // replaced before another test could call them. The expiry date list is a global and would
    // otherwise carry its dates into the next test. The fixture's own teardown comes last.
    void TearDown() override {
        LocalDbShell::SetInputs({});
        gExpiryDateList.clear();
        ReferenceDbFixture::TearDown();
    }

    const int32_t kJan = Expiry(2024, 1, 29);
    const int32_t kFeb = Expiry(2024, 2, 27);
    const int32_t kMar = Expiry(2024, 3, 26);

    // Builds a line whose values are chosen to exercise the conversion: trailing blanks, a leading
    // blank, a number too large for its field and digits followed by a letter. Only the tokens,
    // symbols, expiries and delete flag vary between tests.
    static SpreadContractLine SpreadLine(const char* leg1, const char* leg2, const char* symbol1,
                                         const char* symbol2, int32_t expiry1, int32_t expiry2,
                                         char deleteFlag = 'N') {
        SpreadContractLine l;
        // The whole image is blanked first, so a column that is not filled below reads as blanks
        // and not as stray memory.
        std::memset(&l, ' ', sizeof l);
        SpreadContractsPut(l.leg1Token, leg1);
        SpreadContractsPut(l.leg2Token, leg2);
        SpreadContractsPut(l.leg1Instrument, "FUTCUR");
        SpreadContractsPut(l.leg1Symbol, symbol1);
        SpreadContractsPut(l.leg1OptionType, "XX");
        SpreadContractsPut(l.leg1Expiry, QByteArray::number(expiry1).constData());
        SpreadContractsPut(l.leg1Strike, "-1");
        SpreadContractsPut(l.leg1Code, "A1");
        // The record's number has 16 bits, so the test expects 70000 - 65536 = 4464.
        SpreadContractsPut(l.leg1Number, "70000"); // cut to 16 bits
        SpreadContractsPut(l.leg2Instrument, "FUTCUR");
        SpreadContractsPut(l.leg2Symbol, symbol2);
        SpreadContractsPut(l.leg2OptionType, "XX");
        SpreadContractsPut(l.leg2Expiry, QByteArray::number(expiry2).constData());
        SpreadContractsPut(l.leg2Strike, "-1");
        SpreadContractsPut(l.leg2Code, "B2");
        SpreadContractsPut(l.leg2Number, "12");
        SpreadContractsPut(l.spreadValueA, "-25");
        // The leading blank must be skipped, and the value is expected as 40.
        SpreadContractsPut(l.spreadValueB, " 40");
        // Conversion ends at the first character that is not a digit, so this is expected as 7.
        SpreadContractsPut(l.spreadValueC, "7x");
        SpreadContractsPut(l.priceRangeLow, "-5000000");
        SpreadContractsPut(l.priceRangeHigh, "5000000");
        for (auto* f :
             {&l.leg1RegularLot, &l.leg1ContractValue, &l.leg2RegularLot, &l.leg2ContractValue})
            SpreadContractsPut(*f, "1");
        SpreadContractsPut(l.leg1TickSize, "25000");
        SpreadContractsPut(l.leg2TickSize, "25000");
        // Flags of one character have no room for a NUL, so they are assigned directly.
        l.eligibility = '1';
        l.deleteFlag = deleteFlag;
        return l;
    }
    // The legs are fixed as EURINR against USDINR; the symbol argument goes to the combination
    // symbol, which is what the name reads and the searches use. An empty symbol leaves that field
    // blank.
    static CombContractLine CombLine(const char* leg1, const char* leg2, const char* symbol,
                                     int32_t expiry1, int32_t expiry2) {
        CombContractLine l;
        std::memset(&l, ' ', sizeof l);
        SpreadContractsPut(l.leg1Token, leg1);
        SpreadContractsPut(l.leg2Token, leg2);
        SpreadContractsPut(l.instrument, "FUTCUR");
        SpreadContractsPut(l.leg1Symbol, "EURINR");
        SpreadContractsPut(l.leg1Expiry, QByteArray::number(expiry1).constData());
        SpreadContractsPut(l.leg1Strike, "-1");
        SpreadContractsPut(l.leg1OptionType, "XX");
        SpreadContractsPut(l.leg2Instrument, "FUTCUR");
        SpreadContractsPut(l.leg2Symbol, "USDINR");
        SpreadContractsPut(l.leg2Expiry, QByteArray::number(expiry2).constData());
        SpreadContractsPut(l.leg2Strike, "-1");
        SpreadContractsPut(l.leg2OptionType, "XX");
        SpreadContractsPut(l.combinationSymbol, symbol);
        return l;
    }
    // An empty symbol or a zero expiry does not narrow the search, so the default arguments
    // restrict nothing beyond the instrument and the first symbol.
    static SpdContractCriteria SpreadCriteria(const char* instrument, const char* symbol1,
                                              const char* symbol2 = "", int32_t expiry1 = 0,
                                              int32_t expiry2 = 0) {
        SpdContractCriteria c{};
        SetFieldText(c.instrument, instrument);
        SetFieldText(c.leg1Symbol, symbol1);
        SetFieldText(c.leg2Symbol, symbol2);
        c.leg1Expiry = expiry1;
        c.leg2Expiry = expiry2;
        return c;
    }
    // Copies bytes and not C strings, since a symbol of full width leaves no place for a NUL.
    // Shorter texts are followed by the zeros of the initialised key, and longer ones are cut to
    // the field.
    static SpdContractNameKey NameKey(const char* instrument, const char* symbol,
                                      const QString& pair) {
        // Each field takes its whole width.
        SpdContractNameKey k{};
        std::memcpy(k.instrument, instrument,
                    std::min(std::strlen(instrument), sizeof k.instrument));
        std::memcpy(k.symbol, symbol, std::min(std::strlen(symbol), sizeof k.symbol));
        const QByteArray p = pair.toLatin1();
        std::memcpy(k.expiryPairName, p.constData(),
                    std::min(size_t(p.size()), sizeof k.expiryPairName));
        return k;
    }
    // Packs both tokens into one number so that a whole result can be compared at once: legs 1003
    // and 1004 give 1003 * 10000 + 1004 = 10031004. This is unambiguous only while the second
    // token stays below 10000.
    template <class Record> static std::vector<int32_t> Tokens(const std::vector<Record>& list) {
        std::vector<int32_t> out;
        for (const Record& r : list)
            out.push_back(r.leg1Token * 10000 + r.leg2Token);
        return out;
    }
};

} // namespace

// Follows the spread table from empty, through additions, deletions and a refused lock, back to
// empty, then does the additions for the combination table. The counts depend on this order of
// steps.
TEST_F(SpreadContractsTest, MasterLinesLoadAndAddOneRecordEach) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.InitialiseSpdContractInfo(), 0);
    const SpreadContractLine line = SpreadLine("1001", "1002", "USD", "USD", kJan, kFeb);
    EXPECT_EQ(db.RewriteSpdContractInfo(&line), 0);
    SpdContractRecord rec{};
    ASSERT_EQ(db.GetSpdContractInfo(1001, 1002, &rec), 0);
    EXPECT_STREQ(rec.leg1Instrument, "FUTCUR");
    EXPECT_STREQ(rec.leg1Symbol, "USD"); // trailing blanks gone
    EXPECT_STREQ(rec.leg1Code, "A1");
    EXPECT_EQ(rec.leg1Strike, -1);
    EXPECT_EQ(rec.leg1Number, int16_t(70000 - 65536));
    EXPECT_EQ(rec.leg2Expiry, kFeb);
    EXPECT_EQ(rec.spreadValueA, -25);
    EXPECT_EQ(rec.spreadValueB, 40);
    EXPECT_EQ(rec.spreadValueC, 7);
    EXPECT_EQ(rec.priceRangeLow, -5000000);
    EXPECT_EQ(rec.leg2TickSize, 25000);
    EXPECT_EQ(rec.eligibility, '1');
    // A spread from the master file carries mark 0; one added by a host update carries 1000, as
    // the next test shows.
    EXPECT_EQ(rec.originMark, 0);
    // The pair name is not in the line. It is derived from the two expiries on loading and is part
    // of the key used for reads by name.
    EXPECT_EQ(QString::fromLatin1(rec.expiryPairName), gHandler.FormatSpreadExpiryName(kJan, kFeb));

    // A line marked for deletion adds nothing; a second line of the same legs fails to add.
    const SpreadContractLine gone = SpreadLine("1001", "1003", "USD", "USD", kJan, kMar, 'Y');
    // Skipping a marked line counts as success, so a return of 0 does not prove that a record was
    // stored.
    EXPECT_EQ(db.RewriteSpdContractInfo(&gone), 0);
    EXPECT_EQ(db.RewriteSpdContractInfo(&line), -1);
    // Exactly one message box has appeared, so the skipped line raised none and the duplicate
    // raised its own.
    ASSERT_EQ(BoxRecords().size(), 1u);
    EXPECT_EQ(BoxRecords()[0].text, QStringLiteral("Error in Adding Record in  Database"));
    EXPECT_EQ(BoxRecords()[0].caption, QStringLiteral("Zova-CDS"));
    EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 1);

    // The update file's lines: mode 0 deletes the marked ones, modes -1 and -2 add the others.
    EXPECT_EQ(db.UpdateSpdContractData(&gone, 0), -1); // not stored
    const SpreadContractLine more = SpreadLine("1002", "1003", "USD", "USD", kFeb, kMar);
    // This makes two stored spreads, 1001/1002 and 1002/1003.
    EXPECT_EQ(db.UpdateSpdContractData(&more, -2), 0);
    SpreadContractLine drop = more;
    drop.deleteFlag = 'Y';
    // A marked line in an adding mode is passed over with 0 and deletes nothing, hence the count
    // of 2 just below. The same line in mode 0 then removes 1002/1003.
    EXPECT_EQ(db.UpdateSpdContractData(&drop, -1), 0);
    EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 2);
    EXPECT_EQ(db.UpdateSpdContractData(&drop, 0), 0);
    // A read by tokens that finds nothing gives -1, whereas a refused lock gives -3.
    EXPECT_EQ(db.GetSpdContractInfo(1002, 1003, &rec), -1);

    // A refused lock is a failure, not an add.
    {
        // The legs 1002/1003 are no longer stored at this point, so the failure can only come from
        // the lock and not from a duplicate. The block limits the lock to this one call.
        LockHeldElsewhere refused(ComRec::SPD_CONTRACT, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.RewriteSpdContractInfo(&more), -3);
    }
    EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 1);
    // Initialising removes the records already there, so it must come before a load and not after
    // it.
    EXPECT_EQ(db.InitialiseSpdContractInfo(), 0);
    EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 0);

    // A combination symbol may fill all 11 columns.
    EXPECT_EQ(db.InitCrossCurrencyContractInfo(), 0);
    const CombContractLine comb = CombLine("1011", "1001", "EURUSDCROSS", kJan, kJan);
    EXPECT_EQ(db.RewriteCrossCurrContractInfo(&comb), 0);
    const CombContractLine blanks = CombLine("1012", "1001", "", kJan, kJan);
    EXPECT_EQ(db.RewriteCrossCurrContractInfo(&blanks), 0);
    CrossCurrContractRecord cc{};
    ASSERT_EQ(db.GetCrossCurrencyContractInfo(1011, 1001, &cc), 0);
    // A symbol that fills its field may have no NUL behind it, so it is read through FieldText and
    // not compared as a C string.
    EXPECT_EQ(FieldText(cc.combinationSymbol), "EURUSDCROSS");
    EXPECT_STREQ(cc.leg2Symbol, "USDINR");
    // In a name key for combinations the symbol field holds the combination symbol, not a leg's
    // symbol. All 11 characters must take part for this read to succeed.
    ASSERT_EQ(
        db.GetCrossCurrencyContractInfoByName(
            NameKey("FUTCUR", "EURUSDCROSS", gHandler.FormatSpreadExpiryName(kJan, kJan)), &cc),
        0);
    EXPECT_EQ(cc.leg1Token, 1011);
    ASSERT_EQ(db.GetCrossCurrencyContractInfo(1012, 1001, &cc), 0);
    EXPECT_EQ(FieldText(cc.combinationSymbol), "");
}

// A host update takes its lots and contract values from the stored contracts of both legs, so
// these must exist before the spread. The last argument is 0 to add or update and 1 to delete.
TEST_F(SpreadContractsTest, HostUpdatesFillLegsAndKeepWhatTheyKnow) {
    CLocalDB& db = Db();
    // Only the January contract gets values of its own, which makes it visible from which contract
    // each leg was filled.
    ContractRecord jan = Contract(1001, "FUTCUR", "USDINR", kJan);
    jan.regularLot = 3;
    jan.contractValue = 30;
    Store(jan);
    Store(Contract(1002, "FUTCUR", "USDINR", kFeb));

    SpdContractRecord spread{};
    spread.leg1Token = 1001;
    spread.leg2Token = 1003; // no such contract
    SetFieldText(spread.leg1Instrument, "FUTCUR");
    SetFieldText(spread.leg1Symbol, "USDINR");
    spread.leg1Expiry = kJan;
    spread.leg2Expiry = kMar;
    // One unknown leg is enough to refuse the whole spread: -2 is returned, nothing is stored and
    // the reason goes to the log.
    EXPECT_EQ(db.UpdateSpdContractFromHost(spread, 0), -2);
    EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 0);
    EXPECT_TRUE(Log().contains("Token in spread contract not found in contract master"));

    spread.leg2Token = 1002;
    spread.leg2Expiry = kFeb;
    EXPECT_EQ(db.UpdateSpdContractFromHost(spread, 0), 0);
    SpdContractRecord stored{};
    ASSERT_EQ(
        db.GetSpdContractInfoByName(
            NameKey("FUTCUR", "USDINR", gHandler.FormatSpreadExpiryName(kJan, kFeb)), &stored),
        0);
    // The mark is set while storing, as the spread handed in had 0.
    EXPECT_EQ(stored.originMark, 1000);
    // The host's record left the lots at zero; the 3 and 30 come from contract 1001, and the 1 of
    // the second leg from contract 1002.
    EXPECT_EQ(stored.leg1RegularLot, 3);
    EXPECT_EQ(stored.leg1ContractValue, 30);
    EXPECT_EQ(stored.leg2RegularLot, 1);

    // An update of a stored spread keeps its legs' values and its name.
    spread.leg1Expiry = kMar;
    // The 99 and the zero mark below must not reach the stored record, while the new spread value
    // and the new expiry must.
    spread.leg1RegularLot = 99;
    spread.spreadValueA = 5;
    spread.originMark = 0;
    EXPECT_EQ(db.UpdateSpdContractFromHost(spread, 0), 0);
    ASSERT_EQ(db.GetSpdContractInfo(1001, 1002, &stored), 0);
    EXPECT_EQ(stored.spreadValueA, 5);
    // The expiry follows the update but the pair name does not, so after this the record has a
    // March first leg under a January-February name. Code that reads by name must use the name
    // first stored.
    EXPECT_EQ(stored.leg1Expiry, kMar);
    EXPECT_EQ(stored.leg1RegularLot, 3);
    EXPECT_EQ(stored.originMark, 1000);
    EXPECT_EQ(QString::fromLatin1(stored.expiryPairName),
              gHandler.FormatSpreadExpiryName(kJan, kFeb));

    // Reads and writes that cannot lock say so.
    {
        LockHeldElsewhere refused(ComRec::SPD_CONTRACT, LockHeldElsewhere::Reading);
        EXPECT_EQ(db.GetSpdContractInfo(1001, 1002, &stored), -3);
        // The empty pair would match nothing, but the lock is refused first, so the answer is -3.
        EXPECT_EQ(db.GetSpdContractInfoByName(NameKey("FUTCUR", "USDINR", ""), &stored), -3);
        std::vector<SpdContractRecord> list;
        EXPECT_EQ(db.ReadSpdContractsBySymbol(SpreadCriteria("", ""), list), -3);
    }
    {
        LockHeldElsewhere refused(ComRec::SPD_CONTRACT, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.UpdateSpdContractFromHost(spread, 1), -3);
    }
    // The deletion finds the record although the spread now carries a March expiry and the stored
    // name still says January. Repeating it gives -2, as the record is gone.
    EXPECT_EQ(db.UpdateSpdContractFromHost(spread, 1), 0);
    EXPECT_EQ(db.UpdateSpdContractFromHost(spread, 1), -2);
    EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 0);
}

// Four spreads are stored once and then only read. Results are expected in the order of the
// table's key, which begins with the instrument and the first symbol, not in the order of loading.
TEST_F(SpreadContractsTest, SearchesByPrefixAndExpiry) {
    CLocalDB& db = Db();
    struct Row {
        const char* leg1;
        const char* leg2;
        const char* symbol1;
        const char* symbol2;
    };
    for (const Row& r :
         {Row{"1001", "1002", "USDINR", "USDINR"}, Row{"1003", "1004", "EURINR", "EURINR"},
          Row{"1005", "1006", "USDJPY", "USDJPY"}, Row{"1007", "1008", "USDINR", "USDJPY"}}) {
        // The fourth character of the first token picks out 1007, the one spread whose second leg
        // expires in March; the others expire in February.
        const SpreadContractLine l =
            SpreadLine(r.leg1, r.leg2, r.symbol1, r.symbol2, kJan, r.leg1[3] == '7' ? kMar : kFeb);
        ASSERT_EQ(db.RewriteSpdContractInfo(&l), 0);
    }
    struct Case {
        SpdContractCriteria criteria;
        std::vector<int32_t> found; // leg-1 token x 10000 + leg-2 token, in key order
    };
    // Symbols match by prefix: "USD" takes USDINR and USDJPY, and "USDJ" for the second leg leaves
    // only 1007/1008. With an empty instrument the walk starts at the first record, EURINR, so
    // "USD" ends it at once with an empty list.
    const Case cases[] = {
        {SpreadCriteria("FUTCUR", ""), {10031004, 10011002, 10071008, 10051006}},
        {SpreadCriteria("", ""), {10031004, 10011002, 10071008, 10051006}},
        {SpreadCriteria("FUTCUR", "USD"), {10011002, 10071008, 10051006}},
        {SpreadCriteria("FUTCUR", "USDINR"), {10011002, 10071008}},
        {SpreadCriteria("FUTCUR", "USDINR", "USDJ"), {10071008}},
        {SpreadCriteria("FUTCUR", "USD", "", 0, kMar), {10071008}},
        // The walk stops at the first record whose symbol does not begin with the criteria's.
        {SpreadCriteria("", "USD"), {}},
    };
    for (const Case& c : cases) {
        std::vector<SpdContractRecord> list;
        // A search whose walk meets records but accepts none still returns 0, so callers must look
        // at the list as well.
        EXPECT_EQ(db.ReadSpdContractsBySymbol(c.criteria, list), 0);
        EXPECT_EQ(Tokens(list), c.found) << c.criteria.instrument << "/" << c.criteria.leg1Symbol;
    }
    std::vector<SpdContractRecord> list;
    // No record has this instrument at all, which gives -2 and not an empty success.
    EXPECT_EQ(db.ReadSpdContractsBySymbol(SpreadCriteria("OPTCUR", ""), list), -2);
    // A search hands back no option types, strikes, codes or numbers.
    ASSERT_EQ(db.ReadSpdContractsBySymbol(SpreadCriteria("", "EUR"), list), 0);
    ASSERT_EQ(list.size(), 1u);
    // The stored strike is -1, so the 0 shows that the field was left out of the result and not
    // copied. The spread value does come back.
    EXPECT_EQ(list[0].leg1Strike, 0);
    EXPECT_STREQ(list[0].leg1Code, "");
    EXPECT_EQ(list[0].spreadValueA, -25);

    // The empty text and the partial "AL" list everything just as "ALL" does.
    for (const char* all : {"ALL", "", "AL"}) {
        list.clear();
        EXPECT_EQ(db.ReadAllSpdContracts(SpreadCriteria(all, ""), list), 0);
        EXPECT_EQ(list.size(), 4u) << all;
    }
    list.clear();
    // A real instrument name gives success with an empty list here, unlike the search by symbol.
    EXPECT_EQ(db.ReadAllSpdContracts(SpreadCriteria("FUTCUR", ""), list), 0);
    EXPECT_TRUE(list.empty());

    // The combinations are searched by their combination symbol.
    struct Combination {
        const char* leg1;
        const char* symbol;
    };
    // The tokens are out of step with the symbols, so the expected order below can come only from
    // the combination symbol: EURJPY of 1022 before EURUSD of 1023.
    for (const Combination& c : {Combination{"1023", "EURUSD"}, Combination{"1021", "GBPUSD"},
                                 Combination{"1022", "EURJPY"}}) {
        const CombContractLine l = CombLine(c.leg1, "1001", c.symbol, kJan, kFeb);
        ASSERT_EQ(db.RewriteCrossCurrContractInfo(&l), 0);
    }
    CrossCurrCriteria cc{};
    SetFieldText(cc.instrument, "FUTCUR");
    SetFieldText(cc.combinationSymbol, "EUR");
    std::vector<CrossCurrContractRecord> combos;
    EXPECT_EQ(db.ReadCrossCurrContractsBySymbol(cc, combos), 0);
    EXPECT_EQ(Tokens(combos), (std::vector<int32_t>{10221001, 10231001}));
    EXPECT_EQ(FieldText(combos[0].combinationSymbol), "EURJPY");
    combos.clear();
    // The combination symbol still holds "EUR", yet GBPUSD is counted too: this read does not
    // narrow by symbol.
    SetFieldText(cc.instrument, "ALL");
    EXPECT_EQ(db.ReadAllCrossCurrContracts(cc, combos), 0);
    EXPECT_EQ(combos.size(), 3u);
}

// The fill writes to four places: the table callback, the combo of all expiries, the combo of
// future ones and the global date list.
TEST_F(SpreadContractsTest, ExpiryListsGoToTheOwnersCombos) {
    CLocalDB& db = Db();
    // Two spreads share the January-February pair, so its name must be listed once and not twice.
    for (const auto& [leg1, leg2, e1, e2] :
         {std::tuple{"1001", "1002", kJan, kFeb}, std::tuple{"1003", "1004", kJan, kFeb},
          std::tuple{"1005", "1006", kFeb, kMar}}) {
        const SpreadContractLine l = SpreadLine(leg1, leg2, "USDINR", "USDINR", e1, e2);
        ASSERT_EQ(db.RewriteSpdContractInfo(&l), 0);
    }
    win::Final<ExpiryCombo> all;
    win::Final<ExpiryCombo> future;
    QList<int32_t> table;
    LocalDbShell::Inputs in;
    // The combos are reached through callbacks that give their handles. These hold references to
    // locals, so the inputs must not be used after this test ends.
    in.expiryList = [&] { return all.GetSafeHwnd(); };
    in.futureExpiryList = [&] { return future.GetSafeHwnd(); };
    in.setExpiryTable = [&](const QList<int32_t>& expiries) { table = expiries; };
    LocalDbShell::SetInputs(std::move(in));

    // Yesterday, today and a day far ahead, given out of order.
    QByteArray today;
    // Today is taken through the handler's own formatting and parsing, so it has the same form as
    // an expiry and can be compared with one.
    gHandler.FormatHostDate(0, today);
    const int32_t todayExpiry = int32_t(gHandler.ParseExpiryDate(today.constData()));
    // Expiries count seconds, so a day is 86400 and 400 days are 34560000.
    const int32_t ahead = todayExpiry + 400 * 86400;
    const int32_t before = todayExpiry - 86400;
    // A fill before it (an earlier logon's contracts) leaves nothing behind in the calendar.
    db.FillSpreadExpiryLists({todayExpiry + 40 * 86400});
    // The test empties what it collected itself but leaves the global date list alone. The size of
    // 3 checked below therefore proves that the second fill replaced the date of the first.
    table.clear();
    all.items.clear();
    future.items.clear();
    db.FillSpreadExpiryLists({ahead, todayExpiry, before});

    EXPECT_EQ(table, (QList<int32_t>{before, todayExpiry, ahead}));
    const auto text = [](int32_t expiry) {
        QByteArray t;
        gHandler.FormatHostDateTime(expiry, &t, nullptr);
        return QString::fromLatin1(t);
    };
    // The names of the stored spreads come first, followed by the dates in ascending order.
    EXPECT_EQ(all.items, (QStringList{gHandler.FormatSpreadExpiryName(kJan, kFeb),
                                      gHandler.FormatSpreadExpiryName(kFeb, kMar), text(before),
                                      text(todayExpiry), text(ahead)}));
    // Only dates after today count as future; today itself is left out.
    EXPECT_EQ(future.items, QStringList{text(ahead)});
    ASSERT_EQ(gExpiryDateList.size(), 3);
    // Seconds divided by 86400 give whole days from 1 January 1980, the day zero of an expiry.
    EXPECT_EQ(gExpiryDateList[0], QDate(1980, 1, 1).addDays(before / 86400));
    EXPECT_EQ(gExpiryDateList[2], QDate(1980, 1, 1).addDays(ahead / 86400));
}
