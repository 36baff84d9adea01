#include "platform/registry/Registry.h"

#include "platform/fault/FaultInjection.h"
#include "platform/fs/CrashReport.h"
#include "platform/fs/FileOps.h"
#include "platform/registry/RegistryFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zreg {

namespace {

using Clock = std::chrono::steady_clock;

// Changes are written together, at the latest this long after the first of them.
constexpr auto kWriteDelay = std::chrono::milliseconds(200);
// Temporary files of the writes are named "<file><kTempSuffix>XXXXXX".
constexpr char kTempSuffix[] = ".tmp-";
constexpr int kTempUniqueChars = 6;

struct Store {
    std::mutex writeMutex;           // serialises the writes of the file; taken before `mutex`
    std::mutex mutex;                // guards every member below
    std::condition_variable changed; // wakes the writer thread
    QString file;                    // the file the tree was read from
    bool loaded = false;
    bool unreadable = false; // the file exists but cannot be read: it is never written over
    std::shared_ptr<RegNode> top;
    QByteArray saved;   // the file's text as last read or written
    bool dirty = false; // the tree holds changes not written yet
    Clock::time_point dirtySince;
    std::uint64_t changes = 0; // counts the changes, so that a call knows it made one
    bool failing = false;      // the last write failed: each change is written at once
    bool exiting = false;      // the process exits: each change is written at once
    bool writerStarted = false;
    std::map<HKEY, std::shared_ptr<RegNode>> handles;
    HKEY nextHandle = 0x1000;
    DamageReporter reporter;
};

// Never destroyed: globals that close their keys while the process exits still find it.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

QString RegistryErrorText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

enum class ReadResult { Read, Missing, Failed };

// Reads the whole file; `error` tells why it failed.
ReadResult RegistryReadWholeFile(const QString& path, QByteArray& bytes, QString& error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = RegistryErrorText(errno);
        return ReadResult::Failed;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = fault::ShouldFail("registry.read") ? (errno = EIO, -1)
                                                             : ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = RegistryErrorText(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return ReadResult::Read;
}

// Writes the file under a temporary name in the same folder, flushes it to disk and renames it
// over the old one, so that a reader (or a crash) sees either the old or the new file whole.
// `error` tells why it failed.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString& error) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("its folder cannot be made");
        return false;
    }
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = target + kTempSuffix + QByteArray(kTempUniqueChars, 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = RegistryErrorText(errno);
        return false;
    }
    ::flock(fd, LOCK_EX); // tells RemoveLeftoverFiles that this write is under way
    // Each step runs only when the ones before it succeeded; a fault point fails it as EIO.
    int code = 0;
    auto step = [&code](const char* point, const auto& call) {
        if (code) return;
        if (fault::ShouldFail(point))
            code = EIO;
        else if (!call())
            code = errno ? errno : EIO;
    };
    step("registry.write",
         [&] { return zfs::WriteAll(fd, bytes.constData(), size_t(bytes.size())); });
    step("registry.fsync", [&] { return ::fsync(fd) == 0; });
    if (::close(fd) != 0 && !code) code = errno;
    step("registry.rename", [&] { return ::rename(temp.constData(), target.constData()) == 0; });
    if (code) {
        ::unlink(temp.constData());
        error = RegistryErrorText(code);
        return false;
    }
    zfs::SyncFolder(info.absolutePath());
    return true;
}

// Removes the temporary files that writes killed midway left beside the file. A write under way
// holds a lock on its file, which keeps it.
void RemoveLeftoverFiles(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1String(kTempSuffix);
    const QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || name.size() != prefix.size() + kTempUniqueChars) continue;
        const QByteArray leftover = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(leftover.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(leftover.constData());
        ::close(fd);
    }
}

void MarkDeleted(RegNode& node) {
    node.deleted = true;
    for (auto& entry : node.children)
        MarkDeleted(*entry.second);
}

// Makes `node` hold what `target` holds, keeping the nodes that both have, so that the handles
// open on them stay valid; keys that `target` lacks are deleted (their handles answer
// ERROR_KEY_DELETED). Takes the nodes it adds from `target`.
void Reconcile(RegNode& node, RegNode& target) {
    node.copyValuesFrom(target);
    for (auto it = node.children.begin(); it != node.children.end();) {
        auto match = target.children.find(it->first);
        if (match == target.children.end()) {
            MarkDeleted(*it->second);
            it = node.children.erase(it);
        } else {
            Reconcile(*it->second, *match->second);
            ++it;
        }
    }
    for (auto& [folded, child] : target.children)
        node.children.try_emplace(folded, child);
}

