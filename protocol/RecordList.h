#pragma once

#include "protocol/MessageHeader.h"

#include <cstddef>

// A message that carries a list of records of one size (most broadcasts): the header, the
// records' count (16 bits, in the byte order of the stage the message is at), then the records
// one after another.
namespace RecordList {
inline constexpr std::size_t kCountAt = sizeof(MessageHeader); // 40
inline constexpr std::size_t kRecordsAt = kCountAt + 2;        // 42
} // namespace RecordList
