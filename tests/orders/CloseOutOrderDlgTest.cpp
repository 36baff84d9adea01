// The close-out order dialog: the broker id's rules, the order's refusals, the market price, the
// way from Enter and Ctrl to the close-out request, a failed send, and the preset of a market
// watch row.

#include "orders/CloseOutOrderDlg.h"
#include "orders/SentRequest.h"
#include "platform/win/DialogItems.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/CommandDialogs.h"
#include "tests/orders/RequestFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The request database with its instruments listed as the instrument table reads them.
class CloseOutDB : public RequestDB {
public:
    int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) override {
        list = instruments;
        return 0;
    }
    // The reservation of request numbers is kept.
    int16_t StoreUniqueSeqNo(int32_t, int16_t) override { return 0; }
};

class CloseOutOrderDlgTest : public RequestFixture {
protected:
    void SetUp() override {
        RequestFixture::SetUp();
        ReplaceDatabase<CloseOutDB>();
        AddInstrument("UNDIRD", 50);
        AddInstrument("FUTCUR", 201);
        AddInstrument("OPTCUR", 1001);
        db->contracts.push_back(Future("FUTCUR", "USDINR"));
        Session().m_nUserId = 4321;
        KeepSentRequests(network, sent);
        HostTransactionInputs inputs;
        inputs.session = [] {
            HostSession h;
            h.userId = 4321;
            SetFieldText(h.brokerId, "M1234");
            return h;
        };
        inputs.interactiveWindow = [this]() -> const win::CMsgTarget* {
            return linkUp ? &network : nullptr;
        };
        inputs.requestCounter = [] { return int32_t(10); };
        inputs.setRequestCounter = [](int32_t) {};
        GetHostTransaction()->SetInputs(std::move(inputs));
        dialog = new win::Final<CCloseOutOrderDlg>();
        dialog->CreateHandle();
        dialog->OnInitDialog();
    }
    void TearDown() override {
        delete dialog;
        GetHostTransaction()->SetInputs({});
        RequestFixture::TearDown();
    }

public:
    template <class W = QLineEdit> W* Item(int id) {
        return qobject_cast<W*>(win::GetDlgItem(dialog, id));
    }
    void Type(int id, const QString& text) { Item(id)->setText(text); }
    void Pick(int id, const QString& text) {
        QComboBox* combo = Item<QComboBox>(id);
        combo->setCurrentIndex(combo->findText(text));
    }
    void Press(int id, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(win::GetDlgItem(dialog, id), &press);
    }
protected:
    // A sell of 5 USDINR futures at 80.0025 for member M0007.
    void FillGoodOrder() {
        Pick(CCloseOutOrderDlg::kIdInstrument, QStringLiteral("FUTCUR"));
        Pick(CCloseOutOrderDlg::kIdSide, QStringLiteral("SELL"));
        Type(CCloseOutOrderDlg::kIdSymbol, QStringLiteral("USDINR"));
        Type(CCloseOutOrderDlg::kIdExpiry, QStringLiteral("28JAN2026"));
        Type(CCloseOutOrderDlg::kIdQuantity, QStringLiteral("5"));
        Type(CCloseOutOrderDlg::kIdPrice, QStringLiteral("80.0025"));
        Type(CCloseOutOrderDlg::kIdBrokerId, QStringLiteral("M0007"));
    }

    wintest::Target network;
    std::vector<QByteArray> sent;
    bool linkUp = true;
    CCloseOutOrderDlg* dialog = nullptr;
};

} // namespace

