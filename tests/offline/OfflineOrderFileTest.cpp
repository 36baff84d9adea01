// The offline order file engine: reading lines, loading and saving files, line and entry
// translations, the send-time checks and the result file's slots.

#include "offline/OfflineCodes.h"
#include "platform/fault/FaultInjection.h"
#include "tests/offline/OfflineFixture.h"
#include "tests/offline/SpdLineText.h"

namespace {

// Each short input goes through ReadOrderLine and one column is compared, while the size and two
// separators are checked for each case, so a short or overlong field can't shift the fixed layout
// that the other tests index by offset.
TEST_F(OfflineFileTest, ReaderPadsColumnsAndReadsOnlyWhatALineReaches) {
    const QByteArray good = LineText().Line();
    ASSERT_EQ(good.size(), kLineBytes);
    EXPECT_TRUE(good.endsWith("\r\n"));
    struct Case {
        const char* text;
        Column column;
        // Compared without trimming, so it must carry the padding up to the column's full width:
        // 10 characters for the symbol, 9 for the quantity.
        const char* expected;
    };
    const Case cases[] = {
        // hand-written short columns are padded to their widths
        {"1,O,U,1,0,1,FUTCUR,USDINR,28JAN2026,,,1,,,,80,,5,,,1,,R,0,", col::kSymbol, "USDINR    "},
        {"1,O,U,1,0,1,FUTCUR,USDINR,28JAN2026,,,1,,,,80,,5,,,1,,R,0,", col::kQuantity, "5        "},
        // a long text is cut to its column
        {"1,O,U,1,0,1,FUTCURXX,USDINR,", col::kInstrument, "FUTCUR"},
        // a blank first character is the line kind "1"
        {" ,O,U", col::kKind, "1            "},
        {",O,U", col::kKind, "1            "},
        // a flag without the comma after it is not read
        {"1,O,U,1,0,1,FUTCUR,USDINR,28JAN2026,,,1,,,,80,,5,,,1,,R,0", col::kOrderTypeFlag, "  "},
        {"1,O,U,1,0,1,FUTCUR,USDINR,28JAN2026,,,1,,,,80,,5,,,1,,R,0", col::kRemarks,
         "R                       "},
        // a line that ends early leaves the rest blank
        {"1,O", col::kCoverUncover, " "},
        {"", col::kKind, "1            "},
        // order number and status are never read
        {"1,O,U,1,0,1,FUTCUR,USDINR,28JAN2026,,,1,,,,80,,5,,,1,,R,0,123,ERR #5", col::kStatus,
         "            "},
        {"1,O,U,1,0,1,FUTCUR,USDINR,28JAN2026,,,1,,,,80,,5,,,1,,R,0,123,ERR #5", col::kOrderNumber,
         "                "},
    };
    for (const Case& c : cases) {
        const QByteArray line = ReadOrderLine(c.text);
        ASSERT_EQ(line.size(), kLineBytes) << c.text;
        EXPECT_EQ(ColumnText(line, c.column), QByteArrayView(c.expected)) << c.text;
        EXPECT_EQ(line[13], ',') << c.text;
        // Columns up to the flag take 202 characters with their commas and the order number takes
        // the next 16, so offset 218 is the comma before the status. It must be there even when
        // the input stopped after two fields.
        EXPECT_EQ(line[218], ',') << c.text;
    }
}

// A remark holding a comma stays in its column when a saved file is loaded again, and the
// columns after it keep their own texts; the spread layout reads the same way.
TEST_F(OfflineFileTest, ARemarkHoldingACommaLoadsBackInItsColumn) {
    // The flag is set to 1, not the default 0, so that a reader splitting the remark at its comma
    // would be caught: the rest of the remark would land in the flag column and orderType would
    // not come back as 1.
    OrderEntryRecord e = COfflnOrderFile::LineToEntry(LineText().Set("flag", "1").Line());
    SetFieldText(e.remarks, "SHAH, R 5");
    file.StoreEntry(e, -1);
    ASSERT_EQ(file.SaveFile(".\\basket.txt"), 0);
    COfflnOrderFile again;
    std::vector<OfflineOrderRow> rows;
    ASSERT_EQ(again.LoadFile(".\\basket.txt", rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].remarks, "SHAH, R 5");
    // Comparing the whole line also covers the columns the test doesn't name, such as the blank
    // order number and status.
    EXPECT_EQ(again.Line(0), file.Line(0));
    OrderEntryRecord back{};
    ASSERT_TRUE(again.GetEntry(0, &back));
    EXPECT_EQ(FieldText(back.remarks), "SHAH, R 5");
    EXPECT_EQ(back.orderType, 1);

    // The spread layout has its own reader and columns, so the comma in the remark has to be
    // checked there separately.
    const QByteArray spread = spd::ReadLine(SpdText().Set("rem", "A,B").Set("flag", "1").Text());
    EXPECT_EQ(ColumnTrimmed(spread, spd::kRemarks), "A,B");
    EXPECT_EQ(ColumnTrimmed(spread, spd::kOrderTypeFlag), "1");
}

TEST_F(OfflineFileTest, LoadTakesEitherLineEndAndALastLineWithoutOne) {
    const QByteArray a = LineText().Text();
    const QByteArray b = LineText().Set("sym", "EURINR").Set("pc", "1").Set("acct", "").Text();
    const QByteArray c = LineText().Set("qty", "7").Set("acct", "C 0 2").Text();
    // The three ends are a plain CR LF, the CR CR LF that SaveFile writes, and none. The count of
    // 3 shows that the doubled CR doesn't produce an empty line in between.
    WriteDisk("basket.txt", a + "\r\n" + b + "\r\r\n" + c);
    std::vector<OfflineOrderRow> rows;
    ASSERT_EQ(file.LoadFile(".\\basket.txt", rows), 0);
    ASSERT_EQ(file.Count(), 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].symbol, "EURINR");
    EXPECT_EQ(rows[1].account, ""); // PRO
    EXPECT_EQ(rows[2].quantity, "7");
    // Blanks inside an account are dropped on loading, so "C 0 2" becomes "C02".
    EXPECT_EQ(rows[2].account, "C02");
    EXPECT_EQ(rows[2].index, 2);
    EXPECT_EQ(rows[0].price, "80.0025");
    EXPECT_EQ(rows[0].side, 1);
    EXPECT_EQ(file.Line(0), ReadOrderLine(a));
    // the contract is looked up as a future at the expiry's close
    ASSERT_FALSE(db->keys.empty());
    EXPECT_EQ(db->keys[0].strikePrice, -1);
    EXPECT_EQ(FieldText(db->keys[0].optionType), "XX");
    EXPECT_EQ(FieldText(db->keys[0].series), "XX");
    EXPECT_NE(db->keys[0].expiryDate, 0);

