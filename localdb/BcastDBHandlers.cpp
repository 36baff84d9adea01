// The broadcast store windows: market pictures, index values and the broadcast map into the
// common local database.
#include "localdb/BcastDBHandlers.h"

#include "localdb/AssetRecords.h"
#include "localdb/IndexRecords.h"
#include "localdb/LatestPictures.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/OperationShape.h"
#include "localdb/RecordTypes.h"
#include "platform/win/MessageBoxTypes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "protocol/RecordList.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "services/PooledMessage.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace BcastStoreShell {
namespace {
Inputs s_inputs; // written once at start-up, before the worker threads run
} // namespace
void SetInputs(Inputs inputs) {
    s_inputs = std::move(inputs);
}
const Inputs& GetInputs() {
    return s_inputs;
}
} // namespace BcastStoreShell

namespace {

using RecordList::kCountAt;
using RecordList::kRecordsAt;
constexpr int kMarketCM = 0;
constexpr int kMarketCD = 1;
constexpr int16_t kCommon = -1; // the common database's slot
constexpr int32_t kFirstContractToken = 1001;
constexpr char kMainIndexName[] = "S&P QRB Zelky";
constexpr size_t kIndexValueEntry = 8; // 7213: time and value
constexpr size_t kBcastMapEntry = 42;  // 7326

// The message a pooled block holds: as long as its header says, never past the block; empty
// when the block holds no whole header.
void FreeBlock(win::LPARAM block) {
    if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
}

// The host's error of a rejected message, shown once; true when there was one.
bool ShowHostError(std::span<const uint8_t> m, int market) {
    if (ReadAt<int16_t>(m.data(), offsetof(MessageHeader, errorCode)) == 0) return false;
    QByteArray text;
    gHandler.GetReplyErrorTextBuf(reinterpret_cast<const char*>(m.data()), int(m.size()), text,
                                  market, true);
    gHandler.ShowMessage(0, 0, win::MB_ICONWARNING, 0, text.constData());
    return true;
}

char InitiatorSide(int16_t initiatorType) {
    return initiatorType == 1 ? 'B' : 'S';
}

// Side flags and net-change sign of the indicator bits.
void ApplyIndicator(int16_t bits, MktInfoRecord& image) {
    image.sideFlags = uint8_t(((bits & 0x20) ? 1 : 0) + ((bits & 0x10) ? 2 : 0));
    image.netChangeSign = (bits & 0x40) ? '-' : (bits & 0x80) ? '+' : ' ';
}

int32_t BookKey(int16_t bookType, int16_t auctionNumber) {
    return MktInfoBook::Key(bookType, bookType == MktInfoBook::kAuction ? auctionNumber : 0);
}

int32_t ClockTime() {
    const auto& clock = BcastStoreShell::GetInputs().exchangeTime;
    return clock ? clock() : 0;
}

// The market picture of one converted only-MBP record. cd: the 214-byte form with a 32-bit
// token; else the capital market's 192-byte form (16-bit token, 10-byte depth entries).
MktInfoRecord OnlyMbpImage(const uint8_t* r, bool cd) {
    MktInfoRecord image{};
    const int s = cd ? 0 : -2; // later fields of the capital-market form stand 2 bytes earlier
    image.token = cd ? ReadAt<int32_t>(r) : ReadAt<int16_t>(r);
    image.bookType = ReadAt<int16_t>(r + 4 + s);
    image.tradingStatus = ReadAt<int16_t>(r + 6 + s);
    image.volumeTradedToday = ReadAt<int32_t>(r + 8 + s);
    image.lastTradedPrice = ReadAt<int32_t>(r + 12 + s);
    image.netChangeIndicator = char(r[16 + s]);
    image.netPriceChange = ReadAt<int32_t>(r + 18 + s);
    image.lastTradeQuantity = ReadAt<int32_t>(r + 22 + s);
    image.lastTradeTime = ReadAt<int32_t>(r + 26 + s);
    image.averageTradePrice = ReadAt<int32_t>(r + 30 + s);
    // The conversion leaves the auction fields, the depth and the indicator bits in wire order;
    // the depth levels are stored so, as the depth windows and quotes read them.
    const auto wire32 = [](const uint8_t* p) { return int32_t(Wire::GetU32(p)); };
    image.auctionNumber = Wire::GetI16(r + 34 + s);
    image.auctionStatus = gHandler.CodeToLetter(Wire::GetI16(r + 36 + s));
    image.initiatorSide = InitiatorSide(Wire::GetI16(r + 38 + s));
    image.initiatorPrice = wire32(r + 40 + s);
    image.initiatorQuantity = wire32(r + 44 + s);
    image.auctionPrice = wire32(r + 48 + s);
    image.auctionQuantity = wire32(r + 52 + s);
    const int entry = cd ? 12 : 10;
    for (int i = 0; i < 10; ++i)
        std::memcpy(&image.levels[i], r + 56 + s + i * entry, size_t(entry));
    const uint8_t* tail = r + 56 + s + 10 * entry; // total-buy flag onwards
    const bool contract = image.token >= kFirstContractToken;
    image.totalBuyFlag = contract ? 0 : ReadAt<int16_t>(tail);
    image.totalSellFlag = contract ? 0 : ReadAt<int16_t>(tail + 2);
    std::memcpy(image.totals, tail + 4, sizeof image.totals);
    ApplyIndicator(Wire::GetI16(tail + 20), image);
    image.closingPrice = ReadAt<int32_t>(tail + 22);
    image.openingPrice = ReadAt<int32_t>(tail + 26);
    image.highPrice = ReadAt<int32_t>(tail + 30);
    image.lowPrice = ReadAt<int32_t>(tail + 34);
    image.exchangeTime = ClockTime();
    return image;
}

// The market picture of one 7208 record, and its market's form.
struct OnlyMbpPicture {
    MktInfoRecord image;
    bool cd;
};

// Stores one picture inside the running transaction: the contract's status from the picture,
// the stored picture from `stored` (the picture, but what only a new record takes from its
// first record). A record whose token is not in the security table is skipped. False when the
// engine failed.
bool StoreOnlyMbp(const OnlyMbpPicture& p, const MktInfoRecord& stored, MktInfoRows& rows) {
    const MktInfoRecord& image = p.image;
    // The contract is looked up once; a picture of the currency-derivatives market sets its
    // trading status with the same look-up.
    const int16_t valid =
        p.cd ? gLocalDB->UpdatePictureStatusInTxn(image.token, image.bookType, image.tradingStatus)
             : gLocalDB->IsSecurityValidInTxn(image.token, 1);
    if (valid == DbResult::kFailed) {
        qWarning("only-MBP record of unknown token %d skipped", image.token);
        return true;
    }
    if (valid != 0 ||
        gLocalDB->UpdateMktInfoByRow(rows, image.token,
                                     BookKey(image.bookType, image.auctionNumber), &stored) != 0)
        return false;
    if (!p.cd)
        if (const auto& mark = BcastStoreShell::GetInputs().setCmOnlyMbp) mark();
    return true;
}

// A picture of a run as it is stored: converted from the latest record of its contract and book,
// but for what a new record takes from the run's first one.
struct RunPicture {
    OnlyMbpPicture picture;
    MktInfoRecord stored;
};

// The pictures of the runs this thread stores, kept for their room: taken out while a run is
// stored, so that a store set off inside that one fills a vector of its own.
thread_local std::vector<RunPicture> tBcastDBHandlersRunPictures;

// The pictures of a run in the order of their latest records, so that a contract's status word
// shared by several books ends as its last record left it. Converts the run's records in place.
std::vector<RunPicture> RunPictures(COnlyMbpRun& run) {
    std::vector<RunPicture> pictures = std::exchange(tBcastDBHandlersRunPictures, {});
    pictures.clear();
    pictures.reserve(run.Size());
    for (COnlyMbpRun::Entry* e : run.InOrder()) {
        const bool cd = e->market == kMarketCD;
        const std::span<uint8_t> m(e->message.data(), size_t(e->length));
        if (!(cd ? SwapOnlyMbpRecordsCD(m) : SwapOnlyMbpRecordsCM(m))) continue;
        RunPicture p{{OnlyMbpImage(m.data() + kRecordsAt, cd), cd}, {}};
        p.stored = p.picture.image;
        p.stored.tradingStatus = e->firstStatus;
        p.stored.auctionNumber = e->firstAuction;
        pictures.push_back(p);
    }
    return pictures;
}

// Stores a picture of a run inside the running transaction; false when the engine failed.
bool StoreRunPicture(const RunPicture& p, MktInfoRows& rows) {
    return gLocalDB->LockRecType(ComRec::MKT_INFO, "w", kCommon) == 0 &&
           StoreOnlyMbp(p.picture, p.stored, rows);
}

// Market by order (7200 of the currency-derivatives market), read from wire order.
namespace ByOrder {
constexpr size_t kOrdersAt = 96;
constexpr size_t kOrderEntry = 18;
constexpr size_t kTotalsAt = 376;
constexpr size_t kEnd = 410;
} // namespace ByOrder

win::LRESULT StoreMarketByOrder(std::span<const uint8_t> m) {
    if (m.size() < ByOrder::kEnd) return 0;
    const uint8_t* d = m.data();
    const auto u32 = [d](size_t at) { return int32_t(Wire::GetU32(d + at)); };
    const auto u16 = [d](size_t at) { return Wire::GetI16(d + at); };
    const int32_t token = u32(40);
    if (gLocalDB->IsSecurityValid(token) != 0) return 0;
    MktInfoRecord image{};
    image.token = token;
    image.bookType = u16(44);
    image.tradingStatus = u16(46);
    image.volumeTradedToday = u32(48);
    image.lastTradedPrice = u32(52);
    image.netChangeIndicator = char(d[56]);
    image.netPriceChange = u32(58);
    image.lastTradeQuantity = u32(62);
    image.lastTradeTime = u32(66);
    image.averageTradePrice = u32(70);
    image.auctionNumber = u16(74);
    image.auctionStatus = gHandler.CodeToLetter(u16(76));
    image.initiatorSide = InitiatorSide(u16(78));
    image.initiatorPrice = u32(80);
    image.initiatorQuantity = u32(84);
    image.auctionPrice = u32(88);
    image.auctionQuantity = u32(92);
    for (size_t i = 0; i < 10; ++i) {
        const size_t at = ByOrder::kOrdersAt + i * ByOrder::kOrderEntry;
        for (size_t k = 0; k < 4; ++k)
            image.orders[i].values[k] = u32(at + 4 * k);
        image.orders[i].value16 = u16(at + 16);
    }
    for (size_t k = 0; k < 4; ++k) {
        const int32_t total = u32(ByOrder::kTotalsAt + 4 * k);
        std::memcpy(image.totals + 4 * k, &total, sizeof total);
    }
    ApplyIndicator(u16(392), image);
    image.closingPrice = u32(394);
    image.openingPrice = u32(398);
    image.highPrice = u32(402);
    image.lowPrice = u32(406);
    return gLocalDB->UpdateMktInfoOnMBOUpdt(token, BookKey(image.bookType, image.auctionNumber),
                                            &image) == 0
               ? 1
               : 0;
}

win::LRESULT StoreSpreadMbp(std::span<uint8_t> m) {
    if (!SwapSpreadMbpRecord(m)) return 0;
    SpreadMbpMessage message;
    std::memcpy(&message, m.data(), sizeof message);
    SpreadMbpView image;
    BuildSpreadMbpView(message, &image, false);
    image.value12 = int32_t(win::GetTickCount());
    return gLocalDB->UpdateSpdMktInfo(image.leg1Token, image.leg2Token, &image) == 0 ? 1 : 0;
}

// Asset market by price (7214): ten 20-byte entries from 54, five buy then five sell.
namespace AssetMbp {
constexpr size_t kToken = 40;
constexpr size_t kEntriesAt = 54;
constexpr size_t kEntry = 20;
constexpr size_t kEnd = kEntriesAt + 10 * kEntry;
} // namespace AssetMbp

win::LRESULT StoreAssetMbp(std::span<const uint8_t> m) {
    if (m.size() < AssetMbp::kEnd) return 0;
    const uint8_t* d = m.data();
    const int32_t token = int32_t(Wire::GetU32(d + AssetMbp::kToken));
    AssetRecord asset{};
    if (gLocalDB->GetAssetInfoFromDB(token, &asset) != 0) return 0;
    const auto price = [d](size_t entry) {
        return int32_t(Wire::GetU32(d + AssetMbp::kEntriesAt + entry * AssetMbp::kEntry + 4));
    };
    // The best buy is the bid, the best sell the ask.
    asset.bidPrice = price(0);
    asset.askPrice = price(5);
    if (gLocalDB->WriteBidAskPriceFromCCILMBP(asset) != 0) return 0;
    CcilMktInfoRecord image{};
    image.token = token;
    for (size_t i = 0; i < 10; ++i) {
        // Kept as received, in wire order: the asset depth window converts them as it reads.
        const uint8_t* e = d + AssetMbp::kEntriesAt + i * AssetMbp::kEntry;
        CcilLevel& level = image.levels[i];
        std::memcpy(&level.value0, e, 4);
        std::memcpy(&level.price, e + 4, 4);
        std::memcpy(&level.value8, e + 8, 4);
        std::memcpy(&level.value16, e + 12, 4);
        std::memcpy(&level.value20, e + 16, 4);
    }
    return gLocalDB->UpdateCCILMktInfo(token, &image) == 0 ? 1 : 0;
}

win::LRESULT StoreAuctionStatus(std::span<uint8_t> m) {
    constexpr size_t kToken = 40;
    constexpr size_t kAuctionNumber = 72;
    if (m.size() < kAuctionNumber + 3) return 0;
    uint8_t* d = m.data();
    const int32_t token = int32_t(Wire::GetU32(d + kToken));
    const int16_t auction = Wire::GetI16(d + kAuctionNumber);
    std::memcpy(d + kToken, &token, sizeof token);
    std::memcpy(d + kAuctionNumber, &auction, sizeof auction);
    const QByteArrayView message(reinterpret_cast<const char*>(d), qsizetype(m.size()));
    return gLocalDB->UpdateMktInfoAuctionStatus(
               token, MktInfoBook::Key(MktInfoBook::kAuction, auction), message) == 0
               ? 1
               : 0;
}

// The record count at 40 of a message whose records of the given size follow from 42, or -1
// when the count is negative or the records run past the message.
int FittingCount(std::span<const uint8_t> m, size_t recordSize) {
    if (m.size() < kRecordsAt) return -1;
    const int count = Wire::GetI16(m.data() + kCountAt);
    if (count < 0 || kRecordsAt + size_t(count) * recordSize > m.size()) {
        qWarning("broadcast dropped: its count %d does not fit its length %zu", count, m.size());
        return -1;
    }
    return count;
}

IndexValueRecord IndexValue(QByteArrayView name, int32_t value, int32_t time) {
    IndexValueRecord record{};
    std::memcpy(record.name, name.data(), size_t(std::min<qsizetype>(name.size(), 23)));
    record.value = value;
    record.time = time;
    return record;
}

// The main index in the index table, so that the windows that list the indices by that table
// (the index graph) offer the values of its reply: a record is added when none has its name
// (the number left unset: no master gives it one), and its current value, in hundredths, and
// time follow the reply's latest value when they are older. A record an index broadcast wrote
// keeps its other values and its number.
bool NameMainIndexOfValues(int32_t time, int32_t value) {
    IndexNameText name{};
    std::memcpy(name.text, kMainIndexName, sizeof kMainIndexName);
    std::vector<IndexInfoRecord> known;
    const int16_t found = gLocalDB->ReadIndexInfo(name, known);
    if (found != 0 && found != 1) return false;
    IndexInfoRecord record{};
    if (found == 0) {
        std::vector<IndexInfoRecord> all;
        gLocalDB->ReadAllIndexInfo(all);
        const auto it = std::find_if(all.begin(), all.end(), [](const IndexInfoRecord& r) {
            return std::strncmp(r.name, kMainIndexName, sizeof r.name) == 0;
        });
        if (it == all.end()) return false;
        if (it->updateTime >= time) return true;
        record = *it;
    } else {
        std::memcpy(record.name, kMainIndexName, sizeof kMainIndexName);
    }
    const int64_t hundredths = (int64_t(value) + (value < 0 ? -50000 : 50000)) / 100000;
    record.values[0] = int32_t(hundredths);
    record.updateTime = time;
    return gLocalDB->UpdtIndexOnBcastIndices(record) == 0;
}

// Whether an index broadcast's records fit it, so that it can be stored; an empty index
// broadcast is shown.
bool Storable(std::span<const uint8_t> m) {
    switch (ReadAt<int16_t>(m.data(), offsetof(MessageHeader, transCode))) {
    case TransCode::IndexValuesReply:
        return FittingCount(m, kIndexValueEntry) >= 0;
    case TransCode::AssetValueBcast: {
        const int count = FittingCount(m, sizeof(IndexBroadcastEntry));
        if (count == 0) gHandler.ShowMessage(0, IDS_INDEX_BCAST_ERROR, win::MB_ICONWARNING, 0, "");
        return count > 0;
    }
    case TransCode::BcastMapBcast:
        return FittingCount(m, kBcastMapEntry) >= 0;
    default:
        return true;
    }
}

} // namespace

