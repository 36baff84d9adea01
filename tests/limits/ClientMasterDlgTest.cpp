// The Client Master as a user works it: searches by prefixes, the refusals of Add in their
// order, the two presses of Modify, deleting several clients (and the default account that goes
// only with a client really deleted), selecting all, changing the market, Escape, the files'
// buttons and the folders and backup that the exit leaves.

#include "limits/ClientFiles.h"
#include "localdb/OrderEntryRecords.h"
#include "shell/AppSettings.h"
#include "tests/limits/ClientDialogFixture.h"
#include "tests/support/Mnemonics.h"

#include <QClipboard>

namespace {

// Drives the dialog through its own controls against a real client table. A test stores records,
// opens the dialog, fills fields or picks rows and presses a button, then compares the status
// text, rows, focus and enabled buttons with what the database now holds. A press that will raise
// a question needs its answer queued in m_boxes beforehand. The two static helpers write and read
// back the market's saved default account, which deletions and the logon check may reset.
// Sessions, settings and callbacks live in the global gApp, so what a test installs there it has
// to take out again.
class ClientMasterDlgTest : public ClientDialogFixture {
protected:
    // The market's saved order-entry defaults: a client default with this account.
    static void SetDefaultAccount(const char* account, int16_t proClient = 2) {
        OrderEntryDefaults d{};
        SetFieldText(d.defaultQuantity, "REG LOT");
        d.proClient = proClient;
        SetFieldText(d.accountNumber, account);
        // The assertion is fatal only to this helper: on failure it returns here and the calling
        // test carries on, now marked as failed.
        ASSERT_EQ(gLocalDB->StoreOrderEntryDefaults(d, kMarketCD), 0);
    }
    static std::string DefaultAccount() {
        OrderEntryDefaults d{};
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(gLocalDB->GetOrderEntryDefaults(&d, kMarketCD), 0);
        return d.accountNumber;
    }
};

TEST_F(ClientMasterDlgTest, PrefixesFindTheMembersClientsThatBeginWithThem) {
    // XAB contains AB but does not begin with it, and AB9 begins with it but belongs to the other
    // member, so a search for AB must leave both out.
    AddClients({Client("AB", "ALPHA", "P1"), Client("ABC", "BETA"), Client("AB12", "GAMMA"),
                Client("XAB", "ALPHA"), Client("AB9", "OTHER", "", "", kOtherMember)});
    Open();
    EXPECT_TRUE(Rows().empty()); // nothing until the first search
    Search("AB");
    // The rows come in character order and not in the order stored: '1' sorts before 'C', so AB12
    // stands ahead of ABC.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AB", "AB12", "ABC"}));
    Search();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AB", "AB12", "ABC", "XAB"}));
    // The name is a prefix too: ALP finds both clients called ALPHA, whatever their accounts begin
    // with.
    Fill("", "ALP");
    Click(D::kIdSearch);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AB", "XAB"}));
    Fill("", "", "P1");
    Click(D::kIdSearch);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AB"}));
    Search("Q");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Status(), "No records found.");
}

