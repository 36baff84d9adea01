/*
 * Supplies the steps an inquiry window needs to show a result list and act on it: colours and grid
 * first, then menu, printing, export and copying. Nothing is remembered between calls; fonts,
 * colours, records and windows are looked up from the application's shared objects each time. For
 * the context menu, a window builds the entries with ListMenu and passes them to ExecMenu, which
 * gives back just a command number, so carrying the command out stays with the window.
 */
#include "inquiry/InquiryListKit.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "printing/ListReport.h"
#include "printing/ReportFile.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/TraderApp.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <functional>
#include <utility>

namespace inquiry_kit {

namespace {

constexpr int kGridFontSlot = 2;

} // namespace

// A negative count is clamped to 0, so a caller may pass a width minus a text length even when the
// text is the longer one.
QString Blanks(int n) {
    return QString(std::max(0, n), QLatin1Char(' '));
}

QColor WindowColour(int windowKind, int index) {
    const ColourKinds::KindColours* kind = ColourKinds::Find(windowKind);
    // The default also covers a kind whose list is too short: with one stored colour, index 1
    // gives black. The index must not be negative, as only the upper end is tested.
    if (!kind || int(kind->reset.size()) <= index)
        return index == 0 ? QColor(100, 150, 0) : Qt::black;
    return win::ToQColor(kind->reset[size_t(index)]);
}

int TitledColumnWidth(const CGGrid& grid, int width, const QString& title) {
    return std::max(width, grid.GetTitleWidth(title));
}

CGGrid* MakeListGrid(QWidget* window, int id, const QRect& rect, int rows, int columns,
                     std::uint32_t options, win::COLORREF text, win::COLORREF back) {
    GridCreateParams p;
    p.rect = rect;
    p.parent = window;
    p.id = std::uint32_t(id);
    p.style = ctrl::WS_CHILD | ctrl::WS_TABSTOP;
    p.font = gApp.m_pFonts[kGridFontSlot].get();
    p.textColor = p.pair0Text = text;
    p.backColor = p.pair0Back = back;
    p.options = options;
    p.rows = std::uint32_t(rows);
    auto* grid = new win::Final<CGGrid>(p);
    grid->SetRowCount(std::uint32_t(rows));
    grid->SetColumnCount(std::uint32_t(columns));
    grid->SetLButtonDownNotify(1);
    grid->SetRButtonDownNotify(1);
    grid->SetKeyDownNotify(1);
    grid->SetHorzLineWidth(1);
    grid->SetVertLineWidth(1);
    grid->hide();
    return grid;
}

void CopyText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void PrintList(bool print, const std::function<void()>& fillLines) {
    // Tested before fillLines runs, so a refused print leaves the lines already in the print view
    // alone. The callback runs at most once and before this function returns, so it may capture
    // locals by reference.
    if (!ListReport::CanPrint()) return;
    fillLines();
    if (CTraderApp* app = CTraderApp::Instance()) app->SetPrinterLandscapeA4();
    ListReport::SendPrintCommand(print);
}

QString ChooseExportFile(QWidget* owner, const QString& fileName) {
    return ReportFile::AskExportFile(
        owner, ReportFile::ExportPath(fileName),
        QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"),
        QStringLiteral("csv.txt"));
}

std::vector<MenuItem> ListMenu(const ListMenuCommands& cmd, std::vector<MenuItem> columns,
                               bool gridLines, bool headerVisible, bool captionShown,
                               bool printing) {
    // The toggle texts name what a click will do, so a flag that is true gives "Hide". "Columns
    // Visible" carries command 0 because its sub-menu holds the real commands; with no columns it
    // becomes a plain entry whose choice looks like no choice.
    return {
        {QStringLiteral("System Config&uration"), cmd.systemConfig, true, false, {}},
        {QString(), 0, true, false, {}},
        {gridLines ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"),
         cmd.gridLines,
         true,
         false,
         {}},
        {headerVisible ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"),
         cmd.header,
         true,
         false,
         {}},
        {captionShown ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"),
         cmd.caption,
         true,
         false,
         {}},
        {QStringLiteral("&Columns Visible"), 0, true, false, std::move(columns)},
        {QString(), 0, true, false, {}},
        {QStringLiteral("Print P&review"), cmd.printPreview, !printing, false, {}},
        {QStringLiteral("&Print"), cmd.print, !printing, false, {}},
        {QString(), 0, true, false, {}},
        {QStringLiteral("&Export"), cmd.exportList, true, false, {}},
        {QStringLiteral("&Copy"), cmd.copy, true, false, {}},
    };
}

int ExecMenu(QWidget* owner, const std::vector<MenuItem>& items) {
    QMenu menu(owner);
    // Held in a std::function because the lambda calls itself for sub-menus.
    std::function<void(QMenu&, const std::vector<MenuItem>&)> add =
        [&](QMenu& to, const std::vector<MenuItem>& entries) {
            for (const MenuItem& item : entries) {
                // Checked first, so an entry with a sub-menu ignores its own command, enabled and
                // checked values.
                if (!item.items.empty()) {
                    add(*to.addMenu(item.text), item.items);
                } else if (item.text.isEmpty()) {
                    to.addSeparator();
                } else {
                    QAction* action = to.addAction(item.text);
                    action->setData(item.command);
                    action->setEnabled(item.enabled);
                    // Only ticked entries are checkable. Qt's own toggling is lost when this menu
                    // goes, so the caller must flip its state itself.
                    action->setCheckable(item.checked);
                    action->setChecked(item.checked);
                }
            }
        };
    add(menu, items);
    const QAction* chosen = menu.exec(QCursor::pos());
    // 0 stands for a dismissed menu, so no real command may be numbered 0.
    return chosen ? chosen->data().toInt() : 0;
}

bool WindowShown(int windowKind) {
    const CMDIChildView* view = CMDIChildView::InSlot(windowKind, 0);
    if (!view) return false;
    // isHidden looks only at the frame's own state, so a frame inside a hidden parent still counts
    // as shown; isVisible, used without a frame, needs the parents visible too.
    return view->GetFrame() ? !view->GetFrame()->isHidden() : view->isVisible();
}

QByteArray MeetPriceText(int32_t token, int16_t marketType, int16_t side, int market,
                         int decimals) {
    constexpr int16_t kBuy = 1, kSell = 2;
    if ((side != kBuy && side != kSell) || !gLocalDB) return QByteArray();
    MwRowRecord stored{};
    if (gLocalDB->GetSubSectorRecord(MwRowKey{token, marketType, {}, 0}, &stored,
                                     int16_t(market)) != 0)
        return QByteArray();
    const int32_t price = side == kSell ? stored.column11 : stored.column12;
    // Stored prices are in units of 1e-7: 20100000 with two decimals gives "2.01". Padding only
    // affects texts under three characters, such as "5" with no decimals. A stored price of 0
    // still gives a text, not an empty answer.
    return QByteArray::number(double(price) * 1e-7, 'f', decimals).rightJustified(3, ' ');
}

} // namespace inquiry_kit