    // A file that can't be opened gives 1 and leaves the lines of the previous load in the engine,
    // so the count is still 3.
    EXPECT_EQ(file.LoadFile(".\\missing.txt", rows), 1);
    EXPECT_EQ(file.Count(), 3);
}

// The fixture's database knows USDINR and EURINR, so GBPINR fails its lookup. The load is all or
// nothing: the two good lines before it are not kept, and the result is 2, distinct from the 1 of
// a missing file.
TEST_F(OfflineFileTest, AMissingContractOnLineThreeLoadsNothing) {
    const QByteArray good = LineText().Text();
    WriteDisk("basket.txt",
              good + "\r\n" + good + "\r\n" + LineText().Set("sym", "GBPINR").Text() + "\r\n");
    std::vector<OfflineOrderRow> rows;
    EXPECT_EQ(file.LoadFile(".\\basket.txt", rows), 2);
    EXPECT_EQ(file.Count(), 0);
    EXPECT_TRUE(rows.empty());
    // an empty line names no contract either
    WriteDisk("empty.txt", good + "\r\n\r\n");
    // The empty line is read as a line with a blank symbol, which fails the lookup like an unknown
    // one. Blank lines are therefore not skipped, and one is enough to refuse the file.
    EXPECT_EQ(file.LoadFile(".\\empty.txt", rows), 2);
    EXPECT_EQ(file.Count(), 0);
}

