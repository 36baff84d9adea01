// The currency-derivatives ticker: the trades of the ticker broadcast as ticker items.

#include "marketwatch/FOTicker.h"

#include "marketwatch/TickerSelectionDlg.h"

#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <mutex>
#include <set>

namespace {

// A record as the broadcast carries it.
constexpr int kFOTickerToken = 0;                     // int32
constexpr int kMarketType = 4;                // int16
constexpr int kPrice = 6;                     // int32, units of 1e-7
constexpr int kQuantity = 10;                 // int32
constexpr int32_t kFirstContractToken = 1001; // tokens up to 1000 are no derivatives contracts

// The strip's frame: the main frame's width, 23 pixels high, never smaller than 18.
constexpr int kTickerHeight = 23;
constexpr int kMinHeight = 18;
constexpr std::uint8_t kStackLevel = 51;

constexpr int kInstrumentChars = 6;
constexpr int kFOTickerSymbolChars = 10;
constexpr int kDateChars = 20;
constexpr int32_t kNoStrike = -1;

// Market types 1 to 4: the contract's ticker bit of the type and the type's caption.
struct MarketTypeInfo {
    int16_t tickerBit;
    uint16_t captionId;
};
constexpr MarketTypeInfo kMarketTypes[] = {
    {4, IDS_MKT_NORMAL_LETTER},
    {2, IDS_MKT_ODDLOT_LETTER},
    {1, IDS_MKT_RETDEBT_LETTER},
    {8, IDS_MKT_AUCTION_LETTER},
};

// The live tickers: a relay thread hands records to a ticker only while it is here.
std::mutex s_LiveLock;
std::set<CFOTicker*> s_Live; // under s_LiveLock

int32_t Int32(const uint8_t* p) {
    return int32_t(Wire::GetU32(p));
}

// The leading printable characters of a fixed text field, at most n.
QByteArray Printable(const char* field, int n) {
    QByteArray out;
    for (int i = 0; i < n && field[i] && gHandler.IsGraphic(static_cast<unsigned char>(field[i]));
         ++i)
        out += field[i];
    return out;
}

} // namespace

void InstallTickerWindows() {
    CWindowCreator::SetViewClass(kWndFOTicker, &CFOTicker::kClass);
    InstallTickerSelection();
}

const ViewClass CFOTicker::kClass{
    "CFOTicker", [] { return static_cast<CMDIChildView*>(new win::Final<CFOTicker>); }};

CFOTicker::CFOTicker() {
    m_nWindowKind = kWndFOTicker;
    std::lock_guard lock(s_LiveLock);
    s_Live.insert(this);
}

CFOTicker::~CFOTicker() {
    std::lock_guard lock(s_LiveLock);
    s_Live.erase(this);
}

bool CFOTicker::HandRecord(win::HWND ticker, std::span<const uint8_t> record) {
    // Under the lock a ticker found here cannot finish its destruction; one whose handle went
    // is no longer found by it.
    std::lock_guard lock(s_LiveLock);
    const win::CMsgTarget* target = win::CMsgTarget::FromHandle(ticker);
    for (CFOTicker* live : s_Live)
        if (target && static_cast<const win::CMsgTarget*>(live) == target) {
            live->ProcessTickerRecord(record);
            return true;
        }
    return false;
}

void CFOTicker::ProcessTickerRecord(std::span<const uint8_t> record) {
    if (record.size() < size_t(kRecordSize)) return;
    const int32_t token = Int32(record.data() + kFOTickerToken);
    // A hidden ticker collects nothing.
    if (!IsShown() || token < kFirstContractToken || Int32(record.data() + kQuantity) == 0) return;
    const int marketType = Wire::GetI16(record.data() + kMarketType);
    if (marketType < 1 || marketType > 4) return;
    // The relay holds the read lock of the contract records.
    ContractRecord contract{};
    if (!gLocalDB || gLocalDB->GetSecInfobLock(token, &contract, 0) != 0) return;
    if (!(contract.tickerBits & kMarketTypes[marketType - 1].tickerBit)) return;
    const QByteArray text = FormatTickerItem(contract, marketType, Int32(record.data() + kQuantity),
                                             Int32(record.data() + kPrice));
    AddItem(text, TextWidth(text));
}

QByteArray CFOTicker::FormatTickerItem(const ContractRecord& contract, int marketType,
                                       int32_t quantity, int32_t price) {
    QByteArray text(" ");
    text += Printable(contract.instrumentName, kInstrumentChars) + ' ';
    text += Printable(contract.symbol, kFOTickerSymbolChars) + ' ';
    QByteArray date;
    gHandler.FormatHostDateTime(contract.expiryDate, &date, nullptr);
    date.replace(" ", "");
    text += Printable(date.constData(), kDateChars);
    if (contract.strikePrice != kNoStrike) {
        QByteArray strike;
        gHandler.FormatPriceInt(contract.strikePrice, strike, contract.priceDecimals, 1);
        text += ' ' + strike + ' ' + QByteArray(contract.optionType, 2);
    }
    text += ' ' + StringTable::LoadString(kMarketTypes[marketType - 1].captionId).toLatin1();
    QByteArray shown;
    gHandler.FormatPriceInt(price, shown, contract.priceDecimals, 1);
    text += ' ' + QByteArray::number(quantity) + " @ " + shown;
    return text;
}

void CFOTicker::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    SetFrameFlag(1);
    const int screenWidth = gApp.ScreenSize().width();
    const int top = gHandlerShell.GetMainFrameTopHeight();
    FramePlacement& p = frame->Placement();
    p.rect = {0, top, screenWidth, top + kTickerHeight};
    frame->setWindowTitle(QString());
    p.minWidth = screenWidth;
    p.minHeight = kMinHeight;
    p.maxWidth = screenWidth;
    p.maxHeight = kMinHeight;
    p.hitTestMode = kHitNoMove;
    p.sizingMode = kSizeNone;
    p.stackLevel = kStackLevel;
    p.displayMode = kDisplayThemeShown;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateLockedOff;
    p.titleLimit = 0;
    p.selectedTab = 0;
    SetSavedState({-1, 1});
}
