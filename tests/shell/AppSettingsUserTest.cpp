/*
 * Checks how CAppSettings turns a market's session into registry keys and moves user settings
 * between those keys and the global gApp and gHandler. A test sets the session identity or raw
 * registry values, calls CAppSettings, and compares the returned 1 or 0 together with the registry
 * text or the globals. RegValue and SetRegValue go to the registry directly with spelled-out
 * paths, so a wrongly built key shows up. Steps inside a test build on the keys and globals left
 * by the steps before them, so their order matters.
 */
#include "shell/AppSettings.h"
#include "tests/shell/AppSettingsTestSupport.h"

#include "platform/fs/Drives.h"
#include "platform/registry/Registry.h"
#include "shell/GlobalHandlerShell.h"

#include <QDir>
#include <QFile>

namespace {

class AppSettingsUser : public SettingsSandbox {
protected:
    // Gives the expected key of a user in market 1, whose key part is CD: user 42 becomes the User
    // Settings path followed by \CD\42.
    static QString CdUser(const char* user) {
        return kUserSettings + QStringLiteral("\\CD\\") + QLatin1String(user);
    }
};

} // namespace

TEST_F(AppSettingsUser, UserKeyFormsForReadingAndWriting) {
    // Logon kinds 1 and 2 read under the alternate id, kinds 0 and 3 under the user's own, and
    // writing uses the own id for all four. Negative ids count as 0: user -3 with alternate -1 and
    // kind 2 both writes and reads under "0".
    struct {
        std::int32_t user;
        short logonKind;
        std::int32_t alt;
        const char *writes, *reads;
    } cases[] = {
        {1234, 0, 99, "1234", "1234"}, {1234, 1, 99, "1234", "99"}, {1234, 2, 99, "1234", "99"},
        {1234, 3, 99, "1234", "1234"}, {0, 0, 0, "0", "0"},         {-3, 2, -1, "0", "0"},
    };
    for (const auto& c : cases) {
        // Packs the user and the logon kind into one number for the failure message: 1234 with
        // kind 2 shows as 12342.
        SCOPED_TRACE(c.user * 10 + c.logonKind);
        SetSession(1, c.user, c.logonKind, c.alt);
        EXPECT_EQ(CAppSettings::UserKeyForWriting(1), CdUser(c.writes));
        EXPECT_EQ(CAppSettings::UserKeyForReading(1), CdUser(c.reads));
    }

    // A CONTROL1 user reads the alternate id's key and writes its own.
    SetSession(1, 1234, 2, 99);
    SetRegValue(CdUser("99"), QStringLiteral("ColorScheme"), QStringLiteral("Alt"));
    CAppSettings s;
    // The two keys now hold different texts, so for this logon kind a value just written is not
    // what the next read returns.
    ASSERT_EQ(s.WriteUserValue(QStringLiteral("ColorScheme"), QStringLiteral("Own"), 1), 1);
    QString text;
    ASSERT_EQ(s.ReadUserValue(QStringLiteral("ColorScheme"), text, 1), 1);
    EXPECT_EQ(text, QStringLiteral("Alt"));
    EXPECT_EQ(RegValue(CdUser("1234"), QStringLiteral("ColorScheme")), QStringLiteral("Own"));

    // Market 0 has no market name: its keys are the current-user keys.
    SetSession(0, 555, 0, 0);
    // The session's user and the current user must be the same id here, since the key built from
    // the session is compared with the one built from m_nCurrentUserId.
    gApp.m_nCurrentUserId = 555;
    EXPECT_EQ(CAppSettings::UserKeyForWriting(0), CAppSettings::CurrentUserKey());
    ASSERT_EQ(s.WriteCurrentUserValue(QStringLiteral("MBO-1"), QStringLiteral("layout")), 1);
    ASSERT_EQ(s.ReadUserValue(QStringLiteral("MBO-1"), text, 0), 1);
    EXPECT_EQ(text, QStringLiteral("layout"));
    EXPECT_EQ(RegValue(kUserSettings + QStringLiteral("\\555"), QStringLiteral("MBO-1")),
              QStringLiteral("layout"));
}