TEST_F(OfflineFileTest, MappingGoldens) {
    struct Book {
        int line;
        bool mit;
        EntryBook entry;
        EntryTrigger trigger;
    };
    // The line has one book number, 3, for both trigger orders, and the separate MIT flag tells
    // them apart. With a book outside 1 to 3 the flag has no effect: book 0 with MIT set still
    // gives no book and no trigger.
    for (const Book& b :
         {Book{1, false, EntryBook::kRegularLot, EntryTrigger::kNone},
          Book{2, false, EntryBook::kSpecialTerms, EntryTrigger::kNone},
          Book{3, false, EntryBook::kStopLoss, EntryTrigger::kStopLoss},
          Book{3, true, EntryBook::kMarketIfTouched, EntryTrigger::kMarketIfTouched},
          Book{4, false, EntryBook::kNone, EntryTrigger::kNone},
          Book{0, true, EntryBook::kNone, EntryTrigger::kNone}}) {
        EXPECT_EQ(ToEntryBook(b.line, b.mit), b.entry) << b.line;
        EXPECT_EQ(ToEntryTrigger(b.line, b.mit), b.trigger) << b.line;
    }
    // Entry books 3 and 10 both go back to line book 3, so this direction loses the difference.
    // The line's MIT column has to be written as well, or a market-if-touched order would reload
    // as a stop loss.
    const std::pair<int16_t, int> lineBook[] = {{1, 1}, {2, 2}, {3, 3}, {10, 3}, {4, 0}, {7, 0}};
    for (const auto& [entry, line] : lineBook)
        EXPECT_EQ(ToLineBook(entry), line) << entry;
    // validity: line 1-5 -> DAY, GTC, GTDAYS, GTD, IOC and back
    const std::pair<int, EntryDuration> validity[] = {
        {1, EntryDuration::kDay}, {2, EntryDuration::kGtc}, {3, EntryDuration::kGtDays},
        {4, EntryDuration::kGtd}, {5, EntryDuration::kIoc}, {6, EntryDuration::kNone},
        {0, EntryDuration::kNone}};
    for (const auto& [line, entry] : validity) {
        EXPECT_EQ(ToEntryDuration(line), entry) << line;
        // Line values 0 and 6 both become kNone, so there is no single line value to expect on the
        // way back.
        if (entry != EntryDuration::kNone) {
            EXPECT_EQ(ToLineValidity(int16_t(entry)), line);
        }
    }
    EXPECT_EQ(int(EntryDuration::kIoc), 2);
    EXPECT_EQ(int(EntryDuration::kGtDays), 5);
    // terms: line MF 1 / AON 2, entry AON 1 / MF 2
    const std::pair<int, EntryTerms> terms[] = {{1, EntryTerms::kMinimumFill},
                                                {2, EntryTerms::kAllOrNone},
                                                {0, EntryTerms::kNone},
                                                {3, EntryTerms::kNone}};
    for (const auto& [line, entry] : terms) {
        EXPECT_EQ(ToEntryTerms(line), entry) << line;
        // Line values 0 and 3 both become kNone, so the way back is checked just for the two real
        // terms.
        if (entry != EntryTerms::kNone) {
            EXPECT_EQ(ToLineTerms(int16_t(entry)), line);
        }
    }
    EXPECT_EQ(int(EntryTerms::kAllOrNone), 1);
    // pro/client: line PRO 1 / CLI 2, entry the same
    for (int v : {0, 1, 2, 3}) {
        // Although the numbers are the same on both sides, anything other than 1 or 2 must fall to
        // 0 instead of passing through: 3 gives 0.
        EXPECT_EQ(int(ToEntryProCli(v)), v == 1 || v == 2 ? v : 0);
        EXPECT_EQ(ToLineProCli(int16_t(v)), v == 1 || v == 2 ? v : 0);
    }
}

