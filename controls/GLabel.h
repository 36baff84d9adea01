#pragma once

#include "controls/ControlNotify.h"
#include "platform/win/MsgTarget.h"

#include <QColor>
#include <QLabel>

#include <cstdint>

// A static label in its own text and back colours and font. A left button press posts WM_NOTIFY
// to the parent window (word parameter 0) with the label's block: its handle, code 513, the
// mouse key flags and the position in the label; id and user value are 0.
class CGLabel : public QLabel, public win::CMsgTarget {
    Q_OBJECT
public:
    // font null: the default font.
    CGLabel(const QString& text, std::uint32_t style, const QRect& rect, QWidget* parent,
            const QFont* font, const QColor& textColor, const QColor& backColor, int id);
    ~CGLabel() override;

    QColor GetTextColor() const { return m_TextColor; }
    QColor GetBkColor() const { return m_BkColor; }
    void SetTextColor(const QColor& color);
    void SetBkColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void ApplyColors();

    QColor m_BkColor;
    QColor m_TextColor;
    ctrl::NMGPOINT m_nm{};
};
