// The offline exercise entry: a file of requests sent one at a time, each after the response to
// the one before and the host's delay; refused records marked in the file; the host's answers
// written into the record they answer; a rerun that sends nothing twice.

#include "platform/win/DialogItems.h"
#include "platform/win/Timers.h"
#include "posttrade/OfflineExPlDlg.h"
#include "shell/WindowKinds.h"
#include "tests/posttrade/ExPlFixture.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

using namespace OfflineExPlFile;

// The defaults make a record the dialog accepts and sends, so a test changes a field or two and
// knows that the change caused what follows. Quantities 50 and 75 are accepted in these tests,
// while 30 is refused.
struct OfflineLine {
    const char* instrument = "OPTCUR";
    const char* symbol = "USDINR";
    const char* expiry = "28JAN2026";
    // Goes onto the wire as a whole number scaled by ten million: 2.0014 becomes 20014000.
    const char* strike = "2.0014";
    const char* optionType = "CE";
    char market = 'N';
    const char* account = "ACC1";
    const char* quantity = "50";
    char proCli = 'C';
    char exercise = 'Y';
    const char* member = "TM001";
    const char* participant = "TM001";
    // Number and result are blank in a record the host has not answered. The dialog fills them in
    // the file itself, and what they hold decides whether a later run sends the record.
    const char* number = "";
    const char* result = "";
    // False leaves blanks where the separators belong, and the record is then refused with ERR
    // #548.
    bool commas = true;
};

// One record as the file holds it: the line and CR LF.
QByteArray OfflineRecord(const OfflineLine& l) {
    QByteArray line(kLineLength, ' ');
    const auto put = [&](int at, int width, QByteArrayView text) {
        // Pads a short text with blanks and cuts a long one, so exactly width bytes take the place
        // of width bytes. A replacement of another length would shift the fields behind it off
        // their offsets.
        line.replace(at, width, text.toByteArray().leftJustified(width, ' ', true));
    };
    put(0, 13, "REF");
    put(kInstrumentAt, kInstrumentWidth, l.instrument);
    put(kSymbolAt, kSymbolWidth, l.symbol);
    put(kExpiryAt, kExpiryWidth, l.expiry);
    put(kStrikeAt, kStrikeWidth, l.strike);
    put(kOptionTypeAt, kOptionTypeWidth, l.optionType);
    line[kMarketTypeAt] = l.market;
    put(kAccountAt, kAccountWidth, l.account);
    put(kQuantityAt, kQuantityWidth, l.quantity);
    line[kProCliAt] = l.proCli;
    line[kExerciseAt] = l.exercise;
    put(kMemberAt, kMemberWidth, l.member);
    put(kParticipantAt, kParticipantWidth, l.participant);
    put(kNumberAt, kNumberWidth, l.number);
    put(kResultAt, kResultWidth, l.result);
    // The separators go in after the fields, so no field's padding can end up in a separator's
    // place.
    if (l.commas)
        for (const int comma : kCommas)
            line[comma] = ',';
    return line + "\r\n";
}

// Plays the host for one dialog. What the dialog posts lands in posted; Answer and DelayAnswer
// hand replies to OnHostReply, and FireDelay stands for the passing of time. A run goes Send,
// DelayAnswer, then for each record an Answer with code 4002 and FireDelay, which brings the next
// request or ends the run. Code 4001 says the number and moves nothing on.
class OfflineExPlTest : public ExPlFixture {
protected:
    void SetUp() override {
        ExPlFixture::SetUp();
        path = root() + QStringLiteral("/requests.txt");
        dlg.reset(new win::Final<COfflineExPlDlg>());
        // The window handle has to exist before a test asks for the timer, which FireDelay looks
        // up by GetSafeHwnd.
        dlg->CreateHandle();
        dlg->OnInitDialog();
        dlg->SetPost([this](const void* data, int length) {
            // Copies the bytes, so the tests do not depend on how long the dialog keeps its
            // buffer.
            posted.append(QByteArray(static_cast<const char*>(data), length));
            return 1;
        });
    }
    void TearDown() override {
        // The dialog goes first, before ExPlFixture takes down what it set up.
        dlg.reset();
        ExPlFixture::TearDown();
    }

