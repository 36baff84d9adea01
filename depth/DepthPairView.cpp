/*
 * Gives the windows with a buy and a sell grid side by side their common behaviour, while the
 * derived class supplies the grids, the menu, the report lines and the colours. Grid notices can
 * pass through GridNoticeHead, and DoSharedCommand carries out the menu commands such windows have
 * in common. The flags, column layouts and title form one state: they are read from the grids and
 * frame before they are packed or saved, and pushed back when a state is applied. The derived
 * window has to set both grid pointers before a notice, key, click, layout or state call comes in.
 */
#include "depth/DepthPairView.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "controls/GridTypes.h"
#include "depth/DepthKit.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

constexpr int kGridFontSlot = 2;
// A notice from no grid of the window that closes it.
constexpr int kCloseNotice = 27;

} // namespace

CDepthPairView::CDepthPairView(const char* layoutPrefix, const char* exportName)
    : m_pLayoutPrefix(layoutPrefix), m_pExportName(exportName) {}

// Only builds the grid and returns it; storing it, in m_pBuyGrid or m_pSellGrid for a depth grid,
// is left to the caller.
CGGrid* CDepthPairView::NewGrid(int id, const QRect& rect, int rows, int columns, uint32_t options,
                                win::COLORREF text, win::COLORREF back) {
    GridCreateParams p;
    p.rect = rect;
    p.parent = this;
    p.id = uint32_t(id);
    p.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP;
    p.rows = uint32_t(rows);
    p.columns = uint32_t(columns);
    p.font = gApp.m_pFonts[kGridFontSlot].get();
    p.textColor = text;
    p.backColor = back;
    p.pair0Text = text;
    p.pair0Back = back;
    p.options = options;
    auto* grid = new win::Final<CGGrid>(p);
    grid->setObjectName(QString::number(id));
    grid->SetHorzLineWidth(1);
    grid->SetVertLineWidth(1);
    return grid;
}

// --- commands and the report ---

void CDepthPairView::ShowContextMenu() {
    // The temporary that owns the menu lives to the end of this full expression, so the menu stays
    // valid throughout RunMenu and is deleted straight after it.
    DepthKit::RunMenu(*BuildContextMenu(), [this](unsigned id) { DoCommand(id); });
}

void CDepthPairView::PreparePrint() {
    CPrintView* view = CPrintView::GetPrintView();
    if (!view || view->IsPrinting()) return;
    view->Lines() = PrintReportLines();
}

void CDepthPairView::CopyToClipboard() {
    ListReport::CopyToClipboard(ClipboardLines());
}

void CDepthPairView::ExportToFile() {
    DepthKit::ExportReport(this, GetSafeHwnd(), m_pExportName,
                           [this](bool textForm) { return ExportLines(textForm); });
}

void CDepthPairView::AddMenuHead(QMenu& menu, bool configuration, int headersId) const {
    // One visible header is enough to count as shown here, while the toggle in DoSharedCommand
    // hides only when both are visible.
    const bool headers = m_pBuyGrid->IsHeaderVisible() || m_pSellGrid->IsHeaderVisible();
    DepthKit::AddMenuHead(
        menu, *this, {configuration, m_bHighlight != 0, m_bGridLines == 1, headers, headersId});
}

