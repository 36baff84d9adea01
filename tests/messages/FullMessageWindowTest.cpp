// The full message window: paging through the stored messages, the market switch, the layout
// value and the page's export.

#include "messages/FullMessageWindow.h"
#include "controls/GTabCtrl.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "shell/AppSettings.h"
#include "tests/messages/MessageAreaFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kRows = 5;

class FullMessageWindowTest : public MessageAreaTest {
protected:
    void SetUp() override {
        MessageAreaTest::SetUp();
        gApp.m_nFullMsgLines = kRows;
        gFullMessageMarket = kMarket;
    }
    void TearDown() override {
        CFullMessageWindow::s_fnChooseExportFile = {};
        gFullMessageMarket = kMarket;
        MessageAreaTest::TearDown();
    }
    CFullMessageWindow* Make() {
        InstallMessageArea();
        CWindowCreator creator;
        EXPECT_NE(creator.CreateFullMessageWindow(1), nullptr);
        Settle();
        return dynamic_cast<CFullMessageWindow*>(CMDIChildView::InSlot(kWndFullMessage, 0));
    }
    // A stored message of `lines` lines "<tag>.<n>" at a time.
    static void Store(const char* tag, int32_t time, int lines) {
        MessageRecord r{};
        r.logTime = time;
        SetMessageSeq(r, uint64_t(time));
        std::memcpy(r.category, "SYS", 3);
        r.lineCount = int16_t(lines);
        for (int i = 0; i < lines; ++i)
            std::snprintf(r.lines[i], sizeof r.lines[i], "%s.%d", tag, i);
        ASSERT_EQ(gLocalDB->AddMessageRecord(&r, kMarket), 0);
    }
    static QStringList Rows(const CFullMessageWindow* w) {
        QStringList rows;
        for (int r = 0; r < kRows; ++r)
            rows << w->Grid()->GetItemText(r, 0);
        return rows;
    }
};

} // namespace

TEST_F(FullMessageWindowTest, AnEmptyStoreShowsEmptyRowsAndThePagingKeysWait) {
    CFullMessageWindow* w = Make();
    ASSERT_NE(w, nullptr);
    w->ShowView(0, nullptr);
    EXPECT_EQ(w->NoMessages(), 1);
    EXPECT_EQ(Rows(w), QStringList(kRows, QString()));
    // Messages come, but the paging keys wait until the window is shown again.
    Store("a", 100, 1);
    for (int key : {win::VK_HOME, win::VK_END, win::VK_PRIOR, win::VK_NEXT}) {
        w->OnKeyDown(key);
        EXPECT_EQ(Rows(w).first(), QString()) << key;
    }
    w->ShowView(0, nullptr);
    EXPECT_EQ(w->NoMessages(), 0);
    EXPECT_EQ(Rows(w).first(), QStringLiteral("a.0"));
}

// The window is made at logon before the frame layout has counted its lines; the count the
// layout gives it later is what its page shows.
TEST_F(FullMessageWindowTest, APageHasTheLinesTheLayoutCountedAfterTheWindowWasMade) {
    gApp.m_nFullMsgLines = 0;
    CFullMessageWindow* w = Make();
    ASSERT_NE(w, nullptr);
    gApp.m_nFullMsgLines = kRows;
    for (int i = 0; i < kRows; ++i)
        Store(std::string(1, char('a' + i)).c_str(), 100 * (i + 1), 1);
    w->ShowView(0, nullptr);
    EXPECT_EQ(Rows(w), (QStringList{"a.0", "b.0", "c.0", "d.0", "e.0"}));
}

TEST_F(FullMessageWindowTest, PagesHoldWholeMessagesOldestAtTheTop) {
    // Six messages of 2, 1, 2, 2, 2 and 2 lines in five rows.
    Store("a", 100, 2);
    Store("b", 200, 1);
    Store("c", 300, 2);
    Store("d", 400, 2);
    Store("e", 500, 2);
    Store("f", 600, 2);
    CFullMessageWindow* w = Make();
    ASSERT_NE(w, nullptr);
    w->ShowView(0, nullptr);
    const QStringList last{"e.0", "e.1", "f.0", "f.1", ""};
    // The last page: "d" would need a sixth row, so it is left off whole.
    EXPECT_EQ(Rows(w), last);

    // Page Up goes on from the page's oldest message.
    w->OnKeyDown(win::VK_PRIOR);
    EXPECT_EQ(Rows(w), (QStringList{"d.0", "d.1", "e.0", "e.1", ""}));
    w->OnKeyDown(win::VK_PRIOR);
    EXPECT_EQ(Rows(w), (QStringList{"b.0", "c.0", "c.1", "d.0", "d.1"}));
    EXPECT_EQ(w->AtFirstPage(), 0);
    // Reaching the oldest shows the first page and stops Page Up there.
    const QStringList first{"a.0", "a.1", "b.0", "c.0", "c.1"};
    w->OnKeyDown(win::VK_PRIOR);
    EXPECT_EQ(w->AtFirstPage(), 1);
    EXPECT_EQ(Rows(w), first);
    w->OnKeyDown(win::VK_PRIOR);
    EXPECT_EQ(Rows(w), first);

    // Page Down goes on from the page's newest message; at the newest nothing changes.
    w->OnKeyDown(win::VK_NEXT);
    EXPECT_EQ(w->AtFirstPage(), 0);
    EXPECT_EQ(Rows(w), (QStringList{"c.0", "c.1", "d.0", "d.1", ""}));
    w->OnKeyDown(win::VK_NEXT);
    w->OnKeyDown(win::VK_NEXT);
    EXPECT_EQ(Rows(w), last);
    w->OnKeyDown(win::VK_NEXT);
    EXPECT_EQ(Rows(w), last);
    w->OnKeyDown(win::VK_HOME);
    EXPECT_EQ(Rows(w), first);
    w->OnKeyDown(win::VK_END);
    EXPECT_EQ(Rows(w), last);

    // The page's export takes every row its messages fill.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.txt"));
    QString proposed;
    CFullMessageWindow::s_fnChooseExportFile = [&](QWidget*, const QString& p) {
        proposed = p;
        return file;
    };
    w->OnMenuCommand(CFullMessageWindow::kExportPage);
    EXPECT_TRUE(proposed.endsWith(QLatin1String("FullMessageWindow DataExport.txt")));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("e.0\r\ne.1\r\nf.0\r\nf.1\r\n"));

    // While the download runs only the download line shows and the paging keys wait.
    gApp.m_bMsgDownload = 1;
    w->ShowView(0, nullptr);
    EXPECT_EQ(Rows(w).first(), QString::fromLatin1(CFullMessageWindow::kDownloadLine));
    w->OnKeyDown(win::VK_HOME);
    EXPECT_EQ(Rows(w).first(), QString::fromLatin1(CFullMessageWindow::kDownloadLine));
}

