// The order price limits page against the local database: the instruments it offers, the
// refusals, and a Set whose typed limits reach the store digit for digit.

#include "controls/GEdit.h"
#include "limits/ContractPriceLimitsDlg.h"
#include "limits/OrdPrcLimits.h"
#include "localdb/LocalDB.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

class OrderPriceLimitsPageTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        Store(Instrument(5, "INDEX"));
        // USDINR's exchange range 1.0 to 90.0, base price 2.0.
        ContractRecord c = Contract(101, "FUTCUR", "USDINR", Expiry(2031, 1, 29));
        c.priceRangeLow = 10000000;
        c.priceRangeHigh = 900000000;
        c.faceValue = 20000000;
        Store(c);
        page = std::make_unique<COrdPrcLimits>();
        page->OnInitDialog();
    }
    void TearDown() override {
        page.reset();
        ReferenceDbFixture::TearDown();
    }
    static UserPriceLimit Fetched(const char* instrument, char side) {
        PriceLimitSideKey key{};
        SetFieldText(key.instrumentName, instrument);
        key.side = side;
        UserPriceLimit s{};
        EXPECT_EQ(Db().FetchEntryLimit(&s, key), 0) << instrument << side;
        return s;
    }
    void Enter(const char* kind, const char* minimum, const char* maximum) {
        page->Kind()->setCurrentText(QLatin1String(kind));
        page->Minimum()->setText(QLatin1String(minimum));
        page->Maximum()->setText(QLatin1String(maximum));
    }

    std::unique_ptr<COrdPrcLimits> page;
};

} // namespace

TEST_F(OrderPriceLimitsPageTest, OffersTheDerivativesInstrumentsAndRefusesBadLimits) {
    QStringList offered;
    for (int i = 0; i < page->Instrument()->count(); ++i)
        offered << page->Instrument()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"FUTCUR", "OPTCUR"}));
    EXPECT_EQ(page->Side()->currentText(), "BOTH");
    EXPECT_EQ(page->Kind()->currentText(), "PER");

    Enter("ABS", "75.0000000", "74.0000000");
    page->OnSet();
    EXPECT_EQ(page->StatusText(), COrdPrcLimits::kMinAboveMax);
    Enter("PER", "10", "100.5");
    page->OnSet();
    EXPECT_EQ(page->StatusText(), COrdPrcLimits::kPercentTooHigh);
    EXPECT_EQ(Fetched("FUTCUR", PriceLimitSide::kBoth).minimum, 0); // nothing stored
    // Outside every contract's range.
    Enter("ABS", "0.5", "95");
    page->OnSet();
    EXPECT_EQ(page->StatusText(), COrdPrcLimits::kOutsideExchange);
}

TEST_F(OrderPriceLimitsPageTest, ASetStoresTheTypedDigitsAndIsShownAgain) {
    page->Side()->setCurrentText(QStringLiteral("BUY"));
    Enter("ABS", "2.0014", "2.5");
    page->CheckLimit()->setChecked(true);
    page->OnSet();
    EXPECT_EQ(page->StatusText(), COrdPrcLimits::kLimitSet);
    const UserPriceLimit stored = Fetched("FUTCUR", PriceLimitSide::kBuy);
    EXPECT_EQ(stored.minimum, 20014000); // not 20013999
    EXPECT_EQ(stored.maximum, 25000000);
    EXPECT_EQ(stored.mode, PriceLimitMode::kAbsolute);
    EXPECT_EQ(stored.checkFlag, 1);

    // Opened again, the page shows the setting made last.
    COrdPrcLimits again;
    again.OnInitDialog();
    EXPECT_EQ(again.Side()->currentText(), "BUY");
    EXPECT_EQ(again.Kind()->currentText(), "ABS");
    EXPECT_EQ(again.Minimum()->text(), "2.0014000");
    EXPECT_TRUE(again.CheckLimit()->isChecked());
    // The sell side, never set, holds zero percentages.
    again.Side()->setCurrentText(QStringLiteral("SELL"));
    EXPECT_EQ(again.Minimum()->text(), "0.00");
}

TEST_F(OrderPriceLimitsPageTest, TheContractListShowsAndPrintsTheDerivedBounds) {
    Enter("ABS", "2.0014", "2.5");
    page->OnSet();
    ASSERT_EQ(page->StatusText(), COrdPrcLimits::kLimitSet);
    CContractPriceLimitsDlg list(QStringLiteral("FUTCUR"), nullptr);
    list.OnInitDialog();
    ASSERT_EQ(list.List()->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list.List()->topLevelItem(0);
    QStringList cells;
    for (int c = 0; c < row->columnCount(); ++c)
        cells << row->text(c);
    // A future: no strike, no option type; both sides bounded alike, the minimum on the tick.
    EXPECT_EQ(cells, (QStringList{"FUTCUR", "USDINR", "29JAN2031", "", "", "2.0000000",
                                  "2.0025000", "2.5000000", "2.0025000", "2.5000000"}));
    const QStringList lines = list.PrintLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "PRICE LIMITS");
    // A six-letter instrument runs into the symbol; the empty strike keeps its eleven places.
    EXPECT_EQ(lines[7].left(27 + 11 + 2), QStringLiteral("FUTCURUSDINR    29JAN2031  ") +
                                              QString(11, QLatin1Char(' ')) + QStringLiteral("  "));
    EXPECT_TRUE(lines[8].isEmpty());

    // A symbol that no contract has lists nothing.
    list.SymbolEdit().setText(QStringLiteral("EURINR"));
    list.OnSearch();
    EXPECT_EQ(list.List()->topLevelItemCount(), 0);
}
