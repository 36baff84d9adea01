#pragma once

// Parts the shell's small dialogs share: their font (Tahoma 8) and their OK and Cancel buttons,
// which carry the ids 1 and 2 as their names.

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QWidget;

namespace DialogParts {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

void UseDialogFont(QWidget* dialog);
// OK and Cancel added at the end of the layout; Cancel rejects the dialog, OK is the caller's.
QDialogButtonBox* AddOkCancel(QDialog* dialog, QBoxLayout* layout);

} // namespace DialogParts
