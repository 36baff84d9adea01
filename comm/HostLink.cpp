/*
 * Passes a link's packets with its owner to the unpacker, and returns unsent request blocks to
 * their pool.
 */
#include "comm/HostLink.h"

#include "comm/HostUnpack.h"
#include "protocol/BlockPool.h"

// The comparison is case-sensitive: "tcp" or an empty text gives X25.
InteractiveLinkKind InteractiveLinkKindFor(const QString& protocol) {
    return protocol == QLatin1String("TCP") ? InteractiveLinkKind::Tcp : InteractiveLinkKind::X25;
}

void CHostLink::MessageSend(uint16_t, BlockDescriptor* block) {
    if (CBlockPoolManager* pools = GetBlockPoolManager()) pools->ReleaseBlock(block);
}

int CHostLink::UnpackCompressedPacket(const uint8_t* packet, int length, int stream) {
    return HostUnpack::UnpackCompressedPacket(packet, length, stream, *m_owner);
}

// A datagram that delivers nothing leaves m_dataSeen as it was.
int CHostLink::UnpackBroadcast(const uint8_t* datagram, int length, int stream) {
    const int delivered = HostUnpack::UnpackBroadcast(datagram, length, stream, *m_owner);
    if (delivered > 0) m_dataSeen = 1;
    return delivered;
}
