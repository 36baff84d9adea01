// The Active Security List: its request, the replies split over several messages, the traded
// value's rounding, futures without strike and option type, refusals, the print lines, and
// closing.

#include "quotes/ActiveSec.h"
#include "controls/PropertySheet.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "shell/CommandDialogs.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtEndian>

#include <bit>
#include <functional>

namespace {

using namespace inqtest;

// Tokens of the two stored contracts, by which the entries of a reply name them.
constexpr int32_t kActiveSecFuture = 1001, kActiveSecOption = 1003;

// One entry of a reply, its fields in the order they have on the wire. Prices are in units of
// 0.0000001, so 745000000 is 74.5; the traded value is in hundredths, so 12345.6 shows as 123.46.
struct ActiveSecEntry {
    int32_t token;
    double value;
    int32_t quantity, trades, open, high, low, openInterest;
};

// A 1071 as the link hands it on: header in local order, body as sent.
QByteArray ActiveSecReplyBytes(const std::vector<ActiveSecEntry>& entries, int16_t count = -1,
                               int16_t error = 0, const char* text = nullptr) {
    // The layout is a 40-byte header, a 2-byte count and 36 bytes for each entry. An error reply
    // has another layout, with its text at byte 54 in a field of 128, and the entries are left
    // out. The size must be settled before the header is filled in, as the header carries it.
    QByteArray m(42 + int(entries.size()) * 36, '\0');
    if (text) m = QByteArray(54 + 128, '\0');
    MessageHeader h{};
    h.transCode = 1071;
    h.errorCode = error;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    if (text) {
        std::memcpy(m.data() + 54, text, std::strlen(text));
        return m;
    }
    // A negative count stands for the true number of entries; a given one may claim more than the
    // message holds.
    qToBigEndian<int16_t>(count < 0 ? int16_t(entries.size()) : count, m.data() + 40);
    for (size_t i = 0; i < entries.size(); ++i) {
        char* e = m.data() + 42 + i * 36;
        const ActiveSecEntry& x = entries[i];
        qToBigEndian(x.token, e);
        // The double travels as its 64 bits in big-endian order, so its bit pattern is swapped as
        // an integer.
        qToBigEndian(std::bit_cast<uint64_t>(x.value), e + 4);
        for (const auto& [at, v] : {std::pair{12, x.quantity},
                                    {16, x.trades},
                                    {20, x.open},
                                    {24, x.high},
                                    {28, x.low},
                                    {32, x.openInterest}})
            qToBigEndian(v, e + at);
    }
    return m;
}

class ActiveSecTest : public InquiryFixture {
protected:
    HandlerContracts contracts;
    std::unique_ptr<RequestRecorder> host;
    // Becomes null by itself when the sheet is deleted, which lets a test see that a closed sheet
    // is gone and keeps TearDown from deleting it twice.
    QPointer<QDialog> sheet;

