/*
 * Holds the logic that order status windows share; the only state kept here is the pager's
 * position and the replaceable popup tracker. The trade count goes into the pager for each new
 * order, and a paging key then answers a page of indexes that the window draws from its own list.
 * A popup choice comes back from the tracker as an id, whose offset from the window's base picks a
 * window command or a report command. Report lines are built through callbacks when the command
 * runs, so they show the grids as they are at that moment.
 */
#include "orderbook/OrderStatusKit.h"

#include "controls/GGrid.h"
#include "platform/win/Color.h"
#include "platform/win/VirtualKeys.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/SysConfiguration.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cstring>

namespace OrderStatusKit {

// --- trade pages ---

void CTradePager::Reset(int count) {
    m_nCount = std::max(count, 0);
    m_nIndex = -1;
}

TradePage CTradePager::Show(int first, int count) {
    // The last index shown is the whole position: trades 3 to 5 leave 5. An empty first page
    // leaves -1 and still asks to be shown, which is what clears the grid.
    m_nIndex = first + count - 1;
    return {true, first, count, QString()};
}

TradePage CTradePager::Start() {
    return Show(0, std::min(m_nCount, kTradeRows));
}

TradePage CTradePager::Home() {
    if (m_nIndex < kTradeRows) return {};
    return Start();
}

TradePage CTradePager::PageDown() {
    // With 7 trades and index 5, one trade is left, so the page is (6, 1).
    if (m_nIndex + 1 >= m_nCount) return {false, 0, 0, StringTable::LoadString(IDS_END_OF_LIST)};
    return Show(m_nIndex + 1, std::min(m_nCount - m_nIndex - 1, kTradeRows));
}

TradePage CTradePager::PageUp() {
    if (m_nIndex + 1 <= kTradeRows)
        return {false, 0, 0, StringTable::LoadString(IDS_FIRST_PAGE_VIEWED)};
    // Counts the rows of the current page from the index, with pages starting at multiples of
    // three. Index 6 means one row, so the page before starts at 6 - 1 - 2 = 3; index 5 means a
    // full page and a start of 0.
    int shown = (m_nIndex + 1) % kTradeRows;
    if (shown == 0) shown = kTradeRows;
    return Show(m_nIndex - shown - (kTradeRows - 1), kTradeRows);
}

TradePage CTradePager::End() {
    if (m_nIndex + 1 >= m_nCount) return {};
    // The last page is filled up backwards: 7 trades show 4 to 6, not 6 alone.
    const int first = std::max(m_nCount - kTradeRows, 0);
    return Show(first, m_nCount - first);
}

std::optional<TradePage> CTradePager::ForKey(int virtualKey) {
    switch (virtualKey) {
    case win::VK_HOME:
        return Home();
    case win::VK_END:
        return End();
    case win::VK_PRIOR:
        return PageUp();
    case win::VK_NEXT:
        return PageDown();
    default:
        // No page at all differs from an empty page, which is a paging key with nothing to do.
        return std::nullopt;
    }
}

bool CTradePager::IsPagingKey(int virtualKey) {
    return virtualKey == win::VK_HOME || virtualKey == win::VK_END || virtualKey == win::VK_PRIOR ||
           virtualKey == win::VK_NEXT;
}

std::optional<double> WeightedAverage(const OrderFillList& fills) {
    double value = 0;
    double quantity = 0;
    for (const OrderFillItem& f : fills) {
        value += f.fillPrice * 1e-7 * f.fillQty;
        quantity += f.fillQty;
    }
    // Guards the division; a list whose value sums to 0 has no average either. 10 at 100 and 30 at
    // 104 give 4120 / 40 = 103.
    if (fills.empty() || value == 0 || quantity == 0) return std::nullopt;
    return value / quantity;
}

Colours KindColours(int kind) {
    const auto at = [kind](int index, const QColor& fallback) {
        return ColourKinds::ResetColour(kind, index, fallback);
    };
    return {at(0, Qt::white), at(1, Qt::black), at(2, Qt::white), at(3, Qt::black)};
}

void ApplyGridColours(std::span<CGGrid* const> grids, const Colours& colours) {
    const win::COLORREF text = win::ToColorRef(colours.text);
    const win::COLORREF back = win::ToColorRef(colours.back);
    for (CGGrid* grid : grids) {
        grid->SetTextColor(text);
        grid->SetBkColor(back);
        grid->SetColorPair(text, back, 0);
        grid->viewport()->update();
    }
}

// --- the frame ---

void PlaceAcrossScreen(CMDIChild* frame, const FramePlan& plan) {
    if (!frame) return;
    // Written in place, so fields not set below keep the frame's own values.
    FramePlacement& p = frame->Placement();
    p.rect.left = 0;
    p.rect.top = plan.top;
    p.rect.right = gApp.ScreenSize().width();
    p.rect.bottom = plan.top + plan.height;
    p.minWidth = p.maxWidth = plan.trackWidth;
    p.minHeight = p.maxHeight = plan.trackHeight;
    p.displayMode = kDisplayNormal;
    p.stackLevel = plan.stackLevel;
    frame->setWindowTitle(plan.title);
}

// --- message blocks ---

bool FromGrid(std::span<CGGrid* const> grids, win::LPARAM lParam) {
    if (!lParam) return false;
    win::HWND from = 0;
    // Reads the handle alone, so grid and edit notifications can both be tested before their type
    // is known.
    std::memcpy(&from, reinterpret_cast<const void*>(lParam), sizeof from);
    return std::any_of(grids.begin(), grids.end(),
                       [from](const CGGrid* grid) { return grid && from == grid->GetSafeHwnd(); });
}

bool TakeBlock(win::WPARAM wParam, win::LPARAM lParam, void* out, std::size_t size) {
    const auto block = static_cast<intptr_t>(lParam);
    const std::size_t length = win::HIWORD(static_cast<std::uint32_t>(wParam));
    std::uint8_t* data = nullptr;
    const bool taken = gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) &&
                       data && length >= size;
    if (taken) std::memcpy(out, data, size);
    // Freed whether or not it was taken; the caller must not free it again.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return taken;
}

