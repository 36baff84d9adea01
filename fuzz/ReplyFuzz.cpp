// Fuzzing of the host's replies through the whole interactive path: bytes on the TCP connection
// of the currency-derivatives interactive link (length, sequence number, digest, compressed 7777
// packets), the network window's routing by transaction code, the reply relay and its
// dispatcher, the message formatter and the host-transaction object that store into the local
// database and write the message area's lines, and the order windows' reading of their replies.
//
// The windows are those the message area's tests make, all on the fuzzing thread; the host is a
// socket of this harness that the link connects to. An input is a list of chunks (FuzzSupport.h);
// the chunk's kind says what goes on the connection:
//   kind % 3 == 0: the bytes as one host message (header in wire order), framed;
//   kind % 3 == 1: a compressed packet: its first byte the message count, the rest packed with
//                  LZO1X, framed;
//   kind % 3 == 2: the bytes as they are, without a frame (the connection is made anew after).
// The first chunk's kind with bit 7 set runs the input while the message-area download of three
// parts is under way. After each input every message block must be back in its pool.

#include "tests/localdb/ReferenceDbFixture.h"

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "comm/TcpLink.h"
#include "comm/Wire.h"
#include "fuzz/FuzzSupport.h"
#include "messages/ReplyRelayWnd.h"
#include "orders/OrderEntryRecord.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/messages/MessageAreaFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCryptographicHash>

#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kRelaySlot = 3;
constexpr int kMaxMessage = 1001; // the longest message a packet carries
constexpr int16_t kToken = 1001;

// The reference records' builders, for the contract the replies name.
struct Reference : ReferenceDbFixture {
    using ReferenceDbFixture::Contract;
    using ReferenceDbFixture::Expiry;
    void TestBody() override {}
};

// What the network window asks of the application: the windows the replies go to; the market's
// download is complete (nothing is held back) and no market is logged on (a lost link logs
// nothing off).
class Site : public CNetworkSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        const auto it = windows.find(kind);
        if (it == windows.end()) return 0;
        *out = it->second;
        return 1;
    }
    bool IsDownloadComplete(int) const override { return true; }
    std::map<int, win::HWND> windows;
};

class ReplyPath : public MessageAreaTest {
public:
    void TestBody() override {}
    QString SandboxFolder() const { return root(); }

