#include "depth/DepthWindows.h"

#include "depth/MBP.h"
#include "depth/SpdMBPDetails.h"
#include "depth/TBillMBP.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

void InstallDepthWindows() {
    CWindowCreator::SetViewClass(kWndMBP, &CMBP::kClass);
    CWindowCreator::SetViewClass(kWnd91TBillMBP, &C91TBillMBP::kClass);
    CWindowCreator::SetViewClass(kWndSpdMBPDetails, &CSpdMBPDetails::kClass);
}
