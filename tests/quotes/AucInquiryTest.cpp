// The auction inquiry: the first and the paging requests, the pages of the replies with their
// ends, the live status broadcast, and the order preset of the selected auction.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "controls/GGrid.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/MessageHeader.h"
#include "quotes/AucInquiry.h"
#include "services/ExchangeTime.h"
#include "services/OrderPreset.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QtEndian>

namespace {

using namespace inqtest;

// 1001 is 0x3E9, the last bytes of the request bodies compared below.
constexpr int32_t kAucFuture = 1001;

// Builds a reply page of 42 leading bytes, the last two being the record count, and 36 bytes for
// each auction, numbered upwards from first. A count of 5 gives 222 bytes. Passing declared makes
// the page claim another number of records than it carries; left at -1, the two agree.
QByteArray AucPage(int16_t first, int count, int16_t declared = -1) {
    QByteArray m(42 + count * 36, '\0');
    MessageHeader h{};
    h.transCode = 1091;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    qToBigEndian<int16_t>(declared < 0 ? int16_t(count) : declared, m.data() + 40);
    for (int i = 0; i < count; ++i) {
        char* r = m.data() + 42 + i * 36;
        qToBigEndian<int32_t>(kAucFuture, r);
        qToBigEndian<int16_t>(int16_t(first + i), r + 4);
        qToBigEndian<int16_t>(1, r + 6);
        // The type is spelled out because the conditional yields an int, which would write four
        // bytes and run into the next field.
        qToBigEndian<int16_t>(i == 0 ? 1 : 2, r + 8);
        qToBigEndian<int32_t>(100, r + 10);
        // The first record has a price of 0, which the grid shows as ATA; the others show 74.4000.
        qToBigEndian<int32_t>(i == 0 ? 0 : 744000000, r + 14);
        qToBigEndian<int32_t>(0, r + 18);
        qToBigEndian<int32_t>(0, r + 22);
        qToBigEndian<int32_t>(745000000, r + 26);
        qToBigEndian<int32_t>(50, r + 30);
        qToBigEndian<int16_t>(2, r + 34);
    }
    return m;
}

// The auction number sits at byte 72 and its new status is the last of the 75 bytes.
QByteArray AucStatus(int16_t number, char status) {
    QByteArray m(75, '\0');
    MessageHeader h{};
    h.transCode = 6581;
    h.length = 75;
    std::memcpy(m.data(), &h, sizeof h);
    qToBigEndian<int16_t>(number, m.data() + 72);
    m[74] = status;
    return m;
}

// A dealer's auction view opened on one known future with four decimals, so that 745000000 reads
// as 74.5000. The pending pages are held outside the window and outlive it, so they are cleared
// before it opens and again after it closes; otherwise one test's outstanding request could change
// how the next treats a page.
class AucInquiryTest : public DealerInquiryFixture {
protected:
    HandlerContracts contracts;
    std::unique_ptr<CAucInquiry> window;

    void SetUp() override {
        DealerInquiryFixture::SetUp();
        Store(Contract(kAucFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29)));
        contracts.AddContractDecimals(kAucFuture, "USDINR", 4);
        AucInquiry::PendingPages().clear();
        window = OpenWindow<CAucInquiry>(false);
        ASSERT_EQ(window->ShowView(CComInquiryWnd::kAuctionInquiry, nullptr), 1);
    }
    void TearDown() override {
        window.reset();
        AucInquiry::PendingPages().clear();
        DealerInquiryFixture::TearDown();
    }
    void Post(const QByteArray& m) {
        gHandler.PostDataMessage(window.get(), Msg::HostMessage, kMarketCD, m.constData(),
                                 int(m.size()));
        Deliver();
    }
    QString Cell(int row, int column) const { return window->Grid()->GetItemText(row, column); }
    // Requests gather here over the whole test and are not cleared between steps, so the counts
    // the tests expect are running totals.
    std::vector<QByteArray>& Requests() { return m_recorder->requests; }
    // An empty symbol asks for all auctions. A failed ASSERT in here leaves only this helper, and
    // the test that called it goes on.
    void SubmitAll() {
        window->Field(CComInquiryWnd::kSymbolField)->setText(QString());
        ASSERT_EQ(window->Submit(), 1);
        Deliver();
    }
    void Page(int key) {
        window->OnPageKey(key);
        Deliver();
    }
};

} // namespace

