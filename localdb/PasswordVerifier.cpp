// Salted password digests: PBKDF2-HMAC-SHA256 of OpenSSL over a salt from its random source.

#include "localdb/UserStatusRecords.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

namespace {

constexpr uint32_t kRounds = 600000;

bool Derive(QByteArrayView password, const uint8_t (&salt)[16], uint32_t rounds,
            uint8_t (&digest)[32]) {
    const QByteArrayView text = password.first(std::min(password.size(), kPasswordLength));
    return PKCS5_PBKDF2_HMAC(text.data(), int(text.size()), salt, sizeof salt, int(rounds),
                             EVP_sha256(), sizeof digest, digest) == 1;
}

} // namespace

PasswordVerifier MakePasswordVerifier(QByteArrayView password) {
    PasswordVerifier v{};
    // A verifier that could not be made stays empty, which no password matches.
    if (RAND_bytes(v.salt, sizeof v.salt) != 1 || !Derive(password, v.salt, kRounds, v.digest))
        return PasswordVerifier{};
    v.rounds = kRounds;
    return v;
}

bool HasPassword(const PasswordVerifier& verifier) {
    return verifier.rounds != 0;
}

bool PasswordMatches(const PasswordVerifier& verifier, QByteArrayView typed) {
    uint8_t digest[sizeof verifier.digest];
    if (!HasPassword(verifier) || !Derive(typed, verifier.salt, verifier.rounds, digest))
        return false;
    return CRYPTO_memcmp(digest, verifier.digest, sizeof digest) == 0;
}
