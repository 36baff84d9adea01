#pragma once

// The placement record of a child frame: where it goes, how it may be moved and sized, whether
// it shows a caption and tabs, how it is shown, and its stacking level. Themes store it byte for
// byte, followed by the frame's title and its terminating zero.

#include <cstddef>
#include <cstdint>

class QRect;

// A rectangle by its edges; the right and bottom edges lie just outside it.
struct FrameRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Overlaps(const FrameRect& other) const {
        return left < other.right && other.left < right && top < other.bottom &&
               other.top < bottom && !IsEmpty() && !other.IsEmpty();
    }
    void Offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool operator==(const FrameRect&) const = default;

    QRect ToQRect() const;
    static FrameRect FromQRect(const QRect& rect);
};

// Display modes: how a frame may be shown and hidden.
enum FrameDisplayMode : std::uint8_t {
    kDisplayNormal = 0,     // hidden when a theme is applied
    kDisplayThemeShown = 1, // shown when a theme is applied
    kDisplayNever = 2,      // never shown
    kDisplayStays = 3,      // stays shown: hiding is ignored
};

// Focus modes: whether a frame may keep the keyboard focus.
enum FrameFocusMode : std::uint8_t {
    kFocusNever = 0,       // hands the focus on
    kFocusMarketWatch = 1, // gives the focus to the market watch when it would come to rest
    kFocusKeep = 2,        // keeps the focus
};

// Tabs and caption states: 0 or 1 hidden or shown as captured, 2 locked off, 3 locked on.
enum FrameLockState : std::uint8_t {
    kStateHidden = 0,
    kStateShown = 1,
    kStateLockedOff = 2,
    kStateLockedOn = 3,
};

// Sizing-border modes: which borders size the frame.
enum FrameSizingMode : std::uint8_t {
    kSizeNone = 0,
    kSizeLeftRight = 1,
    kSizeTopBottom = 2,
};

// Hit-test modes: how the frame may be moved.
enum FrameHitTestMode : std::uint8_t {
    kHitNoMove = 0,        // caption and upper-left borders answer client while the button is down
    kHitFixedTopLeft = 1,  // without a caption the upper and left borders answer client
    kHitDragByContent = 2, // Ctrl+Shift drags the frame by its content
};

// Stacking levels 0 and 255 are not stacked.
constexpr std::uint8_t kStackNone = 0;
constexpr std::uint8_t kStackKeep = 255;

#pragma pack(push, 1)
struct FramePlacement {
    FrameRect rect;             // 0: the frame in screen coordinates
    std::int32_t minWidth;      // 16: tracking limits of user sizing
    std::int32_t minHeight;     // 20
    std::int32_t maxWidth;      // 24
    std::int32_t maxHeight;     // 28
    std::uint8_t reserved1[11]; // 32
    std::uint8_t hitTestMode;   // 43: FrameHitTestMode
    std::uint8_t sizingMode;    // 44: FrameSizingMode
    std::uint8_t stackLevel;    // 45: higher levels stay above lower ones
    std::uint8_t displayMode;   // 46: FrameDisplayMode
    std::uint8_t tabsState;     // 47: FrameLockState
    std::uint8_t flag48;        // 48: set by some default placements, carried unchanged
    std::uint8_t flag49;        // 49: likewise
    std::uint8_t reserved2;     // 50
    std::uint8_t captionState;  // 51: FrameLockState
    std::int32_t flag52;        // 52: set by the default placements, carried unchanged
    std::uint8_t titleLimit;    // 56: longest title the pane title editor accepts
    std::uint8_t selectedTab;   // 57: the tab selected when captured
    std::uint8_t reserved3[2];  // 58
};
#pragma pack(pop)
static_assert(sizeof(FramePlacement) == 60);
static_assert(offsetof(FramePlacement, minWidth) == 16 &&
              offsetof(FramePlacement, maxHeight) == 28);
static_assert(offsetof(FramePlacement, hitTestMode) == 43 &&
              offsetof(FramePlacement, sizingMode) == 44);
static_assert(offsetof(FramePlacement, stackLevel) == 45 &&
              offsetof(FramePlacement, displayMode) == 46);
static_assert(offsetof(FramePlacement, tabsState) == 47 && offsetof(FramePlacement, flag48) == 48);
static_assert(offsetof(FramePlacement, captionState) == 51 &&
              offsetof(FramePlacement, flag52) == 52);
static_assert(offsetof(FramePlacement, titleLimit) == 56 &&
              offsetof(FramePlacement, selectedTab) == 57);