TEST_F(AucInquiryTest, FirstAndPagingRequests) {
    // The 20 bytes after the header are ten of symbol, two of series, two of auction number, the
    // direction, a filler byte and four of token. The hex parts are needed because the zero bytes
    // would end an ordinary string.
    QByteArray first = AucInquiry::Request("USDINR", "XX", 3, ' ', kAucFuture, false);
    ASSERT_EQ(first.size(), 60);
    MessageHeader h{};
    std::memcpy(&h, first.constData(), sizeof h);
    EXPECT_EQ(h.transCode, 1090);
    EXPECT_EQ(h.length, 60);
    EXPECT_EQ(first.mid(8, 2), QByteArray("  "));
    EXPECT_EQ(first.mid(40), QByteArray("USDINR    XX") + QByteArray::fromHex("000320") +
                                 QByteArray::fromHex("00000003e9"));
    // A paging request differs in its filling: the symbol is padded with zero bytes where the
    // first request uses blanks, and header bytes 8 and 9 are zero instead of blank. An empty
    // series still becomes two blanks.
    const QByteArray paging = AucInquiry::Request("USDINR", QByteArray(), 7, 'D', kAucFuture, true);
    EXPECT_EQ(paging.mid(8, 2), QByteArray(2, '\0'));
    EXPECT_EQ(paging.mid(40), QByteArray("USDINR") + QByteArray(4, '\0') + QByteArray("  ") +
                                  QByteArray::fromHex("00074400000003e9"));
    // Without a symbol: ten blanks, token 0, the series field's text.
    SubmitAll();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].mid(40), QByteArray(10, ' ') + QByteArray("GS") +
                                         QByteArray::fromHex("00002000") + QByteArray(4, '\0'));
    // A symbol and series no security has: nothing is sent.
    window->Field(CComInquiryWnd::kSymbolField)->setText(QStringLiteral("NOSUCH"));
    // The check comes before sending, so the count stays at the one request made above.
    EXPECT_EQ(window->Submit(), 0);
    EXPECT_EQ(window->Status(), QStringLiteral("Invalid Symbol/Series."));
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(AucInquiryTest, PagesEndsAndTheFirstPage) {
    SubmitAll();
    // A status broadcast while the criteria are shown is not the reply.
    Post(AucStatus(1, 'C'));
    EXPECT_FALSE(window->ResultsShown());
    // Five records fill the grid's five rows, which is what makes this a full page.
    Post(AucPage(1, 5));
    ASSERT_TRUE(window->ResultsShown());
    const QStringList row0 = {"1", "P", "Buy", "USDINR", "XX", "100", "ATA", "0.0000", "0", "50",
                              "74.5000", "2"};
    for (int c = 0; c < AucInquiry::kColumns; ++c)
        EXPECT_EQ(Cell(0, c), row0[c]) << c;
    EXPECT_EQ(Cell(1, 6), QStringLiteral("74.4000"));
    // Right after the first page: Page Up asks nothing.
    Page(win::VK_PRIOR);
    EXPECT_EQ(window->Status(), QLatin1String(CAucInquiry::kFirstPage));
    EXPECT_EQ(Requests().size(), 1u);
    // A full page leaves the end open: Page Down asks for what follows auction 5.
    Page(win::VK_NEXT);
    // The size is asserted before the second request is indexed, so a request that was never made
    // ends the test instead of reading past the list.
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[1][54], 'D');
    EXPECT_EQ(qFromBigEndian<int16_t>(Requests()[1].constData() + 52), 5);
    // An empty page in answer to Page Down marks the end. The window remembers it, so the next
    // Page Down is answered without a request.
    Post(AucPage(6, 0));
    EXPECT_EQ(window->Status(), QLatin1String(CAucInquiry::kEndOfList));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1")); // the page shown stays
    Page(win::VK_NEXT);
    EXPECT_EQ(Requests().size(), 2u);
    // The window opened again and answered by a short page; an unasked page is dropped.
    ASSERT_EQ(window->ShowView(CComInquiryWnd::kAuctionInquiry, nullptr), 1);
    SubmitAll();
    // Two records where five would fit already tell that nothing follows. Page Down then reports
    // the end at once, and the total stays at three requests.
    Post(AucPage(6, 2));
    EXPECT_EQ(window->RecordsShown(), 2);
    EXPECT_EQ(Cell(2, 0), QString());
    // The request was used up by the page before, so this one has nothing waiting for it and row 0
    // keeps auction 6.
    Post(AucPage(20, 3));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("6"));
    Page(win::VK_NEXT);
    EXPECT_EQ(window->Status(), QLatin1String(CAucInquiry::kEndOfList));
    EXPECT_EQ(Requests().size(), 3u);
    window->resize(780, 140);
    window->show();
    SaveGrab(window->grab().toImage(), "auction-inquiry.png");
}

