#pragma once

// The formatter's rejection texts (by host error code) and name texts (by reason code), as
// tables: the entries every market's formatter holds and those of the currency-derivatives
// market.

#include "responses/CodeTexts.h"

#include <iterator>
#include <span>

namespace ConfirmationTextTables {
std::span<const CodeText> SharedRejections();
std::span<const CodeText> DerivativesRejections();
std::span<const CodeText> SharedNames();
std::span<const CodeText> DerivativesNames();
} // namespace ConfirmationTextTables
