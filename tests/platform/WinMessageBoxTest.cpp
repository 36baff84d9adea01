// Message boxes: raised from a worker, shown (answered) by the GUI thread while the worker
// waits; the test responder records and answers them; default answers; beeps.

#include "platform/win/MessageBox.h"
#include "tests/platform/WinTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace win;
using namespace wintest;

namespace {

TEST(WinMessageBox, BoxFromAWorkerIsRecordedAndAnsweredByTheResponder) {
    CMessageBoxResponder responder;
    responder.QueueAnswer(IDYES);
    Worker w;
    ASSERT_TRUE(w.Start());
    int first = 0, second = 0;
    w.Run([&] {
        first = MessageBox(0, "Do you want to exit?", "ZOVA-CDS", MB_YESNO | MB_ICONQUESTION);
        // Nothing queued any more: the default button (the second one) answers.
        second = MessageBox(0, "Order Qty will cause Freeze.", "ZOVA-CDS",
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    });
    EXPECT_EQ(first, IDYES);
    EXPECT_EQ(second, IDNO);
    const std::vector<MessageBoxRecord> boxes = responder.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to exit?");
    EXPECT_EQ(boxes[0].caption, "ZOVA-CDS");
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].callerThreadId, w.ThreadId());
    EXPECT_EQ(boxes[1].type, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);

    MessageBeep(MB_BEEP_DEFAULT);
    w.Run([] { MessageBeep(MB_ICONWARNING); });
    EXPECT_EQ(responder.BeepCount(), 2);
}

// Records where the box was shown; with fail set it throws instead of answering.
class RecordingPresenter : public CUiPresenter {
public:
    int ShowMessageBox(HWND owner, const QString& text, const QString&, UINT type) override {
        ++calls;
        shownOnGui = (calls == 1 || shownOnGui) && IsGuiThread();
        lastOwner = owner;
        lastText = text;
        lastType = type;
        if (fail) throw std::runtime_error("no screen");
        return IDCANCEL;
    }
    void Beep(UINT) override {}
    bool fail = false;
    int calls = 0;
    bool shownOnGui = false;
    HWND lastOwner = 0;
    QString lastText;
    UINT lastType = 0;
};

TEST(WinMessageBox, BoxFromAWorkerIsShownOnTheGuiThreadWhileTheWorkerWaits) {
    RecordingPresenter presenter;
    SetUiPresenter(&presenter);
    Worker w;
    ASSERT_TRUE(w.Start());
    int answer = 0;
    w.Run([&] {
        answer = MessageBox(w.ThreadWindow(), "Couldn't initialize application threads!",
                            "ZOVA-CDS", MB_OKCANCEL);
    });
    SetUiPresenter(nullptr);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(presenter.shownOnGui);
    EXPECT_EQ(presenter.lastOwner, w.ThreadWindow());
    EXPECT_EQ(presenter.lastText, "Couldn't initialize application threads!");
    EXPECT_EQ(presenter.lastType, MB_OKCANCEL);
}

// A worker that raises a box while it ends.
class BoxOnExit : public Worker {
public:
    ~BoxOnExit() override { Stop(); }
    int answer = 0;

protected:
    void ExitInstance() override { answer = MessageBox(0, "Closing", "ZOVA-CDS", MB_OKCANCEL); }
};

TEST(WinMessageBox, BoxRaisedByAWorkerWhileItIsStoppedIsAnswered) {
    CMessageBoxResponder responder;
    responder.QueueAnswer(IDCANCEL);
    BoxOnExit w;
    ASSERT_TRUE(w.Start());
    w.Stop(); // the GUI thread answers the box while it waits for the worker to end
    EXPECT_FALSE(w.isRunning());
    EXPECT_EQ(w.answer, IDCANCEL);
    ASSERT_EQ(responder.Boxes().size(), 1u);
}

// A worker that raises a box while it starts.
class BoxOnStart : public Worker {
public:
    ~BoxOnStart() override { Stop(); }
    int answer = 0;

protected:
    bool InitInstance() override {
        answer = MessageBox(0, "Starting", "ZOVA-CDS", MB_OKCANCEL);
        return answer == IDOK;
    }
};

TEST(WinMessageBox, BoxRaisedByAWorkerWhileItStartsIsAnswered) {
    CMessageBoxResponder responder;
    BoxOnStart w;
    // The GUI thread answers the box while it waits for the worker to start.
    {
        Watchdog watchdog("Start() of a worker that raises a box");
        ASSERT_TRUE(w.Start());
    }
    EXPECT_EQ(w.answer, IDOK);
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.Boxes()[0].callerThreadId, w.ThreadId());
}

TEST(WinMessageBox, BoxWhosePresenterFailsIsAnsweredWithItsDefaultAndNotShownAgain) {
    RecordingPresenter presenter;
    presenter.fail = true;
    SetUiPresenter(&presenter);
    Worker w;
    ASSERT_TRUE(w.Start());
    int answer = 0;
    w.Run([&] { answer = MessageBox(0, "Exit?", "ZOVA-CDS", MB_YESNO | MB_DEFBUTTON2); });
    const int fromGui = MessageBox(0, "Exit?", "ZOVA-CDS", MB_OKCANCEL);
    SetUiPresenter(nullptr);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(fromGui, IDOK);
    EXPECT_EQ(presenter.calls, 2); // once per box, on the GUI thread
    EXPECT_TRUE(presenter.shownOnGui);
}

TEST(WinMessageBox, DefaultAnswerIsTheDefaultButton) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultAnswer(c.type), c.answer) << "type " << c.type;
}

} // namespace
