// The asset window: rows in the asset map's bucket order, the asset price broadcast with its
// instrument's rules (multiplier, database writes, hand-on to the market-by-price windows), the
// best prices, the change colours, the scroll range and the layout value.

#include "quotes/AssetWindow.h"
#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "localdb/AssetRecords.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "shell/AppSettings.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

using namespace inqtest;
using W = CAssetWindow;

// Four assets go into the local database before a test begins, and the window is not built until
// Open(), because a window takes its rows from the stored assets as it opens. A test that needs
// more assets therefore stores them first. Broadcasts then go in through Send(), and results are
// read back from three places: the grid's text, the row data and the stored record.
class AssetWindowTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        StoreAsset(1, "USDINR", 4);
        StoreAsset(2, "EURINR", 4);
        StoreAsset(273, "A-VERY-LONG-ASSET", 2); // bucket 0, as token 1 and 2
        StoreAsset(16, "GBPINR", 4);             // bucket 1
    }
    // The window goes before the base fixture takes down what it was opened on. Resetting an empty
    // pointer is harmless, so a test that never calls Open() ends the same way.
    void TearDown() override {
        window.reset();
        InquiryFixture::TearDown();
    }
    // The record starts zeroed, so the stored prices are 0 until a broadcast writes them. The
    // instrument test counts on that for its first expectations.
    static void StoreAsset(int32_t token, const char* name, int16_t precision) {
        AssetRecord a{};
        a.token = token;
        SetFieldText(a.name, name);
        a.precision = precision;
        Store(ComRec::ASSET, a);
    }
    // 540 by 20 is the size of the one-line strip, the short form in which a new window starts.
    // Tests reach the full form with kCmdForm, which toggles between the two.
    void Open() {
        window = std::make_unique<win::Final<W>>();
        window->resize(540, 20);
    }
    // A 7213 as the window gets it: the header in local order, the body as sent.
    static QByteArray Value(int32_t token, int32_t bid, int32_t ask, int32_t spot, int32_t close,
                            const char* instrument, int extra = 0) {
        // The extra bytes lengthen the message past its fixed part and stay zero, so a test can
        // tell the received size from kValueLength.
        QByteArray m(CAssetRows::kValueLength + extra, '\0');
        MessageHeader h{};
        h.transCode = TransCode::AssetValueBcast;
        h.length = int16_t(m.size() + 100); // the header's word is not what arrived
        std::memcpy(m.data(), &h, sizeof h);
        // The width written follows the argument's type: an int32_t puts four bytes in network
        // order at each offset. Passing a wider or narrower type would spill into the next field
        // or leave part of this one unset.
        qToBigEndian(token, m.data() + 40);
        qToBigEndian(bid, m.data() + 44);
        qToBigEndian(ask, m.data() + 48);
        qToBigEndian(spot, m.data() + 52);
        // Six letters fill bytes 66 to 71 exactly, with no terminator, and the close begins at 72.
        // The instrument is copied first, so the close still lands whole at its place.
        std::memcpy(m.data() + 66, instrument, std::strlen(instrument));
        qToBigEndian(close, m.data() + 72);
        return m;
    }
    // Only the token and one bid and ask are filled, at offsets 58 and 158; the remaining bytes
    // are zero, the header's length word included.
    static QByteArray Mbp(int32_t token, int32_t bid, int32_t ask) {
        QByteArray m(CAssetRows::kMbpLength, '\0');
        MessageHeader h{};
        h.transCode = TransCode::AssetMbpBcast;
        std::memcpy(m.data(), &h, sizeof h);
        qToBigEndian(token, m.data() + 40);
        qToBigEndian(bid, m.data() + 58);
        qToBigEndian(ask, m.data() + 158);
        return m;
    }
    // The size travels as an argument beside the data, apart from the header's own length word.
    // Deliver() runs the queue, so the window has handled the message by the time this returns.
    void Send(const QByteArray& m) {
        gHandler.PostDataMessage(window.get(), Msg::HostMessage, 0, m.constData(), int(m.size()));
        Deliver();
    }
    // The row is looked up by token at each call, since an asset's place comes from the bucket
    // order and not from the order in which it was stored.
    QString Cell(int32_t token, int column) const {
        return window->Grid()->GetItemText(window->Rows().RowOf(token), column);
    }
    // The colour pair a cell shows, by its back colour.
    int Pair(int row, int column) const {
        // Compares the cell with the grid's three colour entries and returns the first match, or
        // -1 when none fits. The entries must differ in back colour for the answer to tell them
        // apart.
        const CGGrid* g = window->Grid();
        for (int p = 0; p < 3; ++p)
            if (g->GetBkColorEntry(p) == g->GetItemPairBkColor(row, column)) return p;
        return -1;
    }
    // Reads the database afresh, so it shows what a broadcast wrote there, which can differ from
    // what the row on screen holds.
    AssetRecord Stored(int32_t token) const {
        AssetRecord a{};
        Db().ReadAssetInfo(token, &a);
        return a;
    }

    std::unique_ptr<W> window;
};

} // namespace

