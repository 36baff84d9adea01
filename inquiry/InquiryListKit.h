// Small pieces the inquiry windows with a result list share: the window kind's colours and the
// save dialog of the list's export.
#pragma once

#include "platform/win/Color.h"
#include <QColor>
#include <QString>

class QWidget;

namespace inquiry_kit {

// The window kind's colour at `index` (0 background, 1 text) from the colour settings, or the
// built-in green/black when the settings hold none.
QColor WindowColour(int windowKind, int index);

win::COLORREF ToColorRef(const QColor& c);

// Asks where to save the list as text or CSV, suggesting `fileName`; empty when cancelled.
QString ChooseExportFile(QWidget* owner, const QString& fileName);

} // namespace inquiry_kit
