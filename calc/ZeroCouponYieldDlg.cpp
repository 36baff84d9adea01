/*
 * Draws the zero-coupon yield curve and answers the spot rate for a typed number of years. A host
 * message goes through OnHostMessage and TakeHostMessage into the curve's file, and a repaint then
 * loads that file and draws it. OnCalculate loads the same file, so chart and calculator share
 * their source. Painting also sets the axes and records the curve's pixels in m_points, on which
 * the mouse readout depends. Exit and Escape only hide the dialog, so it keeps its state until it
 * is shown again.
 */
#include "calc/ZeroCouponYieldDlg.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/ApplicationLog.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MainFrameAccess.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint16_t kZeroCouponCode = 5297;
constexpr int kZeroCouponMargin = 55;
// Leaves room below the years axis for its label and for the control row, whose group box starts
// 85 pixels from the bottom.
constexpr int kZeroCouponAxisFromBottom = 120;
constexpr int kZeroCouponHit = 5;
constexpr std::size_t kZeroCouponErrorAt = 54;
constexpr qsizetype kZeroCouponErrorLength = 128;
const char kZeroCouponNoData[] = "Data Not Available";
const char kZeroCouponWriteError[] = "Error Writing File";
const char kZeroCouponCaption[] = "ZOVA-CDS";

// A pixel from a value, held inside what an int can carry.
int ZeroCouponPixel(double value) {
    // Converting a double outside the range of int is undefined, and a steep curve on a small
    // range could produce one. The caller must sort out values that are not numbers first.
    return int(std::clamp(value, -1e6, 1e6));
}

} // namespace

// Empty text and a leading or trailing point pass, so that a number can be typed character by
// character. "20.0027" is valid, "123" has too many integer digits and "1.2.3" too many points. A
// sign is refused, so years are never negative.
bool ZeroCoupon::YearsTextValid(const QString& text) {
    int points = 0;
    int before = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (++points > 1) return false;
        } else if (!c.isDigit() || c.unicode() > 127) {
            // isDigit also accepts digits of other scripts; the second test limits them to ASCII.
            return false;
        } else if (points == 0 && ++before > 2) {
            return false;
        }
    }
    return true;
}

CZeroCouponYieldDlg::CZeroCouponYieldDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    setWindowTitle(QStringLiteral("ZERO COUPON YIELD CURVE"));
    // Without tracking, Qt reports moves only while a button is held, and the readout would not
    // follow the pointer.
    setMouseTracking(true);
    m_years.SetColours(0, 0);
    m_yield.SetColours(0, 0);
    // The controls must exist before the handlers are registered, because a host message sets the
    // status label.
    BuildTemplate();
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        m_years.SetColours(0, 0);
        m_yield.SetColours(0, 0);
        update();
        return win::LRESULT(0);
    });
}

CZeroCouponYieldDlg::~CZeroCouponYieldDlg() {
    // The children outlive this class's part of the object and are deleted by the base class; none
    // of their signals may reach a lambda after that.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void CZeroCouponYieldDlg::BuildTemplate() {
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(kBackground));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    m_pGroup = new QGroupBox(this);
    m_pYearsLabel = new QLabel(QStringLiteral("&Time Period:"), this);
    m_pYearsEdit = new QLineEdit(this);
    named(m_pYearsEdit, IdYears);
    m_pYearsLabel->setBuddy(m_pYearsEdit);
    m_pRateLabel = new QLabel(QStringLiteral("Spot Interest Rate:"), this);
    m_pRateEdit = new QLineEdit(this);
    m_pRateEdit->setReadOnly(true);
    named(m_pRateEdit, IdRate);
    m_pCalculate = new QPushButton(QStringLiteral("C&alculate"), this);
    m_pCalculate->setDefault(true);
    named(m_pCalculate, IdCalculate);
    m_pClear = new QPushButton(QStringLiteral("&Clear"), this);
    named(m_pClear, IdClear);
    m_pExit = new QPushButton(QStringLiteral("E&xit"), this);
    named(m_pExit, IdExit);
    m_pStatus = new QLabel(this);
    named(m_pStatus, IdStatus);
    connect(m_pCalculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(m_pClear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_pExit, &QPushButton::clicked, this, [this] { hide(); });
    connect(m_pYearsEdit, &QLineEdit::textChanged, this, [this] { OnChangeYears(); });
    resize(700, 500);
    // Called directly because resizeEvent skips the layout while the dialog is hidden.
    LayoutControls();
}

