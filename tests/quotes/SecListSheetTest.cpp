// The Security List sheet on a fixture database: the contract search and its rows, the sort, the
// hand-over to market watches and order windows, the portfolio set-up with its saves, deletes and
// the exchange's download, the combination pages and the asset pages.

#include "quotes/SecListSheet.h"
#include "quotes/AssetPages.h"
#include "quotes/CombinationLists.h"
#include "quotes/SecurityListPage.h"

#include "controls/GEdit.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatchRecords.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/InstrumentIdMap.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/MDIChildView.h"
#include "shell/WindowKinds.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/SimulatorLink.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>
#include <memory>

namespace {

// Runs the Security List sheet over a fixture of five contracts, one of which must not be listed.
// The tests open the sheet, fill its controls by id, call the page's handlers and compare list
// columns, status texts and database contents. What the pages send is caught by a market watch
// that records posts, by the order window hook, and by a network window or a simulator that takes
// the requests. Posts arrive only when the test delivers them. The sheet must be closed before the
// watch and the session are reset, and a download is asked for only with a sign-on time not used
// before.
constexpr int kSecListSheetMarket = 1;
// The tokens are not in list order: sorted by contract key the rows come as 1003, 1001, 1004,
// 1002. Row numbers given to Select after a full search follow that order, so rows 1 and 3 are the
// future and the option.
constexpr int32_t kSecListSheetFuture = 1001;
constexpr int32_t kSecListSheetOption = 1002;
constexpr int32_t kEuro = 1003;
constexpr int32_t kOddStrike = 1004;
constexpr int32_t kSecListSheetIndex = 7; // tokens 1 to 1000 are never listed

// A shown market watch that records what the pages post to it.
class WatchStandIn : public CMDIChildView {
public:
    // The same handler is registered for five messages and captures the number by value, so posts
    // shows which came and in what order.
    WatchStandIn() {
        m_nWindowKind = kWndMarketWatch;
        for (win::UINT m : {Msg::ContractsDropped, Msg::AddPortfolioContracts, Msg::AddSpreadRows,
                            Msg::AddAssetRows, Msg::AddCrossCurrencyRows})
            OnMessage(m, [this, m](win::WPARAM, win::LPARAM l) {
                posts.push_back(m);
                // The lists of 1293, 1302 and 1308 are ours once posted.
                if (l) lists.emplace_back(reinterpret_cast<MarketWatchAddList*>(l));
                return win::LRESULT(0);
            });
    }
    std::vector<win::UINT> posts;
    std::vector<std::unique_ptr<MarketWatchAddList>> lists;
};

class SecListSheetTest : public ReferenceDbFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        for (const auto& [id, name] :
             std::vector<std::pair<int16_t, const char*>>{{201, "FUTCUR"}, {1001, "OPTCUR"}}) {
            Store(Instrument(id, name));
            // The name has to be known in the global id map as well as in the database, since the
            // two are filled separately.
            gInstrumentIdMap().Set(name, id);
        }
        const int32_t jan = Expiry(2027, 1, 25);
        Store(Named(Contract(kSecListSheetFuture, "FUTCUR", "USDINR", jan), "USD JAN", '1'));
        // Strikes are in units of 0.0000001, so 742500000 is 74.25. The last argument is the
        // eligibility: '1' lists as ELIGIBLE, '0' as NOT ELIGIBLE and a blank as an empty text.
        Store(Named(Contract(kSecListSheetOption, "OPTCUR", "USDINR", jan, 742500000, "CE"),
                    "USD CALL", '1'));
        Store(Named(Contract(kEuro, "FUTCUR", "EURINR", Expiry(2027, 2, 24)), "EUR FEB", '0'));
        // 20000001 is 2.0000001, one unit above 2. It shows as 2.0000 with four decimals, so only
        // an exact search can tell the two apart.
        Store(Named(Contract(kOddStrike, "OPTCUR", "USDINR", jan, 20000001, "PE"), "USD PUT", ' '));
        Store(Named(Contract(kSecListSheetIndex, "FUTCUR", "GBPINR", jan), "AN INDEX", '1'));
        handlerContracts.AddContractDecimals(kSecListSheetOption, "USDINR", 4);
        // The tests run as logged on to market 1, which is also the current market; TearDown
        // resets this session.
        gApp.m_Sessions[kSecListSheetMarket].m_bLoggedOn = 1;
        gApp.m_nCurrentMarket = kSecListSheetMarket;
    }
    // A logon's sign-on time, new in each test and each run of it: the program asks for the
    // exchange's portfolios once per sign-on time for as long as it runs.
    static int32_t NewLogon() {
        static int32_t last = 1000;
        return ++last;
    }
    // The sheet goes first, while the watch and the session it may still use exist. The watch is
    // there only if the test asked for it.
    void TearDown() override {
        CloseSheet();
        if (m_watch) {
            gApp.m_WindowKinds.Unregister(kWndMarketWatch, m_watchSlot);
            m_watch.reset();
        }
        gApp.m_Sessions[kSecListSheetMarket].Reset();
        ReferenceDbFixture::TearDown();
    }

    // Works on its own copy of the record, so the calls can be nested inside Store.
    static ContractRecord Named(ContractRecord c, const char* name, char eligibility) {
        SetFieldText(c.securityName, name);
        c.marketTypes[0].eligibility = eligibility;
        return c;
    }

    // Returns the security list page whichever page the sheet opens on. The sheet is held by a
    // plain new and ended by CloseSheet or by its own OK button.
    CSecurityListPage* OpenSheet(int page = 0) {
        m_sheet = new win::Final<CSecListSheet>(QStringLiteral("Security List"), nullptr, page);
        m_sheet->show();
        return m_sheet->SecurityListPage();
    }
    // May be called again after the sheet has gone: the QPointer is then null and deleting null
    // does nothing.
    void CloseSheet() {
        delete m_sheet.data();
        wintest::DeliverPosted();
    }
    // Made on first use, so a test that doesn't call it runs with no market watch registered.
    WatchStandIn& Watch() {
        if (!m_watch) {
            m_watch = std::make_unique<win::Final<WatchStandIn>>();
            m_watch->CreateHandle();
            m_watchSlot = gApp.m_WindowKinds.Register(kWndMarketWatch, m_watch.get());
            m_watch->show();
        }
        return *m_watch;
    }
    // Gives null when the id is unknown or the control is of another type, so T has to match the
    // control.
    template <class T> T* Item(QWidget* page, int id) {
        return qobject_cast<T*>(win::GetDlgItem(page, id));
    }
    static QStringList Column(const QTreeWidget* list, int column) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(column);
        return texts;
    }
    bool Enabled(QWidget* page, int id) { return Item<QWidget>(page, id)->isEnabled(); }
    // Qt sends activated only for a user's choice and not for setCurrentIndex, so it is emitted
    // here by hand. The text must be in the list, or the index becomes -1.
    void Choose(QWidget* page, int comboId, const QString& text) {
        auto* combo = Item<QComboBox>(page, comboId);
        combo->setCurrentIndex(combo->findText(text));
        emit combo->activated(combo->currentIndex());
    }
    // Replaces the selection. The order of the row numbers has no effect on the order of the list
    // itself.
    static void Select(QTreeWidget* list, std::initializer_list<int> rows) {
        list->clearSelection();
        for (int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }
    // listKind is 1 to match the 1 that Members passes when it reads the entries back.
    static PortfolioRecord Member(const char* name, int32_t token, char type = kUserPortfolio) {
        PortfolioRecord r{};
        SetFieldText(r.name, name);
        r.type = type;
        r.token = token;
        r.listKind = 1;
        return r;
    }
    // Reads the database and not the page's list, so it shows what was really saved. An unknown
    // name gives an empty result.
    static std::vector<int32_t> Members(const char* name) {
        PortfolioKey key{};
        SetFieldText(key.name, name);
        std::vector<PortfolioRecord> list;
        gLocalDB->ReadPortfolioEntries(key, list, 1);
        std::vector<int32_t> tokens;
        for (const PortfolioRecord& r : list)
            tokens.push_back(r.token);
        return tokens;
    }

    // A QPointer, so it turns null by itself when the sheet is deleted from within, as the OK
    // button does.
    QPointer<CSecListSheet> m_sheet;
    std::unique_ptr<win::Final<WatchStandIn>> m_watch;
    int m_watchSlot = -1;
};