    void SetUp() override {
        InquiryFixture::SetUp();
        // Contracts and their decimals are stored before any reply comes, because a row takes its
        // instrument, symbol, expiry, strike and option type from the contract behind the token.
        // Instrument 1001 and the future's token 1001 are separate numbers.
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        Store(Contract(kActiveSecFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29)));
        Store(Contract(kActiveSecOption, "OPTCUR", "USDINR", Expiry(2031, 1, 29), 745000000, "CE"));
        contracts.AddContractDecimals(kActiveSecFuture, "USDINR", 4);
        contracts.AddContractDecimals(kActiveSecOption, "USDINR", 4);
        // The recorder has to be in place before the sheet is made, since opening the sheet
        // already sends a request. Deliver at the end lets that request arrive, so a test starts
        // with one recorded and still pending.
        host = std::make_unique<RequestRecorder>();
        InstallActiveSecurityList();
        sheet = CommandDialogs::Make(CommandDialogs::Dialog::ActiveSecurityList, nullptr, {}, 0);
        ASSERT_TRUE(sheet);
        Deliver();
    }
    void TearDown() override {
        // The sheet goes first, while the recorder and the rest of the fixture still stand.
        // Setting an empty maker takes back what InstallActiveSecurityList set up, so that later
        // tests do not find it.
        delete sheet.data();
        CommandDialogs::SetMaker(CommandDialogs::Dialog::ActiveSecurityList, {});
        host.reset();
        InquiryFixture::TearDown();
    }
    // Gives null once the sheet is gone, and Page goes through it, so both are for use while the
    // sheet is open.
    CActiveSec* Sheet() const { return dynamic_cast<CActiveSec*>(sheet.data()); }
    CFOActiveSec* Page() const { return Sheet()->Page(); }
    // Hands a reply to the sheet the way the link does, as a posted host message with the market
    // beside it, and then has it handled before returning.
    void Deliver1071(const QByteArray& m, int market = kMarketCD) {
        gHandler.PostDataMessage(Sheet(), Msg::HostMessage, uint16_t(market), m.constData(),
                                 int(m.size()));
        Deliver();
    }
    // The row must exist: topLevelItem gives null for one that does not, so tests check the number
    // of rows before they read cells.
    QString Cell(int row, int column) const {
        return Page()->List()->topLevelItem(row)->text(column);
    }
    bool ButtonEnabled(int id) const { return Sheet()->Button(id)->isEnabled(); }
};

} // namespace

TEST_F(ActiveSecTest, TheRequestIsTheHeaderAloneAndGoesOutAsTheSheetOpens) {
    const QByteArray request = ActiveSecReply::Request();
    QByteArray expected(40, '\0');
    MessageHeader h{};
    h.twoChars[0] = 'A';
    h.twoChars[1] = ' ';
    h.transCode = 1070;
    h.length = 40;
    std::memcpy(expected.data(), &h, sizeof h);
    EXPECT_EQ(request, expected);
    // SetUp alone has caused this one request; the test has not asked for anything yet.
    ASSERT_EQ(host->requests.size(), 1u);
    EXPECT_EQ(host->requests[0], expected);
    EXPECT_EQ(Page()->StatusText(), QLatin1String(CFOActiveSec::kSending));
    for (const int id :
         {CPropertySheet::kIdOk, CPropertySheet::kIdCancel, CPropertySheet::kIdApply})
        EXPECT_FALSE(ButtonEnabled(id)) << id;
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndActiveSecurityList, Sheet()), 0);
    // Refresh while the request is pending sends nothing.
    Sheet()->OnRefresh();
    // Whatever Refresh might have posted is handled here, so the unchanged count really means that
    // nothing was sent.
    Deliver();
    EXPECT_EQ(host->requests.size(), 1u);
}

// A request the host does not answer ends at the time limit: the sheet's buttons work again
// and Refresh asks anew.
TEST_F(ActiveSecTest, ARequestTheHostDoesNotAnswerEndsAtTheTimeLimit) {
    ASSERT_TRUE(Page()->IsPending());
    // The timer message is sent by hand, so the test does not have to wait out the time limit.
    win::SendMessage(Sheet()->GetSafeHwnd(), win::WM_TIMER, CFOActiveSec::kHostWaitTimer, 0);
    EXPECT_FALSE(Page()->IsPending());
    EXPECT_EQ(Page()->StatusText(), QLatin1String(CAwaitedReply::kNoReplyText));
    EXPECT_TRUE(ButtonEnabled(CPropertySheet::kIdOk));
    Sheet()->OnRefresh();
    Deliver();
    EXPECT_EQ(host->requests.size(), 2u);
}

