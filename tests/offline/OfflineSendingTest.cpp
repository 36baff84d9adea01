// The engine's sending run: the 9020 requests, lines checked and handed to the host one at a
// time, and only the acknowledgement of the order sent written into that order's slot.

#include "offline/OfflineCodes.h"
#include "platform/fault/FaultInjection.h"
#include "tests/offline/OfflineFixture.h"
#include "tests/offline/SpdLineText.h"

namespace {

// Each test begins with six order lines loaded into the engine and saved as the result file, and
// the bytes of that save are kept as the baseline. A test then sends lines by zero-based index,
// plays the host's answers through OnHostReply and compares slots on disk with the baseline, so a
// write that strays into a neighbouring slot shows up as a difference.
class OfflineSendingTest : public SendingFixture {
protected:
    void SetUp() override {
        SendingFixture::SetUp();
        LoadSix(file);
        ASSERT_EQ(file.SaveFile(".\\offlnres.txt"), 0);
        saved = ReadDisk("offlnres.txt");
        // The slot arithmetic below rests on this: each line takes exactly kLineSlot bytes, so
        // line n starts at n * kLineSlot and can be rewritten without moving the others.
        ASSERT_EQ(saved.size(), 6 * kLineSlot);
    }
    // The file is read from disk on each call, so a test sees what the engine has really written
    // while its run is still open, not what it holds in memory.
    QByteArray Slot(int index) const {
        return ReadDisk("offlnres.txt").mid(index * kLineSlot, kLineSlot);
    }
    QByteArray SavedSlot(int index) const { return saved.mid(index * kLineSlot, kLineSlot); }
    QByteArray saved;
};

TEST_F(OfflineSendingTest, DelayRequestsAndReplyHaveTheirLayout) {
    // The body starts at byte 40 of the 48. Its first byte is 1 for a start and 0 for an end; the
    // count of orders fills bytes 42 to 45, most significant byte first, so 0x01020304 gives 01 02
    // 03 04.
    const QByteArray start = BuildOfflineDelayRequest(true, 0);
    ASSERT_EQ(start.size(), 48);
    const MessageHeader header = ReadAt<MessageHeader>(start.data());
    EXPECT_EQ(header.transCode, 9020);
    EXPECT_EQ(header.length, 48);
    EXPECT_EQ(QByteArray(header.twoChars, 2), "  ");
    EXPECT_EQ(start.mid(40).toHex(), "0100000000000000");
    EXPECT_EQ(BuildOfflineDelayRequest(false, 0x01020304).mid(40).toHex(), "0000010203040000");

    // The host gives the delay in seconds and Delay() returns milliseconds, so 3 becomes 3000.
    // Zero is a valid answer and replaces the earlier value.
    EXPECT_EQ(file.OnHostReply(DelayReply(3)), send::kDelay);
    EXPECT_EQ(file.Delay(), 3000);
    EXPECT_EQ(file.OnHostReply(DelayReply(0)), send::kDelay);
    EXPECT_EQ(file.Delay(), 0);
    EXPECT_EQ(file.OnHostReply(DelayReply(1).left(46)), send::kOther); // too short
}

TEST_F(OfflineSendingTest, ItemsTwoAndFiveOfSixChangeOnlyTheirOwnSlots) {
    host.refuse["5"] = 10039; // the order request refuses line 4 (quantity 5)
    ASSERT_TRUE(file.RequestOfflineDelay());
    ASSERT_EQ(file.StartSending(), send::kReady);
    ASSERT_EQ(file.SendNext(1), send::kSent);
    EXPECT_TRUE(file.Awaiting());
    EXPECT_EQ(file.OnHostReply(Ack(host.sequence, 1100000000000007.0)), send::kConfirmed);
    // The order number travels as a double. Sixteen digits starting 11 stay below 2^53, about
    // 9.007e15, so the value is held exactly and can be compared for equality.
    EXPECT_EQ(file.LastOrderNumber(), 1100000000000007.0);
    ASSERT_EQ(file.SendNext(4), send::kRefused);
    // The request's own code 10039 is turned into 1566 for the offline user, and the translated
    // number is the one written into the status column.
    EXPECT_EQ(file.OfflineError(), 1566);
    // The six lines are 0 to 5, so index 6 is the first past the end and tells the caller that the
    // run has nothing more to send.
    EXPECT_EQ(file.SendNext(6), send::kNoLine);
    file.StopSending();

    EXPECT_EQ(ColumnText(Slot(1), col::kOrderNumber), "1100000000000007");
    EXPECT_EQ(ColumnTrimmed(Slot(1), col::kStatus), "");
    EXPECT_EQ(ColumnTrimmed(Slot(4), col::kStatus), "ERR #1566");
    // The error text must fit inside the slot's columns: the slot keeps its line ending, or the
    // following line would no longer start where the index says.
    EXPECT_EQ(Slot(4).right(3), "\r\r\n");
    for (const int untouched : {0, 2, 3, 5})
        EXPECT_EQ(Slot(untouched), SavedSlot(untouched)) << untouched;
    // the client of the order sent is the last client details
    EXPECT_EQ(gApp.m_LastClientDetails[kMarketCD].valid, 1);
    EXPECT_EQ(gApp.m_LastClientDetails[kMarketCD].proCli, 2);
    EXPECT_EQ(QByteArray(gApp.m_LastClientDetails[kMarketCD].account), "C001");
    EXPECT_EQ(host.offered, std::vector<QByteArray>{"C001"});
    gApp.m_LastClientDetails[kMarketCD] = {};
}

TEST_F(OfflineSendingTest, OnlyTheAcknowledgementOfTheOrderSentIsTaken) {
    ASSERT_TRUE(file.RequestOfflineDelay());
    ASSERT_EQ(file.StartSending(), send::kReady);
    // Nothing awaited yet: an order entered elsewhere is not this run's.
    EXPECT_EQ(file.OnHostReply(Ack(1, 1100000000000001.0)), send::kOther);
    ASSERT_EQ(file.SendNext(0), send::kSent);
    // Kept in a variable because the next order sent changes host.sequence, and the answers below
    // must still refer to this one.
    const int32_t sent = host.sequence;
    // An answer must match on both counts. The right transaction with another sequence is passed
    // over, and so is the right sequence with transaction 2021; neither touches the slot.
    EXPECT_EQ(file.OnHostReply(Ack(sent + 7, 1100000000000002.0)), send::kOther);
    EXPECT_EQ(file.OnHostReply(Ack(sent, 1100000000000003.0, 2021)), send::kOther);
    EXPECT_EQ(Slot(0), SavedSlot(0));
    // The host's refusal of the order sent, told by the header's error code.
    EXPECT_EQ(file.OnHostReply(Ack(sent, 0, 2001, 16283)), send::kRejected);
    EXPECT_EQ(ColumnTrimmed(Slot(0), col::kStatus), "ERR #16283");
    EXPECT_FALSE(file.Awaiting());
    // The rejection closed the order, so a second answer with the same sequence finds nothing
    // waiting and cannot overwrite the error already recorded.
    EXPECT_EQ(file.OnHostReply(Ack(sent, 1100000000000004.0)), send::kOther);

    ASSERT_EQ(file.SendNext(1), send::kSent);
    EXPECT_EQ(file.OnHostReply(Ack(host.sequence, 1100000000000005.0)), send::kConfirmed);
    EXPECT_EQ(ColumnText(Slot(1), col::kOrderNumber), "1100000000000005");
    file.StopSending();
    // the end request carries the one confirmed order
    ASSERT_EQ(host.posted.size(), 2u);
    // The six bytes are the end flag 0000 followed by the count 00000001: two orders were sent,
    // but the rejected one is not counted.
    EXPECT_EQ(host.posted[1].mid(40, 6).toHex(), "000000000001");
}

TEST_F(OfflineSendingTest, AnOrderNeverAcknowledgedIsMarkedWhenItTimesOut) {
    // With no order outstanding there is nothing to time out, and the caller learns this from the
    // result.
    EXPECT_FALSE(file.TimeOut());
    ASSERT_TRUE(file.RequestOfflineDelay());
    ASSERT_EQ(file.StartSending(), send::kReady);
    ASSERT_EQ(file.SendNext(2), send::kSent);
    const int32_t second = host.sequence;
    EXPECT_TRUE(file.TimeOut());
    EXPECT_EQ(file.OfflineError(), err::kNoAcknowledgement);
    EXPECT_EQ(ColumnTrimmed(Slot(2), col::kStatus), "ERR #18100");
    // A timeout ends the wait for one order, not the run, so the next line can be sent at once
    // while the earlier order stays open to a late answer.
    ASSERT_EQ(file.SendNext(3), send::kSent);
    const int32_t third = host.sequence;
    EXPECT_TRUE(file.TimeOut());
    ASSERT_EQ(file.SendNext(5), send::kSent);
    EXPECT_TRUE(file.TimeOut());

    // The exchange holds the order all the same: its acknowledgement, however late, is written
    // and counted, once; a late refusal writes the host's code.
    EXPECT_EQ(file.OnHostReply(Ack(second, 1100000000000001.0)), send::kLateConfirmed);
    EXPECT_EQ(file.LateLine(), 2);
    EXPECT_EQ(file.LastOrderNumber(), 1100000000000001.0);
    EXPECT_EQ(ColumnText(Slot(2), col::kOrderNumber), "1100000000000001");
    // The late confirmation also clears the timeout mark, so the line does not show an order
    // number and an error together.
    EXPECT_EQ(ColumnTrimmed(Slot(2), col::kStatus), "");
    EXPECT_EQ(file.OnHostReply(Ack(second, 1100000000000001.0)), send::kOther);
    EXPECT_EQ(file.OnHostReply(Ack(third, 0, 2001, 16283)), send::kLateRejected);
    EXPECT_EQ(file.LateLine(), 3);
    EXPECT_EQ(file.OfflineError(), 16283);
    EXPECT_EQ(ColumnTrimmed(Slot(3), col::kStatus), "ERR #16283");
    file.StopSending();
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[1].mid(40, 6).toHex(), "000000000001");

