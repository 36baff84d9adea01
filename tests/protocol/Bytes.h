#pragma once

#include <QByteArray>

#include <cstdint>

// The bytes of a test buffer as the links and unpackers take them.
inline const uint8_t* U(const QByteArray& a) {
    return reinterpret_cast<const uint8_t*>(a.constData());
}
