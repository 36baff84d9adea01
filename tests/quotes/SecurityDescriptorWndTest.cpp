// The contract descriptor's three layouts filled from fixture records: a security, a contract
// with its corporate adjustment and old contract, and a spread combination.

#include "quotes/SecurityDescriptorWnd.h"

#include "tests/localdb/HandlerContracts.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadContractRecords.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// One expected cell: the text that the grid numbered band should show at column. Columns count
// from 0 across labels and values alike.
struct Expected {
    int band;
    int column;
    const char* text;
};

// SetUp stores every record before a window exists, and each test then opens its own windows and
// reads their cells back as text. GoogleTest builds a new fixture object for each test, so no
// window carries over from one to the next.
class SecurityDescriptorWndTest : public ReferenceDbFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // A government security of the capital market: token 1000.
        ContractRecord bond = Contract(1000, "GS", "GOI2033", -1);
        // At 31 characters this is longer than the cell shows: the layout test expects the first
        // 25, ending at "STOCK". The remarks are cut at 25 in the same way, to "Interest payable
        // half yea".
        SetFieldText(bond.securityName, "GOI 7.26% 2033 LOAN STOCK ISSUE");
        SetFieldText(bond.remarks, "Interest payable half yearly");
        // The amounts of this security are in hundredths: 726 shows as 7.26, a face value of 10000
        // as 100.00, a margin of 250 as 2.50 and a tick of 25 as 0.25.
        bond.rate = 726;
        bond.faceValue = 10000;
        bond.initialMargin = 250;
        bond.regularLot = 2000;
        bond.tickSize = 25;
        // The security's range is ready-made text and shows unchanged, while the future below gets
        // its range from two numbers.
        SetFieldText(bond.priceBandText, "95.00-105.00");
        bond.lastTradingDate = HostDay(2033, 1, 15);
        bond.exDate = HostDay(2027, 7, 1);
        bond.interestPaymentDate = HostDay(2027, 7, 2);
        bond.recordDate = HostDay(2027, 6, 28);
        bond.bookClosureStart = HostDay(2027, 6, 29);
        bond.bookClosureEnd = HostDay(2027, 6, 30);
        bond.noDeliveryStart = HostDay(2027, 6, 24);
        bond.noDeliveryEnd = HostDay(2027, 7, 1);
        Store(bond);

        // A currency future after a corporate adjustment (token 1001, replacing 1002) and one
        // without (1003).
        ContractRecord adjusted =
            Contract(1001, "FUTCUR", "USDINR", Expiry(2027, 1, 27), -1, "XX", 1);
        SetFieldText(adjusted.securityName, "US DOLLAR INDIAN RUPEE");
        adjusted.regularLot = 1000;
        adjusted.initialMargin = 175;
        // Prices of the future carry seven implied decimals and show with four: 820000000 /
        // 10000000 gives 82.0000. The margin above stays in hundredths, so 175 shows as 1.75.
        adjusted.priceRangeLow = 820000000;
        adjusted.priceRangeHigh = 840000000;
        adjusted.recordDate = HostDay(2026, 12, 1);
        // The contract layout shows this field under "VL Date", where the security layout labels
        // it "IP Date". The next field, value164, appears under "Final Ex".
        adjusted.interestPaymentDate = HostDay(2027, 1, 29);
        adjusted.value164 = HostDay(2027, 1, 27);
        adjusted.flags[5] = 'Y';
        // The token leads to the record of 1002, whose key fields make up the "Old Contract
        // Descriptor" text, so that record has to be stored as well.
        adjusted.oldContractToken = 1002;
        Store(adjusted);
        Store(Contract(1002, "FUTCUR", "USDINR", Expiry(2027, 1, 27)));
        ContractRecord plain = Contract(1003, "FUTCUR", "USDINR", Expiry(2027, 2, 24));
        plain.regularLot = 0;
        Store(plain);

        // The price range of the spread is never set here, and the spread test expects it to show
        // as two zeros.
        SpdContractRecord spread{};
        spread.leg1Token = 1001;
        spread.leg2Token = 1003;
        SetFieldText(spread.leg1Instrument, "FUTCUR");
        SetFieldText(spread.leg1Symbol, "USDINR");
        SetFieldText(spread.leg2Symbol, "USDINR");
        spread.leg1Expiry = Expiry(2027, 1, 27);
        spread.leg2Expiry = Expiry(2027, 2, 24);
        // Lots of 2500 and 1000 are chosen so that neither divides the other: the expected 5000
        // differs from both legs and from their product.
        spread.leg1RegularLot = 2500;
        spread.leg2RegularLot = 1000;
        spread.leg1TickSize = 25000;
        Store(ComRec::SPD_CONTRACT, spread);
        // The second spread reuses the first record, so only the second token and its lot differ.
        // The pair 1001 and 1002 has a lot of 0 on one side.
        spread.leg2Token = 1002;
        spread.leg2RegularLot = 0;
        Store(ComRec::SPD_CONTRACT, spread);
        // Four decimals for this token match the four places expected in prices such as 82.0000
        // and 0.0025.
        handlerContracts.AddContractDecimals(1001, "USDINR", 4);
        // The parent has the same size as the windows opened in it, so a grab of the parent covers
        // the whole descriptor.
        m_parent.resize(800, CSecurityDescriptorWnd::kHeight);
    }

    // Mode 0 gives the labels of a security and mode 1 those of a contract; kSpreadLayout as the
    // kind selects the spread combination. The parent owns the window returned, so callers must
    // not delete it.
    CSecurityDescriptorWnd* Open(int mode, int layoutKind) {
        auto* window = new win::Final<CSecurityDescriptorWnd>(mode, layoutKind, nullptr);
        window->setParent(&m_parent);
        window->setGeometry(0, 0, 800, CSecurityDescriptorWnd::kHeight);
        window->CreateHandle();
        // A child counts as visible only while its parent is shown, which the Escape test depends
        // on.
        m_parent.show();
        return window;
    }
    // Compares only the cells listed, so a cell left out is not checked. EXPECT_EQ carries on
    // after a mismatch, and one run reports every wrong cell with its band and column.
    static void Check(const CSecurityDescriptorWnd& window, std::initializer_list<Expected> cells) {
        for (const Expected& e : cells)
            EXPECT_EQ(window.CellText(e.band, e.column), QString::fromLatin1(e.text))
                << "band " << e.band << " column " << e.column;
    }

    // Declared last, so it is destroyed first: its child windows are gone before handlerContracts
    // gives its contracts back.
    QWidget m_parent;
};

} // namespace

