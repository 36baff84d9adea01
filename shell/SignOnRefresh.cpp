// The reference data the host streams while a session is opened: each message is read from wire
// order into the local database's record and handed to the local database, always for the
// currency-derivatives market.

#include "localdb/LocalDB.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/SignOnHandler.h"
#include "shell/SignOnReply.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace SignOn;

namespace {

constexpr int kSignOnRefreshMarket = kMarketCD;
constexpr int16_t kSignOnRefreshSlot = kMarketCD;
constexpr int32_t kSignOnRefreshFirstDerivativeToken = 1001;
constexpr int16_t kStoredGovSecurityStatus = 2; // a government security is kept in this state
constexpr int16_t kFirstUnstoredInstrument = 101;
constexpr int16_t kLastUnstoredInstrument = 200;
constexpr int16_t kTickerAll = 15;
constexpr int32_t kGeneralAssetToken = -1; // the exchange's general asset record
constexpr int kMarketTypes = 4;

// Message lengths the updates read to.
constexpr int kSecurityUpdateSize = 298;
constexpr int kParticipantUpdateSize = 83;
constexpr int kInstrumentUpdateSize = 79;
constexpr int kSpreadUpdateSize = 131;

// A record of the local database filled by byte offset from a message.
template <class Record> class RecordFill {
public:
    explicit RecordFill(QByteArrayView message) : m(message) { std::memset(&r, 0, sizeof r); }

    // A number of `width` bytes, most significant first on the wire, in local order here.
    void Number(int wire, int width, int at) {
        const char* from = m.data() + wire;
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            std::memcpy(Bytes() + at, from, std::size_t(width));
        else
            std::reverse_copy(from, from + width, Bytes() + at);
    }
    // A blank-padded text into a field one byte longer, trailing blanks cut.
    void Text(int wire, int width, int at) {
        char* field = Bytes() + at;
        std::memcpy(field, m.data() + wire, std::size_t(width));
        field[width] = '\0';
        for (int i = width; i > 0 && (field[i - 1] == ' ' || field[i - 1] == '\0'); --i)
            field[i - 1] = '\0';
    }
    void Raw(int wire, int width, int at) { std::memcpy(Bytes() + at, m.data() + wire, width); }
    void Char(int at, char c) { Bytes()[at] = c; }
    char* Bytes() { return reinterpret_cast<char*>(&r); }

    Record r;

private:
    QByteArrayView m;
};

// The indicator character of two bits of a flag byte: "3" both, `first` alone, `second`
// alone, "0" none.
char PairIndicator(uint8_t flags, uint8_t a, uint8_t b, char first, char second) {
    const bool hasA = flags & a, hasB = flags & b;
    return hasA && hasB ? '3' : hasA ? first : hasB ? second : '0';
}

char YesNo(uint8_t flags, uint8_t bit) {
    return flags & bit ? 'Y' : 'N';
}

// Writes the items in one transaction of the slot's database (writeAll): one commit for the lot
// instead of one per item. When the transaction cannot begin, or a write or the commit fails
// (the engine then undoes the whole batch), every item is written again in a transaction of its
// own (writeOne), so the batch loses nothing that a write of its own would have kept.
template <class Item, class WriteAll, class WriteOne>
void WriteBatch(int16_t slot, const std::vector<Item>& items, WriteAll writeAll,
                WriteOne writeOne) {
    if (gLocalDB->BeginBatchTransactions(slot) == 0) {
        writeAll(items);
        if (gLocalDB->EndTransactions(slot) == 0) return;
        gHandler.WriteApplicationLog(QByteArray("Logon reference data: a batch of ") +
                                     QByteArray::number(qsizetype(items.size())) +
                                     " updates is written one by one");
    }
    for (const Item& item : items)
        writeOne(item);
}

} // namespace

