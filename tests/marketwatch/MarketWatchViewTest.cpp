// The market watch's view: its ids and names, the size of its grid, its columns and colours,
// and the registry values that keep its look.

#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "controls/GEdit.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/WindowCreator.h"
#include "tests/support/SourceTree.h"

#include <QImage>

using namespace mwtest;

namespace {

// Adds short access to the stored settings. CurrentUserValue reads values kept without a market,
// while UserValue and SetUserValue work on those of the currency-derivatives market.
class MarketWatchViewTest : public MarketWatchTest {
protected:
    static QString CurrentUserValue(const char* name) {
        QString text;
        CAppSettings().ReadCurrentUserValue(QString::fromLatin1(name), text);
        return text;
    }
    static QString UserValue(const QString& name) {
        QString text;
        CAppSettings().ReadUserValue(name, text, kMarketCD);
        return text;
    }
    static void SetUserValue(const QString& name, const QString& text) {
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // carries on.
        ASSERT_TRUE(CAppSettings().WriteUserValue(name, text, kMarketCD));
    }
};

} // namespace

TEST_F(MarketWatchViewTest, ViewsTakeTheRegistryIdsUpToFiveAndReopenByName) {
    std::vector<CMarketWatch*> views;
    for (int i = 0; i < 5; ++i)
        views.push_back(OpenWatch());
    // The checks wait until all five views are open, so each id is held while the next view asks
    // for one. The window id 7000 is shared by them, unlike the pane id.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(views[i], nullptr);
        EXPECT_EQ(views[i]->GetMarketWatchId(), i + 1);
        EXPECT_EQ(views[i]->GetName(), QStringLiteral("MW%1").arg(i + 1));
        EXPECT_EQ(views[i]->GetPaneId(), i + 1);
        EXPECT_EQ(CMarketWatch::GetMWNumber(views[i]), i + 1);
        EXPECT_EQ(views[i]->GetWindowId(), 7000);
    }
    EXPECT_TRUE(Boxes().empty());
    // A sixth view finds the registry full: it is told and goes on with id 100.
    {
        // The view is made without a frame and destroyed at the end of the block, so it isn't
        // among the live views counted at the end.
        win::Final<CMarketWatch> sixth;
        EXPECT_EQ(sixth.GetMarketWatchId(), 100);
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Maximum Number of Panes possible have already been created !!");
    EXPECT_EQ(CMarketWatch::GetMWNumber(nullptr), -1);

    // Reopening a closed market watch by name (any case) brings back its id and name; views of
    // a restored logon take the open ids in registry order.
    for (CMarketWatch* view : views)
        CloseWatch(view);
    // A negative id marks a closed market watch and a positive one an open one. Here slot 0 is
    // open with id 3 and slot 1 is closed with id 4.
    Registry({{3, 0, "MW3"}, {-4, 0, "Favourites"}});
    // This view must be constructed before the name is set, since the next view to be made uses
    // the name up. With no name waiting, it takes the open id 3.
    win::Final<CMarketWatch> restored;
    CMarketWatch::Process().nameToOpen = QStringLiteral("FAVOURITES");
    win::Final<CMarketWatch> reopened;
    EXPECT_EQ(restored.GetMarketWatchId(), 3);
    EXPECT_EQ(reopened.GetMarketWatchId(), 4);
    EXPECT_EQ(reopened.GetName(), QStringLiteral("Favourites"));
    // Reopening turns the entry from -4 back to 4, so the registry lists the market watch as open
    // again.
    EXPECT_EQ(gHandler.m_MarketWatchRegistry.entries[1][0], 4);
    EXPECT_TRUE(CMarketWatch::Process().nameToOpen.isEmpty());
    // Only the restored and the reopened view count; the five closed above and the sixth have been
    // taken off.
    EXPECT_EQ(CMarketWatch::Process().liveViews, 2);
}