TEST_F(CloseOutOrderDlgTest, OpensOnTheFuturesAndOptionsWithTheirPlaceholders) {
    EXPECT_EQ(dialog->windowTitle(), "Close Out Order Entry");
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kEditing);
    EXPECT_EQ(dialog->StatusText(), "Press Enter to Validate the Order.");
    QComboBox* instruments = Item<QComboBox>(CCloseOutOrderDlg::kIdInstrument);
    ASSERT_EQ(instruments->count(), 2); // no cash instrument
    EXPECT_EQ(instruments->itemText(0), "FUTCUR");
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdBrokerId)->text(), "BROKER ID");
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdSymbol)->text(), "SYMBOL");
    EXPECT_FALSE(Item(CCloseOutOrderDlg::kIdStrike)->isEnabled());
    EXPECT_FALSE(Item(CCloseOutOrderDlg::kIdAccount)->isEnabled());
    Pick(CCloseOutOrderDlg::kIdInstrument, QStringLiteral("OPTCUR"));
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdStrike)->text(), "STRIKE");
    EXPECT_EQ(Item<QComboBox>(CCloseOutOrderDlg::kIdOptionType)->currentText(), "CE");
    Pick(CCloseOutOrderDlg::kIdClientType, QStringLiteral("CLI"));
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdAccount)->text(), "ACCOUNT");
    // What is typed into the quantity's placeholder replaces it.
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdQuantity)->text(), "ORD QTY");
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(Item(CCloseOutOrderDlg::kIdQuantity), &five);
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdQuantity)->text(), "5");
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdParticipant)->text(), "PARTID");
}

// The application's command makes the dialog, not a stand-in.
TEST_F(CloseOutOrderDlgTest, TheCommandsWindowIsTheDialog) {
    InstallCloseOutOrderDlg();
    const std::unique_ptr<QDialog> made(
        CommandDialogs::Make(CommandDialogs::Dialog::CloseOutOrder, nullptr, QString(), 0));
    CommandDialogs::SetMaker(CommandDialogs::Dialog::CloseOutOrder, nullptr);
    auto* closeOut = dynamic_cast<CCloseOutOrderDlg*>(made.get());
    ASSERT_TRUE(closeOut);
    EXPECT_EQ(closeOut->GetState(), CCloseOutOrderDlg::kEditing);
    EXPECT_NE(closeOut->GetSafeHwnd(), 0u);
}

TEST_F(CloseOutOrderDlgTest, EnterRefusesWhatCannotGoAndFocusesItsField) {
    const struct {
        const char* name;
        std::function<void(CloseOutOrderDlgTest&)> change;
        QString status;
        int focus; // 0: the focus is not moved
    } cases[] = {
        {"the broker id left as it was",
         [](CloseOutOrderDlgTest& t) {
             t.Item(CCloseOutOrderDlg::kIdBrokerId)->setText(QStringLiteral("BROKER ID"));
         },
         "Invalid Member ID.", CCloseOutOrderDlg::kIdBrokerId},
        {"no broker id",
         [](CloseOutOrderDlgTest& t) { t.Type(CCloseOutOrderDlg::kIdBrokerId, QString()); },
         "A Trading Member ID is required.", CCloseOutOrderDlg::kIdBrokerId},
        {"the user's own member",
         [](CloseOutOrderDlgTest& t) {
             t.Type(CCloseOutOrderDlg::kIdBrokerId, QStringLiteral("M1234"));
         },
         "A Trading Member ID cannot be its own Member ID.", CCloseOutOrderDlg::kIdBrokerId},
        {"a price that is no number",
         [](CloseOutOrderDlgTest& t) { t.Type(CCloseOutOrderDlg::kIdPrice, QStringLiteral("x")); },
         StringTable::LoadString(10020), CCloseOutOrderDlg::kIdPrice},
        {"a client order without its account",
         [](CloseOutOrderDlgTest& t) {
             t.Pick(CCloseOutOrderDlg::kIdClientType, QStringLiteral("CLI"));
         },
         "Account no must be Entered.", CCloseOutOrderDlg::kIdAccount},
        {"an unknown symbol",
         [](CloseOutOrderDlgTest& t) {
             t.Type(CCloseOutOrderDlg::kIdSymbol, QStringLiteral("GBPINR"));
         },
         StringTable::LoadString(IDS_ORDER_CONTRACT_INVALID), CCloseOutOrderDlg::kIdInstrument},
    };
    dialog->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillGoodOrder();
        Pick(CCloseOutOrderDlg::kIdClientType, QStringLiteral("PRO"));
        Item(CCloseOutOrderDlg::kIdQuantity)->setFocus();
        c.change(*this);
        Press(CCloseOutOrderDlg::kIdQuantity, Qt::Key_Return);
        EXPECT_EQ(dialog->StatusText(), c.status);
        EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kEditing);
        EXPECT_EQ(dialog->focusWidget(), win::GetDlgItem(dialog, c.focus));
    }
    // A proprietary order has no account to type: it passes.
    FillGoodOrder();
    Pick(CCloseOutOrderDlg::kIdClientType, QStringLiteral("PRO"));
    Press(CCloseOutOrderDlg::kIdQuantity, Qt::Key_Return);
    EXPECT_EQ(dialog->StatusText(), "Press Confirm to Confirm the Order.");
    EXPECT_TRUE(sent.empty());
}