TEST_F(OfflineFileTest, LineToEntryGoldenAndStoreRoundTrip) {
    // Most values differ from the LineText defaults, so a column that is skipped or swapped shows
    // up. Book 3 with MIT 1 makes entry book 10, and validity 3 makes the "5" a number of days.
    const QByteArray line = LineText()
                                .Set("book", "3")
                                .Set("mit", "1")
                                .Set("side", "2")
                                .Set("val", "3")
                                .Set("gtd", "5")
                                .Set("terms", "1")
                                .Set("mf", "10")
                                .Set("price", "mkt")
                                .Set("trig", "80.5")
                                .Set("acct", "C 001")
                                .Set("flag", "1")
                                .Line();
    const OrderEntryRecord e = COfflnOrderFile::LineToEntry(line);
    EXPECT_EQ(e.operation, 5);
    EXPECT_EQ(FieldText(e.instrument), "FUTCUR");
    EXPECT_EQ(FieldText(e.symbol), "USDINR");
    EXPECT_EQ(FieldText(e.series), "XX");
    EXPECT_EQ(FieldText(e.strike), "-1");
    EXPECT_EQ(FieldText(e.optionType), "XX");
    EXPECT_EQ(FieldText(e.price), "MARKET");
    EXPECT_EQ(FieldText(e.account), "C001");
    // A blank disclosed quantity becomes this word in the entry. Storing must turn it back into a
    // blank column, since the expected line below doesn't change that column.
    EXPECT_EQ(FieldText(e.disclosedQuantity), "DISCLOSED");
    // The line leaves the participant blank, so the member id set by the fixture is filled in,
    // although this is a client order.
    EXPECT_EQ(FieldText(e.participant), "M1234");
    EXPECT_EQ(FieldText(e.goodTillDays), "5");
    // Days and date share one line column, and the validity decides which entry field receives it;
    // the other must stay empty.
    EXPECT_EQ(FieldText(e.goodTillDate), "");
    EXPECT_EQ(FieldText(e.remarks), "HELLO");
    EXPECT_EQ(FieldText(e.triggerPrice), "80.5");
    EXPECT_EQ(e.openClose, 'O');
    EXPECT_EQ(e.carriedFlag, 'U');
    EXPECT_EQ(e.side, 2);
    EXPECT_EQ(e.bookType, 10);
    EXPECT_EQ(e.triggerKind, 3);
    EXPECT_EQ(e.specialTerms, 2);
    EXPECT_EQ(e.accountKind, 2);
    EXPECT_EQ(e.duration, 5);
    EXPECT_EQ(e.orderType, 1);

    // storing the entry gives the same columns back (the account without its blank)
    const OfflineOrderRow row = file.StoreEntry(e, -1);
    EXPECT_EQ(row.index, 0);
    EXPECT_EQ(row.price, "MKT");
    EXPECT_EQ(row.account, "C001");
    // These five columns are the ones the round trip may change: the price is put in capitals, the
    // account loses its blank, and the strike, option type and participant show the values filled
    // in for blanks. A change in another column fails the comparison.
    QByteArray expected = line;
    SetColumn(expected, col::kPrice, "MKT");
    SetColumn(expected, col::kAccount, "C001");
    SetColumn(expected, col::kStrike, "-1");
    SetColumn(expected, col::kOptionType, "XX");
    SetColumn(expected, col::kParticipant, "M1234");
    EXPECT_EQ(file.Line(0), expected);
    OrderEntryRecord back{};
    ASSERT_TRUE(file.GetEntry(0, &back));
    EXPECT_EQ(back.duration, 5);
    EXPECT_EQ(back.specialTerms, 2);
    EXPECT_FALSE(file.GetEntry(1, &back));
    // The earlier successful call left side 2 in this record, so 0 here shows that a failed
    // GetEntry clears the caller's record instead of leaving the previous order in it.
    EXPECT_EQ(back.side, 0);
    // The returned index is 0 here too, just as for a stored first line, so a caller can't tell
    // the refusal from it; the unchanged count shows that nothing was added.
    EXPECT_EQ(file.StoreEntry(e, 4).index, 0); // no such line: nothing stored
    EXPECT_EQ(file.Count(), 1);
    EXPECT_EQ(file.DeleteRecord(1), -1);
    EXPECT_EQ(file.DeleteRecord(0), 0);
    EXPECT_EQ(file.Count(), 0);
}