TEST_F(MarketWatchViewTest, TheCreatorMakesAPaneForEachOpenMarketWatch) {
    InstallMarketWatchWindows();
    const auto storeWindow = StoreRecorder(); // the store window is there already
    // The middle entry is closed and must be skipped, so the frame gets two panes, with ids 1 and
    // 3, and no third.
    Registry({{1, 0, "MW1"}, {-2, 0, "Closed"}, {3, 0, "Rupee"}});
    CMDIChild* frame = CWindowCreator().CreateMarketWatch(1);
    // The view classes are static settings of the creator. They are cleared before the first
    // ASSERT so that a failure can't leave them installed for other tests.
    CWindowCreator::SetViewClass(kWndMarketWatch, nullptr);
    CWindowCreator::SetViewClass(kWndMktWatchDBHandler, nullptr);
    ASSERT_NE(frame, nullptr);
    // The frame didn't come from OpenWatch, so it is entered by hand in the fixture's list of
    // watches.
    watches.push_back(frame);
    EXPECT_EQ(CMarketWatch::GetMWNumber(frame->PaneAt(0)), 1);
    EXPECT_EQ(CMarketWatch::GetMWNumber(frame->PaneAt(1)), 3);
    EXPECT_EQ(frame->PaneAt(1)->GetCaption(), QStringLiteral("Rupee"));
    EXPECT_EQ(frame->PaneAt(2), nullptr);
    EXPECT_TRUE(frame->AreTabsVisible());
}

TEST_F(MarketWatchViewTest, TheGridStartsWithTheRecordedRowsInWholeSteps) {
    gApp.m_bRestoringWindows = 1; // the rows themselves are not loaded here
    // The count rounds up to a multiple of 25 and is at least 100: 101 needs five steps and gives
    // 125, 126 needs six and gives 150. A recorded 501 is not rounded up but falls back to 100.
    const std::pair<int, int> cases[] = {{0, 100},   {99, 100},  {100, 100}, {101, 125},
                                         {120, 125}, {125, 125}, {126, 150}, {501, 100}};
    for (const auto& [recorded, rows] : cases) {
        // The registry is rewritten before each view is made because the view takes its grid size
        // from the recorded count. Closing the view at the end of the pass lets the next one start
        // afresh.
        Registry({{1, recorded, "MW1"}});
        CMarketWatch* view = OpenWatch();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(int(view->GetGrid()->GetRowCount()), rows) << recorded;
        EXPECT_EQ(view->GetGrid()->GetRowDataCount(), 5);
        CloseWatch(view);
    }
}

TEST_F(MarketWatchViewTest, TheInstrumentEditorListsTheDerivativesInstruments) {
    // It is stored before the view opens, so its absence from the list below comes from the choice
    // of instruments and not from the order of steps.
    Store(Instrument(10, "INSTRA")); // a capital-market instrument
    CMarketWatch* view = OpenWatch();
    ASSERT_NE(view, nullptr);
    CGEdit* instrument = view->GetGrid()->GetColumnEdit(MW::Col::Instrument);
    ASSERT_NE(instrument, nullptr);
    // SelectListItem answers 1 when the text is in the list and 0 when it isn't. Both derivatives
    // instruments are tried, so the final 0 can't come from an empty list.
    EXPECT_EQ(instrument->SelectListItem(QStringLiteral("OPTCUR"), 0, 0), 1);
    EXPECT_EQ(instrument->text(), QStringLiteral("OPTCUR"));
    EXPECT_EQ(instrument->SelectListItem(QStringLiteral("FUTCUR"), 0, 0), 1);
    EXPECT_EQ(instrument->SelectListItem(QStringLiteral("INSTRA"), 0, 0), 0);
}

