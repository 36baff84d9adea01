// The list control with the header menu: swallowed header clicks, the menu's column toggles and
// fixed widths, the widths text, the options and the row colours.

#include "controls/GListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// A list with `columns` columns named C0, C1, ... and rows holding the given texts in column 1.
std::unique_ptr<CGListCtrl> GListCtrlMakeList(int columns,
                                              std::initializer_list<const char*> rows = {}) {
    auto list = std::make_unique<CGListCtrl>();
    for (int c = 0; c < columns; ++c)
        list->AddColumn(QStringLiteral("C%1").arg(c), 40);
    for (const char* text : rows) {
        const int row = list->AppendRow(true);
        list->SetItemText(row, 1, QLatin1String(text));
    }
    list->resize(500, 200);
    return list;
}

// A left click on a point of the header.
void GListCtrlClickHeader(QHeaderView* header, QPoint at) {
    QWidget* target = header->viewport();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
}

QStringList Column1(const CGListCtrl& list) {
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts << list.ItemText(row, 1);
    return texts;
}

} // namespace

TEST(GListCtrl, AHeaderClickNeitherSortsNorGoesAnywhereUnlessTheOwnerTakesIt) {
    auto list = GListCtrlMakeList(3, {"B", "C", "A"});
    list->show();
    QHeaderView* header = list->horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(1) + 10, header->height() / 2);
    GListCtrlClickHeader(header, middle);
    EXPECT_EQ(Column1(*list), QStringList({"B", "C", "A"}));

    std::vector<int> clicks;
    list->SetColumnClickHandler([&](int column) { clicks.push_back(column); });
    GListCtrlClickHeader(header, middle);
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(Column1(*list), QStringList({"B", "C", "A"}));
}

TEST(GListCtrl, TheHeaderMenuTogglesColumnsAndRestoresTheFixedWidths) {
    auto list = GListCtrlMakeList(25);
    list->SetColumnWidth(3, 0);
    auto entries = list->HeaderMenuEntries();
    ASSERT_EQ(entries.size(), 26u);
    EXPECT_EQ(entries[3].command, 28);
    EXPECT_EQ(entries[3].text, QStringLiteral("C3"));
    EXPECT_FALSE(entries[3].checked);
    EXPECT_TRUE(entries[4].checked);
    EXPECT_EQ(entries[25].command, 50);
    EXPECT_EQ(entries[25].text, QStringLiteral("Set Original Size"));

    // The menu's own entries do the same as the commands.
    list->ShowHeaderMenu(QPoint(10, 10));
    auto* menu = list->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 26);
    EXPECT_FALSE(menu->actions()[3]->isChecked());
    menu->actions()[3]->trigger();
    EXPECT_EQ(list->GetColumnWidth(3), 55);
    menu->close();
    list->OnHeaderMenuCommand(28);
    EXPECT_EQ(list->GetColumnWidth(3), 0);
    // Column 0 of the 25-column list comes back at 20; of another list at 55.
    list->OnHeaderMenuCommand(25);
    list->OnHeaderMenuCommand(25);
    EXPECT_EQ(list->GetColumnWidth(0), 20);
    auto other = GListCtrlMakeList(24);
    other->OnHeaderMenuCommand(25);
    other->OnHeaderMenuCommand(25);
    EXPECT_EQ(other->GetColumnWidth(0), 55);
    // A command past the last column changes nothing.
    other->OnHeaderMenuCommand(49);
    EXPECT_EQ(other->columnCount(), 24);

    list->OnHeaderMenuCommand(50);
    EXPECT_EQ(list->GetColumnWidths(),
              QStringLiteral("20,60,70,70,55,30,") + QStringLiteral("55,").repeated(19));
    other->OnHeaderMenuCommand(50);
    EXPECT_EQ(other->GetColumnWidths(),
              QStringLiteral("60,70,70,55,30,") + QStringLiteral("55,").repeated(19));
    // A short list takes the widths of its columns only.
    auto three = GListCtrlMakeList(3);
    three->OnHeaderMenuCommand(50);
    EXPECT_EQ(three->GetColumnWidths(), QStringLiteral("60,70,70,"));
}

