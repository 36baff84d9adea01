// The client list's files: how an upload line is split and checked, where its error file goes,
// an upload of good, bad and damaged lines into each market's list, the saved list uploaded
// back, and the client master's backup.

#include "limits/ClientFiles.h"
#include "limits/ClientList.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/FileOps.h"
#include "tests/limits/ClientsFixture.h"

namespace {

using ClientFiles::UploadResult;

class ClientFilesTest : public ClientsFixture {};

// A run of commas counts as one, so in "A1,John,,P1" the third field is P1, the participant. A
// leading comma still leaves the account empty, and a field of blanks is kept as a field. Text is
// put in capitals but not trimmed. Fewer than two fields or a fifth one with text makes the line
// badly formed, and then all fields come back empty.
TEST(ClientUploadLines, SplitAtCommasWithEmptyRunsSkipped) {
    const struct {
        const char* line;
        bool bad;
        const char *account, *name, *participant, *pan;
    } cases[] = {
        {"A1,John,,P1", false, "A1", "JOHN", "P1", ""},
        {",JOHN,P1,X9", false, "", "JOHN", "P1", "X9"},
        {"a1,john", false, "A1", "JOHN", "", ""},
        {"A1,JOHN,P1,X9,", false, "A1", "JOHN", "P1", "X9"},
        {"A1        ,JOHN   ,            ,X9  ,  ", false, "A1        ", "JOHN   ", "            ",
         "X9  "},
        {"A1", true, "", "", "", ""},
        {"", true, "", "", "", ""},
        {"A1,JOHN,P1,X9,MORE", true, "", "", "", ""},
        {"A,B,C,D,E,F", true, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ClientFiles::UploadFields f = ClientFiles::SplitUploadLine(c.line);
        EXPECT_EQ(f.badlyFormed, c.bad);
        EXPECT_EQ(f.account, c.account);
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.participant, c.participant);
        EXPECT_EQ(f.pan, c.pan);
    }
}

// Only an extension after the last separator, of either kind, is replaced: "clients.2026.txt"
// loses just ".txt", while the dot in "C:\a.b\clients" belongs to the folder and ".out" is
// appended.
TEST(ClientUploadLines, TheErrorFileIsNamedAfterTheFileNotItsFolder) {
    const struct {
        const char* upload;
        const char* errors;
    } cases[] = {
        {"D:\\lists\\clients.txt", "D:\\lists\\clients.out"},
        {"C:\\a.b\\clients", "C:\\a.b\\clients.out"},
        {"lists/x.y/clients", "lists/x.y/clients.out"},
        {"clients.2026.txt", "clients.2026.out"},
        {"clients", "clients.out"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClientFiles::ErrorFileName(QLatin1String(c.upload)), QLatin1String(c.errors))
            << c.upload;
}

// The error file repeats each line as it was uploaded, accepted ones unchanged and refused ones
// with a code after them. The code normally follows a comma, so "A7,," becomes "A7,,,1536" in the
// capital market, but a line with too many fields gets it joined on directly.
TEST_F(ClientFilesTest, EachLineIsAddedOrRefusedWithItsMarketsCode) {
    // The capital market is logged on as the other member, so the two uploads below fill the lists
    // of two different members.
    LogOn(kMarketCM, kOtherMember);
    // The line, then its error-file line in the capital and the currency-derivatives market.
    const struct {
        // Byte arrays, because some lines hold a NUL: those are built with an explicit length, as
        // a plain literal would end at the NUL.
        QByteArray line;
        QByteArray cm, cd;
    } lines[] = {
        {"A1", "A1,1535", "A1,548"},
        {",JOHN,P1,X9", ",JOHN,P1,X9,16450", ",JOHN,P1,X9,810"},
        {"A2,ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "A2,ABCDEFGHIJKLMNOPQRSTUVWXYZABCD",
         "A2,ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"},
        {"A3,JOHN SMITH", "A3,JOHN SMITH,1536", "A3,JOHN SMITH,1536"},
        {"a4,john,,p1", "a4,john,,p1", "a4,john,,p1"},
        {"A5,JOHN,P9", "A5,JOHN,P9,542", "A5,JOHN,P9,542"},
        {"A6,JOHN,P1,X9,MORE", "A6,JOHN,P1,X9,MORE1535", "A6,JOHN,P1,X9,MORE548"},
        {"ACCOUNT,JOHN", "ACCOUNT,JOHN,810", "ACCOUNT,JOHN,810"},
        {"ABCDEFGHIJK,JOHN", "ABCDEFGHIJK,JOHN,16450", "ABCDEFGHIJK,JOHN,810"},
        {"A7,,", "A7,,,1536", "A7,,,812"},
        {"A8,JOHN,P1,ABCDEFGHIJKLM", "A8,JOHN,P1,ABCDEFGHIJKLM,16578",
         "A8,JOHN,P1,ABCDEFGHIJKLM,16578"},
        {"A9,JOHN,P1234567890123", "A9,JOHN,P1234567890123,542", "A9,JOHN,P1234567890123,542"},
        // Bytes that are no text, in each field.
        {QByteArray("B1\x01,JOHN", 8), QByteArray("B1\x01,JOHN,16450", 14),
         QByteArray("B1\x01,JOHN,810", 12)},
        {QByteArray("B2,JO\0HN", 8), QByteArray("B2,JO\0HN,1536", 13),
         QByteArray("B2,JO\0HN,1536", 13)},
        {QByteArray("B3,JOHN,P1\0X", 12), QByteArray("B3,JOHN,P1\0X,542", 16),
         QByteArray("B3,JOHN,P1\0X,542", 16)},
        {"B4,JOHN,P1,X\xE9", "B4,JOHN,P1,X\xE9,16578", "B4,JOHN,P1,X\xE9,16578"},
        {"A2,AGAIN", "A2,AGAIN,811", "A2,AGAIN,811"},
    };
    QByteArray file;
    for (const auto& l : lines)
        file += l.line + "\r\n";
    const QString path = QStringLiteral("D:\\uploads\\clients.txt");
    WriteFile(path, file);

    // Both passes read the same file and write the same error file, the second replacing the
    // first. The lists are separate, so A2 is new again in the second pass.
    for (const int market : {kMarketCM, kMarketCD}) {
        SCOPED_TRACE(market);
        const UploadResult result =
            ClientFiles::UploadClientFile(path, CClientList(CClientList::Clients, market));
        EXPECT_EQ(result.status, UploadResult::Done);
        // Refused lines are counted too.
        EXPECT_EQ(result.lines, int(std::size(lines)));
        // Only the first A2 line and a4 are good; the A2 at the end repeats an account already
        // added and is refused with 811.
        EXPECT_EQ(result.added, 2);
        EXPECT_EQ(result.errorFile, QStringLiteral("D:\\uploads\\clients.out"));
        QByteArray expected;
        for (const auto& l : lines)
            expected += (market == kMarketCM ? l.cm : l.cd) + "\r\n";
        EXPECT_EQ(ReadFile(result.errorFile).toStdString(), expected.toStdString());
    }
    // Each member got the two good lines, the name cut to 25 and the participant kept.
    for (const char* member : {kMember, kOtherMember}) {
        EXPECT_EQ(Accounts(false, member), (std::vector<std::string>{"A2", "A4"})) << member;
        std::vector<ClientRecord> found;
        ClientSearchKey key{};
        // The key matches as a prefix: "A" finds both A2 and A4.
        SetFieldText(key.accountNumber, "A");
        gLocalDB->SearchClientDB({}, key, found,
                                 QByteArray(member) == kMember ? kMarketCD : kMarketCM, {});
        ASSERT_EQ(found.size(), 2u);
        EXPECT_STREQ(found[0].clientName, "ABCDEFGHIJKLMNOPQRSTUVWXY");
        // From "a4,john,,p1": the skipped empty run makes p1 the participant, stored in capitals.
        EXPECT_STREQ(found[1].participantId, "P1");
        EXPECT_EQ(found[1].userId, 7);
    }
}

// AC3 belongs to the other member and must not appear in the saved file. It is left in the
// database until the end, where it shows that another member's clients do not count as something
// to save.
TEST_F(ClientFilesTest, ASavedListUploadsWholeIntoAnEmptyListAndNotAtAllIntoItsOwn) {
    AddClients({Client("AC1", "FIRST", "P1", "ABCDE1234F"), Client("AC2", "SECOND"),
                Client("ZZ9", "ANOTHER", "P2"), Client("AC3", "OTHERS", "", "", kOtherMember)});
    const CClientList list(CClientList::Clients, kMarketCD);
    const QString path = QStringLiteral("D:\\lists\\saved.txt");
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\lists"))));
    ASSERT_TRUE(ClientFiles::SaveClientsToFile(path, list));
    // Columns are padded to 10, 25, 12 and 12 characters, each ended by a comma. An absent
    // participant is written as blanks, not as nothing: the upload skips empty runs, and a PAN
    // after one would move into the participant's place.
    EXPECT_EQ(ReadFile(path),
              "AC1       ,FIRST                    ,P1          ,ABCDE1234F  ,\r\n"
              "AC2       ,SECOND                   ,            ,            ,\r\n"
              "ZZ9       ,ANOTHER                  ,P2          ,            ,\r\n");

    // Into its own list: every line is there already.
    UploadResult result = ClientFiles::UploadClientFile(path, list);
    EXPECT_EQ(result.lines, 3);
    EXPECT_EQ(result.added, 0);
    // Splitting at the line feed leaves the carriage return on each piece and an empty piece after
    // the last line, hence the "\r" in the check and the skip.
    for (const QByteArray& line : ReadFile(result.errorFile).split('\n'))
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith(",811\r")) << line.toStdString();
        }

