// The market-watch registry, the selected contract, delimited fields, rectangles and the
// mapping between markets and broadcast streams.
#include "services/GlobalHandler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Default stream numbers of the two markets when no X.25 address names one.
constexpr int kDefaultStream[2] = {4, 6};
// Channel of the network profile whose first X.25 address carries each market's stream.
constexpr int kStreamChannel[2] = {2, 3};

// A market watch's id is stored negative while the watch is closed, and the magnitude identifies
// it in either state.
int Magnitude(int id) {
    return id < 0 ? -id : id;
}

// The leading decimal integer of a text, 0 when there is none (the C library's conversion).
// Stored texts come from outside: a value is kept within half the int range so that the
// rectangle's width and height cannot overflow.
int DecimalValue(const QString& text) {
    constexpr long long kLimit = std::numeric_limits<int>::max() / 2;
    // strtoll stops at the first character that is no digit, so "12abc" gives 12. Far too large a
    // number ends at its own limit and is then cut to 1073741823.
    const long long value = std::strtoll(text.toLatin1().constData(), nullptr, 10);
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

} // namespace

// Finds open and closed watches alike. The result is an index into entries and names, valid only
// until an entry is erased.
int CGlobalHandler::FindMarketWatch(int id) const {
    const auto& entries = m_MarketWatchRegistry.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Magnitude(entries[i][0]) == Magnitude(id)) return static_cast<int>(i);
    }
    return -1;
}

int CGlobalHandler::FirstFreeMarketWatch() const {
    const auto& entries = m_MarketWatchRegistry.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i][0] == 0) return static_cast<int>(i);
    }
    // The size of the list means that no entry is free, and AddMarketWatch then appends one.
    return static_cast<int>(entries.size());
}

int CGlobalHandler::NextMarketWatchId() const {
    const auto& entries = m_MarketWatchRegistry.entries;
    const int used = FirstFreeMarketWatch();
    // Takes the lowest positive number not in use; closed watches keep theirs. With the ids 1, -2
    // and 4 the answer is 3. The loop ends after at most used + 1 tries.
    for (int n = 1;; ++n) {
        bool taken = false;
        for (int i = 0; i < used && !taken; ++i)
            taken = Magnitude(entries[i][0]) == n;
        if (!taken) return n;
    }
}

// With a name, this reopens the watch of that name and gives its id, or -1 when there is none.
// With an empty name it creates a watch and gives the new id.
int CGlobalHandler::AddMarketWatch(const QString& name, int rows) {
    auto& reg = m_MarketWatchRegistry;
    if (!name.isEmpty()) {
        for (std::size_t i = 0; i < reg.entries.size(); ++i) {
            // value() gives an empty string for an index without a name, which cannot match here
            // because the name sought is not empty.
            if (reg.names.value(static_cast<int>(i)).compare(name, Qt::CaseInsensitive) == 0) {
                reg.entries[i][0] = Magnitude(reg.entries[i][0]);
                return reg.entries[i][0];
            }
        }
        return -1;
    }
    const int i = FirstFreeMarketWatch();
    // A full registry is answered with 100 and stays unchanged.
    if (i >= MarketWatchRegistry::kMaxEntries) return 100;
    if (i == static_cast<int>(reg.entries.size())) {
        // Entries and names are parallel lists, so both grow together. The new entry starts with
        // id 0, so it counts as free when the next id is chosen.
        reg.entries.push_back({0, -1});
        reg.names.append(QString());
    }
    const int id = NextMarketWatchId();
    reg.entries[i] = {id, rows == -1 ? 0 : rows};
    reg.names[i] = QStringLiteral("MW%1").arg(id);
    return id;
}

int CGlobalHandler::GetMarketWatchName(int id, QString& name) const {
    const int i = FindMarketWatch(id);
    if (i < 0) return 0;
    name = m_MarketWatchRegistry.names.value(i);
    return 1;
}

int CGlobalHandler::RenameMarketWatch(int id, const QString& name) {
    auto& reg = m_MarketWatchRegistry;
    const int i = FindMarketWatch(id);
    if (i < 0) return 0;
    for (int j = 0; j < reg.names.size(); ++j) {
        // A watch may be given its own present name again; a name held by another watch, open or
        // closed, is refused.
        if (j != i && reg.names[j] == name) return 0;
    }
    reg.names[i] = name;
    return 1;
}

// Gives -1 for an unknown watch and 0 for a stored count above the limit.
int CGlobalHandler::GetMarketWatchRows(int id) const {
    const int i = FindMarketWatch(id);
    if (i < 0) return -1;
    const int rows = m_MarketWatchRegistry.entries[i][1];
    return rows > MarketWatchRegistry::kMaxRows ? 0 : rows;
}

