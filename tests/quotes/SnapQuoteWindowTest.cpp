// The snap quote window: a quote taken locally or asked of the host, the host's answers in the
// grid, the suspended row, the display timer, Escape's two steps and the short descriptors.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "platform/win/Timers.h"
#include "protocol/MessageHeader.h"
#include "quotes/SnapQuote.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/shell/SimulatorLink.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QtEndian>

namespace {

using namespace inqtest;
using SnapQuoteWindowW = CSnapQuote;

// The tests type criteria into the window, submit them and read the quote from row 0 of its grid.
// Submit first looks for a stored picture, which StorePicture supplies; without one it posts a
// request, which RequestRecorder or the simulator takes, and Reply plays the host's answer. Posted
// messages arrive only when Deliver or PumpUntil runs, so checks on requests and answers come
// after one of them. The session's display seconds decide how long a quote stays.
constexpr int32_t kSnapQuoteWindowFuture = 1001, kOption = 1003;

class SnapQuoteWindowTest : public InquiryFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        InquiryFixture::SetUp();
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        ContractRecord future =
            Contract(kSnapQuoteWindowFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29));
        // The value date differs from the expiry by two days, so a mix-up of the two would show in
        // column 5.
        future.interestPaymentDate = Expiry(2031, 1, 31);
        Store(future);
        ContractRecord option =
            Contract(kOption, "OPTCUR", "USDINR", Expiry(2031, 1, 29), 20100000, "CE");
        // Status 3 is the suspended state, and the strike above it, 20100000, is 2.01 with seven
        // implied decimals.
        option.marketTypes[0].status = 3;
        Store(option);
        // The seconds become the period of the display timer, 5000 milliseconds; zero means that
        // no timer is started.
        gApp.m_Sessions[kMarketCD].m_nSnapQuoteSeconds = 5;
        for (const int32_t token : {kSnapQuoteWindowFuture, kOption})
            handlerContracts.AddContractDecimals(token, "USDINR", 4);
        window = OpenWindow<SnapQuoteWindowW>(false);
        // The contracts and the session must be in place by now, because the strip takes its
        // starting values from them.
        ASSERT_EQ(window->ShowView(CComInquiryWnd::kSnapQuote, nullptr), 1);
    }
    void TearDown() override {
        // The window is destroyed while the session and the database it uses still exist;
        // handlerContracts, a member, lives on until the fixture itself is destroyed.
        window.reset();
        gApp.m_Sessions[kMarketCD].m_nSnapQuoteSeconds = 0;
        InquiryFixture::TearDown();
    }
    void Type(const char* symbol, const char* expiry, const char* instrument = "FUTCUR",
              const char* strike = nullptr, const char* option = nullptr) {
        window->SelectEditItem(SnapQuoteWindowW::kInstrumentField, QString::fromLatin1(instrument),
                               0, 0);
        // The change handler runs before the other fields are filled, so nothing it does to them
        // can replace the typed values. A null strike or option leaves that field as it is.
        window->OnFieldChanged(SnapQuoteWindowW::kInstrumentField);
        window->Field(SnapQuoteWindowW::kSymbolField)->setText(QString::fromLatin1(symbol));
        window->Field(SnapQuoteWindowW::kExpiryField)->setText(QString::fromLatin1(expiry));
        if (strike)
            window->Field(SnapQuoteWindowW::kStrikeField)->setText(QString::fromLatin1(strike));
        if (option)
            window->SelectEditItem(SnapQuoteWindowW::kOptionTypeField, QString::fromLatin1(option),
                                   0, 0);
    }
    static void StorePicture(int32_t token) {
        MktInfoRecord r{};
        r.token = token;
        r.bookType = 1;
        r.lastTradedPrice = 745250000;
        r.netChangeSign = '+';
        r.sideFlags = 3;
        // The first depth level is kept as it came off the wire.
        r.levels[0] = {qbswap(300), qbswap(744500000), 2, 0};
        // The sell side starts at index 5: this level gives the sell price 74.5500 and the
        // quantity 400 in the row.
        r.levels[5] = {qbswap(400), qbswap(745500000), 3, 0};
        ASSERT_EQ(Db().UpdateMktInfo(token, MktInfoBook::Key(1), &r, 1), 0);
        TmpOrdValueRecord values{};
        values.token = token;
        // This element is the one the window shows as open interest.
        values.value[2] = 12345;
        Store(ComRec::TMP_ORD_VALUE, values);
    }
    // A 1121 of the currency-derivatives layout as the link delivers it, about a contract.
    void Reply(int16_t status, int16_t error = 0, const char* text = nullptr,
               int32_t token = kSnapQuoteWindowFuture) {
        // One buffer serves both kinds of answer. An error text starts at byte 54, where a quote
        // has its buy price.
        QByteArray m(54 + SnapQuote::kErrorTextLength, '\0');
        MessageHeader h{};
        h.transCode = 1121; // the link converts the header
        h.errorCode = error;
        std::memcpy(m.data(), &h, sizeof h);
        // The numbers are written with the high byte first, as the host sends them, while the
        // header above is already in local order.
        auto put = [&m](int at, int32_t v) { qToBigEndian(v, m.data() + at); };
        if (text) {
            std::memcpy(m.data() + 54, text, std::strlen(text));
        } else {
            put(40, token);
            qToBigEndian<int16_t>(status, m.data() + 46);
            // The first bit gives the "-" of a falling price and the second the "#" marker.
            m[48] = char(0x40 | 0x20);
            put(50, 100);
            put(54, 744000000);
            put(58, 200);
            put(62, 746000000);
            put(66, 745000000);
            put(74, 999);
        }
        // The message is only posted here; the Deliver after it hands it to the window, so a
        // caller can check the result at once. It also delivers a request that is still waiting.
        gHandler.PostDataMessage(window.get(), Msg::HostMessage, kMarketCD, m.constData(),
                                 int(m.size()));
        Deliver();
    }
    QString Cell(int column) const { return window->Grid()->GetItemText(0, column); }
    QString Status() const { return window->GetLabel(SnapQuoteWindowW::kStatusLabel)->text(); }
    win::UINT TimerPeriod() const {
        return win::GetTimerPeriod(window->GetSafeHwnd(), SnapQuoteWindowW::kDisplayTimer);
    }

    std::unique_ptr<SnapQuoteWindowW> window;
};

} // namespace

