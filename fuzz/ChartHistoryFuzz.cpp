// Fuzzing of the chart-history server's replies, through the Charts dialog's link. For each input
// the link asks a server on loopback for records over a new connection: the first byte chooses
// the request (even: daily bars, odd: intraday ticks), the next two the size of the pieces the
// server writes (1 to 2048 bytes), and the rest is the reply, sent as it is. The link reads it
// until it ends the request or takes no more; it must never hold more records than a reply may
// bring, and the records it hands over at the end are as many as it counted.

#include "charts/KdsLink.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using namespace ChartHistory;

namespace {

constexpr int kChartHistoryPieces = 2048;

struct ChartHistoryOwner : CKdsLinkOwner {
    bool ended = false;
    int changes = 0;
    int completes = 0;
    void SetLinkStatus(KdsStatus) override { ++changes; }
    void EnableRequestControls(bool enable) override {
        ended = ended || enable;
        ++changes;
    }
    void ShowLinkBox(KdsBox) override { ++changes; }
    void OnRecordsComplete() override { ++completes; }
    void ForgetData() override { ++changes; }
};

class ChartHistoryReplies : public Sandbox {
public:
    void TestBody() override {}
    QString SandboxFolder() const { return root(); }
    void SetUpFixture() {
        SetUp();
        if (!m_server.listen(QHostAddress::LocalHost)) fuzz::Fail("the server could not listen");
        m_link = std::make_unique<win::Final<CKdsLink>>(&m_owner);
        m_link->Init(QStringLiteral("127.0.0.1"), QString::number(m_server.serverPort()));
    }

    void Run(const uint8_t* data, size_t size) {
        if (size < 3) return;
        const bool intraday = (data[0] & 1) != 0;
        const int chosen = ((data[1] << 8) | data[2]) % kChartHistoryPieces;
        const qint64 piece = chosen == 0 ? kChartHistoryPieces : chosen;
        const QByteArray reply(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
        m_owner = ChartHistoryOwner{};
        m_link->Request(intraday ? IntradayRequest(5) : *DailyRequest("FUTCUR USDINR"));
        std::unique_ptr<QTcpSocket> peer = Accept();
        if (!peer) fuzz::Fail("the link did not connect");
        for (qint64 at = 0; at < reply.size(); at += piece) {
            peer->write(reply.mid(at, piece));
            peer->flush();
        }
        // Until the request ends, or the link has taken what it was sent and nothing moves.
        int quiet = 0;
        int changes = -1;
        int records = -1;
        QDeadlineTimer guard(5000);
        while (!m_owner.ended && quiet < 5 && !guard.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            peer->readAll();
            const bool moved = m_owner.changes != changes || m_link->RecordCount() != records ||
                               peer->bytesToWrite() > 0;
            changes = m_owner.changes;
            records = m_link->RecordCount();
            quiet = moved ? 0 : quiet + 1;
            Check(intraday);
        }
        if (m_owner.completes > 0) {
            std::vector<IntradayTick> ticks;
            std::vector<HistoricalBar> bars;
            int count = 0;
            m_link->TakeRecords(ticks, bars, count);
            if (std::size_t(count) != (intraday ? ticks.size() : bars.size()) ||
                (intraday ? bars.size() : ticks.size()) != 0)
                fuzz::Fail("records handed over that were not counted", count);
        }
        m_link->Close();
        peer->abort();
    }

private:
    std::unique_ptr<QTcpSocket> Accept() {
        QDeadlineTimer guard(5000);
        QTcpSocket* peer = nullptr;
        while (!guard.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!peer && m_server.hasPendingConnections()) peer = m_server.nextPendingConnection();
            if (peer && peer->bytesAvailable() >= qint64(kRequestSize)) {
                peer->read(qint64(kRequestSize));
                break;
            }
        }
        if (peer) peer->setParent(nullptr);
        return std::unique_ptr<QTcpSocket>(peer);
    }

    void Check(bool intraday) const {
        const std::size_t room = intraday ? CKdsLink::kIntradayRoom : CKdsLink::kDailyRoom;
        if (m_link->RecordCount() < 0 || std::size_t(m_link->RecordCount()) > room)
            fuzz::Fail("more records than a reply may bring", m_link->RecordCount());
    }

    QTcpServer m_server;
    ChartHistoryOwner m_owner;
    std::unique_ptr<win::Final<CKdsLink>> m_link;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    fuzz::SetUpOnce<ChartHistoryReplies>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce<ChartHistoryReplies>().Run(data, size);
    return 0;
}
