#pragma once

// The per-user settings store: a tree of keys below two roots, each key holding named string
// and DWORD values. Key and value names are compared without regard to case and keep the case
// they were created with. The calls follow the registry calls the program was written against
// (open or create with a disposition, query with size then data, enumerate by index), answer
// with the same result codes and never throw.
//
// The whole store lives in one UTF-8 text file in the registry-export format:
// $ZOVA_REGISTRY, else $XDG_CONFIG_HOME/zova-cds/registry.reg. The file is read on first use and
// read again whenever $ZOVA_REGISTRY names another file (the changes for the file left are
// written first). Changes are written together, atomically (temporary file, fsync, rename):
// within a fifth of a second of the first of them, on RegFlushKey and when the process exits,
// so that a crash loses at most the changes of that last moment and never leaves a torn file.
// A write that fails undoes the changes it held and is reported; until a write succeeds again,
// each change is written at once and its call answers ERROR_WRITE_FAULT when it fails. A file
// that exists but cannot be read is reported and never written over: changes are refused with
// ERROR_WRITE_FAULT, and the file is read again on the next call.
// Every call may be made from any thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace zreg {

// An open key. The two roots are predefined; every other handle comes from RegOpenKeyEx or
// RegCreateKeyEx, is unique within the run and is given back with RegCloseKey.
using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Result codes of the calls.
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;     // no such key or value
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;     // closed or unknown key handle
inline constexpr std::int32_t ERROR_WRITE_FAULT = 29;       // the change cannot be saved
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87; // bad name, type or buffer
inline constexpr std::int32_t ERROR_MORE_DATA = 234;        // buffer too small; size tells the need
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;    // enumeration index past the end
inline constexpr std::int32_t ERROR_KEY_DELETED = 1018;     // the open key was deleted

// Value types.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_DWORD = 4;

// Dispositions of RegCreateKeyEx.
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Opens or creates `subKey` (backslash-separated, may be empty) below `key`.
std::int32_t RegCreateKeyEx(HKEY key, const QString& subKey, HKEY* result,
                            std::uint32_t* disposition = nullptr);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist (nothing is created).
std::int32_t RegOpenKeyEx(HKEY key, const QString& subKey, HKEY* result);
std::int32_t RegCloseKey(HKEY key);

// Reads a value (name empty = the key's default value). `data` null asks for the size only;
// a buffer smaller than the value gives ERROR_MORE_DATA with the needed size. A string value's
// data is its UTF-8 text with a terminating zero, a DWORD's its four bytes in host order.
std::int32_t RegQueryValueEx(HKEY key, const QString& name, std::uint32_t* type, void* data,
                             std::uint32_t* size);
// Writes a value of type REG_SZ (data up to its first zero byte, UTF-8) or REG_DWORD (4 bytes).
std::int32_t RegSetValueEx(HKEY key, const QString& name, std::uint32_t type, const void* data,
                           std::uint32_t size);
std::int32_t RegDeleteValue(HKEY key, const QString& name);
// Deletes `subKey` below `key` with all its subkeys and values.
std::int32_t RegDeleteTree(HKEY key, const QString& subKey);

// Enumeration by index: subkeys in the order of their names compared without regard to case,
// values in the order they were first written. Past the end: ERROR_NO_MORE_ITEMS.
std::int32_t RegEnumKeyEx(HKEY key, std::uint32_t index, QString* name);
std::int32_t RegEnumValue(HKEY key, std::uint32_t index, QString* name,
                          std::uint32_t* type = nullptr);

// Writes every change not yet written, now; the key only has to be valid. ERROR_WRITE_FAULT
// when the changes could not be saved (by this call or the write before it) and were undone.
std::int32_t RegFlushKey(HKEY key);

// Convenience forms of the calls above.
std::int32_t RegSetString(HKEY key, const QString& name, const QString& text);
std::int32_t RegSetDword(HKEY key, const QString& name, std::uint32_t value);
// ERROR_FILE_NOT_FOUND when missing; a DWORD read as text gives its decimal digits.
std::int32_t RegGetString(HKEY key, const QString& name, QString* text);
std::int32_t RegGetDword(HKEY key, const QString& name, std::uint32_t* value);
bool RegKeyExists(HKEY root, const QString& path);

// The file of the store as configured now.
QString RegistryFilePath();

// What a report of the store's file tells.
enum class StoreReport {
    Damaged,    // read in part (once per reading): the readable part is kept
    Unreadable, // cannot be read (once until it is read): no change is saved meanwhile
    NotSaved,   // a write failed (once until a write succeeds): the changes it held are undone
};
// Receives the one-line reports of the store's file, from the thread that made the call or the
// writer's thread. The program installs its own at start; without one they go to qWarning.
using DamageReporter = std::function<void(StoreReport kind, const QString& text)>;
void SetDamageReporter(DamageReporter reporter);

} // namespace zreg
