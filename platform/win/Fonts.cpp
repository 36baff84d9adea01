#include "platform/win/Fonts.h"

#include <QFont>
#include <QGuiApplication>

namespace win {

void InstallFontFaces() {
    for (const FontFace& f : kFontFaces)
        QFont::insertSubstitution(QLatin1String(f.face), QLatin1String(f.installed));
    QGuiApplication::setFont(QFont(QLatin1String(kDefaultGuiFace), kDefaultGuiPointSize));
}

} // namespace win
