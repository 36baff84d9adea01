/*
 * Lets a test run the net-position engine against plain vectors and callbacks. SetUp publishes a
 * PositionsDB through gLocalDB, enters its contracts and instrument ids in the global tables, logs
 * the session on and ties the host's callbacks to fixture fields. It builds no engine: a test
 * first changes the session, the database rows or the canned answers, then calls Engine(), which
 * creates one on first use. Trades and replies made by the static helpers go in; requests, printed
 * lines and the page's controls are what a test reads back. TearDown drops the engine before the
 * session and database it was working with.
 */
#pragma once

// What the net-position tests share: a local database in memory with two currency futures
// (USDINR 1001, EURINR 1002) and an option (USDINR 1003), the user's trades and opening
// positions, the currency-derivatives session of dealer 7 of branch 3 of member "M1234", and an
// engine whose requests and prints are kept.

#include "localdb/GiveUpRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "positions/NetPosEngine.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"
#include "services/InstrumentIdMap.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/Sandbox.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Seconds counted from 1 January 1980: 1454077800 is 16829 days and 52200 seconds, which gives 28
// January 2026 at 14:30. kFeb25 is 2419200 seconds, or 28 days, later.
inline constexpr int32_t kJan28 = 1454077800; // 28JAN2026 14:30
inline constexpr int32_t kFeb25 = 1456497000; // 25FEB2026 14:30

// The return codes differ by method, and -2 has two meanings here: the list readers return it
// after delivering rows, while the single-record lookups return it when nothing matches and 0 when
// something does.
class PositionsDB : public CLocalDB {
public:
    void GetAllTradesData(std::vector<OrderTradeRecord>& out) override {
        out.insert(out.end(), trades.begin(), trades.end());
    }
    // Ignores the key and delivers the trades unfiltered, so choosing the right ones is left to
    // the caller. The test for 8 looks at `out` itself, which may already hold rows, since trades
    // are appended.
    int16_t GetMultipleOrdInfo(OrderTradeIndexG, std::vector<OrderTradeRecord>& out,
                               int16_t) override {
        out.insert(out.end(), trades.begin(), trades.end());
        return out.empty() ? 8 : -2;
    }
    int16_t GetSecInfo(int32_t token, ContractRecord* out) override {
        for (const ContractRecord& c : contracts)
            if (c.token == token) {
                *out = c;
                return 0;
            }
        // A token that is not found gives 1 here, not the -2 of the lookups by key.
        return 1;
    }
    // Matches on symbol, instrument name, expiry and strike; the option type takes no part.
    // Contracts added by a test must differ in one of those four, or the first one in the vector
    // is returned.
    int16_t GetSecurityForNetPos(ContractKey key, ContractRecord* out) override {
        for (const ContractRecord& c : contracts)
            if (FieldText(c.symbol) == FieldText(key.symbol) &&
                FieldText(c.instrumentName) == FieldText(key.instrumentName) &&
                c.expiryDate == key.expiryDate && c.strikePrice == key.strikePrice) {
                *out = c;
                return 0;
            }
        return -2;
    }
    int16_t GetSecRecordByDescriptor(ContractKey key, ContractRecord* out, int16_t) override {
        return GetSecurityForNetPos(key, out);
    }
    int16_t GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) override {
        const auto it = instruments.find(FieldText(name.name).toByteArray().toStdString());
        if (it == instruments.end()) return -2;
        *out = InstrumentRecord{};
        out->instrumentId = it->second;
        return 0;
    }
    // Clears the record in either case and knows the single participant P0001, so another id
    // serves as an invalid one.
    int16_t GetParticpantInfo(ParticipantKey key, ParticipantRecord* out) override {
        *out = ParticipantRecord{};
        return FieldText(key.participantId) == "P0001" ? 0 : -2;
    }
    int16_t GetMultipleOpNpInfo(std::vector<OpNpRecord>& out, int16_t) override {
        out.insert(out.end(), opening.begin(), opening.end());
        return opening.empty() ? 9 : -2;
    }
    // Takes the key as a starting point: rows with that token or a higher one are appended, in the
    // vector's order and whatever their account. GetOpNpInfo, by contrast, wants the exact token
    // and account.
    int16_t GetOpNpDetails(OpNpKey key, std::vector<OpNpRecord>& out, int16_t) override {
        for (const OpNpRecord& r : opening)
            if (r.token >= key.token) out.push_back(r);
        return out.empty() ? 9 : -2;
    }
    int16_t GetOpNpInfo(OpNpKey key, OpNpRecord* out, int16_t) override {
        for (const OpNpRecord& r : opening)
            if (r.token == key.token && FieldText(r.accountCode) == FieldText(key.accountCode)) {
                *out = r;
                return 0;
            }
        return -2;
    }
    // Accepted writes go to `stored` and not to `opening`, so later reads still see the rows the
    // test set up. A refused write leaves no trace.
    int16_t UpdateNetPos(OpNpKey, OpNpRecord record, int16_t) override {
        if (refuseWrites) return -2;
        stored.push_back(record);
        return 0;
    }
    // Replaces the caller's list instead of appending to it, and reports success as 0, unlike the
    // other list readers.
    int16_t GetGvUpInfo(std::vector<GiveUpRecord>& list, int16_t) override {
        list = giveUps;
        return list.empty() ? 10 : 0;
    }
    int16_t GetOpNpInSeq(std::vector<ProOpNpRecord>& out, int16_t) override {
        out = pro;
        return out.empty() ? 9 : -2;
    }
    int16_t GetMultipleProOpNpInfo(std::vector<ProOpNpRecord>& out, int16_t) override {
        return GetOpNpInSeq(out, 1);
    }
    int16_t GetOpNpProDetails(ProOpNpKey, std::vector<ProOpNpRecord>& out, int16_t) override {
        return GetOpNpInSeq(out, 1);
    }

    std::vector<OrderTradeRecord> trades;
    std::vector<ContractRecord> contracts;
    std::map<std::string, int16_t> instruments{{"FUTCUR", 201}, {"FUTIRT", 202}, {"OPTCUR", 1001}};
    std::vector<OpNpRecord> opening;
    std::vector<OpNpRecord> stored;
    bool refuseWrites = false;
    std::vector<GiveUpRecord> giveUps;
    std::vector<ProOpNpRecord> pro;
};