TEST_F(MarketWatchViewTest, ColumnsColoursAndTheUsersLayout) {
    // The user's key exists; the price columns keep the enlarged font unless it is turned off.
    SetUserValue(QStringLiteral("MarketWatchPriceFont"), QStringLiteral("0"));
    CMarketWatch* view = OpenWatch();
    CGGrid& grid = *view->GetGrid();
    ASSERT_EQ(grid.GetColumnCount(), 36u);
    // Each entry gives the column, its title, its type and its alignment. Buy Price has type 2
    // here because the enlarged font was turned off above; with the font on, the same column has
    // type 7 further down.
    const std::tuple<int, const char*, int, int> columns[] = {
        {0, "Instrument", 3, GridAlign::Left},       {2, "Expiry", 4, GridAlign::Left},
        {3, "Strike", 9, GridAlign::Right},          {8, "Update Indicator", 3, GridAlign::Centre},
        {11, "Buy Price", 2, GridAlign::Right},      {19, "Spread", 2, GridAlign::Right},
        {23, "% Price Change", 2, GridAlign::Right}, {35, "Rho", 2, GridAlign::Right}};
    for (const auto& [column, title, type, align] : columns) {
        EXPECT_EQ(grid.GetColumnTitle(column), QString::fromLatin1(title));
        EXPECT_EQ(grid.GetColumnType(column), type) << column;
        EXPECT_EQ(grid.GetItemAlign(0, column), align) << column;
    }
    // No user layout: the default widths; the grid's layout became the default layout value.
    EXPECT_EQ(grid.GetColumnWidth(0), 64);
    EXPECT_EQ(grid.GetColumnWidth(1), 111);
    QString layout;
    // The layout text is kept beyond this view's life: the user layouts below are made from it by
    // changing the width of column 0.
    grid.GetColumnLayout(layout);
    EXPECT_EQ(UserValue(QStringLiteral("MWColSettingsDefault")), layout);
    // The colour block's defaults are on the grid: white on black, pair 0 white on blue.
    EXPECT_EQ(grid.GetBkColor(), win::RGB(0, 0, 0));
    EXPECT_EQ(grid.GetTextColor(), win::RGB(255, 255, 255));
    // Background entry 0 is blue and entry 1 is red; these are the pairs with which changed cells
    // are marked.
    EXPECT_EQ(grid.GetBkColorEntry(0), win::RGB(0, 0, 255));
    EXPECT_EQ(grid.GetBkColorEntry(1), win::RGB(255, 0, 0));
    view->SetPriceColumnsType(7);
    EXPECT_EQ(grid.GetColumnType(15), 7);
    CloseWatch(view);

    // A user layout other than the default applies; one equal to it does not.
    SetUserValue(QStringLiteral("MarketWatchPriceFont"), QStringLiteral(""));
    QString user = layout;
    // The layout text holds column and width pairs, so this widens column 0 from 64 to 90.
    user.replace(QStringLiteral("0:64"), QStringLiteral("0:90"));
    SetUserValue(QStringLiteral("MWColSettingsUser-MW1"), user);
    view = OpenWatch();
    EXPECT_EQ(view->GetGrid()->GetColumnWidth(0), 90);
    EXPECT_EQ(view->GetGrid()->GetColumnType(11), 7);
    CloseWatch(view);
    // The default and the user's layout now both say 77. As they are equal, the user's layout is
    // not applied and column 0 keeps the built-in 64.
    const QString same = QString(layout).replace(QStringLiteral("0:64"), QStringLiteral("0:77"));
    SetUserValue(QStringLiteral("MWColSettingsDefault"), same);
    SetUserValue(QStringLiteral("MWColSettingsUser-MW1"), same);
    view = OpenWatch();
    EXPECT_EQ(view->GetGrid()->GetColumnWidth(0), 64);
}

TEST_F(MarketWatchViewTest, EveryShownHeadingReadsWholeAtTheDefaultWidths) {
    // The frame is wider than in the other tests, but it is the column widths that are compared
    // with the headings, not what fits on screen.
    CMarketWatch* view = OpenWatch({0, 0, 1600, 420});
    CGGrid& grid = *view->GetGrid();
    int shown = 0;
    for (int c = 0; c < int(grid.GetColumnCount()); ++c) {
        // A width of zero or less means a hidden column, whose heading needs no room.
        if (grid.GetColumnWidth(c) <= 0) continue;
        ++shown;
        EXPECT_GE(grid.GetColumnWidth(c), grid.GetTitleWidth(c))
            << grid.GetColumnTitle(c).toStdString();
    }
    // Guards the loop above, which would pass without checking anything if the columns were
    // hidden.
    EXPECT_GT(shown, 20);
    // The data columns keep at least their laid-out widths.
    EXPECT_EQ(grid.GetColumnWidth(1), 111);
    EXPECT_EQ(grid.GetColumnWidth(MW::Col::BuyPrice), 80);
}

