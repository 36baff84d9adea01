// The market watch's context menu and its commands: copy, select all, export, print, caption,
// grid lines, configuration, default columns, price font, erasing rows and the order commands
// on the context row.

#include "marketwatch/MarketWatch.h"

#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "services/CsvText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/ColorScheme.h"
#include "shell/CommandIds.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/ThemeHandler.h"
#include "shell/TraderApp.h"
#include "shell/WindowKinds.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cstring>

namespace {

using namespace MW;

namespace Id {
// The ids of the menu's commands travel as the data of its actions. ShowContextMenu takes 0 as
// "nothing chosen", so no command here may be 0.
constexpr int Copy = 9000;
constexpr int SelectAll = 9001;
constexpr int Import = 9003;
constexpr int Caption = 9006;
constexpr int GridLines = 9007;
constexpr int Configuration = 9008;
constexpr int DefaultColumns = 9009;
constexpr int PriceFont = 9011;
constexpr int ExportFull = 9012;
constexpr int ExportSelected = 9013;
constexpr int ExportPage = 9014;
constexpr int PrintFull = 9018;
constexpr int PrintSelected = 9019;
constexpr int PrintPage = 9020;
constexpr int PortfolioFull = 9036;
constexpr int PortfolioSelected = 9037;
constexpr int PortfolioPage = 9038;
constexpr int NewWatch = 9045;
constexpr int Rename = 9046;
constexpr int EraseAll = 9047;
constexpr int FirstList = 500; // open 500 + k, close 505 + k, delete 510 + k
// The number of ids each list group owns. An entry index of 5 or more would run into the next
// group: 500 + 5 is already "close entry 0".
constexpr int ListGroup = 5;
constexpr int Details = 9200;
constexpr int EraseRow = 9201;
constexpr int BuyOrder = 9300;
constexpr int SellOrder = 9301;
constexpr int Depth = 9302;
constexpr int Outstanding = 9303;
} // namespace Id

// The range codes of the grid's text: all cells, the range selection, the visible cells.
constexpr int kRangeAll = -1;
// These codes go to the grid as each of the four bounds of a range. ExportCsv passes -1 and -2 as
// plain numbers, so the two must stay in step.
constexpr int kRangeVisible = -2;
constexpr int kRangeSelection = -3;
// The frame display modes in which the menu leaves out the command that shows or hides the
// caption.
constexpr int kFrameModeCaptionFixed[] = {2, 3};
constexpr char kPrintTitle[] = "Market Watch";
constexpr char kPrintEnd[] = "End of Market Watch";
// Its length is part of the width that MarketWatchMenuRowName returns, so the grid text and that
// sum must use the same separator.
constexpr char kPrintSeparator[] = "   ";
// The columns that name a contract, repeated at the head of every strip of a wide print.
constexpr const char* kPrintRowName[] = {"Instrument", "Symbol", "Expiry", "Strike", "Option Type"};
constexpr char kEraseQuestion[] = "Do you want to erase this Market Watch";
constexpr char kMarketWatchMenuCsvName[] = "MWDataExport";
constexpr char kNoMorePanes[] = "Maximum possible number of Panes have been created";
constexpr char kDeleteQuestion[] = "Do you want to delete this Market Watch \"%1\"?";
constexpr char kMarketWatchMenuCsvFilter[] = "Comma Separated Value Files (*.csv)";
constexpr char kMarketWatchMenuExportFailed[] = "The export file could not be written.";
constexpr char kNoPortfolioRows[] =
    "Please select at least one security/contract to create the portfolio.";

// The width of a print's leading columns that name its contracts, with their separator: 0 when
// the print does not start with them (a selection, or the view scrolled past them).
int MarketWatchMenuRowName(CGGrid& grid, int rangeCode) {
    if (rangeCode == kRangeSelection || (rangeCode == kRangeVisible && grid.GetLeftColumn() != 0))
        return 0;
    // Columns in the order they are shown. The user can move columns, so the names are looked for
    // by shown position and title, not by column number.
    const std::vector<int>& columns = grid.GetColumnOrderArray();
    int named = 0;
    const auto names = [&grid, &columns](int position) {
        const QString title = grid.GetColumnTitle(columns[size_t(position)]);
        return std::any_of(std::begin(kPrintRowName), std::end(kPrintRowName),
                           [&title](const char* name) { return title == QLatin1String(name); });
    };
    // Counts only the unbroken run at the left edge: Instrument, Symbol, some other column, Expiry
    // gives 2, since a strip can repeat only what stands at its head.
    while (named < int(columns.size()) && names(named))
        ++named;
    QStringList head;
    // With no named column the right bound would be 0 - 1 = -1, which the grid reads as "all
    // cells", so that case leaves before the call.
    if (named == 0 || !grid.GetRangeText(head, rangeCode, 0, rangeCode, named - 1, true, true,
                                         QString::fromLatin1(kPrintSeparator)))
        return 0;
    // The first line of the text stands for the others: 40 characters of names and the separator
    // of 3 give a width of 43.
    return int(head.first().size() + qsizetype(std::strlen(kPrintSeparator)));
}

} // namespace