// --- CBcastStoreWnd ---

win::LRESULT CBcastStoreWnd::StoreBatch(int market, win::LPARAM block, const BatchSteps& steps) {
    win::LRESULT answer = 1;
    int taken = 0;
    const bool gathered = bool(steps.units);
    bool began = false;
    bool stored = false;
    if (!gathered) {
        began = gLocalDB->BeginBatchTransactions(kCommon) == 0;
        stored = began;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(steps.maxMs);
    for (;;) {
        if (!steps.take(market, block)) answer = 0;
        if (!gathered) stored = stored && steps.store(taken);
        ++taken;
        if (taken == steps.maxTaken ||
            (taken >= kMinBatch && std::chrono::steady_clock::now() >= deadline))
            break;
        block = steps.next(market);
        if (!block) break;
    }
    if (gathered) return StoreUnits(steps.units(), steps.store, answer);
    if (began) {
        ++m_nBatches;
        if (stored)
            stored = gLocalDB->EndTransactions(kCommon) == 0;
        else
            gLocalDB->AbortTransactions(kCommon);
        TransactionEnded(stored);
        if (stored) m_storeNotice.Stored();
    }
    return stored ? answer : StoreEach(taken, steps.store, answer);
}

win::LRESULT CBcastStoreWnd::StoreUnits(int units, const std::function<bool(int n)>& store,
                                        win::LRESULT answer) {
    bool stored = gLocalDB->BeginBatchTransactions(kCommon) == 0;
    if (stored) {
        ++m_nBatches;
        for (int n = 0; stored && n < units; ++n)
            stored = store(n);
        if (stored)
            stored = gLocalDB->EndTransactions(kCommon) == 0;
        else
            gLocalDB->AbortTransactions(kCommon);
        TransactionEnded(stored);
        if (stored) m_storeNotice.Stored();
    }
    return stored ? answer : StoreEach(units, store, answer);
}

win::LRESULT CBcastStoreWnd::StoreEach(int units, const std::function<bool(int n)>& store,
                                       win::LRESULT answer) {
    // Nothing of the batch is left: each message (or unit) on its own, so that one the database
    // refuses costs only itself.
    for (int n = 0; n < units; ++n) {
        ++m_nBatches;
        bool one = gLocalDB->BeginTransactions(kCommon) == 0;
        if (one && !store(n)) {
            gLocalDB->AbortTransactions(kCommon);
            one = false;
        }
        if (one) one = gLocalDB->EndTransactions(kCommon) == 0;
        TransactionEnded(one);
        if (one) {
            m_storeNotice.Stored();
        } else {
            m_storeNotice.Failed();
            answer = 0;
        }
    }
    return answer;
}

// --- CInqDBHandler ---

CInqDBHandler::CInqDBHandler()
    : m_pictures(std::make_shared<CLatestPictures>()), m_rows(std::make_unique<MktInfoRows>()) {
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM wParam, win::LPARAM block) { return OnBroadcast(wParam, block); });
    OnMessage(Msg::PicturesWaiting,
              [this](win::WPARAM, win::LPARAM) { return StoreWaitingPictures(); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id != kRunTimer) return win::LRESULT(0);
        win::KillTimer(QueueWindow(), kRunTimer);
        return m_bRunPutOff ? StoreRun(kRunMs) : 1;
    });
    // The pictures are entered under the window the broadcasts are posted to.
    OnMessage(win::WM_CREATE, [this](win::WPARAM, win::LPARAM) {
        m_hEntered = QueueWindow();
        CLatestPictures::Enter(m_hEntered, m_pictures);
        // Read now, so that the first burst finds them; else (no database yet, or a failure)
        // read when the first run is stored.
        gLocalDB->ReadMktInfoRows(*m_rows);
        return win::LRESULT(0);
    });
    OnMessage(win::WM_DESTROY, [this](win::WPARAM, win::LPARAM) {
        Leave();
        return win::LRESULT(0);
    });
}

