#pragma once

// CYieldCurve: the exchange's zero-coupon yield curve, a Nelson-Siegel curve of four parameters
// that the host sends (transaction 5297). The parameters are kept in "theta.dat" in the data
// folder and read back into a weekly table over twenty years.

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

#pragma pack(push, 1)
// The one record of "theta.dat" (little-endian floats).
struct ThetaRecord {
    float beta0;
    float beta1;
    float beta2;
    float tau;
    char time[9];  // HH:MM:SS of the host message, NUL
    char zero;
    char date[10]; // DDMMMYYYY the record was written, NUL
};
#pragma pack(pop)
static_assert(sizeof(ThetaRecord) == 36);

// The parameters of message 5297: four wire-order 32-bit integers in units of 0.0001.
inline constexpr std::size_t kYieldCurveBeta0At = 40;
inline constexpr std::size_t kYieldCurveMessageLength = 56;

class CYieldCurve {
public:
    static constexpr int kTableSize = 1100;
    static constexpr int kPoints = 1044;     // weekly maturities from 0 to 7301 days
    static constexpr float kMaxYears = 20.0027f;

    enum SaveResult { Saved, NegativeLevel, ShortMessage, WriteFailed };

    // Zero parameters and tables; the file of an earlier run is deleted, so that a curve shows
    // only once a message has come in since.
    CYieldCurve();

    // The file's path on this machine.
    static QString GetFilePath();

    // Stores the parameters of a 5297 message (header in local order, body in wire order).
    // Nothing is written for a message too short to hold them or with a negative level.
    SaveResult SaveParameters(QByteArrayView message);
    // Reads the file's last whole record into the parameters and fills the table: the number of
    // points, or 0 (parameters zeroed) when there is no whole record.
    int Load();
    // The yield at a maturity in years.
    float RateAt(float years) const;
    // Minimum and maximum of the yields and of the years over the first n points whose yield is
    // a number; all 0 when there is none.
    void GetRanges(int n, float& minYield, float& maxYield, float& minYears,
                   float& maxYears) const;
    bool HasParameters() const { return m_beta0 != 0 || m_beta1 != 0 || m_beta2 != 0 || m_tau != 0; }

    float Beta0() const { return m_beta0; }
    float Beta1() const { return m_beta1; }
    float Beta2() const { return m_beta2; }
    float Tau() const { return m_tau; }
    float Years(int i) const { return m_years[std::size_t(i)]; }
    float Yield(int i) const { return m_yields[std::size_t(i)]; }

private:
    float m_beta0 = 0;
    float m_beta1 = 0;
    float m_beta2 = 0;
    float m_tau = 0;
    std::array<float, kTableSize> m_years{};
    std::array<float, kTableSize> m_yields{};
};
