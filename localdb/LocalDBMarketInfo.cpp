// The latest market picture of each contract and book (MKT_INFO) as the broadcast database
// handler stores it from the market-by-price and market-by-order broadcasts, and its readers.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

#include <cstring>
#include <span>

namespace {

using DbResult::kDone;
using DbResult::kFailed;

constexpr int16_t kLocalDBMarketInfoNotFound =
    1; // GetMarketInfo's answer for a token without a record

struct Bytes {
    size_t offset;
    size_t width;
};

// The fields every update takes from its image, whether it adds or rewrites.
constexpr Bytes kUpdated[] = {{8, 8}, {18, 1}, {20, 36}, {62, 2}, {64, 16}, {80, 2}, {444, 20}};
// The fields only an added record takes from the image: token, book type, trading status and
// auction number (a rewrite keeps the stored ones).
constexpr Bytes kAddedOnly[] = {{0, 6}, {16, 2}, {60, 2}};
// The picture by price: its levels and the time it was stored; by order: its orders.
constexpr Bytes kByPrice[] = {{offsetof(MktInfoRecord, levels), sizeof(MktInfoRecord::levels)},
                              {offsetof(MktInfoRecord, exchangeTime), 4}};
constexpr Bytes kByOrder[] = {{offsetof(MktInfoRecord, orders), sizeof(MktInfoRecord::orders)}};

void LocalDBMarketInfoCopy(MktInfoRecord& to, const MktInfoRecord& from, std::span<const Bytes> fields) {
    for (const Bytes& f : fields)
        std::memcpy(reinterpret_cast<char*>(&to) + f.offset,
                    reinterpret_cast<const char*>(&from) + f.offset, f.width);
}

// What an update takes from its image beside the common fields.
enum class Picture { ByPrice, ByOrder };

MktInfoKey LocalDBMarketInfoKeyOf(int32_t token, int32_t bookKey) {
    return {token, MktInfoBook::TypeOf(bookKey), MktInfoBook::MarkerOf(bookKey)};
}

// The stored record `rec` of (token, book type, marker) as the image updates it; a record not
// stored yet (`added`, rec empty) takes the marker it was looked up by, so that the next update
// of an auction book finds it again.
void MergePicture(MktInfoRecord& rec, bool added, const MktInfoKey& key, const MktInfoRecord& image,
                  Picture picture) {
    std::memset(rec.text82, 0, sizeof rec.text82);
    std::memset(rec.text465, 0, sizeof rec.text465);
    rec.statusChar = ' ';
    LocalDBMarketInfoCopy(rec, image, kUpdated);
    LocalDBMarketInfoCopy(rec, image,
         picture == Picture::ByPrice ? std::span<const Bytes>(kByPrice)
                                     : std::span<const Bytes>(kByOrder));
    if (!added) return;
    LocalDBMarketInfoCopy(rec, image, kAddedOnly);
    rec.token = key.token;
    rec.bookType = key.bookType;
    rec.bookMarker = key.bookMarker;
}

// Adds or rewrites the record of (token, book type, marker) from the image. The caller holds
// lock w in a transaction.
int16_t StorePicture(CRDMAppDatabase& db, const DbTaskBlock& b, const MktInfoKey& key,
                     const MktInfoRecord& image, Picture picture) {
    MktInfoRecord rec{};
    const Lookup found =
        LookupOf(db.KeyFindRead(b.dbn, ComKey::MKT_INFO_TOKEN_BOOK, &key, &rec, b.task));
    if (found == Lookup::Failed) return kFailed;
    if (found == Lookup::Missing) rec = MktInfoRecord{};
    MergePicture(rec, found == Lookup::Missing, key, image, picture);
    const int32_t written = found == Lookup::Found
                                ? db.RecWrite(b.dbn, &rec, b.task)
                                : db.FillNew(ComRec::MKT_INFO, b.dbn, &rec, b.task);
    return DbOk(written) ? kDone : kFailed;
}

uint64_t LocalDBMarketInfoRowKey(const MktInfoKey& key) {
    return uint64_t(uint32_t(key.token)) << 32 | uint64_t(uint16_t(key.bookType)) << 16 |
           uint16_t(key.bookMarker);
}

// The marker of the auction book: `auction` for book type 7, 0 for the others.
MktInfoKey UpdateKey(int32_t token, int32_t bookKey, int16_t auction) {
    const int16_t book = MktInfoBook::TypeOf(bookKey);
    return {token, book, book == MktInfoBook::kAuction ? auction : int16_t(0)};
}

} // namespace

