/*
 * Prices a bond future: from the underlying bond's price, coupon and dates it takes one of futures
 * price, futures yield or carry cost and computes the other two, along with the bond's own yield.
 * The arithmetic sits in free functions working on an Inputs value; the dialog gathers its fields,
 * checks them and writes the results back. Dates run on two scales, a 30/360 count for accrued
 * interest and the actual calendar for financing days, and seconds from one must not be subtracted
 * from the other. Start registers the window so that a selected contract can reach OnPreset.
 */
#include "calc/FutPriceYieldCalcDlg.h"

#include "calc/CalcFields.h"
#include "controls/GEdit.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "orders/OrderLauncher.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "services/BondDataMap.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "protocol/Wire.h"
#include "platform/win/MessageQueue.h"
#include "shell/HiddenComboBox.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/WindowKinds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char kFutIrcInstrument[] = "FUTIRC";
constexpr double kFutDaySeconds = 86400;

qint64 FutActual(const QByteArray& date) {
    return gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, nullptr);
}

// Seconds on a calendar of 30-day months, so 15 January to 15 July counts 180 days. The listed
// coupon dates are subtracted on this scale too.
qint64 Fut360(const QByteArray& date) {
    CGlobalHandler::Date30360 d;
    CGlobalHandler::Time30360 t;
    return gHandler.DateTo30360Seconds(d, date, t, QByteArrayView());
}

// Whole days from a to b, cut toward zero.
qint64 FutDays(qint64 a, qint64 b) {
    return (b - a) / qint64(kFutDaySeconds);
}

// Interest on an amount at a yearly percent rate over a 365-day year, 36500 being 365 times 100.
// For 100 over 73 days at 5, simple interest gives 1.0000, daily compounding about 1.0049 and
// continuous compounding about 1.0050. A method not listed counts as simple interest.
double FutInterest(FutPriceYield::CarryMethod method, double amount, double days, double rate) {
    switch (method) {
    case FutPriceYield::DailyCompounding:
        return amount * (std::pow(1 + rate / 36500, days) - 1);
    case FutPriceYield::ContinuousCompounding:
        return amount * (std::exp(rate * days / 36500) - 1);
    default:
        return amount * rate * days / 36500;
    }
}

// The last coupon date moved six months on, on the actual calendar, the day kept.
qint64 FutNextCouponDate(const QByteArray& lastCoupon) {
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Dates are text such as 15OCT2024: two digits of day, three letters of month, then the year.
    // October becomes month 16, which wraps to 4 and raises the year, giving 15APR2025.
    const QByteArray month = lastCoupon.mid(2, 3).toUpper();
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (month == kMonths[i]) m = i + 1;
    if (m == 0) return 0;
    int year = lastCoupon.mid(5, 4).toInt();
    m += 6;
    if (m > 12) {
        m -= 12;
        ++year;
    }
    const QByteArray next = lastCoupon.left(2) + kMonths[m - 1] + QByteArray::number(year);
    return FutActual(next);
}

// What both directions of the carry calculation need: amounts per 100 nominal in the first three
// fields, actual days in the last two. The coupon and its reinvestment days stay 0 when no coupon
// is counted before expiry.
struct FutCarryTerms {
    double dirtyPrice = 0;  // DP
    double coupon = 0;      // CP
    double accrued = 0;     // AIx
    double reinvested = 0;  // Nr
    double carried = 0;     // Nc
};