TEST_F(ClientMasterDlgTest, AddRefusesInItsOrderThenAddsAndShowsTheClient) {
    AddClients({Client("AC1", "FIRST"), Client("ZZ", "LAST")});
    Open();
    // Rows with several faults at once pin which check comes first. "ACCOUNT" with no name and an
    // unknown participant is refused for its account; NEW1 with the same two faults is refused for
    // P9; without P9, the missing name is what remains. The last row is complete, so it gets as
    // far as the duplicate check, which also shows that an empty participant is accepted.
    const struct {
        const char *account, *name, *participant, *status;
        int focus;
    } refusals[] = {
        {"ACCOUNT", "", "P9", "Account Number cannot be ACCOUNT", D::kIdAccount},
        {"M0001", "", "P9",
         "Client Account Number cannot be trading member's own Trading Member Id.", D::kIdAccount},
        {"NEW1", "", "P9", " Participant is Invalid.", D::kIdParticipant},
        {"NEW1", "", "", "Enter Complete Details", D::kIdAccount},
        {"", "NAME", "P1", "Enter Complete Details", D::kIdAccount},
        {"AC1", "AGAIN", "", " Account No. Already Exists ", D::kIdAccount},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.status);
        Fill(r.account, r.name, r.participant);
        Click(D::kIdAdd);
        EXPECT_EQ(Status(), r.status);
        EXPECT_EQ(FocusId(), r.focus);
    }
    // Read from the database and not from the list, so a refused client that was stored all the
    // same would show here.
    EXPECT_EQ(Accounts(false), (std::vector<std::string>{"AC1", "ZZ"}));

    Fill("NEW1", "NEWNAME", "P1", "PAN1");
    Click(D::kIdAdd);
    EXPECT_EQ(Status(), " Add Successful ");
    // No search was made in this test, yet the whole list appears after the add, with the new
    // client selected in its sorted place. That place is row 1, which the column checks below rely
    // on.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AC1", "NEW1", "ZZ"}));
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"NEW1"}));
    EXPECT_EQ(Edit(D::kIdAccount)->text(), "");
    // A selected row turns the buttons round: Add goes off while Modify and Delete come on.
    EXPECT_FALSE(Enabled(D::kIdAdd));
    EXPECT_TRUE(Enabled(D::kIdModify));
    EXPECT_TRUE(Enabled(D::kIdDelete));
    EXPECT_EQ(List()->topLevelItem(1)->text(D::kColParticipant), "P1");
    EXPECT_EQ(List()->topLevelItem(1)->text(D::kColPan), "PAN1");
    SaveGrab(dialog->grab().toImage(), "client-master.png");
}

TEST_F(ClientMasterDlgTest, ModifyLoadsTheRowThenWritesOnlyAChange) {
    AddClients({Client("AC1", "FIRST", "P1"), Client("AC2", "SECOND"), Client("XAB", "OUT")});
    Open();
    Search("AC");
    // Rows count from 0, so this is AC2. XAB is not listed, as it does not begin with AC.
    ClickRow(1);
    EXPECT_TRUE(Enabled(D::kIdModify));
    EXPECT_FALSE(Enabled(D::kIdAdd));

    // First press: the row in the fields, the account fixed, the rest of the dialog held.
    Click(D::kIdModify);
    EXPECT_EQ(Edit(D::kIdAccount)->text(), "AC2");
    EXPECT_EQ(Edit(D::kIdName)->text(), "SECOND");
    EXPECT_FALSE(Enabled(D::kIdAccount));
    EXPECT_EQ(Status(), " Modify Client Details");
    for (const int id : {D::kIdSearch, D::kIdUpload, D::kIdAdd, D::kIdDelete, D::kIdSave,
                         D::kIdBrowse, D::kIdSelectAll, D::kIdMarket})
        EXPECT_FALSE(Enabled(id)) << id;

    // Second press, nothing changed: asked, and still modifying.
    m_boxes->QueueAnswer(win::IDYES);
    Click(D::kIdModify);
    // One text in the list means that the first press raised no question; only the second one
    // asks.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"Do you want to Modify the selected Client ?"}));
    EXPECT_EQ(Status(), " Data Has Not Changed ");
    EXPECT_FALSE(Enabled(D::kIdAccount));
    EXPECT_FALSE(Enabled(D::kIdAdd));
    EXPECT_EQ(Edit(D::kIdName)->text(), "SECOND");

    // A refusal keeps it modifying too.
    Edit(D::kIdName)->setText(QString());
    m_boxes->QueueAnswer(win::IDYES);
    Click(D::kIdModify);
    EXPECT_EQ(Status(), " Enter The Name   ");
    EXPECT_FALSE(Enabled(D::kIdAccount));

    // A change is written; the list comes back with the searched prefix.
    Edit(D::kIdName)->setText(QStringLiteral("RENAMED"));
    m_boxes->QueueAnswer(win::IDYES);
    Click(D::kIdModify);
    EXPECT_EQ(Status(), " Client Modified Successfully ");
    EXPECT_TRUE(Enabled(D::kIdAccount));
    // XAB would be a third row here if the list were read again without the prefix AC.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AC1", "AC2"}));
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"AC2"}));
    EXPECT_EQ(List()->topLevelItem(1)->text(D::kColName), "RENAMED");

    // No to the question: nothing written, idle again.
    Click(D::kIdModify);
    Edit(D::kIdName)->setText(QStringLiteral("NOPE"));
    m_boxes->QueueAnswer(win::IDNO);
    Click(D::kIdModify);
    EXPECT_TRUE(Enabled(D::kIdAccount));
    EXPECT_TRUE(Enabled(D::kIdAdd));
    EXPECT_EQ(Edit(D::kIdName)->text(), "");
    std::vector<ClientRecord> stored;
    // Asks the table itself, since the dialog's cleared fields do not prove that NOPE was not
    // written. AC2 is a prefix here as well, and one stored client matches it.
    CClientList(CClientList::Clients, kMarketCD).Search("AC2", {}, {}, {}, stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0].clientName, "RENAMED");
}

