/*
 * Replaces the base fixture's database with one that answers from plain containers, so a test sets
 * up its case by filling them and later reads back what the engine wrote. The fixture copies the
 * contracts across, points both the base fixture and the global database pointer at the new
 * object, and fixes the clocks. Requests the engine posts are collected in a list. Changes to the
 * tables count from the next read, so fill them before running the query under test.
 */
#pragma once

// What the portfolio tests share: the net-position fixture's contracts and session (dealer 7 of
// branch 3 of member "M1234"), with the tables the portfolio engine reads besides (cumulative
// positions, transaction costs, instruments, market information, assets) held in memory, and
// the exchange date fixed at 25JAN2026, three days before the January expiry.

#include "localdb/AssetRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/VolIrateRecords.h"
#include "positions/PortfolioEngine.h"
#include "services/ExchangeTime.h"
#include "tests/positions/NetPosFixture.h"

#include <QDateTime>
#include <QTimeZone>

class PortfolioDB : public PositionsDB {
public:
    // An empty account in the key matches the trades of every account; iProClient must match in
    // either case. Matches are appended, so what the caller already has in out stays.
    int16_t GetTradesData(OrderTradeTrdData key, std::vector<OrderTradeRecord>& out) override {
        for (const OrderTradeRecord& t : trades)
            if (t.iProClient == key.iProClient &&
                (FieldText(key.cAccountNumber).isEmpty() ||
                 FieldText(t.cAccountNumber) == FieldText(key.cAccountNumber)))
                out.push_back(t);
        return 0;
    }
    // Only the five contract fields are compared, so trades of every account, own or client, come
    // back together.
    void GetContractTradesData(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out) override {
        for (const OrderTradeRecord& t : trades)
            if (FieldText(t.cInstrumentName) == FieldText(key.contract.cInstrumentName) &&
                FieldText(t.cSymbol) == FieldText(key.contract.cSymbol) &&
                t.lExpiryDate == key.contract.lExpiryDate &&
                t.lStrikePrice == key.contract.lStrikePrice &&
                FieldText(t.cOptionType) == FieldText(key.contract.cOptionType))
                out.push_back(t);
    }
    // As the local database: records of one key add up.
    void GetAllCummulativeNetPositionData(QMap<QByteArray, CumNetPosRecord>& map) override {
        // Two records of one key with buyQty 3 and 2 come out as one with 5. Fields other than the
        // two quantities and two values stay those of the first record.
        for (const CumNetPosRecord& r : cumulative) {
            const auto at = map.find(NetPositionKey(r));
            if (at == map.end()) {
                map.insert(NetPositionKey(r), r);
                continue;
            }
            at->buyQty += r.buyQty;
            at->sellQty += r.sellQty;
            at->buyValue += r.buyValue;
            at->sellValue += r.sellValue;
        }
    }
    void GetAllCumNetPositionRecords(std::vector<CumNetPosRecord>& out) override {
        out.insert(out.end(), cumulative.begin(), cumulative.end());
    }
    // One transaction: a refused write leaves the table as it was.
    int16_t WriteNetPosition(const std::vector<CumNetPosRecord>& records) override {
        if (refuseWrites) return NetPosRead::kWriteRefused;
        // The new records replace the whole table; they are not added to it.
        cumulative = records;
        return 0;
    }
    int16_t InitializeCummulativeNetPosInfo() override {
        cumulative.clear();
        return 0;
    }
    int16_t AddTransactionCostToDB(const TransactionCostRecord* r, int16_t) override {
        // Counts down to a failure: with costWritesLeft at 2, two writes succeed and the third
        // returns -2, storing nothing. Starting from -1 the count moves away from 0, so no write
        // is refused.
        if (costWritesLeft == 0) return -2;
        --costWritesLeft;
        costs[FieldText(r->instrumentName).toByteArray()] = *r;
        ++costWrites;
        return 0;
    }
    int16_t ReadTransactionCostFromDB(TransactionCostRecord* r, int16_t) override {
        const auto it = costs.find(FieldText(r->instrumentName).toByteArray());
        if (it == costs.end()) return -2;
        *r = it->second;
        return 0;
    }
    int16_t ReadTransactionCostFromDBFirstRecord(TransactionCostRecord* out, int32_t kind,
                                                 int16_t) override {
        // The map is ordered by name, so "first" means alphabetically first, not first written. A
        // cost whose instrument is not listed gets id -1 and so counts as a non-option.
        for (const auto& [name, cost] : costs) {
            const int16_t id = instruments.count(name.toStdString())
                                   ? instruments.at(name.toStdString())
                                   : int16_t(-1);
            if ((kind == CostInstrumentKind::kOptions) == (id > 1000)) {
                *out = cost;
                return 0;
            }
        }
        return -2;
    }
    int16_t GetAllInstruments(std::vector<InstrumentRecord>& list) override {
        for (const auto& [name, id] : instruments) {
            InstrumentRecord r{};
            r.instrumentId = id;
            SetFieldText(r.instrumentName, QByteArray::fromStdString(name));
            list.push_back(r);
        }
        return 0;
    }
    int16_t GetMarketInfo(int32_t token, MktInfoRecord* out) override {
        const auto it = lastPrices.find(token);
        if (it == lastPrices.end()) return -2;
        *out = MktInfoRecord{};
        out->lastTradedPrice = it->second;
        return 0;
    }
    int16_t ReadAssetInfo(int32_t token, AssetRecord* out) override {
        const auto it = assets.find(token);
        if (it == assets.end()) return -2;
        *out = it->second;
        return 0;
    }
    int16_t GetAssetInfoFromDB(int32_t token, AssetRecord* out) override {
        return ReadAssetInfo(token, out);
    }
    // No volatility or interest rate is ever on record here, so callers take their not-found path.
    int16_t GetAssetVolIntRateFromDB(int, int32_t, AssetVolIrateRecord*) override { return -2; }