TEST_F(SecListSheetTest, ListsContractsByNameEligibilityAndRules) {
    CSecurityListPage* page = OpenSheet();
    // The page can be found in two ways while it is open: through its own Open and in the first
    // slot of its window kind.
    EXPECT_EQ(CSecurityListPage::Open(), page);
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndSecurityListSheet, 0).pWnd,
              static_cast<win::CMsgTarget*>(page));
    QTreeWidget* list = page->SecurityList();

    // "ALL" and no name: every contract above token 1000 in key order, market type N.
    page->OnSearch();
    EXPECT_EQ(Column(list, 7), (QStringList{"EUR FEB", "USD JAN", "USD PUT", "USD CALL"}));
    EXPECT_EQ(Column(list, 0), (QStringList{"N", "N", "N", "N"}));
    EXPECT_EQ(Column(list, 8), (QStringList{"NOT ELIGIBLE", "ELIGIBLE", "", "ELIGIBLE"}));
    EXPECT_EQ(Column(list, 5), (QStringList{"", "", "2.0000", "74.2500"})); // the symbol's decimals
    EXPECT_EQ(Column(list, 4)[1], "25JAN2027");
    EXPECT_EQ(page->StatusText(), "4 records found.");
    EXPECT_TRUE(Enabled(page, CSecurityListPage::IdSelectAll));

    // Each case sets both the eligibility and the name, so none depends on the one before. The
    // case without rows has to stay last, because the checks after the loop expect an empty list.
    const struct {
        const char* eligibility;
        const char* name;
        QStringList rows;
    } cases[] = {
        {"ELIGIBLE", "", {"USD JAN", "USD CALL"}},
        {"NOT ELIGIBLE", "", {"EUR FEB"}},
        {"ALL", "USD", {"USD CALL", "USD JAN", "USD PUT"}}, // by name, in name order
        {"ALL", "AN", {}},                                  // only the index: no row
    };
    for (const auto& c : cases) {
        Choose(page, CSecurityListPage::IdEligibility, QLatin1String(c.eligibility));
        Item<QLineEdit>(page, ContractCtl::SecurityName)->setText(QLatin1String(c.name));
        page->OnSearch();
        EXPECT_EQ(Column(list, 7), c.rows) << c.eligibility << " " << c.name;
    }
    EXPECT_EQ(page->StatusText(), "No records found.");
    // Print and Select All have nothing to work on in an empty list, so the search that found
    // nothing locks them.
    EXPECT_FALSE(Enabled(page, CSecurityListPage::IdPrint));
    EXPECT_FALSE(Enabled(page, CSecurityListPage::IdSelectAll));
    SaveGrab(m_sheet->grab().toImage(), "security-list-empty.png");
}

