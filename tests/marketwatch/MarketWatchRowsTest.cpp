// The market watch's rows: putting contracts and spreads into rows, the notes, what the store
// window is told, the broadcast subscriptions of each row kind, the paced quote requests and
// what other windows read of the current row.

#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "platform/win/Timers.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "services/OrderPreset.h"
#include "shell/GlobalHandlerShell.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"

using namespace mwtest;

namespace {

class MarketWatchRowsTest : public MarketWatchTest {
protected:
    void SetUp() override {
        MarketWatchTest::SetUp();
        storeWindow = StoreRecorder();
        subscriptions = SubscriptionRecorder();
        // The high word of wParam gives the length of the request and lParam names the pool block
        // that holds it. Whoever takes the message also gives the block back, so this handler
        // locks it, copies it out and frees it with the same pool kind.
        interactive.OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            // The bytes are copied before the block is freed, so a test can still read the request
            // after its block has gone back to the pool.
            requests.push_back(QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return win::LRESULT(0);
        });
        interactive.CreateHandle();
        // The handler must know the window for this market before a row is added, since adding a
        // contract may send a quote request at once.
        gHandler.SetInteractiveWindow(kMarketCD, &interactive);
        watch = OpenWatch();
        ASSERT_NE(watch, nullptr);
        grid = watch->GetGrid();
    }
    // The order matters: pending messages are delivered while their recorders still stand, then
    // the watches go, and only then the recorders, so that what a closing watch sends still finds
    // its window.
    void TearDown() override {
        Deliver(); // the subscription records posted are taken
        watches.clear();
        main.reset();
        subscriptions.reset();
        storeWindow.reset();
        MarketWatchTest::TearDown();
    }
    // Several rounds rather than one, so that a message posted while another is being handled is
    // delivered as well.
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }
    // Adds with the flags 0, 1, 0, which let the watch speak up: a missing contract leaves its
    // note in the row and a duplicate raises a box. The flags 1, 0, 1 used further down make a
    // quiet add. The result is 0 on success.
    int Add(int32_t token, int row) {
        return watch->AddContractRow(KeyOf(token), row, 0, 1, 0, nullptr);
    }
    QString Cell(int row, int column) const { return grid->GetItemText(row, column); }
    // Row 0 the option, row 1 the spread of the two futures with that leg type, row 2 their
    // cross-currency pair, row 3 the asset.
    void AddEachRowKind(int spreadType) {
        // A failing ASSERT ends this helper alone and not the test that called it, so the first
        // failure reported is the one to look at; later ones may only follow from rows that were
        // not filled.
        ASSERT_EQ(Add(kOption, 0), 0);
        ASSERT_EQ(watch->AddSpreadRow(1, kFuture, kFuture2, spreadType), 0);
        CrossCurrContractRecord pair{};
        // The two fill calls take a finished record and do no lookup of their own here, so the
        // pair and the asset are read from the local database first.
        ASSERT_EQ(gLocalDB->GetCrossCurrencyContractInfo(kFuture, kFuture2, &pair), 0);
        watch->FillCrossCurrencyRow(2, pair, 3);
        AssetRecord asset{};
        ASSERT_EQ(gLocalDB->GetAssetInfoFromDB(kAsset, &asset), 0);
        watch->FillAssetRow(3, asset);
    }

    std::unique_ptr<Recorder> storeWindow;
    // Held by pointer so that a test can destroy the window early and see what becomes of a
    // message still waiting for it.
    std::unique_ptr<Recorder> subscriptions;
    wintest::Target interactive;
    // Copies of the quote requests in the order they arrived. They arrive by message, so deliver
    // before counting them.
    std::vector<QByteArray> requests;
    // Set by SetUp and not owned here; the grid pointer below is taken from this watch, so use
    // neither after closing it.
    CMarketWatch* watch = nullptr;
    CGGrid* grid = nullptr;
};

} // namespace