TEST_F(OfflineFileTest, FieldChecks) {
    struct Case {
        const char* column;
        const char* value;
        int code;
    };
    // Each case changes one column of a line that otherwise passes, so the code belongs to that
    // column or to its clash with a default. MIT "1" fails because the default book is 1, and
    // "gtd" 3 because the default validity is a day order.
    const Case cases[] = {
        {"oc", "X", 18011},
        {"cu", "W", 18012},
        {"book", "4", 18004},
        {"book", "A", 18004},
        {"book", "", 18004},
        {"mit", "2", 18018},
        {"mit", "1", 18018},
        {"side", "3", 18005},
        {"side", "", 18005},
        {"val", "6", 18006},
        {"gtd", "3", 18006},
        {"terms", "3", 1573},
        {"terms", "X", 1573},
        {"terms", "2", 0},
        {"mf", "0", 1581},
        {"mf", "a", 1581},
        {"price", "", 1593},
        {"price", "8.", 1615},
        {"price", "8.0.1", 1615},
        {"price", "MkT", 0},
        {"trig", "x", 18008},
        {"qty", "", 1566},
        {"qty", "0", 1616},
        {"qty", "1a", 1616},
        {"dq", "0", 18007},
        {"acct", "", 18009},
        {"pc", "3", 18009},
        {"flag", "", 18020},
        {"flag", "2", 18020},
        {"flag", "1", 0},
        {"price", "9999999.99", 0},
        {"price", "10000000", 1615},
        // the limit compares the exact value, not its integer part
        {"price", "9999999.999", 1615},
    };
    for (const Case& c : cases) {
        // The line is a modifiable copy because the check may rewrite its price and trigger
        // columns in place.
        QByteArray line = LineText().Set(c.column, c.value).Line();
        EXPECT_EQ(COfflnOrderFile::CheckRecordFields(line), c.code) << c.column << "=" << c.value;
    }
    QByteArray pro = LineText().Set("pc", "1").Line();
    // The default account C001 is still in the line. An account on a PRO order gives the same code
    // as a client order without one.
    EXPECT_EQ(COfflnOrderFile::CheckRecordFields(pro), 18009); // PRO with an account
    QByteArray mit = LineText().Set("book", "3").Set("mit", "1").Line();
    EXPECT_EQ(COfflnOrderFile::CheckRecordFields(mit), 0);
}

TEST_F(OfflineFileTest, ChecksKeepRemarksAndCutExcessDecimals) {
    // Excess decimals are cut, not rounded: 1.99999 must become 1.9999, where rounding would give
    // 2.0000.
    QByteArray line = LineText().Set("price", "80.123456").Set("trig", "1.99999").Line();
    // Copied before the check, because a view into the line would be compared with itself after
    // the check has edited it.
    const QByteArray remarks = ColumnText(line, col::kRemarks).toByteArray();
    EXPECT_EQ(COfflnOrderFile::CheckRecordFields(line), 0);
    EXPECT_EQ(ColumnText(line, col::kPrice), "80.1234      ");
    EXPECT_EQ(ColumnText(line, col::kTrigger), "1.9999       ");
    EXPECT_EQ(ColumnText(line, col::kRemarks), remarks); // sent as written
}

