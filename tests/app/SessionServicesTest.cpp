// What the program installs of the application data into the order requests: the user's
// self-trade-prevention choice marks every order it builds.

#include "app/SessionServices.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderMessages.h"
#include "shell/AppData.h"

#include <gtest/gtest.h>

namespace {

// Both the record and the settings text helpers are in sight here: the record's is meant.
template <std::size_t N> void Put(char (&field)[N], const char* text) {
    SetFieldText(field, QByteArrayView(text));
}

// A new regular-lot day order to buy 100 USDINR futures at 74.25 for the member's own account.
OrderEntryRecord LimitBuy() {
    OrderEntryRecord e{};
    e.operation = 5;
    Put(e.instrument, "FUTCUR");
    Put(e.symbol, "USDINR");
    Put(e.series, "XX");
    Put(e.expiry, "27JAN2022");
    Put(e.strike, "-1");
    Put(e.optionType, "XX");
    e.token = 1001;
    Put(e.quantity, "100");
    Put(e.price, "74.25");
    Put(e.disclosedQuantity, "DISCLOSED");
    Put(e.participant, "PARTICIPANT");
    Put(e.remarks, "REMARKS");
    Put(e.triggerPrice, "TrgPrice");
    e.priceKind = 'L';
    e.side = 1;
    e.bookType = 1;
    e.accountKind = 1;
    e.duration = 1;
    e.openClose = 'O';
    return e;
}

} // namespace

TEST(SessionServices, TheUsersSelfTradePreventionChoiceReachesEveryOrder) {
    for (const int choice : {1, 0}) {
        SCOPED_TRACE(choice);
        gApp.m_nStpOption = choice;
        InstallSessionServices();
        OrderMessage m{};
        ASSERT_EQ(GetHostTransaction()->BuildOrderRequest(
                      CHostTransaction::OrderRequestKind::Regular, LimitBuy(), nullptr, {}, m),
                  1);
        EXPECT_EQ(m.cOrderFlags & OrderFlags::kSelfTradePrevention,
                  choice ? OrderFlags::kSelfTradePrevention : 0);
        RemoveSessionServices();
    }
}

TEST(SessionServices, OrdersOfAnOfflineSendingRunCarryTheOfflineMark) {
    InstallSessionServices();
    for (const int sending : {1, 0}) {
        SCOPED_TRACE(sending);
        gApp.m_bOfflineSheetSending = sending;
        OrderMessage m{};
        ASSERT_EQ(GetHostTransaction()->BuildOrderRequest(
                      CHostTransaction::OrderRequestKind::Regular, LimitBuy(), nullptr, {}, m),
                  1);
        EXPECT_EQ(FromWire(m.iReasonCode), sending);
    }
    RemoveSessionServices();
}
