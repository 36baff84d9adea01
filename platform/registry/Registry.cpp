#include "platform/registry/Registry.h"

#include "platform/fs/FileOps.h"
#include "platform/registry/RegistryFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace zreg {

namespace {

constexpr int kMaxKeyNameLength = 255;

struct Store {
    std::mutex mutex; // guards every member
    QString file;     // the file the tree was read from
    bool loaded = false;
    std::shared_ptr<RegNode> top;
    std::map<HKEY, std::shared_ptr<RegNode>> handles;
    HKEY nextHandle = 0x1000;
    DamageReporter reporter;
};

// Never destroyed: globals that close their keys while the process exits still find it.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

// Writes the file under a temporary name in the same folder, flushes it to disk and renames it
// over the old one, so that a reader (or a crash) sees either the old or the new file whole.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = zfs::WriteAll(fd, bytes.constData(), size_t(bytes.size())) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Makes sure the tree is that of the configured file; answers the damage report to deliver
// (once the lock is released) when the file had to be read and was damaged.
std::optional<QString> EnsureLoaded(Store& s) {
    const QString file = RegistryFilePath();
    if (s.loaded && file == s.file) return std::nullopt;
    s.file = file;
    s.loaded = true;
    s.top = NewRegistryTop();
    s.handles.clear(); // keys opened in another file are no longer valid
    QFile f(file);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("The settings file %1 cannot be read: %2").arg(file, f.errorString());
    const ParseReport report = ParseRegistry(f.readAll(), *s.top);
    if (!report.damaged) return std::nullopt;
    return QStringLiteral("The settings file %1 is damaged at line %2 (%3); the readable part "
                          "is kept")
        .arg(file)
        .arg(report.line)
        .arg(report.problem);
}

void Report(Store& s, const QString& text) {
    DamageReporter reporter;
    {
        std::lock_guard lock(s.mutex);
        reporter = s.reporter;
    }
    if (reporter)
        reporter(text);
    else // stand-in until the application log exists
        qWarning("%s", qPrintable(text));
}

// Runs `body` on the loaded tree under the store's lock.
template <typename Body> std::int32_t WithStore(Body body) {
    Store& s = TheStore();
    std::optional<QString> damage;
    std::int32_t result;
    {
        std::lock_guard lock(s.mutex);
        damage = EnsureLoaded(s);
        result = body(s);
    }
    if (damage) Report(s, *damage);
    return result;
}

std::int32_t Save(Store& s) {
    return WriteFileAtomically(s.file, SerializeRegistry(*s.top)) ? ERROR_SUCCESS
                                                                  : ERROR_WRITE_FAULT;
}

std::int32_t NodeOf(Store& s, HKEY key, std::shared_ptr<RegNode>& node) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
        node = s.top->findChild(
            QLatin1String(key == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"));
        return ERROR_SUCCESS;
    }
    auto it = s.handles.find(key);
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    node = it->second;
    return node->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

bool ValidKeyPart(const QString& part) {
    if (part.size() > kMaxKeyNameLength) return false;
    for (QChar c : part)
        if (c.unicode() < 0x20) return false;
    return true;
}

bool ValidValueName(const QString& name) {
    for (QChar c : name)
        if (c.unicode() < 0x20) return false;
    return true;
}

// The components of a subkey path; separators at either end and doubled ones are passed over.
std::optional<QStringList> SplitSubKey(const QString& subKey) {
    const QStringList parts = subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (!ValidKeyPart(part)) return std::nullopt;
    return parts;
}

HKEY NewHandle(Store& s, const std::shared_ptr<RegNode>& node) {
    const HKEY handle = s.nextHandle++;
    s.handles[handle] = node;
    return handle;
}

void MarkDeleted(RegNode& node) {
    node.deleted = true;
    for (auto& entry : node.children)
        MarkDeleted(*entry.second);
}

} // namespace

QString RegistryFilePath() {
    const QString explicitFile = qEnvironmentVariable("ZOVA_REGISTRY");
    if (!explicitFile.isEmpty()) return explicitFile;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/zova-cds/registry.reg");
}

void SetDamageReporter(DamageReporter reporter) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.reporter = std::move(reporter);
}

std::int32_t RegCreateKeyEx(HKEY key, const QString& subKey, HKEY* result,
                            std::uint32_t* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const auto parts = SplitSubKey(subKey);
        if (!parts) return ERROR_INVALID_PARAMETER;
        bool created = false;
        for (const QString& part : *parts) {
            auto child = node->findChild(part);
            if (!child) {
                child = std::make_shared<RegNode>();
                child->name = part;
                node->children[FoldName(part)] = child;
                created = true;
            }
            node = child;
        }
        if (created) {
            if (const auto rc = Save(s); rc != ERROR_SUCCESS) return rc;
        }
        *result = NewHandle(s, node);
        if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

std::int32_t RegOpenKeyEx(HKEY key, const QString& subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const auto parts = SplitSubKey(subKey);
        if (!parts) return ERROR_FILE_NOT_FOUND;
        for (const QString& part : *parts) {
            node = node->findChild(part);
            if (!node) return ERROR_FILE_NOT_FOUND;
        }
        *result = NewHandle(s, node);
        return ERROR_SUCCESS;
    });
}

