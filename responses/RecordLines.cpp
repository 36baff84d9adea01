#include "responses/RecordLines.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstring>

RecordLines& RecordLines::operator<<(QByteArrayView text) {
    char* line = Line();
    size_t length = strnlen(line, MessageRecord::kLineSize);
    for (qsizetype i = 0; i < text.size() && length < size_t(MessageRecord::kLineChars); ++i)
        line[length++] = text[i];
    line[length] = '\0';
    return *this;
}

RecordLines& RecordLines::Blanks(int n) {
    for (int i = 0; i < n; ++i)
        *this << ' ';
    return *this;
}

void RecordLines::SetTrailingBlanks(int n) {
    char* line = Line();
    size_t length = strnlen(line, MessageRecord::kLineSize);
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
    std::snprintf(text, sizeof text, "%3.*f", std::clamp(decimals, 0, 9), double(price) * 1e-7);
    return QByteArray(text);
}
