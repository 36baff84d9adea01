// What other windows read of a market watch: the contract of the current row, its token and
// prices, an order preset's quantity and price, the user's own traded quantities, and the marker
// that the market watches' settings were saved.

#include "marketwatch/MarketWatch.h"

#include "controls/GGrid.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageQueue.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"
#include "shell/TraderApp.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSideBuy = 1;
constexpr int kSideSell = 2;
// The preset's source when the market watch filled it, and the spread and multi-leg operations.
constexpr int16_t kSourceMarketWatch = 1;
// A spread row accepts operations 7 to 9 in GetOrderDefaults, while a cross-currency row accepts 7
// alone.
constexpr int16_t kOpSpreadOrder = 7;
constexpr int16_t kOpLastMultiLeg = 9;
// What a double click opens: its source, and the operations of the windows that take it.
constexpr int16_t kSourceDoubleClick = 2;
constexpr int16_t kOpOfflineOrder = 10;
constexpr int16_t kOpMultiTrade = 15;
constexpr int16_t kOpCloseOutOrder = 16;
constexpr int16_t kSourcePriceYieldCalculator = 26;
// The largest second-leg quantity a cross-currency preset carries.
constexpr int kMaxSecondQuantity = 999999999;

// N is deduced from the array itself, so the whole field is zeroed and not just its first
// character; nothing of a longer earlier text stays behind a shorter one.
template <std::size_t N> void ClearText(char (&field)[N]) {
    std::memset(field, 0, N);
}

// Blanks what names the contract and leaves side, quantities and prices as they are.
void ClearContractTexts(OrderPreset& p) {
    ClearText(p.bookType);
    ClearText(p.instrument);
    ClearText(p.symbol);
    ClearText(p.expiry);
    ClearText(p.strike);
    ClearText(p.optionType);
}

void ClearSecondLeg(OrderPreset& p) {
    ClearText(p.leg2Instrument);
    ClearText(p.leg2Symbol);
    ClearText(p.leg2Series);
    ClearText(p.leg2Expiry);
    ClearText(p.leg2Strike);
    ClearText(p.leg2OptionType);
}

// MarkSettingsSaved, TempFileExists and RemoveTempFile all take the marker's path from here, so
// they cannot disagree about which file they mean.
QString TempFilePath(int market) {
    return gHandler.GetPath(market, DataPaths::kUserDatabase) + QLatin1String(MW::kTempFile);
}

} // namespace

// Returns the kind of the current row after describing it in out. When the kind is negative the
// result is 0 and out keeps whatever the caller had in it, so test the result before reading out.
int CMarketWatch::GetSelRowContract(ContractDescriptor& out) const {
    const int row = CurrentRow();
    const int kind = GetRowKind(row);
    if (kind < 0) return 0;
    FillDescriptor(row, out);
    return kind;
}

// The token is written only when the row has a kind of zero or more. The caller must set it
// beforehand to a value it can recognise as "no row".
void CMarketWatch::GetSelRowToken(int32_t& token) const {
    const int row = CurrentRow();
    if (GetRowKind(row) >= 0) token = GetRowToken(row);
}

// The kind has to match exactly, so asking for a spread price while a contract row is current
// gives an empty text. The price comes back as the cell shows it. The sides cross over: side 1, a
// buy, reads the sell price, because a buyer pays what is offered.
QString CMarketWatch::SelRowPrice(int kind, int side) const {
    const int row = CurrentRow();
    if (GetRowKind(row) != kind) return {};
    if (side == kSideBuy) return m_pGrid->GetItemText(row, MW::Col::SellPrice);
    if (side == kSideSell) return m_pGrid->GetItemText(row, MW::Col::BuyPrice);
    return {};
}

QString CMarketWatch::GetSelSpreadRowPrice(int side) const {
    return SelRowPrice(MW::Kind::Spread, side);
}

QString CMarketWatch::GetSelCrossCurRowPrice(int side) const {
    return SelRowPrice(MW::Kind::CrossCurrency, side);
}

