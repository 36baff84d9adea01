// The market watch's grid events and keys, and typing a contract into a row.

#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "controls/GEdit.h"
#include "controls/GTabCtrl.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "services/OrderPreset.h"
#include "shell/ColorScheme.h"
#include "shell/CommandIds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChild.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>

using namespace mwtest;

namespace {

class MarketWatchKeysTest : public MarketWatchTest {
protected:
    void SetUp() override {
        MarketWatchTest::SetUp();
        win::InstallKeyStateTracker();
        storeWindow = StoreRecorder();
        subscriptions = SubscriptionRecorder();
        watch = OpenWatch();
        ASSERT_NE(watch, nullptr);
        grid = watch->GetGrid();
        CMarketWatch::Process().rowsLoaded = 1;
    }
    void TearDown() override {
        Deliver();
        watches.clear();
        main.reset();
        subscriptions.reset();
        storeWindow.reset();
        MarketWatchTest::TearDown();
    }
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }
    int Add(int32_t token, int row) {
        return watch->AddContractRow(KeyOf(token), row, 0, 1, 0, nullptr);
    }
    // A key pressed and released on a widget, with Shift or Ctrl held around it.
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}) {
        const int modifier = mods & Qt::ControlModifier ? Qt::Key_Control
                             : mods & Qt::ShiftModifier ? Qt::Key_Shift
                                                        : 0;
        if (modifier) {
            QKeyEvent down(QEvent::KeyPress, modifier, mods);
            QApplication::sendEvent(target, &down);
        }
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(target, &release);
        if (modifier) {
            QKeyEvent up(QEvent::KeyRelease, modifier, Qt::NoModifier);
            QApplication::sendEvent(target, &up);
        }
        Deliver();
    }
    CGEdit* Editor(int column) const { return grid->GetColumnEdit(column); }
    void Type(int column, const QString& text) {
        Editor(column)->setText(text);
        Editor(column)->setModified(true);
    }

    std::unique_ptr<Recorder> storeWindow;
    std::unique_ptr<Recorder> subscriptions;
    CMarketWatch* watch = nullptr;
    CGGrid* grid = nullptr;
};

} // namespace