// --- the order number ---

double TakePresetNumber(double remembered, double preset) {
    const QString formatted = QString::asprintf("%lf", preset);
    // %lf prints six decimals, so 123456789 has its point at 9 and replaces a remembered number,
    // while 12345678 has it at 8 and does not.
    return remembered == 0 || formatted.indexOf(QLatin1Char('.')) > 8 ? preset : remembered;
}

QString NumberText(double remembered) {
    return remembered == 0 ? QString() : QString::asprintf("%-16.0f", remembered).trimmed();
}

// --- the popup menu ---

std::vector<PopupItem> PopupItems(const PopupSpec& spec) {
    const QString caption =
        spec.captionShown ? QStringLiteral("Hide caption") : QStringLiteral("Show caption");
    if (!spec.full)
        return {{spec.base + kConfiguration, spec.configurationText},
                {spec.base + kCaption, caption}};
    const bool canPrint = ListReport::CanPrint();
    std::vector<PopupItem> items{
        {spec.base + kConfiguration, spec.configurationText},
        {spec.base + kPreview, QStringLiteral("Preview"), canPrint},
        {spec.base + kPrint, QStringLiteral("Print"), canPrint},
        {spec.base + kExport, QStringLiteral("Export")},
        {spec.base + kCopy, QStringLiteral("Copy")},
        {},
        {spec.base + kCaption, caption},
    };
    if (spec.header)
        items.push_back({spec.base + kHeader, spec.header->IsHeaderVisible()
                                                  ? QStringLiteral("Hide Header")
                                                  : QStringLiteral("Show Header")});
    return items;
}

namespace {

int ExecPopup(QWidget* owner, const std::vector<PopupItem>& items) {
    QMenu menu(owner);
    for (const PopupItem& item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

PopupTracker g_fnTrackPopup = ExecPopup;

int TrackPopup(QWidget* owner, const std::vector<PopupItem>& items) {
    // An empty tracker or an id not in the list counts as no choice.
    const int id = g_fnTrackPopup ? g_fnTrackPopup(owner, items) : 0;
    // A greyed item is never a command.
    for (const PopupItem& item : items)
        if (item.id == id && id != 0) return item.enabled ? id : 0;
    return 0;
}

// --- the report ---

QStringList ExportLines(const Report& report, const ListReport::Separators& separators) {
    return ListReport::Build(report.exportTitle, report.exportBlocks(), separators, report.closing);
}

// Builds with an empty title and drops that first line, since the print view is given its title
// apart.
QStringList PrintBody(const Report& report) {
    // Print blocks carry their own separators.
    return ListReport::Build(QString(), report.printBlocks(), {}, {}).mid(1);
}

QString RunReportCommand(QWidget* owner, int offset, const Report& report, bool* handled) {
    if (handled) *handled = true;
    switch (offset) {
    case kPreview:
    case kPrint:
        // The print view keeps its lines while it is busy; nothing is sent then either.
        if (ListReport::FillPrintView(report.printTitle, report.printFooter, PrintBody(report)))
            ListReport::SendPrintCommand(offset == kPrint);
        return QString();
    case kExport:
        // The separators depend on the path, so the lines are built inside the callback; it refers
        // to the report, which must stay alive until the callback has run.
        return ListReport::ExportToFile(owner, report.defaultName, [&](const QString& path) {
            return ExportLines(report,
                               ListReport::ExportSeparators(path, report.continuationBlanks));
        });
    case kCopy:
        ListReport::CopyToClipboard(ExportLines(report, ListReport::CopySeparators()));
        return QString();
    default:
        if (handled) *handled = false;
        return QString();
    }
}

bool RunWindowCommand(CMDIChildView* view, int offset, CGGrid* header) {
    switch (offset) {
    case kConfiguration: {
        const int kind = view->GetWindowKind();
        ShowAppearanceSettings(kind, gApp.m_WindowKinds.FindWindowIndex(kind, view));
        return true;
    }
    case kCaption:
        view->ToggleCaption(0);
        return true;
    case kHeader:
        // Without a grid the command still counts as done, so it is not tried as a report command.
        if (header) header->ShowHeader(header->IsHeaderVisible() ? 0 : 1);
        return true;
    default:
        return false;
    }
}

} // namespace OrderStatusKit
