#include "services/LogAnswers.h"

#include "services/AnswerBlocks.h"
#include "services/GlobalHandler.h"

bool AnswerRun::Post(win::HWND to, uint32_t message, void* run, void (*release)(win::WPARAM)) {
    // The pooled block is what brings the run back to the sender's side (freed by release)
    // when the message is thrown away undelivered.
    BlockDescriptor* block = CopyToAnswerBlock(nullptr, 0);
    return block && gHandler.PostMessageBuffer(to, message, win::WPARAM(run), block, release);
}

void AnswerRun::FreeBlock(win::LPARAM lParam) {
    if (lParam) gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
}