CInqDBHandler::~CInqDBHandler() {
    Leave();
}

void CInqDBHandler::TransactionEnded(bool committed) {
    gLocalDB->MktInfoRowsEnded(*m_rows, committed);
}

void CInqDBHandler::Leave() {
    if (m_hEntered) CLatestPictures::Remove(m_hEntered);
    m_hEntered = 0;
}

win::LRESULT CInqDBHandler::OnBroadcast(win::WPARAM wParam, win::LPARAM block) {
    // The message came after the run put off: that run is stored first.
    if (m_bRunPutOff) StoreRun(0);
    const int market = int(wParam & 0xFF);
    const std::span<uint8_t> m = PooledMessage(block);
    if (m.empty() || ShowHostError(m, market)) {
        FreeBlock(block);
        return 0;
    }
    const int16_t code = ReadAt<int16_t>(m.data(), offsetof(MessageHeader, transCode));
    if (code == TransCode::OnlyMbpBcast) return StoreOnlyMbpBatch(market, block);
    win::LRESULT answer = 1;
    if (market == kMarketCD) {
        switch (code) {
        case TransCode::AuctionStatusChange:
            answer = StoreAuctionStatus(m);
            break;
        case TransCode::MarketByOrderBcast:
            answer = StoreMarketByOrder(m);
            break;
        case TransCode::SpreadMbpBcast:
            answer = StoreSpreadMbp(m);
            break;
        case TransCode::AssetMbpBcast:
            answer = StoreAssetMbp(m);
            break;
        default:
            break;
        }
    }
    FreeBlock(block);
    return answer;
}

