// The offline order edit pages standing alone: their field rules, what Accept hands on, the
// presets from a market watch or the option chain, and the spread page's lot stepping and checks.

#include "offline/OfflnEdit.h"
#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "offline/EditPageHost.h"
#include "offline/OfflnOrd.h"
#include "offline/OfflnOrdList.h"
#include "offline/SPDOfflnEdit.h"
#include "orders/OrderSession.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "protocol/BlockPool.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "tests/offline/SpreadRequestDB.h"
#include "tests/orders/RequestFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace offline;

namespace {

// Both overridden reads replace the caller's list with a member vector and return 0, so a test
// decides which instruments and clients the pages can offer by filling those vectors.
class EditDB : public SpreadRequestDB {
public:
    int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) override {
        list = instruments;
        return 0;
    }
    int16_t ReadAllClientInfo(std::vector<ClientRecord>& list) override {
        list = clients;
        return 0;
    }
};

// The sheet as the pages see it.
class Host : public COfflnEditHost {
public:
    // Both store methods append to the same items vector, so items[i] belongs to orders[i] or
    // spreads[i] just as long as a test stores a single kind of order. The item is kept because it
    // tells a new order (-1) from a row to be replaced.
    void StoreOrderAndShowList(const OrderEntryRecord& entry, int item) override {
        orders.push_back(entry);
        items.push_back(item);
    }
    void StoreSpdOrderAndShowList(const SpreadDetailsRecord& entry, int item) override {
        spreads.push_back(entry);
        items.push_back(item);
    }
    // Counts explicit returns to the list, which is what Cancel asks for. The two store methods
    // above leave the count alone, so an accepted order cannot be mistaken for a cancelled one.
    void ShowListPage() override { ++listShown; }
    std::vector<OrderEntryRecord> orders;
    std::vector<SpreadDetailsRecord> spreads;
    std::vector<int> items;
    int listShown = 0;
};

// The cast yields null when the id is absent or names another widget class. Callers dereference
// the result at once, so T must be the control's real class or a base of it.
template <class T> T* OfflnEditControl(QWidget& page, int id) {
    return qobject_cast<T*>(win::GetDlgItem(&page, id));
}

// Setting an index from code does not make Qt emit activated, which it keeps for a choice by the
// user. The signal is therefore emitted by hand so that the page's handlers run. A text that is
// not in the list gives index -1, which clears the selection.
void Choose(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(combo->findText(text));
    emit combo->activated(combo->currentIndex());
}

class EditPageTest : public RequestFixture {
protected:
    // Builds the market data both pages are tested against: two currency futures, two participants
    // and one client. The base fixture goes first because the database it sets up is then replaced
    // by an EditDB, and the typed pointer is kept so that tests can add clients and spread
    // records.
    void SetUp() override {
        RequestFixture::SetUp();
        editDb = ReplaceDatabase<EditDB>();
        AddInstrument("FUTCUR", 201);
        // OPTCUR and EQUITY are there to be left out: the spread page's instrument list must end
        // up with one entry, and a preset for EQUITY must leave the normal page as it was.
        AddInstrument("OPTCUR", 1001);
        AddInstrument("EQUITY", 50);
        ContractRecord usd = Future("FUTCUR", "USDINR");
        // The lots 25 and 10 share no simple ratio, so the spread lot of the two symbols has to be
        // worked out: 50 is the smallest quantity that is whole lots of both.
        usd.regularLot = usd.contractValue = 25;
        ContractRecord eur = Future("FUTCUR", "EURINR");
        // The two contracts need different tokens because the price decimals further down are
        // entered per token, 1500 for USDINR and 1501 for EURINR.
        eur.token = 1501;
        eur.regularLot = eur.contractValue = 10;
        db->contracts = {usd, eur};
        // P0001 is accepted, P0002 is answered with "Participant is Inactive.", and an id missing
        // from this map, such as P0077, with "Participant is Invalid."
        db->participants["P0001"] = 'A';
        db->participants["P0002"] = 'S';
        editDb->clients.push_back(Client("C001", "P0001"));
        // Four decimals are what turn a typed 12 into "12.0000" and cut 80.123456 to "80.1234" in
        // the built entries.
        handlerContracts.AddContractDecimals(1500, "USDINR", 4);
        handlerContracts.AddContractDecimals(1501, "EURINR", 4);
        Session().m_nTradingParams[OrderSession::kGoodTillParam] = 1;
    }
    // gApp outlives a single test. A last client left valid here would supply its participant to a
    // later test's client order in place of the client's own.
    void TearDown() override {
        gApp.m_OrderEntryModes[kMarketCD] = {};
        gApp.m_LastClientDetails[kMarketCD] = {};
        RequestFixture::TearDown();
    }
    static ClientRecord Client(const char* account, const char* participant) {
        ClientRecord c{};
        SetFieldText(c.accountNumber, account);
        SetFieldText(c.participantId, participant);
        return c;
    }
    // A new market-1 order whose contract a market watch row handed over.
    static OrderPreset RowPreset(const char* symbol = "USDINR", const char* price = "80.2500") {
        OrderPreset p{};
        p.side = 1;
        // This code belongs to the preset alone: the order accepted from it carries operation 5.
        p.operation = 10;
        p.market = 1;
        SetFieldText(p.bookType, "RL");
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, symbol);
        SetFieldText(p.expiry, "28JAN2026");
        // 100 is four lots of 25, ten lots of 10 and two spread lots of 50, so the default
        // quantity fits whichever symbols a test combines.
        SetFieldText(p.quantity, "100");
        SetFieldText(p.price, price);
        // 1 selects PRO and 2 a client order; a preset with 0 also ends as PRO.
        p.proClient = 1;
        return p;
    }

    // Borrowed pointer to the database installed in SetUp; the fixtures here do not delete it.
    EditDB* editDb = nullptr;
    // The pages keep working with this object's address. As a fixture member it lives until after
    // TearDown, where the derived fixtures delete their page.
    Host host;
};

