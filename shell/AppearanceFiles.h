#pragma once

// What the colour schemes and the themes share about their files.

#include <QString>

namespace Appearance {

// The market whose configuration names the data drive of the colour and theme folders: the
// default market, currency derivatives when the settings name none.
int DataMarket();

// Whether a name (of a scheme or theme, from the settings or the user) names a file in its folder
// and nothing else: no folder separator, no drive.
bool IsPlainFileName(const QString& name);

// Tells the user of a file that cannot be used or written, in a box captioned "ZOVA-CDS".
void ShowError(const QString& text);

} // namespace Appearance