// One call does one of three things: a negative id marks the watch as closed and ignores rows,
// rows of -1 deletes it, and another value becomes its row count.
int CGlobalHandler::UpdateMarketWatch(int id, int rows) {
    auto& reg = m_MarketWatchRegistry;
    const int i = FindMarketWatch(id);
    if (i < 0) return 0;
    if (id < 0) {
        reg.entries[i][0] = id;
    } else if (rows == -1) {
        // Both lists lose the same index to stay parallel. Later entries move down by one, so
        // indexes found earlier no longer hold.
        reg.entries.erase(reg.entries.begin() + i);
        reg.names.removeAt(i);
    } else {
        reg.entries[i][1] = rows;
    }
    return 1;
}

int CGlobalHandler::CountMarketWatches() const {
    int count = 0;
    for (const auto& entry : m_MarketWatchRegistry.entries)
        count += entry[0] != 0;
    return count;
}

int CGlobalHandler::GetMarketWatchIds(std::vector<std::uint32_t>& ids) const {
    // The list is sized for open and closed watches together, so zeros may follow the ids. For 1,
    // -2 and 3 it holds 1, 3, 0 and the result is 2; a caller should go by the result, not the
    // size.
    ids.assign(CountMarketWatches(), 0);
    int written = 0;
    for (const auto& entry : m_MarketWatchRegistry.entries) {
        if (entry[0] > 0) ids[written++] = static_cast<std::uint32_t>(entry[0]);
    }
    return written;
}

// Reads the registry passed in, not the member. For the ids 1, -2 and 3 it writes 2, 0, 0 and
// returns 1, with the sign removed.
int CGlobalHandler::GetClosedMarketWatchIds(std::vector<std::uint32_t>& ids,
                                            const MarketWatchRegistry& registry) const {
    int count = 0;
    for (const auto& entry : registry.entries)
        count += entry[0] != 0;
    ids.assign(count, 0);
    int written = 0;
    for (const auto& entry : registry.entries) {
        if (entry[0] < 0) ids[written++] = static_cast<std::uint32_t>(-entry[0]);
    }
    return written;
}

int CGlobalHandler::GetSelectedContract(ContractDescriptor& out) const {
    std::memcpy(&out, &m_SelectedContract, sizeof out);
    return 1;
}

// n counts from 0. In "a,b,c" field 1 is "b", but field 2 is not found because no comma follows
// "c". On failure out is left empty.
int CGlobalHandler::GetToken(int n, const QString& text, QString& out, const QString& delim) const {
    // A field is the text before a delimiter; text without a further delimiter is no field.
    qsizetype pos = 0;
    auto nextField = [&]() {
        const qsizetype end = delim.isEmpty() ? -1 : text.indexOf(delim, pos);
        if (end < 0) {
            out.clear();
            pos = text.size();
        } else {
            out = text.mid(pos, end - pos);
            pos = end + delim.size();
        }
    };
    nextField();
    // An empty field ends the search, so in "a,,c," field 2 cannot be reached. A negative n runs
    // to the end and gives 0.
    for (int i = 0; !out.isEmpty(); ++i) {
        if (i == n) return 1;
        nextField();
    }
    return 0;
}

int CGlobalHandler::ParseRect(const QString& text, QRect& rect) const {
    // The added comma closes the fourth number, which GetToken would otherwise not count as a
    // field. "10,20,110,70" gives a rectangle at 10,20 of width 100 and height 50.
    const QString fields = text + QLatin1Char(',');
    const QString comma(QLatin1Char(','));
    int value[4];
    for (int i = 0; i < 4; ++i) {
        QString field;
        GetToken(i, fields, field, comma);
        value[i] = DecimalValue(field);
    }
    // QRect keeps the width: right - left, as the text's right edge lies outside the rectangle.
    rect = QRect(value[0], value[1], value[2] - value[0], value[3] - value[1]);
    // The rectangle is written even when the result is 0, so callers have to test the result
    // before they use it.
    return rect.width() > 0 && rect.height() > 0 ? 1 : 0;
}

// Mode 0 turns a market, 0 or 1, into its stream number; mode 1 turns a stream number back into
// its market by m_nBcastStream. Other input gives -1.
int CGlobalHandler::GetBroadcastStream(int value, int mode) const {
    if (mode == 0) {
        if (value != 0 && value != 1) return -1;
        const QString address =
            m_fnChannelX25Address ? m_fnChannelX25Address(kStreamChannel[value]) : QString();
        if (address.isEmpty()) return kDefaultStream[value];
        // The stream number is the last two characters of the address: one ending in "12" gives
        // 12.
        return DecimalValue(address.size() == 1 ? address : address.right(2));
    }
    if (mode == 1) {
        if (value == m_nBcastStream[0]) return 0;
        if (value == m_nBcastStream[1]) return 1;
        return -1;
    }
    return -1;
}
