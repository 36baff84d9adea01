#include "controls/ColourButton.h"

#include "platform/win/DialogItems.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kCorner = 17; // the corner ellipse of the rounded faces
constexpr int kFaceInset = 3;
const QColor kFace(236, 235, 215);
const QColor kPressedFace(192, 192, 192);
const QColor kOutline(192, 192, 192);
// The swatch inside the face: 9 pixels from the left, 28 from the right, 6 from top and bottom.
constexpr int kSwatchLeft = 9;
constexpr int kSwatchRight = 28;
constexpr int kSwatchTopBottom = 6;
constexpr int kArrowHalfWidth = 4;
constexpr int kArrowRight = 10; // the arrow's tip from the right edge

// Guarded by the GUI thread, the only one that opens dialogs.
std::function<win::COLORREF(QWidget*, win::COLORREF)> s_chooser;

} // namespace

CColourButton::CColourButton(QWidget* parent, int id, bool divider)
    : QPushButton(parent), m_bDivider(divider) {
    setObjectName(win::DialogItemName(id));
}

void CColourButton::SetColour(win::COLORREF colour) {
    m_nColour = colour;
    update();
}

void CColourButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(isEnabled() ? QPalette::Highlight : QPalette::Mid));
    p.drawRoundedRect(outer, kCorner / 2.0, kCorner / 2.0);
    const bool pressed = isDown();
    const QRectF face = outer.adjusted(kFaceInset, kFaceInset, -kFaceInset, -kFaceInset);
    p.setPen(kOutline);
    p.setBrush(pressed ? kPressedFace : kFace);
    p.drawRoundedRect(face, kCorner / 2.0, kCorner / 2.0);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int w = width(), h = height();
    if (m_bDivider) {
        // A line at 35% of the width from the right, over the middle 60% of the height.
        const int x = w - w * 35 / 100;
        p.setPen(Qt::black);
        p.drawLine(x, h * 20 / 100, x, h * 80 / 100);
    }
    const QRect swatch(kSwatchLeft, kSwatchTopBottom, w - kSwatchLeft - kSwatchRight,
                       h - 2 * kSwatchTopBottom);
    p.setPen(isEnabled() ? Qt::black : Qt::gray);
    p.setBrush(isEnabled() ? win::ToQColor(m_nColour) : palette().color(QPalette::Button));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));

    // The arrow pointing down near the right edge.
    const int tipX = w - kArrowRight;
    const int midY = h / 2;
    QPainterPath arrow;
    arrow.moveTo(tipX - kArrowHalfWidth, midY - 2);
    arrow.lineTo(tipX + kArrowHalfWidth + 1, midY - 2);
    arrow.lineTo(tipX + 0.5, midY + 3);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? Qt::black : Qt::gray);
    p.drawPath(arrow);

    if (pressed || hasFocus()) {
        p.setPen(QPen(kOutline, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(face.toRect().adjusted(2, 2, -3, -3));
    }
}

namespace ColourChooser {

win::COLORREF Choose(QWidget* parent, win::COLORREF colour) {
    if (s_chooser) return s_chooser(parent, colour);
    const QColor chosen = QColorDialog::getColor(win::ToQColor(colour), parent);
    return chosen.isValid() ? win::ToColorRef(chosen) : colour;
}

void SetChooser(std::function<win::COLORREF(QWidget*, win::COLORREF)> chooser) {
    s_chooser = std::move(chooser);
}

} // namespace ColourChooser
