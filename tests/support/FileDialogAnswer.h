#pragma once

// Answers the next file dialog the code under test runs, as a dealer pressing Enter on what it
// proposes, and keeps the folder it opened in and the file it offered.

#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <QTimer>

class FileDialogAnswer {
public:
    FileDialogAnswer() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                m_timer.stop();
                folder = dialog->directory().absolutePath();
                offered = dialog->selectedFiles().value(0);
                QMetaObject::invokeMethod(dialog, "accept"); // Enter on the name offered
                return;
            }
        });
        m_timer.start();
    }

    QString folder;  // the folder the dialog opened in
    QString offered; // the file it offered, with its folder
private:
    QTimer m_timer;
};
