/*
 * Wraps one registry handle, where 0 stands for no key. Opening closes the held key and restarts
 * the subkey enumeration, the value methods then work on the held key, and the destructor closes
 * it. Text is stored as UTF-8 with its terminator, and reading relies on that encoding.
 */
#include "shell/RegistryKey.h"

CRegistryKey::~CRegistryKey() {
    Close();
}

int CRegistryKey::Open(zreg::HKEY root, const QString& path, const QString& subKey, bool create) {
    // Closing a held key first keeps handles from leaking when an object is reopened.
    Close();
    m_nEnumIndex = 0;
    m_hRoot = root;
    m_strPath = path;
    QString full = path;
    if (!subKey.isEmpty()) full += QLatin1Char('\\') + subKey;
    std::int32_t rc;
    if (create) {
        // Only this branch passes the disposition; after a plain open, Disposition() still gives
        // the earlier value.
        rc = zreg::RegCreateKeyEx(root, full, &m_hKey, &m_dwDisposition);
    } else {
        rc = zreg::RegOpenKeyEx(root, full, &m_hKey);
    }
    if (rc != zreg::ERROR_SUCCESS) {
        m_hKey = 0;
        return 0;
    }
    return 1;
}

int CRegistryKey::Close() {
    // A second close does nothing, so the destructor may follow an explicit Close.
    if (m_hKey == 0) return 0;
    zreg::RegCloseKey(m_hKey);
    m_hKey = 0;
    return 1;
}

QString CRegistryKey::ReadString(const QString& name) {
    if (name.isNull()) return {};
    return ReadText(name).value_or(QString());
}

// Asks for type and size first, then fetches the bytes. An empty stored string is a result here,
// distinct from no value at all.
std::optional<QString> CRegistryKey::ReadText(const QString& name) const {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (zreg::RegQueryValueEx(m_hKey, name, &type, nullptr, &size) != zreg::ERROR_SUCCESS)
        return std::nullopt;
    // A value of another type (a DWORD) holds no text; its bytes read as one would be garbage.
    if (type != zreg::REG_SZ) return std::nullopt;
    // The extra zero byte ends the text even when the stored data has no terminator; fromUtf8
    // stops at the first NUL.
    QByteArray data(qsizetype(size) + 1, '\0');
    std::uint32_t have = size;
    if (zreg::RegQueryValueEx(m_hKey, name, nullptr, data.data(), &have) != zreg::ERROR_SUCCESS)
        return std::nullopt;
    return QString::fromUtf8(data.constData());
}

int CRegistryKey::WriteString(const QString& name, const QString& text) {
    // Null is refused, but an empty text that is not null is written as a single terminator byte.
    if (name.isNull() || text.isNull()) return 0;
    const QByteArray data = text.toUtf8();
    return zreg::RegSetValueEx(m_hKey, name, zreg::REG_SZ, data.constData(),
                               std::uint32_t(data.size() + 1)) == zreg::ERROR_SUCCESS
               ? 1
               : 0;
}

QString CRegistryKey::ReadStringDefault(zreg::HKEY root, const QString& path, const QString& subKey,
                                        const QString& name, const QString& defaultText) {
    Close();
    m_nEnumIndex = 0;
    m_hRoot = root;
    m_strPath = path;
    if (zreg::RegOpenKeyEx(root, path + QLatin1Char('\\') + subKey, &m_hKey) !=
        zreg::ERROR_SUCCESS) {
        m_hKey = 0;
        return {};
    }
    if (name.isNull()) return {};
    // A stored empty string counts as text and is returned, so the default doesn't replace it. A
    // value of another type gives none and is overwritten by the default.
    if (const std::optional<QString> text = ReadText(name)) return *text;
    if (defaultText.isNull()) return {};
    // The result of the write is not looked at: the caller gets the default even if it could not
    // be stored.
    WriteString(name, defaultText);
    return defaultText;
}

int CRegistryKey::EnumNextSubKey(QString& name) {
    QString found;
    // The index moves only on success, so calls after the end ask for the same position again.
    // Open restarts it at 0. Deleting subkeys between calls shifts the positions and makes the
    // loop skip names.
    if (zreg::RegEnumKeyEx(m_hKey, std::uint32_t(m_nEnumIndex), &found) != zreg::ERROR_SUCCESS ||
        found.size() > kMaxSubKeyName) {
        name.clear();
        return 0;
    }
    name = found;
    ++m_nEnumIndex;
    return 1;
}

int CRegistryKey::DeleteValue(const QString& name) {
    return zreg::RegDeleteValue(m_hKey, name) == zreg::ERROR_SUCCESS ? 1 : 0;
}

int CRegistryKey::KeyExists(zreg::HKEY root, const QString& path) {
    // A local handle, closed before returning, so no object's key is touched.
    zreg::HKEY key = 0;
    if (zreg::RegOpenKeyEx(root, path, &key) != zreg::ERROR_SUCCESS) return 0;
    zreg::RegCloseKey(key);
    return 1;
}

int CRegistryKey::HasValue(const QString& name) {
    std::uint32_t size = 0;
    // Without a data buffer the query only reports whether the value is there and its size.
    return zreg::RegQueryValueEx(m_hKey, name, nullptr, nullptr, &size) == zreg::ERROR_SUCCESS ? 1
                                                                                               : 0;
}
