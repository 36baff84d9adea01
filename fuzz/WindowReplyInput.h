#pragma once

// How an input of the window_replies harness is read: its first byte chooses the window or
// engine that takes the rest as one host reply (header in local order, body as it travels), and,
// divided by the number of intakes, a variant of the intake (the market-by-aggregate view, the
// market of a previous-trades reply). The seeds writer uses the same table.

#include <cstdint>
#include <vector>

namespace window_replies {

enum Intake : uint8_t {
    kSpreadOrders,   // 1241: the spread outstanding orders window
    kOrderQuery,     // 1041: the outstanding orders query
    kOrderStatus,    // 1031: the order status window
    kActivity,       // 1051: the activity log query
    kPreviousTrades, // 1061, 1141: the previous-trades window; variant 1: the cash market's
    kMarketByPrice,  // 1021: the common inquiry window's market-by-price task
    kMarketInquiry,  // 1001: its market inquiry task
    kAggregate,      // 1021, 1681 .. 1689: the market-by-aggregate inquiry; variant: view - 1
    kNetPositions,   // 1772: the net-position engine
    kPortfolio,      // 1772: the portfolio engine's participant pages
    kIntakes
};

struct Route {
    Intake intake;
    uint8_t variant;
};

// The intakes that read a reply code.
inline std::vector<Route> RoutesOf(int16_t code) {
    switch (code) {
    case 1241:
        return {{kSpreadOrders, 0}};
    case 1041:
        return {{kOrderQuery, 0}};
    case 1031:
        return {{kOrderStatus, 0}};
    case 1051:
        return {{kActivity, 0}};
    case 1061:
    case 1141:
        return {{kPreviousTrades, 0}, {kPreviousTrades, 1}};
    case 1001:
        return {{kMarketInquiry, 0}};
    case 1021:
        return {{kMarketByPrice, 0}, {kAggregate, 0}};
    case 1681:
        return {{kAggregate, 1}};
    case 1683:
        return {{kAggregate, 2}};
    case 1685:
        return {{kAggregate, 4}};
    case 1687:
        return {{kAggregate, 3}};
    case 1689:
        return {{kAggregate, 5}};
    case 1772:
        return {{kNetPositions, 0}, {kPortfolio, 0}};
    default:
        return {};
    }
}

inline uint8_t FirstByte(Route r) {
    return uint8_t(r.intake + kIntakes * r.variant);
}

} // namespace window_replies