TEST_F(OfflineFileTest, EntryChecks) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> set;
        int code;
    };
    // The fixture's clock stands at 15 January 2026 and the default expiry is 28 January.
    // Good-till-days counts today as day one: 14 days end on the 28th and pass, 15 end on the 29th
    // and give 1687, and 1 ends today and gives 1570, like that date written out. Triggers are
    // compared with the default price of 80.0025; at MKT there is no limit to compare, so 81
    // passes.
    const Case cases[] = {
        {{}, 0},
        {{{"inst", "FUTXXX"}}, 1651},
        {{{"opt", "CE"}}, 1651},
        {{{"val", "4"}, {"gtd", "2026JAN20"}}, 1757},
        {{{"val", "4"}, {"gtd", "00JAN2026"}}, 1668},
        {{{"val", "4"}, {"gtd", "20jan2026"}}, 1669},
        {{{"val", "4"}, {"gtd", "15JAN2026"}}, 1570},
        {{{"val", "4"}, {"gtd", "20JAN2026"}}, 0},
        {{{"val", "4"}, {"gtd", "20FEB2026"}}, 1687},
        {{{"val", "4"}, {"gtd", "10JAN2026"}}, 1450},
        {{{"exp", "26MAR2026"}, {"val", "4"}, {"gtd", "10FEB2026"}}, 1372},
        {{{"val", "3"}, {"gtd", "1"}}, 1570},
        {{{"val", "3"}, {"gtd", "14"}}, 0}, // its last day is the expiry
        {{{"val", "3"}, {"gtd", "15"}}, 1687},
        {{{"val", "3"}, {"gtd", "5"}}, 0},
        {{{"dq", "101"}}, 5074},
        {{{"book", "3"}, {"mit", "1"}, {"val", "5"}}, 18002},
        // stop loss: a buy's trigger above the limit, a sell's below it
        {{{"book", "3"}, {"trig", "81"}}, 538},
        {{{"book", "3"}, {"side", "2"}, {"trig", "79"}}, 539},
        {{{"book", "3"}, {"trig", "79"}}, 0},
        // market if touched: the other way round
        {{{"book", "3"}, {"mit", "1"}, {"trig", "79"}}, 539},
        {{{"book", "3"}, {"mit", "1"}, {"side", "2"}, {"trig", "81"}}, 538},
        {{{"book", "3"}, {"price", "MKT"}, {"trig", "81"}}, 0},
    };
    for (const Case& c : cases) {
        LineText text;
        for (const auto& [column, value] : c.set)
            text.Set(column, value);
        const QByteArray line = text.Line();
        // The check needs both forms of the order, the line as written and the entry translated
        // from it.
        OrderEntryRecord e = COfflnOrderFile::LineToEntry(line);
        EXPECT_EQ(COfflnOrderFile::CheckEntry(line, e), c.code) << text.Text().constData();
    }
}

TEST_F(OfflineFileTest, ResultSlotsChangeOnlyTheMarkedLines) {
    for (int i = 0; i < 6; ++i) {
        OrderEntryRecord e = COfflnOrderFile::LineToEntry(LineText().Line());
        // Quantities 10 to 15 identify the slots, so a mark written at the wrong offset or over a
        // neighbour is noticed.
        SetFieldText(e.quantity, QByteArray::number(10 + i));
        file.StoreEntry(e, -1);
    }
    // Saving also makes this the result file, which the marks below are written to, so it has to
    // come before them.
    ASSERT_EQ(file.SaveFile(".\\offlnres.txt"), 0);
    const QByteArray before = ReadDisk("offlnres.txt");
    ASSERT_EQ(before.size(), 6 * kLineSlot);
    EXPECT_EQ(before.mid(kLineChars, 3), "\r\r\n");

    // Line indexes count from zero, so this marks the third slot. The number is written without
    // decimals and padded to its 16 characters, which keeps the slot's length.
    ASSERT_TRUE(file.MarkRecordSent(2, 1234567890123.0));
    ASSERT_TRUE(file.MarkRecordError(5, 1615));
    const QByteArray after = ReadDisk("offlnres.txt");
    // The marks overwrite bytes in place. If the file grew or shrank, the slots after the mark
    // would no longer start at a multiple of kLineSlot.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < 6; ++i) {
        const QByteArray slot = after.mid(i * kLineSlot, kLineSlot);
        if (i == 2) {
            EXPECT_EQ(slot.mid(col::kOrderNumber.start, 16), "1234567890123   ");
            EXPECT_EQ(slot.mid(col::kStatus.start, 12), QByteArray(12, ' '));
        } else if (i == 5) {
            EXPECT_EQ(slot.mid(col::kStatus.start, 12), "ERR #1615   ");
        } else {
            EXPECT_EQ(slot, before.mid(i * kLineSlot, kLineSlot)) << i;
        }
        EXPECT_EQ(slot.mid(col::kQuantity.start, 2), QByteArray::number(10 + i));
    }
    // the saved file reads back as the same lines
    COfflnOrderFile again;
    std::vector<OfflineOrderRow> rows;
    ASSERT_EQ(again.LoadFile(".\\offlnres.txt", rows), 0);
    // The line end that closes the last slot must not count as a seventh, empty line, which would
    // make the load fail on its contract.
    EXPECT_EQ(again.Count(), 6);
    EXPECT_EQ(again.Line(3), file.Line(3));
}

