// Fixed-layout lines: list rows exported as aligned columns, and host message fields appended
// to a line.

#include "services/GlobalHandler.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// A list of three columns whose titles align left, right and centre.
void Fill(QStandardItemModel& model, const std::vector<std::vector<const char*>>& rows) {
    model.setColumnCount(3);
    const char* titles[] = {"Symbol", "Qty", "Side"};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    for (int c = 0; c < 3; ++c) {
        model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(titles[c]));
        model.setHeaderData(c, Qt::Horizontal, int(aligns[c]), Qt::TextAlignmentRole);
    }
    for (const auto& row : rows) {
        QList<QStandardItem*> items;
        for (const char* text : row)
            items.append(new QStandardItem(QString::fromLatin1(text)));
        model.appendRow(items);
    }
}

} // namespace

TEST(ExportListRows, ColumnsAlignedByTheirTitles) {
    CGlobalHandler h;
    QStandardItemModel list;
    Fill(list, {{"USDINR", "5", "BUY"}, {"EUR", "12345678", "S"}});
    QStringList out{QStringLiteral("kept")};
    CGlobalHandler::ListExportRequest r;
    r.list = &list;
    r.out = &out;
    r.lastRow = 99; // beyond the list: cut to its last row
    r.lastColumn = 9;
    r.header = true;
    r.separator = QStringLiteral("|");
    r.useFormat = true;
    ASSERT_EQ(h.ExportListRows(r), 1);
    // Each column is as wide as its widest text, title included: 6, 8 and 4. Titles are centred
    // whatever their alignment, and an odd blank goes to the right: Qty leaves 5 of 8, split 2 and
    // 3.
    EXPECT_EQ(out, (QStringList{"kept", "Symbol|  Qty   |Side", "USDINR|       5|BUY ",
                                "EUR   |12345678| S  "}));

    // Without the format every column is centred; without the header titles do not widen.
    r.header = false;
    r.useFormat = false;
    r.clear = true;
    r.firstRow = 1;
    r.firstColumn = 1;
    ASSERT_EQ(h.ExportListRows(r), 1);
    // Only the second row is exported, yet the last column is 3 wide: BUY in the first row still
    // counts, while the four letters of Side no longer do.
    EXPECT_EQ(out, (QStringList{"12345678| S "}));

    EXPECT_EQ(h.MaxColumnTextWidth(&list, 0), 6);
    r.firstRow = -1;
    // A negative first row is refused before the list is touched, even though clear is still set.
    EXPECT_EQ(h.ExportListRows(r), 0);
    EXPECT_EQ(out.size(), 1); // nothing added, nothing cleared
}

TEST(MessageFieldTexts, WireFieldsAppended) {
    CGlobalHandler h;
    QByteArray line = "L:";
    const unsigned char shortField[] = {0xFF, 0xFE};
    h.AppendWireShort(shortField, line);
    const unsigned char longField[] = {0x00, 0x01, 0xE2, 0x40};
    h.AppendWireLong(longField, line);
    const unsigned char doubleField[] = {0x40, 0x59, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}; // 100.0
    h.AppendWireDouble(doubleField, line);
    // Each value is followed by two blanks: 0xFFFE is -2, 0x0001E240 is 123456, and the double
    // shows no decimals.
    EXPECT_EQ(line, QByteArray("L:-2  123456  100  "));

    struct Case {
        unsigned char field[4];
        bool noBlank;
        const char* appended;
    } cases[] = {
        {{0x00, 0x01, 0xE2, 0x40}, false, " 123456"}, // three leading blanks: at most 7
        {{0x00, 0x00, 0x00, 0x05}, true, "5"},
        {{0x3B, 0x9A, 0xCA, 0x00}, false, " ***"}, // too wide for the quantity text
        {{0xFF, 0xFF, 0xFF, 0xFB}, false, " -5"},
        {{0xF8, 0xA4, 0x32, 0xEB}, false, " -123456789"},
        {{0x80, 0x00, 0x00, 0x00}, true, "-214748364"}, // cut at ten characters
    };
    // Negative values are not replaced by stars at the same length: -123456789 has ten characters,
    // as 1000000000 (0x3B9ACA00) has, yet it is written out.
    for (const Case& c : cases) {
        QByteArray text;
        h.AppendWireQuantity(c.field, text, c.noBlank);
        EXPECT_EQ(text, QByteArray(c.appended)) << c.appended;
    }
}

TEST(MessageFieldTexts, TrailingBlanksAndInstrumentSymbol) {
    CGlobalHandler h;
    QByteArray a = "ABC   ", b = "ABC", c = "";
    // The number is how many blanks the text ends with, not how many are added: three become one,
    // and none becomes one.
    h.SetTrailingBlanks(a, 1);
    h.SetTrailingBlanks(b, 1);
    h.SetTrailingBlanks(c, 1);
    EXPECT_EQ(a, QByteArray("ABC "));
    EXPECT_EQ(b, QByteArray("ABC "));
    EXPECT_EQ(c, QByteArray(" "));

    QByteArray out;
    h.FormatInstrumentSymbol("FUTCURUSDINR    ", out);
    EXPECT_EQ(out, QByteArray("FUTCUR USDINR    "));
    // The first six characters form the first part and the next ten the second, so the X is
    // dropped. The output is replaced, not appended to.
    h.FormatInstrumentSymbol("OPTCURLONGSYMBOLX", out);
    EXPECT_EQ(out, QByteArray("OPTCUR LONGSYMBOL"));
    // The text ends at the zero byte, the blanks after FUT are reduced to one, and blanks fill the
    // tail.
    const char shortOnes[16] = {'F', 'U', 'T', ' ', ' ', ' ', 'A', 'B', '\0'};
    h.FormatInstrumentSymbol(shortOnes, out);
    EXPECT_EQ(out, QByteArray("FUT AB           "));
}