TEST_F(AssetWindowTest, RowsFollowTheBucketOrderWithNamesCutToTen) {
    // Each token is put at the front of its bucket: 1, then 273, then 2 leave bucket 0 as 2, 273,
    // 1, and bucket 1 follows with 16. A different reading order gives a different row order.
    EXPECT_EQ(CAssetRows::BucketOrder({1, 273, 16, 2}), (std::vector<int32_t>{2, 273, 1, 16}));
    Open();
    ASSERT_EQ(window->RowCount(), 4);
    // Read in token order (1, 2, 16, 273): bucket 0 holds 273, 2, 1 from its front.
    const QStringList names = {"A-VERY-LON", "EURINR", "USDINR", "GBPINR"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(window->Grid()->GetItemText(r, W::kName), names[r]) << r;
        // Before any price arrives the cell reads 0.0, whatever the asset's decimals; the
        // four-decimal texts in the later tests come from broadcasts.
        EXPECT_EQ(window->Grid()->GetItemText(r, W::kBid), QStringLiteral("0.0")) << r;
    }
    // The row itself holds the cut name, so the ten-character limit is not just a matter of how
    // the cell is drawn.
    EXPECT_STREQ(window->Rows().Row(0).name, "A-VERY-LON");
}

// The strip has no header: a dealer learns what each cell is from its tip. Once the full form
// shows the header, a cell's tip is the grid's own again (none for a text that fits).
TEST_F(AssetWindowTest, EachCellOfTheStripNamesItsColumnInItsTip) {
    Open();
    window->show();
    CGGrid* grid = window->Grid();
    // The cell's rectangle is fetched at each call because the form and header commands move the
    // cells. The window has to be shown for the cell to have a visible rectangle to point into.
    const auto tip = [grid](int column) {
        const QRect cell = grid->GetVisibleCellRect(0, column);
        return grid->OnToolTipText(grid->objectName().toInt(), cell.center());
    };
    const char* const headings[W::kColumns] = {"Asset Name", "Bid value",    "Ask value",
                                               "Spot value", "Price Change", "% Price Change"};
    ASSERT_FALSE(grid->IsHeaderVisible());
    for (int c = 0; c < W::kColumns; ++c)
        EXPECT_EQ(tip(c), QLatin1String(headings[c])) << c;
    window->DoCommand(W::kCmdForm);
    window->DoCommand(W::kCmdHeader);
    ASSERT_TRUE(grid->IsHeaderVisible());
    EXPECT_EQ(tip(W::kBid), QString());
}

TEST_F(AssetWindowTest, AssetPriceBroadcastByInstrument) {
    Open();
    // The cases run in order on the same asset and build on each other: the bid and ask expected
    // for the last two are those UNDCUR left in the row, and the stored values carry over too.
    struct Case {
        const char* instrument;
        int32_t bid, ask, spot, close; // as sent
        double rowBid, rowAsk, rowSpot;
        int32_t storedSpot, storedBid;
    };
    // The stored record starts at 0; UNDIRD and UNDIRT keep the row's bid and ask, UNDIRD
    // stores the spot alone and UNDIRT nothing.
    const Case cases[] = {
        {"INSTRC", 74500, 74600, 74550, 74000, 74.5, 74.6, 74.55, 0, 0},
        {"UNDCUR", 745000000, 746000000, 745500000, 740000000, 74.5, 74.6, 74.55, 745500000,
         745000000},
        {"UNDIRD", 1, 1, 7455000, 7400000, 74.5, 74.6, 0.7455, 7455000, 745000000},
        {"UNDIRT", 1, 1, 7460000, 7400000, 74.5, 74.6, 0.746, 7455000, 745000000},
    };
    // INSTRC prices are divided by 1000 (74500 gives 74.5) and the other three by 10000000
    // (7455000 gives 0.7455). The database keeps the number as sent, unscaled. The bid and ask of
    // 1 in the last two cases would show as a tiny price if they were taken over.
    for (const Case& c : cases) {
        Send(Value(1, c.bid, c.ask, c.spot, c.close, c.instrument));
        const AssetRow& row = window->Rows().Row(window->Rows().RowOf(1));
        EXPECT_DOUBLE_EQ(row.bid, c.rowBid) << c.instrument;
        EXPECT_DOUBLE_EQ(row.ask, c.rowAsk) << c.instrument;
        EXPECT_DOUBLE_EQ(row.spot, c.rowSpot) << c.instrument;
        EXPECT_EQ(Stored(1).dealPrice, c.storedSpot) << c.instrument;
        EXPECT_EQ(Stored(1).bidPrice, c.storedBid) << c.instrument;
    }
    // The change and its percentage are rounded to the asset's decimals; a close of 0 gives 0.
    Send(Value(1, 0, 0, 745500000, 740000000, "UNDCUR"));
    // 74.55 less a close of 74 is 0.55, and 0.55 / 74 * 100 is 0.74324..., cut to 0.7432 by the
    // four decimals of asset 1.
    EXPECT_EQ(Cell(1, W::kChange), QStringLiteral("0.5500"));
    EXPECT_EQ(Cell(1, W::kPercent), QStringLiteral("0.7432"));
    // No close, no move: neither a change nor a percentage.
    Send(Value(1, 0, 0, 745500000, 0, "UNDCUR"));
    // Taken literally, a close of 0 would make the change the whole price, 74.55, and the
    // percentage a division by zero.
    EXPECT_EQ(Cell(1, W::kChange), QStringLiteral("0.0000"));
    EXPECT_EQ(Cell(1, W::kPercent), QStringLiteral("0.0000"));
}

