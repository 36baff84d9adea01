#pragma once

#include "services/MarketWatchRegistry.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <span>

class CGlobalHandler;
struct ContractRecord;
struct CrossCurrContractRecord;
struct MwListRecord;
struct OrderPreset;
struct OrderTradeRecord;
struct SpdContractRecord;
struct SpreadQuote;

// CGlobalHandlerDB: the global handler's operations that read the local database or take its
// record layouts (gHandlerDB). They sit with the local database so that the handler itself
// (services/GlobalHandler.h), which they use, needs nothing above the services. Each group is
// implemented in its own GlobalHandlerDB<Area>.cpp.
class CGlobalHandlerDB {
public:
    // The operations work with the given handler: they fill its lookup maps and use its texts,
    // times and prices.
    explicit CGlobalHandlerDB(CGlobalHandler& handler) : m_handler(handler) {}
    CGlobalHandlerDB(const CGlobalHandlerDB&) = delete;
    CGlobalHandlerDB& operator=(const CGlobalHandlerDB&) = delete;

    // --- spread and cross-currency quotes ---
    // The quote of a spread row from both legs' regular-lot market by price and the spread's
    // own book in the local database; a record that cannot be read counts as zeros. 0 and
    // nothing written when either token is 1000 or less.
    int BuildSpreadQuote(qint32 token1, qint32 token2, SpreadQuote* quote) const;
    // The same for a cross-currency row, without the spread's own book.
    int BuildCrossQuote(qint32 token1, qint32 token2, SpreadQuote* quote) const;
    // a*b*(p + c*1e-7) + p*a*b, p being the asset's last traded price (its market information)
    // or else the contract's face value, in rupees. 0 when neither record is found.
    int ComputeAssetValue(qint32 token, double a, double* value, double b, double c) const;

    // --- contract lookup maps, instrument lookups, two-leg texts ---
    // The handler's lookup maps (CGlobalHandler::GetTokenDecimals and the others) are built
    // from the local database's contract records at logon completion, on the main thread.
    void BuildContractMaps();
    void BuildContractParamMaps();
    // Enters a contract the host added: its decimals, parameters and contract key (main thread,
    // like the builds).
    void RegisterContract(const ContractRecord& rec);
    // Enters contracts the host added, in their order, as RegisterContract enters each: a
    // contract whose symbol and parameters are those its symbol was given last in the call
    // leaves the symbol's entries as they stand.
    void RegisterContracts(std::span<const ContractRecord> records);
    // Sets the contract key of every contract record to its token.
    void FillContractKeyMap();
    // The instrument id of a name from the instrument records (-1 when not found) and its
    // market: 1 for a derivative (id above 200), else 0.
    std::int16_t GetInstrumentId(QByteArrayView name) const;
    int GetInstrumentMarket(QByteArrayView name) const;
    // Reads a contract by its texts: instrument, symbol, DDMMMYYYY expiry (its 14:30), and for
    // an option the strike text and option type; 1 and the record in out when found, else 0.
    int FindContract(QByteArrayView instrument, QByteArrayView symbol, const char* expiryText,
                     QByteArrayView strikeText, QByteArrayView optionType,
                     ContractRecord& out) const;
    // The price decimals of the future of symbol, instrument and expiry (7 when not found);
    // kind is always 3.
    void GetContractDecimals(QByteArrayView symbol, QByteArrayView instrument,
                             const char* expiryText, int& kind, int& decimals) const;
    // The price of the asset under a contract as text, with the asset's decimals: of an
    // option's asset when the option is found and still traded, of the asset of the first
    // future of the instrument, symbol and expiry. The text stays as it was when there is no
    // such contract or asset.
    void GetUnderlyingPriceText(const ContractDescriptor& descriptor, QByteArray& out) const;
    // The InstrumentClass (GlobalHandlerCodes.h) of the instrument record of the name.
    int GetInstrumentClass(QByteArrayView name) const;
    // 1 when an instrument record is named by the first six characters of the name.
    int InstrumentExists(QByteArrayView name) const;
    // The instrument name of the capital-market security of symbol and series; empty when
    // there is none.
    QByteArray GetCMSecurityText(QByteArrayView symbol, QByteArrayView series) const;
    // The contract texts of both legs of the preset from a spread record (series included) or
    // a cross-currency record (series left as they are); leg 1's market-type letter "N".
    void FormatSpreadContractLegs(const SpdContractRecord& contract, OrderPreset& preset) const;
    void FormatTwoLegContractTexts(const CrossCurrContractRecord& contract,
                                   OrderPreset& preset) const;

    // --- order records from host order messages ---
    // Fills the caller's zeroed record from a host order message of the derivatives market:
    // its header as the program holds it (local order), its body as received (wire order, left
    // unchanged). The entry times of every message but an order confirmation or a quick
    // cancellation result come from the order's current record in the local database. False,
    // and the record untouched, when the message is too short for the fields read.
    [[nodiscard]] bool UnpackOrderMessage(QByteArrayView message, OrderTradeRecord& record) const;
    // The same fill for the auction family: series "GS", expiry -1, the auction number from the
    // good-till field (its low 16 bits; the good-till date stays 0), and the stored order read
    // from the auction order table.
    [[nodiscard]] bool UnpackOrderConfirmation(QByteArrayView message,
                                               OrderTradeRecord& record) const;

    // --- the market-watch store's rows, the option chain's tests of contract records ---
    // A row read from the market-watch store is kept when its token is above 0, its second
    // token 0 or more, its kind 1 to 7, its market-watch number 0 to the number of market
    // watches, its row flag 0 to 3 and its row 0 to 500; a null row is refused.
    bool IsValidMarketWatchRow(const MwListRecord* row) const;
    // The option chain's tests of a contract record (a null record answers false).
    bool IsRecordFlagOne(const ContractRecord* record) const;
    // The status of market entry n (0 to 3) is 3.
    bool IsMarketStatusThree(const ContractRecord* record, int n) const;
    // The eligibility of market entry 0 is not "0".
    bool IsFirstEligible(const ContractRecord* record) const;
    // Today lies in the record's window (CGlobalHandler::IsTodayInWindow).
    bool IsTodayInRecordWindow(const ContractRecord* record) const;
    // The domestic interest rate of the default asset record in percent; 0 without one.
    double GetDefaultInterestRate() const;
    // The last price stored for a contract (units of 1e-7): its market-info record of the normal
    // market, else the market watch's stored row of the current market; 0 when neither exists.
    std::int32_t StoredLastPrice(std::int32_t token) const;
    // One contract of the option chain: its token and its underlying and option prices in units
    // of 1e-7 (0 or less: not known yet).
    struct ChainEntry {
        std::int32_t token = 0;
        double underlyingPrice = 0;
        double optionPrice = 0;
    };
    // The implied volatility of a chain entry in percent, 0 when none is found. Missing prices
    // are looked up (the underlying's index value or stored price, the option's stored price)
    // and kept in the entry.
    double ComputeChainImpliedVolatility(ChainEntry& entry) const;

private:
    bool FillOrderRecord(QByteArrayView message, OrderTradeRecord& record, bool auction) const;

    CGlobalHandler& m_handler;
};

// The operations of gHandler.
extern CGlobalHandlerDB& gHandlerDB;
