// The market movement dialog: its requests for both markets, the pages of the answer in the
// list's order with the totals record, the end of a request by the last page, an error or a
// reply of the other market, and the printed and saved reports.

#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "quotes/MarketMovementDlg.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/SourceTree.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtEndian>

#include <bit>

namespace {

using namespace inqtest;

// Plays the host to the market movement dialog: pages of interval records are built for both
// markets and posted while a search is pending. One request may be answered by more than one page;
// a full page, seven records for market 1 or eight for market 0, keeps the search pending and a
// shorter one ends it. An error, a page of the other market, a count the page cannot hold or the
// time limit ends it too. The fields are disabled while it runs, so the tests look at IsPending()
// and FieldsEnabled() along with the list and the status.
QString MarketMovementGolden(const char* name) {
    QFile f(SourcePath("tests/quotes/goldens/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(f.readAll());
}

constexpr int32_t kMarketMovementFuture = 1001;
// Counted in seconds from the start of 1980; interval n begins n * 900 seconds later.
constexpr int32_t kMarketMovementStart = 1167814800; // 2 January 2017, 09:00

// One record of a page in plain numbers. The tests fill it by position, so the order of the fields
// matters; last, oi and change reach the page only for market 1.
struct MarketMovementRow {
    int16_t kind; // 0 totals
    int16_t n;
    double buy, sell, traded;
    int32_t high, low, last, oi, change;
};

// Builds a 76-byte head and the records behind it. A negative count stands for the real number of
// records; another value lets the head claim more than the page holds.
QByteArray MarketMovementPage(int market, const std::vector<MarketMovementRow>& rows,
                              int16_t count = -1) {
    const int size = market == 1 ? 54 : 50;
    QByteArray m(76 + int(rows.size()) * size, '\0');
    MessageHeader h{};
    h.transCode = 1101;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    char* p = m.data();
    qToBigEndian<int16_t>(count < 0 ? int16_t(rows.size()) : count, p + 48);
    qToBigEndian<int32_t>(kMarketMovementStart, p + 50);
    qToBigEndian<int16_t>(900, p + 54);
    // Market 1 has prices in 1/10000000 and market 0 in 1/100, so these are 74.4000 and 100.50.
    // The dialog shows this pair as the open and the next as the last price.
    qToBigEndian<int32_t>(market == 1 ? 744000000 : 10050, p + 56);
    qToBigEndian<int32_t>(market == 1 ? 745500000 : 10125, p + 60);
    qToBigEndian<int32_t>(1000, p + 64);
    qToBigEndian<int32_t>(1300, p + 68);
    qToBigEndian<int32_t>(900, p + 72);
    for (size_t i = 0; i < rows.size(); ++i) {
        char* r = p + 76 + i * size;
        const MarketMovementRow& x = rows[i];
        // The shared fields start after 6 bytes in a 54-byte record and after 2 in a 50-byte one.
        // They take 36 bytes, so the three extra fields of market 1 begin at 42.
        const int at = market == 1 ? 6 : 2;
        qToBigEndian(x.kind, r + at);
        qToBigEndian(x.n, r + at + 2);
        qToBigEndian(std::bit_cast<uint64_t>(x.buy), r + at + 4);
        qToBigEndian(std::bit_cast<uint64_t>(x.sell), r + at + 12);
        qToBigEndian(std::bit_cast<uint64_t>(x.traded), r + at + 20);
        qToBigEndian(x.high, r + at + 28);
        qToBigEndian(x.low, r + at + 32);
        if (market == 1) {
            qToBigEndian(x.last, r + 42);
            qToBigEndian(x.oi, r + 46);
            qToBigEndian(x.change, r + 50);
        }
    }
    return m;
}

// Amounts, high and open interest grow with n, so a row in the wrong place shows: n = 2 gives 20
// to buy, 40 to sell, 10 traded, a high of 74.5050 and an open interest of 1002.
MarketMovementRow MarketMovementInterval(int16_t n) {
    return {1, n, 10.0 * n, 20.0 * n, 5.0 * n, 745000000 + n * 25000, 744000000, 744500000,
            1000 + n, n};
}

class MarketMovementTest : public InquiryFixture {
protected:
    HandlerContracts contracts;
    std::unique_ptr<RequestRecorder> host;
    std::unique_ptr<CMarketMovementDlg> dialog;

    void SetUp() override {
        InquiryFixture::SetUp();
        Store(Instrument(201, "FUTCUR"));
        Store(Contract(kMarketMovementFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29)));
        contracts.AddContractDecimals(kMarketMovementFuture, "USDINR", 4);
        host = std::make_unique<RequestRecorder>();
        dialog = std::make_unique<win::Final<CMarketMovementDlg>>(nullptr);
        dialog->CreateHandle();
        dialog->OnInitDialog();
    }
    void TearDown() override {
        dialog.reset();
        host.reset();
        InquiryFixture::TearDown();
    }
    void Name(const char* symbol, const char* expiry) {
        auto* instrument = dialog->findChild<QComboBox*>(win::DialogItemName(1047));
        instrument->setCurrentIndex(instrument->findText(QStringLiteral("FUTCUR")));
        dialog->OnSelChangeInstrument();
        dialog->SymbolEdit().setText(QString::fromLatin1(symbol));
        dialog->ExpiryEdit().setText(QString::fromLatin1(expiry));
    }
    // The market travels beside the bytes and not in them, so a test can answer a search with a
    // page of the other market.
    void Reply(const QByteArray& m, int market = kMarketCD) {
        gHandler.PostDataMessage(dialog.get(), Msg::HostMessage, uint16_t(market), m.constData(),
                                 int(m.size()));
        Deliver();
    }
    QStringList ListRow(int row) const {
        QStringList cells;
        const QTreeWidgetItem* item = dialog->List()->topLevelItem(row);
        for (int c = 0; c < dialog->List()->columnCount(); ++c)
            cells << item->text(c);
        return cells;
    }
    // Leaves a finished search in the dialog: a full page of seven records, with the totals in
    // place of interval 3, then a short page of three.
    void SearchAndAnswerTwoPages() {
        Name("USDINR", "29JAN2031");
        dialog->OnSearch();
        Deliver();
        ASSERT_TRUE(dialog->IsPending());
        std::vector<MarketMovementRow> first;
        for (int16_t n = 0; n < 7; ++n)
            first.push_back(n == 3 ? MarketMovementRow{0, 0, 700, 800, 300, 746000000, 743000000,
                                                       0, 0, 0}
                                   : MarketMovementInterval(n));
        Reply(MarketMovementPage(1, first));
        EXPECT_TRUE(dialog->IsPending()); // a full page is not the last
        Reply(MarketMovementPage(1, {MarketMovementInterval(7), MarketMovementInterval(8),
                                     MarketMovementInterval(9)}));
    }
};

} // namespace

TEST_F(MarketMovementTest, TheRequestsOfBothMarkets) {
    QByteArray cd = MarketMovement::CdRequest(kMarketMovementFuture, 1);
    ASSERT_EQ(cd.size(), 46);
    MessageHeader h{};
    std::memcpy(&h, cd.constData(), sizeof h);
    EXPECT_EQ(h.transCode, 1100);
    EXPECT_EQ(h.length, 46);
    EXPECT_EQ(cd.mid(8, 2), QByteArray("  "));
    EXPECT_EQ(cd.mid(40), QByteArray::fromHex("000003e90001"));
    const QByteArray cm = MarketMovement::CmRequest("ACC", "EQ", 1);
    // 40 bytes of header, ten for the symbol, two for the series and two for the number at the
    // end. The symbol is padded with blanks, not zeros. A contract of the other market is named by
    // its token instead, 000003e9 for 1001.
    ASSERT_EQ(cm.size(), 54);
    EXPECT_EQ(cm.mid(40), QByteArray("ACC       EQ") + QByteArray::fromHex("0001"));
    EXPECT_EQ(cm.mid(22, 16), QByteArray(16, ' ')); // blanks where the header leaves nothing
}

TEST_F(MarketMovementTest, SevenRecordsThenThreeMakeTwoPagesInTheListsOrder) {
    SearchAndAnswerTwoPages();
    ASSERT_EQ(host->requests.size(), 1u);
    EXPECT_EQ(host->requests[0].mid(40), QByteArray::fromHex("000003e90001"));
    EXPECT_FALSE(dialog->IsPending());
    EXPECT_TRUE(dialog->FieldsEnabled());
    EXPECT_TRUE(win::GetDlgItem(dialog.get(), CMarketMovementDlg::kIdPrint)->property("enabled").toBool());
    // The second page's rows go in at positions 0 to 2, before the first page's; the totals
    // record takes no row.
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 9);
    const QStringList intervals = {"09:00", "09:15", "09:30", "10:30", "10:45", "11:00"};
    // The interval in each row: 7, 8 and 9 of the second page, then the first page without 3,
    // which was the totals record.
    const int order[] = {7, 8, 9, 0, 1, 2, 4, 5, 6};
    for (int row = 0; row < 9; ++row) {
        QByteArray time;
        // Row 0 holds interval 7, which is 6300 seconds after 09:00, so 10:45. The list shows only
        // the first five characters of the formatted time.
        gHandler.FormatHostDateTime(kMarketMovementStart + order[row] * 900, nullptr, &time);
        EXPECT_EQ(ListRow(row)[0], QString::fromLatin1(time.left(5))) << row;
    }
    EXPECT_EQ(ListRow(3), (QStringList{ListRow(3)[0], "0", "0", "0", "74.5000", "74.4000", "74.4500",
                                   "1000", "0"}));
    // The total and the high come from the totals record, 700 and 746000000 for 74.6000. The open,
    // the last price and the 1300 come from the head of the page.
    EXPECT_EQ(dialog->ValueText(CMarketMovementDlg::kIdTotalBuy), QStringLiteral("700"));
    EXPECT_EQ(dialog->ValueText(CMarketMovementDlg::kIdHigh), QStringLiteral("74.6000"));
    EXPECT_EQ(dialog->ValueText(CMarketMovementDlg::kIdOpen), QStringLiteral("74.4000"));
    EXPECT_EQ(dialog->ValueText(CMarketMovementDlg::kIdLast), QStringLiteral("74.5500"));
    EXPECT_EQ(dialog->ValueText(CMarketMovementDlg::kIdHighOI), QStringLiteral("1300"));
    EXPECT_TRUE(dialog->StatusText().isEmpty());
    dialog->resize(700, 480);
    dialog->show();
    SaveGrab(dialog->grab().toImage(), "market-movement.png");
}

