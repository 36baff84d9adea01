// The formatter's exchange, session and limit messages: their lines, and what they change in
// the session and the local database.

#include "localdb/MarketInfoRecords.h"
#include "localdb/SecurityRecords.h"
#include "tests/messages/MessageAreaFixture.h"

#include <QtEndian>

#include <array>

namespace {

// Runs hand-built exchange messages through a message formatter and checks the lines it writes,
// the flags it returns and the state it leaves behind. A test builds bytes with Msg, Status or a
// small lambda, Run dispatches them, and Out holds the result. Effects outside the record are read
// from the market's session or from the local database. The formatter and the session last for a
// whole test, so cases in one table can see what earlier ones left, and the loops put back the
// values they compare.
class ExchangeMessagesTest : public MessageAreaTest {
protected:
    // Supplies the default constructor that the fixture's member needs, since the base class takes
    // an argument.
    class Formatter : public CMessageFormatter {
    public:
        Formatter() : CMessageFormatter(nullptr) {}
    };

    // A broadcast or reply: header in local order, machine '1' (byte 30), body numbers most
    // significant byte first.
    class Msg {
    public:
        // The error goes in by plain copy because the header is in local order, unlike the body
        // numbers written by the setters below. Byte 30 is set on replies too, yet their lines are
        // expected to show machine 0, hence the two prefixes further down.
        Msg(int16_t code, int size, int16_t error = 0) : m(Message(code, At(10, 15, 30), size)) {
            std::memcpy(m.data() + offsetof(MessageHeader, errorCode), &error, sizeof error);
            m[30] = '1';
        }
        // Offsets count from the start of the message, header included, so the body begins at 40.
        // The setters do not check or grow the size: the constructor's size must cover the last
        // byte written. Each returns the message itself so that calls can be chained.
        Msg& I16(int at, int16_t v) {
            qToBigEndian(v, m.data() + at);
            return *this;
        }
        Msg& I32(int at, int32_t v) {
            qToBigEndian(v, m.data() + at);
            return *this;
        }
        // The double's bits are moved into an integer first, so that the bytes are reversed on a
        // plain 64-bit pattern and no floating-point conversion takes place.
        Msg& Dbl(int at, double v) {
            quint64 bits;
            std::memcpy(&bits, &v, sizeof bits);
            qToBigEndian(bits, m.data() + at);
            return *this;
        }
        // Copies just the characters given, with no terminator and no padding. A field that needs
        // blanks must bring them, as "USDINR    " does for its ten bytes.
        Msg& Text(int at, QByteArrayView text) {
            std::memcpy(m.data() + at, text.data(), size_t(text.size()));
            return *this;
        }
        Msg& Byte(int at, uint8_t v) {
            m[at] = char(v);
            return *this;
        }
        QByteArray m;
    };

    // One run's outcome. Flags of 3 stand for a message both shown and stored, 0 for neither.
    struct Out {
        MessageRecord record{};
        MessageFlags flags = 0;
        // Joining with a bar lets one comparison check the number of lines as well as their text:
        // an extra or missing line changes the string. A record without lines gives an empty
        // string.
        QString Lines() const {
            QStringList lines;
            for (int i = 0; i < record.lineCount; ++i)
                lines << QString::fromLatin1(record.lines[i]);
            return lines.join(QLatin1Char('|'));
        }
    };
    // Starts from an empty record and zero flags, so whatever is found in the result came from
    // this dispatch. The code is taken from the message's own header, which keeps the two from
    // disagreeing.
    Out Run(const QByteArray& m) {
        Out out;
        int handled = 0;
        int16_t code = 0;
        std::memcpy(&code, m.constData() + offsetof(MessageHeader, transCode), sizeof code);
        formatter.Dispatch(&handled, m, code, &out.record, &out.flags);
        return out;
    }

