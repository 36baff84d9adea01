// The Net Position sheet on screen: its buttons, the page's controls by user, the day's and the
// cumulative lists. With ZOVA_GRAB_DIR set, the sheet's pictures are written there to be looked
// at.

#include "positions/NetPosSheet.h"
#include "platform/win/DialogItems.h"
#include "tests/positions/NetPosFixture.h"
#include "tests/support/SourceTree.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

class NetPosSheetTest : public NetPosFixture {
protected:
    // The page is built and its first list worked out in here, so a test sets the session and the
    // trades beforehand. The sheet has an engine of its own, reached through Page()->Engine(); the
    // fixture's Engine(), requests and printed lines play no part.
    std::unique_ptr<win::Final<CNetPosSheet>> Open() {
        auto sheet =
            std::make_unique<win::Final<CNetPosSheet>>(QStringLiteral("Net Position"), nullptr, 0);
        sheet->CreateHandle();
        sheet->Prepare();
        sheet->resize(1000, 560);
        return sheet;
    }
    // Looks a control up by the object name made from its id. The result is null if there is none
    // or if it is of another widget type.
    template <class W> static W* Find(QWidget* sheet, int id) {
        return sheet->findChild<W*>(win::DialogItemName(id));
    }
    // A missing list widget and an empty one both give no lines, so an empty result alone does not
    // prove that the list is there.
    static QStringList ListLines(QWidget* sheet) {
        QStringList lines;
        auto* list = Find<QListWidget>(sheet, NetPosCtl::kList);
        for (int i = 0; list && i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    static void Grab(QWidget* sheet, const char* name) {
        // The sheet is shown only when pictures are wanted; otherwise the tests work on a sheet
        // that was never on screen.
        if (GrabFolder().isEmpty()) return;
        sheet->show();
        SaveGrab(sheet->grab().toImage(), name);
    }
};

} // namespace

TEST_F(NetPosSheetTest, TheDealersDayPositionWithTheSheetsButtons) {
    db->trades = {Trade(C(1001), 1, 2, 825000000), Trade(C(1001), 1, 3, 830000000),
                  Trade(C(1001), 2, 1, 840000000), Trade(C(1003), 2, 4, 12000000),
                  Trade(C(1002), 1, 10, 900250000)};
    auto sheet = Open();
    // Page() may be null, as it is when the market is not logged on, so this stops the test before
    // the page is used.
    ASSERT_NE(sheet->Page(), nullptr);
    const struct {
        int id;
        const char* text;
    } buttons[] = {{NetPosCtl::kRefresh, "&Refresh"},
                   {NetPosCtl::kPrint, "&Print"},
                   {NetPosCtl::kSave, "&Save"},
                   {NetPosCtl::kExit, "E&xit"}};
    for (const auto& b : buttons) {
        QPushButton* button = Find<QPushButton>(sheet.get(), b.id);
        ASSERT_NE(button, nullptr) << b.text;
        EXPECT_EQ(button->text(), QLatin1String(b.text));
        EXPECT_TRUE(button->isEnabled()) << b.text;
    }
    EXPECT_EQ(ListLines(sheet.get()), sheet->Page()->Engine().Page().lines);
    // Three contracts with four lines each.
    EXPECT_EQ(ListLines(sheet.get()).size(), 12);
    EXPECT_EQ(Find<QLineEdit>(sheet.get(), NetPosCtl::kTradingMember)->text(),
              QStringLiteral("M1234"));
    EXPECT_FALSE(Find<QLineEdit>(sheet.get(), NetPosCtl::kUser)->isEnabled());
    EXPECT_EQ(Find<QLabel>(sheet.get(), NetPosCtl::kTotalNet)->text(), QStringLiteral("   -12.25"));
    Grab(sheet.get(), "netpos-day.png");

    // Refresh keeps the list; Exit writes the folders setting and ends the sheet.
    Find<QPushButton>(sheet.get(), NetPosCtl::kRefresh)->click();
    EXPECT_EQ(ListLines(sheet.get()).size(), 12);
    Find<QPushButton>(sheet.get(), NetPosCtl::kExit)->click();
    EXPECT_TRUE(sheet->IsEnded());
}

TEST_F(NetPosSheetTest, TheAdministratorsCumulativePosition) {
    Session().m_nUserType = kUserAdmin;
    db->trades = {Trade(C(1001), 1, 10, 745000000), Trade(C(1001), 2, 4, 746000000),
                  Trade(C(1003), 1, 5, 10000000)};
    auto sheet = Open();
    auto* day = Find<QRadioButton>(sheet.get(), NetPosCtl::kDayNp);
    auto* cumulative = Find<QRadioButton>(sheet.get(), NetPosCtl::kCumNp);
    ASSERT_TRUE(day && cumulative);
    // isVisibleTo tells whether the button would show if the sheet did; isVisible would be false
    // for a sheet not yet on screen.
    EXPECT_TRUE(day->isVisibleTo(sheet.get()));
    EXPECT_TRUE(ListLines(sheet.get()).isEmpty()); // the choice comes first
    cumulative->click();
    Find<QPushButton>(sheet.get(), NetPosCtl::kRefresh)->click();
    const QStringList lines = ListLines(sheet.get());
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("        6       -4.47")));
    EXPECT_FALSE(Find<QLabel>(sheet.get(), NetPosCtl::kTotalNet)->isVisibleTo(sheet.get()));
    Grab(sheet.get(), "netpos-cumulative.png");
}

// Exit is switched off along with the other three.
TEST_F(NetPosSheetTest, AnInquiryUsersSheetHasItsButtonsOff) {
    Session().m_nUserType = kUserInquiry;
    auto sheet = Open();
    for (int id : {NetPosCtl::kRefresh, NetPosCtl::kPrint, NetPosCtl::kSave, NetPosCtl::kExit})
        EXPECT_FALSE(Find<QPushButton>(sheet.get(), id)->isEnabled()) << id;
    EXPECT_EQ(Find<QLabel>(sheet.get(), NetPosCtl::kStatus)->text(),
              QStringLiteral("This functionality is not available for inquiry user."));
}

// The logon flag is cleared after SetUp has set it and before the sheet opens. The sheet itself is
// still created, only without a page.
TEST_F(NetPosSheetTest, NoPageWithoutTheMarketLoggedOn) {
    Session().m_bLoggedOn = 0;
    auto sheet = Open();
    EXPECT_EQ(sheet->Page(), nullptr);
    EXPECT_EQ(sheet->GetPageCount(), 0);
}