class NetPosFixture : public Sandbox {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        Sandbox::SetUp();
        db = new PositionsDB;
        gLocalDB = db;
        // The instrument ids by name, as the local database enters them when it opens.
        for (const auto& [name, id] : db->instruments)
            gInstrumentIdMap().Set(QByteArray::fromStdString(name), id);
        db->contracts = {
            Contract(1001, "FUTCUR", "USDINR", kJan28), Contract(1002, "FUTCUR", "EURINR", kJan28),
            Contract(1003, "OPTCUR", "USDINR", kJan28, 825000000, "CE"),
            Contract(1004, "FUTCUR", "USDINR", kFeb25), Contract(1005, "FUTIRT", "NSETB", kJan28)};
        // The 1000 multiplies quantity and price in the expected values: 2 bought at 82.5 make 2 x
        // 82.5 x 1000 = 165000, shown as 1.65 lacs.
        for (const ContractRecord& c : db->contracts) {
            handlerContracts.AddContractParams(c.token, FieldText(c.symbol),
                                               ContractParams{1000, 4, 0, 0});
            handlerContracts.AddContractDecimals(c.token, FieldText(c.symbol), 4);
        }
        CMarketSession& s = Session();
        s.Reset();
        s.m_bLoggedOn = 1;
        SetFieldText(s.m_szMemberId, "M1234");
        s.m_nMemberCategory = 1;
        s.m_nUserType = kUserDealer;
        s.m_nUserId = 7;
        s.m_nBranch = 3;
        // The request is kept before postOk is returned, so one that could not go is counted in
        // `requests` too. The callbacks read the fixture's fields when they are called, so a test
        // may change postOk or savePath between two steps.
        host.post = [this](const QByteArray& r) {
            requests.push_back(r);
            return postOk;
        };
        host.saveFileName = [this](const QString&) { return savePath; };
        host.print = [this](const QStringList& lines) { printed = lines; };
        host.printing = [] { return false; };
        host.sheetButtonsEnabled = [this](bool on) { buttonsEnabled = on; };
    }
    void TearDown() override {
        engine.reset();
        Session().Reset();
        gLocalDB = nullptr;
        delete db;
        Sandbox::TearDown();
    }

    static CMarketSession& Session() { return gApp.m_Sessions[kMarketCD]; }

    // Created on first use, so session changes made before the first call are in place when the
    // engine is constructed. After engine.reset() the next call builds a fresh one from the same
    // host.
    CNetPosEngineFO& Engine() {
        if (!engine) engine = std::make_unique<CNetPosEngineFO>(host);
        return *engine;
    }
    PageControl& Control(int id) { return Engine().Page()[id]; }
    QStringList Lines() { return Engine().Page().lines; }
    QString Status() { return Control(NetPosCtl::kStatus).text; }

    // The defaults describe a future: strike -1 and option type "XX". An option passes its strike
    // in units of 1e-7, so 825000000 is 82.5.
    static ContractRecord Contract(int32_t token, const char* instrument, const char* symbol,
                                   int32_t expiry, int32_t strike = -1,
                                   const char* optionType = "XX") {
        ContractRecord c{};
        c.token = token;
        SetFieldText(c.instrumentName, instrument);
        SetFieldText(c.symbol, symbol);
        SetFieldText(c.series, "XX");
        c.expiryDate = expiry;
        c.strikePrice = strike;
        SetFieldText(c.optionType, optionType);
        return c;
    }

    // A trade of dealer 7 of branch 3: side 1 buy, 2 sell; price in units of 1e-7.
    static OrderTradeRecord Trade(const ContractRecord& c, int16_t side, int32_t qty, int32_t price,
                                  int16_t proClient = 1, char flag = 'P',
                                  const char* account = "C1") {
        OrderTradeRecord t{};
        t.iOrderTradeStatus = OrderKind::kTrade;
        t.iLatestStatus = LatestStatus::kTrade;
        // The trade names its contract by the descriptor fields that GetSecurityForNetPos
        // compares, so they are copied from the contract record.
        CopyFieldText(t.cInstrumentName, c.instrumentName);
        CopyFieldText(t.cSymbol, c.symbol);
        t.lExpiryDate = c.expiryDate;
        t.lStrikePrice = c.strikePrice;
        CopyFieldText(t.cOptionType, c.optionType);
        SetFieldText(t.cBrokerId, "M1234");
        t.iBuySell = side;
        t.iProClient = proClient;
        t.cGiveupflag = flag;
        SetFieldText(t.cAccountNumber, account);
        t.lFillQty = qty;
        t.lFillPrice = price;
        // Branch, dealer and member are those SetUp gives the session, which makes the trade the
        // logged-on dealer's own.
        t.iUsrBranchNo = 3;
        t.iTraderNum = 7;
        return t;
    }
    // An unknown token falls back to the first contract, 1001, so a mistyped token does not fail
    // here. The reference points into db->contracts and does not outlive a change to that vector.
    const ContractRecord& C(int32_t token) {
        for (const ContractRecord& c : db->contracts)
            if (c.token == token) return c;
        return db->contracts.front();
    }
    static OpNpRecord Opening(int32_t token, const char* account, int32_t buyOpen, int32_t sellOpen,
                              double price) {
        OpNpRecord r{};
        SetFieldText(r.accountCode, account);
        r.token = token;
        r.buyOpenQty = buyOpen;
        r.sellOpenQty = sellOpen;
        r.marketPrice = price;
        return r;
    }

    // A reply 1772 of records {token, quantity, value}; `count` announces another count.
    static QByteArray Reply(std::vector<NetPosReplyRecord> records, int count = -1,
                            int16_t error = 0) {
        MessageHeader h{};
        h.transCode = 1772;
        h.errorCode = error;
        // The header is appended as it lies in memory; only the count and the record fields are
        // put through ToWire.
        QByteArray m(reinterpret_cast<const char*>(&h), sizeof h);
        const int16_t n = ToWire(int16_t(count < 0 ? int(records.size()) : count));
        m.append(reinterpret_cast<const char*>(&n), 2);
        // Each record is taken by value, because its fields are converted in place before they are
        // appended.
        for (NetPosReplyRecord r : records) {
            r.token = ToWire(r.token);
            r.netQty = ToWire(r.netQty);
            r.netValue = ToWire(r.netValue);
            m.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        return m;
    }
    // The continuation token of a sent request.
    static int32_t TokenOf(const QByteArray& request) {
        return FromWire(ReadAt<int32_t>(request.constData(), 58));
    }

    // Owned by the fixture: SetUp allocates it and TearDown deletes it after clearing gLocalDB.
    PositionsDB* db = nullptr;
    NetPosHost host;
    std::unique_ptr<CNetPosEngineFO> engine;
    std::vector<QByteArray> requests;
    bool postOk = true;
    QStringList printed;
    QString savePath; // what the save dialog answers
    // Starts true, so a false seen by a test can only come from the engine's call.
    bool buttonsEnabled = true;
};
