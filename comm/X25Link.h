#pragma once

#include "comm/HostLink.h"
#include "platform/x25/X25.h"
#include "protocol/BlockPool.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <span>

// What the two X.25 links share: placing the call (directly or through a server), the call user
// data, and the completions of the circuit, which arrive as message 1242 on the owner's thread.
// Each completion is routed by the table of its command kind to one of four handlers: the
// link's own completion handler (Receive), OnClear, OnReset or OnDisconnect. Every handler that
// ends the circuit tells the owner with 1243; the owner decides whether to call again.
class CX25Link : public CHostLink {
public:
    // The handlers a completion can be routed to.
    enum class Handler : uint8_t { Completion, Clear, Reset, Disconnect };
    struct EventEntry {
        Handler handler;
        uint16_t code;
    };
    // The code that ends a table; its handler takes every code the table does not list.
    static constexpr uint16_t kEndOfTable = 0xAAAA;
    // The most completions one notification takes; the rest wait for a notification the link
    // posts to itself, so that the owner's other messages are not held up.
    static constexpr int kCompletionsPerEvent = 5;
    static constexpr int kCallDataModulo = 16;
    static constexpr int kWatchdogMs = 45000;

    // remoteAddress and localAddress are X.121 addresses; serverName "host" or "host:port" of
    // the XOT server to call through, empty for a direct call.
    CX25Link(CHostLinkOwner* owner, const QString& remoteAddress, const QString& localAddress,
             const QString& callData, const QString& serverName);
    ~CX25Link() override;

    // The table of a command kind (kinds 0, 1, 3, 7 and 8), ending with kEndOfTable; empty for
    // any other kind.
    static std::span<const EventEntry> EventTable(int command);
    // Where a completion goes: the first entry of its kind's table with its code, else the end
    // entry. A kind without a table disconnects.
    static Handler HandlerFor(int command, int code);

    // Takes the owner's window and readies the library ("Error in X25init" when it is not, and
    // the link goes on); the call user data are the first (length modulo 16) bytes of the call
    // data text. Always 1.
    int Init() override;
    // Places the call: 1, or 0 after posting 1243 to the owner when it could not be placed.
    int Open() override;
    void Close() override {}
    // One notification (message 1242): takes up to kCompletionsPerEvent completions.
    void OnEvent(uintptr_t word, intptr_t data) override;
    int IsOpen() override { return m_transport != -1; }
    int IsConnected() override { return m_bConnected; }
    void SetAddress(const QString& remote, const QString& local, const QString& callData) override;
    void SetAddressEx(const QString& remote, const QString& local, const QString& callData,
                      const QString& serverName) override;

    // The completion handler: what the link does with a completion of code 0.
    virtual void Receive() {}
    // The circuit ended: gives the request's buffer back and posts 1243.
    virtual void OnDisconnect();
    // The peer or the network cleared the circuit: as OnDisconnect, the library's reason logged.
    virtual void OnClear();
    // The circuit was reset: no circuit any more, the request's buffer given back, and the
    // report window told that its connection ended while a report request is under way.
    virtual void OnReset();
    virtual void PostReceiveBuffer() {}

    const x25::UserData& CallUserData() const { return m_UserData; }
    const x25::Completion& Record() const { return m_Completion; }

protected:
    // Seams of the library for the completions: ordinal 10 and 11.
    virtual int TakeCompletion(uintptr_t word, x25::Completion* record);
    virtual int LastError();

    // Posts 1243 to the owner.
    void PostLost();
    // Gives back the record's buffer, when it has one: false when the library refused it.
    bool FreeRecordBuffer();
    // A failed free in a completion handler.
    void ShowMemoryProblem();
    // Allocates a library buffer of `size` bytes and posts a receive on the circuit into it.
    void PostReceive(int size);
    // Hangs the circuit up (with the cause, or none) and forgets it.
    void HangUp(const x25::ClearCause* cause);
    // The record's buffer as received bytes: its length checked against the buffer posted. Null
    // (after the error text and a disconnect) when the count cannot be what was posted.
    uint8_t* Received(int bufferSize, int minimum);

    int32_t m_bConnected = 0; // set when the call completed
    QByteArray m_strRemoteAddress;
    QByteArray m_strLocalAddress;
    QByteArray m_strCallData;
    QByteArray m_strServerName; // empty: a direct call
    QByteArray m_strSavedRemoteAddress;
    QByteArray m_strSavedLocalAddress;
    QByteArray m_strSavedCallData;
    x25::UserData m_UserData;
    x25::UserData m_ServerUserData;
    x25::ServerName m_ServerName;
    x25::Completion m_Completion;

private:
    void Dispatch();
};

// The broadcast channel over X.25: every message the peer sends is a broadcast datagram, which
// is unpacked as a UDP datagram is (no stream-id check). The call completing starts the owner's
// watchdog; a call that completes after data had been seen tells of possible message loss.
class CX25BcastLink : public CX25Link {
public:
    static constexpr int kReceiveSize = 1024;
    static constexpr char kLossText[] = "POSSIBLE BROADCAST MESSAGE LOSS - RESTARTING BROADCAST";

    using CX25Link::CX25Link;

    // Hangs up without a cause.
    void Close() override;
    // Requests do not go out on the broadcast channel: refused with a message.
    void MessageSend(uint16_t length, BlockDescriptor* block) override;
    void Receive() override;
    // As the base, then 1243 sent (not posted) to the owner.
    void OnReset() override;
    void PostReceiveBuffer() override { PostReceive(kReceiveSize); }
};

// The interactive channel over X.25: one request per message, without the framing of the TCP
// link (no length prefix, sequence number, digest or send invitations). The call is placed by
// the first request; requests made before the call completes are held, in order, and go out
// when it completes.
class CX25InteractiveLink : public CX25Link {
public:
    // A reply arrives whole (the library joins the packets of one message), so the receive has
    // room for the longest message a window can be handed: a large message block.
    static constexpr int kReceiveSize = CBlockPoolManager::kLargeBlock;

    using CX25Link::CX25Link;
    ~CX25InteractiveLink() override;

    // Hangs up with the cause block {2, 100, 100}; held requests are given back unsent.
    void Close() override;
    void MessageSend(uint16_t length, BlockDescriptor* block) override;
    void Receive() override;
    // As the base, then 1243 posted to the owner.
    void OnReset() override;
    void PostReceiveBuffer() override { PostReceive(kReceiveSize); }

    int HeldCount() const { return int(m_deferred.size()); }

private:
    struct Deferred {
        uint16_t length;
        BlockDescriptor* block;
    };
    void DropDeferred();

    std::deque<Deferred> m_deferred; // requests waiting for the call, oldest first
};
