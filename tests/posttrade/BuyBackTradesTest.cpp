// The Buy Back Trades dialog: the download at the first showing (its request, its packets and
// their counts, a refusal), the capital market's broadcasts, the list it shows and prints, and
// the packets and broadcasts it refuses.

#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "posttrade/BuyBackTradesDlg.h"
#include "protocol/TransCodes.h"
#include "responses/BuyBackMessages.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The capital market's interactive network window: it keeps what it gets.
class BuyBackLink : public wintest::Handlers, public CHostSendTarget {
public:
    BuyBackLink() {
        OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            requests.push_back(QByteArray(reinterpret_cast<const char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
        CreateHandle();
    }
    int GetMarketIndex() const override { return 0; }
    bool HasTcpLink() const override { return true; }
    std::vector<QByteArray> requests;
};

class BuyBackTradesTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        gHandler.SetInteractiveWindow(0, &link);
        CBuyBackTradesDlg::s_bDownload = true;
    }
    void TearDown() override {
        dlg.reset();
        gHandler.SetInteractiveWindow(0, nullptr);
        CBuyBackTradesDlg::s_bDownload = true;
        ReferenceDbFixture::TearDown();
    }
    CBuyBackTradesDlg& Make() {
        dlg = std::make_unique<win::Final<CBuyBackTradesDlg>>();
        dlg->CreateHandle();
        return *dlg;
    }
    std::vector<QByteArray> Sent() {
        wintest::DeliverPosted();
        return link.requests;
    }
    // As a link routes it: an answer with the market in both bytes of the word, a broadcast
    // with its market in the low byte and the link's market + 2 in the high one.
    void Deliver(const QByteArray& message, int market = 0, bool broadcast = false) {
        const int word = broadcast ? market | ((market + 2) << 8) : market * 257;
        ASSERT_TRUE(gHandler.PostDataMessage(dlg->GetSafeHwnd(), Msg::HostMessage, uint16_t(word),
                                             message.constData(), int(message.size())));
        wintest::DeliverPosted();
    }
    template <class W> W* Item(int id) { return dlg->findChild<W*>(win::DialogItemName(id)); }

    // A security on the wire: token, symbol "SYMn", series "EQ", prices 100.25 .. today.
    static BuyBackWireRecord Wire(int token, double previousVolume = 1000,
                                  double volumeToday = 500) {
        BuyBackWireRecord w;
        std::memset(&w, 0, sizeof w);
        w.token = ToWire(int16_t(token));
        SetPaddedText(w.symbol, QByteArray("SYM") + QByteArray::number(token));
        SetPaddedText(w.series, "EQ");
        w.previousVolume = ToWire(previousVolume);
        w.previousHigh = ToWire(int32_t(10250));
        w.previousLow = ToWire(int32_t(9900));
        w.previousWeightedAverage = ToWire(int32_t(10025));
        w.volumeToday = ToWire(volumeToday);
        w.highToday = ToWire(int32_t(10310));
        w.lowToday = ToWire(int32_t(10005));
        w.weightedAverageToday = ToWire(int32_t(10150));
        w.startDate = ToWire(HostDay(2026, 1, 5));
        w.endDate = ToWire(HostDay(2026, 3, 31));
        return w;
    }
    // A reply packet holding the tokens given, with its count of records sent so far.
    static QByteArray Packet(std::vector<int> tokens, int sentSoFar, bool last, int16_t error = 0) {
        BuyBackReply m;
        std::memset(&m, 0, sizeof m);
        m.header.transCode = TransCode::BuyBackReply;
        m.header.errorCode = error;
        m.header.length = int16_t(sizeof m);
        for (size_t i = 0; i < tokens.size(); ++i)
            m.entries[i].record = Wire(tokens[i]);
        m.sentSoFar = ToWire(int16_t(sentSoFar));
        m.lastPacket = last ? 'T' : 'N';
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }
    static QByteArray Broadcast(const std::vector<BuyBackWireRecord>& records, int count) {
        BuyBackBcastHead head;
        std::memset(&head, 0, sizeof head);
        head.header.transCode = TransCode::BuyBackBcast;
        head.count = ToWire(int16_t(count));
        QByteArray m(reinterpret_cast<const char*>(&head), sizeof head);
        for (const BuyBackWireRecord& r : records)
            m.append(reinterpret_cast<const char*>(&r), sizeof r);
        reinterpret_cast<MessageHeader*>(m.data())->length = int16_t(m.size());
        return m;
    }
    static std::vector<BuyBackRecord> Stored() {
        std::vector<BuyBackRecord> all;
        gLocalDB->GetAllBuyBackRecs(all);
        return all;
    }
    QStringList Row(int row) const {
        QStringList texts;
        const QTreeWidgetItem* item = dlg->List()->topLevelItem(row);
        for (int c = 0; item && c < item->columnCount(); ++c)
            texts << item->text(c);
        return texts;
    }

