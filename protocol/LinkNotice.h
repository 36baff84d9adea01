#pragma once

#include <QString>

// Shows a link error to the user: an OK message box with the program's caption, from the
// link's thread.
void ShowLinkNotice(const QString& text);
