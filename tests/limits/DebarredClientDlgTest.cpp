// The Debarred Client Master: the Client Master over the debarred clients, keeping the
// application's debarred-clients flag, which order entry reads, set while any client is
// debarred; it leaves default accounts, folders and backups alone.

#include "limits/DebarredClientDlg.h"
#include "limits/ClientDialogs.h"
#include "limits/ClientFiles.h"
#include "localdb/OrderEntryRecords.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "tests/limits/ClientDialogFixture.h"

namespace {

// Runs the same dialog controls as the Client Master tests, but over the debarred list, and checks
// where the two must differ. Each test stores records in one list or both, works the dialog, then
// reads the tables, the files or gApp.m_bDebarredClients. That flag is global and shared with the
// rest of the application, so it is followed through adds, searches and deletes. The remaining
// tests check what this dialog must not touch: the saved default account, the remembered folders
// and the client backup.
class DebarredClientDlgTest : public ClientDialogFixture {
protected:
    CDebarredClientDlg& OpenDebarred() { return Open<CDebarredClientDlg>(); }
};

TEST_F(DebarredClientDlgTest, IsTheClientMastersDialogOverTheDebarredClients) {
    // One record in each list: finding AB1 and not AC1 shows which of the two the search reads.
    AddClients({Client("AC1", "CLIENT")});
    AddDebarred({Client("AB1", "BARRED")});
    const CDebarredClientDlg& d = OpenDebarred();
    EXPECT_EQ(d.windowTitle(), "Debarred Client Master");
    EXPECT_EQ(d.objectName(), "213");
    Search();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AB1"}));
    ClickRow(0);
    SaveGrab(dialog->grab().toImage(), "debarred-client-master.png");
    for (const int id : {D::kIdAdd, D::kIdModify, D::kIdDelete, D::kIdSelectAll, D::kIdSave,
                         D::kIdBrowse, D::kIdUpload, D::kIdExit, D::kIdSearch, D::kIdMarket,
                         D::kIdFileName, D::kIdPan, D::kIdStatus})
        EXPECT_TRUE(Ctl(id)) << id;
}

TEST_F(DebarredClientDlgTest, TheTwoCommandsOpenTheTwoDialogs) {
    using CommandDialogs::Dialog;
    InstallClientDialogs();
    // Made without a parent, so the smart pointers are the owners.
    const std::unique_ptr<QDialog> master(
        CommandDialogs::Make(Dialog::ClientMaster, nullptr, QString(), 0));
    const std::unique_ptr<QDialog> debarred(
        CommandDialogs::Make(Dialog::DebarredClient, nullptr, QString(), 0));
    // The makers are registered outside the test, so they are taken out once both dialogs exist
    // and before the checks.
    CommandDialogs::SetMaker(Dialog::ClientMaster, {});
    CommandDialogs::SetMaker(Dialog::DebarredClient, {});
    EXPECT_TRUE(dynamic_cast<CClientMasterDlg*>(master.get()));
    // The cast above could also succeed for a dialog derived from the Client Master, so this one
    // makes sure that the first command did not give the debarred dialog.
    EXPECT_FALSE(dynamic_cast<CDebarredClientDlg*>(master.get()));
    EXPECT_TRUE(dynamic_cast<CDebarredClientDlg*>(debarred.get()));
}

TEST_F(DebarredClientDlgTest, TheFlagIsSetByAnAddAndClearedOnlyWithTheLastClient) {
    OpenDebarred();
    Fill("AB1", "BARRED");
    Click(D::kIdAdd);
    EXPECT_EQ(Status(), " Add Successful ");
    EXPECT_EQ(gApp.m_bDebarredClients, 1);

    // Searches that find nothing while a client is debarred, for this member or another.
    Search("ZZ");
    EXPECT_EQ(Status(), "No records found.");
    EXPECT_EQ(gApp.m_bDebarredClients, 1);
    // Another member's client keeps the flag set after this member's last one is deleted: the rows
    // are empty, yet the flag is still 1.
    AddDebarred({Client("AB9", "OTHER", "", "", kOtherMember)});
    Search("AB1");
    ClickRow(0);
    m_boxes->QueueAnswer(win::IDYES);
    Click(D::kIdDelete);
    EXPECT_EQ(Status(), " Delete Successful ");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(gApp.m_bDebarredClients, 1);

    // The last one goes: so does the flag.
    ASSERT_EQ(gLocalDB->DeleteDebarredClient(Client("AB9", "", "", "", kOtherMember)), 0);
    Search();
    EXPECT_EQ(gApp.m_bDebarredClients, 0);
}

TEST_F(DebarredClientDlgTest, LeavesDefaultAccountsFoldersAndBackupsAlone) {
    AddDebarred({Client("AB1", "BARRED")});
    OrderEntryDefaults defaults{};
    defaults.proClient = DefaultProClient::kClient;
    // The default account is the very client to be deleted. In the Client Master the same delete
    // would reset it to ACCOUNT.
    SetFieldText(defaults.accountNumber, "AB1");
    ASSERT_EQ(gLocalDB->StoreOrderEntryDefaults(defaults, kMarketCD), 0);
    CAppSettings().WriteUserValue(QStringLiteral("ClientMasterPath"),
                                  QStringLiteral("D:\\saved|D:\\uploads"), kMarketCD);
    // The backup's folder is made beforehand, so a missing backup later cannot be put down to a
    // missing folder.
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZovaCDDB-PLW\\BACKUP"))));

    CDebarredClientDlg& d = OpenDebarred();
    const QString user = gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder);
    // The stored folders are passed over and the user's data folder serves for both.
    EXPECT_EQ(d.SaveFolder(), user);
    EXPECT_EQ(d.UploadFolder(), user);
    Search();
    ClickRow(0);
    m_boxes->QueueAnswer(win::IDYES);
    Click(D::kIdDelete);
    EXPECT_TRUE(Accounts(true).empty());
    // The struct still holds AB1 from above, so the read has to succeed for the comparison below
    // to mean anything.
    ASSERT_EQ(gLocalDB->GetOrderEntryDefaults(&defaults, kMarketCD), 0);
    EXPECT_STREQ(defaults.accountNumber, "AB1");