TEST_F(SecListSheetTest, SearchesByTheInstrumentsKeyWithTheStrikeTakenExactly) {
    CSecurityListPage* page = OpenSheet();
    QTreeWidget* list = page->SecurityList();
    Choose(page, ContractCtl::Instrument, "FUTCUR");
    Item<QLineEdit>(page, ContractCtl::Expiry)->setText("25JAN2027");
    page->OnSearch();
    EXPECT_EQ(Column(list, 7), QStringList{"USD JAN"}); // 14:30 of the day
    // One day later than the stored expiry: the day has to match, and a near date finds nothing.
    Item<QLineEdit>(page, ContractCtl::Expiry)->setText("26JAN2027");
    page->OnSearch();
    EXPECT_EQ(list->topLevelItemCount(), 0);

    Choose(page, ContractCtl::Instrument, "OPTCUR");
    // The text is turned into whole units: "74.25" becomes 742500000 and "2.0000001" becomes
    // 20000001. "74.2" is 742000000 and finds nothing, so the start of a strike isn't enough. An
    // empty strike leaves the strike open.
    const struct {
        const char* strike;
        const char* name;
        QStringList rows;
    } cases[] = {
        {"74.25", "", {"USD CALL"}},
        {"2.0000001", "", {"USD PUT"}},    // a double would make it 20000000
        {"", "", {"USD PUT", "USD CALL"}}, // in key order
        {"", "USD P", {"USD PUT"}},        // the name and the key together
        {"74.2", "", {}},
    };
    for (const auto& c : cases) {
        Item<QLineEdit>(page, ContractCtl::Strike)->setText(QLatin1String(c.strike));
        Item<QLineEdit>(page, ContractCtl::SecurityName)->setText(QLatin1String(c.name));
        page->OnSearch();
        EXPECT_EQ(Column(list, 7), c.rows) << c.strike << " " << c.name;
    }
}

TEST_F(SecListSheetTest, SortsAscendingWithNoStrikeAsZero) {
    CSecurityListPage* page = OpenSheet();
    QTreeWidget* list = page->SecurityList();
    page->OnSearch();
    page->SortList(list, CSecurityListPage::kStrike);
    // The two futures have no strike and count as 0, ahead of 2.0000001 and 74.25. Being equal,
    // they keep the order the search gave them.
    EXPECT_EQ(Column(list, 7), (QStringList{"EUR FEB", "USD JAN", "USD PUT", "USD CALL"}));
    page->SortList(list, CSecurityListPage::kName);
    EXPECT_EQ(Column(list, 7), (QStringList{"EUR FEB", "USD CALL", "USD JAN", "USD PUT"}));
    // Eligibility compares every row equal: the order stays.
    page->SortList(list, CSecurityListPage::kEligibility);
    EXPECT_EQ(Column(list, 7), (QStringList{"EUR FEB", "USD CALL", "USD JAN", "USD PUT"}));
}

TEST_F(SecListSheetTest, HandsRowsToMarketWatchesOrderWindowsAndThePortfolio) {
    CSecurityListPage* page = OpenSheet();
    QTreeWidget* list = page->SecurityList();
    page->OnSearch();

    // F4 with nothing selected tells; with rows selected it asks the market watch to add them.
    WatchStandIn& watch = Watch();
    // Nothing is selected yet, so F4 only sets the status. That it posts nothing shows below,
    // where posts holds one message after the second F4.
    wintest::PressAndRelease(list, Qt::Key_F4);
    EXPECT_EQ(page->StatusText(), "No Securities Selected");
    Select(list, {1, 3});
    // The key goes to the instrument box and not to the list, and still works: F4 doesn't depend
    // on the focus.
    wintest::PressAndRelease(Item<QWidget>(page, ContractCtl::Instrument), Qt::Key_F4);
    wintest::DeliverPosted();
    EXPECT_EQ(watch.posts, std::vector<win::UINT>{Msg::ContractsDropped});
    // The rows are read from the page itself. Rows 1 and 3 of the full search are tokens 1001 and
    // 1002.
    EXPECT_EQ(page->SelectedTokens(),
              (std::vector<int32_t>{kSecListSheetFuture, kSecListSheetOption}));

    // F1 and F2 open empty order windows whatever has the focus.
    std::vector<OrderPreset> presets;
    // The hook refers to the local vector, so it is cleared right after the two key presses.
    gApp.m_fnOpenOrderWindow = [&](const OrderPreset& p) { presets.push_back(p); };
    wintest::PressAndRelease(page->PortfolioList(), Qt::Key_F1);
    wintest::PressAndRelease(list, Qt::Key_F2);
    gApp.m_fnOpenOrderWindow = nullptr;
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].side, 1);
    EXPECT_EQ(presets[1].side, 2);
    EXPECT_EQ(presets[1].operation, 5);
    EXPECT_EQ(presets[1].source, 7);

    // A drop on the portfolio list moves the rows only while Move is enabled.
    const QPoint onPortfolio = page->PortfolioList()->mapToGlobal(QPoint(5, 5));
    // No portfolio name has been typed yet, which is why Move is locked and the drop below does
    // nothing.
    ASSERT_FALSE(Enabled(page, CSecurityListPage::IdMove));
    page->OnDragEnded(onPortfolio);
    EXPECT_EQ(page->PortfolioList()->topLevelItemCount(), 0);
    Item<QComboBox>(page, CSecurityListPage::IdPortfolioName)->setEditText("NEW");
    // Setting the text from code is not typing, so the handler is called by hand to enable Move.
    page->OnNameTyped();
    // Let go over the security list itself: even with Move enabled, only a drop on the portfolio
    // list moves rows.
    page->OnDragEnded(list->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(page->PortfolioList()->topLevelItemCount(), 0);
    page->OnDragEnded(onPortfolio);
    EXPECT_EQ(Column(page->PortfolioList(), 2), (QStringList{"USDINR", "USDINR"}));

    // 1292: a market watch's rows go on top, listed already or not.
    std::vector<PortfolioEntry> rows(1);
    rows[0].token = kEuro;
    SetFieldText(rows[0].kind, "N");
    SetFieldText(rows[0].instrument, "FUTCUR");
    SetFieldText(rows[0].symbol, "EURINR");
    SetFieldText(rows[0].series, "XX");
    // The -1 for the expiry and the strike, and "XX" for the series and the option type, mark
    // fields a future doesn't have; the "XX" series must show as an empty text in the list.
    rows[0].expiry = -1;
    rows[0].strike = -1;
    SetFieldText(rows[0].optionType, "XX");
    SetFieldText(rows[0].description, "EUR FEB");
    // The message carries a pointer to the test's own vector. It is sent and not posted, so the
    // vector is still alive when the page reads it.
    EXPECT_EQ(win::SendMessage(page->GetSafeHwnd(), Msg::PortfolioRows, 0,
                               reinterpret_cast<win::LPARAM>(&rows)),
              1);
    // The search had already listed EUR FEB as the first row. Its second appearance shows that
    // rows from a market watch are not checked for duplicates.
    EXPECT_EQ(Column(list, 7).first(2), (QStringList{"EUR FEB", "EUR FEB"}));
    EXPECT_EQ(list->topLevelItem(0)->text(3), "");
}