// --- the normal order page ---

class NormalPageTest : public EditPageTest {
protected:
    // Item -1 opens the page for a new order, and the preset is applied to that open entry, so
    // OpenEntry has to come before OnPreset. Tests start from an order that would be accepted and
    // spoil one field at a time.
    void SetUp() override {
        EditPageTest::SetUp();
        page = new COfflnEdit(&host);
        page->OpenEntry(OrderEntryRecord{}, -1, 1);
        page->OnPreset(RowPreset());
    }
    // The page goes first, while the database and the globals it was built on are still in place;
    // the base TearDown resets them afterwards.
    void TearDown() override {
        delete page;
        EditPageTest::TearDown();
    }
    QComboBox* Combo(int id) { return OfflnEditControl<QComboBox>(*page, id); }
    QLineEdit* Edit(int id) { return OfflnEditControl<QLineEdit>(*page, id); }
    QStringList Items(int id) {
        QStringList items;
        for (int i = 0; i < Combo(id)->count(); ++i)
            items << Combo(id)->itemText(i);
        return items;
    }
    COfflnEdit* page = nullptr;
};

// Walks the book from MT to RL to ST and checks which fields each one opens or closes. The order
// matters, since each step starts from what the previous book left behind.
TEST_F(NormalPageTest, BookAndTermsRules) {
    QComboBox* ordType = Combo(COfflnEdit::IdOrdType);
    EXPECT_EQ(Items(COfflnEdit::IdOrdType),
              QStringList({"DAY", "GTC", "GTD", "GTDAYS", "IOC"})); // sorted
    // IOC is selected before the book changes so that MT has to remove the very entry in use. The
    // page must then fall back to DAY instead of being left without an order type.
    Choose(ordType, "IOC");
    Choose(Combo(COfflnEdit::IdBook), "MT");
    EXPECT_EQ(ordType->findText("IOC"), -1);
    EXPECT_EQ(ordType->currentText(), "DAY");
    EXPECT_TRUE(Edit(COfflnEdit::IdTrigger)->isEnabled());
    EXPECT_FALSE(Edit(COfflnEdit::IdDisclosed)->isEnabled());
    EXPECT_EQ(Combo(COfflnEdit::IdTerms)->currentText(), "MF");

    Choose(Combo(COfflnEdit::IdBook), "RL");
    // The index is looked up again because IOC was taken out and put back, so an earlier position
    // would prove nothing.
    const int ioc = ordType->findText("IOC");
    ASSERT_GE(ioc, 0);
    // The stored code travels as item data and not as the position: IOC sorts to the end of the
    // list, yet its data is 2. Code that reads currentIndex as the order type would get it wrong.
    EXPECT_EQ(ordType->itemData(ioc).toInt(), 2);
    EXPECT_EQ(ioc, ordType->count() - 1);
    EXPECT_FALSE(Combo(COfflnEdit::IdTerms)->isEnabled());
    // With the regular book no term is selected at all. The same -1 appears as specialTerms in the
    // order that AcceptedEntries stores.
    EXPECT_EQ(Combo(COfflnEdit::IdTerms)->currentIndex(), -1);
    EXPECT_FALSE(Edit(COfflnEdit::IdTrigger)->isEnabled());

    // All or none: no minimum fill, no disclosed quantity.
    Choose(Combo(COfflnEdit::IdBook), "ST");
    // Typed first so that there is something to clear; an already empty field would pass the last
    // check whether or not AON empties it.
    Edit(COfflnEdit::IdDisclosed)->setText("50");
    EXPECT_TRUE(Edit(COfflnEdit::IdMinimumFill)->isEnabled());
    Choose(Combo(COfflnEdit::IdTerms), "AON");
    EXPECT_FALSE(Edit(COfflnEdit::IdMinimumFill)->isEnabled());
    EXPECT_FALSE(Edit(COfflnEdit::IdDisclosed)->isEnabled());
    EXPECT_TRUE(Edit(COfflnEdit::IdDisclosed)->text().isEmpty());
}