TEST_F(MarketMovementTest, ErrorsOtherMarketsAndOverlongCountsEndTheRequest) {
    MessageHeader refused{};
    refused.transCode = 1101;
    refused.errorCode = 16000;
    // In an error reply the text begins at byte 54. The two blanks after it and the zeros behind
    // them must not reach the status.
    QByteArray error(54 + 128, '\0');
    std::memcpy(error.data(), &refused, sizeof refused);
    std::memcpy(error.data() + 54, "Market movement not available.  ", 32);
    struct Case {
        QByteArray reply;
        int market;
        QString status;
    };
    // In the third case the head counts five records, which need 76 + 5 * 54 = 346 bytes, but the
    // page has one and is 130 bytes long. It is refused whole, so even the record that is there
    // makes no row.
    const Case cases[] = {
        {error, kMarketCD, QStringLiteral("Market movement not available.")},
        {MarketMovementPage(0, {MarketMovementInterval(1)}), kMarketCM,
         QStringLiteral("The host answered for another market; search again.")},
        {MarketMovementPage(1, {MarketMovementInterval(1)}, 5), kMarketCD,
         QStringLiteral("The host's reply could not be read; search again.")},
    };
    // Each round starts a new search, which also shows that the round before left the dialog
    // usable.
    for (const Case& c : cases) {
        Name("USDINR", "29JAN2031");
        dialog->OnSearch();
        ASSERT_TRUE(dialog->IsPending());
        EXPECT_FALSE(dialog->FieldsEnabled());
        Reply(c.reply, c.market);
        EXPECT_FALSE(dialog->IsPending());
        EXPECT_TRUE(dialog->FieldsEnabled());
        EXPECT_EQ(dialog->StatusText(), c.status);
        EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
        EXPECT_FALSE(win::GetDlgItem(dialog.get(), CMarketMovementDlg::kIdSave)->property("enabled").toBool());
    }
    // A page nobody waits for changes nothing.
    Reply(MarketMovementPage(1, {MarketMovementInterval(1)}));
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
}

