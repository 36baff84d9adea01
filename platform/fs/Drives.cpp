#include "platform/fs/Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

namespace zfs {

namespace {

bool EntryExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString StripTrailingBlanksAndDots(const QString& name) {
    if (name == QLatin1String(".") || name == QLatin1String("..")) return name;
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == QLatin1Char(' ') || name[end - 1] == QLatin1Char('.')))
        --end;
    return end == 0 ? name : name.left(end);
}

// The name under which `name` is (or will be) found in `folder`.
QString ResolveComponent(const QString& folder, const QString& name) {
    if (EntryExists(folder + QLatin1Char('/') + name)) return name;
    const QString stripped = StripTrailingBlanksAndDots(name);
    const QDir dir(folder);
    if (dir.exists()) {
        const QStringList entries = dir.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& candidate : {name, stripped})
            for (const QString& entry : entries)
                if (entry.compare(candidate, Qt::CaseInsensitive) == 0) return entry;
    }
    return stripped;
}

QString DriveFolder(QChar letter) {
    const QString root = DrivesRoot();
    return root + QLatin1Char('/') + ResolveComponent(root, QString(letter.toUpper()));
}

// For a Linux path inside the drives root: the folder of the drive it lies on and the rest of
// it. The root is taken as given and as the file system names it (the working folder is named
// so), which differ behind a link.
bool SplitDrivePath(const QString& path, QString& drive, QString& rest) {
    const QFileInfo rootInfo(DrivesRoot());
    for (const QString& root :
         {QDir::cleanPath(rootInfo.absoluteFilePath()), rootInfo.canonicalFilePath()}) {
        if (root.isEmpty() || !path.startsWith(root + QLatin1Char('/'))) continue;
        const QString inside = path.mid(root.size() + 1);
        const QString letter = inside.section(QLatin1Char('/'), 0, 0);
        if (letter.isEmpty()) return false;
        drive = root + QLatin1Char('/') + letter;
        rest = inside.section(QLatin1Char('/'), 1);
        return true;
    }
    return false;
}

// The drive folder that holds the working folder, or empty when it lies on no drive.
QString WorkingDriveFolder() {
    QString drive, rest;
    return SplitDrivePath(QDir::currentPath(), drive, rest) ? drive : QString();
}

// What the user chose in this run: the paths themselves, and the folders whose entries are the
// user's (the chosen folders and those of the chosen files). Several threads map paths: both
// under the mutex.
std::mutex g_userFoldersMutex;
QSet<QString> g_userPaths;
QSet<QString> g_userFolders;

// An absolute Linux path of the user's, "\\" taken as a separator, without "." and "..".
QString MachinePath(const QString& path) {
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(slashed);
}

// Whether a cleaned absolute path is one the user chose, a user's folder or lies directly in one.
bool InUserFolder(const QString& path) {
    std::lock_guard lock(g_userFoldersMutex);
    return g_userPaths.contains(path) || g_userFolders.contains(path) ||
           g_userFolders.contains(QFileInfo(path).path());
}

// Whether a cleaned absolute folder is, or lies above, the drives root or the working folder.
// Its entries would take the program's own paths (the machine's root holds "/appln.log"), so
// only what the user chose in it is the user's.
bool HoldsProgramFolders(const QString& folder) {
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QFileInfo root(DrivesRoot());
    for (const QString& held : {QDir::cleanPath(root.absoluteFilePath()), root.canonicalFilePath(),
                                QDir::currentPath()})
        if (!held.isEmpty() && (held == folder || held.startsWith(inside))) return true;
    return false;
}

} // namespace

QString DrivesRoot() {
    const QString explicitRoot = qEnvironmentVariable("ZOVA_DRIVES");
    if (!explicitRoot.isEmpty()) return explicitRoot;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/zova-cds/drives");
}

bool EnsureStandardDrives() {
    bool ok = true;
    for (QChar letter : {QLatin1Char('C'), QLatin1Char('D')})
        ok = QDir().mkpath(DriveFolder(letter)) && ok;
    return ok;
}

QStringList DriveLetters() {
    EnsureStandardDrives();
    QStringList letters;
    const QStringList entries = QDir(DrivesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.size() != 1 || !entry[0].isLetter() || entry[0].unicode() > 0x7F) continue;
        const QString letter = entry.toUpper();
        if (!letters.contains(letter)) letters << letter;
    }
    letters.sort();
    return letters;
}

QString NativePath(const QString& path) {
    if (path.isEmpty()) return {};
    QString base;
    QString floor; // ".." climbs no higher
    QString rest = path;
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter() &&
        path[0].unicode() <= 0x7F) {
        base = floor = DriveFolder(path[0]);
        rest = path.mid(2);
    } else if (path.startsWith(QLatin1Char('/')) && SplitDrivePath(path, base, rest)) {
        floor = base; // a Linux path on one of the drives (the database engine's folders)
    } else if (path.startsWith(QLatin1Char('/')) && InUserFolder(MachinePath(path))) {
        return MachinePath(path);
    } else if (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'))) {
        // A drive's root without its letter: the working folder's drive, else drive C.
        base = floor = WorkingDriveFolder();
        if (base.isEmpty()) base = floor = DriveFolder(QLatin1Char('C'));
    } else {
        base = QDir::currentPath();
        floor = WorkingDriveFolder();
        if (floor.isEmpty()) floor = base;
    }
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QString current = base;
    for (const QString& part : rest.split(separators, Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (current.startsWith(floor + QLatin1Char('/'))) current = QFileInfo(current).path();
            continue;
        }
        const QString name = ResolveComponent(current, part);
        current =
            current.endsWith(QLatin1Char('/')) ? current + name : current + QLatin1Char('/') + name;
    }
    return current;
}

QString UserPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) return path;
    const QString native = MachinePath(path);
    const QFileInfo info(native);
    const QString folder = info.isDir() ? native : info.path();
    const bool ownFolder = !HoldsProgramFolders(folder);
    {
        std::lock_guard lock(g_userFoldersMutex);
        g_userPaths.insert(native);
        if (ownFolder) g_userFolders.insert(folder);
    }
    return native;
}

QString CurrentFolder() {
    return QDir::currentPath();
}

} // namespace zfs
