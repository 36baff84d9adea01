#include "shell/VersionNumber.h"

#include <utility>

CVersionNumber::CVersionNumber(QString major, QString minor, QString revision)
    : m_strMajor(std::move(major)), m_strMinor(std::move(minor)),
      m_strRevision(std::move(revision)) {}

QString CVersionNumber::Concatenate() const {
    return m_strMajor + m_strMinor + m_strRevision;
}

std::int32_t CVersionNumber::ToLong() const {
    // The leading digits of the concatenation; the parts are two digits each.
    std::int32_t value = 0;
    for (const QChar c : Concatenate()) {
        if (!c.isDigit() || value > 99999999) break;
        value = value * 10 + c.digitValue();
    }
    return value;
}