TEST_F(MarketWatchKeysTest, CtrlArrowsWrapThroughThePaneTabs) {
    CMDIChild* frame = watch->GetFrame();
    frame->ShowTabs();
    frame->AddPane(0);
    frame->AddPane(0);
    ASSERT_EQ(frame->TabStrip()->count(), 3);
    frame->SelectTab(2);
    Key(grid, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(frame->TabStrip()->currentIndex(), 0);
    Key(grid, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(frame->TabStrip()->currentIndex(), 2);
}

TEST_F(MarketWatchKeysTest, ShiftDeleteErasesTheRowAndSelectsTheOneAbove) {
    ASSERT_EQ(Add(kFuture, 0), 0);
    ASSERT_EQ(Add(kOption, 1), 0);
    ASSERT_EQ(Add(kFuture2, 2), 0);
    const int last = int(grid->GetRowCount()) - 1;

    grid->SelectRow(1);
    Key(grid, Qt::Key_Delete); // without Shift: nothing
    EXPECT_EQ(watch->GetRowToken(1), kOption);
    storeWindow->taken.clear();
    Key(grid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(watch->GetRowToken(1), 0);
    EXPECT_EQ(grid->GetRowPosition(1), last);
    EXPECT_EQ(grid->GetCurRow(), 0);
    ASSERT_FALSE(storeWindow->Of(Msg::MarketWatchStore).empty());
    const MWStoreRequest r = storeWindow->Of(Msg::MarketWatchStore).back().request;
    EXPECT_EQ(r.firstRow, 1);
    EXPECT_EQ(r.lastRow, last);

    // On the first row the new first row is selected.
    Key(grid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(watch->GetRowToken(0), 0);
    EXPECT_EQ(grid->GetCurRow(), 2);
    EXPECT_EQ(grid->GetRowPosition(2), 0);
}

TEST_F(MarketWatchKeysTest, InsertOpensAnEmptyRowHereUntilTheRowLimit) {
    ASSERT_EQ(Add(kFuture, 0), 0);
    ASSERT_EQ(Add(kOption, 1), 0);
    grid->SelectRow(1);
    const int empty = grid->GetRowOrderArray().back();
    Key(grid, Qt::Key_Insert);
    EXPECT_EQ(grid->GetRowPosition(empty), 1);
    EXPECT_EQ(grid->GetCurRow(), empty);
    EXPECT_EQ(grid->GetEditRow(), empty);
    // The editors start from the row it was put before.
    EXPECT_EQ(Editor(MW::Col::Instrument)->text(), QStringLiteral("OPTCUR"));
    EXPECT_EQ(Editor(MW::Col::Strike)->text(), QStringLiteral("83.0000"));
    grid->EndRowEdit(0);

    // A filled last row grows the grid; 500 filled rows refuse.
    grid->SetRowData(grid->GetRowOrderArray().back(), kFuture2, MW::Word::Token);
    Key(grid, Qt::Key_Insert);
    EXPECT_EQ(int(grid->GetRowCount()), MW::kInitialRows + MW::kGrowStep);
    grid->EndRowEdit(0);
    grid->SetRowCount(MW::kMaxRows);
    grid->SetRowData(grid->GetRowOrderArray().back(), kFuture2, MW::Word::Token);
    const size_t boxes = Boxes().size();
    Key(grid, Qt::Key_Insert);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().first, MW::kMoreRowsLimit);
    EXPECT_FALSE(grid->IsEditing());
}

TEST_F(MarketWatchKeysTest, PagingClearsTheMarksOfTheCurrentRowOnly) {
    grid->SelectRow(2);
    for (const int row : {2, 33, 34})
        for (int c = 0; c <= MW::Col::ValueDate; ++c)
            grid->SetItemHighlight(row, c, 1);
    Key(grid, Qt::Key_PageDown);
    Key(grid, Qt::Key_PageUp);
    for (int c = 0; c <= MW::Col::ValueDate; ++c) {
        EXPECT_TRUE(grid->HasItemHighlight(33, c)) << c;
        EXPECT_TRUE(grid->HasItemHighlight(34, c)) << c;
    }
    EXPECT_FALSE(grid->HasItemHighlight(2, MW::Col::ValueDate));
}

TEST_F(MarketWatchKeysTest, HeaderDragsKeepTheContractColumnsInPlace) {
    const struct {
        int column, position;
        bool allowed;
    } cases[] = {{3, 8, false}, {6, 10, true}, {12, 2, false}};
    for (const auto& c : cases) {
        grid->MoveColumn(c.column, c.position);
        NMGRID nm{};
        nm.hdr = {grid->GetSafeHwnd(), MW::kGridId, GridNotify::HeaderDrag};
        nm.column = c.column;
        EXPECT_EQ(win::SendMessage(watch->GetSafeHwnd(), win::WM_NOTIFY, MW::kGridId,
                                   reinterpret_cast<win::LPARAM>(&nm)),
                  c.allowed ? 1 : 0)
            << c.column;
        grid->MoveColumn(c.column, c.column);
    }
}

TEST_F(MarketWatchKeysTest, TypedContractsFillTheRow) {
    grid->SelectRow(0);
    watch->OnMarketWatchCommand();
    ASSERT_EQ(grid->GetEditRow(), 0);
    EXPECT_EQ(Editor(MW::Col::Instrument)->text(), QStringLiteral("FUTCUR"));
    EXPECT_EQ(Editor(MW::Col::Symbol)->text(), QStringLiteral("SYMBOL"));
    EXPECT_EQ(Editor(MW::Col::Expiry)->text(), QStringLiteral("DDMMMYYYY"));
    EXPECT_FALSE(Editor(MW::Col::Strike)->isEnabled());

    // The future: symbol and expiry.
    Type(MW::Col::Symbol, QStringLiteral("usdinr"));
    Key(Editor(MW::Col::Symbol), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(grid->GetEditRow(), 0); // the expiry is still to be typed
    EXPECT_EQ(QApplication::focusWidget(), Editor(MW::Col::Expiry));
    Type(MW::Col::Expiry, QStringLiteral("29JAN2031"));
    Key(Editor(MW::Col::Expiry), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(watch->GetRowToken(0), kFuture);
    // The keys stay on the rows, on the new one.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->GetCurRow(), 0);

    // The option needs its strike, taken exactly from its decimal text.
    grid->SelectRow(1);
    watch->OnMarketWatchCommand();
    Type(MW::Col::Instrument, QStringLiteral("OPTCUR"));
    Key(Editor(MW::Col::Instrument), Qt::Key_Down);
    Type(MW::Col::Instrument, QStringLiteral("OPTCUR"));
    Key(Editor(MW::Col::Instrument), Qt::Key_O, Qt::NoModifier, QStringLiteral("O"));
    ASSERT_TRUE(Editor(MW::Col::Strike)->isEnabled());
    Type(MW::Col::Symbol, QStringLiteral("USDINR"));
    Type(MW::Col::Expiry, QStringLiteral("29JAN2031"));
    Type(MW::Col::OptionType, QStringLiteral("CE"));
    Key(Editor(MW::Col::Symbol), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(grid->GetEditRow(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Editor(MW::Col::Strike));
    Type(MW::Col::Strike, QStringLiteral("83"));
    SaveGrab(watch->GetFrame()->grab().toImage(), "marketwatch-row-entry.png");
    Key(Editor(MW::Col::Strike), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(watch->GetRowToken(1), kOption);
}

TEST_F(MarketWatchKeysTest, StrikesAreTakenExactlyFromTheirText) {
    grid->SelectRow(0);
    watch->OnMarketWatchCommand();
    Type(MW::Col::Instrument, QStringLiteral("OPTCUR"));
    Key(Editor(MW::Col::Instrument), Qt::Key_O, Qt::NoModifier, QStringLiteral("O"));
    const struct {
        const char* text;
        int32_t units;
    } cases[] = {{"0.5005", 5005000}, {"83", 830000000}, {"1.0000001", 10000001}};
    for (const auto& c : cases) {
        Type(MW::Col::Strike, QString::fromLatin1(c.text));
        EXPECT_EQ(watch->BuildKeyFromEditors().strikePrice, c.units) << c.text;
    }
}

TEST_F(MarketWatchKeysTest, EscapeSwitchesToShortDescriptorsAndThenLeaves) {
    auto* list = new win::Final<CHiddenComboBox>(main->MainWindow(), true);
    list->AddString(QStringLiteral("USDFUTJAN"));
    gApp.m_pDescriptorList = list;
    auto* symbols = new win::Final<CHiddenComboBox>(main->MainWindow(), true);
    symbols->AddString(QStringLiteral("USDINR"));
    gApp.m_pSecurityList[1] = symbols;
    grid->SelectRow(0);
    watch->OnMarketWatchCommand();
    // The symbol completes from the contracts' symbols.
    Editor(MW::Col::Symbol)->setText(QString());
    Key(Editor(MW::Col::Symbol), Qt::Key_U, Qt::NoModifier, QStringLiteral("U"));
    EXPECT_EQ(Editor(MW::Col::Symbol)->text(), QStringLiteral("USDINR"));
    Key(Editor(MW::Col::Instrument), Qt::Key_Escape);
    ASSERT_TRUE(watch->IsShortDescriptorEntry());
    EXPECT_EQ(grid->GetEditRow(), 0);
    EXPECT_FALSE(Editor(MW::Col::Instrument)->isVisible());
    EXPECT_TRUE(Editor(MW::Col::Symbol)->isVisible());
    // Typing completes from the application's short-descriptor list.
    Key(Editor(MW::Col::Symbol), Qt::Key_U, Qt::NoModifier, QStringLiteral("U"));
    EXPECT_EQ(Editor(MW::Col::Symbol)->text(), QStringLiteral("USDFUTJAN"));
    SaveGrab(watch->GetFrame()->grab().toImage(), "marketwatch-short-descriptor.png");
    Key(Editor(MW::Col::Symbol), Qt::Key_Escape);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_FALSE(watch->IsShortDescriptorEntry());
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

// A row opened for typing gives way to a click on another row while it shows what it showed when
// it opened; typed into, or clicked itself, it keeps being typed.
TEST_F(MarketWatchKeysTest, AClickOnAnotherRowEndsARowLeftAsItOpened) {
    ASSERT_EQ(Add(kFuture, 0), 0);
    const auto click = [&](int row) {
        NMGRID nm{};
        nm.hdr = {grid->GetSafeHwnd(), MW::kGridId, GridNotify::LButtonDown};
        nm.row = row;
        win::SendMessage(watch->GetSafeHwnd(), win::WM_NOTIFY, MW::kGridId,
                         reinterpret_cast<win::LPARAM>(&nm));
    };
    const struct {
        bool typed, ownRow, ends;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << c.ownRow);
        grid->SelectRow(0);
        Key(grid, Qt::Key_Insert); // a blank row before the future's, its editors from the future
        const int opened = grid->GetEditRow();
        ASSERT_GE(opened, 0);
        if (c.typed) Type(MW::Col::Expiry, QStringLiteral("29FEB2031"));
        click(c.ownRow ? opened : 0);
        EXPECT_EQ(!grid->IsEditing(), c.ends);
        if (c.ends) {
            EXPECT_EQ(grid->GetCurRow(), 0);
        }
        grid->EndRowEdit(0);
    }
}

// A contract typed that does not exist is told in its row until the dealer types again, and
// the row put in for it goes when he leaves it: no empty row stays, none is exported.
TEST_F(MarketWatchKeysTest, ARefusedContractLeavesNoRow) {
    ASSERT_EQ(Add(kFuture, 0), 0);
    grid->SelectRow(0);
    Key(grid, Qt::Key_Insert);
    const int inserted = grid->GetEditRow();
    ASSERT_GE(inserted, 0);
    const auto enter = [&] {
        Type(MW::Col::Symbol, QStringLiteral("NOSUCH"));
        Key(Editor(MW::Col::Symbol), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        ASSERT_EQ(grid->GetEditRow(), inserted);
        EXPECT_EQ(grid->GetItemText(inserted, MW::Col::UpdateIndicator),
                  QString::fromLatin1(MW::kNoSecurity));
    };
    enter();
    // The note goes as the next contract is typed.
    Key(Editor(MW::Col::Symbol), Qt::Key_U, Qt::NoModifier, QStringLiteral("U"));
    EXPECT_EQ(grid->GetRowSpan(inserted), -1);
    EXPECT_EQ(grid->GetItemText(inserted, MW::Col::UpdateIndicator), QString());
    enter();
    // Leaving the row, by Escape or by another row, takes it out again.
    Key(Editor(MW::Col::Instrument), Qt::Key_Escape);
    Key(Editor(MW::Col::Symbol), Qt::Key_Escape);
    ASSERT_FALSE(grid->IsEditing());
    EXPECT_EQ(watch->GetRowToken(grid->GetRowOrderArray()[0]), kFuture);
    EXPECT_EQ(grid->GetItemText(inserted, MW::Col::UpdateIndicator), QString());
    EXPECT_EQ(grid->GetRowSpan(inserted), -1);
    watch->OnContextCommand(9001); // select all
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    ASSERT_TRUE(watch->WriteCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3) << lines.join('|').constData();
    EXPECT_TRUE(lines[1].startsWith("N,FUTCUR,")) << lines[1].constData();
}

namespace {

// The texts of a menu's actions, submenus' items after their title with a "/" between.
QStringList MenuTexts(const QMenu& menu, const QString& prefix = {}) {
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        out << prefix + action->text();
        if (const QMenu* sub = action->menu()) out << MenuTexts(*sub, action->text() + u'/');
    }
    return out;
}

} // namespace

TEST_F(MarketWatchKeysTest, ContextMenuItemsFollowTheRowKind) {
    ASSERT_EQ(Add(kOption, 0), 0);
    grid->SetRowData(1, 500, MW::Word::Token); // a capital-market contract
    watch->SetRowKind(1, MW::Kind::Contract);
    grid->SetItemText(1, MW::Col::Symbol, QStringLiteral("ACC"), 0);
    ASSERT_EQ(watch->AddSpreadRow(2, kFuture, kFuture2, 1), 0);
    CrossCurrContractRecord pair{};
    ASSERT_EQ(gLocalDB->GetCrossCurrencyContractInfo(kFuture, kFuture2, &pair), 0);
    watch->FillCrossCurrencyRow(3, pair, 3);

    const QString option = QStringLiteral("OPTCUR USDINR 29JAN2031 83.0000 CE");
    const struct {
        int row;
        QStringList present, absent;
    } cases[] = {
        {5,
         {},
         {QStringLiteral("Era&se "), QStringLiteral("Transa&ct on "),
          QStringLiteral("&View Details for ")}},
        {1,
         {QStringLiteral("Era&se  ACC   ")},
         {QStringLiteral("Transa&ct on "), QStringLiteral("&View Details for ")}},
        {0,
         {QStringLiteral("&View Details for ") + option, QStringLiteral("Era&se ") + option,
          QStringLiteral("Transa&ct on ") + option + QStringLiteral("/&Buy Order"),
          QStringLiteral("Transa&ct on ") + option + QStringLiteral("/MB&P"),
          QStringLiteral("Transa&ct on ") + option + QStringLiteral("/Ou&tstanding Orders")},
         {}},
        {3,
         {QStringLiteral("/&Sell Order")},
         {QStringLiteral("/MB&P"), QStringLiteral("/Ou&tstanding"),
          QStringLiteral("&View Details for ")}},
    };
    for (const auto& c : cases) {
        const QString texts = MenuTexts(*watch->BuildContextMenu(c.row)).join(u'|');
        for (const QString& want : c.present)
            EXPECT_TRUE(texts.contains(want)) << c.row << " " << texts.toStdString();
        for (const QString& not_ : c.absent)
            EXPECT_FALSE(texts.contains(not_)) << c.row << " " << texts.toStdString();
        // Copy and the selected range only with a range.
        EXPECT_FALSE(texts.contains(QStringLiteral("&Copy"))) << c.row;
        EXPECT_FALSE(texts.contains(QStringLiteral("/&Selected"))) << c.row;
    }
    grid->SelectRange(0, 0, 1, 1);
    std::unique_ptr<QMenu> menu = watch->BuildContextMenu(0);
    menu->adjustSize();
    SaveGrab(menu->grab().toImage(), "marketwatch-menu.png");
    const QString texts = MenuTexts(*menu).join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("&Copy")));
    EXPECT_TRUE(texts.contains(QStringLiteral("&Export/&Selected")));
}

TEST_F(MarketWatchKeysTest, CsvExportLeavesOutHiddenColumns) {
    // The default layout hides these three.
    for (const int hidden : {MW::Col::MoneyIndicator, MW::Col::LowPrice, MW::Col::CostOfCarry})
        grid->SetColumnWidth(hidden, 0, 1);
    ASSERT_EQ(Add(kFuture, 0), 0);
    watch->OnContextCommand(9001); // select all
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("mwkeys-export.csv"));
    ASSERT_TRUE(watch->WriteCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.remove();
    ASSERT_EQ(lines.size(), 3); // the titles, the row and the last line end
    const QList<QByteArray> header = lines[0].split(',');
    EXPECT_EQ(header[0], "Mkt");
    int shown = 0;
    for (int c = 0; c < MW::kColumnCount; ++c)
        if (grid->GetColumnWidth(c) != 0) ++shown;
    EXPECT_EQ(header.size(), shown + 1);
    for (const int hidden : {MW::Col::MoneyIndicator, MW::Col::LowPrice, MW::Col::CostOfCarry}) {
        EXPECT_EQ(grid->GetColumnWidth(hidden), 0) << hidden;
        EXPECT_FALSE(header.contains(grid->GetColumnTitle(hidden).toLatin1())) << hidden;
    }
    const QList<QByteArray> first = lines[1].split(',');
    EXPECT_EQ(first.size(), header.size());
    EXPECT_EQ(first[1], "FUTCUR");
    EXPECT_EQ(first[2], "USDINR");

    // An export that fails part way keeps the dealer's file as it was and says so.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mine = dir.filePath(QStringLiteral("mine.csv"));
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the dealer's own lines\r\n");
    }
    for (const char* point : {"file.write", "file.rename"}) {
        const size_t boxes = Boxes().size();
        {
            fault::ScopedReset disarm;
            fault::FailOnCall(point, 1);
            EXPECT_FALSE(watch->WriteCsv(mine)) << point;
        }
        ASSERT_EQ(Boxes().size(), boxes + 1) << point;
        EXPECT_EQ(Boxes().back().first, "The export file could not be written.");
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "the dealer's own lines\r\n") << point;
    }
}

// Export Full opens in the dealer's own data folder on the name it proposes, so that Enter writes
// the file there, never into the program's working folder; the file holds the titles and the
// rows that hold a contract, not the blank rows below them, each line ended by CR LF.
TEST_F(MarketWatchKeysTest, ExportFullWritesTheContractRowsIntoTheDataFolder) {
    ASSERT_EQ(Add(kFuture, 0), 0);
    ASSERT_EQ(Add(kOption, 1), 0);
    const QString folder =
        zfs::NativePath(gHandler.GetPath(gApp.m_nCurrentMarket, DataPaths::kUserDataFolder));
    FileDialogAnswer enter;
    watch->OnContextCommand(9012);
    EXPECT_EQ(enter.folder, folder);
    EXPECT_EQ(enter.offered, folder + QStringLiteral("/MWDataExport.csv"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("MWDataExport.csv")));
    QFile file(folder + QStringLiteral("/MWDataExport.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("\r\n"), 3) << text.constData();
    EXPECT_EQ(text.count('\n'), 3) << text.constData();
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_TRUE(lines[0].startsWith("Mkt,Instrument,Symbol,"));
    EXPECT_TRUE(lines[1].startsWith("N,FUTCUR,")) << lines[1].constData();
    EXPECT_TRUE(lines[2].startsWith("N,OPTCUR,")) << lines[2].constData();
}

// A symbol holding a comma or a quote stays in its column of the export, and the import puts
// the contract back in a row once its own row is emptied.
TEST_F(MarketWatchKeysTest, AnExportedSymbolHoldingACommaImportsBack) {
    constexpr int32_t kOddSymbol = 35009;
    Store(Contract(kOddSymbol, "FUTCUR", "US,\"D\"", Expiry(2031, 1, 29)));
    ASSERT_EQ(Add(kOddSymbol, 0), 0);
    grid->SelectRange(0, 0, 0, int(grid->GetColumnCount()) - 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.csv"));
    ASSERT_TRUE(watch->WriteCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("N,FUTCUR,\"US,\"\"D\"\"\",29JAN2031,"))
        << lines[1].constData();

    QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZOVACDDATA-PLW")));
    watch->ClearRow(0);
    grid->SelectRow(3);
    EXPECT_EQ(watch->ReadImportFile(path), 1);
    EXPECT_EQ(watch->GetRowToken(3), kOddSymbol);
}

TEST_F(MarketWatchKeysTest, RowCommandsEraseAndTransact) {
    wintest::Target mainFrame;
    std::vector<int> commands;
    mainFrame.OnMessage(win::WM_COMMAND, [&](win::WPARAM w, win::LPARAM) {
        commands.push_back(int(w));
        return win::LRESULT(0);
    });
    mainFrame.CreateHandle();
    const int slot = gApp.m_WindowKinds.Register(kWndMain, &mainFrame);
    ASSERT_EQ(Add(kOption, 0), 0);
    ASSERT_EQ(Add(kFuture, 1), 0);
    grid->SelectRow(0);
    for (const int id : {9300, 9301, 9302, 9303})
        watch->OnContextCommand(id);
    Deliver();
    EXPECT_EQ(commands, (std::vector<int>{7008, 7009, 7002, 7012}));
    gApp.m_WindowKinds.Unregister(kWndMain, slot);

    // Erasing the context row, then the whole market watch on Yes.
    NMGRID nm{};
    nm.hdr = {grid->GetSafeHwnd(), MW::kGridId, GridNotify::KeyUp};
    nm.extra = win::VK_MULTIPLY;
    win::SendMessage(watch->GetSafeHwnd(), win::WM_NOTIFY, MW::kGridId,
                     reinterpret_cast<win::LPARAM>(&nm));
    EXPECT_EQ(watch->GetRowToken(0), 0);
    EXPECT_EQ(watch->GetRowToken(1), kFuture);
    m_boxes->QueueAnswer(win::IDNO);
    watch->OnContextCommand(9047);
    EXPECT_EQ(watch->GetRowToken(1), kFuture);
    m_boxes->QueueAnswer(win::IDYES);
    watch->OnContextCommand(9047);
    EXPECT_EQ(watch->GetRowToken(1), 0);
    EXPECT_EQ(BoxRecords().back().text, QStringLiteral("Do you want to erase this Market Watch"));
}

TEST_F(MarketWatchKeysTest, DoubleClicksOpenTheOrderTheOpenWindowsCallFor) {
    std::vector<OrderPreset> opened;
    gApp.m_fnOpenOrderWindow = [&](const OrderPreset& p) { opened.push_back(p); };
    ASSERT_EQ(Add(kFuture, 0), 0);
    const auto doubleClick = [&](int row) {
        grid->SelectRow(row);
        NMGRID nm{};
        nm.hdr = {grid->GetSafeHwnd(), MW::kGridId, GridNotify::LDblClk};
        nm.row = row;
        return win::SendMessage(watch->GetSafeHwnd(), win::WM_NOTIFY, MW::kGridId,
                                reinterpret_cast<win::LPARAM>(&nm));
    };
    doubleClick(0); // no window that takes a row is open
    EXPECT_TRUE(opened.empty());

    wintest::Target offline;
    offline.CreateHandle();
    const int slot = gApp.m_WindowKinds.Register(kWndOfflineOrder, &offline);
    doubleClick(4); // an empty row
    EXPECT_TRUE(opened.empty());
    doubleClick(0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].operation, 10);
    EXPECT_EQ(opened[0].source, 2);
    EXPECT_EQ(opened[0].side, 1);
    EXPECT_STREQ(opened[0].symbol, "USDINR");
    // Not while the row is typed into.
    grid->BeginRowEdit(0);
    EXPECT_EQ(doubleClick(0), 0);
    EXPECT_EQ(opened.size(), 1u);
    grid->EndRowEdit(0);
    // The offline order pages ask for the selected row by message (1 for a spread).
    EXPECT_EQ(win::SendMessage(watch->GetSafeHwnd(), Msg::RouteSelectedContract, 1, 0), 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].operation, 10);
    EXPECT_STREQ(opened[1].symbol, "USDINR");

    // A shown inquiry window takes the contract instead of any order window.
    struct Inquiry : CMDIChildView {
        int taken = 0;
        Inquiry() {
            m_nWindowKind = kWndComInquiry;
            OnMessage(Msg::ContractForInquiry, [this](win::WPARAM, win::LPARAM) {
                ++taken;
                return win::LRESULT(0);
            });
        }
    };
    win::Final<Inquiry> inquiry;
    inquiry.CreateHandle();
    const int inquirySlot = gApp.m_WindowKinds.Register(kWndComInquiry, &inquiry);
    inquiry.show();
    EXPECT_EQ(doubleClick(0), 1);
    EXPECT_EQ(inquiry.taken, 1);
    EXPECT_EQ(opened.size(), 2u);
    gApp.m_WindowKinds.Unregister(kWndComInquiry, inquirySlot);
    gApp.m_WindowKinds.Unregister(kWndOfflineOrder, slot);
    gApp.m_fnOpenOrderWindow = nullptr;
}

TEST_F(MarketWatchKeysTest, MarketWatchListsInTheMenu) {
    Registry({{1, 12, "MW1"}, {-2, 7, "Dealer"}});
    const QString texts = MenuTexts(*watch->BuildContextMenu(-1)).join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("&New Market Watch"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Open Market Watch/&1\tDealer")));
    EXPECT_FALSE(texts.contains(QStringLiteral("C&lose Market Watch")));
    // The only open view's own market watch is not offered for deletion.
    EXPECT_TRUE(texts.contains(QStringLiteral("&Delete Market Watch/&1\tDealer")));
    EXPECT_FALSE(texts.contains(QStringLiteral("&Delete Market Watch/&1\tMW1")));

    // Deleting a closed one, and the frame's last pane: both stored with the delete flag.
    for (const auto& [command, id, rows] : {std::tuple{511, 2, 7}, std::tuple{510, 1, 12}}) {
        storeWindow->taken.clear();
        m_boxes->QueueAnswer(win::IDYES);
        watch->OnMarketWatchListCommand(command);
        EXPECT_EQ(BoxRecords().back().text.toStdString(),
                  "Do you want to delete this Market Watch \"" +
                      std::string(id == 2 ? "Dealer" : "MW1") + "\"?");
        ASSERT_EQ(storeWindow->Of(Msg::MarketWatchStore).size(), 1u) << command;
        const MWStoreRequest r = storeWindow->Of(Msg::MarketWatchStore)[0].request;
        EXPECT_EQ(r.id, id);
        EXPECT_EQ(r.del, 1);
        EXPECT_EQ(r.lastRow, rows);
        EXPECT_EQ(CMarketWatch::Process().deleteRequested, 0);
    }
    EXPECT_EQ(watch->GetFrame()->GetView(), watch); // the last pane stays
}

TEST_F(MarketWatchKeysTest, EnterHomeEndAndTheKeypadStar) {
    ASSERT_EQ(Add(kFuture, 3), 0);
    ASSERT_EQ(Add(kOption, 7), 0);
    grid->SelectRow(0);
    Key(grid, Qt::Key_End);
    EXPECT_EQ(grid->GetCurRow(), 7);
    Key(grid, Qt::Key_Home);
    EXPECT_EQ(grid->GetCurRow(), 3);

    // Enter on the last row grows the grid below 476 rows, and refuses from there on.
    const struct {
        int rows, rowsAfter;
        bool refused;
    } cases[] = {{100, 125, false}, {476, 501, false}, {477, 477, true}};
    for (const auto& c : cases) {
        grid->SetRowCount(uint32_t(c.rows));
        grid->SelectRow(c.rows - 1);
        const size_t boxes = Boxes().size();
        Key(grid, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_EQ(int(grid->GetRowCount()), c.rowsAfter) << c.rows;
        EXPECT_EQ(Boxes().size() - boxes, c.refused ? 1u : 0u) << c.rows;
    }

    // The keypad's star clears the current row where it stands.
    grid->SelectRow(7);
    Key(grid, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    EXPECT_EQ(watch->GetRowToken(7), 0);
    EXPECT_EQ(grid->GetRowPosition(7), 7);
    EXPECT_EQ(watch->GetRowToken(3), kFuture);
}

TEST_F(MarketWatchKeysTest, TheCurrentRowKeepsItsContractCellsMarked) {
    ASSERT_EQ(Add(kFuture, 2), 0);
    ASSERT_EQ(Add(kOption, 4), 0);
    const auto marked = [&](int row) {
        int n = 0;
        for (int c = MW::Col::Instrument; c <= MW::Col::CaLevel; ++c)
            n += grid->HasItemHighlight(row, c) ? 1 : 0;
        return n;
    };
    grid->SelectRow(2);
    EXPECT_EQ(marked(2), 6);
    grid->SelectRow(4);
    EXPECT_EQ(marked(2), 0);
    EXPECT_EQ(marked(4), 6);
    // The selection is the contract other windows read.
    EXPECT_EQ(QByteArray(gHandler.m_SelectedContract.bytes + Descriptor::kInstrument.offset),
              "OPTCUR");
}

TEST_F(MarketWatchKeysTest, TheDescriptorPopsUpUnderTheRowAndHides) {
    std::vector<CMarketWatch::DescriptorRequest> made;
    CMarketWatch::SetDescriptorMaker(
        [&](CMarketWatch&, QWidget* parent, const CMarketWatch::DescriptorRequest& request) {
            made.push_back(request);
            auto* popup = new QWidget(parent);
            popup->setFocusPolicy(Qt::StrongFocus);
            popup->setGeometry(request.place);
            return popup;
        });
    ASSERT_EQ(Add(kFuture, 0), 0);
    grid->SetRowData(1, 500, MW::Word::Token); // a capital-market contract
    watch->SetRowKind(1, MW::Kind::Contract);
    ASSERT_EQ(watch->AddSpreadRow(2, kFuture, kFuture2, 1), 0);
    CrossCurrContractRecord pair{};
    ASSERT_EQ(gLocalDB->GetCrossCurrencyContractInfo(kFuture, kFuture2, &pair), 0);
    watch->FillCrossCurrencyRow(3, pair, 3);
    const auto shown = [&] {
        return watch->GetSecurityDescriptor() && watch->GetSecurityDescriptor()->isVisible();
    };

    // Shift+F8 on a derivatives contract: the contract layout, under the row, across the grid.
    grid->SelectRow(0);
    EXPECT_TRUE(watch->OnCmdMsg(Cmd::ContractDescriptor));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].mode, 1);
    EXPECT_EQ(made[0].layoutKind, 1);
    EXPECT_EQ(made[0].first, kFuture);
    const QRect row0 = grid->GetRowRect(0);
    EXPECT_EQ(made[0].place, QRect(0, row0.bottom() + 1, grid->viewport()->width(), 65));
    EXPECT_TRUE(shown());
    EXPECT_FALSE(watch->IsDescriptorAbove());
    EXPECT_TRUE(watch->GetSecurityDescriptor()->hasFocus());
    // Escape hides it and gives the keys back to the grid.
    Key(grid, Qt::Key_Escape);
    EXPECT_FALSE(shown());

    // A double click that no window takes shows it; moving to another row hides it.
    const auto doubleClick = [&](int row) {
        grid->SelectRow(row);
        NMGRID nm{};
        nm.hdr = {grid->GetSafeHwnd(), MW::kGridId, GridNotify::LDblClk};
        nm.row = row;
        win::SendMessage(watch->GetSafeHwnd(), win::WM_NOTIFY, MW::kGridId,
                         reinterpret_cast<win::LPARAM>(&nm));
    };
    doubleClick(1);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].mode, 0); // a token up to 1000: the security layout
    EXPECT_TRUE(shown());
    grid->SelectRow(0);
    EXPECT_FALSE(shown());
    // A spread takes both legs; a cross-currency row and an empty row get none.
    doubleClick(2);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].layoutKind, 5);
    EXPECT_EQ(made[2].first, kFuture);
    EXPECT_EQ(made[2].second, kFuture2);
    doubleClick(3);
    doubleClick(6);
    EXPECT_EQ(made.size(), 3u);
    EXPECT_EQ(watch->GetSecurityDescriptor(), nullptr); // the last one went with the next try

    // On the last visible row there is no room below: over the row.
    const int last = grid->GetTopRow() + grid->CountVisibleRows() - 1;
    ASSERT_EQ(Add(kOption, last), 0);
    grid->SelectRow(last);
    watch->OnCmdMsg(Cmd::ContractDescriptor);
    EXPECT_EQ(made.back().first, kOption);
    EXPECT_TRUE(watch->IsDescriptorAbove());
    EXPECT_EQ(made.back().place.bottom(), grid->GetRowRect(last).top() - 1);
    // Scrolling hides it; "&View Details for" shows it again for the context row.
    NMGRID nm{};
    nm.hdr = {grid->GetSafeHwnd(), MW::kGridId, GridNotify::Scroll};
    win::SendMessage(watch->GetSafeHwnd(), win::WM_NOTIFY, MW::kGridId,
                     reinterpret_cast<win::LPARAM>(&nm));
    EXPECT_FALSE(shown());
    watch->OnContextCommand(9200);
    EXPECT_EQ(made.size(), 5u);
    EXPECT_TRUE(shown());
    CMarketWatch::SetDescriptorMaker(nullptr);
}

TEST_F(MarketWatchKeysTest, EscapeHandsTheFocusBackToTheWindowThatSentTheUser) {
    CMDIChild* other =
        CMDIChild::Create(FrameInfo(&CMDIChildView::kClass, kWndComInquiry, {0, 0, 300, 100}));
    ASSERT_NE(other, nullptr);
    watches.push_back(other);
    other->SetDefaultFocusMode(kFocusMarketWatch);
    const win::HWND entry = other->GetSafeHwnd();
    const auto escape = [&] {
        grid->setFocus();
        Key(grid, Qt::Key_Escape);
    };

    // An Escape that went down in a window that closed on it and gave the keys here is that
    // window's: it goes up here to no effect.
    gApp.m_FocusList = {entry};
    grid->setFocus();
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(grid, &up);
    Deliver();
    EXPECT_TRUE(grid->hasFocus());
    // The window at the head of the list takes the focus back.
    escape();
    EXPECT_TRUE(other->GetView()->hasFocus());
    EXPECT_EQ(gApp.m_FocusList.size(), 1u);
    // A hidden one leaves the list.
    other->hide();
    escape();
    EXPECT_TRUE(gApp.m_FocusList.empty());
    EXPECT_TRUE(grid->hasFocus());
}

namespace {

// A window that gives the keys to the market watch whenever it gets them.
class CHandsKeysOn : public CMDIChildView {
public:
    static const ViewClass kClass;

protected:
    void OnSetFocus() override { gHandlerShell.FocusMarketWatch(); }
};
const ViewClass CHandsKeysOn::kClass{"CHandsKeysOn", [] { return new win::Final<CHandsKeysOn>; }};

} // namespace

// A window that gives its keys to the market watch goes first in the focus-return list: the
// market watch's Escape gives them back to it, or, when it gives them straight back again, tells
// it of the Escape, which closes it.
TEST_F(MarketWatchKeysTest, EscapeReachesTheWindowThatGaveTheMarketWatchItsKeys) {
    const struct {
        const ViewClass* view;
        int kind;
        bool keeps;
    } cases[] = {{&CMDIChildView::kClass, kWndComInquiry, true},
                 {&CHandsKeysOn::kClass, kWndOrderStatus, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view->name);
        CMDIChild* result = CMDIChild::Create(FrameInfo(c.view, c.kind, {0, 200, 300, 80}));
        ASSERT_NE(result, nullptr);
        watches.push_back(result);
        result->Placement().displayMode = kDisplayNormal;
        result->SetDefaultFocusMode(kFocusMarketWatch);
        result->GetView()->setFocus();
        Deliver();
        gHandlerShell.FocusMarketWatch();
        Deliver();
        ASSERT_TRUE(grid->hasFocus());
        ASSERT_FALSE(gApp.m_FocusList.empty());
        EXPECT_EQ(gApp.m_FocusList.front(), result->GetSafeHwnd());
        Key(grid, Qt::Key_Escape);
        EXPECT_EQ(result->GetView()->hasFocus(), c.keeps);
        EXPECT_EQ(result->isVisible(), c.keeps);
        if (c.keeps) result->hide();
    }
}

// Ctrl+Tab reaches the outstanding orders list only from the window that had the focus last: the
// market watch says so whenever it takes the focus, by the program's hand or the window system's.
TEST_F(MarketWatchKeysTest, TakingTheFocusMarksTheMarketWatchAsHavingHadIt) {
    for (const bool byProgram : {true, false}) {
        gApp.m_bMarketWatchHadFocus = 0;
        grid->clearFocus();
        if (byProgram)
            gHandlerShell.FocusMarketWatch();
        else
            watch->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(gApp.m_bMarketWatchHadFocus, 1) << byProgram;
        EXPECT_TRUE(grid->hasFocus()) << byProgram;
    }
}

TEST_F(MarketWatchKeysTest, APaneTabsRightClickOpensTheMenuOfThatTabsMarketWatch) {
    CMDIChild* frame = watch->GetFrame();
    frame->ShowTabs();
    frame->AddPane(0);
    ASSERT_EQ(frame->TabStrip()->count(), 2);
    const int other = frame->GetPaneIdAt(1);
    ASSERT_NE(other, watch->GetMarketWatchId());
    gHandler.RenameMarketWatch(watch->GetMarketWatchId(), QStringLiteral("Mine"));
    gHandler.RenameMarketWatch(other, QStringLiteral("Dealer"));
    frame->SelectTab(0);

    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            texts = MenuTexts(*menu);
            menu->close();
        }
    });
    const QPoint at = frame->TabStrip()->tabRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, frame->TabStrip()->mapToGlobal(at),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(frame->TabStrip(), &press);
    EXPECT_TRUE(texts.contains(QStringLiteral("&Rename Dealer"))) << texts.join(u'|').toStdString();
}

