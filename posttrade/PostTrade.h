#pragma once

// Start-up wiring of the post-trade services: the exercise and position-liquidation sheet, the
// Give up Trades, Buy Back Trades, Offline ExPL Entry and Online Backup dialogs as the windows of
// their commands, and the message-area lines of the exercise and position-liquidation answers in
// the message formatter.
void InstallPostTrade();
// Takes the message formatter's hook back (tests that install it give it back).
void RemovePostTrade();