// Places the controls from left to right along the bottom edge. With the normal gap the row ends
// at 20 + 545 + 6 * 20 = 685 and fits the 700-pixel width; the wider gap of the maximised state
// needs 805.
void CZeroCouponYieldDlg::LayoutControls() {
    const int w = width();
    const int h = height();
    const int gap = m_bMaximised ? 40 : 20;
    m_pGroup->setGeometry(10, h - 85, w - 20, 50);
    const int y = h - 70;
    int x = 20;
    const auto place = [&](QWidget* widget, int width) {
        widget->setGeometry(x, y, width, 22);
        x += width + gap;
    };
    place(m_pYearsLabel, 75);
    place(m_pYearsEdit, 60);
    place(m_pRateLabel, 105);
    place(m_pRateEdit, 80);
    place(m_pCalculate, 75);
    place(m_pClear, 75);
    place(m_pExit, 75);
    m_pStatus->setGeometry(10, h - 30, w - 20, 20);
}

QString CZeroCouponYieldDlg::StatusText() const {
    return m_pStatus->text();
}

void CZeroCouponYieldDlg::SetStatus(const QString& text) {
    // PaintChart sets the status on every paint, so an unchanged text is not set again.
    if (m_pStatus->text() != text) m_pStatus->setText(text);
}

void CZeroCouponYieldDlg::OnClear() {
    // Clearing the field sends textChanged; the flag makes OnChangeYears ignore changes made by
    // the dialog itself.
    m_bSettingYears = true;
    m_pYearsEdit->clear();
    m_bSettingYears = false;
    m_pRateEdit->clear();
}

void CZeroCouponYieldDlg::OnCalculate() {
    SetStatus(QString());
    // Reloaded at each press, so the answer follows the newest stored parameters even if no paint
    // has happened since. Each refusal below also clears the entry and the old rate.
    m_curve.Load();
    if (!m_curve.HasParameters()) {
        OnClear();
        SetStatus(QLatin1String(kZeroCouponNoData));
        return;
    }
    const QString text = m_pYearsEdit->text();
    if (text.isEmpty()) {
        OnClear();
        SetStatus(QStringLiteral("Enter valid number of years"));
        return;
    }
    const float years = text.toFloat();
    // The limit is the last maturity of the table, slightly over 20: 20.0027 is answered and 20.01
    // is refused.
    if (years > CYieldCurve::kMaxYears) {
        OnClear();
        SetStatus(QStringLiteral("Rate not available for years more than 20"));
        return;
    }
    m_pRateEdit->setText(QString::asprintf("%.4f", double(m_curve.RateAt(years))));
}

void CZeroCouponYieldDlg::OnChangeYears() {
    if (m_bSettingYears) return;
    const QString text = m_pYearsEdit->text();
    if (ZeroCoupon::YearsTextValid(text)) return;
    // The character before the caret is taken out again, the caret left where it was.
    const int caret = m_pYearsEdit->cursorPosition();
    // Typing 3 after "12" gives "123" with the caret at 3; removing index 2 restores "12" and the
    // caret goes to 2. Pasted text may still be invalid after losing one character, and then the
    // field is emptied.
    QString kept = text;
    if (caret > 0) kept.remove(caret - 1, 1);
    if (!ZeroCoupon::YearsTextValid(kept)) kept.clear();
    m_bSettingYears = true;
    m_pYearsEdit->setText(kept);
    m_pYearsEdit->setCursorPosition(std::max(0, caret - 1));
    m_bSettingYears = false;
}

win::LRESULT CZeroCouponYieldDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // Declared before the lock so that the block is freed on every return, also when locking
    // fails. The view passed on points into the block, so nothing may keep it after the call, and
    // the block stays held while a message box is open.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 0;
    const auto length = qsizetype(win::HIWORD(static_cast<uint32_t>(wParam)));
    return TakeHostMessage(QByteArrayView(data, length));
}

