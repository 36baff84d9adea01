/*
 * Builds an empty, still hidden main window that the caller owns.
 */
#include "app/StartWindow.h"

std::unique_ptr<QMainWindow> CreateStartWindow() {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("ZOVA-CDS"));
    window->resize(1024, 768);
    return window;
}
