#include "quotes/OptionChainModel.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <algorithm>

namespace {

// The local database's selection takes a strike of 0 as any strike.
constexpr int32_t kAnyStrike = 0;
constexpr int kNormalMarket = 0;
constexpr int16_t kSuspended = 3;

bool IsCall(QByteArrayView type) {
    return type == "CA" || type == "CE";
}
bool IsPut(QByteArrayView type) {
    return type == "PA" || type == "PE";
}

void DropStrike(StrikeLadder& ladder, int32_t strike) {
    const auto it = std::find(ladder.strikes.begin(), ladder.strikes.end(), strike);
    if (it == ladder.strikes.end()) return;
    ladder.calls.erase(strike);
    ladder.puts.erase(strike);
    ladder.strikes.erase(it);
}

// Today as host time at the day's start, on the exchange's clock.
qint64 Today() {
    QByteArray text;
    gHandler.FormatHostDate(0, text);
    return gHandler.DateTimeToHostTime(nullptr, text.constData(), nullptr, nullptr);
}

} // namespace

int COptionChainModel::QueryContracts(std::vector<ContractRecord>& list, QByteArrayView instrument,
                                      QByteArrayView symbol, const char* expiryText) {
    const qint64 day = gHandler.DateTimeToHostTime(nullptr, expiryText, nullptr, nullptr);
    if (day <= 0) return 0;
    ContractKey criteria{};
    SetFieldText(criteria.instrumentName, instrument);
    SetFieldText(criteria.symbol, symbol);
    SetFieldText(criteria.series, "XX");
    criteria.expiryDate = int32_t(gHandler.ToExpiryTime(day));
    criteria.strikePrice = kAnyStrike;
    SetFieldText(criteria.optionType, "AL");
    const int16_t result = gLocalDB->GetMultipleSecBySelection(criteria, list);
    // -2: nothing at or after the criteria, an empty answer.
    return result == 0 || result == -2 ? 1 : 0;
}

int COptionChainModel::CollectStrikes(const std::vector<ContractRecord>& contracts,
                                      QByteArrayView symbol, StrikeLadder& ladder) {
    ladder = {};
    if (contracts.empty()) return 0;
    ladder.strikes.reserve(contracts.size());
    int32_t lastDropped = 0;
    for (const ContractRecord& queried : contracts) {
        ContractRecord c;
        if (gLocalDB->GetSecRecordByDescriptor(ContractKeyOf(queried), &c, -1) != 0) continue;
        if (c.marketTypes[kNormalMarket].eligibility == '0') continue;
        if (FieldText(c.symbol) != symbol) continue;
        if (FieldText(c.flagText) == "1" || c.strikePrice == lastDropped) {
            DropStrike(ladder, c.strikePrice);
            lastDropped = c.strikePrice;
            continue;
        }
        const QByteArrayView type = FieldText(c.optionType);
        if (IsCall(type))
            ladder.calls[c.strikePrice] = c;
        else if (IsPut(type))
            ladder.puts[c.strikePrice] = c;
        if (std::find(ladder.strikes.begin(), ladder.strikes.end(), c.strikePrice) ==
            ladder.strikes.end())
            ladder.strikes.push_back(c.strikePrice);
    }
    std::sort(ladder.strikes.begin(), ladder.strikes.end());
    return 1;
}

bool COptionChainModel::IsContractActive(const ContractRecord* contract) {
    if (!contract) return false;
    const MarketTypeEntry& normal = contract->marketTypes[kNormalMarket];
    if (normal.eligibility == '0' || normal.status == kSuspended) return false;
    const qint64 today = Today();
    const int32_t start = contract->value116;
    const int32_t end = contract->value120;
    return !(start != 0 && start <= today && (end == 0 || end > today));
}
