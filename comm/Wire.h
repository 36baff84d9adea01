#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

} // namespace Wire

// A number already in local order (a record, or a message after its conversion) read at a byte
// offset whatever its alignment; callers check the length first.
template <class T> T ReadAt(const void* bytes, std::size_t at = 0) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(bytes) + at, sizeof v);
    return v;
}
