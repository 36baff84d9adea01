/*
 * Asks a yes or no question and, on Yes, sends one quick-cancel request to the host for all
 * outstanding orders of the user or of the whole trading member. The first class lays out the
 * dialog, builds the record and sends it. The second reuses all of that with another question in
 * red and widens the record by rewriting two of its criteria. The dialog closes on Yes only after
 * the request has been sent.
 */
#include "orders/KillSwitchDlg.h"

#include "orders/OrderSession.h"
#include "orders/PresetCodes.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageBoxTypes.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "shell/CommandDialogs.h"
#include "shell/UserTypes.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Sizes in dialog units, turned into pixels by Dlu, so the dialog grows with its font.
constexpr int kHeightDlu = 64;
constexpr int kUserWidthDlu = 223;
constexpr int kMemberWidthDlu = 302;
constexpr int kPointSize = 10;
// Filter values for the cancel record that leave out no side, book or client type.
constexpr std::int16_t kBothSides = 3;
constexpr std::int16_t kAllBooks = 8;
constexpr std::int16_t kBothClientTypes = 4;
constexpr std::int16_t kColOrder = 1;

// Dialog units of a font: a quarter of its average character width, an eighth of its height.
struct Dlu {
    // Pixels for one horizontal and one vertical unit. With an average character width of 8 and a
    // height of 16 both are 2, and the 223 by 64 dialog measures 446 by 128 pixels.
    double x;
    double y;
    explicit Dlu(const QFont& font) {
        const QFontMetrics metrics(font);
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The average is taken over the 52 upper and lower case letters.
        x = metrics.horizontalAdvance(alphabet) / 52.0 / 4;
        y = metrics.height() / 8.0;
    }
    QRect operator()(int left, int top, int width, int height) const {
        return QRect(qRound(left * x), qRound(top * y), qRound(width * x), qRound(height * y));
    }
};

} // namespace

CKillSwitchDlg::CKillSwitchDlg(QWidget* owner)
    : CKillSwitchDlg(owner, QStringLiteral("Kill Switch"), kUserWidthDlu,
                     QStringLiteral("All outstanding orders for the user ") +
                         QString::number(OrderSession::UserId(kMarketCD)) +
                         QStringLiteral(" shall be cancelled.\nDo you want to continue?")) {}

// Does the layout for both dialogs. Everything depends on widthDlu, so a longer question needs
// just a larger width.
CKillSwitchDlg::CKillSwitchDlg(QWidget* owner, const QString& title, int widthDlu,
                               const QString& question)
    : QDialog(owner) {
    setWindowTitle(title);
    QFont dialogFont(QStringLiteral("Tahoma"));
    dialogFont.setPointSize(kPointSize);
    setFont(dialogFont);
    // Measured from the font set above; another font here would put the widgets out of proportion
    // to their texts.
    const Dlu dlu(dialogFont);
    setFixedSize(dlu(0, 0, widthDlu, kHeightDlu).size());

    auto* group = new QGroupBox(this);
    group->setGeometry(dlu(7, 3, widthDlu - 14, 36));
    m_pQuestion = new QLabel(question, this);
    m_pQuestion->setObjectName(win::DialogItemName(kIdcQuestion));
    m_pQuestion->setAlignment(Qt::AlignCenter);
    m_pQuestion->setGeometry(dlu(12, 10, widthDlu - 24, 26));

    // Centres the buttons: two of 50 units with a gap of 10 take 110, half of which is 55. For a
    // width of 223 this gives 111 - 55 = 56, so Yes starts at 56 and No at 116.
    const int buttonsLeft = widthDlu / 2 - 55;
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    yes->setObjectName(win::DialogItemName(win::IDOK));
    yes->setGeometry(dlu(buttonsLeft, 44, 50, 14));
    // Each button answers Enter while it has the focus (Tab moves it); No until then.
    yes->setAutoDefault(true);
    // accept is virtual, so the click runs CKillSwitchDlg::accept, which sends the request before
    // closing.
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    no->setObjectName(win::DialogItemName(win::IDCANCEL));
    no->setGeometry(dlu(buttonsLeft + 60, 44, 50, 14));
    no->setAutoDefault(true);
    // No is the default and has the focus, so an Enter pressed too early cancels nothing.
    no->setDefault(true);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    no->setFocus();
}

// Describes the orders to cancel by criteria, not one by one. The contract criteria take their
// texts from the string table and the token is -1, so no single contract is named; the branch and
// user ids are what narrow the request.
OrderEntryRecord CKillSwitchDlg::BuildCancelRecord() const {
    using StringTable::Load;
    OrderEntryRecord r{};
    r.operation = PresetOp::kQuickCancellation;
    SetFieldText(r.instrument, Load(IDS_QC_INSTRUMENT_EMPTY));
    SetFieldText(r.symbol, Load(IDS_QC_SYMBOL_EMPTY));
    SetFieldText(r.expiry, Load(IDS_QC_EXPIRY_EMPTY));
    SetFieldText(r.strike, Load(IDS_QC_STRIKE_EMPTY));
    SetFieldText(r.optionType, Load(IDS_QC_OPTION_EMPTY));
    r.token = -1;
    r.side = kBothSides;
    r.bookType = kAllBooks;
    r.accountKind = kBothClientTypes;
    SetFieldText(r.accountCriterion, Load(IDS_ACCOUNT_PLACEHOLDER));
    SetFieldText(r.branchCriterion, QByteArray::number(OrderSession::BranchId(kMarketCD)));
    r.selection = '0';
    r.openClose = '0'; // open and close orders alike
    SetFieldText(r.userCriterion, QByteArray::number(OrderSession::UserId(kMarketCD)));
    r.orderType = kColOrder;
    return r;
}

void CKillSwitchDlg::accept() {
    // Nothing is cancelled when the request cannot leave: the dealer is told so, and the
    // question stays for another try or No.
    if (!GetHostTransaction()->SendQuickCancelRequest(BuildCancelRecord())) {
        win::MessageBox(GetSafeHwnd(), StringTable::LoadString(IDS_COMMUNICATIONS_FAILED),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
        return;
    }
    // Closes the dialog with the accepted result, which a caller can thus take to mean that the
    // request was sent.
    QDialog::accept();
}

CTMKillSwitchDlg::CTMKillSwitchDlg(QWidget* owner)
    : CKillSwitchDlg(owner, QStringLiteral("Trading Member Kill Switch"), kMemberWidthDlu,
                     QStringLiteral("All outstanding orders of all users for Trading Member ") +
                         QString::fromLatin1(OrderSession::MemberId(kMarketCD)) +
                         QStringLiteral(" shall be cancelled.\nDo you want to continue?")) {
    // The palette is changed in a copy and has to be set again to show on the label.
    QPalette red = Question()->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Question()->setPalette(red);
}

// Keeps the base record and writes "0" over the branch and the user, the two criteria that limit
// it to one user's orders.
OrderEntryRecord CTMKillSwitchDlg::BuildCancelRecord() const {
    OrderEntryRecord r = CKillSwitchDlg::BuildCancelRecord();
    SetFieldText(r.branchCriterion, "0");
    SetFieldText(r.userCriterion, "0");
    return r;
}

// Ties each dialog to its command, so it has to run before either command is used.
void InstallKillSwitchDialogs() {
    using CommandDialogs::Dialog;
    using CommandDialogs::DialogMaker;
    CommandDialogs::SetMaker(Dialog::KillSwitch, DialogMaker<CKillSwitchDlg>());
    CommandDialogs::SetMaker(Dialog::TradingMemberKillSwitch, DialogMaker<CTMKillSwitchDlg>());
}