int CSignOnHandler::ApplySecurityUpdate(QByteArrayView message) {
    const HostReply reply(message);
    if (!reply.Has(kSecurityUpdateSize)) {
        LogRefused(kSecurityUpdate, "too short");
        return 0;
    }
    RecordFill<ContractRecord> f(message);
    f.Number(40, 4, 0);
    f.Text(44, 6, 8);
    f.Text(50, 10, 15);
    const int32_t token = reply.I32(40);
    if (token < kSignOnRefreshFirstDerivativeToken)
        std::memcpy(f.Bytes() + 26, "GS", 3);
    else
        f.Text(60, 2, 26);
    f.Number(62, 4, 32);
    f.Number(66, 4, 36);
    f.Text(70, 2, 40);
    f.Number(72, 2, 44);
    f.Number(74, 2, 48);
    f.Number(76, 8, 96);
    f.Number(84, 4, 108);
    f.Number(88, 4, 104);
    f.Text(92, 12, 176);
    for (int n = 0; n < kMarketTypes; ++n) {
        f.Char(52 + 4 * n, reply.U8(104 + 4 * n) & 0x80 ? '1' : '0');
        f.Number(106 + 4 * n, 2, 54 + 4 * n);
    }
    f.Number(120, 2, 50);
    for (int n = 0; n < 7; ++n)
        f.Number(122 + 4 * n, 4, 68 + 4 * n);
    f.Text(150, 25, 189);
    for (const auto& [wire, at] : {std::pair{176, 112},
                                   {180, 116},
                                   {184, 120},
                                   {188, 124},
                                   {192, 136},
                                   {196, 140},
                                   {200, 144},
                                   {204, 128},
                                   {208, 132},
                                   {214, 148},
                                   {218, 152},
                                   {222, 160},
                                   {226, 164},
                                   {230, 172},
                                   {250, 4},
                                   {264, 156},
                                   {294, 272}})
        f.Number(wire, 4, at);
    f.Char(218, PairIndicator(reply.U8(212), 0x20, 0x40, '1', '2'));
    f.Text(234, 6, 262);
    f.Text(240, 10, 251);
    const uint8_t flags = reply.U8(262);
    f.Char(215, PairIndicator(flags, 0x04, 0x08, '1', '2'));
    f.Char(216, PairIndicator(flags, 0x10, 0x80, '1', '2'));
    f.Char(217, PairIndicator(flags, 0x20, 0x40, '2', '1'));
    f.Char(245, flags & 0x01 ? 'A' : 'E');
    const uint8_t more = reply.U8(263);
    f.Char(246, YesNo(more, 0x80));
    f.Char(247, YesNo(more, 0x40));
    f.Char(248, YesNo(more, 0x20));
    f.Char(250, YesNo(more, 0x08));
    f.Text(269, 25, 219);
    f.r.tickerBits = kTickerAll;

    if (!gLocalDB) return 0;
    // A government security is kept only in its stored state.
    if (token < kSignOnRefreshFirstDerivativeToken &&
        f.r.marketTypes[3].status != kStoredGovSecurityStatus) {
        gLocalDB->UpdtLDBUserPriceLimits(message);
        return 1;
    }
    if (reply.U8(268) != 'Y') {
        // The stream's securities are written in batches: a commit for each of tens of
        // thousands of contracts would make the logon wait for the disk.
        m_PendingContracts.push_back(f.r);
        m_PendingMessages.push_back(message.toByteArray());
        if (int(m_PendingContracts.size()) >= kSecurityBatch) FlushSecurityUpdates();
        return 1;
    }
    // A deletion goes after what came before it, the user's descriptors of the security and
    // its portfolio entries first.
    FlushSecurityUpdates();
    for (int16_t kind = 1; kind <= kMarketTypes; ++kind)
        gLocalDB->DeleteLDBSecDes(kind, token, kSignOnRefreshSlot);
    gLocalDB->DeletePortfEntriesByToken(token, kSignOnRefreshSlot);
    gLocalDB->UpdateContractFromHost(f.r, 1);
    gLocalDB->UpdtLDBUserPriceLimits(message);
    return 1;
}