FutCarryTerms FutCarry(const FutPriceYield::Inputs& in, const QByteArray& lastCoupon,
                       const QList<qint64>& couponDates) {
    FutCarryTerms t;
    const double C = in.coupon;
    // The quoted price excludes accrued interest, so what has built up since the last coupon is
    // added: 50 days at a coupon of 7.2 add 50 * 7.2 / 360 = 1, and 98 becomes 99.
    t.dirtyPrice = in.price + FutDays(Fut360(lastCoupon), Fut360(in.settlementDate)) * C / 360;
    const qint64 next = FutNextCouponDate(lastCoupon);
    // A coupon due by the futures expiry is received while the bond is carried: half the yearly
    // rate comes in, interest accrues afresh from the first listed coupon date, and the cash earns
    // from its payment to the settlement expiry. Otherwise accrual simply runs on from the last
    // coupon.
    if (next <= FutActual(in.expiry) && !couponDates.isEmpty()) {
        t.coupon = C / 2;
        t.accrued = double(FutDays(couponDates.first(), Fut360(in.settlementExpiry))) * C / 360;
        t.reinvested = double(FutDays(next, FutActual(in.settlementExpiry)));
    } else {
        t.accrued = FutDays(Fut360(lastCoupon), Fut360(in.settlementExpiry)) * C / 360;
    }
    t.carried = double(FutDays(FutActual(in.settlementDate), FutActual(in.settlementExpiry)));
    return t;
}

double FutCarryFromPrice(const FutPriceYield::Inputs& in, const FutCarryTerms& t, double F) {
    const double DF = F + t.accrued;
    // The rate at which financing the dirty price, less what the coupon earns, equals the gain
    // under simple interest. A dirty price of 100, no coupon, 73 days and a DF of 101 give 1 /
    // 7300 * 36500 = 5.
    const double R0 = (t.coupon + DF - t.dirtyPrice) /
                      (t.carried * t.dirtyPrice - t.reinvested * t.coupon) * 36500;
    const double I1 = FutInterest(in.method, t.dirtyPrice, t.carried, R0);
    const double I2 = FutInterest(in.method, t.coupon, t.reinvested, R0);
    // Scales R0 by the wanted gain over the interest the chosen method gives at R0. For simple
    // interest that ratio is 1; for the compounding methods this is one proportional step, not an
    // iteration.
    return R0 * (DF - t.dirtyPrice + t.coupon) / (I1 - I2);
}

// Works the carry forward: the dirty price plus its financing, less the coupon and what it earned,
// is the futures price with interest, and taking off the accrued part leaves the quoted one. A
// dirty price of 100 at simple 5 over 73 days without a coupon gives 101 less accrued.
double FutPriceFromCarry(const FutPriceYield::Inputs& in, const FutCarryTerms& t, double K) {
    return t.dirtyPrice + FutInterest(in.method, t.dirtyPrice, t.carried, K) - t.coupon -
           FutInterest(in.method, t.coupon, t.reinvested, K) - t.accrued;
}

double FutPriceFromYield(const FutPriceYield::Inputs& in, const QByteArray& lastCoupon,
                         const QList<qint64>& couponDates, double Y) {
    const double C = in.coupon;
    const qint64 settlement = Fut360(in.settlementExpiry);
    const double accrued = FutDays(Fut360(lastCoupon), settlement) * C / 360;
    double sum = 0;
    for (qsizetype i = 0; i < couponDates.size(); ++i) {
        // Time to the payment in years of 360 days, divided as doubles so that nothing is rounded.
        const double t = double(couponDates[i] - settlement) / kFutDaySeconds / 360;
        // Each date pays half the yearly coupon, and the last one also repays the nominal of 100.
        const double cash = C / 2 + (i + 1 == couponDates.size() ? 100 : 0);
        // Y is a yearly percent compounded twice a year: 8 gives 1.04 per half-year, and a payment
        // 180 days off has t = 0.5, so it is divided by 1.04 once.
        sum += cash / std::pow(1 + Y * 0.005, 2 * t);
    }
    // The discounted sum includes accrued interest; the quoted price does not.
    return sum - accrued;
}

// A figure as its field shows it; nothing for a result that is no number.
QString FutText(const char* format, double value) {
    return std::isfinite(value) ? QString::asprintf(format, value) : QString();
}

} // namespace