// Unlike GetOrderDefaults, this starts from a contract the preset already names and looks for a
// row that shows it. Quantity and price change only when the contract is known and a row holds it;
// on every earlier return the preset stays as it came.
void CMarketWatch::FillPresetFromSelRow(OrderPreset& preset) const {
    if (!m_pGrid || (preset.side != kSideBuy && preset.side != kSideSell)) return;
    // The preset names its contract by its texts.
    ContractRecord contract{};
    const QByteArray expiry = FieldString(preset.expiry).toLatin1();
    if (!gHandlerDB.FindContract(FieldString(preset.instrument).toLatin1(),
                                 FieldString(preset.symbol).toLatin1(), expiry.constData(),
                                 FieldString(preset.strike).toLatin1(),
                                 FieldString(preset.optionType).toLatin1(), contract))
        return;
    // Both kind and token must agree, so a row of another kind that carries the same number is not
    // taken for the contract.
    auto holds = [&](int row) {
        return GetRowKind(row) == MW::Kind::Contract && GetRowToken(row) == contract.token;
    };
    // The current row is tried first, so that the user's own choice wins when several rows show
    // the contract. Otherwise the scan runs up from row 0, and its condition on row ends it at the
    // first hit.
    int row = CurrentRow();
    if (!holds(row)) {
        row = -1;
        for (int r = 0; r < static_cast<int>(m_pGrid->GetRowCount()) && row < 0; ++r)
            if (holds(r)) row = r;
    }
    if (row < 0) return;
    const bool buy = preset.side == kSideBuy;
    SetFieldString(preset.quantity,
                   m_pGrid->GetItemText(row, buy ? MW::Col::SellVolume : MW::Col::BuyVolume));
    SetFieldString(preset.price,
                   m_pGrid->GetItemText(row, buy ? MW::Col::SellPrice : MW::Col::BuyPrice));
}

// Fills the preset in two stages: first quantities and prices by side, then the contract by row
// kind, where the cross-currency branch overwrites the first stage. It returns 1 on every path,
// also when nothing could be filled, so the result says nothing about the preset's content.
int CMarketWatch::GetOrderDefaults(OrderPreset* preset) {
    const int row = CurrentRow();
    const int kind = GetRowKind(row);
    if (!preset || !m_pGrid || kind <= MW::Kind::Empty) return 1; // nothing to fill from
    OrderPreset& p = *preset;
    // A buy takes what is offered (the sell columns), a sell what is bid; the second leg of a
    // two-leg order the other side.
    if (p.side == kSideBuy || p.side == kSideSell) {
        // With side 1 the quantity and price come from the sell volume and sell price, and
        // secondQuantity and multiLegText from the buy volume and buy price. Side 2 swaps the two
        // pairs.
        const bool buy = p.side == kSideBuy;
        auto cell = [&](int column) { return m_pGrid->GetItemText(row, column); };
        SetFieldString(p.quantity, cell(buy ? MW::Col::SellVolume : MW::Col::BuyVolume));
        SetFieldString(p.price, cell(buy ? MW::Col::SellPrice : MW::Col::BuyPrice));
        SetFieldString(p.secondQuantity, cell(buy ? MW::Col::BuyVolume : MW::Col::SellVolume));
        SetFieldString(p.multiLegText, cell(buy ? MW::Col::BuyPrice : MW::Col::SellPrice));
    }
    // Both two-leg branches need the currency derivatives session to be logged on. Without it,
    // spread and cross-currency rows fall through to the branch that only clears the contract
    // texts.
    const bool derivativesOn = gApp.m_Sessions[kMarketCD].m_bLoggedOn != 0;
    int32_t first = 0;
    int32_t second = 0;
    if (derivativesOn && kind == MW::Kind::CrossCurrency && p.operation == kOpSpreadOrder) {
        CrossCurrContractRecord pair{};
        // The two tokens find the pair in the local database, where 0 means found. If it is not
        // found the preset keeps its earlier contract texts, but source, quantities and prices are
        // still set.
        GetCrossCurrencyTokens(row, first, second);
        if (gLocalDB && gLocalDB->GetCrossCurrencyContractInfo(first, second, &pair) == 0)
            gHandlerDB.FormatTwoLegContractTexts(pair, p);
        p.source = kSourceMarketWatch;
        p.multiLegValue = 0;
        // With the user's cross-currency default quantity the order goes at the market: the
        // second quantity is the row's price times that quantity. Otherwise it starts from the
        // placeholders.
        const QString placeholder = StringTable::LoadString(IDS_QUANTITY_PLACEHOLDER);
        // A text that is no number, or one of zero or less, counts as having no default quantity
        // and leads to the placeholders.
        bool numeric = false;
        const double quantity = gApp.m_strCrossCurrency.trimmed().toDouble(&numeric);
        if (gApp.m_bCrossCurrency && numeric && quantity > 0) {
            // This variable holds the product and hides the second token of the same name declared
            // further out.
            int second = 0;
            // The product must be taken before p.price is replaced by the market text below, as it
            // reads the row's price from there. A price of 1.25 and a quantity of 1000 give 1250;
            // a price of 100 and a quantity of 10000000 give 1000000000, one above the limit, so
            // the placeholder is shown instead.
            const bool product =
                gHandler.MultiplyAndRound(FieldString(p.price).toDouble(), quantity, second) &&
                second > 0 && second <= kMaxSecondQuantity;
            SetFieldString(p.quantity, gApp.m_strCrossCurrency.trimmed());
            SetFieldString(p.secondQuantity, product ? QString::number(second) : placeholder);
            SetFieldString(p.price, StringTable::LoadString(IDS_PRICE_MARKET));
            SetFieldString(p.multiLegText, StringTable::LoadString(IDS_PRICE_MARKET));
        } else {
            SetFieldString(p.quantity, placeholder);
            SetFieldString(p.secondQuantity, placeholder);
            SetFieldString(p.price, StringTable::LoadString(IDS_PRICE_PLACEHOLDER));
            SetFieldString(p.multiLegText, StringTable::LoadString(IDS_PRICE_PLACEHOLDER));
        }
        return 1;
    }
    if (derivativesOn && kind == MW::Kind::Spread && p.operation >= kOpSpreadOrder &&
        p.operation <= kOpLastMultiLeg) {
        SpdContractRecord spread{};
        GetSpreadTokens(row, first, second);
        if (gLocalDB && gLocalDB->GetSpdContractInfo(first, second, &spread) == 0)
            gHandlerDB.FormatSpreadContractLegs(spread, p);
        p.source = kSourceMarketWatch;
        // A spread passes on the leg type of its row, where a cross-currency order sets 0.
        p.multiLegValue = GetLegType(row);
        return 1;
    }
    if (kind == MW::Kind::Spread || kind == MW::Kind::CrossCurrency) {
        // Reached by two-leg rows whose operation or session did not fit above. Source and second
        // leg stay as the caller set them.
        ClearContractTexts(p);
    } else if (kind == MW::Kind::Asset) {
        // An asset row names no contract to order, so both legs are blanked, yet the source still
        // records that the market watch filled the preset.
        ClearContractTexts(p);
        ClearSecondLeg(p);
        p.source = kSourceMarketWatch;
    } else {
        // The remaining kinds copy the contract from the cells as shown; the book type has no cell
        // read here and is derived from the row kind.
        SetFieldString(p.instrument, m_pGrid->GetItemText(row, MW::Col::Instrument));
        SetFieldString(p.symbol, m_pGrid->GetItemText(row, MW::Col::Symbol));
        SetFieldString(p.expiry, m_pGrid->GetItemText(row, MW::Col::Expiry));
        SetFieldString(p.strike, m_pGrid->GetItemText(row, MW::Col::Strike));
        SetFieldString(p.optionType, m_pGrid->GetItemText(row, MW::Col::OptionType));
        SetFieldString(p.bookType, gHandler.MarketTypeToText(kind));
        p.source = kSourceMarketWatch;
    }
    return 1;
}