void CSignOnHandler::FlushSecurityUpdates() {
    if (m_PendingContracts.empty() || !gLocalDB) return;
    // The contracts into the common database, then the user's price limits that follow them.
    WriteBatch(
        -1, m_PendingContracts,
        [](const std::vector<ContractRecord>& all) { gLocalDB->UpdateContractsFromHost(all); },
        [](const ContractRecord& one) { gLocalDB->UpdateContractFromHost(one, 0); });
    WriteBatch(
        kSignOnRefreshSlot, m_PendingMessages,
        [](const std::vector<QByteArray>& all) { gLocalDB->UpdtLDBUserPriceLimits(all); },
        [](const QByteArray& one) { gLocalDB->UpdtLDBUserPriceLimits(one); });
    m_PendingContracts.clear();
    m_PendingMessages.clear();
}

int CSignOnHandler::ApplySecurityStatus(QByteArrayView message) {
    const HostReply reply(message);
    const int count = reply.Count(kStatusEntrySize);
    if (count < 0) {
        LogRefused(kSecurityStatusUpdate, "entries past its end");
        return 0;
    }
    for (int i = 0; i < count && gLocalDB; ++i) {
        const int at = kListStart + i * kStatusEntrySize;
        ContractRecord status{};
        for (int n = 0; n < kMarketTypes; ++n)
            status.marketTypes[n].status = reply.I16(at + 4 + 2 * n);
        gLocalDB->UpdateSecurityStatus(reply.I32(at), status);
    }
    return 1;
}

int CSignOnHandler::ApplyParticipantUpdate(QByteArrayView message) {
    const HostReply reply(message);
    if (!reply.Has(kParticipantUpdateSize)) {
        LogRefused(kParticipantUpdate, "too short");
        return 0;
    }
    ParticipantRecord record{};
    reply.CopyText(record.participantId, 40, 12);
    reply.CopyText(record.participantName, 52, 25);
    record.status = char(reply.U8(77));
    record.updateTime = reply.I32(78);
    record.market = kSignOnRefreshMarket;
    ParticipantKey key{};
    key.market = kSignOnRefreshMarket;
    std::memcpy(key.participantId, record.participantId, sizeof record.participantId);
    if (gLocalDB) gLocalDB->WriteParticipantRecord(key, record, reply.U8(82) == 'Y' ? 1 : 0);
    return 1;
}

int CSignOnHandler::ApplyInstrumentUpdate(QByteArrayView message) {
    const HostReply reply(message);
    if (!reply.Has(kInstrumentUpdateSize)) {
        LogRefused(kInstrumentUpdate, "too short");
        return 0;
    }
    InstrumentRecord record{};
    record.instrumentId = reply.I16(40);
    if (record.instrumentId >= kFirstUnstoredInstrument &&
        record.instrumentId <= kLastUnstoredInstrument)
        return 1;
    reply.CopyText(record.instrumentName, 42, 6);
    reply.CopyText(record.description, 48, 26);
    record.updateTime = reply.I32(74);
    if (gLocalDB)
        gLocalDB->WriteInstrumentRecord(record.instrumentId, record, reply.U8(78) == 'Y' ? 1 : 0);
    return 1;
}

