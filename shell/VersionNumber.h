#pragma once

#include <QString>
#include <cstdint>

// A version of three two-digit parts, such as ("03", "20", "00").
class CVersionNumber {
public:
    CVersionNumber(QString major, QString minor, QString revision);
    virtual ~CVersionNumber() = default;

    // The six digits of the three parts in order.
    QString Concatenate() const;
    // The decimal value of the concatenation: ("01", "09", "00") gives 10900.
    std::int32_t ToLong() const;

    QString m_strMajor;
    QString m_strMinor;
    QString m_strRevision;
};
