#pragma once

// CDepthPairView: the base of the depth windows with a buy and a sell grid side by side (market
// by order, market by price). It keeps what those windows keep alike -- the highlight and
// grid-lines flags, both grids' column layouts and the title, packed with a theme and written to
// the layout value -- and runs their popup menu, print, clipboard and export, keys and clicks,
// each window giving its own grids, commands and report lines.

#include "depth/DepthKit.h"
#include "platform/win/Color.h"
#include "shell/MDIChildView.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

class CGGrid;
class QMenu;
struct NMGRID;

class CDepthPairView : public CMDIChildView {
    Q_OBJECT
public:
    // --- each window's own ---
    virtual std::unique_ptr<QMenu> BuildContextMenu() = 0;
    virtual void DoCommand(unsigned commandId) = 0;
    // The report's lines for the print view (title, footer, column header first), the clipboard
    // and an export file (textForm: a ".txt" path).
    virtual QStringList PrintReportLines() = 0;
    virtual QStringList ClipboardLines() = 0;
    virtual QStringList ExportLines(bool textForm) = 0;
    // A key on the window itself (virtual key code).
    virtual void OnKeyDown(int key) = 0;

    // --- commands and the report ---
    // Shows the popup menu at the mouse and does the command chosen.
    void ShowContextMenu();
    // The report into the print view's lines; nothing while it is printing.
    void PreparePrint();
    void CopyToClipboard();
    // Asks where the export goes and writes it; a box when it cannot be written.
    void ExportToFile();
    // The popup menu's head (with "System Config&uration" where the window offers it) and its
    // headers toggle as the command headersId, as DepthKit::AddMenuHead makes them.
    void AddMenuHead(QMenu& menu, bool configuration, int headersId) const;
    // Does a command every pair window shares: the configuration, the grid lines, the export (the
    // grids given wholly selected first), the copy, the caption, the print, the highlight and the
    // headers (headersId). False, nothing done, for any other command.
    bool DoSharedCommand(int id, int headersId, std::initializer_list<CGGrid*> exportGrids);

    // --- view operations ---
    // The packed state: both headers, grid lines, highlight, both column layouts and the title.
    QByteArray GetThemeState() override;
    // Takes a packed state (null: the window's own), the headers shown on a narrow screen.
    void ApplyThemeState(const QByteArray* state) override;
    int RestoreLayout() override;
    int SaveLayout(int n) override;

    int Highlight() const { return m_bHighlight; }
    int GridLines() const { return m_bGridLines; }

protected:
    // The prefix of the layout value's name and the export file's default name.
    CDepthPairView(const char* layoutPrefix, const char* exportName);

    // Places the grids in the client area, the depth grids by whether their headers show.
    virtual void LayoutGrids() = 0;
    // The direction colours of the grids, or the normal ones while highlighting is off.
    virtual void ApplyHighlight(bool on) = 0;
    // Both depth grids with lines or without them, by the grid-lines flag.
    virtual void ApplyGridLines();
    // What every pair window does first with a grid's notice: one from none of its grids (the
    // window's grid of the notice's id, null for none) closes the window on 27 and clears both
    // selections unless it is 33 to 36; the right button shows the menu; a depth grid's column
    // toggle shows or hides the column (its default width from the widths given); a left click
    // clears the preset source; a header click ends there; a key on another grid closes the
    // window on Escape. The notice's result when it is done with, else nothing.
    std::optional<win::LRESULT> GridNoticeHead(const NMGRID& nm, CGGrid* grid,
                                               std::span<const int> buyWidths,
                                               std::span<const int> sellWidths);
    // Shows or hides both depth grids' headers and places the grids again.
    void PlaceDepthGrids(bool headers);
    // The buy and the sell grid's lines side by side (the prefix, the buy line, the join, the
    // sell line), each after an empty line.
    QStringList DepthLines(const QString& separator, const QString& join,
                           const QString& prefix = QString()) const;
    // A grid of the window in the grid font, named after its control id, its text and back in
    // the colours given (pair 0 as well) and its cell lines one pixel wide.
    CGGrid* NewGrid(int id, const QRect& rect, int rows, int columns, uint32_t options,
                    win::COLORREF text, win::COLORREF back);

    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

    // The buy and the sell grid, set by the window as it makes them.
    CGGrid* m_pBuyGrid = nullptr;
    CGGrid* m_pSellGrid = nullptr;
    int m_bHighlight = 1;
    int m_bGridLines = 0;
    QString m_strBuyLayout, m_strSellLayout, m_strTitle;

private:
    // The state as the window shows it: whether each grid shows its header, the flags and texts.
    DepthKit::PackedState ShownState() const;

    const char* m_pLayoutPrefix;
    const char* m_pExportName;
};
