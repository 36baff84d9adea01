/*
 * Checks the chart history requests and the reading of their answers against bytes written out by
 * hand. A contract is first turned into a 37-character text, which is then wrapped into a 58-byte
 * request; an intraday request needs just a token. Answers come in 1024-byte blocks, whose record
 * count is held against the room before the records are used, and which may arrive in pieces.
 */
#include "protocol/ChartHistory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ChartHistory;

namespace {

QByteArray ChartHistoryTestHex(const QByteArray& bytes) {
    return bytes.toHex();
}

} // namespace

TEST(ChartHistoryRequest, GoldensOfBothTypes) {
    // Type 7: 07 00, token 0x01020304 little-endian, 52 zero bytes.
    const QByteArray day = IntradayRequest(0x01020304);
    EXPECT_EQ(ChartHistoryTestHex(day), QByteArray("070004030201") + QByteArray(104, '0'));

    // The 37 characters are 6 of instrument, 10 of symbol filled up with blanks, 2 of month, 4 of
    // year, 11 of strike, 2 of option type and a closing 00.
    const auto text = DailyContractText("FUTCUR", "USDINR", 1, "2009", false, 0, "");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QByteArray("FUTCURUSDINR    012009000.0000000  00"));
    EXPECT_EQ(text->size(), 37);
    const auto hist = DailyRequest(*text);
    ASSERT_TRUE(hist);
    ASSERT_EQ(hist->size(), 58);
    EXPECT_EQ(ChartHistoryTestHex(hist->left(20)), QByteArray("0600") + QByteArray(36, '0'));
    EXPECT_EQ(hist->mid(20, 37), *text);
    // The text starts at byte 20 and a zero byte ends it: 20 + 37 + 1 = 58.
    EXPECT_EQ(hist->at(57), '\0');
}

TEST(ChartHistoryRequest, ContractTextsAndTheirBounds) {
    struct Case {
        const char* instrument;
        const char* symbol;
        int month;
        bool option;
        double strike;
        const char* optionType;
        const char* expected; // null: refused
    } cases[] = {
        {"OPTCUR", "EURINR  ", 12, true, 45.25, "CE", "OPTCUREURINR    122010045.2500000CE00"},
        {"OPTCUR", "EURINR", 3, true, 999.5, "PA", "OPTCUREURINR    032010999.5000000PA00"},
        // Would overflow the 38-byte field: refused, never cut or written past.
        {"OPTCURX", "EURINR", 3, false, 0, "", nullptr},
        {"OPTCUR", "EURINR", 3, true, 1000.0, "CE", nullptr},
        {"OPTCUR", "EURINR", 3, true, 999.99999999, "CE", nullptr},
        {"OPTCUR", "EURINR", 3, true, -1.0, "CE", nullptr},
        {"FUTCUR", "LONGSYMBOL1", 3, false, 0, "", nullptr},
        {"FUTCUR", "USDINR", 13, false, 0, "", nullptr},
    };
    // The strike has room for three digits, the point and seven decimals. 999.99999999 is below
    // 1000 but rounds to 1000.0000000, one character too many, so the bound must hold for the
    // rounded text. Month 13 would fit its two places and is refused for its value.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " " + c.symbol + " " + std::to_string(c.strike));
        const int year = 2010;
        const auto text = DailyContractText(c.instrument, c.symbol, c.month, QByteArray::number(year),
                                            c.option, c.strike, c.optionType);
        if (!c.expected) {
            EXPECT_FALSE(text);
            continue;
        }
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QByteArray(c.expected));
    }
    EXPECT_FALSE(DailyRequest(QByteArray(38, 'A')));
    EXPECT_TRUE(DailyRequest(QByteArray(37, 'A')));
}

namespace {

void ChartHistoryTestBlock(uint8_t (&block)[kBlockSize], uint16_t type, uint16_t count, uint8_t end) {
    std::memset(block, 0, kBlockSize);
    std::memcpy(block, &type, 2);
    std::memcpy(block + 6, &count, 2);
    block[11] = end;
}

} // namespace

TEST(ChartHistoryBlock, CountIsCheckedAgainstTheRoom) {
    uint8_t block[kBlockSize];
    struct Case {
        uint16_t type;
        uint16_t count;
        bool ok;
        int records;
    } cases[] = {
        {7, 30, true, 30}, {7, 31, false, 0}, {6, 34, true, 34}, {6, 35, false, 0},
        {6, 0xFFFF, false, 0}, {9, 500, true, 0}, // other types carry no records
    };
    // The limits fit records that begin at byte 58, which leaves 966 bytes: 30 records of 32 bytes
    // take 960 and 31 would take 992; 34 records of 28 bytes take 952 and 35 would take 980.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.count));
        ChartHistoryTestBlock(block, c.type, c.count, kEndLast);
        const auto b = ReadBlock(block);
        ASSERT_EQ(bool(b), c.ok);
        if (!b) continue;
        EXPECT_EQ(b->count, c.records);
        EXPECT_EQ(b->endFlag, kEndLast);
        if (b->count) {
            EXPECT_LE(b->records + b->count * (c.type == 7 ? 32 : 28), block + kBlockSize);
        }
    }
}

TEST(ChartHistoryBlock, ReassemblyAcrossReads) {
    uint8_t sent[kBlockSize];
    ChartHistoryTestBlock(sent, 6, 2, 0);
    // Multiplying by 7 gives 256 different values in a row, so a part copied to the wrong place
    // within that stretch shows up in the comparison below.
    for (std::size_t i = 58; i < kBlockSize; ++i) sent[i] = uint8_t(i * 7);
    const std::size_t splits[][3] = {{500, 500, 24}, {1024, 0, 0}, {1, 1022, 1}};
    for (const auto& split : splits) {
        BlockAssembler a;
        std::size_t at = 0;
        bool whole = false;
        for (std::size_t part : split) {
            if (!part) continue;
            ASSERT_FALSE(whole) << "whole before the last part";
            ASSERT_LE(part, a.Want());
            std::memcpy(a.WritePos(), sent + at, part);
            at += part;
            whole = a.Wrote(part);
            // For the split 500, 500, 24 the missing count goes 524, 24, 0.
            EXPECT_EQ(a.Missing(), whole ? 0u : kBlockSize - at);
        }
        ASSERT_TRUE(whole);
        EXPECT_EQ(std::memcmp(a.Bytes(), sent, kBlockSize), 0);
        EXPECT_EQ(a.Missing(), 0u);
    }
}