TEST_F(SnapQuoteWindowTest, ALocalQuoteIsShownWithoutAskingTheHost) {
    StorePicture(kSnapQuoteWindowFuture);
    RequestRecorder host;
    Type("USDINR", "29JAN2031");
    EXPECT_EQ(window->Submit(), 1);
    // Without this a posted request would still be in the queue, and the empty list below would
    // prove nothing.
    Deliver();
    EXPECT_TRUE(host.requests.empty());
    ASSERT_TRUE(window->QuoteShown());
    const QStringList expected = {"FUTCUR",    "USDINR",  "29JAN2031", "",        "",
                                  "31JAN2031", "#",       "300",       "74.4500", "74.5500",
                                  "400",       "74.5250", "+",         "12345"};
    for (int c = 0; c < SnapQuote::kColumns; ++c)
        EXPECT_EQ(Cell(c), expected[c]) << c;
    // A tip joins the column's heading and the cell's text; column 6 has no heading and therefore
    // no tip.
    EXPECT_EQ(window->CellTip(7), QStringLiteral("Buy Volume: 300"));
    EXPECT_TRUE(window->CellTip(6).isEmpty());
    EXPECT_EQ(TimerPeriod(), 5000u);
    EXPECT_TRUE(window->Field(SnapQuoteWindowW::kSymbolField)->isHidden());
    window->resize(900, 24);
    SaveGrab(window->grab().toImage(), "snap-quote-window.png");
}

