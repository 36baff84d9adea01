#pragma once

// The participant record of the common database (PARTICIPANT, 10003), the lookup value of its
// id key, the image of one participant master-file line, and the rate record of the individual
// database (DIV_IRATE, 10003).

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ParticipantRecord {
    char participantId[13]; // trailing blanks removed
    char participantName[26];
    char status; // 'S' suspended; 0 when the master line gave none
    int32_t updateTime;
    uint8_t reserved44;
    uint8_t unused45[3];
    int32_t market; // 1, currency derivatives
};
static_assert(sizeof(ParticipantRecord) == 52);
static_assert(offsetof(ParticipantRecord, status) == 39);
static_assert(offsetof(ParticipantRecord, updateTime) == 40);
static_assert(offsetof(ParticipantRecord, market) == 48);

// Lookup value of PARTICIPANT_MKT_ID.
struct ParticipantKey {
    int32_t market;
    char participantId[16]; // up to 12 characters
};
static_assert(sizeof(ParticipantKey) == 20);

// Lookup value of PARTICIPANT_MKT_UPDT.
struct ParticipantUpdateKey {
    int32_t market;
    int32_t updateTime;
};
static_assert(sizeof(ParticipantUpdateKey) == 8);

// One line of the participant master file as the upload splits it: blank-filled, each text
// NUL-terminated.
struct ParticipantLine {
    char participantId[13];
    char participantName[26];
    char status;
    char deleteFlag;     // ' ', 'N' or 'Y'
    char updateTime[15]; // decimal text
};
static_assert(sizeof(ParticipantLine) == 56);
static_assert(offsetof(ParticipantLine, deleteFlag) == 40);

struct DivIrateRecord {
    int32_t token;
    int32_t dividendYield; // hundredths of a percent
    int32_t interestRate;  // hundredths of a percent
};
static_assert(sizeof(DivIrateRecord) == 12);

#pragma pack(pop)
