#pragma once

// Where the settings store's reports of its file go while the program runs: every one into the
// application log, and the ones that mean a change of the user's was not saved (a failed write,
// a file that cannot be read) into a box as well, once each time the store begins to fail (the
// store reports a failure again only after a save succeeded in between).
void InstallSettingsReports();
// Before the application object ends: the changes still to be written are written while a box
// can still show; later reports go to the standard error output.
void RemoveSettingsReports();
