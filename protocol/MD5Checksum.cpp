/*
 * Hashes the data in one pass, then either compares the 16-byte result with the caller's digest or
 * overwrites it; a refused length leaves that digest untouched.
 */
#include "protocol/MD5Checksum.h"

#include <QCryptographicHash>
#include <cstring>

int CMD5Checksum::Compute(const uint8_t* data, int length, uint8_t* digest, int mode) const {
    if (length < 0 || length > kMaxLength) return Refused;
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(data), length));
    const QByteArrayView result = hash.resultView();
    if (mode == Verify) return std::memcmp(result.data(), digest, 16) == 0 ? Matches : Mismatch;
    std::memcpy(digest, result.data(), 16);
    return Generated;
}
