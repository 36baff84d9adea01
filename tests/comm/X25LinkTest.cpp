// The X.25 links driven with completion records directly, as the library would hand them: the
// routing of each completion by the table of its command kind, the five completions taken per
// notification, the errors of taking one, the call user data, and what the two links make of
// the messages they receive. No circuit or peer is involved.

#include "comm/X25Link.h"
#include "comm/InteractiveNetworkWnd.h"
#include "protocol/Wire.h"
#include "tests/comm/NetTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>

using namespace nettest;

namespace {

constexpr int kX25TestCircuit = 7;
// Records whose taking answers neither 0 nor -1, or -1 (with the link's error set).
constexpr int kX25TestUnexpected = -2;
// Both values stand in the command field of a queued record and are caught in TakeCompletion, so
// they never reach a handler table.
constexpr int kX25TestFailed = -3;

// The owner window of a link on the test thread: records what the link posts and delivers, and
// passes each notification on to the link, as a network window does.
class X25Owner : public CHostLinkOwner {
public:
    // The handlers capture this object's address, so an owner must stay where it was built. The
    // window is the last member and is therefore destroyed first, before the records its handlers
    // write to.
    X25Owner() {
        m_window.OnMessage(Msg::X25Event, [this](win::WPARAM w, win::LPARAM l) {
            notes.push_back({w, l});
            // A test clears the link to hold a notification back: it is then recorded but not
            // acted on.
            if (link) link->OnEvent(w, l);
            return 0;
        });
        m_window.OnMessage(Msg::LinkLost, [this](win::WPARAM, win::LPARAM) {
            ++lost;
            return 0;
        });
        m_window.CreateHandle();
    }
    void DeliverMessage(const uint8_t* message, int length, int stream) override {
        delivered.emplace_back(reinterpret_cast<const char*>(message), length);
        streams.push_back(stream);
    }
    uint32_t OwnerWindow() const override { return m_window.GetSafeHwnd(); }
    int GetSubCode() const override { return subCode; }
    void ShowStatusLine(const QString& text) override { lines << text; }
    uintptr_t GetWatchdogTimerId() const override { return 201; }

    // Not owned. Each X25Scripted link puts itself here when built, so with several links on one
    // owner the newest gets the notifications.
    CX25Link* link = nullptr;
    std::vector<std::pair<win::WPARAM, win::LPARAM>> notes;
    int lost = 0;
    std::vector<QByteArray> delivered;
    std::vector<int> streams;
    QStringList lines;
    int subCode = 0;

private:
    wintest::Target m_window;
};

// A link whose completions come from a queue of records instead of the library.
template <class Base>
class X25Scripted : public Base {
public:
    explicit X25Scripted(X25Owner& owner, const QString& callData = QString())
        : Base(&owner, QStringLiteral("12345"), QStringLiteral("67890"), callData, QString()) {
        owner.link = this;
        this->Init();
    }
    // Puts the link in the connected state without a call. Queued records carry the same circuit
    // number by default, so they count as belonging to the current circuit.
    void Up() {
        this->m_transport = kX25TestCircuit;
        this->m_bConnected = 1;
    }
    // A buffer given here passes to the link with its completion, and the link has to give it back
    // to the library.
    void Queue(int command, int code, int length = 0, void* buffer = nullptr,
               int circuit = kX25TestCircuit) {
        x25::Completion c;
        c.command = command;
        c.code = code;
        c.length = length;
        c.buffer = buffer;
        c.circuit = circuit;
        queue.push_back(c);
    }
    // Only counts, because there is no circuit on which a receive could be posted.
    void PostReceiveBuffer() override { ++receivesPosted; }

