// Test entry: a QApplication on the offscreen platform with the program's faces, then
// GoogleTest.
#include "platform/win/Fonts.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    win::InstallFontFaces(); // what the windows show is measured in the program's faces
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