// Undoes every change not written: the tree becomes the file's text as last read or written.
void RevertToSaved(Store& s) {
    auto saved = NewRegistryTop();
    ParseRegistry(s.saved, *saved);
    Reconcile(*s.top, *saved);
    s.dirty = false;
}

// A report and what it tells.
struct Problem {
    StoreReport kind;
    QString text;
};

void RegistryReport(Store& s, const Problem& problem) {
    DamageReporter reporter;
    {
        std::lock_guard lock(s.mutex);
        reporter = s.reporter;
    }
    if (reporter)
        reporter(problem.kind, problem.text);
    else
        qWarning("%s", qPrintable(problem.text));
}

// Writes the changes not written yet; on failure they are undone, reported (once, when writes
// begin to fail) and from then on every change is written at once, until a write succeeds.
std::int32_t WriteChanges(Store& s) {
    bool written = false;
    std::optional<Problem> report;
    {
        std::lock_guard writing(s.writeMutex);
        QString file;
        QByteArray bytes;
        {
            std::lock_guard lock(s.mutex);
            if (!s.dirty) return s.failing ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
            file = s.file;
            bytes = SerializeRegistry(*s.top);
            s.dirty = false;
        }
        QString error;
        written = WriteFileAtomically(file, bytes, error);
        std::lock_guard lock(s.mutex);
        if (written) {
            s.saved = bytes;
            s.failing = false;
        } else {
            RevertToSaved(s);
            if (!s.failing)
                report = Problem{StoreReport::NotSaved,
                                 QStringLiteral("The settings could not be saved to %1 (%2); the "
                                                "changes since the last save are undone")
                                     .arg(file, error)};
            s.failing = true;
        }
    }
    if (report) RegistryReport(s, *report);
    return written ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// The thread that writes the changes a short while after they were made.
void WriterLoop() {
    zfs::UseAlternateSignalStack();
    Store& s = TheStore();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return s.dirty && !s.failing && !s.exiting; });
        const auto due = s.dirtySince + kWriteDelay;
        if (s.changed.wait_until(lock, due, [&s] { return !s.dirty || s.failing || s.exiting; }))
            continue;
        lock.unlock();
        WriteChanges(s);
        lock.lock();
    }
}

void WriteChangesAtExit() {
    Store& s = TheStore();
    WriteChanges(s);
    std::lock_guard lock(s.mutex);
    s.exiting = true;
}

// Called under the lock after every change of the tree.
void Changed(Store& s) {
    ++s.changes;
    if (!s.dirty) {
        s.dirty = true;
        s.dirtySince = Clock::now();
    }
    if (!s.writerStarted) {
        s.writerStarted = true;
        std::atexit(WriteChangesAtExit);
        std::thread(WriterLoop).detach();
    }
    s.changed.notify_one();
}

// Reads the configured file when the tree is not that of it (the first use, another file named
// by $ZOVA_REGISTRY, or a file that could not be read before); answers the report to deliver,
// if any. The changes of the file left are written first.
std::optional<Problem> RegistryOpen(Store& s, const QString& file) {
    std::lock_guard writing(s.writeMutex);
    std::lock_guard lock(s.mutex);
    if (s.loaded && s.file == file && !s.unreadable) return std::nullopt;
    std::optional<Problem> report;
    const bool sameFile = s.loaded && s.file == file;
    if (s.loaded && !sameFile && s.dirty) {
        QString error;
        if (!WriteFileAtomically(s.file, SerializeRegistry(*s.top), error))
            report = Problem{
                StoreReport::NotSaved,
                QStringLiteral("The settings could not be saved to %1 (%2)").arg(s.file, error)};
    }
    const bool wasUnreadable = sameFile && s.unreadable;
    auto fresh = NewRegistryTop();
    QByteArray bytes;
    QString error;
    const ReadResult read = RegistryReadWholeFile(file, bytes, error);
    if (read == ReadResult::Read) {
        const ParseReport parsed = ParseRegistry(bytes, *fresh);
        if (parsed.damaged)
            report = Problem{StoreReport::Damaged,
                             QStringLiteral("The settings file %1 is damaged at line %2 (%3); the "
                                            "readable part is kept")
                                 .arg(file)
                                 .arg(parsed.line)
                                 .arg(parsed.problem)};
    } else if (read == ReadResult::Failed && !wasUnreadable) {
        report = Problem{StoreReport::Unreadable,
                         QStringLiteral("The settings file %1 cannot be read (%2); it is kept as "
                                        "it is and no setting is saved until it can be read")
                             .arg(file, error)};
    }
    if (sameFile) {
        Reconcile(*s.top, *fresh); // the keys opened meanwhile stay open
    } else {
        s.top = fresh;
        s.handles.clear(); // keys opened in another file are no longer valid
    }
    s.file = file;
    s.loaded = true;
    s.unreadable = read == ReadResult::Failed;
    s.saved = bytes;
    s.dirty = false;
    s.failing = false;
    if (read != ReadResult::Failed) RemoveLeftoverFiles(file);
    return report;
}

