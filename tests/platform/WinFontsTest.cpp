// Fonts: the Windows faces the windows ask for are shown through installed faces of their
// widths, and the application's font is the default GUI font.

#include "platform/win/Fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <string>

TEST(WinFonts, TheWindowsFacesAreShownThroughInstalledFacesOfTheirWidths) {
    win::InstallFontFaces();
    for (const win::FontFace& f : win::kFontFaces) {
        SCOPED_TRACE(f.face);
        EXPECT_EQ(QFontInfo(QFont(QLatin1String(f.face))).family(), QLatin1String(f.installed));
    }
    // A window that chooses no font shows the default GUI font: 8 points of MS Sans Serif's
    // stand-in.
    const QFont font = QGuiApplication::font();
    EXPECT_EQ(font.family(), QLatin1String(win::kDefaultGuiFace));
    EXPECT_EQ(font.pointSize(), win::kDefaultGuiPointSize);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

TEST(WinFonts, AHeightNamesTheWholeCharacterCell) {
    win::InstallFontFaces();
    for (const char* face : {"Arial", "Times New Roman", "Verdana", "MS Sans Serif"}) {
        for (const int height : {13, 15, 20, 40}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
            QFont font{QLatin1String(face)};
            win::SetCellHeight(font, height);
            EXPECT_NEAR(win::CellHeight(font), height, 1);
            EXPECT_LT(font.pixelSize(), height); // the em is the cell less its leading
        }
    }
}