    std::deque<x25::Completion> queue;
    int error = x25::kNothingWaiting;
    int receivesPosted = 0;
    int taken = 0;

protected:
    // Answers 0 with a record, or -1 when the queue is empty, where the default error says that
    // nothing is waiting. The two special records are removed from the queue before they fail, and
    // only real completions are counted in taken.
    int TakeCompletion(uintptr_t, x25::Completion* record) override {
        if (queue.empty()) return -1;
        *record = queue.front();
        queue.pop_front();
        if (record->command == kX25TestUnexpected) return 1;
        if (record->command == kX25TestFailed) return -1;
        ++taken;
        return 0;
    }
    int LastError() override { return error; }
};

// A link that records which handler each completion reached.
class X25RoutedLink : public X25Scripted<CX25Link> {
public:
    using X25Scripted::X25Scripted;
    void Receive() override { handled.push_back("completion"); }
    void OnClear() override { handled.push_back("clear"); }
    void OnReset() override { handled.push_back("reset"); }
    // The only handler that goes on to the base class, since the routing test also counts the
    // LinkLost messages and the box that a disconnect leads to.
    void OnDisconnect() override {
        handled.push_back("disconnect");
        CX25Link::OnDisconnect();
    }
    std::vector<std::string> handled;
};

// A host message as the peer sends it: header numbers in wire order.
QByteArray X25WireMessage(int code, int length, int stated = -1) {
    QByteArray m(length, '\0');
    auto* b = reinterpret_cast<uint8_t*>(m.data());
    // Anything shorter than a header stays all zeros. Otherwise the length field holds the real
    // length unless another is stated, which is how a test makes a message that lies about its
    // size.
    if (length >= 40) {
        Wire::PutU16(b + 10, uint16_t(code));
        Wire::PutU16(b + 38, uint16_t(stated < 0 ? length : stated));
        for (int i = 40; i < length; ++i)
            m[i] = char('a' + i % 26);
    }
    return m;
}

// A library buffer holding the bytes, as a receive completion hands it over.
void* X25Buffer(const QByteArray& bytes, int size) {
    // The buffer has the full size given, which must be no less than the bytes, while the
    // completion's length tells how much of it was received.
    void* buffer = x25::Alloc(size);
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return buffer;
}

class X25LinkTest : public ::testing::Test {
protected:
    void SetUp() override { SetNetworkSite(&site); }
    // Runs before the fixture's members are destroyed, so the global site pointer does not outlast
    // the site.
    void TearDown() override { SetNetworkSite(nullptr); }

    Site site;
    // The texts of the boxes shown since the last call.
    QStringList NewBoxes() {
        const QStringList all = BoxTexts(boxes);
        // The responder keeps every text, so the ones already returned are skipped by count: after
        // one box was seen, a total of two yields just the second. This lets the cases of a loop
        // share one responder.
        const QStringList fresh = all.mid(m_nSeen);
        m_nSeen = int(all.size());
        return fresh;
    }

    win::CMessageBoxResponder boxes;
    X25Owner owner;

private:
    int m_nSeen = 0;
};

} // namespace

TEST_F(X25LinkTest, EachCompletionGoesToTheHandlerItsKindsTableNamesAndAnUnknownCodeDisconnects) {
    // The same code can mean different things by command: 10 is a reset for commands 0, 3 and 7
    // but a disconnect for 1 and 8. Command 5 has no table in the cases, and even its code 0
    // disconnects.
    struct Case {
        int command, code;
        const char* handler;
    } cases[] = {
        {0, 0, "completion"}, {0, 9, "clear"},         {0, 18, "clear"},
        {0, 144, "clear"},    {0, 145, "clear"},       {0, 146, "clear"},
        {0, 147, "clear"},    {0, 160, "clear"},       {0, 176, "clear"},
        {0, 10, "reset"},     {0, 24, "disconnect"},   {1, 0, "completion"},
        {1, 10, "disconnect"}, {3, 0, "completion"},   {3, 10, "reset"},
        {3, 9, "disconnect"}, {7, 0, "completion"},    {7, 10, "reset"},
        {7, 24, "reset"},     {7, 9, "disconnect"},    {7, 146, "disconnect"},
        {8, 0, "completion"}, {8, 20, "reset"},        {8, 145, "reset"},
        {8, 10, "disconnect"}, {0, 0xAAAA, "disconnect"}, {5, 0, "disconnect"},
    };
    for (int command : {0, 1, 3, 7, 8})
        EXPECT_EQ(CX25Link::EventTable(command).back().code, CX25Link::kEndOfTable) << command;
    X25RoutedLink link(owner);
    std::vector<std::string> want;
    int disconnects = 0;
    for (const Case& c : cases) {
        link.Queue(c.command, c.code);
        want.push_back(c.handler);
        disconnects += want.back() == "disconnect" ? 1 : 0;
    }
    // One call starts it all: five of the 27 completions are taken here, and the rest on
    // notifications the link posts to its owner, which hands them back while messages are pumped.
    link.OnEvent(kX25TestCircuit, 0);
    ASSERT_TRUE(wintest::PumpUntil([&] { return link.queue.empty() && owner.lost == disconnects; },
                                   5000));
    // Lets any surplus LinkLost arrive, so that the exact count below would catch it.
    wintest::DeliverPosted();
    EXPECT_EQ(link.handled, want);
    EXPECT_EQ(owner.lost, disconnects);
    // What was refused from the peer is told; no other disconnect shows anything.
    EXPECT_EQ(BoxTexts(boxes), QStringList{QStringLiteral("X25 Error - code 0092h")});
}