// A display time that was never set (0), or no market logged on to give one, keeps the quote
// until Escape; a set time closes it when it is over.
TEST_F(SnapQuoteWindowTest, AQuoteWithoutADisplayTimeStaysUntilEscape) {
    StorePicture(kSnapQuoteWindowFuture);
    for (const int loggedOn : {1, 0}) {
        SCOPED_TRACE(loggedOn);
        // The time is zero in both rounds, so what changes between them is whether the market is
        // logged on.
        gApp.m_Sessions[kMarketCD].m_nSnapQuoteSeconds = 0;
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = loggedOn;
        ASSERT_EQ(window->ShowView(CComInquiryWnd::kSnapQuote, nullptr), 1);
        Type("USDINR", "29JAN2031");
        window->Submit();
        ASSERT_TRUE(window->QuoteShown());
        EXPECT_EQ(TimerPeriod(), 0u);
        Deliver();
        EXPECT_TRUE(window->QuoteShown());
        window->CloseView();
        EXPECT_FALSE(window->QuoteShown());
    }
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    gApp.m_Sessions[kMarketCD].m_nSnapQuoteSeconds = 5;
    ASSERT_EQ(window->ShowView(CComInquiryWnd::kSnapQuote, nullptr), 1);
    Type("USDINR", "29JAN2031");
    window->Submit();
    EXPECT_EQ(TimerPeriod(), 5000u);
    // Calling the handler directly spares the five seconds of waiting. It must also stop the
    // timer, or the period would still be set.
    window->OnDisplayTimeOver();
    EXPECT_FALSE(window->QuoteShown());
    EXPECT_EQ(TimerPeriod(), 0u);
}

// F9 on a market-watch row: the strip opens on the selected contract, and Enter quotes it.
TEST_F(SnapQuoteWindowTest, OpensOnTheSelectedContract) {
    StorePicture(kOption);
    Select("N", "OPTCUR", "USDINR", "29JAN2031", "2.0100", "CE");
    ASSERT_EQ(window->ShowView(CComInquiryWnd::kSnapQuote, nullptr), 1);
    // The strip has copied the contract by now and must not depend on the selection any longer.
    // Clearing it also prepares the second opening below, which expects the defaults.
    gHandler.m_SelectedContract = ContractDescriptor{};
    EXPECT_EQ(window->FieldText(SnapQuoteWindowW::kInstrumentField), QStringLiteral("OPTCUR"));
    EXPECT_EQ(window->FieldText(SnapQuoteWindowW::kSymbolField), QStringLiteral("USDINR"));
    EXPECT_EQ(window->FieldText(SnapQuoteWindowW::kExpiryField), QStringLiteral("29JAN2031"));
    EXPECT_EQ(window->FieldText(SnapQuoteWindowW::kOptionTypeField), QStringLiteral("CE"));
    RequestRecorder host;
    EXPECT_EQ(window->Submit(), 1);
    Deliver();
    EXPECT_TRUE(host.requests.empty());
    ASSERT_TRUE(window->QuoteShown());
    EXPECT_EQ(Cell(0), QStringLiteral("OPTCUR"));
    EXPECT_EQ(Cell(2), QStringLiteral("29JAN2031"));

    // Without a selection the strip starts from the market's default.
    ASSERT_EQ(window->ShowView(CComInquiryWnd::kSnapQuote, nullptr), 1);
    EXPECT_EQ(window->FieldText(SnapQuoteWindowW::kInstrumentField), QStringLiteral("FUTCUR"));
    EXPECT_EQ(window->FieldText(SnapQuoteWindowW::kSymbolField), QStringLiteral("SYMBOL"));
}

TEST_F(SnapQuoteWindowTest, WithoutLocalDataTheHostIsAskedAndItsAnswersShown) {
    RequestRecorder host;
    Type("USDINR", "29JAN2031");
    window->Submit();
    Deliver();
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].size(), SnapQuote::kCdRequestLength);
    EXPECT_EQ(host.requests[0].mid(8, 2), QByteArray("US"));
    EXPECT_EQ(Status(), QStringLiteral("Your request is being processed.."));
    EXPECT_FALSE(window->QuoteShown());

    // A refusal is built without a token, so unlike a quote it cannot be matched to the contract
    // asked about.
    Reply(0, 1, "Contract not found.   ");
    EXPECT_EQ(Status(), QStringLiteral("Contract not found"));
    EXPECT_FALSE(window->QuoteShown()) << "the criteria stay for correction";

    window->Submit();
    Deliver();
    Reply(2);
    ASSERT_TRUE(window->QuoteShown());
    // The reply has no value date; the one shown comes from the stored contract and must survive
    // the reading of the answer.
    EXPECT_EQ(Cell(5), QStringLiteral("31JAN2031")) << "the value date taken with the request";
    EXPECT_EQ(Cell(6), QStringLiteral("#"));
    EXPECT_EQ(Cell(8), QStringLiteral("74.4000"));
    EXPECT_EQ(Cell(12), QStringLiteral("-"));
    EXPECT_EQ(Cell(13), QStringLiteral("999"));
}

