/*
 * Answers message boxes and beeps for callers on any thread. MessageBox records the request on the
 * calling thread, then has the GUI thread ask the installed responder first, the presenter second,
 * and the log when there is neither. The two atomic pointers are the state shared by all of this,
 * so either may change between calls.
 */
#include "platform/win/MessageBox.h"

#include "platform/win/MessageQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>
#include <atomic>

namespace win {

namespace {
std::atomic<CUiPresenter*> g_presenter{nullptr};         // atomic: read by any thread
std::atomic<CMessageBoxResponder*> g_responder{nullptr}; // atomic: read by any thread
} // namespace

void SetUiPresenter(CUiPresenter* presenter) {
    g_presenter.store(presenter);
}

// MB_YESNO | MB_DEFBUTTON2 is 0x104: the default-button bits give 0x100 and the button bits 4, so
// the answer is IDNO (7). MB_OK and button styles without a case give IDOK.
int DefaultAnswer(UINT type) {
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
        return second ? IDNO : IDYES;
    default:
        return IDOK;
    }
}

int MessageBox(HWND owner, const QString& text, const QString& caption, UINT type) {
    // Filled in before the switch of threads, so that callerThreadId names the thread that raised
    // the box.
    const MessageBoxRecord box{owner, text, caption, type, GetCurrentThreadId()};
    // Stays the result when the presenter throws before assigning.
    int answer = DefaultAnswer(type);
    auto show = [&] {
        if (CMessageBoxResponder* responder = g_responder.load()) {
            answer = responder->Answer(box);
        } else if (CUiPresenter* presenter = g_presenter.load()) {
            answer = presenter->ShowMessageBox(owner, text, caption, type);
        } else {
            qWarning("win: message box \"%s\": \"%s\" answered with %d", qUtf8Printable(caption),
                     qUtf8Printable(text), answer);
        }
    };
    // Without a GUI thread (no application object) the box is answered on the calling thread.
    // A box whose presenter failed is answered with its default button, never shown again.
    if (RunOnGuiThread(show) == GuiRun::NoGuiThread) show();
    return answer;
}

void MessageBeep(UINT type) {
    if (CMessageBoxResponder* responder = g_responder.load()) {
        responder->Beeped();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !g_presenter.load()) return;
    // Runs after the caller has gone on if that is another thread, hence type by value and a fresh
    // load of the presenter.
    QMetaObject::invokeMethod(app, [type] {
        if (CUiPresenter* presenter = g_presenter.load()) presenter->Beep(type);
    });
}

CMessageBoxResponder::CMessageBoxResponder() {
    CMessageBoxResponder* none = nullptr;
    const bool installed = g_responder.compare_exchange_strong(none, this);
    Q_ASSERT_X(installed, "CMessageBoxResponder", "only one responder at a time");
    Q_UNUSED(installed);
}

CMessageBoxResponder::~CMessageBoxResponder() {
    CMessageBoxResponder* self = this;
    // Clears the pointer only if it still names this responder.
    g_responder.compare_exchange_strong(self, nullptr);
}

void CMessageBoxResponder::QueueAnswer(int answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<MessageBoxRecord> CMessageBoxResponder::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

int CMessageBoxResponder::BeepCount() const {
    std::lock_guard lock(m_mutex);
    return m_beeps;
}

int CMessageBoxResponder::Answer(const MessageBoxRecord& box) {
    std::lock_guard lock(m_mutex);
    // Recorded first, so boxes answered by default are listed too.
    m_boxes.push_back(box);
    if (m_answers.empty()) return DefaultAnswer(box.type);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CMessageBoxResponder::Beeped() {
    std::lock_guard lock(m_mutex);
    ++m_beeps;
}

} // namespace win