    void WriteFile(const std::vector<QByteArray>& records) {
        QFile f(path);
        // Opening with WriteOnly alone empties an existing file, so a second call in one test
        // replaces the records. A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QByteArray& r : records)
            f.write(r);
    }
    std::vector<QByteArray> FileRecords() const {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        std::vector<QByteArray> records;
        // Cuts at fixed steps, not at line ends. After a line one byte short, the first piece
        // takes in the first byte of the next record; a last line without CR LF gives a shorter
        // last piece.
        for (int at = 0; at < all.size(); at += kRecordBytes)
            records.push_back(all.mid(at, kRecordBytes));
        return records;
    }
    // Keeps the padding, so a comparison over a whole field has to spell out the trailing blanks.
    static QByteArray Field(const QByteArray& record, int at, int width) {
        return record.mid(at, width);
    }
    // The same OnSend call means stop while a run is going, so this starts a run only when none
    // is.
    void Send() {
        dlg->findChild<QLineEdit*>(win::DialogItemName(COfflineExPlDlg::kIdFileName))
            ->setText(path);
        dlg->OnSend();
    }
    // The exercise requests (4000) posted so far.
    QList<QByteArray> Requests() const {
        // Keeps the order of posting and leaves out the delay request 9020, so index i is the i-th
        // request since posted was last cleared. The code is compared as it was read, without
        // FromWire, unlike the fields of the body.
        QList<QByteArray> requests;
        for (const QByteArray& m : posted)
            if (ReadAt<int16_t>(m.data(), offsetof(MessageHeader, transCode)) == 4000)
                requests.append(m);
        return requests;
    }
    // The host's answer to a request: the request itself with the code, number and error.
    void Answer(const QByteArray& request, int16_t code, double number, int16_t error = 0,
                int16_t reason = 0) {
        // The request's other fields come back as they were sent, which lets the dialog tell the
        // record that is answered. The header's fields are set plain; number and reason go through
        // ToWire.
        ExPlRequest m = ReadAt<ExPlRequest>(request.data());
        m.header.transCode = code;
        m.header.errorCode = error;
        m.explNumber = ToWire(number);
        m.reason = ToWire(reason);
        dlg->OnHostReply(Bytes(m));
    }
    // The delay's one-shot timer, fired.
    bool FireDelay(int delayMs) {
        // Fails unless a timer with exactly this period is set, so FireDelay(2000) checks both
        // that the wait was started and that a delay of 2 seconds became 2000 ms. OnTimer is then
        // called directly and no real time passes.
        if (win::GetTimerPeriod(dlg->GetSafeHwnd(), COfflineExPlDlg::kTimerId) !=
            win::UINT(delayMs))
            return false;
        dlg->OnTimer();
        return true;
    }
    // Builds the 48-byte reply 9021 by hand. The seconds are its last two bytes, at offset 46 and
    // in wire order; what lies between them and the header stays zero.
    void DelayAnswer(int16_t seconds) {
        QByteArray m(48, '\0');
        MessageHeader header{};
        header.transCode = 9021;
        header.length = 48;
        std::memcpy(m.data(), &header, sizeof header);
        const int16_t wire = ToWire(seconds);
        std::memcpy(m.data() + 46, &wire, 2);
        dlg->OnHostReply(m);
    }

    QString path;
    QList<QByteArray> posted;
    // Declared last and so destroyed first: the post callback writes into posted, which has to
    // outlive the dialog.
    std::unique_ptr<COfflineExPlDlg> dlg;
};

} // namespace