int16_t CLocalDB::UpdateMktInfo(int32_t token, int32_t bookKey, const MktInfoRecord* image,
                                int ownTransaction) {
    const DbTaskBlock& b = Task(-1);
    const MktInfoKey key = UpdateKey(token, bookKey, MktInfoBook::kAuction);
    const auto store = [&] { return StorePicture(m_db, b, key, *image, Picture::ByPrice); };
    // Without its own transaction the update is a part of the caller's batch, which holds the
    // lock.
    if (!ownTransaction) return store();
    return WriteOperation(m_db, b, ComRec::MKT_INFO, "w", kFailed, store);
}

int16_t CLocalDB::UpdateMktInfoByRow(MktInfoRows& rows, int32_t token, int32_t bookKey,
                                     const MktInfoRecord* image) {
    const DbTaskBlock& b = Task(-1);
    const MktInfoKey key = UpdateKey(token, bookKey, MktInfoBook::kAuction);
    // The transaction keeps every other writer out: the version read now holds to its end.
    if (ReadRows(rows) != kDone) return kFailed;
    // A write that fails leaves the rows for the transaction's end to read again.
    rows.m_wrote = true;
    const auto [at, added] = rows.m_rows.try_emplace(LocalDBMarketInfoRowKey(key));
    MktInfoRows::Row& row = at->second;
    const MktInfoRecord stored = row.record;
    MergePicture(row.record, added, key, *image, Picture::ByPrice);
    if (!added)
        return DbOk(m_db.RecSetCurrent(ComRec::MKT_INFO, b.dbn, row.id, b.task)) &&
                       DbOk(m_db.RecWriteOver(b.dbn, &stored, &row.record, b.task))
                   ? kDone
                   : kFailed;
    return DbOk(m_db.FillNew(ComRec::MKT_INFO, b.dbn, &row.record, b.task)) &&
                   DbOk(m_db.RecCurrentId(b.dbn, &row.id, b.task))
               ? kDone
               : kFailed;
}

int16_t CLocalDB::ReadRows(MktInfoRows& rows) {
    const DbTaskBlock& b = Task(-1);
    const uint64_t version = m_db.TypeVersion(ComRec::MKT_INFO, b.dbn, b.task);
    if (rows.m_read && rows.m_version == version) return kDone;
    rows.m_rows.clear();
    rows.m_read = false;
    MktInfoRows::Row row;
    int32_t r = m_db.RecFirst(ComRec::MKT_INFO, b.dbn, &row.record, b.task);
    for (; DbOk(r); r = m_db.RecNext(ComRec::MKT_INFO, b.dbn, &row.record, b.task)) {
        if (!DbOk(m_db.RecCurrentId(b.dbn, &row.id, b.task))) return kFailed;
        const MktInfoKey at{row.record.token, row.record.bookType, row.record.bookMarker};
        rows.m_rows[LocalDBMarketInfoRowKey(at)] = row;
    }
    if (LookupOf(r) != Lookup::Missing) return kFailed;
    rows.m_read = true;
    rows.m_version = version;
    return kDone;
}

int16_t CLocalDB::ReadMktInfoRows(MktInfoRows& rows) {
    // The read lock keeps every writer out while they are read.
    return ReadOperation(m_db, Task(-1), ComRec::MKT_INFO, [&] { return ReadRows(rows); });
}

void CLocalDB::MktInfoRowsEnded(MktInfoRows& rows, bool committed) {
    if (!rows.m_wrote) return;
    rows.m_wrote = false;
    // What was written stays only once committed; the version of that commit is theirs.
    const DbTaskBlock& b = Task(-1);
    rows.m_read = committed;
    rows.m_version = committed ? m_db.CommittedVersion(ComRec::MKT_INFO, b.dbn, b.task) : 0;
}

int16_t CLocalDB::UpdateMktInfoCm(int32_t token, int32_t bookKey, const MktInfoRecord* image) {
    return UpdateMktInfo(token, bookKey, image, 1);
}

int16_t CLocalDB::UpdateMktInfoOnMBOUpdt(int32_t token, int32_t bookKey,
                                         const MktInfoRecord* image) {
    const DbTaskBlock& b = Task(-1);
    const MktInfoKey key = UpdateKey(token, bookKey, MktInfoBook::MarkerOf(bookKey));
    return WriteOperation(m_db, b, ComRec::MKT_INFO, "w", kFailed,
                          [&] { return StorePicture(m_db, b, key, *image, Picture::ByOrder); });
}

