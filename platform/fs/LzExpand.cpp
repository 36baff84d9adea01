#include "platform/fs/LzExpand.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace zfs {

namespace {

// The SZDD header: signature, method letter, the last character of the original name (which
// the compressed name replaced) and the expanded length, little-endian.
constexpr char kSignature[8] = {'S', 'Z', 'D', 'D', '\x88', '\xF0', '\x27', '\x33'};
constexpr qsizetype kMethodOffset = 8;
constexpr qsizetype kLengthOffset = 10;
constexpr qsizetype kHeaderSize = 14;
constexpr char kMethodA = 'A';

// LZSS of method A: a 4096-byte ring initialised with blanks, written from 16 bytes before
// its end; each control byte's bits (lowest first) tell a literal (1) from a back reference
// (0) of two bytes: 12-bit ring position and a length of 3 to 18.
constexpr int kWindowSize = 4096;
constexpr int kWindowStart = kWindowSize - 16;
constexpr int kMinMatch = 3;

bool IsSzdd(const QByteArray& data) {
    return data.size() >= qsizetype(sizeof kSignature) &&
           std::memcmp(data.constData(), kSignature, sizeof kSignature) == 0;
}

} // namespace

std::int64_t LzExpandBytes(const QByteArray& input, QByteArray* output) {
    if (!IsSzdd(input)) {
        *output = input;
        return input.size();
    }
    if (input.size() < kHeaderSize) return LZERROR_READ;
    if (input[kMethodOffset] != kMethodA) return LZERROR_UNKNOWNALG;
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.constData());
    const std::uint32_t length = std::uint32_t(bytes[kLengthOffset]) |
                                 std::uint32_t(bytes[kLengthOffset + 1]) << 8 |
                                 std::uint32_t(bytes[kLengthOffset + 2]) << 16 |
                                 std::uint32_t(bytes[kLengthOffset + 3]) << 24;
    // Each input byte yields at most 18 output bytes, which bounds the buffer whatever the
    // header claims.
    const qint64 bound = (input.size() - kHeaderSize) * 18;
    if (qint64(length) > bound) return LZERROR_READ;

    QByteArray out;
    out.reserve(qsizetype(length));
    unsigned char window[kWindowSize];
    std::memset(window, ' ', sizeof window);
    int windowPos = kWindowStart;
    qsizetype in = kHeaderSize;
    const qsizetype end = input.size();
    while (std::uint32_t(out.size()) < length) {
        if (in >= end) return LZERROR_READ;
        const unsigned control = bytes[in++];
        for (int bit = 0; bit < 8 && std::uint32_t(out.size()) < length; ++bit) {
            if (control & (1u << bit)) {
                if (in >= end) return LZERROR_READ;
                const unsigned char c = bytes[in++];
                out += char(c);
                window[windowPos] = c;
                windowPos = (windowPos + 1) & (kWindowSize - 1);
            } else {
                if (in + 1 >= end) return LZERROR_READ;
                const unsigned low = bytes[in];
                const unsigned high = bytes[in + 1];
                in += 2;
                int matchPos = int(low | ((high & 0xF0u) << 4));
                const int matchLength = int(high & 0x0Fu) + kMinMatch;
                for (int k = 0; k < matchLength && std::uint32_t(out.size()) < length; ++k) {
                    const unsigned char c = window[matchPos];
                    matchPos = (matchPos + 1) & (kWindowSize - 1);
                    out += char(c);
                    window[windowPos] = c;
                    windowPos = (windowPos + 1) & (kWindowSize - 1);
                }
            }
        }
    }
    *output = out;
    return out.size();
}

std::int64_t LzExpandOrCopy(const QString& from, const QString& to) {
    QFile source(NativePath(from));
    if (!source.open(QIODevice::ReadOnly)) return LZERROR_BADINHANDLE;
    const QByteArray input = source.readAll();
    if (source.error() != QFileDevice::NoError) return LZERROR_READ;
    source.close();

    QByteArray expanded;
    const std::int64_t result = LzExpandBytes(input, &expanded);
    if (result < 0) return result;
    // Replaced whole: a copy that cannot be written keeps the one there was.
    const int rc = WriteWholeFile(to, expanded);
    if (rc == ERROR_WRITE_FAULT || rc == ERROR_DISK_FULL) return LZERROR_WRITE;
    return rc == ERROR_SUCCESS ? result : LZERROR_BADOUTHANDLE;
}

} // namespace zfs