TEST_F(X25LinkTest, SevenCompletionsAreTakenFiveThenTwoOnTheNotificationTheLinkPostsItself) {
    X25RoutedLink link(owner);
    for (int i = 0; i < 7; ++i)
        link.Queue(7, 0);
    owner.link = nullptr; // the self-posted notification waits in the queue
    link.OnEvent(kX25TestCircuit, 33);
    EXPECT_EQ(link.taken, 5);
    ASSERT_TRUE(wintest::PumpUntil([&] { return owner.notes.size() == 1; }, 5000));
    // The notification carries the circuit and the second value, 7 and 33, unchanged from the call
    // that ran out of turns.
    EXPECT_EQ(owner.notes[0], (std::pair<win::WPARAM, win::LPARAM>{kX25TestCircuit, 33}));
    // Passed on by hand, because the owner has no link at this point. It takes the remaining two,
    // then finds the queue empty and stops without posting again.
    link.OnEvent(owner.notes[0].first, owner.notes[0].second);
    EXPECT_EQ(link.taken, 7);
    wintest::DeliverPosted();
    EXPECT_EQ(owner.notes.size(), 1u); // nothing more was waiting: no further notification
    EXPECT_TRUE(BoxTexts(boxes).isEmpty());
}

// Three of the errors are an ordinary end of work and stay silent; only kNotConnected is shown
// with its code. A result that is neither 0 nor -1 gets its own text, even while the error still
// says that nothing is waiting.
TEST_F(X25LinkTest, AFailureToTakeACompletionIsToldUnlessNothingWasWaiting) {
    struct Case {
        int error;
        bool unexpected;
        QStringList boxes;
    } cases[] = {
        {x25::kNothingWaiting, false, {}},
        {x25::kNoSuchCircuit, false, {}},
        {x25::kCircuitEnded, false, {}},
        {x25::kNotConnected, false, {QStringLiteral("X25 Error - code 0130h")}},
        {x25::kNothingWaiting, true, {QStringLiteral("Unexpected EICON error code")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        X25RoutedLink link(owner);
        link.error = c.error;
        link.Queue(3, 0);
        link.Queue(c.unexpected ? kX25TestUnexpected : kX25TestFailed, 0);
        link.Queue(3, 0); // not taken after the failure
        link.OnEvent(kX25TestCircuit, 0);
        // Of three records the first is handled, the second is used up by the failure and the
        // third stays queued, so a failure ends the loop at once.
        EXPECT_EQ(link.handled.size(), 1u);
        EXPECT_EQ(link.queue.size(), 1u);
        EXPECT_EQ(NewBoxes(), c.boxes);
    }
}

// The length wraps instead of being capped: 16 characters send nothing, and 17 send only the
// first, since 17 % 16 = 1.
TEST_F(X25LinkTest, TheCallUserDataAreTheCallDataTakenModuloSixteen) {
    struct Case {
        int length;
        int sent;
    } cases[] = {{0, 0}, {15, 15}, {16, 0}, {17, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        QString text;
        for (int i = 0; i < c.length; ++i)
            text += QChar(u'A' + i);
        X25RoutedLink link(owner, text);
        const x25::UserData& data = link.CallUserData();
        EXPECT_EQ(data.length, c.sent);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.bytes), data.length),
                  text.left(c.sent).toLatin1());
    }
}

TEST_F(X25LinkTest, AResetTellsTheReportWindowWhileAReportIsUnderWayAndLosesTheLink) {
    Recorder reports;
    // The report window is registered under its kind, where the links can find it through the
    // site.
    site.Add(CInteractiveNetworkWnd::kReportWindowKind, reports.Hwnd());
    // The sub code is what the owner answers for a report under way: 0 for none, 2 for one.
    for (const int subCode : {0, 2}) {
        SCOPED_TRACE(subCode);
        owner.subCode = subCode;
        owner.lost = 0;
        X25Scripted<CX25InteractiveLink> interactive(owner);
        interactive.Up();
        // The reset completion brings a buffer along, which the link must return although there is
        // no message in it to deliver.
        interactive.Queue(7, 10, 0, x25::Alloc(16));
        interactive.OnEvent(kX25TestCircuit, 0);
        EXPECT_FALSE(interactive.IsOpen());
        X25Scripted<CX25BcastLink> broadcast(owner);
        broadcast.Up();
        broadcast.Queue(3, 10);
        broadcast.OnEvent(kX25TestCircuit, 0);
        // The interactive link's reset came first, but its loss is only posted, so it is not
        // counted until the messages are delivered below and the total becomes 2.
        EXPECT_EQ(owner.lost, 1); // the broadcast link's, sent at once
        EXPECT_FALSE(broadcast.IsOpen());
        wintest::DeliverPosted();
        EXPECT_EQ(owner.lost, 2);
        // The recorder is not emptied between the rounds: nothing comes in the first, and in the
        // second the two resets give two messages.
        EXPECT_EQ(reports.Count(Msg::ReportFinished), subCode ? 2u : 0u);
    }
    EXPECT_TRUE(BoxTexts(boxes).isEmpty()); // the buffer was given back once
}

