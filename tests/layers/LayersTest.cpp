// The layers of the source tree. The top-level ZOVA_FOLDERS list (compiled in) is the order of
// the layers, bottom up: a product folder includes and links only folders before it. The window
// subsystems after the base layers may use one another where no cycle results; the exchange
// simulator uses the platform and the protocol only; app/ may use every folder.

#include "tests/support/SourceTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr char kApp[] = "app";
// The layers below the window subsystems, bottom up: the list begins with them.
const QStringList kBaseLayers = {QStringLiteral("platform"),  QStringLiteral("resources"),
                                 QStringLiteral("protocol"),  QStringLiteral("services"),
                                 QStringLiteral("localdb"),   QStringLiteral("comm"),
                                 QStringLiteral("responses"), QStringLiteral("controls"),
                                 QStringLiteral("shell"),     QStringLiteral("printing")};
constexpr char kHostSim[] = "tools/hostsim";
// What the exchange simulator may use besides itself.
const QStringList kHostSimUses = {QStringLiteral("platform"), QStringLiteral("protocol")};

// The folders of the build in their order, bottom up, then app/.
QStringList Folders() {
    QStringList folders = QString::fromLatin1(ZOVA_FOLDERS_ORDER).split(' ', Qt::SkipEmptyParts);
    folders.append(QLatin1String(kApp));
    return folders;
}

class Layers {
public:
    Layers() : m_folders(Folders()) {
        const qsizetype base = m_folders.indexOf(kBaseLayers.last());
        for (qsizetype i = 0; i < m_folders.size(); ++i) {
            m_rank[m_folders[i]] = int(i);
            if (base >= 0 && i > base && m_folders[i] != QLatin1String(kApp) &&
                !m_folders[i].startsWith(QLatin1String("tools/")))
                m_windows.insert(m_folders[i]);
        }
    }

    const QStringList& FolderList() const { return m_folders; }
    bool IsWindow(const QString& folder) const { return m_windows.count(folder) > 0; }

    // The folder of the list that a path from the tree's root lies in; empty for none.
    QString FolderOf(const QString& path) const {
        QString best;
        for (const QString& folder : m_folders)
            if (path.startsWith(folder + '/') && folder.size() > best.size()) best = folder;
        return best;
    }

    // Whether folder `from` may use folder `to`.
    bool MayUse(const QString& from, const QString& to) const {
        if (from == to || from == QLatin1String(kApp)) return true;
        if (from == QLatin1String(kHostSim)) return kHostSimUses.contains(to);
        if (to == QLatin1String(kHostSim)) return false;
        if (IsWindow(from) && IsWindow(to)) return true; // cycles are looked for apart
        return m_rank.at(to) < m_rank.at(from);
    }

private:
    QStringList m_folders;
    std::map<QString, int> m_rank;
    std::set<QString> m_windows;
};

// One use of a folder by another: the file that makes it and what it names.
struct Use {
    QString file;
    QString what;
};

// The include lines of every header and source of the product folders, by including folder and
// included folder. Test code included by a product file is a use of "tests".
std::map<QString, std::map<QString, std::vector<Use>>> IncludeUses(const Layers& layers) {
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    std::map<QString, std::map<QString, std::vector<Use>>> uses;
    const QDir root(SourcePath(""));
    for (const QString& folder : layers.FolderList()) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            if (layers.FolderOf(path) != folder) continue; // a folder of its own inside it
            QFile file(it.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            while (!file.atEnd()) {
                const auto match = include.match(QString::fromUtf8(file.readLine()));
                if (!match.hasMatch()) continue;
                const QString included = match.captured(1);
                QString to = layers.FolderOf(included);
                if (to.isEmpty() && included.startsWith(QLatin1String("tests/")))
                    to = QStringLiteral("tests");
                if (!to.isEmpty()) uses[folder][to].push_back({path, included});
            }
        }
    }
    return uses;
}

