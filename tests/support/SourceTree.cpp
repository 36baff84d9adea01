/*
 * Paths are built from the two folders compiled in as macros, and grabs go to the folder named by
 * the environment.
 */
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

QString SourcePath(const char* relative) {
    return QStringLiteral(ZOVA_SOURCE_DIR "/") + QLatin1String(relative);
}

// The folders are tried in this order and the first hit wins; the answer is a null string when
// none holds the program.
QString BuiltProgram(const QString& name) {
    for (const char* sub : {"", "/app", "/tools/hostsim", "/bench"}) {
        const QString path =
            QStringLiteral(ZOVA_BINARY_DIR) + QLatin1String(sub) + QLatin1Char('/') + name;
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

QString GrabFolder() {
    return qEnvironmentVariable("ZOVA_GRAB_DIR");
}

void SaveGrab(const QImage& image, const char* name) {
    const QString dir = GrabFolder();
    if (!dir.isEmpty() && QDir().mkpath(dir)) image.save(QDir(dir).filePath(QLatin1String(name)));
}