TEST_F(SecListSheetTest, KeepsUserPortfoliosAndLocksTheExchanges) {
    // Stored before the sheet opens so that the page finds the portfolio when it fills its names.
    // USDINR is added first, so the order shown below comes from the sort.
    for (int32_t token : {kSecListSheetFuture, kEuro}) {
        const PortfolioRecord r = Member("EXCH", token, kExchangePortfolio);
        ASSERT_EQ(gLocalDB->AddPortfRecord(&r, 1), 0);
    }
    CSecurityListPage* page = OpenSheet();
    auto* name = Item<QComboBox>(page, CSecurityListPage::IdPortfolioName);
    // The exchange's portfolio shows first, sorted by symbol, with the six edit buttons locked.
    EXPECT_EQ(name->currentText(), "EXCH");
    EXPECT_EQ(Column(page->PortfolioList(), 2), (QStringList{"EURINR", "USDINR"}));
    for (int id : {1019, 1020, 1021, 1022, 1023, 1024})
        EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_TRUE(Enabled(page, CSecurityListPage::IdPortfolioToMW));
    EXPECT_TRUE(Enabled(page, CSecurityListPage::IdPortfolioPrint));
    // The buttons are locked, but the handlers are called directly here and must refuse by
    // themselves.
    page->OnSave();
    EXPECT_EQ(page->StatusText(), "Portfolio already exists");
    page->OnDelete();
    EXPECT_EQ(page->StatusText(), "Cannot delete exchange defined portfolio");

    // A new name: Move skips what is listed already; one character is refused; Save adds it.
    page->OnSearch();
    name->setEditText("U");
    page->OnNameTyped();
    // Rows 1 and 3 are moved, then row 1 again. The second move adds nothing, which leaves two
    // members and not three.
    Select(page->SecurityList(), {1, 3});
    page->OnMove(false);
    Select(page->SecurityList(), {1});
    page->OnMove(false);
    EXPECT_EQ(page->PortfolioList()->topLevelItemCount(), 2);
    page->OnSave();
    EXPECT_EQ(page->StatusText(), "Invalid Portfolio Name. Should be more than One Character");
    // The trailing blank is dropped: the portfolio is stored, and listed in the names, as "US".
    name->setEditText("US ");
    page->OnSave();
    EXPECT_EQ(page->StatusText(), "Portfolio has been Saved");
    EXPECT_EQ(Members("US"), (std::vector<int32_t>{kSecListSheetFuture, kSecListSheetOption}));
    EXPECT_EQ(name->itemText(name->count() - 1), "US");
    SaveGrab(m_sheet->grab().toImage(), "security-list-portfolio.png");

    // Delete asks; No keeps it, Yes deletes it.
    m_boxes->QueueAnswer(win::IDNO);
    page->OnDelete();
    EXPECT_EQ(BoxRecords().back().text, "Are You Sure!");
    EXPECT_EQ(BoxRecords().back().caption, "Warning");
    EXPECT_EQ(Members("US").size(), 2u);
    m_boxes->QueueAnswer(win::IDYES);
    page->OnDelete();
    EXPECT_EQ(page->StatusText(), "Portfolio has been deleted");
    EXPECT_TRUE(Members("US").empty());
    EXPECT_EQ(name->findText("US"), -1);
    // The name is typed again after the delete took it from the names, so deleting it finds
    // nothing in the database.
    name->setEditText("US");
    page->OnDelete();
    EXPECT_EQ(page->StatusText(), "This Portfolio does not exist");
}