    win::Final<BuyBackLink> link;
    std::unique_ptr<CBuyBackTradesDlg> dlg;
};

// The first showing asks the host for the list (1300, 502 bytes, blanks in bytes 8-9, an empty
// body) and waits; 13 securities come in packets counted 6, 12 and 13, the last marked 'T'.
// Exactly 13 are stored and listed, and later showings read them without asking again.
TEST_F(BuyBackTradesTest, TheFirstShowingDownloadsTheListInPackets) {
    Make().show();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    QByteArray expected(502, '\0');
    expected[8] = ' ';
    expected[9] = ' ';
    const int16_t code = 1300, length = 502;
    std::memcpy(expected.data() + 10, &code, 2);
    std::memcpy(expected.data() + 38, &length, 2);
    EXPECT_EQ(sent[0].toHex(), expected.toHex());
    EXPECT_EQ(dlg->StatusText(), "Waiting for Host to reply...");
    EXPECT_FALSE(Item<QPushButton>(CBuyBackTradesDlg::kIdPrint)->isEnabled());

    Deliver(Packet({1, 2, 3, 4, 5, 6}, 6, false));
    Deliver(Packet({7, 8, 9, 10, 11, 12}, 12, false));
    EXPECT_EQ(Stored().size(), 12u);
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0); // the list waits for the last packet
    Deliver(Packet({13}, 13, true));
    EXPECT_EQ(Stored().size(), 13u);
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 13);
    EXPECT_EQ(dlg->Received(), 13);
    EXPECT_FALSE(CBuyBackTradesDlg::s_bDownload);
    EXPECT_EQ(dlg->StatusText(), "");
    EXPECT_TRUE(Item<QPushButton>(CBuyBackTradesDlg::kIdPrint)->isEnabled());
    EXPECT_EQ(Item<QLabel>(CBuyBackTradesDlg::kIdSymbol)->text(), "SYM1");
    EXPECT_EQ(Item<QLabel>(CBuyBackTradesDlg::kIdSeries)->text(), "EQ");

    // Exit hides; the next showing lists the stored records and sends nothing.
    Item<QPushButton>(CBuyBackTradesDlg::kIdExit)->click();
    EXPECT_FALSE(dlg->isVisible());
    ASSERT_NE(dlg.get(), nullptr);
    dlg->show();
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 13);

    // A dialog made anew (the next logon) asks again.
    dlg.reset();
    EXPECT_TRUE(CBuyBackTradesDlg::s_bDownload);
    Make().show();
    EXPECT_EQ(Sent().size(), 2u);
}

// A row: symbol and series, prices in rupees, volumes whole, the total volume with two
// decimals, the period as dates; a selected row names its symbol and series below the list.
TEST_F(BuyBackTradesTest, ARowShowsTheFiguresAndThePeriod) {
    gLocalDB->UpdateBuyBackLDB(BuyBackFromWire(Wire(1)));
    gLocalDB->UpdateBuyBackLDB(BuyBackFromWire(Wire(2, 2500.25, 0)));
    CBuyBackTradesDlg::s_bDownload = false;
    Make().show();
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 2);
    QByteArray start, end;
    gHandler.FormatHostDateTime(HostDay(2026, 1, 5), &start, nullptr);
    gHandler.FormatHostDateTime(HostDay(2026, 3, 31), &end, nullptr);
    EXPECT_EQ(Row(0), (QStringList{"SYM1", "EQ", "100.05", "103.10", "101.50", "500", "1000",
                                   "99.00", "102.50", "100.25", "1500.00",
                                   QString::fromLatin1(start), QString::fromLatin1(end)}));
    EXPECT_EQ(Row(1)[5], "0");
    EXPECT_EQ(Row(1)[6], "2500");
    EXPECT_EQ(Row(1)[10], "2500.25");
    dlg->List()->setCurrentItem(dlg->List()->topLevelItem(1));
    EXPECT_EQ(Item<QLabel>(CBuyBackTradesDlg::kIdSymbol)->text(), "SYM2");
    SaveGrab(dlg->grab().toImage(), "buyback.png");
}

// No records: "No Buy Backs" and nothing to print.
TEST_F(BuyBackTradesTest, AnEmptyDownloadSaysNoBuyBacks) {
    Make().show();
    Deliver(Packet({}, 0, true));
    EXPECT_EQ(dlg->StatusText(), "No Buy Backs");
    EXPECT_FALSE(Item<QPushButton>(CBuyBackTradesDlg::kIdPrint)->isEnabled());
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
}