TEST_F(SecurityDescriptorWndTest, SecurityLayout) {
    CSecurityDescriptorWnd* window = Open(0, 1);
    EXPECT_EQ(window->ShowDescriptor(1000), 0);
    Check(*window, {
                       {0, 0, "GOI 7.26% 2033 LOAN STOCK"},
                       {0, 1, "Rate"},
                       {0, 2, "7.26"},
                       {0, 3, "Face Value"},
                       {0, 4, "100.00"},
                       {1, 0, "Initial Margin"},
                       {1, 1, "2.50"},
                       {1, 2, "RLOT"},
                       {1, 3, "2000"},
                       {1, 4, "Tick"},
                       {1, 5, "0.25"},
                       {1, 6, "DPR"},
                       {1, 7, "95.00-105.00"},
                       {1, 8, "Mat Date"},
                       {1, 9, "15JAN2033"},
                       {1, 10, "Ex Date"},
                       {1, 11, "01JUL2027"},
                       {2, 0, "IP Date"},
                       {2, 1, "02JUL2027"},
                       {2, 2, "BC Start"},
                       {2, 3, "29JUN2027"},
                       {2, 4, "BC End"},
                       {2, 5, "30JUN2027"},
                       {2, 6, "ND Start "},
                       {2, 7, "24JUN2027"},
                       {2, 8, "ND End"},
                       {2, 9, "01JUL2027"},
                       // Book closure shows in place of the record date: its label alone.
                       {2, 10, "Rec Date"},
                       {2, 11, ""},
                       {3, 0, "Remarks"},
                       {3, 1, "Interest payable half yea"},
                   });
    // Labels red on cream, values blue: only values carry the change mark.
    EXPECT_EQ(window->Band(0)->HasItemHighlight(0, 1), 0);
    // Column 1 holds the label "Rate" and column 2 its value, so the pair covers both cases.
    EXPECT_EQ(window->Band(0)->HasItemHighlight(0, 2), 1);
    // The width is 260 design units scaled by the horizontal factor and truncated to a whole
    // pixel, so the check holds at other scales too.
    EXPECT_EQ(window->Band(0)->GetColumnWidth(0), static_cast<int>(260 * gApp.m_fXFactor));
    SaveGrab(m_parent.grab().toImage(), "descriptor-security.png");
}

