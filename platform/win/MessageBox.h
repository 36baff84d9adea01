#pragma once

// Message boxes and the beep. A box may be raised from any thread: it is shown by the GUI
// thread while the caller waits as for a send. The widgets that show it are installed by the
// user-interface layer (platform/ui); tests install a CMessageBoxResponder instead, which
// records every box and answers it.

#include "platform/win/MessageBoxTypes.h"

#include <QString>
#include <deque>
#include <mutex>
#include <vector>

namespace win {

// Shows boxes and beeps on behalf of this layer; called on the GUI thread.
class CUiPresenter {
public:
    virtual ~CUiPresenter() = default;
    virtual int ShowMessageBox(HWND owner, const QString& text, const QString& caption,
                               UINT type) = 0;
    virtual void Beep(UINT type) = 0;
};
// Installs the presenter (not owned; it outlives its use). Null removes it.
void SetUiPresenter(CUiPresenter* presenter);

// Shows a box with the buttons, icon and default button of type; returns the answer (IDOK,
// IDCANCEL, IDYES, IDNO). With neither a responder nor a presenter installed the box is logged
// and answered with its default button.
int MessageBox(HWND owner, const QString& text, const QString& caption, UINT type);
// Plays the beep of type (an icon style, or MB_BEEP_DEFAULT) without waiting for it.
void MessageBeep(UINT type);
// The answer of the default button of a box of type.
int DefaultAnswer(UINT type);

// One box as the responder saw it.
struct MessageBoxRecord {
    HWND owner = 0;
    QString text;
    QString caption;
    UINT type = 0;
    DWORD callerThreadId = 0; // the thread that raised the box
};

// Test responder: while one exists it answers every box in place of the widgets, with the
// queued answers in order and then with each box's default button, and counts the beeps.
// One at a time; thread-safe.
class CMessageBoxResponder {
public:
    CMessageBoxResponder();
    ~CMessageBoxResponder();
    CMessageBoxResponder(const CMessageBoxResponder&) = delete;
    CMessageBoxResponder& operator=(const CMessageBoxResponder&) = delete;

    void QueueAnswer(int answer);
    std::vector<MessageBoxRecord> Boxes() const;
    int BeepCount() const;

    // Called by the layer.
    int Answer(const MessageBoxRecord& box);
    void Beeped();

private:
    mutable std::mutex m_mutex; // guards the members below
    std::deque<int> m_answers;
    std::vector<MessageBoxRecord> m_boxes;
    int m_beeps = 0;
};

} // namespace win