TEST_F(OfflineExPlTest, ThreeRecordsGoOneAtATimeEachAfterTheResponseAndTheDelay) {
    // The dialog has entered itself among the windows of its kind, at the first index.
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndOfflineExPl, dlg.get()), 0);
    OfflineLine second;
    second.quantity = "75";
    OfflineLine third;
    // A Pro record without an account: the request has to carry the member's id in the account
    // field instead, as checked below.
    third.proCli = 'P';
    third.account = "";
    third.exercise = 'N';
    WriteFile({OfflineRecord({}), OfflineRecord(second), OfflineRecord(third)});
    Send();
    // The delay asked for first, the first record sent at once without waiting for it.
    ASSERT_GE(posted.size(), 2);
    EXPECT_EQ(ReadAt<int16_t>(posted[0].data(), 10), 9020);
    // The delay request is 48 bytes long; the 8 bytes after the first 40 are a one followed by
    // zeros.
    EXPECT_EQ(posted[0].mid(40).toHex(), "0100000000000000");
    EXPECT_EQ(dlg->StatusText(), "Waiting for Order Requested. ");
    DelayAnswer(2);
    // The delay's arrival sends nothing by itself: the second record still waits for the first
    // one's response.
    ASSERT_EQ(Requests().size(), 1);

    // One turn for each record: 4001 brings number 7001 + i and leaves the run waiting, 4002
    // starts the 2000 ms wait, and the timer posts the next request. In the third turn the timer
    // finds no record left and ends the run.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Requests().size(), i + 1);
        const QByteArray request = Requests().back();
        Answer(request, 4001, 7001 + i);
        EXPECT_EQ(dlg->StatusText(), "Order Requested received. ");
        EXPECT_EQ(Requests().size(), i + 1) << "nothing goes before the response and the delay";
        Answer(request, 4002, 7001 + i);
        ASSERT_TRUE(FireDelay(2000)) << i;
    }
    EXPECT_EQ(Requests().size(), 3);
    const ExPlRequest third4000 = ReadAt<ExPlRequest>(Requests()[2].data());
    EXPECT_EQ(FromWire(third4000.token), kUsdOption);
    EXPECT_EQ(FromWire(third4000.strike), 20014000);
    EXPECT_EQ(FromWire(third4000.proClient), kExPlPro);
    EXPECT_EQ(QByteArrayView(third4000.account, 5), "TM001");
    // An 'N' in the file is choice 2 on the wire, while the kind stays that of an exercise
    // request.
    EXPECT_EQ(FromWire(third4000.exerciseChoice), 2);
    EXPECT_EQ(FromWire(third4000.explKind), kExPlExercise);
    EXPECT_EQ(dlg->StatusText(), "Offline ExPl Processing Completed.");
    EXPECT_FALSE(dlg->IsRunning());
    dlg->show();
    QApplication::processEvents();
    SaveGrab(dlg->grab().toImage(), "expl-offline.png");
    const auto records = FileRecords();
    ASSERT_EQ(records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The number field is 16 wide: the letter E, four digits and 11 blanks.
        EXPECT_EQ(Field(records[std::size_t(i)], kNumberAt, kNumberWidth),
                  "E" + QByteArray::number(7001 + i) + QByteArray(11, ' '));
        EXPECT_EQ(Field(records[std::size_t(i)], kResultAt, kResultWidth), QByteArray(12, ' '));
    }
}

