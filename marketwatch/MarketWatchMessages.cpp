// The messages by which other windows and threads reach a market watch: the broadcasts of the
// subscription window, the logon and load messages, the selection of a contract, the bulk adds
// from the list pages and the save of the settings.

#include "marketwatch/MarketWatch.h"

#include "comm/BcastDelivery.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatchCells.h"
#include "platform/win/MessageQueue.h"
#include "protocol/BlockPool.h"
#include "protocol/TransCodes.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/PooledMessage.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"

#include <QTimer>

#include <memory>

namespace {

using namespace MW;

// The database files a first settings save empties, and the record type it locks for them.
constexpr int kSavedFiles[] = {5, 38, 39};
constexpr int kEmptyFileMode = 1;
constexpr int kMarketWatchListType = 10005;
// The last display position from which a bulk add of contracts goes on to the next row.
constexpr int kLastBulkPosition = 498;

// Save reasons.
enum SaveReason {
    // The reason decides how much of a save runs in OnSaveSettings: rows and layout for the first
    // two, layout alone for two others, and nothing stored for kSingleNo.
    kActiveOfSeveral = 1,
    kOtherMarketYes = 2,
    kSingleYes = 4,
    kSingleNo = 5,
    kNothingToAsk = 6,
};

QString DescriptorText(const ContractDescriptor& d, Descriptor::Field f) {
    return QString::fromLatin1(DescriptorField(d, f));
}

} // namespace

CMarketWatch::CContractSource::~CContractSource() = default;

// Handlers that receive a delivery, a block or a list take over its release. A message added here
// that carries such memory also needs a case in FreeQueuedMessages, or it leaks when the window
// closes with it still queued.
void CMarketWatch::InstallMessages() {
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnBroadcast(w, l); });
    OnMessage(Msg::AssetDepthBroadcast,
              [this](win::WPARAM w, win::LPARAM l) { return OnAssetQuote(w, l); });
    OnMessage(Msg::AssetValueBroadcast,
              [this](win::WPARAM w, win::LPARAM l) { return OnIndexValue(w, l); });
    OnMessage(Msg::MarketWatchLoggedOn, [this](win::WPARAM, win::LPARAM) { return OnLogonDone(); });
    OnMessage(Msg::MarketWatchLoadRows, [this](win::WPARAM, win::LPARAM) { return OnLoadRows(); });
    OnMessage(Msg::MarketWatchSelectContract,
              [this](win::WPARAM, win::LPARAM l) { return OnSelectContract(l); });
    OnMessage(Msg::RouteSelectedContract, [this](win::WPARAM w, win::LPARAM) {
        return win::LRESULT(OpenOrderFromRow(int(w)));
    });
    OnMessage(Msg::ContractsDropped,
              [this](win::WPARAM, win::LPARAM) { return QueueBulkAdd(Msg::ContractsDropped, 0); });
    OnMessage(Msg::AddPortfolioContracts, [this](win::WPARAM, win::LPARAM) {
        return QueueBulkAdd(Msg::AddPortfolioContracts, 0);
    });
    // One lambda serves the three messages, so the message id is captured by value: QueueBulkAdd
    // stores it, and BulkStep later picks the kind of row by it.
    for (const win::UINT message :
         {Msg::AddSpreadRows, Msg::AddAssetRows, Msg::AddCrossCurrencyRows})
        OnMessage(message,
                  [this, message](win::WPARAM, win::LPARAM l) { return QueueBulkAdd(message, l); });
    OnMessage(Msg::SaveUserSettings,
              [this](win::WPARAM w, win::LPARAM l) { return OnSaveSettings(int(w), int(l)); });
}

