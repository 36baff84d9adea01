#pragma once

// For writers that keep related records next to each other in their table: a look at the row
// after the current one, and the order of arrival of a type walked by arrival (DbSchema.h), in
// which RecFirst and RecNext meet its records.

#include "platform/db/DbEngine.h"

#include <cstdint>

namespace zdb {

// The record that follows the task's current record in record order, read without moving from
// the current record: *last is set when none follows; otherwise *adjacent tells whether it is
// the very next row (nothing added after the current record was removed), and only then is its
// record copied to `record`.
int RecFollowing(void* record, bool* adjacent, bool* last, TaskHandle task, int dbn);

// The current record's arrival.
int RecArrival(int64_t* arrival, TaskHandle task, int dbn);
// RecWrite, and the record goes to the end of the order of arrival (it takes the next arrival
// after the last); *was gets the arrival it had.
int RecWriteRenewing(const void* record, int64_t* was, TaskHandle task, int dbn);
// FillNew with the record's arrival given: one that no record of the type holds (one read by
// RecArrival or RecWriteRenewing from a record since deleted or renewed), else kDuplicate.
int FillNewArriving(int recordType, const void* record, int64_t arrival, TaskHandle task, int dbn);

} // namespace zdb
