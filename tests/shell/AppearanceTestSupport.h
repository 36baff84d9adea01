#pragma once

// What the colour-scheme and theme tests share: views of any kind that hold a colour block and a
// theme state of their own and record what reaches them, and a fixture with a main window, data
// drive D, a logged-on user and a message-box responder.

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppSettings.h"
#include "shell/ColorScheme.h"
#include "shell/ColourKinds.h"
#include "shell/NetworkProfile.h"
#include "tests/shell/FrameTestSupport.h"
#include "tests/support/ScopedValue.h"

#include <QDir>
#include <QElapsedTimer>

#include <atomic>
#include <map>
#include <mutex>

// A view with the colour block of its kind and a theme state. It records, on its own thread,
// each colour notice (1280) with the colours it then reads, and each theme state applied to it.
class AppearanceView : public CMDIChildView {
public:
    explicit AppearanceView(int kind) : colours(ColourKinds::BlockColours(kind)) {
        m_nWindowKind = kind;
        OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
            {
                const std::lock_guard guard(lock);
                seen = colours.Get();
            }
            toldOn = win::GetCurrentThreadId();
            ++told;
            return win::LRESULT(0);
        });
    }
    int GetWindowId() override { return MakeWindowId(); }
    void SetDefaultPlacement() override {
        GetFrame()->Placement().displayMode = kDisplayThemeShown;
    }
    QByteArray GetThemeState() override { return state; }
    void ApplyThemeState(const QByteArray* block) override {
        applied << (block ? *block : QByteArray("<none>"));
        CMDIChildView::ApplyThemeState(block);
    }
    CColourBlock::Colours Seen() const {
        const std::lock_guard guard(lock);
        return seen;
    }

    CColourBlock colours;
    std::atomic<int> told{0};
    std::atomic<win::DWORD> toldOn{0};
    QByteArray state;
    QList<QByteArray> applied;

private:
    mutable std::mutex lock;
    CColourBlock::Colours seen;
};

inline const ViewClass* AppearanceViewOf(int kind) {
    static std::map<int, ViewClass> classes;
    auto [it, made] = classes.try_emplace(kind);
    if (made)
        it->second =
            ViewClass{"AppearanceView", [kind] {
                          return static_cast<CMDIChildView*>(new win::Final<AppearanceView>(kind));
                      }};
    return &it->second;
}

// Colours that tell blocks apart: colour i of block `seed`.
inline CColourBlock::Colours Pattern(int kind, win::COLORREF seed) {
    CColourBlock::Colours colours(std::size_t(ColourKinds::BlockColours(kind)));
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = seed * 0x100 + win::COLORREF(i);
    return colours;
}

class AppearanceTest : public FrameTest {
protected:
    static constexpr std::int32_t kUser = 42;

    void SetUp() override {
        FrameTest::SetUp();
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldString(store.m_Profile.LogDrive, QStringLiteral("D"));
        gApp.m_nConfiguredMarket = kMarketCD;
        for (CMarketSession& session : gApp.m_Sessions)
            session.Reset();
        gApp.m_Sessions[kMarketCD].m_nUserId = kUser;
        gApp.m_Sessions[kMarketCD].m_nUserIdCopy = kUser;
        gApp.m_nCurrentUserId = kUser;
        gApp.m_nCurrentMarket = gApp.m_nLogonMarket = kMarketCD;
        gApp.m_strColorScheme = QStringLiteral("Blue");
        gApp.m_strThemeName.clear();
        gApp.m_nThemeChecksum = 0;
        gApp.m_InitialColourRecords.Clear();
        gApp.InstallPathInputs();
        QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kColourFolder)));
        QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kThemeFolder)));
    }
    void TearDown() override {
        main.reset();
        for (int kind = 0; kind < kNumWindowKinds; ++kind)
            for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
                if (gApp.m_WindowKinds.Slot(kind, i).pWnd) gApp.m_WindowKinds.Unregister(kind, i);
        DataPaths::SetInputs({});
        FrameTest::TearDown();
    }

    // A shown window of a kind, made on the GUI thread or by a worker thread (its slot), with
    // its colour block attached.
    AppearanceView* Open(int kind, QRect place = {10, 10, 300, 150}, int threadSlot = 0) {
        CMDIChild* frame =
            MakeFrame(AppearanceViewOf(kind), kind, place,
                      ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_THICKFRAME, threadSlot);
        auto* view = frame ? dynamic_cast<AppearanceView*>(frame->GetView()) : nullptr;
        if (view) view->colours.Attach(view->GetSafeHwnd());
        return view;
    }
    AppearanceView* OpenMarketWatch(std::int16_t id, QRect place = {10, 10, 300, 150}) {
        AppearanceView* view = Open(kWndMarketWatch, place);
        if (view) view->SetPaneId(id);
        return view;
    }

    // Waits (handling events) until the view has been told of new colours `count` times.
    static bool WaitTold(const AppearanceView* view, int count) {
        QElapsedTimer timer;
        timer.start();
        while (view->told.load() < count && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return view->told.load() >= count;
    }

    static QString Folder(int kind) { return gHandler.GetPath(kMarketCD, kind); }
    static QByteArray ReadFile(const QString& path) {
        QByteArray bytes;
        zfs::ReadWholeFile(path, 1 << 24, &bytes);
        return bytes;
    }
    static bool WriteFile(const QString& path, const QByteArray& bytes) {
        return zfs::WriteWholeFile(path, bytes) == 0;
    }
    static QString UserValue(const QString& name) {
        QString text;
        CAppSettings().ReadUserValue(name, text, kMarketCD);
        return text;
    }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const win::MessageBoxRecord& box : boxes.Boxes())
            texts << box.text;
        return texts;
    }

    win::CMessageBoxResponder boxes;

private:
    // Each test starts as a fresh run of the program: the colour folder not yet made.
    ScopedValue<bool> m_folderMade{CColorScheme::s_bFolderMade, false};
};
