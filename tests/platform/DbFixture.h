#pragma once

// A sandboxed database root with schema files of the test's choosing and the engine's
// transaction-file service running on it. Shared by the engine and the local-database tests.

#include "platform/db/DbEngine.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <mutex>
#include <string>
#include <vector>

class DbFixture : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        ASSERT_TRUE(QDir().mkpath(DbRoot()));
        Errors().clear();
    }

    void TearDown() override {
        if (m_tfs) zdb::TfsTerm(m_tfs);
        Sandbox::TearDown();
    }

    QString DbRoot() const { return drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW"); }

    // Writes <root>/<name>/<name>.dbd.
    void InstallSchema(const QString& name, const QByteArray& text) const {
        ASSERT_TRUE(QDir().mkpath(DbRoot() + '/' + name));
        QFile f(DbRoot() + '/' + name + '/' + name + QStringLiteral(".dbd"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    void InstallSchemaFile(const QString& name, const QString& path) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        InstallSchema(name, f.readAll());
    }

    void StartService() {
        ASSERT_EQ(zdb::TfsInit(DbRoot().toLocal8Bit().constData(), &m_tfs), zdb::kOkay);
    }
    void StopService() {
        ASSERT_EQ(zdb::TfsTerm(m_tfs), zdb::kOkay);
        m_tfs = 0;
    }

    // A task with one database open as number 0, reporting errors into Errors().
    zdb::TaskHandle OpenDb(const char* name) {
        zdb::TaskHandle task = 0;
        EXPECT_EQ(zdb::OpenTask(&task), zdb::kOkay);
        zdb::SetErrorCallback(&DbFixture::Collect, task);
        EXPECT_EQ(zdb::Open(name, "s", task), zdb::kOkay);
        return task;
    }

    static std::vector<std::string>& Errors() {
        static std::vector<std::string> errors;
        return errors;
    }
    static void Collect(int status, const char* text) {
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        Errors().push_back(std::string(zdb::ErrorName(status)) + ": " + text);
    }

    zdb::TfsHandle m_tfs = 0;
};