// The derivatives market's 7211 is its spread broadcast: ignored. The capital market's is a
// change of buy-back securities: stored, and shown at once while the dialog is on screen.
TEST_F(BuyBackTradesTest, OnlyTheCapitalMarketsBroadcastChangesTheList) {
    CBuyBackTradesDlg::s_bDownload = false;
    Make();
    Deliver(Broadcast({Wire(4)}, 1), 1, true);
    EXPECT_TRUE(Stored().empty());
    Deliver(Broadcast({Wire(4)}, 1), 0, true); // hidden: stored all the same
    EXPECT_EQ(Stored().size(), 1u);
    dlg->show();
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 1);
    Deliver(Broadcast({Wire(4, 1000, 750), Wire(5)}, 2), 0, true);
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 2);
    EXPECT_EQ(Row(0)[5], "750");
    EXPECT_EQ(Row(1)[0], "SYM5");
}

// A refused download: the host's text in a warning box, the status line emptied, the list as it
// was, and the next showing asks again.
TEST_F(BuyBackTradesTest, ARefusedDownloadIsAskedForAgain) {
    Make().show();
    QByteArray refusal = Packet({}, 0, true, 16001);
    std::memcpy(refusal.data() + 52, "Buy back list not available", 27);
    Deliver(refusal);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, "Buy back list not available");
    EXPECT_EQ(dlg->StatusText(), "");
    EXPECT_TRUE(CBuyBackTradesDlg::s_bDownload);
    EXPECT_TRUE(Stored().empty());
    dlg->hide();
    dlg->show();
    EXPECT_EQ(Sent().size(), 2u);
}

// Packets and broadcasts are outside input: a count that runs past the slots of a packet,
// goes back, or past the records of a broadcast, and a packet cut short, are refused whole and
// reported; nothing of them is stored, and the download goes on with the next good packet.
TEST_F(BuyBackTradesTest, CountsPastWhatAMessageHoldsAreRefused) {
    Make().show();
    const QString refusedReply = "Buy back reply refused: its record count does not fit.";
    Deliver(Packet({1, 2, 3, 4, 5, 6}, 7, false)); // seven new in six slots
    EXPECT_EQ(dlg->StatusText(), refusedReply);
    Deliver(Packet({1, 2}, 2, false));
    EXPECT_EQ(Stored().size(), 2u);
    Deliver(Packet({}, 1, false)); // the count goes back
    EXPECT_EQ(dlg->StatusText(), refusedReply);
    Deliver(Packet({3}, 3, true).left(300)); // cut short
    EXPECT_EQ(dlg->StatusText(), refusedReply);
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_TRUE(CBuyBackTradesDlg::s_bDownload);

    Deliver(Broadcast({Wire(8)}, 2), 0, true); // two counted, one there
    EXPECT_EQ(dlg->StatusText(), "Buy back broadcast refused: its record count does not fit.");
    Deliver(Broadcast({Wire(8)}, -1), 0, true);
    EXPECT_EQ(Stored().size(), 2u);

    Deliver(Packet({3}, 3, true));
    EXPECT_EQ(Stored().size(), 3u);
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 3);
}

// Print: the title, the closing line, then each list line (the heading first) as its first 100
// characters, the rest of it (or an empty line) and a dashed line.
TEST_F(BuyBackTradesTest, PrintSplitsEachLineAtAHundredCharacters) {
    const QString pdf = workFolder() + QStringLiteral("/buyback.pdf");
    PdfPrinting printing(pdf);
    QWidget frame;
    CPrintView* view = CPrintView::Create(&frame, new QWidget(&frame));
    ASSERT_NE(view, nullptr);
    QStringList printed;
    printing.answer = [&](QPrinter&) {
        printed = view->Lines();
        return true;
    };
    gLocalDB->UpdateBuyBackLDB(BuyBackFromWire(Wire(1)));
    CBuyBackTradesDlg::s_bDownload = false;
    Make().show();
    Item<QPushButton>(CBuyBackTradesDlg::kIdPrint)->click();
    EXPECT_EQ(printing.dialogs, 1);
    const QString dashes(100, QLatin1Char('-'));
    EXPECT_EQ(printed,
              (QStringList{
                  "BUY BACK TRADES  REPORT", "End of BUY BACK TRADES  REPORT",
                  "Symbol   Series   Low Prc. Today   High Prc. Today   Wt. Avg. Today   "
                  "Volume Today   Prev. Volume   ",
                  "Prev. Low Prc.   Prev. High Prc.   Prev. Wt. Avg.   Total Volume   Start Date   "
                  "End Date ",
                  dashes,
                  "SYM1       EQ             100.05            103.10           101.50            "
                  "500           1000   ",
                  "         99.00            102.50           100.25        1500.00   05JAN2026    "
                  "31MAR2026",
                  dashes}));
    EXPECT_GE(PdfPageCount(pdf), 1);
}

} // namespace
