#pragma once

// The keyboard goes back to a window of the program when the window that had it closes: after a
// modal window (a message box, a dialog run modally) to the window that had the keyboard when it
// opened, and there to the field that had it, its text selected as Tab leaves it; else to its
// owner; after a window with an owner (a modeless dialog of the main frame) to the owner. A window manager usually does this; without one the keyboard stays with the
// screen's root, keys reach only the window under the pointer, and no field takes the focus as
// the keys move it (a field that Tab enters does not select its text). The program installs it
// once at start-up, on the GUI thread.

namespace win {

void InstallFocusReturn();

} // namespace win
