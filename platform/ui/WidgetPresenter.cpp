/*
 * Turns a message box request, given as MB_ flags, into a modal QMessageBox and turns the pressed
 * button back into an ID answer. One table of button and answer pairs serves both directions: it
 * fills the box before it runs and is searched again afterwards, so both steps must be given the
 * same type. Installing registers a single presenter with platform/win.
 */
#include "platform/ui/WidgetPresenter.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace win {

namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// The order matters: Prepare picks the default button by its position in this list. Button types
// without a case of their own get a lone OK.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

void CWidgetPresenter::Prepare(QMessageBox& box, UINT type) {
    const std::vector<ButtonSpec> buttons = ButtonsOf(type);
    QMessageBox::StandardButtons all;
    for (const ButtonSpec& spec : buttons)
        all |= spec.button;
    box.setStandardButtons(all);
    box.setIcon(IconOf(type));
    // MB_DEFBUTTON2 on a box with only OK falls back to index 0, since index 1 would lie past the
    // end of the list.
    const std::size_t defaultIndex =
        (type & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].button);
    // Escape answers Cancel, or OK in a box that has only OK (Qt lets it answer No in a Yes/No
    // box).
    if ((type & MB_TYPEMASK) == MB_OKCANCEL)
        box.setEscapeButton(QMessageBox::Cancel);
    else if ((type & MB_TYPEMASK) != MB_YESNO)
        box.setEscapeButton(QMessageBox::Ok);
}

int CWidgetPresenter::AnswerOf(const QMessageBox& box, UINT type) {
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonSpec& spec : ButtonsOf(type))
        if (spec.button == pressed) return spec.answer;
    // Reached when the box closed without a click on a listed button: clickedButton is then null
    // and matches no entry.
    return DefaultAnswer(type);
}

int CWidgetPresenter::ShowMessageBox(HWND owner, const QString& text, const QString& caption,
                                     UINT type) {
    // The owner becomes the parent only when it is a widget of this (the GUI) thread.
    QWidget* parent = nullptr;
    if (owner && GetWindowThreadId(owner) == GetCurrentThreadId())
        parent = dynamic_cast<QWidget*>(CMsgTarget::FromHandle(owner));
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    Prepare(box, type);
    box.exec();
    return AnswerOf(box, type);
}

void CWidgetPresenter::Beep(UINT) {
    QApplication::beep();
}

void InstallWidgetPresenter() {
    // Static because SetUiPresenter is given its address, which must stay valid after this
    // function returns.
    static CWidgetPresenter presenter;
    SetUiPresenter(&presenter);
}

} // namespace win