// A search the host stops answering (here after a full first page) ends at the time limit: the
// fields work again and a new search goes out.
TEST_F(MarketMovementTest, ASearchTheHostStopsAnsweringEndsAtTheTimeLimit) {
    Name("USDINR", "29JAN2031");
    dialog->OnSearch();
    Deliver();
    std::vector<MarketMovementRow> full;
    // Seven records are a full page, so the dialog goes on waiting and the time limit has to cover
    // later pages as well as the first.
    for (int16_t n = 0; n < 7; ++n)
        full.push_back(MarketMovementInterval(n));
    Reply(MarketMovementPage(1, full));
    ASSERT_TRUE(dialog->IsPending());
    win::SendMessage(dialog->GetSafeHwnd(), win::WM_TIMER, CMarketMovementDlg::kHostWaitTimer, 0);
    EXPECT_FALSE(dialog->IsPending());
    EXPECT_TRUE(dialog->FieldsEnabled());
    EXPECT_EQ(dialog->StatusText(), QLatin1String(CAwaitedReply::kNoReplyText));
    const size_t sent = host->requests.size();
    dialog->OnSearch();
    Deliver();
    EXPECT_EQ(host->requests.size(), sent + 1);
}

TEST_F(MarketMovementTest, AnUnknownContractIsRefusedAndNothingIsSent) {
    // EURINR is not stored in this fixture, so the fields are filled in but the lookup fails.
    Name("EURINR", "29JAN2031");
    dialog->OnSearch();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Not a valid contract"));
    EXPECT_TRUE(host->requests.empty());
    EXPECT_FALSE(dialog->IsPending());
}

