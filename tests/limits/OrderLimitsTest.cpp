// The order limits sheet's pages that keep their limits on this machine: the market price
// protection percent and the spread price-difference limits, typed as a dealer types them, the
// files they write and what logon and order entry read back.

#include "limits/MppSave.h"
#include "limits/OrdPrcLimits.h"
#include "limits/SpdOrdLim.h"
#include "platform/fs/Drives.h"
#include "services/DataPaths.h"
#include "services/PriceDiffLimits.h"
#include "shell/LogonValues.h"
#include "tests/limits/LimitsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstring>
#include <memory>

namespace {

class OrderLimitsTest : public LimitsFixture {
protected:
    void SetUp() override {
        LimitsFixture::SetUp();
        SetFieldText(Drive(), "D");
        gApp.InstallPathInputs();
        for (int kind : {DataPaths::kUserDatabase, DataPaths::kUserDataFolder})
            ASSERT_TRUE(QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, kind))));
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QLatin1String(PriceDiffLimits::kSystemFolder))));
    }
    void TearDown() override {
        pages.clear();
        DataPaths::SetInputs({});
        SetFieldText(Drive(), "");
        LimitsFixture::TearDown();
    }
    static char (&Drive())[4] { return gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive; }
    template <class P> P& Open() {
        auto* page = new P();
        pages.emplace_back(page);
        page->OnInitDialog();
        return *page;
    }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    static QString Retyped(QLineEdit* edit, const QString& text) {
        edit->clear();
        Type(edit, text);
        return edit->text();
    }
    static QByteArray FileBytes(const QString& path) {
        QFile file(zfs::NativePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString UserFile() { return PriceDiffLimits::UserFile(101); }

    std::vector<std::unique_ptr<QWidget>> pages;
};

} // namespace

TEST_F(OrderLimitsTest, SpreadLimitsAreStoredCopiedAtCloseAndReadBack) {
    CSpdOrdLim& page = Open<CSpdOrdLim>();
    EXPECT_TRUE(page.BuyLimit()->text().isEmpty());
    page.BuyOn()->setChecked(true);
    Type(page.BuyLimit(), "0.0025000");
    Type(page.SellLimit(), "1.5");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kUpdated);
    PriceDiffLimitRecord r;
    ASSERT_TRUE(PriceDiffLimits::Read(UserFile(), &r));
    EXPECT_DOUBLE_EQ(r.buySpreadLimit, 0.0025);
    EXPECT_EQ(r.buySpreadOn, 1);
    EXPECT_DOUBLE_EQ(r.sellSpreadLimit, 1.5);
    EXPECT_EQ(r.sellSpreadOn, 0);
    EXPECT_EQ(FileBytes(UserFile()).size(), 48);

    // Closing the sheet copies the record to the system folder; the next logon copies it back.
    const QString copy = PriceDiffLimits::SystemCopy(101);
    EXPECT_TRUE(FileBytes(copy).isEmpty());
    page.OnCancel();
    EXPECT_EQ(FileBytes(copy), FileBytes(UserFile()));
    QFile::remove(zfs::NativePath(UserFile()));
    LogonValues::CopySpreadPriceDifferences();
    EXPECT_EQ(FileBytes(UserFile()), FileBytes(copy));

    CSpdOrdLim& again = Open<CSpdOrdLim>();
    EXPECT_EQ(again.BuyLimit()->text(), "0.0025000");
    EXPECT_TRUE(again.BuyOn()->isChecked());
    EXPECT_TRUE(again.SellLimit()->text().isEmpty());
    EXPECT_FALSE(again.SellOn()->isChecked());
}

TEST_F(OrderLimitsTest, SpreadLimitSetRefusesACheckedEmptyLimitAndTellsAFileNotWritten) {
    CSpdOrdLim& page = Open<CSpdOrdLim>();
    page.SellOn()->setChecked(true);
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kEnterSell);
    EXPECT_TRUE(FileBytes(UserFile()).isEmpty());
    // All boxes unchecked: the record is written and nothing is said.
    page.SellOn()->setChecked(false);
    Type(page.SellLimit(), "2");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kEnterSell);
    EXPECT_EQ(FileBytes(UserFile()).size(), 48);

    // A file that cannot be written is not "Limits Updated.".
    QFile::remove(zfs::NativePath(UserFile()));
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(UserFile())));
    page.SellOn()->setChecked(true);
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kNotWritten);
}

