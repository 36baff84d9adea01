#pragma once

// The print view's tests: a PDF printer as the application's printer, a Print dialog that
// answers as told, and the pages of the PDF files printed.

#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintPreview.h"
#include "printing/PrintView.h"
#include "shell/CommandIds.h"
#include "shell/TraderApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The number of pages of a PDF file written by Qt (0 when there is none).
inline int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

// Installs a PDF printer, landscape A4 as the list windows ask for, and a Print dialog.
class PdfPrinting {
public:
    explicit PdfPrinting(const QString& pdf) : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        CTraderApp::ApplyLandscapeA4(printer);
        CPrintView::SetPrinterSource([this] { return &printer; });
        CPrintView::SetPrintDialog([this](QPrinter& target, QWidget*) {
            ++dialogs;
            return answer ? answer(target) : true;
        });
    }
    ~PdfPrinting() {
        CPrintView::SetPrinterSource({});
        CPrintView::SetPrintDialog({});
    }

    QPrinter printer;
    int dialogs = 0;
    std::function<bool(QPrinter&)> answer; // empty: OK with every page
};

// Fills the view as a caller does: title, footer and column header, then the body lines.
inline void Fill(CPrintView& view, const QStringList& body,
                 const QString& header = QStringLiteral("COLUMNS")) {
    view.Lines() =
        QStringList{QStringLiteral("TEST  REPORT"), QStringLiteral("End of TEST  REPORT"), header} +
        body;
}

inline QStringList NumberedLines(int count, const QString& prefix = QStringLiteral("line")) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1 %2").arg(prefix).arg(i, 4);
    return lines;
}

inline void SendCommand(const CPrintView& view, int command) {
    win::SendMessage(view.GetSafeHwnd(), win::WM_COMMAND, win::WPARAM(command), 0);
}
