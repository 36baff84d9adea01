#pragma once

#include <cstdint>

// Window messages of the program, by number.
namespace Msg {
inline constexpr uint32_t SendRequest = 1224; // to an interactive network window: a host request
// To a worker thread's window: destroy the window of a window-kind entry (kind, entry index).
inline constexpr uint32_t DestroyKindWindow = 1261;
// To a worker thread's window: make the view of a child frame (0, the creation record).
inline constexpr uint32_t CreateFrameView = 1262;
// To a window whose colour block the colour scheme has just written: repaint from it (0, 0).
inline constexpr uint32_t ColoursChanged = 1280;
// To the window an opacity dialog serves: the chosen opacity (alpha 180 to 255, 0).
inline constexpr uint32_t SetOpacity = 1289;
// To the option chain: refresh.
inline constexpr uint32_t RefreshOptionChain = 1379;

// Grids and contract drag and drop.
// To a grid's owner in linked mode, after a header divider double click: lay the columns out
// again (0, 0).
inline constexpr uint32_t GridColumnsFitted = 1174;
// To the window whose grid took a drop of contracts: add the dragged contracts (0, 0).
inline constexpr uint32_t ContractsDropped = 1247;
} // namespace Msg
