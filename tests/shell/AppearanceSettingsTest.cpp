/*
 * Works the appearance page of the system configuration sheet and the dialog for saving themes,
 * then checks the results in files, message boxes, controls and window pixels. The tests place
 * scheme or theme files in the data folders first, because the sheet reads them when it is opened.
 * Colour choices, message box answers and the theme name are supplied ahead of the action that
 * asks for them, so no dialog waits for a person. The fixture builds and reads scheme files byte
 * by byte, independently of the code that saves them.
 */
#include "controls/ColourButton.h"
#include "platform/win/DialogItems.h"
#include "shell/ColorConfig.h"
#include "shell/Logon.h"
#include "shell/MDIChild.h"
#include "shell/ResourceIds.h"
#include "shell/SaveThemeDlg.h"
#include "shell/SysConfiguration.h"
#include "shell/ThemeHandler.h"
#include "tests/shell/AppearanceTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QtEndian>

namespace {

class AppearanceSettings : public AppearanceTest {
protected:
    void SetUp() override {
        AppearanceTest::SetUp();
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        gApp.m_nLastColourKind = gApp.m_nLastColourInstance = 0;
    }
    // The chooser is static and would otherwise still answer for later tests, so it is removed
    // here along with the session and the page and colour choices in gApp.
    void TearDown() override {
        ColourChooser::SetChooser({});
        gApp.m_Sessions[kMarketCD].Reset();
        gApp.m_nSysConfigPage = gApp.m_nLastColourKind = 0;
        AppearanceTest::TearDown();
    }
    QString SchemePath(const QString& name) const {
        return Folder(DataPaths::kColourFolder) + "\\" + name + ".ncf";
    }
    // A scheme file of market-watch records: (market-watch id, first colour) each.
    static QByteArray MarketWatchScheme(std::initializer_list<std::pair<int, int>> records) {
        // A record is the window kind, the id and then BlockColours colours, all 32-bit
        // little-endian. The colours count up from the given one: {1, 0x100} stores 0x100, 0x101
        // and so on, which makes each slot distinct.
        QByteArray out;
        auto put = [&out](std::uint32_t value) {
            char bytes[4];
            qToLittleEndian(value, bytes);
            out.append(bytes, 4);
        };
        for (const auto& [id, colour] : records) {
            put(kWndMarketWatch);
            put(std::uint32_t(id));
            for (int c = 0; c < ColourKinds::BlockColours(kWndMarketWatch); ++c)
                put(std::uint32_t(colour + c));
        }
        return out;
    }
    // The first colour of a market watch's record in a scheme file; -1 when it has none.
    static int FirstColour(const QByteArray& file, int id) {
        // Kind and id take 8 bytes and each colour 4. The search moves by this one size, so it
        // suits files that hold only market-watch records; a cut-off record at the end is not
        // looked at.
        const int size = 8 + 4 * ColourKinds::BlockColours(kWndMarketWatch);
        for (qsizetype pos = 0; pos + size <= file.size(); pos += size)
            if (qFromLittleEndian<std::int32_t>(file.constData() + pos + 4) == id)
                return qFromLittleEndian<std::int32_t>(file.constData() + pos + 8);
        return -1;
    }
    static QComboBox* Box(QWidget* page, int id) {
        return page->findChild<QComboBox*>(win::DialogItemName(id));
    }
    std::unique_ptr<CSysConfiguration> OpenSheet() {
        gApp.m_nSysConfigPage = CSysConfiguration::kAppearancePage;
        auto sheet = std::make_unique<CSysConfiguration>(QLatin1String(CSysConfiguration::kCaption),
                                                         nullptr, gApp.m_nSysConfigPage);
        // The tests use the page without having to show the sheet, so it is prepared before it is
        // handed out.
        sheet->Prepare();
        return sheet;
    }
};

} // namespace