TEST_F(OfflineExPlTest, RecordsThatBreakARuleAreMarkedOneAfterAnotherAndNothingIsSent) {
    // Starts from the accepted default, so a case differs from it by what its change sets and by
    // nothing else.
    const auto with = [](auto change) {
        OfflineLine l;
        change(l);
        return l;
    };
    struct Case {
        OfflineLine line;
        QByteArray result;
    };
    // Sixteen records go in one file, so a refusal has to lead straight on to the next record. The
    // second case comes in already marked: its ERR #1616 gives way to ERR #9561. An account is
    // refused with ERR #18305 both when a client record lacks it and when a Pro record has one.
    const Case cases[] = {
        {with([](OfflineLine& l) { l.commas = false; }), "ERR #548"},
        {with([](OfflineLine& l) { l.result = "ERR #1616"; }), "ERR #9561"},
        {with([](OfflineLine& l) { l.quantity = "0"; }), "ERR #1616"},
        {with([](OfflineLine& l) { l.quantity = "5A"; }), "ERR #1616"},
        {with([](OfflineLine& l) { l.account = "AC-1"; }), "ERR #18305"},
        {with([](OfflineLine& l) {
             // Strike and option type are emptied too, so the line is consistent as a future. It
             // gets the same result as a strike that no contract has.
             l.instrument = "FUTCUR";
             l.strike = "";
             l.optionType = "";
         }),
         "ERR #1651"},
        {with([](OfflineLine& l) { l.strike = "9.9999"; }), "ERR #1651"},
        {with([](OfflineLine& l) { l.quantity = "30"; }), "ERR #529"},
        {with([](OfflineLine& l) { l.market = 'Z'; }), "ERR #9540"},
        {with([](OfflineLine& l) { l.proCli = 'X'; }), "ERR #9541"},
        {with([](OfflineLine& l) { l.account = ""; }), "ERR #18305"},
        {with([](OfflineLine& l) { l.proCli = 'P'; }), "ERR #18305"},
        {with([](OfflineLine& l) { l.exercise = 'Q'; }), "ERR #9542"},
        {with([](OfflineLine& l) { l.participant = "NOBODY"; }), "ERR #542"},
        {with([](OfflineLine& l) {
             // The account is emptied so that the rule on Pro accounts does not refuse the record
             // first. What remains to refuse is a participant other than the member.
             l.proCli = 'P';
             l.account = "";
             l.participant = "PART01";
         }),
         "ERR #542"},
        {with([](OfflineLine& l) { l.member = "TM002"; }), "ERR #9543"},
    };
    std::vector<QByteArray> records;
    for (const Case& c : cases)
        records.push_back(OfflineRecord(c.line));
    WriteFile(records);
    Send();
    // Refused records need neither an answer nor the delay: the one Send call has gone through the
    // whole file.
    EXPECT_TRUE(Requests().isEmpty());
    EXPECT_EQ(dlg->StatusText(), "Offline ExPl Processing Completed.");
    const auto written = FileRecords();
    ASSERT_EQ(written.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QByteArray expected = cases[i].result;
        // ERR #548 has 8 characters and gets 4 blanks to fill the 12 columns; ERR #18305 gets 2.
        expected.append(QByteArray(kResultWidth - expected.size(), ' '));
        EXPECT_EQ(Field(written[i], kResultAt, kResultWidth), expected) << "record " << i + 1;
        // Everything else of the record as it was.
        QByteArray rest = written[i];
        // The result is blanked on both sides before comparing, since the second case carried a
        // mark before the run as well.
        rest.replace(kResultAt, kResultWidth, QByteArray(kResultWidth, ' '));
        QByteArray before = records[i];
        before.replace(kResultAt, kResultWidth, QByteArray(kResultWidth, ' '));
        EXPECT_EQ(rest, before) << "record " << i + 1;
    }
}

