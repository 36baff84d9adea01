/*
 * Feeds hand-built 5297 messages to the zero coupon yield dialog and checks what comes out: the
 * stored curve file, the rate for a typed number of years, the status text, the message boxes and
 * the painted curve. ZeroCouponMessage and ZeroCouponRejection make the input bytes, and the
 * fixture owns a dialog whose handle is created before a test starts. The parameters 5, -1, 2 and
 * tau 2 recur, so 4.8964 at 2 years is the sign that this curve is still the stored one. Curve
 * points and axes are read after a paint, and the last test takes its dialog from the window
 * creator instead.
 */
#include "calc/CalcDialogs.h"
#include "calc/YieldCurve.h"
#include "calc/ZeroCouponYieldDlg.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/DialogItems.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/calc/CalcFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>
#include <memory>

namespace {

// A 5297 message: the header in local order, the four parameters in wire order (units 1e-4).
QByteArray ZeroCouponMessage(int32_t beta0, int32_t beta1, int32_t beta2, int32_t tau) {
    // The zero fill matters: header fields not set below, the error code among them, stay 0, which
    // marks the message as a curve and not a rejection.
    QByteArray bytes(int(kYieldCurveMessageLength), '\0');
    MessageHeader header{};
    header.transCode = 5297;
    header.logTime = 3600 * 10 + 60 * 15 + 30;
    header.length = int16_t(kYieldCurveMessageLength);
    std::memcpy(bytes.data(), &header, sizeof header);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data()) + kYieldCurveBeta0At;
    for (int32_t v : {beta0, beta1, beta2, tau}) {
        // The cast keeps the two's complement bits of a negative parameter: -10000 travels as
        // 4294957296 and has to read back as -1.0 after scaling by 1e-4.
        Wire::PutU32(p, uint32_t(v));
        p += 4;
    }
    return bytes;
}

// The text goes in at byte 54 of a zero-filled buffer, so it is terminated by the fill as long as
// it is shorter than 128 characters.
QByteArray ZeroCouponRejection(int16_t error, const char* text) {
    QByteArray bytes(54 + 128, '\0');
    MessageHeader header{};
    header.transCode = 5297;
    header.errorCode = error;
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + 54, text, std::strlen(text));
    return bytes;
}

QString ZeroCouponFileSize() {
    QFile f(CYieldCurve::GetFilePath());
    // A file that cannot be opened gives "none", which keeps a missing curve file apart from an
    // empty one, reported as "0".
    return f.open(QIODevice::ReadOnly) ? QString::number(f.size()) : QStringLiteral("none");
}

} // namespace

class ZeroCouponYieldTest : public CalcFixture {
protected:
    void SetUp() override {
        CalcFixture::SetUp();
        // The base fixture is set up before the dialog exists, and TearDown drops the dialog
        // before the base is torn down, so the dialog lives wholly inside the base environment.
        m_dialog.reset(new win::Final<CZeroCouponYieldDlg>());
        m_dialog->CreateHandle();
    }
    void TearDown() override {
        m_dialog.reset();
        CalcFixture::TearDown();
    }
    QLineEdit* Edit(int id) const {
        // Gives null when the id is not that of a line edit, and the callers use the result
        // unchecked, so pass only ids of edits.
        return qobject_cast<QLineEdit*>(win::GetDlgItem(m_dialog.get(), id));
    }
    QString RateFor(const QString& years) {
        Edit(CZeroCouponYieldDlg::IdYears)->setText(years);
        // Calls the command's handler directly and returns the rate field. The status text is left
        // for the caller to read afterwards, as it belongs to this same calculation.
        m_dialog->OnCalculate();
        return Edit(CZeroCouponYieldDlg::IdRate)->text();
    }
    // Paints the dialog as the screen would.
    void Paint() { (void)m_dialog->grab(); }

    std::unique_ptr<CZeroCouponYieldDlg> m_dialog;
};

TEST_F(ZeroCouponYieldTest, CurveRatesAndTheTwentyYearLimit) {
    ASSERT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(50000, -10000, 20000, 20000)), 1);
    EXPECT_EQ(ZeroCouponFileSize(), QStringLiteral("36"));
    struct Case {
        const char* years;
        const char* rate;
        const char* status;
    };
    // The rates agree with the Nelson-Siegel formula b0 + (b1 + b2)(1 - e^-x)/x - b2 e^-x, where x
    // = years / tau. At 0 years it is 5 - 1 = 4. At 2 years x = 1, so 5 + 0.6321 - 2 x 0.3679 =
    // 4.8964. The last accepted input lies a little above 20: 20.0027 passes and 20.003 does not.
    const Case cases[] = {
        {"0", "4.0000", ""},
        {"2", "4.8964", ""},
        {"20", "5.0999", ""},
        {"20.0027", "5.0999", ""},
        {"20.003", "", "Rate not available for years more than 20"},
        {"", "", "Enter valid number of years"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RateFor(QLatin1String(c.years)), QLatin1String(c.rate)) << c.years;
        EXPECT_EQ(m_dialog->StatusText(), QLatin1String(c.status)) << c.years;
    }
}