// The folders a folder's CMakeLists.txt links: the LINKS of zova_library and the libraries of
// target_link_libraries, by the target names of the folders (a folder's last path component;
// platform_ui is the platform's).
std::map<QString, std::map<QString, std::vector<Use>>> LinkUses(const Layers& layers) {
    std::map<QString, QString> folderOfTarget;
    for (const QString& folder : layers.FolderList())
        folderOfTarget[folder.section('/', -1)] = folder;
    folderOfTarget[QStringLiteral("platform_ui")] = QStringLiteral("platform");
    static const QRegularExpression call(
        QStringLiteral(R"(\b(zova_library|target_link_libraries)\s*\(([^)]*)\))"));
    std::map<QString, std::map<QString, std::vector<Use>>> uses;
    for (const QString& folder : layers.FolderList()) {
        const QString path = folder + QStringLiteral("/CMakeLists.txt");
        QFile file(SourcePath(path.toLatin1().constData()));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QString text;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            text += line.section('#', 0, 0) + '\n'; // comments name folders too
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QStringList words = it.next().captured(2).split(
                QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts);
            for (qsizetype i = 1; i < words.size(); ++i) { // the first names the target linking
                const auto target = folderOfTarget.find(words[i]);
                if (target != folderOfTarget.end())
                    uses[folder][target->second].push_back({path, words[i]});
            }
        }
    }
    return uses;
}

// Every use of a folder that the layers do not allow, one line each.
QStringList BackEdges(const Layers& layers,
                      const std::map<QString, std::map<QString, std::vector<Use>>>& uses,
                      const char* verb) {
    QStringList edges;
    for (const auto& [from, targets] : uses)
        for (const auto& [to, list] : targets) {
            if (to != QLatin1String("tests") && layers.MayUse(from, to)) continue;
            for (const Use& use : list)
                edges << QStringLiteral("%1 %2 %3 (%4 may not use %5)")
                             .arg(use.file, QLatin1String(verb), use.what, from, to);
        }
    return edges;
}

// A cycle among the window subsystems' uses of one another, as "a -> b (file); b -> a (file)";
// empty when there is none.
QString WindowCycle(const Layers& layers,
                    const std::map<QString, std::map<QString, std::vector<Use>>>& uses) {
    std::map<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    QString cycle;
    std::function<bool(const QString&)> visit = [&](const QString& folder) {
        state[folder] = 1;
        path << folder;
        const auto found = uses.find(folder);
        if (found != uses.end())
            for (const auto& [to, list] : found->second) {
                if (to == folder || !layers.IsWindow(to)) continue;
                if (state[to] == 1) {
                    const QStringList loop = path.mid(path.indexOf(to)) << to;
                    QStringList steps;
                    for (qsizetype i = 0; i + 1 < loop.size(); ++i)
                        steps << QStringLiteral("%1 -> %2 (%3)")
                                     .arg(loop[i], loop[i + 1],
                                          uses.at(loop[i]).at(loop[i + 1]).front().file);
                    cycle = steps.join(QLatin1String("; "));
                    return true;
                }
                if (state[to] == 0 && visit(to)) return true;
            }
        path.removeLast();
        state[folder] = 2;
        return false;
    };
    for (const QString& folder : layers.FolderList())
        if (layers.IsWindow(folder) && state[folder] == 0 && visit(folder)) break;
    return cycle;
}

TEST(Layers, TheListNamesTheLayersInTheirOrder) {
    const QStringList folders = Folders();
    EXPECT_EQ(folders.mid(0, kBaseLayers.size()), kBaseLayers);
    EXPECT_TRUE(folders.contains(QLatin1String(kHostSim)));
}

TEST(Layers, NoFileIncludesAHeaderOfAFolderAboveItsOwn) {
    const Layers layers;
    const auto uses = IncludeUses(layers);
    ASSERT_FALSE(uses.empty());
    const QStringList edges = BackEdges(layers, uses, "includes");
    EXPECT_TRUE(edges.isEmpty()) << edges.join('\n').toStdString();
    EXPECT_EQ(WindowCycle(layers, uses).toStdString(), "");
}

TEST(Layers, NoFolderLinksAFolderAboveItsOwn) {
    const Layers layers;
    const auto uses = LinkUses(layers);
    ASSERT_FALSE(uses.empty());
    const QStringList edges = BackEdges(layers, uses, "links");
    EXPECT_TRUE(edges.isEmpty()) << edges.join('\n').toStdString();
    EXPECT_EQ(WindowCycle(layers, uses).toStdString(), "");
}

} // namespace
