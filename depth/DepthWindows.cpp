#include "depth/DepthWindows.h"

#include "depth/MBP.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

void InstallDepthWindows() {
    CWindowCreator::SetViewClass(kWndMBP, &CMBP::kClass);
}
