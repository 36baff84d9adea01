/*
 * Exercises the handler's small services: cutting a field out of delimited text, parsing a
 * rectangle, mapping markets to broadcast streams and back, keeping the market watch registry and
 * copying out the selected contract. Each test works on a handler of its own; the registry tests
 * get theirs from a fixture, which GoogleTest builds anew for each test, so the registry starts
 * with no watches. Within a test the calls build on each other's state, so their order matters.
 */
#include "services/GlobalHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(GetToken, FieldsEndWithTheDelimiter) {
    CGlobalHandler h;
    struct Case {
        int n;
        const char* text;
        const char* delim;
        int found;
        const char* out;
    } cases[] = {
        {0, "a,b,c,", ",", 1, "a"},
        {2, "a,b,c,", ",", 1, "c"},
        {2, "a,b,c", ",", 0, ""},  // the last field needs a delimiter after it
        {1, "a,,b,", ",", 0, ""},  // an empty field ends the walk
        {3, "a,b,c,", ",", 0, ""}, // running out of fields
        {0, "abc", ",", 0, ""},
        {1, "10||20||", "||", 1, "20"}, // a delimiter of several characters
        {0, "", ",", 0, ""},
    };
    for (const Case& c : cases) {
        // The output starts with a leftover text, so the rows with found 0, which expect an empty
        // text, show that a failed call clears it.
        QString out = QStringLiteral("stale");
        EXPECT_EQ(h.GetToken(c.n, QString::fromLatin1(c.text), out, QString::fromLatin1(c.delim)),
                  c.found)
            << c.text << " field " << c.n;
        EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.text << " field " << c.n;
    }
}

TEST(ParseRect, ReadsLeftTopRightBottom) {
    CGlobalHandler h;
    QRect r;
    EXPECT_EQ(h.ParseRect(QStringLiteral("10,20,300,400"), r), 1);
    EXPECT_EQ(r.left(), 10);
    EXPECT_EQ(r.top(), 20);
    // Right and bottom are edges, not the last pixel: 300 - 10 gives a width of 290, where QRect's
    // own corner points would count 291.
    EXPECT_EQ(r.width(), 290);
    EXPECT_EQ(r.height(), 380);

    EXPECT_EQ(h.ParseRect(QStringLiteral("10,20,10,400"), r), 0); // zero width
    EXPECT_EQ(h.ParseRect(QStringLiteral("10,20,300"), r), 0);    // missing bottom reads 0
    EXPECT_EQ(r.top(), 20);
    EXPECT_EQ(h.ParseRect(QStringLiteral("x,y"), r), 0);
    // Out-of-range numbers from a damaged store are held to a range that cannot overflow.
    EXPECT_EQ(h.ParseRect(QStringLiteral("-99999999999,0,99999999999,10"), r), 1);
}

TEST(GetBroadcastStream, MarketToStreamAndBack) {
    CGlobalHandler h;
    // No address configured: the default streams.
    EXPECT_EQ(h.GetBroadcastStream(0, 0), 4);
    EXPECT_EQ(h.GetBroadcastStream(1, 0), 6);
    // The second argument picks the direction: 0 goes from market to stream, 1 from stream to
    // market. An unknown market gives -1.
    EXPECT_EQ(h.GetBroadcastStream(2, 0), -1);
    EXPECT_EQ(h.GetBroadcastStream(-1, 0), -1);

    QString address[4];
    // The callback refers to the local array, so the texts set below count at the next call.
    // Market 0 reads channel 2 and market 1 channel 3, and the last two digits are the stream:
    // 4000123407 gives 7.
    h.m_fnChannelX25Address = [&](int channel) { return address[channel]; };
    address[2] = QStringLiteral("4000123407");
    address[3] = QStringLiteral("9");
    EXPECT_EQ(h.GetBroadcastStream(0, 0), 7);
    EXPECT_EQ(h.GetBroadcastStream(1, 0), 9);
    address[3] = QStringLiteral("12");
    EXPECT_EQ(h.GetBroadcastStream(1, 0), 12);

    // The way back goes by m_nBcastStream and not by the addresses: stream 4 still belongs to
    // market 0 although its address now gives 7.
    EXPECT_EQ(h.GetBroadcastStream(4, 1), 0);
    EXPECT_EQ(h.GetBroadcastStream(6, 1), 1);
    EXPECT_EQ(h.GetBroadcastStream(5, 1), -1);
    h.m_nBcastStream[1] = 7; // the network window stores the stream it uses
    EXPECT_EQ(h.GetBroadcastStream(7, 1), 1);
    EXPECT_EQ(h.GetBroadcastStream(6, 1), -1);
    EXPECT_EQ(h.GetBroadcastStream(4, 2), -1);
}