TEST_F(AppearanceSettings, TheSchemeListTakesThirtyFilesAndAMissingOneKeepsTheOldChoice) {
    // One file more than the list takes. Which one is left out depends on the folder's listing
    // order, so the scheme in use is taken from the first listed name, with the four characters of
    // ".ncf" cut off.
    for (int i = 0; i < 31; ++i)
        ASSERT_TRUE(WriteFile(SchemePath(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0'))),
                              MarketWatchScheme({{1, 0x10}})));
    // The scheme in use is one the list takes.
    gApp.m_strColorScheme =
        zfs::ListFolder(Folder(DataPaths::kColourFolder) + "\\*.ncf").value(0).chopped(4);
    auto sheet = OpenSheet();
    ASSERT_NE(sheet->Appearance(), nullptr);
    ASSERT_EQ(sheet->GetActiveIndex(), CSysConfiguration::kAppearancePage);
    QComboBox* schemes = Box(sheet->Appearance(), kIdcSchemeList);
    ASSERT_EQ(schemes->count(), 30);
    const QString inUse = gApp.m_strColorScheme;
    EXPECT_EQ(schemes->currentText(), inUse);

    const int other = schemes->currentIndex() == 0 ? 1 : 0;
    const QString gone = schemes->itemText(other);
    // The file goes after the list was filled, so the entry can still be chosen but no longer
    // read.
    ASSERT_TRUE(QFile::remove(zfs::NativePath(SchemePath(gone))));
    schemes->setCurrentIndex(other);
    // Qt sends no activated signal for setCurrentIndex, so the page's handler is called directly.
    sheet->Appearance()->OnSchemeChosen();
    EXPECT_EQ(BoxTexts(), QStringList{CColorConfig::kReadFailed});
    EXPECT_EQ(schemes->currentText(), inUse);
    EXPECT_EQ(gApp.m_strColorScheme, inUse);
    EXPECT_EQ(schemes->findText(gone), other); // the entry stays
}

TEST_F(AppearanceSettings, ApplyKeepsTheColoursOfAClosedMarketWatch) {
    // The scheme has colours for market watches 1 and 3, but only 1 is opened. Saving must carry
    // over the record of 3, which has no window to take colours from.
    ASSERT_TRUE(WriteFile(SchemePath("Blue"), MarketWatchScheme({{1, 0x100}, {3, 0x300}})));
    AppearanceView* watch = OpenMarketWatch(1);
    ASSERT_NE(watch, nullptr);
    gApp.m_nLastColourKind = kWndMarketWatch;
    auto sheet = OpenSheet();
    CColorConfig* page = sheet->Appearance();
    ASSERT_NE(page, nullptr);
    ColourChooser::SetChooser([](QWidget*, win::COLORREF) { return win::COLORREF(0x123456); });
    QComboBox* windows = Box(page, kIdcWindowList);
    ASSERT_GE(windows->currentIndex(), 0);
    sheet->show();
    SaveGrab(sheet->grab().toImage(), "sysconfig-appearance.png");
    // The chooser answers at once with 0x123456, and PressApply then writes it to the scheme file
    // as the first colour of market watch 1.
    page->OnColourButton();
    sheet->PressApply();

    const QByteArray saved = ReadFile(SchemePath("Blue"));
    EXPECT_EQ(FirstColour(saved, 1), 0x123456);
    EXPECT_EQ(FirstColour(saved, 3), 0x300);
}

TEST_F(AppearanceSettings, AThemeNameMustMakeAFileName) {
    CSaveThemeDlg dialog(nullptr);
    QLineEdit* name = dialog.NameEdit();
    name->setText(QString(26, QLatin1Char('x')));
    EXPECT_EQ(name->text().size(), 25); // the field takes no more
    // Refused names are tried before a good one, because an accepted dialog would keep Accepted as
    // its result. Each of the nine raises one message box, hence the count of 9 below.
    for (const char* bad : {"a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"}) {
        name->setText(QLatin1String(bad));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << bad;
        EXPECT_TRUE(dialog.m_strName.isEmpty()) << bad;
    }
    EXPECT_EQ(BoxTexts().size(), 9);
    EXPECT_EQ(BoxTexts().value(0), QStringLiteral("Theme Name cannot contain \\/:*?\"<>|"));
    name->setText(QStringLiteral("Evening"));
    dialog.show();
    SaveGrab(dialog.grab().toImage(), "save-theme.png");
    dialog.accept();
    EXPECT_EQ(dialog.m_strName, QStringLiteral("Evening"));
}

TEST_F(AppearanceSettings, AStandardThemeIsNeverOverwrittenAndAUsersOnlyWhenTheUserAgrees) {
    CThemeHandler themes;
    std::uint32_t checksum = 0;
    ASSERT_EQ(themes.WriteThemeFile("ZovaCD Standard",
                                    themes.GetThemeFolder() + "\\ZovaCD Standard.thm", 1, checksum,
                                    kThemeWrite, 0),
              1);
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(themes.GetUserFolder())));
    const QString own = themes.GetUserFolder() + "\\Evening.thm";
    ASSERT_EQ(themes.WriteThemeFile("Evening", own, 1001, checksum, kThemeWrite, 0), 1);
    const QByteArray before = ReadFile(own);
    // Without this window a confirmed save could write the same bytes again, and the last check
    // could not tell it from a refused one.
    ASSERT_NE(Open(kWndMBP), nullptr); // the arrangement now differs from the saved one
    auto sheet = OpenSheet();
    auto save = [&](const QString& name) {
        // The dialog runs its own event loop inside OnSaveTheme, so the timer must be set before
        // that call; it fires in that loop and fills in and accepts the dialog.
        QTimer::singleShot(0, [name] {
            if (auto* d = qobject_cast<CSaveThemeDlg*>(QApplication::activeModalWidget())) {
                d->NameEdit()->setText(name);
                d->accept();
            }
        });
        sheet->Appearance()->OnSaveTheme();
    };
    // Names are compared without regard to case, while the message repeats the name as typed. A
    // standard theme is refused outright, so no answer is queued for it.
    save("zovacd standard");
    EXPECT_EQ(BoxTexts().value(0), QStringLiteral("Cannot overwrite theme zovacd standard"));
    // The answer must be queued before save, which does not return until the question is answered.
    // The texts pile up over the test, so this one is at index 1.
    boxes.QueueAnswer(win::IDNO);
    save("EVENING");
    EXPECT_EQ(BoxTexts().value(1), QStringLiteral("Do you want to overwrite theme EVENING?"));
    EXPECT_EQ(ReadFile(own), before);
    boxes.QueueAnswer(win::IDYES);
    save("EVENING");
    EXPECT_NE(ReadFile(own), before);
}

