#pragma once

// The host's replies through the whole interactive path, on the test's thread: bytes the test
// writes as the host on the TCP connection of the currency-derivatives interactive link (length,
// sequence number, digest, compressed 7777 packets), the network window's routing by transaction
// code, the reply relay and its dispatcher, the message formatter and the host-transaction
// object storing into the local database and writing the message area's lines, and the order
// windows' reading of their replies. The fuzz harness of the replies plays its inputs here, and
// the inputs it found faults with are played again by the tests.
//
// An input is a list of chunks (tests/comm/FeedSupport.h); the chunk's kind says what goes on
// the connection:
//   kind % 3 == 0: the bytes as one host message (header in wire order), framed;
//   kind % 3 == 1: a compressed packet: its first byte the message count, the rest packed with
//                  LZO1X, framed;
//   kind % 3 == 2: the bytes as they are, without a frame (the connection is made anew after).
// The first chunk's kind with bit 7 set plays the input while the message-area download of
// three parts is under way; with bit 6 set, the network window holds the replies it holds until
// a logon's download is complete, and replays them at the input's end.

// First: the record fixtures' text helpers are bound before the settings' ones of the same name.
#include "tests/localdb/ReferenceDbFixture.h"

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "comm/TcpLink.h"
#include "protocol/Wire.h"
#include "messages/ReplyRelayWnd.h"
#include "responses/OrderEntryRecord.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/comm/FeedSupport.h"
#include "tests/messages/MessageAreaFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCryptographicHash>