    // A market-status message: header bytes 8-9, market type, shown, its text.
    static QByteArray Status(int16_t code, const char* market, int16_t type,
                             QByteArrayView text = "MARKET") {
        // The text starts at byte 80 and sets the size: "MARKET" makes 86 bytes with 6 in the
        // length word at 78. Byte 76 holds the mark that lets the message be shown, and the type
        // at 74 picks the market.
        Msg m(code, 80 + int(text.size()));
        m.Text(8, market).Text(50, "USDINR    ").Text(44, "FUTCUR").Text(70, "XX");
        m.I16(74, type).Byte(76, 0x80).I16(78, int16_t(text.size())).Text(80, text);
        return m.m;
    }

    // A reference into the application's own session, so that what a test writes here is what the
    // formatter sees, and the reverse.
    CMarketSession& Session() { return gApp.m_Sessions[kMarket]; }
    // The three groups of status words: trading, exercise, position liquidation.
    std::array<short, 12> Words() {
        std::array<short, 12> w{};
        // The second session array holds two groups: its entries 0 to 3 land in words 4 to 7
        // (exercise) and its entries 4 to 7 in words 8 to 11 (position liquidation).
        for (int i = 0; i < 4; ++i) {
            w[size_t(i)] = Session().m_nTradingStatus[i];
            w[size_t(4 + i)] = Session().m_nMarketStatus[i];
            w[size_t(8 + i)] = Session().m_nMarketStatus[4 + i];
        }
        return w;
    }
    // Gives all twelve words one value. The tests use 9, which no case below expects as a new
    // status, so a word still at 9 was not touched.
    void SetWords(short v) {
        for (int i = 0; i < 4; ++i)
            Session().m_nTradingStatus[i] = v;
        for (int i = 0; i < 8; ++i)
            Session().m_nMarketStatus[i] = v;
    }

    // Both prefixes are 18 characters long, a width that the session test relies on when it checks
    // line lengths.
    static constexpr char kPrefix[] = "10:15:30  M/C :1  ";
    static constexpr char kReplyPrefix[] = "10:15:30  M/C :0  ";
    Formatter formatter;
};

} // namespace

