// Comma-separated lines: fields quoted only where they must be, read back whole, and lines
// written without quotes read as they always were.

#include "services/CsvText.h"

#include <gtest/gtest.h>

namespace {

using Fields = QList<QByteArray>;

TEST(CsvTextTest, FieldsHoldingCommasQuotesOrLineEndsComeBackWhole) {
    struct Case {
        Fields fields;
        const char* line;
    };
    const Case cases[] = {
        {{"USDINR", "", "83.1250"}, "USDINR,,83.1250"},
        {{"SHAH, R", "X"}, "\"SHAH, R\",X"},
        {{"say \"hi\"", "\""}, "\"say \"\"hi\"\"\",\"\"\"\""},
        {{"two\nlines", "cr\r"}, "\"two\nlines\",\"cr\r\""},
        {{" blank ", ""}, " blank ,"},
    };
    for (const Case& c : cases) {
        const QByteArray line = CsvText::Line(c.fields);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(CsvText::Split(line), c.fields) << c.line;
        QStringList texts;
        for (const QByteArray& field : c.fields)
            texts << QString::fromLatin1(field);
        EXPECT_EQ(CsvText::Line(texts), QString::fromLatin1(c.line));
        EXPECT_FALSE(CsvText::Unclosed(line)) << c.line;
    }
}

TEST(CsvTextTest, LinesWithoutQuotesSplitAtEveryComma) {
    for (const char* line : {"", ",", "a,,b,", "O'Brien,5", "a\"b,c", "x \"y\",z"})
        EXPECT_EQ(CsvText::Split(line), QByteArray(line).split(',')) << line;
    // What follows a closing quote stays with its field; a quote that never closes runs to the
    // end of the line.
    EXPECT_EQ(CsvText::Split("\"a,b\"   ,c"), Fields({"a,b   ", "c"}));
    EXPECT_EQ(CsvText::Split("\"a,b"), Fields({"a,b"}));
}

// A spreadsheet's UTF-8 file begins with a byte order mark, which belongs to no field.
TEST(CsvTextTest, ALeadingByteOrderMarkIsReadAsNothing) {
    EXPECT_EQ(CsvText::Split("\xEF\xBB\xBFInstrument,Symbol"), Fields({"Instrument", "Symbol"}));
    EXPECT_EQ(CsvText::Split("\xEF\xBB\xBF\"a,b\",c"), Fields({"a,b", "c"}));
    EXPECT_EQ(CsvText::Split("\xEF\xBB\xBF"), Fields({""}));
    EXPECT_TRUE(CsvText::Unclosed("\xEF\xBB\xBF\"two\n"));
    EXPECT_FALSE(CsvText::Unclosed("\xEF\xBB\xBF\"two\nlines\",b"));
    // Only at the start: further on the bytes are part of their field.
    EXPECT_EQ(CsvText::Split("a,\xEF\xBB\xBF"), Fields({"a", "\xEF\xBB\xBF"}));
}

TEST(CsvTextTest, AQuotedFieldLeftOpenContinuesOnTheNextLine) {
    struct Case {
        const char* text;
        bool unclosed;
    };
    const Case cases[] = {
        {"a,\"two\n", true},  {"a,\"two\nlines\",b", false},
        {"\"\"\"", true},     {"\"\"\"\"", false},
        {"a\"b,c", false},    {"a,\"\"", false},
        {"x \"y,z\n", false}, {"\"a\"\"\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvText::Unclosed(c.text), c.unclosed) << c.text;
}

} // namespace