// The strip waits for the answer to its own request: an answer about another contract is not
// shown, and with none in time it says so; an answer that comes after that is not shown either.
TEST_F(SnapQuoteWindowTest, OnlyTheAnswerItWaitsForIsShownAndNoneInTimeIsTold) {
    RequestRecorder host;
    Type("USDINR", "29JAN2031");
    window->Submit();
    Deliver();
    ASSERT_EQ(host.requests.size(), 1u);
    // This is a valid quote for the option while the strip waits for the future, so the token
    // alone keeps it out.
    Reply(2, 0, nullptr, kOption);
    EXPECT_FALSE(window->QuoteShown());
    // Sending the timer message by hand ends the wait at once. After that even an answer with the
    // right token is too late, until a new Submit starts another wait.
    win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, SnapQuoteWindowW::kHostWaitTimer, 0);
    EXPECT_EQ(Status(), QLatin1String(CAwaitedReply::kNoReplyText));
    Reply(2);
    EXPECT_FALSE(window->QuoteShown());
    // Asked again, the answer is shown.
    window->Submit();
    Deliver();
    Reply(2);
    EXPECT_TRUE(window->QuoteShown());
}

TEST_F(SnapQuoteWindowTest, AFailedPostIsShownNotLeftPending) {
    // No interactive window takes the request.
    Type("USDINR", "29JAN2031");
    window->Submit();
    EXPECT_EQ(Status(), QStringLiteral("Host Request Could Not Be Sent "));
    // Logged off, the window does not try to send at all, which is why the text differs from the
    // failed post above.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    window->Submit();
    EXPECT_EQ(Status(), QStringLiteral("Data not available"));
}

TEST_F(SnapQuoteWindowTest, SuspendedSpansTheRowUntilTheNextQuoteIsNot) {
    RequestRecorder host;
    Type("USDINR", "29JAN2031");
    window->Submit();
    Reply(3);
    EXPECT_EQ(Cell(5), QStringLiteral("SUSPENDED"));
    // The word covers five columns from column 5 on; with an ordinary quote the span must be
    // negative again, or it would hide the price cells.
    EXPECT_EQ(window->Grid()->GetRowSpan(0), 5);
    EXPECT_EQ(window->CellTip(5), QStringLiteral("Security Status: SUSPENDED"));
    EXPECT_TRUE(Cell(8).isEmpty());
    window->resize(900, 24);
    SaveGrab(window->grab().toImage(), "snap-quote-suspended.png");
    // The hidden fields still hold the criteria, so the same contract can be asked for again while
    // its quote is shown.
    window->Submit();
    Deliver();
    Reply(2);
    EXPECT_LT(window->Grid()->GetRowSpan(0), 0);
    EXPECT_EQ(Cell(5), QStringLiteral("31JAN2031"));
    EXPECT_EQ(window->CellTip(5), QStringLiteral("Value Date: 31JAN2031"));
}

TEST_F(SnapQuoteWindowTest, TheTypedStrikeFindsItsContractExactly) {
    // 2.01 through a double is 2.00999..., one unit short of the contract's strike; its status
    // (suspended) is found only by the exact conversion.
    StorePicture(kOption);
    // The exact conversion gives 20100000, the stored strike; a truncated double would give
    // 20099999 and find no contract.
    Type("USDINR", "29JAN2031", "OPTCUR", "2.01", "CE");
    ASSERT_EQ(window->Submit(), 1);
    EXPECT_EQ(window->Contract().token, kOption);
    EXPECT_EQ(Cell(5), QStringLiteral("SUSPENDED"));
}

// The criteria strip goes with one Escape, as the quote does.
TEST_F(SnapQuoteWindowTest, EscapeClosesTheCriteriaStrip) {
    window->resize(900, 24);
    SaveGrab(window->grab().toImage(), "snap-quote-criteria.png");
    // The slot is marked as taken first, since otherwise the check below would succeed even if
    // closing released nothing.
    gApp.m_WindowKinds.SetFree(kWndSnapQuote, 0, false); // taken, as while it is shown
    window->CloseView();
    EXPECT_TRUE(gApp.m_WindowKinds.Slot(kWndSnapQuote, 0).bFree);
}

