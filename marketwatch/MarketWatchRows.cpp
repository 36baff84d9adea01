// The market watch's rows: their data words, the load of the stored rows, putting a contract,
// a spread, a cross-currency pair or an asset into a row, the status notes, the broadcast
// subscriptions of each row kind, the quote request of a row and clearing a row.

#include "marketwatch/MarketWatch.h"

#include "comm/BcastSubscriptionWnd.h"
#include "comm/SubscriptionRecord.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "services/PriceMove.h"
#include "shell/AppData.h"

#include <cmath>
#include <cstring>

namespace {

using namespace MW;

constexpr int kUserTypeAdmin = 6;          // no quote requests for this user type
constexpr int kRestrictedMemberClass = 3;  // no own quantities shown for this member class
constexpr int kFirstDatedInstrument = 101; // instruments from here on show expiry and CA level
constexpr int kStrikeDecimals = 4;

// The token alone tells the market: tokens from kFirstDerivativeToken on belong to CD, the lower
// ones to CM.
int MarketOfToken(int32_t token) {
    return token >= kFirstDerivativeToken ? kMarketCD : kMarketCM;
}

// Today's exchange date as a host time at 00:00.
int64_t TodayHostDate() {
    const int64_t host = gApp.m_ExchangeClock.GetExchangeTime() - ExchangeTime::kHostEpochUnix;
    // The remainder is made non-negative before it is subtracted, so the result is always the
    // midnight before. For a host time of -10 the remainder is 86390 and the result -86400; a
    // plain remainder of -10 would give 0, the midnight after.
    return host - ((host % ExchangeTime::kSecondsPerDay) + ExchangeTime::kSecondsPerDay) %
                      ExchangeTime::kSecondsPerDay;
}

} // namespace

bool CMarketWatch::LoggedOn(int market) {
    // The range is tested first because the market is used as an index.
    return market >= 0 && market < kNumMarkets && gApp.m_Sessions[market].m_bLoggedOn != 0;
}

// Excluded from trading: from the record's first date until its second (open when 0).
int CMarketWatch::ExpelledFlag(const ContractRecord& record) {
    const int64_t today = TodayHostDate();
    // The first date itself counts as excluded and the second does not. A first date of 0 means no
    // exclusion, whatever the second holds.
    return record.value116 != 0 && record.value116 <= today &&
                   (record.value120 == 0 || today < record.value120)
               ? 1
               : 0;
}

namespace {

QString DateText(int64_t hostTime) {
    QByteArray text;
    gHandler.FormatHostDate(hostTime, text);
    return QString::fromLatin1(text);
}

// Request 1130 of a row: the header in local order, token and kind most-significant byte first
// (the capital market's token in 16 bits).
template <class Request> Request QuoteRequest(int32_t token, int kind) {
    Request request{};
    request.header.transCode = TransCode::MarketWatchQuote;
    request.header.length = sizeof request;
    // The width of the token field selects the encoding at compile time, so one template serves
    // both layouts. The object starts zeroed, and header fields not set here go out as 0.
    if constexpr (sizeof request.token == sizeof(uint32_t))
        Wire::PutU32(request.token, static_cast<uint32_t>(token));
    else
        Wire::PutU16(request.token, static_cast<uint16_t>(token));
    Wire::PutU16(request.kind, static_cast<uint16_t>(kind));
    return request;
}

} // namespace

// --- data words ---

int CMarketWatch::GetRowKind(int row) const {
    // A missing grid or an invalid row gives -1. Many methods here therefore use a negative kind
    // as their test for both.
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    return static_cast<int>(static_cast<uint32_t>(m_pGrid->GetRowData(row, Word::Flags)) &
                            kKindMask);
}

int CMarketWatch::SetRowKind(int row, int kind) {
    const int old = GetRowKind(row);
    if (old < 0) return -1;
    const uint32_t flags = static_cast<uint32_t>(m_pGrid->GetRowData(row, Word::Flags));
    // The kind shares its word with the status, the exclusion and the announced bit, so only the
    // bits of the kind are replaced. The old kind is returned.
    m_pGrid->SetRowData(row, static_cast<int>((flags & ~kKindMask) | (uint32_t(kind) & kKindMask)),
                        Word::Flags);
    return old;
}

int CMarketWatch::GetRowStatus(int row) const {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    return static_cast<int>((uint32_t(m_pGrid->GetRowData(row, Word::Flags)) >> kStatusShift) &
                            kNibble);
}

int CMarketWatch::GetRowExpelled(int row) const {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    return static_cast<int>((uint32_t(m_pGrid->GetRowData(row, Word::Flags)) >> kExpelledShift) &
                            kNibble);
}

int CMarketWatch::SetRowStatusBits(int row, int status, int expelled) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    uint32_t flags = static_cast<uint32_t>(m_pGrid->GetRowData(row, Word::Flags));
    // Both fields are cleared before the new values are put in. Without that, a status of 4
    // written over 3 would read back as 7.
    flags &= ~((kNibble << kStatusShift) | (kNibble << kExpelledShift));
    flags |= (uint32_t(status) & kNibble) << kStatusShift;
    flags |= (uint32_t(expelled) & kNibble) << kExpelledShift;
    m_pGrid->SetRowData(row, static_cast<int>(flags), Word::Flags);
    return 0;
}

int CMarketWatch::GetRowToken(int row) const {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    return m_pGrid->GetRowData(row, Word::Token);
}

int CMarketWatch::SetRowToken(int row, int32_t token) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    return m_pGrid->SetRowData(row, token, Word::Token);
}

// The row's kind is left alone. Since the meaning of the second word depends on the kind, the
// caller has to set the two together.
int CMarketWatch::SetRowTokens(int row, int32_t first, int32_t second) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    m_pGrid->SetRowData(row, first, Word::Token);
    m_pGrid->SetRowData(row, second, Word::Second);
    return 0;
}

