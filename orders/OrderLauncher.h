#pragma once

// COrderLauncher: the one way an order, trade or order status window is opened. A caller fills
// an OrderPreset with the operation it wants and hands it over by value; the launcher completes
// it from the user's order-entry defaults and the local database, picks the window kind of the
// operation, finds (or, for the status windows, creates) that window and posts the preset to it
// with message 1250. It also keeps, per market, the user's order-entry defaults and what the
// last order sent carried.

#include "localdb/OrderEntryRecords.h"
#include "platform/win/Win.h"
#include "services/OrderPreset.h"
#include "shell/UserTypes.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <functional>

// Per market: whether new orders take over the account and participant of the last order sent,
// and what that order carried. The order window writes the last three when it sends an order;
// the "Order Entry Default" dialog sets the switches.
struct PreviousOrderDetails {
    std::int32_t accountSwitch = 0;
    std::int32_t participantSwitch = 0;
    std::int16_t proClient = 0;
    char account[11]{};
    char participant[15]{};
};

// The Security List / Portfolio Setup page as the launcher sees it: installed by the page while
// it exists.
class CSecurityListSelection {
public:
    virtual ~CSecurityListSelection() = default;
    virtual bool IsShown() const = 0;
    // Columns 0 to 6 of the list's first selected row (market letter, instrument, symbol,
    // series, expiry, strike, option type) and the row's market word; false when no row is
    // selected.
    virtual bool FirstSelectedRow(QStringList& columns, int& market) const = 0;
};

class COrderLauncher {
public:
    static constexpr const char* kNoMoreWindows = "Can not open more windows of this type";
    static constexpr const char* kMessageCaption = "ZOVA-CDS";

    COrderLauncher() = default;
    virtual ~COrderLauncher() = default;
    COrderLauncher(const COrderLauncher&) = delete;
    COrderLauncher& operator=(const COrderLauncher&) = delete;

    // Completes the preset, picks and finds its window and posts the preset to it. Refusals are
    // silent except "Can not open more windows of this type".
    void OpenOrderWindow(OrderPreset preset);

    // The steps of OpenOrderWindow.
    // The market's placeholders (by the current market), then the defaults.
    void ResetToMarketDefaults(OrderPreset& preset) const;
    // Price, remarks, pro/client and account, quantities and COL flag from the defaults.
    void ApplyOrderDefaults(OrderPreset& preset) const;
    // The contract of the Security List page's selected row while the page is shown; 1 when a
    // row was taken.
    int TakeSecurityListSelection(OrderPreset& preset) const;
    // A one-letter market type ("N", "O", "D", "A", any case) becomes its book type; any other
    // text, including an empty one or a book type, becomes "RL".
    static void NormalizeBookType(char (&bookType)[3]);
    // The 16-bit id of the instrument in the local database, -1 when it holds none of that name.
    static std::int16_t LookUpInstrumentId(const char* instrument);

    // The order-entry defaults of each market (0 capital market, 1 currency derivatives): written
    // by the "Order Entry Default" dialog and by logon completion; all zero until then.
    OrderEntryDefaultsRecord m_Defaults[kNumMarkets]{};
    // Logon completion: the market's defaults as the user saved them in his database when he
    // has them on (enabled), else none.
    void LoadDefaults(int market, bool enabled);
    PreviousOrderDetails m_PreviousOrderDetails[kNumMarkets];

    // The windows a preset can be handed to besides the order and trade windows. The offline
    // order sheet (window kind 26) installs whether it is sending and how it is closed while it
    // exists; the Future Price / Yield Calculator its handle; the Security List page itself.
    std::function<bool()> m_fnOfflineSheetSending;
    std::function<void()> m_fnCloseOfflineSheet;
    win::HWND m_hFutPriceYieldCalc = 0;
    CSecurityListSelection* m_pSecurityList = nullptr;

    // Makes the order status window (kind 40) or the spread order status window (kind 41)
    // through its window creator, the kind's first slot marked free first so that the new
    // window is free to take; false when it could not be made.
    static bool CreateStatusWindow(int kind);

private:
    // The window kind an operation opens and how many of its instances may serve; false for an
    // operation that opens none.
    static bool KindOfOperation(const OrderPreset& preset, int& kind, int& limit);
    static bool EntryWindowInUse(int kind);
    bool HandOver(const OrderPreset& preset) const;
    win::HWND TakeWindow(int kind, int limit) const;
    void ApplyQuantityDefaults(OrderPreset& preset, const OrderEntryDefaultsRecord& defaults) const;
};

// The one launcher, made on first use.
COrderLauncher* GetOrderLauncher();
// Deletes the launcher at exit; nothing uses it afterwards.
void DeleteOrderLauncher();
