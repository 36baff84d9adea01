// The spread lines of the offline order file engine: reading, the load with its checks and
// marks, the entry record both ways, the result slots and the error texts.

#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "offline/OfflineCodes.h"
#include "offline/OfflineOrderFile.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "tests/offline/SpdLineText.h"
#include "tests/offline/SpreadRequestDB.h"
#include "tests/offline/WorkFiles.h"
#include "tests/orders/RequestFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace offline;

namespace {

// Seconds counted from 1 January 1980, not 1970: the 16829 days to 28 January 2026 make
// 1454025600, and 14:30 adds 52200.
constexpr int32_t kJan = 1454077800; // 28JAN2026 14:30

class SpreadFileDB : public SpreadRequestDB {
public:
    // The checks take -5 as debarred, which ends in code 16695, and let -2 pass. While debarred is
    // empty, a client with an account gets -2.
    int16_t FindDebarredClient(ClientKey key) override {
        return FieldText(key.accountNumber) == debarred ? -5 : -2;
    }
    QByteArray debarred; // the one debarred account
};

class SpreadFileTest : public WithWorkFiles<RequestFixture> {
protected:
    // The base fixture is set up first, and the database is replaced before the records are added.
    // P0001 with 'A' is accepted for a client order, P0002 with 'S' is refused with 543. The four
    // decimals given for USDINR are what a price difference is cut to.
    void SetUp() override {
        RequestFixture::SetUp();
        spreadDb = ReplaceDatabase<SpreadFileDB>();
        AddInstrument("FUTCUR", 201);
        db->contracts.push_back(Future("FUTCUR", "USDINR"));
        db->participants["P0001"] = 'A';
        db->participants["P0002"] = 'S';
        handlerContracts.AddContractDecimals(1500, "USDINR", 4);
        // the trader's price-difference limit file is looked for in the user folder
        gApp.InstallPathInputs();
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
    }
    // gApp outlives a single test, so the entry modes, the log drive and the path inputs are
    // cleared here. Otherwise a mode set by the client master test would reach the tests after it.
    void TearDown() override {
        gApp.m_OrderEntryModes[kMarketCD] = {};
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "");
        DataPaths::SetInputs({});
        RequestFixture::TearDown();
    }
    int Check(const SpdText& text) {
        QByteArray line = text.Line();
        COrderRequest request;
        return COfflnOrderFile::CheckSpdRecord(line, request);
    }

    SpreadFileDB* spreadDb = nullptr;
    COfflnOrderFile file;
};

// Each comma position follows from the widths before it: kind is 13 wide, so its comma stands at
// 13, and the 2 wide validity puts the next one at 16. The last comma at 249 leaves 250 to 261 for
// the status, and CR LF ends the line at 264 bytes.
TEST_F(SpreadFileTest, ReaderPlacesEveryColumn) {
    const QByteArray line = SpdText().Line();
    ASSERT_EQ(line.size(), spd::kLineBytes);
    EXPECT_TRUE(line.endsWith("\r\n"));
    for (const int comma :
         {13, 16,  19,  21,  23,  26,  33,  44,  55,  67,  70,  81,  91,  93,  95,
          98, 105, 116, 127, 139, 142, 153, 163, 177, 180, 191, 204, 229, 232, 249})
        EXPECT_EQ(line[comma], ',') << comma;
    EXPECT_EQ(ColumnText(line, spd::kLeg2.symbol), "USDINR    ");
    EXPECT_EQ(ColumnText(line, spd::kPriceDiff), "0.0100       ");
    EXPECT_EQ(ColumnText(line, spd::kOrderTypeFlag), "0 ");

    // hand-written short columns, a blank line kind, order number and status never read
    const QByteArray hand = spd::ReadLine(" ,5,1,C,V,1,FUTCUR,USDINR,28JAN2026,,,,7,O,U,2,FUTCUR,"
                                          "USDINR,25FEB2026,,,,,-0.25,1,,,R,1,99,ERR #1");
    EXPECT_EQ(ColumnText(hand, kKindColumn), "1            ");
    EXPECT_EQ(ColumnText(hand, spd::kValidity), "5 ");
    EXPECT_EQ(hand[spd::kLeg1.openClose.start], 'C');
    EXPECT_EQ(hand[spd::kLeg1.cover.start], 'V');
    EXPECT_EQ(ColumnText(hand, spd::kQuantity), "7        ");
    EXPECT_EQ(ColumnText(hand, spd::kPriceDiff), "-0.25        ");
    EXPECT_EQ(ColumnText(hand, spd::kRemarks), QByteArray("R").leftJustified(24));
    EXPECT_EQ(ColumnText(hand, spd::kOrderTypeFlag), "1 ");
    // The input carried 99 and ERR #1 here. Both columns come back as spaces, so a mark from an
    // earlier run cannot pass for a new one.
    EXPECT_EQ(ColumnText(hand, spd::kOrderNumber), QByteArray(16, ' '));
    EXPECT_EQ(ColumnText(hand, spd::kStatus), QByteArray(12, ' '));
}