TEST_F(AppSettingsUser, ReadsFromAMissingKeyLeaveTheTextAlone) {
    SetSession(1, 42, 0, 0);
    CAppSettings s;
    // The preset text shows whether a failed read touched its output argument.
    QString text = QStringLiteral("caller's default");
    EXPECT_EQ(s.ReadUserValue(QStringLiteral("Menu"), text, 1), 0);
    EXPECT_EQ(s.ReadCurrentUserValue(QStringLiteral("Menu"), text), 0);
    EXPECT_EQ(text, QStringLiteral("caller's default"));
    // Reading must not create the key. The last part of the test depends on this too, as there the
    // key has to come from the write.
    EXPECT_FALSE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, CdUser("42")));
    // An empty name or a market without a session is refused.
    EXPECT_EQ(s.WriteUserValue(QString(), QStringLiteral("x"), 1), 0);
    EXPECT_EQ(s.WriteUserValue(QStringLiteral("Menu"), QStringLiteral("x"), 2), 0);
    // A missing value of an existing key reads as empty.
    ASSERT_EQ(s.WriteUserValue(QStringLiteral("Menu"), QStringLiteral("1"), 1), 1);
    // The same kind of read that returned 0 above now returns 1, because the write has created the
    // key; the text is cleared instead of being left alone.
    EXPECT_EQ(s.ReadUserValue(QStringLiteral("Toolbar"), text, 1), 1);
    EXPECT_EQ(text, QString());
}

TEST_F(AppSettingsUser, AFailedWriteIsReportedAsAFailure) {
    SetSession(1, 42, 0, 0);
    CAppSettings s;
    ASSERT_EQ(s.WriteUserValue(QStringLiteral("Menu"), QStringLiteral("1"), 1), 1);
    // Flushing first puts "1" into the store file, so it is the saved state that the undone change
    // falls back to.
    ASSERT_EQ(zreg::RegFlushKey(zreg::HKEY_CURRENT_USER), zreg::ERROR_SUCCESS);
    // The store file can no longer be replaced: the change is taken, its save fails and the
    // change is undone; from then on each write is saved at once and fails at once.
    ASSERT_TRUE(QFile::remove(registryFile()));
    // A folder with a subfolder in it takes the store file's path, so a file cannot simply be
    // moved into its place.
    ASSERT_TRUE(QDir().mkpath(registryFile() + QStringLiteral("/blocked")));
    EXPECT_EQ(s.WriteUserValue(QStringLiteral("Menu"), QStringLiteral("0"), 1), 1);
    EXPECT_EQ(zreg::RegFlushKey(zreg::HKEY_CURRENT_USER), zreg::ERROR_WRITE_FAULT);
    QString menu;
    // The write of "0" had returned 1, so the value has to be read again to see that the failed
    // flush took it back.
    EXPECT_EQ(s.ReadUserValue(QStringLiteral("Menu"), menu, 1), 1);
    EXPECT_EQ(menu, QStringLiteral("1"));
    EXPECT_EQ(s.WriteUserValue(QStringLiteral("Menu"), QStringLiteral("0"), 1), 0);
    // The failure also has to come through the current-user key and the online filter, not just
    // through WriteUserValue.
    EXPECT_EQ(s.WriteCurrentUserValue(QStringLiteral("Menu"), QStringLiteral("0")), 0);
    EXPECT_EQ(s.WriteOnlineFilter(1, QStringLiteral("01"), 2, 1), 0);
}