int CMarketWatch::GetAssetToken(int row) const {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    // In a contract row this word holds the asset token that FillContractRow put there; in spread
    // and cross-currency rows it holds the second leg.
    return m_pGrid->GetRowData(row, Word::Second);
}

int CMarketWatch::GetSecondToken(int row) const {
    const int kind = GetRowKind(row);
    if (kind < 0) return -1;
    // Contract and asset rows answer 0 although a contract row has its asset token in that word.
    // PostRowNotice relies on this, so an asset token is not stored as a second leg.
    return kind == Kind::Spread || kind == Kind::CrossCurrency
               ? m_pGrid->GetRowData(row, Word::Second)
               : 0;
}

int CMarketWatch::GetSpreadTokens(int row, int32_t& first, int32_t& second) const {
    // For a row of another kind the result is 0 and both outputs keep their old values.
    if (GetRowKind(row) != Kind::Spread) return 0;
    first = m_pGrid->GetRowData(row, Word::Token);
    second = m_pGrid->GetRowData(row, Word::Second);
    return 1;
}

int CMarketWatch::GetCrossCurrencyTokens(int row, int32_t& first, int32_t& second) const {
    if (GetRowKind(row) != Kind::CrossCurrency) return 0;
    first = m_pGrid->GetRowData(row, Word::Token);
    second = m_pGrid->GetRowData(row, Word::Second);
    return 1;
}

int CMarketWatch::SetCrossCurrencyTokens(int row, int32_t first, int32_t second) {
    // Turns the 0 and -1 of SetRowTokens into 1 for done and 0 for refused.
    return SetRowTokens(row, first, second) < 0 ? 0 : 1;
}

int CMarketWatch::SetRowDecimals(int row, int decimals) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row) || decimals < 0) return -1;
    m_pGrid->SetRowData(row, decimals, Word::Decimals);
    return 0;
}

int CMarketWatch::GetLegType(int row) const {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    return m_pGrid->GetRowData(row, Word::LegType);
}

int CMarketWatch::SetLegType(int row, int type) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return 0;
    // A type outside 1 to 3 is not ignored: the word is set to 0 and the result says so.
    const bool valid = type >= 1 && type <= 3;
    m_pGrid->SetRowData(row, valid ? type : 0, Word::LegType);
    return valid ? 1 : 0;
}

int CMarketWatch::GetSelRowKind() const {
    return GetRowKind(CurrentRow());
}

int CMarketWatch::CurrentRow() const {
    // The -1 given without a grid fails the row check of the methods it is passed to.
    return m_pGrid ? m_pGrid->GetCurRow() : -1;
}

int CMarketWatch::GetRecordShort(int32_t token, int kind) {
    constexpr int kNoRecord = 0xFFFF;
    ContractRecord record{};
    if (!gLocalDB || gLocalDB->GetSecRecordByToken(token, &record) != 0 || kind < 1 || kind > 4)
        return kNoRecord;
    // Kinds count from 1 and the array from 0, so kind 1 reads entry 0. The status is widened
    // without its sign, and 0xFFFF is what a caller gets for a missing record or a kind outside 1
    // to 4.
    return static_cast<uint16_t>(record.marketTypes[kind - 1].status);
}

int CMarketWatch::MarketTypeFromLetter(const QString& letter) {
    const unsigned char code = gHandler.MarketTypeFromText(letter);
    return code == MarketType::Unknown ? -1 : code;
}

// --- the store window ---

win::HWND CMarketWatch::StoreWindow() const {
    // The window is looked up for each use and not kept, since it may have been closed in between;
    // the result is then 0.
    const win::HWND hwnd = gApp.m_WindowKinds.Slot(kWndMktWatchDBHandler, 0).hWnd;
    return win::IsWindow(hwnd) ? hwnd : 0;
}

int CMarketWatch::RecordedRows() const {
    return gHandler.GetMarketWatchRows(m_nId);
}

int CMarketWatch::RequestStore(int first, int last, int id, int close, int del, int purge,
                               int reload, int market) {
    // The request lives on this stack frame. That works because the message is sent and not
    // posted: the store window has finished with it when the call returns.
    MWStoreRequest request{first, last,  id,     close,
                           del,   purge, reload, static_cast<int16_t>(market)};
    // The grid goes along only if the request concerns this market watch. For another id the rows
    // of this grid would be the wrong ones.
    const win::LPARAM grid = id == m_nId ? reinterpret_cast<win::LPARAM>(m_pGrid.data()) : 0;
    return static_cast<int>(win::SendMessage(StoreWindow(), Msg::MarketWatchStore,
                                             reinterpret_cast<win::WPARAM>(&request), grid));
}

void CMarketWatch::PostRowNotice(int row) {
    MWRowNotice notice{};
    const int kind = GetRowKind(row);
    if (kind < 0) return;
    notice.mwNumber = static_cast<int16_t>(m_nId);
    // The store keeps rows by their place on the screen.
    notice.rowIndex = static_cast<int16_t>(m_pGrid->GetRowPosition(row));
    // The words are read from the grid as they stand, so the token, the kind and the leg type must
    // be set before the notice is posted.
    notice.token = m_pGrid->GetRowData(row, Word::Token);
    notice.marketType = static_cast<int16_t>(kind);
    notice.secondToken = GetSecondToken(row);
    notice.rowFlag = m_pGrid->GetRowData(row, Word::LegType);
    gHandler.PostDataMessage(StoreWindow(), Msg::MarketWatchRowNotice, 0, &notice, sizeof notice);
}

// --- loading ---

void CMarketWatch::LoadRowsOnce(int load) {
    if (!m_pGrid) return;
    const int recorded = RecordedRows();
    // The grid only grows here. A recorded count of 0, or of kMaxRows and above, leaves its size
    // as it is.
    if (static_cast<int>(m_pGrid->GetRowCount()) < recorded && recorded > 0 && recorded < kMaxRows)
        m_pGrid->SetRowCount(static_cast<uint32_t>(recorded));
    SetColumnAlignments();
    if (load) LoadStoredRows();
    // Set even when no rows were read. Until then AddContractRow and AddSpreadRow put nothing into
    // a row.
    Process().rowsLoaded = 1;
}

