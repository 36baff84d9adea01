#pragma once

// Start-up wiring of the post-trade services: the exercise and position-liquidation sheet as
// the window of its command, and the message-area lines of the exercise and
// position-liquidation answers in the message formatter, and the Online Backup dialog as the
// window of its command.
void InstallPostTrade();
// Takes the message formatter's hook back (tests that install it give it back).
void RemovePostTrade();