TEST_F(OfflineExPlTest, ARefusedResponseMarksItsRecordWithTheResultOfItsCode) {
    struct Refusal {
        int16_t error, reason;
        int result;
    };
    // For 16000 and 16500 the reason decides together with the code: 16500 gives 9549 with reasons
    // 2 and 30, but 0 with reason 3.
    const Refusal table[] = {
        {16000, 2, 9551}, {16000, 1, 0},     {16041, 0, 9553}, {16329, 0, 9554},
        {16500, 2, 9549}, {16500, 30, 9549}, {16500, 3, 0},    {16513, 0, 9564},
        {16518, 0, 9555}, {16521, 0, 9556},  {16522, 0, 9557}, {16523, 0, 9558},
        {16532, 0, 9562}, {16554, 0, 9559},  {16555, 0, 9559}, {16999, 0, 9560}};
    for (const Refusal& r : table)
        EXPECT_EQ(ResultOfRefusal(r.error, r.reason), r.result) << r.error << "/" << r.reason;

    OfflineLine second;
    // Another quantity makes the two requests differ, so a replay of the first answer cannot pass
    // for an answer to the second.
    second.quantity = "75";
    WriteFile({OfflineRecord({}), OfflineRecord(second)});
    Send();
    DelayAnswer(1);
    ASSERT_EQ(Requests().size(), 1);
    Answer(Requests()[0], 4002, 0, 16500, 30);
    // A refusal is a response too: it starts the delay, and the run goes on to the second record.
    ASSERT_TRUE(FireDelay(1000));
    ASSERT_EQ(Requests().size(), 2);
    // Only the answer to the record sent last moves the run on: the first one's, replayed,
    // neither marks the second record nor starts another wait.
    Answer(Requests()[0], 4002, 0, 16500, 30);
    // Period 0 means that no timer is set; had the replay been accepted, the 1000 ms wait would
    // show here.
    EXPECT_EQ(win::GetTimerPeriod(dlg->GetSafeHwnd(), COfflineExPlDlg::kTimerId), 0u);
    Answer(Requests()[1], 4002, 7002);
    ASSERT_TRUE(FireDelay(1000));
    const auto records = FileRecords();
    EXPECT_EQ(Field(records[0], kResultAt, kResultWidth), QByteArray("ERR #9549   "));
    EXPECT_EQ(Field(records[1], kResultAt, kResultWidth), QByteArray(12, ' '));
}

TEST_F(OfflineExPlTest, ALateNumberIsWrittenIntoTheRecordItAnswersNotTheOneSentAfterIt) {
    OfflineLine second;
    second.quantity = "75";
    WriteFile({OfflineRecord({}), OfflineRecord(second)});
    Send();
    DelayAnswer(1);
    ASSERT_EQ(Requests().size(), 1);
    const QByteArray first = Requests()[0];
    // The host confirms the first record before it says the number it gave it.
    Answer(first, 4002, 7001);
    ASSERT_TRUE(FireDelay(1000));
    ASSERT_EQ(Requests().size(), 2);
    // The second record is the one in flight now. Writing the number into the record sent last
    // would put E7001 there.
    Answer(first, 4001, 7001);
    auto records = FileRecords();
    EXPECT_EQ(Field(records[0], kNumberAt, 5), "E7001");
    EXPECT_EQ(Field(records[1], kNumberAt, kNumberWidth), QByteArray(16, ' '));
    // The second's own number goes into the second; an answer to nothing sent changes nothing.
    Answer(Requests()[1], 4001, 7002);
    // The first request with quantity 100, which neither record has (they hold 50 and 75), so it
    // matches nothing sent. The value is patched into the raw bytes and therefore has to be in
    // wire order.
    QByteArray unknown = first;
    const int32_t quantity = ToWire(int32_t(100));
    std::memcpy(unknown.data() + offsetof(ExPlRequest, quantity), &quantity, sizeof quantity);
    Answer(unknown, 4001, 9999);
    records = FileRecords();
    EXPECT_EQ(Field(records[0], kNumberAt, 5), "E7001");
    EXPECT_EQ(Field(records[1], kNumberAt, 5), "E7002");
}