TEST_F(MarketWatchRowsTest, AddsGrowTheGridUntilTheRowLimit) {
    // The position is a place on the screen, not a row index. The result is what the add returns,
    // 0 or -2, and rowsAfter is the row count once the add is done.
    struct Case {
        int rows, position, result, rowsAfter;
        bool refused;
    };
    const Case cases[] = {
        {476, 475, 0, 501, false}, // the last row, below 476: 25 more rows
        {477, 476, 0, 477, false}, // the last row from 476 on: no growth, the add goes on
        {501, 500, -2, 501, true}, // beyond the 500th row: refused
        {100, 10, 0, 100, false},  // not the last row
    };
    for (const Case& c : cases) {
        grid->SetRowCount(uint32_t(c.rows));
        // The limit is judged by screen position while the add takes a row index, so the position
        // is translated through the row order first. Position 475 of 476 rows is the last one, and
        // 476 + 25 gives the 501 expected.
        const int row = grid->GetRowOrderArray()[size_t(c.position)];
        // The boxes pile up over the cases, so each case compares the count with the one before
        // its own add.
        const size_t boxes = Boxes().size();
        EXPECT_EQ(Add(kFuture, row), c.result) << c.position;
        EXPECT_EQ(int(grid->GetRowCount()), c.rowsAfter) << c.position;
        EXPECT_EQ(Boxes().size() - boxes, c.refused ? 1u : 0u) << c.position;
        if (c.refused) {
            EXPECT_EQ(Boxes().back().first, "Cannot Add Rows To this Market watch");
            EXPECT_EQ(watch->GetRowToken(row), 0);
        } else {
            EXPECT_EQ(watch->GetRowToken(row), kFuture);
        }
        // Without this the next case would find the same future standing in another row and raise
        // the duplicate box, which would spoil its count of boxes.
        watch->ClearRow(row);
    }
}

TEST_F(MarketWatchRowsTest, ContractsFillTheirRowsAndTellOfMissingOnesAndDuplicates) {
    // A future and an option.
    ASSERT_EQ(Add(kFuture, 0), 0);
    ASSERT_EQ(Add(kOption, 1), 0);
    // Row, column, text. A future has an empty strike and option type where the option shows
    // 83.0000 and CE; column 19 is the reverse, filled for the future and empty for the option.
    const std::tuple<int, int, const char*> cells[] = {
        {0, 0, "FUTCUR"}, {0, 1, "USDINR"},  {0, 2, "29JAN2031"}, {0, 3, ""},   {0, 4, ""},
        {0, 5, "0"},      {0, 8, "?"},       {0, 11, "0.0000"},   {0, 9, "0"},  {0, 23, "0.00"},
        {0, 29, "0.00"},  {0, 19, "0.0000"}, {1, 3, "83.0000"},   {1, 4, "CE"}, {1, 31, "0.0000"},
        {1, 19, ""},      {0, 17, "0"},      {0, 25, "0"}};
    for (const auto& [row, column, text] : cells)
        EXPECT_EQ(Cell(row, column), QString::fromLatin1(text)) << row << "," << column;
    EXPECT_EQ(watch->GetRowKind(0), MW::Kind::Contract);
    EXPECT_EQ(watch->GetAssetToken(0), 1);
    // The number of decimals kept with the row agrees with the price cells above, such as 0.0000.
    EXPECT_EQ(grid->GetRowData(0, MW::Word::Decimals), 4);
    EXPECT_NE(uint32_t(grid->GetRowData(0, MW::Word::Flags)) & MW::kAnnounced, 0u);

    // A contract that does not exist: the note spans the row from the Update Indicator; a quiet
    // add says nothing.
    ContractKey missing = KeyOf(kFuture);
    SetFieldString(missing.symbol, QStringLiteral("NOSUCH"));
    EXPECT_EQ(watch->AddContractRow(missing, 2, 1, 0, 1, nullptr), -1);
    // The span holds the position of the column where a note begins, and -1 means that no note
    // lies across the row. The quiet add fails with the same -1 result but leaves the row without
    // a note.
    EXPECT_EQ(grid->GetRowSpan(2), -1);
    EXPECT_EQ(watch->AddContractRow(missing, 2, 0, 1, 0, nullptr), -1);
    // The column is turned into its position because columns can stand in another order than their
    // numbers.
    EXPECT_EQ(grid->GetRowSpan(2), grid->GetColumnPosition(MW::Col::UpdateIndicator));
    EXPECT_EQ(Cell(2, MW::Col::UpdateIndicator), QStringLiteral("Security Does Not Exist "));

    // A contract standing elsewhere is told once and filled again.
    EXPECT_EQ(Add(kFuture, 2), 0);
    EXPECT_EQ(Add(kFuture, 3), 0);
    EXPECT_EQ(watch->GetRowToken(2), kFuture);
    EXPECT_EQ(watch->GetRowToken(3), kFuture);
    // The row carried the note of the missing contract; filling it with a real one must take the
    // span away, or the note would cover the new cells.
    EXPECT_EQ(grid->GetRowSpan(2), -1);
    // Two adds met the future already standing in row 0, yet there is one box: the watch does not
    // repeat it for the second.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Security Already Set Up");
}

