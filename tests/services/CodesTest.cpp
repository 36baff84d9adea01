/*
 * Checks the global handler's conversions between numeric codes and their names, letters and
 * texts, and its message box, beep and dialog item helpers. Each test makes its own
 * CGlobalHandler, and most walk tables of inputs and expected results. The conversions treat an
 * unknown input differently: some return 0 or -1, some give an empty text, and some leave the
 * caller's variable as it was. Out variables are therefore filled with a marker before the call,
 * so that untouched and cleared can be told apart. Tests that raise a box or a beep create a
 * CMessageBoxResponder first, since it gives the answers and records what was shown.
 */
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"

#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>

TEST(BookTypes, NamesCodesAndMarketTypes) {
    CGlobalHandler h;
    // Names match whole and by case: "regular lot" and "Auction " with its trailing blank give 0.
    // That is also the code of "ALL", so 0 alone does not tell an unknown name. Two names share
    // code 3, so the code does not lead back to one name.
    struct {
        const char* name;
        int code;
    } names[] = {{"ALL", 0},
                 {"Regular Lot", 1},
                 {"Special Terms", 2},
                 {"Stop Loss", 3},
                 {"SL/MIT", 3},
                 {"Negotiated", 4},
                 {"Odd Lot", 5},
                 {"Retail Debt", 6},
                 {"Auction", 7},
                 {"regular lot", 0},
                 {"", 0},
                 {"Auction ", 0}};
    for (const auto& n : names)
        EXPECT_EQ(h.GetBookType(n.name), n.code) << n.name;

    // book type -> {MarketTypeOfBookType, BookTypeToMarketType}
    struct {
        // The two functions agree for book types 1 to 7 and part outside them: book type 0 gives
        // -1 from one and 1 from the other, and -1, 8 and 9 give -1 and 0.
        int book, ofBook, toMarket;
    } markets[] = {{-1, -1, 0}, {0, -1, 1}, {1, 1, 1}, {2, 1, 1},  {3, 1, 1}, {4, 1, 1},
                   {5, 2, 2},   {6, 3, 3},  {7, 4, 4}, {8, -1, 0}, {9, -1, 0}};
    for (const auto& m : markets) {
        EXPECT_EQ(h.MarketTypeOfBookType(short(m.book)), m.ofBook) << m.book;
        EXPECT_EQ(h.BookTypeToMarketType(m.book), m.toMarket) << m.book;
    }

    // book type, MIT flag -> code; "-" leaves the text as it was
    struct {
        // The flag is compared with exactly 1: book type 3 becomes "MT" for 1 but stays "SL" for
        // 2.
        int book, mit;
        const char* code;
    } codes[] = {{1, 0, "RL"}, {2, 0, "ST"}, {3, 0, "SL"}, {3, 1, "MT"}, {3, 2, "SL"}, {4, 0, "NT"},
                 {5, 0, "OL"}, {6, 0, "RD"}, {7, 0, "AU"}, {0, 0, "-"},  {8, 1, "-"}};
    for (const auto& c : codes) {
        // Set anew for each row, or a row that must leave the text alone would see the code of the
        // row before.
        QByteArray out = "-";
        h.BookTypeCode(c.book, c.mit, out);
        EXPECT_EQ(out, c.code) << c.book << "/" << c.mit;
    }
    struct {
        // Not the same table as BookTypeCode: 3 and 4 leave the text alone here, where that one
        // gives "SL" and "NT".
        int book;
        const char* text;
    } shortTexts[] = {{1, "RL"}, {2, "ST"}, {3, "-"},  {4, "-"},
                      {5, "OL"}, {6, "RD"}, {7, "AU"}, {0, "-"}};
    for (const auto& s : shortTexts) {
        QByteArray out = "-";
        h.BookTypeToShortText(s.book, out);
        EXPECT_EQ(out, s.text) << s.book;
    }
}