int CMarketWatch::LoadStoredRows() {
    const int count = RecordedRows();
    if (count < 1 || !gLocalDB || !m_pGrid) return 0;
    const int market = gApp.m_nCurrentMarket;
    std::vector<MWRowRecord> records;
    gLocalDB->ReadMwListRecords({static_cast<int16_t>(m_nId), 0}, records, count,
                                static_cast<int16_t>(market));
    for (const MWRowRecord& r : records) {
        // The read runs on in key order past this market watch's entries.
        if (r.mwNumber != m_nId || !m_pGrid->IsValidRow(r.rowIndex)) continue;
        // The store keeps screen positions, and here they serve as row numbers, so in a grid not
        // yet reordered the rows come back in the order they had on the screen.
        const int row = r.rowIndex;
        switch (r.marketType) {
        case Kind::Spread: {
            SpdContractRecord spread{};
            // If the combination is no longer in the database, the row stays empty; the load goes
            // on with the next entry.
            if (gLocalDB->GetSpdContractInfo(r.token, r.secondToken, &spread) == 0)
                FillSpreadRow(row, spread, r.rowFlag);
            break;
        }
        case Kind::CrossCurrency: {
            CrossCurrContractRecord pair{};
            if (gLocalDB->GetCrossCurrencyContractInfo(r.token, r.secondToken, &pair) == 0)
                FillCrossCurrencyRow(row, pair, r.rowFlag);
            break;
        }
        case Kind::Asset: {
            AssetRecord asset{};
            if (gLocalDB->GetAssetInfoFromDB(r.token, &asset) == 0) FillAssetRow(row, asset);
            break;
        }
        default: {
            MwRowRecord snapshot{};
            ContractRecord contract{};
            // A stored snapshot fills the row at once, and the token decides which of the two
            // layouts is read. Without one the row is built from the contract record and then
            // filled by token.
            if (gLocalDB->GetSubSectorRecord({r.token, Kind::Contract, {}, 0}, &snapshot,
                                             static_cast<int16_t>(market)) == 0) {
                if (r.token >= kFirstDerivativeToken)
                    FillRowFromStoredSnapshot(row, snapshot);
                else
                    FillRowFromStoredSnapshotCM(row, snapshot);
            } else if (r.token > 0 && gLocalDB->GetSecRecordByToken(r.token, &contract) == 0) {
                FillContractRow(row, contract);
                SnapshotRowByToken(row, 0, 0, r.token >= kFirstDerivativeToken ? 1 : 0, 0);
            }
            break;
        }
        }
    }
    // After the load the store is brought in line with the grid: the purge flag replaces the
    // stored rows, so an entry that could not be filled above does not stay as it was.
    RequestStore(0, kMaxRows, m_nId, 0, 0, 1, 0, market);
    return 1;
}

// --- contract rows ---

int CMarketWatch::GrowForRow(int row, int limit) {
    // Makes sure that a row can be used and that one follows it where possible. The result is 0
    // when the row may be filled and -2 when it may not.
    const int position = m_pGrid->GetRowPosition(row);
    if (position < 0) return -2;
    const int last = static_cast<int>(m_pGrid->GetRowCount()) - 1;
    if (position < last) return 0;
    // A last row below kGrowBelow gets new rows after it. From there up to the limit the row is
    // still usable but the grid stays as it is; beyond the limit the user is told and the row
    // refused.
    if (position < kGrowBelow) {
        m_pGrid->SetRowCount(m_pGrid->GetRowCount() + kGrowStep);
        SetColumnAlignments();
        return 0;
    }
    if (position > limit) {
        Tell(kRowLimit);
        return -2;
    }
    return 0;
}

bool CMarketWatch::LookupContractKey(ContractKey& key, ContractRecord& record) {
    if (!gLocalDB) return false;
    // The key is completed in place, so the caller's copy changes as well. The search wants "XX"
    // or -1 in the fields that do not apply, not an empty text or 0.
    if (FieldString(key.optionType).isEmpty()) SetFieldString(key.optionType, QStringLiteral("XX"));
    if (key.expiryDate < 1) key.expiryDate = -1;
    if (key.strikePrice == 0) key.strikePrice = -1;
    if (FieldString(key.series).isEmpty()) SetFieldString(key.series, QStringLiteral("XX"));
    return gLocalDB->GetSecRecordByDescriptor(key, &record, static_cast<int16_t>(kMarketCD)) == 0;
}