std::int32_t RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::int32_t RegQueryValueEx(HKEY key, const QString& name, std::uint32_t* type, void* data,
                             std::uint32_t* size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const RegValue* value = node->findValue(name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        QByteArray bytes;
        if (value->type == REG_DWORD)
            bytes = QByteArray(reinterpret_cast<const char*>(&value->dword), 4);
        else
            bytes = value->text.toUtf8().append('\0');
        if (type) *type = value->type;
        const std::uint32_t room = size ? *size : 0;
        if (size) *size = std::uint32_t(bytes.size());
        if (!data) return ERROR_SUCCESS;
        if (room < std::uint32_t(bytes.size())) return ERROR_MORE_DATA;
        std::memcpy(data, bytes.constData(), size_t(bytes.size()));
        return ERROR_SUCCESS;
    });
}

std::int32_t RegSetValueEx(HKEY key, const QString& name, std::uint32_t type, const void* data,
                           std::uint32_t size) {
    if (!ValidValueName(name) || (size > 0 && !data)) return ERROR_INVALID_PARAMETER;
    RegValue value;
    value.name = name;
    value.type = type;
    if (type == REG_SZ) {
        const char* bytes = static_cast<const char*>(data);
        value.text = QString::fromUtf8(bytes, qsizetype(size > 0 ? strnlen(bytes, size) : 0));
    } else if (type == REG_DWORD) {
        if (size != 4) return ERROR_INVALID_PARAMETER;
        std::memcpy(&value.dword, data, 4);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        if (RegValue* existing = node->findValue(name)) {
            existing->type = value.type;
            existing->text = value.text;
            existing->dword = value.dword;
        } else {
            node->values.push_back(value);
        }
        return Save(s);
    });
}

std::int32_t RegDeleteValue(HKEY key, const QString& name) {
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const QString folded = FoldName(name);
        for (auto it = node->values.begin(); it != node->values.end(); ++it) {
            if (FoldName(it->name) == folded) {
                node->values.erase(it);
                return Save(s);
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

std::int32_t RegDeleteTree(HKEY key, const QString& subKey) {
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const auto parts = SplitSubKey(subKey);
        if (!parts || parts->isEmpty()) return ERROR_INVALID_PARAMETER;
        for (int i = 0; i + 1 < parts->size(); ++i) {
            node = node->findChild(parts->at(i));
            if (!node) return ERROR_FILE_NOT_FOUND;
        }
        auto it = node->children.find(FoldName(parts->back()));
        if (it == node->children.end()) return ERROR_FILE_NOT_FOUND;
        MarkDeleted(*it->second);
        node->children.erase(it);
        return Save(s);
    });
}

std::int32_t RegEnumKeyEx(HKEY key, std::uint32_t index, QString* name) {
    if (!name) return ERROR_INVALID_PARAMETER;
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        if (index >= node->children.size()) return ERROR_NO_MORE_ITEMS;
        *name = std::next(node->children.begin(), index)->second->name;
        return ERROR_SUCCESS;
    });
}

std::int32_t RegEnumValue(HKEY key, std::uint32_t index, QString* name, std::uint32_t* type) {
    if (!name) return ERROR_INVALID_PARAMETER;
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        if (index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
        *name = node->values[index].name;
        if (type) *type = node->values[index].type;
        return ERROR_SUCCESS;
    });
}

std::int32_t RegSetString(HKEY key, const QString& name, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return RegSetValueEx(key, name, REG_SZ, bytes.constData(), std::uint32_t(bytes.size() + 1));
}

std::int32_t RegSetDword(HKEY key, const QString& name, std::uint32_t value) {
    return RegSetValueEx(key, name, REG_DWORD, &value, 4);
}

std::int32_t RegGetString(HKEY key, const QString& name, QString* text) {
    if (!text) return ERROR_INVALID_PARAMETER;
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const RegValue* value = node->findValue(name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        *text = value->type == REG_DWORD ? QString::number(value->dword) : value->text;
        return ERROR_SUCCESS;
    });
}

std::int32_t RegGetDword(HKEY key, const QString& name, std::uint32_t* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const RegValue* value = node->findValue(name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (value->type != REG_DWORD) return ERROR_INVALID_PARAMETER;
        *result = value->dword;
        return ERROR_SUCCESS;
    });
}

bool RegKeyExists(HKEY root, const QString& path) {
    HKEY key = 0;
    if (RegOpenKeyEx(root, path, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

} // namespace zreg
