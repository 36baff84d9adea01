#pragma once

// Where the texts of a ContractDescriptor lie: NUL-terminated texts at fixed places.

#include "protocol/FieldText.h"
#include "services/MarketWatchRegistry.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstring>

namespace Descriptor {
struct Field {
    int offset;
    int width;
};
inline constexpr Field kKind{0, 2};
inline constexpr Field kInstrument{2, 7};
inline constexpr Field kSymbol{9, 22};
inline constexpr Field kSeries{31, 3};
inline constexpr Field kExpiry{34, 12};
inline constexpr Field kStrike{46, 12};
inline constexpr Field kOptionType{58, 3};
inline constexpr Field kCaLevel{61, 3};
inline constexpr char kSeriesText[] = "XX";
} // namespace Descriptor

// The text of a descriptor field, up to its NUL or its width.
inline QByteArrayView DescriptorField(const ContractDescriptor& d, Descriptor::Field f) {
    return FieldText(d.bytes + f.offset, std::size_t(f.width));
}
