/*
 * Turns a net-position query into the fixed-size request the host takes, and a reply's bytes into
 * records in local order. Both directions work on packed layouts, so a field's place in its struct
 * is its place in the message. BuildRequest and ReadReply share no state. Paging lies with the
 * caller, who puts the last token of one reply into the next query.
 */
#include "positions/NetPosCodec.h"

#include "positions/NetPosCodes.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <cstring>

namespace {

#pragma pack(push, 1)
// After a 40-byte header the fields lie without gaps: 5 + 5 puts memberCategory at 50, and
// participant's 12 bytes from 68 end the message at 80.
struct NetPosRequest {
    MessageHeader header;
    char sessionMember[5];
    char tradingMember[5];
    int16_t memberCategory;
    int16_t branchId;
    int32_t userId;
    int32_t lastToken;
    char a;
    char accountClass[3];
    char d;
    char cumulative;
    char participant[12];
};
#pragma pack(pop)
static_assert(sizeof(NetPosRequest) == NetPosCodec::kRequestSize);
static_assert(offsetof(NetPosRequest, memberCategory) == 50);
static_assert(offsetof(NetPosRequest, lastToken) == 58);
static_assert(offsetof(NetPosRequest, accountClass) == 63);
static_assert(offsetof(NetPosRequest, participant) == 68);

const char* ClassText(int16_t netPosFor) {
    switch (netPosFor) {
    case kForAll:
        return "ALL";
    case kForProprietary:
        return "PRO";
    case kForAllClients:
        return "CLI";
    default:
        return nullptr; // three zero bytes
    }
}

} // namespace

namespace NetPosCodec {

QByteArray BuildRequest(const NetPosQuery& q) {
    // Zeroed first, so a field skipped below, such as an empty sessionMember or a class without a
    // text, goes out as zero bytes.
    NetPosRequest r{};
    r.header.transCode = TransCode::NetPosition;
    r.header.length = kRequestSize;
    if (!q.sessionMember.isEmpty()) SetPaddedText(r.sessionMember, q.sessionMember);
    SetPaddedText(r.tradingMember, q.tradingMember);
    r.memberCategory = ToWire(q.memberCategory);
    r.branchId = ToWire(q.branchId);
    r.userId = ToWire(q.userId);
    r.lastToken = ToWire(q.lastToken);
    r.a = 'A';
    if (const char* text = ClassText(q.netPosFor)) std::memcpy(r.accountClass, text, 3);
    r.d = 'D';
    r.cumulative = q.cumulative ? 'Y' : 'N';
    SetPaddedText(r.participant, q.netPosFor == kForParticipant ? QByteArrayView(q.participant)
                                                                : QByteArrayView());
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

bool ReadReply(QByteArrayView message, Reply* out) {
    *out = Reply{};
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header) return false;
    out->errorCode = header->errorCode;
    // A host error counts as a reply that was read: the result is true with no records, so callers
    // must test errorCode before they use the list.
    if (out->errorCode != 0) return true;
    if (message.size() < kRecordsAt) return false;
    out->count = FromWire(ReadAt<int16_t>(message.data(), kCountAt));
    if (out->count < 0) return false;
    // The count is held to what the message holds.
    const qsizetype held = (message.size() - kRecordsAt) / qsizetype(sizeof(NetPosReplyRecord));
    // A message of 82 bytes that announces 3 records holds (82 - 42) / 16 = 2, so two are taken
    // and cut is set.
    const int taken = int(std::min<qsizetype>(out->count, held));
    out->cut = taken < out->count;
    out->records.reserve(size_t(taken));
    for (int i = 0; i < taken; ++i) {
        auto rec = ReadAt<NetPosReplyRecord>(
            message.data(), size_t(kRecordsAt) + size_t(i) * sizeof(NetPosReplyRecord));
        rec.token = FromWire(rec.token);
        rec.netQty = FromWire(rec.netQty);
        rec.netValue = FromWire(rec.netValue);
        out->records.push_back(rec);
    }
    return true;
}

} // namespace NetPosCodec
