#pragma once

// Enters the Short Descriptor dialog as the window of its application command (at start-up,
// before any command runs).
void InstallQuoteDialogs();
