#pragma once

// Reading the logon exchange's replies: codes and positions, and a reader that checks every
// field against the message's length. The header is in local byte order (the link converted
// it); body numbers are read most significant byte first.

#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace SignOn {

inline constexpr int16_t kSignOnCode = TransCode::SignOn;
inline constexpr int16_t kDealerSignOnCode = TransCode::DealerSignOn;
inline constexpr int16_t kReportSignOnCode = TransCode::ReportSignOn;
inline constexpr int16_t kSystemInfoCode = TransCode::SystemInfo;
inline constexpr int16_t kDbUpdateCode = TransCode::DbUpdate;
inline constexpr int16_t kLogonDoneCode = TransCode::LogonDone;
inline constexpr int16_t kUserInfoCode = TransCode::UserInfo;
inline constexpr int16_t kIdListCode = TransCode::IdList;

inline constexpr int16_t kEntryListReply = TransCode::EntryList;
inline constexpr int16_t kSystemInfoReply = TransCode::SystemInfoReply;
inline constexpr int16_t kSystemInfoBcast = TransCode::SystemInfoBcast;
inline constexpr int16_t kMarketStatusReply = TransCode::MarketStatusReply;
inline constexpr int16_t kSignOnReply = TransCode::SignOnReply;
inline constexpr int16_t kDealerSignOnReply = TransCode::DealerSignOnReply;
inline constexpr int16_t kUserInfoReply = TransCode::UserInfoReply;
inline constexpr int16_t kIdListReply = TransCode::IdListReply;
inline constexpr int16_t kNothingReply = TransCode::NothingToDo;
inline constexpr int16_t kEntryValueUpdate = TransCode::EntryValueUpdate;
inline constexpr int16_t kWrappedMessage = TransCode::WrappedMessage;
inline constexpr int16_t kSecurityUpdate = TransCode::SecurityUpdate;
inline constexpr int16_t kParticipantUpdate = TransCode::ParticipantUpdate;
inline constexpr int16_t kDbUpdateStart = TransCode::DbUpdateStart;
inline constexpr int16_t kDbUpdateEnd = TransCode::DbUpdateEnd;
inline constexpr int16_t kSpreadUpdate = TransCode::SpreadUpdate;
inline constexpr int16_t kSecurityStatusUpdate = TransCode::SecurityStatusUpdate;
inline constexpr int16_t kInstrumentUpdate = TransCode::InstrumentUpdate;
inline constexpr int16_t kAssetUpdate = TransCode::AssetUpdate;
inline constexpr int16_t kBcastMapUpdate = TransCode::BcastMapUpdate;

inline constexpr int kHeaderSize = int(sizeof(MessageHeader));
inline constexpr int kErrorTextOffset = 54;
// The ends of the fields the sign-on and system-information replies are read to.
inline constexpr int kSignOnBodyEnd = 214;
inline constexpr int kSystemInfoBodyEnd = 106;
// The 16-bit value of the system-information reply at offset 100: the seconds between the
// market watch's quote refreshes.
inline constexpr int kMwRefreshOffset = 100;
// Lists: a 16-bit count at 40, entries from 42.
inline constexpr int kCountOffset = 40;
inline constexpr int kListStart = 42;
inline constexpr int kEntrySize = 22;       // 1111
inline constexpr int kEntryValueSize = 20;  // 7203
inline constexpr int kIdEntrySize = 6;      // 5327
inline constexpr int kStatusEntrySize = 12; // 7320
inline constexpr int kAssetEntrySize = 26;  // 7325
inline constexpr int kMapEntrySize = 42;    // 7326

// Texts of failures the work station finds itself. Each ends its first sentence with a '.',
// as the logon window shows a text up to there.
inline constexpr char kReplyRefused[] = "A reply of the host could not be read. Call Support";
inline constexpr char kDatabaseOpenFailed[] =
    "The local database could not be opened. Call Support";
inline constexpr char kReferenceDataRefused[] =
    "The local database refused the host's reference data. Call Support";

class HostReply {
public:
    explicit HostReply(QByteArrayView message) : m(message) {}

    bool HasHeader() const { return m.size() >= kHeaderSize; }
    // True when the message holds `end` bytes.
    bool Has(int end) const { return m.size() >= end; }
    int16_t Code() const { return HeaderField<int16_t>(offsetof(MessageHeader, transCode)); }
    int16_t ErrorCode() const { return HeaderField<int16_t>(offsetof(MessageHeader, errorCode)); }
    int32_t LogTime() const { return HeaderField<int32_t>(offsetof(MessageHeader, logTime)); }
    // The rejection text from offset 54, trailing blanks and NULs cut.
    QByteArray ErrorText() const {
        if (!Has(kErrorTextOffset)) return QByteArray();
        QByteArray text = m.sliced(kErrorTextOffset).toByteArray();
        const qsizetype nul = text.indexOf('\0');
        if (nul >= 0) text.truncate(nul);
        while (text.endsWith(' '))
            text.chop(1);
        return text;
    }

    // Body readers; the caller has checked the position with Has.
    uint8_t U8(int pos) const { return uint8_t(m[pos]); }
    int16_t I16(int pos) const { return qFromBigEndian<int16_t>(m.data() + pos); }
    int32_t I32(int pos) const { return qFromBigEndian<int32_t>(m.data() + pos); }
    quint64 U64(int pos) const { return qFromBigEndian<quint64>(m.data() + pos); }
    // A blank-padded text into a field one byte longer, trailing blanks cut.
    template <std::size_t N> void CopyText(char (&field)[N], int pos, int width) const {
        const std::size_t n = std::min<std::size_t>(std::size_t(width), N - 1);
        std::memset(field, 0, N);
        std::memcpy(field, m.data() + pos, n);
        for (std::size_t i = n; i > 0 && (field[i - 1] == ' ' || field[i - 1] == '\0'); --i)
            field[i - 1] = '\0';
    }

    // The count of a list at 40 when its entries of `entrySize` bytes fit in the message;
    // -1 when the count is missing, negative or runs past the end.
    int Count(int entrySize) const {
        if (!Has(kListStart)) return -1;
        const int count = I16(kCountOffset);
        if (count < 0 || kListStart + qsizetype(count) * entrySize > m.size()) return -1;
        return count;
    }

    // The message a 7304 carries in its body, its header converted to local order; empty
    // when the body holds no whole message.
    QByteArray Inner() const {
        if (!Has(2 * kHeaderSize)) return QByteArray();
        QByteArray inner = m.sliced(kHeaderSize).toByteArray();
        auto* h = reinterpret_cast<MessageHeader*>(inner.data());
        h->transCode = qFromBigEndian(h->transCode);
        h->errorCode = qFromBigEndian(h->errorCode);
        h->logTime = qFromBigEndian(h->logTime);
        h->length = qFromBigEndian(h->length);
        if (h->length < kHeaderSize || h->length > inner.size()) return QByteArray();
        inner.truncate(h->length);
        return inner;
    }

private:
    template <class T> T HeaderField(std::size_t pos) const {
        T value{};
        if (HasHeader()) std::memcpy(&value, m.data() + pos, sizeof value);
        return value;
    }

    QByteArrayView m;
};

} // namespace SignOn
