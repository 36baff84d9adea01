// The Short Descriptor dialog on a fixture database: listing by name and all names, giving a
// name to the selected contract, a refused write leaving the row alone, and a typed blank.

#include "quotes/ShortDescriptorDlg.h"

#include "quotes/QuoteDialogs.h"
#include "shell/CommandDialogs.h"

#include "localdb/LocalDB.h"
#include "localdb/ShortDescRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "printing/PrintView.h"
#include "services/InstrumentIdMap.h"
#include "shell/AppData.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// These tests drive a shown dialog through its child controls and its handler methods, then read
// back the list rows and the status text. SetUp logs the market on, stores three contracts and
// names two of them before it creates the dialog, because the combo box is already expected to
// hold those names on opening. Search and SelectRow then bring the dialog to the state that
// OnSave, OnSort or OnPrint works on. The last test needs no fixture: it checks that the command's
// maker yields this dialog.
class ShortDescriptorDlgTest : public ReferenceDbFixture {
protected:
    static constexpr int kMarket = 1;

    void SetUp() override {
        ReferenceDbFixture::SetUp();
        for (const auto& [id, name] :
             std::vector<std::pair<int16_t, const char*>>{{201, "FUTCUR"}, {1001, "OPTCUR"}}) {
            Store(Instrument(id, name));
            gInstrumentIdMap().Set(name, id);
        }
        const int32_t jan = Expiry(2027, 1, 27);
        Store(Contract(1001, "FUTCUR", "USDINR", jan));
        // The strike is an integer with seven implied decimals: 830000000 stands for 83.0000, the
        // text the field search types later.
        Store(Contract(1002, "OPTCUR", "USDINR", jan, 830000000, "CE"));
        Store(Contract(1003, "FUTCUR", "EURINR", jan));
        gApp.m_Sessions[kMarket].m_bLoggedOn = 1;
        gApp.m_nCurrentMarket = kMarket;
        // Contract 1002 stays without a name, so a search by name leaves it out while a search by
        // fields lists it with an empty first column.
        Give(1001, "UJ");
        Give(1003, "EJ");
        m_dialog = new win::Final<CShortDescriptorDlg>();
        m_dialog->CreateHandle();
        m_dialog->show();
    }
    void TearDown() override {
        // The dialog goes before the session and the database it works on. The QPointer is null if
        // a test has already deleted the dialog, and deleting null does nothing.
        delete m_dialog.data();
        gApp.m_Sessions[kMarket].Reset();
        ReferenceDbFixture::TearDown();
    }

    static void Give(int32_t token, const char* name) {
        ShortDescText text{};
        SetFieldText(text.text, name);
        // A fatal assertion returns from this helper alone, not from the calling test, and it
        // compiles only because the helper returns void.
        ASSERT_EQ(gLocalDB->AddOrRewriteSecDes(1, token, text, kMarket), 0);
    }
    // Gives null when the id belongs to a control of another class, so T must match the control's
    // real type.
    template <class T> T* Item(int id) {
        return qobject_cast<T*>(win::GetDlgItem(m_dialog.data(), id));
    }
    QTreeWidget* List() { return Item<QTreeWidget>(CShortDescriptorDlg::IdList); }
    QComboBox* Names() { return Item<QComboBox>(CShortDescriptorDlg::IdDescriptor); }
    QStringList Column(int column) {
        QStringList texts;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            texts << List()->topLevelItem(i)->text(column);
        return texts;
    }
    void Search(const QString& text) {
        Names()->setEditText(text);
        m_dialog->OnSearch();
    }
    void SelectRow(int row) { List()->setCurrentItem(List()->topLevelItem(row)); }

    QPointer<CShortDescriptorDlg> m_dialog;
};

