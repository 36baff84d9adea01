#pragma once

// Copies a file, expanding it when it is in the SZDD compressed format (as Debian's mscompress
// writes it) and copying it unchanged otherwise. Downloaded report files arrive either way.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zfs {

// The length written to `to`, or an LZERROR_ code of FsErrors.h. A source that cannot be
// read or expanded, or a target that cannot be written whole, leaves `to` as it was.
std::int64_t LzExpandOrCopy(const QString& from, const QString& to);

// Expands SZDD data in memory: LZERROR_READ when it is cut short, LZERROR_UNKNOWNALG for an
// unknown method; data without the SZDD signature is answered unchanged.
std::int64_t LzExpandBytes(const QByteArray& input, QByteArray* output);

} // namespace zfs