#include <map>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class ReplyPathFixture : public MessageAreaTest {
protected:
    static constexpr int kRelaySlot = 3;
    static constexpr int kMaxMessage = 1001; // the longest message a packet carries
    static constexpr int32_t kToken = 1001;  // the contract of the replies

    void SetUp() override {
        MessageAreaTest::SetUp();
        if (HasFatalFailure()) return;
        // The common database with the contract of the replies.
        InstallSchemaFile(DbFiles::kCommonDbName, RealSchema(DbFiles::kCommonSchema));
        Open(DbFiles::kCommonDbName, -1);
        const ContractRecord contract =
            Reference::Contract(kToken, "FUTCUR", "USDINR", Reference::Expiry(2022, 1, 27));
        const DbTaskBlock& common = Block(-1);
        ASSERT_EQ(zdb::FillNew(ComRec::SECURITY, &contract, common.task, common.dbn), zdb::kOkay);

        SetNetworkSite(&m_site);
        MakeArea();
        gApp.SetThreadSlot(kRelaySlot, win::GetCurrentThreadId());
        gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 1;
        m_threadWindow.CreateHandle();
        win::SendMessage(m_threadWindow.GetSafeHwnd(), Msg::CreateThreadWindow, kWndReplyRelay, 0);
        m_relay = dynamic_cast<CReplyRelayWnd*>(gApp.m_WindowKinds.Slot(kWndReplyRelay, 0).pWnd);
        ASSERT_NE(m_relay, nullptr);
        m_site.windows[kWndReplyRelay] = m_relay->GetSafeHwnd();

        // The order windows read their replies as the order window does; the print relay (every
        // kind of slip, as the relay takes them) and the market watches take their blocks.
        m_orderWindows.OnMessage(Msg::HostMessage, [](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            if (gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock)) {
                OrderEntryRecord entry{};
                SpreadDetailsRecord spread{};
                int code = 0;
                QString text;
                GetHostTransaction()->ProcessOrderReply(
                    QByteArrayView(data, qsizetype(win::HIWORD(w))), &entry, &spread, &code, &text);
            }
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return win::LRESULT(0);
        });
        m_orderWindows.CreateHandle();
        for (const int kind : {kWndOrder, kWndMultiLegOrder, kWndTrade})
            m_site.windows[kind] = m_orderWindows.GetSafeHwnd();
        std::vector<win::UINT> taken = {Msg::PrintStoredSlip, Msg::TradedQtyUpdate};
        for (win::UINT slip = Msg::CmOrderSlip; slip <= Msg::ExerciseSlip; ++slip)
            taken.push_back(slip);
        for (const win::UINT message : taken)
            m_blockTaker.OnMessage(message, [](win::WPARAM, win::LPARAM l) {
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
                return win::LRESULT(0);
            });
        m_blockTaker.CreateHandle();
        gApp.m_hPrintRelayWnd = m_blockTaker.GetSafeHwnd();
        gApp.m_bOnlineSlipPrinting = 1;
        HostTransactionInputs inputs;
        inputs.session = [] {
            HostSession s;
            s.userId = 55;
            s.branchId = 9;
            std::memcpy(s.tradingMember, "M0001", 5);
            std::memcpy(s.brokerId, "M0001", 5);
            return s;
        };
        inputs.marketWatches = [this] { return std::vector<uint32_t>{m_blockTaker.GetSafeHwnd()}; };
        GetHostTransaction()->SetInputs(std::move(inputs));

        // The host's socket, and the market's interactive network window that connects to it.
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(m_listener, 4), 0);
        ASSERT_EQ(getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_network = CreateInteractiveNetworkWnd(kMarket, gApp.m_TxRouting.Tables(),
                                                {QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                                 QString::number(ntohs(address.sin_port)),
                                                 QStringLiteral("127.0.0.1")});
        gApp.m_hInteractiveNetworkWnd[kMarket] = m_network->GetSafeHwnd();
        m_blocksBefore = BlocksOut();
    }

    void TearDown() override {
        if (m_host >= 0) close(m_host);
        m_network.reset();
        if (m_listener >= 0) close(m_listener);
        gApp.m_hInteractiveNetworkWnd[kMarket] = 0;
        if (m_relay)
            win::SendMessage(m_threadWindow.GetSafeHwnd(), Msg::DestroyKindWindow, kWndReplyRelay,
                             0);
        gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 0;
        GetHostTransaction()->SetInputs({});
        gApp.m_hPrintRelayWnd = 0;
        gApp.m_bOnlineSlipPrinting = 0;
        SetNetworkSite(nullptr);
        MessageAreaTest::TearDown();
    }

    // Plays an input; false when the link could not be connected to the host. The link ends it
    // connected and invited, so that the requests it took meanwhile (the download's) are not
    // held waiting for a connection and their blocks are back.
    bool Play(QByteArrayView input) {
        const std::vector<feed::Chunk> chunks = feed::Chunks(input);
        if (chunks.empty()) return true;
        StartSession((chunks[0].kind & 0x80) != 0);
        const bool holding = (chunks[0].kind & 0x40) != 0;
        if (holding) {
            // As at a new logon: the window closes the link and holds again.
            win::SendMessage(m_network->GetSafeHwnd(), Msg::SessionReset, 0, 0);
            m_site.downloadComplete = false;
        }
        if (!Connect()) return false;
        bool unframed = false;
        for (const feed::Chunk& chunk : chunks) {
            if (!Connected()) break;
            QByteArray packet;
            switch (chunk.kind % 3) {
            case 0:
                packet =
                    Frame(chunk.bytes.first(std::min<qsizetype>(chunk.bytes.size(), kMaxMessage)));
                break;
            case 1:
                if (chunk.bytes.isEmpty()) continue;
                packet = Packed(chunk.bytes);
                if (packet.size() > kMaxMessage) continue;
                packet = Frame(packet);
                break;
            default:
                packet = chunk.bytes.toByteArray();
                unframed = true;
                break;
            }
            Send(packet);
        }
        if (holding) {
            m_site.downloadComplete = true;
            win::PostMessage(m_network->GetSafeHwnd(), Msg::ReRoute, 0, 0);
            feed::Pump([&] { return m_network->HeldCount() == 0; });
        }
        if (unframed || !Connected()) Disconnect();
        StartSession(false);
        return Connect();
    }

    // Whether every message block is back in its pool once the windows have run.
    bool BlocksBack() const { return feed::BlocksBack(m_blocksBefore); }
    int BlocksStillOut() const { return BlocksOut() - m_blocksBefore; }

    // Host messages as the chunks of an input carry them.
    static QByteArray Framed(const QByteArray& message) { return feed::ChunkBytes(0, message); }
    template <class M> static QByteArray OnWire(M m) {
        gHandler.SwapMessageHeader(&m.header);
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }

    // The window of a kind that the network window finds.
    void SetSiteWindow(int kind, win::HWND window) { m_site.windows[kind] = window; }

    CReplyRelayWnd* m_relay = nullptr;