TEST_F(AssetWindowTest, UnknownTokenGetsARowAndTheFullFormGrows) {
    Open();
    window->DoCommand(W::kCmdForm);
    ASSERT_FALSE(window->IsShortForm());
    // Measured in the full form with four rows, so the comparison below sees only the growth from
    // the fifth.
    const int height = window->Grid()->height();
    // No asset is stored under token 99, so the added row has no name to show and falls back to
    // four decimals.
    Send(Value(99, 10000, 20000, 15000, 0, "UNDCUR"));
    EXPECT_EQ(window->RowCount(), 5);
    EXPECT_EQ(int(window->Grid()->GetRowCount()), 5);
    EXPECT_TRUE(Cell(99, W::kName).isEmpty());
    EXPECT_EQ(window->Rows().Row(window->Rows().RowOf(99)).decimals, 4);
    EXPECT_FALSE(window->IsShortForm());
    EXPECT_GT(window->Grid()->height(), height) << "laid out again for the added row";
}

TEST_F(AssetWindowTest, MarketByPriceWindowsGetTheMessageWithTheLengthReceived) {
    // A market-by-price window that keeps what it is handed.
    std::vector<Answer> handed;
    wintest::Target mbp;
    mbp.OnMessage(Msg::AssetValueBroadcast, [&handed](win::WPARAM w, win::LPARAM l) {
        // The bytes are copied out while the block is locked, and the block is freed by the
        // receiver. Keeping the pointer instead would leave the test reading memory already given
        // back. The high word of the first parameter says how many bytes to copy.
        uint8_t* data = nullptr;
        gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
        handed.push_back({w, QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w))});
        gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
        return 0;
    });
    mbp.CreateHandle();
    // The target is a local object, so it must leave the register before the test returns. That is
    // why Unregister stands ahead of the first ASSERT, which would end the test early if it
    // failed.
    const int slot = gApp.m_WindowKinds.Register(kWndMBP, &mbp);
    Open();
    const QByteArray sent = Value(1, 745000, 746000, 745500, 740000, "UNDCUR", 6);
    Send(sent);
    // Send() delivers the broadcast to the asset window; this second round is for the message that
    // window passes on.
    Deliver();
    gApp.m_WindowKinds.Unregister(kWndMBP, slot);
    ASSERT_EQ(handed.size(), 1u);
    const Answer& a = handed[0];
    // Three lengths are in play: the fixed part, the six bytes more that were sent, and the
    // header's word, which claims 100 beyond that. What is handed on must be the size sent.
    EXPECT_EQ(int(win::HIWORD(a.wParam)), sent.size());
    int32_t token = 0, spot = 0;
    // Read without any swapping. Had the token stayed in network order, a little-endian machine
    // would read 16777216 here instead of 1.
    std::memcpy(&token, a.data.constData() + 40, 4);
    std::memcpy(&spot, a.data.constData() + 52, 4);
    EXPECT_EQ(token, 1) << "in local order";
    EXPECT_EQ(spot, 745500);
}

