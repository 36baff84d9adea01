/*
 * Gives order entry read-only access to the per-market session records in gApp, plus one
 * application-wide flag and an instrument lookup. Getters that take a market go through Session,
 * directly or by way of Read or Param, so a market number out of range yields a neutral value
 * instead of an out-of-bounds read. Nothing is cached, so each call sees the record as it is at
 * that moment. Only IsLoggedOn looks at the logon flag; the other getters return what the record
 * holds whether or not the market is logged on.
 */
#include "orders/OrderSession.h"

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "orders/PresetText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

namespace OrderSession {

namespace {

// The pointer leads into gApp itself, not to a copy. It is null for a negative market and for
// kNumMarkets or above, so callers test it before use.
const CMarketSession* Session(int market) {
    return market >= 0 && market < kNumMarkets ? &gApp.m_Sessions[market] : nullptr;
}

// A member of a market's session record; `none` for a market there is none of.
template <class T> T Read(int market, T CMarketSession::*member, T none = T{}) {
    const CMarketSession* s = Session(market);
    return s ? s->*member : none;
}

// A 0 may be the stored word or the answer to a bad market or index; callers can't tell them
// apart.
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
    return s ? FieldText(s->m_szMemberId).toByteArray() : QByteArray();
}

std::int32_t DefaultLot(int market) {
    const CMarketSession* s = Session(market);
    return s ? s->m_nDefaultLot : 0;
}

int OpenCloseFlag(int market) {
    const CMarketSession* s = Session(market);
    return s && s->m_nFeatureFlags[kOpenCloseFeatureFlag] == 1 ? 1 : 0;
}

int GoodTillWord(int market) {
    return Param(market, kGoodTillParam);
}

int AuctionValue(int market, int i) {
    // The index is checked against the group's own size because Param only checks the whole array.
    // With i = 2 this reads word 3; i = 3 would otherwise reach word 4, the first auction time.
    return i >= 0 && i < kAuctionValues ? Param(market, kFirstAuctionValueParam + i) : 0;
}

int AuctionTime(int market, int i) {
    return i >= 0 && i < kAuctionTimes ? Param(market, kFirstAuctionTimeParam + i) : 0;
}

short UserType(int market) {
    const CMarketSession* s = Session(market);
    // The fallback is kUserNone, not a plain zero as in most getters here.
    return s ? s->m_nUserType : short(kUserNone);
}

short BranchId(int market) {
    return Read(market, &CMarketSession::m_nBranch);
}

std::int32_t UserId(int market) {
    return Read(market, &CMarketSession::m_nUserId);
}

short LogonKind(int market) {
    return Read(market, &CMarketSession::m_nLogonKind);
}

char MemberStatus(int market) {
    // The sign-on reply's member status byte.
    return Read(market, &CMarketSession::m_cSignOnByte);
}

int MarketEligibility(int market, int which) {
    const CMarketSession* s = Session(market);
    // The index is one of the Eligibility values, 0 to 3; others give 0, which reads as not
    // eligible.
    return s && which >= 0 && which < 4 ? s->m_nSignOnFlags[which] : 0;
}

short NormalMarketStatus(int market) {
    const CMarketSession* s = Session(market);
    return s ? s->m_nTradingStatus[kNormalMarket] : 0;
}

short OddLotMarketStatus(int market) {
    const CMarketSession* s = Session(market);
    return s ? s->m_nTradingStatus[kOddLotMarket] : 0;
}

short AuctionMarketStatus(int market) {
    // The system information gives the statuses in the order of the eligibility words.
    const CMarketSession* s = Session(market);
    return s ? s->m_nTradingStatus[kAuctionMarket] : 0;
}

std::int32_t DefaultTick(int market) {
    return Read(market, &CMarketSession::m_nDefaultTick);
}

char SpecialTermsEligibility(int market) {
    return Read(market, &CMarketSession::m_cSpecialTermsEligibility);
}

short MaxGoodTillDays(int market) {
    return Read(market, &CMarketSession::m_nMaxGoodTillDays);
}

short DisclosedPercent(int market) {
    return Read(market, &CMarketSession::m_nDisclosedPercent);
}

double MarketPriceProtection(int market) {
    return Read(market, &CMarketSession::m_dMarketPriceProtection);
}

int DebarredClients() {
    return gApp.m_bDebarredClients;
}

std::int16_t InstrumentId(QByteArrayView name) {
    // Without a local database, or with an empty name, the answer is -1 and the handler is not
    // asked.
    return gLocalDB && !name.isEmpty() ? gHandlerDB.GetInstrumentId(name) : std::int16_t(-1);
}

} // namespace OrderSession