// Returns 1 only when new parameters were stored. The error code is examined before the
// transaction code, so an error reply is shown whatever transaction it belongs to.
int CZeroCouponYieldDlg::TakeHostMessage(QByteArrayView message) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    if (!header) {
        gHandler.WriteApplicationLog("Zero coupon yield curve: a message shorter than its header "
                                     "is refused");
        return 0;
    }
    if (header->errorCode != 0) {
        // The text up to and including its last full stop.
        QByteArray text;
        // A message that ends before the text still opens the box, with empty text. The length is
        // capped by what the message holds, since first must not reach past its end.
        if (message.size() > qsizetype(kZeroCouponErrorAt)) {
            text = message.sliced(qsizetype(kZeroCouponErrorAt))
                       .first(std::min(kZeroCouponErrorLength,
                                       message.size() - qsizetype(kZeroCouponErrorAt)))
                       .toByteArray();
            // The text is cut at the NUL before the full stop is searched, so that a stop in
            // leftover bytes behind it is not found. "Not allowed. xx" becomes "Not allowed.";
            // text without a stop is kept whole.
            const qsizetype nul = text.indexOf('\0');
            if (nul >= 0) text.truncate(nul);
            const qsizetype stop = text.lastIndexOf('.');
            if (stop >= 0) text.truncate(stop + 1);
        }
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(text),
                        QLatin1String(kZeroCouponCaption), win::MB_OK | win::MB_ICONWARNING);
        return 0;
    }
    if (header->transCode != kZeroCouponCode) return 0;
    SetStatus(QString());
    switch (m_curve.SaveParameters(message)) {
    case CYieldCurve::Saved:
        // Nothing is loaded here; the repaint reads the file just written.
        update();
        return 1;
    case CYieldCurve::ShortMessage:
        gHandler.WriteApplicationLog(
            QStringLiteral("Zero coupon yield curve: a %1-byte message is too short for its "
                           "parameters and is refused")
                .arg(message.size())
                .toLatin1());
        return 0;
    // A negative level is reported to the user with the same words as a failed write. In both
    // cases the file stored earlier is still the one drawn.
    case CYieldCurve::NegativeLevel:
    case CYieldCurve::WriteFailed:
        win::MessageBox(GetSafeHwnd(), QLatin1String(kZeroCouponWriteError),
                        QLatin1String(kZeroCouponCaption), win::MB_OK);
        return 0;
    }
    return 0;
}

void CZeroCouponYieldDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kBackground));
    PaintChart(painter);
}

// Ends and range of each axis must be set before it is drawn or asked for its scale. At 700 by 500
// the years axis runs from x = 55 to 645 at y = 380, and the yield axis from y = 10 to 380 at x =
// 55.
void CZeroCouponYieldDlg::PaintChart(QPainter& painter) {
    const int n = m_curve.Load();
    float minYield = 0, maxYield = 0, minYears = 0, maxYears = 0;
    m_curve.GetRanges(n, minYield, maxYield, minYears, maxYears);
    const QRect r = rect();
    // QRect's right and bottom name the last pixel inside, so 1 is added to get the outer edges.
    const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
    QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    // Ticks are sized from the main window; the dialog's own size serves when there is none.
    const QSize mainSize = main ? main->size() : size();

    m_years.SetEnds({left + kZeroCouponMargin, bottom - kZeroCouponAxisFromBottom},
                    {right - kZeroCouponMargin, bottom - kZeroCouponAxisFromBottom});
    m_years.SetRange(minYears, maxYears);
    m_years.DrawLine(painter);
    m_years.DrawHorizontalTicks(painter, mainSize.width());
    m_years.DrawLabel(painter, {(left + right) / 2, bottom - 100}, QStringLiteral("Years"));

    m_yield.SetEnds({left + kZeroCouponMargin, top + 10},
                    {left + kZeroCouponMargin, bottom - kZeroCouponAxisFromBottom});
    m_yield.SetRange(minYield, maxYield);
    m_yield.DrawLine(painter);
    m_yield.DrawVerticalTicks(painter, mainSize.height());
    m_yield.DrawLabel(painter, {left + 15, bottom - 100}, QStringLiteral("Yield"));

    // Emptied before the test, so that a chart without a curve gives no mouse readout.
    m_points.clear();
    // A flat or empty table spans no range on an axis: nothing can be placed on it.
    if (m_curve.HasParameters() && m_years.HasRange() && m_yield.HasRange()) {
        SetStatus(QString());
        DrawCurve(painter);
    } else {
        SetStatus(QLatin1String(kZeroCouponNoData));
    }
}