    // The last order's, after the run's end, still reaches the result file.
    EXPECT_EQ(file.OnHostReply(Ack(host.sequence, 1100000000000003.0)), send::kLateConfirmed);
    EXPECT_EQ(ColumnText(Slot(5), col::kOrderNumber), "1100000000000003");
    for (const int untouched : {0, 1, 4})
        EXPECT_EQ(Slot(untouched), SavedSlot(untouched)) << untouched;
    // A line that is no longer where it was is not named; the next run forgets the last one's.
    ASSERT_EQ(file.StartSending(), send::kReady);
    ASSERT_EQ(file.SendNext(0), send::kSent);
    EXPECT_TRUE(file.TimeOut());
    // Deleting changes the lines in memory but not the result file. The late answer therefore
    // still finds its order in slot 0 on disk, while LateLine gives -1 because the list no longer
    // holds that line.
    ASSERT_EQ(file.DeleteRecord(0), 0);
    EXPECT_EQ(file.OnHostReply(Ack(host.sequence, 1100000000000004.0)), send::kLateConfirmed);
    EXPECT_EQ(file.LateLine(), -1);
    EXPECT_EQ(ColumnText(Slot(0), col::kOrderNumber), "1100000000000004");
    ASSERT_EQ(file.SendNext(0), send::kSent);
    EXPECT_TRUE(file.TimeOut());
    // Started without stopping the former run. The new start drops the orders still open to late
    // answers, so the acknowledgement below belongs to nothing.
    ASSERT_EQ(file.StartSending(), send::kReady);
    EXPECT_EQ(file.OnHostReply(Ack(host.sequence, 1100000000000005.0)), send::kOther);
    file.StopSending();
}