// Codes without a text here, 0 among them, give an empty string, which clears the status line.
QString FutPriceYield::MessageText(int code) {
    switch (code) {
    case 1: return QStringLiteral("Field can not be blank.");
    case 3: return QStringLiteral("Not a valid date.");
    case 4: return QStringLiteral("Settlement Expiry Date should not be less than equal to Expiry Date.");
    case 5: return QStringLiteral("Settlement Expiry Date should be less than Maturity Date.");
    case 6: return QStringLiteral("Maturity Date should not be less than Current Date.");
    case 7: return QStringLiteral("Maturity Date should be greater than Expiry Date.");
    case 8: return QStringLiteral("Trade Date should be less than Maturity Date.");
    case 9: return QStringLiteral("Trade Date should be less than equal to Expiry Date.");
    case 11: return QStringLiteral("Settlement Date should be less than Maturity Date.");
    case 12: return QStringLiteral("Settlement Date should not be less than equal to Trade Date.");
    case 13: return QStringLiteral("Not a valid contract.");
    default: return {};
    }
}

// Returns the code of the first broken rule, or 0, so the order of the tests decides which message
// shows: a trade date past maturity is reported as 8 although rule 9 is broken too. The dates must
// have been validated before, since they are compared here as plain seconds.
int FutPriceYield::CheckDateOrder(const Inputs& in, const QByteArray& today) {
    const qint64 E = FutActual(in.expiry), SE = FutActual(in.settlementExpiry);
    const qint64 M = FutActual(in.maturity), T = FutActual(in.tradeDate);
    const qint64 St = FutActual(in.settlementDate);
    if (SE <= E) return 4;
    if (SE >= M) return 5;
    if (M < FutActual(today)) return 6;
    if (E >= M) return 7;
    if (T >= M) return 8;
    if (T > E) return 9;
    if (St >= M) return 11;
    if (St <= T) return 12;
    return 0;
}

FutPriceYield::Outputs FutPriceYield::Calculate(const Inputs& in) {
    Outputs out;
    const QByteArray lastCoupon = gHandler.GetLastCouponDate(in.maturity.left(5), in.settlementDate);
    const QList<qint64> couponDates = gHandler.FillCouponDates(lastCoupon, in.maturity);
    out.underlyingYield =
        gHandler.BondYieldFromPrice(in.coupon, in.price, in.settlementDate, lastCoupon, couponDates);
    const FutCarryTerms terms = FutCarry(in, lastCoupon, couponDates);
    // A missing figure is worked out from the futures price, so the price has to be settled first:
    // YieldMode computes it before the carry, CarryMode before the yield.
    switch (in.mode) {
    case PriceMode:
        out.futuresPrice = in.futuresPrice;
        out.futuresYield = gHandler.BondYieldFromPrice(in.coupon, in.futuresPrice,
                                                       in.settlementExpiry, lastCoupon, couponDates);
        out.carry = FutCarryFromPrice(in, terms, in.futuresPrice);
        break;
    case YieldMode:
        out.futuresYield = in.futuresYield;
        out.futuresPrice = FutPriceFromYield(in, lastCoupon, couponDates, in.futuresYield);
        out.carry = FutCarryFromPrice(in, terms, out.futuresPrice);
        break;
    case CarryMode:
        out.carry = in.carry;
        out.futuresPrice = FutPriceFromCarry(in, terms, in.carry);
        out.futuresYield = gHandler.BondYieldFromPrice(in.coupon, out.futuresPrice,
                                                       in.settlementExpiry, lastCoupon, couponDates);
        break;
    }
    return out;
}

// --- the dialog ---

