#pragma once

// CMasterFileUpload: the upload of the exchange's master files (participants, contracts with
// the government-security assets among them, spread contracts, cross-currency combinations)
// from the root folder of a drive into the common database, with its report file
// "ZCDldbUpdate.out" beside them. Each line of a file is split into the fixed-column image its
// record loader reads; the master files come from outside, so a field longer than its column
// refuses the line and stops the file, and the report names the line and the field.

#include "localdb/ContractLine.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/SpreadContractLines.h"
#include "platform/fs/TextFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

class CMasterFileUpload {
public:
    static constexpr const char* kReportFile = "ZCDldbUpdate.out";
    static constexpr const char* kParticipantFile = "cd_participant.txt";
    static constexpr const char* kContractFile = "cd_contract.txt";
    static constexpr const char* kSpreadFile = "cd_spd_contract.txt";
    static constexpr const char* kCombFile = "cd_comb_contract.txt";
    static constexpr int32_t kFromDrive = 1; // UploadParticipantFile: the file on the drive

    // Creates (or empties) the report in the root folder of the drive with that letter; when
    // it cannot, says so in a box and uploads without a report.
    explicit CMasterFileUpload(QChar drive);
    ~CMasterFileUpload();
    CMasterFileUpload(const CMasterFileUpload&) = delete;
    CMasterFileUpload& operator=(const CMasterFileUpload&) = delete;

    // Each answers true when the whole file was stored. Source kFromDrive reads the
    // participant file of the drive; any other source reads the path set with SetFilePath
    // without a header and without the start and end lines, as participants of that market.
    bool UploadParticipantFile(int32_t source);
    bool UploadContractFile();
    // These empty their table once the file's header is accepted.
    bool UploadSpreadContractFile();
    bool UploadCombContractFile();

    // Split one line (without its line break) into its blank-filled image. 0 when every field
    // fits its column; otherwise the number of the first field longer than its column, which
    // is not copied (nor any after it).
    static int SplitParticipantLine(QByteArrayView line, ParticipantLine* image);
    static int SplitContractLine(QByteArrayView line, ContractLine* image);
    static int SplitSpreadContractLine(QByteArrayView line, SpreadContractLine* image);
    static int SplitCombContractLine(QByteArrayView line, CombContractLine* image);

    // "X:\name" on the upload's drive.
    QString FilePath(const char* name) const;
    void SetFilePath(const QString& path) { m_strPath = path; }

    struct FileTexts;

private:
    // What a line's store answers: go on with the next line, or stop the file.
    enum class Next { Line, Stop };
    // Opens the file at m_strPath; with `header` checks the header and has `accepted` (when
    // given) prepare the table, and writes the start line; hands every further line to `store`
    // with its line number in the file; with `header` writes the end lines. False when it stops.
    bool LoadFile(const FileTexts& texts, bool header, const std::function<bool()>& accepted,
                  const std::function<Next(const QByteArray& line, int number)>& store);
    // The box and report line of a field longer than its column.
    void RefuseLine(const FileTexts& texts, int number, int field);
    // Checks a delete flag: true for blank, 'N' or 'Y'; otherwise the box and false.
    bool FlagAccepted(const FileTexts& texts, char flag);
    void Write(const QByteArray& text);

    zfs::TextFile m_Report;
    QChar m_Drive;
    QString m_strPath;    // the master file being read
    char m_szTag[7] = {}; // the first six characters of its header
};
