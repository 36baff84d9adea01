#pragma once

// Where the tests and benchmarks find the source tree and the programs built beside them. The
// paths are compiled into one file only, so that no other file's compile line names the
// checkout: a second checkout then reuses the compiler cache.

#include <QString>

class QImage;

// A file or folder of the source tree, by its path from the tree's root ("resources/db/...").
QString SourcePath(const char* relative);

// Path of a program built beside the tests (zova-cds, zova-hostsim, helpers of a test or a
// benchmark).
QString BuiltProgram(const QString& name);

// The folder ZOVA_GRAB_DIR names, where pictures of windows and pages are kept for a person to
// look at; empty when it is not set.
QString GrabFolder();

// Saves a picture of a window for a person to look at, into the grab folder (made when missing);
// no folder, no picture.
void SaveGrab(const QImage& image, const char* name);
