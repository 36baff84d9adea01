/*
 * Does the clipboard, export, print and menu work for windows that show message lines.
 * AddLinePopups stores the caller's command numbers in the menu entries, RunMenu hands the chosen
 * number back, and the caller then passes its lines to CopyLines, ExportLines or PrintLines. No
 * state is kept here; printing fills the line list of the view that GetPrintView gives.
 */
#include "messages/MessageLineKit.h"

#include "controls/GGrid.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "shell/CommandIds.h"
#include "shell/TraderApp.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>

namespace MessageLineKit {

namespace {

constexpr const char* kCaption = "ZOVA-CDS";
constexpr const char* kPrintTitle = "Message Header";
constexpr const char* kPrintFooter = "End Of Message";

void AddPopup(QMenu& menu, const char* title, PopupCommands commands, bool selection,
              bool enabled) {
    QMenu* sub = menu.addMenu(QString::fromLatin1(title));
    sub->addAction(QStringLiteral("&Full"))->setData(commands.full);
    QAction* part = sub->addAction(QStringLiteral("&Selection"));
    part->setData(commands.selection);
    part->setEnabled(selection);
    if (commands.page >= 0) sub->addAction(QStringLiteral("&Page"))->setData(commands.page);
    // Disabling the submenu's own action shuts the whole popup, whatever the state of its entries.
    sub->menuAction()->setEnabled(enabled);
}

} // namespace

QString AskExportFile(QWidget* parent, const QString& proposed) {
    return ReportFile::AskExportFile(parent, proposed, QStringLiteral(" Text Files Files (*.txt)"),
                                     QStringLiteral("txt"));
}

void AddLinePopups(QMenu& menu, bool selection, PopupCommands copy, PopupCommands exportTo,
                   PopupCommands print) {
    AddPopup(menu, "&Copy", copy, selection, true);
    AddPopup(menu, "&Export", exportTo, selection, true);
    const CPrintView* printView = CPrintView::GetPrintView();
    // Without a print view Print stays enabled, and PrintLines then returns without effect.
    AddPopup(menu, "&Print", print, selection, !(printView && printView->IsPrinting()));
}

void CopyGridRows(CGGrid& grid, bool all) {
    if (all) grid.SelectRange(-1, -1, -1, -1);
    // Paints at once instead of waiting for the event loop, so a changed selection is on screen
    // before the command runs.
    grid.viewport()->repaint();
    win::SendMessage(grid.GetSafeHwnd(), win::WM_COMMAND, GridCmd::Copy, 0);
}

void CopyLines(const QStringList& lines) {
    // Lines A and B give "A\nB\n"; an empty list leaves the clipboard's contents alone.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void RunMenu(const std::unique_ptr<QMenu>& menu, const std::function<void(int)>& command) {
    if (!menu) return;
    // exec() gives null when the menu is dismissed, and no command runs then.
    if (const QAction* chosen = menu->exec(QCursor::pos())) command(chosen->data().toInt());
}

void ExportLines(QWidget* parent, win::HWND owner, const ExportChooser& choose,
                 const char* fileName, const char* error, const QStringList& lines) {
    // A missing chooser counts as a cancel: both leave an empty path, and nothing is written.
    const QString chosen =
        choose ? choose(parent, ReportFile::ExportPath(QString::fromLatin1(fileName))) : QString();
    if (chosen.isEmpty()) return;
    // Replaced whole: an export that fails keeps the file as it was and says so.
    if (!ReportFile::Write(chosen, lines).isEmpty())
        win::MessageBox(owner, QString::fromLatin1(error), QString::fromLatin1(kCaption),
                        win::MB_OK);
}

void PrintLines(const QStringList& lines) {
    CPrintView* view = CPrintView::GetPrintView();
    // Tested before Lines() is touched, so a print under way keeps its lines.
    if (lines.isEmpty() || !view || view->IsPrinting()) return;
    QStringList& out = view->Lines();
    out.clear();
    // Three fixed entries come first: two message lines make a list of five.
    out << QString::fromLatin1(kPrintTitle) << QString::fromLatin1(kPrintFooter) << QString()
        << lines;
    if (CTraderApp* app = CTraderApp::Instance()) app->SetPrinterLandscapeA4();
    win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintPreview, 0);
}

} // namespace MessageLineKit