// Joins the cells from Instrument through OptionType for a menu label. An empty cell still gets
// its space, so it shows as a double gap. The grid must exist.
QString CMarketWatch::RowText(int row) const {
    QStringList parts;
    for (int c = Col::Instrument; c <= Col::OptionType; ++c)
        parts << m_pGrid->GetItemText(row, c);
    return parts.join(QLatin1Char(' '));
}

// Builds the menu afresh from the present state of the grid, the frame and the registry, so
// entries that cannot apply are left out instead of greyed. The caller must have a grid and owns
// the result; the submenus belong to the menu and go with it.
std::unique_ptr<QMenu> CMarketWatch::BuildContextMenu(int contextRow) {
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [](QMenu* to, const QString& text, int id) {
        to->addAction(text)->setData(id);
    };
    // A negative start row means that no range is selected; Copy and the three "Selected" entries
    // are then missing.
    const bool range = m_pGrid->GetSelStartRow() >= 0;
    const auto triple = [&](const char* title, int full, int selected, int page) {
        QMenu* sub = menu->addMenu(QString::fromLatin1(title));
        add(sub, QStringLiteral("&Full "), full);
        if (range) add(sub, QStringLiteral("&Selected"), selected);
        add(sub, QStringLiteral("&Page"), page);
    };
    if (range) add(menu.get(), QStringLiteral("&Copy"), Id::Copy);
    add(menu.get(), QStringLiteral("Select &All"), Id::SelectAll);
    triple("&Export", Id::ExportFull, Id::ExportSelected, Id::ExportPage);
    add(menu.get(), QStringLiteral("&Import"), Id::Import);
    triple("&Print", Id::PrintFull, Id::PrintSelected, Id::PrintPage);
    menu->addSeparator();
    const CMDIChild* frame = GetFrame();
    // Without a frame the mode counts as 0, which keeps the caption command in the menu.
    const int mode = frame ? frame->Placement().displayMode : 0;
    if (mode != kFrameModeCaptionFixed[0] && mode != kFrameModeCaptionFixed[1])
        add(menu.get(),
            (FrameHasCaption() ? QStringLiteral("Hide ") : QStringLiteral("Show ")) +
                QStringLiteral("Capt&ion"),
            Id::Caption);
    add(menu.get(),
        (GridLinesShown() ? QStringLiteral("Hide ") : QStringLiteral("Show ")) +
            QStringLiteral("&Grid Lines"),
        Id::GridLines);
    add(menu.get(), QStringLiteral("System Config&uration"), Id::Configuration);
    add(menu.get(), QStringLiteral("Set Columns to De&fault"), Id::DefaultColumns);
    triple("Create Portfolio", Id::PortfolioFull, Id::PortfolioSelected, Id::PortfolioPage);
    add(menu.get(),
        gApp.m_bMWPriceFont ? QStringLiteral("Switch to Normal Price Precision Font")
                            : QStringLiteral("Switch to Enlarged Price Precision Font"),
        Id::PriceFont);
    // A negative kind means there is no usable context row. The token then stays 0, which drops
    // every entry below that names the row.
    const int kind = GetRowKind(contextRow);
    const int32_t token = kind >= 0 ? GetRowToken(contextRow) : 0;
    // A token up to kLastAssetToken still gets the Erase entry, but neither details nor orders; a
    // cross-currency row gets orders without details.
    const bool details = token > kLastAssetToken && kind != Kind::CrossCurrency;
    if (details || token != 0) menu->addSeparator();
    if (details)
        add(menu.get(), QStringLiteral("&View Details for ") + RowText(contextRow), Id::Details);
    if (token != 0) add(menu.get(), QStringLiteral("Era&se ") + RowText(contextRow), Id::EraseRow);
    if (token > kLastAssetToken) {
        QMenu* sub = menu->addMenu(QStringLiteral("Transa&ct on ") + RowText(contextRow));
        add(sub, QStringLiteral("&Buy Order"), Id::BuyOrder);
        add(sub, QStringLiteral("&Sell Order"), Id::SellOrder);
        // Cross-currency rows can be bought and sold from here, but have no depth or
        // outstanding-orders entry.
        if (kind != Kind::CrossCurrency) {
            add(sub, QStringLiteral("MB&P"), Id::Depth);
            add(sub, QStringLiteral("Ou&tstanding Orders"), Id::Outstanding);
        }
    }
    menu->addSeparator();
    const MarketWatchRegistry& registry = gHandler.m_MarketWatchRegistry;
    const int entries = static_cast<int>(registry.entries.size());
    if (gHandler.CountMarketWatches() < MarketWatchRegistry::kMaxEntries)
        add(menu.get(), QStringLiteral("&New Market Watch"), Id::NewWatch);
    QString menuName;
    // m_nMenuId is the market watch the menu was opened for: the pane of the tab clicked, or this
    // one when the click came from the grid.
    if (AreTabsVisible() && gHandler.GetMarketWatchName(m_nMenuId, menuName) && !menuName.isEmpty())
        add(menu.get(), QStringLiteral("&Rename ") + menuName, Id::Rename);
    // Unlike Rename, this names and empties the market watch that shows the menu, even when
    // another pane's tab was clicked.
    if (!m_strName.isEmpty())
        add(menu.get(), QStringLiteral("Completel&y Erase ") + m_strName, Id::EraseAll);
    // The registry's entries by kind: closed ones to open, open ones to close, any to delete.
    int open = 0;
    // The first value of an entry is a signed id: positive while the market watch is open,
    // negative while it is closed, 0 for a slot not in use.
    for (const auto& entry : registry.entries)
        open += entry[0] > 0;
    // Adds one submenu of registry entries that pass the test. It is created at the first match,
    // so a list without matches leaves no empty submenu behind.
    const auto list = [&](const char* title, int group, auto wanted) {
        QMenu* sub = nullptr;
        int n = 0;
        for (int k = 0; k < entries; ++k) {
            if (!wanted(registry.entries[static_cast<size_t>(k)][0])) continue;
            if (!sub) sub = menu->addMenu(QString::fromLatin1(title));
            ++n;
            // The shown number counts matches, while the id carries the registry index: closed
            // entries at indexes 1 and 3 appear as 1 and 2 but send 501 and 503. The tenth is
            // written 1&0 so that its shortcut key is 0.
            const QString number =
                n < 10 ? QStringLiteral("&%1\t").arg(n) : QStringLiteral("1&0\t");
            add(sub, number + registry.names[k], Id::FirstList + Id::ListGroup * group + k);
        }
    };
    list("&Open Market Watch", 0, [](int id) { return id < 0; });
    // Closing is offered only while at least two are open, so the last open one cannot be closed
    // from this list.
    if (open > 1) list("C&lose Market Watch", 1, [](int id) { return id > 0; });
    // The only live view must not delete itself, so its own entry is left out of the Delete list.
    const bool alone = Process().liveViews <= 1;
    list("&Delete Market Watch", 2,
         [this, alone](int id) { return id != 0 && !(alone && id == m_nId); });
    return menu;
}

