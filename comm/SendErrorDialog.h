#pragma once

// The send-error dialog of a TCP link: caption "ZOVACD", the text "Error While Sending Packet
// To Host" and one button "Cancel". It stands while requests wait for the host's send
// invitation. It does not hold up the link's thread: the link goes on reading its socket and
// taking requests while it is shown, closes it when the waiting requests have gone, and hears
// of Cancel by a posted message.
//
// The dialog is a window of the user interface; this library only asks for it through the
// presenter the program installs. Without one the dialog is logged and never answered.

#include "platform/win/Win.h"

class CSendErrorDialogPresenter {
public:
    virtual ~CSendErrorDialogPresenter() = default;
    // Shows the dialog. When the user presses Cancel, posts `message` to `notify` with wParam
    // = ticket (then the dialog is gone). Called on the link's thread; must not wait for the
    // user.
    virtual void Show(win::HWND notify, win::UINT message, win::WPARAM ticket) = 0;
    // Closes the dialog of the ticket as with OK; posts nothing. A ticket whose dialog has gone
    // is passed over.
    virtual void Close(win::WPARAM ticket) = 0;
};

// Installs the presenter (not owned; it outlives the links). Null removes it.
void SetSendErrorDialogPresenter(CSendErrorDialogPresenter* presenter);

namespace SendErrorDialog {
inline constexpr char kCaption[] = "ZOVACD";
inline constexpr char kText[] = "Error While Sending Packet To Host";
inline constexpr char kCancel[] = "Cancel";
inline constexpr int kIdTemplate = 205;
inline constexpr int kIdCancel = 2;

// A new ticket, never given before in this run.
win::WPARAM NewTicket();
void Show(win::HWND notify, win::UINT message, win::WPARAM ticket);
void Close(win::WPARAM ticket);
} // namespace SendErrorDialog
