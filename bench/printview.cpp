// Printing a long list: 20,000 report lines of 120 characters sent to the print view with the
// print command on a PDF printer, until its last page is written; beside a bare QPainter loop
// that writes the same pages (title, page number, lines, "Continued" or the footer with "n of
// m") in the same font to a PDF of the same paper. Both check the pages of the file they leave.
// And the print-preview command until the preview shows its first page (the view paginates the
// lines and the preview records every page, in a picture rather than a PDF): no bare form of it.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_printview

#include "printing/PrintView.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "platform/win/Fonts.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintFonts.h"
#include "printing/PrintPreview.h"
#include "shell/CommandIds.h"
#include "shell/TraderApp.h"

#include <QBuffer>
#include <QFile>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMainWindow>
#include <QMdiArea>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const int kLines = BenchOnce() ? 2000 : 20000;
const QString kTitle = QStringLiteral("TRADE  REPORT");
const QString kFooter = QStringLiteral("End of TRADE  REPORT");

QStringList Body() {
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines << QStringLiteral("%1  USDINR  FUTCUR  28JAN2026  %2  %3  B  %4")
                     .arg(i + 1, 6)
                     .arg(8200000 + i % 5000, 10)
                     .arg(i % 997 * 1000, 10)
                     .leftJustified(120, QLatin1Char('.'));
    return lines;
}

// The print view's font on a device: 36/300 of an inch high, 22/300 a character, medium.
QFont PrintFont(const QPaintDevice& device) {
    QFont font{QLatin1String(kPrintFace)};
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Medium);
    win::SetCellHeight(font, device.logicalDpiY() * 36 / 300);
    const qreal average = QFontMetricsF(font, &device).averageCharWidth();
    font.setStretch(int(std::lround(100 * (device.logicalDpiX() * 22 / 300) / average)));
    return font;
}

// The pages of the body lines on a device in the print view's font: an inch of margin.
int PageCount(const QPaintDevice& device) {
    const QFontMetrics metrics(PrintFont(device), const_cast<QPaintDevice*>(&device));
    const int perPage = (device.height() - device.logicalDpiX()) /
                        (metrics.height() + std::max(0, metrics.leading()));
    return (kLines + perPage - 1) / perPage;
}

// The PDF pages a file or buffer holds.
int PdfPages(const QByteArray& pdf) {
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(pageObject));
}

void BM_PrintToLastPage(benchmark::State& state) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    CTraderApp::ApplyLandscapeA4(printer);
    CPrintView::SetPrinterSource([&printer] { return &printer; });
    {
        QMainWindow frame;
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        CPrintView* view = CPrintView::Create(&frame, area);
        const QStringList job = QStringList{kTitle, kFooter, QString()} + Body();
        int pages = 0;
        for (auto _ : state) {
            state.PauseTiming();
            QFile::remove(path);
            view->Lines() = job;
            state.ResumeTiming();
            win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintDirect, 0);
            state.PauseTiming();
            QFile file(path);
            pages = file.open(QIODevice::ReadOnly) ? PdfPages(file.readAll()) : 0;
            if (pages != PageCount(printer) || view->IsPrinting())
                state.SkipWithError("wrong page count");
            state.ResumeTiming();
        }
        state.counters["pages"] = pages;
        delete view;
    }
    CPrintView::SetPrinterSource({});
}

void BM_PreviewToFirstPage(benchmark::State& state) {
    const QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("unused.pdf")));
    CTraderApp::ApplyLandscapeA4(printer);
    CPrintView::SetPrinterSource([&printer] { return &printer; });
    {
        QMainWindow frame;
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        frame.resize(1200, 800);
        frame.show();
        CPrintView* view = CPrintView::Create(&frame, area);
        const QStringList job = QStringList{kTitle, kFooter, QString()} + Body();
        int pages = 0;
        for (auto _ : state) {
            state.PauseTiming();
            view->Lines() = job;
            state.ResumeTiming();
            win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintPreview, 0);
            CPrintPreview* preview = view->Preview();
            if (!preview) {
                state.SkipWithError("no preview");
                break;
            }
            benchmark::DoNotOptimize(preview->Pages()->grab()); // its first page on screen
            state.PauseTiming();
            pages = preview->Pages()->pageCount();
            view->ClosePreview();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (pages != PageCount(printer)) state.SkipWithError("wrong page count");
            state.ResumeTiming();
        }
        state.counters["pages"] = pages;
        delete view;
    }
    CPrintView::SetPrinterSource({});
}

void BM_BarePdfLoop(benchmark::State& state) {
    const QStringList body = Body();
    int pages = 0;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&writer);
        painter.setFont(PrintFont(writer));
        const QFontMetrics metrics = painter.fontMetrics();
        const int px = writer.logicalDpiX(), width = writer.width(), height = writer.height();
        const int line = metrics.height() + std::max(0, metrics.leading());
        const int perPage = (height - px) / line;
        const int count = PageCount(writer);
        const auto draw = [&](int x, int y, const QString& text) {
            painter.drawText(x, y + metrics.ascent(), text);
        };
        for (int page = 1; page <= count; ++page) {
            if (page > 1) writer.newPage();
            draw((width - metrics.horizontalAdvance(kTitle)) / 2, 0, kTitle);
            const QString pageNo = QString::asprintf("PageNo:=%d ", page);
            draw(width - writer.logicalDpiY() / 4 - metrics.horizontalAdvance(pageNo), px / 6,
                 pageNo);
            int y = px / 2;
            for (int i = (page - 1) * perPage; i < std::min(page * perPage, int(body.size()));
                 ++i) {
                draw(0, y, body[i]);
                y += line;
            }
            const QString foot = page == count ? kFooter : QStringLiteral("Continued");
            const int footY = page == count ? y + 2 * metrics.height() : height - px / 4;
            draw((width - metrics.horizontalAdvance(foot)) / 2, footY, foot);
            draw(0, footY, QString::asprintf("%d of %d", page, count));
        }
        painter.end();
        state.PauseTiming();
        pages = PdfPages(pdf.data());
        if (pages != count) state.SkipWithError("wrong page count");
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}

BENCHMARK(BM_PrintToLastPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(FixedCount(5));
BENCHMARK(BM_PreviewToFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(FixedCount(5));
BENCHMARK(BM_BarePdfLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(FixedCount(5));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