// Runs the menu and then its command. The row entries come from m_nContextRow, and Rename from
// m_nMenuId, so both have to be set before this is called.
void CMarketWatch::ShowContextMenu() {
    if (!m_pGrid) return;
    std::unique_ptr<QMenu> menu = BuildContextMenu(m_nContextRow);
    const QAction* chosen = menu->exec(QCursor::pos());
    // The id is read while the menu still exists, because the chosen action belongs to it. A menu
    // closed without a choice gives no action and so 0.
    const int id = chosen ? chosen->data().toInt() : 0;
    // The menu goes before the command runs, since commands may open message boxes or remove
    // panes.
    menu.reset();
    if (id) OnContextCommand(id);
    // The command may have changed the grid, so the grid and the current row are tested again
    // before the row is selected.
    if (m_pGrid && m_pGrid->IsValidRow(CurrentRow())) m_pGrid->SelectRow(CurrentRow(), 0);
}

// Carries out one menu command. The row commands act on m_nContextRow, not on the current row; ids
// not named here are tried as registry list commands.
void CMarketWatch::OnContextCommand(int id) {
    if (!m_pGrid) return;
    CGGrid& grid = *m_pGrid;
    const int market = gApp.m_nCurrentMarket;
    switch (id) {
    case Id::Copy:
        grid.OnEditCopy();
        break;
    case Id::SelectAll:
        grid.SelectRange(-1, -1, -1, -1);
        grid.viewport()->update();
        break;
    case Id::Import:
        ImportCsv();
        break;
    case Id::Caption:
        ToggleCaption(0);
        break;
    case Id::GridLines:
        ToggleGridLines();
        break;
    case Id::Configuration: {
        // The settings are opened by window slot, so the slot holding this view is looked up; 0
        // stands if none does.
        int index = 0;
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i)
            if (gApp.m_WindowKinds.Slot(kWndMarketWatch, i).pWnd == this) index = i;
        ShowAppearanceSettings(kWndMarketWatch, index);
        break;
    }
    case Id::DefaultColumns:
        grid.SetColumnLayout(QString());
        SetDefaultColumnWidths();
        break;
    case Id::PriceFont: {
        // The font choice belongs to the whole application, so the flag is flipped once and each
        // open market watch then gets the new column type. Slots without a market watch give a
        // null cast and are passed over.
        gApp.m_bMWPriceFont = gApp.m_bMWPriceFont ? 0 : 1;
        const int type = gApp.m_bMWPriceFont ? kTypeLargePrice : kTypeNumber;
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i)
            if (auto* watch =
                    dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, i)))
                watch->SetPriceColumnsType(type);
        grid.viewport()->update();
        break;
    }
    case Id::ExportFull:
    case Id::ExportPage:
        ExportCsv(id == Id::ExportFull ? kRangeAll : kRangeVisible);
        // ExportCsv selected these cells itself, so the selection is dropped again; an export of
        // the user's own selection leaves it in place.
        grid.ClearRangeSelection();
        break;
    case Id::ExportSelected:
        ExportCsv(kRangeSelection);
        break;
    case Id::PrintFull:
        PrintRange(kRangeAll);
        break;
    case Id::PrintSelected:
        PrintRange(kRangeSelection);
        break;
    case Id::PrintPage:
        PrintRange(kRangeVisible);
        break;
    case Id::PortfolioFull:
    case Id::PortfolioPage: {
        const int bound = id == Id::PortfolioFull ? kRangeAll : kRangeVisible;
        // CollectPortfolio reads the grid's selection, so the full or visible range has to be
        // selected first and is cleared afterwards.
        grid.SelectRange(bound, bound, bound, bound);
        CreatePortfolio();
        grid.ClearRangeSelection();
        break;
    }
    case Id::PortfolioSelected:
        CreatePortfolio();
        break;
    case Id::NewWatch:
        // The limit is tested again before AddPane, which is not called once it is reached; both
        // refusals give the same message.
        if (gHandler.CountMarketWatches() >= MarketWatchRegistry::kMaxEntries || !AddPane(1))
            Tell(kNoMorePanes);
        else
            ApplyLooksToNewPane();
        break;
    case Id::Rename:
        // The selected tab for this market watch, else the tab clicked on.
        EditPaneTitle(m_nMenuId == m_nId ? -2 : -1);
        break;
    case Id::EraseAll: {
        if (win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kEraseQuestion),
                            QString::fromLatin1(kCaption),
                            win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
            break;
        // Drawing is held back while the rows are emptied one by one, then the earlier setting is
        // restored and the view painted once. A single store request covers all rows.
        const int redraw = grid.SetAutoRedraw(0);
        for (int row = 0; row < static_cast<int>(grid.GetRowCount()); ++row)
            ClearRow(row);
        grid.SetAutoRedraw(redraw);
        grid.viewport()->update();
        RequestStore(0, static_cast<int>(grid.GetRowCount()) - 1, m_nId, 0, 0, 1, 0, market);
        break;
    }
    case Id::Details:
        ShowSecurityDescriptor(m_nContextRow);
        break;
    case Id::EraseRow: {
        // A negative result means the row was not cleared, and then nothing is stored.
        if (ClearRow(m_nContextRow) < 0) break;
        // The store works by shown position, not row number, hence the conversion. The row is not
        // moved to the end here, as EraseCurrentRow does.
        RequestStore(grid.GetRowPosition(m_nContextRow), static_cast<int>(grid.GetRowCount()) - 1,
                     m_nId, 0, 0, 1, 0, market);
        UpdateSelectedContract(CurrentRow());
        break;
    }
    case Id::BuyOrder:
    case Id::SellOrder:
    case Id::Depth:
    case Id::Outstanding: {
        const int command = id == Id::BuyOrder    ? Cmd::BuyOrder
                            : id == Id::SellOrder ? Cmd::SellOrder
                            : id == Id::Depth     ? Cmd::MarketByPrice
                                                  : Cmd::OutstandingOrders;
        // Posted rather than sent, so the main window handles it after this call has returned. The
        // message holds only the command, not the row or its contract.
        win::PostMessage(gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd, win::WM_COMMAND,
                         static_cast<win::WPARAM>(command), 0);
        break;
    }
    default:
        // Takes the 15 ids from 500 to 514, three groups of five.
        if (id >= Id::FirstList && id < Id::FirstList + 3 * Id::ListGroup)
            OnMarketWatchListCommand(id);
        break;
    }
}