TEST_F(OfflineSendingTest, AnOutcomeThatCannotBeWrittenNamesItsLine) {
    const fault::ScopedReset disarm;
    // The operation with the next write into the result file failing.
    const auto failing = [](auto operation) {
        // Armed just before the operation, since the count of 1 means the first write from here
        // on; arming earlier would let some other write use up the failure.
        fault::FailOnCall("file.write", 1);
        return operation();
    };
    host.refuse["1"] = 10039;
    // No delay request comes first: a run can start without one.
    ASSERT_EQ(file.StartSending(), send::kReady);
    // The outcome of the order and the outcome of the write are told apart. SendNext still reports
    // the refusal, and UnwrittenLine alone says that the file does not show it.
    EXPECT_EQ(failing([&] { return file.SendNext(0); }), send::kRefused);
    EXPECT_EQ(file.UnwrittenLine(), 0);
    ASSERT_EQ(file.SendNext(1), send::kSent);
    EXPECT_EQ(failing([&] { return file.OnHostReply(Ack(host.sequence, 1100000000000007.0)); }),
              send::kConfirmed);
    EXPECT_EQ(file.UnwrittenLine(), 1);
    ASSERT_EQ(file.SendNext(2), send::kSent);
    EXPECT_EQ(failing([&] { return file.OnHostReply(Ack(host.sequence, 0, 2001, 16283)); }),
              send::kRejected);
    EXPECT_EQ(file.UnwrittenLine(), 2);
    ASSERT_EQ(file.SendNext(3), send::kSent);
    const int32_t late = host.sequence;
    EXPECT_TRUE(failing([&] { return file.TimeOut(); }));
    EXPECT_EQ(file.UnwrittenLine(), 3);
    // The line has now failed twice, once for its timeout mark and once for the late confirmation,
    // and it is named again by its own index.
    EXPECT_EQ(failing([&] { return file.OnHostReply(Ack(late, 1100000000000008.0)); }),
              send::kLateConfirmed);
    EXPECT_EQ(file.UnwrittenLine(), 3);
    // an outcome written names none
    ASSERT_EQ(file.SendNext(4), send::kSent);
    EXPECT_EQ(file.OnHostReply(Ack(host.sequence, 1100000000000009.0)), send::kConfirmed);
    EXPECT_EQ(file.UnwrittenLine(), -1);
    file.StopSending();
    // A failed write leaves the slot exactly as saved, not partly changed.
    for (const int unwritten : {0, 1, 2, 3})
        EXPECT_EQ(Slot(unwritten), SavedSlot(unwritten)) << unwritten;
}

