// "Set Transaction Cost": row totals held under 100 %, Set writing every instrument of the
// chosen type, the stored values shown again.

#include "positions/TransactionCostDlg.h"
#include "platform/win/DialogItems.h"
#include "tests/positions/PortfolioFixture.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace {

// Drives the real dialog through its child widgets and checks its fields, its status line and the
// cost records that reach the test database. The set-up lists two futures, two options and an
// index, then builds and initialises the dialog on them. Rows 0 to 3 are professional buy,
// professional sell, client buy and client sell; columns 0 to 2 are the parts in percent and
// column 3 their total. Tests type parts, have the totals worked out or press Set, and read back
// what was shown and stored.
class TransactionCostDlgTest : public PortfolioFixture {
protected:
    void SetUp() override {
        PortfolioFixture::SetUp();
        pdb->instruments = {
            {"FUTCUR", 201}, {"FUTIRT", 202}, {"OPTCUR", 1001}, {"OPTIRT", 1002}, {"INDEX", 3}};
        dlg = new CTransactionCostDlg;
        dlg->OnInitDialog();
    }
    void TearDown() override {
        // The dialog goes first, while the database it was built on still stands.
        delete dlg;
        PortfolioFixture::TearDown();
    }
    // Widgets are found by the name made from their control id. A wrong row or column is not
    // caught here: the array is indexed unchecked.
    QLineEdit* Field(int row, int column) {
        return dlg->findChild<QLineEdit*>(
            win::DialogItemName(CTransactionCostDlg::kIdField[size_t(row)][size_t(column)]));
    }
    QString Status() {
        return dlg->findChild<QLabel*>(win::DialogItemName(CTransactionCostDlg::kIdStatus))->text();
    }
    void ChooseType(int index) {
        auto* combo =
            dlg->findChild<QComboBox*>(win::DialogItemName(CTransactionCostDlg::kIdInstrumentType));
        combo->setCurrentIndex(index);
        // The handler is called directly, so the fields are reloaded whether or not the combo
        // box's own signal leads to it.
        dlg->OnInstrumentTypeChange();
    }
    void TypeRow(int row, const char* stt, const char* stamp, const char* charges) {
        Field(row, 0)->setText(QString::fromLatin1(stt));
        Field(row, 1)->setText(QString::fromLatin1(stamp));
        Field(row, 2)->setText(QString::fromLatin1(charges));
    }
    void Set() {
        dlg->findChild<QPushButton*>(win::DialogItemName(CTransactionCostDlg::kIdSet))->click();
    }

    CTransactionCostDlg* dlg = nullptr;
};

TEST_F(TransactionCostDlgTest, ARowOfAHundredPercentIsRefused) {
    EXPECT_EQ(Field(0, 0)->text(), QStringLiteral("0.0000"));
    // Parts adding up to exactly 100, some of which a sum of doubles puts just below it.
    for (const auto& parts :
         {std::array{"33.3334", "33.3333", "33.3333"}, std::array{"74.21", "2.38", "23.41"}}) {
        TypeRow(1, parts[0], parts[1], parts[2]);
        dlg->UpdateRowTotal(1);
        EXPECT_EQ(Status(), QStringLiteral("Total Transaction Cost cannot be greater than 100%"))
            << parts[0];
        // A refused row shows an empty total, not the last good one.
        EXPECT_EQ(Field(1, 3)->text(), QString());
    }
    // Row 1 still holds 74.21, 2.38 and 23.41. The limit is checked before the first write, so not
    // even the valid rows are stored.
    Set();
    EXPECT_EQ(Status(),
              QStringLiteral("Total Transaction Cost cannot be greater than 100% - Not Saved"));
    EXPECT_EQ(pdb->costWrites, 0);

    TypeRow(1, "33.3333", "33.3333", "33.3333");
    dlg->UpdateRowTotal(1);
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(Field(1, 3)->text(), QStringLiteral("99.9999"));
    TypeRow(2, "0.1", "", "x"); // an empty or unreadable part counts 0
    Set();
    EXPECT_EQ(Status(), QStringLiteral("Transaction cost set successfully."));
    EXPECT_EQ(Field(2, 3)->text(), QStringLiteral("0.1000"));
    // Set writes one record for each instrument of the chosen type, with the same figures; the
    // options and the index get none.
    ASSERT_EQ(pdb->costs.size(), 2u); // FUTCUR and FUTIRT
    const TransactionCostRecord& r = pdb->costs.at("FUTIRT");
    EXPECT_EQ(FieldText(r.instrumentName), "FUTIRT");
    EXPECT_DOUBLE_EQ(r.proSell.stt, 33.3333);
    EXPECT_DOUBLE_EQ(r.proSell.total, 99.9999);
    EXPECT_DOUBLE_EQ(r.clientBuy.total, 0.1);
}