TEST_F(ActiveSecTest, ARepliesSplitOverThreeMessagesMakeOneListAndTheNextRequestReplacesIt) {
    Deliver1071(ActiveSecReplyBytes(
        {{kActiveSecFuture, 12345.6, 10, 2, 745000000, 746000000, 744000000, 50}}));
    Deliver1071(
        ActiveSecReplyBytes({{kActiveSecOption, 12345.4, 3, 1, 1250000, 1250000, 1250000, 7},
                             {9999, 1.0, 1, 1, 1, 1, 1, 1}})); // 9999: no such contract
    Deliver1071(ActiveSecReplyBytes({}));
    // Three entries came and two rows stand: the one with the unknown token is passed over without
    // ending the reply or losing the entry before it.
    ASSERT_EQ(Page()->List()->topLevelItemCount(), 2);
    // A future leaves strike and option type empty. The value is 12345.6 / 100 = 123.456, rounded
    // to 123.46 and filled up to 15 places; quantity, trades and open interest are filled up to 9.
    // Prices show the four decimals set for the contract.
    const QStringList future = {"FUTCUR",  "USDINR",          "29JAN2031", "",
                                "",        "         123.46", "       10", "        2",
                                "74.5000", "74.6000",         "74.4000",   "       50"};
    for (int c = 0; c < future.size(); ++c)
        EXPECT_EQ(Cell(0, c), future[c]) << c;
    EXPECT_EQ(Cell(1, 3), QStringLiteral("74.5000"));
    EXPECT_EQ(Cell(1, 4), QStringLiteral("CE"));
    // Here 123.454 rounds down, so the pair of values shows rounding to the nearest hundredth and
    // not a cut or a step up.
    EXPECT_EQ(Cell(1, 5), QStringLiteral("         123.45"));
    EXPECT_TRUE(Page()->StatusText().isEmpty());
    EXPECT_TRUE(ButtonEnabled(CPropertySheet::kIdApply));
    // A replayed message appends; a new request's first message replaces.
    Sheet()->OnRefresh();
    Deliver();
    ASSERT_EQ(host->requests.size(), 2u);
    Deliver1071(ActiveSecReplyBytes({{kActiveSecOption, 0, 0, 0, 0, 0, 0, 0}}));
    // The two rows of the first request are gone and one new row stands, so the old list was
    // dropped when the new answer began.
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 1);
    // A message of the capital market is not this list's.
    Deliver1071(ActiveSecReplyBytes({{kActiveSecFuture, 0, 0, 0, 0, 0, 0, 0}}), kMarketCM);
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 1);
    Sheet()->resize(900, 330);
    Sheet()->show();
    SaveGrab(Sheet()->grab().toImage(), "active-security-list.png");
}

// Every figure reads whole at the sheet's opening size: a traded value of all fifteen places
// in its column, and every column in view.
TEST_F(ActiveSecTest, EveryFigureReadsWholeAtTheOpeningSize) {
    // The largest value that fits 15 places: 99999999999999 hundredths are 999999999999.99. A
    // double holds this whole number exactly, so no digit is lost on the way. The other counts
    // take up their full nine places.
    Deliver1071(ActiveSecReplyBytes({{kActiveSecFuture, 99999999999999.0, 999999999, 999999999,
                                      745000000, 746000000, 744000000, 999999999}}));
    ASSERT_EQ(Cell(0, 5), QStringLiteral("999999999999.99"));
    Sheet()->show();
    // The widths are settled once the shown sheet has handled its events, so they are measured
    // after that.
    QCoreApplication::processEvents();
    QTreeWidget* list = Page()->List();
    const QAbstractItemView* view = list; // where the width a column's texts need is public
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_GE(list->columnWidth(c), view->sizeHintForColumn(c))
            << list->headerItem()->text(c).toStdString();
    // The header's length is the sum of the column widths; if the viewport is at least as wide, no
    // column has to be scrolled into view.
    EXPECT_GE(list->viewport()->width(), list->header()->length());
    SaveGrab(Sheet()->grab().toImage(), "active-security-list-wide.png");
}