TEST_F(OfflineSendingTest, AnAnswerAfterTheStopReachesItsOwnLineAndNeverAnother) {
    ASSERT_TRUE(file.RequestOfflineDelay());
    ASSERT_EQ(file.StartSending(), send::kReady);
    ASSERT_EQ(file.SendNext(2), send::kSent);
    const int32_t stopped = host.sequence;
    // Stopping with an order outstanding moves it among those that may be answered late, so its
    // acknowledgement comes back as kLateConfirmed rather than kConfirmed.
    file.StopSending();
    EXPECT_FALSE(file.Awaiting());
    EXPECT_EQ(file.OnHostReply(Ack(stopped, 1100000000000001.0)), send::kLateConfirmed);
    EXPECT_EQ(file.LateLine(), 2);
    EXPECT_EQ(ColumnText(Slot(2), col::kOrderNumber), "1100000000000001");
    EXPECT_EQ(file.OnHostReply(Ack(stopped, 1100000000000001.0)), send::kOther); // once
    for (const int untouched : {0, 1, 3, 4, 5})
        EXPECT_EQ(Slot(untouched), SavedSlot(untouched)) << untouched;

    // Late answers to a result file saved again with other lines, then gone: nothing is written
    // over another order's line, no file is made, and the line is named.
    ASSERT_EQ(file.StartSending(), send::kReady);
    ASSERT_EQ(file.SendNext(3), send::kSent);
    const int32_t first = host.sequence;
    EXPECT_TRUE(file.TimeOut());
    ASSERT_EQ(file.SendNext(4), send::kSent);
    const int32_t second = host.sequence;
    EXPECT_TRUE(file.TimeOut());
    file.StopSending();
    ASSERT_EQ(file.DeleteRecord(0), 0);
    ASSERT_EQ(file.SaveFile(".\\offlnres.txt"), 0);
    const QByteArray resaved = ReadDisk("offlnres.txt");
    EXPECT_EQ(file.OnHostReply(Ack(first, 1100000000000002.0)), send::kLateConfirmed);
    EXPECT_EQ(file.UnwrittenLine(), 3);
    EXPECT_EQ(ReadDisk("offlnres.txt"), resaved);
    ASSERT_TRUE(QFile::remove(Disk("offlnres.txt")));
    // With the file gone, the answer must not create a new one, which would hold a single stray
    // slot.
    EXPECT_EQ(file.OnHostReply(Ack(second, 0, 2001, 16283)), send::kLateRejected);
    EXPECT_EQ(file.UnwrittenLine(), 4);
    EXPECT_FALSE(QFile::exists(Disk("offlnres.txt")));
}