// Prepares a buy from the current row and offers it to the windows in a fixed order, the first
// match deciding operation or source. Returns 1 when the inquiry window was notified or the order
// hook was called, otherwise 0.
int CMarketWatch::OpenOrderFromRow(int spread) {
    const int kind = GetRowKind(CurrentRow());
    if (kind <= MW::Kind::Empty || kind == MW::Kind::CrossCurrency) return 0;
    OrderPreset preset{};
    preset.side = kSideBuy;
    // Has to be set before GetOrderDefaults, whose spread branch tests the operation.
    if (spread) preset.operation = kOpSpreadOrder;
    GetOrderDefaults(&preset);
    // A shown inquiry window takes the row's contract as its criteria instead.
    if (CMDIChildView* inquiry = gHandlerShell.FindVisibleWindow(kWndComInquiry)) {
        // The message carries only zeros, so nothing of the prepared preset travels with it.
        win::SendMessage(inquiry->GetSafeHwnd(), Msg::ContractForInquiry, 0, 0);
        return 1;
    }
    // Must follow GetOrderDefaults, which writes its own source and would overwrite this one.
    preset.source = kSourceDoubleClick;
    // Asks only whether slot 0 holds a window, not whether that window is visible.
    const auto exists = [](int windowKind) {
        return gApp.m_WindowKinds.Slot(windowKind, 0).pWnd != nullptr;
    };
    const CTraderApp* app = CTraderApp::Instance();
    if (gHandlerShell.FindVisibleWindow(kWndMultiLegOrder)) {
        preset.operation = kOpSpreadOrder;
    } else if (exists(kWndOfflineOrder)) {
        preset.operation = kOpOfflineOrder;
    } else if (exists(kWndCloseOutOrder)) {
        preset.operation = kOpCloseOutOrder;
    } else if (exists(kWndMultiTradeCxlMod)) {
        preset.operation = kOpMultiTrade;
    } else if (app && app->ModelessDialog(CommandDialogs::Dialog::FuturePriceYieldCalculator)) {
        preset.source = kSourcePriceYieldCalculator;
    } else {
        return 0;
    }
    // The hook can be unset; then the double click counts as not handled.
    if (!gApp.m_fnOpenOrderWindow) return 0;
    gApp.m_fnOpenOrderWindow(preset);
    return 1;
}

