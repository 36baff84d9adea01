#include "orders/OrderSession.h"

#include "localdb/LocalDB.h"
#include "orders/PresetText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

namespace OrderSession {

namespace {

const CMarketSession* Session(int market) {
    return market >= 0 && market < kNumMarkets ? &gApp.m_Sessions[market] : nullptr;
}

int Param(int market, int i) {
    const CMarketSession* s = Session(market);
    return s && i >= 0 && i < CMarketSession::kTradingParamWords ? s->m_nTradingParams[i] : 0;
}

// The open/close switch is the second of the four switches of the reply's flag byte.
constexpr int kOpenCloseFeatureFlag = 1;

} // namespace

bool IsLoggedOn(int market) {
    const CMarketSession* s = Session(market);
    return s && s->m_bLoggedOn != 0;
}

QByteArray MemberId(int market) {
    const CMarketSession* s = Session(market);
    return s ? FixedText(s->m_szMemberId).toByteArray() : QByteArray();
}

std::int32_t DefaultLot(int market) {
    const CMarketSession* s = Session(market);
    return s ? s->m_nSysInts48[0] : 0;
}

int OpenCloseFlag(int market) {
    const CMarketSession* s = Session(market);
    return s && s->m_nFeatureFlags[kOpenCloseFeatureFlag] == 1 ? 1 : 0;
}

int GoodTillWord(int market) {
    return Param(market, kGoodTillParam);
}

int AuctionValue(int market, int i) {
    return i >= 0 && i < kAuctionValues ? Param(market, kFirstAuctionValueParam + i) : 0;
}

int AuctionTime(int market, int i) {
    return i >= 0 && i < kAuctionTimes ? Param(market, kFirstAuctionTimeParam + i) : 0;
}

short UserType(int market) {
    const CMarketSession* s = Session(market);
    return s ? s->m_nUserType : short(kUserNone);
}

short BranchId(int market) {
    const CMarketSession* s = Session(market);
    return s ? s->m_nBranch : 0;
}

std::int32_t UserId(int market) {
    const CMarketSession* s = Session(market);
    return s ? s->m_nUserId : 0;
}

std::int16_t InstrumentId(QByteArrayView name) {
    return gLocalDB && !name.isEmpty() ? gHandler.GetInstrumentId(name) : std::int16_t(-1);
}

} // namespace OrderSession