TEST_F(SpreadFileTest, LoadMarksFailingLinesInFileAndRowsAndChecksAgainOnReload) {
    // Lines as another program left them: longer than the layout and ending in CR CR LF.
    const QByteArray tail = "   and some words after the status column";
    const QByteArray good = SpdText().Text() + tail;
    // This line already has an old mark, so the load must replace ERR #1 and not merely fill a
    // blank status.
    const QByteArray bothBuy = SpdText().Set("side1", "1").Set("status", "ERR #1").Text() + tail;
    const QByteArray debarred = SpdText().Set("acct", "C009").Text() + tail;
    const QByteArray pro = SpdText().Set("pc", "1").Set("acct", "").Set("part", "").Text();
    // Three kinds of line end in one file: CR CR LF twice, CR LF once, and a last line with none.
    // All four lines must load.
    WriteDisk("spdbasket.txt", good + "\r\r\n" + bothBuy + "\r\r\n" + debarred + "\r\n" + pro);
    spreadDb->debarred = "C009";

    std::vector<SpdOfflineOrderRow> rows;
    ASSERT_EQ(file.LoadSpdFile(".\\spdbasket.txt", rows), 0);
    ASSERT_EQ(file.SpdCount(), 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].status, "");
    EXPECT_EQ(rows[1].status, "ERR #16633");
    EXPECT_EQ(rows[2].status, "ERR #16695");
    EXPECT_EQ(rows[3].status, ""); // PRO: no account to debar
    EXPECT_EQ(rows[2].account, "C009");
    EXPECT_EQ(rows[3].account, "");
    EXPECT_EQ(rows[0].side, 0); // leg 1 sells, leg 2 buys
    EXPECT_EQ(rows[1].side, 0); // both legs buy: shown as BSP
    EXPECT_EQ(rows[0].symbol2, "USDINR");
    EXPECT_EQ(rows[0].expiry2, "25FEB2026");
    EXPECT_EQ(rows[0].priceDiff, "0.0100");
    EXPECT_EQ(rows[3].index, 3);
    EXPECT_EQ(ColumnTrimmed(file.SpdLine(2), spd::kStatus), "ERR #16695");

    // the file holds the lines as checked, one 265-byte slot each, and nothing after them
    QByteArray disk = ReadDisk("spdbasket.txt");
    // Four slots of 265 bytes make 1060: the long tails are gone, and the PRO line written without
    // a tail takes the same room.
    ASSERT_EQ(disk.size(), 4 * spd::kLineSlot);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(disk.mid(i * spd::kLineSlot, spd::kLineBytes - 2),
                  file.SpdLine(i).first(spd::kLineChars))
            << i;
        EXPECT_EQ(disk.mid(i * spd::kLineSlot + spd::kLineChars, 3), "\r\r\n");
    }

    // a reload checks every line again: only the lines that fail again keep a mark
    spreadDb->debarred = "";
    // A second object has no lines of its own, so what it shows can only come from the file the
    // first load wrote.
    COfflnOrderFile again;
    rows.clear();
    ASSERT_EQ(again.LoadSpdFile(".\\spdbasket.txt", rows), 0);
    EXPECT_EQ(rows[1].status, "ERR #16633");
    EXPECT_EQ(rows[2].status, "");
    disk = ReadDisk("spdbasket.txt");
    EXPECT_EQ(disk.size(), 4 * spd::kLineSlot);
    EXPECT_EQ(disk.mid(2 * spd::kLineSlot + spd::kStatus.start, 12), QByteArray(12, ' '));

    // A file that is not there gives 1 and leaves the list alone, so the four lines loaded earlier
    // remain.
    EXPECT_EQ(file.LoadSpdFile(".\\missing.txt", rows), 1);
    EXPECT_EQ(file.SpdCount(), 4);
}

