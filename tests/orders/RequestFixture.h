#pragma once

// What the order-request tests share: a local database of one currency future (and the
// auction security, option and treasury-bill contracts a test adds) kept in memory, the
// currency-derivatives market logged on by member "M1234", a fixed exchange date (15JAN2026)
// and an entry that passes every check.

#include "localdb/ClientRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/PriceLimitRecords.h"
#include "orders/OrderRequest.h"
#include "orders/PresetText.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "services/ExchangeTime.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/Sandbox.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class RequestDB : public CLocalDB {
public:
    int16_t GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) override {
        if (throwOnInstrument) throw std::runtime_error("instrument table damaged");
        for (const InstrumentRecord& rec : instruments)
            if (FieldText(rec.instrumentName) == FieldText(name.name)) {
                *out = rec;
                return 0;
            }
        return -2;
    }
    // Contracts match by instrument, symbol and series; the key is kept for the tests to read.
    int16_t GetSecRecordByDescriptor(ContractKey key, ContractRecord* out, int16_t) override {
        keys.push_back(key);
        for (const ContractRecord& rec : contracts)
            if (FieldText(rec.instrumentName) == FieldText(key.instrumentName) &&
                FieldText(rec.symbol) == FieldText(key.symbol) &&
                FieldText(rec.series) == FieldText(key.series)) {
                *out = rec;
                return 0;
            }
        return -2;
    }
    int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) override {
        for (const ContractRecord& rec : contracts)
            if (rec.token == token) {
                *out = rec;
                return 0;
            }
        return -2;
    }
    int16_t GetParticpantInfo(ParticipantKey key, ParticipantRecord* out) override {
        const auto it = participants.find(
            std::string(FieldText(key.participantId).data(), FieldText(key.participantId).size()));
        if (it == participants.end()) return -2;
        *out = ParticipantRecord{};
        out->status = it->second;
        return 0;
    }
    int16_t FindDebarredClient(ClientKey key) override {
        debarredKeys.push_back(key);
        return debarredAnswer;
    }
    int16_t GetOrdEntLimValues(OrderEntryLimitKey key, OrderEntryLimit* out, int16_t) override {
        limitKeys.push_back(key);
        if (!hasLimit) return -2;
        *out = limit;
        return 0;
    }

    std::vector<InstrumentRecord> instruments;
    std::vector<ContractRecord> contracts;
    std::vector<ContractKey> keys;
    std::map<std::string, char> participants; // participant -> status letter
    int16_t debarredAnswer = -2;
    std::vector<ClientKey> debarredKeys;
    bool hasLimit = false;
    OrderEntryLimit limit{};
    std::vector<OrderEntryLimitKey> limitKeys;
    bool throwOnInstrument = false;
};

class RequestFixture : public Sandbox {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    // 15JAN2026 10:00 exchange time.
    static constexpr int kYear = 2026, kMonth = 1, kDay = 15;

    void SetUp() override {
        Sandbox::SetUp();
        const qint64 nowMs = QDateTime(QDate(kYear, kMonth, kDay), QTime(10, 0), QTimeZone(19800))
                                 .toMSecsSinceEpoch();
        ExchangeTime::SetClock([nowMs] { return nowMs; });
        gApp.m_ExchangeClock.SetHostTime(nowMs / 1000 - ExchangeTime::kHostEpochUnix);
        db = new RequestDB;
        gLocalDB = db;
        AddInstrument("FUTCUR", 201);
        AddInstrument("FUTIRT", 202);
        AddInstrument("OPTCUR", 1001);
        AddInstrument("UNDIRD", 50);
        db->contracts.push_back(Future("FUTCUR", "USDINR"));
        db->participants["P0001"] = 'A';
        db->participants["P0002"] = 'S';

        CMarketSession& s = Session();
        s.Reset();
        s.m_bLoggedOn = 1;
        SetFieldText(s.m_szMemberId, "M1234");
        s.m_cSignOnByte = 'A';
        for (short& word : s.m_nSignOnFlags)
            word = 1;
        s.m_nTradingStatus[0] = 2; // normal market open
        s.m_nTradingStatus[3] = 1; // auction market open
        s.m_nDefaultLot = 1;       // default lot
        s.m_nDefaultTick = 25000;
        s.m_cSpecialTermsEligibility = '3';
        s.m_nMaxGoodTillDays = 10;
        s.m_nDisclosedPercent = 25;
        gApp.m_bDebarredClients = 1;
    }
    void TearDown() override {
        Session().Reset();
        gApp.m_bDebarredClients = 0;
        gLocalDB = nullptr;
        delete db;
        ExchangeTime::SetClock({});
        Sandbox::TearDown();
    }

