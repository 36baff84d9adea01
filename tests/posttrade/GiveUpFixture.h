/*
 * Builds a give-up trade in three matching forms: the host's message bytes, the stored record, and
 * the host's result for such a record, with the same default contract, quantity and price. A test
 * changes the few values it is about, feeds the bytes to the code it checks and reads the outcome
 * back from gLocalDB under market index 1. Order number and trade number together form the key, so
 * a message finds its record when both agree. Setup and teardown also change global state in gApp
 * and DataPaths.
 */
#pragma once

// What the give-up tests share, over the exercise tests' stage (instruments FUTCUR and OPTCUR,
// the USDINR option 2.0014 CE and future of 28JAN2026, participant "PART01", member "TM001"):
// a second participant "PART02", the host messages of a give-up trade and of a result, and the
// stored give-up trades.

#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "responses/GiveUpMessages.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/posttrade/ExPlFixture.h"

#include <cstring>
#include <vector>

// The currency-derivatives interactive network window on a TCP link: it keeps what it gets.
class GiveUpLink : public wintest::Handlers, public CHostSendTarget {
public:
    GiveUpLink() {
        OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            // data points into the pool block, so the bytes are copied out before the block is
            // freed; the high word of w is their length.
            requests.push_back(QByteArray(reinterpret_cast<const char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
        // The handler is registered before the handle exists, so no request can reach the window
        // without it.
        CreateHandle();
    }
    int GetMarketIndex() const override { return 1; }
    bool HasTcpLink() const override { return tcp; }
    // A test can clear this to play a link without TCP.
    bool tcp = true;
    std::vector<QByteArray> requests;
};

class GiveUpFixture : public ExPlFixture {
protected:
    void SetUp() override {
        ExPlFixture::SetUp();
        ParticipantRecord p{};
        SetFieldText(p.participantId, "PART02");
        p.market = kMarketCD;
        Store(ComRec::PARTICIPANT, p);
        // The result files go to drive D's data folder.
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.LogDrive, "D");
        gApp.InstallPathInputs();
    }
    void TearDown() override {
        // The path inputs and the profiles are global and outlive the test, so drive D would
        // otherwise carry over into the next one.
        DataPaths::SetInputs({});
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.LogDrive, "");
        ExPlFixture::TearDown();
    }

    // A give-up trade as the host reports it: header in local order, body big-endian.
    struct Trade {
        // Tests override single members with designated initializers, which must follow the order
        // of declaration, so reordering these members breaks calls such as {.account, .side,
        // .book, .cover}.
        int16_t code = GiveUpCode::kTradeNew;
        // A double holds whole numbers exactly up to 2^53, about 9.007e15, so this 16-digit order
        // number survives unrounded.
        double order = 1000000000000123;
        int32_t trade = 501;
        const char* broker = "BRK01";
        const char* account = "ACC1";
        int16_t side = 1;
        int32_t quantity = 25;
        int32_t price = 830025000; // 83.0025
        // Zero stands for the default trade time that TradeBytes fills in.
        int32_t time = 0;
        const char* instrument = "OPTCUR";
        const char* symbol = "USDINR";
        int32_t expiry = Jan28();
        // Strikes have seven implied decimals, as prices do: 20014000 is 2.0014.
        int32_t strike = 20014000;
        const char* option = "CE";
        char openClose = 'O';
        char book = '1';
        const char* participant = "PART01";
        const char* other = "PART02";
        char cover = 'U';
        char flag = 'P';
        int8_t machine = 3;
    };
    static QByteArray TradeBytes(const Trade& t) {
        GiveUpTradeMessage m;
        std::memset(&m, 0, sizeof m);
        m.header.logTime = 100;
        m.header.transCode = t.code;
        m.header.length = int16_t(sizeof m);
        // The machine number travels in this header byte and appears in the text as "M/C :3".
        m.header.reserved2[15] = char(t.machine);
        m.dOrderNumber = ToWire(t.order);
        SetPaddedText(m.cBrokerId, t.broker);
        SetPaddedText(m.cAccount, t.account);
        m.iBuySell = ToWire(t.side);
        m.lTradeNumber = ToWire(t.trade);
        m.lQuantity = ToWire(t.quantity);
        m.lPrice = ToWire(t.price);
        // 36000 + 61 seconds into the day is 10:01:01, the time at the start of the expected
        // lines; the header's logTime of 100 does not show there.
        m.lTradeTime = ToWire(t.time ? t.time : HostDay(2026, 1, 20) + 36000 + 61);
        SetPaddedText(m.cInstrument, t.instrument);
        SetPaddedText(m.cSymbol, t.symbol);
        m.lExpiry = ToWire(t.expiry);
        m.lStrike = ToWire(t.strike);
        SetPaddedText(m.cOptionType, t.option);
        m.cOpenClose = t.openClose;
        m.cBookType = t.book;
        SetPaddedText(m.cParticipant, t.participant);
        SetPaddedText(m.cOtherParticipant, t.other);
        m.cCover = t.cover;
        m.cFlag = t.flag;
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }

    // A result or confirmation of a stored give-up trade.
    static QByteArray ResultBytes(const GiveUpRecord& r, int16_t code, char status,
                                  int16_t contractClass = 1) {
        // Starting from the request built for the record gives the result the same key and
        // contract; the lines below set what differs in the host's answer.
        GiveUpResultMessage m = BuildGiveUpRequest(r, code);
        m.header.logTime = 100;
        m.header.reserved2[15] = 3;
        m.iClass = ToWire(contractClass);
        // 39600 + 5 seconds into the day is 11:00:05, the time the confirmation text shows.
        m.lResultTime = ToWire(HostDay(2026, 1, 20) + 39600 + 5);
        m.cCover = 'U';
        m.cStatus = status;
        m.cCancelled = kGiveUpStanding;
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }

    // A stored pending give-up trade of the USDINR option.
    static GiveUpRecord Record(int32_t trade, double order, const char* participant = "PART01",
                               int16_t side = 1, char status = 'P') {
        GiveUpRecord r{};
        r.orderNumber = order;
        r.tradeNumber = trade;
        SetFieldText(r.instrumentName, "OPTCUR");
        SetFieldText(r.symbol, "USDINR");
        r.expiry = Jan28();
        r.strikePrice = 20014000;
        SetFieldText(r.optionType, "CE");
        r.value44 = 0;
        r.buySell = side;
        r.tradeQuantity = 25;
        r.tradePrice = 830025000;
        SetFieldText(r.tradingMemberId, "BRK01");
        r.type = 1;
        r.value64 = HostDay(2026, 1, 20) + 36000 + 61;
        r.keyFlag = kGiveUpStanding;
        r.openClose = 'O';
        r.coverUncover = 'U';
        SetFieldText(r.participantId, participant);
        r.status = status;
        r.from4510 = kGiveUpStanding;
        return r;
    }
    // ASSERT_EQ needs a void function, and its failure leaves this helper but not the calling
    // test.
    static void Add(const GiveUpRecord& r) { ASSERT_EQ(gLocalDB->AddGiveUpInfoLDB(1, &r), 0); }
    // Takes the trade number first, while GiveUpKeyOf takes the order number first. A failed read
    // is reported and the test goes on with the returned record.
    static GiveUpRecord Stored(int32_t trade, double order) {
        GiveUpRecord r{};
        EXPECT_EQ(gLocalDB->ReadGiveUpInfo(1, GiveUpKeyOf(order, trade), &r), 0);
        return r;
    }
    // Reads without a key, so a test can also count the records and notice a second one for the
    // same trade.
    static std::vector<GiveUpRecord> AllStored() {
        std::vector<GiveUpRecord> all;
        gLocalDB->ReadMultipleGvUpInfo(all, 1);
        return all;
    }
    static QByteArray Line(const MessageRecord& r, int n) { return QByteArray(r.lines[n]); }
};
