/*
 * Folds later broadcasts into a delivery still waiting unread, so that its reader finds one
 * current value per key and no backlog. Each join looks its key up in an index of positions, then
 * overwrites that slot or appends one. The three methods share one lock, and the first Take closes
 * the object for good.
 */
#include "comm/BcastDelivery.h"

#include <algorithm>
#include <cstring>

bool CJoinedPictures::Join(std::span<const Record> records,
                           const std::shared_ptr<const std::vector<SubscriptionEntry>>& entries,
                           const std::vector<DerivedQuote>* quotes) {
    std::lock_guard lock(m_Lock);
    if (m_bTaken) return false;
    for (const Record& r : records) {
        // The kind fills the low 8 bits, so it must stay within 0 to 255: token 5 of kind 2 gives
        // 1282. A new key maps to the current size, which the emplace_back below makes a valid
        // index.
        const auto [at, added] =
            m_PictureAt.try_emplace((int64_t(r.token) << 8) | r.kind, m_Joined.pictures.size());
        if (added) m_Joined.pictures.emplace_back();
        Picture& picture = m_Joined.pictures[at->second];
        const size_t size = std::min(r.bytes.size(), kRecordBytes);
        std::memcpy(picture.record.data(), r.bytes.data(), size);
        std::fill(picture.record.begin() + std::ptrdiff_t(size), picture.record.end(), uint8_t(0));
        // The entry index holds only within this list, so both are replaced together.
        picture.entries = entries;
        picture.entry = r.entry;
    }
    if (!quotes) return true;
    for (const DerivedQuote& q : *quotes) {
        const auto [at, added] =
            m_QuoteAt.try_emplace({q.firstToken, q.secondToken}, m_Joined.quotes.size());
        if (added)
            m_Joined.quotes.push_back(q);
        else
            m_Joined.quotes[at->second] = q;
    }
    return true;
}

bool CJoinedPictures::JoinTickers(std::span<const uint8_t> records) {
    std::lock_guard lock(m_Lock);
    if (m_bTaken) return false;
    for (size_t at = 0; at + kTickerBytes <= records.size(); at += kTickerBytes) {
        const uint8_t* r = records.data() + at;
        int32_t token = 0;
        int16_t kind = 0;
        std::memcpy(&token, r, sizeof token);
        std::memcpy(&kind, r + 4, sizeof kind);
        const auto [slot, added] = m_TickerAt.try_emplace((int64_t(token) << 16) | uint16_t(kind),
                                                          m_Joined.tickers.size());
        if (added) m_Joined.tickers.emplace_back();
        std::memcpy(m_Joined.tickers[slot->second].data(), r, kTickerBytes);
    }
    return true;
}

CJoinedPictures::Taken CJoinedPictures::Take() {
    std::lock_guard lock(m_Lock);
    m_bTaken = true;
    // The indexes go with the pictures' owner, on the thread that made them as a rule.
    return std::exchange(m_Joined, {});
}
