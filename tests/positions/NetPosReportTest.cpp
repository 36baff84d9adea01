// The outputs of the list: the report file, the printout and the folders setting.

#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "tests/positions/NetPosFixture.h"

#include "shell/AppSettings.h"

#include <QDir>
#include <QFile>

namespace {

class NetPosReportTest : public NetPosFixture {
protected:
    // Answers the save dialog with a path under D:\NP, saves, and returns what is then on disk.
    // The folder must already exist. After a failed save this is the file's earlier content, or an
    // empty array if it cannot be opened.
    QByteArray Saved(const QString& name) {
        const QString path = QStringLiteral("D:\\NP\\") + name;
        savePath = path;
        Engine().OnSave();
        QFile f(zfs::NativePath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// Values are quantity x price x 1000 in lacs: 2 bought at 82.5 give 1.65, and 1 sold at 1.0 gives
// 0.01. The net is sales less purchases, 0.01 - 1.65 = -1.64, so a bought position shows a
// negative value.
TEST_F(NetPosReportTest, TheDaysReportRowsEndWithTheGrandTotals) {
    QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\NP")));
    // The trades must be in place before InitPage, which already works out the list for a dealer.
    db->trades = {Trade(C(1001), 1, 2, 825000000), Trade(C(1003), 2, 1, 10000000)};
    Engine().InitPage();
    const QByteArray report = Saved(QStringLiteral("day.txt"));
    EXPECT_EQ(Status(), QStringLiteral(" Net Position  details saved in file successfully "));
    EXPECT_EQ(Engine().SaveFolder(), QStringLiteral("D:\\NP"));
    // Splitting at the line feed leaves the carriage return on each row, hence the \r in the
    // expected texts. The totals have none, since the report ends without a line break.
    const QList<QByteArray> lines = report.split('\n');
    ASSERT_GE(lines.size(), 9);
    EXPECT_TRUE(lines[0].contains("               Today's Net Position               "));
    EXPECT_EQ(lines[2], QByteArray("Net Position For : ALL          TM : M1234   Branch : 3     "
                                   "User : 7    \r"));
    EXPECT_TRUE(lines[4].startsWith(" Contract Desc.       Buy Qty"));
    EXPECT_EQ(lines[5].left(49),
              QByteArray(23, ' ') + "(All)" + QByteArray(10, ' ') + "(All)" + QByteArray(6, ' '));
    // A future has no strike or option type; an option has both.
    EXPECT_EQ(lines[6], QByteArray("FUTCUR USDINR     28JAN2026   \r"));
    EXPECT_EQ(lines[7], QByteArray(10, ' ') +
                            "                2,              0,1.65,0.00,82.5000,0.0000,"
                            "               2,-1.65,\r");
    EXPECT_EQ(lines[8], QByteArray("OPTCUR USDINR     28JAN2026   82.5000    CE\r"));
    EXPECT_EQ(lines.last(), QByteArray("Grand Totals              2,              1,           "
                                       "1.65,           0.01,") +
                                QByteArray(41, ' ') + "           -1.64");
}

// Positions from the host have three lines for a contract, not the four of the day's list, and
// carry no totals.
TEST_F(NetPosReportTest, AThreeLineReportHasNoTotals) {
    QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\NP")));
    Session().m_nMemberCategory = 3;
    Engine().InitPage();
    Control(NetPosCtl::kTradingMember).text = QStringLiteral("M1234");
    Engine().OnRefresh();
    // The host's value is in units of 1e-7 and changes sign on display: 446600e7 stands for
    // 446600, or 4.466 lacs, shown as -4.47. The empty reply after it is needed, because the list
    // appears only once it has ended.
    Engine().OnHostReply(Reply({{1001, -6, 446600e7}}));
    Engine().OnHostReply(Reply({}));
    const QByteArray report = Saved(QStringLiteral("host.txt"));
    EXPECT_TRUE(report.endsWith(QByteArray("FUTCUR USDINR     28JAN2026   \r\n") +
                                QByteArray(101, ' ') + "              -6,-4.47\r\n"))
        << report.toStdString();
    EXPECT_FALSE(report.contains("Grand Totals"));
}

// Goes from an empty list, where save and print both refuse, to a list that exists but cannot be
// written: first for want of the folder, then through injected failures.
TEST_F(NetPosReportTest, NothingToSaveOrPrintAndAFileThatCannotBeWritten) {
    Engine().InitPage();
    Engine().OnSave();
    EXPECT_EQ(Status(), QStringLiteral("No Data Available for Saving....."));
    Engine().OnPrint();
    EXPECT_EQ(Status(), QStringLiteral("No Data Available for Printing ......"));
    EXPECT_TRUE(printed.isEmpty());
    db->trades = {Trade(C(1001), 1, 2, 825000000)};
    // Works the list out again with the new trade; without it the save would still stop at the
    // empty list and never reach the file.
    Engine().OnRefresh();
    savePath = QStringLiteral("D:\\missing\\x.txt");
    Engine().OnSave();
    EXPECT_EQ(Status(), QStringLiteral("File not saved "));

    // A save that fails part way keeps the dealer's file as it was.
    QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\NP")));
    const QString mine = zfs::NativePath(QStringLiteral("D:\\NP\\mine.txt"));
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the dealer's own lines\r\n");
    f.close();
    // Each round makes the first call at one point fail, and the ScopedReset disarms it when the
    // round ends. The old text must survive both, so a save may not write straight over the chosen
    // file.
    for (const char* point : {"file.write", "file.rename"}) {
        fault::ScopedReset disarm;
        fault::FailOnCall(point, 1);
        EXPECT_EQ(Saved(QStringLiteral("mine.txt")), "the dealer's own lines\r\n") << point;
        EXPECT_EQ(Status(), QStringLiteral("File not saved ")) << point;
    }
}

TEST_F(NetPosReportTest, ThePrintoutsHeadingsFollowTheCriteria) {
    db->trades = {Trade(C(1001), 1, 2, 825000000)};
    Session().m_nUserType = kUserCorpMgr;
    Engine().InitPage(); // the manager's own branch and user: the day's position
    Engine().OnPrint();
    ASSERT_GE(printed.size(), 16);
    EXPECT_EQ(printed[3], QStringLiteral("Net Position For : ALL     TM : M1234    Branch : 3  "
                                         "    User : 7    "));
    const QStringList headings = printed.mid(6, 8);
    EXPECT_EQ(headings[0], QString(21, ' ') + QStringLiteral("Buy Qty(All)     Buy Value   Buy "
                                                             "Avg Price      Net         Net"));
    EXPECT_EQ(headings[2], QString()); // no day heading before a refresh
    EXPECT_EQ(headings[6], QStringLiteral("Contract                               (in lacs)"));
    // One contract takes four lines of the day's list, and the printout carries them unchanged
    // after its headings.
    EXPECT_EQ(printed.mid(14, 4), Lines());
    EXPECT_EQ(printed[19], QStringLiteral("GRAND TOTAL"));
    EXPECT_EQ(printed.last(), QString(43, ' ') + QStringLiteral("End Of Report"));
}

// The setting holds two folders parted by a bar, the save folder first and the upload folder
// second.
TEST_F(NetPosReportTest, TheFoldersSettingRoundTrips) {
    Engine().OnExit();
    // The exit above ran before any InitPage. A new engine is needed now, so that the folders it
    // shows come from the value written next.
    engine.reset();
    CAppSettings().WriteUserValue(QStringLiteral("NetPosFO"), QStringLiteral("C:\\NP|D:\\UP"),
                                  kMarketCD);
    Engine().InitPage();
    EXPECT_EQ(Engine().SaveFolder(), QStringLiteral("C:\\NP"));
    EXPECT_EQ(Engine().UploadFolder(), QStringLiteral("D:\\UP"));
    // Overwrites the stored value, so the text read back below can only have been written by
    // OnExit.
    CAppSettings().WriteUserValue(QStringLiteral("NetPosFO"), QString(), kMarketCD);
    Engine().OnExit();
    QString value;
    CAppSettings().ReadUserValue(QStringLiteral("NetPosFO"), value, kMarketCD);
    EXPECT_EQ(value, QStringLiteral("C:\\NP|D:\\UP"));
}