int CMarketWatch::AddContractRow(ContractKey key, int row, int quiet, int flag1, int flag2,
                                 const void* typed) {
    // The result is -2 when there is no usable row and -1 when the contract is unknown. It is 0
    // when the row was handled, but also when the stored rows are not loaded yet and nothing was
    // done.
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -2;
    if (GrowForRow(row, kLastRowPosition) != 0) return -2;
    if (!Process().rowsLoaded) return 0;

    ContractRecord record{};
    if (!LookupContractKey(key, record)) {
        // A quiet add leaves the row untouched, without a note.
        if (quiet) return -1;
        // The text under the note is saved only if the row has no note yet. After a second refusal
        // in the same row the cell already holds the note, which would otherwise be saved as the
        // row's own text.
        if (m_pGrid->GetRowSpan(row) < 0)
            m_CoveredIndicator = {row, m_pGrid->GetItemText(row, Col::UpdateIndicator)};
        // The span takes a column's position and not its number, because the user can move
        // columns. ClearRowNote compares the same position to tell this note from the status note.
        m_pGrid->SetRowSpan(row, m_pGrid->GetColumnPosition(Col::UpdateIndicator));
        m_pGrid->SetItemText(row, Col::UpdateIndicator, QString::fromLatin1(kNoSecurity), 0);
        m_pGrid->GetRowRect(row, 1);
        return -1;
    }

    // Where else the contract stands, and whether this row holds it already.
    bool elsewhere = false;
    bool here = false;
    // Only contract rows count. A spread keeps its first leg in the same word, and showing that
    // spread does not make the contract a duplicate.
    for (int r = 0; r < static_cast<int>(m_pGrid->GetRowCount()); ++r) {
        if (m_pGrid->GetRowData(r, Word::Token) != record.token || GetRowKind(r) != Kind::Contract)
            continue;
        (r == row ? here : elsewhere) = true;
    }
    // The notice does not stop the add: a contract may stand in several rows. The flag keeps a
    // bulk add from showing it again for each further duplicate.
    if (elsewhere && !m_bDuplicateShown) {
        Tell(kAlreadySetUp);
        m_bDuplicateShown = 1;
    }
    // A note left in the row goes before the new contract comes in. It stays only if the contract
    // the row already holds was typed again.
    if ((!typed || !here) && m_pGrid->GetRowSpan(row) >= 0) {
        m_pGrid->SetItemText(row, Col::BuyVolume, QString(), 0);
        m_pGrid->SetRowSpan(row, -1);
    }
    // A contract that no row shows is filled from its record. One already shown takes its stored
    // snapshot, unless it was typed: then a new row is filled from the record and a row that holds
    // it stays as it is. Without a snapshot, only a row that does not hold it yet is filled.
    bool fill = !elsewhere && !here;
    if (elsewhere || here) {
        MwRowRecord snapshot{};
        const bool stored =
            gLocalDB->GetSubSectorRecord({record.token, Kind::Contract, {}, 0}, &snapshot,
                                         static_cast<int16_t>(gApp.m_nCurrentMarket)) == 0;
        if (stored) {
            // ClearRow also ends the subscriptions of what the row held. A contract typed over
            // itself must keep them, since neither fill runs for it.
            if (!(typed && here)) ClearRow(row);
            // The contract's open interest as the row that holds it shows it.
            snapshot.column25 = 0;
            for (int r = 0; elsewhere && r < static_cast<int>(m_pGrid->GetRowCount()); ++r)
                if (r != row && m_pGrid->GetRowData(r, Word::Token) == record.token &&
                    GetRowKind(r) == Kind::Contract) {
                    m_pGrid->GetItemLong(r, Col::ContractOi, snapshot.column25);
                    break;
                }
            if (!typed) {
                if (record.token >= kFirstDerivativeToken)
                    FillRowFromStoredSnapshot(row, snapshot);
                else
                    FillRowFromStoredSnapshotCM(row, snapshot);
            }
            fill = typed && !here;
        } else {
            fill = !here;
        }
    }
    if (fill) FillContractRow(row, record);
    // Must follow the fill: the selected contract is read back from the cells of the row, and the
    // notice from its data words.
    UpdateSelectedContract(row);
    PostRowNotice(row);
    // A row at or beyond the recorded count is stored, and so recorded: the broadcast walks
    // only the recorded rows.
    const int position = m_pGrid->GetRowPosition(row);
    // With five rows recorded, positions 0 to 4 are covered; a contract at position 5 meets 5 <= 5
    // and is stored.
    if (RecordedRows() <= position)
        RequestStore(position, position, m_nId, 0, 0, 0, 0, gApp.m_nCurrentMarket);
    // SendQuote posts the row's notice again for rows with this bit. FillContractRow clears it, so
    // it has to be set after the fill and before the quote is requested below.
    m_pGrid->SetRowData(row, m_pGrid->GetRowData(row, Word::Flags) | static_cast<int>(kAnnounced),
                        Word::Flags);
    RequestRowFill(row, flag1, flag2, typed);
    return 0;
}

void CMarketWatch::FillContractRow(int row, const ContractRecord& record) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return;
    CGGrid& grid = *m_pGrid;
    // A note comes off first, because taking it off blanks cells that are written further down.
    ClearRowNote(row);
    grid.SetRowData(row, record.token, Word::Token);
    // Kept so that ClearRow can end the asset's subscription together with the contract's.
    grid.SetRowData(row, record.assetToken, Word::Second);
    SetRowDecimals(row, record.priceDecimals);
    // The status bits stay as they were. SetRowStatus, called at the end, compares them with the
    // new status to decide whether a suspension note must go.
    const uint32_t flags = static_cast<uint32_t>(grid.GetRowData(row, Word::Flags));
    grid.SetRowData(row, static_cast<int>((flags & ~kKindMask & ~kAnnounced) | Kind::Contract),
                    Word::Flags);

    InstrumentName name{};
    SetFieldString(name.name, FieldString(record.instrumentName));
    InstrumentRecord instrument{};
    // Without a database or for an unknown name the id is 0 and the instrument stays zeroed. The
    // row then gets no expiry, strike or option type, and ResetRowColumns sees an empty name.
    const int16_t id = gLocalDB && gLocalDB->ValidateInstrument(name, &instrument) == 0
                           ? instrument.instrumentId
                           : int16_t(0);
    grid.SetItemText(row, Col::Instrument, FieldString(record.instrumentName), 0);
    grid.SetItemText(row, Col::Symbol, FieldString(record.symbol), 0);
    if (id >= kFirstDatedInstrument) {
        grid.SetItemText(row, Col::Expiry, DateText(record.expiryDate), 0);
        grid.SetItemText(row, Col::ValueDate, DateText(record.interestPaymentDate), 0);
        grid.SetItemText(row, Col::CaLevel, QString::number(record.caLevel), 0);
    } else {
        grid.SetItemText(row, Col::Expiry, QString(), 0);
    }
    // Instrument ids above kLastFutures are treated as options; for the others both cells are
    // blanked, so nothing of an earlier contract remains.
    if (id > InstrumentIds::kLastFutures) {
        grid.SetItemDouble(row, Col::Strike, record.strikePrice * kPriceUnit, 0, kStrikeDecimals);
        grid.SetItemText(row, Col::OptionType, FieldString(record.optionType), 0);
    } else {
        grid.SetItemText(row, Col::Strike, QString(), 0);
        grid.SetItemText(row, Col::OptionType, QString(), 0);
    }

    // A contract row holds two subscriptions, its own and its asset's, and ClearRow ends both.
    SubscribeRow(row, record);
    SubscribeAsset(0, record.assetToken);
    // The reset writes zeros into the open interest and the user's quantities, so it has to come
    // before the known figures are written below.
    ResetRowColumns(row, instrument);

    grid.SetItemText(row, Col::UpdateIndicator, QStringLiteral("?"), 0);
    TmpOrdValueRecord values{};
    if (gLocalDB && gLocalDB->GetTmpOrdInfo(record.token, &values) == 0)
        grid.SetItemLong(row, Col::ContractOi, values.value[2], 0);
    grid.SetItemText(row, Col::MatchType, QString(), 0);
    double buy = 0;
    double sell = 0;
    // If no quantities are found, the cells keep what the reset left there. The quantities come as
    // doubles and lose any fraction on the way into the cells.
    if (GetUserQuantities(record.token, buy, sell)) {
        grid.SetItemLong(row, Col::UserBuyQty, static_cast<int32_t>(buy), 0);
        grid.SetItemLong(row, Col::UserSellQty, static_cast<int32_t>(sell), 0);
    }
    // The status note last, so that the cells written above do not cover it.
    SetRowStatus(row, record.marketTypes[0].status, ExpelledFlag(record));
}

