/*
 * Exercises the registry wrapper on real key paths below one test key of the current user: opening
 * and creating, string values, defaults and the walk over subkeys. One wrapper object is reused
 * for several opens in a test, so each open must move it to the new key. The wrapper answers 1 for
 * success and 0 for failure, while the raw registry calls used as a cross-check answer
 * ERROR_SUCCESS, which is 0. Those raw calls show what is really stored, such as type and size,
 * which the wrapper's own reads would hide.
 */
#include "shell/RegistryKey.h"
#include "tests/support/Sandbox.h"

#include <QFile>

using namespace zreg;

namespace {
const QString kBase = QStringLiteral("SOFTWARE\\Test");

class RegistryKeyTest : public Sandbox {};
} // namespace

TEST_F(RegistryKeyTest, OpenJoinsSubKeyAndCreatesOnlyWhenAsked) {
    CRegistryKey key;
    // A failed open without the create flag must leave nothing behind: the object stays closed and
    // not even the parent path comes into being.
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QStringLiteral("X"), false), 0);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(CRegistryKey::KeyExists(HKEY_CURRENT_USER, kBase), 0);

    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QStringLiteral("X"), true), 1);
    EXPECT_EQ(key.Disposition(), REG_CREATED_NEW_KEY);
    EXPECT_EQ(key.WriteString(QStringLiteral("v"), QStringLiteral("in X")), 1);
    EXPECT_EQ(CRegistryKey::KeyExists(HKEY_CURRENT_USER, kBase + QStringLiteral("\\X")), 1);

    // An empty subkey opens exactly the path.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QString(), false), 1);
    // The value was written into X, so an empty answer here proves the object has moved from X to
    // its parent.
    EXPECT_EQ(key.ReadString(QStringLiteral("v")), QString());
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QStringLiteral("X"), true), 1);
    // The create flag does no harm to a key that exists: it is opened with its values kept, and
    // only the disposition tells the two cases apart.
    EXPECT_EQ(key.Disposition(), REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(key.ReadString(QStringLiteral("v")), QStringLiteral("in X"));
    EXPECT_EQ(key.Close(), 1);
    EXPECT_EQ(key.Close(), 0);
    // With no key every call fails quietly.
    EXPECT_EQ(key.ReadString(QStringLiteral("v")), QString());
    EXPECT_EQ(key.WriteString(QStringLiteral("v"), QStringLiteral("x")), 0);
}

TEST_F(RegistryKeyTest, WriteStringStoresTextWithItsTerminator) {
    CRegistryKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QString(), true), 1);
    // An empty text and a null one differ: the empty one is stored as a value, the null one is
    // refused and leaves no value behind.
    ASSERT_EQ(key.WriteString(QStringLiteral("empty"), QLatin1String("")), 1);
    EXPECT_EQ(key.WriteString(QStringLiteral("null"), QString()), 0);
    EXPECT_EQ(key.HasValue(QStringLiteral("null")), 0);

    HKEY raw = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kBase, &raw), ERROR_SUCCESS);
    std::uint32_t type = 0, size = 0;
    ASSERT_EQ(RegQueryValueEx(raw, QStringLiteral("empty"), &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The one byte is the terminator, counted in the size although the text has no characters.
    EXPECT_EQ(size, 1u);
    RegCloseKey(raw);
    EXPECT_EQ(key.HasValue(QStringLiteral("empty")), 1);
    // QString compares null and empty as equal, so this read alone could not tell a stored empty
    // text from a missing value; HasValue above does.
    EXPECT_EQ(key.ReadString(QStringLiteral("empty")), QString());
    EXPECT_EQ(key.DeleteValue(QStringLiteral("empty")), 1);
    EXPECT_EQ(key.DeleteValue(QStringLiteral("empty")), 0);
}

TEST_F(RegistryKeyTest, ReadStringDefaultWritesTheDefaultOnlyIntoAnExistingKey) {
    CRegistryKey key;
    // With the key itself missing, the answer is empty and not the default "A", and the call
    // creates no key.
    EXPECT_EQ(key.ReadStringDefault(HKEY_CURRENT_USER, kBase, QStringLiteral("K"),
                                    QStringLiteral("Drive"), QStringLiteral("A")),
              QString());
    EXPECT_EQ(CRegistryKey::KeyExists(HKEY_CURRENT_USER, kBase + QStringLiteral("\\K")), 0);

    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QStringLiteral("K"), true), 1);
    EXPECT_EQ(key.ReadStringDefault(HKEY_CURRENT_USER, kBase, QStringLiteral("K"),
                                    QStringLiteral("Drive"), QStringLiteral("A")),
              QStringLiteral("A"));
    // The default is now stored: a second call with another default still answers it.
    EXPECT_EQ(key.ReadStringDefault(HKEY_CURRENT_USER, kBase, QStringLiteral("K"),
                                    QStringLiteral("Drive"), QStringLiteral("B")),
              QStringLiteral("A"));
    // The key stays open.
    EXPECT_TRUE(key.IsOpen());
    EXPECT_EQ(key.ReadString(QStringLiteral("Drive")), QStringLiteral("A"));
}

TEST_F(RegistryKeyTest, OnlyStringValuesReadAsText) {
    // A DWORD where a text is expected holds no text: its bytes are never read as one.
    CRegistryKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QStringLiteral("K"), true), 1);
    HKEY raw = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kBase + QStringLiteral("\\K"), &raw), ERROR_SUCCESS);
    ASSERT_EQ(RegSetDword(raw, QStringLiteral("Drive"), 67),
              ERROR_SUCCESS); // 'C' in its first byte
    // HasValue reports presence whatever the type, so it answers 1 where ReadString finds no text.
    EXPECT_EQ(key.HasValue(QStringLiteral("Drive")), 1);
    EXPECT_EQ(key.ReadString(QStringLiteral("Drive")), QString());
    // With a default, such a value is replaced as a missing one would be.
    EXPECT_EQ(key.ReadStringDefault(HKEY_CURRENT_USER, kBase, QStringLiteral("K"),
                                    QStringLiteral("Drive"), QStringLiteral("A")),
              QStringLiteral("A"));
    std::uint32_t type = 0, size = 0;
    ASSERT_EQ(RegQueryValueEx(raw, QStringLiteral("Drive"), &type, nullptr, &size), ERROR_SUCCESS);
    // The raw handle sees the type changed from DWORD to string, so the default was really stored
    // and not merely returned.
    EXPECT_EQ(type, REG_SZ);
    RegCloseKey(raw);
}

TEST_F(RegistryKeyTest, EnumNextSubKeyGivesEachNameOnceThenStops) {
    CRegistryKey key;
    // The names are created in the order b, A, c, so the expected A, b, c cannot simply be the
    // order of creation.
    for (const char* name : {"b", "A", "c"})
        ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QLatin1String(name), true), 1);
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QString(), false), 1);
    QStringList seen;
    QString name;
    while (key.EnumNextSubKey(name))
        seen << name;
    EXPECT_EQ(seen, (QStringList{"A", "b", "c"}));
    // The name is filled beforehand to show that the end of the enumeration clears it and does not
    // leave the last text standing.
    name = QStringLiteral("stale");
    EXPECT_EQ(key.EnumNextSubKey(name), 0);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(key.EnumNextSubKey(name), 0);
    // A new open restarts the enumeration.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kBase, QString(), false), 1);
    EXPECT_EQ(key.EnumNextSubKey(name), 1);
    EXPECT_EQ(name, QStringLiteral("A"));
}
