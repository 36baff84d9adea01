#pragma once

// What the client-list tests share: the common database and market 1's individual database
// open (ReferenceDbFixture), the currency-derivatives market logged on by member "M0001" and
// user 7 with its data on drive D, the application's paths and database inputs installed,
// participants P1 and P2 known to both markets, and helpers that store clients and read files.

#include "localdb/ClientRecords.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/ShellInputs.h"
#include "platform/fs/Drives.h"
#include "protocol/FieldText.h"
#include "services/DataPaths.h"
#include "shell/AppData.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

class ClientsFixture : public ReferenceDbFixture {
protected:
    static constexpr char kMember[] = "M0001";
    static constexpr char kOtherMember[] = "M0000"; // the capital market's member

    void SetUp() override {
        ReferenceDbFixture::SetUp();
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        LogOn(kMarketCD, kMember);
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.LogDrive, "D");
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.m_bDebarredClients = 0;
        gApp.InstallPathInputs();
        gApp.InstallLocalDbInputs();
        for (const int market : {0, 1})
            for (const char* id : {"P1", "P2"}) {
                ParticipantRecord p{};
                SetFieldText(p.participantId, id);
                p.market = market;
                Store(ComRec::PARTICIPANT, p);
            }
    }
    void TearDown() override {
        LocalDbShell::SetInputs({});
        DataPaths::SetInputs({});
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.LogDrive, "");
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        gApp.m_bDebarredClients = 0;
        ReferenceDbFixture::TearDown();
    }

    static void LogOn(int market, const char* member, int32_t user = 7) {
        CMarketSession& s = gApp.m_Sessions[market];
        s.m_bLoggedOn = 1;
        SetFieldText(s.m_szMemberId, member);
        s.m_nUserId = user;
    }

    static ClientRecord Client(const char* account, const char* name = "NAME",
                               const char* participant = "", const char* pan = "",
                               const char* member = kMember) {
        ClientRecord c{};
        SetFieldText(c.accountNumber, account);
        SetFieldText(c.clientName, name);
        SetFieldText(c.participantId, participant);
        SetFieldText(c.memberId, member);
        c.userId = 7;
        SetFieldText(c.pan, pan);
        return c;
    }
    static void AddClients(std::initializer_list<ClientRecord> clients) {
        for (const ClientRecord& c : clients)
            ASSERT_EQ(gLocalDB->AddClient(c), 0) << c.accountNumber;
    }
    static void AddDebarred(std::initializer_list<ClientRecord> clients) {
        for (const ClientRecord& c : clients)
            ASSERT_EQ(gLocalDB->AddDebarredClient(c), 0) << c.accountNumber;
    }

    // The accounts of a list (of a member, as the database holds them).
    static std::vector<std::string> Accounts(bool debarred, const char* member = kMember) {
        std::vector<ClientRecord> list;
        ClientSearchKey key{};
        const int market = QByteArray(member) == kMember ? kMarketCD : kMarketCM;
        if (debarred)
            gLocalDB->SearchDebarredClientDB({}, key, list, market, {});
        else
            gLocalDB->SearchClientDB({}, key, list, market, {});
        std::vector<std::string> out;
        for (const ClientRecord& c : list)
            out.emplace_back(c.accountNumber);
        return out;
    }

    // A client in the backup file: 10, 25 and 12 characters and a blank.
    static QByteArray BackupRecord(const char* account, const char* name,
                                   const char* participant = "") {
        return QByteArray(account).leftJustified(10) + QByteArray(name).leftJustified(25) +
               QByteArray(participant).leftJustified(12) + ' ';
    }

    // A file of the program's paths: written with its bytes, or read whole.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        const QString native = zfs::NativePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(native).absolutePath()));
        QFile f(native);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // No one may write the file, by its mode bits (root may write it anyway).
    static bool ReadOnly(const QString& path) {
        const QFileInfo info(zfs::NativePath(path));
        return info.exists() &&
               !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    }
    static QByteArray ReadFile(const QString& path) {
        QFile f(zfs::NativePath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
