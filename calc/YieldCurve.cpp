/*
 * Takes the four curve parameters out of a host message, keeps them in a small file and computes
 * yields from them. SaveParameters only writes the file; the members and the weekly table change
 * when Load reads it back, so a caller must load after saving to see the new curve. RateAt
 * evaluates the formula for one maturity from the loaded parameters, and GetRanges gives the
 * extent of the loaded table for scaling a chart.
 */
#include "calc/YieldCurve.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace {

constexpr int kYieldCurveMarketCD = 1;
constexpr float kYieldCurveDay = 0.002739726f; // 1/365
// 7301 is 7 times 1043, so the steps 0, 7, 14 and so on land on it exactly and give 1044 points.
constexpr int kYieldCurveLastDay = 7301;
constexpr double kYieldCurveUnit = 0.0001;

// The caller must have checked the length. The cast to a signed type comes before scaling, so that
// negative parameters survive: 0xFFFFFF38 is -200 and becomes -0.02.
float YieldCurveWireParameter(QByteArrayView message, std::size_t at) {
    const auto* p = reinterpret_cast<const uint8_t*>(message.data()) + at;
    return float(int32_t(Wire::GetU32(p)) * kYieldCurveUnit);
}

} // namespace

CYieldCurve::CYieldCurve() {
    // Creating a second object also removes the file, and with it the curve that the first one
    // would load next.
    QFile::remove(GetFilePath());
}

QString CYieldCurve::GetFilePath() {
    const QString folder = gHandler.GetPath(kYieldCurveMarketCD, DataPaths::kDataFolder);
    if (folder.isEmpty()) return {};
    return zfs::NativePath(folder + QStringLiteral("\\theta.dat"));
}

CYieldCurve::SaveResult CYieldCurve::SaveParameters(QByteArrayView message) {
    if (message.size() < qsizetype(kYieldCurveMessageLength)) return ShortMessage;
    ThetaRecord record{};
    record.beta0 = YieldCurveWireParameter(message, kYieldCurveBeta0At);
    // Only the level is refused when negative; the other parameters may have either sign.
    if (record.beta0 < 0) return NegativeLevel;
    record.beta1 = YieldCurveWireParameter(message, kYieldCurveBeta0At + 4);
    record.beta2 = YieldCurveWireParameter(message, kYieldCurveBeta0At + 8);
    record.tau = YieldCurveWireParameter(message, kYieldCurveBeta0At + 12);

    const qint64 logTime = ReadAt<int32_t>(message.data(), offsetof(MessageHeader, logTime));
    QByteArray time;
    gHandler.FormatHostTime(logTime, time);
    // The record starts zeroed and each copy stops one byte short of its array, so both texts keep
    // their closing NUL.
    std::memcpy(record.time, time.constData(), std::size_t(std::min<qsizetype>(time.size(), 8)));
    QByteArray date;
    gHandler.FormatHostDate(0, date);
    std::memcpy(record.date, date.constData(), std::size_t(std::min<qsizetype>(date.size(), 9)));

    // Replaced whole: parameters that cannot be written keep the curve stored before.
    const QString path = GetFilePath();
    const QByteArray bytes(reinterpret_cast<const char*>(&record), sizeof record);
    return !path.isEmpty() && zfs::WriteWholeNativeFile(path, bytes) == zfs::ERROR_SUCCESS
               ? Saved
               : WriteFailed;
}

int CYieldCurve::Load() {
    // Zeroed before the file is opened, so that HasParameters is false after a failed load. The
    // table is not cleared: entries from the returned count onwards may be old.
    m_beta0 = m_beta1 = m_beta2 = m_tau = 0;
    QFile file(GetFilePath());
    if (!file.open(QIODevice::ReadOnly)) return 0;
    ThetaRecord record{};
    bool any = false;
    // A torn last record (fewer than 36 bytes) is not read.
    while (file.read(reinterpret_cast<char*>(&record), sizeof record) == qint64(sizeof record))
        any = true;
    if (!any) return 0;
    m_beta0 = record.beta0;
    m_beta1 = record.beta1;
    m_beta2 = record.beta2;
    m_tau = record.tau;
    int n = 0;
    for (int day = 0; day <= kYieldCurveLastDay && n < kTableSize; day += 7, ++n) {
        m_years[std::size_t(n)] = float(day) * kYieldCurveDay;
        m_yields[std::size_t(n)] = RateAt(m_years[std::size_t(n)]);
    }
    return n;
}

// At maturity 0 the formula would divide by zero, so its limit b0 + b1 is returned. For example b0
// = 0.07, b1 = -0.02, b2 = 0.01, tau = 2 and years = 2 give u = 1 and e = 0.3679, hence 0.07 -
// 0.0063 - 0.0037 = 0.06.
float CYieldCurve::RateAt(float years) const {
    const long double b0 = m_beta0, b1 = m_beta1, b2 = m_beta2;
    if (years == 0) return float(b0 + b1);
    // No time scale: the curve is its level past the origin.
    if (m_tau == 0) return float(b0);
    const long double u = (long double)years / m_tau;
    const long double e = std::exp(-u);
    return float(b0 + (b1 + b2) * (1 - e) / u - b2 * e);
}

void CYieldCurve::GetRanges(int n, float& minYield, float& maxYield, float& minYears,
                            float& maxYears) const {
    minYield = maxYield = minYears = maxYears = 0;
    bool first = true;
    for (int i = 0; i < std::min(n, kTableSize); ++i) {
        const float y = m_yields[std::size_t(i)];
        const float t = m_years[std::size_t(i)];
        // A negative tau can make the exponential overflow, and such a point would spoil the
        // scale.
        if (!std::isfinite(y)) continue;
        // The first usable point seeds all four values; starting from 0 would pull the minimum of
        // an all-positive curve down to 0.
        if (first) {
            minYield = maxYield = y;
            minYears = maxYears = t;
            first = false;
            continue;
        }
        minYield = std::min(minYield, y);
        maxYield = std::max(maxYield, y);
        minYears = std::min(minYears, t);
        maxYears = std::max(maxYears, t);
    }
}
