#pragma once

#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "services/ExchangeTime.h"

#include <cstddef>
#include <cstdint>

// Where the shell reads the header of a host message; the body follows it.
constexpr int kMessageHeaderSize = sizeof(MessageHeader);
constexpr int kHeaderLogTime = offsetof(MessageHeader, logTime);
constexpr int kHeaderChars = offsetof(MessageHeader, twoChars);
constexpr int kHeaderTransCode = offsetof(MessageHeader, transCode);

// Host time plus this is a time value of the platform (seconds since 1970 UTC).
constexpr std::int64_t kHostEpochOffset = ExchangeTime::kHostEpochUnix;
