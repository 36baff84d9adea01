// The reply a window waits for: matched by code, key and serial, replaced requests' replies
// dropped when they come, and a reply that never comes given up at the time limit.

#include "services/AwaitedReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The id handed to each CAwaitedReply. The time-out step also tries kTimer + 1, which must not be
// taken for this one.
constexpr win::UINT_PTR kTimer = 7;
constexpr std::int16_t kReply = 1041;
// Does two jobs: a request sent without a key, and a refusal, which is accepted as the reply even
// to a request that had key 5.
constexpr std::int64_t kNone = CAwaitedReply::kNoKey;

// One step: a request sent (key), or a message taken (code, key, last) and what it is.
struct Step {
    enum Kind { kSend, kTake, kTimeOut } kind;
    std::int64_t key = kNone;
    std::int16_t code = kReply;
    bool last = true;
    int expected = 0; // Match for kTake; 1 when the wait was given up for kTimeOut
    // What Waiting() must answer once the step is done. It is checked after every step, so a wrong
    // state shows at the step that caused it.
    bool waiting = false;
};

// The expected field is not read for a send; only waiting is, and a sent request leaves the object
// waiting.
Step Send(std::int64_t key = kNone) {
    return {Step::kSend, key, kReply, true, 0, true};
}
Step Take(std::int64_t key, CAwaitedReply::Match m, bool waiting, bool last = true,
          std::int16_t code = kReply) {
    return {Step::kTake, key, code, last, m, waiting};
}
// Waiting is false either way: the wait was just given up, or nothing was owed to begin with.
Step TimeOut(bool gaveUp) {
    return {Step::kTimeOut, kNone, kReply, true, gaveUp ? 1 : 0, false};
}

TEST(AwaitedReplyTest, RepliesAreMatchedByCodeKeyAndSerial) {
    using M = CAwaitedReply;
    // The packet case traced: after two sends, a message with last false is kReplaced and leaves
    // the count alone, so the next is kReplaced too. That one has last true and moves the count
    // on, so the third message is kCurrent, and waiting ends only with the fourth.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"one request, one reply", {Send(5), Take(5, M::kCurrent, false)}},
        {"nothing asked", {Take(5, M::kOther, false)}},
        {"another code", {Send(5), Take(5, M::kOther, true, true, 1031)}},
        {"another key", {Send(5), Take(6, M::kOther, true), Take(5, M::kCurrent, false)}},
        {"a refusal carries no key", {Send(5), Take(kNone, M::kCurrent, false)}},
        {"a replaced request's reply carries the same key",
         {Send(5), Send(5), Take(5, M::kReplaced, true), Take(5, M::kCurrent, false)}},
        {"keyless replies told apart by their order",
         {Send(), Send(), Send(), Take(kNone, M::kReplaced, true), Take(kNone, M::kReplaced, true),
          Take(kNone, M::kCurrent, false), Take(kNone, M::kOther, false)}},
        {"packets: only the last moves the serial",
         {Send(), Send(), Take(kNone, M::kReplaced, true, false),
          Take(kNone, M::kReplaced, true, true), Take(kNone, M::kCurrent, true, false),
          Take(kNone, M::kCurrent, false, true)}},
        {"given up: a late reply is nothing asked",
         {Send(), TimeOut(true), Take(kNone, M::kOther, false), Send(),
          Take(kNone, M::kCurrent, false)}},
        {"a time-out with nothing owed says nothing",
         {Send(5), Take(5, M::kCurrent, false), TimeOut(false)}},
    };
    for (const auto& c : cases) {
        // A new object for each case, so replies still owed in one cannot shift the count in the
        // next.
        CAwaitedReply awaited(kTimer);
        int n = 0;
        for (const Step& s : c.steps) {
            const std::string at = std::string(c.what) + ", step " + std::to_string(n++);
            switch (s.kind) {
            case Step::kSend:
                awaited.Sent(0, kReply, s.key);
                break;
            case Step::kTake:
                EXPECT_EQ(int(awaited.Take(s.code, s.key, s.last)), s.expected) << at;
                break;
            case Step::kTimeOut:
                // The foreign timer comes first: had it ended the wait, the right timer below
                // would find nothing to give up.
                EXPECT_FALSE(awaited.OnTimer(kTimer + 1)) << at;
                EXPECT_EQ(awaited.OnTimer(kTimer), s.expected == 1) << at;
                break;
            }
            EXPECT_EQ(awaited.Waiting(), s.waiting) << at;
        }
    }
}

// Drop ends the waiting but not the debt. Of the two replies that follow, the first belongs to the
// dropped request and must be kReplaced. A time-out differs: it forgets the debt, so the next
// request's first reply is kCurrent.
TEST(AwaitedReplyTest, ADroppedRequestsRepliesAreStillCounted) {
    CAwaitedReply awaited(kTimer);
    awaited.Sent(0, kReply);
    awaited.Drop();
    EXPECT_FALSE(awaited.Waiting());
    awaited.Sent(0, kReply);
    EXPECT_EQ(awaited.Take(kReply, kNone), CAwaitedReply::kReplaced);
    EXPECT_EQ(awaited.Take(kReply, kNone), CAwaitedReply::kCurrent);
}

} // namespace