TEST(MarketTypes, LettersTextsAndBookTypes) {
    CGlobalHandler h;
    const char* letters[] = {"", "N", "O", "D", "A", "S", "T", "C", ""};
    for (int code = 0; code <= 8; ++code) {
        EXPECT_EQ(h.MarketTypeToText(code), letters[code]) << code;
        // The way back is tried only for 1 to 7, because 0 and 8 both give an empty text, which
        // reads as Unknown.
        if (code >= 1 && code <= 7) {
            EXPECT_EQ(h.MarketTypeFromText(letters[code]), code);
        }
    }
    EXPECT_EQ(h.MarketTypeFromText("n"), MarketType::Unknown);
    EXPECT_EQ(h.MarketTypeFromText(""), MarketType::Unknown);

    struct {
        const char* text;
        // A full word or its single letter is accepted, in capitals only. "S" is a valid letter
        // for MarketTypeFromText, yet has no book type here and gives -1.
        int book;
    } books[] = {{"ALL", 9}, {"L", 9},       {"NORMAL", 1}, {"N", 1},       {"ODDLOT", 5},
                 {"O", 5},   {"RETDEBT", 6}, {"D", 6},      {"AUCTION", 7}, {"A", 7},
                 {"AU", -1}, {"normal", -1}, {"", -1},      {"S", -1}};
    for (const auto& b : books)
        EXPECT_EQ(h.MarketTypeToBookType(b.text), b.book) << b.text;

    // A second numbering of market types, not to be mixed with the letters above: code 3 is "D"
    // there and "PVR" here. An unknown text gives 0.
    const char* listTexts[] = {"", "NOR", "DIR", "PVR", ""};
    for (int code = 0; code <= 4; ++code) {
        EXPECT_EQ(h.GetMarketTypeText(code), listTexts[code]) << code;
        if (code >= 1 && code <= 3) {
            EXPECT_EQ(h.GetMarketTypeCodeOfText(listTexts[code]), code);
        }
    }
    EXPECT_EQ(h.GetMarketTypeCodeOfText("nor"), 0);
    EXPECT_EQ(h.GetMarketTypeCodeOfText(""), 0);
}

TEST(StatusAndMonths, LettersAndExpandedNames) {
    CGlobalHandler h;
    // status, mode -> letter
    struct {
        // The mode changes the meaning of a status: 4 is "X" in mode 1 but "P" in mode 0, and 2 is
        // "O" in mode 1 but blank in mode 0. Mode 2 gives no letter even for status 1.
        int status, mode;
        const char* letter;
    } cases[] = {{1, 1, "P"}, {2, 1, "O"}, {3, 1, "S"}, {4, 1, "X"}, {5, 1, ""}, {0, 1, ""},
                 {1, 0, "P"}, {2, 0, ""},  {3, 0, "S"}, {4, 0, "P"}, {1, 2, ""}};
    for (const auto& c : cases) {
        // The old text must go even when there is no letter, unlike BookTypeCode, which keeps it.
        QByteArray out = "old";
        h.MarketStatusLetter(out, c.status, c.mode);
        EXPECT_EQ(out, c.letter) << c.status << "/" << c.mode;
    }
    EXPECT_EQ(h.IsValidMarketIndex(0), 1);
    EXPECT_EQ(h.IsValidMarketIndex(1), 1);
    EXPECT_EQ(h.IsValidMarketIndex(2), 0);
    EXPECT_EQ(h.IsValidMarketIndex(-1), 0);

    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    const char* abbrevs[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int m = 0; m < 12; ++m) {
        // The date is rewritten in place: "05JAN2010" becomes "05 January 2010".
        QByteArray date = QByteArray("05") + abbrevs[m] + "2010";
        h.ExpandMonthName(date);
        EXPECT_EQ(date, QByteArray("05 ") + months[m] + " 2010");
    }
    // An unknown month keeps its three letters, but the blanks around it are still put in.
    QByteArray odd = "31XYZ2010";
    h.ExpandMonthName(odd);
    EXPECT_EQ(odd, "31 XYZ 2010");
}

