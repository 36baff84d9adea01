#pragma once

// One row of the exercise and position-liquidation inquiry list: a fixed-column text line of at
// most 150 characters built from an ExPlListRecord. The entry page reads a picked line back
// column by column, and the list printing prints it, so the columns are fixed:
//   0 type letter, 1-15 number, 19-27 quantity, 30-39 account, 41-52 participant,
//   54-55 "Ex"/"Dx" (exercise only; a position-liquidation line is two columns shorter from
//   here), the time three blanks after, then the broker column and, in the activity log, the
//   status letter.

#include "localdb/ExPlRecords.h"

#include <QByteArray>

#include <cstdint>

struct ExPlListRecord {
    char timeText[9];
    char typeLetter; // 'E' exercise, 'P' position liquidation
    double explNumber;
    int32_t quantity;
    int32_t requestTime; // host time
    int16_t proCli;
    int16_t exerciseFlag;   // 1 exercise, else do not exercise
    int16_t activityStatus; // 1 entered, 2 modified, 3 and 4 cancelled
    char account[11];
    char tradingMember[6];
    char requestText[31]; // outstanding requests from the host only
    char brokerId[11];    // 5 characters used
    char branch[6];       // decimal; empty in the activity log
    char userId[6];       // decimal
    char quantityText[10];
    char participant[13];
    int16_t flags; // bit 0: "O" rather than "M" in the status of a host activity row
};

inline constexpr int16_t kExPlFirstVersion = 0x01;

// What decides the columns beyond the record: where it came from and what the inquiry asked.
struct ExPlListContext {
    bool localView = false;   // the record comes from the local database
    bool activityLog = false; // the activity log is listed (status column)
    // Local view: the inquiry's trading member id, user id text and branch text.
    QByteArray inquiryMember;
    QByteArray inquiryUser;
    QByteArray inquiryBranch;
};

struct ExPlListLine {
    QByteArray line;
    // Host outstanding requests: the request text blank-padded to 31, then the broker id
    // blank-padded to 5; what a double-click appends to the line for the entry page.
    QByteArray companion;
};

inline constexpr int kExPlListLineMax = 150;

ExPlListLine FormatExPlListLine(const ExPlListRecord& record, const ExPlListContext& context);

// The names of the columns over the lines, as the list heads them and the printing prints them;
// the activity log's carry the status column.
QByteArray ExPlListHeading(bool activityLog);

// The list record of a stored request.
ExPlListRecord ExPlListRecordFromDb(const ExPlRecord& stored);