win::LRESULT CInqDBHandler::StoreOnlyMbpBatch(int market, win::LPARAM block) {
    COnlyMbpRun run;
    std::vector<RunPicture> pictures;
    return StoreBatch(
        market, block,
        {.take =
             [&](int m, win::LPARAM b) {
                 const bool fits = run.Add(m, PooledMessage(b));
                 FreeBlock(b);
                 return fits;
             },
         .store = [&](int n) { return StoreRunPicture(pictures[size_t(n)], *m_rows); },
         .next = [this](int& m) { return TakeQueuedOnlyMbp(m); },
         .units =
             [&] {
                 pictures = RunPictures(run);
                 return int(pictures.size());
             },
         .maxTaken = kMaxGathered,
         .maxMs = kMaxGatherMs});
}

win::LRESULT CInqDBHandler::StoreWaitingPictures() {
    // A run put off goes first: the run of this wake-up came after it.
    const win::LRESULT before = m_bRunPutOff ? StoreRun(0) : 1;
    return StoreRun(kRunMs) & before;
}

win::LRESULT CInqDBHandler::StoreRun(int minAgeMs) {
    std::chrono::milliseconds wait{};
    COnlyMbpRun run = m_pictures->Take(std::chrono::milliseconds(minAgeMs),
                                       std::chrono::milliseconds(kPauseMs), &wait);
    m_bRunPutOff = wait.count() > 0;
    // Put off: the timer comes back for it.
    if (m_bRunPutOff) win::SetTimer(QueueWindow(), kRunTimer, unsigned(wait.count()));
    if (run.Empty()) return 1;
    std::vector<RunPicture> pictures = RunPictures(run);
    const win::LRESULT answer = StoreUnits(
        int(pictures.size()), [&](int n) { return StoreRunPicture(pictures[size_t(n)], *m_rows); },
        1);
    m_pictures->Recycle(std::move(run));
    tBcastDBHandlersRunPictures = std::move(pictures);
    return answer;
}

