// A worker asks for a visible dialog: it is made on the GUI thread, belongs to it, answers the
// worker's messages there and is destroyed there, whichever thread lets it go.

#include "tests/platform/WinTestSupport.h"

#include <QDialog>
#include <gtest/gtest.h>

using namespace win;
using namespace wintest;

namespace {

constexpr UINT MSG_QUERY = WM_USER + 20;
constexpr UINT MSG_NOTE = WM_USER + 21;

class TestDialog : public QDialog, public CMsgTarget {
public:
    explicit TestDialog(bool* destroyedOnGui) : m_destroyedOnGui(destroyedOnGui) {
        OnMessage(MSG_QUERY, [this](WPARAM w, LPARAM) {
            answeredOnGui = answeredOnGui && IsGuiThread();
            return LRESULT(w + 1);
        });
        OnMessage(MSG_NOTE, [this](WPARAM w, LPARAM) {
            notes += int(w);
            return 0;
        });
        CreateHandle();
    }
    ~TestDialog() override { *m_destroyedOnGui = IsGuiThread(); }
    bool answeredOnGui = true;
    int notes = 0;

private:
    bool* m_destroyedOnGui;
};

TEST(UiVisibleWindow, DialogAskedForByAWorkerLivesAndDiesOnTheGuiThread) {
    Worker w;
    ASSERT_TRUE(w.Start());
    bool destroyedOnGui = false;
    GuiPtr<TestDialog> dialog;
    LRESULT answer = 0;
    w.Run([&] {
        dialog = CreateOnGuiThread<Final<TestDialog>>(&destroyedOnGui);
        answer = SendMessage(dialog->GetSafeHwnd(), MSG_QUERY, 41, 0);
        PostMessage(dialog->GetSafeHwnd(), MSG_NOTE, 5, 0);
    });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(GetWindowThreadId(dialog->GetSafeHwnd()), GetCurrentThreadId());
    EXPECT_NE(GetWindowThreadId(dialog->GetSafeHwnd()), w.ThreadId());
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(dialog->answeredOnGui);
    ASSERT_TRUE(PumpUntil([&] { return dialog->notes == 5; }));
    dialog->show();
    EXPECT_TRUE(dialog->isVisible());

    // The worker lets it go; the GUI thread destroys it.
    const HWND hwnd = dialog->GetSafeHwnd();
    w.Run([&] { dialog.reset(); });
    EXPECT_TRUE(destroyedOnGui);
    EXPECT_FALSE(IsWindow(hwnd));
}

} // namespace