TEST_F(MarketWatchViewTest, GridLinesFollowTheirSettingAtCreation) {
    // An empty setting counts the same as 0, so lines appear only when they are asked for.
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"1", true}, {"", false}};
    for (const auto& [setting, shown] : cases) {
        // The key carries the name MW1 and is read at creation. It must therefore be written
        // before the view opens, and the view of the previous pass must be closed so that the new
        // one is MW1 again.
        ASSERT_TRUE(CAppSettings().WriteUserValue(QStringLiteral("MWGridSettings-MW1"),
                                                  QString::fromLatin1(setting), kMarketCD));
        CMarketWatch* view = OpenWatch();
        EXPECT_EQ(view->GridLinesShown(), shown) << setting;
        // Hidden lines are still drawn, in the black of the background; shown lines are dark grey.
        EXPECT_EQ(view->GetGrid()->GetGridLineColor(),
                  shown ? win::RGB(81, 81, 81) : win::RGB(0, 0, 0))
            << setting;
        CloseWatch(view);
    }
}

TEST_F(MarketWatchViewTest, TheFrameLayoutDefaultsAndRoundTrips) {
    CMarketWatch* view = OpenWatch();
    CMDIChild* frame = view->GetFrame();
    frame->SetScrollBarFlag(1);
    frame->AddPane(0); // a second pane: the tab strip exists

    // A first start writes the default and places the frame by it.
    ASSERT_EQ(view->RestoreLayout(), 1);
    // The first field is the rectangle as left, top, right and bottom. The fourth tells whether
    // the tabs are shown and the fifth which tab is current.
    EXPECT_EQ(CurrentUserValue("MW_CONTAINER"), QStringLiteral("1,111,802,567|0| |1|0|"));
    EXPECT_EQ(frame->WindowRect(), (FrameRect{1, 111, 802, 567}));
    EXPECT_FALSE(frame->HasCaption());
    EXPECT_TRUE(view->AreTabsVisible());
    EXPECT_EQ(frame->GetCurrentTab(), 0);

    // Saved elsewhere with the lines shown and tabs hidden, then moved: the restore brings all
    // of it back.
    frame->MoveToScreenRect({20, 130, 620, 430});
    // After the tab is selected, the change handler is called directly, so the frame takes tab 1
    // as current before the layout is saved.
    frame->SelectTab(1);
    frame->OnTabSelChange();
    view->HideTabs(0);
    // The lines have no flag of their own here: giving them the line colour shows them, and giving
    // them the background colour, as further down, hides them.
    view->GetGrid()->SetGridLineColor(view->Colours().Colour(CMarketWatch::GridLine), 0);
    ASSERT_EQ(view->SaveLayout(0), 1);
    EXPECT_EQ(CurrentUserValue("MW_CONTAINER"), QStringLiteral("20,130,620,430|0| |0|1|"));
    // The grid-lines state is stored apart from the frame's layout, in a value of its own for the
    // pane, so a restore has to read both.
    EXPECT_EQ(CurrentUserValue("MW0"), QStringLiteral("1|"));
    // Position, tabs, current tab and grid lines are each changed from what was saved. Otherwise
    // the checks after the restore would pass even if it did nothing.
    frame->MoveToScreenRect({5, 200, 400, 500});
    view->ShowTabs();
    frame->SelectTab(0);
    view->GetGrid()->SetGridLineColor(view->GetGrid()->GetBkColor(), 0);
    ASSERT_EQ(view->RestoreLayout(), 1);
    EXPECT_EQ(frame->WindowRect(), (FrameRect{20, 130, 620, 430}));
    EXPECT_FALSE(view->AreTabsVisible());
    EXPECT_EQ(frame->GetCurrentTab(), 1);
    EXPECT_TRUE(view->GridLinesShown());

    // A damaged rectangle leaves the frame where it is; the other fields still apply.
    ASSERT_TRUE(CAppSettings().WriteCurrentUserValue(QStringLiteral("MW_CONTAINER"),
                                                     QStringLiteral("a,b|0| |1|0|")));
    // With the rectangle unreadable, the tabs must come back shown and the lines hidden, the
    // opposite of the state left by the restore above.
    ASSERT_TRUE(CAppSettings().WriteCurrentUserValue(QStringLiteral("MW0"), QStringLiteral("0|")));
    ASSERT_EQ(view->RestoreLayout(), 1);
    EXPECT_EQ(frame->WindowRect(), (FrameRect{20, 130, 620, 430}));
    EXPECT_TRUE(view->AreTabsVisible());
    EXPECT_FALSE(view->GridLinesShown());
}