TEST_F(ZeroCouponYieldTest, TheFileHoldsTheParametersTimeAndDate) {
    ASSERT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(50000, -10000, 20000, 20000)), 1);
    QFile f(CYieldCurve::GetFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 36);
    ThetaRecord r{};
    // The 36 bytes are the record as it lies in memory: four 4-byte floats take 16, which leaves
    // 20 for the time and date texts. A change to ThetaRecord's layout changes the file.
    std::memcpy(&r, bytes.constData(), sizeof r);
    EXPECT_FLOAT_EQ(r.beta0, 5.0f);
    EXPECT_FLOAT_EQ(r.beta1, -1.0f);
    EXPECT_FLOAT_EQ(r.beta2, 2.0f);
    EXPECT_FLOAT_EQ(r.tau, 2.0f);
    // The message carries the time as seconds of the day, 36000 + 900 + 30 = 36930, and the file
    // holds it as text.
    EXPECT_STREQ(r.time, "10:15:30");
    EXPECT_EQ(std::strlen(r.date), 9u);
}

TEST_F(ZeroCouponYieldTest, BadMessagesLeaveTheEarlierCurve) {
    ASSERT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(50000, -10000, 20000, 20000)), 1);
    // A negative level is not written.
    EXPECT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(-1, 0, 0, 10000)), 0);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, QStringLiteral("Error Writing File"));
    // A message cut short of its parameters is refused without a read past its end.
    QByteArray cut = ZeroCouponMessage(60000, 0, 0, 10000);
    cut.truncate(int(kYieldCurveMessageLength) - 1);
    EXPECT_EQ(m_dialog->TakeHostMessage(cut), 0);
    EXPECT_EQ(m_dialog->TakeHostMessage(cut.first(20)), 0);
    // A rejection shows its text up to the last full stop.
    EXPECT_EQ(
        m_dialog->TakeHostMessage(ZeroCouponRejection(16000, "Curve not available. Try later")), 0);
    // The count goes from 1 to 2 across three refused messages, so the two cut messages were
    // refused without a box and only the rejection showed one.
    ASSERT_EQ(m_boxes->Boxes().size(), 2u);
    EXPECT_EQ(m_boxes->Boxes()[1].text, QStringLiteral("Curve not available."));
    EXPECT_EQ(RateFor(QStringLiteral("2")), QStringLiteral("4.8964"));
    // Parameters that cannot be written whole keep the stored curve and say so.
    for (const char* point : {"file.write", "file.rename"}) {
        fault::ScopedReset disarm;
        // Fails the first call at the named point. The ScopedReset above it is made anew in each
        // round, so one round's failure does not carry into the next.
        fault::FailOnCall(point, 1);
        EXPECT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(60000, 0, 0, 10000)), 0) << point;
    }
    ASSERT_EQ(m_boxes->Boxes().size(), 4u);
    EXPECT_EQ(m_boxes->Boxes()[3].text, QStringLiteral("Error Writing File"));
    // Had the refused parameters 6, 0, 0 replaced the stored ones, the rate here would be 6.0000.
    EXPECT_EQ(RateFor(QStringLiteral("2")), QStringLiteral("4.8964"));
}

TEST_F(ZeroCouponYieldTest, ATornFileIsNoCurve) {
    ASSERT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(50000, -10000, 20000, 20000)), 1);
    QFile f(CYieldCurve::GetFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(20));
    f.close();
    // A fresh object has to go to the file for its parameters; the dialog's own curve was loaded
    // before the file was cut from 36 to 20 bytes.
    CYieldCurve curve;
    EXPECT_EQ(curve.Load(), 0);
    EXPECT_FALSE(curve.HasParameters());
}