// The keyboard alone: an arrow selects the row it reaches (the only one, where it cannot move),
// and Alt+M is Modify's alone.
TEST_F(ClientMasterDlgTest, ModifyByTheKeyboardTakesTheRowTheArrowReached) {
    AddClients({Client("AC1", "FIRST")});
    Open();
    EXPECT_EQ(SharedMnemonics(dialog.get()), QStringList());
    Search();
    // A search leaves the rows unselected, so the selection checked next can only come from the
    // arrow key.
    EXPECT_TRUE(SelectedRows().empty());
    wintest::PressAndRelease(List(), Qt::Key_Down);
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"AC1"}));
    EXPECT_TRUE(Enabled(D::kIdModify));
    Click(D::kIdModify);
    EXPECT_EQ(Edit(D::kIdAccount)->text(), "AC1");
    EXPECT_EQ(Status(), " Modify Client Details");
}

TEST_F(ClientMasterDlgTest, EscapeEndsAModificationAndLeavesAnIdleDialog) {
    AddClients({Client("AC1", "FIRST")});
    D& d = Open();
    Search();
    ClickRow(0);
    Click(D::kIdModify);
    // The key goes to the name field, as it would from a user in the middle of an edit. This first
    // Escape drops the modification and must not reach the exit, which would write the backup.
    wintest::PressAndRelease(Edit(D::kIdName), Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(Enabled(D::kIdAccount));
    EXPECT_EQ(Edit(D::kIdAccount)->text(), "");
    EXPECT_EQ(FocusId(), D::kIdSearch);
    EXPECT_FALSE(Enabled(D::kIdModify));
    const QString backup = ClientFiles::BackupFileName(CClientList(CClientList::Clients, 1));
    // ReadFile gives "<missing>" for a file it cannot open, which tells an absent backup from an
    // empty one.
    EXPECT_EQ(ReadFile(backup), "<missing>");

    // Idle, Escape is Exit: the dialog ends, the folders are kept and the backup written, its
    // folder made on this new set-up.
    wintest::PressAndRelease(Edit(D::kIdName), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The whole file is one record of 48 bytes: AC1 padded to 10, FIRST to 25, the empty
    // participant to 12, and a closing blank.
    EXPECT_EQ(ReadFile(backup), BackupRecord("AC1", "FIRST"));
    EXPECT_TRUE(ReadOnly(backup));
    QString folders;
    CAppSettings().ReadUserValue(QStringLiteral("ClientMasterPath"), folders, kMarketCD);
    const QString user = gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder);
    // The setting holds the save folder, a bar and the upload folder. Neither was chosen in this
    // run, so both are the user's data folder.
    EXPECT_EQ(folders, user + '|' + user);
}

TEST_F(ClientMasterDlgTest, DeleteResetsTheDefaultAccountOnlyForAClientReallyDeleted) {
    AddClients({Client("AC1", "FIRST"), Client("AC2", "SECOND"), Client("AC3", "THIRD")});
    SetDefaultAccount("AC1");
    gApp.m_OrderEntryModes[kMarketCD].a = 1;
    std::vector<std::pair<int, bool>> launcherLoads;
    // Records the calls in a local vector held by reference. gApp outlives this test, so the
    // callback is taken out at the end, before the vector is gone.
    gApp.m_fnLoadOrderEntryDefaults = [&](int market, bool on) {
        launcherLoads.emplace_back(market, on);
    };
    Open();
    Search();

    // The client table refuses the deletes: nothing is said to be deleted, the default stays.
    Click(D::kIdSelectAll);
    m_boxes->QueueAnswer(win::IDYES);
    {
        // The inner block ends the lock's life right after the press, so the later deletes in this
        // test find the table free.
        LockHeldElsewhere busy(ComRec::CLIENT, LockHeldElsewhere::Writing);
        Click(D::kIdDelete);
    }
    EXPECT_EQ(Status(), " Delete Failed for : AC1, AC2, AC3");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AC1", "AC2", "AC3"}));
    EXPECT_EQ(DefaultAccount(), "AC1");
    EXPECT_TRUE(launcherLoads.empty());

    // One of the three is gone already: it is named, the others go, and the default with them.
    ASSERT_EQ(gLocalDB->DeleteClient(Client("AC3")), 0);
    Click(D::kIdSelectAll);
    m_boxes->QueueAnswer(win::IDYES);
    Click(D::kIdDelete);
    EXPECT_EQ(Status(), " Delete Failed for : AC3");
    EXPECT_EQ(Rows(), (std::vector<std::string>{}));
    // ACCOUNT is what a reset default holds, and the same word that Add refuses as an account
    // number.
    EXPECT_EQ(DefaultAccount(), "ACCOUNT");
    // Two clients were deleted but the defaults are loaded once, because just one of them, AC1,
    // was the default account.
    EXPECT_EQ(launcherLoads, (std::vector<std::pair<int, bool>>{{kMarketCD, true}}));

    // All good: said so. No to the question deletes nothing.
    AddClients({Client("AC4", "FOURTH"), Client("AC5", "FIFTH")});
    Search();
    ClickRow(0);
    m_boxes->QueueAnswer(win::IDNO);
    Click(D::kIdDelete);
    EXPECT_EQ(Accounts(false), (std::vector<std::string>{"AC4", "AC5"}));
    // The row stays selected after No, so the second press needs no click and takes AC4.
    m_boxes->QueueAnswer(win::IDYES);
    Click(D::kIdDelete);
    EXPECT_EQ(Status(), " Delete Successful ");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AC5"}));
    // The list is shown again with nothing selected, so Delete goes off and Add comes back.
    EXPECT_FALSE(Enabled(D::kIdDelete));
    EXPECT_TRUE(Enabled(D::kIdAdd));
    gApp.m_fnLoadOrderEntryDefaults = nullptr;
    gApp.m_OrderEntryModes[kMarketCD] = {};
}

TEST_F(ClientMasterDlgTest, TheDefaultAccountIsCheckedAgainstTheClientMasterAtLogon) {
    AddClients({Client("AC1", "FIRST"), Client("AC9", "OTHERS", "", "", kOtherMember)});
    // No dialog is opened here; the check is called directly. A default is reset when it is a
    // client default (2) and the member has no such client, so AC9, held by the other member,
    // counts as not found. With the table locked nothing can be concluded and GONE stays, and a
    // PRO default (1) is not looked up in a way that changes it.
    const struct {
        const char* name;
        const char* account;
        int16_t proClient;
        bool busy;
        const char* after;
    } cases[] = {
        {"a client of the member", "AC1", 2, false, "AC1"},
        {"a client of another member only", "AC9", 2, false, "ACCOUNT"},
        {"no client", "GONE", 2, false, "ACCOUNT"},
        {"the table busy", "GONE", 2, true, "GONE"},
        {"a PRO default", "GONE", 1, false, "GONE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDefaultAccount(c.account, c.proClient);
        // The lock must last through the call and be gone before the result is read, hence a
        // branch with its own scope.
        if (c.busy) {
            LockHeldElsewhere busy(ComRec::CLIENT, LockHeldElsewhere::Reading);
            gApp.ValidateDefaultAccount(CAppData::kCheckAccount, {}, kMarketCD);
        } else {
            gApp.ValidateDefaultAccount(CAppData::kCheckAccount, {}, kMarketCD);
        }
        EXPECT_EQ(DefaultAccount(), c.after);
    }
    // Forgetting an account touches only a default that is that account.
    SetDefaultAccount("AC1");
    // AC2 is not the default account, so forgetting it must leave AC1 in place.
    gApp.ValidateDefaultAccount(CAppData::kForgetAccount, "AC2", kMarketCD);
    EXPECT_EQ(DefaultAccount(), "AC1");
    gApp.ValidateDefaultAccount(CAppData::kForgetAccount, "AC1", kMarketCD);
    EXPECT_EQ(DefaultAccount(), "ACCOUNT");
}

TEST_F(ClientMasterDlgTest, SelectAllByButtonOrCtrlA) {
    Open();
    Click(D::kIdSelectAll);
    EXPECT_EQ(Status(), "No records to select ");
    // Stored directly, so the open dialog does not show these clients until the search that
    // follows.
    AddClients({Client("AC1"), Client("AC2"), Client("AC3")});
    Search();
    Click(D::kIdSelectAll);
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"AC1", "AC2", "AC3"}));
    EXPECT_TRUE(Enabled(D::kIdDelete));
    List()->clearSelection();
    // Clearing the selection might leave Delete enabled from the button's run. Switching it off by
    // hand makes sure that Ctrl+A itself brings it back.
    Ctl(D::kIdDelete)->setEnabled(false);
    wintest::PressAndRelease(List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"AC1", "AC2", "AC3"}));
    EXPECT_TRUE(Enabled(D::kIdDelete));
}

