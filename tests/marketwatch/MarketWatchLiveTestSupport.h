#pragma once

// What the live market-watch tests share: broadcasts built as the broadcast subscription window
// hands them on (header and the numbers it converts in local order; depth and indicator bits
// as they travel), their delivery with subscription entries and derived quotes, and a look at a
// cell's text, colour pair and change mark.

#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "comm/BcastDelivery.h"
#include "controls/GGrid.h"
#include "protocol/BlockPool.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <initializer_list>

namespace mwtest {

// A message being built.
struct Message {
    QByteArray bytes;
    Message(int16_t code, int size) : bytes(size, '\0') {
        L16(10, code);
        L16(38, int16_t(size));
    }
    void L16(int at, int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
    void L32(int at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void W16(int at, int16_t v) {
        Wire::PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + at, uint16_t(v));
    }
    void W32(int at, int32_t v) {
        Wire::PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + at, uint32_t(v));
    }
};

// One contract's market picture.
struct Picture {
    int32_t token = 0;
    int16_t marketType = 1;
    int32_t buyQty = 0;
    int32_t buyPrice = 0;
    int32_t sellQty = 0;
    int32_t sellPrice = 0;
    int32_t ltp = 0;
    int16_t indicator = 0;
    int32_t volume = 0;
    int32_t close = 0;
    int32_t high = 0;
    int32_t low = 0;
};

// 7208: a count and records of 214 bytes.
inline QByteArray OnlyMbp(std::initializer_list<Picture> pictures) {
    constexpr int kRecord = 214;
    Message m(TransCode::OnlyMbpBcast, 42 + kRecord * int(pictures.size()));
    m.L16(40, int16_t(pictures.size()));
    int at = 42;
    for (const Picture& p : pictures) {
        m.L32(at, p.token);
        m.L16(at + 4, p.marketType);
        m.L32(at + 8, p.volume);
        m.L32(at + 12, p.ltp);
        m.W32(at + 56, p.buyQty);
        m.W32(at + 60, p.buyPrice);
        m.W32(at + 116, p.sellQty);
        m.W32(at + 120, p.sellPrice);
        m.W16(at + 196, p.indicator);
        m.L32(at + 198, p.close);
        m.L32(at + 206, p.high);
        m.L32(at + 210, p.low);
        at += kRecord;
    }
    return m.bytes;
}

// 7200 of the currency derivatives: one contract from offset 40.
inline QByteArray MarketByOrder(const Picture& p) {
    Message m(TransCode::MarketByOrderBcast, 410);
    m.L32(40, p.token);
    m.L16(44, p.marketType);
    m.L32(48, p.volume);
    m.L32(52, p.ltp);
    m.W32(276, p.buyQty);
    m.W32(280, p.buyPrice);
    m.W32(326, p.sellQty);
    m.W32(330, p.sellPrice);
    m.W16(392, p.indicator);
    m.L32(394, p.close);
    m.L32(402, p.high);
    m.L32(406, p.low);
    return m.bytes;
}

// 7201 of the currency derivatives: one 86-byte record with the normal market's block and the
// open interest.
inline QByteArray RoundRobin(const Picture& p, int32_t openInterest) {
    Message m(TransCode::MarketWatchRoundRobin, 42 + 86);
    m.L16(40, 1);
    m.L32(42, p.token);
    m.W16(46, p.indicator);
    m.L32(48, p.buyQty);
    m.L32(52, p.buyPrice);
    m.L32(56, p.sellQty);
    m.L32(60, p.sellPrice);
    m.L32(64, p.ltp);
    m.L32(42 + 82, openInterest);
    return m.bytes;
}

// 7202 records {token, market type, open interest}.
inline QByteArray TickerOpenInterest(int32_t token, int16_t marketType, int32_t openInterest) {
    Message m(TransCode::TickerTrade, 42 + 26);
    m.L16(40, 1);
    m.L32(42, token);
    m.L16(46, marketType);
    m.L32(42 + 14, openInterest);
    return m.bytes;
}

inline SubscriptionEntry Entry(int32_t token, int32_t kind = 1, double percent = 0) {
    SubscriptionEntry e;
    e.token = token;
    e.marketKind = kind;
    e.percentChange = percent;
    return e;
}

// Hands a broadcast to a market watch as the subscription window posts it: a pooled copy and
// a heap delivery, both the market watch's.
inline void
Deliver(CMarketWatch* watch, const QByteArray& message,
        std::optional<std::vector<SubscriptionEntry>> entries = std::vector<SubscriptionEntry>{},
        std::optional<std::vector<DerivedQuote>> quotes = std::nullopt, int market = kMarketCD) {
    auto* delivery = new BcastDelivery;
    if (entries) delivery->entries = std::make_unique<std::vector<SubscriptionEntry>>(*entries);
    if (quotes) delivery->quotes = std::make_unique<std::vector<DerivedQuote>>(*quotes);
    delivery->market = int16_t(market);
    BlockDescriptor* block = gHandler.CopyToMessageBuffer(message.constData(), int(message.size()));
    ASSERT_NE(block, nullptr);
    watch->OnBroadcast(reinterpret_cast<win::WPARAM>(delivery),
                       reinterpret_cast<win::LPARAM>(block));
    // As the next turn of the event loop would.
    watch->ApplyPendingPictures();
}

// What a cell shows: its text, its colour pair (-1: not looked at) and its change mark.
struct Cell {
    int column;
    QString text;
    int pair = -1;
    bool mark = false;
};

inline int PairOf(const CGGrid& grid, int row, int column) {
    for (const int pair : {0, 1, 3})
        if (grid.GetItemPairBkColor(row, column) == grid.GetBkColorEntry(pair)) return pair;
    return -1;
}

inline void ExpectCells(const CMarketWatch* watch, int row, std::initializer_list<Cell> cells,
                        const char* step) {
    const CGGrid& grid = *watch->GetGrid();
    for (const Cell& c : cells) {
        EXPECT_EQ(grid.GetItemText(row, c.column), c.text) << step << ", column " << c.column;
        if (c.pair >= 0) {
            EXPECT_EQ(PairOf(grid, row, c.column), c.pair) << step << ", column " << c.column;
        }
        EXPECT_EQ(grid.HasItemHighlight(row, c.column), c.mark ? 1 : 0)
            << step << ", column " << c.column;
    }
}

// Takes every change mark off, so that a step shows only its own.
inline void ClearMarks(CMarketWatch* watch) {
    CGGrid& grid = *watch->GetGrid();
    for (int r = 0; r < int(grid.GetRowCount()); ++r)
        for (int c = 0; c < int(grid.GetColumnCount()); ++c)
            grid.SetItemHighlightTicks(r, c, 0);
}

class MarketWatchLiveTest : public MarketWatchTest {
protected:
    void SetUp() override {
        MarketWatchTest::SetUp();
        Registry({{1, 500, "MW1"}});
    }
    // A market watch with the contracts in rows 0, 1, ... and the grid's cells as the local
    // snapshot left them.
    CMarketWatch* WatchWith(std::initializer_list<int32_t> tokens) {
        CMarketWatch* watch = OpenWatch();
        if (!watch) return nullptr;
        int row = 0;
        for (const int32_t token : tokens)
            EXPECT_EQ(watch->AddContractRow(KeyOf(token), row++, 0, 1, 0, nullptr), 0);
        ClearMarks(watch);
        return watch;
    }
};

} // namespace mwtest
