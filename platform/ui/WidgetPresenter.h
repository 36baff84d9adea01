#pragma once

// Shows the message boxes and plays the beeps of platform/win with Qt Widgets. The program
// installs it once at start-up, on the GUI thread.

#include "platform/win/MessageBox.h"

class QMessageBox;

namespace win {

class CWidgetPresenter : public CUiPresenter {
public:
    int ShowMessageBox(HWND owner, const QString& text, const QString& caption, UINT type) override;
    void Beep(UINT type) override;

    // Sets up a box for type: buttons, icon, default button. Separate so that tests can look
    // at the box before it runs.
    static void Prepare(QMessageBox& box, UINT type);
    // The answer (IDOK ...) for the button the user pressed.
    static int AnswerOf(const QMessageBox& box, UINT type);
};

// Installs one process-wide CWidgetPresenter.
void InstallWidgetPresenter();

} // namespace win
