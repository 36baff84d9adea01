#pragma once

// COfflineExPlDlg: "Offline ExPL Entry" (template 198) sends the exercise requests of a text
// file one at a time: each record is checked, sent as a new exercise request (4000), and the
// next goes after the host's response (4002) and the host's delay. The outcome is written back
// into the file: the number the host gave the request ("E" and its digits) or "ERR #" and a
// result number, blank-filled: the file stays text. It is the window of kind 57 while it exists.
//
// The host's answers are matched to the record they answer by the request's fields: a late
// number is written into its own record, never into the one sent after it, and only the
// response to the record sent last moves the run on. The response that accepts a request
// carries its number too and writes it, so the number is in the file before the run ends even
// when the answer that says it (4001) comes later. A record that already holds a number was sent
// on an earlier run and is skipped.
//
// The file is outside input: a record whose line does not end where a record ends stops the
// run before anything is written into it. The last line may lack its line end (as many editors
// save it); line ends alone after the last record end the file.

#include "platform/win/MsgTarget.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/ExPlValidator.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDialog>
#include <QFile>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// One record of the request file as its fields stand, and the rules of its columns.
namespace OfflineExPlFile {
inline constexpr int kLineLength = 164;
inline constexpr int kRecordBytes = 166; // the line and CR LF
inline constexpr int kCommas[] = {13, 20, 31, 42, 54, 57, 59, 70, 80, 82, 84, 90, 103, 120, 151};
inline constexpr int kInstrumentAt = 14, kInstrumentWidth = 6;
inline constexpr int kSymbolAt = 21, kSymbolWidth = 10;
inline constexpr int kExpiryAt = 32, kExpiryWidth = 10;
inline constexpr int kStrikeAt = 43, kStrikeWidth = 11;
inline constexpr int kOptionTypeAt = 55, kOptionTypeWidth = 2;
inline constexpr int kMarketTypeAt = 58;
inline constexpr int kAccountAt = 60, kAccountWidth = 10;
inline constexpr int kQuantityAt = 71, kQuantityWidth = 9;
inline constexpr int kProCliAt = 81;
inline constexpr int kExerciseAt = 83;
inline constexpr int kMemberAt = 85, kMemberWidth = 5;
inline constexpr int kParticipantAt = 91, kParticipantWidth = 12;
inline constexpr int kNumberAt = 104, kNumberWidth = 16;
inline constexpr int kResultAt = 152, kResultWidth = 12;

// Result numbers written for a refused record.
namespace Result {
inline constexpr int kCommas = 548;
inline constexpr int kParticipant = 542;
inline constexpr int kParticipantSuspended = 543;
inline constexpr int kQuantity = 1616;
inline constexpr int kContract = 1651;
inline constexpr int kMarketType = 9540;
inline constexpr int kProCli = 9541;
inline constexpr int kExercise = 9542;
inline constexpr int kMember = 9543;
inline constexpr int kNotSent = 9545;
inline constexpr int kMemberStatus = 9547;
inline constexpr int kSignOnFlag = 9548;
inline constexpr int kResultField = 9561;
inline constexpr int kAccount = 18305;
} // namespace Result

// The result number written for a refused response (4002): its error code and reason.
int ResultOfRefusal(int16_t errorCode, int16_t reason);
} // namespace OfflineExPlFile

class COfflineExPlDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 198;
    static constexpr int kIdSend = 1;
    static constexpr int kIdExit = 2;
    static constexpr int kIdBrowse = 1118;
    static constexpr int kIdEx = 1136;
    static constexpr int kIdPl = 1137;
    static constexpr int kIdFileName = 1138;
    static constexpr int kIdStatus = 1139;
    static constexpr int kTimerId = 100;

    // The file dialog of Browse: the chosen file, or an empty text when cancelled (tests put
    // their own in).
    using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
    static FileChooser s_fnChooseFile;

    explicit COfflineExPlDlg(QWidget* parent = nullptr);
    ~COfflineExPlDlg() override;

    // Registers the dialog as the window of kind 57 and readies a run (or refuses an INQUIRY
    // user); the constructor does it once the handle exists, else the first showing.
    void OnInitDialog();
    void OnSend();
    void OnBrowse();
    // The one-shot timer of the host's delay: the next record.
    void OnTimer();
    // One host message (4001, 4002 or 9021), as it arrived.
    void OnHostReply(QByteArrayView message);
    // Where the requests go; by default the currency-derivatives market's interactive network
    // window. Non-zero when the request was handed over.
    void SetPost(CExPlMsgFormatter::Post post);

    QString StatusText() const;
    bool IsRunning() const { return m_bRunning; }
    int Delay() const { return m_nDelay; }
    // Records of this run found already sent on an earlier one.
    int SentBefore() const { return m_nSentBefore; }

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Taken { Sent, Marked, Skipped, Failed };
    void BuildControls();
    void SetStatus(const QString& text);
    // Where the file named in the field is: a bare name in the folder Browse chose (the user's
    // data folder at first), a path of the program ("D:\...") or of this machine as given.
    QString RequestFilePath(const QString& name) const;
    // One step of a run: the next record taken and sent, or the run ended.
    void SendNext();
    Taken TakeNextRecord();
    // The result number of a record that cannot be sent (0: sent; -1: sent before).
    int ValidateAndSend(QByteArray& record);
    void WriteResult(QByteArray& record, int index);
    // Where a record starts in the file.
    qint64 RecordAt(int index) const;
    // The bytes of a record as the file holds them: the line and its line end, the last line
    // perhaps without it, fewer at the end of the file. False when the file cannot be read.
    bool ReadRecord(int index, QByteArray& record);
    // Writes a record back over its place, as long as it was read.
    bool WriteRecord(int index, const QByteArray& record);
    // How a record read stands in the file: a whole line, the file's end, or a line of another
    // length, which puts every later record out of place.
    enum class Framing { Line, End, Damaged };
    static Framing FramingOf(const QByteArray& record);
    QString DamageText(int index) const;
    // Why the file cannot be run, read from its start to its end: a record that cannot be read
    // or is out of place. Empty for a sound file.
    QString FileFault();
    void EndRun();
    int Post(const void* data, int length);
    void OnEntryRequested(QByteArrayView message);
    void OnResponse(QByteArrayView message);
    // The record of this run a number belongs to (-1: none): the one that holds it already,
    // else the first one of the same request still waiting for a number.
    int SentRecordOf(QByteArrayView message, double number) const;
    // Writes the host's number into the record it was given to.
    void WriteNumber(std::size_t sent, double number);
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);

    QLineEdit* m_pFileName;
    QPushButton* m_pBrowse;
    QPushButton* m_pSend;
    QPushButton* m_pExit;
    QRadioButton* m_pEx;
    QRadioButton* m_pPl;
    QLabel* m_pStatus;

    QFile m_File;
    qint64 m_nFirstRecordAt = 0; // after a byte order mark that starts the file
    QString m_strFolder;         // where a bare file name is looked for: the folder Browse chose
    QString m_strDamage;         // why the run stopped at a damaged record
    int m_nRecordCount = 0;
    int m_nResult = 0;
    bool m_bRunning = false;
    bool m_bStop = false;
    bool m_bInitialised = false;
    bool m_bWaitCursor = false;
    int m_nDelay = 0;
    int32_t m_nToken = 0;
    int m_nSentBefore = 0;
    int m_nSlot = -1;
    std::unique_ptr<CExPlMsgFormatter> m_pHandler;
    CExPlValidator m_Validator;
    CExPlMsgFormatter::Post m_fnPost;

    // The requests of this run as they were sent, with the file record each came from.
    struct Sent {
        int index;
        QByteArray request;
        bool numbered = false; // the host's number is written into the record
        double number = 0;
        bool refused = false; // the host refused it: it gets no number
    };
    std::vector<Sent> m_Sent;
    QByteArray m_LastPosted;  // the request the latest post carried
    bool m_bAwaiting = false; // the record sent last waits for its response
    // The numbers the host gave the requests of earlier runs: their late answers belong to
    // none of this run's records.
    std::vector<double> m_EarlierNumbers;
};