    Click(D::kIdExit);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(ClientFiles::BackupFileName(CClientList(CClientList::Clients, 1))),
              "<missing>");
    QString folders;
    CAppSettings().ReadUserValue(QStringLiteral("ClientMasterPath"), folders, kMarketCD);
    // The exit leaves the setting as written above, not replaced by the folders this dialog used.
    EXPECT_EQ(folders, "D:\\saved|D:\\uploads");
}

TEST_F(DebarredClientDlgTest, AnUploadRefusesOnlyAccountsAlreadyDebarred) {
    AddClients({Client("AC1", "CLIENT")});
    AddDebarred({Client("AB1", "BARRED")});
    // AB1 is already debarred and is refused. AC1 is known as an ordinary client, which does not
    // count against it here.
    WriteFile(QStringLiteral("D:\\lists\\barred.txt"), "AB1,AGAIN\r\nAC1,CLIENT\r\n");
    OpenDebarred();
    Edit(D::kIdFileName)->setText(QStringLiteral("D:\\lists\\barred.txt"));
    Click(D::kIdUpload);
    EXPECT_EQ(Status(), "Error in 1 records.Check error code in <D:\\lists\\barred.out>");
    // The output file repeats both lines in order; the refused one has its error code appended,
    // the accepted one is unchanged.
    EXPECT_EQ(ReadFile(QStringLiteral("D:\\lists\\barred.out")), "AB1,AGAIN,811\r\nAC1,CLIENT\r\n");
    EXPECT_EQ(Accounts(true), (std::vector<std::string>{"AB1", "AC1"}));
}

} // namespace