TEST_F(SecurityDescriptorWndTest, ContractLayoutWithTheOldContract) {
    CSecurityDescriptorWnd* window = Open(1, 1);
    window->ShowDescriptor(1001);
    Check(*window, {
                       {0, 0, "US DOLLAR INDIAN RUPEE"},
                       {0, 1, "Corporate Adjusted"},
                       {0, 2, "YES"},
                       {1, 1, "1.75"},
                       {1, 3, "1000"},
                       {1, 5, "0.0025"},
                       {1, 7, "82.0000 - 84.0000"},
                       {1, 8, "Last Trd Date"},
                       {1, 9, "26JAN2027"},
                       {2, 0, "VL Date"},
                       {2, 1, "29JAN2027"},
                       // A record date without a book closure shows nothing.
                       {2, 2, ""},
                       {2, 8, "Final Ex"},
                       {2, 9, "27JAN2027"},
                       {3, 2, "Old Contract Descriptor"},
                       {3, 3, "FUTCUR  USDINR  XX  27JAN2027  -1  XX"},
                   });
    // Grabbed before the next Open, which places another window at the same position in the same
    // parent.
    SaveGrab(m_parent.grab().toImage(), "descriptor-contract.png");

    // Without an adjustment: "NO", no old contract, no lot for a lot of 0.
    CSecurityDescriptorWnd* plain = Open(1, 1);
    plain->ShowDescriptor(1003);
    Check(*plain, {{0, 2, "NO"}, {3, 3, ""}, {1, 3, ""}, {1, 7, ""}});
    // A token without a record leaves the labels alone.
    CSecurityDescriptorWnd* missing = Open(1, 1);
    // SetUp stores no record for 4242. The label in column 1 is still expected, while the name and
    // the value beside it stay empty.
    missing->ShowDescriptor(4242);
    Check(*missing, {{0, 0, ""}, {0, 1, "Corporate Adjusted"}, {0, 2, ""}});
}

TEST_F(SecurityDescriptorWndTest, SpreadLayout) {
    CSecurityDescriptorWnd* window = Open(1, CSecurityDescriptorWnd::kSpreadLayout);
    // The spread is looked up by both leg tokens, since 1001 is the first leg of both stored
    // records.
    window->FillDescriptorGrids(1001, 1003);
    Check(*window, {
                       {0, 0, "Instrument"},
                       {0, 1, "FUTCUR"},
                       {0, 2, "Symbol1"},
                       {0, 3, "USDINR"},
                       {0, 5, "USDINR"},
                       {0, 6, "Expiry Date 1"},
                       {0, 7, "27JAN2027"},
                       {1, 0, "Expiry Date 2"},
                       {1, 1, "24FEB2027"},
                       // The lot of the spread: the least common multiple of the legs' lots.
                       {1, 3, "5000"},
                       {1, 5, "0.0025"},
                       // A range of zeros still shows.
                       {1, 7, "0.0000      0.0000"},
                   });
    SaveGrab(m_parent.grab().toImage(), "descriptor-spread.png");
    // Every label shows whole in the grid's font.
    for (int band = 0; band < 2; ++band)
        for (int column = 0; column < 8; column += 2) {
            CGGrid* grid = window->Band(band);
            // Labels sit in the even columns and values in the odd ones, hence the step of 2. The
            // text must be narrower than the column less 2 pixels, or the label could be cut off.
            EXPECT_LT(grid->GetTextWidth(window->CellText(band, column)),
                      grid->GetColumnWidth(column) - 2)
                << window->CellText(band, column).toStdString();
        }

    // A leg without a lot leaves the lot empty.
    CSecurityDescriptorWnd* noLot = Open(1, CSecurityDescriptorWnd::kSpreadLayout);
    noLot->FillDescriptorGrids(1001, 1002);
    // The instrument is checked too, because it proves the record was found: the empty lot then
    // comes from the 0 in the second leg and not from a failed lookup.
    Check(*noLot, {{1, 3, ""}, {0, 1, "FUTCUR"}});
    // First leg a capital-market token: the security layout's labels take the spread values.
    CSecurityDescriptorWnd* security = Open(0, CSecurityDescriptorWnd::kSpreadLayout);
    security->FillDescriptorGrids(1001, 1003);
    Check(*security, {{0, 0, ""}, {0, 1, "FUTCUR"}, {1, 0, "Initial Margin"}, {1, 3, "5000"}});
}

TEST_F(SecurityDescriptorWndTest, EscapeInABandHidesTheWindow) {
    CSecurityDescriptorWnd* window = Open(1, 1);
    window->ShowDescriptor(1001);
    // An assertion that stops the test, since a window that never showed would satisfy the final
    // check without any key being handled.
    ASSERT_TRUE(window->isVisible());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to a grid inside the window, as it would with the focus in a band, and must
    // take effect on the window around it. sendEvent delivers at once, so the result can be
    // checked on the next line.
    QApplication::sendEvent(window->Band(2), &press);
    EXPECT_FALSE(window->isVisible());
}