// The code gives the new status: 6511 writes 1, 6521 2, 6522 4, 6531 0 and 6571 3. The two letters
// at byte 8 choose the group and the type chooses the word in it. For 6521 under EX with type 2,
// the group starts at word 4, so word 4 + 2 - 1 = 5 becomes 2. Type 5 writes all four words of its
// group.
TEST_F(ExchangeMessagesTest, MarketStatusMovesTheSessionsWordsOnlyOnceTheAreaIsReady) {
    using W = std::array<short, 12>;
    struct Case {
        const char* what;
        QByteArray message;
        int ready;
        W words; // from all 9
    } cases[] = {
        {"6511 type 5 under EX opens all four markets", Status(6511, "EX", 5), 1,
         W{1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"6521 EX type 2 closes exercise 2 only", Status(6521, "EX", 2), 1,
         W{9, 9, 9, 9, 9, 2, 9, 9, 9, 9, 9, 9}},
        {"6511 PL type 3", Status(6511, "PL", 3), 1, W{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 9}},
        {"6511 type 4 opens the auction market", Status(6511, "  ", 4), 1,
         W{9, 9, 9, 1, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"6522 type 1: post-close", Status(6522, "  ", 1), 1,
         W{4, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"6522 type 3 changes nothing", Status(6522, "  ", 3), 1,
         W{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"6531 pre-open", Status(6531, "  ", 1), 1, W{0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"6571 pre-open ended", Status(6571, "  ", 1), 1, W{3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"the download's replay moves nothing", Status(6511, "  ", 5), 0,
         W{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        // The words are put back for each case, as the session would otherwise carry one case's
        // changes into the next.
        SetWords(9);
        Session().m_bMessageAreaReady = c.ready;
        const Out out = Run(c.message);
        // Checked for the replayed case too: a message that comes before the area is ready is
        // still shown and stored, and just leaves the words alone.
        EXPECT_EQ(out.flags, 3) << c.what;
        EXPECT_EQ(out.Lines(), QString::fromLatin1(kPrefix) + "MARKET\t") << c.what;
        EXPECT_EQ(Words(), c.words) << c.what;
        EXPECT_STREQ(out.record.category, "SYS") << c.what;
        EXPECT_STREQ(out.record.symbol, "USDINR") << c.what;
    }
    // A long open text shows its first line only; a close or pre-open text shows every line.
    const QByteArray text(200, 'A');
    EXPECT_EQ(Run(Status(6511, "  ", 1, text)).record.lineCount, 1);
    EXPECT_EQ(Run(Status(6531, "  ", 1, text)).record.lineCount, 3);
    // Not to be shown: no line, nothing stored, nothing moved.
    SetWords(9);
    // Same message as the first kind of case, with the mark at byte 76 cleared.
    QByteArray hidden = Status(6511, "  ", 5);
    hidden[76] = 0;
    EXPECT_EQ(Run(hidden).flags, 0);
    EXPECT_EQ(Words()[0], 9);
    // A text length beyond the message is held to what the message carries.
    QByteArray overstated = Status(6531, "  ", 1, "SHORT");
    // The message is 85 bytes long, so 5 bytes of text are there while the length word claims
    // 3000.
    qToBigEndian(int16_t(3000), overstated.data() + 78);
    EXPECT_EQ(Run(overstated).Lines(), QString::fromLatin1(kPrefix) + "SHORT\t");
    // Too short for its fields: refused.
    EXPECT_EQ(Run(Status(6511, "  ", 5).left(70)).flags, 0);
}

// Messages addressed to a member, branch or user are matched against the session, so its identity
// is set before the first run. The cases then vary one part of the address at a time.
TEST_F(ExchangeMessagesTest, SessionMessagesAreShownToTheirUserOnly) {
    std::strcpy(Session().m_szMemberId, "00012");
    Session().m_nBranch = 3;
    Session().m_nUserId = 77;
    std::strcpy(Session().m_szSlipText, "TRADER ONE");
    // The branch is at 40, the five-character member at 42 and the three-letter category right
    // behind it at 47. A blank member with branch 0 addresses everybody.
    const auto journal = [](QByteArrayView member, int16_t branch, const char* header = "  ") {
        Msg m(6501, 84);
        m.Text(8, header).I16(40, branch).Text(42, member).Text(47, "MKT");
        m.Byte(76, 0x80).I16(78, 4).Text(80, "NEWS");
        return m.m;
    };
    const auto turnover = [](QByteArrayView member, int16_t reason, int16_t code = 9010) {
        // The setters return a reference to the temporary message, so its bytes are copied into
        // the result before the temporary goes away.
        return Msg(code, 64).Text(40, member).I16(50, reason).Text(52, "USDINR    ").m;
    };
    struct Case {
        const char* what;
        QByteArray message;
        QString lines; // empty: neither shown nor stored
    } cases[] = {
        {"a journal to every member", journal("     ", 0), "NEWS\t"},
        {"a journal to the member's branch", journal("00012", 3), "NEWS\t"},
        {"another branch's journal", journal("00012", 4), ""},
        {"another member's journal", journal("00099", 0), ""},
        {"turnover reason 3", turnover("00012", 3), "\t00012"},
        {"turnover deactivation", turnover("00012", 2),
         "\t00012 is deactivated - Turnover Limit exceeded"},
        {"another member's turnover", turnover("00099", 1), ""},
        {"outage start", Msg(5294, 44).I16(42, 1).m, "Start of the outage - CD"},
        {"a general message", Msg(5295, 55).Text(44, "GEN").I16(48, 5).Text(50, "HELLO").m,
         "  HELLO\t"},
        {"sign-off", Msg(2321, 40).m, "TRADER ONE SIGNED OFF."},
        {"unlock approved", Msg(5483, 44).I32(40, 77).m, "User 77  Unlock request Approved.\t"},
        {"unlock error 16810", Msg(5428, 44, 16810).I32(40, 77).m, ""},
    };
    for (const Case& c : cases) {
        const Out out = Run(c.message);
        if (c.lines.isEmpty()) {
            EXPECT_EQ(out.flags, 0) << c.what;
            continue;
        }
        EXPECT_EQ(out.flags, 3) << c.what;
        const QString line0 = out.Lines();
        // The end of the line and its length together pin the text down without naming the prefix,
        // which differs between broadcasts and replies. "NEWS" with its tab is 5 characters, so
        // the whole must be 18 + 5 = 23; a second line would make it longer.
        EXPECT_TRUE(line0.endsWith(c.lines)) << c.what << ": " << line0.toStdString();
        EXPECT_EQ(line0.size(), 18 + c.lines.size()) << c.what;
    }
    // Turnover messages also change the session. The byte is read after the whole table has run,
    // so cases added behind the turnover ones must leave it alone. A 9011 for the same member then
    // turns it to 'A'.
    EXPECT_EQ(Session().m_cSignOnByte, 'D');
    Run(turnover("00012", 0, 9011));
    EXPECT_EQ(Session().m_cSignOnByte, 'A');
    // With "SS" at byte 8 the category becomes CMS, whatever the message's own category field
    // says; otherwise that field, here MKT, is used.
    EXPECT_STREQ(Run(journal("     ", 0, "SS")).record.category, "CMS");
    EXPECT_STREQ(Run(journal("     ", 0)).record.category, "MKT");

    // A sign-on with a password expiry says when, on two more lines.
    EXPECT_EQ(Run(Msg(2301, 40).m).Lines(),
              QString::fromLatin1(kReplyPrefix) + "TRADER ONE SIGNED ON.");
    Msg expiring(2301, 40);
    // Times count seconds from 1 January 1980, so 31 days of 86400 seconds fall on 1 February
    // 1980, the date in both lines.
    const int32_t expiry = 86400 * 31;
    // The expiry lies inside the header, at byte 18, but is written most significant byte first,
    // unlike the header's code and error.
    qToBigEndian(expiry, expiring.m.data() + 18);
    const Out out = Run(expiring.m);
    ASSERT_EQ(out.record.lineCount, 3);
    EXPECT_EQ(QByteArray(out.record.lines[1]),
              "\t\t\t     Attention: User 77, Your Password shall expire on 01FEB1980.");
    EXPECT_EQ(QByteArray(out.record.lines[2]),
              "\t\t\t\t     Kindly change it to avoid any login issue on 01FEB1980.");
}

// Amounts come in ten-millionths of a rupee. A lakh is 100,000 rupees, so 1e12 is one lakh and
// 1.5e12 prints as 1.50. A value of -1 means unlimited.
TEST_F(ExchangeMessagesTest, LimitMessagesInLakhs) {
    const auto branch = [](double fsell) {
        // The branch number is at 70. The futures buy and sell values are at 72 and 80, the
        // options ones at 104 and 112.
        return Msg(5717, 120)
            .I16(70, 5)
            .Dbl(72, 1.5e12)
            .Dbl(80, fsell)
            .Dbl(104, 2e12)
            .Dbl(112, 25e12)
            .m;
    };
    const Out limits = Run(branch(-1.0));
    EXPECT_EQ(limits.flags, 3);
    EXPECT_STREQ(limits.record.category, "SPD");
    EXPECT_EQ(limits.Lines(),
              QString::fromLatin1(kReplyPrefix) +
                  "Today's Currency Futures Buy branch order value limit for branch No.  5 has "
                  "been set to Rs.        1.50 lakhs.|"
                  "\tToday's Currency Futures Sell branch order value limit for branch No.  5 has "
                  "been set to Unlimited.|"
                  "\tToday's Options Buy branch order value limit for branch No.  5 has been set "
                  "to Rs.        2.00 lakhs.|"
                  "\tToday's Options Sell branch order value limit for branch No.  5 has been "
                  "set to Rs.       25.00 lakhs.");
    Msg rejected(5717, 120, 16001);
    // A refused branch limit gives no line at all, while the refused dealer limit below has a text
    // of its own.
    EXPECT_EQ(Run(rejected.m).flags, 0);

    // The bare 40-byte header is enough here: the error decides the text, and no limit fields are
    // needed.
    EXPECT_EQ(Run(Msg(5733, 40, 16602).m).Lines(),
              QString::fromLatin1(kReplyPrefix) + "The value lmt exceeds the lmt set by CM.");
    // The quantity at 50 is a plain count, shown as 500, whereas the value at 58 is scaled: 3e12
    // gives 3.00 lakhs.
    EXPECT_EQ(
        Run(Msg(5733, 66).I32(46, 77).Dbl(50, 500).Dbl(58, 3e12).m).Lines(),
        QString::fromLatin1(kReplyPrefix) +
            "Dealer order  value &  order qty for the user  77 have been set to  Rs.       3.00 "
            "lakhs.  &  500 respectively. \t");
    // An unlimited value replaces the whole ending of the sentence, so no quantity is shown.
    EXPECT_EQ(Run(Msg(5772, 66).I32(46, 77).Dbl(58, -1.0).m).Lines(),
              QString::fromLatin1(kReplyPrefix) +
                  "Dealer Spread order  value &  order qty for the user  77 have been set to  "
                  "unlimited.\t");
}

// The four values of the user's limits add up to 1e12 + 2e12 + 3e12 + 4e12 = 1e13, which becomes
// the ceiling for the order value limit held in the session. A held 5e13 falls to 1e13 and a held
// 5e12 stays. If one of the four is unlimited there is no sum to apply, and nothing changes.
TEST_F(ExchangeMessagesTest, TheUsersOwnLimitsBoundItsOrderValueLimit) {
    Session().m_nUserId = 77;
    const auto user = [](int32_t id, double last = 4e12) {
        return Msg(5731, 192)
            .I32(74, id)
            .Dbl(112, 1e12)
            .Dbl(120, 2e12)
            .Dbl(176, 3e12)
            .Dbl(184, last)
            .m;
    };
    struct Case {
        const char* what;
        QByteArray message;
        int downloading;
        double held[2]; // quantity, value
        double after[2];
    } cases[] = {
        {"none held: the sum", user(77), 0, {-1.0, -1.0}, {0, 1e13}},
        {"a smaller one held stays", user(77), 0, {10, 5e12}, {10, 5e12}},
        {"a larger one held falls", user(77), 0, {10, 5e13}, {10, 1e13}},
        {"while downloading", user(77), 1, {-1.0, -1.0}, {-1.0, -1.0}},
        {"one unlimited", user(77, -1.0), 0, {-1.0, -1.0}, {-1.0, -1.0}},
        {"another user", user(78), 0, {-1.0, -1.0}, {-1.0, -1.0}},
    };
    for (const Case& c : cases) {
        // Slot 0 is the quantity and slot 1 the value; -1 in them means that no limit is held.
        // Both are set for each case because an earlier one may have lowered them.
        Session().m_dLimitValues[0] = c.held[0];
        Session().m_dLimitValues[1] = c.held[1];
        formatter.SetDownloading(c.downloading);
        const Out out = Run(c.message);
        // The four lines appear in all the cases, also while downloading and for another user:
        // those conditions hold back the session's change, not the display.
        EXPECT_EQ(out.record.lineCount, 4) << c.what;
        EXPECT_EQ(Session().m_dLimitValues[0], c.after[0]) << c.what;
        EXPECT_EQ(Session().m_dLimitValues[1], c.after[1]) << c.what;
    }
    // The formatter outlives the loop, so the download state is cleared explicitly before the last
    // run.
    formatter.SetDownloading(0);
    EXPECT_TRUE(QByteArray(Run(user(77)).record.lines[3])
                    .startsWith("\tOptions Sell User Order value limit for user No.   77 has"));
}

namespace {

// With the common database open as well: the contracts whose statuses the lists change.
class StatusListTest : public ExchangeMessagesTest {
protected:
    // The schema file has to be in place before the common database is opened; market number -1
    // stands for that database. The contracts start with zeroed statuses, the baseline the tests
    // compare with.
    void SetUp() override {
        ExchangeMessagesTest::SetUp();
        InstallSchemaFile(DbFiles::kCommonDbName, RealSchema(DbFiles::kCommonSchema));
        Open(DbFiles::kCommonDbName, -1);
        for (int32_t token : {1001, 1002}) {
            ContractRecord c{};
            c.token = token;
            SetFieldText(c.instrumentName, "FUTCUR");
            SetFieldText(c.symbol, "USDINR");
            SetFieldText(c.symbolCode, "USDINR");
            SetFieldText(c.series, "XX");
            SetFieldText(c.optionType, "XX");
            c.strikePrice = -1;
            // The two contracts share instrument, symbol, strike and option type. Apart from the
            // token, the expiry is what tells them apart, and orders meant for one must carry the
            // same expiry.
            c.expiryDate = token * 86400;
            const DbTaskBlock& b = Block(-1);
            ASSERT_EQ(zdb::FillNew(ComRec::SECURITY, &c, b.task, b.dbn), zdb::kOkay);
        }
    }
    // Returns the status words in the order in which the record holds its market types, the same
    // order as in a list entry.
    static std::vector<int> StatusOf(int32_t token) {
        ContractRecord rec{};
        gLocalDB->GetSecRecordByToken(token, &rec);
        std::vector<int> words;
        for (const auto& type : rec.marketTypes)
            words.push_back(type.status);
        return words;
    }
    // The records of a type in the common database.
    static int CommonCount(int32_t type) {
        const DbTaskBlock& b = Block(-1);
        int n = 0;
        // Walks the records of the type until a call returns something other than kOkay, so an
        // empty table counts 0.
        for (int r = zdb::RecFirst(type, b.task, b.dbn); r == zdb::kOkay;
             r = zdb::RecNext(type, b.task, b.dbn))
            ++n;
        return n;
    }
    // A status list of the entries, its count word as given.
    static QByteArray List(int16_t count, std::initializer_list<int32_t> tokens) {
        // An entry takes 12 bytes: the token, then four status words at 4, 6, 8 and 10. Two tokens
        // make 42 + 24 = 66 bytes. The count word is separate from the entries so that a test can
        // make them disagree.
        Msg m(7322, 42 + 12 * int(tokens.size()));
        m.I16(40, count);
        int at = 42;
        for (int32_t token : tokens) {
            m.I32(at, token).I16(at + 4, 1).I16(at + 6, 2).I16(at + 8, 3).I16(at + 10, 4);
            at += 12;
        }
        return m.m;
    }
};

} // namespace

// Three entries would need 78 bytes and the message has 66. The first two are complete, yet
// neither may be applied: the count is checked against the size before any contract is changed.
TEST_F(StatusListTest, AStatusListChangesTheStoredContractsUnlessItsCountOverstatesIt) {
    // A count beyond the entries the message carries: refused whole.
    Out out = Run(List(3, {1001, 1002}));
    EXPECT_EQ(out.flags, 0);
    EXPECT_EQ(StatusOf(1001), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(StatusOf(1002), (std::vector<int>{0, 0, 0, 0}));

    out = Run(List(2, {1001, 1002}));
    EXPECT_EQ(out.flags, 0); // stored in the contracts, never in the message area
    EXPECT_EQ(StatusOf(1001), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(StatusOf(1002), (std::vector<int>{1, 2, 3, 4}));
}

// The order is entered, current and has 10 left, so it is still open when the 6585 arrives.
TEST_F(ExchangeMessagesTest, ThePostCloseEndCancelsTheStoredOpenOrders) {
    OrderTradeRecord order{};
    order.dOrderNumber = 201;
    order.iOrderTradeStatus = OrderKind::kEntered;
    order.iLatestStatus = LatestStatus::kCurrent;
    order.lTotalVolRemaining = 10;
    const DbTaskBlock& b = Block(kMarket);
    ASSERT_EQ(zdb::FillNew(IdvRec::ORDER_TRADE, &order, b.task, b.dbn), zdb::kOkay);

    const Out out = Run(Status(6585, "  ", 1, "POST CLOSE ENDED"));
    EXPECT_EQ(out.Lines(), QString::fromLatin1(kPrefix) + "POST CLOSE ENDED\t");
    OrderTradeRecord current{};
    const OrderTradeIndexB key = CurrentOrderKey(201);
    ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarket), 0);
    EXPECT_EQ(current.iOrderTradeStatus, OrderKind::kCancelled);
    // The cancelled order carries the time of the message, 10:15:30, not the time at which the
    // test runs.
    EXPECT_EQ(current.lLastModified, At(10, 15, 30));
}

// A 6013 carries the contract's token and opening price. It must reach that contract's orders
// marked type '1', turn them into priced ones of type '0', and leave order 303, already priced, as
// it was.
TEST_F(StatusListTest, AContractsOpeningPricesItsAtTheOpeningOrdersAndMarksItOpen) {
    // A buy and a sell at the opening and a priced order of contract 1001.
    const auto order = [](double number, int16_t buySell, char type) {
        OrderTradeRecord r{};
        r.dOrderNumber = number;
        r.iOrderTradeStatus = OrderKind::kEntered;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.iMarketType = 1;
        r.iBookType = 1;
        r.iBuySell = buySell;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "USDINR");
        SetFieldText(r.cSeries, "XX");
        SetFieldText(r.cOptionType, "XX");
        // Ties the order to contract 1001, whose expiry was made from its token in the same way.
        r.lExpiryDate = 1001 * 86400;
        r.lStrikePrice = -1;
        // Stored prices are negative for a buy and positive for a sell, in ten-millionths: 74.5 is
        // 745000000.
        r.lPrice = buySell == 1 ? -745000000 : 745000000;
        r.cOrderType = type;
        return r;
    };
    const DbTaskBlock& b = Block(kMarket);
    for (const OrderTradeRecord& r : {order(301, 1, '1'), order(302, 2, '1'), order(303, 1, '0')})
        ASSERT_EQ(zdb::FillNew(IdvRec::ORDER_TRADE, &r, b.task, b.dbn), zdb::kOkay);
    const auto opening = [](int size) {
        Msg m(6013, size);
        // The price takes bytes 56 to 59, so 60 is the shortest complete message and 58 cuts the
        // price in half.
        m.I32(52, 1001).I32(56, 746000000);
        return m.m;
    };

    // Too short for its value: refused, nothing changes.
    EXPECT_EQ(Run(opening(58)).flags, 0);
    EXPECT_EQ(StatusOf(1001).front(), 0);

    EXPECT_EQ(Run(opening(60)).flags, 0); // never shown nor stored in the message area
    // Only the first market's status moves to 2; the other three words and contract 1002 keep
    // their zeros.
    EXPECT_EQ(StatusOf(1001), (std::vector<int>{2, 0, 0, 0}));
    EXPECT_EQ(StatusOf(1002).front(), 0);
    const struct {
        double number;
        char type;
        // The opening price takes the sign of the order's side: 74.6 becomes -746000000 for buy
        // 301 and 746000000 for sell 302.
        int32_t price;
    } want[] = {{301, '0', -746000000}, {302, '0', 746000000}, {303, '0', -745000000}};
    for (const auto& w : want) {
        OrderTradeRecord r{};
        const OrderTradeIndexB key = CurrentOrderKey(w.number);
        ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &r, kMarket), 0);
        EXPECT_EQ(r.cOrderType, w.type) << w.number;
        EXPECT_EQ(r.lPrice, w.price) << w.number;
    }
}

// The end of the pre-open clears pictures left from before, and a repeat must not wipe those
// gathered since. The three runs share one formatter and one session, so the order of the steps
// matters.
TEST_F(StatusListTest, ThePreOpensEndEmptiesTheStoredMarketPicturesOnce) {
    const DbTaskBlock& b = Block(-1);
    const auto storePicture = [&](int32_t token) {
        MktInfoRecord r{};
        r.token = token;
        r.bookType = 1;
        ASSERT_EQ(zdb::FillNew(ComRec::MKT_INFO, &r, b.task, b.dbn), zdb::kOkay);
    };
    storePicture(1001);
    // Replayed by the download: nothing goes.
    Session().m_bMessageAreaReady = 0;
    Run(Status(6571, "  ", 1));
    EXPECT_EQ(CommonCount(ComRec::MKT_INFO), 1);

    // The replayed message must not count as the one clearing: the first message after the area is
    // ready still empties the table.
    Session().m_bMessageAreaReady = 1;
    Run(Status(6571, "  ", 1));
    EXPECT_EQ(CommonCount(ComRec::MKT_INFO), 0);
    // Today's pictures stay through a second end of the pre-open.
    storePicture(1002);
    Run(Status(6571, "  ", 1));
    EXPECT_EQ(CommonCount(ComRec::MKT_INFO), 1);
}