// Runs `body` on the tree of the configured file under the store's lock. A body that changes
// the tree calls Changed(s); the change is written within kWriteDelay, or at once while writes
// fail or the process exits (its result is then the write's).
template <typename Body> std::int32_t WithStore(Body body) {
    Store& s = TheStore();
    const QString file = RegistryFilePath();
    std::optional<Problem> report;
    std::int32_t result;
    bool writeNow = false;
    {
        std::unique_lock lock(s.mutex);
        if (!s.loaded || s.file != file || s.unreadable) {
            lock.unlock();
            report = RegistryOpen(s, file);
            lock.lock();
        }
        const std::uint64_t before = s.changes;
        result = body(s);
        writeNow = s.changes != before && (s.failing || s.exiting);
    }
    if (report) RegistryReport(s, *report);
    if (writeNow && result == ERROR_SUCCESS) result = WriteChanges(s);
    return result;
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

// The node of a key that is to be changed: as NodeOf, and refused while the file cannot be read.
std::int32_t WritableNodeOf(Store& s, HKEY key, std::shared_ptr<RegNode>& node) {
    const std::int32_t rc = NodeOf(s, key, node);
    return rc == ERROR_SUCCESS && s.unreadable ? ERROR_WRITE_FAULT : rc;
}

bool ValidKeyPart(const QString& part) {
    if (part.size() > kMaxKeyNameLength) return false;
    for (QChar c : part)
        if (c.unicode() < 0x20) return false;
    return true;
}

bool ValidValueName(const QString& name) {
    if (name.size() > kMaxValueNameLength) return false;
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
    HKEY made = 0;
    bool created = false;
    const std::int32_t rc = WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = NodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        const auto parts = SplitSubKey(subKey);
        if (!parts) return ERROR_INVALID_PARAMETER;
        for (const QString& part : *parts) {
            auto child = node->findChild(part);
            if (!child) {
                if (s.unreadable) return ERROR_WRITE_FAULT;
                child = std::make_shared<RegNode>();
                child->name = part;
                node->children[FoldName(part)] = child;
                created = true;
            }
            node = child;
        }
        if (created) Changed(s);
        made = NewHandle(s, node);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) {
        if (made) RegCloseKey(made); // the key could not be kept
        return rc;
    }
    *result = made;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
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
        if (const auto rc = WritableNodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        node->setValue(value);
        Changed(s);
        return ERROR_SUCCESS;
    });
}

std::int32_t RegDeleteValue(HKEY key, const QString& name) {
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = WritableNodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
        if (!node->removeValue(name)) return ERROR_FILE_NOT_FOUND;
        Changed(s);
        return ERROR_SUCCESS;
    });
}

std::int32_t RegDeleteTree(HKEY key, const QString& subKey) {
    return WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        if (const auto rc = WritableNodeOf(s, key, node); rc != ERROR_SUCCESS) return rc;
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
        Changed(s);
        return ERROR_SUCCESS;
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
        const std::vector<RegValue>& values = node->values();
        if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
        *name = values[index].name;
        if (type) *type = values[index].type;
        return ERROR_SUCCESS;
    });
}

std::int32_t RegFlushKey(HKEY key) {
    const std::int32_t rc = WithStore([&](Store& s) {
        std::shared_ptr<RegNode> node;
        return NodeOf(s, key, node);
    });
    return rc == ERROR_SUCCESS ? WriteChanges(TheStore()) : rc;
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
