/*
 * Lays text lines out as numbered pages and shows them in a modal preview or through an installed
 * presenter. The preview calls the renderer whenever it needs the pages drawn, so screen and paper
 * share one layout. A single busy flag spans the whole presentation, and callers can query it.
 */
#include "messages/LinePrint.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace {

// The GUI thread's only.
std::function<void(const LinePrintJob&)> s_presenter;
bool s_busy = false;

constexpr const char* kContinued = "Continued";
// The print font's height: 36/300 of an inch, in points.
constexpr qreal kPrintPoints = 72.0 * 36 / 300;

} // namespace

int RenderLinePrintJob(const LinePrintJob& job, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    // One fixed pitch, so that the columns of the lines stay aligned on paper.
    QFont font = job.font;
    if (!QFontInfo(font).fixedPitch())
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setPointSizeF(kPrintPoints);
    painter.setFont(font);
    // Taken from the painter after the font is set, so the sizes are in the device's own
    // resolution, like the viewport they are divided into.
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const QRect page = painter.viewport();
    // Title, a blank, the column header and a blank above the body; a blank and the foot below.
    const int bodyLines = std::max(1, page.height() / lineHeight - 6);
    // Rounds up: with 54 body lines a page, 55 lines give (55 + 53) / 54 = 2 pages. An empty job
    // still prints one page with title, header and footer.
    const int pages = std::max<int>(1, int((job.lines.size() + bodyLines - 1) / bodyLines));
    for (int p = 0; p < pages; ++p) {
        // Painting begins on an open first page, so only later pages ask for a new one.
        if (p > 0) device.newPage();
        int y = metrics.ascent();
        painter.drawText((page.width() - metrics.horizontalAdvance(job.title)) / 2, y, job.title);
        y += 2 * lineHeight;
        painter.drawText(0, y, job.header);
        y += 2 * lineHeight;
        for (const QString& line : job.lines.mid(qsizetype(p) * bodyLines, bodyLines)) {
            painter.drawText(0, y, line);
            y += lineHeight;
        }
        const bool last = p == pages - 1;
        const QString foot = last ? job.footer : QString::fromLatin1(kContinued);
        const int footY = last ? y + 2 * lineHeight : page.height() - lineHeight;
        painter.drawText((page.width() - metrics.horizontalAdvance(foot)) / 2, footY, foot);
        painter.drawText(0, footY, QStringLiteral("%1 of %2").arg(p + 1).arg(pages));
    }
    painter.end();
    return pages;
}

void PreviewLinePrintJob(const LinePrintJob& job) {
    // The modal preview runs its own event loop, so another print command can arrive before this
    // call returns.
    if (s_busy) return;
    s_busy = true;
    if (s_presenter) {
        s_presenter(job);
    } else {
        QPrinter printer;
        QPrintPreviewDialog preview(&printer);
        // Can fire repeatedly, for instance after a page setup change. Capturing the job by
        // reference holds because exec returns only once the dialog is closed.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&job](QPrinter* target) { RenderLinePrintJob(job, *target); });
        preview.exec();
    }
    s_busy = false;
}

bool IsLinePrintBusy() {
    return s_busy;
}

void SetLinePrintPresenter(std::function<void(const LinePrintJob&)> presenter) {
    s_presenter = std::move(presenter);
}