TEST_F(MarketWatchRowsTest, StatusNotesSpanTheRow) {
    // One record serves the whole table. Each case overwrites its status and exclusion times, so
    // nothing of the previous case remains in those fields.
    ContractRecord contract{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(kFuture, &contract), 0);
    struct Case {
        int16_t status;
        int32_t expelledFrom, expelledUntil;
        const char* note; // null: none
    };
    const Case cases[] = {
        {3, 0, 0, "SUSPENDED"},
        {0, 86400, 0, "EXPELLED"},           // expelled since 1980, open-ended
        {0, 86400, 2 * 86400, nullptr},      // the exclusion has ended
        {0, Expiry(2035, 1, 1), 0, nullptr}, // not yet
        {0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // This fill still uses the values of the case before, so the row comes to the next fill
        // with a past and not as a fresh one.
        watch->FillContractRow(0, contract); // a row that was suspended before
        contract.marketTypes[0].status = c.status;
        contract.value116 = c.expelledFrom;
        contract.value120 = c.expelledUntil;
        // Marks the row as suspended by hand. The cases with status 0 then show that the fill
        // below replaces an old status instead of adding to it.
        watch->SetRowStatus(0, 3, 0);
        watch->FillContractRow(0, contract);
        if (c.note) {
            // Status notes begin at the buy volume, further along than the note for a missing
            // contract, which begins at the update indicator.
            EXPECT_EQ(grid->GetRowSpan(0), grid->GetColumnPosition(MW::Col::BuyVolume)) << c.note;
            EXPECT_EQ(Cell(0, MW::Col::BuyVolume), QString::fromLatin1(c.note));
        } else {
            EXPECT_EQ(grid->GetRowSpan(0), -1) << c.expelledFrom;
        }
        EXPECT_EQ(watch->GetRowStatus(0), c.status);
        // A note alone does not mean expelled: the suspended case has one and expects 0, the
        // open-ended exclusion has one and expects 1, and the cases without a note expect 0.
        EXPECT_EQ(watch->GetRowExpelled(0), c.note && c.status != 3 ? 1 : 0);
    }
}

TEST_F(MarketWatchRowsTest, EveryOccasionTellsTheStoreWindow) {
    Deliver();
    // Opening the watch may have sent requests of its own; they are dropped so that the ones
    // checked below come from the steps of this test.
    storeWindow->taken.clear();
    // Returns a copy of the newest store request. There must be at least one, since taking the
    // last element of an empty list is undefined.
    auto lastRequest = [&] { return storeWindow->Of(Msg::MarketWatchStore).back(); };
    // Compares the whole request byte by byte, so a difference in a field that the failure text
    // does not print, such as the market, fails as well.
    auto expectRequest = [&](const Taken& t, MWStoreRequest want) {
        EXPECT_EQ(std::memcmp(&t.request, &want, sizeof want), 0)
            << t.request.firstRow << " " << t.request.lastRow << " " << t.request.close << " "
            << t.request.del << " " << t.request.purge << " " << t.request.reload;
        EXPECT_TRUE(t.withGrid);
    };

    // The rows load: the stored rows give way to the grid's.
    Registry({{1, 3, "MW1"}});
    watch->LoadRowsOnce(1);
    expectRequest(lastRequest(), {0, 500, 1, 0, 0, 1, 0, kMarketCD});

    // A contract beyond the recorded rows; the store keeps rows by their place on the screen.
    grid->MoveRow(grid->GetRowOrderArray()[9], 4);
    // The add gets the row index found at screen position 5, while the request and the notice must
    // name the position: 5 comes back whatever index the row has after the move.
    const int row = grid->GetRowOrderArray()[5];
    ASSERT_EQ(Add(kFuture, row), 0);
    expectRequest(lastRequest(), {5, 5, 1, 0, 0, 0, 0, kMarketCD});
    // The store request could be read straight after the add, but the row notice is posted and
    // shows up only after a delivery.
    Deliver();
    const MWRowNotice notice = storeWindow->Of(Msg::MarketWatchRowNotice).back().As<MWRowNotice>();
    EXPECT_EQ(notice.mwNumber, 1);
    EXPECT_EQ(notice.rowIndex, 5);
    EXPECT_EQ(notice.token, kFuture);
    EXPECT_EQ(notice.marketType, 1);
    // The row right after the recorded ones, too.
    ASSERT_EQ(Add(kFuture2, grid->GetRowOrderArray()[3]), 0);
    // Three rows are recorded, at positions 0 to 2, so position 3 is the first free one and
    // position 5 above left a gap. Both are reported as a range of one row.
    expectRequest(lastRequest(), {3, 3, 1, 0, 0, 0, 0, kMarketCD});

    // A spread row.
    ASSERT_EQ(watch->AddSpreadRow(1, kFuture, kFuture2, 2), 0);
    expectRequest(lastRequest(), {1, 1, 1, 0, 0, 1, 0, kMarketCD});
    Deliver();
    const MWRowNotice spread = storeWindow->Of(Msg::MarketWatchRowNotice).back().As<MWRowNotice>();
    // A spread is announced with market type 5 instead of the 1 of a contract, and the row flag
    // repeats the spread type 2 that was passed to the add.
    EXPECT_EQ(spread.marketType, 5);
    EXPECT_EQ(spread.secondToken, kFuture2);
    EXPECT_EQ(spread.rowFlag, 2);

    // The view ends: with close requested, then plainly.
    CMarketWatch* second = OpenWatch();
    // The flag works once: the closing watch uses it up and clears it, so the next close is a
    // plain one and sends a different request without any reset in between.
    CMarketWatch::Process().closeRequested = 1;
    CloseWatch(second);
    expectRequest(lastRequest(), {0, 99, 2, 1, 0, 0, 0, kMarketCD});
    EXPECT_EQ(CMarketWatch::Process().closeRequested, 0);
    CloseWatch(watch);
    expectRequest(lastRequest(), {0, 99, 1, 0, 0, 1, 0, kMarketCD});
}

// A row's subscription posted to a subscription window that goes before it takes it is given
// back: its block returns to its pool, and (run under the leak checker) nothing stays on the heap.
TEST_F(MarketWatchRowsTest, ASubscriptionTheWindowNeverTakesIsGivenBack) {
    // Taken before the add, so the comparison at the end covers just the blocks this subscription
    // takes and gives back.
    const int out = BlocksOut();
    ASSERT_EQ(Add(kOption, 0), 0);
    // The window must go before any delivery. Had the messages been delivered first, the recorder
    // would have taken the subscription and the case under test would not arise.
    subscriptions.reset();
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(BlocksOut(), out);
}

TEST_F(MarketWatchRowsTest, EachRowKindSubscribesAndUnsubscribes) {
    // Spread type 1 is passed here and returns as the last word of the spread's subscription and
    // of its unsubscription.
    AddEachRowKind(1);
    Deliver();

    const std::vector<Taken> contracts = subscriptions->Of(Msg::SubscribeContract);
    ASSERT_EQ(contracts.size(), 1u);
    EXPECT_EQ(contracts[0].wParam, win::WPARAM(kOption));
    const SubscriptionRequest& s = contracts[0].subscription;
    EXPECT_EQ(s.marketKind, 1);
    // The strike travels as a whole number scaled by ten million: 83.0000 becomes 830000000.
    EXPECT_EQ(s.strike, 830000000);
    EXPECT_STREQ(s.optionType, "CE");
    EXPECT_STREQ(s.instrument, "OPTCUR");
    EXPECT_EQ(s.assetToken, 1);
    EXPECT_EQ(s.marketWatchId, 1);
    EXPECT_EQ(s.fromMarketWatch, 1);
    // Turns each recorded message of one kind into a list of 32-bit words and appends the low word
    // of wParam. A spread block of 8 bytes gives two tokens, and with the sub-code three words.
    auto blocks = [&](win::UINT message) {
        std::vector<std::vector<int32_t>> out;
        for (const Taken& t : subscriptions->Of(message)) {
            std::vector<int32_t> words(size_t(t.data.size()) / 4);
            std::memcpy(words.data(), t.data.constData(), words.size() * 4);
            words.push_back(int32_t(win::LOWORD(t.wParam))); // the sub-code last
            out.push_back(words);
        }
        return out;
    };
    using Words = std::vector<std::vector<int32_t>>;
    // The third word is the asset token: first 1, the asset the option row belongs to, then the
    // asset of the asset row. A contract row thus goes along with a subscription for its asset.
    EXPECT_EQ(blocks(Msg::SubscribeAsset), (Words{{1, 0, 1, 0}, {1, 0, kAsset, 0}}));
    EXPECT_EQ(blocks(Msg::SubscribeSpread), (Words{{kFuture, kFuture2, 1}}));
    EXPECT_EQ(blocks(Msg::SubscribeCrossCurrency), (Words{{kFuture, kFuture2, 1}}));

    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(watch->ClearRow(row), row);
    // Clearing returns the row it cleared; a row outside the grid gives -1 and sends nothing that
    // the counts below would show.
    EXPECT_EQ(watch->ClearRow(5000), -1);
    Deliver();
    const std::vector<Taken> ended = subscriptions->Of(Msg::UnsubscribeContract);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].wParam, win::WPARAM(kOption));
    EXPECT_EQ(ended[0].lParam, 1);
    EXPECT_EQ(blocks(Msg::UnsubscribeSpread), (Words{{kFuture, kFuture2, 1}}));
    EXPECT_EQ(blocks(Msg::UnsubscribeCrossCurrency), (Words{{kFuture, kFuture2, 1}}));
    std::vector<std::pair<win::WPARAM, win::LPARAM>> assets;
    // Ending an asset subscription needs no block: the market watch number and the asset token
    // travel in the two message parameters.
    for (const Taken& t : subscriptions->Of(Msg::UnsubscribeAsset))
        assets.emplace_back(t.wParam, t.lParam);
    EXPECT_EQ(assets, (std::vector<std::pair<win::WPARAM, win::LPARAM>>{{1, 1}, {1, kAsset}}));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(watch->GetRowKind(row), 0);

    // The view's end drops its asset subscriptions.
    CloseWatch(watch);
    // The rows are already empty at this point, so the message that follows comes from closing the
    // watch and not from clearing a row.
    Deliver();
    ASSERT_EQ(subscriptions->Of(Msg::UnsubscribeAllAssets).size(), 1u);
    EXPECT_EQ(subscriptions->Of(Msg::UnsubscribeAllAssets)[0].wParam, 1u);
}

