#pragma once

// The colour button of the customise and appearance dialogs: a rounded face with a swatch of the
// chosen colour and a small arrow, drawn by the button itself. A click is its owner's to handle;
// owners open the colour chooser below.

#include "platform/win/Color.h"

#include <QPushButton>

#include <functional>

class CColourButton : public QPushButton {
    Q_OBJECT
public:
    // divider: a line between the face and the arrow.
    CColourButton(QWidget* parent, int id, bool divider);

    void SetColour(win::COLORREF colour);
    win::COLORREF Colour() const { return m_nColour; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    win::COLORREF m_nColour = 0;
    bool m_bDivider;
};

namespace ColourChooser {

// The system's colour dialog opened on a colour; the colour it ends with (the same colour when
// the user cancels).
win::COLORREF Choose(QWidget* parent, win::COLORREF colour);
// Puts another chooser in the dialog's place (tests answer it); empty brings the dialog back.
void SetChooser(std::function<win::COLORREF(QWidget*, win::COLORREF)> chooser);

} // namespace ColourChooser
