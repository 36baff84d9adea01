#pragma once

// The named codes of net positions, shared by the Net Position sheet and the portfolio
// monitor: pro or client, the account classes of the "Net Position for" box and the host
// request's class texts, the kinds of net position, and the portfolio's position kinds, pricing
// models and scenario account types.

#include <cstdint>

// A trade's or a position's account type (iProClient, the records' account class).
enum ProClient : int16_t {
    kClientAccount = 1,
    kProAccount = 2,
};

// The choices of the "Net Position for" box, in its order.
enum NetPosFor : int16_t {
    kForAll = 0,
    kForProprietary = 1,
    kForAllClients = 2,
    kForAccount = 3,
    kForParticipant = 4,
};

// What the engine shows.
enum NetPosKind : int16_t {
    kContractNetPos = 0, // the day's position of one chosen contract
    kDayNetPos = 1,
    kCumulativeNetPos = 2,
};

// The portfolio's choice of positions (PositionCriteria::kind).
enum PositionKind : int32_t {
    kPositionsAll = 0,
    kPositionsProprietary = 1,
    kPositionsClients = 2,
    kPositionsParticipant = 3,
};

// The option pricing model of the portfolio's valuation.
enum PricingModel : int32_t {
    kModelBlackScholes = 1,
    kModelGarmanKohlhagen = 2,
};

// A scenario row's account type: numbered the other way round from ProClient.
enum ScenarioProClient : int32_t {
    kScenarioPro = 1,
    kScenarioClient = 2,
};

// Give-up flags of a trade that the account classes test.
namespace GiveUpFlag {
inline constexpr char kOwn = 'P';      // the member's own trade
inline constexpr char kRetail = 'R';   // taken as proprietary whatever its account type
inline constexpr char kApproved = 'A'; // a participant's approved give-up
} // namespace GiveUpFlag
