#pragma once

// What the application's commands ask of windows that other subsystems build. Each window
// implements the interface named for it; the commands find it through the window-kind table
// and a dynamic cast, and treat a window without it as having nothing to offer.

struct ContractDescriptor;

// Row kinds of the market watch's rows beside its contract rows (which have lower values), and
// the kind the lookup answers when no market watch is shown.
constexpr int kRowSpread = 5;
constexpr int kRowAsset = 6;
constexpr int kRowCrossCurrency = 7;
constexpr int kRowNoMarketWatch = -1;

// The market watch (kind 7): the selected row's contract and its row kind.
class CSelectedRowSource {
public:
    virtual ~CSelectedRowSource() = default;
    // Fills the selected row's contract; the row kind: 5 spread, 6 asset, 7 cross-currency,
    // lower values contract rows.
    virtual int GetSelRowContract(ContractDescriptor& out) = 0;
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