void CMarketWatch::FreeQueuedMessages() {
    // What is still queued for a closing market watch is its own: the broadcasts' deliveries and
    // blocks, the blocks of a selection, the lists of an add.
    win::MSG msg;
    // PM_REMOVE takes each message out without dispatching it, so no handler runs on a closing
    // window and the loop ends once the queue is empty.
    while (win::PeekMessage(msg, GetSafeHwnd(), win::PM_REMOVE)) {
        switch (msg.message) {
        case Msg::HostMessage:
        case Msg::AssetValueBroadcast:
            ReleaseDelivery(msg.wParam, msg.lParam);
            break;
        // These two carry their block in lParam and no delivery, hence the 0 in the place of the
        // delivery.
        case Msg::AssetDepthBroadcast:
        case Msg::MarketWatchSelectContract:
            ReleaseDelivery(0, msg.lParam);
            break;
        case Msg::AddSpreadRows:
        case Msg::AddAssetRows:
        case Msg::AddCrossCurrencyRows:
            delete reinterpret_cast<MarketWatchAddList*>(msg.lParam);
            break;
        default:
            break;
        }
    }
}

// --- broadcasts ---

win::LRESULT CMarketWatch::OnBroadcast(win::WPARAM wParam, win::LPARAM block) {
    // Both the delivery and the block are ours.
    const auto* delivery = reinterpret_cast<const BcastDelivery*>(wParam);
    const std::span<const uint8_t> m = PooledMessage(block);
    // An empty block reads as code 0, so the header is not touched when there are no bytes behind
    // it. The handler still goes on to the release at its end.
    const int16_t code = m.empty() ? 0 : Local16(m.data() + offsetof(MessageHeader, transCode));
    // The records of 7208 waiting go first, so that rows change in the order of the broadcasts.
    if (code != TransCode::OnlyMbpBcast) ApplyPendingPictures();
    // Raised just while the records are applied. No case returns from the switch, so the flag is
    // sure to be lowered again below.
    m_bInBroadcast = true;
    if (m_pGrid && delivery && !m.empty()) {
        // The delivery names its market, and the market picks the record layout: the same code is
        // read by a CD or a CM method. Cases with no CM method do nothing for the other market.
        const bool cd = delivery->market == kMarketCD;
        const auto* entries = delivery->entries.get();
        const auto* quotes = delivery->quotes.get();
        switch (code) {
        case TransCode::MarketWatchQuoteReply:
            if (cd) FillRowFromSnapshot(m, 0);
            break;
        case TransCode::UnderlyingOpenInterest:
            OnUnderlyingOI(m);
            break;
        case TransCode::MarketByOrderBcast:
            cd ? UpdateFromMbpCD(m, entries) : UpdateFromMbpCM(m, entries);
            break;
        case TransCode::MarketWatchRoundRobin:
            cd ? UpdateFromRoundRobinCD(m, entries) : UpdateFromRoundRobinCM(m, entries);
            break;
        case TransCode::TickerTrade:
            if (cd) UpdateOpenInterest(m);
            // The pictures and ticker records of later broadcasts that joined it while it waited.
            if (cd && delivery->joined) UpdateFromJoinedPictures(*delivery->joined);
            break;
        case TransCode::OnlyMbpBcast:
            HoldPaintsForFrame();
            // This call gets the holder of the entries itself, while the others get the raw
            // pointer, which must not be kept beyond ReleaseDelivery below. The broadcast's own
            // records go before the joined ones, since those came later.
            if (cd) UpdateFromOnlyMbp(m, delivery->entries, quotes);
            // The pictures of later broadcasts that joined it while it waited (the rest goes
            // with the delivery).
            if (cd && delivery->joined) UpdateFromJoinedPictures(*delivery->joined);
            break;
        case TransCode::SpreadMbpBcast:
            UpdateSpreadRows(m, quotes);
            break;
        default:
            break;
        }
    }
    m_bInBroadcast = false;
    // Emptied after each broadcast, so that prices gathered for one are not used for the next.
    m_AssetPrices.clear();
    // Reached on every path, also without a grid or with an empty block, because the handler has
    // no earlier return.
    ReleaseDelivery(wParam, block);
    return 0;
}

// --- logon, load, selection ---

win::LRESULT CMarketWatch::OnLogonDone() {
    // With exactly one market logged on the stored rows are read now. With none or several the
    // call passes 0, which sizes the grid and marks the rows as loaded but reads none.
    LoadRowsOnce(gApp.GetLoggedOnMarketCount() == 1 ? 1 : 0);
    return 0;
}