// The marks of a load replace the dealer's file whole: a write that fails at any point leaves the
// file as it was, never cut between the old lines and the marked ones, and the load says so.
TEST_F(SpreadFileTest, MarksThatCannotBeWrittenLeaveTheFileAsItWas) {
    const QByteArray tail = "   and some words after the status column";
    // Both legs of the first line buy, so each load has a mark to write. The tails make this text
    // longer than three slots, which keeps the old and the marked contents apart.
    const QByteArray text = SpdText().Set("side1", "1").Text() + tail + "\r\n" + SpdText().Text() +
                            tail + "\r\n" + SpdText().Text() + "\r\n";
    std::vector<SpdOfflineOrderRow> rows;
    WriteDisk("spdbasket.txt", text);
    ASSERT_EQ(COfflnOrderFile().LoadSpdFile(".\\spdbasket.txt", rows), 0);
    const QByteArray whole = ReadDisk("spdbasket.txt");
    ASSERT_EQ(whole.size(), 3 * spd::kLineSlot);
    for (const char* point : {"file.write", "file.rename"}) {
        for (const int call : {1, 2}) {
            // The dealer's text is put back in each round before the fault is armed, so the
            // failure can hit only the load.
            WriteDisk("spdbasket.txt", text);
            COfflnOrderFile load;
            rows.clear();
            int loaded = -1;
            {
                // The fault is disarmed at the end of this block, before the file is read back.
                fault::ScopedReset disarm;
                fault::FailOnCall(point, call, 10);
                loaded = load.LoadSpdFile(".\\spdbasket.txt", rows);
            }
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[0].status, "ERR #16633");
            const QByteArray disk = ReadDisk("spdbasket.txt");
            // If the load never reaches the armed call, it finishes and the file holds the marked
            // lines. The return code is therefore judged by what is on disk: 0 for the marked
            // lines, 3 for the old text.
            EXPECT_TRUE(disk == text || disk == whole) << point << call << "\n" << disk.constData();
            // the lines are loaded all the same; marks that did not reach the file are told
            EXPECT_EQ(loaded, disk == whole ? 0 : 3) << point << call;
        }
    }
}

TEST_F(SpreadFileTest, ALegWithoutItsContractLoadsNothing) {
    for (const SpdText& bad : {SpdText().Set("sym2", "GBPINR"), SpdText().Set("strike1", "80"),
                               SpdText().Set("opt2", "CE")}) {
        // Puts a plain order in the other list first; without it a zero from Count would prove
        // nothing.
        file.StoreEntry(COfflnOrderFile::LineToEntry(ReadOrderLine("1,O,U,1,0,1,FUTCUR,")), -1);
        // The valid line comes first, yet it is not kept either: one line without its contract
        // empties the whole load.
        WriteDisk("spdbasket.txt", SpdText().Text() + "\r\n" + bad.Text() + "\r\n");
        std::vector<SpdOfflineOrderRow> rows(1);
        EXPECT_EQ(file.LoadSpdFile(".\\spdbasket.txt", rows), 2) << bad.Text().constData();
        EXPECT_EQ(file.SpdCount(), 0);
        EXPECT_EQ(file.Count(), 0); // both lists
        EXPECT_TRUE(rows.empty());
    }
}

