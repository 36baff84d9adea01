/*
 * Checks how a network profile moves between its fixed-size text fields and the registry.
 * CAppSettings writes and reads single profiles, and CConfigStore adds a remembered name and a
 * derived report profile on top. The tests build a profile, save it, then look both at the raw
 * registry values and at what a read gives back, so that a mistake made alike in both directions
 * still shows. Which transport values are stored depends on the protocol of the primary and the
 * secondary channel.
 */
#include "shell/AppSettings.h"
#include "shell/ConfigStore.h"
#include "tests/shell/AppSettingsTestSupport.h"

#include "platform/registry/Registry.h"

namespace {

class NetworkProfileTest : public SettingsSandbox {
protected:
    // Gives each field its own value name without spaces, so a value stored under the wrong name
    // shows up. Texts are cut to the field: SecondaryMarketAddressX25 is kept as the 20 characters
    // SecondaryMarketAddre. The market, drives and protocols are set after the loop because they
    // need real values; the protocols decide which transport pairs are written.
    static NetworkProfile Filled(const char* primary, const char* secondary) {
        NetworkProfile p{};
        // Every field gets a text of its own, as long as it may be.
        for (const NetworkProfileValue& v : kNetworkProfileValues)
            SetProfileField(p, v, QString::fromLatin1(v.name).remove(QLatin1Char(' ')));
        SetFieldString(p.Market, QStringLiteral("CD"));
        SetFieldString(p.LogDrive, QStringLiteral("E"));
        SetFieldString(p.ReportDrive, QStringLiteral("F"));
        SetFieldString(p.InteractiveProtocol, QStringLiteral("TCP"));
        SetFieldString(p.PrimaryMarketProtocol, QLatin1String(primary));
        SetFieldString(p.SecondaryMarketProtocol, QLatin1String(secondary));
        return p;
    }
    static QString ConfigKey(const char* name) {
        return kAppSettings + QLatin1Char('\\') + QLatin1String(name);
    }
};

} // namespace

TEST_F(NetworkProfileTest, RoundTripWritesOnlyThePairOfEachChannelsTransport) {
    struct {
        const char *primary, *secondary;
    } channels[] = {{"UDP", "X25"}, {"X25", "UDP"}, {"X25", "X25"}, {"UDP", "UDP"}};
    for (const auto& c : channels) {
        SCOPED_TRACE(std::string(c.primary) + "/" + c.secondary);
        // Values left by the previous turn would look as if this turn had written them, so each
        // combination starts from an empty product key.
        zreg::RegDeleteTree(zreg::HKEY_CURRENT_USER, kProduct);
        const NetworkProfile saved = Filled(c.primary, c.secondary);
        CAppSettings s;
        ASSERT_EQ(s.WriteNetworkProfile(saved, QStringLiteral("Live")), 1);
        EXPECT_EQ(RegValue(kAppSettings, QStringLiteral("CDDefault")), QStringLiteral("Live"));
        EXPECT_EQ(RegValue(kProduct, QStringLiteral("DefaultMarket")), QStringLiteral("CD"));

        NetworkProfile read;
        // Filled with a non-zero byte so that any field the read fails to set shows up as stray
        // text.
        std::memset(&read, 0x55, sizeof read);
        ASSERT_EQ(s.ReadNetworkProfile(read, QStringLiteral("Live")), 1);
        for (const NetworkProfileValue& v : kNetworkProfileValues) {
            const QString name = QLatin1String(v.name);
            const bool x25 = name.endsWith(QLatin1String("X25"));
            const bool udp = name.endsWith(QLatin1String("UDP"));
            const char* protocol =
                name.startsWith(QLatin1String("Primary")) ? c.primary : c.secondary;
            // A name without a transport suffix is always written; one with a suffix only if its
            // channel uses that transport. For UDP/X25, SecondaryMarketAddressX25 is written and
            // SecondaryMarketAddressUDP is not.
            const bool written = !(x25 || udp) || (x25 && !std::strcmp(protocol, "X25")) ||
                                 (udp && !std::strcmp(protocol, "UDP"));
            // A null string means that the registry value does not exist, which is stricter than
            // finding it empty.
            EXPECT_EQ(!RegValue(ConfigKey("Live"), name).isNull(), written) << v.name;
            EXPECT_EQ(ProfileField(read, v), written ? ProfileField(saved, v) : QString())
                << v.name;
        }
        // The whole field is zero beyond the text: no stale bytes survive a read.
        EXPECT_EQ(read.KDSPort[5], '\0');
    }
}

TEST_F(NetworkProfileTest, SwitchingATransportKeepsTheOtherPairsEarlierValues) {
    CAppSettings s;
    ASSERT_EQ(s.WriteNetworkProfile(Filled("X25", "X25"), QStringLiteral("Live")), 1);
    NetworkProfile udp = Filled("X25", "UDP");
    // The X25 address differs from the stored one although the secondary channel is now UDP. If
    // the write touched the unused pair, the text from the first write would be lost.
    SetFieldString(udp.SecondaryMarketAddressX25, QStringLiteral("changed"));
    SetFieldString(udp.SecondaryMarketAddressUDP, QStringLiteral("239.1.1.1"));
    ASSERT_EQ(s.WriteNetworkProfile(udp, QStringLiteral("Live")), 1);
    EXPECT_EQ(RegValue(ConfigKey("Live"), QStringLiteral("SecondaryMarketAddressX25")),
              QStringLiteral("SecondaryMarketAddre"));
    EXPECT_EQ(RegValue(ConfigKey("Live"), QStringLiteral("SecondaryMarketAddressUDP")),
              QStringLiteral("239.1.1.1"));
}