TEST_F(MarketWatchRowsTest, QuoteRequestsArePacedByTheRefreshInterval) {
    ASSERT_EQ(Add(kFuture, 0), 0);
    ASSERT_EQ(Add(kOption, 1), 0); // within the interval: dropped
    Deliver();
    // Two adds, one request: the first one went out and started the timer, and the second fell
    // inside the interval. It is dropped, not kept for later, as the requests counted at the end
    // show.
    ASSERT_EQ(requests.size(), 1u);
    const QByteArray& r = requests[0];
    // The token is read at byte 40 and the two-byte market type at byte 44, so the request ends at
    // 46, the same length its header states.
    ASSERT_EQ(r.size(), 46);
    MessageHeader header;
    std::memcpy(&header, r.constData(), sizeof header);
    EXPECT_EQ(header.transCode, 1130);
    EXPECT_EQ(header.length, 46);
    const auto* body = reinterpret_cast<const uint8_t*>(r.constData());
    EXPECT_EQ(int32_t(Wire::GetU32(body + 40)), kFuture);
    EXPECT_EQ(Wire::GetI16(body + 44), 1);
    EXPECT_EQ(win::GetTimerPeriod(watch->GetSafeHwnd(), MW::kQuoteTimer), 2000u);
    EXPECT_EQ(watch->IsRequestAllowed(), 0);

    // The timer opens the way again, once.
    win::SendMessage(watch->GetSafeHwnd(), win::WM_TIMER, MW::kQuoteTimer, 0);
    // The timer message is sent by hand, so the test need not wait two seconds. Handling it stops
    // the timer, and the next add may ask again.
    EXPECT_EQ(win::GetTimerPeriod(watch->GetSafeHwnd(), MW::kQuoteTimer), 0u);
    ASSERT_EQ(Add(kFuture2, 2), 0);
    // Without pacing every add asks; an administrator asks nothing.
    watch->SetThrottle(0);
    // The option has to leave its old row before it is added elsewhere; otherwise the duplicate
    // box would appear and the check for no boxes at the end would fail.
    watch->ClearRow(1);
    ASSERT_EQ(Add(kOption, 3), 0);
    gApp.m_Sessions[kMarketCD].m_nUserType = 6;
    watch->ClearRow(3);
    ASSERT_EQ(Add(kOption, 4), 0);
    Deliver();
    // The first future, the second future after the timer, and the option without pacing make
    // three. The option's first add was dropped and the administrator's add sent none.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(requests[1].constData()) + 40)),
              kFuture2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MarketWatchRowsTest, OtherWindowsReadTheCurrentRow) {
    ContractDescriptor descriptor;
    // A filler byte in the whole descriptor shows afterwards which bytes were written and which
    // were left alone.
    std::memset(descriptor.bytes, 'z', sizeof descriptor.bytes);
    EXPECT_EQ(watch->GetSelRowContract(descriptor), 0); // no current row: untouched
    EXPECT_EQ(descriptor.bytes[10], 'z');

    ASSERT_EQ(Add(kOption, 0), 0);
    // The same option stands in two rows with different prices, so the preset checks below can
    // tell which row a value came from.
    ASSERT_EQ(Add(kOption, 1), 0);
    ASSERT_EQ(watch->AddSpreadRow(2, kFuture, kFuture2, 1), 0);
    grid->SetItemText(0, MW::Col::SellVolume, QStringLiteral("25"), 0);
    grid->SetItemText(0, MW::Col::SellPrice, QStringLiteral("1.2500"), 0);
    grid->SetItemText(1, MW::Col::SellVolume, QStringLiteral("40"), 0);
    grid->SetItemText(1, MW::Col::BuyPrice, QStringLiteral("1.2000"), 0);
    grid->SetItemText(2, MW::Col::SellPrice, QStringLiteral("0.0125"), 0);
    grid->SetItemText(2, MW::Col::BuyPrice, QStringLiteral("0.0100"), 0);

    grid->SelectRow(1);
    EXPECT_EQ(watch->GetSelRowContract(descriptor), 1);
    const std::pair<Descriptor::Field, const char*> fields[] = {
        {Descriptor::kInstrument, "OPTCUR"}, {Descriptor::kSymbol, "USDINR"},
        {Descriptor::kSeries, "XX"},         {Descriptor::kExpiry, "29JAN2031"},
        {Descriptor::kStrike, "83.0000"},    {Descriptor::kOptionType, "CE"},
        {Descriptor::kCaLevel, "0"}};
    for (const auto& [field, text] : fields)
        EXPECT_STREQ(descriptor.bytes + field.offset, text) << field.offset;
    EXPECT_EQ(descriptor.bytes[0], 'z');                  // the caller's kind letter stays
    EXPECT_STREQ(gHandler.m_SelectedContract.bytes, "N"); // the add recorded its own
    int32_t token = 0;
    watch->GetSelRowToken(token);
    EXPECT_EQ(token, kOption);

    // An order preset takes its quantity and price from the current row when it holds the
    // contract, else from the first row that does.
    OrderPreset preset{};
    preset.side = 2;
    SetFieldString(preset.instrument, QStringLiteral("OPTCUR"));
    SetFieldString(preset.symbol, QStringLiteral("USDINR"));
    SetFieldString(preset.expiry, QStringLiteral("29JAN2031"));
    // The preset says 83 and the cell says 83.0000, yet the row is found, so a strike need not be
    // written the same way to match.
    SetFieldString(preset.strike, QStringLiteral("83"));
    SetFieldString(preset.optionType, QStringLiteral("CE"));
    watch->FillPresetFromSelRow(preset);
    // Side 2 sells and so takes the buy price. Row 1 is current and holds the contract, hence its
    // 1.2000.
    EXPECT_STREQ(preset.price, "1.2000");
    grid->SelectRow(2);
    preset.side = 1;
    watch->FillPresetFromSelRow(preset);
    // The current row is now the spread, which does not hold the option, so the search falls back
    // to row 0: quantity 25 and not the 40 of row 1.
    EXPECT_STREQ(preset.quantity, "25");
    EXPECT_STREQ(preset.price, "1.2500");

    // Spread prices by side; side 3 and other rows give nothing.
    EXPECT_EQ(watch->GetSelSpreadRowPrice(1), QStringLiteral("0.0125"));
    EXPECT_EQ(watch->GetSelSpreadRowPrice(2), QStringLiteral("0.0100"));
    EXPECT_EQ(watch->GetSelSpreadRowPrice(3), QString());
    EXPECT_EQ(watch->GetSelCrossCurRowPrice(1), QString());
    int32_t first = 0, second = 0;
    EXPECT_EQ(watch->GetSpreadTokens(2, first, second), 1);
    EXPECT_EQ(second, kFuture2);
    // An unlikely value put in beforehand proves that a refused call leaves the caller's tokens as
    // they were.
    first = second = -9;
    EXPECT_EQ(watch->GetSpreadTokens(0, first, second), 0);
    EXPECT_EQ(first, -9);
    EXPECT_EQ(CMarketWatch::Process().spreadTokens[1], kFuture2); // selecting it records its legs

    // The user's traded quantities reach contract rows of the token, not spread rows.
    const TradedQtyUpdate notice{kFuture, {}, 12.9, 3.0};
    ASSERT_EQ(gHandler.PostDataMessage(watch->GetSafeHwnd(), Msg::TradedQtyUpdate, 0, &notice,
                                       sizeof notice),
              1);
    Registry({{1, 10, "MW1"}});
    Deliver();
    // The spread's first leg is this very future, but the row stays blank: a matching token is not
    // enough, the row must be a contract row.
    EXPECT_EQ(Cell(2, MW::Col::UserBuyQty), QString());
    const TradedQtyUpdate option{kOption, {}, 12.9, 3.0};
    gHandler.PostDataMessage(watch->GetSafeHwnd(), Msg::TradedQtyUpdate, 0, &option, sizeof option);
    Deliver();
    // The quantity arrives as 12.9 and is cut to 12, not rounded to 13. Both rows that hold the
    // option are updated, as the sell quantity in row 1 shows.
    EXPECT_EQ(Cell(0, MW::Col::UserBuyQty), QStringLiteral("12"));
    EXPECT_EQ(Cell(1, MW::Col::UserSellQty), QStringLiteral("3"));
}

