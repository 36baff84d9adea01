/*
 * Keeps the entries in one vector sorted by code, so that both look-ups can binary-search it; Add
 * is what keeps that order.
 */
#include "responses/CodeTexts.h"

#include <algorithm>

namespace {

bool ByCode(const CodeText& e, int32_t code) {
    return e.code < code;
}

} // namespace

void CodeTexts::Add(std::span<const CodeText> entries) {
    for (const CodeText& e : entries) {
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), e.code, ByCode);
        // lower_bound gives the first entry whose code is not smaller, so inserting there keeps
        // the order: with 5 and 9 held, 7 goes before 9.
        if (at == m_entries.end() || at->code != e.code) m_entries.insert(at, e);
    }
}

QByteArrayView CodeTexts::Find(int32_t code) const {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), code, ByCode);
    return at != m_entries.end() && at->code == code ? QByteArrayView(at->text) : QByteArrayView();
}

bool CodeTexts::Contains(int32_t code) const {
    return std::binary_search(m_entries.begin(), m_entries.end(), CodeText{code, nullptr},
                              [](const CodeText& a, const CodeText& b) { return a.code < b.code; });
}