win::LRESULT CMarketWatch::OnLoadRows() {
    // A nonzero answer tells the sender that loading was already done; 0 means that this call did
    // it.
    if (Process().rowsLoaded) return Process().rowsLoaded;
    LoadRowsOnce(1);
    return 0;
}

win::LRESULT CMarketWatch::OnSelectContract(win::LPARAM block) {
    uint8_t* data = nullptr;
    if (!block || !gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) return 1;
    const int size = BlockOf(block)->blockSize;
    ContractDescriptor d{};
    // The smaller of the two sizes bounds the copy. A short block leaves the rest of the
    // descriptor zero, so the missing fields read as empty. The block is given back right after,
    // and the returns below need no release.
    std::memcpy(d.bytes, data, size_t(std::min<int>(size, sizeof d.bytes)));
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    if (!m_pGrid || !gLocalDB) return 1;

    ContractKey key{};
    SetFieldString(key.instrumentName, DescriptorText(d, Descriptor::kInstrument));
    SetFieldString(key.symbol, DescriptorText(d, Descriptor::kSymbol));
    const QString series = DescriptorText(d, Descriptor::kSeries);
    SetFieldString(key.series,
                   series.isEmpty() ? QString::fromLatin1(Descriptor::kSeriesText) : series);
    const QString type = DescriptorText(d, Descriptor::kOptionType);
    SetFieldString(key.optionType, type.isEmpty() ? QStringLiteral("XX") : type);
    key.caLevel = int16_t(DescriptorText(d, Descriptor::kCaLevel).toInt());
    const QByteArray expiry = DescriptorText(d, Descriptor::kExpiry).toUpper().toLatin1();
    key.expiryDate = -1;
    if (!expiry.isEmpty()) {
        // FillDescriptor passes the expiry as the date text of a row, without a time, so the time
        // of day is supplied here. A result below 1 leaves the expiry at -1.
        const qint64 host =
            gHandler.DateTimeToHostTime(nullptr, expiry.constData(), nullptr, "14:30:00");
        if (host >= 1) key.expiryDate = int32_t(host);
    }
    // The strike as the price it shows, in units of 1e-7.
    QByteArray strike = DescriptorText(d, Descriptor::kStrike).toLatin1();
    // For example, a strike shown as 83.2500 becomes 832500000. Text that can't be converted
    // counts as 0 and so ends as -1, the key's value for no strike.
    const qint64 units = gHandler.ToImpliedDecimalText(strike) ? strike.toLongLong() : 0;
    key.strikePrice = units == 0 ? -1 : int32_t(units);

    ContractRecord record{};
    if (gLocalDB->GetSecRecordByDescriptor(key, &record, int16_t(kMarketCD)) != 0) return 1;
    // The search goes by row number and stops at the first match. A contract that no row holds is
    // not added; the selection then stays where it is.
    for (int row = 0; row < int(m_pGrid->GetRowCount()); ++row)
        if (m_pGrid->GetRowData(row, Word::Token) == record.token) {
            m_pGrid->SelectRow(row, 1);
            break;
        }
    return 1;
}

// --- bulk adds ---

void CMarketWatch::SetContractSource(QWidget* page) {
    // The page is kept in the shared state and read when an add arrives without a list. It must
    // implement CContractSource, or QueueBulkAdd drops the add.
    Process().contractSource = page;
}

// Adds run one after another in the order they came. This one starts at once only if the queue was
// empty; otherwise RunBulkStep starts it when the one ahead has ended.
win::LRESULT CMarketWatch::QueueBulkAdd(win::UINT message, win::LPARAM list) {
    BulkAdd add;
    add.message = message;
    if (list) {
        // The list is ours once posted.
        std::unique_ptr<MarketWatchAddList> owned(reinterpret_cast<MarketWatchAddList*>(list));
        // The contents are moved into the queue entry, and the emptied list object is deleted with
        // the pointer at the end of this block.
        add.list = std::move(*owned);
    } else {
        // The security list page: its selected rows or its portfolio's rows.
        QWidget* page = Process().contractSource;
        // The cast gives null for a missing page as well as for one of another type, and then
        // nothing is queued.
        const auto* source = dynamic_cast<const CContractSource*>(page);
        if (!source) return 0;
        // The tokens are taken now, so a later change of the selection on the page does not alter
        // an add that is waiting.
        const std::vector<int32_t> tokens =
            message == Msg::ContractsDropped ? source->SelectedTokens() : source->PortfolioTokens();
        for (const int32_t token : tokens)
            add.list.items.push_back({token, 0, 0});
        add.list.source = page;
    }
    // Noted while the page still exists: a QPointer turns null when its widget is destroyed, which
    // would later look the same as a list that never had a page.
    add.watched = !add.list.source.isNull();
    m_BulkAdds.push_back(std::move(add));
    if (m_BulkAdds.size() == 1) StartBulkAdd();
    return 0;
}

