#pragma once

// The local-database tests' fixture: the engine's service on a sandboxed root, a fresh
// gLocalDB, captured message boxes and displayed engine errors, and the application log.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "platform/db/DbSchema.h"
#include "platform/win/MessageBox.h"
#include "tests/platform/DbFixture.h"
#include "tests/support/SourceTree.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// gLocalDB with the blocks and the wrapper open to the tests.
class TestLocalDB : public CLocalDB {
public:
    using CLocalDB::Block;
    using CLocalDB::m_db;
};

class LocalDbFixture : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        m_boxes = std::make_unique<win::CMessageBoxResponder>();
        SetThreadTasksLookup(&OwnTasks);
        gLocalDB = new TestLocalDB;
    }

    void TearDown() override {
        for (DbTaskBlock& b : CurrentThreadTasks()->blocks)
            if (b.task) gLocalDB->CloseDatabase(0, &b);
        delete gLocalDB;
        gLocalDB = nullptr;
        SetThreadTasksLookup({});
        m_boxes.reset();
        DbFixture::TearDown();
    }

    // Each thread of a test keeps its own tasks, as each thread of the program does.
    static DbThreadTasks* OwnTasks() {
        thread_local DbThreadTasks tasks;
        return &tasks;
    }

    static TestLocalDB& Db() { return static_cast<TestLocalDB&>(*gLocalDB); }

    static QString RealSchema(const char* file) {
        return SourcePath("resources/db/") + QLatin1String(file);
    }

    static zdb::DbSchema LoadSchema(const QString& path) {
        zdb::DbSchema schema;
        std::string error;
        EXPECT_TRUE(schema.Load(path.toStdString(), &error)) << error;
        return schema;
    }

    // Opens a database on the calling thread's block of the slot.
    void Open(const char* name, int16_t slot) {
        ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, name, "s", "task", "", slot, nullptr), 0)
            << name;
    }

    static DbTaskBlock& Block(int16_t slot) {
        return CurrentThreadTasks()->blocks[slot < 0 ? 0 : 2 + slot];
    }

    QByteArray Log() const {
        QFile f(workFolder() + QStringLiteral("/appln.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The message boxes raised so far: text and caption.
    std::vector<std::pair<std::string, std::string>> Boxes() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const win::MessageBoxRecord& b : m_boxes->Boxes()) {
            EXPECT_EQ(b.type, win::MB_OK);
            out.emplace_back(b.text.toStdString(), b.caption.toStdString());
        }
        return out;
    }

    std::unique_ptr<win::CMessageBoxResponder> m_boxes;
};

// The common database and the individual database of market 1 on their real schemas, open on
// the test's thread.
class OpenDbsFixture : public LocalDbFixture {
protected:
    static constexpr char kUser[] = "User7";

    void SetUp() override {
        LocalDbFixture::SetUp();
        InstallSchemaFile(DbFiles::kCommonDbName, RealSchema(DbFiles::kCommonSchema));
        InstallSchemaFile(kUser, RealSchema(DbFiles::kIndividualSchema));
        ASSERT_EQ(gLocalDB->InitTransactionFileService(DbRoot().toLocal8Bit().constData()), 0);
        Open(DbFiles::kCommonDbName, -1);
        Open(kUser, 1);
    }
    void TearDown() override {
        LocalDbFixture::TearDown();
        CLocalDB db;
        EXPECT_EQ(db.TermTransactionFileService(), 0);
    }
};

// A test that kills a helper program while it stores, then reads what survived: the helper
// prints a line for each step it has committed, and the test opens the database after the kill.
class KillFixture : public LocalDbFixture {
protected:
    void TearDown() override {
        LocalDbFixture::TearDown();
        if (m_serviceStarted) {
            EXPECT_EQ(CLocalDB().TermTransactionFileService(), 0);
        }
    }

    // Runs the built helper with the database root and args until it has printed `lines` lines
    // (or a minute has passed), kills it and returns every line it printed; empty, with a
    // failure, when it did not die by the kill.
    QList<QByteArray> RunUntilKilled(const char* helper, const QStringList& args, int lines) {
        QProcess child;
        child.setWorkingDirectory(workFolder());
        child.start(BuiltProgram(QLatin1String(helper)), QStringList{DbRoot()} + args);
        if (!child.waitForStarted()) {
            ADD_FAILURE() << helper << " did not start";
            return {};
        }
        QByteArray out;
        // A helper that prints nothing in time is killed all the same, and the caller fails.
        const QDeadlineTimer deadline(60000);
        while (out.count('\n') < lines && child.state() == QProcess::Running &&
               !deadline.hasExpired()) {
            child.waitForReadyRead(10000);
            out += child.readAllStandardOutput();
        }
        child.kill();
        child.waitForFinished();
        out += child.readAllStandardOutput();
        if (child.exitStatus() != QProcess::CrashExit) {
            ADD_FAILURE() << helper << " ended before the kill: "
                          << child.readAllStandardError().constData();
            return {};
        }
        return out.trimmed().split('\n');
    }

    // The engine's service on the killed helper's files, as a restarted program starts it.
    void RestartService() {
        ASSERT_EQ(gLocalDB->InitTransactionFileService(DbRoot().toLocal8Bit().constData()), 0);
        m_serviceStarted = true;
    }

private:
    bool m_serviceStarted = false;
};
