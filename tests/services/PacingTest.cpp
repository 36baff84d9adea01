// Paced sending: a bulk sender's requests wait in its list while the market has no invitation,
// leave in the order they were made, and one that cannot be posted is not lost.

#include "protocol/PendingList.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The interactive network window of market 1 with a TCP link: it keeps the requests it gets.
class NetworkWindow : public wintest::Handlers, public CHostSendTarget {
public:
    NetworkWindow() {
        OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            codes.push_back(data[10]);
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            lengths.push_back(win::HIWORD(w));
            return 0;
        });
        CreateHandle();
    }
    int GetMarketIndex() const override { return 1; }
    bool HasTcpLink() const override { return true; }
    std::vector<int> codes, lengths;
};

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override { gHandler.SetInteractiveWindow(1, &window); }
    void TearDown() override { gHandler.SetInteractiveWindow(1, nullptr); }
    // A request whose code byte tells it apart.
    static std::vector<uint8_t> Request(uint8_t tag, int length = 60) {
        std::vector<uint8_t> r(size_t(length), 0);
        r[10] = tag;
        return r;
    }
    int Ask(uint8_t tag, bool queue = true) {
        const std::vector<uint8_t> r = Request(tag);
        return gHandler.CanSendElseQueue(r.data(), &list, int(r.size()), 1, queue);
    }
    void Deliver() { wintest::DeliverPosted(); }

    win::Final<NetworkWindow> window;
    CPendingList list;
};

} // namespace

TEST_F(PacingTest, RequestsWaitForInvitationsAndLeaveInTheirOrder) {
    gHandler.SetInvitationCount(1, 0);
    EXPECT_EQ(Ask(1), 0); // no invitation: queued
    gHandler.SetInvitationCount(1, 3);
    EXPECT_EQ(gHandler.SendPendingMessages(&list, 1), 1);
    EXPECT_EQ(gHandler.GetInvitationCount(1), 2);
    EXPECT_EQ(list.GetCount(), 0);

    // With invitations left but a request still waiting, a new one goes behind it.
    gHandler.SetInvitationCount(1, 0);
    EXPECT_EQ(Ask(2), 0);
    gHandler.SetInvitationCount(1, 5);
    EXPECT_EQ(Ask(3), 0);
    EXPECT_EQ(list.GetCount(), 2);
    // The queue flag clear: told to wait, nothing kept.
    EXPECT_EQ(Ask(4, false), 0);
    EXPECT_EQ(list.GetCount(), 2);

    // Draining stops when the invitations are used up.
    gHandler.SetInvitationCount(1, 1);
    EXPECT_EQ(gHandler.SendPendingMessages(&list, 1), 1);
    EXPECT_EQ(list.GetCount(), 1);
    gHandler.SetInvitationCount(1, 4);
    EXPECT_EQ(gHandler.SendPendingMessages(&list, 1), 1);
    EXPECT_EQ(Ask(5), 1); // empty list, invitations left: send it now
    Deliver();
    EXPECT_EQ(window.codes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(window.lengths, (std::vector<int>{60, 60, 60}));
}

TEST_F(PacingTest, ARequestThatCannotBePostedStaysFirstInTheList) {
    gHandler.SetInvitationCount(1, 0);
    Ask(1);
    Ask(2);
    gHandler.SetInvitationCount(1, 5);
    gHandler.SetInteractiveWindow(1, nullptr); // the window is gone
    EXPECT_EQ(gHandler.SendPendingMessages(&list, 1), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(gHandler.GetInvitationCount(1), 5);

    gHandler.SetInteractiveWindow(1, &window);
    EXPECT_EQ(gHandler.SendPendingMessages(&list, 1), 1);
    Deliver();
    EXPECT_EQ(window.codes, (std::vector<int>{1, 2}));
}

TEST_F(PacingTest, ARequestLongerThanABlockIsNeverKept) {
    gHandler.SetInvitationCount(1, 0);
    const std::vector<uint8_t> longest = Request(1, 1024), tooLong = Request(2, 1025);
    EXPECT_EQ(gHandler.CanSendElseQueue(longest.data(), &list, 1024, 1, true), 0);
    EXPECT_EQ(gHandler.CanSendElseQueue(tooLong.data(), &list, 1025, 1, true), 0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Front()->tag, 1024);
}
