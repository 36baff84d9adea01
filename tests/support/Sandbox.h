#pragma once

#include "tests/support/SourceTree.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Gives a test its own registry file, drives root and working folder, through the
// ZOVA_REGISTRY and ZOVA_DRIVES variables and the process working folder; restores all three
// afterwards. Tests that touch settings, files or the database derive their fixture from it.
class Sandbox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString root() const { return m_dir.path(); }
    QString registryFile() const { return m_dir.filePath(QStringLiteral("registry.reg")); }
    QString drivesRoot() const { return m_dir.filePath(QStringLiteral("drives")); }
    QString workFolder() const { return m_dir.filePath(QStringLiteral("work")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRegistry;
    QByteArray m_oldDrives;
    QString m_oldWorkFolder;
};

// Sets an environment variable back to a value read with qgetenv (null: unset it).
void RestoreEnv(const char* name, const QByteArray& value);
