#pragma once

class CTraderApp;

// Lets the application's order-entry commands answer the main frame's commands: after the main
// frame exists, every command it issues that is an order-entry command runs its handler.
void InstallOrderCommands(CTraderApp& app);

// Enters the order window as the view its window creator makes, and the launcher's loading of
// the user's order-entry defaults for logon completion (at start-up, before any window opens).
void InstallOrderWindows();
