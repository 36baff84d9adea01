#pragma once

// CMessageWindow: the message area proper, a strip at the foot of the main frame (window kind
// 4, two instances) that shows the newest host messages and program notices. It keeps the last
// twelve lines in a ring and shows the newest two of them, or twelve while the strip is
// enlarged to 196 pixels, in a one-column grid; its context menu copies, exports and prints every
// line of the day that went to it (Full) or the selected rows, and opens the online filter and
// the System Configuration sheet.

#include "messages/MessageRing.h"
#include "shell/ColourBlock.h"
#include "shell/MDIChildView.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CGGrid;
class QMenu;

class CMessageWindow : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;
    static constexpr int kRingLines = CMessageRing::kLines;
    static constexpr int kGridId = 101;
    static constexpr int kEnlargedHeight = 196; // twelve rows are shown at this height
    static constexpr int kStripHeight = 36;
    static constexpr int kWindowId = 4000;
    static constexpr int kGridOptions = 0x64a01;
    // The context menu's commands.
    enum Command {
        kExportFull = 1,
        kExportSelection = 2,
        kPrintFull = 3,
        kPrintSelection = 4,
        kFilter = 5,
        kSystemConfiguration = 6,
        kCopyFull = 7,
        kCopySelection = 8,
    };
    static constexpr const char* kExportFileName = "MessageWindow DataExport.txt";
    static constexpr const char* kExportError =
        "ERROR ! File Could not be opened for Saving Messages ";

    // Where the export goes: given the proposed file, the file the user chose, or an empty text
    // when the user cancelled. Tests install their own; by default a save-file dialog asks.
    static std::function<QString(QWidget* parent, const QString& proposed)> s_fnChooseExportFile;

    CMessageWindow();
    ~CMessageWindow() override;

    // --- the lines ---
    // Redraws the grid from the ring (nothing while the message-area download runs).
    void RefreshLines(int clearSelection);
    // Blanks the grid's rows (not while the message-area download runs).
    void ClearLines();
    // The ring holds the lines given (newest first) of a market.
    void ReloadRing(const QStringList& newestFirst, int market);
    // The download line, centred in the first cell, in place of the lines.
    void ShowDownloadLine(const QString& text, int market);
    // The download ended: the lines again, left-aligned.
    void EndDownload();
    // Lines that arrive between the two go in the ring and are drawn once, at the release.
    void HoldLines() { ++m_nHeld; }
    void ReleaseLines();

    const CMessageRing& Ring() const { return m_Ring; }
    // The lines in the grid, newest first.
    const QStringList& ShownLines() const { return m_ShownLines; }
    CGGrid* Grid() const { return m_pGrid; }
    // Rows the grid fills: twelve at the enlarged height, else two.
    int RowsToFill() const;

    // --- commands ---
    // The context menu as it would open now.
    std::unique_ptr<QMenu> BuildContextMenu();
    void OnMenuCommand(int command);
    // The shown lines from index from down to index to (newest first is index 0), oldest first.
    QStringList LinesBetween(int from, int to) const;
    // What Full names: every line of the day that went to this window, its stored messages of
    // the current market, oldest first (more than the rows show).
    QStringList FullLines() const;
    void ExportLines(const QStringList& lines);
    // The range of shown lines that the grid's selected rows show: false when none is.
    bool SelectedLines(int& from, int& to) const;

    // --- view operations ---
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override { return kWindowId; }
    void CloseView() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    win::LRESULT OnMessageLines(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    void OnColoursChanged();
    QColor BackColour() const;
    QColor MarketTextColour() const;

    // The GUI thread only: lines arrive by sent messages.
    CMessageRing m_Ring;
    QStringList m_ShownLines;
    CColourBlock m_Colours; // back colour, then the text colour of market 1's lines
    CGGrid* m_pGrid = nullptr;
    int m_nHeld = 0;
    bool m_bLinesWaiting = false; // lines came while held
};
