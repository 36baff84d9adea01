#pragma once

#include <QString>
#include <cstdint>

struct BlockDescriptor;

// What a link hands its messages to: the network window that owns it. Messages are complete
// host messages (40-byte header and body) with the header's numbers already in local order;
// the body stays in wire order. stream is the broadcast stream id, or -1 on interactive links.
class CHostLinkOwner {
public:
    virtual ~CHostLinkOwner() = default;
    virtual void DeliverMessage(const uint8_t* message, int length, int stream) = 0;
    // The owner's window: socket events, timers and the link's notices go there (0: none).
    virtual uint32_t OwnerWindow() const { return 0; }
    // The market whose interactive link this is; -1 for a broadcast owner.
    virtual int GetMarketIndex() const { return -1; }
    // The id of the owner's broadcast watchdog timer, which a broadcast link starts.
    virtual uintptr_t GetWatchdogTimerId() const { return 0; }
    // The sub-code of the request the owner sends now: 0 the usual channel, else a report's.
    virtual int GetSubCode() const { return 0; }
    // Puts a line on the status line of the owner's market.
    virtual void ShowStatusLine(const QString&) {}
};

// Which interactive link a profile's protocol text asks for: "TCP" exactly, anything else X.25.
enum class InteractiveLinkKind { Tcp, X25 };
InteractiveLinkKind InteractiveLinkKindFor(const QString& protocol);

// One transport connection to the exchange, owned by one network window and used only in that
// window's thread.
class CHostLink {
public:
    explicit CHostLink(CHostLinkOwner* owner) : m_owner(owner) {}
    virtual ~CHostLink() = default;
    CHostLink(const CHostLink&) = delete;
    CHostLink& operator=(const CHostLink&) = delete;

    virtual int Init() = 0;
    virtual int Open() = 0;
    virtual void Close() = 0;
    virtual void OnEvent(uintptr_t word, intptr_t data) = 0;
    // Sends one request. A link that sends nothing still gives the block back.
    virtual void MessageSend(uint16_t length, BlockDescriptor* block);
    virtual int IsOpen() { return 1; }
    virtual int IsConnected() { return 1; }
    virtual void SetAddress(const QString&, const QString&, const QString&) {}
    virtual void SetAddressEx(const QString&, const QString&, const QString&, const QString&) = 0;

    // Unpacks a 7777 packet of `length` bytes and delivers its messages; 0 when unpacked, -1
    // when refused (then nothing is delivered).
    int UnpackCompressedPacket(const uint8_t* packet, int length, int stream);
    // Delivers every valid record of a broadcast datagram in order; answers the number delivered.
    int UnpackBroadcast(const uint8_t* datagram, int length, int stream);

    uint8_t DataSeen() const { return m_dataSeen; }
    void ClearDataSeen() { m_dataSeen = 0; }

protected:
    uint8_t m_dataSeen = 0; // set by every delivered broadcast, cleared by the owner's watchdog
    CHostLinkOwner* m_owner;
    uint32_t m_ownerWindow = 0; // the owner's window handle, taken by Init
    intptr_t m_transport = -1;  // socket or circuit id; -1 when there is none
};
