// The message formatter: its code table, the line cutter and line prefix, and how records
// become the text of the message windows and stored messages.

#include "tests/messages/MessageAreaFixture.h"

#include <QSet>

#include <atomic>
#include <thread>

namespace {

using F = MessageFamily;

class FormatterTest : public MessageAreaTest {};

// The formatter with no windows and no filters: the code table and the relay's path.
class BareFormatter : public CMessageFormatter {
public:
    BareFormatter() : CMessageFormatter(nullptr) {}
};

QString Cut(const QByteArray& text, bool leadingTab = false, int* lines = nullptr) {
    MessageRecord r{};
    r.lineCount = 1;
    CMessageFormatterBase::CutIntoLines(r, 0, text, 0, leadingTab);
    if (lines) *lines = r.lineCount;
    QStringList out;
    for (int i = 0; i < r.lineCount; ++i)
        out << QString::fromLatin1(r.lines[i]);
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST_F(FormatterTest, TheCodeTableHoldsEveryCodeOnce) {
    BareFormatter f;
    const auto table = f.Table();
    ASSERT_EQ(f.EntryCount(), 113);
    QSet<int16_t> codes;
    for (const MessageCodeEntry& e : table)
        codes.insert(e.code);
    EXPECT_EQ(codes.size(), 113);
    // The shared codes come first: 65 of them, ending with the outage.
    EXPECT_EQ(table[0].code, 6531);
    EXPECT_EQ(table[64].code, 5294);
    EXPECT_EQ(table[65].code, 6522);
    const auto familyOf = [&](int16_t code) {
        for (const MessageCodeEntry& e : table)
            if (e.code == code) return int(e.family);
        return -1;
    };
    const struct {
        int16_t code;
        F family;
    } cases[] = {
        {6585, F::MarketStatus},
        {6502, F::JournalMessage},
        {6581, F::SecurityStatus},
        {9011, F::TurnoverAlert},
        {7322, F::StoreSecurityStatusList},
        {6013, F::StoreTokenUpdate},
        {2311, F::SignOnOff},
        {5717, F::BranchLimits},
        {5731, F::UserLimits},
        {5733, F::DealerLimits},
        {5772, F::DealerSpreadLimits},
        {5719, F::CollateralLimit},
        {2009, F::OrderNotice},
        {2172, F::RequestOutcome},
        {2012, F::StoreOrderIndexNotice},
        {2173, F::FreezeResult},
        {2061, F::SpreadOrderNotice},
        {5566, F::TradeChange},
        {2288, F::TradeChangeResult},
        {2222, F::TradeConfirmation},
        {2078, F::OrderConfirmation},
        {9002, F::OrderConfirmation},
        {2101, F::SpreadOrder},
        {9004, F::SpreadOrder},
        {4010, F::ExPlReply},
        {4507, F::GiveUpResult},
        {4504, F::GiveUpRequest},
        {4510, F::GiveUpTradeResult},
        {4512, F::GiveUpApproval},
        {5484, F::UnlockRequest},
        {5295, F::GeneralMessage},
        {5294, F::Outage},
        {2212, F::StopLossTriggered},
    };
    for (const auto& c : cases)
        EXPECT_EQ(familyOf(c.code), int(c.family)) << c.code;
}

TEST_F(FormatterTest, RepliesBecomePrefixedLines) {
    BareFormatter f;
    struct Case {
        int16_t code;
        int offset; // a header byte set for the machine character
        int8_t value;
        int downloading;
        const char* line;
        MessageFlags flags;
    } cases[] = {
        {2073, 37, 13, 0, "10:15:30  M/C :3  ", 3},   // last digit of byte 37
        {6511, 30, 'A', 0, "10:15:30  M/C :A  ", 3},  // a live broadcast: byte 30 as it is
        {6511, 37, -3, 1, "10:15:30  M/C :-3  ", 3},  // its replay in the download: byte 37
        {9010, 21, 25, 0, "10:15:30  M/C :5  \t", 3}, // turnover alerts: byte 21
        {6013, 37, 1, 0, "", 0},                      // updates the database only
        {7000, 37, 1, 0, "", 0},                      // not in the table: no trace at all
    };
    for (const Case& c : cases) {
        QByteArray m = Message(c.code, At(10, 15, 30), 80);
        m[76] = char(0x80); // a market-status broadcast to be shown
        m[c.offset] = char(c.value);
        f.SetDownloading(c.downloading);
        MessageRecord r{};
        MessageFlags flags = 0;
        int handled = 0;
        f.Dispatch(&handled, m, c.code, &r, &flags);
        EXPECT_EQ(Line(r, 0), QString::fromLatin1(c.line)) << c.code;
        EXPECT_EQ(flags, c.flags) << c.code;
        EXPECT_EQ(handled, c.code == 7000 ? 0 : 1) << c.code;
    }
    // A message handled before is left alone.
    MessageRecord r{};
    MessageFlags flags = 0;
    int handled = 1;
    f.Dispatch(&handled, Message(2073), 2073, &r, &flags);
    EXPECT_EQ(r.lines[0][0], '\0');
    EXPECT_EQ(flags, 0);
}

TEST_F(FormatterTest, TextsAreCutIntoLinesOfEightyCharacters) {
    const QByteArray x239(239, 'x');
    int lines = 0;
    EXPECT_EQ(Cut(x239, false, &lines),
              QString::fromLatin1(QByteArray(80, 'x') + "\t|\t\t" + QByteArray(80, 'x') +
                                  "\t|\t\t" + QByteArray(79, 'x') + "\t"));
    EXPECT_EQ(lines, 3);
    Cut(QByteArray(160, 'y'), false, &lines);
    EXPECT_EQ(lines, 2);

    struct Case {
        QByteArray text;
        bool leadingTab;
        QByteArray cut;
    } cases[] = {
        {"   \t\r\n  ", false, ""}, // nothing that prints: nothing added
        {"  MARKET OPEN.  \0\0", true, "\tMARKET OPEN.\t"},
        // A break after the last blank within 80 characters; the blanks after it are skipped.
        {QByteArray(70, 'a') + " bbbbbbbbbbbbbbbbbbbb   cc", false,
         QByteArray(70, 'a') + " \t|\t\tbbbbbbbbbbbbbbbbbbbb   cc\t"},
        // A blank at position 80 breaks before it; full stops after a break are skipped too.
        {QByteArray(80, 'a') + " ..next", false, QByteArray(80, 'a') + "\t|\t\tnext\t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cut(c.text, c.leadingTab), QString::fromLatin1(c.cut));

    // Never more than four lines, and never past a slot.
    MessageRecord r{};
    std::memset(r.lines[0], 'p', 140);
    CMessageFormatterBase::CutIntoLines(r, 0, QByteArray(500, 'z'), 0, false);
    EXPECT_EQ(r.lineCount, 4);
    EXPECT_EQ(std::strlen(r.lines[0]), size_t(MessageRecord::kLineChars));
    EXPECT_EQ(std::strlen(r.lines[3]), size_t(2 + 80 + 1));
}

TEST_F(FormatterTest, RecordsGoToTheirWindowAndFreeTextsAreStoredOnce) {
    MakeArea();
    CMessageFormatter& f = *Formatter();
    COnlineFilterDlg* second = Server()->Filter(1);
    second->Filter().Apply(kMarket, {QStringLiteral("ORD")});

    struct Case {
        const char* category;
        int window;
    } cases[] = {{"SYS", 0}, {"ORD", 1}, {"TRD", 0}, {"", 1}};
    for (const Case& c : cases) {
        MessageRecord r{};
        std::strncpy(r.category, c.category, 3);
        r.lineCount = 2;
        std::strcpy(r.lines[0], c.category);
        std::strcpy(r.lines[1], "second line");
        MessageServerRecord block{kMarket, r};
        f.ShowMessageRecord(Message(2073), block);
        EXPECT_EQ(QByteArray(f.OutputBuffer()), QByteArray(c.category) + "\nsecond line\n");
        EXPECT_EQ(Window(c.window)->Ring().Line(1), QByteArray(c.category)) << c.category;
        EXPECT_EQ(Window(c.window)->Ring().MarketOf(0), kMarket);
    }
    // Records of 3035 and 3055 reach the server but are never shown.
    const int before = Window(0)->Ring().Count();
    MessageServerRecord block{kMarket, {}};
    f.ShowMessageRecord(Message(3035), block);
    f.ShowMessageRecord(Message(3055), block);
    EXPECT_EQ(Window(0)->Ring().Count(), before);

    // Free texts: the time, a tab and the text; each stored with the newest sequence plus 1.
    MessageRecord hostMessage{};
    SetMessageSeq(hostMessage, 0x1FFFFFFFFull);
    hostMessage.stream = 1;
    hostMessage.logTime = 5;
    ASSERT_EQ(gLocalDB->AddMessageRecord(&hostMessage, kMarket), 0);
    f.ShowText("BROADCAST CONFERENCE IDLE .", 0x0101);
    f.ShowText("SECOND TEXT", 0x0101);
    const QString shown = QString::fromLatin1(Window(0)->Ring().Line(0));
    EXPECT_EQ(shown, QStringLiteral("12:34:56\tSECOND TEXT\t"));
    int32_t newest[2] = {0, 0};
    ASSERT_EQ(gLocalDB->GetLastMsgSeqByTime(newest, kMarket), 0);
    EXPECT_EQ(MessageDownload::Sequence(newest), 0x200000001ull);
    std::vector<MessageRow> rows;
    int begin = 0;
    gLocalDB->ReadLDBMessages(0, 100, rows, &begin, 0, 0, 3, kMarket, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(uint64_t(uint32_t(rows[1].seqHigh)) << 32 | uint32_t(rows[1].seqLow), 0x200000000ull);

    // Before the market's message area is ready a text is dropped.
    gApp.m_Sessions[kMarket].m_bMessageAreaReady = 0;
    f.ShowText("DROPPED", 0x0101);
    EXPECT_EQ(QString::fromLatin1(Window(0)->Ring().Line(0)), shown);
}

TEST_F(FormatterTest, TheRelaysLinesNeverTakeTheLeadingTabOfAFreeText) {
    MakeArea();
    CMessageFormatter& f = *Formatter();
    std::atomic<bool> stop{false};
    std::atomic<int> tabbed{0};
    // The relay's thread cuts exchange texts while the main thread shows free texts.
    std::thread relay([&] {
        while (!stop) {
            MessageRecord r{};
            CMessageFormatterBase::CutIntoLines(r, 0, "EXCHANGE TEXT", 0, false);
            if (r.lines[0][0] == '\t') ++tabbed;
        }
    });
    for (int i = 0; i < 100; ++i)
        f.ShowText("FREE TEXT", 0x0101);
    stop = true;
    relay.join();
    EXPECT_EQ(tabbed, 0);
}