TEST_F(MarketWatchKeysTest, AReopenedMarketWatchTakesItsSchemeColoursBack) {
    CMDIChild* frame = watch->GetFrame();
    frame->ShowTabs();
    watch->OnContextCommand(9045);
    auto* second = dynamic_cast<CMarketWatch*>(frame->GetView());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, watch);
    const int id = second->GetMarketWatchId();
    // Its own back colour, kept in the user's colour scheme.
    CColourBlock::Colours own = second->Colours().Get();
    own[CMarketWatch::NormalBack] = win::RGB(1, 2, 3);
    second->Colours().Set(own);
    QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kColourFolder)));
    gApp.m_strColorScheme = QStringLiteral("Mine");
    {
        CColorScheme scheme;
        scheme.RefreshWindowList();
        scheme.CaptureFromWindows();
        ASSERT_EQ(scheme.Save(), 1);
    }
    int k = 0;
    while (gHandler.m_MarketWatchRegistry.entries[size_t(k)][0] != id)
        ++k;

    // Closed, then opened again from the menu: the scheme's colours come back with it.
    watch->OnMarketWatchListCommand(505 + k);
    Deliver();
    watch->OnMarketWatchListCommand(500 + k);
    auto* reopened = dynamic_cast<CMarketWatch*>(frame->GetView());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetMarketWatchId(), id);
    EXPECT_EQ(reopened->Colours().Colour(CMarketWatch::NormalBack), win::RGB(1, 2, 3));
    gApp.m_strColorScheme.clear();
}

