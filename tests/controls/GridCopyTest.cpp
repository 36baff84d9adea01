// Range selection, copying to the clipboard and to CSV files, and ranges as padded text lines.

#include "tests/controls/GridFixture.h"

#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageBox.h"
#include "tests/support/Sandbox.h"

#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>

using namespace gridtest;

namespace {

class GridCopyTest : public GridTest {
protected:
    void SetUp() override { sandbox.SetUp(); }
    void TearDown() override { sandbox.TearDown(); }

    // Three rows of four columns titled Sym, Qty, Price, Time.
    void MakeQuotes() {
        Make(3, 4, GridOpt::HeaderVisible | GridOpt::RangeSelection);
        const char* titles[] = {"Sym", "Qty", "Price", "Time"};
        for (int c = 0; c < 4; ++c)
            grid->SetColumnTitle(c, QString::fromLatin1(titles[c]));
        Fill(0, {"USDINR", "EURINR", "GBPINR"});
        Fill(1, {"10", "200", "3"});
        Fill(2, {"83.1250", "90.0025", "104.5"});
        Fill(3, {"09:15", "09:16", "09:17"});
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(grid.get(), &e);
    }

    struct : Sandbox {
        void TestBody() override {}
        using Sandbox::SetUp;
        using Sandbox::TearDown;
        using Sandbox::workFolder;
    } sandbox;
};

TEST_F(GridCopyTest, CtrlCPutsTheRangeWithItsHeadingOnTheClipboard) {
    MakeQuotes();
    grid->SelectRange(1, 0, 2, 2);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Sym\tQty\tPrice\nEURINR\t200\t90.0025\nGBPINR\t3\t104.5"));
    // A hidden column is left out; Ctrl+Insert copies as well; the text outlives the grid.
    grid->SetColumnWidth(1, -1, 1);
    grid->SelectRange(2, 0, 1, 2); // rows given in reverse
    QApplication::clipboard()->clear();
    Key(Qt::Key_Insert, Qt::ControlModifier);
    grid.reset();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Sym\tPrice\nEURINR\t90.0025\nGBPINR\t104.5"));
}

TEST_F(GridCopyTest, SelectRangeResolvesItsSpecialBounds) {
    MakeQuotes();
    grid->SelectRange(-1, -1, -1, -1);
    EXPECT_EQ(grid->GetSelStartRow(), 0);
    EXPECT_EQ(grid->GetSelEndRow(), 2);
    EXPECT_EQ(grid->GetSelEndCol(), 3);
    grid->SelectRange(0, 1, 1, 4); // a bound beyond the columns changes nothing
    EXPECT_EQ(grid->GetSelStartCol(), 0);
    grid->SelectRange(-2, 1, 1, 2);
    EXPECT_EQ(grid->GetSelStartRow(), 0);
    EXPECT_EQ(grid->GetSelStartCol(), 1);
    grid->ClearRangeSelection();
    EXPECT_EQ(grid->GetSelStartRow(), -1);
    EXPECT_EQ(grid->CopySelection(QString(), true), nullptr);
}

TEST_F(GridCopyTest, CopiesToACsvFileOrSaysWhyNot) {
    win::CMessageBoxResponder responder;
    MakeQuotes();
    grid->SelectRange(0, 0, 1, 1);
    // File names are the program's own: relative ones lie in the working folder.
    EXPECT_EQ(grid->CopySelection(QStringLiteral("quotes.csv"), false), nullptr);
    QFile file(sandbox.workFolder() + QStringLiteral("/quotes.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("USDINR,10\r\nEURINR,200\r\n"));
    EXPECT_TRUE(responder.Boxes().empty());

    const QString missing = QStringLiteral("no\\such\\folder\\q.csv");
    const std::unique_ptr<QMimeData> data = grid->CopySelection(missing, true);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("Sym\tQty\nUSDINR\t10\nEURINR\t200"));
    const auto boxes = responder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Couldn't open file \"%1\".\nCopying content to "
                                            "clip board instead!")
                                 .arg(missing));
    EXPECT_EQ(boxes[0].type, win::MB_OK);

