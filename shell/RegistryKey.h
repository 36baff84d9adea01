#pragma once

// CRegistryKey: the one way the program reads and writes its settings store. It holds at most
// one open key; every key is opened or created with full access, every value it writes is a
// string value, and every failure is a plain 0 or an empty text (nothing throws, nothing is
// shown). Objects are built on the stack for one task and used by one thread at a time.

#include "platform/registry/Registry.h"

#include <QString>
#include <cstdint>
#include <optional>

class CRegistryKey {
public:
    // Longest subkey name an enumeration returns; a longer one ends the enumeration.
    static constexpr int kMaxSubKeyName = 259;

    CRegistryKey() = default;
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Opens root\path, or root\path\subKey when subKey is not empty; with create, creates it
    // when missing. A key already held is closed first. 1 ok, 0 failure (no key held then).
    int Open(zreg::HKEY root, const QString& path, const QString& subKey, bool create);
    // 1 when a key was open.
    int Close();
    // The text of a string value; empty when the name is null, or the value missing, unreadable
    // or of another type (a DWORD holds no text).
    QString ReadString(const QString& name);
    // Writes a string value; 1 ok, 0 failure.
    int WriteString(const QString& name, const QString& text);
    // Opens (never creates) root\path\subKey and reads the value as ReadString does; a value
    // that gives no text is written as defaultText when that is not null and returned. Empty
    // text when the key is missing. The key stays open.
    QString ReadStringDefault(zreg::HKEY root, const QString& path, const QString& subKey,
                              const QString& name, const QString& defaultText);
    // The next subkey name of the open key; 1 ok, 0 at the end (text emptied, index kept).
    int EnumNextSubKey(QString& name);
    int DeleteValue(const QString& name);
    // 1 when the open key has the value, whatever it holds.
    int HasValue(const QString& name);
    // 1 when root\path exists; holds nothing.
    static int KeyExists(zreg::HKEY root, const QString& path);

    bool IsOpen() const { return m_hKey != 0; }
    std::uint32_t Disposition() const { return m_dwDisposition; }

private:
    // The text of a string value of the open key; none when it is missing, unreadable or not a
    // string value.
    std::optional<QString> ReadText(const QString& name) const;

    zreg::HKEY m_hKey = 0;
    zreg::HKEY m_hRoot = 0;
    QString m_strPath;
    std::uint32_t m_dwDisposition = 0;
    std::int32_t m_nEnumIndex = 0;
};