// A save replaces the members in one transaction: whichever statement of the engine fails, the
// portfolio is either the new one, saved, or the old one whole, and the status says which.
TEST_F(SecListSheetTest, ASaveThatFailsKeepsTheOldPortfolio) {
    // Puts the portfolio back to its one old member. It deletes first, because the save before it
    // may have left three members.
    const auto keepOld = [] {
        PortfolioKey key{};
        SetFieldText(key.name, "MINE");
        gLocalDB->DeleteLDBPortfRecord(key, 1);
        const PortfolioRecord r = Member("MINE", kEuro);
        ASSERT_EQ(gLocalDB->AddPortfRecord(&r, 1), 0);
    };
    // Has to come before the sheet opens, so that MINE is the portfolio the page shows first.
    keepOld();
    CSecurityListPage* page = OpenSheet();
    ASSERT_EQ(Item<QComboBox>(page, CSecurityListPage::IdPortfolioName)->currentText(), "MINE");
    page->OnSearch();
    // Empties only the page's list; the database keeps the old member until a save succeeds.
    page->OnRemoveAll();
    Select(page->SecurityList(), {1, 2, 3});
    page->OnMove(false);
    // The members in the order of rows 1, 2 and 3 of the list, which is key order and not token
    // order.
    const std::vector<int32_t> fresh{kSecListSheetFuture, kOddStrike, kSecListSheetOption};
    const std::vector<int32_t> old{kEuro};

    // The statements of one save, counted.
    fault::FailOnCall("db.step", 1000000);
    page->OnSave();
    const int steps = fault::CallCount("db.step");
    fault::Reset();
    ASSERT_EQ(Members("MINE"), fresh);
    int refused = 0;
    // Fails the first statement, then the second, and so on to the last, with one whole save for
    // each.
    for (int step = 1; step <= steps; ++step) {
        // Runs before the failure is set, so its own statements neither fail nor count.
        keepOld();
        {
            // Ends the failure at the closing brace, so the reads that follow run undisturbed.
            const fault::ScopedReset reset;
            fault::FailOnCall("db.step", step);
            page->OnSave();
        }
        // The status decides which portfolio is expected. A failure the save gets over is allowed,
        // but then the new members must all be there.
        const bool saved = page->StatusText() == "Portfolio has been Saved";
        if (!saved) {
            ++refused;
            EXPECT_EQ(page->StatusText(), "Portfolio could not be Saved") << step;
        }
        EXPECT_EQ(Members("MINE"), saved ? fresh : old) << step;
    }
    EXPECT_GE(refused, 4); // the delete and the three adds at least
}

TEST_F(SecListSheetTest, StoresTheExchangesDownloadAndAsksOncePerLogon) {
    std::vector<QByteArray> requests;
    wintest::Target network;
    // Takes the place of the network window. The high word of WPARAM is the length of the request,
    // and the pool block has to be given back once its bytes are copied.
    network.OnMessage(Msg::SendRequest, [&](win::WPARAM w, win::LPARAM l) {
        uint8_t* data = nullptr;
        gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
        requests.push_back(QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w)));
        gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
        return 0;
    });
    network.CreateHandle();
    // The handler now points to a window on this test's stack, so the pointer is set back to null
    // before the test ends.
    gHandler.SetInteractiveWindow(kMarketCD, &network);
    const PortfolioRecord held = [] {
        PortfolioRecord r = Member("OLD", kEuro, kExchangePortfolio);
        r.updateTime = 5000;
        return r;
    }();
    ASSERT_EQ(gLocalDB->AddPortfRecord(&held, 1), 0);
    // A sign-on time no test has used before; with an old one the page would not ask.
    gApp.m_Sessions[kSecListSheetMarket].m_nHostSignOnTime = NewLogon();

    CSecurityListPage* page = OpenSheet();
    wintest::DeliverPosted();
    ASSERT_EQ(requests.size(), 1u);
    // The request is 44 bytes: the header, then from byte 40 the newest update time held, here the
    // 5000 of OLD, in wire order.
    EXPECT_EQ(requests[0].size(), 44);
    const auto* bytes = reinterpret_cast<const uint8_t*>(requests[0].constData());
    EXPECT_EQ(ReadAt<int16_t>(bytes, offsetof(MessageHeader, transCode)), 1775);
    EXPECT_EQ(int32_t(Wire::GetU32(bytes + 40)), 5000);
    EXPECT_TRUE(page->IsDownloading());
    EXPECT_EQ(page->StatusText(), "Sending message to Host ");

    // Builds an answer: the count at byte 40, the last-message flag at 42, and entries of 20 bytes
    // from 44 on. A negative count means the real number of entries, while any other value is sent
    // as given, even if it is wrong.
    const auto reply = [&](std::vector<ExchPortfEntry> entries, char last, int16_t count = -1,
                           int16_t error = 0) {
        QByteArray m(44 + int(entries.size() * 20), '\0');
        MessageHeader h{};
        h.transCode = TransCode::PortfolioDownload;
        h.errorCode = error;
        h.length = int16_t(m.size());
        std::memcpy(m.data(), &h, sizeof h);
        auto* p = reinterpret_cast<uint8_t*>(m.data());
        Wire::PutU16(p + 40, uint16_t(count < 0 ? int16_t(entries.size()) : count));
        p[42] = uint8_t(last);
        // An answer may have no entries, and then there is nothing to copy from.
        if (!entries.empty()) std::memcpy(p + 44, entries.data(), entries.size() * 20);
        gHandler.PostDataMessage(page->GetSafeHwnd(), Msg::HostMessage, 0, m.constData(),
                                 int(m.size()));
        wintest::DeliverPosted();
    };
    // The name is padded and the numbers are in wire order. The flag 'A' stores the entry, 'Y'
    // removes it.
    const auto entry = [](const char* name, int32_t token, int32_t time, char flag = 'A') {
        ExchPortfEntry e{};
        SetPaddedText(e.name, name);
        Wire::PutU32(e.token, uint32_t(token));
        Wire::PutU32(e.updateTime, uint32_t(time));
        e.deleteFlag = flag;
        return e;
    };
    auto* name = Item<QComboBox>(page, CSecurityListPage::IdPortfolioName);
    // The first message stores its entries; the names refresh only after the one flagged 'N'.
    // Its count says three entries but it holds two: the third is not read.
    reply({entry("FX", kSecListSheetFuture, 6000), entry("FX", kSecListSheetOption, 6000)}, 'Y', 3);
    EXPECT_EQ(page->StatusText(), "Downloading  Exchange defined portfolios");
    // The entries are in the database already, while the names don't show FX yet: 'Y' said that
    // more messages follow.
    EXPECT_EQ(Members("FX"), (std::vector<int32_t>{kSecListSheetFuture, kSecListSheetOption}));
    EXPECT_EQ(name->findText("FX"), -1);
    // Two flags with different meanings: 'Y' on the entry deletes OLD's only member, and 'N' on
    // the message ends the download and refreshes the names.
    reply({entry("OLD", kEuro, 7000, 'Y')}, 'N');
    EXPECT_FALSE(page->IsDownloading());
    EXPECT_EQ(page->StatusText(), " ");
    EXPECT_EQ(name->findText("FX"), 0);
    EXPECT_EQ(name->findText("OLD"), -1);

    // An error ends a download with its code.
    reply({}, 'N', 0, 16);
    EXPECT_EQ(page->StatusText(), "Could Not Download Exchange defined portfolios - Error Code 16");

    // Once per logon: a new sheet of the same logon asks nothing; a new logon asks again.
    CloseSheet();
    // The same sign-on time as before, so the count of requests stays at 1.
    OpenSheet();
    wintest::DeliverPosted();
    EXPECT_EQ(requests.size(), 1u);
    CloseSheet();
    gApp.m_Sessions[kSecListSheetMarket].m_nHostSignOnTime = NewLogon();
    OpenSheet();
    wintest::DeliverPosted();
    gHandler.SetInteractiveWindow(kMarketCD, nullptr);
    ASSERT_EQ(requests.size(), 2u);
    // The newest time is 7000, although it came with the entry that deleted OLD and the stored FX
    // entries have 6000. The time of a deletion counts too, so it isn't sent again.
    EXPECT_EQ(int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(requests[1].constData()) + 40)),
              7000);
}

