// The message windows: the ring of twelve lines, the two row modes, the download line, export,
// print and the context menu.

#include "controls/GGrid.h"
#include "platform/fault/FaultInjection.h"
#include "tests/messages/MessageAreaFixture.h"
#include "tests/printing/PrintTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

#include <cstdio>

namespace {

class MessageWindowTest : public MessageAreaTest {
protected:
    void TearDown() override {
        CMessageWindow::s_fnChooseExportFile = {};
        MessageAreaTest::TearDown();
    }
    // Lines as the formatter sends them: one 1229 with each line ended by a line feed.
    static void Send(CMessageWindow* w, const QByteArray& text, int lines, int market = kMarket) {
        win::SendMessage(w->GetSafeHwnd(), Msg::StatusText,
                         (win::WPARAM(market) << 16) | win::WPARAM(lines),
                         reinterpret_cast<win::LPARAM>(text.constData()));
    }
    static void SendNumbered(CMessageWindow* w, int from, int to) {
        for (int i = from; i <= to; ++i)
            Send(w, "line " + QByteArray::number(i) + "\n", 1);
    }
    // Shown and stored, one line a message, as the formatter shows and stores a message.
    static void ShowNumbered(CMessageWindow* w, int from, int to) {
        for (int i = from; i <= to; ++i) {
            MessageRecord r{};
            r.logTime = 100 + i;
            SetMessageSeq(r, uint64_t(i));
            r.lineCount = 1;
            std::snprintf(r.lines[0], sizeof r.lines[0], "line %d", i);
            ASSERT_EQ(gLocalDB->AddMessageRecord(&r, kMarket), 0);
        }
        SendNumbered(w, from, to);
    }
    static QStringList Rows(const CMessageWindow* w) {
        QStringList rows;
        for (int r = 0; r < CMessageRing::kLines; ++r)
            rows << w->Grid()->GetItemText(r, 0);
        return rows;
    }
    static void Resize(CMessageWindow* w, int height) {
        w->GetFrame()->resize(w->GetFrame()->width(), height);
        w->resize(w->width(), height);
        Settle();
    }
};

} // namespace

TEST_F(MessageWindowTest, TheRingKeepsTwelveLinesAndTheStripShowsTwoOrTwelve) {
    MakeArea();
    CMessageWindow* w = Window(0);
    SendNumbered(w, 1, 13);
    EXPECT_EQ(w->Ring().Count(), 12);
    EXPECT_EQ(w->Ring().Line(0), QByteArray("line 13"));
    EXPECT_EQ(w->Ring().Line(11), QByteArray("line 2")); // the first was overwritten
    EXPECT_EQ(w->Ring().NextSlot(), 1);

    // A strip shows the newest two, the newest at the bottom.
    Resize(w, CMessageWindow::kStripHeight);
    EXPECT_EQ(Rows(w).mid(0, 3), (QStringList{"line 12", "line 13", ""}));
    EXPECT_EQ(w->ShownLines(), (QStringList{"line 13", "line 12"}));
    // Enlarged to 196 pixels it shows all twelve.
    Resize(w, CMessageWindow::kEnlargedHeight);
    EXPECT_EQ(Rows(w).first(), QStringLiteral("line 2"));
    EXPECT_EQ(Rows(w).last(), QStringLiteral("line 13"));
    EXPECT_EQ(w->ShownLines().size(), 12);

    // A line longer than a slot is cut to 150 characters, never past the slot.
    Send(w, QByteArray(400, 'w') + "\nshort\n", 2);
    EXPECT_EQ(w->Ring().Line(1), QByteArray(150, 'w'));
    EXPECT_EQ(w->Ring().Line(0), QByteArray("short"));
    // More lines announced than the text holds: only those it holds.
    Send(w, "only one\n", 3);
    EXPECT_EQ(w->Ring().Line(0), QByteArray("only one"));
    EXPECT_EQ(w->Ring().Line(1), QByteArray("short"));
}

TEST_F(MessageWindowTest, LinesOfTheDownloadAppearWhenItEnds) {
    MakeArea();
    CMessageWindow* w = Window(0);
    SendNumbered(w, 1, 2);
    w->ShowDownloadLine(QStringLiteral("CD - Message Area Download In Progress"), kMarket);
    gApp.m_bMsgDownload = 1;
    SendNumbered(w, 3, 4);
    EXPECT_EQ(w->Ring().Line(0), QByteArray("line 4"));
    EXPECT_EQ(Rows(w).mid(0, 2), (QStringList{"CD - Message Area Download In Progress", ""}));
    gApp.m_bMsgDownload = 0;
    w->EndDownload();
    EXPECT_EQ(Rows(w).mid(0, 2), (QStringList{"line 3", "line 4"}));
}

