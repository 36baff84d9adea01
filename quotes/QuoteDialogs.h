#pragma once

// Enters the Short Descriptor dialog as the window of its application command and the contract
// descriptor as the market watch's popup, and the host inquiries of the quotes (active securities,
// market movement, liquidity schedule, auctions) as the windows of their commands (at start-up,
// before any command runs).
void InstallQuoteDialogs();
