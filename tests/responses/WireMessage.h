#pragma once

// A host message written field by field from its layout, for comparing what the program builds
// and for feeding what the host sends: the header's numbers in local order (as the program holds
// a header), the body's most-significant byte first, texts blank-padded, every byte not named
// zero.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>

class WireMessage {
public:
    WireMessage(int16_t code, int size) : m_bytes(size, '\0') {
        Host16(10, code);
        Host16(38, int16_t(size));
    }
    WireMessage& Host16(int at, int16_t v) {
        qToLittleEndian(v, Raw(at));
        return *this;
    }
    WireMessage& Host32(int at, int32_t v) {
        qToLittleEndian(v, Raw(at));
        return *this;
    }
    WireMessage& I16(int at, int16_t v) {
        qToBigEndian(v, Raw(at));
        return *this;
    }
    WireMessage& I32(int at, int32_t v) {
        qToBigEndian(v, Raw(at));
        return *this;
    }
    WireMessage& U64(int at, uint64_t v) {
        qToBigEndian(quint64(v), Raw(at));
        return *this;
    }
    WireMessage& Double(int at, double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToBigEndian(bits, Raw(at));
        return *this;
    }
    WireMessage& Byte(int at, uint8_t v) {
        m_bytes[at] = char(v);
        return *this;
    }
    WireMessage& Text(int at, int width, const char* text) {
        m_bytes.replace(at, width, QByteArray(text).leftJustified(width, ' ', true));
        return *this;
    }
    // The header's error code, in local order.
    WireMessage& Error(int16_t code) { return Host16(12, code); }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    uchar* Raw(int at) { return reinterpret_cast<uchar*>(m_bytes.data() + at); }
    QByteArray m_bytes;
};
