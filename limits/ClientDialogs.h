#pragma once

// Enters the client master's and the debarred clients' dialogs as the windows of the
// application's commands (at start-up, before any command runs).
void InstallClientDialogs();