TEST_F(ShortDescriptorDlgTest, ListsNamesAndGivesOne) {
    EXPECT_EQ(CShortDescriptorDlg::Open(), m_dialog.data());
    // The names of the market stand after "ALL"; opening leaves the empty item out.
    QStringList names;
    for (int i = 0; i < Names()->count(); ++i)
        names << Names()->itemText(i);
    EXPECT_EQ(names, (QStringList{"ALL", "UJ", "EJ"}));

    Search("ALL");
    EXPECT_EQ(Column(0), (QStringList{"UJ", "EJ"}));
    EXPECT_EQ(Column(3), (QStringList{"USDINR", "EURINR"}));
    EXPECT_EQ(Column(5), (QStringList{"27JAN2027", "27JAN2027"}));

    // A part of a name is enough: "U" finds UJ and passes over EJ.
    Search("U");
    EXPECT_EQ(Column(0), QStringList{"UJ"});
    Search("X");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(m_dialog->StatusText(), "Short Descriptor Not Found ");

    // Selecting a row takes its name; a new name replaces it in the row and in the database.
    Search("ALL");
    SelectRow(0);
    EXPECT_EQ(Names()->currentText(), "UJ");
    EXPECT_TRUE(Item<QPushButton>(CShortDescriptorDlg::IdSave)->isEnabled());
    Names()->setEditText("USDJAN");
    m_dialog->OnSave();
    EXPECT_EQ(m_dialog->StatusText(), "Short Descriptor has been Modified ");
    EXPECT_EQ(Column(0), (QStringList{"USDJAN", "EJ"}));
    SaveGrab(m_dialog->grab().toImage(), "short-descriptor.png");

    // EJ belongs to contract 1003 while the row of 1001 is still selected, so the save is refused
    // and both rows keep their names.
    Names()->setEditText("EJ");
    m_dialog->OnSave();
    EXPECT_EQ(m_dialog->StatusText(), "Short Descriptor already in use ");
    EXPECT_EQ(Column(0), (QStringList{"USDJAN", "EJ"}));
}

TEST_F(ShortDescriptorDlgTest, ListsContractsByTheirFields) {
    // An empty name turns the search to the contract fields. The rows come as 1003, 1001 and 1002,
    // the last one unnamed.
    Search("");
    // Instrument "ALL": every contract above token 1000, with its name or none.
    EXPECT_EQ(Column(0), (QStringList{"EJ", "UJ", ""}));
    auto* instrument = Item<QComboBox>(ContractCtl::Instrument);
    instrument->setCurrentIndex(instrument->findText("OPTCUR"));
    Item<QLineEdit>(ContractCtl::Symbol)->setText("USDINR");
    Item<QLineEdit>(ContractCtl::Strike)->setText("83.0000");
    auto* option = Item<QComboBox>(ContractCtl::OptionType);
    option->setCurrentIndex(option->findText("CE"));
    Search("");
    EXPECT_EQ(Column(7), QStringList{"CE"}); // the strike's text taken exactly
    // The other fields keep their values, so the strike alone decides: 83.5 would be 835000000,
    // which no contract holds.
    Item<QLineEdit>(ContractCtl::Strike)->setText("83.5");
    Search("");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(m_dialog->StatusText(), "No records found.");
}

TEST_F(ShortDescriptorDlgTest, RefusedWriteLeavesTheRow) {
    Search("ALL");
    SelectRow(0);
    Names()->setEditText("NEW");
    {
        // The inner braces limit the lifetime of this object to the save; the checks below run
        // after it is destroyed.
        LockHeldElsewhere refused(IdvRec::SHORT_DESC, LockHeldElsewhere::Writing, kMarket);
        m_dialog->OnSave();
    }
    EXPECT_EQ(m_dialog->StatusText(), "");
    EXPECT_EQ(Column(0), (QStringList{"UJ", "EJ"}));
}

