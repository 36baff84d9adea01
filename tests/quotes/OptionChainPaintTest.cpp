// The options chain's painting rules: which broadcast values are written, with which change
// mark and colour pair.

#include "quotes/OptionChainPaint.h"
#include "controls/GGrid.h"
#include "platform/win/MsgTarget.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRow = 0;
// The table and the repeat test both paint the call side; the put columns never come into this
// file.
const ChainSideColumns& C = kCallColumns;

// The fixture holds a one-row grid whose four colour pairs have unlike backgrounds. A test sets
// the starting cells, calls a ChainPaint function on the row, then reads back text, mark and pair.
// The pair is read through the cell's background colour.
class OptionChainPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        GridCreateParams p;
        p.rect = QRect(0, 0, 800, 100);
        p.parent = &parent;
        p.rows = 1;
        p.columns = 19;
        grid = std::make_unique<win::Final<CGGrid>>(p);
        // Distinct backgrounds tell the pairs apart.
        for (int pair = 0; pair < 4; ++pair)
            grid->SetColorPair(0xFFFFFF, win::COLORREF(0x10 * (pair + 1)), pair);
    }
    // Works back from the cell's background to the first pair in the grid's colour table with the
    // same one, so two pairs sharing a background would be confused. Returns -1 if none matches,
    // which equals no expected pair.
    int Pair(int column) const {
        for (int pair = 0; pair < 4; ++pair)
            if (grid->GetItemPairBkColor(kRow, column) == grid->GetBkColorEntry(pair)) return pair;
        return -1;
    }
    // Starts the cell from its text, unmarked, in pair 3.
    void Start(int column, const char* text) {
        grid->SetItemText(kRow, column, text, 0);
        // Pair 3 is a sentinel: cells that a case expects to be coloured end in pair 0, 1 or 2, so
        // a 3 afterwards shows that painting left the pair alone.
        grid->SetItemColorPair(kRow, column, 3);
    }

    // Declared before the grid, so it is destroyed after it: the grid was created with a pointer
    // to this widget.
    QWidget parent;
    std::unique_ptr<CGGrid> grid;
};

// One painted cell as the test looks at it.
struct OptionChainPaintCell {
    int column;
    const char* text;
    // In the table a rise gives 2 and a fall 1, except that a rising offer price gives 1. An
    // unchanged value gives 0, and 3 is left over from Start.
    int pair;
    bool mark;
};

} // namespace

TEST_F(OptionChainPaintTest, PaintTable) {
    using namespace ChainPaint;
    struct Case {
        const char* what;
        // Must name each cell that "after" checks. The cases share one grid, so a cell not started
        // again would still carry the mark and pair of an earlier case.
        std::vector<std::pair<int, const char*>> start;
        // The lambdas capture nothing: kRow and C live at namespace scope, and the grid comes in
        // as the argument.
        std::function<void(CGGrid&)> paint;
        std::vector<OptionChainPaintCell> after;
    };
    // A moved price colours and marks its quantity too: the rising offer marks a quantity that
    // stays 10. With the price still, the quantity is judged by itself, so 10 to 12 gives pair 2.
    // In units of 1e-7, 82.25000001 and 82.250000013 are both 822500000, so the price text is not
    // rewritten. Volatility is compared as shown: 12.501 becomes 12.50 and is unchanged, while
    // 11.996 becomes 12.00, a fall from 12.50.
    const Case cases[] = {
        {"a: bid rises",
         {{C.bidPrice, "82.2500"}, {C.bidQuantity, "10"}},
         [](CGGrid& g) { BidOffer(g, kRow, C.bidPrice, C.bidQuantity, 82.5, 20, false, 4); },
         {{C.bidPrice, "82.5000", 2, true}, {C.bidQuantity, "20", 2, true}}},
        {"a: offer rises (pair 1)",
         {{C.offerPrice, "82.2500"}, {C.offerQuantity, "10"}},
         [](CGGrid& g) { BidOffer(g, kRow, C.offerPrice, C.offerQuantity, 82.5, 10, true, 4); },
         {{C.offerPrice, "82.5000", 1, true}, {C.offerQuantity, "10", 1, true}}},
        {"a: bid falls",
         {{C.bidPrice, "82.2500"}, {C.bidQuantity, "10"}},
         [](CGGrid& g) { BidOffer(g, kRow, C.bidPrice, C.bidQuantity, 82.0, 10, false, 4); },
         {{C.bidPrice, "82.0000", 1, true}, {C.bidQuantity, "10", 1, true}}},
        {"a: same unit of 1e-7, only the quantity",
         {{C.bidPrice, "82.25000001"}, {C.bidQuantity, "10"}},
         [](CGGrid& g) {
             BidOffer(g, kRow, C.bidPrice, C.bidQuantity, 82.250000013, 12, false, 4);
         },
         {{C.bidPrice, "82.25000001", 0, false}, {C.bidQuantity, "12", 2, true}}},
        {"a: price 0 with a quantity paints the quantity alone",
         {{C.bidPrice, "82.2500"}, {C.bidQuantity, "10"}},
         [](CGGrid& g) { BidOffer(g, kRow, C.bidPrice, C.bidQuantity, 0, 5, false, 4); },
         {{C.bidPrice, "82.2500", 3, false}, {C.bidQuantity, "5", 1, true}}},
        {"b: negative not painted",
         {{C.openInterest, "400"}},
         [](CGGrid& g) { Quantity(g, kRow, C.openInterest, -1); },
         {{C.openInterest, "400", 3, false}}},
        {"b: unchanged takes pair 0",
         {{C.openInterest, "400"}},
         [](CGGrid& g) { Quantity(g, kRow, C.openInterest, 400); },
         {{C.openInterest, "400", 0, false}}},
        {"c: traded quantity without mark or pair",
         {{C.tradedQuantity, "7"}},
         [](CGGrid& g) { TradedQuantity(g, kRow, C.tradedQuantity, 9); },
         {{C.tradedQuantity, "9", 3, false}}},
        {"d: last price rises with its change",
         {{C.lastPrice, "1.2000"}, {C.change, "0.0000"}},
         [](CGGrid& g) { LastPrice(g, kRow, C.lastPrice, C.change, 1.25, 0.05, 4); },
         {{C.lastPrice, "1.2500", 2, true}, {C.change, "0.0500", 2, true}}},
        {"d: a change of 0 leaves the change cell",
         {{C.lastPrice, "1.2000"}, {C.change, "0.1000"}},
         [](CGGrid& g) { LastPrice(g, kRow, C.lastPrice, C.change, 1.1, 0, 4); },
         {{C.lastPrice, "1.1000", 1, true}, {C.change, "0.1000", 3, false}}},
        {"d: no trade (-1) not painted",
         {{C.lastPrice, "1.2000"}},
         [](CGGrid& g) { LastPrice(g, kRow, C.lastPrice, C.change, -1, 0, 4); },
         {{C.lastPrice, "1.2000", 3, false}}},
        {"e: volatility compared at 2 decimals",
         {{C.volatility, "12.50"}},
         [](CGGrid& g) { Volatility(g, kRow, C.volatility, 12.501); },
         {{C.volatility, "12.50", 0, false}}},
        {"e: volatility falls",
         {{C.volatility, "12.50"}},
         [](CGGrid& g) { Volatility(g, kRow, C.volatility, 11.996); },
         {{C.volatility, "12.00", 1, true}}},
        {"e: 0 not painted",
         {{C.volatility, "12.50"}},
         [](CGGrid& g) { Volatility(g, kRow, C.volatility, 0); },
         {{C.volatility, "12.50", 3, false}}},
    };
    for (const Case& c : cases) {
        for (const auto& [column, text] : c.start)
            Start(column, text);
        c.paint(*grid);
        for (const OptionChainPaintCell& cell : c.after) {
            EXPECT_EQ(grid->GetItemText(kRow, cell.column), cell.text) << c.what;
            EXPECT_EQ(Pair(cell.column), cell.pair) << c.what;
            // The grid's answer is compared as a number, so the expected mark becomes 1 or 0.
            EXPECT_EQ(grid->HasItemHighlight(kRow, cell.column), cell.mark ? 1 : 0) << c.what;
        }
    }
}