TEST_F(ClientMasterDlgTest, TypedFieldsTakeLettersAndDigitsInUpperCase) {
    Open();
    // The counter may not start at zero, so the beeps are measured as a difference.
    const int beeps = m_boxes->BeepCount();
    for (const int id : {D::kIdAccount, D::kIdName, D::kIdParticipant, D::kIdPan}) {
        Edit(id)->setFocus();
        Type(Edit(id), QStringLiteral("a b-c/1"));
        EXPECT_EQ(Edit(id)->text(), "ABC1") << id;
    }
    // The blank, the hyphen and the slash are refused with a beep: 3 characters in 4 fields make
    // 12.
    EXPECT_EQ(m_boxes->BeepCount() - beeps, 12);
    // Ctrl+V pastes nothing.
    QApplication::clipboard()->setText(QStringLiteral("PASTED"));
    Edit(D::kIdName)->clear();
    Type(Edit(D::kIdName), QStringLiteral("{CTRLV}"));
    EXPECT_EQ(Edit(D::kIdName)->text(), "");
}

TEST_F(ClientMasterDlgTest, AMarketChangeShowsTheOtherMembersClients) {
    // The second market must be logged on before the dialog opens, as the market box is expected
    // to offer two entries.
    LogOn(kMarketCM, kOtherMember);
    AddClients({Client("AC1"), Client("AC9", "OTHERS", "", "", kOtherMember)});
    D& d = Open();
    auto* market = Ctl<QComboBox>(D::kIdMarket);
    ASSERT_EQ(market->count(), 2);
    EXPECT_EQ(market->currentText(), "CD");
    Search();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AC1"}));
    // Filled so that the change of market has something to clear.
    Fill("AC", "NAME", "P1");
    // Entry 0 is the capital market, logged on by the other member; from here a search finds that
    // member's AC9 and no longer AC1.
    market->setCurrentIndex(0);
    EXPECT_EQ(d.Market(), kMarketCM);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Edit(D::kIdName)->text(), "");
    EXPECT_EQ(Edit(D::kIdParticipant)->text(), "");
    Search();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AC9"}));
}