// Each case is the text just after a keystroke with the caret behind the new character, and a
// character that cannot stand there is removed. Type 4 follows a date such as 12JAN2026: in "121"
// the third place needs a letter, so "12" remains, and in "12JAN20X" the eighth needs a digit.
// Type 5 takes at most two digits, and type 1 keeps no text.
TEST_F(NormalPageTest, ValidityTyping) {
    struct Case {
        const char* text;
        int caret;
        int orderType;
        const char* after;
    } cases[] = {
        {"1", 1, 4, "1"},    {"1A", 2, 4, "1"},          {"12J", 3, 4, "12J"},
        {"121", 3, 4, "12"}, {"12JAN2", 6, 4, "12JAN2"}, {"12JAN20X", 8, 4, "12JAN20"},
        {"5", 1, 5, "5"},    {"5X", 2, 5, "5"},          {"123", 3, 5, "12"},
        {"12", 2, 1, ""},
    };
    for (const Case& c : cases) {
        // The check edits the string in place, so each case works on its own copy and the table
        // keeps the original for the failure message.
        QString text = QString::fromLatin1(c.text);
        int caret = c.caret;
        CheckValidityText(text, caret, c.orderType);
        EXPECT_EQ(text, QString::fromLatin1(c.after)) << c.text << " " << c.orderType;
    }
}

// The first part reads prices through BuildEntry, which stores nothing; the second accepts an
// order, reopens it and accepts it again as a market order.
TEST_F(NormalPageTest, AcceptedEntries) {
    struct Case {
        const char* symbol;
        const char* integer;
        const char* decimal;
        const char* price;
    } cases[] = {
        {"USDINR", "12", "", "12.0000"},
        {"USDINR", "", "", "0.0000"},
        {"USDINR", "80", "123456", "80.1234"},
        {"NOSUCH", "12", "5", ""}, // no contract: no price, and the request refuses it
    };
    for (const Case& c : cases) {
        OfflnEditControl<CGEdit>(*page, ContractCtl::Symbol)->setText(c.symbol);
        Edit(COfflnEdit::IdPriceInteger)->setText(c.integer);
        Edit(COfflnEdit::IdPriceDecimal)->setText(c.decimal);
        // Extra decimals are cut, not rounded: 80.123456 gives "80.1234", where rounding to four
        // places would give 80.1235. Two empty parts count as zero and give "0.0000".
        EXPECT_EQ(FieldText(page->BuildEntry().price), c.price) << c.integer << "." << c.decimal;
    }
    // The last case of the table left an unknown symbol behind, which the request would refuse, so
    // the contract has to be put back before accepting.
    OfflnEditControl<CGEdit>(*page, ContractCtl::Symbol)->setText("USDINR");
    Edit(COfflnEdit::IdPriceInteger)->setText("80");
    Edit(COfflnEdit::IdPriceDecimal)->setText("25");
    page->OnOK();
    // Asserted because the next lines index the vector. The size of 1 also shows that the
    // BuildEntry calls above handed nothing to the host.
    ASSERT_EQ(host.orders.size(), 1u) << page->MessageText().toStdString();
    EXPECT_EQ(page->MessageText(), "Order OK");
    // This refers to an element inside the vector. The next accepted order may move the elements,
    // so it is used up to the reopening below and not after the second OnOK.
    const OrderEntryRecord& e = host.orders[0];
    EXPECT_EQ(host.items[0], -1);
    EXPECT_EQ(e.operation, 5);
    EXPECT_EQ(FieldText(e.instrument), "FUTCUR");
    EXPECT_EQ(FieldText(e.series), "XX");
    EXPECT_EQ(FieldText(e.price), "80.2500");
    EXPECT_EQ(FieldText(e.quantity), "100");
    // A disclosed quantity left empty is stored as this word and not as an empty text. OpenEntry
    // has to recognise it, or the word would show up in the field on reopening.
    EXPECT_EQ(FieldText(e.disclosedQuantity), "DISCLOSED");
    // A PRO order carries the trading member's own id, the same M1234 that the spread page refuses
    // as a client account.
    EXPECT_EQ(FieldText(e.participant), "M1234");
    EXPECT_EQ(e.side, 1);
    EXPECT_EQ(e.bookType, 1);
    EXPECT_EQ(e.accountKind, 1);
    EXPECT_EQ(e.duration, 1);
    // The trigger and the terms are closed for the RL book, and a closed field is stored as -1 so
    // that it differs from a real choice.
    EXPECT_EQ(e.triggerKind, -1);
    EXPECT_EQ(e.specialTerms, -1);
    EXPECT_EQ(e.openClose, 'O');
    EXPECT_EQ(e.carriedFlag, 'U');

    // Reopened, an empty disclosed quantity stays empty; a market order shows Market.
    page->OpenEntry(e, 3, 1);
    EXPECT_TRUE(Edit(COfflnEdit::IdDisclosed)->text().isEmpty());
    EXPECT_EQ(Edit(COfflnEdit::IdPriceInteger)->text(), "80");
    // The stored price is split at its point, so the decimal part comes back in its four-digit
    // form although 25 was typed.
    EXPECT_EQ(Edit(COfflnEdit::IdPriceDecimal)->text(), "2500");
    OfflnEditControl<QRadioButton>(*page, COfflnEdit::IdMarket)->click();
    page->OnOK();
    ASSERT_EQ(host.orders.size(), 2u) << page->MessageText().toStdString();
    // The item given to OpenEntry comes back unchanged with the order; it is how the host knows to
    // replace row 3 instead of adding a row.
    EXPECT_EQ(host.items[1], 3);
    EXPECT_EQ(FieldText(host.orders[1].price), "MARKET");
    // Reopening the page's own output closes the circle: the text MARKET in the price field must
    // select the radio button again and lock the price, not be split into digits.
    page->OpenEntry(host.orders[1], 3, 1);
    EXPECT_TRUE(OfflnEditControl<QRadioButton>(*page, COfflnEdit::IdMarket)->isChecked());
    EXPECT_FALSE(Edit(COfflnEdit::IdPriceInteger)->isEnabled());
}