win::LPARAM CInqDBHandler::TakeQueuedOnlyMbp(int& market) {
    win::MSG next;
    const win::HWND self = QueueWindow();
    if (!win::PeekMessage(next, self, win::PM_NOREMOVE) || next.message != Msg::HostMessage)
        return 0;
    const std::span<uint8_t> m = PooledMessage(next.lParam);
    if (m.empty() || ReadAt<int16_t>(m.data(), offsetof(MessageHeader, errorCode)) != 0 ||
        ReadAt<int16_t>(m.data(), offsetof(MessageHeader, transCode)) != TransCode::OnlyMbpBcast)
        return 0;
    if (!win::PeekMessage(next, self, win::PM_REMOVE)) return 0;
    market = int(next.wParam & 0xFF);
    return next.lParam;
}

// --- CIndexDBHandler ---

CIndexDBHandler::CIndexDBHandler() {
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM wParam, win::LPARAM block) { return OnBroadcast(wParam, block); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kUpdateTimer) OnUpdateTimer();
        return win::LRESULT(0);
    });
}

void CIndexDBHandler::OnUpdateTimer() {
    win::KillTimer(QueueWindow(), kUpdateTimer);
    m_bTimer = false;
    if (const auto& clear = BcastStoreShell::GetInputs().clearLocalDbUpdating) clear();
}

