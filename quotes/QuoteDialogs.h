#pragma once

// Enters the Short Descriptor dialog as the window of its application command and the contract
// descriptor as the market watch's popup (at start-up, before any command runs).
void InstallQuoteDialogs();
