#pragma once

// The give-up messages as they travel: the give-up trade the host reports to the member (4508
// new, 4509 modified, 4510 cancelled; 210 bytes), the approve and reject request (4500, 4503)
// whose layout the host's results and confirmations share (4502, 4505, 4506, 4507; 122 bytes),
// the approve-all request (4513, 46 bytes), the acknowledgement of a request (4501, 4504) and
// the request state (4511, 4512; 290 bytes) that names the answered request by trade and order
// number in its header. Header numbers are in local order between the link's conversions; body
// numbers are most-significant byte first (FromWire/ToWire); texts are blank-padded without a
// NUL.

#include "localdb/GiveUpRecords.h"
#include "protocol/MessageHeader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace GiveUpCode {
inline constexpr int16_t kApprove = 4500;
inline constexpr int16_t kApproveAck = 4501;
inline constexpr int16_t kApproved = 4502;
inline constexpr int16_t kReject = 4503;
inline constexpr int16_t kRejectAck = 4504;
inline constexpr int16_t kRejected = 4505;
inline constexpr int16_t kTradeApproved = 4506;
inline constexpr int16_t kTradeRejected = 4507;
inline constexpr int16_t kTradeNew = 4508;
inline constexpr int16_t kTradeModified = 4509;
inline constexpr int16_t kTradeCancelled = 4510;
inline constexpr int16_t kRequestState = 4511;
inline constexpr int16_t kRequestStateToo = 4512;
inline constexpr int16_t kApproveAll = 4513;
} // namespace GiveUpCode

// The record's contract class of a contract without expiry date (the auction book).
inline constexpr int16_t kGiveUpNoExpiryClass = 7;
inline constexpr char kGiveUpApprovedStatus = 'A';
inline constexpr char kGiveUpRejectedStatus = 'R';
inline constexpr char kGiveUpStanding = 'N';
inline constexpr char kGiveUpCancelled = 'Y';

#pragma pack(push, 1)

struct GiveUpTradeMessage {
    MessageHeader header; // byte 37: the machine
    double dOrderNumber;
    char cBrokerId[5];
    uint8_t zero53[5];
    char cAccount[10];
    int16_t iBuySell; // 1 buy
    uint8_t zero70[26];
    int32_t lTradeNumber;
    int32_t lQuantity;
    int32_t lPrice; // units of 1e-7
    uint8_t zero108[6];
    int32_t lTradeTime;
    uint8_t zero118[18];
    char cInstrument[6];
    char cSymbol[10];
    int32_t lExpiry;
    int32_t lStrike; // -1 for a future
    char cOptionType[2];
    int16_t iCaLevel;
    char cOpenClose;
    uint8_t zero165;
    char cBookType; // one digit, '7' the auction book
    uint8_t zero167[15];
    char cParticipant[12];
    char cOtherParticipant[12]; // the one a cancellation names
    char cCover;
    uint8_t zero207;
    char cFlag;
    uint8_t zero209;
};
static_assert(sizeof(GiveUpTradeMessage) == 210);
static_assert(offsetof(GiveUpTradeMessage, cAccount) == 58);
static_assert(offsetof(GiveUpTradeMessage, iBuySell) == 68);
static_assert(offsetof(GiveUpTradeMessage, lTradeNumber) == 96);
static_assert(offsetof(GiveUpTradeMessage, lTradeTime) == 114);
static_assert(offsetof(GiveUpTradeMessage, cInstrument) == 136);
static_assert(offsetof(GiveUpTradeMessage, iCaLevel) == 162);
static_assert(offsetof(GiveUpTradeMessage, cOpenClose) == 164);
static_assert(offsetof(GiveUpTradeMessage, cBookType) == 166);
static_assert(offsetof(GiveUpTradeMessage, cParticipant) == 182);
static_assert(offsetof(GiveUpTradeMessage, cOtherParticipant) == 194);
static_assert(offsetof(GiveUpTradeMessage, cCover) == 206);
static_assert(offsetof(GiveUpTradeMessage, cFlag) == 208);

// The approve and reject request, and the host's results and confirmations of it.
struct GiveUpResultMessage {
    MessageHeader header; // byte 37: the machine
    uint8_t zero40[2];
    double dOrderNumber;
    int32_t lTradeNumber;
    char cInstrument[6];
    char cSymbol[10];
    int32_t lExpiry; // -1 in a request for a contract without expiry date
    int32_t lStrike; // -1 for a future
    char cOptionType[2];
    int16_t iValue44; // the record's value at its offset 44, sent back unchanged
    int32_t lQuantity;
    int32_t lPrice;
    char cBrokerId[5];
    uint8_t zero95;
    int16_t iBuySell;
    int16_t iClass; // the contract class; 7 the auction book
    int32_t lResultTime;
    char cFlag;
    char cOpenClose;
    char cCover;
    char cParticipant[12];
    char cStatus; // the give-up status letter of a confirmation
    char cCancelled;
    uint8_t zero121;
};
static_assert(sizeof(GiveUpResultMessage) == 122);
static_assert(offsetof(GiveUpResultMessage, dOrderNumber) == 42);
static_assert(offsetof(GiveUpResultMessage, lTradeNumber) == 50);
static_assert(offsetof(GiveUpResultMessage, cInstrument) == 54);
static_assert(offsetof(GiveUpResultMessage, lExpiry) == 70);
static_assert(offsetof(GiveUpResultMessage, cOptionType) == 78);
static_assert(offsetof(GiveUpResultMessage, iValue44) == 80);
static_assert(offsetof(GiveUpResultMessage, cBrokerId) == 90);
static_assert(offsetof(GiveUpResultMessage, iBuySell) == 96);
static_assert(offsetof(GiveUpResultMessage, iClass) == 98);
static_assert(offsetof(GiveUpResultMessage, lResultTime) == 100);
static_assert(offsetof(GiveUpResultMessage, cFlag) == 104);
static_assert(offsetof(GiveUpResultMessage, cParticipant) == 107);
static_assert(offsetof(GiveUpResultMessage, cStatus) == 119);

struct GiveUpApproveAllRequest {
    MessageHeader header;
    char cBrokerId[5];
    uint8_t zero45;
};
static_assert(sizeof(GiveUpApproveAllRequest) == 46);

#pragma pack(pop)

// The acknowledgement of a request reads its order number here.
inline constexpr int kGiveUpAckLength = 50;
// The request state: the answered request's trade and order numbers (8-byte, most-significant
// byte first, in the header), and the host's text.
inline constexpr int kGiveUpStateLength = 290;
inline constexpr int kGiveUpStateTradeAt = 14;
inline constexpr int kGiveUpStateOrderAt = 30;
inline constexpr int kGiveUpStateTextLengthAt = 48;
inline constexpr int kGiveUpStateTextAt = 50;

// The trade and order numbers a request state names.
struct GiveUpStateKey {
    int32_t tradeNumber = 0;
    double orderNumber = 0;
};
// Empty for a message shorter than its header or a trade number beyond 32 bits.
std::optional<GiveUpStateKey> ReadGiveUpStateKey(QByteArrayView message);
// The host's text of a request state, at most up to the end of the message.
QByteArray ReadGiveUpStateText(QByteArrayView message);

// The approve (4500) or reject (4503) request of a stored give-up trade.
GiveUpResultMessage BuildGiveUpRequest(const GiveUpRecord& record, int16_t code);
// The approve-all request of the member.
GiveUpApproveAllRequest BuildGiveUpApproveAll(QByteArrayView brokerId);
// The lookup value of a stored give-up trade.
GiveUpKey GiveUpKeyOf(double orderNumber, int32_t tradeNumber);
