#pragma once

// Answers the reply relay hands on once the local database holds them: all those of one stored
// group (or a single one) travel in one posted message, so that the receiver wakes, applies them
// in their order and paints once per group. The run rides on the heap in the word parameter with
// an empty pooled block; when the message is thrown away undelivered (the receiver closed
// first), the block's release gives the run's memory back.
//  - the order log and the trade log take a LogAnswerRun (Msg::LogAnswers);
//  - the message server takes a MessageRecordRun (Msg::MessageRecords,
//    messages/MessageFormatterBase.h).

#include "platform/win/Win.h"
#include "services/Messages.h"

#include <QByteArray>

#include <memory>
#include <utility>
#include <vector>

using LogAnswerRun = std::vector<QByteArray>; // messages, header in local order

namespace AnswerRun {
// Posts the heap object run; false when it could not be posted (the receiver is gone, no
// block), the object then still the sender's. release frees it when it is dropped undelivered.
bool Post(win::HWND to, uint32_t message, void* run, void (*release)(win::WPARAM));
// The message's block goes back to its pool.
void FreeBlock(win::LPARAM lParam);
} // namespace AnswerRun

// Posts the run to a receiver; false when it could not be posted.
template <class Run>
bool PostAnswerRun(win::HWND to, uint32_t message, Run run) {
    auto owned = std::make_unique<Run>(std::move(run));
    if (!AnswerRun::Post(to, message, owned.get(),
                         [](win::WPARAM w) { delete reinterpret_cast<Run*>(w); }))
        return false;
    owned.release();
    return true;
}

// The run of a posted message, now the receiver's; the message's block goes back.
template <class Run>
Run TakeAnswerRun(win::WPARAM wParam, win::LPARAM lParam) {
    const std::unique_ptr<Run> run(reinterpret_cast<Run*>(wParam));
    AnswerRun::FreeBlock(lParam);
    return run ? std::move(*run) : Run{};
}

inline bool PostLogAnswers(win::HWND log, LogAnswerRun run) {
    return PostAnswerRun(log, Msg::LogAnswers, std::move(run));
}
inline LogAnswerRun TakeLogAnswers(win::WPARAM wParam, win::LPARAM lParam) {
    return TakeAnswerRun<LogAnswerRun>(wParam, lParam);
}