void CMarketWatch::OnMarketWatchListCommand(int id) {
    // The quotient is the action and the remainder the registry index: 512 gives 12 / 5 = 2,
    // delete, and 12 % 5 = 2, the third entry.
    const int group = (id - Id::FirstList) / Id::ListGroup;
    const int k = (id - Id::FirstList) % Id::ListGroup;
    MarketWatchRegistry& registry = gHandler.m_MarketWatchRegistry;
    // A slot whose id is 0 is not in use, so there is nothing to open, close or delete.
    if (id < Id::FirstList || group > 2 || k >= static_cast<int>(registry.entries.size()) ||
        registry.entries[static_cast<size_t>(k)][0] == 0)
        return;
    // The id and name are copied before the calls below, which may change the registry.
    const int entryId = registry.entries[static_cast<size_t>(k)][0];
    const QString name = registry.names[k];
    const int market = gApp.m_nCurrentMarket;
    switch (group) {
    case 0:
        // The name reaches the new pane through process-wide state, so it must be set before
        // AddPane. If that fails it is cleared, or it would still be waiting when the next pane is
        // added.
        Process().nameToOpen = name;
        if (!AddPane(1))
            Process().nameToOpen.clear();
        else
            ApplyLooksToNewPane();
        break;
    case 1:
        // The request is flagged and the layout written while the pane still exists. If the pane
        // is not removed, the flag is taken back so that a later removal is not taken for this
        // one.
        Process().closeRequested = 1;
        WriteLayoutValues(market);
        if (!RemovePane(entryId, 1)) Process().closeRequested = 0;
        break;
    default: {
        if (win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kDeleteQuestion).arg(name),
                            QString::fromLatin1(kCaption),
                            win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
            return;
        Process().deleteRequested = 1;
        // An open view of this market watch loses its name before the removal. The registry id is
        // negative for a closed entry while views are matched by the positive one, hence std::abs.
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i)
            if (auto* watch =
                    dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, i)))
                if (watch->m_nId == std::abs(entryId)) watch->m_strName.clear();
        if (!RemovePane(entryId, 1)) {
            // Closed, or the frame's last pane: the store drops its rows directly.
            Process().deleteRequested = 0;
            // The entry's second value serves as the last row position of the range to drop.
            RequestStore(0, registry.entries[static_cast<size_t>(k)][1], std::abs(entryId), 0, 1, 0,
                         0, market);
        }
        break;
    }
    }
}

