#pragma once

// Stand-in until the print view for list windows is built: prints a list of text lines under a
// title and a column header that every page repeats, in one fixed-pitch font, with the page
// number and the footer (or "Continued") at each page's foot. The message windows print
// through it.

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;

struct LinePrintJob {
    QString title;
    QString footer;
    QString header; // the column header line
    QStringList lines;
    QFont font;
};

// Lays the job out on the device's pages; the number of pages printed.
int RenderLinePrintJob(const LinePrintJob& job, QPagedPaintDevice& device);
// Opens the print preview of the job (from which the user prints), modal; while it is open
// IsLinePrintBusy answers true and a second job is refused.
void PreviewLinePrintJob(const LinePrintJob& job);
bool IsLinePrintBusy();
// Replaces the preview (tests print to a PDF file instead); none restores it.
void SetLinePrintPresenter(std::function<void(const LinePrintJob&)> presenter);
