#pragma once

// Texts by code: the message formatter's rejection texts (by host error code) and name texts
// (by reason code), which the order-text operations look codes up in. A code without an entry
// has no text; a look-up never adds one.

#include <QByteArrayView>

#include <cstdint>
#include <span>
#include <vector>

struct CodeText {
    int32_t code;
    const char* text;
};

class CodeTexts {
public:
    // Adds entries; a code already held keeps its first text.
    void Add(std::span<const CodeText> entries);
    // The code's text; empty when it has none.
    QByteArrayView Find(int32_t code) const;
    bool Contains(int32_t code) const;
    std::size_t Size() const { return m_entries.size(); }

private:
    std::vector<CodeText> m_entries; // by code
};
