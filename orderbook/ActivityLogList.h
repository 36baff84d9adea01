#pragma once

// The texts of the activity log's result list: the one-line contract header, the four-line
// activity grid with its column rules, the status texts of paging, and the three report forms
// (export file, clipboard text, print lines) built from what the two grids show. Plain code:
// the window's grids show these texts, its tests read them here.

#include "orderbook/ActivityQuery.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CGGrid;

namespace ActivityLog {

inline constexpr int kHeaderColumns = 10;
inline constexpr int kActivityColumns = 18;

struct Column {
    const char* title; // activity grid only
    const char* tip;   // empty: none
    int width;         // pixels before the horizontal layout factor
    bool scaled;       // false: the width is taken as it is
    int align;         // 0 left, 1 centre, 2 right
};
extern const Column kHeader[kHeaderColumns];
extern const Column kActivity[kActivityColumns];

// The header grid's cells for a criteria record and the exchange's host time of the start.
QStringList HeaderCells(const ActivityLogCriteria& criteria, qint64 hostNow);
// The activity grid's cells of one row; the price texts use the market-type code and the
// symbol's decimal places.
QStringList ActivityCells(const ActivityRow& row, int marketType, int decimals);
// The price text of a row's price (and of its trigger price).
QString PriceText(int32_t price, char priceType, int marketType, int decimals);
// The status line after an empty page read in a direction.
QString EmptyPageStatus(int direction);

// --- the grids ---
// A column's default width for the screen's horizontal layout factor.
int DefaultWidth(const Column& column, float xFactor);
// The width an activity column is shown at: its default width, or its title's when wider.
int ActivityWidth(const CGGrid& activity, int column, float xFactor);
// Widths, alignments and (activity grid) titles of the two grids.
void FormatGrids(CGGrid& header, CGGrid& activity, float xFactor);
void FillHeader(CGGrid& header, const QStringList& cells);
// Shows the engine's page: the rows written, the others emptied. An empty page leaves the grid
// as it was. Answers the status line's text.
QString FillPage(CGGrid& activity, const CActivityQuery& query, int direction, int decimals);

// --- reports ---
// The lines of the header grid (each after an empty line, behind 12 blanks) and of the
// activity grid (titles first, each after an empty line), the grids' visible cells padded
// to their columns' widest texts.
QStringList GridLines(CGGrid& header, CGGrid& activity, const QString& headerSeparator,
                      const QString& activitySeparator);
// The export file's lines; a ".txt" name (in any case) gets blank-padded columns.
QStringList ExportLines(CGGrid& header, CGGrid& activity, const QString& path);
// The clipboard's text: tab-separated, every line ending in CR LF.
QString ClipboardText(CGGrid& header, CGGrid& activity);
// The print view's body lines; the title and end text go before them.
inline constexpr char kPrintTitle[] = "ACTIVITY LOG  REPORT";
inline constexpr char kPrintEnd[] = "End of ACTIVITY LOG  REPORT";
QStringList PrintLines(CGGrid& header, CGGrid& activity);

} // namespace ActivityLog
