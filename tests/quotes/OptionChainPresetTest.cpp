// The order defaults the options chain gives from its selection.

#include "quotes/OptionChainPreset.h"
#include "controls/GGrid.h"
#include "platform/win/MsgTarget.h"
#include "protocol/FieldText.h"
#include "quotes/OptionChainCursor.h"
#include "quotes/OptionChainPaint.h"
#include "quotes/OptionChainRows.h"
#include "services/OrderPreset.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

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
        grid->SetRowData(0, 4002, ChainRows::kPutToken);
    }

    OrderPreset Defaults(int side, int selected, int row) {
        cursor.Select(selected, row, 0);
        OrderPreset preset{};
        preset.side = int16_t(side);
        std::memset(preset.bookType, 'X', sizeof preset.bookType);
        ChainPreset::FillOrderDefaults(*grid, cursor, series, preset);
        return preset;
    }

    const ChainPreset::Series series{"OPTCUR", "USDINR", "29JAN2024"};
    QWidget parent;
    std::unique_ptr<CGGrid> grid;
    COptionChainCursor cursor;
};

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

    const OrderPreset empty = Defaults(2, COptionChainCursor::Puts, 1);
    EXPECT_EQ(empty.source, 25);
    EXPECT_EQ(FieldText(empty.quantity), "");
}

} // namespace