TEST_F(X25LinkTest, AReplyIsDeliveredOnlyWhenItsLengthFieldSaysWhatWasReceived) {
    X25Scripted<CX25InteractiveLink> link(owner);
    link.Up();
    const QByteArray packed = SimWire::CompressedPacket(
        {SimMessage{X25WireMessage(2073, 120)}, SimMessage{X25WireMessage(2074, 60)}});
    // A length field that differs from the bytes received (199 against 200) drops the message
    // quietly and keeps the link, as does a completion of another circuit. Fewer than 40 bytes
    // cannot hold a header and cost the link. That case stands last because one link object,
    // brought up once, serves them all.
    struct Case {
        QByteArray bytes;
        int circuit;
        std::vector<QByteArray> delivered;
        int lost;
        QStringList boxes;
    } cases[] = {
        {X25WireMessage(2073, 200), kX25TestCircuit, {LocalMessage(2073, 200)}, 0, {}},
        {X25WireMessage(2073, 200, 199), kX25TestCircuit, {}, 0, {}},
        {packed, kX25TestCircuit, {LocalMessage(2073, 120), LocalMessage(2074, 60)}, 0, {}},
        {X25WireMessage(2073, 200), kX25TestCircuit + 1, {}, 0, {}}, // an earlier circuit's
        {QByteArray(39, 'x'), kX25TestCircuit, {}, 1, {QStringLiteral("X25 Error - code 0092h")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        owner.delivered.clear();
        owner.lost = 0;
        link.Queue(7, 0, int(c.bytes.size()), X25Buffer(c.bytes, CX25InteractiveLink::kReceiveSize),
                   c.circuit);
        // Taken in the same notification as the receive, so each case covers the return of both
        // kinds of buffer.
        link.Queue(3, 0, 0, x25::Alloc(40)); // a send's buffer comes back
        link.OnEvent(kX25TestCircuit, 0);
        wintest::DeliverPosted();
        EXPECT_EQ(owner.delivered, c.delivered);
        EXPECT_EQ(owner.lost, c.lost);
        // Every buffer was given back once: the library took each free.
        EXPECT_EQ(NewBoxes(), c.boxes);
    }
    // The streams are not cleared between cases, so these are the three messages delivered in all:
    // one from the plain reply and two from the packet, each with -1 for no stream.
    EXPECT_EQ(owner.streams, (std::vector<int>{-1, -1, -1}));
}

TEST_F(X25LinkTest, ABroadcastCallStartsTheWatchdogAndAfterDataSeenTellsOfPossibleLoss) {
    X25Scripted<CX25BcastLink> link(owner);
    link.Up();
    // Code 0 for command 0 is the completed call. The link answers it by posting two receives.
    link.Queue(0, 0);
    link.OnEvent(kX25TestCircuit, 0);
    EXPECT_EQ(link.receivesPosted, 2);
    EXPECT_TRUE(link.IsConnected());
    // No data had been seen before this call, so there is nothing that could have been lost and no
    // line is shown.
    EXPECT_TRUE(owner.lines.isEmpty());

    SimDatagram datagram;
    datagram.stream = 6;
    // Both records are sent uncompressed.
    datagram.records = {SimRecord{SimMessage{X25WireMessage(7208, 100)}, false},
                        SimRecord{SimMessage{X25WireMessage(7202, 66)}, false}};
    const QByteArray bytes = SimWire::Datagram(datagram);
    link.Queue(7, 0, int(bytes.size()), X25Buffer(bytes, CX25BcastLink::kReceiveSize));
    link.OnEvent(kX25TestCircuit, 0);
    ASSERT_EQ(owner.delivered.size(), 2u);
    // The datagram names stream 6, yet the messages arrive with -1: this link does not pass the
    // stream on to its owner.
    EXPECT_EQ(owner.streams, (std::vector<int>{-1, -1}));
    EXPECT_EQ(link.DataSeen(), 1);

    // The circuit is called again after a loss.
    link.Queue(0, 0);
    link.OnEvent(kX25TestCircuit, 0);
    // The flag was still set from the datagram above, and that is what makes this call a repeated
    // one. Showing the text also clears the flag, so data must be seen afresh on the new circuit.
    EXPECT_EQ(owner.lines, QStringList{QLatin1String(CX25BcastLink::kLossText)});
    EXPECT_EQ(link.DataSeen(), 0);
    EXPECT_TRUE(BoxTexts(boxes).isEmpty());
}