// The quote shows in place of the fields that had the keys: it takes them, and Escape closes it.
TEST_F(SnapQuoteWindowTest, TheQuoteTakesTheKeysOfTheFieldsAndEscapeClosesIt) {
    StorePicture(kSnapQuoteWindowFuture);
    // With no display time the quote cannot close by itself, so the final check can be met by
    // Escape alone.
    gApp.m_Sessions[kMarketCD].m_nSnapQuoteSeconds = 0;
    window->show();
    window->activateWindow();
    // A widget gets the keyboard focus only in an active window, and activation comes through the
    // event loop.
    ASSERT_TRUE(wintest::PumpUntil([&] { return window->isActiveWindow(); }, 5000));
    Type("USDINR", "29JAN2031");
    window->Field(SnapQuoteWindowW::kExpiryField)->setFocus();
    window->Submit();
    ASSERT_TRUE(window->QuoteShown());
    EXPECT_TRUE(window->Grid()->hasFocus());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to whichever widget has the focus, not to a named one, so the test fails if the
    // focus is left on a hidden field.
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    EXPECT_FALSE(window->QuoteShown());
}

TEST_F(SnapQuoteWindowTest, ACapitalMarketQuoteLeavesValueDateAndOpenInterestEmpty) {
    StorePicture(kSnapQuoteWindowFuture);
    Type("USDINR", "29JAN2031");
    ASSERT_EQ(window->Submit(), 1);
    // The derivatives quote must fill this cell first; otherwise its being empty later would not
    // show that old text is cleared.
    ASSERT_EQ(Cell(13), QStringLiteral("12345"));

    Store(Instrument(1, "EQUITY"));
    ContractRecord share = Contract(7, "EQUITY", "ACME", -1);
    SetFieldText(share.series, "GS");
    Store(share);
    StorePicture(7);
    // The market matters only while the view opens. It is switched back before Submit, so the
    // quote has to follow the market the window took on opening.
    gApp.m_nCurrentMarket = kMarketCM;
    window->ShowView(CComInquiryWnd::kSnapQuote, nullptr);
    gApp.m_nCurrentMarket = kMarketCD;
    window->Field(SnapQuoteWindowW::kSymbolField)->setText(QStringLiteral("ACME"));
    ASSERT_EQ(window->Submit(), 1);
    EXPECT_EQ(window->Contract().token, 7);
    EXPECT_EQ(Cell(1), QStringLiteral("ACME"));
    EXPECT_TRUE(Cell(5).isEmpty()) << Cell(5).toStdString();
    EXPECT_TRUE(Cell(13).isEmpty()) << Cell(13).toStdString();
}

TEST_F(SnapQuoteWindowTest, TheHostSimulatorsQuoteIsShownAndAStrayRefusalIsNot) {
    SimulatorLink host;
    host.Connect("snap-quote.txt");
    CHostSimulator& sim = host.sim;

    Type("USDINR", "29JAN2031");
    window->Submit();
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.Requests().size() == 1; }, 10000))
        << Status().toStdString();
    // The quote; the refusal the scenario sends after it answers nothing asked, and the strip
    // keeps the quote.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return sim.Log().filter(QStringLiteral("reply 1121")).size() == 2; }, 10000));
    ASSERT_TRUE(wintest::PumpUntil([&] { return window->QuoteShown(); }, 10000))
        << Status().toStdString();
    // The condition never holds, so this simply runs the event loop for 200 milliseconds and lets
    // the refusal reach the window before the checks.
    wintest::PumpUntil([] { return false; }, 200);
    EXPECT_NE(Status(), QLatin1String("Snap quote not available now"));
    EXPECT_TRUE(window->QuoteShown());
    EXPECT_EQ(Cell(7), QStringLiteral("100"));
    EXPECT_EQ(Cell(9), QStringLiteral("74.6000"));
    EXPECT_EQ(Cell(12), QStringLiteral("-"));
    EXPECT_EQ(Cell(13), QStringLiteral("999"));

    const QList<SimRequest>& got = sim.Requests();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_EQ(got[0].code, 1120);
    EXPECT_EQ(got[0].message.mid(8, 2), QByteArray("US"));
    // On the wire the length of 46 has its high byte first, the reverse of the local order in
    // which the request is built.
    EXPECT_EQ(got[0].message.mid(38, 2), QByteArray::fromHex("002e"));
    // The token 1001 is 0x3e9 in four bytes, followed by the two-byte 1.
    EXPECT_EQ(got[0].message.mid(40).toHex(), QByteArray("000003e90001"));
}