// A download the host does not answer ends after the time limit: the sheet says so, its names
// are shown, and the next opening of the same logon asks again.
TEST_F(SecListSheetTest, ADownloadWithoutAnswerEndsAfterTheTimeLimitAndIsAskedAgain) {
    int asked = 0;
    wintest::Target network;
    // Takes the request and gives its buffer back, but never answers, so the page is left waiting.
    network.OnMessage(Msg::SendRequest, [&](win::WPARAM, win::LPARAM l) {
        ++asked;
        gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
        return 0;
    });
    network.CreateHandle();
    gHandler.SetInteractiveWindow(kMarketCD, &network);
    gApp.m_Sessions[kSecListSheetMarket].m_nHostSignOnTime = NewLogon();

    CSecurityListPage* page = OpenSheet();
    wintest::DeliverPosted();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(page->IsDownloading());
    // Sends the timer's message directly, so the test doesn't have to wait for the time limit.
    win::SendMessage(page->GetSafeHwnd(), win::WM_TIMER, CSecurityListPage::kDownloadTimer, 0);
    EXPECT_FALSE(page->IsDownloading());
    EXPECT_EQ(page->StatusText(), "No reply from the host; try again.");

    CloseSheet();
    // The sign-on time is unchanged. A finished download would not be asked for again, but one
    // that ran out of time is.
    OpenSheet();
    wintest::DeliverPosted();
    gHandler.SetInteractiveWindow(kMarketCD, nullptr);
    EXPECT_EQ(asked, 2);
}

// The download against the exchange simulator: the sheet's first opening asks with the newest
// time held, the host answers in two messages and then reports a failure.
TEST_F(SecListSheetTest, DownloadsTheExchangesPortfoliosFromTheHost) {
    // Set up before the sheet opens, so that the request carries 5000 as the newest time held.
    PortfolioRecord held = Member("OLDPF", kEuro, kExchangePortfolio);
    held.updateTime = 5000;
    ASSERT_EQ(gLocalDB->AddPortfRecord(&held, 1), 0);
    gApp.m_Sessions[kSecListSheetMarket].m_nHostSignOnTime = NewLogon();
    SimulatorLink host;
    host.Connect("portfolio-download.txt");
    CSecurityListPage* page = OpenSheet();
    auto* name = Item<QComboBox>(page, CSecurityListPage::IdPortfolioName);
    // Runs the message loop until the new name appears, for at most 10000 milliseconds, and prints
    // the simulator's log if it doesn't.
    ASSERT_TRUE(wintest::PumpUntil([&] { return name->findText("FXMAJOR") >= 0; }, 10000))
        << host.sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(name->count(), 1); // OLDPF's only entry went
    EXPECT_EQ(Members("FXMAJOR"),
              (std::vector<int32_t>{kSecListSheetFuture, kSecListSheetOption, kEuro}));
    // The list is sorted by symbol, so the EURINR member comes first although its token is read
    // last.
    EXPECT_EQ(Column(page->PortfolioList(), 2), (QStringList{"EURINR", "USDINR", "USDINR"}));
    SaveGrab(m_sheet->grab().toImage(), "security-list-download.png");
    // The failure comes after the two good messages, so it needs a wait of its own. What was
    // stored before it is checked above, before the status changes.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return page->StatusText() ==
                   "Could Not Download Exchange defined portfolios - Error Code 16";
        },
        10000));
    EXPECT_FALSE(page->IsDownloading());
    // Empty when the requests the simulator received were those its script expects.
    EXPECT_TRUE(host.sim.Mismatches().isEmpty())
        << host.sim.Mismatches().join(QLatin1Char('\n')).toStdString();
    // The sheet is closed before the link, so no page is left to receive something from a
    // connection that has ended.
    CloseSheet();
    host.Close();
}

