/*
 * Reads and writes single string values under HKEY_CURRENT_USER for the settings tests.
 */
#include "tests/shell/AppSettingsTestSupport.h"

#include "platform/registry/Registry.h"

QString RegValue(const QString& path, const QString& name) {
    zreg::HKEY key = 0;
    if (zreg::RegOpenKeyEx(zreg::HKEY_CURRENT_USER, path, &key) != zreg::ERROR_SUCCESS) return {};
    QString text;
    const bool found = zreg::RegGetString(key, name, &text) == zreg::ERROR_SUCCESS;
    zreg::RegCloseKey(key);
    if (!found) return {};
    // A value that is present but empty is returned as an empty, non-null string, so a null result
    // means that the key or value could not be read.
    return text.isNull() ? QLatin1String("") : text;
}

void SetRegValue(const QString& path, const QString& name, const QString& text) {
    zreg::HKEY key = 0;
    ASSERT_EQ(zreg::RegCreateKeyEx(zreg::HKEY_CURRENT_USER, path, &key), zreg::ERROR_SUCCESS);
    ASSERT_EQ(zreg::RegSetString(key, name, text), zreg::ERROR_SUCCESS);
    zreg::RegCloseKey(key);
}
