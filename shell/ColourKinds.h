#pragma once

// The window kinds that take part in colour schemes, as data: each kind's caption, the size of
// its colour block, the colours a reset writes into its windows, the colours of its initial
// colour records, and the number of blocks a new scheme holds for it. The scheme copies whole
// blocks and never interprets one colour.

#include "platform/win/Color.h"
#include "shell/ColourBlock.h"

#include <cstdint>
#include <span>

namespace ColourKinds {

// Stand for the system's highlight and highlight-text colours at the moment they are written.
inline constexpr win::COLORREF kSysHighlight = 0x8000000D;
inline constexpr win::COLORREF kSysHighlightText = 0x8000000E;

struct KindColours {
    int kind;
    std::uint16_t captionId;                // string table
    int bytes;                              // block size; 0: caption only, no colours
    int blocks;                             // blocks a new scheme holds (kind 7: see the scheme)
    std::span<const win::COLORREF> reset;   // the first colours a reset writes; empty: none
    std::span<const win::COLORREF> initial; // the first colours of its initial records
    bool initialRecords;                    // the application keeps initial records of the kind
};

// The entry of a kind; null for a kind without colours or caption.
const KindColours* Find(int kind);
// The colours of a kind's block (its bytes / 4); 0 for a kind without a block.
int BlockColours(int kind);
bool HasInitialRecords(int kind);
// The colour a reset writes at an index of a kind's block; the fallback past its reset colours.
QColor ResetColour(int kind, int index, const QColor& fallback);

// The kinds a reset writes, in order (the main frame comes first, apart).
std::span<const int> ResetOrder();
// The kinds in the order a scheme file lists them.
std::span<const int> FileOrder();
// The kinds whose later instances take the colours of the first instance no record reached.
std::span<const int> PropagatedKinds();

// A list of colours with the system colours standing in it replaced by their values now.
CColourBlock::Colours Resolve(std::span<const win::COLORREF> colours);

// The market watch's reset colours, with the indicator highlight given.
CColourBlock::Colours MarketWatchDefaults(win::COLORREF indicator);

} // namespace ColourKinds