void CMarketWatch::ResetRowColumns(int row, const InstrumentRecord& instrument) {
    CGGrid& grid = *m_pGrid;
    for (int c : {Col::PriceChange, Col::HighPrice, Col::LowPrice, Col::BuyPrice, Col::SellPrice,
                  Col::Ltp, Col::Spread})
        grid.SetItemDouble(row, c, 0, 0, -1);
    for (int c :
         {Col::BuyVolume, Col::SellVolume, Col::ContractOi, Col::TradedQuantity, Col::UnderlyingOi})
        grid.SetItemText(row, c, QStringLiteral("0"), 0);
    grid.SetItemDouble(row, Col::PercentChange, 0, 0, kChangeDecimals);
    grid.SetItemDouble(row, Col::Iv, 0, 0, kChangeDecimals);
    const QString name = FieldString(instrument.instrumentName);
    // The instrument name decides which figures apply: cost of carry is set for all but FUTIRT,
    // and the three yields only for FUTIRD and FUTIRC. The other cells are left alone.
    if (name != QLatin1String("FUTIRT"))
        grid.SetItemDouble(row, Col::CostOfCarry, 0, 0, kChangeDecimals);
    if (name == QLatin1String("FUTIRD") || name == QLatin1String("FUTIRC"))
        for (int c : {Col::BuyYield, Col::SellYield, Col::LtpYield})
            grid.SetItemDouble(row, c, 0, 0, -1);
    if (instrument.instrumentId > InstrumentIds::kLastFutures) {
        // The loop needs the columns from Delta to Rho to be numbered without a gap. The Spread
        // column, zeroed above for all, is blanked again for options.
        for (int c = Col::Delta; c <= Col::Rho; ++c)
            grid.SetItemDouble(row, c, 0, 0, kGreekDecimals);
        grid.SetItemText(row, Col::Spread, QString(), 0);
    }
    // For the restricted class the cells are not even set to 0, so they show no figure.
    if (gApp.m_Sessions[kMarketCD].m_nMemberCategory != kRestrictedMemberClass) {
        grid.SetItemText(row, Col::UserBuyQty, QStringLiteral("0"), 0);
        grid.SetItemText(row, Col::UserSellQty, QStringLiteral("0"), 0);
    }
}

// --- notes ---

void CMarketWatch::SetRowStatus(int row, int status, int expelled) {
    // The old status must be read before the bits are replaced, as it is the only sign that a
    // suspension note may be standing in the row.
    const int old = GetRowStatus(row);
    if (old < 0) return;
    SetRowStatusBits(row, status, expelled);
    if (status != kSuspended && old == kSuspended) ClearRowNote(row);
    // Exclusion comes before suspension: a contract with both shows the exclusion text.
    if (expelled)
        ShowRowNote(row, StringTable::LoadString(IDS_MW_EXPELLED));
    else if (status == kSuspended)
        ShowRowNote(row, StringTable::LoadString(IDS_MW_SUSPENDED));
}

void CMarketWatch::ShowRowNote(int row, const QString& text) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return;
    // The note starts at the place where the BuyVolume column now stands. Its text takes that
    // cell, so the figure in it is lost and ClearRowNote leaves the cell blank.
    m_pGrid->SetRowSpan(row, m_pGrid->GetColumnPosition(Col::BuyVolume));
    m_pGrid->SetItemText(row, Col::BuyVolume, text, 0);
    m_pGrid->GetRowRect(row, 1);
}

void CMarketWatch::ClearRowNote(int row) {
    // A negative span means that the row has no note, so the call is harmless for any row without
    // one.
    if (!m_pGrid || m_pGrid->GetRowSpan(row) < 0) return;
    // A refused contract's note stands in the Update Indicator, which gets its own text back.
    if (m_pGrid->GetRowSpan(row) == m_pGrid->GetColumnPosition(Col::UpdateIndicator)) {
        // The saved text belongs to one row. If it was saved for another, this row's indicator is
        // blanked.
        m_pGrid->SetItemText(row, Col::UpdateIndicator,
                             m_CoveredIndicator.row == row ? m_CoveredIndicator.text : QString(),
                             0);
        m_CoveredIndicator = {};
    }
    m_pGrid->SetItemText(row, Col::BuyVolume, QString(), 0);
    m_pGrid->SetRowSpan(row, -1);
    m_pGrid->GetRowRect(row, 1);
}

