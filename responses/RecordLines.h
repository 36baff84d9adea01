#pragma once

// The writer of a message record's text lines: it continues the line slot it starts on (after
// the prefix the formatter wrote there) and cuts every append so that a line never holds more
// than 150 characters. A continuation line begins with two tabs.

#include "localdb/MessageRecords.h"

#include <QByteArrayView>

#include <cstdint>

class RecordLines {
public:
    explicit RecordLines(MessageRecord& record, int slot = 0) : m_record(record), m_slot(slot) {}

    RecordLines& operator<<(QByteArrayView text);
    RecordLines& operator<<(char c) { return *this << QByteArrayView(&c, 1); }
    // A whole number in decimal digits (a minus before a negative one).
    RecordLines& Number(int64_t value);
    // A number with `decimals` decimals (0 to 99), as "%.*f" prints it.
    RecordLines& Fixed(double value, int decimals);
    // n blanks.
    RecordLines& Blanks(int n);
    // Makes the line end in exactly n blanks.
    void SetTrailingBlanks(int n);
    // Continues in the next slot, begun with two tabs; false, staying on the last slot, when
    // there is none.
    bool NextLine();

    int Slot() const { return m_slot; }
    // The characters of the current line.
    int Length() const;
    // The record's line count becomes at least the current line's number (from 1).
    void CountLines();

    MessageRecord& Record() { return m_record; }

private:
    char* Line() { return m_record.lines[m_slot]; }

    MessageRecord& m_record;
    int m_slot;
};

// A number and the text a printf format makes of it.
QByteArray Printed(const char* format, double value);
QByteArray Printed(const char* format, long value);
// A price in units of 1e-7 as value x 1e-7 with the decimals, at least three characters wide.
QByteArray PriceText(int32_t price, int decimals);