TEST_F(CloseOutOrderDlgTest, CtrlSendsTheValidatedOrderOnceAndLocksTheFields) {
    FillGoodOrder();
    Type(CCloseOutOrderDlg::kIdPrice, QStringLiteral("mkt"));
    const OrderEntryRecord record = dialog->BuildEntryRecord();
    EXPECT_STREQ(record.price, "MARKET");
    EXPECT_EQ(record.operation, 5);
    EXPECT_STREQ(record.strike, "-1");
    EXPECT_STREQ(record.optionType, "XX");
    EXPECT_STREQ(record.participant, "M0007");
    EXPECT_EQ(record.duration, 2);
    EXPECT_EQ(record.openClose, 'O');

    // Ctrl does nothing before validation; a change after it asks for Enter again.
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Control);
    EXPECT_TRUE(sent.empty());
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kValidated);
    Type(CCloseOutOrderDlg::kIdQuantity, QStringLiteral("6"));
    EXPECT_EQ(dialog->StatusText(), "Press Enter to Validate the Order.");
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Control);
    EXPECT_TRUE(sent.empty());
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Control);
    wintest::DeliverPosted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kComplete);
    EXPECT_EQ(dialog->StatusText(), "Order Complete...");
    EXPECT_FALSE(Item(CCloseOutOrderDlg::kIdBrokerId)->isEnabled());
    EXPECT_FALSE(Item<QComboBox>(CCloseOutOrderDlg::kIdSide)->isEnabled());

    // The close-out request: the user in the header, the member closed out as the account of a
    // proprietary order and as the broker, a market IOC sell of 6 of the future's token.
    const QByteArray& m = sent.front();
    ASSERT_EQ(m.size(), 240);
    OrderMessage o{};
    std::memcpy(&o, m.constData(), sizeof o);
    EXPECT_EQ(o.header.transCode, 2000);
    EXPECT_EQ(o.header.reserved1, 4321);
    EXPECT_EQ(FromWire(o.lToken), 1500);
    EXPECT_EQ(QByteArray(o.contract.symbol, 10), "USDINR    ");
    EXPECT_EQ(FromWire(o.contract.strike), -1);
    EXPECT_EQ(QByteArray(o.cAccount, 10), "M0007     ");
    EXPECT_EQ(QByteArray(o.cBrokerId, 5), "M0007");
    EXPECT_EQ(FromWire(o.iBookType), 1);
    EXPECT_EQ(FromWire(o.iBuySell), 2);
    EXPECT_EQ(FromWire(o.lVolume), 6);
    EXPECT_EQ(FromWire(o.lPrice), 0);
    EXPECT_EQ(o.terms[0], OrderTerms::kMarket | OrderTerms::kIoc);
    EXPECT_EQ(o.cOpenClose, 'O');

    // Nothing more is taken: Enter and Ctrl are ignored.
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Control);
    wintest::DeliverPosted();
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(dialog->StatusText(), "Order Complete...");
}

