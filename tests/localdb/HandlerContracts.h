#pragma once

// Contracts a test enters into the handler's lookup maps (gHandler: price decimals, contract
// parameters and expiry texts by token and symbol), given back when the test ends. The maps keep
// an entry once made, so giving back puts back what each token and symbol read before: one the
// maps did not hold reads as such again. The entries are put back last one first.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

class HandlerContracts {
public:
    HandlerContracts() = default;
    HandlerContracts(const HandlerContracts&) = delete;
    HandlerContracts& operator=(const HandlerContracts&) = delete;
    ~HandlerContracts() { GiveBack(); }

    void AddContractDecimals(std::int32_t token, QByteArrayView symbol, std::int16_t decimals) {
        Keep(token, symbol);
        gHandler.AddContractDecimals(token, symbol, decimals);
    }
    void AddContractParams(std::int32_t token, QByteArrayView symbol,
                           const ContractParams& params) {
        Keep(token, symbol);
        gHandler.AddContractParams(token, symbol, params);
    }
    // As the host's new contract is entered (CGlobalHandlerDB::RegisterContract).
    void RegisterContract(const ContractRecord& rec) {
        Keep(rec.token, FieldText(rec.symbol));
        gHandlerDB.RegisterContract(rec);
    }

    // A contract that the program entered itself (a logon builds the maps from the local
    // database): given back as one the maps did not hold.
    void Forget(std::int32_t token, QByteArrayView symbol) {
        m_kept.push_back({token, symbol.toByteArray(), kDefaultPriceDecimals, kDefaultPriceDecimals,
                          ContractParams{kDefaultMultiplier, kDefaultPriceDecimals, 0, 0},
                          QByteArray()});
    }

    // Every contract of the local database, as the program enters them (a logon, a contract
    // the host adds): forgotten.
    void ForgetStoredContracts() {
        std::vector<ContractRecord> table;
        const std::int32_t count = gLocalDB ? gLocalDB->ReadAllSecRecords(table) : 0;
        for (std::int32_t i = 0; i < count; ++i)
            Forget(table[std::size_t(i)].token, FieldText(table[std::size_t(i)].symbol));
    }

    // What the maps read now for every token and symbol entered since the start.
    void GiveBack() {
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
            // Token 0 reads the default whatever the map holds: it carries the symbol's values.
            gHandler.AddContractDecimals(it->token, it->symbol, it->tokenDecimals);
            gHandler.AddContractDecimals(0, it->symbol, it->symbolDecimals);
            gHandler.AddContractParams(0, it->symbol, it->symbolParams);
            gHandler.AddSymbolExpiryText(it->symbol, it->expiryText);
        }
        m_kept.clear();
    }

private:
    struct Kept {
        std::int32_t token;
        QByteArray symbol;
        std::int16_t tokenDecimals;
        std::int16_t symbolDecimals;
        ContractParams symbolParams;
        QByteArray expiryText;
    };
    void Keep(std::int32_t token, QByteArrayView symbol) {
        Kept k{token,
               symbol.toByteArray(),
               gHandler.GetTokenDecimals(token),
               gHandler.GetSymbolDecimals(symbol),
               ContractParams{},
               gHandler.GetSymbolExpiryText(symbol)};
        gHandler.GetSymbolContractParams(symbol, k.symbolParams);
        m_kept.push_back(k);
    }

    std::vector<Kept> m_kept;
};
