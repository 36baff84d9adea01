// The conversion of free comma-separated order files into order lines: each field's column,
// the codes of the fields and lines that fail, and the files written.

#include "offline/OfflineOrderFile.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "services/InstrumentIdMap.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace offline;

namespace {

class BasketConversionTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        SetFieldText(gApp.m_Sessions[kMarketCD].m_szMemberId, "M1234");
        gInstrumentIdMap().Set("FUTCUR", 201);
        gInstrumentIdMap().Set("OPTCUR", 1001);
    }
    void TearDown() override {
        gInstrumentIdMap().Set("FUTCUR", -1);
        gInstrumentIdMap().Set("OPTCUR", -1);
        gApp.m_Sessions[kMarketCD].Reset();
        Sandbox::TearDown();
    }
    QString Disk(const QString& name) const { return QDir(workFolder()).filePath(name); }
    void WriteDisk(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(Disk(name)).path());
        QFile f(Disk(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadDisk(const QString& name) const {
        QFile f(Disk(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The converted lines of an input, and the boxes the conversion raised.
    std::vector<QByteArray> Convert(const QByteArray& input, QStringList* boxes = nullptr) {
        WriteDisk("in.txt", input);
        win::CMessageBoxResponder responder;
        int count = -1;
        EXPECT_EQ(file.ConvertFile(".\\in.txt", count), 0);
        const QByteArray out = ReadDisk("in_conv.txt");
        EXPECT_EQ(out.size(), qsizetype(count) * kLineBytes);
        std::vector<QByteArray> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(out.mid(i * kLineBytes, kLineBytes));
        if (boxes)
            for (const win::MessageBoxRecord& box : responder.Boxes())
                *boxes << box.text;
        return lines;
    }

    COfflnOrderFile file;
};

TEST_F(BasketConversionTest, FieldsGoToTheirColumnsWithTheFixedValues) {
    const auto lines = Convert(" 2 , OPTCUR ,USDINR,28JAN2026,80.25,CE,1.5,10,2,P0001,C001,1\r\n");
    ASSERT_EQ(lines.size(), 1u);
    const QByteArray& line = lines[0];
    EXPECT_EQ(line, ReadOrderLine("1,O,U,1,0,2,OPTCUR,USDINR,28JAN2026,80.25,CE,1,,,,1.5,,10,,"
                                  "P0001,2,C001,,1,"));
    EXPECT_EQ(ColumnText(line, col::kStatus), QByteArray(12, ' '));
    EXPECT_TRUE(line.endsWith("\r\n"));
}

TEST_F(BasketConversionTest, CodesOfFieldsAndLines) {
    struct Case {
        const char* input;
        const char* status;
        Column column; // a column to look at
        const char* text;
    };
    const Case cases[] = {
        // a futures line needs no strike or option type; an option line does
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,0", "", col::kStrike, ""},
        {"1,OPTCUR,USDINR,28JAN2026,,CE,80,10,2,P1,C1,0", "ERR #22004", col::kOptionType, "CE"},
        {"1,OPTCUR,USDINR,28JAN2026,80,,80,10,2,P1,C1,0", "ERR #22005", col::kStrike, "80"},
        // PRO: the member's id whatever field 10 holds; an account is refused and left out
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,1,P0001,,0", "", col::kParticipant, "M1234"},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,1,,C1,0", "ERR #22010", col::kAccount, ""},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,2,,C1,0", "ERR #22024", col::kAccount, "C1"},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,,0", "ERR #22011", col::kParticipant, "P1"},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,3,P1,C1,0", "ERR #22009", col::kProCli, "3"},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,12,P1,C1,0", "ERR #22009", col::kProCli, ""},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,,P1,C1,0", "ERR #22008", col::kAccount, "C1"},
        // a field too long stays blank; the fields after it are still copied, the first code
        // alone is kept
        {"1,FUTCUR,USDINR1234X,28JAN2026,,,80,,2,P1,C1,0", "ERR #22016", col::kQuantity, ""},
        {"1,FUTCUR,USDINR1234X,28JAN2026,,,80,,2,P1,C1,0", "ERR #22016", col::kSymbol, ""},
        {"1,FUTCUR,USDINR1234X,28JAN2026,,,80,,2,P1,C1,0", "ERR #22016", col::kPrice, "80"},
        {"12,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,0", "ERR #22014", col::kSide, ""},
        {",FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,0", "ERR #22000", col::kSide, ""},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,", "ERR #22025", col::kOrderTypeFlag, ""},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,01", "ERR #22026", col::kOrderTypeFlag, ""},
        // a spreadsheet's byte order mark before the first field is no part of it
        {"\xEF\xBB\xBF"
         "1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,0",
         "", col::kSide, "1"},
        // whole lines
        {"", "ERR #22012", col::kKind, "1"},
        {" , ,,,,,,,,,, ", "ERR #22012", col::kSide, ""},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1", "ERR #22012", col::kAccount, "C1"},
        {"1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,0,", "ERR #22013", col::kOrderTypeFlag, ""},
    };
    for (const Case& c : cases) {
        const auto lines = Convert(QByteArray(c.input) + "\r\n");
        ASSERT_EQ(lines.size(), 1u) << c.input;
        EXPECT_EQ(ColumnTrimmed(lines[0], col::kStatus), QByteArrayView(c.status)) << c.input;
        EXPECT_EQ(ColumnTrimmed(lines[0], c.column), QByteArrayView(c.text)) << c.input;
    }
}

TEST_F(BasketConversionTest, FilesCountAndBoxes) {
    const QByteArray good = "1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,0";
    WriteDisk("in/day1.csv", good + "\r\r\n\r\n" + good + "\n" + good);
    int count = 0;
    {
        win::CMessageBoxResponder responder;
        ASSERT_EQ(file.ConvertFile(".\\in\\day1.csv", count), 0);
        EXPECT_EQ(count, 4);
        // in the current folder, one 233-byte line per input line
        const QByteArray out = ReadDisk("day1_conv.txt");
        ASSERT_EQ(out.size(), 4 * kLineBytes);
        EXPECT_EQ(out.mid(kLineBytes + col::kStatus.start, 10), "ERR #22012");
        // the input keeps its lines, each ending in CR LF
        EXPECT_EQ(ReadDisk("in/day1.csv"), good + "\r\n\r\n" + good + "\r\n" + good + "\r\n");
        EXPECT_EQ(file.ResultFile(), ".\\in\\day1.csv");
        ASSERT_EQ(responder.Boxes().size(), 1u);
        EXPECT_EQ(responder.Boxes()[0].text, "Error in some of Record Fields");
        EXPECT_EQ(responder.Boxes()[0].type, win::MB_OK);
    }

    QStringList boxes;
    Convert(good + "\r\n", &boxes);
    EXPECT_EQ(boxes, QStringList{"File Conversion complete"});

    // no input: nothing written, no box
    const win::CMessageBoxResponder quiet;
    EXPECT_EQ(file.ConvertFile(".\\missing.csv", count), 1);
    EXPECT_TRUE(quiet.Boxes().empty());
    EXPECT_FALSE(QFile::exists(Disk("missing_conv.txt")));

    // The input's lines are replaced whole: a write that fails at any point leaves the dealer's
    // file as it was and the conversion failed.
    const QByteArray input = good + "\r\r\n\r\n" + good + "\n" + good;
    const QByteArray converted = good + "\r\n\r\n" + good + "\r\n" + good + "\r\n";
    for (const char* point : {"file.write", "file.rename"}) {
        for (const int call : {1, 2, 3}) {
            WriteDisk("in/day2.csv", input);
            int result = 0;
            {
                fault::ScopedReset disarm;
                fault::FailOnCall(point, call, 10);
                result = file.ConvertFile(".\\in\\day2.csv", count);
            }
            EXPECT_EQ(ReadDisk("in/day2.csv"), result == 0 ? converted : input) << point << call;
            EXPECT_TRUE(call != 1 || result == 1) << point;
        }
    }

    EXPECT_EQ(COfflnOrderFile::ConvertedFileName("C:\\data\\x\\day1.v2.csv"), "day1.v2_conv.txt");
    EXPECT_EQ(COfflnOrderFile::ConvertedFileName("basket"), "basket_conv.txt");
}

} // namespace