    static CMarketSession& Session() { return gApp.m_Sessions[kMarketCD]; }

    void AddInstrument(const char* name, int16_t id) {
        InstrumentRecord rec{};
        SetFieldText(rec.instrumentName, name);
        rec.instrumentId = id;
        db->instruments.push_back(rec);
    }

    // A tradable future: token 1500, lots of 1, tick 0.0025, four decimals, no freeze.
    static ContractRecord Future(const char* instrument, const char* symbol) {
        ContractRecord c{};
        c.token = 1500;
        SetFieldText(c.instrumentName, instrument);
        SetFieldText(c.symbol, symbol);
        SetFieldText(c.series, "XX");
        SetFieldText(c.optionType, "XX");
        c.strikePrice = -1;
        c.caLevel = 3;
        c.marketTypes[0] = {'1', 0, 2};
        c.marketTypes[3] = {'1', 0, 2};
        c.contractValue = 1; // minimum lot
        c.regularLot = 1;
        c.tickSize = 25000;
        c.value96 = 1e9; // issued capital
        c.priceRangeLow = 0;
        c.priceRangeHigh = INT32_MAX;
        c.indicatorB = '3'; // special-terms eligibility
        c.priceDecimals = 4;
        return c;
    }
    ContractRecord& Contract() { return db->contracts.front(); }

    // A regular-lot buy of 100 USDINR futures at 80.0025 for a client.
    static OrderEntryRecord GoodEntry() {
        OrderEntryRecord e{};
        SetFieldText(e.instrument, "FUTCUR");
        SetFieldText(e.symbol, "USDINR");
        SetFieldText(e.expiry, "28JAN2026");
        SetFieldText(e.quantity, "100");
        SetFieldText(e.price, "80.0025");
        SetFieldText(e.account, "C001");
        SetFieldText(e.disclosedQuantity, "DISCLOSED");
        SetFieldText(e.participant, "P0001");
        SetFieldText(e.remarks, "REMARKS");
        e.side = 1;
        e.bookType = 1;
        e.accountKind = 2;
        e.duration = 1;
        return e;
    }

    // Puts a database of a kind of its own (a RequestDB with more answers) in the fixture's
    // place, emptied of the set-up's records.
    template <class DB> DB* ReplaceDatabase() {
        gLocalDB = nullptr;
        delete db;
        auto* replaced = new DB;
        db = replaced;
        gLocalDB = db;
        return replaced;
    }

    RequestDB* db = nullptr;
};

// Host inputs of member "M1234" with the logged-on session's user type, whose requests go to
// `network` while `linkUp` holds.
inline HostTransactionInputs LinkedHostInputs(const win::CMsgTarget& network, const bool& linkUp) {
    HostTransactionInputs inputs;
    inputs.session = [] {
        HostSession s;
        SetFieldText(s.brokerId, "M1234");
        s.userType = gApp.m_Sessions[kMarketCD].m_nUserType;
        return s;
    };
    inputs.interactiveWindow = [&network, &linkUp]() -> const win::CMsgTarget* {
        return linkUp ? &network : nullptr;
    };
    return inputs;
}

// One case of a table: a change to the entry, the session or the contract, and the message id
// and field code it must fail with (0 and 0: it passes).
struct RequestCase {
    const char* name;
    std::function<void(OrderEntryRecord&, CMarketSession&, ContractRecord&)> change;
    int messageId;
    int fieldCode;
};