TEST_F(SecListSheetTest, DownloadEntriesAreHeldToTheMessage) {
    uint8_t m[44 + 2 * 20]{};
    bool excess = false;
    // Room for two entries: 44 + 40 = 84 bytes. A count of 500 is held to 2 and reported as
    // excess. With 83 bytes only (83 - 44) / 20 = 1 whole entry fits, so a count of 3 is held to
    // 1. A negative count, or a message of 43 bytes that lacks its head, gives no entries and no
    // excess.
    const struct {
        int16_t count;
        size_t length;
        size_t entries;
        bool excess;
    } cases[] = {{2, sizeof m, 2, false},    {1, sizeof m, 1, false},  {500, sizeof m, 2, true},
                 {3, sizeof m - 1, 1, true}, {-1, sizeof m, 0, false}, {1, 43, 0, false}};
    for (const auto& c : cases) {
        Wire::PutU16(m + 40, uint16_t(c.count));
        EXPECT_EQ(PortfolioDownloadEntries(m, c.length, excess).size(), c.entries) << c.count;
        // The same variable goes through all the cases, so a false after a true shows that the
        // function sets it on each call and doesn't only raise it.
        EXPECT_EQ(excess, c.excess) << c.count;
    }
}

TEST_F(SecListSheetTest, OneSheetWhosePagesGoWithIt) {
    // The sheet opens on its second page, yet the security list page exists already and is the one
    // returned.
    CSecurityListPage* page = OpenSheet(CSecListSheet::kSpreadCombinations);
    EXPECT_EQ(m_sheet->GetActiveIndex(), 1);
    EXPECT_EQ(CSecListSheet::Open(), m_sheet.data());
    m_sheet->SetActivePage(CSecListSheet::kSecurityList);
    EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(Item<QWidget>(m_sheet, 1)->property("exStyle").toUInt(), 0x00020000u);
    // OK ends the sheet: no page, no kind-36 window is left.
    Item<QPushButton>(m_sheet, CSecListSheet::kIdOk)->click();
    wintest::DeliverPosted();
    // Objects given to deleteLater are not removed by an ordinary delivery outside an event loop,
    // so the deferred deletes are asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_sheet.isNull());
    EXPECT_EQ(CSecListSheet::Open(), nullptr);
    EXPECT_EQ(CSecurityListPage::Open(), nullptr);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndSecurityListSheet), 0);
}

TEST_F(SecListSheetTest, CombinationPagesSendTheirMatchTypes) {
    // One spread from the future to the euro contract. The second leg has no instrument text and
    // -1 as its expiry, so the search must cope with a partly filled record.
    SpdContractRecord spread{};
    spread.leg1Token = kSecListSheetFuture;
    spread.leg2Token = kEuro;
    SetFieldText(spread.leg1Instrument, "FUTCUR");
    SetFieldText(spread.leg1Symbol, "USDINR");
    SetFieldText(spread.leg2Symbol, "EURINR");
    spread.leg1Expiry = Expiry(2027, 1, 25);
    spread.leg2Expiry = -1;
    Store(ComRec::SPD_CONTRACT, spread);
    CrossCurrContractRecord cross{};
    cross.leg1Token = kSecListSheetFuture;
    cross.leg2Token = kSecListSheetOption;
    SetFieldText(cross.instrument, "FUTCUR");
    SetFieldText(cross.combinationSymbol, "EURUSD");
    cross.leg1Expiry = -1;
    cross.leg2Expiry = -1;
    Store(ComRec::CROSS_CURR_CONTRACT, cross);
    // Created before anything is sent, so that the pages have a shown market watch to post to.
    WatchStandIn& watch = Watch();
    OpenSheet(CSecListSheet::kSpreadCombinations);
    CSpreadCombinationList* spreads = m_sheet->SpreadPage();

    spreads->OnSearch();
    EXPECT_EQ(Column(spreads->List(), 1), QStringList{"USDINR"});
    EXPECT_EQ(Column(spreads->List(), 2), QStringList{"EURINR"});
    EXPECT_EQ(spreads->StatusText(), "1 records found.");
    SaveGrab(m_sheet->grab().toImage(), "spread-combination-list.png");
    Select(spreads->List(), {0});
    // No match type: a box and nothing sent; NOR and PVR: entries of types 1 and 3.
    Item<QCheckBox>(spreads, CCombinationListPage::IdNormal)->setChecked(false);
    spreads->OnSetToMarketWatch();
    EXPECT_EQ(BoxRecords().back().text, "Select atleast one Match Type.");
    Item<QCheckBox>(spreads, CCombinationListPage::IdNormal)->setChecked(true);
    Item<QCheckBox>(spreads, CCombinationListPage::IdPriceVariation)->setChecked(true);
    spreads->OnSetToMarketWatch();
    wintest::DeliverPosted();
    ASSERT_EQ(watch.lists.size(), 1u);
    EXPECT_EQ(watch.posts.back(), Msg::AddSpreadRows);
    // One selected row gives two entries, one for each match type that is ticked.
    ASSERT_EQ(watch.lists[0]->items.size(), 2u);
    EXPECT_EQ(watch.lists[0]->items[0].type, 1);
    EXPECT_EQ(watch.lists[0]->items[1].type, 3);
    EXPECT_EQ(watch.lists[0]->items[1].second, kEuro);

    // A key search that finds nothing disables Select All.
    Choose(spreads, CCombinationListPage::IdInstrument, "FUTCUR");
    Item<QLineEdit>(spreads, CCombinationListPage::IdSymbol1)->setText("GBP");
    spreads->OnSearch();
    EXPECT_EQ(spreads->StatusText(), "No records found.");
    EXPECT_FALSE(Enabled(spreads, CCombinationListPage::IdSelectAll));

    m_sheet->SetActivePage(CSecListSheet::kCrossCurrency);
    CCrossCurrencyList* pairs = m_sheet->CrossCurrencyPage();
    pairs->OnSearch();
    EXPECT_EQ(Column(pairs->List(), 1), QStringList{"EURUSD"});
    Select(pairs->List(), {0});
    pairs->OnSetToMarketWatch();
    wintest::DeliverPosted();
    // The recorder keeps the spread list too, so the new list is the second. The cross currency
    // page has no match types here and sends type 0.
    ASSERT_EQ(watch.lists.size(), 2u);
    EXPECT_EQ(watch.posts.back(), Msg::AddCrossCurrencyRows);
    EXPECT_EQ(watch.lists[1]->items[0].type, 0);
    SaveGrab(m_sheet->grab().toImage(), "cross-currency-list.png");
}