TEST(GetBroadcastStream, StreamsStoredOnNetworkThreadsAreSeenEverywhere) {
    // Each market's network window stores its stream on its own thread while other threads map
    // streams to markets.
    CGlobalHandler h;
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!stop) {
            const int market = h.GetBroadcastStream(8, 1);
            if (market != -1 && market != 0) ++wrong;
        }
    });
    std::vector<std::thread> networkWindows;
    for (int market = 0; market < 2; ++market) {
        networkWindows.emplace_back([&h, market] {
            // Market 0 alternates between 4 and 8 and market 1 between 6 and 7, so a lookup of 8
            // may find market 0 or nothing. The last round, 19999, is odd, which leaves 8 and 7
            // for the checks at the end.
            for (int round = 0; round < 20000; ++round)
                h.m_nBcastStream[market] = market == 0 ? (round % 2 ? 8 : 4) : 6 + round % 2;
        });
    }
    for (auto& t : networkWindows)
        t.join();
    // The reader is stopped only after the writers are done, so it can look up during all of their
    // stores.
    stop = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(h.GetBroadcastStream(8, 1), 0); // the last ones stored
    EXPECT_EQ(h.GetBroadcastStream(7, 1), 1);
}

class MarketWatchRegistryTest : public ::testing::Test {
protected:
    CGlobalHandler h;
    QString Name(int id) {
        QString name;
        return h.GetMarketWatchName(id, name) ? name : QStringLiteral("<none>");
    }
};

TEST_F(MarketWatchRegistryTest, CreatesUpToFiveAndRefusesASixth) {
    EXPECT_EQ(h.CountMarketWatches(), 0);
    EXPECT_EQ(h.FindMarketWatch(3), -1);
    for (int id = 1; id <= 5; ++id) {
        EXPECT_EQ(h.AddMarketWatch(QString(), id == 1 ? -1 : 40), id);
        EXPECT_EQ(Name(id), QStringLiteral("MW%1").arg(id));
    }
    EXPECT_EQ(h.GetMarketWatchRows(1), 0); // -1 rows creates an empty one
    EXPECT_EQ(h.GetMarketWatchRows(2), 40);
    EXPECT_EQ(h.AddMarketWatch(QString(), 10), 100);
    EXPECT_EQ(h.CountMarketWatches(), 5);
    EXPECT_EQ(h.m_MarketWatchRegistry.entries.size(), 5u);
}

TEST_F(MarketWatchRegistryTest, RemovedIdIsReusedWithItsDefaultName) {
    for (int i = 0; i < 3; ++i)
        h.AddMarketWatch(QString(), 10);
    h.RenameMarketWatch(2, QStringLiteral("Banks"));
    EXPECT_EQ(h.UpdateMarketWatch(2, -1), 1);
    // The registry holds five entries even with three watches in use; -1 rows takes one out, which
    // leaves four, and id 3 moves from index 2 to 1.
    EXPECT_EQ(h.m_MarketWatchRegistry.entries.size(), 4u);
    EXPECT_EQ(h.FindMarketWatch(3), 1); // later entries moved up
    EXPECT_EQ(h.GetMarketWatchRows(2), -1);
    // The lowest free number is given out first: 1 and 3 are taken, so 2 comes back, without the
    // name Banks.
    EXPECT_EQ(h.AddMarketWatch(QString(), 5), 2);
    EXPECT_EQ(Name(2), QStringLiteral("MW2"));
    EXPECT_EQ(h.NextMarketWatchId(), 4);

    // Filling the registry again after a removal appends the missing entry.
    EXPECT_EQ(h.AddMarketWatch(QString(), 5), 4);
    EXPECT_EQ(h.AddMarketWatch(QString(), 5), 5);
    EXPECT_EQ(h.m_MarketWatchRegistry.entries.size(), 5u);
    EXPECT_EQ(h.AddMarketWatch(QString(), 5), 100);
}

