// The order defaults the options chain gives from its selection.

#include "quotes/OptionChainPreset.h"
#include "controls/GGrid.h"
#include "platform/win/MsgTarget.h"
#include "protocol/FieldText.h"
#include "quotes/OptionChainCursor.h"
#include "quotes/OptionChainPaint.h"
#include "quotes/OptionChainRows.h"
#include "services/MarketWatchRegistry.h"
#include "services/OrderPreset.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The fixture lays out a small chain by hand, with the call block in columns 0 to 8 and the put
// block in 10 to 18. The cursor holds the selection, and the ChainPreset functions combine it with
// the grid's texts and the series.
class OptionChainPresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        GridCreateParams p;
        p.rect = QRect(0, 0, 600, 200);
        p.parent = &parent;
        p.rows = 2;
        p.columns = 19;
        grid = std::make_unique<win::Final<CGGrid>>(p);
        grid->SetRowDataCount(4);
        cursor.Attach(grid.get(), 0, 8, 10, 18);
        // Row 0: a dashed call and a live put; row 1 has no put.
        grid->SetItemText(0, kStrikeColumn, "82.5000", 0);
        for (int column = 0; column < 9; ++column)
            grid->SetItemText(0, column, "-", 0);
        const ChainSideColumns& put = kPutColumns;
        grid->SetItemText(0, put.bidQuantity, "100", 0);
        grid->SetItemText(0, put.bidPrice, "0.7500", 0);
        grid->SetItemText(0, put.offerPrice, "0.8000", 0);
        grid->SetItemText(0, put.offerQuantity, "200", 0);
        // The token of the row's put. The call gets none, and in row 1 neither side has one.
        grid->SetRowData(0, 4002, ChainRows::kPutToken);
    }

    // Side 1 is a buy and 2 a sell. The selection comes first because FillOrderDefaults takes the
    // side and row from the cursor.
    OrderPreset Defaults(int side, int selected, int row) {
        cursor.Select(selected, row, 0);
        OrderPreset preset{};
        preset.side = int16_t(side);
        // The preset is zeroed, so its book type would read as empty anyway. Filling it with X
        // makes the later check for "" prove that the field is cleared.
        std::memset(preset.bookType, 'X', sizeof preset.bookType);
        ChainPreset::FillOrderDefaults(*grid, cursor, series, preset);
        return preset;
    }

    const ChainPreset::Series series{"OPTCUR", "USDINR", "29JAN2024"};
    QWidget parent;
    std::unique_ptr<CGGrid> grid;
    COptionChainCursor cursor;
};

// A chosen side without a live contract still gets its option type and source 25, but no quantity
// or price. With no side chosen the strike stays, while the option type is empty and the source 0.
TEST_F(OptionChainPresetTest, ContractTextsWithoutALiveSideGiveNoPrices) {
    const OrderPreset call = Defaults(1, COptionChainCursor::Calls, 0);
    EXPECT_EQ(FieldText(call.instrument), "OPTCUR");
    EXPECT_EQ(FieldText(call.symbol), "USDINR");
    EXPECT_EQ(FieldText(call.expiry), "29JAN2024");
    EXPECT_EQ(FieldText(call.strike), "82.5000");
    EXPECT_EQ(FieldText(call.optionType), "CE");
    EXPECT_EQ(FieldText(call.bookType), "");
    EXPECT_EQ(call.source, 25);
    EXPECT_EQ(FieldText(call.quantity), "");
    EXPECT_EQ(FieldText(call.price), "");

    const OrderPreset none = Defaults(1, COptionChainCursor::NoSide, 0);
    EXPECT_EQ(FieldText(none.optionType), "");
    EXPECT_EQ(FieldText(none.strike), "82.5000");
    EXPECT_EQ(none.source, 0);
}

// The put shows 100 at 0.7500 bid and 200 at 0.8000 offered. A sell takes the bid as its quantity
// and price and puts the offer in secondQuantity and multiLegText; a buy swaps the two.
TEST_F(OptionChainPresetTest, BuyTakesTheOfferAndSellTheBid) {
    const OrderPreset sell = Defaults(2, COptionChainCursor::Puts, 0);
    EXPECT_EQ(FieldText(sell.optionType), "PE");
    EXPECT_EQ(sell.source, 25);
    EXPECT_EQ(FieldText(sell.quantity), "100");
    EXPECT_EQ(FieldText(sell.price), "0.7500");
    EXPECT_EQ(FieldText(sell.secondQuantity), "200");
    EXPECT_EQ(FieldText(sell.multiLegText), "0.8000");

    const OrderPreset buy = Defaults(1, COptionChainCursor::Puts, 0);
    EXPECT_EQ(FieldText(buy.quantity), "200");
    EXPECT_EQ(FieldText(buy.price), "0.8000");
    EXPECT_EQ(FieldText(buy.secondQuantity), "100");
    EXPECT_EQ(FieldText(buy.multiLegText), "0.7500");

    // Row 1 has no put, so the source is set but the quantity stays empty.
    const OrderPreset empty = Defaults(2, COptionChainCursor::Puts, 1);
    EXPECT_EQ(empty.source, 25);
    EXPECT_EQ(FieldText(empty.quantity), "");
}

// The selected contract: whole for a live side, else only the series, "-" labels as empty.
TEST_F(OptionChainPresetTest, SelectedContract) {
    // A field of the descriptor by its byte offset and width.
    struct Text {
        int at, width;
        const char* text;
    };
    struct Case {
        int side;
        ChainPreset::Series shown;
        std::vector<Text> expected;
    };
    const ChainPreset::Series reset{"-", "-", "-"};
    // The bytes start as X, so "XX" at 31 and 61 means the live put leaves those fields alone,
    // while "" for the call means they are cleared. In the last case the "-" labels count as
    // empty, and the instrument falls back to the "OPTFUT" passed in.
    const std::vector<Case> cases = {
        {COptionChainCursor::Puts,
         series,
         {{0, 2, "N"},
          {2, 7, "OPTCUR"},
          {9, 11, "USDINR"},
          {31, 3, "XX"},
          {34, 12, "29JAN2024"},
          {46, 12, "82.5000"},
          {58, 3, "PE"},
          {61, 3, "XX"}}},
        {COptionChainCursor::Calls,
         series,
         {{0, 2, "N"},
          {2, 7, "OPTCUR"},
          {9, 11, "USDINR"},
          {31, 3, ""},
          {34, 12, "29JAN2024"},
          {46, 12, ""},
          {58, 3, ""},
          {61, 3, ""}}},
        {COptionChainCursor::NoSide,
         reset,
         {{2, 7, "OPTFUT"}, {9, 11, ""}, {34, 12, ""}, {46, 12, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        cursor.Select(c.side, 0, 0);
        ContractDescriptor d;
        std::memset(d.bytes, 'X', sizeof d.bytes);
        // Ends the three-byte fields at 31 and 61, so left untouched they read "XX" and not "XXX".
        d.bytes[33] = 0;
        d.bytes[63] = 0;
        ChainPreset::FillSelectedContract(*grid, cursor, c.shown, "OPTFUT", d);
        for (const Text& t : c.expected)
            EXPECT_EQ(FieldText(d.bytes + t.at, std::size_t(t.width)), t.text) << t.at;
    }
}

} // namespace
