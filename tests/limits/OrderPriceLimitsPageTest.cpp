// The order price limits page against the local database: the instruments it offers, the
// refusals, and a Set whose typed limits reach the store digit for digit.

#include "limits/OrdPrcLimits.h"
#include "localdb/LocalDB.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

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
