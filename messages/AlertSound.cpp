#include "messages/AlertSound.h"

#include "platform/fs/Drives.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <map>

namespace {

// The installed player and the effects, one per file, which the application owns: used on the
// GUI thread only, where the alerts dialog lives.
AlertSound::Player g_alertSoundPlayer;
std::map<QString, QPointer<QSoundEffect>> g_alertSoundEffects;

} // namespace

namespace AlertSound {

void Play(const QString& path) {
    if (g_alertSoundPlayer) {
        g_alertSoundPlayer(path);
        return;
    }
    const QString file = zfs::NativePath(path);
    if (!QFileInfo(file).isFile()) return;
    QPointer<QSoundEffect>& effect = g_alertSoundEffects[file];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(file));
    }
    effect->play();
}

void SetPlayer(Player player) {
    g_alertSoundPlayer = std::move(player);
}

} // namespace AlertSound