// Gives a pane just added the saved looks. It must follow a successful AddPane, because the
// frame's present view is taken to be the new pane.
void CMarketWatch::ApplyLooksToNewPane() {
    const CMDIChild* frame = GetFrame();
    const auto* added = frame ? dynamic_cast<const CMarketWatch*>(frame->GetView()) : nullptr;
    CColorScheme scheme;
    scheme.RefreshWindowList();
    // The colour scheme is applied only to a named market watch; the theme that follows is
    // reapplied either way.
    if (added && !added->GetName().isEmpty()) scheme.ApplyToLastMarketWatch(kWndMarketWatch);
    CThemeHandler themes;
    themes.ReapplyTheme(kWndMarketWatch);
}

// Turns the selected rows into portfolio entries, in the order shown. Without a selection or a
// local database the list is empty, and a contract standing in two selected rows is entered twice.
std::vector<PortfolioEntry> CMarketWatch::CollectPortfolio() const {
    std::vector<PortfolioEntry> entries;
    const CGGrid& grid = *m_pGrid;
    const int top = grid.GetSelStartRow(), bottom = grid.GetSelEndRow();
    if (top < 0 || !gLocalDB) return entries;
    // The selection's bounds are shown positions, so each is translated to its row number through
    // this order.
    const std::vector<int>& order = grid.GetRowOrderArray();
    for (int p = top; p <= bottom && p < static_cast<int>(order.size()); ++p) {
        const int row = order[static_cast<size_t>(p)];
        // Indexed by column number, so kKeyTexts has to be greater than Col::CaLevel.
        std::array<QString, kKeyTexts> texts;
        for (int c = Col::Instrument; c <= Col::CaLevel; ++c)
            texts[size_t(c)] = grid.GetItemText(row, c);
        // The texts are the key to the contract's record. A row without an instrument, or whose
        // key finds no record (a result other than 0), is skipped without a message.
        ContractRecord r{};
        if (texts[Col::Instrument].trimmed().isEmpty() ||
            gLocalDB->GetSecRecordByDescriptor(KeyFromTexts(texts), &r, -1) != 0)
            continue;
        PortfolioEntry e{};
        e.token = r.token;
        // The kind comes from the row, with a negative one counted as 0; the other values come
        // from the database record rather than from the formatted cells.
        SetFieldString(e.kind, gHandler.MarketTypeToText(std::max(GetRowKind(row), 0)));
        CopyLineText(e.instrument, r.instrumentName);
        CopyLineText(e.symbol, r.symbol);
        CopyLineText(e.series, r.series);
        e.expiry = r.expiryDate;
        e.strike = r.strikePrice;
        CopyLineText(e.optionType, r.optionType);
        e.caLevel = r.caLevel;
        CopyLineText(e.description, r.securityName);
        entries.push_back(e);
    }
    return entries;
}

