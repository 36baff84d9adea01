#pragma once

// Byte order of host numbers and fixed layouts read from received bytes.

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

// Host numbers travel most-significant byte first. These read and write one field at a given
// address; callers check the length of what they read before calling.
namespace Wire {

inline uint16_t GetU16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}
inline int16_t GetI16(const uint8_t* p) {
    return int16_t(GetU16(p));
}
inline uint32_t GetU32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint64_t GetU64(const uint8_t* p) {
    return (uint64_t(GetU32(p)) << 32) | GetU32(p + 4);
}
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// A number read wider than the field it stands for, in that field's type when it fits there;
// none when it does not (a host value out of range is refused, never wrapped or cut).
template <class T, class U> std::optional<T> Narrowed(U value) {
    if (!std::in_range<T>(value)) return std::nullopt;
    return T(value);
}

} // namespace Wire

// A number already in local order (a record, or a message after its conversion) read at a byte
// offset whatever its alignment; callers check the length first.
template <class T> T ReadAt(const void* bytes, std::size_t at = 0) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(bytes) + at, sizeof v);
    return v;
}

// A number field of a message body turned from the wire order to the local one (and back: the
// same reversal).
template <class T> T FromWire(T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof bytes);
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
        std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    std::memcpy(&value, bytes, sizeof bytes);
    return value;
}
template <class T> T ToWire(T value) {
    return FromWire(value);
}

// A price negated without overflow: buy prices travel and are stored negated. The most negative
// price has no positive twin in 32 bits and becomes the largest.
inline int32_t NegatedPrice(int32_t price) {
    return price == INT32_MIN ? INT32_MAX : -price;
}

// A message of a fixed layout, copied from bytes long enough to hold it; none when shorter.
template <class Message> std::optional<Message> ReadMessage(QByteArrayView bytes) {
    if (bytes.size() < qsizetype(sizeof(Message))) return std::nullopt;
    Message m;
    std::memcpy(&m, bytes.data(), sizeof m);
    return m;
}