win::LRESULT CIndexDBHandler::OnBroadcast(win::WPARAM wParam, win::LPARAM block) {
    // Each message is copied as it is taken: every store converts a copy of its own.
    std::vector<QByteArray> messages;
    return StoreBatch(
        int(wParam & 0xFF), block,
        {[&](int market, win::LPARAM b) {
             const std::span<uint8_t> m = PooledMessage(b);
             // Checked and shown before the batch stores anything: a box waits for the user.
             const bool storable = !m.empty() && !ShowHostError(m, market) && Storable(m);
             messages.push_back(
                 storable ? QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()))
                          : QByteArray());
             FreeBlock(b);
             return storable;
         },
         [&](int n) {
             QByteArray m = messages[size_t(n)];
             return m.isEmpty() ||
                    Store(std::span(reinterpret_cast<uint8_t*>(m.data()), size_t(m.size())));
         },
         [this](int& market) { return TakeQueued(market); },
         {},
         kMaxBatch,
         kMaxBatchMs});
}

win::LPARAM CIndexDBHandler::TakeQueued(int& market) {
    win::MSG next;
    if (!win::PeekMessage(next, QueueWindow(), win::PM_NOREMOVE) ||
        next.message != Msg::HostMessage || !win::PeekMessage(next, QueueWindow(), win::PM_REMOVE))
        return 0;
    market = int(next.wParam & 0xFF);
    return next.lParam;
}