bool CDepthPairView::DoSharedCommand(int id, int headersId,
                                     std::initializer_list<CGGrid*> exportGrids) {
    // The headers command has a number of its own in each window, so it cannot be a case label and
    // is tested ahead of the switch.
    if (id == headersId) {
        // With the buy header shown and the sell header hidden this gives !(true && false), so
        // both are shown; the next toggle then hides both.
        PlaceDepthGrids(!(m_pBuyGrid->IsHeaderVisible() && m_pSellGrid->IsHeaderVisible()));
        return true;
    }
    switch (id) {
    case DepthKit::kSystemConfiguration:
        ShowAppearanceSettings(m_nWindowKind,
                               gApp.m_WindowKinds.FindWindowIndex(m_nWindowKind, this));
        return true;
    case DepthKit::kToggleGridLines:
        m_bGridLines = m_bGridLines ? 0 : 1;
        ApplyGridLines();
        return true;
    case DepthKit::kExport:
        for (CGGrid* grid : exportGrids)
            grid->SelectRange(-1, -1, -1, -1);
        ExportToFile();
        return true;
    case DepthKit::kCopy:
        CopyToClipboard();
        return true;
    case DepthKit::kToggleCaption:
        ToggleCaption(0);
        return true;
    case DepthKit::kPrintPreview:
    case DepthKit::kPrint:
        // PreparePrint makes the same test, but it is needed here too: without it the print
        // command would still be sent when the lines had not been renewed. The lines are filled
        // before the message, because SendMessage runs the view's handler before it returns.
        if (CPrintView* view = CPrintView::GetPrintView(); view && !view->IsPrinting()) {
            PreparePrint();
            win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND,
                             id == DepthKit::kPrint ? Cmd::FilePrint : Cmd::FilePrintPreview, 0);
        }
        // True even if nothing was printed: the command was recognised, so the window must not go
        // on looking for it among its own.
        return true;
    case DepthKit::kToggleHighlight:
        m_bHighlight = m_bHighlight ? 0 : 1;
        ApplyHighlight(m_bHighlight != 0);
        return true;
    default:
        return false;
    }
}

// Each pair adds two entries, an empty one and the joined text, so three pairs give six lines.
QStringList CDepthPairView::DepthLines(const QString& separator, const QString& join,
                                       const QString& prefix) const {
    QStringList lines;
    DepthKit::ForEachPair(DepthKit::RangeLines(m_pBuyGrid, true, separator),
                          DepthKit::RangeLines(m_pSellGrid, true, separator),
                          [&](const QString& buy, const QString& sell) {
                              lines << QString() << prefix + buy + join + sell;
                          });
    return lines;
}

// --- grids ---

std::optional<win::LRESULT> CDepthPairView::GridNoticeHead(const NMGRID& nm, CGGrid* grid,
                                                           std::span<const int> buyWidths,
                                                           std::span<const int> sellWidths) {
    // An engaged result ends the notice; an empty optional leaves it to the derived window, which
    // happens only for a depth grid's notice that is neither a column toggle nor a header click. A
    // right-button notice shows the menu and then still runs through the tests below.
    const int code = int(nm.hdr.code);
    CMDIChild* frame = GetFrame();
    const auto focusMode = [frame](int mode) { DepthKit::SetFocusMode(frame, mode); };
    if (!grid) {
        if (code == kCloseNotice) {
            CloseView();
        } else if (code < 33 || code > 36) {
            focusMode(kFocusKeep);
            DepthKit::ClearSelection(m_pBuyGrid);
            DepthKit::ClearSelection(m_pSellGrid);
        }
        return 1;
    }
    if (code == GridNotify::RButtonDown) {
        DepthKit::TakeKeysForMenu(frame, this);
        ShowContextMenu();
    }
    const bool depth = grid == m_pBuyGrid || grid == m_pSellGrid;
    if (code == GridNotify::ColumnToggle && depth) {
        const std::span<const int> widths = grid == m_pBuyGrid ? buyWidths : sellWidths;
        // The sign is tested before the cast, as a negative column would become a huge index. A
        // column without a given width is ignored, yet the notice still counts as handled.
        if (nm.column >= 0 && size_t(nm.column) < widths.size())
            DepthKit::ToggleColumn(grid, nm.column, widths[size_t(nm.column)]);
        return 0;
    }
    if (code == GridNotify::LButtonDown) SetPresetSourceFlag(0);
    if (code == GridNotify::HeaderClick) return 0;
    if (!depth) {
        if (code == GridNotify::KeyDown && int(nm.extra) == win::VK_ESCAPE)
            CloseView();
        else
            focusMode(kFocusKeep);
        return 1;
    }
    return std::nullopt;
}

void CDepthPairView::ApplyGridLines() {
    for (CGGrid* grid : {m_pBuyGrid, m_pSellGrid}) {
        grid->SetHorzGridLines(m_bGridLines);
        grid->SetVertGridLines(m_bGridLines);
        // QWidget::update only schedules a repaint, so both line settings appear together in one
        // pass.
        grid->viewport()->update();
    }
}

// The headers change first because LayoutGrids places the depth grids by whether their headers
// show.
void CDepthPairView::PlaceDepthGrids(bool headers) {
    m_pBuyGrid->ShowHeader(headers ? 1 : 0);
    m_pSellGrid->ShowHeader(headers ? 1 : 0);
    LayoutGrids();
}

