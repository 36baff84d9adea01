// The bare Qt program of bench_startup's cold start: one main window, shown maximized as the
// program's main frame is, and nothing else.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.showMaximized();
    return app.exec();
}