TEST_F(MarketWatchViewTest, ThemeStateAndDefaultPlacement) {
    // The screen and both factors are set before the view opens because the default placement is
    // worked out from them. 1024 / 800 and 768 / 600 are both 1.28.
    gApp.m_ScreenSize = [] { return QSize(1024, 768); };
    gApp.m_fXFactor = 1024.0f / 800;
    gApp.m_fYFactor = 768.0f / 600;
    CMarketWatch* view = OpenWatch();
    const FramePlacement& p = view->GetFrame()->Placement();
    EXPECT_EQ(p.rect.left, 1);
    EXPECT_EQ(p.rect.right, 1026);
    EXPECT_EQ(p.rect.top, 20 + gHandlerShell.GetMainFrameTopHeight() + 2);
    EXPECT_EQ(p.maxWidth, 1024);
    EXPECT_EQ(p.displayMode, kDisplayStays);
    // The application keeps a copy of the rectangle, which must agree with the frame's own
    // placement.
    EXPECT_EQ(gApp.m_MarketWatchRect, p.rect);
    EXPECT_EQ(view->GetFrame()->windowTitle(), QStringLiteral("Market Watch"));

    // The theme state: the grid-lines flag, then the column layout packed.
    const QByteArray state = view->GetThemeState();
    ASSERT_GE(state.size(), 4);
    // The start value is neither 0 nor 1, so the check can't pass without the copy. The bytes are
    // copied because a byte array promises no alignment for an integer.
    std::int32_t lines = -1;
    std::memcpy(&lines, state.constData(), 4);
    EXPECT_EQ(lines, view->GridLinesShown() ? 1 : 0);
    QStringList texts;
    gHandler.UnpackStrings(texts, state.constData() + 4, int(state.size()) - 4, 1);
    QString layout;
    view->GetGrid()->GetColumnLayout(layout);
    // value(0) gives an empty text when nothing was unpacked, so a bad state fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(texts.value(0), layout);
    // These belong to the application object and not to the view, so they are put back for the
    // tests that follow.
    gApp.m_ScreenSize = nullptr;
    gApp.m_fXFactor = gApp.m_fYFactor = 1.0f;
}

TEST_F(MarketWatchViewTest, RenamingTheCaptionRenamesTheMarketWatch) {
    CMarketWatch* first = OpenWatch();
    CMarketWatch* second = OpenWatch();
    EXPECT_EQ(first->SetCaption(QStringLiteral("Rupee")), 1);
    EXPECT_EQ(first->GetName(), QStringLiteral("Rupee"));
    EXPECT_EQ(gHandler.m_MarketWatchRegistry.names[0], QStringLiteral("Rupee"));
    // The name is already taken by the first view, so the change is refused with 0 and the second
    // view keeps its name.
    EXPECT_EQ(second->SetCaption(QStringLiteral("Rupee")), 0);
    EXPECT_EQ(second->GetName(), QStringLiteral("MW2"));
}

