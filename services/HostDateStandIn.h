#pragma once

#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

// Stand-in until the handler's host-time operations (date texts <-> host time) are in place:
// the few date conversions the pricing and bond arithmetic need. Host time is seconds since
// 01JAN1980 00:00 in exchange time, so a date's midnight is its day number times 86400 and no
// zone of the machine enters.
namespace HostDateStandIn {

// 1 to 12 for "JAN" to "DEC" (upper case, first three characters), 0 for anything else.
int MonthNumber(std::string_view name);

// "JAN" to "DEC" for 1 to 12.
const char* MonthName(int month);

// Midnight of a DDMMMYYYY text as host time; nothing when the text is not of that form.
// A day past the month's end runs on into the next month, as the host-time parser counts it.
std::optional<qint64> DateToHostTime(std::string_view text);

// The DDMMMYYYY text of the day a host time falls on.
std::string HostTimeToDate(qint64 hostTime);

} // namespace HostDateStandIn