TEST_F(ShortDescriptorDlgTest, TypedBlankIsRemovedWithABeep) {
    QLineEdit* edit = Names()->lineEdit();
    edit->setFocus();
    edit->clear();
    for (const char c : QByteArray("ab c")) {
        // The braces matter: with parentheses around c this line would declare a function instead
        // of a string.
        const QString text(QLatin1Char{c});
        // The key code follows from the letter's distance to 'a': 'b' gives Key_A + 1, which is
        // Key_B. The blank lies outside that range and needs its own code.
        QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_A + (c - 'a'),
                        Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }
    // The letters arrive in lower case and are expected in capitals, and the letter typed after
    // the blank is still taken.
    EXPECT_EQ(edit->text(), "ABC");
    EXPECT_EQ(m_boxes->BeepCount(), 1);
}

TEST_F(ShortDescriptorDlgTest, SortsByColumnAndPrintsTheRows) {
    // The option needs a name to be listed under "ALL"; its strike of 83 then sorts behind both
    // futures.
    Give(1002, "AC");
    Search("ALL");
    m_dialog->OnSort(6); // a future's strike of -1 counts as 0
    EXPECT_EQ(Column(0), (QStringList{"UJ", "EJ", "AC"}));
    m_dialog->OnSort(0);
    EXPECT_EQ(Column(0), (QStringList{"AC", "EJ", "UJ"}));
    // Two rows share USDINR. They stay in the order the sort by name left them, AC before UJ.
    m_dialog->OnSort(3);
    EXPECT_EQ(Column(0), (QStringList{"EJ", "AC", "UJ"}));

    QMainWindow frame;
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    PdfPrinting printing(QDir::temp().filePath(QStringLiteral("short-descriptor.pdf")));
    // Locals are destroyed in reverse order, so the view goes before the frame, which owns the
    // area as its central widget.
    std::unique_ptr<CPrintView> view(CPrintView::Create(&frame, area));
    m_dialog->OnPrint();
    // The preview takes the title, footer and column header; the rows stay, one a line.
    ASSERT_NE(view->Preview(), nullptr);
    ASSERT_EQ(view->Lines().size(), 3);
    // The lines follow the order of the last sort, so EJ comes first, with its fields padded by
    // blanks to their column widths.
    EXPECT_EQ(view->Lines()[0], "EJ                   N     FUTCUR      EURINR                  "
                                "27JAN2027                      ");
    view->ClosePreview();

    Search("X");
    // The three lines of the first print are still in the view and would hide whether the second
    // print adds any.
    view->Lines().clear();
    m_dialog->OnPrint();
    EXPECT_EQ(m_dialog->StatusText(), "No Data avilable for Printing");
    EXPECT_TRUE(view->Lines().isEmpty());
}

TEST_F(ShortDescriptorDlgTest, DeletedWhileANameIsTyped) {
    // Deleting the shown dialog takes the focus from the typed name: the combo box reports the
    // name as chosen to a dialog that is no longer whole, unless the dialog stopped listening.
    QApplication::setActiveWindow(m_dialog);
    Names()->lineEdit()->setFocus();
    Names()->setEditText("ALL");
    // Without the focus in the edit field the deletion would cause no focus change, and the test
    // would pass without trying anything.
    ASSERT_TRUE(Names()->lineEdit()->hasFocus());
    delete m_dialog.data();
    EXPECT_EQ(CShortDescriptorDlg::Open(), nullptr);
}

TEST(QuoteDialogsTest, ShortDescriptorCommandMakesTheDialog) {
    using CommandDialogs::Dialog;
    InstallQuoteDialogs();
    std::unique_ptr<QDialog> made(CommandDialogs::Make(Dialog::ShortDescriptor, nullptr, {}, -1));
    // The registry outlives this test, so the maker is taken out again once the dialog is made.
    CommandDialogs::SetMaker(Dialog::ShortDescriptor, {});
    EXPECT_NE(dynamic_cast<CShortDescriptorDlg*>(made.get()), nullptr);
    // With no parent, the unique_ptr is the sole owner of the dialog.
    EXPECT_EQ(made->parent(), nullptr);
}

} // namespace