TEST_F(ZeroCouponYieldTest, AxesAndCurveBeforeAndAfterData) {
    m_dialog->resize(700, 500);
    Paint();
    EXPECT_EQ(m_dialog->StatusText(), QStringLiteral("Data Not Available"));
    EXPECT_TRUE(m_dialog->CurvePoints().empty());
    for (const QString& label : m_dialog->YieldAxis().TickLabels())
        EXPECT_EQ(label, QStringLiteral("0.0000"));
    EXPECT_EQ(RateFor(QStringLiteral("2")), QString());
    EXPECT_EQ(m_dialog->StatusText(), QStringLiteral("Data Not Available"));

    ASSERT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(50000, -10000, 20000, 20000)), 1);
    Paint();
    EXPECT_EQ(m_dialog->StatusText(), QString());
    ASSERT_EQ(m_dialog->CurvePoints().size(), size_t(CYieldCurve::kPoints));
    // The curve starts at the origin (the lowest yield at 0 years) and runs inside the axes.
    const QPoint origin(m_dialog->YieldAxis().Start().x(), m_dialog->YearsAxis().Start().y());
    EXPECT_EQ(m_dialog->CurvePoints().front(), origin);
    for (const QPoint& p : m_dialog->CurvePoints()) {
        EXPECT_GE(p.x(), origin.x());
        EXPECT_LE(p.x(), m_dialog->YearsAxis().End().x());
        EXPECT_LE(p.y(), origin.y());
        EXPECT_GE(p.y(), m_dialog->YieldAxis().Start().y());
    }
    EXPECT_EQ(m_dialog->YearsAxis().TickLabels().front(), QStringLiteral("0.0000"));
    EXPECT_EQ(m_dialog->YieldAxis().TickLabels().front(), QStringLiteral("4.0000"));
    // Index 500 is valid only while kPoints is above 500; the size check above stops the test
    // before this line if the points are missing.
    const QPoint mid = m_dialog->CurvePoints()[500];
    EXPECT_FALSE(m_dialog->ReadoutAt(mid).isEmpty());
    EXPECT_TRUE(m_dialog->ReadoutAt(origin + QPoint(300, -300)).isEmpty());
    // A second message replaces the curve.
    ASSERT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(70000, 0, 10000, 10000)), 1);
    // At 0 years the rate is beta0 + beta1, here 7 + 0, where the first curve gave 4.
    EXPECT_EQ(RateFor(QStringLiteral("0")), QStringLiteral("7.0000"));
}

// A flat curve spans no yields: its axis has no scale, so nothing is drawn and the status says
// so (the scale divided by the empty range before).
TEST_F(ZeroCouponYieldTest, AFlatCurveDrawsTheAxesOnly) {
    m_dialog->resize(700, 500);
    ASSERT_EQ(m_dialog->TakeHostMessage(ZeroCouponMessage(50000, 0, 0, 20000)), 1);
    Paint();
    EXPECT_EQ(m_dialog->YieldAxis().Scale(), 0);
    EXPECT_TRUE(m_dialog->CurvePoints().empty());
    EXPECT_EQ(m_dialog->StatusText(), QStringLiteral("Data Not Available"));
    // The missing drawing does not affect the calculation: with beta1 and beta2 at 0 the rate is
    // beta0 for any number of years.
    EXPECT_EQ(RateFor(QStringLiteral("5")), QStringLiteral("5.0000"));
    GrabWindow(*m_dialog, "zero-coupon-flat");
}

TEST_F(ZeroCouponYieldTest, YearsFieldKeepsTwoDigitsAndOnePoint) {
    struct Case {
        const char* typed;
        bool valid;
    };
    const Case cases[] = {{"20", true}, {"20.0027", true}, {"200", false}, {"2.0.", false},
                          {".5", true}, {"1a", false},     {"", true}};
    for (const Case& c : cases)
        EXPECT_EQ(ZeroCoupon::YearsTextValid(QLatin1String(c.typed)), c.valid) << c.typed;
    QLineEdit* years = Edit(CZeroCouponYieldDlg::IdYears);
    years->setText(QStringLiteral("12"));
    years->setCursorPosition(2);
    // insert() works at the caret as typing does, so the edit sees "123" as a candidate and must
    // fall back to "12".
    years->insert(QStringLiteral("3"));
    EXPECT_EQ(years->text(), QStringLiteral("12"));
    years->insert(QStringLiteral("."));
    years->insert(QStringLiteral("."));
    EXPECT_EQ(years->text(), QStringLiteral("12."));
}

// The logon makes the dialog hidden; a curve that arrives meanwhile is there when the menu item
// shows it.
TEST_F(ZeroCouponYieldTest, TheCreatorsDialogTakesTheHostsCurveWhileHidden) {
    InstallCalculators();
    CWindowCreator creator;
    QDialog* made = creator.CreateZeroCouponYieldWindow();
    ASSERT_NE(made, nullptr);
    auto* curve = dynamic_cast<CZeroCouponYieldDlg*>(made);
    ASSERT_NE(curve, nullptr);
    // A second request hands back the same dialog, so the one the host fills while hidden is the
    // one the menu shows.
    EXPECT_EQ(creator.CreateZeroCouponYieldWindow(), made);
    EXPECT_FALSE(made->isVisible());
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndZeroCouponYield, 0);
    EXPECT_EQ(slot.pWnd, curve);
    EXPECT_EQ(slot.bFree, 0);
    ASSERT_EQ(curve->TakeHostMessage(ZeroCouponMessage(50000, -10000, 20000, 20000)), 1);
    made->show();
    made->resize(700, 500);
    (void)made->grab();
    EXPECT_EQ(curve->CurvePoints().size(), size_t(CYieldCurve::kPoints));
    EXPECT_EQ(made->pos(), QPoint(100, 100));
    GrabWindow(*made, "zero-coupon-curve");
    // Deleting the dialog must also empty its slot in the window kind table, or the table would
    // keep a dangling pointer.
    delete made;
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndZeroCouponYield, 0).pWnd, nullptr);
    // The maker is held globally, so it is cleared here to keep later tests from using it.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::ZeroCouponYield, {});
}
