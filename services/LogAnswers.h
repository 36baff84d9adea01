#pragma once

// The answers the reply relay hands the order log and the trade log once the local database
// holds them: all those of one stored group (or a single answer) travel in one message
// (Msg::LogAnswers), so that a log wakes, applies them in their order and paints once per group.

#include "platform/win/Win.h"

#include <QByteArray>

#include <vector>

using LogAnswerRun = std::vector<QByteArray>; // messages, header in local order

// Posts the run to a log; false when it could not be posted (the log is gone, no block).
bool PostLogAnswers(win::HWND log, LogAnswerRun run);
// The run of a Msg::LogAnswers message, now the receiver's; the message's block goes back.
LogAnswerRun TakeLogAnswers(win::WPARAM wParam, win::LPARAM lParam);
