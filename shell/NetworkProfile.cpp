/*
 * Gives access to the fixed text fields of a network profile in two ways. One get and set pair
 * reaches a field through the offset and width of its table entry, so code can loop over the
 * registry values without naming fields. The other two functions gather the texts that a link
 * needs.
 */
#include "shell/NetworkProfile.h"

QString ProfileField(const NetworkProfile& profile, const NetworkProfileValue& value) {
    // The structure is packed and holds only char arrays, so base plus offset is the field itself:
    // EiconServerName starts at byte 58.
    const char* field = reinterpret_cast<const char*>(&profile) + value.offset;
    return QString::fromLatin1(FieldText(field, value.width));
}

void SetProfileField(NetworkProfile& profile, const NetworkProfileValue& value,
                     const QString& text) {
    char* field = reinterpret_cast<char*>(&profile) + value.offset;
    SetFieldText(field, value.width, text.toLatin1());
}

// The values are matched to the members of the result by position, so their order here must follow
// its declaration.
InteractiveLinkProfile InteractiveLinkProfileOf(const NetworkProfile& profile) {
    return {FieldString(profile.InteractiveProtocol),  FieldString(profile.InteractiveIPAddress),
            FieldString(profile.InteractiveTCPPort),   FieldString(profile.LocalIPAddress),
            FieldString(profile.InteractiveAddress),   FieldString(profile.LocalAddress),
            FieldString(profile.InteractiveCallData),  FieldString(profile.EiconServerName)};
}

// Takes the fields of both transports, UDP before X.25, whatever the protocol text says.
BroadcastLinkProfile BroadcastLinkProfileOf(const NetworkProfile& profile) {
    return {FieldString(profile.SecondaryMarketProtocol),
            FieldString(profile.SecondaryMarketAddressUDP),
            FieldString(profile.SecondaryMarketCallDataUDP), FieldString(profile.LocalIPAddress),
            FieldString(profile.SecondaryMarketAddressX25),  FieldString(profile.LocalAddress),
            FieldString(profile.SecondaryMarketCallDataX25), FieldString(profile.EiconServerName)};
}