// A broadcast repeating the price a bid or offer cell shows is no move, at every price level:
// the cell holds what the row was filled with, the broadcast brings the same units of 1e-7.
TEST_F(OptionChainPaintTest, ARepeatedPriceIsNoMoveAtAnyLevel) {
    using namespace ChainPaint;
    // Fills price and quantity, broadcasts the same values and returns true if either cell leaves
    // the plain pair or the price gets a mark. The price starts in pair 3, so a BidOffer that
    // painted nothing would also count as a move rather than pass unnoticed.
    const auto repeatMoves = [this](int32_t units, bool offer) {
        const int price = offer ? C.offerPrice : C.bidPrice;
        const int quantity = offer ? C.offerQuantity : C.bidQuantity;
        // Most such products are not exact in binary and may lie a hair off the decimal value that
        // the cell shows. The comparison has to round to whole units, or a repeat could look like
        // a move of one unit.
        const double rupees = units * 1e-7;
        grid->SetItemDouble(kRow, price, rupees, 0, 4);
        grid->SetItemLong(kRow, quantity, 10, 0);
        grid->SetItemColorPair(kRow, price, 3);
        BidOffer(*grid, kRow, price, quantity, rupees, 10, offer, 4);
        return Pair(price) != kPlainPair || Pair(quantity) != kPlainPair ||
               grid->HasItemHighlight(kRow, price) != 0;
    };
    // Levels seen painted as a fall (bid) and a rise (offer), and levels that never were.
    const struct {
        // Price in units of 1e-7: 832500000 is 83.2500, which still fits in 32 bits.
        int32_t units;
        const char* shown;
    } levels[] = {
        {11100000, "1.1100"}, {40700000, "4.0700"},   {111000, "0.0111"},
        {81400000, "8.1400"}, {832500000, "83.2500"}, {12000, "0.0012"},
    };
    for (const auto& level : levels)
        for (const bool offer : {false, true}) {
            EXPECT_FALSE(repeatMoves(level.units, offer))
                << level.shown << (offer ? " offer" : " bid");
            // The text must also survive the repeat with its four decimals.
            EXPECT_EQ(grid->GetItemText(kRow, offer ? C.offerPrice : C.bidPrice), level.shown);
        }
    // Every four-decimal premium up to 10.0000.
    std::vector<int32_t> moved;
    // A step of 1000 units is 0.0001, the last decimal shown, so the loop covers 100000 levels on
    // the bid side. Failures are collected and reported once instead of one message per level.
    for (int32_t units = 1000; units <= 100000000; units += 1000)
        if (repeatMoves(units, false)) moved.push_back(units);
    // The message is built only when the assertion fails, so front() is never called on an empty
    // list.
    ASSERT_TRUE(moved.empty()) << moved.size() << " levels, the first at " << moved.front();
}