TEST_F(MarketWatchRowsTest, RowWordsKeepTheirFields) {
    EXPECT_EQ(watch->SetLegType(0, 2), 1);
    EXPECT_EQ(watch->GetLegType(0), 2);
    // A leg type of 4 is answered with 0 and also wipes the 2 stored before, so a failed call does
    // not keep the old value.
    EXPECT_EQ(watch->SetLegType(0, 4), 0);
    EXPECT_EQ(watch->GetLegType(0), 0);
    EXPECT_EQ(watch->SetLegType(-1, 1), 0);
    EXPECT_EQ(watch->SetRowDecimals(-1, 2), -1);
    EXPECT_EQ(watch->SetRowDecimals(0, -2), -1);
    EXPECT_EQ(watch->GetRowToken(-1), -1);
    EXPECT_EQ(watch->SetRowKind(0, 7), 0);
    watch->SetRowStatusBits(0, 3, 1);
    // Setting the kind returns the one it replaces, here 7. The status and the expelled mark set
    // just before must survive the change, as the next checks show.
    EXPECT_EQ(watch->SetRowKind(0, 5), 7);
    EXPECT_EQ(watch->GetRowStatus(0), 3);
    EXPECT_EQ(watch->GetRowExpelled(0), 1);
    EXPECT_EQ(watch->SetCrossCurrencyTokens(0, 4, 5), 1);
    EXPECT_EQ(watch->GetSecondToken(0), 5);
    int32_t a = 0, b = 0;
    // The tokens were stored and the second one can be read back, but the pair is handed out only
    // for a cross-currency row, and this row has kind 5.
    EXPECT_EQ(watch->GetCrossCurrencyTokens(0, a, b), 0); // a spread row now
    const std::pair<const char*, int> letters[] = {{"N", 1}, {"A", 4},  {"S", 5}, {"T", 6},
                                                   {"C", 7}, {"X", -1}, {"", -1}};
    for (const auto& [letter, kind] : letters)
        EXPECT_EQ(CMarketWatch::MarketTypeFromLetter(QString::fromLatin1(letter)), kind) << letter;
    EXPECT_EQ(CMarketWatch::GetRecordShort(kFuture, 1), 0);
    // A token without a record gives 0xFFFF, which is 65535 in an int and not -1; a caller has to
    // compare with that value.
    EXPECT_EQ(CMarketWatch::GetRecordShort(99999, 1), 0xFFFF);
}