TEST_F(AppSettingsUser, UserSettingsBlockRead) {
    CAppSettings s;
    // 7 is neither a default nor a stored value in this test, so a field that still holds 7 was
    // not written by the read.
    UserSettingsBlock block{7, 7, 7, 7};
    // No market key: defaults, 0.
    EXPECT_EQ(s.ReadUserSettingsBlock(block, QStringLiteral("5"), 1), 0);
    EXPECT_EQ(block.Menu, 1);
    EXPECT_EQ(block.Toolbar, 1);
    EXPECT_EQ(block.IntRptPrint, 0);
    EXPECT_EQ(gApp.m_strUserFontFace, QStringLiteral("Verdana"));
    EXPECT_EQ(gApp.m_nUserFontHeight, 15);

    // Toolbar missing: Menu as read, the rest of the block untouched, font defaults.
    SetRegValue(CdUser("5"), QStringLiteral("Menu"), QStringLiteral("0"));
    SetRegValue(CdUser("5"), QStringLiteral("Font"), QStringLiteral("Arial"));
    block = {7, 7, 7, 7};
    // The result 0 covers two outcomes: without a key the block is filled with defaults, while
    // with a key that lacks a value the fields read before the gap are kept. The stored Arial is
    // not taken over in the second case.
    EXPECT_EQ(s.ReadUserSettingsBlock(block, QStringLiteral("5"), 1), 0);
    EXPECT_EQ(block.Menu, 0);
    EXPECT_EQ(block.Toolbar, 7);
    EXPECT_EQ(gApp.m_strUserFontFace, QStringLiteral("Verdana"));
    EXPECT_EQ(gApp.m_nUserFontHeight, 15);

    // Complete block.
    for (const char* name : {"Toolbar", "IntRptPrint", "BstRptPrint"})
        SetRegValue(CdUser("5"), QLatin1String(name), QStringLiteral("1"));
    // With Menu and Font still stored from the step before, these values complete the block, and
    // the read returns 1 and takes the font and view into gApp as well.
    SetRegValue(CdUser("5"), QStringLiteral("FontSize"), QStringLiteral("11"));
    SetRegValue(CdUser("5"), QStringLiteral("StandardView"), QStringLiteral("0"));
    ASSERT_EQ(s.ReadUserSettingsBlock(block, QStringLiteral("5"), 1), 1);
    EXPECT_EQ(block.Menu, 0);
    EXPECT_EQ(block.BstRptPrint, 1);
    EXPECT_EQ(gApp.m_strUserFontFace, QStringLiteral("Arial"));
    EXPECT_EQ(gApp.m_nUserFontHeight, 11);
    EXPECT_EQ(gApp.m_nStandardView, 0);
    // PreviousView and ResetView were not stored; the expected 1 and 0 equal what SetUp put into
    // gApp.
    EXPECT_EQ(gApp.m_nPreviousView, 1);
    EXPECT_EQ(gApp.m_nResetView, 0);

    // No font: Verdana 15 whatever size was stored.
    SetRegValue(CdUser("5"), QStringLiteral("Font"), QLatin1String(""));
    ASSERT_EQ(s.ReadUserSettingsBlock(block, QStringLiteral("5"), 1), 1);
    EXPECT_EQ(gApp.m_strUserFontFace, QStringLiteral("Verdana"));
    EXPECT_EQ(gApp.m_nUserFontHeight, 15);
}

TEST_F(AppSettingsUser, UserSettingsBlockWrite) {
    CAppSettings s;
    gApp.m_strUserFontFace = QStringLiteral("Arial");
    gApp.m_nUserFontHeight = 12;
    gApp.m_nStandardView = 0;
    // The braces fill Menu, Toolbar, IntRptPrint and BstRptPrint in this order; the font, its size
    // and the view values come from gApp.
    ASSERT_EQ(s.WriteUserSettingsBlock({0, 1, 1, 0}, QStringLiteral("8"), 1), 1);
    struct {
        const char *name, *text;
    } written[] = {{"Menu", "0"},         {"Toolbar", "1"},  {"IntRptPrint", "1"},
                   {"BstRptPrint", "0"},  {"Font", "Arial"}, {"FontSize", "12"},
                   {"StandardView", "0"}, {"ResetView", "0"}};
    for (const auto& w : written)
        EXPECT_EQ(RegValue(CdUser("8"), QLatin1String(w.name)), QLatin1String(w.text)) << w.name;
    // A null text means that the value does not exist, which an empty stored value would not give.
    EXPECT_TRUE(RegValue(CdUser("8"), QStringLiteral("PreviousView")).isNull());

    // The template user during the first configuration gets the fixed defaults.
    gApp.m_bFirstConfiguration = 1;
    // The block and the Arial 12 in gApp are both passed over for user "0": Menu is stored as 1
    // although 0 was given, and the font becomes Verdana 14. That size differs from the 15 used
    // when reading finds no font.
    ASSERT_EQ(s.WriteUserSettingsBlock({0, 0, 1, 1}, QStringLiteral("0"), 1), 1);
    EXPECT_EQ(RegValue(CdUser("0"), QStringLiteral("Menu")), QStringLiteral("1"));
    EXPECT_EQ(RegValue(CdUser("0"), QStringLiteral("Font")), QStringLiteral("Verdana"));
    EXPECT_EQ(RegValue(CdUser("0"), QStringLiteral("FontSize")), QStringLiteral("14"));
    EXPECT_TRUE(RegValue(CdUser("0"), QStringLiteral("IntRptPrint")).isNull());
}