// Faults are added without repairing the earlier ones, which also fixes the order of the checks.
// The quantity stays empty from the second step on, yet the side and then the terms are reported,
// so both are tested before the quantity.
TEST_F(NormalPageTest, RefusalsFocusTheirField) {
    OfflnEditControl<CGEdit>(*page, ContractCtl::Symbol)->setText("NOSUCH");
    page->OnOK();
    EXPECT_TRUE(host.orders.empty());
    EXPECT_FALSE(page->MessageText().isEmpty());

    OfflnEditControl<CGEdit>(*page, ContractCtl::Symbol)->setText("USDINR");
    Edit(COfflnEdit::IdQuantity)->clear();
    page->OnOK();
    EXPECT_EQ(page->focusWidget(), Edit(COfflnEdit::IdQuantity));
    EXPECT_TRUE(host.orders.empty());

    Combo(COfflnEdit::IdBuySell)->setCurrentIndex(-1);
    page->OnOK();
    EXPECT_EQ(page->MessageText(), "Invalid Buy/Sell");
    EXPECT_EQ(page->focusWidget(), Combo(COfflnEdit::IdBuySell));

    Combo(COfflnEdit::IdBuySell)->setCurrentIndex(0);
    // The ST book opens the terms field, and that makes a missing choice an error; under RL the
    // same -1 is the normal state.
    Choose(Combo(COfflnEdit::IdBook), "ST");
    Combo(COfflnEdit::IdTerms)->setCurrentIndex(-1);
    page->OnOK();
    EXPECT_EQ(page->MessageText(), "Invalid MF/AON");
    EXPECT_EQ(page->focusWidget(), Combo(COfflnEdit::IdTerms));
    EXPECT_TRUE(host.orders.empty());

    page->OnCancel();
    EXPECT_EQ(host.listShown, 1);
}

TEST_F(NormalPageTest, Presets) {
    // A price without a point fills both parts with zeros.
    page->OpenEntry(OrderEntryRecord{}, -1, 1);
    page->OnPreset(RowPreset("EURINR", "80"));
    EXPECT_EQ(OfflnEditControl<CGEdit>(*page, ContractCtl::Symbol)->text(), "EURINR");
    EXPECT_EQ(Edit(COfflnEdit::IdPriceInteger)->text(), "000");
    EXPECT_EQ(Edit(COfflnEdit::IdPriceDecimal)->text(), "0000000");
    // Taking a preset ends the new-order state. The sheet test relies on the reverse as well: a
    // block too short to be a preset leaves the state as it was.
    EXPECT_FALSE(page->IsNewOrder());

    // A capital-market instrument is ignored on the currency-derivatives page.
    OrderPreset cash = RowPreset("INFY");
    SetFieldText(cash.instrument, "EQUITY");
    page->OnPreset(cash);
    EXPECT_EQ(OfflnEditControl<CGEdit>(*page, ContractCtl::Symbol)->text(), "EURINR");

    // A client order takes the participant of the last client used, else the client's own.
    OrderPreset client = RowPreset();
    client.proClient = 2;
    SetFieldText(client.account, "C001");
    page->OpenEntry(OrderEntryRecord{}, -1, 1);
    page->OnPreset(client);
    EXPECT_EQ(Combo(COfflnEdit::IdAccount)->currentText(), "C001");
    // No last client is marked valid yet, so the participant comes from the client's own record.
    EXPECT_EQ(Edit(COfflnEdit::IdPartId)->text(), "P0001");
    gApp.m_LastClientDetails[kMarketCD].valid = 1;
    // P0009 is neither the client's participant nor in the participant table, so it can come from
    // the last client's details alone. The preset copies it without a check.
    SetFieldText(gApp.m_LastClientDetails[kMarketCD].participant, "P0009");
    page->OpenEntry(OrderEntryRecord{}, -1, 1);
    page->OnPreset(client);
    EXPECT_EQ(Edit(COfflnEdit::IdPartId)->text(), "P0009");

    // A contract handed over without an account kind: PRO, as in the order window.
    OrderPreset contractOnly = RowPreset();
    contractOnly.proClient = 0;
    page->OpenEntry(OrderEntryRecord{}, -1, 1);
    page->OnPreset(contractOnly);
    EXPECT_EQ(Combo(COfflnEdit::IdProCli)->currentText(), "PRO");
}

