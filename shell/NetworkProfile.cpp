#include "shell/NetworkProfile.h"

#include <cstring>

QString ProfileField(const NetworkProfile& profile, const NetworkProfileValue& value) {
    const char* field = reinterpret_cast<const char*>(&profile) + value.offset;
    return QString::fromLatin1(field, qsizetype(qstrnlen(field, uint(value.width))));
}

void SetProfileField(NetworkProfile& profile, const NetworkProfileValue& value,
                     const QString& text) {
    char* field = reinterpret_cast<char*>(&profile) + value.offset;
    const QByteArray bytes = text.toLatin1().left(qsizetype(value.width - 1));
    std::memset(field, 0, value.width);
    std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
}

InteractiveLinkProfile InteractiveLinkProfileOf(const NetworkProfile& profile) {
    return {FieldText(profile.InteractiveProtocol), FieldText(profile.InteractiveIPAddress),
            FieldText(profile.InteractiveTCPPort), FieldText(profile.LocalIPAddress)};
}

BroadcastLinkProfile BroadcastLinkProfileOf(const NetworkProfile& profile) {
    return {FieldText(profile.SecondaryMarketProtocol),
            FieldText(profile.SecondaryMarketAddressUDP),
            FieldText(profile.SecondaryMarketCallDataUDP), FieldText(profile.LocalIPAddress)};
}