CFutPriceYieldCalcDlg::CFutPriceYieldCalcDlg(QWidget* parent) : QDialog(parent) {
    // The dialog deletes itself on closing, so it has to be allocated on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Future Price / Yield Calculator"));
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* contract = new QGroupBox(this);
    auto* top = new QGridLayout(contract);
    m_pInstrument = new QComboBox(contract);
    m_pInstrument->addItem(QLatin1String(kFutIrcInstrument));
    m_pSymbol = new win::Final<CGEdit>(CGEdit::KindFree, 0, -1, contract);
    m_pSymbol->SetCtrlId(IdSymbol);
    m_pSymbol->setMaxLength(10);
    m_pSymbol->SetListMode(1);
    m_pSymbol->SetAutoCompleteCombo(gApp.m_pSecurityList[1]);
    const auto add = [&](QGridLayout* grid, int row, int column, const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), w->parentWidget()), row, column * 2);
        grid->addWidget(w, row, column * 2 + 1);
    };
    add(top, 0, 0, "Instrument", named(m_pInstrument, IdInstrument));
    add(top, 0, 1, "Symbol", m_pSymbol);
    add(top, 1, 0, "Expiry Date", MakeDateField(IdExpiry));
    add(top, 1, 1, "Settlement Expiry Date", MakeDateField(IdSettlementExpiry));

    auto* bond = new QGroupBox(QStringLiteral("Underlying"), this);
    auto* bondGrid = new QGridLayout(bond);
    const auto number = [&](QWidget* owner, int id, int digits, int decimals) {
        auto* edit = new QLineEdit(owner);
        named(edit, id);
        CalcFields::KeepNumeric(edit, digits, decimals);
        return edit;
    };
    auto* maturity = MakeDateField(IdMaturity);
    maturity->setParent(bond);
    add(bondGrid, 0, 0, "Maturity Date", maturity);
    add(bondGrid, 0, 1, "Price", number(bond, IdPrice, 3, 4));
    add(bondGrid, 1, 0, "Coupon Rate (%)", number(bond, IdCoupon, 2, 2));
    auto* underlyingYield = new QLineEdit(bond);
    underlyingYield->setEnabled(false);
    add(bondGrid, 1, 1, "Underlying Yield", named(underlyingYield, IdUnderlyingYield));

    auto* trade = new QGroupBox(QStringLiteral("Trade"), this);
    auto* tradeGrid = new QGridLayout(trade);
    auto* tradeDate = MakeDateField(IdTradeDate);
    tradeDate->setParent(trade);
    auto* settlement = MakeDateField(IdSettlementDate);
    settlement->setParent(trade);
    add(tradeGrid, 0, 0, "Trade Date", tradeDate);
    add(tradeGrid, 0, 1, "Settlement Date", settlement);

    auto* futures = new QGroupBox(QStringLiteral("Futures"), this);
    auto* futuresGrid = new QGridLayout(futures);
    auto* price = new QRadioButton(QStringLiteral("Price"), futures);
    auto* yield = new QRadioButton(QStringLiteral("Yield"), futures);
    auto* carry = new QRadioButton(QStringLiteral("Carry Cost(%)"), futures);
    futuresGrid->addWidget(named(price, IdPriceMode), 0, 0);
    futuresGrid->addWidget(number(futures, IdFuturesPrice, 3, 4), 0, 1);
    futuresGrid->addWidget(named(yield, IdYieldMode), 1, 0);
    futuresGrid->addWidget(number(futures, IdFuturesYield, 3, 4), 1, 1);
    futuresGrid->addWidget(named(carry, IdCarryMode), 2, 0);
    futuresGrid->addWidget(number(futures, IdCarry, 2, 4), 2, 1);
    futuresGrid->addWidget(new QLabel(QStringLiteral("Carry Cost Method"), futures), 3, 0);
    m_pMethod = new QComboBox(futures);
    // OnCalculate casts the selected index to CarryMethod, so the entries must stay in the order
    // of that enum.
    m_pMethod->addItems({QStringLiteral("Simple Interest"), QStringLiteral("Daily Compounding"),
                         QStringLiteral("Continuous Compounding")});
    futuresGrid->addWidget(named(m_pMethod, IdMethod), 3, 1);

    auto* calculate = new QPushButton(QStringLiteral("Calculate"), this);
    calculate->setDefault(true);
    named(calculate, IdCalculate);
    m_pStatus = new QLabel(this);
    m_pStatus->setAlignment(Qt::AlignCenter);
    named(m_pStatus, IdStatus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    layout->addWidget(bond);
    layout->addWidget(trade);
    layout->addWidget(futures);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(calculate);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(m_pStatus);

    connect(calculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    // Connected to clicked, not toggled: SetMode checks the radio itself, and setChecked emits no
    // clicked, so SetMode is not run a second time.
    connect(price, &QRadioButton::clicked, this, [this] { SetMode(FutPriceYield::PriceMode); });
    connect(yield, &QRadioButton::clicked, this, [this] { SetMode(FutPriceYield::YieldMode); });
    connect(carry, &QRadioButton::clicked, this, [this] { SetMode(FutPriceYield::CarryMode); });
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) { return OnPreset(w, l); });
    price->setChecked(true);
    // Comes last because SetMode reaches the three figure fields by id and uses them without a
    // null test.
    SetMode(FutPriceYield::PriceMode);
}

