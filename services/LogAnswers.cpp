#include "services/LogAnswers.h"

#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <memory>
#include <utility>

bool PostLogAnswers(win::HWND log, LogAnswerRun run) {
    // The run rides in the word parameter; the pooled block is what brings it back to the
    // sender's side (freed here) when the message is thrown away undelivered.
    BlockDescriptor* block = gHandler.CopyToMessageBuffer(nullptr, 0);
    if (!block) return false;
    auto owned = std::make_unique<LogAnswerRun>(std::move(run));
    if (!gHandler.PostMessageBuffer(log, Msg::LogAnswers, win::WPARAM(owned.get()), block,
                                    [](win::WPARAM w) {
                                        delete reinterpret_cast<LogAnswerRun*>(w);
                                    }))
        return false;
    owned.release();
    return true;
}

LogAnswerRun TakeLogAnswers(win::WPARAM wParam, win::LPARAM lParam) {
    const std::unique_ptr<LogAnswerRun> run(reinterpret_cast<LogAnswerRun*>(wParam));
    if (lParam) gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    return run ? std::move(*run) : LogAnswerRun{};
}