// Asks the relay window for the user's traded quantities. Both outputs are written only on
// success, so after false they still hold the caller's values.
bool CMarketWatch::GetUserQuantities(int32_t token, double& buy, double& sell) {
    const win::HWND relay = gApp.m_WindowKinds.Slot(kWndReplyRelay, 0).hWnd;
    if (!win::IsWindow(relay)) return false;
    // The window writes its answer into this local through the pointer, which works because
    // SendMessage returns only after the message has been handled. A reply of 1 is the sign that
    // the answer was filled.
    TokenTradeTotals answer{};
    if (win::SendMessage(relay, Msg::TokenQuantities, static_cast<win::WPARAM>(token),
                         reinterpret_cast<win::LPARAM>(&answer)) != 1)
        return false;
    buy = answer.bought;
    sell = answer.sold;
    return true;
}

// The message hands over a pool block. Once it is locked, every path must reach FreeMessageBuffer
// at the end, so do not add a return in between.
win::LRESULT CMarketWatch::OnUserQuantities(win::WPARAM wParam, win::LPARAM block) {
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) return 0;
    TradedQtyUpdate notice{};
    // The high word of wParam is compared as the block's length; a notice that is too short is not
    // copied, but its block is still released.
    if (win::HIWORD(wParam) >= sizeof notice && m_pGrid) {
        std::memcpy(&notice, data, sizeof notice);
        const std::vector<int>& order = m_pGrid->GetRowOrderArray();
        // The order array maps screen positions to row numbers and may differ in length from the
        // recorded rows, so the shorter of the two bounds the loop.
        const int rows = std::min(RecordedRows(), static_cast<int>(order.size()));
        for (int position = 0; position < rows; ++position) {
            const int row = order[static_cast<std::size_t>(position)];
            const int kind = GetRowKind(row);
            // These three kinds are passed over even if their token happens to match. There is no
            // break after a hit, because the same contract can stand in several rows.
            if (kind == MW::Kind::Spread || kind == MW::Kind::Asset ||
                kind == MW::Kind::CrossCurrency ||
                GetRowToken(row) != static_cast<int32_t>(notice.token))
                continue;
            HideDescriptorOverRow(row);
            m_pGrid->SetItemLong(row, MW::Col::UserBuyQty, static_cast<int32_t>(notice.bought), 0);
            m_pGrid->SetItemLong(row, MW::Col::UserSellQty, static_cast<int32_t>(notice.sold), 0);
        }
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// Prices and yields switch together, so that the columns cannot end up in different display types.
void CMarketWatch::SetPriceColumnsType(int type) {
    if (!m_pGrid) return;
    for (int column : {MW::Col::BuyPrice, MW::Col::SellPrice, MW::Col::Ltp, MW::Col::Spread,
                       MW::Col::BuyYield, MW::Col::SellYield, MW::Col::LtpYield})
        m_pGrid->SetColumnType(column, type);
}

// --- the marker of saved settings ---

void CMarketWatch::MarkSettingsSaved(int market) {
    // Only its existence tells: a copy of the user's market-watch backup of the market, or an
    // empty file when there is none to copy.
    const QString backup = gHandler.GetPath(market, DataPaths::kMarketWatchBackup) +
                           QStringLiteral("\\MW") +
                           QString::number(gApp.m_Sessions[market].m_nUserId) +
                           CAppData::GetMarketName(market) + QStringLiteral(".dat");
    const QString marker = TempFilePath(market);
    // A nonzero result means that the copy failed, and the empty file then stands in for it.
    if (zfs::CopyFile(backup, marker, false) != 0) zfs::WriteWholeFile(marker, QByteArray());
}

bool CMarketWatch::TempFileExists(int market) {
    return zfs::FindFile(TempFilePath(market)) == 0;
}

void CMarketWatch::RemoveTempFile(int market) {
    const QString path = TempFilePath(market);
    // Windows refuses to delete a read-only file, so the marker is made writable first.
    zfs::MakeWritable(path);
    zfs::DeleteFile(path);
}
