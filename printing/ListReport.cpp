/*
 * Turns a window's grids into text lines and hands them to a file, the clipboard or the print
 * view. Build joins title, blocks and closing lines, and the separators passed in decide the form.
 * For printing, FillPrintView must load the line list before SendPrintCommand is sent.
 */
#include "printing/ListReport.h"

#include "controls/GGrid.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "shell/CommandIds.h"

#include <QApplication>
#include <QClipboard>

namespace ListReport {

namespace {

QString Blanks(int count) {
    return QString(count, QLatin1Char(' '));
}

QString DefaultChooser(QWidget* parent, const QString& defaultName) {
    return ReportFile::AskExportFile(
        parent, ReportFile::ExportPath(defaultName),
        QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
}

} // namespace

ExportChooser g_fnChooseExportFile = DefaultChooser;

Separators ExportSeparators(const QString& path, int continuationBlanks) {
    // With continuationBlanks 3 a text path gets seven blanks and three; other paths get six
    // blanks and a comma for both, whatever the count.
    if (ReportFile::IsTextPath(path)) return {Blanks(7), Blanks(continuationBlanks)};
    const QString comma = Blanks(6) + QLatin1Char(',');
    return {comma, comma};
}

Separators CopySeparators() {
    const QString tab(QLatin1Char('\t'));
    return {tab, tab};
}

QStringList BlockLines(const Block& block, const Separators& separators) {
    QStringList rows;
    if (block.grid)
        block.grid->GetRangeText(rows, -2, -2, -2, -2, block.heading, true,
                                 block.separator.isEmpty() ? separators.field : block.separator);
    QStringList lines;
    // An empty grid adds no leading gap. With leadingEmpty 2, emptyBefore 1 and three rows the
    // block makes 2 + 3 * 2 = 8 lines.
    if (!rows.isEmpty())
        for (int n = 0; n < block.leadingEmpty; ++n)
            lines << QString();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (int n = 0; n < block.emptyBefore; ++n)
            lines << QString();
        QString line = Blanks(block.prefix) + rows[i];
        if (block.continued && i + 1 < rows.size()) line += separators.continuation;
        // value(i) answers an empty string past the end of the list, so endings may be shorter
        // than the rows.
        lines << line + block.endings.value(i);
        for (int n = 0; n < block.emptyAfter; ++n)
            lines << QString();
    }
    return lines;
}

QStringList Build(const QString& title, const std::vector<Block>& blocks,
                  const Separators& separators, const QStringList& closing) {
    QStringList lines{title};
    for (const Block& block : blocks)
        lines << BlockLines(block, separators);
    lines << closing;
    return lines;
}

QString ClipboardText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void CopyToClipboard(const QStringList& lines) {
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(ClipboardText(lines));
}

QString ExportToFile(QWidget* parent, const QString& defaultName,
                     const std::function<QStringList(const QString& path)>& build) {
    // The path comes before the lines because the builder may pick its separators by it. A null
    // chooser counts as a cancel.
    const QString path =
        g_fnChooseExportFile ? g_fnChooseExportFile(parent, defaultName) : QString();
    if (path.isEmpty()) return QString();
    return ReportFile::Write(path, build(path));
}

bool CanPrint() {
    const CPrintView* view = CPrintView::GetPrintView();
    return view && !view->IsPrinting();
}

bool FillPrintView(const QString& title, const QString& footer, const QStringList& body) {
    // Checked before the clear, so a running print keeps its lines. The title lands at index 0,
    // the footer at 1, the body from 2.
    if (!CanPrint()) return false;
    QStringList& lines = CPrintView::GetPrintView()->Lines();
    lines.clear();
    lines << title << footer << body;
    return true;
}

void SendPrintCommand(bool print) {
    if (CPrintView* view = CPrintView::GetPrintView())
        win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND,
                         print ? Cmd::FilePrint : Cmd::FilePrintPreview, 0);
}

} // namespace ListReport