// Hands the selected contracts to the security list, opening that window first if there is none.
// An empty result ends in a message and opens nothing.
void CMarketWatch::CreatePortfolio() {
    const std::vector<PortfolioEntry> entries = CollectPortfolio();
    if (entries.empty()) {
        Tell(kNoPortfolioRows);
        return;
    }
    // Gives the list's handle only when the window exists and is visible, else 0. It is called
    // after the open command, so it sees a window that command has just created.
    const auto visibleList = [] {
        const WindowSlot& slot = gApp.m_WindowKinds.Slot(kWndSecurityListSheet, 0);
        const auto* widget = dynamic_cast<const QWidget*>(slot.pWnd);
        return win::IsWindow(slot.hWnd) && widget && widget->isVisible() ? slot.hWnd : 0;
    };
    // Sent, not posted: the main window has handled the command by the time the list is looked up
    // below.
    if (!win::IsWindow(gApp.m_WindowKinds.Slot(kWndSecurityListSheet, 0).hWnd))
        win::SendMessage(gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd, win::WM_COMMAND,
                         static_cast<win::WPARAM>(Cmd::SecurityList), 0);
    // The message carries the address of a local vector, so it must be sent and not posted, and
    // the receiver has to copy what it wants to keep.
    if (const win::HWND list = visibleList())
        win::SendMessage(list, Msg::PortfolioRows, 0, reinterpret_cast<win::LPARAM>(&entries));
}

// The lines are never removed: hiding paints them in the normal background colour, and showing
// gives them the grid-line colour again.
void CMarketWatch::ToggleGridLines() {
    const CColourBlock::Colours c = m_Colours.Get();
    m_pGrid->SetGridLineColor(GridLinesShown() ? c[NormalBack] : c[GridLine], 1);
}