TEST_F(MarketWatchRowsTest, OrderPresetsFromTheCurrentRow) {
    AddEachRowKind(2);
    // The three rows get the same volumes and prices, so differences in the results come from the
    // row kind, the side and the operation. The asset row gets none.
    for (int row : {0, 1, 2}) {
        grid->SetItemText(row, MW::Col::BuyVolume, QStringLiteral("30"), 0);
        grid->SetItemText(row, MW::Col::BuyPrice, QStringLiteral("1.2000"), 0);
        grid->SetItemText(row, MW::Col::SellVolume, QStringLiteral("25"), 0);
        grid->SetItemText(row, MW::Col::SellPrice, QStringLiteral("1.2500"), 0);
    }
    const int legType = watch->GetLegType(1);

    // One order request and the preset it must produce. For a buy on row 0 the first quantity and
    // price are the sell side's 25 at 1.2500, and the second pair is the buy side's 30 at 1.2000;
    // a sale swaps them.
    struct Case {
        const char* what;
        int row;
        int16_t side, operation;
        int loggedOn;
        // Expected: contract texts, quantities and prices, second leg, source and leg type.
        const char *book, *instrument, *symbol, *quantity, *price, *secondQuantity, *secondPrice,
            *leg2Symbol;
        int16_t source;
        int legType;
        // The default lets a case leave out this last value; empty also switches the
        // cross-currency setting off in the loop.
        const char* crossDefault = ""; // the user's cross-currency default quantity
    };
    const Case cases[] = {
        {"buy takes the offer", 0, 1, 5, 1, "N", "OPTCUR", "USDINR", "25", "1.2500", "30", "1.2000",
         "LEG2", 1, 0},
        {"sell takes the bid", 0, 2, 5, 1, "N", "OPTCUR", "USDINR", "30", "1.2000", "25", "1.2500",
         "LEG2", 1, 0},
        {"spread order: both legs", 1, 1, 7, 1, "N", "FUTCUR", "USDINR", "25", "1.2500", "30",
         "1.2000", "USDINR", 1, legType},
        {"single order on a spread row: no contract", 1, 1, 5, 1, "", "", "", "25", "1.2500", "30",
         "1.2000", "LEG2", 0, 0},
        {"spread order while logged off: no contract", 1, 1, 7, 0, "", "", "", "25", "1.2500", "30",
         "1.2000", "LEG2", 0, 0},
        {"cross-currency order: legs and placeholders", 2, 1, 7, 1, "N", "FUTCUR", "", "ORD QTY",
         "ORD PRC", "ORD QTY", "ORD PRC", "", 1, 0},
        {"cross-currency order with a default quantity: at the market", 2, 1, 7, 1, "N", "FUTCUR",
         "", "1000", "MARKET", "1250", "MARKET", "", 1, 0, "1000"},
        {"asset row: nothing of a contract", 3, 1, 5, 1, "", "", "", "", "0.0000", "", "0.0000", "",
         1, 0},
    };
    for (const Case& c : cases) {
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = c.loggedOn;
        gApp.m_bCrossCurrency = *c.crossDefault ? 1 : 0;
        gApp.m_strCrossCurrency = QString::fromLatin1(c.crossDefault);
        grid->SelectRow(c.row);
        OrderPreset preset{};
        preset.side = c.side;
        preset.operation = c.operation;
        // Old texts are put in first, so the checks can tell a field that was cleared from one
        // left alone: the single order on the spread row empties the instrument but keeps LEG2,
        // while the asset row empties both.
        SetFieldString(preset.instrument, QStringLiteral("OLD"));
        SetFieldString(preset.symbol, QStringLiteral("OLD"));
        SetFieldString(preset.leg2Symbol, QStringLiteral("LEG2"));
        // The result is 1 even for the cases that yield no contract, so a caller must look at the
        // book type or the instrument to know whether there is one.
        EXPECT_EQ(watch->GetOrderDefaults(&preset), 1) << c.what;
        EXPECT_STREQ(preset.bookType, c.book) << c.what;
        EXPECT_STREQ(preset.instrument, c.instrument) << c.what;
        EXPECT_STREQ(preset.symbol, c.symbol) << c.what;
        EXPECT_STREQ(preset.quantity, c.quantity) << c.what;
        EXPECT_STREQ(preset.price, c.price) << c.what;
        EXPECT_STREQ(preset.secondQuantity, c.secondQuantity) << c.what;
        // The second price comes back in multiLegText, and the leg type further down in
        // multiLegValue.
        EXPECT_STREQ(preset.multiLegText, c.secondPrice) << c.what;
        EXPECT_STREQ(preset.leg2Symbol, c.leg2Symbol) << c.what;
        EXPECT_EQ(preset.source, c.source) << c.what;
        EXPECT_EQ(preset.multiLegValue, c.legType) << c.what;
    }
    // These settings belong to the whole application and would otherwise carry over into the tests
    // that run after this one.
    gApp.m_bCrossCurrency = 0;
    gApp.m_strCrossCurrency.clear();
    OrderPreset contract{};
    contract.side = 1;
    grid->SelectRow(0);
    watch->GetOrderDefaults(&contract);
    EXPECT_STREQ(contract.expiry, "29JAN2031");
    EXPECT_STREQ(contract.optionType, "CE");
    // The strike is handed over as the text the row displays, so it is compared with the cell and
    // not with a number.
    EXPECT_EQ(QString::fromLatin1(contract.strike), Cell(0, MW::Col::Strike));
}