TEST(GListCtrl, WidthsTextAndOptions) {
    auto list = GListCtrlMakeList(3);
    list->SetColumnWidth(0, 20);
    list->SetColumnWidth(1, 0);
    list->SetColumnWidth(2, 55);
    EXPECT_EQ(list->GetColumnWidths(), QStringLiteral("20,0,55,"));
    list->SetColumnWidth(2, 0x10000 + 33); // cut to its low 16 bits
    EXPECT_EQ(list->GetColumnWidth(2), 33);
    EXPECT_EQ(CGListCtrl().GetColumnWidths(), QString());

    list->SetOptions(2, true);
    list->SetOptions(1, false);
    EXPECT_EQ(list->GetOptions(), 3u);
    list->SetOptions(1, true);
    EXPECT_EQ(list->GetOptions(), 1u);
}

TEST(GListCtrl, RowsTakeTheirColourFromTheirItemDataOnlyWithTheOption) {
    auto list = GListCtrlMakeList(2, {"a", "b"});
    list->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    const std::uint32_t record[2] = {win::RGB(250, 192, 144), 77};
    list->SetItemData(0, reinterpret_cast<quintptr>(record));
    EXPECT_EQ(list->RowColour(0), win::RGB(250, 192, 144));
    EXPECT_EQ(list->RowColour(1), win::RGB(255, 255, 255)); // no item data: the default
    list->clearSelection();
    list->show();
    auto pixel = [&](int row) {
        const QImage image = list->viewport()->grab().toImage();
        const QRect cell = list->visualItemRect(list->item(row, 1));
        return image.pixelColor(cell.right() - 3, cell.center().y());
    };
    EXPECT_EQ(pixel(0), QColor(Qt::white));
    list->SetOptions(CGListCtrl::kOptionRowColours, false);
    EXPECT_EQ(pixel(0), QColor(250, 192, 144));
    EXPECT_EQ(pixel(1), QColor(Qt::white));
}

// Rows put in a given order move whole: texts, item data, check boxes, the selected row and the
// current cell, whether the list made the rows or a first cell was set from outside it.
TEST(GListCtrl, ReorderedRowsMoveWhole) {
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a first cell set from outside" : "rows the list appended");
        auto list = GListCtrlMakeList(3, {"a", "b", "c", "d"});
        if (foreign) list->setItem(2, 0, new QTableWidgetItem(QStringLiteral("x")));
        for (int row = 0; row < 4; ++row) {
            list->SetItemText(row, 2, QString::number(row));
            list->SetItemData(row, quintptr(100 + row));
        }
        list->SetCheck(1, true);
        list->selectRow(1);
        list->setCurrentCell(3, 2, QItemSelectionModel::NoUpdate);
        list->ReorderRows({3, 1, 0, 2});
        EXPECT_EQ(Column1(*list), (QStringList{"d", "b", "a", "c"}));
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(list->GetItemData(row), quintptr(100 + list->ItemText(row, 2).toInt()));
            EXPECT_EQ(list->GetCheck(row), row == 1);
        }
        EXPECT_EQ(list->SelectedRow(), 1);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(list->currentColumn(), 2);
        list->ReorderRows({1, 2, 0, 3});
        EXPECT_EQ(Column1(*list), (QStringList{"b", "a", "d", "c"}));
        EXPECT_EQ(list->SelectedRow(), 0);
        EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), 3);
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_EQ(list->ItemText(3, 0), foreign ? QStringLiteral("x") : QString());
        // Not a permutation of the rows: nothing moves, no cell is lost.
        for (const std::vector<int>& order :
             std::vector<std::vector<int>>{{0, 1}, {0, 0, 1, 2}, {0, 1, 2, 4}, {-1, 0, 1, 2}}) {
            list->ReorderRows(order);
            EXPECT_EQ(Column1(*list), (QStringList{"b", "a", "d", "c"}));
        }
    }
}

// A heading wider than its column is drawn with an ellipsis, not cut short without a sign.
TEST(GListCtrl, ACutHeadingEndsInAnEllipsis) {
    CGListCtrl list;
    list.AddColumn(QStringLiteral("Mark To Market(In Lakhs)"), 55);
    EXPECT_EQ(list.horizontalHeader()->textElideMode(), Qt::ElideRight);
}
