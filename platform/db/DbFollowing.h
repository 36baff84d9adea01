#pragma once

// A look at the record after the current one, for writers that keep related records next to
// each other in record order.

#include "platform/db/DbEngine.h"

namespace zdb {

// The record that follows the task's current record in record order, read without moving from
// the current record: *last is set when none follows; otherwise *adjacent tells whether it is
// the very next row (nothing added after the current record was removed), and only then is its
// record copied to `record`.
int RecFollowing(void* record, bool* adjacent, bool* last, TaskHandle task, int dbn);

} // namespace zdb