TEST_F(MarketWatchKeysTest, CreatePortfolioHandsTheSelectedContractsToTheSecurityList) {
    ASSERT_EQ(Add(kFuture, 0), 0);
    ASSERT_EQ(Add(kOption, 2), 0);
    ASSERT_EQ(watch->AddSpreadRow(3, kFuture, kFuture2, 1), 0);
    // No security list open: the main frame is asked to open it; nothing is sent.
    Recorder mainFrame(kWndMain, {}, {win::WM_COMMAND});
    grid->SelectRange(0, 0, 3, 5);
    watch->OnContextCommand(9037);
    ASSERT_EQ(mainFrame.Of(win::WM_COMMAND).size(), 1u);
    EXPECT_EQ(mainFrame.Of(win::WM_COMMAND)[0].wParam, win::WPARAM(Cmd::SecurityList));

    struct List : QWidget, win::CMsgTarget {
        std::vector<PortfolioEntry> rows;
        List() {
            OnMessage(Msg::PortfolioRows, [this](win::WPARAM, win::LPARAM l) {
                rows = *reinterpret_cast<const std::vector<PortfolioEntry>*>(l);
                return win::LRESULT(1);
            });
        }
    };
    win::Final<List> list;
    list.CreateHandle();
    const int slot = gApp.m_WindowKinds.Register(kWndSecurityListSheet, &list);
    list.show();
    watch->OnContextCommand(9037);
    // The rows that hold contracts, in display order; the empty row and the spread give none.
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].token, kFuture);
    EXPECT_STREQ(list.rows[0].kind, "N");
    EXPECT_EQ(list.rows[1].token, kOption);
    EXPECT_STREQ(list.rows[1].optionType, "CE");
    EXPECT_EQ(list.rows[1].strike, 830000000);
    EXPECT_EQ(grid->GetSelStartRow(), 0); // the selection stays after Selected

    // Nothing that resolves: the user is told.
    grid->SelectRange(5, 0, 6, 5);
    watch->OnContextCommand(9037);
    EXPECT_EQ(BoxRecords().back().text,
              "Please select at least one security/contract to create the portfolio.");
    // Full takes every row and clears the selection.
    list.rows.clear();
    watch->OnContextCommand(9036);
    EXPECT_EQ(list.rows.size(), 2u);
    EXPECT_LT(grid->GetSelStartRow(), 0);
    gApp.m_WindowKinds.Unregister(kWndSecurityListSheet, slot);
}

