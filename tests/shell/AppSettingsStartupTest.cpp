/*
 * Runs the settings object against a sandboxed registry and checks what start-up makes of an
 * empty, a complete and a damaged configuration. LoadStartupSettings returns 1 and fills the
 * global application object when the configuration is complete, and 0 otherwise.
 * WriteFirstRunDefaults then supplies the missing keys and values without changing those already
 * there. The tests write through one settings object and often load through another, so the
 * registry is what carries the data between them.
 */
#include "shell/AppSettings.h"
#include "tests/shell/AppSettingsTestSupport.h"

#include "platform/registry/Registry.h"

#include <QFile>

namespace {

// Adds to the settings sandbox a helper that writes one complete configuration, which the tests
// load as it is or damage first.
class AppSettingsStartup : public SettingsSandbox {
protected:
    // A complete currency-derivatives configuration named "Live" on drive D.
    void Configure() {
        // ASSERT_EQ may only be used in a function that returns void, and on failure it leaves
        // just this helper, not the test that called it.
        CAppSettings s;
        ASSERT_EQ(s.WriteFirstRunDefaults(), 1);
        // The braces zero the whole profile, so the fields not set below count as empty text.
        NetworkProfile p{};
        SetFieldString(p.Market, QStringLiteral("CD"));
        SetFieldString(p.LogDrive, QStringLiteral("D"));
        SetFieldString(p.InteractiveProtocol, QStringLiteral("TCP"));
        SetFieldString(p.PrimaryMarketProtocol, QStringLiteral("UDP"));
        SetFieldString(p.SecondaryMarketProtocol, QStringLiteral("UDP"));
        // This is the step that brings in the configuration name; the first-run defaults before it
        // leave the name and the default market empty.
        ASSERT_EQ(s.WriteNetworkProfile(p, QStringLiteral("Live")), 1);
        ASSERT_EQ(s.SetLastUserId(1, QStringLiteral("1234")), 1);
        ASSERT_EQ(s.SetLastMemberId(1, QStringLiteral("M01")), 1);
    }
};

} // namespace

TEST_F(AppSettingsStartup, EmptyRegistryGetsTheFirstRunTree) {
    CAppSettings s;
    // With nothing in the registry, loading reports 0, the sign for start-up to write the
    // defaults.
    EXPECT_EQ(s.LoadStartupSettings(), 0);
    ASSERT_EQ(s.WriteFirstRunDefaults(), 1);

    EXPECT_EQ(RegValue(kProduct, QStringLiteral("DefaultMarket")), QLatin1String(""));
    for (const char* name :
         {"CMDefault", "CDDefault", "CM User ID", "CM Member ID", "CD User ID", "CD Member ID"})
        EXPECT_EQ(RegValue(kAppSettings, QLatin1String(name)), QLatin1String("")) << name;
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("Version")), QStringLiteral("1.0.9"));
    EXPECT_TRUE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, kUserSettings));

    // The tree as it stands in the registry file.
    ASSERT_EQ(zreg::RegFlushKey(zreg::HKEY_CURRENT_USER), zreg::ERROR_SUCCESS);
    // The registry was flushed just before, since the file would otherwise not be certain to hold
    // the latest values.
    QFile file(registryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // In Qt a null string equals an empty one, so a missing value would also pass a comparison
    // with "". Finding the lines in the file shows that these empty values were really written.
    for (const char* line :
         {"[HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW]", "\"DefaultMarket\"=\"\"",
          "[HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW\\Application Settings]",
          "\"CDDefault\"=\"\"", "\"CD Member ID\"=\"\"", "\"Version\"=\"1.0.9\"",
          "[HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings]"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.constData();

    // Still not configured: no default market.
    EXPECT_EQ(s.LoadStartupSettings(), 0);
}

TEST_F(AppSettingsStartup, LoadsAConfiguredSystem) {
    Configure();
    CAppSettings s;
    // The checks below read the global application object, which this call fills, so the test
    // stops here if loading fails.
    ASSERT_EQ(s.LoadStartupSettings(), 1);
    EXPECT_EQ(gApp.m_nConfiguredMarket, 1);
    EXPECT_EQ(gApp.m_strConfigName, QStringLiteral("Live"));
    EXPECT_EQ(gApp.m_cChannelRole[0], 'P');
    EXPECT_EQ(gApp.m_cChannelRole[1], 'S');

    const CConfigStore& cd = gApp.m_ConfigStores[1];
    EXPECT_EQ(cd.m_strConfigName, QStringLiteral("Live"));
    EXPECT_EQ(FieldString(cd.m_Profile.LogDrive), QStringLiteral("D"));
    // Configure never sets this field, so the text comes from the defaults for the report profile.
    EXPECT_EQ(FieldString(cd.m_ReportProfile.InteractiveCallData), QStringLiteral("rpt"));

    // The template user of the configured market got its defaults, and its store their block.
    const QString cdTemplate = kUserSettings + QStringLiteral("\\CD\\0");
    EXPECT_EQ(RegValue(cdTemplate, QStringLiteral("Menu")), QStringLiteral("1"));
    EXPECT_EQ(RegValue(cdTemplate, QStringLiteral("BstRptPrint")), QStringLiteral("0"));
    const UserSettingsBlock& block = cd.m_UserSettings;
    EXPECT_EQ(block.Menu, 1);
    EXPECT_EQ(block.Toolbar, 1);
    EXPECT_EQ(block.IntRptPrint, 0);
    // The capital market has no template user: one is saved from its store's block.
    EXPECT_EQ(RegValue(kUserSettings + QStringLiteral("\\0"), QStringLiteral("Toolbar")),
              QString::number(gApp.m_ConfigStores[0].m_UserSettings.Toolbar));
    // The empty capital-market configuration name reads Application Settings itself and
    // leaves no subkey behind.
    EXPECT_EQ(FieldString(gApp.m_ConfigStores[0].m_Profile.Market), QString());
    // Joining an empty name to the path could easily create a key by accident; this checks that
    // loading did not.
    EXPECT_FALSE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, kAppSettings + QStringLiteral("\\0")));
    // The path operations now see the data drive of the configuration.
    EXPECT_EQ(FieldString(gApp.m_ConfigStores[1].m_Profile.LogDrive), QStringLiteral("D"));
}