int CSignOnHandler::ApplySpreadUpdate(QByteArrayView message) {
    const HostReply reply(message);
    if (!reply.Has(kSpreadUpdateSize)) {
        LogRefused(kSpreadUpdate, "too short");
        return 0;
    }
    RecordFill<SpdContractRecord> f(message);
    f.Number(40, 4, 0);
    f.Number(44, 4, 4);
    f.Text(48, 6, 12);
    f.Text(54, 10, 19);
    f.Text(64, 2, 30);
    f.Number(66, 4, 36);
    f.Number(70, 4, 40);
    f.Text(74, 2, 44);
    f.Raw(76, 2, 48);
    f.Text(78, 6, 50);
    f.Text(84, 10, 57);
    f.Text(94, 2, 68);
    f.Number(96, 4, 72);
    f.Number(100, 4, 76);
    f.Text(104, 2, 80);
    f.Raw(106, 2, 84);
    for (int n = 0; n < 5; ++n)
        f.Number(108 + 4 * n, 4, 88 + 4 * n);
    f.Char(132, reply.U8(128) & 0x80 ? '1' : '0');
    const bool deleted = reply.U8(130) == 'Y';
    f.Char(133, deleted ? 'Y' : 'N');
    if (gLocalDB) gLocalDB->UpdateSpdContractFromHost(f.r, deleted ? 1 : 0);
    return 1;
}

int CSignOnHandler::ApplyAssetUpdate(QByteArrayView message) {
    const HostReply reply(message);
    const int count = reply.Count(kAssetEntrySize);
    if (count < 0) {
        LogRefused(kAssetUpdate, "entries past its end");
        return 0;
    }
    if (!gLocalDB) return 0;
    const int32_t updateTime = reply.LogTime();
    for (int i = 0; i < count; ++i) {
        const int at = kListStart + i * kAssetEntrySize;
        const int16_t decimals = int16_t(QByteArray(message.data() + at + 10, 2).trimmed().toInt());
        // The exchange's volatility of the asset and its foreign interest rate.
        const int32_t volatility = reply.I32(at + 12);
        const int32_t assetToken = reply.I32(at + 16);
        const int32_t multiplier = reply.I32(at + 20);
        const int16_t foreignRate = reply.I16(at + 24);
        AssetRecord asset{};
        asset.updateTime = updateTime;
        reply.CopyText(asset.name, at, 10);
        asset.token = assetToken;
        asset.precision = decimals;
        asset.multiplier = multiplier;
        asset.volatility = volatility;
        asset.foreignRate = foreignRate;
        // A refused asset ends the update: what follows would build on a table that is not
        // what the host sent.
        if (gLocalDB->InitialiseAssetDB(asset, 0) != 0) {
            LogRefused(kAssetUpdate, "an asset record was not stored");
            return 0;
        }
        gLocalDB->InitAssetVolIntRateDB(volatility, foreignRate, 0, '4', assetToken);
        gLocalDB->UpdateContractsOfAsset(assetToken, multiplier, decimals);
    }
    const int32_t rate = gApp.m_Sessions[kSignOnRefreshMarket].m_nSysInt62;
    for (const char type : {'1', '2', '5'})
        gLocalDB->InitAssetVolIntRateDB(0, 0, 0, type, 0);
    gLocalDB->InitAssetVolIntRateDB(0, 0, rate, '3', 0);
    AssetRecord general{};
    general.token = kGeneralAssetToken;
    general.domesticRate = rate;
    if (gLocalDB->InitialiseAssetDB(general, 0) != 0) {
        LogRefused(kAssetUpdate, "the general asset record was not stored");
        return 0;
    }
    return 1;
}

int CSignOnHandler::ApplyBcastMapUpdate(QByteArrayView message) {
    const HostReply reply(message);
    const int count = reply.Count(kMapEntrySize);
    if (count < 0) {
        LogRefused(kBcastMapUpdate, "entries past its end");
        return 0;
    }
    if (!gLocalDB) return 0;
    for (int i = 0; i < count; ++i) {
        const int at = kListStart + i * kMapEntrySize;
        BcastMapRecord record{};
        reply.CopyText(record.broadcastName, at, 26);
        reply.CopyText(record.indexName, at + 26, 10);
        record.code = char(reply.U8(at + 36));
        record.value = reply.I32(at + 38);
        if (gLocalDB->UpdateBcastMapTable(record) != 0) {
            LogRefused(kBcastMapUpdate, "a broadcast-map record was not stored");
            return 0;
        }
    }
    gLocalDB->CopyBcastNamesToIndexInfo();
    return 1;
}