TEST_F(NormalPageTest, ClientCheck) {
    Choose(Combo(COfflnEdit::IdProCli), "CLI");
    EXPECT_TRUE(Combo(COfflnEdit::IdAccount)->isEnabled());
    QString participant, text;
    // The result alone does not tell the cases apart: false is returned for an account already
    // looked up and for one that does not exist. The message text marks the second case, and the
    // participant is filled on success.
    EXPECT_TRUE(page->CheckClientAccount("C001", false, &participant, &text));
    EXPECT_EQ(participant, "P0001");
    // The same account again is not looked up again.
    EXPECT_FALSE(page->CheckClientAccount("C001", false, &participant, &text));
    EXPECT_FALSE(page->CheckClientAccount("C999", false, &participant, &text));
    EXPECT_EQ(text, "Client ID does not exist.");

    // Accept offers a missing client to the client master and goes on whatever the answer.
    gApp.m_OrderEntryModes[kMarketCD].b = 1;
    // C888 is not in the client master while P0001 is an active participant, so the client is the
    // one thing in doubt when the order is accepted.
    Combo(COfflnEdit::IdAccount)->setEditText("C888");
    Edit(COfflnEdit::IdPartId)->setText("P0001");
    win::CMessageBoxResponder responder;
    // The answer is queued before OnOK because the box is raised and answered inside that call.
    responder.QueueAnswer(win::IDNO);
    page->OnOK();
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_TRUE(responder.Boxes()[0].text.startsWith("Account Number not present"));
    ASSERT_EQ(host.orders.size(), 1u) << page->MessageText().toStdString();
    EXPECT_EQ(FieldText(host.orders[0].account), "C888");
}

// --- the spread order page ---

class SpreadPageTest : public EditPageTest {
protected:
    // Opens the spread page for a new order and hands it a preset with two legs of USDINR, January
    // against February. The user folder has to resolve before an order is accepted, so the path
    // inputs and the drive come before the page.
    void SetUp() override {
        EditPageTest::SetUp();
        // The trader's price-difference limits are looked for in the user folder.
        gApp.InstallPathInputs();
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
        page = new CSPDOfflnEdit(&host);
        page->OpenEntry(SpreadDetailsRecord{}, -1);
        OrderPreset p = RowPreset();
        SetFieldText(p.leg2Symbol, "USDINR");
        SetFieldText(p.leg2Expiry, "25FEB2026");
        // For a spread the price is the difference between the legs, so the outright 80.2500 of
        // the row preset is replaced by a small value.
        SetFieldText(p.price, "0.0100");
        p.side = 1;
        page->OnPreset(p);
    }
    // The drive letter and path inputs are global, so they are cleared here after the page is
    // gone; otherwise later tests would resolve folders through them.
    void TearDown() override {
        delete page;
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "");
        DataPaths::SetInputs({});
        EditPageTest::TearDown();
    }
    QComboBox* Combo(int id) { return OfflnEditControl<QComboBox>(*page, id); }
    QLineEdit* Edit(int id) { return OfflnEditControl<QLineEdit>(*page, id); }
    // sendEvent delivers the key before it returns, so callers can check the quantity on the next
    // line. The event may live on the stack because sendEvent does not take ownership.
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit(CSPDOfflnEdit::IdQuantity), &press);
    }
    CSPDOfflnEdit* page = nullptr;
};