TEST_F(AppSettingsUser, PrepareUserKeyFixesSchemeAndTheme) {
    CAppSettings s;
    gApp.m_nCurrentUserId = 31;
    // No User Settings: the current user's key is made with empty values.
    ASSERT_EQ(s.PrepareUserKey(), 1);
    for (const char* name :
         {"ColorScheme", "Theme", "Menu", "Toolbar", "IntRptPrint", "BstRptPrint"})
        EXPECT_EQ(RegValue(kUserSettings + QStringLiteral("\\31"), QLatin1String(name)),
                  QLatin1String(""))
            << name;
    EXPECT_EQ(gApp.m_strColorScheme, QString());

    // A user of the market who has no key yet gets the default scheme stored.
    ASSERT_EQ(s.PrepareUserKey(), 1);
    // The same call takes another path this time, because the first one left the User Settings key
    // behind. Now the market's key for user 31 is filled, and the scheme goes to both gApp and the
    // registry.
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("ZovaCD"));
    EXPECT_EQ(RegValue(CdUser("31"), QStringLiteral("ColorScheme")), QStringLiteral("ZovaCD"));

    // A stored scheme and theme are taken as they are.
    SetRegValue(CdUser("31"), QStringLiteral("ColorScheme"), QStringLiteral("Night"));
    SetRegValue(CdUser("31"), QStringLiteral("Theme"), QStringLiteral("Desk"));
    ASSERT_EQ(s.PrepareUserKey(), 1);
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Night"));
    EXPECT_EQ(gApp.m_strThemeName, QStringLiteral("Desk"));
}

TEST_F(AppSettingsUser, SchemeThemeAndOnlineFilterValues) {
    SetSession(1, 9, 0, 0);
    gApp.m_nCurrentUserId = 9;
    CAppSettings s;
    gApp.m_strColorScheme = QStringLiteral("Blue");
    ASSERT_EQ(s.WriteColorScheme(1), 1);
    // Cleared so that "Blue" can only come back from the registry.
    gApp.m_strColorScheme.clear();
    ASSERT_EQ(s.ReadColorScheme(1), 1);
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Blue"));

    ASSERT_EQ(s.WriteDefaultTheme(QStringLiteral("T1"), 1), 1);
    EXPECT_EQ(s.ReadDefaultTheme(1), QStringLiteral("T1"));
    // The current user's theme goes to the key without a market part, \9, while WriteDefaultTheme
    // for market 1 uses the market's user key.
    ASSERT_EQ(s.WriteCurrentDefaultTheme(QStringLiteral("T0")), 1);
    EXPECT_EQ(RegValue(kUserSettings + QStringLiteral("\\9"), QStringLiteral("DefaultTheme")),
              QStringLiteral("T0"));

    // The first argument picks the prefix of the value name, 0 for CM and 1 for CD, and the number
    // 3 is appended, which gives "CM OnLine Filter3". The last argument is the market.
    ASSERT_EQ(s.WriteOnlineFilter(0, QStringLiteral("0101"), 3, 1), 1);
    ASSERT_EQ(s.WriteOnlineFilter(1, QStringLiteral("1111"), 3, 1), 1);
    EXPECT_EQ(RegValue(CdUser("9"), QStringLiteral("CM OnLine Filter3")), QStringLiteral("0101"));
    EXPECT_EQ(RegValue(CdUser("9"), QStringLiteral("CD OnLine Filter3")), QStringLiteral("1111"));
    QString text = QStringLiteral("x");
    ASSERT_EQ(s.ReadOnlineFilter(text, 1, 3, 1), 1);
    EXPECT_EQ(text, QStringLiteral("1111"));
    // Kind 2 has no value name, so both reading and writing refuse it. The refused read also
    // empties the text, unlike a ReadUserValue on a missing key.
    EXPECT_EQ(s.ReadOnlineFilter(text, 2, 3, 1), 0);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(s.WriteOnlineFilter(2, QStringLiteral("1"), 3, 1), 0);
}

