// The market-watch store's row check, the option chain's tests of a contract record and the
// default interest rate.

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/SecurityRecords.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int16_t kLastRowKind = 7;
constexpr int32_t kLastRowFlag = 3;
constexpr int16_t kLastRow = 500;
constexpr int kHaltedStatus = 3;
constexpr double kPercentPerRateUnit = 0.01; // rates are held in hundredths of a percent
constexpr char kMidnight[] = "00:00";

} // namespace

bool CGlobalHandler::IsValidMarketWatchRow(const MwListRecord* row) const {
    return row && row->token > 0 && row->secondToken >= 0 && row->marketType >= 1 &&
           row->marketType <= kLastRowKind && row->mwNumber >= 0 &&
           row->mwNumber <= CountMarketWatches() && row->rowFlag >= 0 &&
           row->rowFlag <= kLastRowFlag && row->rowIndex >= 0 && row->rowIndex <= kLastRow;
}

bool CGlobalHandler::IsTextOne(QByteArrayView text) const {
    return text == "1";
}

bool CGlobalHandler::IsRecordFlagOne(const ContractRecord* record) const {
    return record &&
           IsTextOne(QByteArrayView(record->flagText,
                                    qsizetype(strnlen(record->flagText, sizeof record->flagText))));
}

bool CGlobalHandler::IsThree(int value) const {
    return value == kHaltedStatus;
}

bool CGlobalHandler::IsMarketStatusThree(const ContractRecord* record, int n) const {
    // Market types are numbered from 1; the record holds four.
    constexpr int kMarketTypes = int(sizeof record->marketTypes / sizeof record->marketTypes[0]);
    return record && n >= 1 && n <= kMarketTypes && IsThree(record->marketTypes[n - 1].status);
}

bool CGlobalHandler::IsNotZeroChar(char c) const {
    return c != '0';
}

bool CGlobalHandler::IsFirstEligible(const ContractRecord* record) const {
    return record && IsNotZeroChar(record->marketTypes[0].eligibility);
}

int CGlobalHandler::GetTodayHostDate(qint64& out) const {
    QByteArray today;
    if (!FormatHostDate(0, today)) return 0;
    short date[3] = {0, 0, 0};
    const qint64 time = DateTimeToHostTime(date, today.constData(), nullptr, kMidnight);
    if (date[1] == 0) return 0; // the text did not read back as a date
    out = time;
    return 1;
}

bool CGlobalHandler::IsTodayInWindow(qint64 start, qint64 end) const {
    qint64 today = 0;
    if (start == 0 || !GetTodayHostDate(today)) return false;
    return start <= today && (end == 0 || today < end);
}

bool CGlobalHandler::IsTodayInRecordWindow(const ContractRecord* record) const {
    return record && IsTodayInWindow(record->value116, record->value120);
}

double CGlobalHandler::GetDefaultInterestRate() const {
    AssetRecord asset{};
    if (!gLocalDB || gLocalDB->GetAssetInfoFromDB(kDomesticRateToken, &asset) != 0) return 0.0;
    return asset.domesticRate * kPercentPerRateUnit;
}
