#pragma once

#include "platform/win/Win.h"
#include "protocol/PacketFramer.h"

#include <QByteArray>
#include <cstdint>
#include <deque>

class CTcpLink;

// The engine of an interactive TCP link: frames requests, paces them by the host's send
// invitations, queues what may not go yet, and reassembles the packets it receives. A session
// lasts one connection: a new one comes with every connection, so sequence numbers, the
// invitation count and the queue start afresh.
//
// Sending: a request goes out at once while the host's invitation count is above 0, else it
// waits in the queue (whole, however long) and the send-error dialog stands until the queue is
// empty again; each invitation sends the oldest waiting packet. Cancel in the dialog drops the
// oldest waiting packet. A packet takes its sequence number when it is written, so numbers
// follow the order in which packets reach the host, whatever waited or was dropped.
//
// Receiving: each read takes as many bytes as the socket holds (up to kReceiveBuffer), and
// packets are cut from them; a packet under way is kept between read events, and its rest must
// come within kReadLimitMs of its first bytes.
class CTcpSession {
public:
    // Window kinds told of new invitations (message 1629): the first open one of them.
    static constexpr int kInvitationKinds[] = {17, 44, 51, 23, 70, 52};
    static constexpr int kReadLimitMs = 5000;
    // The bytes one read may take from the socket.
    static constexpr int kReceiveBuffer = 65536;

    enum SendKind { NewPacket = 1, QueuedPacket = 2 };
    enum ReceiveResult { Lost = 0, Message = 1, Nothing = 2 };

    CTcpSession(CTcpLink& link, int market);
    virtual ~CTcpSession();
    CTcpSession(const CTcpSession&) = delete;
    CTcpSession& operator=(const CTcpSession&) = delete;

    // Frames a prepared request (header in wire order) and sends or queues it; 1 when done,
    // 0 after the notice of the step that failed.
    int FrameAndSend(const uint8_t* message, int length);
    // NewPacket: writes a framed packet while invitations last, else queues it. QueuedPacket:
    // writes the oldest queued packet (packet unused). 0 after a socket write error, else 1.
    int SendPacket(int kind, uint8_t* packet);
    // The next packet, read from the socket when no whole one is held: Message with the message
    // (up to 1001 bytes) copied out, Nothing when a packet is incomplete or an invitation was
    // taken, Lost when the link must close.
    int Receive(uint8_t* message, int* length);
    // Whether a whole packet is held that no read event will announce (the socket may be empty).
    bool HoldsWholePacket() const;
    // The send-error dialog of the ticket ended with Cancel.
    void OnSendErrorCancelled(win::WPARAM ticket);
    // The read time limit passed: true (after logging it) when a packet was under way, which
    // loses the link.
    bool ReadTimedOut();

    bool AwaitsFirstInvitation() const { return m_bFirstInvitation; }
    int16_t InvitationCount() const { return m_nInvitations; }
    int QueuedCount() const { return int(m_pending.size()); }
    bool IsSendErrorDialogShown() const { return m_dialogTicket != 0; }
    int32_t SendSequence() const { return m_framer.SendSequence(); }

private:
    int ReceivePacket();
    // Loses the link after a read that failed (error) or found the connection closed (0).
    int ReadFailed(int error);
    void OnInvitation(const uint8_t* message, int length);
    int Write(uint8_t* packet);
    void ClearReceiveState();
    void ShowSendErrorDialog();

    CTcpLink& m_link;
    int m_nMarket;
    CPacketFramer m_framer;
    // The bytes read and not yet taken, from m_nStart to m_nEnd: whole packets, then the start
    // of the packet under way. m_bContinuing: that start came with an earlier read event.
    uint8_t m_in[kReceiveBuffer];
    int m_nStart = 0;
    int m_nEnd = 0;
    bool m_bContinuing = false;
    // The packet taken last, within m_in, and its length.
    const uint8_t* m_pPacket = nullptr;
    int m_nExpected = 0;
    std::deque<QByteArray> m_pending; // framed packets waiting for invitations, oldest first
    int16_t m_nInvitations = 0;
    bool m_bFirstInvitation = true;
    win::WPARAM m_dialogTicket = 0; // the send-error dialog shown, 0 when none
};
