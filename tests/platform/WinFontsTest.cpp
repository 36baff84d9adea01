// Fonts: the Windows faces the windows ask for are shown through installed faces of their
// widths, the application's font is the default GUI font, and the average character width is
// the original system's figure.

#include "platform/win/Fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

class WinFonts : public ::testing::Test {
protected:
    void SetUp() override {
        m_font = QGuiApplication::font();
        win::InstallFontFaces();
    }
    void TearDown() override {
        for (const win::FontFace& f : win::kFontFaces)
            QFont::removeSubstitutions(QLatin1String(f.face));
        QGuiApplication::setFont(m_font);
    }

private:
    QFont m_font;
};

} // namespace

TEST_F(WinFonts, TheWindowsFacesAreShownThroughInstalledFacesOfTheirWidths) {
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

TEST_F(WinFonts, TheAverageCharacterWidthIsTheOriginalSystemsFigure) {
    // In units of a 2048-unit em, as the faces' makers give them: Arial 904, Times New Roman
    // 821. The metric-compatible faces' own tables give about 1180 and 1120 (an average over
    // all their glyphs).
    const std::pair<const char*, double> faces[] = {{"Arial", 904}, {"Times New Roman", 821}};
    for (const auto& [face, average] : faces) {
        SCOPED_TRACE(face);
        QFont font{QLatin1String(face)};
        font.setPixelSize(2048);
        EXPECT_NEAR(win::AverageCharWidth(font), average, 2);
    }
}