void CMarketWatch::StartBulkAdd() {
    BulkAdd& add = m_BulkAdds.front();
    // Contract adds write into a row that may be under edit, so the edit ends first. The duplicate
    // flag is reset to let AddContractRow give its notice once per add and not once per contract.
    if (add.message == Msg::ContractsDropped || add.message == Msg::AddPortfolioContracts) {
        if (m_pGrid && m_pGrid->IsEditing()) m_pGrid->EndRowEdit(0);
        m_bDuplicateShown = 0;
        // With the throttle on, SendQuote drops requests that follow within the interval, and most
        // rows of a portfolio would get no quote. RunBulkStep calls SetThrottle(1) when the add
        // ends.
        if (add.message == Msg::AddPortfolioContracts) SetThrottle(0);
    }
    // The row is read when the add starts, not when it was queued, so it follows on from where the
    // add before it left the selection.
    add.row = CurrentRow();
    ScheduleBulkStep();
}

void CMarketWatch::ScheduleBulkStep() {
    // One item per turn of the event loop: the window paints and other messages are handled
    // between the items, never inside one.
    QTimer::singleShot(0, this, [this] { RunBulkStep(); });
}

void CMarketWatch::RunBulkStep() {
    if (m_BulkAdds.empty()) return;
    BulkAdd& add = m_BulkAdds.front();
    // Hiding the page ends the add just as closing it does. Rows already added stay.
    const bool sourceGone =
        add.watched && (add.list.source.isNull() || !add.list.source->isVisible());
    // The order of the tests matters: BulkStep indexes the list and uses the grid without checking
    // either.
    const bool more = !sourceGone && add.next < add.list.items.size() && m_pGrid && BulkStep(add);
    if (more && add.next < add.list.items.size()) return ScheduleBulkStep();
    // Everything from here is the common end of an add, whether its items ran out, a step refused
    // or the page went away. The entry is popped last because add refers to it.
    if (add.message == Msg::ContractsDropped || add.message == Msg::AddPortfolioContracts)
        m_bDuplicateShown = 0;
    if (add.message == Msg::AddPortfolioContracts) SetThrottle(1);
    m_BulkAdds.pop_front();
    if (!m_BulkAdds.empty()) StartBulkAdd();
}

bool CMarketWatch::BulkStep(BulkAdd& add) {
    // The index moves on before anything can fail, so an item that is skipped is not tried again.
    // True means go on with the next item, false ends the whole add.
    const MarketWatchAddList::Item item = add.list.items[add.next++];
    switch (add.message) {
    case Msg::ContractsDropped:
    case Msg::AddPortfolioContracts: {
        ContractRecord record{};
        if (!gLocalDB || gLocalDB->GetSecRecordByToken(item.token, &record) != 0) return true;
        // Only -2, no usable row, ends the add. With quiet set to 1, an unknown contract gives -1
        // without a note in the row.
        if (AddContractRow(ContractKeyOf(record), add.row, 1, 0, 1, nullptr) == -2) return false;
        const int position = m_pGrid->GetRowPosition(add.row);
        // From position 498 the add still moves on to 499; a contract put at 499 is the last and
        // brings the notice. The same happens where no row follows.
        if (position > kLastBulkPosition || position + 1 >= int(m_pGrid->GetRowCount())) {
            Tell(kRowLimit);
            return false;
        }
        // Positions on the screen and row numbers differ once rows are reordered. With the order
        // {0, 2, 1}, row 2 stands at position 1 and the next row is number 1.
        add.row = m_pGrid->GetRowOrderArray()[size_t(position + 1)];
        m_pGrid->SelectRow(add.row, 1);
        return true;
    }
    case Msg::AddSpreadRows: {
        SpdContractRecord spread{};
        if (!gLocalDB || gLocalDB->GetSpdContractInfo(item.token, item.second, &spread) != 0)
            return true;
        // Unlike a spread missing from the database, which is skipped above, a refusal here is
        // final for the add.
        if (AddSpreadRow(CurrentRow(), item.token, item.second, item.type) != 0) return false;
        break;
    }
    case Msg::AddAssetRows:
        AddAssetRow(CurrentRow(), item.token);
        break;
    case Msg::AddCrossCurrencyRows: {
        CrossCurrContractRecord pair{};
        if (!gLocalDB ||
            gLocalDB->GetCrossCurrencyContractInfo(item.token, item.second, &pair) != 0)
            return true;
        if (AddCrossCurrencyRow(CurrentRow(), item.token, item.second, item.type) != 0)
            return false;
        break;
    }
    default:
        return false;
    }
    // Spread, asset and cross-currency adds write into the current row, so the selection must move
    // down before the next item or that item would overwrite this one.
    if (SelectNextRow() < 0) {
        Tell(kRowLimit);
        return false;
    }
    return true;
}