CFutPriceYieldCalcDlg::~CFutPriceYieldCalcDlg() {
    // Cleared only while it still names this window; a calculator opened later may have put its
    // own handle there.
    if (COrderLauncher* launcher = GetOrderLauncher();
        launcher && launcher->m_hFutPriceYieldCalc == GetSafeHwnd())
        launcher->m_hFutPriceYieldCalc = 0;
    // The base class destroys the child widgets after this destructor has run, and a signal sent
    // then would call a lambda on an object whose own members are gone.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void CFutPriceYieldCalcDlg::Start() {
    // The order launcher hands a market watch row's contract to this window while it lives.
    if (COrderLauncher* launcher = GetOrderLauncher()) launcher->m_hFutPriceYieldCalc = GetSafeHwnd();
    // The first visible market watch presets the dialog from its selected row.
    const WindowKindTable::Snapshot watches = gApp.m_WindowKinds.Windows(kWndMarketWatch);
    for (int i = 0; i < watches.count; ++i)
        if (win::PostMessage(watches.handles[std::size_t(i)], Msg::RouteSelectedContract, 0, 0))
            break;
}

CGEdit* CFutPriceYieldCalcDlg::MakeDateField(int id) {
    auto* field = new win::Final<CGEdit>(CGEdit::KindDate, 0, -1, this);
    field->SetCtrlId(id);
    field->SetKeyNotify(0);
    field->SetCalendarDialog(1);
    field->installEventFilter(this);
    return field;
}

QLineEdit* CFutPriceYieldCalcDlg::Field(int id) const {
    return qobject_cast<QLineEdit*>(win::GetDlgItem(this, id));
}

QString CFutPriceYieldCalcDlg::StatusText() const {
    return m_pStatus->text();
}

// The mode indexes both arrays, so it must be 0, 1 or 2. All three figures are cleared, so that a
// result of one mode is not taken for the input of another.
void CFutPriceYieldCalcDlg::SetMode(int mode) {
    m_nMode = mode;
    const int radios[] = {IdPriceMode, IdYieldMode, IdCarryMode};
    if (auto* radio = qobject_cast<QRadioButton*>(win::GetDlgItem(this, radios[mode])))
        radio->setChecked(true);
    const int fields[] = {IdFuturesPrice, IdFuturesYield, IdCarry};
    for (int i = 0; i < 3; ++i) {
        Field(fields[i])->setEnabled(i == mode);
        Field(fields[i])->clear();
    }
}

void CFutPriceYieldCalcDlg::FillNextWorkingDay(int fromId) {
    const QByteArray date = Field(fromId)->text().trimmed().toLatin1();
    const int to = fromId == IdExpiry ? IdSettlementExpiry : IdSettlementDate;
    // A blank source date also blanks the date derived from it.
    Field(to)->setText(date.isEmpty() ? QString()
                                      : QString::fromLatin1(gHandler.GetNextWorkingDay(
                                            date, gApp.m_HolidayList)));
}

bool CFutPriceYieldCalcDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        // Tab on either date fills the settlement date that follows from it. The event is still
        // passed on, so the focus moves as usual.
        if (watched == Field(IdExpiry)) FillNextWorkingDay(IdExpiry);
        else if (watched == Field(IdTradeDate)) FillNextWorkingDay(IdTradeDate);
    }
    return QDialog::eventFilter(watched, event);
}

