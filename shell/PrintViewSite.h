#pragma once

// What the main frame needs of the one print view, which lives in the printing layer above the
// shell: whether a job or a preview is on, its header mode, its window and the close of its
// preview. The print view installs itself here when it is made and takes itself out when it
// ends.

#include "platform/win/Win.h"

class CPrintViewSite {
public:
    // The print view while it lives, else null. The GUI thread's only.
    static CPrintViewSite* Current();

    // Non-zero from the start of a job's pagination until the job or its preview ends.
    virtual int IsPrinting() const = 0;
    // Non-zero: the first three lines of the next job are its title, footer and column header.
    virtual void SetHeaderMode(int mode) = 0;
    // The window the print commands go to.
    virtual win::HWND PrintViewWindow() const = 0;
    // Closes an open print preview; nothing when none is open.
    virtual void ClosePreview() = 0;

protected:
    ~CPrintViewSite() = default;
    static void SetCurrent(CPrintViewSite* site);
};