// --- spread, cross-currency and asset rows ---

bool CMarketWatch::RowExists(int kind, int32_t token1, int32_t token2, int word4) const {
    if (!m_pGrid) return false;
    // The legs are compared in order, so a spread of 10 and 20 is not the same as one of 20 and
    // 10, and a different leg type also makes it a different row.
    for (int r = 0; r < static_cast<int>(m_pGrid->GetRowCount()); ++r)
        if (GetRowKind(r) == kind && m_pGrid->GetRowData(r, Word::Token) == token1 &&
            m_pGrid->GetRowData(r, Word::Second) == token2 &&
            m_pGrid->GetRowData(r, Word::LegType) == word4)
            return true;
    return false;
}

bool CMarketWatch::ShowsToken(int kind, int32_t token) const {
    if (!m_pGrid) return false;
    // For spreads and cross-currency pairs this finds the first leg only, as the second is kept in
    // another word.
    for (int r = 0; r < static_cast<int>(m_pGrid->GetRowCount()); ++r)
        if (GetRowKind(r) == kind && m_pGrid->GetRowData(r, Word::Token) == token) return true;
    return false;
}

bool CMarketWatch::SpreadRowExists(int32_t token1, int32_t token2, int legType) const {
    return RowExists(Kind::Spread, token1, token2, legType);
}

int CMarketWatch::AddSpreadRow(int row, int32_t token1, int32_t token2, int type) {
    // The results are -3 for an unusable row, -1 for a spread not in the database, -4 before the
    // stored rows are loaded and 0 when the row is filled. All refusals come before the first cell
    // is changed.
    if (!m_pGrid || row < 0 || row > kMaxRows) return -3;
    const int position = m_pGrid->GetRowPosition(row);
    if (position < 0 || position >= static_cast<int>(m_pGrid->GetRowCount()) ||
        position >= kMaxRows)
        return -3;
    SpdContractRecord spread{};
    if (!gLocalDB || gLocalDB->GetSpdContractInfo(token1, token2, &spread) != 0) return -1;
    if (!Process().rowsLoaded) return -4;
    // The user is told about a duplicate, but the spread is added all the same.
    if (SpreadRowExists(token1, token2, type)) Tell(kSpreadAlreadySetUp);
    FillSpreadRow(row, spread, type);
    FillSpreadPrices(row, token1, token2, type);
    // Posted after the fill, which sets the words the notice is made from. The store request then
    // covers this one position, with the purge flag set.
    PostRowNotice(row);
    RequestStore(position, position, m_nId, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    return 0;
}

void CMarketWatch::FillSpreadRow(int row, const SpdContractRecord& spread, int type) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return;
    CGGrid& grid = *m_pGrid;
    if (grid.IsEditing()) grid.EndRowEdit(0);
    // First of all, because ClearRow needs the old tokens to end the old subscription and then
    // zeroes the words that are set below.
    ClearRow(row);
    const QString leg1 = FieldString(spread.leg1Symbol);
    const QString leg2 = FieldString(spread.leg2Symbol);
    grid.SetItemText(row, Col::Instrument, FieldString(spread.leg1Instrument), 0);
    // A spread within one symbol shows it once; legs AAA and BBB show as AAA-BBB.
    grid.SetItemText(row, Col::Symbol, leg1 == leg2 ? leg1 : leg1 + u'-' + leg2, 0);
    grid.SetItemText(row, Col::Expiry, FieldString(spread.expiryPairName), 0);
    // The price decimals are those of the first leg's symbol, for both legs.
    SetRowDecimals(row, gHandler.GetSymbolDecimals(leg1.toLatin1()));
    SetRowKind(row, Kind::Spread);
    SetRowTokens(row, spread.leg1Token, spread.leg2Token);
    grid.SetRowData(row, grid.GetRowData(row, Word::Flags) & ~static_cast<int>(kAnnounced),
                    Word::Flags);
    SetLegType(row, type);
    ResetSpreadRowCells(row, 1);
    PostPair(Msg::SubscribeSpread, spread.leg1Token, spread.leg2Token);
}

void CMarketWatch::FillCrossCurrencyRow(int row, const CrossCurrContractRecord& pair,
                                        int matchType) {
    constexpr int kCrossDecimals = 4;
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return;
    CGGrid& grid = *m_pGrid;
    // An open edit is ended before the cells are cleared, so that it cannot write its text into
    // the new contents.
    if (grid.IsEditing()) grid.EndRowEdit(0);
    ClearRow(row);
    grid.SetItemText(row, Col::Instrument, FieldString(pair.instrument), 0);
    grid.SetItemText(row, Col::Symbol, FieldString(pair.combinationSymbol), 0);
    grid.SetItemText(row, Col::Expiry, FieldString(pair.expiryPairName), 0);
    SetRowDecimals(row, kCrossDecimals);
    grid.SetItemText(row, Col::MatchType, gHandler.GetMarketTypeText(matchType), 0);
    SetRowKind(row, Kind::CrossCurrency);
    SetRowTokens(row, pair.leg1Token, pair.leg2Token);
    grid.SetRowData(row, grid.GetRowData(row, Word::Flags) & ~static_cast<int>(kAnnounced),
                    Word::Flags);
    // Cross-currency rows keep their match type in the word that holds a spread's leg type. It is
    // written directly, because SetLegType would turn values outside 1 to 3 into 0.
    grid.SetRowData(row, matchType, Word::LegType);
    PostPair(Msg::SubscribeCrossCurrency, pair.leg1Token, pair.leg2Token);
}

