#pragma once

// The program as main() puts it together, for main and the whole-program tests: the window
// classes and broadcast windows of every subsystem before the application object starts, and
// the commands, the session services and the print view that need the started application.

class CTraderApp;

void InstallProgramWindows();
void InstallProgramServices(CTraderApp& app);
// Before the application object ends.
void RemoveProgramServices();