    // Into the debarred list, still empty, and into the emptied client master: every line.
    result = ClientFiles::UploadClientFile(path, CClientList(CClientList::Debarred, kMarketCD));
    EXPECT_EQ(result.added, 3);
    // Clients arriving in the debarred list also set the application's flag for it.
    EXPECT_EQ(gApp.m_bDebarredClients, 1);
    for (const char* account : {"AC1", "AC2", "ZZ9"})
        ASSERT_EQ(list.Delete(Client(account)), 0);
    result = ClientFiles::UploadClientFile(path, list);
    EXPECT_EQ(result.added, 3);
    // No line was refused, so no code was appended and the error file equals the upload byte for
    // byte.
    EXPECT_EQ(ReadFile(result.errorFile), ReadFile(path));
    std::vector<ClientRecord> back;
    ASSERT_EQ(list.Search({}, {}, {}, {}, back), 0);
    // The three come back in account order, AC1 first and ZZ9 last, without the blanks that padded
    // them in the file.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_STREQ(back[0].pan, "ABCDE1234F");
    EXPECT_STREQ(back[2].participantId, "P2");

    // Mended: nothing to save (or a write that fails) emptied the user's file. It is replaced
    // only whole, and only by clients.
    const QByteArray saved = ReadFile(path);
    {
        // Disarms the fault when the block ends, so that the file calls after it work again.
        fault::ScopedReset disarm;
        fault::FailOnCall("file.write", 1);
        EXPECT_FALSE(ClientFiles::SaveClientsToFile(path, list));
        EXPECT_EQ(ReadFile(path), saved);
    }
    for (const char* account : {"AC1", "AC2", "ZZ9"})
        ASSERT_EQ(list.Delete(Client(account)), 0);
    // AC3 is still stored at this point; the next step deletes it as well and tries with no
    // clients at all.
    EXPECT_FALSE(ClientFiles::SaveClientsToFile(path, list)) << "another member's clients only";
    ASSERT_EQ(list.Delete(Client("AC3", "", "", "", kOtherMember)), 0);
    EXPECT_FALSE(ClientFiles::SaveClientsToFile(path, list));
    EXPECT_EQ(ReadFile(path), saved);
}