TEST(CodeTexts, LettersFlagsStatusTextsAndInstruments) {
    CGlobalHandler h;
    // Codes 1 and 2 share 'P', so the letter cannot be turned back into one code.
    const char letters[] = {'P', 'P', 'C', 'S', 'M', 'F', 'X'};
    for (int code = 1; code <= 7; ++code)
        EXPECT_EQ(h.CodeToLetter(code), letters[code - 1]);
    EXPECT_EQ(h.CodeToLetter(65), 'A');
    // 0x141 is 256 + 65; only the low byte counts, so it gives 'A' just as 65 does.
    EXPECT_EQ(h.CodeToLetter(0x141), 'A');

    QString text = "given";
    h.GetColOrderTypeText(0, text);
    EXPECT_EQ(text, "given");
    const char* col[] = {"COL", "BOC", "BOC-COL"};
    for (int code = 1; code <= 3; ++code) {
        h.GetColOrderTypeText(code, text);
        EXPECT_EQ(text, col[code - 1]);
    }
    // Code 4 clears the text, which still holds "BOC-COL" from the loop, while code 0 above left
    // it alone.
    h.GetColOrderTypeText(4, text);
    EXPECT_EQ(text, "");

    // Both ends of the range 1 to 15 are tried, then the codes just outside it, which give an
    // empty text.
    EXPECT_EQ(h.GetBulkUploadStatusText(1), "Failed to load file.");
    EXPECT_EQ(h.GetBulkUploadStatusText(8), "lines processed.");
    EXPECT_EQ(h.GetBulkUploadStatusText(15), "Filename not specified.");
    EXPECT_EQ(h.GetBulkUploadStatusText(0), "");
    EXPECT_EQ(h.GetBulkUploadStatusText(16), "");

    struct {
        const char* name;
        double multiplier;
        // 1 for a name outside INSTRA to INSTRG. The multiplier cannot stand in for this: INSTRG
        // has 10000000 like the unlisted names, yet is not real. Case matters, so "instra" counts
        // as unlisted.
        int real;
    } instruments[] = {{"INSTRA", 10, 0},       {"INSTRB", 100, 0},      {"INSTRC", 1000, 0},
                       {"INSTRD", 10000, 0},    {"INSTRE", 100000, 0},   {"INSTRF", 1000000, 0},
                       {"INSTRG", 10000000, 0}, {"INSTRX", 10000000, 1}, {"instra", 10000000, 1},
                       {"FUTCUR", 10000000, 1}};
    for (const auto& i : instruments) {
        double m = 0;
        h.GetInstrumentMultiplier(i.name, m);
        EXPECT_EQ(m, i.multiplier) << i.name;
        EXPECT_EQ(h.IsRealInstrumentName(i.name), i.real) << i.name;
    }
}

TEST(CodeTexts, InstrumentTypeSevenClearsSymbolAndExpiry) {
    CGlobalHandler h;
    char symbol[12];
    // Filled without a terminator, so the string comparison passes only if the call writes ten
    // blanks and then a zero byte.
    std::memset(symbol, 'Z', sizeof symbol);
    h.BlankSymbolForType7(kInstrumentTypeNoSymbol, symbol, sizeof symbol);
    EXPECT_STREQ(symbol, "          ");
    // With room for only four bytes all of them become blanks and no terminator fits, hence memcmp
    // instead of a string comparison.
    char shortBuf[4] = {'A', 'B', 'C', 'D'};
    h.BlankSymbolForType7(kInstrumentTypeNoSymbol, shortBuf, sizeof shortBuf);
    EXPECT_EQ(std::memcmp(shortBuf, "    ", 4), 0);
    char kept[] = "USDINR";
    h.BlankSymbolForType7(1, kept, sizeof kept);
    EXPECT_STREQ(kept, "USDINR");

    QString s = "EURINR";
    h.BlankSymbolTextForType7(6, s);
    EXPECT_EQ(s, "EURINR");
    h.BlankSymbolTextForType7(kInstrumentTypeNoSymbol, s);
    EXPECT_EQ(s, "          ");

    std::int32_t strike = 5, expiry = 9;
    h.ZeroForType7(1, strike);
    h.ClearExpiryForType7(1, expiry);
    // Type 1 changes neither number: 5 + 9 = 14.
    EXPECT_EQ(strike + expiry, 14);
    h.ZeroForType7(kInstrumentTypeNoSymbol, strike);
    h.ClearExpiryForType7(kInstrumentTypeNoSymbol, expiry);
    EXPECT_EQ(strike + expiry, 0);
}

