#include "shell/PrintViewSite.h"

namespace {

CPrintViewSite* s_current = nullptr; // the GUI thread's only

} // namespace

CPrintViewSite* CPrintViewSite::Current() {
    return s_current;
}

void CPrintViewSite::SetCurrent(CPrintViewSite* site) {
    s_current = site;
}
