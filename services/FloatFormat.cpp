#include "services/FloatFormat.h"

void BuildFloatFormat(QByteArray& format, int width, int precision, int force) {
    if (force) width = 3;
    format = "%";
    if (width >= 0) format += QByteArray::number(width);
    if (precision >= 0) format += '.' + QByteArray::number(precision);
    format += 'f';
}