// Accepts the same page twice with the side changed in between. BSP is kind 0 and sells the first
// leg (side 2) while buying the second (side 1); SSP is kind 1 and turns both sides round.
TEST_F(SpreadPageTest, SidesOfTheLegs) {
    page->OnOK();
    Choose(Combo(CSPDOfflnEdit::IdSide), "SSP");
    page->OnOK();
    ASSERT_EQ(host.spreads.size(), 2u) << page->MessageText().toStdString();
    const SpreadDetailsRecord& bsp = host.spreads[0];
    EXPECT_EQ(bsp.kind, 0);
    EXPECT_EQ(bsp.legs[0].side, 2);
    EXPECT_EQ(bsp.legs[1].side, 1);
    EXPECT_EQ(FieldText(bsp.legs[0].price), "0.0100");
    // The spread record holds numbers where the normal one holds text: the quantity becomes 100
    // and the expiries become host times, so the page has to convert them back on reopening.
    EXPECT_EQ(bsp.legs[0].remaining, 100);
    EXPECT_EQ(bsp.legs[0].expiry, ContractSel::ExpiryHostTime("28JAN2026"));
    EXPECT_EQ(bsp.legs[1].expiry, ContractSel::ExpiryHostTime("25FEB2026"));
    EXPECT_EQ(bsp.legs[1].strike, -1);
    // The spread record has its own code for PRO, 0, although the preset said 1 and the normal
    // order stores 1.
    EXPECT_EQ(bsp.proClient, 0);
    const SpreadDetailsRecord& ssp = host.spreads[1];
    EXPECT_EQ(ssp.kind, 1);
    EXPECT_EQ(ssp.legs[0].side, 1);
    EXPECT_EQ(ssp.legs[1].side, 2);

    // Reopened, the page shows what was stored.
    page->OpenEntry(ssp, 4);
    EXPECT_EQ(Combo(CSPDOfflnEdit::IdSide)->currentText(), "SSP");
    EXPECT_EQ(Edit(CSPDOfflnEdit::IdExpiry2)->text(), "25FEB2026");
    EXPECT_EQ(Edit(CSPDOfflnEdit::IdQuantity)->text(), "100");
}

TEST_F(SpreadPageTest, UpAndDownStepByTheSpreadLot) {
    // Symbol1's lot is 25, Symbol2's 10: the spread lot is 50.
    Edit(CSPDOfflnEdit::IdSymbol2)->setText("EURINR");
    const struct {
        int from;
        int key;
        int to;
    } cases[] = {{30, Qt::Key_Up, 50},    {50, Qt::Key_Up, 100},  {120, Qt::Key_Down, 100},
                 {100, Qt::Key_Down, 50}, {40, Qt::Key_Down, 50}, {0, Qt::Key_Up, 50}};
    // Up goes to the next multiple of 50 above the quantity, so 30 becomes 50 and 50 becomes 100.
    // Down goes to the multiple below, so 120 becomes 100, but stops at one lot: 40 rises to 50
    // even on Down.
    for (const auto& c : cases) {
        Edit(CSPDOfflnEdit::IdQuantity)->setText(QString::number(c.from));
        Key(c.key);
        EXPECT_EQ(Edit(CSPDOfflnEdit::IdQuantity)->text(), QString::number(c.to)) << c.from;
        // The new value is left selected so that typing replaces it instead of adding digits to
        // it.
        EXPECT_EQ(Edit(CSPDOfflnEdit::IdQuantity)->selectedText(), QString::number(c.to));
    }
    // One more lot would give 1000000000, a tenth digit, so the step is refused and the quantity
    // stays where it is.
    EXPECT_EQ(StepSpreadQuantity(999999950, 50, true), 999999950);
    // A lot of 0 carries no rule of its own and the other lot decides; a plain common multiple
    // would give 0, which cannot be stepped by.
    EXPECT_EQ(SpreadLot(0, 10), 10);

    Edit(CSPDOfflnEdit::IdSymbol2)->setText("NOSUCH");
    Edit(CSPDOfflnEdit::IdQuantity)->setText("30");
    Key(Qt::Key_Up);
    // Without a second contract there is no spread lot, so the key reports the contract and leaves
    // the 30 untouched.
    EXPECT_EQ(page->MessageText(), "Invalid Contract");
    EXPECT_EQ(Edit(CSPDOfflnEdit::IdQuantity)->text(), "30");
}

TEST_F(SpreadPageTest, PriceDifferenceCheckedWhole) {
    SpdContractRecord range{};
    range.eligibility = '1';
    // The limits are in ten-millionths: 0.7500 becomes 7500000, above the 5000000 limit, and
    // 0.2500 becomes 2500000, inside it.
    range.priceRangeLow = -5000000; // -0.5 to 0.5
    range.priceRangeHigh = 5000000;
    editDb->spreads.push_back(range);
    Edit(CSPDOfflnEdit::IdPriceDiff)->setText("0.7500"); // a whole part of 0 lies in the range
    page->OnOK();
    EXPECT_TRUE(host.spreads.empty());
    EXPECT_EQ(page->focusWidget(), Edit(CSPDOfflnEdit::IdPriceDiff));
    Edit(CSPDOfflnEdit::IdPriceDiff)->setText("0.2500");
    page->OnOK();
    EXPECT_EQ(host.spreads.size(), 1u) << page->MessageText().toStdString();
}