TEST_F(AucInquiryTest, TheStatusBroadcastUpdatesOneRowOnly) {
    SubmitAll();
    Post(AucPage(3, 3));
    // The page holds auctions 3, 4 and 5. Status 4 matches its middle row; 9 and 2 lie just
    // outside on either side and must leave the rows alone.
    for (const auto& [number, status] : {std::pair<int16_t, char>{4, 'S'}, {9, 'X'}, {2, 'X'}})
        Post(AucStatus(number, status));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("P"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("S"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("P"));
}

TEST_F(AucInquiryTest, RefusalsAndOverlongCountsEnableTheCriteriaAgain) {
    SubmitAll();
    // Claims four records but carries one: 78 bytes arrive where 42 + 4 * 36 = 186 would be
    // needed. The page is not shown, and the criteria can be used again.
    Post(AucPage(1, 1, 4));
    EXPECT_FALSE(window->ResultsShown());
    EXPECT_TRUE(window->Field(CComInquiryWnd::kSymbolField)->isEnabled());
    SubmitAll();
    Post(AucPage(1, 0));
    EXPECT_EQ(window->Status(), QStringLiteral("No valid Auction."));
}

// An answer of no auctions gives the keys back to the symbol field, which had them when the
// request went: Escape there then closes the window.
TEST_F(AucInquiryTest, NoAuctionsGiveTheKeysBackToTheCriteria) {
    window->show();
    window->activateWindow();
    // Focus can be given only once the window is active, and activation comes through the event
    // queue, so each step is waited for, up to five seconds.
    ASSERT_TRUE(wintest::PumpUntil([&] { return window->isActiveWindow(); }, 5000));
    QWidget* symbol = window->Field(CComInquiryWnd::kSymbolField);
    symbol->setFocus();
    ASSERT_TRUE(wintest::PumpUntil([&] { return QApplication::focusWidget() == symbol; }, 5000));
    SubmitAll();
    Post(AucPage(1, 0));
    ASSERT_EQ(window->Status(), QStringLiteral("No valid Auction."));
    // Waits again, because the focus may return only with later events; on failure the message
    // names the widget that has it instead.
    EXPECT_TRUE(wintest::PumpUntil([&] { return QApplication::focusWidget() == symbol; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                         : "nothing");
}

// The results' "as of" is the exchange clock's time of day, in the exchange's zone.
TEST_F(AucInquiryTest, TheResultsCaptionTellsTheExchangeTime) {
    ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("20:14:05"); }});
    SubmitAll();
    Post(AucPage(1, 1));
    // The caption is made while the page is handled, so the clock inputs can be cleared straight
    // after. Doing it before the assertions keeps the fixed time from reaching other tests when
    // one of them fails.
    ExchangeTime::SetClockInputs({});
    ASSERT_TRUE(window->ResultsShown());
    const QString caption = window->GetLabel(CAucInquiry::kResultsCaption)->text();
    EXPECT_TRUE(caption.endsWith(QStringLiteral("as  of  20:14:05"))) << caption.toStdString();
}