TEST_F(MarketWatchRegistryTest, ClosedOneKeepsItsNameAndReopensByName) {
    for (int i = 0; i < 3; ++i)
        h.AddMarketWatch(QString(), 10);
    // A negative id closes the watch: the entry stays in place with its id negated, and still
    // counts as one of the three.
    EXPECT_EQ(h.UpdateMarketWatch(-3, 0), 1);
    EXPECT_EQ(h.m_MarketWatchRegistry.entries[2][0], -3);
    EXPECT_EQ(Name(3), QStringLiteral("MW3"));
    EXPECT_EQ(h.CountMarketWatches(), 3);

    std::vector<std::uint32_t> open;
    EXPECT_EQ(h.GetMarketWatchIds(open), 2);
    EXPECT_EQ(open[0], 1u);
    EXPECT_EQ(open[1], 2u);
    std::vector<std::uint32_t> closed;
    EXPECT_EQ(h.GetClosedMarketWatchIds(closed, h.m_MarketWatchRegistry), 1);
    EXPECT_EQ(closed[0], 3u);

    EXPECT_EQ(h.NextMarketWatchId(), 4); // a closed one keeps its number
    // A name instead of an empty text reopens a closed watch, found without regard to case; an
    // unknown name gives -1.
    EXPECT_EQ(h.AddMarketWatch(QStringLiteral("mw3"), 0), 3);
    EXPECT_EQ(h.m_MarketWatchRegistry.entries[2][0], 3);
    EXPECT_EQ(h.AddMarketWatch(QStringLiteral("nothing"), 0), -1);
}

TEST_F(MarketWatchRegistryTest, RenameRowsAndUnknownIds) {
    h.AddMarketWatch(QString(), 10);
    h.AddMarketWatch(QString(), 10);
    EXPECT_EQ(h.RenameMarketWatch(1, QStringLiteral("MW2")), 0);
    EXPECT_EQ(h.RenameMarketWatch(1, QStringLiteral("mw2")), 1); // case counts here
    EXPECT_EQ(h.RenameMarketWatch(1, QStringLiteral("mw2")), 1); // its own name again
    EXPECT_EQ(h.RenameMarketWatch(9, QStringLiteral("x")), 0);

    // Rows above 500 are stored as 0, yet the call still succeeds.
    EXPECT_EQ(h.UpdateMarketWatch(2, 501), 1);
    EXPECT_EQ(h.GetMarketWatchRows(2), 0);
    EXPECT_EQ(h.UpdateMarketWatch(2, 500), 1);
    EXPECT_EQ(h.GetMarketWatchRows(-2), 500);
    EXPECT_EQ(h.GetMarketWatchRows(7), -1);
    EXPECT_EQ(h.UpdateMarketWatch(7, 3), 0);
    QString name = QStringLiteral("kept");
    EXPECT_EQ(h.GetMarketWatchName(7, name), 0);
    EXPECT_EQ(name, QStringLiteral("kept"));
}

TEST(SelectedContract, CopiesAllBytes) {
    CGlobalHandler h;
    // The letters repeat only after 26 bytes, so a copy that is cut short or shifted by a few
    // bytes shows up in the comparison.
    for (int i = 0; i < 64; ++i)
        h.m_SelectedContract.bytes[i] = static_cast<char>('A' + i % 26);
    ContractDescriptor out{};
    EXPECT_EQ(h.GetSelectedContract(out), 1);
    EXPECT_EQ(std::memcmp(&out, &h.m_SelectedContract, 64), 0);
}

} // namespace