TEST_F(OfflineSendingTest, AnOrderNotPostedIsCountedButItsLineIsNotMarked) {
    ASSERT_EQ(file.StartSending(), send::kReady);
    host.notPosted = true;
    // The order never left, so the line keeps its saved text and nothing is awaited.
    EXPECT_EQ(file.SendNext(0), send::kRefused);
    EXPECT_EQ(file.OfflineError(), 10077);
    EXPECT_EQ(file.LastErrorText(), "Order could not be sent to host.");
    EXPECT_FALSE(file.Awaiting());
    EXPECT_EQ(Slot(0), SavedSlot(0));
    // a line that fails its own checks carries the engine's text
    host.notPosted = false;
    WriteDisk("bad.txt", LineText().Set("oc", "X").Text());
    std::vector<OfflineOrderRow> rows;
    file.RemoveAll();
    // Loading accepts the line although its oc value is bad; the checks run when the line is sent.
    // RemoveAll came first so that this line is index 0 of the run still open.
    ASSERT_EQ(file.LoadFile(".\\bad.txt", rows), 0);
    EXPECT_EQ(file.SendNext(0), send::kRefused);
    // Two codes describe the failure: OfflineError holds the specific reason, 18011, and LastError
    // the general one, 10076, from which the text is taken.
    EXPECT_EQ(file.OfflineError(), 18011);
    EXPECT_EQ(file.LastError(), 10076);
    EXPECT_EQ(file.LastErrorText(), "Invalid values detected in order file");
    file.StopSending();
}

TEST_F(OfflineSendingTest, AnEndRequestFollowsEveryStartSent) {
    // A start the host heard and a run that could not begin.
    ASSERT_TRUE(file.RequestOfflineDelay());
    file.RemoveAll();
    // The start request has already been posted when the run fails for want of lines, so
    // StopSending still owes the host an end request, here with a count of zero.
    EXPECT_EQ(file.StartSending(), send::kNoLine);
    file.StopSending();
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[0].mid(40, 2).toHex(), "0100");
    EXPECT_EQ(host.posted[1].mid(40, 6).toHex(), "000000000000");
    // No start, no end; an engine that goes during a run ends it.
    file.StopSending();
    EXPECT_EQ(host.posted.size(), 2u);
    {
        COfflnOrderFile other;
        LoadSix(other);
        ASSERT_EQ(other.SaveFile(".\\other.txt"), 0);
        ASSERT_TRUE(other.RequestOfflineDelay());
        ASSERT_EQ(other.StartSending(), send::kReady);
    }
    // Two messages from before, plus the start and the end of the inner engine. Nobody called its
    // StopSending; leaving the scope posted the end.
    ASSERT_EQ(host.posted.size(), 4u);
    EXPECT_EQ(host.posted[3].mid(40, 2).toHex(), "0000");
    // A result file that cannot be opened.
    COfflnOrderFile unsaved;
    LoadSix(unsaved);
    // Its lines are loaded but were never saved, so there is no file whose slots could take the
    // outcomes.
    EXPECT_EQ(unsaved.StartSending(), send::kNoResultFile);
}

