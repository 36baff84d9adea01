/*
 * Turns themes into bytes and back, in memory only. A writer gathers records into one body with
 * AppendRecord and hands it to Compose, which sums it and puts the header and name in front. Parse
 * goes the other way: header and name, checksum, then record after record.
 */
#include "shell/ThemeFile.h"

#include <QtEndian>

#include <cstring>

namespace ThemeFile {
namespace {

void ToHost(RecordHeader& h) {
    h.kind = qFromLittleEndian(h.kind);
    h.number = qFromLittleEndian(h.number);
    h.frameKey = qFromLittleEndian(h.frameKey);
    h.length = qFromLittleEndian(h.length);
}

template <class T> void AppendRaw(QByteArray& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

std::uint32_t Checksum(std::int16_t seed, QByteArrayView body) {
    // The seed is widened with its sign, as a signed 16-bit value added to a 32-bit sum.
    std::uint32_t sum = static_cast<std::uint32_t>(static_cast<std::int32_t>(seed));
    // Each byte counts 0 to 255 whether or not char is signed. Seed -1 with bytes 02 FF gives
    // 0xFFFFFFFF + 2 + 255, which wraps to 256.
    for (const char byte : body)
        sum += static_cast<unsigned char>(byte);
    return sum;
}

bool AppendRecord(QByteArray& body, const Record& record) {
    // Beyond this limit the 16-bit length below would turn negative and Parse would refuse the
    // file.
    if (record.data.size() > kMaxRecordData) return false;
    RecordHeader header{qToLittleEndian(record.kind), qToLittleEndian(record.number),
                        qToLittleEndian(record.frameKey),
                        qToLittleEndian(static_cast<std::int16_t>(record.data.size()))};
    AppendRaw(body, header);
    body += record.data;
    return true;
}

QByteArray Compose(QByteArrayView name, std::int16_t listFlag, QByteArrayView body) {
    // The sum covers the body alone, so a new name or list flag leaves it unchanged. The name must
    // not exceed 32767 bytes; the caller checks that.
    const FileHeader header{0, qToLittleEndian(Checksum(0, body)), qToLittleEndian(listFlag),
                            qToLittleEndian(kVersion),
                            qToLittleEndian(static_cast<std::int16_t>(name.size()))};
    QByteArray out;
    out.reserve(qsizetype(sizeof header) + name.size() + body.size());
    AppendRaw(out, header);
    out.append(name.data(), name.size());
    out.append(body.data(), body.size());
    return out;
}

bool ReadHeader(QByteArrayView bytes, Header& header, QByteArray& name) {
    FileHeader raw;
    if (bytes.size() < qsizetype(sizeof raw)) return false;
    std::memcpy(&raw, bytes.data(), sizeof raw);
    const std::int16_t nameLength = qFromLittleEndian(raw.nameLength);
    // With 20 bytes in all, 8 remain after the header: a name length of 8 passes, 9 is refused.
    if (nameLength < 0 || bytes.size() - qsizetype(sizeof raw) < nameLength) return false;
    header = {qFromLittleEndian(raw.seed), qFromLittleEndian(raw.checksum),
              qFromLittleEndian(raw.listFlag), qFromLittleEndian(raw.version)};
    name = bytes.sliced(sizeof raw, nameLength).toByteArray();
    return true;
}

Status Parse(QByteArrayView bytes, Theme& theme) {
    // After a failure the theme may hold the header, the name and the records read so far; its
    // content counts only with Status::Ok.
    theme = Theme{};
    if (!ReadHeader(bytes, theme.header, theme.name)) return Status::Damaged;
    const QByteArrayView body = bytes.sliced(qsizetype(sizeof(FileHeader)) + theme.name.size());
    if (Checksum(theme.header.seed, body) != theme.header.checksum) return Status::BadChecksum;
    qsizetype pos = 0;
    while (pos < body.size()) {
        RecordHeader header;
        if (body.size() - pos < qsizetype(sizeof header)) return Status::Damaged;
        std::memcpy(&header, body.data() + pos, sizeof header);
        ToHost(header);
        pos += qsizetype(sizeof header);
        Record record{header.kind, header.number, header.frameKey, {}};
        // The minimum for frame records lets a reader copy the placement out of the data without
        // testing its size again.
        if (header.length < 0 || body.size() - pos < header.length ||
            (record.IsFrame() && header.length < kMinFrameData))
            return Status::Damaged;
        record.data = body.sliced(pos, header.length).toByteArray();
        pos += header.length;
        theme.records.push_back(std::move(record));
    }
    return Status::Ok;
}

} // namespace ThemeFile
