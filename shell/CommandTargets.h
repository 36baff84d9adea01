#pragma once

// What the application's commands ask of windows that other subsystems build. Each window
// implements the interface named for it; the commands find it through the window-kind table
// and a dynamic cast, and treat a window without it as having nothing to offer.

#include <QString>

#include <cstdint>

struct ContractDescriptor;

// Row kinds of the market watch's rows beside its contract rows (which have lower values), and
// the kind the lookup answers when no market watch is shown.
constexpr int kRowSpread = 5;
constexpr int kRowAsset = 6;
constexpr int kRowCrossCurrency = 7;
constexpr int kRowNoMarketWatch = -1;

// The market watch (kind 7): the selected row's contract and its row kind, token and prices.
class CSelectedRowSource {
public:
    virtual ~CSelectedRowSource() = default;
    // Fills the selected row's contract; the row kind: 5 spread, 6 asset, 7 cross-currency,
    // lower values contract rows.
    virtual int GetSelRowContract(ContractDescriptor& out) const = 0;
    // The selected row's token; nothing written without a selected row.
    virtual void GetSelRowToken(std::int32_t& token) const { (void)token; }
    // The price text a buy (side 1) or sell (side 2) order takes from a selected spread or
    // cross-currency row; empty for another row or side.
    virtual QString GetSelSpreadRowPrice(int side) const {
        (void)side;
        return {};
    }
    virtual QString GetSelCrossCurRowPrice(int side) const {
        (void)side;
        return {};
    }
};

// The outstanding orders inquiry (kind 28): whether its result list is up.
class CResultListSource {
public:
    virtual ~CResultListSource() = default;
    virtual bool IsResultListUp() const = 0;
};

// The message server (kind 19): runs, modally, the online filter it keeps for a message window.
class COnlineFilterHost {
public:
    virtual ~COnlineFilterHost() = default;
    virtual void RunOnlineFilter(int messageWindow) = 0;
    // Writes the filters' strings into the market's user settings.
    virtual void SaveOnlineFilters(int market) const = 0;
};

// A property sheet a command opens on a page and later turns to another page.
class CSheetPages {
public:
    virtual ~CSheetPages() = default;
    virtual void SetActivePage(int page) = 0;
};