TEST_F(MarketMovementTest, PrintAndSaveReports) {
    SearchAndAnswerTwoPages();
    const QStringList print = dialog->PrintLines();
    EXPECT_EQ(print.join(QLatin1Char('\n')), MarketMovementGolden("market-movement-print.txt"));
    EXPECT_EQ(dialog->SaveText(), MarketMovementGolden("market-movement-save.txt"));
    const auto chooser = CMarketMovementDlg::s_fnChooseSaveFile;
    const QString path = QDir::currentPath() + QStringLiteral("/MktMovement.txt");
    // Replaces the file chooser, which would wait for a user. This function and the next refer to
    // locals of the test, so the saved chooser is put back at the end.
    CMarketMovementDlg::s_fnChooseSaveFile = [&](QWidget*, const QString&) { return path; };
    dialog->OnSave();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\t\tCD MARKET MOVEMENT INFORMATION\r\n"));
    // A file that cannot be written says so.
    const QString missing = QDir::currentPath() + QStringLiteral("/no-such-folder/MktMovement.txt");
    // The folder does not exist, so opening the file fails, and the status has to name the whole
    // path.
    CMarketMovementDlg::s_fnChooseSaveFile = [&](QWidget*, const QString&) { return missing; };
    dialog->OnSave();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Unable to write the file ") + missing);
    CMarketMovementDlg::s_fnChooseSaveFile = chooser;
}