// Looks up the contract by instrument, symbol and expiry, with fixed values for series, strike and
// option type. OnPreset builds the same key, so the two have to change together. Without a
// database the answer is no.
bool CFutPriceYieldCalcDlg::ContractExists() const {
    if (!gLocalDB) return false;
    ContractKey key{};
    SetFieldString(key.instrumentName, m_pInstrument->currentText().left(6));
    SetFieldString(key.symbol, m_pSymbol->text().trimmed().left(10));
    SetFieldText(key.series, "XX");
    const QByteArray expiry = Field(IdExpiry)->text().trimmed().toLatin1();
    key.expiryDate = expiry.isEmpty()
                         ? -1
                         : int32_t(gHandler.ToExpiryTime(FutActual(expiry)));
    key.strikePrice = -1;
    SetFieldText(key.optionType, "XX");
    ContractRecord contract{};
    return gLocalDB->GetSecRecordByDescriptor(key, &contract, 1) == 0;
}

void CFutPriceYieldCalcDlg::OnCalculate() {
    // The checks go from the contract to blank fields, date text and date order, each skipped once
    // an error is set, so the first failure chooses both the message and the field that gets the
    // focus.
    m_nError = ContractExists() ? 0 : 13;
    QWidget* focus = nullptr;
    // The loop passes over disabled fields, so of the three figures only the one the mode takes as
    // input is required.
    const int required[] = {IdSettlementExpiry, IdMaturity, IdTradeDate, IdSettlementDate, IdPrice,
                            IdCoupon, IdFuturesPrice, IdFuturesYield, IdCarry};
    if (m_nError == 0)
        for (int id : required)
            if (Field(id)->isEnabled() && Field(id)->text().trimmed().isEmpty()) {
                m_nError = 1;
                focus = Field(id);
                break;
            }
    if (m_nError == 0)
        for (int id : {IdSettlementExpiry, IdMaturity, IdTradeDate, IdSettlementDate}) {
            QByteArray checked;
            if (!gHandler.ValidateDateText(Field(id)->text().trimmed().toLatin1().constData(),
                                           checked, true)) {
                m_nError = 3;
                focus = Field(id);
                break;
            }
        }
    FutPriceYield::Inputs in;
    const auto text = [this](int id) { return Field(id)->text().trimmed().toLatin1(); };
    in.expiry = text(IdExpiry);
    in.settlementExpiry = text(IdSettlementExpiry);
    in.maturity = text(IdMaturity);
    in.tradeDate = text(IdTradeDate);
    in.settlementDate = text(IdSettlementDate);
    if (m_nError == 0) {
        QByteArray today;
        gHandler.FormatHostDate(0, today);
        m_nError = FutPriceYield::CheckDateOrder(in, today);
        // Indexed by error code: 5 puts the focus on the settlement expiry date, 11 on the
        // settlement date. An entry of 0 moves no focus.
        const int focusOf[] = {0, 0, 0, 0, IdSettlementExpiry, IdSettlementExpiry, IdMaturity,
                               IdMaturity, IdTradeDate, IdTradeDate, 0, IdSettlementDate,
                               IdSettlementDate};
        if (m_nError > 0 && m_nError < int(std::size(focusOf)) && focusOf[m_nError])
            focus = Field(focusOf[m_nError]);
    }
    // Also set when all checks pass, so that the empty text removes an earlier message.
    m_pStatus->setText(FutPriceYield::MessageText(m_nError));
    if (focus) focus->setFocus();
    if (m_nError != 0) return;
    in.price = Field(IdPrice)->text().toDouble();
    in.coupon = Field(IdCoupon)->text().toDouble();
    in.futuresPrice = Field(IdFuturesPrice)->text().toDouble();
    in.futuresYield = Field(IdFuturesYield)->text().toDouble();
    in.carry = Field(IdCarry)->text().toDouble();
    in.mode = FutPriceYield::Mode(m_nMode);
    // With nothing selected the index is -1, which is raised to the first method.
    in.method = FutPriceYield::CarryMethod(std::max(0, m_pMethod->currentIndex()));
    const FutPriceYield::Outputs out = FutPriceYield::Calculate(in);
    Field(IdUnderlyingYield)->setText(FutText("%3.4lf", out.underlyingYield));
    // The figure the user typed stays as typed; only computed ones are written back.
    if (m_nMode != FutPriceYield::PriceMode)
        Field(IdFuturesPrice)->setText(FutText("%3.4lf", out.futuresPrice));
    if (m_nMode != FutPriceYield::YieldMode)
        Field(IdFuturesYield)->setText(FutText("%3.4lf", out.futuresYield));
    if (m_nMode != FutPriceYield::CarryMode) Field(IdCarry)->setText(FutText("%2.4lf", out.carry));
}

