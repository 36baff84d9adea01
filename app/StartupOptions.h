#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for before any window opens. Other arguments are left to Qt.
struct StartupOptions {
    enum class Action { Run, ShowHelp, ShowVersion };
    Action action = Action::Run;
    QString text; // help or version text to print
};

StartupOptions ParseStartupOptions(const QStringList& arguments);