TEST_F(OrderLimitsTest, ARecordHoldingLineEndBytesGoesThroughUnchanged) {
    PriceDiffLimitRecord r;
    std::memset(static_cast<void*>(&r), 10, sizeof r);
    r.unused40[3] = 26;
    ASSERT_TRUE(PriceDiffLimits::Write(PriceDiffLimits::SystemCopy(101), r));
    LogonValues::CopySpreadPriceDifferences();
    const QByteArray bytes = FileBytes(UserFile());
    ASSERT_EQ(bytes.size(), 48);
    EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
}

TEST_F(OrderLimitsTest, PriceDifferenceTypingRules) {
    CSpdOrdLim& page = Open<CSpdOrdLim>();
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"-0.5", "-0.5"}, {"0.-5", "0.5"}, {"1-2", "12"},           {"1234", "123"},
        {"-123", "-12"},  {"1.2.3", "1.23"}, {"0.123456789", "0.1234567"}, {"1a2", "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Retyped(page.BuyLimit(), QLatin1String(c.typed)), QLatin1String(c.kept))
            << c.typed;
}

TEST_F(OrderLimitsTest, MarketPriceProtectionIsStoredAndReadBackAtLogon) {
    Session(kMarketCM, kUserDealer);
    gApp.m_nCurrentMarket = kMarketCD;
    CMppSave& page = Open<CMppSave>();
    EXPECT_EQ(page.Market(), kMarketCD);
    EXPECT_TRUE(page.Percent()->text().isEmpty()); // a CD percent of 0 opens empty

    // Two whole digits and two decimals.
    EXPECT_EQ(Retyped(page.Percent(), "100"), "10");
    EXPECT_EQ(Retyped(page.Percent(), "99.991"), "99.99");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kUpdated);
    const QString file = LogonValues::MarketPriceProtectionFile(kMarketCD);
    EXPECT_EQ(FileBytes(file), "99.990000");
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection, 99.99);

    // The same value again leaves the file alone.
    ASSERT_TRUE(QFile::remove(zfs::NativePath(file)));
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kNotChanged);
    EXPECT_FALSE(QFile::exists(zfs::NativePath(file)));
    page.Percent()->clear();
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kNotEntered);

    // A new logon reads the file.
    Type(page.Percent(), "7.5");
    page.OnSet();
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 0;
    LogonValues::ReadMarketPriceProtection();
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection, 7.5);

    // A CM percent of 0 opens as 0.00.
    page.OnChooseCM();
    EXPECT_EQ(page.Percent()->text(), "0.00");
}

TEST_F(OrderLimitsTest, AnMppFileThatCannotBeWrittenKeepsTheSessionsPercent) {
    gApp.m_nCurrentMarket = kMarketCD;
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 3;
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(LogonValues::MarketPriceProtectionFile(kMarketCD))));
    CMppSave& page = Open<CMppSave>();
    EXPECT_EQ(page.Percent()->text(), "3.00");
    page.Percent()->setText("4");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kNotWritten);
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection, 3);
}

TEST_F(OrderLimitsTest, PriceLimitTypingRules) {
    COrdPrcLimits& page = Open<COrdPrcLimits>();
    const struct {
        const char* kind;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"ABS", "1234", "123"},         {"ABS", "82.3312345678", "82.3312345"},
        {"ABS", "1a2", "12"},           {"ABS", "1.2.3", "1.23"},
        {"PER", "12345678", "1234567"}, {"PER", "2.555", "2.55"},
        {"PER", "-5", "5"},
    };
    for (const auto& c : cases) {
        page.Kind()->setCurrentText(QLatin1String(c.kind));
        EXPECT_EQ(Retyped(page.Minimum(), QLatin1String(c.typed)), QLatin1String(c.kept))
            << c.kind << " " << c.typed;
    }
    // A change of kind starts both limits from zero in the kind's form.
    page.Kind()->setCurrentText(QStringLiteral("ABS"));
    page.OnKindChanged();
    EXPECT_EQ(page.Maximum()->text(), "000.0000000");
}
