#pragma once

#include "platform/win/MsgTarget.h"

#include <QPushButton>

#include <cstdint>

// A push button that reports Tab, Enter and Escape to its parent window in the shape of the
// typed edit field's notification (a 28-byte block: handle, control id, the key, its key data,
// zeros), sent so that the parent has handled it before the button goes on with the key.
// Made with BS_AUTOCHECKBOX it is a check box: checkable, drawn as a box with its check mark
// beside the text, the mark shown (greyed) while the button is disabled too.
class CGButton : public QPushButton, public win::CMsgTarget {
    Q_OBJECT
public:
    CGButton(const QString& text, std::uint32_t style, const QRect& rect, QWidget* parent, int id);
    ~CGButton() override;

    int GetCtrlId() const { return m_nCtrlId; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int m_nCtrlId;
};