namespace {
// The auction status change (6581), numbers in local order: the token, the auction number and
// the new status letter.
namespace AuctionStatusMsg {
constexpr qsizetype kToken = 40;
constexpr qsizetype kAuctionNumber = 72;
constexpr qsizetype kStatus = 74;
} // namespace AuctionStatusMsg
} // namespace

int16_t CLocalDB::UpdateMktInfoAuctionStatus(int32_t token, int32_t bookKey,
                                             QByteArrayView message) {
    constexpr qsizetype kStatusAt = AuctionStatusMsg::kStatus;
    if (message.size() <= kStatusAt) return kFailed;
    const DbTaskBlock& b = Task(-1);
    const MktInfoKey key = LocalDBMarketInfoKeyOf(token, bookKey);
    return WriteOperation(m_db, b, ComRec::MKT_INFO, "w", kFailed, [&]() -> int16_t {
        MktInfoRecord rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, ComKey::MKT_INFO_TOKEN_BOOK, &key, &rec, b.task)))
            return kFailed;
        rec.auctionStatus = message[kStatusAt];
        return DbOk(m_db.RecWrite(b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
}

// The book of the message's own token and auction number takes the status letter, in the
// auction status field (a write lock, since the record is rewritten).
int16_t CLocalDB::UpdateAuctionStatusByNo(QByteArrayView message) {
    if (message.size() <= AuctionStatusMsg::kStatus) return kFailed;
    int32_t token;
    int16_t auctionNumber;
    std::memcpy(&token, message.data() + AuctionStatusMsg::kToken, sizeof token);
    std::memcpy(&auctionNumber, message.data() + AuctionStatusMsg::kAuctionNumber,
                sizeof auctionNumber);
    return UpdateMktInfoAuctionStatus(token, MktInfoBook::Key(MktInfoBook::kAuction, auctionNumber),
                                      message);
}

namespace {

// A read of the first record of a token (MKT_INFO_TOKEN) or of one book (MKT_INFO_TOKEN_BOOK)
// under lock r: `use` takes the record; `missing` when there is none; -3 when the lock is
// refused.
template <class Use>
int16_t ReadPicture(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value,
                    int16_t missing, Use use) {
    return ReadOperation(db, b, ComRec::MKT_INFO, [&]() -> int16_t {
        MktInfoRecord rec;
        if (DbFailed(db.KeyFindRead(b.dbn, key, value, &rec, b.task))) return missing;
        use(rec);
        return kDone;
    });
}

// The same with -2 for a refused lock too.
template <class Use>
int16_t ReadBook(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token, int32_t bookKey,
                 Use use) {
    const MktInfoKey key = LocalDBMarketInfoKeyOf(token, bookKey);
    const int16_t result = ReadPicture(db, b, ComKey::MKT_INFO_TOKEN_BOOK, &key, kFailed, use);
    return result == kDone ? kDone : kFailed;
}

} // namespace

int16_t CLocalDB::GetMarketInfo(int32_t token, MktInfoRecord* out) {
    return ReadPicture(m_db, Task(-1), ComKey::MKT_INFO_TOKEN, &token, kLocalDBMarketInfoNotFound,
                       [&](const MktInfoRecord& rec) {
                           // All but the marker, offset 56, the orders and the store time.
                           const MktInfoRecord kept = *out;
                           *out = rec;
                           out->bookMarker = kept.bookMarker;
                           out->value56 = kept.value56;
                           std::memcpy(out->orders, kept.orders, sizeof out->orders);
                           out->exchangeTime = kept.exchangeTime;
                       });
}

int16_t CLocalDB::GetMktInfoRecordByAsset(int32_t token, MktInfoRecord* out) {
    return ReadPicture(m_db, Task(-1), ComKey::MKT_INFO_TOKEN, &token, kFailed,
                       [&](const MktInfoRecord& rec) { *out = rec; });
}

int16_t CLocalDB::GetSpotFromMktInfo(int32_t token, MktInfoRecord* out) {
    return ReadPicture(
        m_db, Task(-1), ComKey::MKT_INFO_TOKEN, &token, kFailed,
        [&](const MktInfoRecord& rec) { out->lastTradedPrice = rec.lastTradedPrice; });
}

int16_t CLocalDB::GetLtpFromMktInfo(int32_t token, int32_t* price) {
    return ReadPicture(m_db, Task(-1), ComKey::MKT_INFO_TOKEN, &token, kFailed,
                       [&](const MktInfoRecord& rec) { *price = rec.lastTradedPrice; });
}

int16_t CLocalDB::GetMktInfoRecord(int32_t token, int32_t bookKey, MktInfoRecord* out) {
    const MktInfoKey key = LocalDBMarketInfoKeyOf(token, bookKey);
    return ReadPicture(m_db, Task(-1), ComKey::MKT_INFO_TOKEN_BOOK, &key, kFailed,
                       [&](const MktInfoRecord& rec) { *out = rec; });
}

int16_t CLocalDB::ReadMktInfoRecord(int32_t token, int32_t bookKey, MktInfoRecord* out) {
    return GetMktInfoRecord(token, bookKey, out);
}

int16_t CLocalDB::GetPrvTrdStatusInfo(const MktInfoKey* key, MktInfoRecord* out) {
    const int16_t result = ReadPicture(m_db, Task(-1), ComKey::MKT_INFO_TOKEN_BOOK, key, kFailed,
                                       [&](const MktInfoRecord& rec) { *out = rec; });
    return result == kDone ? kDone : kFailed;
}

int16_t CLocalDB::GetMBOInfo(int32_t token, int32_t bookKey, MktInfoRecord* out) {
    std::memset(out->text82, 0, sizeof out->text82);
    std::memset(out->text465, 0, sizeof out->text465);
    // The int16 at offset 4 of each order.
    for (MboEntry& order : out->orders)
        std::memset(&order.values[1], 0, sizeof(int16_t));
    return ReadBook(m_db, Task(-1), token, bookKey, [&](const MktInfoRecord& rec) { *out = rec; });
}

int16_t CLocalDB::GetBestTraderid(int32_t token, int32_t bookKey, MktInfoRecord* out) {
    return ReadBook(m_db, Task(-1), token, bookKey, [&](const MktInfoRecord& rec) {
        out->orders[0].values[0] = rec.orders[0].values[0];
        out->orders[5].values[0] = rec.orders[5].values[0];
    });
}

namespace {

// The summary both market-by-price window records take from a picture.
template <class WindowRecord> void CopySummary(WindowRecord* out, const MktInfoRecord& rec) {
    out->bookType = rec.bookType;
    out->tradingStatus = rec.tradingStatus;
    out->volumeTradedToday = rec.volumeTradedToday;
    out->lastTradedPrice = rec.lastTradedPrice;
    out->netChangeIndicator = rec.netChangeIndicator;
    out->netPriceChange = rec.netPriceChange;
    out->lastTradeQuantity = rec.lastTradeQuantity;
    out->lastTradeTime = rec.lastTradeTime;
    out->averageTradePrice = rec.averageTradePrice;
    out->highPrice = rec.highPrice;
    out->lowPrice = rec.lowPrice;
}

} // namespace

int16_t CLocalDB::GetMBPInfoFO(int32_t token, int32_t bookKey, MbpReply* out) {
    return ReadBook(m_db, Task(-1), token, bookKey, [&](const MktInfoRecord& rec) {
        out->token = rec.token;
        CopySummary(out, rec);
        // The four words of the totals area, whichever picture filled it.
        std::memcpy(&out->totalBuyQuantity, rec.totals, sizeof rec.totals);
        for (int i = 0; i < 10; ++i)
            out->levels[i] = {rec.levels[i].quantity, rec.levels[i].price, rec.levels[i].orders};
    });
}

int16_t CLocalDB::GetMBPInfoCM(int32_t token, int32_t bookKey, CmMbpRecord* out) {
    return ReadBook(m_db, Task(-1), token, bookKey, [&](const MktInfoRecord& rec) {
        out->token = int16_t(rec.token);
        CopySummary(out, rec);
        std::memcpy(out->levels, rec.levels, sizeof out->levels);
        out->totalBuyFlag = rec.totalBuyFlag;
        out->totalSellFlag = rec.totalSellFlag;
        std::memcpy(out->totals, rec.totals, sizeof out->totals);
    });
}

int16_t CLocalDB::ReadMktInfoRecords(std::vector<MktInfoRecord>& list,
                                     const std::vector<MktInfoKey>& keys, int byList) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::MKT_INFO, [&]() -> int16_t {
        if (byList) {
            for (const MktInfoKey& key : keys) {
                MktInfoRecord rec;
                if (DbOk(m_db.KeyFindRead(b.dbn, ComKey::MKT_INFO_TOKEN_BOOK, &key, &rec, b.task)))
                    list.push_back(rec);
            }
            return kDone;
        }
        const bool any =
            ForEachInKey<MktInfoRecord>(m_db, b, ComRec::MKT_INFO, ComKey::MKT_INFO_TOKEN_BOOK,
                                        [&](const MktInfoRecord& rec) { list.push_back(rec); });
        return any ? kDone : kFailed;
    });
}