TEST_F(OfflineExPlTest, ARerunSkipsTheRecordsTheHostNumberedAndSendsTheRest) {
    // The two records are equal, so the rerun can tell them apart only by the number the host
    // gave, not by their content.
    WriteFile({OfflineRecord({}), OfflineRecord({})});
    Send();
    DelayAnswer(1);
    ASSERT_EQ(Requests().size(), 1);
    Answer(Requests()[0], 4001, 7001);
    Answer(Requests()[0], 4002, 7001);
    ASSERT_TRUE(FireDelay(1000));
    // Stopped before the second record's answer came.
    dlg->OnSend();
    EXPECT_EQ(dlg->StatusText(), "Stopped Placing Requests.");
    Answer(Requests()[1], 4002, 0, 16041);
    ASSERT_TRUE(FireDelay(1000));
    EXPECT_EQ(dlg->StatusText(), "Stopped Off Line ExPl Entry.");
    EXPECT_FALSE(dlg->IsRunning());
    ASSERT_EQ(Requests().size(), 2);

    // The refused one's mark is taken off; the confirmed one keeps its number.
    auto records = FileRecords();
    // A record that still carries a mark would not be sent again but marked ERR #9561.
    records[1].replace(kResultAt, kResultWidth, QByteArray(12, ' '));
    WriteFile(records);
    // From here on Requests() counts the rerun alone.
    posted.clear();
    Send();
    ASSERT_EQ(Requests().size(), 1);
    EXPECT_EQ(dlg->SentBefore(), 1);
    Answer(Requests()[0], 4002, 7002);
    // The rerun was given no delay answer, and its wait is 1000 ms all the same.
    ASSERT_TRUE(FireDelay(1000));
    EXPECT_EQ(Requests().size(), 1);
    EXPECT_EQ(dlg->StatusText(),
              "Offline ExPl Processing Completed. 1 sent before, not sent again.");
}

TEST_F(OfflineExPlTest, ADamagedFileAnUnnamedFileAndAnInquiryUserStartNoRun) {
    // A short line: the file is refused before the host is asked anything, the delay among it,
    // and nothing is written.
    QByteArray shortLine = OfflineRecord({});
    // Makes the line one character short, so its CR LF comes one place early.
    shortLine.remove(10, 1);
    WriteFile({shortLine, OfflineRecord({})});
    Send();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(dlg->StatusText(), "Record 1 does not end at character 164: the file is damaged.");
    // The piece read back is the short line and one byte of the next record, so the comparison
    // stops one byte before a full record.
    EXPECT_EQ(FileRecords()[0].left(kRecordBytes - 1), shortLine.left(kRecordBytes - 1));

    dlg->findChild<QLineEdit*>(win::DialogItemName(COfflineExPlDlg::kIdFileName))->clear();
    dlg->OnSend();
    EXPECT_EQ(dlg->StatusText(), " File Name Should Be Entered.");
    // A name that opens nothing asks the host for nothing, not even the delay.
    posted.clear();
    dlg->findChild<QLineEdit*>(win::DialogItemName(COfflineExPlDlg::kIdFileName))
        ->setText(root() + QStringLiteral("/missing.txt"));
    dlg->OnSend();
    EXPECT_EQ(dlg->StatusText(), " Could not open the given file name.");
    EXPECT_TRUE(posted.isEmpty());

    // The user type is set before a second dialog opens, because the refusal is tested as the
    // state in which a dialog comes up.
    gApp.m_Sessions[kMarketCD].m_nUserType = 3;
    win::Final<COfflineExPlDlg> inquiry;
    inquiry.CreateHandle();
    inquiry.OnInitDialog();
    EXPECT_FALSE(inquiry.findChild<QPushButton*>(win::DialogItemName(COfflineExPlDlg::kIdSend))
                     ->isEnabled());
    EXPECT_EQ(inquiry.StatusText(), "Inquiry User Ineligible For This Utility.");
}

// The file named as the program names its files, on drive D, is the one the run reads.
TEST_F(OfflineExPlTest, AFileTypedWithItsDriveIsRead) {
    // A folder D below drivesRoot() stands for the drive. The file on disk is Requests.txt and the
    // typed name requests.txt, so the lookup has to ignore case as well as map the drive.
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/D")));
    path = drivesRoot() + QStringLiteral("/D/Requests.txt");
    WriteFile({OfflineRecord({})});
    dlg->findChild<QLineEdit*>(win::DialogItemName(COfflineExPlDlg::kIdFileName))
        ->setText(QStringLiteral("D:\\requests.txt"));
    dlg->OnSend();
    EXPECT_EQ(dlg->StatusText(), "Waiting for Order Requested. ");
    EXPECT_EQ(Requests().size(), 1);
}

