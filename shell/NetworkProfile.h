#pragma once

// NetworkProfile: how the work station reaches the exchange under one named configuration. Fixed
// zero-terminated text fields; each is kept in the registry as one value of the configuration's
// subkey, named as in kNetworkProfileValues.

#include "comm/LinkProfile.h"
#include "protocol/FieldText.h"

#include <QString>
#include <array>
#include <cstddef>

#pragma pack(push, 1)
struct NetworkProfile {
    char Market[4];                     // market name, "CD"
    char KeyBoard[12];                  // keyboard type
    char LocalAddress[21];              // own X.25 address
    char LocalIPAddress[21];            // own IP address; "0.0.0.0" is any interface
    char EiconServerName[21];           // X.25 server to call through; empty for a direct call
    char LogDrive[4];                   // drive letter of the data folders
    char ReportDrive[4];                // drive letter of the report files
    char InteractiveAddress[21];        // interactive channel: X.25 address
    char InteractiveCallData[21];       //   X.25 call user data
    char InteractiveProtocol[21];       //   "TCP" or "X25"
    char InteractiveIPAddress[21];      //   gateway IP address
    char InteractiveTCPPort[21];        //   gateway TCP port
    char PrimaryMarketProtocol[21];     // primary broadcast channel: "X25" or "UDP"
    char PrimaryMarketAddressX25[21];   //   X.25 address
    char PrimaryMarketCallDataX25[21];  //   X.25 call user data
    char PrimaryMarketAddressUDP[21];   //   multicast group
    char PrimaryMarketCallDataUDP[21];  //   UDP port
    char SecondaryMarketProtocol[21];   // secondary broadcast channel: "X25" or "UDP"
    char SecondaryMarketAddressX25[21]; //   X.25 address
    char SecondaryMarketCallDataX25[21];
    char SecondaryMarketAddressUDP[21];
    char SecondaryMarketCallDataUDP[21];
    char KDSPort[6];       // chart-history server TCP port
    char KDSIPAddress[16]; // chart-history server IP address
};
#pragma pack(pop)
static_assert(sizeof(NetworkProfile) == 424);
static_assert(offsetof(NetworkProfile, EiconServerName) == 58);
static_assert(offsetof(NetworkProfile, LogDrive) == 79);
static_assert(offsetof(NetworkProfile, InteractiveAddress) == 87);
static_assert(offsetof(NetworkProfile, PrimaryMarketProtocol) == 192);
static_assert(offsetof(NetworkProfile, SecondaryMarketProtocol) == 297);
static_assert(offsetof(NetworkProfile, KDSPort) == 402);

// Which broadcast pair a value belongs to: written only when its channel uses that transport.
enum class ProfileWrite { Always, PrimaryX25, PrimaryUdp, SecondaryX25, SecondaryUdp };

struct NetworkProfileValue {
    const char* name;   // registry value name
    std::size_t offset; // field in NetworkProfile
    std::size_t width;  // bytes of the field, terminator included
    ProfileWrite when;
};

#define ZOVA_PROFILE_FIELD(name, field, when)                                                      \
    NetworkProfileValue {                                                                          \
        name, offsetof(NetworkProfile, field), sizeof(NetworkProfile::field), ProfileWrite::when   \
    }
// The registry values of a configuration, in the order they are read and written.
inline constexpr std::array<NetworkProfileValue, 24> kNetworkProfileValues{{
    ZOVA_PROFILE_FIELD("Market", Market, Always),
    ZOVA_PROFILE_FIELD("KeyBoard", KeyBoard, Always),
    ZOVA_PROFILE_FIELD("LocalAddress", LocalAddress, Always),
    ZOVA_PROFILE_FIELD("LocalIPAddress", LocalIPAddress, Always),
    ZOVA_PROFILE_FIELD("LogDrive", LogDrive, Always),
    ZOVA_PROFILE_FIELD("ReportDrive", ReportDrive, Always),
    ZOVA_PROFILE_FIELD("InteractiveAddress", InteractiveAddress, Always),
    ZOVA_PROFILE_FIELD("InteractiveCallData", InteractiveCallData, Always),
    ZOVA_PROFILE_FIELD("InteractiveProtocol", InteractiveProtocol, Always),
    ZOVA_PROFILE_FIELD("EiconServerName", EiconServerName, Always),
    ZOVA_PROFILE_FIELD("KDSPort", KDSPort, Always),
    ZOVA_PROFILE_FIELD("KDSIPAddress", KDSIPAddress, Always),
    ZOVA_PROFILE_FIELD("Interactive IP Address", InteractiveIPAddress, Always),
    ZOVA_PROFILE_FIELD("Interactive TCP Port", InteractiveTCPPort, Always),
    ZOVA_PROFILE_FIELD("PrimaryMarketProtocol", PrimaryMarketProtocol, Always),
    ZOVA_PROFILE_FIELD("PrimaryMarketAddressX25", PrimaryMarketAddressX25, PrimaryX25),
    ZOVA_PROFILE_FIELD("PrimaryMarketCallDataX25", PrimaryMarketCallDataX25, PrimaryX25),
    ZOVA_PROFILE_FIELD("PrimaryMarketAddressUDP", PrimaryMarketAddressUDP, PrimaryUdp),
    ZOVA_PROFILE_FIELD("PrimaryMarketCallDataUDP", PrimaryMarketCallDataUDP, PrimaryUdp),
    ZOVA_PROFILE_FIELD("SecondaryMarketProtocol", SecondaryMarketProtocol, Always),
    ZOVA_PROFILE_FIELD("SecondaryMarketAddressX25", SecondaryMarketAddressX25, SecondaryX25),
    ZOVA_PROFILE_FIELD("SecondaryMarketCallDataX25", SecondaryMarketCallDataX25, SecondaryX25),
    ZOVA_PROFILE_FIELD("SecondaryMarketAddressUDP", SecondaryMarketAddressUDP, SecondaryUdp),
    ZOVA_PROFILE_FIELD("SecondaryMarketCallDataUDP", SecondaryMarketCallDataUDP, SecondaryUdp),
}};
#undef ZOVA_PROFILE_FIELD

// Transport names of the channels.
inline constexpr const char kTransportTcp[] = "TCP";
inline constexpr const char kTransportX25[] = "X25";
inline constexpr const char kTransportUdp[] = "UDP";

// The text of a field (up to its terminator).
QString ProfileField(const NetworkProfile& profile, const NetworkProfileValue& value);
// Stores a text into a field, cut to the field's width less one so the terminator always fits.
void SetProfileField(NetworkProfile& profile, const NetworkProfileValue& value,
                     const QString& text);

// What the network windows build their links from: the interactive channel's texts, and those
// of the secondary broadcast channel (the currency-derivatives market's).
InteractiveLinkProfile InteractiveLinkProfileOf(const NetworkProfile& profile);
BroadcastLinkProfile BroadcastLinkProfileOf(const NetworkProfile& profile);