TEST_F(SecListSheetTest, AssetPagesListSearchAndSendTokensInOrder) {
    const auto asset = [](int32_t token, const char* name, int16_t precision) {
        AssetRecord r{};
        r.token = token;
        SetFieldText(r.name, name);
        r.precision = precision;
        r.multiplier = 1000;
        return r;
    };
    Store(ComRec::ASSET, asset(11, "USDINR", 4));
    Store(ComRec::ASSET, asset(12, "EURINR", 4));
    Store(ComRec::ASSET, asset(13, "EURUSD", 6));
    // A rate and not an asset to choose: it is stored with the others but must not be listed,
    // which is why the search without a name finds three of the four.
    Store(ComRec::ASSET, asset(kDomesticRateToken, "RATE", 2));
    WatchStandIn& watch = Watch();
    OpenSheet(CSecListSheet::kAssets);
    CAssetList* assets = m_sheet->AssetPage();
    // The list stays empty until a search, so Select All has nothing to select.
    EXPECT_EQ(assets->List()->topLevelItemCount(), 0);
    assets->OnSelectAll();
    EXPECT_EQ(assets->StatusText(), "0 row to select");

    // "EU" matches the start of the name and finds EURINR and EURUSD but not USDINR, which is
    // stored first.
    Item<QLineEdit>(assets, CAssetList::IdName)->setText("EU");
    assets->OnSearch();
    EXPECT_EQ(Column(assets->List(), 0), (QStringList{"EURINR", "EURUSD"}));
    EXPECT_EQ(assets->StatusText(), "2  records found");
    // A search leaves nothing selected, so there is nothing to send, and the status says so.
    assets->OnSetToMarketWatch();
    EXPECT_EQ(assets->StatusText(), "No Asset selected");
    Item<QLineEdit>(assets, CAssetList::IdName)->clear();
    assets->OnSearch();
    EXPECT_EQ(assets->List()->topLevelItemCount(), 3);
    // Set To MW follows a row selected by the keys as by a click; the page's own Select All
    // and Clear All set the buttons as they say.
    const auto enabled = [&](int id) { return Item<QPushButton>(assets, id)->isEnabled(); };
    EXPECT_FALSE(enabled(CAssetList::IdSetToMW));
    // Space and Down are sent straight to the list, so no focus is needed. After each key one row
    // is selected. Clear All stays locked, because only the page's own Select All enables it.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(assets->List(), &press);
        EXPECT_EQ(assets->List()->selectedItems().size(), 1) << key;
        EXPECT_TRUE(enabled(CAssetList::IdSetToMW)) << key;
        EXPECT_FALSE(enabled(CAssetList::IdClearAll)) << key;
    }
    assets->OnSelectAll();
    EXPECT_TRUE(enabled(CAssetList::IdSetToMW));
    EXPECT_TRUE(enabled(CAssetList::IdClearAll));
    assets->OnClearAll();
    EXPECT_FALSE(enabled(CAssetList::IdSetToMW));
    // The rows are selected out of order on purpose: the tokens must go out as 11, 12, 13, in list
    // order.
    Select(assets->List(), {2, 0, 1});
    assets->OnSetToMarketWatch();
    wintest::DeliverPosted();
    ASSERT_EQ(watch.lists.size(), 1u);
    EXPECT_EQ(watch.posts.back(), Msg::AddAssetRows);
    std::vector<int32_t> tokens;
    for (const MarketWatchAddList::Item& item : watch.lists[0]->items)
        tokens.push_back(item.token);
    EXPECT_EQ(tokens, (std::vector<int32_t>{11, 12, 13})); // list order
    SaveGrab(m_sheet->grab().toImage(), "asset-list.png");
}

} // namespace