TEST_F(OfflineExPlTest, ANumberThatComesAfterTheRunEndedIsInTheFile) {
    // The host confirms the last record, or the record sent when the dealer pressed STOP, and
    // says the number it gave it only after the run ended.
    for (const bool stop : {false, true}) {
        // Writing the file anew takes out the numbers of the previous pass; with them left in,
        // neither record would be sent.
        WriteFile({OfflineRecord({}), OfflineRecord({})});
        posted.clear();
        Send();
        DelayAnswer(1);
        ASSERT_EQ(Requests().size(), 1);
        Answer(Requests()[0], 4001, 7001);
        Answer(Requests()[0], 4002, 7001);
        ASSERT_TRUE(FireDelay(1000));
        ASSERT_EQ(Requests().size(), 2);
        // Pressed while the second request is out, so the run ends after that answer. In the other
        // pass it ends because the file has no more records.
        if (stop) dlg->OnSend();
        Answer(Requests()[1], 4002, 7002);
        ASSERT_TRUE(FireDelay(1000));
        ASSERT_FALSE(dlg->IsRunning()) << stop;
        // The late number may still change the file, but not the message the run ended with.
        const QString ended = dlg->StatusText();
        Answer(Requests()[1], 4001, 7002);
        EXPECT_EQ(dlg->StatusText(), ended) << stop;
        const auto records = FileRecords();
        EXPECT_EQ(Field(records[0], kNumberAt, kNumberWidth), "E7001" + QByteArray(11, ' '));
        EXPECT_EQ(Field(records[1], kNumberAt, kNumberWidth), "E7002" + QByteArray(11, ' '))
            << stop;

        // A run over the file sends neither again.
        posted.clear();
        Send();
        EXPECT_TRUE(Requests().isEmpty()) << stop;
        EXPECT_EQ(dlg->SentBefore(), 2) << stop;
    }
}

TEST_F(OfflineExPlTest, TwoEqualRecordsEachKeepTheirOwnNumber) {
    // Equal records make equal requests, so content cannot tell their answers apart; the number
    // has to. The confirmation ties 7002 to the second record, so 7002 stays there when it comes
    // again after the third was sent. 7003 is new at that point and goes to the third, the one
    // waiting.
    WriteFile({OfflineRecord({}), OfflineRecord({}), OfflineRecord({})});
    Send();
    DelayAnswer(1);
    // The first is refused: it gets no number.
    Answer(Requests()[0], 4002, 0, 16041);
    ASSERT_TRUE(FireDelay(1000));
    // The second's own number comes only after the third was sent; its confirmation carries it.
    ASSERT_EQ(Requests().size(), 2);
    Answer(Requests()[1], 4002, 7002);
    ASSERT_TRUE(FireDelay(1000));
    ASSERT_EQ(Requests().size(), 3);
    Answer(Requests()[2], 4001, 7003);
    Answer(Requests()[1], 4001, 7002); // late
    Answer(Requests()[2], 4002, 7003);
    ASSERT_TRUE(FireDelay(1000));
    const auto records = FileRecords();
    EXPECT_EQ(Field(records[0], kNumberAt, kNumberWidth), QByteArray(16, ' '));
    EXPECT_EQ(Field(records[0], kResultAt, kResultWidth), QByteArray("ERR #9553   "));
    EXPECT_EQ(Field(records[1], kNumberAt, 5), "E7002");
    EXPECT_EQ(Field(records[2], kNumberAt, 5), "E7003");
}