// The high word of wParam is the byte count and lParam the pool block holding an OrderPreset.
// Returns 1 only when the contract was found and the dialog filled from it.
win::LRESULT CFutPriceYieldCalcDlg::OnPreset(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // Frees the block on every way out, a failed lock and the early returns included.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 0;
    const std::optional<OrderPreset> preset = ReadMessage<OrderPreset>(
        QByteArrayView(data, qsizetype(win::HIWORD(static_cast<uint32_t>(wParam)))));
    if (!preset) return 0;
    const QString symbol = QString::fromLatin1(FieldText(preset->symbol));
    const QByteArray expiry = FieldText(preset->expiry).toByteArray();
    const QString instrument = QString::fromLatin1(FieldText(preset->instrument));
    // A symbol reading SYMBOL is treated like a missing expiry or instrument: nothing is filled,
    // and the focus goes to the instrument list.
    if (symbol.compare(QLatin1String("SYMBOL"), Qt::CaseInsensitive) == 0 || expiry.isEmpty() ||
        instrument.isEmpty()) {
        m_pInstrument->setFocus();
        return 0;
    }
    if (instrument.compare(QLatin1String(kFutIrcInstrument), Qt::CaseInsensitive) != 0) return 0;
    m_pInstrument->setCurrentIndex(std::max(0, m_pInstrument->findText(instrument)));
    m_pSymbol->setText(symbol);
    Field(IdExpiry)->setText(QString::fromLatin1(expiry));
    // Setting the text sends no Tab key, so eventFilter does not run and the settlement expiry has
    // to be filled here.
    FillNextWorkingDay(IdExpiry);
    ContractKey key{};
    SetFieldString(key.instrumentName, instrument.left(6));
    SetFieldString(key.symbol, symbol.left(10));
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(gHandler.ToExpiryTime(FutActual(expiry)));
    key.strikePrice = -1;
    SetFieldText(key.optionType, "XX");
    ContractRecord contract{};
    if (!gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, &contract, 1) != 0) {
        m_nError = 13;
        m_pStatus->setText(FutPriceYield::MessageText(13));
        return 0;
    }
    if (const std::optional<BondData> bond = gApp.m_BondDataMap.Find(contract.assetToken)) {
        Field(IdMaturity)->setText(QString::fromLatin1(bond->maturity));
        // The map holds the coupon in hundredths: 825 shows as 8.25.
        Field(IdCoupon)->setText(QString::asprintf("%.2lf", bond->coupon * 0.01));
    }
    if (contract.assetToken >= 1 && contract.assetToken <= 1001) {
        AssetRecord asset{};
        gLocalDB->GetAssetInfoFromDB(contract.assetToken, &asset);
        // The stored price is in ten-millionths: 985000000 shows as 98.5000.
        Field(IdPrice)->setText(QString::asprintf("%3.4lf", asset.dealPrice * 0.0000001));
    }
    Field(IdMaturity)->setFocus();
    return 1;
}

void CFutPriceYieldCalcDlg::keyPressEvent(QKeyEvent* event) {
    // Taken before QDialog sees the key, because its own Escape handling would not hand the focus
    // to the market watch.
    if (event->key() == Qt::Key_Escape) {
        CloseCalculator();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CFutPriceYieldCalcDlg::CloseCalculator() {
    // Deletion on close is deferred to the event loop, so the object still exists for the line
    // that follows.
    close();
    gHandlerShell.FocusMarketWatch();
}