TEST_F(SpreadPageTest, AcceptRefusals) {
    // "ORD QTY" passes the page's own test and reaches the request as 0.
    Edit(CSPDOfflnEdit::IdQuantity)->setText("ORD QTY");
    EXPECT_EQ(page->BuildEntry().legs[0].remaining, 0);
    page->OnOK();
    // The page's own quantity test lets the prompt word through, so the refusal has to come from
    // the request with a different text. The focus still goes to the quantity.
    EXPECT_NE(page->MessageText(), "Quantity entered is Invalid");
    EXPECT_EQ(page->focusWidget(), Edit(CSPDOfflnEdit::IdQuantity));
    Edit(CSPDOfflnEdit::IdQuantity)->setText("X1");
    page->OnOK();
    EXPECT_EQ(page->MessageText(), "Quantity entered is Invalid");
    // A valid quantity is restored because a bad one would be refused first and the account checks
    // below would not be reached.
    Edit(CSPDOfflnEdit::IdQuantity)->setText("100");

    Choose(Combo(CSPDOfflnEdit::IdProCli), "CLI");
    const struct {
        const char* account;
        const char* participant;
        const char* text;
        int focus;
    } cases[] = {
        {"ACCOUNT", "P0001", "Account no must be Entered.", CSPDOfflnEdit::IdAccount},
        {"M1234", "P0001",
         "Client Account Number cannot be trading member's own Trading Member Id.",
         CSPDOfflnEdit::IdAccount},
        {"C001", "P0077", "Participant is Invalid.", CSPDOfflnEdit::IdPartId},
        {"C001", "P0002", "Participant is Inactive.", CSPDOfflnEdit::IdPartId},
    };
    // The untouched prompt word ACCOUNT counts as no account. The last two cases use a known
    // client so that the participant is what fails: one is missing from the table, the other is
    // there with status S.
    for (const auto& c : cases) {
        Combo(CSPDOfflnEdit::IdAccount)->setEditText(c.account);
        Edit(CSPDOfflnEdit::IdPartId)->setText(c.participant);
        page->OnOK();
        EXPECT_EQ(page->MessageText().toStdString(), c.text) << c.account;
        EXPECT_EQ(page->focusWidget(), win::GetDlgItem(page, c.focus)) << c.account;
    }
    EXPECT_TRUE(host.spreads.empty());

    // An entry loaded with its AON flag set cannot be accepted.
    SpreadDetailsRecord aon = page->BuildEntry();
    aon.allOrNone = 1;
    // The last case left the inactive P0002 on the page, so account and participant are made valid
    // here; otherwise the participant could cause the refusal in place of the flag.
    SetFieldText(aon.account, "C001");
    SetFieldText(aon.participant, "P0001");
    page->OpenEntry(aon, 0);
    page->OnOK();
    EXPECT_EQ(page->MessageText().toStdString(), "AON not allowed for the security/contract.");
    EXPECT_TRUE(host.spreads.empty());
}

TEST_F(SpreadPageTest, InstrumentChangeShowsPrompts) {
    // FUTCUR is already the page's instrument, so this also shows that choosing the same entry
    // again resets the contract fields. They receive prompt words rather than empty text, which is
    // why the checks on Accept have to know such words.
    Choose(Combo(CSPDOfflnEdit::IdInstrument), "FUTCUR");
    EXPECT_EQ(Edit(CSPDOfflnEdit::IdSymbol1)->text(), "SYMBOL1");
    EXPECT_EQ(Edit(CSPDOfflnEdit::IdSymbol2)->text(), "SYMBOL2");
    EXPECT_EQ(Edit(CSPDOfflnEdit::IdExpiry1)->text(), "DDMMMYYYY");
    EXPECT_EQ(Edit(CSPDOfflnEdit::IdExpiry2)->text(), "DDMMMYYYY");
    // Options are not spread instruments.
    EXPECT_EQ(Combo(CSPDOfflnEdit::IdInstrument)->count(), 1);
}

// --- the pages in the offline order sheet ---

