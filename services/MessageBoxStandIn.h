#pragma once

#include <QString>

#include <functional>

// STAND-IN until platform/win's MessageBox is on main: CGlobalHandler::ShowMessage hands its box
// to this hook. With no hook installed the box is logged and answered with 1 (OK).
using MessageBoxHook =
    std::function<int(quint32 owner, const QString& text, const QString& caption, unsigned type)>;

// Installs the hook (tests record and answer boxes with it); an empty function removes it.
void SetMessageBoxHook(MessageBoxHook hook);

// Shows a box through the hook and returns the button pressed.
int StandInMessageBox(quint32 owner, const QString& text, const QString& caption, unsigned type);