TEST_F(MarketWatchRowsTest, TheHandlerReadsTheVisibleMarketWatchsRow) {
    ASSERT_EQ(Add(kOption, 0), 0);
    ASSERT_EQ(watch->AddSpreadRow(1, kFuture, kFuture2, 1), 0);
    grid->SetItemText(1, MW::Col::SellPrice, QStringLiteral("0.0125"), 0);
    grid->SetItemText(1, MW::Col::BuyPrice, QStringLiteral("0.0100"), 0);
    grid->SelectRow(1);

    ContractDescriptor descriptor{};
    EXPECT_EQ(gHandlerShell.GetSelContractFromMW(descriptor), MW::Kind::Spread);
    EXPECT_EQ(gHandlerShell.GetMarketWatchSelectedRowKind(), MW::Kind::Spread);
    QString price;
    gHandlerShell.GetSelSpreadPriceFromMW(price, 1);
    EXPECT_EQ(price, QStringLiteral("0.0125"));
    gHandlerShell.GetSelCrossPriceFromMW(price, 1);
    // The variable still held 0.0125 from the spread call; asking a spread row for a
    // cross-currency price empties it rather than leaving the old price.
    EXPECT_EQ(price, QString());
    grid->SelectRow(0);
    int32_t token = 0;
    gHandlerShell.GetSelTokenFromMW(token);
    EXPECT_EQ(token, kOption);

    // With no market watch on screen: -1, empty prices, the token untouched.
    watch->hide();
    // Hiding is enough: the watch still exists with row 0 selected, but the handler looks only for
    // one that is visible. Its -1 differs from the kind of a row.
    EXPECT_EQ(gHandlerShell.GetSelContractFromMW(descriptor), -1);
    price = QStringLiteral("x");
    gHandlerShell.GetSelSpreadPriceFromMW(price, 1);
    EXPECT_EQ(price, QString());
    // Unlike the price, which is emptied, the token keeps what the caller put in, so callers must
    // set it before the call.
    token = 7;
    gHandlerShell.GetSelTokenFromMW(token);
    EXPECT_EQ(token, 7);
}