class SheetTest : public EditPageTest {
protected:
    // Market, path inputs and drive are set before the sheet is built, since its pages take their
    // data from them. The list page belongs to the sheet and is not deleted by the fixture.
    void SetUp() override {
        EditPageTest::SetUp();
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.InstallPathInputs();
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
        sheet = new win::Final<COfflnOrd>(QString::fromLatin1(kSheetCaption), nullptr, 0);
        sheet->CreateHandle();
        sheet->Prepare();
        list = sheet->ListPage();
    }
    void TearDown() override {
        // The QPointer is null if the sheet has already deleted itself, and deleting null does
        // nothing. The deferred deletes are then flushed while the fixture's globals still exist.
        delete sheet.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "");
        DataPaths::SetInputs({});
        EditPageTest::TearDown();
    }
    void Click(int id) { list->findChild<QAbstractButton*>(win::DialogItemName(id))->click(); }
    // What the order launcher does with a contract for the offline sheet: a 1250 to the window
    // of kind 26.
    void Post(const OrderPreset& preset, int length = int(sizeof(OrderPreset))) {
        gHandler.PostDataMessage(list->GetSafeHwnd(), Msg::OpenOrPreset, 0, &preset, length);
        // Delivered in several rounds so that a message posted while another is being handled also
        // arrives before the caller checks the pages.
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }
    // Looks the control up on the page now shown, so the same id can mean another field after the
    // sheet has switched pages.
    QString Text(int id) const {
        return qobject_cast<QLineEdit*>(win::GetDlgItem(sheet->GetActivePage(), id))->text();
    }

    QPointer<COfflnOrd> sheet;
    COfflnOrdList* list = nullptr;
};

TEST_F(SheetTest, OrdersAddedFromAHandedOverContract) {
    Click(ctl::kAdd);
    ASSERT_EQ(sheet->GetActiveIndex(), kEditPage);
    EXPECT_TRUE(sheet->EditPage()->IsNewOrder());

    // A block shorter than a preset is given back unread.
    CBlockPool* pool =
        gHandler.GetPoolManager()->FindPool(gHandler.GetPoolManager()->SmallPoolId());
    // Blocks made less blocks waiting in the queue are the blocks in use. Equal figures before and
    // after the short message mean its block went back to the pool.
    const int32_t inUse = pool->BlocksMade() - pool->BlocksQueued();
    Post(RowPreset(), 64);
    EXPECT_EQ(pool->BlocksMade() - pool->BlocksQueued(), inUse);
    EXPECT_TRUE(Text(ContractCtl::Symbol).isEmpty());
    EXPECT_TRUE(sheet->EditPage()->IsNewOrder());

    Post(RowPreset());
    EXPECT_EQ(Text(ContractCtl::Symbol), "USDINR");
    sheet->StoreButton()->click();
    ASSERT_EQ(sheet->GetActiveIndex(), kListPage);
    EXPECT_EQ(list->Message(), "Order added");
    ASSERT_EQ(list->List()->topLevelItemCount(), 1);
    // The visible rows and the engine's lines are separate stores, so both counts are checked
    // after an order is added.
    EXPECT_EQ(list->Engine()->Count(), 1);
    EXPECT_EQ(list->List()->topLevelItem(0)->text(2), "USDINR");

    // A spread order the same way; modified without a change it stays as it was.
    Click(ctl::kSpread);
    Click(ctl::kAdd);
    ASSERT_EQ(sheet->GetActiveIndex(), kSpdEditPage);
    OrderPreset spread = RowPreset();
    SetFieldText(spread.leg2Symbol, "USDINR");
    SetFieldText(spread.leg2Expiry, "25FEB2026");
    SetFieldText(spread.price, "0.0100");
    Post(spread);
    EXPECT_EQ(Text(CSPDOfflnEdit::IdExpiry2), "25FEB2026");
    sheet->StoreButton()->click();
    ASSERT_EQ(sheet->GetActiveIndex(), kListPage)
        << sheet->SpdEditPage()->MessageText().toStdString();
    ASSERT_EQ(list->Engine()->SpdCount(), 1);
    EXPECT_EQ(list->List()->topLevelItem(0)->text(0), "BSP");
    // Modify works on the selected row, so the stored spread has to be selected before the button
    // is clicked.
    list->List()->topLevelItem(0)->setSelected(true);
    Click(ctl::kModify);
    ASSERT_EQ(sheet->GetActiveIndex(), kSpdEditPage);
    EXPECT_EQ(Text(CSPDOfflnEdit::IdQuantity), "100");
    sheet->StoreButton()->click();
    EXPECT_EQ(list->Message(), "No Modifications Done");
    EXPECT_EQ(sheet->GetActiveIndex(), kListPage);
}

TEST_F(SheetTest, ThePagesKeepTheirOwnButtons) {
    // Accept has the id of a sheet's OK button; the sheet's buttons are its own.
    for (QWidget* edit : std::initializer_list<QWidget*>{sheet->EditPage(), sheet->SpdEditPage()}) {
        // isHidden reports an explicit hide. isVisible would be false for a button on a page that
        // has not been shown and would prove nothing here.
        EXPECT_FALSE(OfflnEditControl<QPushButton>(*edit, COfflnEdit::IdAccept)->isHidden());
        EXPECT_FALSE(edit->isAncestorOf(sheet->StoreButton()));
    }
}

} // namespace
