#pragma once

#include <cstdint>

// Window messages of the program, by number.
namespace Msg {
inline constexpr uint32_t SendRequest = 1224; // to an interactive network window: a host request
} // namespace Msg
