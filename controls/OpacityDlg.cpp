/*
 * Builds a small dialog with a slider, two percent labels and an OK button at fixed places, and
 * reports the slider's position to a target window. The constructor makes the controls,
 * OnInitDialog gives them range, value and texts, and DoModal calls it before the modal loop.
 * Mouse events of the slider pass through eventFilter, which sends the alpha when the left button
 * comes up; OK only closes the dialog.
 */
#include "controls/OpacityDlg.h"

#include "controls/ControlNotify.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBoxTypes.h"
#include "platform/win/MessageQueue.h"
#include "resources/ControlIds.h"
#include "services/Messages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace {

// Dialog units in pixels for the dialog's font: a quarter of its average character width and an
// eighth of its height.
constexpr double kDluX = 6.0 / 4;
constexpr double kDluY = 13.0 / 8;

// Each number is rounded by itself: Dlu(150, 4, 27, 13) gives x 225, y 7 (from 6.5), width 41
// (from 40.5) and height 21.
QRect Dlu(int x, int y, int w, int h) {
    return QRect(qRound(x * kDluX), qRound(y * kDluY), qRound(w * kDluX), qRound(h * kDluY));
}

// Label texts only: 180 of 255 is 70.6%, shown as 70. They have to change together with kMinAlpha
// and kMaxAlpha.
constexpr int kLowPercent = 70;
constexpr int kHighPercent = 100;

} // namespace

// The test looks at the low byte but the whole number is kept, and OnInitDialog masks it: 456
// (0x1C8) puts the slider at 200, while 100 becomes 180.
COpacityDlg::COpacityDlg(QWidget* target, int opacity)
    : QDialog(target, Qt::Dialog | Qt::FramelessWindowHint), m_pTarget(target),
      m_nValue((opacity & 0xFF) >= kMinAlpha ? opacity : kMinAlpha) {
    setObjectName(win::DialogItemName(kIdOpacityDlg));
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    setFixedSize(Dlu(0, 0, 178, 18).size());

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(win::DialogItemName(win::IDOK));
    ok->setGeometry(Dlu(150, 4, 27, 13));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_pSlider = new QSlider(Qt::Horizontal, this);
    m_pSlider->setObjectName(win::DialogItemName(kIdcOpacitySlider));
    m_pSlider->setGeometry(Dlu(6, 7, 141, 11));
    m_pSlider->setTickPosition(QSlider::NoTicks);
    m_pSlider->installEventFilter(this);

    for (const auto& [id, rect] : {std::pair{kIdcOpacityLowText, Dlu(10, 0, 14, 8)},
                                   std::pair{kIdcOpacityHighText, Dlu(130, 0, 18, 8)}}) {
        auto* label = new QLabel(this);
        label->setObjectName(win::DialogItemName(id));
        label->setGeometry(rect);
        // Hidden until OnInitDialog has given it a text and a width.
        label->hide();
    }
}

void COpacityDlg::OnInitDialog() {
    // The range goes first: a new QSlider runs from 0 to 99 and would cut a value of 200 down to
    // 99.
    m_pSlider->setRange(kMinAlpha, kMaxAlpha);
    m_pSlider->setValue(m_nValue & 0xFF);
    for (const auto& [id, percent] : {std::pair{kIdcOpacityLowText, kLowPercent},
                                      std::pair{kIdcOpacityHighText, kHighPercent}}) {
        auto* label = findChild<QLabel*>(win::DialogItemName(id));
        label->setText(QString::asprintf("%d", percent) + QLatin1Char('%'));
        // A label takes the room its text needs; the right one keeps its right edge.
        QRect place = label->geometry();
        const int width = std::max(place.width(), label->sizeHint().width());
        // right() is the last pixel inside, hence the + 1: a label at x 195, 27 wide, ends at 221,
        // and a text 33 wide moves its left edge to 189.
        if (id == kIdcOpacityHighText)
            place.setLeft(place.right() + 1 - width);
        else
            place.setWidth(width);
        label->setGeometry(place);
        label->show();
    }
}

int COpacityDlg::DoModal() {
    OnInitDialog();
    return exec();
}

bool COpacityDlg::eventFilter(QObject* watched, QEvent* e) {
    // The slider lets go of the mouse: the target gets the position now shown.
    if (watched == m_pSlider && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (const win::HWND target = ctrl::HandleOf(m_pTarget))
            win::SendMessage(target, Msg::SetOpacity, static_cast<win::WPARAM>(m_pSlider->value()),
                             0);
    }
    // The release still goes on to the slider, which needs it to end its own drag.
    return QDialog::eventFilter(watched, e);
}

void COpacityDlg::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // The modal frame of a dialog without a caption.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    // Drawn last, so the shadow takes the two corner pixels it shares with the light lines.
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