    // A write that fails part way keeps the file as it was and says so; without a range the file
    // is not touched at all.
    for (const char* point : {"file.write", "file.rename"}) {
        fault::ScopedReset disarm;
        fault::FailOnCall(point, 1);
        grid->SelectRange(1, 0, 2, 1);
        const std::unique_ptr<QMimeData> back =
            grid->CopySelection(QStringLiteral("quotes.csv"), false);
        ASSERT_NE(back, nullptr) << point;
        EXPECT_EQ(back->text(), QStringLiteral("EURINR\t200\nGBPINR\t3"));
    }
    EXPECT_EQ(responder.Boxes().size(), 3u);
    grid->ClearRangeSelection();
    EXPECT_EQ(grid->CopySelection(QStringLiteral("quotes.csv"), false), nullptr);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("USDINR,10\r\nEURINR,200\r\n"));
}

TEST_F(GridCopyTest, RangeTextPadsByAlignment) {
    MakeQuotes();
    grid->SetItemAlign(0, 1, GridAlign::Right);
    grid->SetItemAlign(1, 1, GridAlign::Centre);
    QStringList lines{QStringLiteral("kept")};
    ASSERT_TRUE(grid->GetRangeText(lines, 0, 0, 2, 1, true, false, QStringLiteral("|")));
    EXPECT_EQ(lines, (QStringList{"kept", "  Sym |Qty", "USDINR| 10", "EURINR|200", "GBPINR|3  "}));
    ASSERT_TRUE(grid->GetRangeText(lines, 1, 1, 1, 1, false, true, QStringLiteral("|")));
    EXPECT_EQ(lines, QStringList{QStringLiteral("200")});
    // A range bound asked for without a range, and bounds beyond the counts, give false.
    EXPECT_FALSE(grid->GetRangeText(lines, -3, 0, 1, 1, false, true, QStringLiteral(" ")));
    EXPECT_FALSE(grid->GetRangeText(lines, 0, 0, 3, 1, false, true, QStringLiteral(" ")));
    grid->SelectRange(1, 2, 2, 3);
    ASSERT_TRUE(grid->GetRangeText(lines, -3, -3, -3, -3, false, true, QStringLiteral(",")));
    EXPECT_EQ(lines, (QStringList{"90.0025,09:16", "104.5  ,09:17"}));
    EXPECT_EQ(CGGrid::PadText(QStringLiteral("abc"), 3, true), QStringLiteral("   abc"));

    // The special bounds of a grid without columns or rows name no cell.
    Make(3, 0, GridOpt::HeaderVisible);
    EXPECT_FALSE(grid->GetRangeText(lines, 0, -1, 2, -2, true, true, QStringLiteral(" ")));
    EXPECT_FALSE(grid->GetRangeText(lines, -2, -2, -1, -1, false, true, QStringLiteral(" ")));
    Make(0, 2, GridOpt::HeaderVisible);
    EXPECT_FALSE(grid->GetRangeText(lines, -2, 0, -2, 1, false, true, QStringLiteral(" ")));
}

// A cell holding a comma or a quote stays one field of a comma-separated file, its padding
// inside the quotes; the blank-padded and tab forms keep the text as it is.
TEST_F(GridCopyTest, CommaFormsQuoteACellThatHoldsACommaOrAQuote) {
    MakeQuotes();
    grid->SetItemText(0, 0, QStringLiteral("SHAH, R"), 0);
    grid->SetItemText(1, 0, QStringLiteral("a \"b\" & \"c\""), 0);
    struct Case {
        QString separator;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("      ,"),
         {"\"SHAH, R    \"      ,10 ", "\"a \"\"b\"\" & \"\"c\"\"\"      ,200"}},
        {QStringLiteral("   "), {"SHAH, R       10 ", "a \"b\" & \"c\"   200"}},
        {QStringLiteral("\t"), {"SHAH, R    \t10 ", "a \"b\" & \"c\"\t200"}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        ASSERT_TRUE(grid->GetRangeText(lines, 0, 0, 1, 1, false, true, c.separator));
        EXPECT_EQ(lines, c.lines) << c.separator.toStdString();
    }

    grid->SelectRange(0, 0, 1, 1);
    EXPECT_EQ(grid->CopySelection(QStringLiteral("quotes.csv"), true), nullptr);
    QFile file(sandbox.workFolder() + QStringLiteral("/quotes.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("Sym,Qty\r\n\"SHAH, R\",10\r\n\"a \"\"b\"\" & \"\"c\"\"\",200\r\n"));
    const std::unique_ptr<QMimeData> data = grid->CopySelection(QString(), false);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("SHAH, R\t10\na \"b\" & \"c\"\t200"));
}

} // namespace