TEST_F(OfflineExPlTest, TheLastLineWithoutItsLineEndIsARecord) {
    OfflineLine second;
    second.quantity = "75";
    QByteArray last = OfflineRecord(second);
    last.chop(2);
    struct Case {
        const char* what;
        QByteArray tail;
        int sent;
        QString status;
    };
    // Two tails are whole records in another shape and two are damaged. In the last, 162
    // characters and CR LF make 164 bytes, the length at which the message expects a line to end,
    // so a check of the length alone would let it pass.
    const Case cases[] = {
        {"without CR LF", last, 2, QStringLiteral("Offline ExPl Processing Completed.")},
        {"an empty line after the last", OfflineRecord(second) + "\r\n", 2,
         QStringLiteral("Offline ExPl Processing Completed.")},
        {"cut short", last.left(100), 0,
         QStringLiteral("Record 2 does not end at character 164: the file is damaged.")},
        {"ending early in CR LF", last.left(162) + "\r\n", 0,
         QStringLiteral("Record 2 does not end at character 164: the file is damaged.")},
    };
    for (const Case& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OfflineRecord({}) + c.tail);
        f.close();
        posted.clear();
        Send();
        // Given in the refused cases as well, where it must not start anything.
        DelayAnswer(1);
        for (int i = 0; i < c.sent; ++i) {
            ASSERT_EQ(Requests().size(), i + 1) << c.what;
            // No 4001 comes in this test: the number in the confirmation is enough to be written
            // into the record.
            Answer(Requests()[i], 4002, 7001 + i);
            ASSERT_TRUE(FireDelay(1000)) << c.what;
        }
        EXPECT_EQ(Requests().size(), c.sent) << c.what;
        EXPECT_EQ(dlg->StatusText(), c.status) << c.what;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        if (c.sent == 2) {
            // The number written into the last line; the file keeps its shape.
            EXPECT_EQ(all.size(), kRecordBytes + c.tail.size()) << c.what;
            EXPECT_EQ(all.mid(kRecordBytes + kNumberAt, 5), "E7002") << c.what;
        } else {
            // Refused as a whole: the second line is damaged, and neither is the first record sent
            // nor the tail changed.
            EXPECT_EQ(all.mid(kRecordBytes), c.tail) << c.what;
        }
    }
}

// A file saved by an editor as UTF-8 may begin with a byte order mark: the records start after
// it, and each number goes into its own record.
TEST_F(OfflineExPlTest, AByteOrderMarkBeforeTheFirstRecordIsNoPartOfIt) {
    const QByteArray records = OfflineRecord({}) + OfflineRecord({});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF" + records);
    f.close();
    Send();
    DelayAnswer(1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Requests().size(), i + 1);
        Answer(Requests()[i], 4002, 7001 + i);
        ASSERT_TRUE(FireDelay(1000)) << i;
    }
    EXPECT_EQ(dlg->StatusText(), "Offline ExPl Processing Completed.");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // The three bytes of the mark and the two records: nothing was added or lost by writing the
    // numbers.
    ASSERT_EQ(all.size(), 3 + records.size());
    EXPECT_TRUE(all.startsWith("\xEF\xBB\xBF"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(all.mid(3 + i * kRecordBytes + kNumberAt, 5), "E700" + QByteArray::number(i + 1));
}

TEST_F(OfflineExPlTest, ALateNumberOfAnEarlierRunIsNotTakenForTheNextRun) {
    WriteFile({OfflineRecord({})});
    Send();
    DelayAnswer(1);
    Answer(Requests()[0], 4002, 7001);
    ASSERT_TRUE(FireDelay(1000));
    ASSERT_FALSE(dlg->IsRunning());
    // The same request again in a new file: the first run's number, said late, is not its own.
    const QByteArray first = Requests()[0];
    WriteFile({OfflineRecord({})});
    posted.clear();
    Send();
    ASSERT_EQ(Requests().size(), 1);
    Answer(first, 4001, 7001);
    EXPECT_EQ(Field(FileRecords()[0], kNumberAt, kNumberWidth), QByteArray(16, ' '));
    Answer(Requests()[0], 4001, 7002);
    EXPECT_EQ(Field(FileRecords()[0], kNumberAt, 5), "E7002");
}
