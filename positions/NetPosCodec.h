#pragma once

// The host's net-position request (1771) and its paged replies (1772): built and read in one
// place for every window that asks the host for net positions.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// One record of a reply, in local order once read.
struct NetPosReplyRecord {
    int32_t token;
    int32_t netQty;
    double netValue; // units of 1e-7 of a rupee
};
#pragma pack(pop)
static_assert(sizeof(NetPosReplyRecord) == 16);

// What a request asks for. Texts are taken as given and blank-padded to their width.
struct NetPosQuery {
    QByteArray sessionMember; // offsets 40 to 44: zero bytes when empty
    QByteArray tradingMember; // the criterion at 45, blank-padded to 5
    int16_t memberCategory = 0;
    int16_t branchId = 0;
    int32_t userId = 0;
    int32_t lastToken = 0;   // 0 starts the list; else the last token of the previous reply
    int16_t netPosFor = 0;   // NetPosFor
    bool cumulative = false; // 'Y' at 67
    QByteArray participant;  // with kForParticipant: blank-padded to 12
};

namespace NetPosCodec {

inline constexpr int kRequestSize = 80;
inline constexpr int kCountAt = 40;
inline constexpr int kRecordsAt = 42;

// The 80 bytes of a request: header in local order (the link converts it), body in wire order.
QByteArray BuildRequest(const NetPosQuery& query);

struct Reply {
    int16_t errorCode = 0;
    int16_t count = 0;                      // as announced
    std::vector<NetPosReplyRecord> records; // those the message holds, at most `count`
    bool cut = false;                       // the message held fewer records than announced
};
// Reads a reply of `message.size()` bytes; false when it is shorter than its header and count.
bool ReadReply(QByteArrayView message, Reply* out);

} // namespace NetPosCodec