TEST(MessageBox, ShowMessageFormatsTheStringWithOneNumber) {
    win::CMessageBoxResponder responder;
    // One answer for each of the three ShowMessage calls below; each returns the answer queued for
    // it.
    for (int i = 0; i < 3; ++i) responder.QueueAnswer(win::IDYES);
    CGlobalHandler h;
    // The number fills the conversion in the text, and the last argument is added behind the
    // result, with null adding nothing. Owner and type reach the box unchanged.
    EXPECT_EQ(h.ShowMessage(42, IDS_INVALID_TRANS_CODE, 0x30, 2301, nullptr), win::IDYES);
    EXPECT_EQ(h.ShowMessage(0, IDS_INVALID_TRANS_CODE, 0, -7, " (retry)"), win::IDYES);
    // A text without a conversion ignores the number.
    EXPECT_EQ(h.ShowMessage(0, IDS_DATE_PLACEHOLDER, 4, 99, "!"), win::IDYES);

    const auto boxes = responder.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, 42u);
    EXPECT_EQ(boxes[0].text, "Invalid Trans Code 2301 received from Host. Contact Support");
    EXPECT_EQ(boxes[0].caption, "ZOVA-CDS");
    EXPECT_EQ(boxes[0].type, 0x30u);
    EXPECT_EQ(boxes[1].text, "Invalid Trans Code -7 received from Host. Contact Support (retry)");
    EXPECT_EQ(boxes[2].text, "DDMMMYYYY!");
    EXPECT_EQ(boxes[2].type, 4u);
}

TEST(DialogItems, EnableDlgItemsTouchesOnlyTheRangeAndPassesOverMissingIds) {
    QDialog dialog;
    // 103 is left out to make a gap inside the range. The object name is what GetDlgItem finds an
    // item by, and the dialog, as parent, deletes the edits.
    for (int id : {100, 101, 102, 104, 105}) {
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(win::DialogItemName(id));
    }
    // Only for ids created above: the result is used at once, so a missing item would be a null
    // pointer.
    auto enabled = [&](int id) {
        return qobject_cast<QWidget*>(win::GetDlgItem(&dialog, id))->isEnabled();
    };
    CGlobalHandler h;
    // Both ends belong to the range, and the gap must not stop the walk: 104 behind it is disabled
    // too, while 100 and 105 stay enabled.
    h.EnableDlgItems(&dialog, 101, 104, 0); // 103 is not in the dialog
    EXPECT_TRUE(enabled(100));
    EXPECT_FALSE(enabled(101));
    EXPECT_FALSE(enabled(102));
    EXPECT_FALSE(enabled(104));
    EXPECT_TRUE(enabled(105));
    h.EnableDlgItems(&dialog, 100, 105, 1);
    for (int id : {100, 101, 102, 104, 105}) EXPECT_TRUE(enabled(id)) << id;
}

TEST(MessageBox, BeepIsTheDefaultBeep) {
    win::CMessageBoxResponder responder;
    CGlobalHandler h;
    h.Beep();
    EXPECT_EQ(responder.BeepCount(), 1);
}