// Each way of failing has its own status: a missing file, an empty one, and an error file that
// cannot be made.
TEST_F(ClientFilesTest, FilesThatCannotBeUploaded) {
    const CClientList list(CClientList::Clients, kMarketCD);
    EXPECT_EQ(ClientFiles::UploadClientFile(QStringLiteral("D:\\none.txt"), list).status,
              UploadResult::NoFile);
    WriteFile(QStringLiteral("D:\\empty.txt"), "");
    EXPECT_EQ(ClientFiles::UploadClientFile(QStringLiteral("D:\\empty.txt"), list).status,
              UploadResult::BlankFile);
    // A file that is its own error file would be emptied before it is read: it stays whole.
    WriteFile(QStringLiteral("D:\\list.out"), "AC1,NAME\r\n");
    EXPECT_EQ(ClientFiles::UploadClientFile(QStringLiteral("D:\\list.out"), list).status,
              UploadResult::ErrorFileFailed);
    EXPECT_EQ(ReadFile(QStringLiteral("D:\\list.out")), "AC1,NAME\r\n");
    // None of the three attempts may have added a client.
    EXPECT_TRUE(Accounts(false).empty());

    // An error file that cannot be written keeps the last one and is told, never left cut.
    WriteFile(QStringLiteral("D:\\list.txt"), "AC1,NAME\r\nAC2,OTHER\r\n");
    WriteFile(QStringLiteral("D:\\list.out"), "the last upload's lines\r\n");
    // The error file can fail while its text is written or when it is renamed into place; the old
    // one must survive both.
    for (const char* point : {"file.write", "file.rename"}) {
        fault::ScopedReset disarm;
        fault::FailOnCall(point, 1);
        const UploadResult result =
            ClientFiles::UploadClientFile(QStringLiteral("D:\\list.txt"), list);
        EXPECT_EQ(result.status, UploadResult::ErrorFileFailed) << point;
        // The count covers the lines read, whatever became of them, so it is 2 on the second pass
        // as well, when the first may already have stored the accounts.
        EXPECT_EQ(result.lines, 2) << point;
        EXPECT_EQ(ReadFile(QStringLiteral("D:\\list.out")), "the last upload's lines\r\n") << point;
    }
}