private:
    // The reference records' builders, for the contract the replies name.
    struct Reference : ReferenceDbFixture {
        using ReferenceDbFixture::Contract;
        using ReferenceDbFixture::Expiry;
        void TestBody() override {}
    };

    // What the network window asks of the application: the windows the replies go to, whether
    // the market's download is complete, and that no market is logged on (a lost link logs
    // nothing off).
    class Site : public CNetworkSite {
    public:
        int KindWindows(int kind, win::HWND* out) const override {
            const auto it = windows.find(kind);
            if (it == windows.end()) return 0;
            *out = it->second;
            return 1;
        }
        bool IsDownloadComplete(int) const override { return downloadComplete; }
        std::map<int, win::HWND> windows;
        bool downloadComplete = true;
    };

    CTcpLink* Link() const { return static_cast<CTcpLink*>(m_network->Link()); }

    // The market logged on with its message area ready, or in the middle of a download.
    void StartSession(bool downloading) {
        if (m_relay->Dispatcher().HoldsDownloadLocks(kMarket))
            m_relay->Dispatcher().ReleaseDownloadLocks(kMarket);
        CMarketSession& session = gApp.m_Sessions[kMarket];
        session.m_bLoggedOn = 1;
        session.m_bDownloadComplete = downloading ? 0 : 1;
        session.m_bMessageAreaReady = downloading ? 0 : 1;
        session.m_nDownloadParts = downloading ? 3 : 1;
        session.m_nMsgSeqMark = 1000;
        gApp.m_nDownloadPartCounter = downloading ? 3 : 0;
        gApp.m_bMultiPartDownload = downloading ? 1 : 0;
        Formatter()->SetDownloading(downloading ? 1 : 0);
    }

    // The link connects with a first request, which goes out on the host's first invitation. A
    // loss of the link that it hears of late may close the new connection: then it is made
    // again.
    bool Connect() {
        for (int attempt = 0; attempt < 3 && !Invited(); ++attempt) {
            Disconnect();
            // Any request: the host reads and drops it.
            QByteArray request(62, '\0');
            const int16_t code = 1000;
            const int16_t length = int16_t(request.size());
            std::memcpy(request.data() + offsetof(MessageHeader, transCode), &code, sizeof code);
            std::memcpy(request.data() + offsetof(MessageHeader, length), &length, sizeof length);
            gHandler.PostDataMessage(m_network.get(), Msg::SendRequest, 0, request.constData(),
                                     int(request.size()));
            feed::Pump([&] {
                if (m_host < 0) m_host = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK);
                return m_host >= 0;
            });
            if (m_host < 0) continue;
            socklen_t peerLength = sizeof m_peer;
            getpeername(m_host, reinterpret_cast<sockaddr*>(&m_peer), &peerLength);
            m_client = feed::SocketNamed(m_peer, m_host);
            if (m_client < 0 || !feed::Pump([&] { return Link()->IsLinkConnected(); })) continue;
            m_sequence = 0;
            Send(Frame(SimWire::Invitation(100)));
            feed::Pump([&] { return !Link()->Session().AwaitsFirstInvitation(); });
        }
        return Invited();
    }

    // Whether the link is open on the connection the host accepted (it opens another by itself
    // when a request comes after it lost one).
    bool Connected() const {
        if (m_host < 0 || !Link()->IsOpen()) return false;
        sockaddr_in name{};
        socklen_t length = sizeof name;
        return getsockname(m_client, reinterpret_cast<sockaddr*>(&name), &length) == 0 &&
               name.sin_port == m_peer.sin_port;
    }
    bool Invited() const { return Connected() && !Link()->Session().AwaitsFirstInvitation(); }

    // Closes the connection, and any other the link has opened, until the link is closed.
    void Disconnect() {
        if (m_host >= 0) close(m_host);
        m_host = m_client = -1;
        feed::Pump([&] {
            for (int other; (other = accept4(m_listener, nullptr, nullptr, 0)) >= 0;)
                close(other);
            return !Link()->IsOpen();
        });
    }

    QByteArray Frame(QByteArrayView message) {
        QByteArray packet(CPacketFramer::kFrameSize, '\0');
        auto* p = reinterpret_cast<uint8_t*>(packet.data());
        Wire::PutU16(p + CPacketFramer::kLengthOffset,
                     uint16_t(message.size() + CPacketFramer::kFrameSize));
        Wire::PutU32(p + CPacketFramer::kSequenceOffset, ++m_sequence);
        const QByteArray digest = QCryptographicHash::hash(message, QCryptographicHash::Md5);
        packet.replace(CPacketFramer::kDigestOffset, digest.size(), digest);
        return packet + message.toByteArray();
    }

    static QByteArray Packed(QByteArrayView bytes) {
        QByteArray packet = SimWire::CompressedPacket({SimMessage{bytes.sliced(1).toByteArray()}});
        packet[6] = 0;
        packet[7] = bytes[0];
        return packet;
    }

    // Writes the bytes to the link and runs the windows until the link has read them all and
    // the messages they made have been handled.
    void Send(const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = write(m_host, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n > 0)
                sent += n;
            else if (!Link()->IsOpen())
                return;
            else
                Drain();
        }
        feed::Pump([&] {
            Drain();
            int unread = 0;
            return !Link()->IsOpen() || ioctl(m_client, FIONREAD, &unread) != 0 || unread == 0;
        });
    }

    // What the link sent the host is read and dropped.
    void Drain() const {
        char buffer[4096];
        while (read(m_host, buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::processEvents();
    }

    Site m_site;
    win::Final<CThreadWnd> m_threadWindow{kRelaySlot};
    wintest::Target m_orderWindows;
    wintest::Target m_blockTaker;
    std::unique_ptr<CInteractiveNetworkWnd> m_network;
    int m_listener = -1;
    int m_host = -1;      // the host's end of the connection
    int m_client = -1;    // the link's
    sockaddr_in m_peer{}; // the link's address
    uint32_t m_sequence = 0;
    int m_blocksBefore = 0;
};
