#pragma once

// The user status record of the individual database (USER_STATUS, 10007): whether the user is
// logged on, the batch end time for which the daily data was loaded, and a verifier of the
// user's password for the checks the logon window makes on its own. The password itself is
// never stored: only a salted digest of it.

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// PBKDF2-HMAC-SHA256 of the password's first 8 characters with a random salt, and its number of
// rounds; all zero when no password is stored.
struct PasswordVerifier {
    uint32_t rounds;
    uint8_t salt[16];
    uint8_t digest[32];
};
static_assert(sizeof(PasswordVerifier) == 52);

struct UserStatusRecord {
    uint8_t reserved0[8];
    char reloadFlag; // 'Y' after a batch end time change emptied the daily data, 'N' set by the
                     // host's notification, 0 otherwise
    uint8_t reserved9[3];
    int32_t batchEndTime; // the exchange's batch-1 end time the daily data was loaded for
    int16_t loggedOnFlag; // 1 while the user is logged on
    uint8_t reserved18[10];
    PasswordVerifier password;
};
static_assert(sizeof(UserStatusRecord) == 80);
static_assert(offsetof(UserStatusRecord, reloadFlag) == 8);
static_assert(offsetof(UserStatusRecord, batchEndTime) == 12);
static_assert(offsetof(UserStatusRecord, loggedOnFlag) == 16);
static_assert(offsetof(UserStatusRecord, password) == 28);

#pragma pack(pop)

// The most characters of a password that count.
inline constexpr qsizetype kPasswordLength = 8;

// A verifier of the password (its first 8 characters) under a new random salt; empty (no
// password) when the random source or the digest failed, and then not to be stored.
PasswordVerifier MakePasswordVerifier(QByteArrayView password);
// Whether a password is stored in the verifier.
bool HasPassword(const PasswordVerifier& verifier);
// Whether the typed password (its first 8 characters) is the one the verifier was made of.
bool PasswordMatches(const PasswordVerifier& verifier, QByteArrayView typed);