    void SetUpFixture() {
        SetUp();
        if (HasFatalFailure()) return;
        // The common database with the contract of the replies.
        InstallSchemaFile(DbFiles::kCommonDbName, RealSchema(DbFiles::kCommonSchema));
        Open(DbFiles::kCommonDbName, -1);
        const ContractRecord contract =
            Reference::Contract(kToken, "FUTCUR", "USDINR", Reference::Expiry(2022, 1, 27));
        const DbTaskBlock& common = Block(-1);
        ASSERT_EQ(zdb::FillNew(ComRec::SECURITY, &contract, common.task, common.dbn), zdb::kOkay);

        gApp.BuildRoutingTables();
        SetNetworkSite(&site);
        MakeArea();
        gApp.SetThreadSlot(kRelaySlot, win::GetCurrentThreadId());
        gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 1;
        threadWindow.CreateHandle();
        win::SendMessage(threadWindow.GetSafeHwnd(), Msg::CreateThreadWindow, kWndReplyRelay, 0);
        relay = dynamic_cast<CReplyRelayWnd*>(gApp.m_WindowKinds.Slot(kWndReplyRelay, 0).pWnd);
        ASSERT_NE(relay, nullptr);
        site.windows[kWndReplyRelay] = relay->GetSafeHwnd();

        // The order windows read their replies as the order window does; the print relay and the
        // market watches take their blocks.
        orderWindows.OnMessage(Msg::HostMessage, [](win::WPARAM w, win::LPARAM l) {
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
        orderWindows.CreateHandle();
        for (const int kind : {kWndOrder, kWndMultiLegOrder, kWndTrade})
            site.windows[kind] = orderWindows.GetSafeHwnd();
        for (const win::UINT message :
             {Msg::OrderSlip, Msg::DerivTradeSlip, Msg::SpreadOrderSlip, Msg::TradedQtyUpdate})
            blockTaker.OnMessage(message, [](win::WPARAM, win::LPARAM l) {
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
                return win::LRESULT(0);
            });
        blockTaker.CreateHandle();
        gApp.m_hPrintRelayWnd = blockTaker.GetSafeHwnd();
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
        inputs.marketWatches = [this] { return std::vector<uint32_t>{blockTaker.GetSafeHwnd()}; };
        GetHostTransaction()->SetInputs(std::move(inputs));

        // The host's socket, and the market's interactive network window that connects to it.
        listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        network = CreateInteractiveNetworkWnd(kMarket, gApp.m_TxRouting.Tables(),
                                              {QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                               QString::number(ntohs(address.sin_port)),
                                               QStringLiteral("127.0.0.1")});
        gApp.m_hInteractiveNetworkWnd[kMarket] = network->GetSafeHwnd();
        blocksBefore = BlocksOut();
    }

    void Run(const uint8_t* data, size_t size) {
        const std::vector<fuzz::Chunk> chunks = fuzz::Chunks(data, size);
        if (chunks.empty()) return;
        if (++runs % 512 == 0) {
            // The boxes the link's notices raised are not kept for ever.
            m_boxes.reset();
            m_boxes = std::make_unique<win::CMessageBoxResponder>();
        }
        StartSession((chunks[0].kind & 0x80) != 0);
        if (!Connect()) {
            std::fprintf(stderr, "reply fuzz: the link did not connect\n");
            std::abort();
        }
        bool unframed = false;
        for (const fuzz::Chunk& chunk : chunks) {
            if (!Link()->IsOpen()) break;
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
        if (unframed || !Link()->IsOpen()) Disconnect();
        fuzz::CheckBlocks(blocksBefore, "reply fuzz");
    }

private:
    CTcpLink* Link() const { return static_cast<CTcpLink*>(network->Link()); }

    // The market logged on with its message area ready, or in the middle of a download.
    void StartSession(bool downloading) {
        if (relay->Dispatcher().HoldsDownloadLocks(kMarket))
            relay->Dispatcher().ReleaseDownloadLocks(kMarket);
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

    // The link connects with a first request, which goes out on the host's first invitation.
    bool Connect() {
        if (host >= 0 && Link()->IsOpen()) return true;
        Disconnect();
        // Any request: the host reads and drops it.
        QByteArray request(62, '\0');
        const int16_t code = 1000;
        const int16_t length = int16_t(request.size());
        std::memcpy(request.data() + offsetof(MessageHeader, transCode), &code, sizeof code);
        std::memcpy(request.data() + offsetof(MessageHeader, length), &length, sizeof length);
        gHandler.PostDataMessage(network.get(), Msg::SendRequest, 0, request.constData(),
                                 int(request.size()));
        fuzz::Pump([&] {
            if (host < 0) host = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
            return host >= 0;
        });
        if (host < 0) return false;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        getpeername(host, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        client = fuzz::SocketNamed(peer, host);
        if (client < 0 || !fuzz::Pump([&] { return Link()->IsLinkConnected(); })) return false;
        sequence = 0;
        Send(Frame(SimWire::Invitation(100)));
        return fuzz::Pump([&] { return !Link()->Session().AwaitsFirstInvitation(); });
    }

    void Disconnect() {
        if (host < 0) return;
        close(host);
        host = -1;
        fuzz::Pump([&] { return !Link()->IsOpen(); });
        client = -1;
    }

    QByteArray Frame(QByteArrayView message) {
        QByteArray packet(CPacketFramer::kFrameSize, '\0');
        auto* p = reinterpret_cast<uint8_t*>(packet.data());
        Wire::PutU16(p + CPacketFramer::kLengthOffset,
                     uint16_t(message.size() + CPacketFramer::kFrameSize));
        Wire::PutU32(p + CPacketFramer::kSequenceOffset, ++sequence);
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
    // every message they made has been handled.
    void Send(const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = write(host, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n > 0)
                sent += n;
            else if (!Link()->IsOpen())
                return;
            else
                Drain();
        }
        fuzz::Pump([&] {
            Drain();
            int unread = 0;
            return !Link()->IsOpen() || ioctl(client, FIONREAD, &unread) != 0 || unread == 0;
        });
    }

    // What the link sent the host is read and dropped.
    void Drain() const {
        char buffer[4096];
        while (read(host, buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::processEvents();
    }

    Site site;
    win::Final<CThreadWnd> threadWindow{kRelaySlot};
    CReplyRelayWnd* relay = nullptr;
    wintest::Target orderWindows;
    wintest::Target blockTaker;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int listener = -1;
    int host = -1;   // the host's end of the connection
    int client = -1; // the link's
    uint32_t sequence = 0;
    int blocksBefore = 0;
    int runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    fuzz::SetUpOnce<ReplyPath>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce<ReplyPath>().Run(data, size);
    return 0;
}