TEST_F(AppSettingsUser, PaneInfo) {
    SetSession(1, 9, 0, 0);
    CAppSettings s;
    MarketWatchRegistry& reg = gHandler.m_MarketWatchRegistry;
    // Number and row count sit together in entries, and names is a parallel list, so one index
    // must mean the same market watch in both.
    auto number = [&reg](std::size_t i) { return reg.entries.at(i)[0]; };
    auto rows = [&reg](std::size_t i) { return reg.entries.at(i)[1]; };
    auto name = [&reg](qsizetype i) { return reg.names.at(i); };
    auto setPane = [&reg](std::size_t i, int n, int r, const QString& text) {
        reg.entries.at(i) = {n, r};
        reg.names[qsizetype(i)] = text;
    };

    // Missing, and no user key: the first market watch, nothing written.
    EXPECT_EQ(s.ReadPaneInfo(1), 0);
    EXPECT_EQ(number(0), 1);
    EXPECT_EQ(rows(0), 0);
    EXPECT_EQ(name(0), QStringLiteral("MW1"));
    EXPECT_FALSE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, CdUser("9")));
    // With the key, the entry is written back.
    SetRegValue(CdUser("9"), QStringLiteral("Menu"), QStringLiteral("1"));
    EXPECT_EQ(s.ReadPaneInfo(1), 0);
    EXPECT_EQ(RegValue(CdUser("9"), QStringLiteral("PaneInfo")), QStringLiteral("1,0,MW1"));

    // Written up to the first number 0, closed ones negative.
    reg = MarketWatchRegistry();
    // Entries are stored as number,rows,name and joined by colons. The entry at index 2 has number
    // 0 and ends the list, so "Lost" behind it is dropped although its own number is valid.
    setPane(0, 1, 12, QStringLiteral("Main"));
    setPane(1, -2, 5, QStringLiteral("Old"));
    setPane(2, 0, 0, QString());
    setPane(3, 4, 1, QStringLiteral("Lost"));
    ASSERT_EQ(s.WritePaneInfo(1), 1);
    EXPECT_EQ(RegValue(CdUser("9"), QStringLiteral("PaneInfo")),
              QStringLiteral("1,12,Main:-2,5,Old"));
    // The registry is reset so that the values checked next can only come from the stored text.
    reg = MarketWatchRegistry();
    ASSERT_EQ(s.ReadPaneInfo(1), 1);
    EXPECT_EQ(number(1), -2);
    EXPECT_EQ(rows(1), 5);
    EXPECT_EQ(name(1), QStringLiteral("Old"));
    EXPECT_EQ(number(2), 0);

    // More than five entries and broken entries are read safely.
    SetRegValue(CdUser("9"), QStringLiteral("PaneInfo"),
                QStringLiteral("1,1,A:2,2,B:3,3,C:4,4,D:5,5,E:6,6,F"));
    ASSERT_EQ(s.ReadPaneInfo(1), 1);
    // Six entries are stored for five places, and the fifth, "E", must still land at index 4.
    EXPECT_EQ(name(4), QStringLiteral("E"));
    SetRegValue(CdUser("9"), QStringLiteral("PaneInfo"), QStringLiteral("7:x,,"));
    reg = MarketWatchRegistry();
    // Broken text still counts as read. "7" has a number but no rows or name, so it gives number 7
    // with an empty name, and "x" is no number and gives 0.
    ASSERT_EQ(s.ReadPaneInfo(1), 1);
    EXPECT_EQ(number(0), 7);
    EXPECT_EQ(name(0), QString());
    EXPECT_EQ(number(1), 0);

    // A registry shortened by a removed market watch takes all five entries again.
    ASSERT_EQ(gHandler.UpdateMarketWatch(7, -1), 1);
    ASSERT_EQ(reg.entries.size(), 4u);
    SetRegValue(CdUser("9"), QStringLiteral("PaneInfo"),
                QStringLiteral("1,1,A:2,2,B:3,3,C:4,4,D:5,5,E"));
    ASSERT_EQ(s.ReadPaneInfo(1), 1);
    // The read has to bring the list back to five places before it can fill index 4.
    // FindMarketWatch then finds number 5 there, so entries and names have stayed in step.
    ASSERT_EQ(reg.entries.size(), 5u);
    EXPECT_EQ(number(4), 5);
    EXPECT_EQ(name(4), QStringLiteral("E"));
    EXPECT_EQ(gHandler.FindMarketWatch(5), 4);

    // A number beyond the 16 bits of a market watch's key is none, the most negative one too
    // (a closed market watch's number is negated to find it).
    SetRegValue(CdUser("9"), QStringLiteral("PaneInfo"),
                QStringLiteral("-2147483648,1,A:70000,2,B:-32767,3,C"));
    reg = MarketWatchRegistry();
    ASSERT_EQ(s.ReadPaneInfo(1), 1);
    // A refused number becomes 0 but keeps its place, and reading goes on after it, so "C" stays
    // at index 2. -32767 fits in 16 bits, and its negation 32767 finds it; -2147483648 has no
    // positive counterpart in 32 bits.
    EXPECT_EQ(number(0), 0);
    EXPECT_EQ(number(1), 0);
    EXPECT_EQ(number(2), -32767);
    EXPECT_EQ(gHandler.FindMarketWatch(32767), 2);
}