TEST_F(SpreadFileTest, FieldChecks) {
    struct Case {
        const char* column;
        const char* value;
        int code;
    };
    // A blank and a wrong value can have different codes: no quantity gives 1566, while 0 or 1x
    // gives 1616. Side 1 is valid by itself but equals leg 2's side, hence 16633, where side 3
    // gives 18005. A filled leg price or second quantity is refused.
    const Case cases[] = {
        {"val", "", 18006},      {"val", "2", 18006},       {"val", "5", 0},
        {"val", "X", 18006},     {"book", "", 1573},        {"book", "2", 1573},
        {"flag", "", 18020},     {"flag", "A", 18020},      {"flag", "2", 18020},
        {"flag", "1", 0},        {"oc1", "X", 18011},       {"cu1", "X", 18012},
        {"side1", "3", 18005},   {"side1", "", 18005},      {"qty", "", 1566},
        {"qty", "0", 1616},      {"qty", "1x", 1616},       {"price1", "1", 1615},
        {"oc2", "", 18011},      {"cu2", "W", 18012},       {"side2", "0", 18050},
        {"qty2", "10", 18053},   {"price2", "0.01", 18052}, {"pd", "", 18051},
        {"pd", "-0.0100", 0},    {"pd", "0.-01", 18051},    {"pd", "0.01-", 18051},
        {"pd", "1.", 18051},     {"pd", "1.2.3", 18051},    {"pd", "1234567890123", 18051},
        {"side1", "1", 16633},   {"pc", "3", 18009},        {"acct", "", 18009},
        {"acct", "C-01", 18305}, {"acct", "C 01", 0},
    };
    for (const Case& c : cases) {
        // Each case gets a line of its own, since the check may rewrite it, as the cut price
        // difference below shows.
        QByteArray line = SpdText().Set(c.column, c.value).Line();
        EXPECT_EQ(COfflnOrderFile::CheckSpdRecordFields(line), c.code)
            << c.column << "=" << c.value;
    }
    QByteArray pro = SpdText().Set("pc", "1").Line();
    EXPECT_EQ(COfflnOrderFile::CheckSpdRecordFields(pro), 18009); // PRO with an account
    // decimals beyond the symbol's are cut and pass
    QByteArray cut = SpdText().Set("pd", "-0.012345").Line();
    EXPECT_EQ(COfflnOrderFile::CheckSpdRecordFields(cut), 0);
    EXPECT_EQ(ColumnText(cut, spd::kPriceDiff), "-0.0123      ");
}

TEST_F(SpreadFileTest, RequestAccountAndParticipantChecks) {
    SpdContractRecord range{};
    range.eligibility = '1';
    // Limits are held in units of 1/10000000, so a difference of -0.5000 becomes -5000000, equals
    // the lower end and passes.
    range.priceRangeLow = -5000000; // -0.5
    range.priceRangeHigh = 5000000;
    // push_back stores a copy, so the later change to range reaches the database only when the
    // list is assigned anew.
    spreadDb->spreads.push_back(range);
    struct Case {
        std::vector<std::pair<const char*, const char*>> set;
        int code;
    };
    // A PRO order has no account, so those cases clear it together with pc. P0001 is accepted for
    // a client but gives 542 for PRO, which passes with the member's own id or a blank
    // participant.
    const Case cases[] = {
        {{}, 0},
        {{{"exp2", "26DEC2025"}}, 18054}, // second leg before the first
        {{{"pd", "0.0101"}}, 528},        // off the tick
        {{{"pd", "-0.5000"}}, 0},         // the day's range includes its ends
        {{{"acct", "ACCOUNT"}}, 18305},
        {{{"acct", "m1234"}}, 532}, // the member's own id, in any case
        {{{"part", "P9999"}}, 542},
        {{{"part", "P0002"}}, 543},
        {{{"pc", "1"}, {"acct", ""}}, 542}, // PRO for another participant
        {{{"pc", "1"}, {"acct", ""}, {"part", "m1234"}}, 0},
        {{{"pc", "1"}, {"acct", ""}, {"part", ""}}, 0},
    };
    for (const Case& c : cases) {
        SpdText text;
        for (const auto& [column, value] : c.set)
            text.Set(column, value);
        EXPECT_EQ(Check(text), c.code) << text.Text().constData();
    }
    // the combination is looked up by leg 1's instrument, both symbols and both expiries
    ASSERT_FALSE(spreadDb->criteriaSeen.empty());
    const SpdContractCriteria& seen = spreadDb->criteriaSeen.front();
    EXPECT_EQ(FieldText(seen.instrument), "FUTCUR");
    EXPECT_EQ(FieldText(seen.leg2Symbol), "USDINR");
    EXPECT_EQ(seen.leg1Expiry, kJan);
    EXPECT_GT(seen.leg2Expiry, kJan);

    range.eligibility = '0';
    spreadDb->spreads = {range};
    EXPECT_EQ(Check(SpdText()), 65354); // not eligible: the request's own id
    // With no combination left in the list, it is the debarred account that decides the result.
    spreadDb->spreads.clear();
    spreadDb->debarred = "C001";
    EXPECT_EQ(Check(SpdText()), 16695);
}

