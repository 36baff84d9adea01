#include "shell/CommandDialogs.h"

#include "platform/win/MsgTarget.h"
#include "shell/CommandTargets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace CommandDialogs {
namespace {

using D = Dialog;

// Rows must stand in the order of the Dialog enum, because ClassOf indexes by the enum's value and
// does not look at the dialog field: NetPosition is 1, so it must be the second row. A new entry
// needs its row at the same position as its enumerator.
constexpr DialogClass kClasses[] = {
    {D::MarketMovement, "CMarketMovementDlg", 164, "Market Movement", false},
    {D::NetPosition, "CNetPosSheet", 0, "Net Position", true},
    {D::OnlineBackup, "COnlineBackupDlg", 199, "Online Backup", false},
    {D::SecurityList, "CSecListSheet", 0, "Security List", true},
    {D::OptionsCalculator, "CFAOCalc", 0, "Options Calculator", false},
    {D::AdvancedOptionCalculator, "CAdvOptionCalcDlg", 219, "Advanced Option Calculator", false},
    {D::VolatilityAndRates, "CVolIntRateDlg", 220, "Volatility and Interest Rates", false},
    {D::YieldCalculator, "CYieldCalcDlg", 225, "Yield Calculator", false},
    {D::FuturePriceYieldCalculator, "CFutPriceYieldCalcDlg", 232, "Future Price/Yield Calculator",
     false},
    {D::TickerSelection, "CTickerSelectionDlg", 152, "Ticker Selection", false},
    {D::ClientMaster, "CClientMasterDlg", 163, "Client Master", false},
    {D::DebarredClient, "CDebarredClientDlg", 213, "Debarred Client Master", false},
    {D::ShortDescriptor, "CShortDescriptorDlg", 8, "Short Descriptor", false},
    {D::DbSnapshot, "CDBSnapshotDlg", 102, "DBSnapShot", false},
    {D::OrderEntryDefault, "COrderEntryDefaultDlg", 165, "Order Entry Default", false},
    {D::LiquiditySchedule, "CLiquidityScheduleDlg", 167, "Liquidity Schedule", false},
    {D::OfflinePrint, "COfflinePrintDlg", 168, "Offline Print", false},
    {D::OnlinePrint, "COnlinePrintDlg", 169, "Online Print", false},
    {D::LockoutInterval, "CLockoutIntervalDlg", 182, "Auto-lock Interval", false},
    {D::GiveUpTrades, "CGiveUpTrdDlg", 183, "Give Up Trades", false},
    {D::OrderLimits, "CLimitsSheet", 0, "Order Limits", true},
    {D::UserBranchLimits, "CUsrBrLimitsSheet", 0, "User/Branch Order Value Limits", true},
    {D::ResetUserId, "CResetUserIdDlg", 203, "Reset User ID", false},
    {D::CloseOutOrder, "CCloseOutOrderDlg", 215, "Closeout Order Entry", false},
    {D::MultiTradeCxlMod, "CMultiTradeCxlModDlg", 218, "Multiple Trade Cxl/ Mod", false},
    {D::ResetPassword, "CResetPasswordDlg", 216, "Reset Password", false},
    {D::TradeModStatus, "CTrdModStatusDlg", 222, "Trade Mod / COL / Trade Cxl Status", false},
    {D::PortfolioMonitor, "CPortfolioMonitorDlg", 226, "Portfolio Monitor", false},
    {D::UnlockUser, "CUnlockUserDlg", 228, "Unlock User", false},
    {D::KillSwitch, "CKillSwitchDlg", 231, "Kill Switch", false},
    {D::TradingMemberKillSwitch, "CTMKillSwitchDlg", 7003, "Trading Member Kill Switch", false},
    {D::ActiveSecurityList, "CActiveSec", 0, "Active Security List", true},
    {D::OfflineOrderEntry, "COfflnOrd", 0, "Offline Order Entry", true},
    {D::ExPlSheet, "CExPlSheet", 0, "Exercise / Post Liquidation", true},
    {D::ZeroCouponYield, "CZeroCouponYieldDlg", 201, "ZERO COUPON YIELD CURVE", false},
    {D::IndexGraph, "CIndexGraphDlg", 156, "Index Graph", false},
    {D::BuyBackTrades, "CBuyBackTradesDlg", 184, "Buy Back Trades", false},
    {D::ReportReprint, "CReportReprintDlg", 178, "Report Reprint Selector", false},
    {D::OfflineExPl, "COfflineExPlDlg", 198, "Offline ExPL Entry", false},
};
// Catches a missing or surplus row (39 rows for 39 entries now), but not two rows that are
// swapped.
static_assert(std::size(kClasses) == kCount);

// Installed at start-up on the GUI thread, read there.
std::array<Maker, kCount> s_makers;

// Stand-in until each dialog, sheet and tool window is built by its subsystem: a window with
// the name of the one it stands for, saying it is not available yet. It is a message target
// (it can be recorded as a window of a kind and be posted to) and it goes when it closes.
class CStandInDialog : public QDialog, public win::CMsgTarget, public CSheetPages {
public:
    CStandInDialog(QWidget* owner, const DialogClass& cls, const QString& caption, int page)
        : QDialog(owner) {
        // Closing destroys the window, so a pointer handed out by Make must not be used once the
        // user has closed it.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QLatin1String(cls.className));
        // A caption that is not empty replaces the table's title, in the title bar and in the
        // message alike.
        const QString title = caption.isEmpty() ? QLatin1String(cls.title) : caption;
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(
            new QLabel(title + QStringLiteral(" is not available in this version."), this));
        // Has to exist before SetActivePage runs at the end, which writes into it.
        m_pPage = new QLabel(this);
        layout->addWidget(m_pPage);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
        // Only sheets show the page line; for a plain dialog its text is still set but stays
        // hidden.
        m_pPage->setVisible(cls.sheet);
        SetActivePage(page);
    }
    // Pages count from 0 in the code and from 1 on screen: page 0 reads "Page 1 of the sheet".
    void SetActivePage(int page) override {
        m_pPage->setText(QStringLiteral("Page %1 of the sheet").arg(page + 1));
    }

private:
    QLabel* m_pPage;
};

} // namespace

// The index is not range-checked. Count is the size of the table, not an entry, and must not be
// passed.
const DialogClass& ClassOf(Dialog dialog) {
    return kClasses[static_cast<int>(dialog)];
}

// Replaces whatever maker the entry had; windows already open are not affected.
void SetMaker(Dialog dialog, Maker maker) {
    s_makers[static_cast<int>(dialog)] = std::move(maker);
}

QDialog* Make(Dialog dialog, QWidget* owner, const QString& caption, int page) {
    if (const Maker& maker = s_makers[static_cast<int>(dialog)]) return maker(owner, caption, page);
    auto* standIn = new win::Final<CStandInDialog>(owner, ClassOf(dialog), caption, page);
    // Done after construction, as DialogMaker does, so both ways hand out a window whose handle is
    // made.
    standIn->CreateHandle();
    return standIn;
}

} // namespace CommandDialogs