TEST_F(ClientFilesTest, TheBackupHoldsTheMembersClientsAndIsReadOnly) {
    AddClients({Client("AC1", "FIRST", "P1", "PAN1"), Client("AC2", "SECOND"),
                Client("AC3", "OTHERS", "", "", kOtherMember)});
    const CClientList list(CClientList::Clients, kMarketCD);
    // The file name is made from the member's id, M0001 after "CL", so each member has a backup of
    // its own.
    const QString path = ClientFiles::BackupFileName(list);
    EXPECT_EQ(path, QStringLiteral("D:\\ZovaCDDB-PLW\\BACKUP\\CLM0001.dat"));
    // A new set-up has no backup folder yet: the first backup makes it.
    ASSERT_TRUE(ClientFiles::WriteBackupFile(list));
    // The records follow each other with no separator, in account order, and the other member's
    // AC3 is not among them.
    EXPECT_EQ(ReadFile(path), BackupRecord("AC1", "FIRST", "P1") + BackupRecord("AC2", "SECOND"));
    EXPECT_TRUE(ReadOnly(path));
    // The next one replaces it; one that cannot be written keeps it.
    ASSERT_EQ(list.Delete(Client("AC1")), 0);
    {
        fault::ScopedReset disarm;
        fault::FailOnCall("file.write", 1);
        EXPECT_FALSE(ClientFiles::WriteBackupFile(list));
        EXPECT_EQ(ReadFile(path),
                  BackupRecord("AC1", "FIRST", "P1") + BackupRecord("AC2", "SECOND"));
        // A failed attempt must leave the attribute as well as the contents.
        EXPECT_TRUE(ReadOnly(path));
    }
    // The existing backup is read-only at this point, and replacing it must work all the same.
    ASSERT_TRUE(ClientFiles::WriteBackupFile(list));
    EXPECT_EQ(ReadFile(path), BackupRecord("AC2", "SECOND"));
    EXPECT_TRUE(ReadOnly(path));
}

} // namespace
