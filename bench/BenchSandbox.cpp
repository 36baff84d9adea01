// Every benchmark program works in a folder of its own, made before its main and removed at its
// exit: its settings file, its drives and its working folder (where the application log goes)
// are there, never the user's settings or the folder it was started from. A benchmark that
// needs drives of its own still sets them.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

class BenchSandbox {
public:
    BenchSandbox() {
        if (!m_dir.isValid() || !QDir().mkpath(m_dir.filePath(QStringLiteral("work")))) {
            std::fputs("bench: no folder of its own could be made\n", stderr);
            std::exit(1);
        }
        qputenv("ZOVA_REGISTRY", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.reg"))));
        qputenv("ZOVA_DRIVES", QFile::encodeName(m_dir.filePath(QStringLiteral("drives"))));
        QDir::setCurrent(m_dir.filePath(QStringLiteral("work")));
    }

private:
    QTemporaryDir m_dir;
};

const BenchSandbox s_sandbox;

} // namespace
