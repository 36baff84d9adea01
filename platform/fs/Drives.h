#pragma once

// Drive letters and the Windows paths the program builds, on a Linux file system.
//
// Every drive is a folder named by its letter below the drives root ($ZOVA_DRIVES, else
// $XDG_DATA_HOME/zova-cds/drives). NativePath maps the program's paths onto it:
//
//   "D:\ZOVACDDB-PLW\x"  -> <drives root>/D/ZOVACDDB-PLW/x
//   ".\appln.log", "a.txt", "..\b" -> relative to the working folder
//   "\ZOVACDDB-PLW", "/ZOVACDDB-PLW" -> on the drive of the working folder (drive C when it
//                          lies on none)
//   "<drives root>/D/x"  -> itself: a Linux path is taken as such only on one of the drives,
//                          or in a folder the user chose for this run (see UserPath)
//
// "\" and "/" both separate; doubled separators count as one. ".." never leaves a drive, nor,
// for a relative path, the working folder when that lies on no drive: no path maps outside the
// drives root, the working folder or the folders the user chose.
// Each component that exists is found without regard to case (the program spells one folder
// in several cases); a new one takes the spelling given. Trailing blanks and dots of a
// component are dropped, as the original file system drops them, unless an entry with them
// exists.

#include <QString>
#include <QStringList>

namespace zfs {

QString DrivesRoot();
// Creates the drives root with drives C and D when they are missing.
bool EnsureStandardDrives();
// The letters of the drives present, upper case, in order ("C", "D", ...); drives C and D are
// made first when they are missing.
QStringList DriveLetters();

// The Linux path of a path of the program (see above); empty for an empty path.
QString NativePath(const QString& path);

// A path the user gave as one of this machine (chose in a file dialog, or typed where a path of
// this machine is meant), as the file calls take it. An absolute Linux path is that file, "\"
// separating as "/" does: from now on, for this run, NativePath takes it as itself, and a path
// in its folder (the path itself when it names a folder) too, so the file is read and written
// exactly there, and so are the files the program keeps beside it (an upload's error file). A
// folder that is or holds the drives root or the working folder (the machine's root) gives
// only the paths chosen in it: the program's own paths never leave the drives. Any other text
// is a path of the program and comes back as it is. Paths from the host or the program's own
// settings never pass here, so they stay on the drives.
QString UserPath(const QString& path);

// The working folder, which the program's relative paths and ".\" name.
QString CurrentFolder();

} // namespace zfs