TEST_F(AssetWindowTest, BestPricesAndTheirChangeColours) {
    Open();
    // The first message only sets the prices that the next one is compared with; a colour tells
    // the move since the previous message.
    Send(Mbp(2, 744000000, 745000000));
    Send(Mbp(2, 744500000, 745500000)); // both rise
    const int row = window->Rows().RowOf(2);
    EXPECT_EQ(Cell(2, W::kBid), QStringLiteral("74.4500"));
    // Bid and ask use the pairs in opposite senses: pair 1 marks a rising ask but a falling bid,
    // and pair 2 a rising bid. An unchanged price goes back to pair 0.
    EXPECT_EQ(Pair(row, W::kAsk), 1) << "a rising ask";
    EXPECT_EQ(Pair(row, W::kBid), 2) << "a rising bid";
    Send(Mbp(2, 744000000, 745500000));
    EXPECT_EQ(Pair(row, W::kBid), 1) << "a falling bid";
    EXPECT_EQ(Pair(row, W::kAsk), 0) << "unchanged";
    // Best prices change the row alone, unlike an UNDCUR price broadcast, which also writes the
    // bid to the database.
    EXPECT_EQ(Stored(2).bidPrice, 0) << "nothing stored";
    window->resize(540, 20);
    SaveGrab(window->grab().toImage(), "asset-window-short.png");
}

TEST_F(AssetWindowTest, ScrollRangeFromTwentyOneRows) {
    // Sixteen tokens, 100 to 115, join the fixture's four without repeating any, which makes
    // exactly the 20 rows that still need no scrolling.
    for (int32_t t = 100; t < 116; ++t)
        StoreAsset(t, "X", 2);
    Open();
    ASSERT_EQ(window->RowCount(), 20);
    EXPECT_EQ(window->ScrollMaximum(), 0);
    Send(Value(500, 1, 1, 1, 1, "UNDCUR"));
    EXPECT_EQ(window->RowCount(), 21);
    // The range jumps from 0 to two row pitches with the 21st row, so it is not simply one pitch
    // for each row past the twentieth.
    EXPECT_EQ(window->ScrollMaximum(), window->Pitch() * 2);
    window->DoCommand(W::kCmdForm);
    window->resize(560, 400);
    SaveGrab(window->grab().toImage(), "asset-window-full.png");
}

TEST_F(AssetWindowTest, LayoutValueRoundTripAndTheBlankDefault) {
    Open();
    // Registering gives the window the slot its settings are kept under; the value name used
    // below, IndexWindow-0, goes with the first slot.
    const int slot = gApp.m_WindowKinds.Register(kWndIndex, window.get());
    CAppSettings settings;
    EXPECT_EQ(window->RestoreLayout(), 1) << "no value: the creation layout stays";
    EXPECT_TRUE(window->IsShortForm());

    ASSERT_TRUE(
        settings.WriteCurrentUserValue(QStringLiteral("IndexWindow-0"), QStringLiteral(" ")));
    // A blank value counts as no layout: the default is applied and also written back in its
    // place, as the read below shows.
    EXPECT_EQ(window->RestoreLayout(), 1);
    QString value;
    settings.ReadCurrentUserValue(QStringLiteral("IndexWindow-0"), value);
    EXPECT_EQ(value, QString::fromLatin1(W::kDefaultLayout));
    EXPECT_TRUE(window->IsShortForm());
    // QRect takes both corners as inside the rectangle, so this grid is 214 wide and 15 high.
    EXPECT_EQ(window->Grid()->geometry(), QRect(QPoint(2, 2), QPoint(215, 16)));

    for (int i = 0; i < 3; ++i) // full, short, full: the buttons as the short form places them
        window->DoCommand(W::kCmdForm);
    const QStringList fields = window->LayoutFields();
    // The window gives its own fields without the three that lead a saved value, so the test puts
    // three in front, and ends the text with a bar.
    ASSERT_EQ(fields.size(), W::kLayoutFields - 3);
    EXPECT_EQ(fields[0], QStringLiteral("0"));
    const QString saved = QStringLiteral("1,2,3,4|0| |") + fields.join(QLatin1Char('|')) + "|";
    // Back to the short form first, so that applying the saved value has a form to change.
    window->DoCommand(W::kCmdForm);
    ASSERT_TRUE(window->ApplyLayout(saved));
    EXPECT_FALSE(window->IsShortForm());
    EXPECT_EQ(window->LayoutFields(), fields);

    // A damaged value is refused whole.
    QString damaged = saved;
    // The first change flips the leading window field from 0 to 1, the second spoils a number much
    // later in the value. A reader that applied fields as it went would already have acted on the
    // first before meeting the x.
    damaged.replace(QStringLiteral("|0| |0|"), QStringLiteral("|0| |1|"));
    damaged.replace(fields[13], QStringLiteral("2,2,x,17"));
    EXPECT_FALSE(window->ApplyLayout(damaged));
    EXPECT_FALSE(window->IsShortForm());
    gApp.m_WindowKinds.Unregister(kWndIndex, slot);
}