// The fixture serves kMarketCD, so the session, the contract, the receiver of requests and the
// dialog are set up here again for kMarketCM. Its records take 50 bytes, and eight make a full
// page.
TEST_F(MarketMovementTest, TheCapitalMarketAsksBySymbolAndPagesByEight) {
    CMarketSession& cm = gApp.m_Sessions[kMarketCM];
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    cm.m_bLoggedOn = 1;
    Store(Instrument(1, "EQUITY"));
    ContractRecord cash = Contract(501, "EQUITY", "ACC", -1);
    SetFieldText(cash.series, "EQ");
    Store(cash);
    std::vector<QByteArray> asked;
    wintest::Target link;
    // The message carries a handle to a pool block and, in the high word, the length of the data.
    // The bytes are copied before the block is freed, as the test reads them later.
    link.OnMessage(Msg::SendRequest, [&](win::WPARAM w, win::LPARAM l) {
        uint8_t* data = nullptr;
        gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
        asked.push_back(QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w)));
        gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
        return 0;
    });
    link.CreateHandle();
    // The entry is cleared at the end of the test because link is a local.
    gHandler.SetInteractiveWindow(kMarketCM, &link);
    // The fixture's dialog was initialised before the sessions changed and EQUITY was stored, so a
    // new one takes its place.
    dialog = std::make_unique<win::Final<CMarketMovementDlg>>(nullptr);
    dialog->CreateHandle();
    dialog->OnInitDialog();
    auto* instrument = dialog->findChild<QComboBox*>(win::DialogItemName(1047));
    instrument->setCurrentIndex(instrument->findText(QStringLiteral("EQUITY")));
    dialog->OnSelChangeInstrument();
    dialog->SymbolEdit().setText(QStringLiteral("ACC"));
    dialog->findChild<QLineEdit*>(win::DialogItemName(1041))->setText(QStringLiteral("EQ"));
    dialog->OnSearch();
    Deliver();
    ASSERT_EQ(asked.size(), 1u) << dialog->StatusText().toStdString();
    EXPECT_EQ(asked[0].mid(40), QByteArray("ACC       EQ") + QByteArray::fromHex("0001"));
    std::vector<MarketMovementRow> first;
    for (int16_t n = 0; n < 8; ++n)
        first.push_back(n == 5 ? MarketMovementRow{0, 0, 70, 80, 30, 10200, 9900, 0, 0, 0}
                               : MarketMovementInterval(n));
    // MarketMovementInterval gives prices in 1/10000000, so the intervals get 10050 instead, which
    // is 100.50 in this market. The totals record keeps its own 10200 and 9900.
    for (MarketMovementRow& r : first)
        if (r.kind) r.high = r.low = 10050;
    Reply(MarketMovementPage(0, first), kMarketCM);
    EXPECT_TRUE(dialog->IsPending());
    Reply(MarketMovementPage(0, {MarketMovementInterval(8)}), kMarketCM);
    EXPECT_FALSE(dialog->IsPending());
    ASSERT_EQ(dialog->List()->columnCount(), 6);
    // Seven intervals of the first page and one of the second, which again goes in on top, so row
    // 1 is interval 0.
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 8);
    EXPECT_EQ(ListRow(1), (QStringList{ListRow(1)[0], "0", "0", "0", "100.50", "100.50"}));
    EXPECT_TRUE(ListRow(1)[0].endsWith(QStringLiteral("   ")));
    EXPECT_EQ(dialog->ValueText(CMarketMovementDlg::kIdHigh), QStringLiteral("102.00"));
    EXPECT_EQ(dialog->ValueText(CMarketMovementDlg::kIdOpen), QStringLiteral("100.50"));
    gHandler.SetInteractiveWindow(kMarketCM, nullptr);
    cm.m_bLoggedOn = 0;
}
