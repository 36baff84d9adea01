#pragma once

// The host message that a posted message block carries, read within the block's bounds.

#include "platform/win/Win.h"

#include <QByteArrayView>

// The message in a pool block (header in local order): as long as its header's length says,
// never past the block; empty when the block holds no whole header.
QByteArrayView PostedMessage(win::LPARAM block);