// Breaks one part of a good configuration at a time. Each break must make loading fail, and the
// defaults written afterwards must keep the user's market, configuration name and last ids.
TEST_F(AppSettingsStartup, IncompleteConfigurationKeepsDefaultMarketAndLastIds) {
    struct Damage {
        const char* what;
        void (*apply)();
    } damages[] = {
        {"configuration subkey missing",
         [] {
             zreg::RegDeleteTree(zreg::HKEY_CURRENT_USER, kAppSettings + QStringLiteral("\\Live"));
         }},
        {"configuration name empty",
         [] { SetRegValue(kAppSettings, QStringLiteral("CDDefault"), QLatin1String("")); }},
        {"default market not CD",
         [] { SetRegValue(kProduct, QStringLiteral("DefaultMarket"), QStringLiteral("CM")); }},
        {"user settings missing",
         [] { zreg::RegDeleteTree(zreg::HKEY_CURRENT_USER, kUserSettings); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Deletes the whole product tree, so the damage of the row before does not carry over into
        // this one.
        zreg::RegDeleteTree(zreg::HKEY_CURRENT_USER, kProduct);
        Configure();
        damage.apply();
        // Read after the damage, so the comparison is with what the damage left, for example "CM"
        // as the market or an empty name, and not with the values Configure wrote.
        const QString market = RegValue(kProduct, QStringLiteral("DefaultMarket"));
        const QString config = RegValue(kAppSettings, QStringLiteral("CDDefault"));

        CAppSettings s;
        EXPECT_EQ(s.LoadStartupSettings(), 0);
        // Start-up answers a 0 with the first-run defaults: they fill gaps only.
        ASSERT_EQ(s.WriteFirstRunDefaults(), 1);
        EXPECT_EQ(RegValue(kProduct, QStringLiteral("DefaultMarket")), market);
        EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CDDefault")), config);
        EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CD User ID")), QStringLiteral("1234"));
        EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CD Member ID")), QStringLiteral("M01"));
        EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CMDefault")), QLatin1String(""));
        // In the last row this key was deleted, so it is here again only because the defaults were
        // written.
        EXPECT_TRUE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, kUserSettings));
    }
}

// Index 0 stands for CM and 1 for CD. The ids can be stored without first-run defaults, and index
// 2 is refused with 0.
TEST_F(AppSettingsStartup, LastLogonIdsByMarketIndex) {
    CAppSettings s;
    ASSERT_EQ(s.SetLastUserId(0, QStringLiteral("11")), 1);
    ASSERT_EQ(s.SetLastMemberId(0, QStringLiteral("M0")), 1);
    EXPECT_EQ(s.SetLastUserId(2, QStringLiteral("22")), 0);
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CM User ID")), QStringLiteral("11"));
    EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CM Member ID")), QStringLiteral("M0"));
    // Tests for null, not for empty, because that alone tells a value that was never written from
    // one stored as empty text.
    EXPECT_TRUE(RegValue(kAppSettings, QStringLiteral("CD User ID")).isNull());
    EXPECT_EQ(s.GetMarketDefaultProfile(QStringLiteral("CM")), QString());
    // An index outside the two markets gives an empty name, the same answer as a market without a
    // default.
    EXPECT_EQ(s.GetDefaultProfileOfMarket(5), QString());
}