// Export writes the rows in place of the file chosen in a folder of the machine, whole; a file
// that cannot be written stays as it was, is told, and the rows go to the clipboard instead, as
// the box says.
TEST_F(AssetWindowTest, AnExportThatCannotBeWrittenGoesToTheClipboard) {
    Open();
    const QString chosen = root() + QStringLiteral("/exports/Asset.csv");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(chosen).path()));
    const auto chooser = DepthKit::g_fnChooseExportFile;
    // Stands in for the file dialog and returns the chosen path at once. It refers to a local
    // variable, so the former chooser is put back at the end.
    DepthKit::g_fnChooseExportFile = [&](QWidget*, const QString&, const QString&,
                                         const QString&) { return chosen; };
    window->DoCommand(W::kCmdExport);
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    EXPECT_TRUE(saved.contains("USDINR")) << saved.constData();
    for (const char* point : {"file.write", "file.rename"}) {
        // Emptied in each round, so that the text found afterwards must come from this export and
        // not from the round before.
        QApplication::clipboard()->clear();
        const size_t boxes = BoxTexts().size();
        {
            // The inner block ends the armed fault as soon as the command is done; the file checks
            // that follow then run without it. Declaring the reset before arming keeps the fault
            // inside this scope.
            fault::ScopedReset disarm;
            fault::FailOnCall(point, 1);
            window->DoCommand(W::kCmdExport);
        }
        ASSERT_EQ(BoxTexts().size(), boxes + 1) << point;
        EXPECT_TRUE(BoxTexts().back().startsWith(QStringLiteral("Couldn't open file")));
        // The clipboard copy separates its columns with tabs, hence the tab after the name.
        EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("USDINR\t")))
            << point;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Byte for byte the first export, whether the write or the rename was the call that
        // failed.
        EXPECT_EQ(file.readAll(), saved) << point;
        file.close();
    }
    DepthKit::g_fnChooseExportFile = chooser;
}

TEST_F(AssetWindowTest, ThemeStateRoundTripAndADamagedBlockRefused) {
    Open();
    window->DoCommand(W::kCmdForm);
    window->DoCommand(W::kCmdHeader);
    window->DoCommand(W::kCmdGridLines);
    window->DoCommand(W::kCmdColumnBid);
    window->DoCommand(W::kCmdFirstRow + 1);
    window->SetCaption(QStringLiteral("Rates"));
    const QByteArray state = window->GetThemeState();
    // Makes sure that the 59 bytes kept by the first damaged block below are really a cut.
    ASSERT_GT(state.size(), 60);

    auto other = std::make_unique<win::Final<W>>();
    other->ApplyThemeState(&state);
    EXPECT_FALSE(other->IsShortForm());
    EXPECT_TRUE(other->Grid()->IsHeaderVisible());
    EXPECT_EQ(other->Grid()->geometry(), window->Grid()->geometry());
    EXPECT_EQ(other->Grid()->GetColumnWidth(W::kBid), 0);
    ASSERT_EQ(window->ShownRows(), window->RowCount() - 1);
    EXPECT_EQ(other->ShownRows(), window->ShownRows());
    EXPECT_EQ(other->GetCaption(), QStringLiteral("Rates"));
    // Comparing the whole block also covers what has no check of its own above, such as the grid
    // lines.
    EXPECT_EQ(other->GetThemeState(), state);

    // Writing through data() gives the copy its own bytes, so the good state stays as it was for
    // the other cases.
    QByteArray badRect = state;
    const int32_t right = -5; // the grid's right edge left of its left edge
    std::memcpy(badRect.data() + 8, &right, sizeof right);
    const struct {
        const char* what;
        QByteArray block;
    } damaged[] = {
        {"cut inside the numbers", state.left(59)},
        {"rectangle out of shape", badRect},
        {"caption without its end", state.chopped(1)},
    };
    for (const auto& d : damaged) {
        auto fresh = std::make_unique<win::Final<W>>();
        // The state held is that of a full form with changes, and a fresh window is in the short
        // form, so even a partly applied block would show as a difference from this.
        const QByteArray before = fresh->GetThemeState();
        fresh->ApplyThemeState(&d.block);
        EXPECT_TRUE(fresh->IsShortForm()) << d.what;
        EXPECT_EQ(fresh->GetThemeState(), before) << d.what;
    }
}