void CMarketWatch::FillAssetRow(int row, const AssetRecord& asset) {
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return;
    CGGrid& grid = *m_pGrid;
    if (grid.IsEditing()) grid.EndRowEdit(0);
    ClearRow(row);
    grid.SetRowData(row, asset.token, Word::Token);
    SetRowKind(row, Kind::Asset);
    SetRowDecimals(row, asset.precision);
    grid.SetRowData(row, 0, Word::Second);
    grid.SetItemText(row, Col::Instrument, QStringLiteral("ASSET"), 0);
    grid.SetItemText(row, Col::Symbol, FieldString(asset.name), 0);
    // An asset's prices come with its record, so the row shows figures before the first broadcast
    // arrives. Record prices are whole numbers and are scaled by kPriceUnit.
    grid.SetItemDouble(row, Col::BuyPrice, asset.bidPrice * kPriceUnit, 0, -1);
    grid.SetItemDouble(row, Col::SellPrice, asset.askPrice * kPriceUnit, 0, -1);
    grid.SetItemDouble(row, Col::Ltp, asset.dealPrice * kPriceUnit, 0, -1);
    // The change is worked out on the whole-number prices, last deal against close, and scaled
    // only for display.
    const PriceMove move = PriceMoveOf(asset.dealPrice, asset.closePrice);
    grid.SetItemDouble(row, Col::PriceChange, double(move.change) * kPriceUnit, 0, -1);
    grid.SetItemDouble(row, Col::PercentChange, move.percent, 0, kChangeDecimals);
    grid.SetItemText(row, Col::UpdateIndicator, QStringLiteral("?"), 0);
    // Only an asset with a coupon has its yields set, and the same flag goes to the subscription
    // window with the request.
    const int yields = asset.couponRate > 0 ? 1 : 0;
    if (yields)
        for (int c : {Col::BuyYield, Col::SellYield, Col::LtpYield})
            grid.SetItemText(row, c, QStringLiteral("0"), 0);
    SubscribeAsset(yields, asset.token);
}

// --- short descriptors, selection, clearing ---

bool CMarketWatch::AddByShortDescriptor(const QString& text, int row) {
    if (!gLocalDB) return false;
    ShortDescText key{};
    SetFieldString(key.text, text);
    // The markets are tried in order, and the first one logged on that knows both the text and its
    // contract wins. The notice at the end therefore also appears when no market is logged on.
    for (int market = 0; market < kNumMarkets; ++market) {
        if (!LoggedOn(market)) continue;
        ShortDescRecord descriptor{};
        ContractRecord record{};
        if (gLocalDB->GetShortDescText(key, &descriptor, static_cast<int16_t>(market)) != 0 ||
            gLocalDB->GetSecRecordByToken(descriptor.token, &record) != 0)
            continue;
        // True means that the text was resolved. A refusal by AddContractRow is not passed on,
        // though it shows its own notes because quiet is 0.
        AddContractRow(ContractKeyOf(record), row, 0, 1, 0, nullptr);
        return true;
    }
    Tell(kNoShortDescriptor);
    return false;
}

void CMarketWatch::FillDescriptor(int row, ContractDescriptor& out) const {
    auto put = [&](Descriptor::Field field, const QString& text) {
        // One byte is kept for the closing NUL: a field 7 bytes wide takes 6 characters. The field
        // is zeroed first, so a shorter text leaves nothing of the one before.
        const QByteArray bytes = text.toLatin1().left(field.width - 1);
        std::memset(out.bytes + field.offset, 0, static_cast<std::size_t>(field.width));
        std::memcpy(out.bytes + field.offset, bytes.constData(),
                    static_cast<std::size_t>(bytes.size()));
    };
    // The grid is used without a check, so callers must have made sure of it and of the row, as
    // UpdateSelectedContract does through the kind.
    const CGGrid& grid = *m_pGrid;
    put(Descriptor::kInstrument, grid.GetItemText(row, Col::Instrument));
    put(Descriptor::kSymbol, grid.GetItemText(row, Col::Symbol));
    put(Descriptor::kSeries, QString::fromLatin1(Descriptor::kSeriesText));
    put(Descriptor::kExpiry, grid.GetItemText(row, Col::Expiry));
    put(Descriptor::kStrike, grid.GetItemText(row, Col::Strike));
    put(Descriptor::kOptionType, grid.GetItemText(row, Col::OptionType));
    put(Descriptor::kCaLevel, grid.GetItemText(row, Col::CaLevel));
}

void CMarketWatch::UpdateSelectedContract(int row) {
    const int kind = GetRowKind(row);
    if (kind < 0) return;
    ContractDescriptor& selected = gHandler.m_SelectedContract;
    std::memset(selected.bytes, 0, Descriptor::kKind.width);
    const QByteArray letter = gHandler.MarketTypeToText(kind).toLatin1().left(1);
    std::memcpy(selected.bytes, letter.constData(), static_cast<std::size_t>(letter.size()));
    FillDescriptor(row, selected);
    // The descriptor has no room for two tokens, so the legs of a selected spread go into the
    // shared state.
    if (kind == Kind::Spread)
        GetSpreadTokens(row, Process().spreadTokens[0], Process().spreadTokens[1]);
}

int CMarketWatch::ClearRow(int row) {
    // Subscriptions end before the words are zeroed, since the kind and tokens in them say what to
    // end. The result is the row, or -1 if it is not valid.
    const int kind = GetRowKind(row);
    if (kind >= 0) {
        const int32_t token = m_pGrid->GetRowData(row, Word::Token);
        const int32_t second = m_pGrid->GetRowData(row, Word::Second);
        switch (kind) {
        case Kind::Spread:
            PostPair(Msg::UnsubscribeSpread, token, second);
            break;
        case Kind::CrossCurrency:
            PostPair(Msg::UnsubscribeCrossCurrency, token, second);
            break;
        case Kind::Asset:
            UnsubscribeAsset(token);
            break;
        default:
            // Token 0 is an empty row with nothing subscribed. As the words are zeroed below,
            // clearing a row twice does not end a contract's subscription twice.
            if (token != 0) {
                win::PostMessage(SubscriptionWindow(), Msg::UnsubscribeContract,
                                 static_cast<win::WPARAM>(token), m_nId);
                // In a contract row the second word is the asset token, so this ends the asset
                // subscription that FillContractRow made.
                UnsubscribeAsset(second);
            }
            break;
        }
    }
    if (!m_pGrid || !m_pGrid->IsValidRow(row)) return -1;
    for (int c = 0; c < kColumnCount; ++c)
        m_pGrid->SetItemText(row, c, QString(), 0);
    // Zeroing the flags drops the kind, the status and the announced bit in one go.
    for (int word : {Word::Token, Word::Flags, Word::Second})
        m_pGrid->SetRowData(row, 0, word);
    m_pGrid->GetRowRect(row, 1);
    ClearRowNote(row);
    return row;
}

