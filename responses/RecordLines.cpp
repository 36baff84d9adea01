/*
 * Writes text into the fixed line slots of a message record. Every append goes through the text
 * operator, which finds the end of the current line and cuts what does not fit, so the number and
 * blank writers need no limit of their own. The current slot is the only state besides the record,
 * and it only moves forward.
 */
#include "responses/RecordLines.h"

#include "services/FloatFormat.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

RecordLines& RecordLines::operator<<(QByteArrayView text) {
    char* line = Line();
    const size_t length = strnlen(line, MessageRecord::kLineSize);
    // A line of 148 characters takes two more of a longer text and drops the rest. The inner
    // minimum keeps the unsigned subtraction from wrapping when the prefix is already over the
    // limit.
    const size_t room =
        size_t(MessageRecord::kLineChars) - std::min(length, size_t(MessageRecord::kLineChars));
    const size_t taken = std::min(size_t(text.size()), room);
    if (taken > 0) std::memcpy(line + length, text.data(), taken);
    line[length + taken] = '\0';
    return *this;
}

RecordLines& RecordLines::Number(int64_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return *this << QByteArrayView(text, end - text);
}

RecordLines& RecordLines::Fixed(double value, int decimals) {
    char text[420]; // a double's 309 whole digits, a sign, the point and 99 decimals
    return *this << QByteArrayView(
               text, FixedField(value, 0, std::clamp(decimals, 0, 99), text, int(sizeof text)));
}

RecordLines& RecordLines::Blanks(int n) {
    for (int i = 0; i < n; ++i)
        *this << ' ';
    return *this;
}

void RecordLines::SetTrailingBlanks(int n) {
    char* line = Line();
    size_t length = strnlen(line, MessageRecord::kLineSize);
    // Removes existing blanks first, so repeated calls do not add up.
    while (length > 0 && line[length - 1] == ' ')
        --length;
    line[length] = '\0';
    Blanks(n);
}

bool RecordLines::NextLine() {
    if (m_slot + 1 >= MessageRecord::kLines) return false;
    ++m_slot;
    *this << "\t\t";
    return true;
}

int RecordLines::Length() const {
    return int(strnlen(m_record.lines[m_slot], MessageRecord::kLineSize));
}

void RecordLines::CountLines() {
    // Taking the larger value means a count set earlier is never lowered.
    m_record.lineCount = int16_t(std::max<int>(m_record.lineCount, m_slot + 1));
}

QByteArray Printed(const char* format, double value) {
    char text[352]; // the widest "%.0f" of a double
    std::snprintf(text, sizeof text, format, value);
    return QByteArray(text);
}

QByteArray Printed(const char* format, long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QByteArray(text);
}

QByteArray PriceText(int32_t price, int decimals) {
    char text[48];
    // 825000000 with four decimals gives 82.5000. Decimals are held to 0 to 9.
    return QByteArray(text, FixedField(double(price) * 1e-7, 3, std::clamp(decimals, 0, 9), text,
                                       int(sizeof text)));
}