TEST_F(AucInquiryTest, ThePresetNamesTheSelectedAuctionsSecurity) {
    Store(Contract(1002, "FUTCUR", "EURINR", Expiry(2031, 1, 29)));
    SubmitAll();
    QByteArray page = AucPage(1, 2);
    // Rewrites the token of the second record, which begins 36 bytes after the first. The page
    // then holds two securities, and a preset taken from the wrong row would name USDINR.
    qToBigEndian<int32_t>(1002, page.data() + 42 + 36);
    Post(page);
    window->Grid()->SelectRow(1);
    OrderPreset preset{};
    ASSERT_EQ(window->GetOrderDefaults(&preset), 1);
    EXPECT_EQ(FieldString(preset.bookType), QStringLiteral("A"));
    EXPECT_EQ(FieldString(preset.instrument), QStringLiteral("FUTCUR"));
    EXPECT_EQ(FieldString(preset.symbol), QStringLiteral("EURINR"));
    EXPECT_EQ(FieldString(preset.series), QStringLiteral("XX"));
    EXPECT_EQ(preset.auctionNumber, 2);
    EXPECT_EQ(preset.operation, 5);
    EXPECT_EQ(preset.source, 17);
    // An empty row opens nothing.
    EXPECT_FALSE(window->RowPreset(3, 1, &preset));
}

TEST_F(AucInquiryTest, ReportsCentreTheirTitlesOverTheHeading) {
    SubmitAll();
    Post(AucPage(1, 1));
    const QStringList copy = window->CopyLines();
    ASSERT_GE(copy.size(), 5);
    const QString heading = copy[2];
    // Each tab counts as five columns, one already in the size and four added. 24 and 31 below are
    // the lengths of the title and of the closing line, so each is centred by its own length.
    const int width = int(heading.size() + heading.count(QLatin1Char('\t')) * 4);
    EXPECT_EQ(copy[0], QString((width - 24) / 2, QLatin1Char(' ')) +
                           QStringLiteral("AUCTION  INQUIRY  REPORT"));
    EXPECT_TRUE(copy[1].isEmpty());
    EXPECT_TRUE(heading.contains(QStringLiteral("Auc. No.")) && heading.contains(QLatin1Char('\t')));
    EXPECT_EQ(copy.last(), QString((width - 31) / 2, QLatin1Char(' ')) +
                               QStringLiteral("End of AUCTION  INQUIRY  REPORT"));
    const QStringList exported = window->ExportLines(QStringLiteral("auctions.txt"));
    // The exported file uses a fixed indent of 47 blanks for both lines, whatever their length or
    // the heading's width.
    EXPECT_EQ(exported.first(), QString(47, QLatin1Char(' ')) + "AUCTION  INQUIRY  REPORT");
    EXPECT_EQ(exported.last(), QString(47, QLatin1Char(' ')) + "End of AUCTION  INQUIRY  REPORT");
    const QStringList print = window->PrintLines();
    // Six lines, each after an empty one, make 12, so the heading is at index 1. Empty grid rows
    // are printed too: there is just one auction here.
    ASSERT_EQ(print.size(), 12); // the heading and the grid's five rows, each after an empty line
    EXPECT_TRUE(print[1].startsWith(QStringLiteral("    ")) && print[1].contains(QStringLiteral("Auc. No.")));
}
