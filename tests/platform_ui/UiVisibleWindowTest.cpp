// A worker asks for a visible dialog: it is made on the GUI thread, belongs to it, and answers
// the worker's messages there.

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
    TestDialog() {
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
    ~TestDialog() override { DestroyHandle(); }
    bool answeredOnGui = true;
    int notes = 0;
};

TEST(UiVisibleWindow, DialogAskedForByAWorkerLivesOnTheGuiThread) {
    Worker w;
    ASSERT_TRUE(w.Start());
    TestDialog* dialog = nullptr;
    LRESULT answer = 0;
    w.Run([&] {
        dialog = CreateOnGuiThread<TestDialog>();
        answer = SendMessage(dialog->GetSafeHwnd(), MSG_QUERY, 41, 0);
        PostMessage(dialog->GetSafeHwnd(), MSG_NOTE, 5, 0);
    });
    ASSERT_NE(dialog, nullptr);
    std::unique_ptr<TestDialog> owned(dialog);
    EXPECT_EQ(dialog->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(GetWindowThreadId(dialog->GetSafeHwnd()), GetCurrentThreadId());
    EXPECT_NE(GetWindowThreadId(dialog->GetSafeHwnd()), w.ThreadId());
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(dialog->answeredOnGui);
    ASSERT_TRUE(PumpUntil([&] { return dialog->notes == 5; }));
    dialog->show();
    EXPECT_TRUE(dialog->isVisible());
}

} // namespace
