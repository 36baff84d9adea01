/*
 * Builds the paths of a user's limit record and moves it between memory and disk as raw bytes.
 * Neither direction checks or converts a field, so the struct's packed layout is the file format,
 * and a file error reaches the caller only as false.
 */
#include "services/PriceDiffLimits.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <cstring>

namespace {

// The currency-derivatives market's index.
constexpr int kPriceDiffMarket = 1;
// The most of a file read; the record is its first 48 bytes.
constexpr qint64 kPriceDiffReadLimit = 64 * 1024;

QString PriceDiffName(std::int32_t user, const char* suffix) {
    return QStringLiteral("\\Pricediff") + QString::number(user) + QLatin1String(suffix);
}

} // namespace

namespace PriceDiffLimits {

QString UserFile(std::int32_t cdUserId) {
    return gHandler.GetPath(kPriceDiffMarket, DataPaths::kUserDatabase) + PriceDiffName(cdUserId, ".dat");
}

QString SystemCopy(std::int32_t cdUserId) {
    // User 7 gives "C:\WINDOWS\Pricediff7CD.dat"; the name brings its own leading backslash.
    return QLatin1String(kSystemFolder) + PriceDiffName(cdUserId, "CD.dat");
}

bool Read(const QString& path, PriceDiffLimitRecord* record) {
    QByteArray bytes;
    if (zfs::ReadWholeFile(path, kPriceDiffReadLimit, &bytes) != zfs::ERROR_SUCCESS) return false;
    // Sizing before the copy keeps memcpy inside the buffer: a 40-byte file gains 8 zeros, a
    // longer one loses its tail.
    bytes.resize(sizeof *record, '\0');
    std::memcpy(record, bytes.constData(), sizeof *record);
    return true;
}

bool Write(const QString& path, const PriceDiffLimitRecord& record) {
    const QByteArray bytes(reinterpret_cast<const char*>(&record), sizeof record);
    return zfs::WriteWholeFile(path, bytes) == zfs::ERROR_SUCCESS;
}

} // namespace PriceDiffLimits