TEST_F(TransactionCostDlgTest, OptionsAreSetApartAndSetAgainRewrites) {
    pdb->costs["FUTCUR"] = Cost("FUTCUR", 1, 2, 3, 4);
    ChooseType(CTransactionCostDlg::kOptions);
    EXPECT_EQ(dlg->findChild<QLabel*>(win::DialogItemName(CTransactionCostDlg::kIdNote))->text(),
              QStringLiteral("Transaction charges shall be computed on option premium."));
    TypeRow(0, "0.05", "0.002", "0.0035");
    Set();
    TypeRow(0, "0.06", "0", "0");
    Set();
    // Two Sets for two option instruments make four writes but two records, as the second Set
    // overwrites the first. FUTCUR was put in place directly and is not counted.
    EXPECT_EQ(pdb->costWrites, 4);
    ASSERT_EQ(pdb->costs.size(), 3u);
    EXPECT_DOUBLE_EQ(pdb->costs.at("OPTCUR").proBuy.total, 0.06);
    EXPECT_DOUBLE_EQ(pdb->costs.at("OPTIRT").proBuy.total, 0.06);
    EXPECT_DOUBLE_EQ(pdb->costs.at("FUTCUR").proBuy.total, 1);

    // Back to futures: what was typed goes, what is stored shows.
    TypeRow(3, "9", "9", "9");
    // The 9s were typed but not Set, so changing the type drops them.
    ChooseType(CTransactionCostDlg::kFutures);
    EXPECT_EQ(Field(0, 3)->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(Field(3, 0)->text(), QStringLiteral("0.0000"));
    // The total shown is the stored one, not a sum of the parts: Cost fills in the totals and
    // leaves the parts at 0, so a 4 stands beside zeros.
    EXPECT_EQ(Field(3, 3)->text(), QStringLiteral("4.0000"));
}

// Stored values show with all four decimals, so that a Set does not cut them.
TEST_F(TransactionCostDlgTest, StoredValuesShowWhole) {
    TransactionCostRecord r = Cost("FUTCUR", 12.3456, 0, 0, 0);
    r.proBuy.stt = 12.3456;
    pdb->costs["FUTCUR"] = r;
    // SetUp initialised the dialog before this record existed; a second call reads it in.
    dlg->OnInitDialog();
    EXPECT_EQ(Field(0, 0)->text(), QStringLiteral("12.3456"));
    Set();
    // Set stores what the fields show, so a field with two decimals would have changed the record
    // to about 12.35.
    EXPECT_DOUBLE_EQ(pdb->costs.at("FUTCUR").proBuy.stt, 12.3456);
}

TEST_F(TransactionCostDlgTest, AFailedWriteStopsTheSet) {
    // Set has two futures instruments to write and the database accepts one write, so a failed Set
    // can leave part of the type written.
    pdb->costWritesLeft = 1;
    Set();
    EXPECT_EQ(Status(), QStringLiteral("Unable to set transaction cost."));
    EXPECT_EQ(pdb->costWrites, 1);
}

// The dialog as it shows (saved under $ZOVA_GRAB_DIR when it is set).
TEST_F(TransactionCostDlgTest, AGrabOfTheDialog) {
    TypeRow(0, "0.05", "0.002", "0.0035");
    dlg->UpdateRowTotal(0);
    // 60 + 30 + 10 is exactly 100, so the picture shows a refused row beside the accepted one,
    // whose total is 0.0555.
    TypeRow(3, "60", "30", "10");
    dlg->UpdateRowTotal(3);
    dlg->show();
    // Lets the pending layout and paint events run before the dialog is grabbed.
    QApplication::processEvents();
    const QImage image = dlg->grab().toImage();
    ASSERT_FALSE(image.isNull());
    SaveGrab(image, "transaction-cost-dialog.png");
}

} // namespace