int CMarketWatch::SelectNextRow() {
    if (!m_pGrid) return -1;
    const int position = m_pGrid->GetRowPosition(CurrentRow());
    const int count = int(m_pGrid->GetRowCount());
    if (position < 0 || position > kLastRowPosition || position >= count) return -1;
    // On the last row the grid grows first, as long as the position is below kGrowBelow; the new
    // rows then need their alignments set as well.
    if (position == count - 1) {
        if (position >= kGrowBelow) return -1;
        m_pGrid->SetRowCount(uint32_t(count + kGrowStep));
        SetColumnAlignments();
    }
    const int next = m_pGrid->GetRowOrderArray()[size_t(position + 1)];
    m_pGrid->SelectRow(next, 1);
    return next;
}

// --- settings ---

win::LRESULT CMarketWatch::OnSaveSettings(int market, int reason) {
    Shared& shared = Process();
    const int last = m_pGrid ? int(m_pGrid->GetRowCount()) - 1 : 0;
    switch (reason) {
    case kActiveOfSeveral: {
        const int active = gApp.m_nCurrentMarket;
        // The first market watch marks the save and empties the stored rows of the market.
        if (shared.settingsSaved) {
            MarkSettingsSaved(active);
            if (gLocalDB)
                for (const int file : kSavedFiles)
                    gLocalDB->InitializeDbFile(file, kEmptyFileMode, int16_t(active), 0,
                                               kMarketWatchListType);
        }
        // The first request stores the rows for the active market. The second has the purge flag
        // set: for the given market the stored rows give way to those of the grid.
        RequestStore(0, last, m_nId, 0, 0, 0, 0, active);
        RequestStore(0, last, m_nId, 0, 0, 1, 0, market);
        WriteLayoutValues(market);
        break;
    }
    case kOtherMarketYes:
        RequestStore(0, last, m_nId, 0, 0, 1, 0, market);
        WriteLayoutValues(market);
        break;
    case kSingleYes:
    case kNothingToAsk:
        WriteLayoutValues(market);
        break;
    case kSingleNo:
        // The user declined the save, so the close is to reload the stored state, except after a
        // network error.
        if (!gApp.m_bNetworkError) m_bReloadOnClose = 1;
        break;
    default:
        break;
    }
    shared.settingsSaved = 0;
    return 1;
}

void CMarketWatch::WriteLayoutValues(int market) {
    if (!m_pGrid) return;
    QString layout;
    m_pGrid->GetColumnLayout(layout);
    CAppSettings settings;
    // The market watch's id goes into both value names, so several market watches keep separate
    // layouts under one market.
    settings.WriteUserValue(QString::fromLatin1(kUserColumnsValue).arg(m_nId), layout, market);
    settings.WriteUserValue(QString::fromLatin1(kGridLinesValue).arg(m_nId),
                            GridLinesShown() ? QStringLiteral("1") : QStringLiteral("0"), market);
}
