#pragma once

#include "tests/support/SourceTree.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Gives a test its own registry file, drives root and working folder, through the
// ZOVA_REGISTRY and ZOVA_DRIVES variables and the process working folder; restores all three
// afterwards. Tests that touch settings, files or the database derive their fixture from it.
// A test that another test runs in a process of its own works in the folder that test names in
// $ZOVA_SANDBOX_ROOT, which outlives it, so that the next process finds what it left there.
class Sandbox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString root() const { return m_given.isEmpty() ? m_dir.path() : m_given; }
    QString registryFile() const { return root() + QStringLiteral("/registry.reg"); }
    QString drivesRoot() const { return root() + QStringLiteral("/drives"); }
    QString workFolder() const { return root() + QStringLiteral("/work"); }

private:
    QTemporaryDir m_dir;
    QString m_given;
    QByteArray m_oldRegistry;
    QByteArray m_oldDrives;
    QString m_oldWorkFolder;
};

// Sets an environment variable back to a value read with qgetenv (null: unset it).
void RestoreEnv(const char* name, const QByteArray& value);
