#pragma once

// The alert sounds: a wave file played without waiting, through Qt Multimedia. A machine without
// sound output, or a missing file, plays nothing and says nothing. Tests put a recorder in the
// player's place.

#include <QString>

#include <functional>

namespace AlertSound {

// The player of a file given by its program path (drive letter and backslashes).
using Player = std::function<void(const QString& path)>;

// Plays the file with the installed player, or with the sound effect of the file.
void Play(const QString& path);
// Null puts the sound effects back.
void SetPlayer(Player player);

} // namespace AlertSound
