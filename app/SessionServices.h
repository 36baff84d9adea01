#pragma once

// What the program wires together above the shell and the host-response library, which do not
// know each other: the host-transaction object's view of the application data. Installed once
// the application has started, removed before it ends.
void InstallSessionServices();
void RemoveSessionServices();