// Spread lines have their own start and send calls and their own slot size, but share OnHostReply,
// UnwrittenLine and StopSending with normal orders.
TEST_F(OfflineSendingTest, SpreadLinesAreSentAndAcknowledgedInTheirOwnSlots) {
    COfflnOrderFile spread;
    for (const char* quantity : {"10", "20", "30"})
        spread.StoreSpdEntry(COfflnOrderFile::SpdLineToEntry(SpdText().Set("qty", quantity).Line()),
                             -1);
    ASSERT_EQ(spread.SaveSpdFile(".\\spdres.txt"), 0);
    const QByteArray before = ReadDisk("spdres.txt");
    ASSERT_EQ(before.size(), 3 * spd::kLineSlot);
    auto slot = [this](int i) {
        return ReadDisk("spdres.txt").mid(i * spd::kLineSlot, spd::kLineSlot);
    };
    ASSERT_EQ(spread.StartSpdSending(), send::kReady);
    host.spreadRefusal = 18051;
    EXPECT_EQ(spread.SendNextSpd(0), send::kRefused);
    // This refusal code is written unchanged, unlike the 10039 of a normal order, which is
    // translated first.
    EXPECT_EQ(ColumnTrimmed(slot(0), spd::kStatus), "ERR #18051");
    host.spreadRefusal = 0;
    ASSERT_EQ(spread.SendNextSpd(2), send::kSent);
    // a normal order's acknowledgement is not the spread order's
    EXPECT_EQ(spread.OnHostReply(Ack(host.sequence, 1100000000000051.0)), send::kOther);
    // The sequence is the same as in the answer just passed over; transaction 2101 is what makes
    // it the spread order's.
    EXPECT_EQ(spread.OnHostReply(Ack(host.sequence, 1100000000000052.0, 2101)), send::kConfirmed);
    EXPECT_EQ(ColumnText(slot(2), spd::kOrderNumber), "1100000000000052");
    EXPECT_EQ(slot(1), before.mid(spd::kLineSlot, spd::kLineSlot));
    {
        const fault::ScopedReset disarm;
        ASSERT_EQ(spread.SendNextSpd(1), send::kSent);
        fault::FailOnCall("file.write", 1);
        EXPECT_EQ(spread.OnHostReply(Ack(host.sequence, 1100000000000053.0, 2101)),
                  send::kConfirmed);
        EXPECT_EQ(spread.UnwrittenLine(), 1);
        host.spreadRefusal = 18051;
        fault::FailOnCall("file.write", 1);
        EXPECT_EQ(spread.SendNextSpd(1), send::kRefused);
        EXPECT_EQ(spread.UnwrittenLine(), 1);
        host.spreadRefusal = 0;
    }
    EXPECT_EQ(slot(1), before.mid(spd::kLineSlot, spd::kLineSlot));
    host.notPosted = true;
    EXPECT_EQ(spread.SendNextSpd(1), send::kRefused);
    EXPECT_EQ(spread.OfflineError(), 10077);
    EXPECT_EQ(slot(1), before.mid(spd::kLineSlot, spd::kLineSlot));
    spread.StopSending();
}

} // namespace
