// What other windows read of a market watch: the contract of the current row, its token and
// prices, an order preset's quantity and price, the user's own traded quantities, and the marker
// that the market watches' settings were saved.

#include "marketwatch/MarketWatch.h"

#include "controls/GGrid.h"
#include "localdb/SecurityRecords.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageQueue.h"
#include "responses/HostTransaction.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSideBuy = 1;
constexpr int kSideSell = 2;

QString TempFilePath(int market) {
    return gHandler.GetPath(market, DataPaths::kUserDatabase) + QLatin1String(MW::kTempFile);
}

} // namespace

int CMarketWatch::GetSelRowContract(ContractDescriptor& out) const {
    const int row = CurrentRow();
    const int kind = GetRowKind(row);
    if (kind < 0) return 0;
    FillDescriptor(row, out);
    return kind;
}

void CMarketWatch::GetSelRowToken(int32_t& token) const {
    const int row = CurrentRow();
    if (GetRowKind(row) >= 0) token = GetRowToken(row);
}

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

void CMarketWatch::FillPresetFromSelRow(OrderPreset& preset) const {
    if (!m_pGrid || (preset.side != kSideBuy && preset.side != kSideSell)) return;
    // The preset names its contract by its texts.
    ContractRecord contract{};
    const QByteArray expiry = FieldText(preset.expiry).toLatin1();
    if (!gHandler.FindContract(FieldText(preset.instrument).toLatin1(),
                               FieldText(preset.symbol).toLatin1(), expiry.constData(),
                               FieldText(preset.strike).toLatin1(),
                               FieldText(preset.optionType).toLatin1(), contract))
        return;
    auto holds = [&](int row) {
        return GetRowKind(row) == MW::Kind::Contract && GetRowToken(row) == contract.token;
    };
    int row = CurrentRow();
    if (!holds(row)) {
        row = -1;
        for (int r = 0; r < static_cast<int>(m_pGrid->GetRowCount()) && row < 0; ++r)
            if (holds(r)) row = r;
    }
    if (row < 0) return;
    const bool buy = preset.side == kSideBuy;
    SetFieldText(preset.quantity,
                 m_pGrid->GetItemText(row, buy ? MW::Col::SellVolume : MW::Col::BuyVolume));
    SetFieldText(preset.price,
                 m_pGrid->GetItemText(row, buy ? MW::Col::SellPrice : MW::Col::BuyPrice));
}

bool CMarketWatch::GetUserQuantities(int32_t token, double& buy, double& sell) {
    const win::HWND relay = gApp.m_WindowKinds.Slot(kWndReplyRelay, 0).hWnd;
    if (!win::IsWindow(relay)) return false;
    TokenTradeTotals answer{};
    if (win::SendMessage(relay, Msg::TokenQuantities, static_cast<win::WPARAM>(token),
                         reinterpret_cast<win::LPARAM>(&answer)) != 1)
        return false;
    buy = answer.bought;
    sell = answer.sold;
    return true;
}

win::LRESULT CMarketWatch::OnUserQuantities(win::WPARAM wParam, win::LPARAM block) {
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) return 0;
    TradedQtyUpdate notice{};
    if (win::HIWORD(wParam) >= sizeof notice && m_pGrid) {
        std::memcpy(&notice, data, sizeof notice);
        const std::vector<int>& order = m_pGrid->GetRowOrderArray();
        const int rows = std::min(RecordedRows(), static_cast<int>(order.size()));
        for (int position = 0; position < rows; ++position) {
            const int row = order[static_cast<std::size_t>(position)];
            const int kind = GetRowKind(row);
            if (kind == MW::Kind::Spread || kind == MW::Kind::Asset ||
                kind == MW::Kind::CrossCurrency ||
                GetRowToken(row) != static_cast<int32_t>(notice.token))
                continue;
            m_pGrid->SetItemLong(row, MW::Col::UserBuyQty, static_cast<int32_t>(notice.bought), 0);
            m_pGrid->SetItemLong(row, MW::Col::UserSellQty, static_cast<int32_t>(notice.sold), 0);
        }
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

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
    if (zfs::CopyFile(backup, marker, false) != 0) zfs::WriteWholeFile(marker, QByteArray());
}

bool CMarketWatch::TempFileExists(int market) {
    return zfs::FindFile(TempFilePath(market)) == 0;
}

void CMarketWatch::RemoveTempFile(int market) {
    const QString path = TempFilePath(market);
    zfs::MakeWritable(path);
    zfs::DeleteFile(path);
}
