#pragma once

// The host's answers travel in blocks of pools of their own (BlockBudget::Answers), which no
// backlog of other senders (the broadcast's above all) can take: the interactive link's replies
// and confirmations on their way to the windows, and what the reply relay hands on.

#include "platform/win/Win.h"

#include <cstdint>

struct BlockDescriptor;

// As CGlobalHandler::CopyToMessageBuffer, in a block of the answers' pools.
BlockDescriptor* CopyToAnswerBlock(const void* data, int length);
// As CGlobalHandler::PostDataMessage to a window named by its handle, in a block of the answers'
// pools; 1 posted, 0 not (a dead window, no block).
int PostAnswer(win::HWND hwnd, uint32_t message, uint16_t subCode, const void* data, int length);
