#pragma once

// The files of a client list: the saved list (one line per client in fixed columns), the
// upload of clients from a text file with its error file (".out"), and the backup of the client
// master written when its dialog closes. An upload file comes from outside: every line is split
// and checked before anything of it is added, and a refused line is named with its code in the
// error file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class CClientList;

namespace ClientFiles {

inline constexpr int kAccountWidth = 10;
inline constexpr int kNameWidth = 25;
inline constexpr int kParticipantWidth = 12;
inline constexpr int kPanWidth = 12;
// Commas an upload line may hold: one to four (a fourth after the PAN, as the saved list has).
inline constexpr int kMaxCommas = 4;

// One upload line split into its four fields, upper case.
struct UploadFields {
    QByteArray account;
    QByteArray name;
    QByteArray participant;
    QByteArray pan;
    int commas = 0;
    bool badlyFormed = false;
};

// Splits a line (without its line end) at its commas: the fields are the runs between commas,
// several commas counting as one; a line beginning with a comma has no account. A line of no
// comma, more than four, or text after a fourth is badly formed.
UploadFields SplitUploadLine(QByteArrayView line);

// The checks of a split line for the list's market and member, in order; the first refusal
// answers its code, 0 when the line may be added. Fields lose their trailing blanks, and a name
// longer than 25 characters is cut to 25.
int ValidateUploadFields(UploadFields& fields, const CClientList& list);

// The error file of an upload file: the name up to the last '.' of its file name, then ".out".
QString ErrorFileName(const QString& uploadFile);

struct UploadResult {
    enum Status {
        Done,             // every line was split, checked and added or refused
        NoFile,           // the upload file does not exist
        ErrorFileFailed,  // the error file could not be written; the last one is kept
        UploadFileFailed, // the upload file could not be read
        BlankFile,        // the upload file holds no line
    };
    Status status = Done;
    int lines = 0;
    int added = 0;
    QString errorFile;
};
// Adds the clients of an upload file to the list; each line goes to the error file as read,
// with its code when it was refused.
UploadResult UploadClientFile(const QString& path, const CClientList& list);

// Replaces the file whole with every client of the list's member; false, the file as it was,
// when there was none to read or the file could not be written.
bool SaveClientsToFile(const QString& path, const CClientList& list);

// The client master's backup of a market: "\CL<member id>.dat" in the database backup folder,
// every client of the member as a 48-character record without line ends. Written whole and made
// read-only; false when it could not be written.
QString BackupFileName(const CClientList& list);
bool WriteBackupFile(const CClientList& list);

} // namespace ClientFiles