TEST_F(NetworkProfileTest, ACapitalMarketProfileIsWrittenButNotMadeDefault) {
    NetworkProfile p = Filled("UDP", "UDP");
    SetFieldString(p.Market, QStringLiteral("CM"));
    CAppSettings s;
    // The result is 0 even though the values are stored, as the next check shows. For a CM profile
    // a 0 therefore does not mean that nothing was written; no default is recorded for either
    // market.
    EXPECT_EQ(s.WriteNetworkProfile(p, QStringLiteral("Cap")), 0);
    EXPECT_EQ(RegValue(ConfigKey("Cap"), QStringLiteral("Market")), QStringLiteral("CM"));
    EXPECT_TRUE(RegValue(kAppSettings, QStringLiteral("CMDefault")).isNull());
    EXPECT_TRUE(RegValue(kAppSettings, QStringLiteral("CDDefault")).isNull());
    EXPECT_TRUE(RegValue(kProduct, QStringLiteral("DefaultMarket")).isNull());
}

TEST_F(NetworkProfileTest, ReadingCutsLongTextsAndCreatesTheNamedSubkey) {
    // Both texts are longer than their fields: LogDrive keeps three characters and KDSPort five,
    // each with room left for the terminator.
    SetRegValue(ConfigKey("Long"), QStringLiteral("LogDrive"), QStringLiteral("CDEFG"));
    SetRegValue(ConfigKey("Long"), QStringLiteral("KDSPort"), QStringLiteral("1234567890"));
    CAppSettings s;
    NetworkProfile p{};
    ASSERT_EQ(s.ReadNetworkProfile(p, QStringLiteral("Long")), 1);
    EXPECT_EQ(FieldString(p.LogDrive), QStringLiteral("CDE"));
    EXPECT_EQ(FieldString(p.KDSPort), QStringLiteral("12345"));
    EXPECT_EQ(p.KDSIPAddress[0], '\0');

    // The same profile is reused on purpose. It still holds CDE and 12345 from the first read, so
    // empty fields afterwards prove that a read clears what the registry does not supply. The read
    // succeeds for an unknown name and leaves its key behind.
    ASSERT_EQ(s.ReadNetworkProfile(p, QStringLiteral("Nothing")), 1);
    EXPECT_TRUE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, ConfigKey("Nothing")));
    for (const NetworkProfileValue& v : kNetworkProfileValues)
        EXPECT_EQ(ProfileField(p, v), QString()) << v.name;
}

// The report link's call data is the interactive one with everything after the last underscore
// replaced by rpt; without an underscore the whole text is replaced. The result is cut to 20
// characters, so the last case, which already has 20 and ends in an underscore, has no room for
// rpt and stays as it is.
TEST_F(NetworkProfileTest, ConfigStoreDerivesTheReportLink) {
    struct {
        const char *callData, *report;
    } cases[] = {{"ZOVA_07", "ZOVA_rpt"},
                 {"ZOVA", "rpt"},
                 {"A_B_C", "A_B_rpt"},
                 {"", "rpt"},
                 {"NINETEEN_CHARACTERS", "NINETEEN_rpt"},
                 {"ABCDEFGHIJKLMNOPQRS_", "ABCDEFGHIJKLMNOPQRS_"}};
    CConfigStore store;
    SetFieldString(store.m_Profile.InteractiveAddress, QStringLiteral("40001"));
    SetFieldString(store.m_Profile.LocalAddress, QStringLiteral("40002"));
    SetFieldString(store.m_Profile.EiconServerName, QStringLiteral("srv"));
    SetFieldString(store.m_Profile.KDSPort, QStringLiteral("9000"));
    for (const auto& c : cases) {
        SetFieldString(store.m_Profile.InteractiveCallData, QLatin1String(c.callData));
        store.DeriveReportProfile();
        const NetworkProfile& r = store.m_ReportProfile;
        EXPECT_EQ(FieldString(r.InteractiveCallData), QLatin1String(c.report)) << c.callData;
        EXPECT_EQ(FieldString(r.InteractiveAddress), QStringLiteral("40001"));
        EXPECT_EQ(FieldString(r.LocalAddress), QStringLiteral("40002"));
        EXPECT_EQ(FieldString(r.EiconServerName), QStringLiteral("srv"));
        // The report profile is not a plain copy: the addresses and server name carry over, but
        // the port 9000 set above does not.
        EXPECT_EQ(FieldString(r.KDSPort), QString());
    }

    // Save and load under the remembered name.
    SetFieldString(store.m_Profile.Market, QStringLiteral("CD"));
    SetFieldString(store.m_Profile.InteractiveCallData, QStringLiteral("ZOVA_07"));
    ASSERT_EQ(store.SaveProfile(QStringLiteral("Live")), 1);
    CConfigStore other;
    ASSERT_EQ(other.LoadProfile(QStringLiteral("Live")), 1);
    EXPECT_EQ(other.m_strConfigName, QStringLiteral("Live"));
    EXPECT_EQ(FieldString(other.m_ReportProfile.InteractiveCallData), QStringLiteral("ZOVA_rpt"));
    // Changed after loading so that the registry can show 40009 only if the second save went to
    // the key remembered from LoadProfile.
    SetFieldString(other.m_Profile.LocalAddress, QStringLiteral("40009"));
    ASSERT_EQ(other.SaveProfile(QString()), 1);
    EXPECT_EQ(RegValue(ConfigKey("Live"), QStringLiteral("LocalAddress")), QStringLiteral("40009"));
}