// The limits are fractions, so the value must be compared with its decimals: 0.7500 is 7500000
// against a limit of 5000000 and is refused with 18056. Cut to a whole number it would be 0 and
// pass.
TEST_F(SpreadFileTest, ThePriceDifferenceRangeTakesTheExactValue) {
    SpdContractRecord range{};
    range.eligibility = '1';
    range.priceRangeLow = -5000000; // -0.5 to 0.5
    range.priceRangeHigh = 5000000;
    spreadDb->spreads.push_back(range);
    EXPECT_EQ(Check(SpdText().Set("pd", "0.7500")), 18056);
    EXPECT_EQ(Check(SpdText().Set("pd", "-0.7500")), 18056);
    EXPECT_EQ(Check(SpdText().Set("pd", "0.5000")), 0);
    // an IOC order skips the range
    EXPECT_EQ(Check(SpdText().Set("pd", "0.7500").Set("val", "5")), 0);
}

// The legs differ in open/close and both covers differ from the default U, so swapped legs or an
// unread column would show.
TEST_F(SpreadFileTest, EntryKeepsEachLegsOpenCloseAndCover) {
    const SpreadDetailsRecord e = COfflnOrderFile::SpdLineToEntry(
        SpdText().Set("oc1", "C").Set("cu1", "V").Set("oc2", "O").Set("cu2", "V").Line());
    EXPECT_EQ(e.legs[0].openClose, 'C');
    EXPECT_EQ(e.legs[0].cover, 'V');
    EXPECT_EQ(e.legs[1].openClose, 'O');
    EXPECT_EQ(e.legs[1].cover, 'V');
}

TEST_F(SpreadFileTest, EntryGoldenAndStoreRoundTrip) {
    const QByteArray line = SpdText()
                                .Set("kind", "7")
                                .Set("val", "5")
                                .Set("pc", "2")
                                .Set("acct", "C 001")
                                .Set("part", "")
                                .Set("rem", "NOTE")
                                .Set("flag", "1")
                                .Line();
    const SpreadDetailsRecord e = COfflnOrderFile::SpdLineToEntry(line);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(FieldText(e.legs[i].instrument), "FUTCUR");
        EXPECT_EQ(FieldText(e.legs[i].symbol), "USDINR");
        // The blank option type and strike of a future become XX and -1 in the record, and the
        // price difference is copied to both legs. Storing turns them back into blank columns and
        // a single price difference.
        EXPECT_EQ(FieldText(e.legs[i].optionType), "XX");
        EXPECT_EQ(e.legs[i].strike, -1);
        EXPECT_EQ(FieldText(e.legs[i].price), "0.0100");
    }
    EXPECT_EQ(e.legs[0].expiry, kJan);
    // From 28 January to 25 February is 3 + 25 = 28 days, with the same time of day on both.
    EXPECT_EQ(e.legs[1].expiry, kJan + 28 * 86400);
    EXPECT_EQ(e.legs[0].side, 2);
    EXPECT_EQ(e.legs[1].side, 1);
    EXPECT_EQ(e.legs[0].remaining, 10);
    EXPECT_EQ(e.legs[1].remaining, 0);
    // The side of the spread comes from the legs, sell then buy, and not from the 7 in the kind
    // column.
    EXPECT_EQ(e.kind, 0); // BSP
    EXPECT_EQ(e.noCheck, 0);
    EXPECT_EQ(e.allOrNone, 0);
    EXPECT_EQ(e.carriedWord, 1); // IOC
    EXPECT_EQ(e.proClient, 1);   // CLI
    EXPECT_EQ(FieldText(e.account), "C001");
    EXPECT_EQ(FieldText(e.participant), "M1234");
    EXPECT_EQ(FieldText(e.remarks), "NOTE");
    EXPECT_EQ(e.col, 1);

    // stored back: the codes in the line's numbering, the line kind kept for an existing line
    ASSERT_EQ(file.StoreSpdEntry(e, -1).index, 0);
    SpreadDetailsRecord sold = e;
    sold.kind = 1;
    sold.proClient = 0;
    sold.carriedWord = 0;
    sold.col = 0;
    SetFieldText(sold.account, "");
    const SpdOfflineOrderRow row = file.StoreSpdEntry(sold, 0);
    EXPECT_EQ(row.index, 0);
    EXPECT_EQ(row.side, 1);
    EXPECT_EQ(row.expiry1, "28JAN2026");
    EXPECT_EQ(row.expiry2, "25FEB2026");
    EXPECT_EQ(row.quantity, "10");
    EXPECT_EQ(row.priceDiff, "0.0100");
    EXPECT_EQ(row.status, "");
    const QByteArray& stored = file.SpdLine(0);
    // Built on the default line, so the columns not set here are compared too: validity and flag
    // are back at 1 and 0, and the kind is 1.
    const QByteArray expected = SpdText()
                                    .Set("side1", "1")
                                    .Set("side2", "2")
                                    .Set("pc", "1")
                                    .Set("acct", "")
                                    .Set("part", "M1234")
                                    .Set("rem", "")
                                    .Line();
    EXPECT_EQ(stored, expected);
    SpreadDetailsRecord back{};
    ASSERT_TRUE(file.GetSpdEntry(0, &back));
    EXPECT_EQ(back.kind, 1);
    // A failed read still changes the record: kind goes from 1 back to 0.
    EXPECT_FALSE(file.GetSpdEntry(1, &back));
    EXPECT_EQ(back.kind, 0);
    EXPECT_EQ(file.StoreSpdEntry(e, 3).index, 0); // no such line: nothing stored
    EXPECT_EQ(file.SpdCount(), 1);
    EXPECT_EQ(file.DeleteSpdRecord(1), -1);
    EXPECT_EQ(file.DeleteSpdRecord(0), 0);
    EXPECT_EQ(file.SpdCount(), 0);
}

