// The market watch when the program is killed: at his first logon (after the upload of the
// master files) the dealer types three futures into the market watch, and the program is killed
// (SIGKILL, as a power cut ends it); at the next start and logon the market watch shows the three
// rows in their order. Each life of the program is a process of its own: this test program run
// again with one case of the DISABLED_ suite, in the folders of the test that runs it.

#include "tests/app/MainRoadFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QProcess>

#include <csignal>

using namespace roadtest;

namespace {

constexpr char kSharedFolder[] = "ZOVA_SANDBOX_ROOT";
constexpr char kTypedMark[] = "typed";
// The futures typed, row by row.
constexpr int32_t kTypedFutures[] = {1003, 1001, 1002};
constexpr char kPanes[] = "1,3,MW1";

// The lives of the program, run only by the test below.
class DISABLED_MarketWatchLife : public MainRoadTest {
protected:
    CMarketWatch* Watch() const {
        return dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    }
    // F4 on the row, the future's symbol and expiry typed, Enter.
    void TypeFuture(CGGrid* grid, int row, int32_t token) {
        ContractRecord future{};
        ASSERT_EQ(gLocalDB->GetSecRecordByToken(token, &future), 0);
        QByteArray expiry;
        ASSERT_TRUE(gHandler.FormatHostDate(future.expiryDate, expiry));
        grid->SelectRow(row, 1);
        grid->setFocus();
        Key(grid, Qt::Key_F4);
        ASSERT_TRUE(grid->IsEditing());
        grid->GetColumnEdit(MW::Col::Instrument)->setText(FieldString(future.instrumentName));
        grid->GetColumnEdit(MW::Col::Symbol)->setText(FieldString(future.symbol));
        grid->GetColumnEdit(MW::Col::Expiry)->setText(QString::fromLatin1(expiry));
        Key(grid->GetColumnEdit(MW::Col::Expiry), Qt::Key_Return);
        ASSERT_FALSE(grid->IsEditing());
        ASSERT_EQ(Watch()->GetRowToken(row), token);
    }
};

TEST_F(DISABLED_MarketWatchLife, TypesThreeRowsAndWaitsToBeKilled) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(UploadMasterFiles(logon));
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    ASSERT_NE(Watch(), nullptr);
    CGGrid* grid = Watch()->GetGrid();
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return QApplication::activeWindow() == app->MainFrame(); }, 10000));
    for (int row = 0; row < 3; ++row)
        ASSERT_NO_FATAL_FAILURE(TypeFuture(grid, row, kTypedFutures[row]));
    Grab("kill-1-typed.png");

    // The store window has taken the rows, and the settings file the pane list, as a moment
    // after the typing.
    ASSERT_TRUE(wintest::PumpUntil(
        [] {
            for (int row = 0; row < 3; ++row) {
                MwListRecord entry{};
                if (gLocalDB->GetMwListRecord({1, int16_t(row)}, &entry, kMarketCD) != 0 ||
                    entry.token != kTypedFutures[row])
                    return false;
            }
            return true;
        },
        20000));
    ASSERT_TRUE(wintest::PumpUntil(
        [this] {
            QFile settings(registryFile());
            return settings.open(QIODevice::ReadOnly) &&
                   settings.readAll().contains(QByteArray("\"PaneInfo\"=\"") + kPanes + '"');
        },
        20000));
    QFile mark(root() + QLatin1Char('/') + QLatin1String(kTypedMark));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    wintest::PumpUntil([] { return false; }, 300000);
    FAIL() << "not killed";
}

TEST_F(DISABLED_MarketWatchLife, ShowsTheTypedRowsAfterTheRestart) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    ASSERT_NE(Watch(), nullptr);
    const auto shown = [this] {
        std::vector<int32_t> tokens;
        for (int row = 0; row < 4; ++row)
            tokens.push_back(Watch()->GetRowToken(row));
        return tokens;
    };
    const std::vector<int32_t> typed{kTypedFutures[0], kTypedFutures[1], kTypedFutures[2], 0};
    wintest::PumpUntil([&] { return shown() == typed; }, 10000);
    EXPECT_EQ(shown(), typed);
    Grab("kill-2-after-restart.png");
    QString panes;
    CAppSettings().ReadUserValue(QStringLiteral("PaneInfo"), panes, kMarketCD);
    EXPECT_EQ(panes.toStdString(), kPanes);
}

class MarketWatchKillRoadTest : public Sandbox {
protected:
    // Runs one life of the program in this test's folders; its output goes to a file of its own.
    void Start(QProcess& life, const char* name) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kSharedFolder), root());
        life.setProcessEnvironment(environment);
        life.setProgram(QCoreApplication::applicationFilePath());
        life.setArguments(
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=DISABLED_MarketWatchLife.") + QLatin1String(name)});
        life.setProcessChannelMode(QProcess::MergedChannels);
        life.setStandardOutputFile(Output(name));
        life.start();
        ASSERT_TRUE(life.waitForStarted(30000));
    }
    QString Output(const char* name) const {
        return root() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".log");
    }
    std::string Shown(const char* name) const {
        QFile output(Output(name));
        output.open(QIODevice::ReadOnly);
        return output.readAll().right(6000).toStdString();
    }
};

} // namespace

TEST_F(MarketWatchKillRoadTest, RowsTypedBeforeAKillComeBackInTheirOrderAtTheNextLogon) {
    constexpr char kFirst[] = "TypesThreeRowsAndWaitsToBeKilled";
    constexpr char kSecond[] = "ShowsTheTypedRowsAfterTheRestart";
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(Start(first, kFirst));
    const QString mark = root() + QLatin1Char('/') + QLatin1String(kTypedMark);
    // A guard against a hang: the life waits for what it waits for.
    QElapsedTimer since;
    since.start();
    while (!QFile::exists(mark) && !since.hasExpired(540000))
        if (first.waitForFinished(100)) break;
    ASSERT_TRUE(QFile::exists(mark)) << Shown(kFirst);
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);

    QProcess second;
    ASSERT_NO_FATAL_FAILURE(Start(second, kSecond));
    ASSERT_TRUE(second.waitForFinished(540000)) << Shown(kSecond);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << Shown(kSecond);
}