// The page opened from the menu, no window chosen before, offers the logon screen with its
// colour; a colour chosen for it enables Apply, and applied it is the screen's.
TEST_F(AppearanceSettings, AColourAppliedToTheLogonScreenIsSeenOnIt) {
    ASSERT_TRUE(WriteFile(SchemePath("Blue"), MarketWatchScheme({{1, 0x100}})));
    CMDIChild* frame = MakeFrame(&CLogon::kLogonClass, kWndLogon, {0, 0, 400, 300});
    ASSERT_NE(frame, nullptr);
    QWidget* logon = frame->GetView();
    // Samples a point near the corner, where the background shows, from a fresh drawing of the
    // window.
    const auto back = [logon] { return logon->grab().toImage().pixelColor(3, 3); };
    EXPECT_EQ(back(), QColor(0, 0, 0));
    auto sheet = OpenSheet();
    CColorConfig* page = sheet->Appearance();
    ASSERT_NE(page, nullptr);
    QComboBox* windows = Box(page, kIdcWindowList);
    EXPECT_EQ(windows->currentText(), QStringLiteral("Logon Screen"));
    EXPECT_TRUE(windows->isEnabled());
    EXPECT_TRUE(Box(page, kIdcItemList)->isEnabled());
    EXPECT_EQ(Box(page, kIdcItemList)->currentText(), QStringLiteral("BackGround"));
    EXPECT_EQ(page->Swatch(), win::RGB(0, 0, 0));
    ColourChooser::SetChooser([](QWidget*, win::COLORREF) { return win::RGB(0, 0, 128); });
    auto* colour = page->findChild<CColourButton*>(win::DialogItemName(kIdcColourButton));
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(colour->isEnabled());
    // A real click is used, so the button's enabled state and its connection to the page are
    // tested too.
    colour->click();
    EXPECT_EQ(page->Swatch(), win::RGB(0, 0, 128));
    EXPECT_TRUE(sheet->Button(CPropertySheet::kIdApply)->isEnabled());
    sheet->PressApply();
    // Lets events posted by Apply run before the window is drawn again.
    QCoreApplication::processEvents();
    EXPECT_EQ(back(), QColor(0, 0, 128));
    SaveGrab(logon->grab().toImage(), "logon-screen-applied-colour.png");
}
