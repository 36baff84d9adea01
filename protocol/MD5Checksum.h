#pragma once

#include <cstdint>

// MD5 digest (RFC 1321) of a message of at most 1024 bytes.
class CMD5Checksum {
public:
    enum Mode { Generate = 1, Verify = 2 };
    enum Result { Refused = -1, Mismatch = -2, Generated = 1, Matches = 3 };
    static constexpr int kMaxLength = 1024;

    virtual ~CMD5Checksum() = default;

    // Verify: compares the digest of data with the 16 bytes at digest (Matches / Mismatch).
    // Any other mode writes the digest there (Generated). Refused for a length outside 0..1024.
    int Compute(const uint8_t* data, int length, uint8_t* digest, int mode) const;
};