// Relies on the axes as PaintChart has just set them.
void CZeroCouponYieldDlg::DrawCurve(QPainter& painter) {
    const int n = m_curve.Load();
    const QPoint origin(m_yield.Start().x(), m_years.Start().y());
    const float minYield = m_yield.Minimum();
    QPolygon line;
    for (int i = 0; i < n; ++i) {
        const float y = m_curve.Yield(i);
        if (!std::isfinite(y)) continue;
        // The table begins at year 0 with a finite yield, so years need no offset. Yields are
        // measured from the axis minimum and subtracted, because pixel rows count downwards: the
        // lowest yield lies on the years axis.
        const QPoint p(ZeroCouponPixel(origin.x() + m_curve.Years(i) * m_years.Scale()),
                       ZeroCouponPixel(origin.y() - (double(y) - minYield) * m_yield.Scale()));
        line << p;
        m_points.push_back(p);
    }
    painter.setPen(QPen(QColor::fromRgb(kCurveColour), 1, Qt::SolidLine));
    painter.drawPolyline(line);
}

// Gives the values under the pointer itself, not those of the nearest curve point, and only within
// the axes and near the curve. With a point at (200, 300), the pointer at (204, 296) gets a
// readout and the one at (206, 300) gets none. Axes and points both date from the last paint, so
// they match.
QString CZeroCouponYieldDlg::ReadoutAt(QPoint pixel) const {
    const QPoint origin(m_yield.Start().x(), m_years.Start().y());
    const int dx = pixel.x() - origin.x();
    const int dy = origin.y() - pixel.y();
    if (dx < 0 || dx > m_years.Length() || dy < 0 || dy > m_yield.Length()) return {};
    const bool near = std::any_of(m_points.begin(), m_points.end(), [&](QPoint p) {
        return std::abs(p.x() - pixel.x()) <= kZeroCouponHit &&
               std::abs(p.y() - pixel.y()) <= kZeroCouponHit;
    });
    if (!near) return {};
    return QString::asprintf("%0.4f", m_years.ValueAt(dx)) + QStringLiteral(", ") +
           QString::asprintf("%0.4f", m_yield.ValueAt(dy));
}

void CZeroCouponYieldDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Read before the layout, which takes its gap from it.
    m_bMaximised = isMaximized();
    if (isVisible() && !size().isEmpty()) LayoutControls();
    update();
}

void CZeroCouponYieldDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    move(100, 100);
    resize(700, 500);
    // Every showing starts at the standard size with empty fields. The layout is called directly
    // because a resize to the size already held sends no event.
    LayoutControls();
    OnClear();
    m_pYearsEdit->setFocus();
}

void CZeroCouponYieldDlg::mouseMoveEvent(QMouseEvent* event) {
    const QString text = ReadoutAt(event->position().toPoint());
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(event->globalPosition().toPoint(), text, this);
    QDialog::mouseMoveEvent(event);
}

void CZeroCouponYieldDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* config = menu.addAction(QStringLiteral("System Config&uration"));
    menu.addSeparator();
    const bool caption = !(windowFlags() & Qt::FramelessWindowHint);
    QAction* toggle =
        menu.addAction(caption ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    // Dismissing the menu returns null, which matches neither action, so nothing happens.
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen == config) OpenSystemConfiguration();
    else if (chosen == toggle) ToggleCaption();
}

void CZeroCouponYieldDlg::OpenSystemConfiguration() {
    update();
    ShowAppearanceSettings(kWndZeroCouponYield, 0);
}

void CZeroCouponYieldDlg::ToggleCaption() {
    const QRect place = geometry();
    // Changing a window flag makes Qt hide the window, so it has to be shown again below.
    setWindowFlag(Qt::FramelessWindowHint, !(windowFlags() & Qt::FramelessWindowHint));
    setGeometry(place);
    show();
}

void CZeroCouponYieldDlg::keyPressEvent(QKeyEvent* event) {
    // Escape hides as Exit does; the dialog is never closed by the user.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}