// Selects the cells the code asks for, then writes the selection. kRangeSelection matches neither
// branch and so keeps what the user has selected.
void CMarketWatch::ExportCsv(int rangeCode) {
    if (rangeCode == kRangeAll)
        m_pGrid->SelectRange(-1, -1, -1, -1);
    else if (rangeCode == kRangeVisible)
        m_pGrid->SelectRange(-2, -2, -2, -2);
    // No selection at this point means there is nothing to export, so no file name is asked for.
    if (m_pGrid->GetSelStartRow() < 0) return;
    const QString path = ReportFile::AskExportFile(
        this,
        ReportFile::ExportPath(QString::fromLatin1(kMarketWatchMenuCsvName) +
                               QStringLiteral(".csv")),
        QString::fromLatin1(kMarketWatchMenuCsvFilter), QStringLiteral("csv"));
    if (!path.isEmpty()) WriteCsv(path);
}

// Writes the selected cells in the order shown, titles first. It returns false without a message
// when nothing is selected, and with one when the writing fails; an empty text from
// ReportFile::Write means success.
bool CMarketWatch::WriteCsv(const QString& path) const {
    const CGGrid& grid = *m_pGrid;
    const int top = grid.GetSelStartRow(), bottom = grid.GetSelEndRow();
    const int left = grid.GetSelStartCol(), right = grid.GetSelEndCol();
    if (top < 0 || left < 0) return false;
    const std::vector<int>& rows = grid.GetRowOrderArray();
    const std::vector<int>& columns = grid.GetColumnOrderArray();
    // A column of width 0 is hidden and is left out of the titles and the rows alike.
    std::vector<int> shown;
    for (int p = left; p <= right; ++p)
        if (grid.GetColumnWidth(columns[static_cast<size_t>(p)]) != 0)
            shown.push_back(columns[static_cast<size_t>(p)]);
    // The market column is not one of the grid's. Each row below starts with its market text too,
    // or its fields would stand one column to the left of their titles.
    QStringList titles{QStringLiteral("Mkt")};
    for (const int c : shown)
        titles << grid.GetColumnTitle(c);
    QStringList lines{CsvText::Line(titles)};
    for (int p = top; p <= bottom; ++p) {
        const int row = rows[static_cast<size_t>(p)];
        // The rows that hold a contract: an empty row is none of the list.
        if (grid.GetRowHeight(row) <= 0 || GetRowToken(row) == 0) continue;
        QStringList fields{gHandler.MarketTypeToText(std::max(GetRowKind(row), 0))};
        for (const int c : shown)
            fields << grid.GetItemText(row, c);
        lines << CsvText::Line(fields);
    }
    // Replaced whole: an export that fails keeps the file as it was and says so.
    if (ReportFile::Write(path, lines).isEmpty()) return true;
    win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kMarketWatchMenuExportFailed),
                    QString::fromLatin1(kCaption), win::MB_OK);
    return false;
}

// Fills the shared print view with the range's text and opens its preview.
void CMarketWatch::PrintRange(int rangeCode) {
    CPrintView* view = CPrintView::GetPrintView();
    // A view that is still printing keeps its lines; changing them now would alter the job under
    // way.
    if (!view || view->IsPrinting()) return;
    // A reference to the view's own list, so the edits below need no handing over, and the text of
    // the last print must be cleared first.
    QStringList& lines = view->Lines();
    lines.clear();
    m_pGrid->GetRangeText(lines, rangeCode, rangeCode, rangeCode, rangeCode, true, true,
                          QString::fromLatin1(kPrintSeparator));
    // The rows that hold a contract, under the column titles: the blank rows print nothing.
    if (!lines.isEmpty())
        lines.erase(std::remove_if(lines.begin() + 1, lines.end(),
                                   [](const QString& line) { return line.trimmed().isEmpty(); }),
                    lines.end());
    // Prepending reverses the order: the finished list holds the title, the end text, the column
    // titles and then the rows.
    lines.prepend(QString::fromLatin1(kPrintEnd));
    lines.prepend(QString::fromLatin1(kPrintTitle));
    view->SetRowNameWidth(MarketWatchMenuRowName(*m_pGrid, rangeCode));
    // The paper is set before the preview is asked for, as the message below is handled at once.
    if (CTraderApp* app = CTraderApp::Instance()) app->SetPrinterLandscapeA4();
    win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintPreview, 0);
}