    std::vector<CumNetPosRecord> cumulative;
    std::map<QByteArray, TransactionCostRecord> costs;
    int costWritesLeft = -1; // -1: every write succeeds
    int costWrites = 0;
    std::map<int32_t, int32_t> lastPrices; // token -> units of 1e-7
    std::map<int32_t, AssetRecord> assets;
};

inline constexpr int32_t kJan31 = kJan28 + 3 * 86400; // 31JAN2026 14:30
inline constexpr int32_t kAsset = 26000;              // the USDINR asset

class PortfolioFixture : public NetPosFixture {
protected:
    void SetUp() override {
        NetPosFixture::SetUp();
        // 19800 seconds is UTC+5:30, so the instant is the same whatever the time zone of the
        // machine running the tests.
        const qint64 nowMs =
            QDateTime(QDate(2026, 1, 25), QTime(10, 0), QTimeZone(19800)).toMSecsSinceEpoch();
        ExchangeTime::SetClock([nowMs] { return nowMs; });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
        gApp.m_ExchangeClock.SetHostTime(nowMs / 1000 - ExchangeTime::kHostEpochUnix);

        pdb = new PortfolioDB;
        // Must come before the delete below, which frees the source. Contracts are all that is
        // carried over; other data put in the old object is lost.
        pdb->contracts = db->contracts;
        for (ContractRecord& c : pdb->contracts)
            c.assetToken = kAsset;
        delete db;
        // db and pdb name one object, so whoever swaps in another database must set both, and
        // gLocalDB too.
        db = pdb;
        gLocalDB = pdb;
        Session().m_nHostInquiry = 0;
        Session().m_nUserIdCopy = 7;
        // Returning true tells the engine the request went out, while the bytes stay in requests
        // for the test to inspect.
        portfolio.m_fnPost = [this](const QByteArray& r) {
            requests.push_back(r);
            return true;
        };
    }
    void TearDown() override {
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
        NetPosFixture::TearDown();
    }

    // An option contract of the USDINR asset; strike in units of 1e-7.
    ContractRecord& AddOption(int32_t token, int32_t expiry, int32_t strike, const char* type) {
        // Use the returned reference before adding another contract, since growing the list may
        // move its elements.
        ContractRecord c = Contract(token, "OPTCUR", "USDINR", expiry, strike, type);
        c.assetToken = kAsset;
        pdb->contracts.push_back(c);
        return pdb->contracts.back();
    }
    void SetSpot(double price) {
        AssetRecord a{};
        a.token = kAsset;
        // Rounds instead of truncating, as a product such as 82.57 * 1e7 may fall just below the
        // whole number. 82.0 gives 820000000; prices above about 214.7 do not fit in 32 bits.
        a.dealPrice = int32_t(std::llround(price * 1e7));
        pdb->assets[kAsset] = a;
    }
    // A brought-forward position in the USDINR future of 28JAN, entered by user 7 of branch 3.
    static CumNetPosRecord CumFuture(int32_t buyQty) {
        CumNetPosRecord r{};
        SetFieldText(r.instrumentName, "FUTCUR");
        SetFieldText(r.symbol, "USDINR");
        r.expiryDate = kJan28;
        // A future carries strike -1 and option type "XX"; both must match the contract's own
        // fields for the position to be found under it.
        r.strikePrice = -1;
        SetFieldText(r.optionType, "XX");
        r.buyQty = buyQty;
        r.branchId = 3;
        r.userId = 7;
        return r;
    }
    // Sets just the four totals; the rest of each cost stays zero.
    static TransactionCostRecord Cost(const char* instrument, double proBuy, double proSell,
                                      double cliBuy, double cliSell) {
        TransactionCostRecord r{};
        SetFieldText(r.instrumentName, instrument);
        r.proBuy.total = proBuy;
        r.proSell.total = proSell;
        r.clientBuy.total = cliBuy;
        r.clientSell.total = cliSell;
        return r;
    }
    static int32_t ExpiryOf(const char* date) {
        return int32_t(
            gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(nullptr, date, nullptr, nullptr)));
    }

    PortfolioDB* pdb = nullptr;
    CPortfolioEngine portfolio;
};
