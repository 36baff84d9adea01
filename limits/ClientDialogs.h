#pragma once

// The client dialogs as the rest of the program opens them: the client master's and the
// debarred clients' commands, the client picker of the windows' account fields, and the client
// master opened ready to add an account a window did not find.

class QString;
class QWidget;

// Enters the client master's and the debarred clients' dialogs as the windows of the
// application's commands (at start-up, before any command runs).
void InstallClientDialogs();

// Runs the client picker over an owner window: the clients of the market, the choice (or the
// cancel) posted to the first window of kind replyKind.
void OpenClientPicker(QWidget* owner, int market, int replyKind);

// Runs the client master over an owner window with the account of the market typed in, ready
// to be added.
void AddToClientMaster(QWidget* owner, int market, const QString& account);