TEST_F(ActiveSecTest, AnErrorOrAnOverlongCountEndsTheRequestAndAddsNothing) {
    struct Case {
        QByteArray reply;
        QString status;
    };
    // The blanks after the host's text are trimmed for the status. In the second reply the count
    // says 2 and one entry follows; even that complete entry is not taken, so a reply that
    // contradicts itself leaves no partial list.
    const Case cases[] = {
        {ActiveSecReplyBytes({}, 0, 16001, "Inquiry not allowed now.   "),
         QStringLiteral("Inquiry not allowed now.")},
        {ActiveSecReplyBytes({{kActiveSecFuture, 1, 1, 1, 1, 1, 1, 1}}, 2),
         QStringLiteral("The reply could not be read: it names more entries than it holds.")},
    };
    for (const Case& c : cases) {
        // The first case uses the request that SetUp left pending. It ends with the error, so the
        // second case has to ask again.
        if (!Page()->IsPending()) Sheet()->OnRefresh();
        ASSERT_TRUE(Page()->IsPending());
        Deliver1071(c.reply);
        EXPECT_EQ(Page()->StatusText(), c.status);
        EXPECT_FALSE(Page()->IsPending());
        EXPECT_EQ(Page()->List()->topLevelItemCount(), 0);
        EXPECT_TRUE(ButtonEnabled(CPropertySheet::kIdOk));
    }
}

TEST_F(ActiveSecTest, PrintLinesCarryTheHeadingsOnceAndEveryRowPadded) {
    Deliver1071(ActiveSecReplyBytes(
        {{kActiveSecFuture, 12345.6, 10, 2, 745000000, 746000000, 744000000, 50}}));
    const QStringList lines = Page()->PrintLines();
    // Nine lines of title and headings come before the single row, which is therefore at index 9.
    // The closing words stand at index 1, ahead of the headings.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("ACTIVE SECURITY  REPORT"));
    EXPECT_EQ(lines[1], QStringLiteral("End of REPORT"));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(" Instru    Symbol")));
    EXPECT_EQ(lines[5], QStringLiteral(" ") + QString(34, QLatin1Char(' ')) +
                            QStringLiteral("Price   Typ\t\t\t\t\t\t\tQty        Trades       Price"
                                           "        Price      Price"));
    // Every column as wide as its heading or widest text, three blanks between them; the empty
    // strike and option type columns keep their headings' widths.
    EXPECT_EQ(lines[9], QStringLiteral(" FUTCUR       USDINR   29JAN2031   ") +
                            QString(40, QLatin1Char(' ')) +
                            QStringLiteral("123.46           10               2         74.5000"
                                           "      74.6000     74.4000              50"));
}

// Escape, and Cancel (Alt+C) once the answer is in, close the sheet, which goes; the command then
// opens a new one.
TEST_F(ActiveSecTest, EscapeAndCancelCloseTheSheet) {
    // Each way gets an open sheet whose answer has come and must close it; the loop below does the
    // same checks for both.
    const std::function<void(CActiveSec&)> ways[] = {
        [](CActiveSec& s) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&s, &escape);
        },
        [](CActiveSec& s) {
            QPushButton* cancel = s.Button(CPropertySheet::kIdCancel);
            EXPECT_EQ(cancel->shortcut(), QKeySequence(QStringLiteral("Alt+C")));
            // A click on a disabled button does nothing, and Cancel is disabled while a request is
            // pending, so this works because the loop delivers a reply first.
            cancel->click();
        },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        // The first round has closed the sheet of SetUp, so the second one makes its own through
        // the same command.
        if (!sheet) {
            sheet =
                CommandDialogs::Make(CommandDialogs::Dialog::ActiveSecurityList, nullptr, {}, 0);
            ASSERT_TRUE(sheet);
            Deliver();
        }
        Deliver1071(ActiveSecReplyBytes({}));
        Sheet()->show();
        ways[i](*Sheet());
        // A deferred delete is not carried out by ordinary event processing at this level, so it
        // is asked for by name. After it the pointer must be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(sheet);
        // If a sheet did stay open, it is removed here so that the next round still starts with a
        // new one.
        if (sheet) delete sheet.data();
    }
}
