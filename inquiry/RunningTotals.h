#pragma once

// The bookkeeping of totals that an inquiry keeps over the order and trade records as they
// change: once added up for a contract and a filter (the stamp), each page takes only the
// changes committed since (see zdb::ReadChanges) instead of adding up the whole book again. It
// adds up again when the stamp changes or the changes since are no longer kept. With a schema
// whose record type keeps no changes, the totals are kept while the record type's version stays.

#include "platform/db/DbChanges.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

class RunningTotals {
public:
    explicit RunningTotals(int16_t slot) : m_slot(slot) {}

    // True when the totals counted over `recordType` for `stamp` are brought up to date: each
    // change since was handed to `apply` (the record before and after it, either null). False: they
    // are to be counted again (Recount).
    bool KeepUp(int32_t recordType, const QByteArray& stamp, const zdb::ChangeVisitor& apply);
    // Counts the totals again with `count` (true when it read every record) and keeps them for
    // `recordType` and `stamp` as of the changes the count read.
    void Recount(int32_t recordType, const QByteArray& stamp, const std::function<bool()>& count);
    void Forget() { m_stamp.clear(); }

private:
    int16_t m_slot;
    int32_t m_type = 0;
    QByteArray m_stamp; // empty: nothing kept
    uint64_t m_position = 0;
    uint64_t m_version = 0;
};