// Pins the code numbers on both sides of each translation. BSP is 1 in the list but 0 in the
// entry, where 1 is SSP, so a code passed on untranslated would turn the spread round.
TEST_F(SpreadFileTest, SpreadCodeGoldens) {
    EXPECT_EQ(ToEntrySpreadSide(ListSpreadSide::kBsp), EntrySpreadSide::kBsp);
    EXPECT_EQ(ToEntrySpreadSide(ListSpreadSide::kSsp), EntrySpreadSide::kSsp);
    EXPECT_EQ(ToListSpreadSide(0), ListSpreadSide::kBsp);
    EXPECT_EQ(ToListSpreadSide(1), ListSpreadSide::kSsp);
    EXPECT_EQ(int(ListSpreadSide::kBsp), 1);
    EXPECT_EQ(int(EntrySpreadSide::kBsp), SpreadKind::kBuySpread);
    EXPECT_EQ(int(EntrySpreadSide::kSsp), SpreadKind::kSellSpread);
    // the entry's side and the row's side of the legs' sides
    struct Legs {
        int leg1, leg2;
        EntrySpreadSide entry, row;
    };
    using S = EntrySpreadSide;
    // Side 1 buys and 2 sells. The two readings part when both legs have the same side: the entry
    // takes BSP only for sell then buy, the row takes SSP only for buy then sell. Hence the load
    // test sees side 0 for two buying legs.
    for (const Legs& l : {Legs{2, 1, S::kBsp, S::kBsp}, Legs{1, 2, S::kSsp, S::kSsp},
                          Legs{1, 1, S::kSsp, S::kBsp}, Legs{2, 2, S::kSsp, S::kBsp}}) {
        EXPECT_EQ(SpreadSideOfLegs(l.leg1, l.leg2), l.entry) << l.leg1 << l.leg2;
        EXPECT_EQ(RowSpreadSideOfLegs(l.leg1, l.leg2), l.row) << l.leg1 << l.leg2;
    }
    // The arguments are the spread's side and the leg, both counted from 0: a BSP sells leg 1 and
    // buys leg 2, an SSP the reverse.
    EXPECT_EQ(LegSideOfSpread(0, 0), LineSide::kSell);
    EXPECT_EQ(LegSideOfSpread(0, 1), LineSide::kBuy);
    EXPECT_EQ(LegSideOfSpread(1, 0), LineSide::kBuy);
    EXPECT_EQ(LegSideOfSpread(1, 1), LineSide::kSell);
    // pro/client: line 1 PRO / 2 CLI, entry 0 PRO / 1 CLI
    EXPECT_EQ(ToEntrySpreadProCli(1), EntrySpreadProCli::kPro);
    EXPECT_EQ(ToEntrySpreadProCli(2), EntrySpreadProCli::kCli);
    EXPECT_EQ(ToLineSpreadProCli(0), LineProCli::kPro);
    EXPECT_EQ(ToLineSpreadProCli(1), LineProCli::kCli);
    EXPECT_EQ(int(EntrySpreadProCli::kCli), 1);
}