TEST_F(AppSettingsUser, ScreenScale) {
    SetSession(1, 9, 0, 0);
    SetFieldString(gApp.m_ConfigStores[1].m_Profile.LogDrive, QStringLiteral("C"));
    zfs::EnsureStandardDrives();
    CAppSettings s;
    const QString themes = zfs::NativePath(QStringLiteral("C:\\ZovaCDData-PLW\\Theme"));

    // No themes folder: scale to 800 x 600 and remember this screen for the standard theme.
    ASSERT_EQ(s.ComputeScreenScale(1), 1);
    // The factor is the present screen divided by the base: 1024 / 800 = 1.28 and 768 / 600 =
    // 1.28.
    EXPECT_FLOAT_EQ(gApp.m_fThemeXFactor, 1.28f);
    EXPECT_FLOAT_EQ(gApp.m_fThemeYFactor, 1.28f);
    EXPECT_EQ(gApp.m_LogonScreenSize, QSize(1024, 768));
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("StdThmX")), QStringLiteral("1024"));
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("StdThmY")), QStringLiteral("768"));
    EXPECT_EQ(RegValue(CdUser("9"), QStringLiteral("SM_CXSCREEN")), QStringLiteral("1024"));
    EXPECT_EQ(RegValue(CdUser("9"), QStringLiteral("SM_CYSCREEN")), QStringLiteral("768"));

    // The standard theme exists: its screen is the base.
    ASSERT_TRUE(QDir().mkpath(themes));
    // An empty file is enough, since only the theme's presence matters for choosing the base.
    QFile standard(themes + QStringLiteral("/ZovaCD Standard.thm"));
    ASSERT_TRUE(standard.open(QIODevice::WriteOnly));
    standard.close();
    SetRegValue(kAppSettings, QStringLiteral("StdThmX"), QStringLiteral("1280"));
    SetRegValue(kAppSettings, QStringLiteral("StdThmY"), QStringLiteral("1024"));
    ASSERT_EQ(s.ComputeScreenScale(1), 1);
    // 1024 / 1280 = 0.8 and 768 / 1024 = 0.75, so the two directions are scaled independently.
    EXPECT_FLOAT_EQ(gApp.m_fThemeXFactor, 0.8f);
    EXPECT_FLOAT_EQ(gApp.m_fThemeYFactor, 0.75f);

    // The user's own theme folder: the user's last screen is the base; unusable sizes count
    // as missing.
    ASSERT_TRUE(QDir().mkpath(themes + QStringLiteral("/User9CD")));
    // 1024 / 512 and 768 / 384 both give 2. In the other rows the base falls back to 800 x 600,
    // giving 1.28, and not to the standard theme's 1280 x 1024 still stored, which would give 0.8
    // and 0.75.
    struct {
        const char *x, *y;
        float fx, fy;
    } cases[] = {{"512", "384", 2.0f, 2.0f}, {"", "", 1.28f, 1.28f}, {"0", "abc", 1.28f, 1.28f}};
    for (const auto& c : cases) {
        SetRegValue(CdUser("9"), QStringLiteral("SM_CXSCREEN"), QLatin1String(c.x));
        SetRegValue(CdUser("9"), QStringLiteral("SM_CYSCREEN"), QLatin1String(c.y));
        ASSERT_EQ(s.ComputeScreenScale(1), 1);
        EXPECT_FLOAT_EQ(gApp.m_fThemeXFactor, c.fx) << c.x;
        EXPECT_FLOAT_EQ(gApp.m_fThemeYFactor, c.fy) << c.y;
        // Each call replaces the user's stored screen with the present one, so the loop has to
        // store both sizes anew before the next case.
        EXPECT_EQ(RegValue(CdUser("9"), QStringLiteral("SM_CXSCREEN")), QStringLiteral("1024"));
    }
}

TEST_F(AppSettingsUser, DefaultFromMarketWatchIsSavedAsOneOrZero) {
    SetSession(1, 42, 0, 0);
    // 1 comes first so that the second pass shows 0 being written over an existing value.
    for (const int flag : {1, 0}) {
        gApp.m_bDefaultFromMW = flag;
        ASSERT_EQ(gHandlerShell.SaveDefaultFromMW(1), 1);
        EXPECT_EQ(RegValue(CdUser("42"), QStringLiteral("DefaultFromMW")),
                  QLatin1String(flag ? "1" : "0"));
    }
    // A market without a session has no user key to write.
    EXPECT_EQ(gHandlerShell.SaveDefaultFromMW(2), 0);
}