TEST_F(ClientMasterDlgTest, APresetAccountWaitsToBeAdded) {
    // The account is handed over by the function passed to Open, so the test itself types just the
    // name.
    CClientMasterDlg& d = Open([](CClientMasterDlg& d) { d.PresetNewAccount(1, "NEWAC"); });
    EXPECT_EQ(Edit(D::kIdAccount)->text(), "NEWAC");
    EXPECT_EQ(FocusId(), D::kIdAccount);
    EXPECT_EQ(d.Market(), kMarketCD);
    EXPECT_TRUE(Rows().empty());
    Edit(D::kIdName)->setText(QStringLiteral("NEWCLIENT"));
    Click(D::kIdAdd);
    EXPECT_EQ(Status(), " Add Successful ");
    EXPECT_EQ(Accounts(false), (std::vector<std::string>{"NEWAC"}));
}

TEST_F(ClientMasterDlgTest, FileButtonsReportWhatTheyDid) {
    AddClients({Client("AC1", "FIRST")});
    // The folders of an earlier run.
    CAppSettings().WriteUserValue(QStringLiteral("ClientMasterPath"),
                                  QStringLiteral("D:\\saved|D:\\uploads"), kMarketCD);
    D& d = Open();
    EXPECT_EQ(d.SaveFolder(), "D:\\saved");
    EXPECT_EQ(d.UploadFolder(), "D:\\uploads");

    // No file has been chosen yet, which the dialog takes as a cancelled save.
    Click(D::kIdSave); // cancelled
    EXPECT_EQ(Status(), "File not saved ");
    EXPECT_EQ(FocusId(), D::kIdSearch);
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\lists"))));
    chosenFile = QStringLiteral("D:\\lists\\clients.txt");
    Click(D::kIdSave);
    EXPECT_EQ(Status(), " Client details saved in file successfully ");
    EXPECT_EQ(d.SaveFolder(), "D:\\lists");

    // The order matters: bad.txt is refused on AC2 because good.txt has just added it. Its other
    // error is AC5, which has no name, while AC4 goes in, giving 2 errors in 3 lines.
    const struct {
        const char* file;
        QByteArray content;
        const char* status;
    } uploads[] = {
        {"", "", " Enter the file name."},
        {"D:\\lists\\none.txt", "", " Could not open the given file name."},
        {"D:\\lists\\blank.txt", "", "Blank file cannot be uploaded"},
        {"D:\\lists\\good.txt", "AC2,SECOND\r\nAC3,THIRD\r\n",
         "File D:\\lists\\good.txt Uploaded Successfully"},
        {"D:\\lists\\bad.txt", "AC4,FOURTH\r\nAC2,AGAIN\r\nAC5\r\n",
         "Error in 2 records.Check error code in <D:\\lists\\bad.out>"},
    };
    for (const auto& u : uploads) {
        SCOPED_TRACE(u.file);
        // Creates the files that should exist, blank.txt included as an empty one. The empty name
        // and none.txt are left out to give the first two refusals.
        if (QByteArray(u.file).endsWith(".txt") && !QByteArray(u.file).contains("none"))
            WriteFile(QLatin1String(u.file), u.content);
        Edit(D::kIdFileName)->setText(QLatin1String(u.file));
        Click(D::kIdUpload);
        EXPECT_EQ(Status(), u.status);
    }
    EXPECT_EQ(Accounts(false), (std::vector<std::string>{"AC1", "AC2", "AC3", "AC4"}));

    // Browsing puts the chosen file in the field and remembers its folder.
    chosenFile = QStringLiteral("D:\\lists\\missing.txt");
    Click(D::kIdBrowse);
    EXPECT_EQ(Status(), "File does not exist ");
    chosenFile = QStringLiteral("D:\\lists\\good.txt");
    Click(D::kIdBrowse);
    EXPECT_EQ(Edit(D::kIdFileName)->text(), chosenFile);
    EXPECT_EQ(d.UploadFolder(), "D:\\lists");
    // The folder each chooser started in: the cancelled save did not move the save folder, and
    // neither the typed uploads nor the browse for a missing file moved the upload folder.
    EXPECT_EQ(chooserFolders,
              (QStringList{"D:\\saved", "D:\\saved", "D:\\uploads", "D:\\uploads"}));

    // The exit keeps the folders for the next run; a backup that cannot be written is told (a
    // file stands where its folder belongs).
    WriteFile(QStringLiteral("D:\\ZovaCDDB-PLW\\BACKUP"), "not a folder");
    Click(D::kIdExit);
    // The failed backup raises the one box of this test and does not stop the folders from being
    // stored.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Can't Create Client Detail Backup File"}));
    QString folders;
    CAppSettings().ReadUserValue(QStringLiteral("ClientMasterPath"), folders, kMarketCD);
    EXPECT_EQ(folders, "D:\\lists|D:\\lists");
}

} // namespace