TEST_F(SpreadFileTest, ResultSlotsChangeOnlyTheMarkedLines) {
    for (int i = 0; i < 4; ++i) {
        SpreadDetailsRecord e = COfflnOrderFile::SpdLineToEntry(SpdText().Line());
        // Quantities 10 to 13 tell the slots apart, so a shifted line or one in the wrong slot
        // would show.
        e.legs[0].remaining = 10 + i;
        file.StoreSpdEntry(e, -1);
    }
    // Saving also sets the result file that the marks go to, so it comes before the first mark.
    ASSERT_EQ(file.SaveSpdFile(".\\spdofflnres.txt"), 0);
    EXPECT_EQ(file.ResultFile(), ".\\spdofflnres.txt");
    const QByteArray before = ReadDisk("spdofflnres.txt");
    ASSERT_EQ(before.size(), 4 * spd::kLineSlot);
    // The order number arrives as a floating-point value and must be written in full, 13 digits
    // and 3 spaces, without an exponent.
    ASSERT_TRUE(file.MarkSpdRecordSent(1, 2100000000012.0));
    ASSERT_TRUE(file.MarkSpdRecordError(3, 18051));
    EXPECT_FALSE(file.MarkSpdRecordError(4, 18051));
    const QByteArray after = ReadDisk("spdofflnres.txt");
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < 4; ++i) {
        const QByteArray slot = after.mid(i * spd::kLineSlot, spd::kLineSlot);
        if (i == 1)
            EXPECT_EQ(slot.mid(spd::kOrderNumber.start, 16), "2100000000012   ");
        else if (i == 3)
            EXPECT_EQ(slot.mid(spd::kStatus.start, 12), "ERR #18051  ");
        else
            EXPECT_EQ(slot, before.mid(i * spd::kLineSlot, spd::kLineSlot)) << i;
        EXPECT_EQ(slot.mid(spd::kQuantity.start, 2), QByteArray::number(10 + i));
    }
}

TEST_F(SpreadFileTest, ErrorTexts) {
    EXPECT_EQ(COfflnOrderFile::GetSpdErrorText(528),
              "Price difference not a multiple of tick size");
    EXPECT_EQ(COfflnOrderFile::GetSpdErrorText(1615), "Invalid 1st leg price");
    EXPECT_EQ(COfflnOrderFile::GetSpdErrorText(18053), "Invalid 2nd leg qunatity");
    EXPECT_EQ(COfflnOrderFile::GetSpdErrorText(18305), "Invalid Account No.");
    EXPECT_EQ(COfflnOrderFile::GetSpdErrorText(16695), "The Account is debarred from trading");
    EXPECT_EQ(COfflnOrderFile::GetSpdErrorText(18021),
              "Market Order is not allowed for BOC order type");
    // A code without a text of its own gives an empty string.
    EXPECT_EQ(COfflnOrderFile::GetSpdErrorText(18002), "");
}

TEST_F(SpreadFileTest, AnUnknownClientIsOfferedToTheClientMaster) {
    ClientRecord known{};
    SetFieldText(known.accountNumber, "C0010");
    spreadDb->clients.push_back(known);
    // The responder answers No if the question comes and records the box. Each call has its own
    // responder, so the boxes returned belong to that call alone.
    const auto boxes = [](const char* account, int check) {
        gApp.m_OrderEntryModes[kMarketCD].b = check;
        win::CMessageBoxResponder responder;
        responder.QueueAnswer(win::IDNO);
        COfflnOrderFile::OfferClientMasterAdd(account);
        return responder.Boxes();
    };
    const auto offered = boxes("C001  ", 1); // only "C0010" starts with it
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].text, "Account Number not present in the Client Master \n Add the Account "
                               "Number in Client Master?");
    EXPECT_TRUE(boxes("C0010", 1).empty());
    EXPECT_TRUE(boxes("C001", 0).empty());
}

} // namespace