// --- keys and mouse ---

void CDepthPairView::keyPressEvent(QKeyEvent* e) {
    // The base handles the key first, so OnKeyDown must allow for whatever the base has already
    // done with it, closing the window included.
    CMDIChildView::keyPressEvent(e);
    OnKeyDown(int(win::TranslateKeyEvent(*e).vk));
}

void CDepthPairView::mousePressEvent(QMouseEvent* e) {
    CMDIChildView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        DepthKit::ClearSelection(m_pBuyGrid);
        DepthKit::ClearSelection(m_pSellGrid);
    } else if (e->button() == Qt::RightButton) {
        DepthKit::TakeKeysForMenu(GetFrame(), this);
        ShowContextMenu();
        // Cleared only after the menu call returns, so that the menu is built and run with the
        // selection still in place.
        DepthKit::ClearSelection(m_pBuyGrid);
        DepthKit::ClearSelection(m_pSellGrid);
    }
}

// --- layout and state ---

DepthKit::PackedState CDepthPairView::ShownState() const {
    return {m_pBuyGrid->IsHeaderVisible(),
            m_pSellGrid->IsHeaderVisible(),
            m_bGridLines,
            m_bHighlight,
            m_strBuyLayout,
            m_strSellLayout,
            m_strTitle};
}

// ShownState takes the layouts and title from the members, so these are renewed from the grids and
// frame before packing. A view without a frame packs its own caption as the title.
QByteArray CDepthPairView::GetThemeState() {
    m_pBuyGrid->GetColumnLayout(m_strBuyLayout);
    m_pSellGrid->GetColumnLayout(m_strSellLayout);
    m_strTitle = GetFrame() ? GetFrame()->windowTitle() : GetCaption();
    return DepthKit::PackState(ShownState());
}

void CDepthPairView::ApplyThemeState(const QByteArray* state) {
    // Starting from the present state means a null argument reapplies what the window already has.
    // Its layout texts are those last stored in the members, not read from the grids at this
    // point.
    DepthKit::PackedState s = ShownState();
    if (state) DepthKit::UnpackState(*state, &s);
    m_strTitle = s.title;
    m_strBuyLayout = s.buyLayout;
    m_strSellLayout = s.sellLayout;
    SetCaption(m_strTitle);
    if (GetFrame()) GetFrame()->setWindowTitle(m_strTitle);
    const bool narrow = gApp.m_fXFactor < 1;
    // The condition groups as (header || narrow) ? 1 : 0, so at a factor of 0.8 a stored 0 still
    // shows the header.
    m_pBuyGrid->ShowHeader(s.buyHeader || narrow ? 1 : 0);
    m_pSellGrid->ShowHeader(s.sellHeader || narrow ? 1 : 0);
    LayoutGrids();
    m_pBuyGrid->SetColumnLayout(m_strBuyLayout);
    m_pSellGrid->SetColumnLayout(m_strSellLayout);
    m_bGridLines = s.gridLines;
    ApplyGridLines();
    m_bHighlight = s.highlight ? 1 : 0;
    ApplyHighlight(m_bHighlight != 0);
    CMDIChildView::ApplyThemeState(state);
    if (CMDIChild* frame = GetFrame()) frame->SetDefaultFocusMode(kFocusMarketWatch);
}

// Reads nothing back; the column layouts return to the grids in ApplyThemeState.
int CDepthPairView::RestoreLayout() {
    return 1;
}

// Also refreshes the layout members as a side effect. The title is not part of this value, unlike
// the theme state.
int CDepthPairView::SaveLayout(int n) {
    m_pBuyGrid->GetColumnLayout(m_strBuyLayout);
    m_pSellGrid->GetColumnLayout(m_strSellLayout);
    // Both headers, both layouts, grid lines and highlight.
    const QString value = FormatLayoutValue(
        {QString::number(m_pBuyGrid->IsHeaderVisible()),
         QString::number(m_pSellGrid->IsHeaderVisible()), m_strBuyLayout, m_strSellLayout,
         QString::number(m_bGridLines), QString::number(m_bHighlight)});
    return StoreLayoutValue(DepthKit::LayoutName(m_pLayoutPrefix, n), value);
}