TEST_F(MarketWatchViewTest, TwentyFilledRowsAsTheDealerSeesThem) {
    // Twenty contracts: futures and options of four currency pairs.
    const char* symbols[] = {"USDINR", "EURINR", "GBPINR", "JPYINR"};
    // Rough price levels in the order of the symbols. They serve both as the base of the futures'
    // prices and as the centre of the options' strikes.
    const double spot[] = {83.2150, 90.4425, 105.8800, 55.6125};
    std::vector<int32_t> tokens;
    for (int i = 0; i < 20; ++i) {
        const int32_t token = 36001 + i;
        // The pair changes with each contract and the month with each group of four. Contracts 12
        // to 19 are options: odd ones are calls 0.5 above the spot, even ones puts 0.5 below.
        // Contract 15 is a JPYINR call at 56.1125, stored in units of 1e-7. Futures carry strike
        // -1 and option type XX.
        const int pair = i % 4;
        const bool option = i >= 12;
        const int month = 1 + (i / 4) % 3;
        const int32_t strike = option ? int32_t((spot[pair] + (i % 2 ? 0.5 : -0.5)) * 1e7) : -1;
        Store(Contract(token, option ? "OPTCUR" : "FUTCUR", symbols[pair], Expiry(2032, month, 26),
                       strike, option ? (i % 2 ? "CE" : "PE") : "XX"));
        tokens.push_back(token);
    }
    CMarketWatch* view = OpenWatch({0, 0, 980, 420});
    CGGrid& grid = *view->GetGrid();
    for (int row = 0; row < 20; ++row) {
        ASSERT_EQ(view->AddContractRow(KeyOf(tokens[size_t(row)]), row, 1, 0, 1, nullptr), 0);
        // A future in row 5 gets 90.4425 + 0.0125 = 90.455 and an option in row 13 gets 0.35 +
        // 0.13 = 0.48. Buy and sell then lie 0.0025 to either side.
        const double mid = row >= 12 ? 0.35 + row * 0.01 : spot[row % 4] + row * 0.0025;
        grid.SetItemLong(row, MW::Col::BuyVolume, 100 + 25 * row, 0);
        grid.SetItemDouble(row, MW::Col::BuyPrice, mid - 0.0025, 0, -1);
        grid.SetItemDouble(row, MW::Col::SellPrice, mid + 0.0025, 0, -1);
        grid.SetItemLong(row, MW::Col::SellVolume, 80 + 15 * row, 0);
        grid.SetItemDouble(row, MW::Col::Ltp, mid, 0, -1);
        grid.SetItemLong(row, MW::Col::TradedQuantity, 1200 + 310 * row, 0);
        grid.SetItemText(row, MW::Col::LtpIndicator,
                         row % 3 ? QStringLiteral("+") : QStringLiteral("-"), 0);
        // The sign follows the same test as the indicator above, so the two agree: row 3 shows a
        // minus with -0.32, row 4 a plus with 0.60.
        grid.SetItemDouble(row, MW::Col::PercentChange, (row % 3 ? 0.12 : -0.08) * (1 + row % 5), 0,
                           2);
        grid.SetItemLong(row, MW::Col::ContractOi, 45000 + 1000 * row, 0);
        // An empty indicator is how a row looks once its data has arrived.
        grid.SetItemText(row, MW::Col::UpdateIndicator, QString(), 0);
        // The latest changes show in the rise and fall colours.
        if (row % 4 == 1) {
            // Rows 1, 5, 9 and so on mark the buy side with pair 0, and rows 2, 6, 10 and so on
            // mark the sell price with pair 1. A mark needs both the colour pair and the
            // highlight.
            grid.SetItemColorPair(row, MW::Col::BuyPrice, 0);
            grid.SetItemHighlight(row, MW::Col::BuyPrice, 1);
            grid.SetItemColorPair(row, MW::Col::BuyVolume, 0);
            grid.SetItemHighlight(row, MW::Col::BuyVolume, 1);
        } else if (row % 4 == 2) {
            grid.SetItemColorPair(row, MW::Col::SellPrice, 1);
            grid.SetItemHighlight(row, MW::Col::SellPrice, 1);
        }
    }
    // Row 3 has no marked cells, so the selection doesn't cover any of the change colours in the
    // picture.
    grid.SelectRow(3);
    // Pending layout and paint events are worked off in a few rounds before the picture is taken,
    // as handling one event can queue another.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QImage image = view->GetFrame()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    SaveGrab(image, "marketwatch-20-rows.png");
    // Rows below the twentieth are empty black cells.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 40), QColor(0, 0, 0));
    EXPECT_EQ(grid.GetItemText(19, MW::Col::Symbol), QStringLiteral("JPYINR"));
}
