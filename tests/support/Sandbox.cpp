/*
 * The fixture points the registry file, drives root and working folder at the test's own root in
 * SetUp and undoes this in TearDown, which relies on the values SetUp read before changing them.
 */
#include "tests/support/Sandbox.h"

#include "platform/registry/Registry.h"

#include <QDir>

void Sandbox::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_given = qEnvironmentVariable("ZOVA_SANDBOX_ROOT");
    m_oldRegistry = qgetenv("ZOVA_REGISTRY");
    m_oldDrives = qgetenv("ZOVA_DRIVES");
    m_oldWorkFolder = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(drivesRoot()));
    ASSERT_TRUE(QDir().mkpath(workFolder()));
    qputenv("ZOVA_REGISTRY", registryFile().toLocal8Bit());
    qputenv("ZOVA_DRIVES", drivesRoot().toLocal8Bit());
    ASSERT_TRUE(QDir::setCurrent(workFolder()));
}

void Sandbox::TearDown() {
    // Settings not written yet go to this test's file while it still exists.
    zreg::RegFlushKey(zreg::HKEY_CURRENT_USER);
    QDir::setCurrent(m_oldWorkFolder);
    RestoreEnv("ZOVA_REGISTRY", m_oldRegistry);
    RestoreEnv("ZOVA_DRIVES", m_oldDrives);
}

// qgetenv gives a null array for an unset variable but an empty one for a variable set to nothing,
// so isNull keeps the two apart.
void RestoreEnv(const char* name, const QByteArray& value) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