bool CIndexDBHandler::Store(std::span<uint8_t> m) {
    const int16_t code = ReadAt<int16_t>(m.data(), offsetof(MessageHeader, transCode));
    uint8_t* d = m.data();
    if (code == TransCode::IndexValuesReply) {
        const int count = FittingCount(m, kIndexValueEntry);
        int32_t latestTime = 0, latestValue = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = d + kRecordsAt + size_t(i) * kIndexValueEntry;
            const int32_t time = int32_t(Wire::GetU32(e));
            const int32_t value = int32_t(Wire::GetU32(e + 4));
            if (gLocalDB->AddIndexValuesToLDB(IndexValue(kMainIndexName, value, time)) != 0)
                return false;
            if (i == 0 || time >= latestTime) {
                latestTime = time;
                latestValue = value;
            }
        }
        if (count > 0) return NameMainIndexOfValues(latestTime, latestValue);
    } else if (code == TransCode::AssetValueBcast) {
        const int count = FittingCount(m, sizeof(IndexBroadcastEntry));
        // Every record, converted in place, so that the index table reads them as well.
        const int16_t localCount = int16_t(count);
        std::memcpy(d + kCountAt, &localCount, sizeof localCount);
        const int32_t logTime = ReadAt<int32_t>(d, offsetof(MessageHeader, logTime));
        for (int i = 0; i < count; ++i) {
            uint8_t* r = d + kRecordsAt + size_t(i) * sizeof(IndexBroadcastEntry);
            for (size_t at = offsetof(IndexBroadcastEntry, values);
                 at < offsetof(IndexBroadcastEntry, entryChar); at += 4) {
                const int32_t v = int32_t(Wire::GetU32(r + at));
                std::memcpy(r + at, &v, sizeof v);
            }
            const QByteArrayView name(reinterpret_cast<const char*>(r),
                                      qstrnlen(reinterpret_cast<const char*>(r), 22));
            if (gLocalDB->AddIndexValuesToLDB(IndexValue(
                    name, ReadAt<int32_t>(r + offsetof(IndexBroadcastEntry, values)), logTime)) !=
                0)
                return false;
        }
        const auto& updating = BcastStoreShell::GetInputs().localDbUpdating;
        if (!(updating && updating()))
            return gLocalDB->UpdtIndexOnBcast(
                       QByteArrayView(reinterpret_cast<const char*>(d), qsizetype(m.size()))) == 0;
        if (!m_bTimer) {
            win::SetTimer(QueueWindow(), kUpdateTimer, kUpdateTimerMs);
            m_bTimer = true;
        }
    } else if (code == TransCode::BcastMapBcast) {
        const int count = FittingCount(m, kBcastMapEntry);
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = d + kRecordsAt + size_t(i) * kBcastMapEntry;
            BcastMapRecord record{};
            std::memcpy(record.broadcastName, e, 26);
            std::memcpy(record.indexName, e + 26, 10);
            gHandler.TrimRight(record.broadcastName);
            gHandler.TrimRight(record.indexName);
            record.code = char(e[36]);
            record.value = int32_t(Wire::GetU32(e + 38));
            if (gLocalDB->UpdateBcastMapTable(record) != 0) return false;
        }
    }
    return true;
}
