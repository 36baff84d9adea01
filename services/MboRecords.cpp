/*
 * Reverses the bytes of the multi-byte fields of a market-by-order message in place, and offers
 * helpers to clear a view and map status and book type. The code at offset 10 selects the layout
 * and is not swapped, so it must already be in local order. A second swap would undo the first.
 */
#include "services/MboRecords.h"

#include "protocol/Wire.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int16_t kBroadcast = 7200;

void SwapFields(uint8_t* base, std::initializer_list<std::pair<size_t, size_t>> fields) {
    for (const auto& [offset, width] : fields)
        std::reverse(base + offset, base + offset + width);
}

} // namespace

bool SwapMboRecord(std::span<uint8_t> message) {
    // This check covers reading the code, the next one the whole layout; a short message is left
    // untouched.
    if (message.size() < offsetof(MessageHeader, transCode) + 2) return false;
    const bool broadcast = ReadAt<int16_t>(message.data() + 10) == kBroadcast;
    if (message.size() < (broadcast ? MboLayout::kBroadcast : MboLayout::kReply)) return false;
    uint8_t* m = message.data();
    SwapFields(m,
               {{44, 2}, {40, 4}, {46, 2}, {48, 4}, {52, 4}, {58, 4}, {62, 4}, {66, 4}, {70, 4}});
    if (broadcast)
        SwapFields(m, {{376, 8}, {384, 8}, {394, 4}, {398, 4}, {402, 4}, {406, 4}});
    else
        SwapFields(m, {{276, 8}, {284, 8}, {294, 4}, {298, 4}});
    return true;
}

void ClearMboView(MboSummary* summary, MboBookRow shown[5]) {
    *summary = MboSummary{};
    for (int k = 0; k < 5; ++k)
        shown[k] = MboBookRow{};
}

char MboStatusLetter(int16_t status, char unchanged) {
    switch (status) {
    case 1:
        return 'P';
    case 2:
        return 'O';
    case 3:
        return 'S';
    case 4:
        return 'E';
    default:
        return unchanged;
    }
}

// Types 1 to 4 share one status, while 5 to 7 follow four bytes apart: type 6 gives kStatusAt + 8.
// An unknown type gives 0.
size_t MboStatusOffset(int16_t bookType) {
    if (bookType >= 1 && bookType <= 4) return MboLayout::kStatusAt;
    if (bookType >= 5 && bookType <= 7) return MboLayout::kStatusAt + size_t(bookType - 4) * 4;
    return 0;
}