// Full is every line of the day that went to the window, not the two rows the strip shows;
// Selection is the lines of the selected rows. Both oldest first.
TEST_F(MessageWindowTest, ExportFullWritesEveryLineOfTheDayOldestFirst) {
    MakeArea();
    CMessageWindow* w = Window(0);
    Resize(w, CMessageWindow::kStripHeight);
    ShowNumbered(w, 1, 5);
    ASSERT_EQ(w->ShownLines().size(), 2);
    const QString file = workFolder() + QStringLiteral("/export.txt");
    QString proposed;
    CMessageWindow::s_fnChooseExportFile = [&](QWidget*, const QString& p) {
        proposed = p;
        return file;
    };
    const auto contents = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    w->OnMenuCommand(CMessageWindow::kExportFull);
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("MessageWindow DataExport.txt")));
    EXPECT_EQ(contents(), QByteArray("line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\n"));
    w->OnMenuCommand(CMessageWindow::kCopyFull);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("line 1\nline 2\nline 3\nline 4\nline 5\n"));

    // The selection: of rows 5 to 8 only rows 7 and 8 show lines (the oldest two).
    Resize(w, CMessageWindow::kEnlargedHeight);
    w->Grid()->SelectRange(5, 0, 8, 0);
    w->OnMenuCommand(CMessageWindow::kExportSelection);
    EXPECT_EQ(contents(), QByteArray("line 1\r\nline 2\r\n"));
    w->Grid()->SelectRange(0, 0, 3, 0);
    QFile::remove(file);
    w->OnMenuCommand(CMessageWindow::kExportSelection);
    EXPECT_EQ(contents(), QByteArray("(none)"));

    // A file that cannot be made is reported, and nothing is written.
    CMessageWindow::s_fnChooseExportFile = [&](QWidget*, const QString&) {
        return workFolder() + QStringLiteral("/no/such/folder/x.txt");
    };
    w->OnMenuCommand(CMessageWindow::kExportFull);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text,
              QStringLiteral("ERROR ! File Could not be opened for Saving Messages "));
    EXPECT_EQ(m_boxes->Boxes()[0].caption, QStringLiteral("ZOVA-CDS"));

    // One that fails part way keeps the file as it was, and is reported the same way.
    CMessageWindow::s_fnChooseExportFile = [&](QWidget*, const QString&) { return file; };
    w->OnMenuCommand(CMessageWindow::kExportFull);
    const QByteArray saved = contents();
    ShowNumbered(w, 6, 6);
    for (const char* point : {"file.write", "file.rename"}) {
        fault::ScopedReset disarm;
        fault::FailOnCall(point, 1);
        w->OnMenuCommand(CMessageWindow::kExportFull);
        EXPECT_EQ(contents(), saved) << point;
    }
    ASSERT_EQ(m_boxes->Boxes().size(), 3u);
    EXPECT_EQ(m_boxes->Boxes()[2].text,
              QStringLiteral("ERROR ! File Could not be opened for Saving Messages "));
}

TEST_F(MessageWindowTest, PrintAndTheContextMenu) {
    MakeArea();
    CMessageWindow* w = Window(0);
    ShowNumbered(w, 1, 2);
    PdfPrinting printing(workFolder() + QStringLiteral("/messages.pdf"));
    CPrintView* view = CPrintView::Create(main->MainWindow(), main->MdiArea());

    // The lines go to the print view's preview under the message area's title, footer and an
    // empty column header, oldest first.
    w->OnMenuCommand(CMessageWindow::kPrintFull);
    ASSERT_NE(view->Preview(), nullptr);
    EXPECT_EQ(view->Lines(), (QStringList{"line 1", "line 2"}));
    EXPECT_EQ(view->Preview()->Pages()->pageCount(), 1);
    // While it is open the print entries are greyed and a second request is dropped.
    EXPECT_FALSE(w->BuildContextMenu()->actions()[2]->isEnabled());
    ShowNumbered(w, 3, 3);
    w->OnMenuCommand(CMessageWindow::kPrintFull);
    EXPECT_EQ(view->Lines(), (QStringList{"line 1", "line 2"}));
    // Printed from the preview: the lines it showed, on one page.
    view->ClosePreview();
    view->SetHeaderMode(0);
    SendCommand(*view, Cmd::FilePrint);
    EXPECT_EQ(PdfPageCount(printing.printer.outputFileName()), 1);
    delete view;

    const std::unique_ptr<QMenu> menu = w->BuildContextMenu();
    QStringList entries;
    for (const QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{"&Copy", "&Export", "&Print", "-", "&Filter", "-",
                                    "System &Configuration"}));
    // Without a range selection the "Selection" entries are greyed.
    const QMenu* copy = menu->actions()[0]->menu();
    EXPECT_TRUE(copy->actions()[0]->isEnabled());
    EXPECT_FALSE(copy->actions()[1]->isEnabled());
    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    w->Grid()->SelectRange(0, 0, 1, 0);
    EXPECT_TRUE(w->BuildContextMenu()->actions()[1]->menu()->actions()[1]->isEnabled());
}