TEST_F(MarketWatchKeysTest, ImportFillsRowsFromTheCurrentRowDown) {
    QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZOVACDDATA-PLW")));
    ASSERT_EQ(Add(kFuture2, 3), 0);
    grid->SelectRow(2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    const auto write = [&path](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // As export writes it, with an empty line, a line of one field too many, a contract the
    // database lacks and a spread on a last line without its line feed.
    write("Mkt,Instrument,Symbol,Expiry,Strike,Option Type,CA,Buy Price\r\n"
          "N,FUTCUR,USDINR,29JAN2031,,,0,82.1000\r\n"
          ",,,,,,,\n"
          "N,FUTCUR,USDINR,29JAN2031,,,0,1,extra\n"
          "N,OPTCUR,USDINR,29JAN2031,83.0000,CE,0,\n"
          "N,FUTCUR,GBPINR,29JAN2031,,,0,\n"
          "S,FUTCUR,USDINR,JAN31-FEB31,,,0,");
    ASSERT_EQ(zfs::WriteWholeFile(QStringLiteral("D:\\ZOVACDDATA-PLW\\ImportError.log"), {}), 0);
    EXPECT_EQ(watch->ReadImportFile(path), 5);
    // The empty line and the contract the database lacks take no row.
    EXPECT_EQ(watch->GetRowToken(2), kFuture);
    EXPECT_EQ(watch->GetRowToken(3), kOption);
    EXPECT_EQ(watch->GetRowKind(4), MW::Kind::Spread);
    EXPECT_EQ(watch->GetRowToken(5), 0);
    EXPECT_EQ(grid->GetCurRow(), 5);
    QByteArray log;
    ASSERT_EQ(zfs::ReadWholeFile(QStringLiteral("D:\\ZOVACDDATA-PLW\\ImportError.log"), 4096, &log),
              0);
    ASSERT_EQ(log.size(), 7 + 11 + 3 + 10 + 3 + 4 + 6 * 2 + 65);
    EXPECT_TRUE(log.startsWith(QByteArray("FUTCUR\0,\0GBPINR", 15)));
    EXPECT_TRUE(log.contains(QByteArray("29JAN2031\0,\0", 12)));
    EXPECT_TRUE(
        log.endsWith("\nSecurity does not exist.(Check if insufficient data to Import )\n"));

    // At most 500 lines are taken, down to the last row; lines of commas alone add no rows.
    grid->SelectRow(0);
    write("Mkt,Instrument,Symbol,Expiry\n" + QByteArray(",,,\n").repeated(600));
    EXPECT_EQ(watch->ReadImportFile(path), 500);
    EXPECT_EQ(grid->GetRowPosition(grid->GetCurRow()), 0);
    QByteArray many = "Mkt,Instrument,Symbol,Expiry\n";
    for (int i = 0; i < 600; ++i) {
        const QByteArray symbol = "S" + QByteArray::number(i);
        Store(Contract(40000 + i, "FUTCUR", symbol.constData(), Expiry(2031, 1, 29)));
        many += "N,FUTCUR," + symbol + ",29JAN2031\n";
    }
    write(many);
    EXPECT_EQ(watch->ReadImportFile(path), 500);
    EXPECT_EQ(grid->GetRowPosition(grid->GetCurRow()), 499);

    // Without the four titles nothing is put in.
    write("Mkt,Instrument,Symbol\nN,FUTCUR,USDINR\n");
    EXPECT_EQ(watch->ReadImportFile(path), 0);
    EXPECT_EQ(BoxRecords().back().text, "Insufficient fields. Cannot Import Market Watch");
    write("Mkt,Instrument,Symbol,Expiry\n");
    EXPECT_EQ(watch->ReadImportFile(path), 0);
    EXPECT_EQ(BoxRecords().back().text, "Import File does not contain any records.");
}

// A contract the market watch shows already is never put in again: each import says so once and
// gives its line no row, the next line going where it would have.
TEST_F(MarketWatchKeysTest, ImportAddsNoContractTheWatchShowsAlready) {
    QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZOVACDDATA-PLW")));
    ASSERT_EQ(Add(kFuture, 0), 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Mkt,Instrument,Symbol,Expiry,Strike,Option Type,CA\n"
               "N,FUTCUR,USDINR,29JAN2031,,,0\n"
               "N,OPTCUR,USDINR,29JAN2031,83.0000,CE,0\n"
               "S,FUTCUR,USDINR,JAN31-FEB31,,,0\n");
    file.close();
    const auto rowsOf = [this](int32_t token, int kind) {
        int rows = 0;
        for (int r = 0; r < int(grid->GetRowCount()); ++r)
            rows += watch->GetRowToken(r) == token && watch->GetRowKind(r) == kind ? 1 : 0;
        return rows;
    };
    for (int import = 1; import <= 3; ++import) {
        grid->SelectRow(1);
        const size_t boxes = BoxRecords().size();
        EXPECT_EQ(watch->ReadImportFile(path), 3) << import;
        ASSERT_EQ(BoxRecords().size(), boxes + 1) << import;
        EXPECT_EQ(BoxRecords().back().text, "Security Already Set Up") << import;
        EXPECT_EQ(rowsOf(kFuture, MW::Kind::Contract), 1) << import;
        EXPECT_EQ(rowsOf(kOption, MW::Kind::Contract), 1) << import;
        EXPECT_EQ(watch->GetRowToken(1), kOption) << import;
        EXPECT_EQ(watch->GetRowKind(2), MW::Kind::Spread) << import;
        EXPECT_EQ(watch->GetRowKind(3), MW::Kind::Empty) << import;
    }
}
