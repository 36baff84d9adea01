#pragma once

// The decisions of the child frames, without widgets: what a point of the frame answers to the
// mouse, how far user sizing may go, how a saved rectangle is scaled to the current screen and
// where a frame goes when its rectangle lies off the main window.

#include "shell/FramePlacement.h"

// Hit-test answers: what the part of a frame under the mouse does.
enum HitTest : int {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
    HTBORDER = 18,
};

// The frame's answer for the part the window system found under the mouse (answer), after the
// sizing-border and hit-test modes of the placement: a refused border or caption answers
// HTCLIENT, and the content answers HTCAPTION while Ctrl and Shift are held on a frame dragged
// by its content.
int ApplyFrameHitTest(int answer, const FramePlacement& placement, bool ctrlAndShift,
                      bool leftButtonDown);

// The largest size of a frame on a screen of screenSize pixels: the screen with a quarter to
// spare, for frames a little larger than it (the standard market watch is 802/800 of the
// screen wide, the logon frame takes the main window's outer frame).
int FrameSizeLimit(int screenSize);

// A rectangle a frame may take: not empty, its edges within the coordinate range of the layout
// values (LayoutValue::kCoordinateLimit) and its sizes at most the screen's limits.
bool IsRectInBounds(const FrameRect& rect, int screenWidth, int screenHeight);

// Whether a placement read from a theme may be applied: its edges within the coordinate range
// and its tracking limits 0 (none) or sizes that, scaled by the theme factors to this screen,
// stay within the screen's limits. Its rectangle is checked once scaled (CheckPlacement).
bool IsSavedPlacementInBounds(const FramePlacement& placement, float themeX, float themeY,
                              int screenWidth, int screenHeight);

// The rectangle of a user sizing by the handle `handle` (one of the border answers above) held
// within the placement's tracking limits: the dragged edges move so that the width and height
// stay between the minimum and the maximum.
FrameRect ApplyTrackingLimits(FrameRect proposed, int handle, const FramePlacement& placement);

// The theme scale of a rectangle: right edge times xFactor unless it is -1 (0 meaning the theme's
// x factor); with yFactor 1000 the top is scaled and the height kept, with -1 nothing vertical
// changes, otherwise the bottom is scaled (0 meaning the theme's y factor). Products are
// truncated towards zero; the left edge never changes. 0 for an empty rectangle.
int ScaleRectBy(FrameRect& rect, float xFactor, float yFactor, float themeX, float themeY);

// A saved rectangle of a frame of `kind` scaled to the current screen by the theme factors.
FrameRect ScaleSavedRect(int kind, FrameRect rect, float themeX, float themeY);

// What the placement check of a frame needs to know about the screen, the main window and the
// user's view values.
struct PlacementContext {
    float xFactor = 1.0f; // screen width / 800
    float yFactor = 1.0f; // screen height / 600
    int screenWidth = 800;
    int screenHeight = 600;
    FrameRect reference;         // the main window's client rectangle at the MDI area's origin
    FrameRect mainWindow;        // the main window's rectangle
    int mdiOriginY = 0;          // screen ordinate of the MDI area's top
    int captionHeight = 0;       // of a main window
    bool reset = false;          // the standard view replaces saved rectangles
    bool resetKeepsUser = false; // the same reset without the new-user-folder reason
    bool standardViewZero = false;
    bool firstInstance = true;  // the frame holds the first window of its kind
    FrameRect marketWatchRect;  // stored by the market watch's default placement
    FrameRect assetRect;        // stored by the asset window's default placement
    FrameRect defaultFrameRect; // the application's default frame rectangle
};

// The rectangle a frame of `kind` takes from a saved one: on a reset the kind's standard
// rectangle, and a rectangle that does not overlap the reference, or is out of bounds
// (IsRectInBounds), is replaced by the kind's fallback. Kinds without a fallback keep their
// rectangle.
FrameRect CheckPlacement(int kind, FrameRect rect, const PlacementContext& context);

// What a frame does when the keyboard focus comes to it from another window.
enum class FrameFocusStep {
    ViewTakesFocus,       // the frame keeps the focus: its view takes it
    ToMarketWatch,        // the focus goes on to the market watch
    BackToOld,            // the focus goes back to the window it came from
    RecordToMarketWatch,  // the frame joins the focus history; the focus goes to the market watch
    RecordViewTakesFocus, // the frame joins the focus history and its view takes the focus
};

struct FrameFocusSituation {
    bool tracking = false;       // focus tracking is on (from logon completion to session reset)
    bool oldValid = false;       // the focus came from a live window
    bool oldFromMain = false;    // it came from the main window or a direct child of it
    bool oldFrameHidden = false; // the frame it came from is hidden
    bool mostRecent = false;     // this frame is the most recent entry of the focus history
    int focusMode = kFocusKeep;
    int displayMode = kDisplayNormal;
};

FrameFocusStep DecideFrameFocus(const FrameFocusSituation& s);