TEST_F(FullMessageWindowTest, SwitchingMarketsTriesEachMarketOnce) {
    CFullMessageWindow* w = Make();
    ASSERT_NE(w, nullptr);
    struct Case {
        int loggedOn0, loggedOn1, from, next;
    } cases[] = {{0, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, -1}};
    for (const Case& c : cases) {
        gApp.m_Sessions[0].m_bLoggedOn = c.loggedOn0;
        gApp.m_Sessions[1].m_bLoggedOn = c.loggedOn1;
        EXPECT_EQ(CFullMessageWindow::NextLoggedOnMarket(c.from), c.next) << c.from;
    }
    // The tabs: one per logged-on market, the shown market's selected.
    gApp.m_Sessions[0].m_bLoggedOn = gApp.m_Sessions[1].m_bLoggedOn = 1;
    w->ShowView(0, nullptr);
    ASSERT_NE(w->MarketTabs(), nullptr);
    EXPECT_EQ(w->TabMarkets(), (std::vector<int>{0, 1}));
    EXPECT_EQ(w->MarketTabs()->currentIndex(), kMarket);
    // Fixed tabs, 33 long down the 23-pixel strip at the right edge.
    for (int place : {0, 1})
        EXPECT_EQ(w->MarketTabs()->tabRect(place).size(), QSize(23, 33)) << place;
    // The grid ends where the tabs begin: no line runs under them.
    EXPECT_EQ(w->Grid()->geometry().right() + 1, w->MarketTabs()->geometry().left());
    gApp.m_Sessions[0].m_bLoggedOn = gApp.m_Sessions[1].m_bLoggedOn = 0;
    w->ShowView(0, nullptr);
    EXPECT_TRUE(w->TabMarkets().empty());

    // With no market logged on the shown market stays and N posts nothing.
    w->OnKeyDown('n');
    EXPECT_EQ(gFullMessageMarket, kMarket);
    win::MSG queued{};
    EXPECT_FALSE(win::PeekMessage(queued, w->GetSafeHwnd(), win::PM_NOREMOVE));
}

TEST_F(FullMessageWindowTest, TheLayoutValueKeepsTheGridLines) {
    CFullMessageWindow* w = Make();
    ASSERT_NE(w, nullptr);
    CAppSettings settings;
    const QString name = QStringLiteral("Full Msg Wnd0");
    QString value;
    // A missing value is written as "0|".
    w->RestoreLayout();
    ASSERT_TRUE(settings.ReadCurrentUserValue(name, value));
    EXPECT_EQ(value, QStringLiteral("0|"));
    EXPECT_EQ(w->GridLines(), 0);
    ASSERT_TRUE(settings.WriteCurrentUserValue(name, QStringLiteral("1|")));
    w->RestoreLayout();
    EXPECT_EQ(w->GridLines(), 1);
    // G hides them again, and the layout keeps that.
    w->OnKeyDown('G');
    EXPECT_EQ(w->GridLines(), 0);
    EXPECT_EQ(w->SaveLayout(0), 1);
    ASSERT_TRUE(settings.ReadCurrentUserValue(name, value));
    EXPECT_EQ(value, QStringLiteral("0|"));
}

// Shown, the window covers the strips that the themes keep shown over the market watch (the
// asset strip's level is 55): nothing of its lines is hidden under them.
TEST_F(FullMessageWindowTest, ShownItStandsAboveTheStripsKeptShown) {
    MakeArea();
    CFullMessageWindow* w = Make();
    ASSERT_NE(w, nullptr);
    CMDIChild* strip = Window(0)->GetFrame();
    strip->Placement().displayMode = kDisplayThemeShown;
    strip->Placement().stackLevel = 55;
    gApp.InsertFrameByLevel(strip->GetSafeHwnd(), 55);
    strip->show();
    CMDIChild* frame = w->GetFrame();
    frame->ShowFrame(1);
    frame->raise();
    Settle();
    const QObjectList children = frame->parentWidget()->children();
    EXPECT_GT(children.indexOf(frame), children.indexOf(strip)); // later is higher
}