// The exchange refuses the order sent: the dialog no longer says it is complete, and the fields
// are the manager's again. A refusal of another request (its number another) changes nothing.
TEST_F(CloseOutOrderDlgTest, TheRefusalOfTheSentOrderTakesBackComplete) {
    FillGoodOrder();
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Control);
    wintest::DeliverPosted();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(dialog->GetState(), CCloseOutOrderDlg::kComplete);
    const int32_t number =
        int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(sent.front().constData()) + 220));
    const auto refuse = [&](int32_t request) {
        OrderMessage m{};
        m.header.transCode = 2042; // the link turned the header to local order
        m.header.length = int16_t(sizeof m);
        m.header.errorCode = 16419;
        Wire::PutU32(reinterpret_cast<uint8_t*>(&m.lSequenceNumber), uint32_t(request));
        gHandler.PostDataMessage(dialog, Msg::HostMessage, 1, &m, sizeof m);
        wintest::DeliverPosted();
    };
    refuse(number + 1);
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kComplete);
    EXPECT_EQ(dialog->StatusText(), "Order Complete...");
    refuse(number);
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kEditing);
    EXPECT_EQ(dialog->StatusText(), QString::fromLatin1(CSentRequest::kRefusedText));
    EXPECT_TRUE(Item(CCloseOutOrderDlg::kIdBrokerId)->isEnabled());
    EXPECT_FALSE(Item(CCloseOutOrderDlg::kIdStrike)->isEnabled()); // a future's
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kValidated);
}

TEST_F(CloseOutOrderDlgTest, AFailedSendSaysSoAndTakesNothingMore) {
    linkUp = false;
    FillGoodOrder();
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Control);
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kSending);
    EXPECT_EQ(dialog->StatusText(), "Order could not be sent to host.");
    linkUp = true;
    Type(CCloseOutOrderDlg::kIdQuantity, QStringLiteral("7"));
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Control);
    wintest::DeliverPosted();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(dialog->GetState(), CCloseOutOrderDlg::kSending);
}

TEST_F(CloseOutOrderDlgTest, AMarketWatchRowPresetsTheContract) {
    OrderPreset preset{};
    preset.side = 2;
    preset.operation = 16;
    SetFieldText(preset.instrument, "FUTCUR");
    SetFieldText(preset.symbol, "USDINR");
    SetFieldText(preset.expiry, "28JAN2026");
    SetFieldText(preset.quantity, "3");
    Contract().contractValue = 0;
    Contract().regularLot = 25;
    gHandler.PostDataMessage(dialog, Msg::OpenOrPreset, 0, &preset, sizeof preset);
    wintest::DeliverPosted();
    EXPECT_EQ(Item<QComboBox>(CCloseOutOrderDlg::kIdInstrument)->currentText(), "FUTCUR");
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdSymbol)->text(), "USDINR");
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdExpiry)->text(), "28JAN2026");
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdQuantity)->text(), "25"); // the contract's lot
    EXPECT_EQ(Item<QComboBox>(CCloseOutOrderDlg::kIdSide)->currentText(), "SELL");

    // A cash contract's row changes nothing.
    SetFieldText(preset.instrument, "UNDIRD");
    SetFieldText(preset.symbol, "ABC");
    preset.side = 1;
    gHandler.PostDataMessage(dialog, Msg::OpenOrPreset, 0, &preset, sizeof preset);
    wintest::DeliverPosted();
    EXPECT_EQ(Item(CCloseOutOrderDlg::kIdSymbol)->text(), "USDINR");
    EXPECT_EQ(Item<QComboBox>(CCloseOutOrderDlg::kIdSide)->currentText(), "SELL");

    // A grab of the filled dialog, to look at.
    FillGoodOrder();
    Press(CCloseOutOrderDlg::kIdPrice, Qt::Key_Return);
    dialog->show();
    QApplication::processEvents();
    SaveGrab(dialog->grab().toImage(), "close-out-order.png");
}
