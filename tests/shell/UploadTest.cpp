// The logon window's Upload: which master files it finds on the configured drive, what the
// "Upload Process" dialog shows of each, the final status, and the backup after it.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/MasterFileUpload.h"
#include "localdb/ThreadTasks.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "shell/Logon.h"
#include "shell/NetworkProfile.h"
#include "shell/UploadProcessDlg.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tests/shell/SignOnTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tests/support/ScopedValue.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <string>

namespace {

using Dlg = CUploadProcessDlg;

// The first line of the master files written here, ahead of their records.
const std::string kHeader = "ZOVACD\n";
// A currency future's line of 69 fields.
std::string ContractLineText(int token, const char* symbol, const char* flag = "N") {
    // Fields not set below stay empty but still count, as the values are found by their position.
    std::string fields[69];
    fields[0] = std::to_string(token);
    fields[2] = "FUTCUR";
    fields[3] = symbol;
    fields[6] = "1390000000";
    fields[7] = "-1";
    fields[8] = "XX";
    fields[9] = "4";
    fields[47] = "100";
    // The last field decides how the line fares: N loads, while the X used in a later test stops
    // the load at that line.
    fields[68] = flag;
    std::string line;
    for (const std::string& f : fields)
        line += f + '|';
    // Takes off the bar after the last field, so 69 fields are parted by 68 bars; left in place,
    // it would add an empty seventieth field.
    line.pop_back();
    return line + "\n";
}

// Gives the upload a D drive inside the settings sandbox, a common database made from the schema
// file, a thread slot and a logon window. Message boxes go to a responder, so a test can check
// that none appeared. The tests write master files, call OnUpload and read the outcome from the
// dialog, the disk and the database.
class UploadTest : public SettingsSandbox {
protected:
    // The order matters: path mapping comes before the first D path is resolved, and the folder
    // and schema file are in place before the transaction file service starts on them.
    void SetUp() override {
        SettingsSandbox::SetUp();
        gApp.InstallPathInputs();
        gApp.m_nConfiguredMarket = kMarketCD;
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, QStringLiteral("D"));
        // The slot belongs to the global application object, so its old value is kept for
        // TearDown.
        m_oldSlot = gApp.m_nThreadSlots[0].load();
        gApp.SetThreadSlot(0, win::GetCurrentThreadId());
        const QString folder = zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW\\ComZovaCDDB"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(SourcePath("resources/db/") + DbFiles::kCommonSchema,
                                folder + QLatin1Char('/') + DbFiles::kCommonSchema));
        ASSERT_EQ(gLocalDB->InitTransactionFileService("D:\\ZOVACDDB-PLW\\"), 0);
        // The lambda holds this fixture's address, so TearDown replaces it with an empty lookup
        // before m_tasks goes away.
        SetThreadTasksLookup([this] { return &m_tasks; });
        boxes = std::make_unique<win::CMessageBoxResponder>();
        logon = std::make_unique<win::Final<CLogon>>(std::make_unique<RecordingSignOnHandler>());
        logon->CreateHandle();
    }
    // Takes things down in roughly the reverse order: the window goes before the responder that
    // would catch its boxes, and the common database is closed before the file service ends.
    void TearDown() override {
        logon.reset();
        boxes.reset();
        gApp.CloseCommonDatabase();
        SetThreadTasksLookup({});
        EXPECT_EQ(gLocalDB->TermTransactionFileService(), 0);
        gApp.SetThreadSlot(0, m_oldSlot);
        SettingsSandbox::TearDown();
    }

    // Opening for writing empties an existing file, so a test can replace one between uploads. The
    // file is closed on return, which puts the data on disk before OnUpload reads it.
    static void WriteFile(const char* name, const std::string& text) {
        QFile f(zfs::NativePath(QStringLiteral("D:\\") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    // Whether the common database holds the contract, read as the next logon reads it.
    static bool Stored(int32_t token) {
        // The database is opened again for each question, so the answer comes from what was
        // stored.
        EXPECT_EQ(gApp.OpenCommonDatabase(kMarketCD), 1);
        ContractRecord c{};
        // A result of 0 means that the token was found; other results count as not stored.
        return gLocalDB->GetSecRecordByToken(token, &c) == 0;
    }
    // Joins a row's check mark and text into one string, x for checked and - for unchecked, so one
    // comparison covers the whole dialog.
    QStringList Rows() const {
        QStringList rows;
        for (int r = 0; r < Dlg::kRows; ++r)
            rows << QStringLiteral("%1 %2")
                        .arg(logon->UploadDialog().RowChecked(Dlg::Row(r)) ? 'x' : '-')
                        .arg(logon->UploadDialog().RowText(Dlg::Row(r)));
        return rows;
    }

    DbThreadTasks m_tasks;
    CLocalDB m_localDB; // the upload's database object, given back with the test
    // Declared after m_localDB, so it is destroyed first and gLocalDB stops pointing at that
    // object before the object is gone.
    ScopedValue<CLocalDB*> m_installedDB{gLocalDB, &m_localDB};
    win::DWORD m_oldSlot = 0;
    std::unique_ptr<win::CMessageBoxResponder> boxes;
    std::unique_ptr<CLogon> logon;
};

} // namespace

// Three of the four files exist. The missing spread file leaves its row unchecked but doesn't turn
// the success into a failure.
TEST_F(UploadTest, TheMasterFilesLoadTheDatabaseCloseTheDialogAndAreBackedUp) {
    // The participant file is found under the name stored with a trailing blank; without a
    // spread file the upload still succeeds.
    WriteFile(CMasterFileUpload::kParticipantFile, kHeader + "P1|ALPHA||N|100\n");
    WriteFile(CMasterFileUpload::kContractFile,
              kHeader + ContractLineText(1001, "USDINR") + ContractLineText(1002, "EURINR"));
    // A file with a header and no records still counts as uploaded.
    WriteFile(CMasterFileUpload::kCombFile, kHeader);
    logon->OnUpload();

    const Dlg& dialog = logon->UploadDialog();
    EXPECT_EQ(Rows(), QStringList({"x Participant File.............Uploaded",
                                   "x Contract File...................Uploaded",
                                   "- Spread Contract.........File Not Found",
                                   "x Cross Currency Contract...............Uploaded"}));
    // The dialog has closed by now, so isVisible would be false for any child; isVisibleTo asks
    // whether the box itself was hidden.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("1167"))->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.Status(), "Upload Completed Successfully");
    // The progress reaches 4 although three files were loaded, so a missing file counts as a step
    // too.
    EXPECT_EQ(dialog.Progress(), 4);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(logon->StatusText(), "Upload Completed Successfully");
    EXPECT_TRUE(boxes->Boxes().empty());
    EXPECT_TRUE(QFileInfo::exists(
        zfs::NativePath(QStringLiteral("D:\\ZovaCDDB-PLW\\BACKUP\\ComZovaCDDB.db"))));
    EXPECT_TRUE(QFileInfo::exists(zfs::NativePath(QStringLiteral("D:\\ZCDldbUpdate.out"))));
    EXPECT_TRUE(Stored(1001));
    EXPECT_TRUE(Stored(1002));
}

// Three uploads run on the same dialog, with more files each time. The rows change from run to
// run, so texts left by the previous upload must not survive.
TEST_F(UploadTest, AMissingOrFailedMasterFileIsShownAndEndsTheUploadAsNotDone) {
    const Dlg& dialog = logon->UploadDialog();
    logon->OnUpload();
    EXPECT_EQ(Rows().mid(0, 2), QStringList({"- Participant.........File Not Found",
                                             "- Contract..............File Not Found"}));
    EXPECT_EQ(dialog.Status(), "Upload Failed.");

    // Only the participant file: nothing is loaded.
    WriteFile(CMasterFileUpload::kParticipantFile, kHeader + "P1|ALPHA||N|100\n");
    logon->OnUpload();
    // The participant file is found but stays unchecked: without the contract file nothing is
    // loaded, and the last two rows keep their bare titles.
    EXPECT_EQ(Rows(), QStringList({"- Participant............File Found",
                                   "- Contract..............File Not Found", "- Spread Contracts",
                                   "- Combination Contracts"}));
    EXPECT_EQ(dialog.Status(), "Upload Failed.");
    EXPECT_EQ(dialog.Progress(), 4);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("1"))->isEnabled());

    // A contract file that stops at a bad line: the other files are still loaded.
    WriteFile(CMasterFileUpload::kContractFile,
              kHeader + ContractLineText(1001, "USDINR") + ContractLineText(1002, "EURINR", "X"));
    logon->OnUpload();
    // The contract row stays at File Found because its load broke off, while the participant row
    // is checked.
    EXPECT_EQ(Rows(), QStringList({"x Participant File.............Uploaded",
                                   "- Contract................File Found",
                                   "- Spread Contract.........File Not Found",
                                   "- Currency Combination Contract......File Not Found"}));
    EXPECT_EQ(dialog.Status(), "Upload was not proper.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(logon->StatusText().isEmpty());
    // The load isn't rolled back: contract 1001, read before the bad line, stays stored, and 1002
    // does not get in.
    EXPECT_TRUE(Stored(1001));
    EXPECT_FALSE(Stored(1002));
}

TEST_F(UploadTest, NothingIsLoadedWhileAMarketIsLoggedOn) {
    WriteFile(CMasterFileUpload::kParticipantFile, kHeader);
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    logon->show();
    EXPECT_FALSE(logon->GetInput(CLogon::kUploadButton)->isEnabled());
    // Calls the handler directly, past the disabled button, to show that it refuses by itself. The
    // missing output file shows that no upload was started.
    logon->OnUpload();
    EXPECT_FALSE(logon->UploadDialog().isVisible());
    EXPECT_FALSE(QFileInfo::exists(zfs::NativePath(QStringLiteral("D:\\ZCDldbUpdate.out"))));
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    // The button is expected to be enabled once the window has been shown again; the test makes no
    // claim about the moment when the flag is cleared.
    logon->hide();
    logon->show();
    EXPECT_TRUE(logon->GetInput(CLogon::kUploadButton)->isEnabled());
}