// A save replaces the dealer's file whole: one that fails at any of its writes keeps the file as
// it was and says so, and the result file stays where it was.
TEST_F(OfflineFileTest, ASaveIsWholeOrTheFileStaysAsItWas) {
    for (int i = 0; i < 3; ++i)
        file.StoreEntry(COfflnOrderFile::LineToEntry(LineText().Line()), -1);
    // This first save supplies the bytes a successful save must produce, and a known result file
    // name that a failed one must keep.
    ASSERT_EQ(file.SaveFile(".\\whole.txt"), 0);
    const QByteArray whole = ReadDisk("whole.txt");
    ASSERT_EQ(whole.size(), 3 * kLineSlot);
    const QByteArray mine = "the dealer's own lines\r\n";
    int failed = 0;
    for (const char* point : {"file.write", "file.rename"}) {
        for (const int call : {1, 2}) {
            WriteDisk("basket.txt", mine);
            // Read anew in each pass, since a save that succeeded in an earlier pass has already
            // moved the result file to basket.txt.
            const QString resultFile = file.ResultFile();
            int result = 0;
            {
                fault::ScopedReset disarm;
                // Armed after the test has written its own file, so that the fault strikes the
                // save and not the setup.
                fault::FailOnCall(point, call, 10);
                result = file.SaveFile(".\\basket.txt");
            }
            failed += result != 0;
            // A save may make fewer calls than the number armed, in which case the fault never
            // strikes and the save succeeds. Both outcomes are accepted, but a mixture of old and
            // new content is not.
            EXPECT_EQ(ReadDisk("basket.txt"), result == 0 ? whole : mine) << point << call;
            EXPECT_EQ(file.ResultFile(),
                      result == 0 ? QStringLiteral(".\\basket.txt") : resultFile);
        }
    }
    // Guards against a loop that proves nothing: without it the test would pass even if no fault
    // ever reached the save.
    EXPECT_GE(failed, 2);
}

TEST_F(OfflineFileTest, ErrorMappingAndTexts) {
    const std::pair<int, int> map[] = {{10000, 512},   {10066, 542},   {65318, 522},
                                       {10063, 529},   {10054, 535},   {65355, 18056},
                                       {65413, 18021}, {10099, 10099}, {10077, 10077}};
    // Ids without an offline code of their own pass through unchanged, as 10099 and 10077 do.
    for (const auto& [id, code] : map)
        EXPECT_EQ(MapEntryError(id), code) << id;
    // The literal is split after \xA0 because the c of "condition" is a hex digit and would be
    // read as part of the escape. Latin-1 keeps the no-break space as that single byte.
    EXPECT_EQ(COfflnOrderFile::GetErrorText(534).toLatin1(), "AON\xA0"
                                                             "condition not valid");
    EXPECT_EQ(COfflnOrderFile::GetErrorText(18002), "Immediate OR Cancel\tentry not allowed");
    EXPECT_EQ(COfflnOrderFile::GetErrorText(18021),
              "Market Order is not allowed for BOC order type");
    EXPECT_EQ(COfflnOrderFile::GetErrorText(16695), "The Account is debarred from trading");
    // A code without a text gives an empty string, not a placeholder.
    EXPECT_EQ(COfflnOrderFile::GetErrorText(1668), "");
}

} // namespace