// --- subscriptions ---

win::HWND CMarketWatch::SubscriptionWindow() {
    const win::HWND hwnd = gApp.m_WindowKinds.Slot(kWndBcastSubscription, 0).hWnd;
    return win::IsWindow(hwnd) ? hwnd : 0;
}

void CMarketWatch::SubscribeRow(int, const ContractRecord& record) {
    SubscriptionRequest subscription;
    subscription.marketKind = Kind::Contract;
    subscription.expiry = record.expiryDate;
    subscription.strike = record.strikePrice;
    SetFieldString(subscription.optionType, FieldString(record.optionType));
    subscription.assetToken = record.assetToken;
    subscription.marketWatchId = m_nId;
    // Marks the request as coming from a market watch; the id beside it says which one.
    subscription.fromMarketWatch = 1;
    SetFieldString(subscription.instrument, FieldString(record.instrumentName));
    CBcastSubscriptionWnd::PostContract(SubscriptionWindow(), record.token, subscription);
}

void CMarketWatch::SubscribeAsset(int flag, int32_t token) {
    const int32_t data[3] = {m_nId, flag, token};
    gHandler.PostDataMessage(SubscriptionWindow(), Msg::SubscribeAsset, 0, data, sizeof data);
}

void CMarketWatch::UnsubscribeAsset(int32_t token) {
    // Id and token fit into the two message parameters, so no data block is needed here, unlike
    // for the subscription.
    win::PostMessage(SubscriptionWindow(), Msg::UnsubscribeAsset, static_cast<win::WPARAM>(m_nId),
                     token);
}

void CMarketWatch::PostPair(unsigned message, int32_t first, int32_t second) {
    const int32_t tokens[2] = {first, second};
    // The id travels in the message parameter, cut to 16 bits, and the two tokens as the data.
    gHandler.PostDataMessage(SubscriptionWindow(), message, static_cast<uint16_t>(m_nId), tokens,
                             sizeof tokens);
}

// --- quote requests ---

void CMarketWatch::RequestRowFill(int row, int flag1, int flag2, const void* typed) {
    const int32_t token = GetRowToken(row);
    if (token == 0) return;
    // The local snapshot first; the host is asked when it fills nothing.
    if (SnapshotRowByToken(row, flag1, flag2, token >= kFirstDerivativeToken ? 1 : 0,
                           typed ? 1 : 0) == 0 &&
        LoggedOn(MarketOfToken(token)))
        RequestRowQuote(row);
}

int CMarketWatch::RequestRowQuote(int row) {
    const int32_t token = GetRowToken(row);
    // Empty rows and the administrator type end here with 0. The user type is read from the CD
    // session for both markets.
    if (token <= 0 || gApp.m_Sessions[kMarketCD].m_nUserType == kUserTypeAdmin) return 0;
    return token >= kFirstDerivativeToken ? RequestRowQuoteCD(row) : RequestRowQuoteCM(row);
}

int CMarketWatch::RequestRowQuoteCM(int row) {
    // The CM message has a 16-bit token and is 44 bytes long; the CD message has 32 bits for it
    // and is 46.
    const auto request = QuoteRequest<MarketWatchQuoteRequestCM>(GetRowToken(row), GetRowKind(row));
    return SendQuote(row, kMarketCM, &request, sizeof request);
}

int CMarketWatch::RequestRowQuoteCD(int row) {
    const auto request = QuoteRequest<MarketWatchQuoteRequestCD>(GetRowToken(row), GetRowKind(row));
    return SendQuote(row, kMarketCD, &request, sizeof request);
}

int CMarketWatch::StartQuoteThrottle(int market) {
    // One request per interval passes. The flag is lowered here, and requests are turned away with
    // 0 until it is raised again.
    if (!m_bRequestAllowed) return 0;
    m_bRequestAllowed = 0;
    // The market's refresh interval: the host's seconds times 1000, kept in 16 bits.
    const unsigned interval = static_cast<uint16_t>(gApp.m_Sessions[market].m_nScaledParam);
    // If the timer cannot be set the user is told, but the present request still goes out.
    if (!win::SetTimer(GetSafeHwnd(), kQuoteTimer, interval)) Tell(kQuoteTimerFailed);
    return 1;
}

int CMarketWatch::SendQuote(int row, int market, const void* request, int length) {
    // This comes before the throttle, so the store hears of the row even if the quote request is
    // then dropped.
    if (uint32_t(m_pGrid->GetRowData(row, Word::Flags)) & kAnnounced) PostRowNotice(row);
    // A request inside the interval is dropped, not kept for later. With the throttle off, as
    // during a portfolio add, neither the flag nor the timer is touched.
    if (m_bThrottle && !StartQuoteThrottle(market)) return 0;
    win::CMsgTarget* window = gHandler.GetInteractiveWindow(market);
    const auto* link = dynamic_cast<const CHostSendTarget*>(window);
    if (link && link->HasTcpLink()) {
        // With a TCP link the handler decides first. Any answer but 1 goes back to the caller as
        // it is, and nothing is posted here. Without a link the request is posted straight away.
        const int may = gHandler.CanSendElseQueue(request, nullptr, length, market, false);
        if (may != 1) return may;
    }
    return gHandler.PostDataMessage(window, Msg::SendRequest, 0, request, length);
}
