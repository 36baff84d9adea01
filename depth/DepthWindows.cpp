/*
 * Registers the depth windows with the shell by pairing each window kind with the class object its
 * views are made from. No view is created here, so it has to run before the first window of these
 * kinds is opened.
 */
#include "depth/DepthWindows.h"

#include "depth/CCILMBP.h"
#include "depth/DBSnapshotDlg.h"
#include "depth/MBAWnd.h"
#include "depth/MBO.h"
#include "depth/MBP.h"
#include "depth/MboRelayWnd.h"
#include "depth/SpdMBPDetails.h"
#include "depth/TBillMBP.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

void InstallDepthWindows() {
    CWindowCreator::SetViewClass(kWndMBP, &CMBP::kClass);
    CWindowCreator::SetViewClass(kWnd91TBillMBP, &C91TBillMBP::kClass);
    CWindowCreator::SetViewClass(kWndSpdMBPDetails, &CSpdMBPDetails::kClass);
    CWindowCreator::SetViewClass(kWndMBO, &CMBO::kClass);
    CWindowCreator::SetViewClass(kWndMBA, &CMBAWnd::kClass);
    CWindowCreator::SetViewClass(kWndCCILMBP, &CCCILMBP::kClass);
    InstallDbSnapshotDialog();
    // The market-by-order window's companion, which its creator asks worker thread 3 for.
    SetThreadKindWindowMaker(kWndWorkerHidden, []() -> std::unique_ptr<win::CMsgTarget> {
        // Makes a fresh relay at each call and passes its ownership to the caller.
        return std::make_unique<win::Final<CMboRelayWnd>>();
    });
}
