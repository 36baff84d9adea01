/*
 * Sends the exercise requests of a text file of fixed-length records to the host one at a time,
 * and writes each outcome back into the same file. OnSend opens the file, checks the framing of
 * all its records, asks the host for the delay and enters SendNext. SendNext passes over records
 * that were numbered before or that fail validation, and returns as soon as one request is out.
 * The host's response then reaches OnResponse, which starts a timer, and the timer's tick enters
 * SendNext again until EndRun closes the file. m_Sent links each posted request to its record, so
 * answers find the right place in the file even when they come late.
 */
#include "posttrade/OfflineExPlDlg.h"

#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "offline/OfflineOrderFile.h"
#include "platform/fs/Drives.h"
#include "platform/fs/TextFile.h"
#include "platform/win/DialogItems.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "posttrade/ExPlCriteria.h"
#include "posttrade/ExPlSession.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "responses/ExPlMessages.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

using namespace OfflineExPlFile;

namespace {

constexpr int kOfflineExPlDelayAt = 46; // the delay answer's seconds
constexpr int16_t kOfflineExPlFirstFutures = 201;
constexpr int16_t kOfflineExPlLastFutures = 1000;
constexpr char kOfflineExPlActiveMember = 'A';

QByteArrayView OfflineExPlField(const QByteArray& record, int at, int width) {
    return QByteArrayView(record).sliced(at, width);
}

// NULs do not count as blank here, unlike in OfflineExPlEmpty. An empty field counts as blank.
bool OfflineExPlAllBlank(QByteArrayView field) {
    for (const char c : field)
        if (c != ' ') return false;
    return true;
}

// Blanks and NULs only: nothing written in the field.
bool OfflineExPlEmpty(QByteArrayView field) {
    for (const char c : field)
        if (c != ' ' && c != '\0') return false;
    return true;
}

// Blanks pass at any position, so a field of blanks alone passes too; the callers test for a
// missing value themselves.
bool OfflineExPlOnly(QByteArrayView field, bool letters) {
    for (const char c : field) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!(digit || c == ' ' || (letters && letter))) return false;
    }
    return true;
}

// Only trailing blanks are cut; leading ones stay in the criteria field.
template <std::size_t N>
void OfflineExPlTake(char (&out)[N], const QByteArray& record, int at, int width) {
    SetFieldText(out, TrimmedRight(OfflineExPlField(record, at, width)));
}

// The fields by which an answer names the request it answers: the contract, the kind, the
// party, the quantity and the choice.
struct OfflineExPlSpan {
    int at, width;
};
// Widths are in bytes and two of the spans run over several adjacent fields, so a change to the
// layout of ExPlRequest must be carried over here by hand.
constexpr OfflineExPlSpan kOfflineExPlMatched[] = {
    {offsetof(ExPlRequest, token), 30}, // token to option type
    {offsetof(ExPlRequest, explKind), 2},
    {offsetof(ExPlRequest, account), 18}, // account, quantity, pro/client and choice
    {offsetof(ExPlRequest, tradingMember), 5},
    {offsetof(ExPlRequest, participant), 12},
};

// A message too short to hold a whole ExPlRequest matches nothing, which also keeps the slices
// below in range. OnResponse relies on this size check.
bool OfflineExPlSame(QByteArrayView a, QByteArrayView b) {
    if (a.size() < qsizetype(sizeof(ExPlRequest)) || b.size() < qsizetype(sizeof(ExPlRequest)))
        return false;
    for (const OfflineExPlSpan& s : kOfflineExPlMatched)
        if (a.sliced(s.at, s.width).compare(b.sliced(s.at, s.width)) != 0) return false;
    return true;
}

} // namespace

// Turns the host's error code into the number written in the record's result field: 16554 and
// 16555 both become 9559, and a code not listed becomes 9560. For 16000 and 16500 the reason
// decides as well, and 0 is returned when it is not one of those tested.
int OfflineExPlFile::ResultOfRefusal(int16_t errorCode, int16_t reason) {
    switch (errorCode) {
    case 16000:
        return reason == ExPlItem::kExercise ? 9551 : 0;
    case 16041:
        return 9553;
    case 16329:
        return 9554;
    case 16500:
        return reason == ExPlItem::kExercise || reason == ExPlItem::kExerciseToo ? 9549 : 0;
    case 16513:
        return 9564;
    case 16518:
        return 9555;
    case 16521:
        return 9556;
    case 16522:
        return 9557;
    case 16523:
        return 9558;
    case 16532:
        return 9562;
    case 16554:
    case 16555:
        return 9559;
    default:
        return 9560;
    }
}

COfflineExPlDlg::FileChooser COfflineExPlDlg::s_fnChooseFile = [](QWidget* parent,
                                                                  const QString& folder) {
    return QFileDialog::getOpenFileName(parent, QString(), folder,
                                        QStringLiteral("ExPL File (*.txt)"));
};

// Only the controls and the message handlers are set up here. The window slot and the message
// formatter wait for OnInitDialog, because registering needs a window handle.
COfflineExPlDlg::COfflineExPlDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Offline ExPL Entry"));
    DialogParts::UseDialogFont(this);
    BuildControls();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kTimerId) OnTimer();
        return 0;
    });
}

// Qt stacks override cursors, so the one this dialog set must be restored exactly once. After
// reject the flag is false and the slot is -1, and nothing is released a second time.
COfflineExPlDlg::~COfflineExPlDlg() {
    if (m_bWaitCursor) QApplication::restoreOverrideCursor();
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndOfflineExPl, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndOfflineExPl, m_nSlot, true);
    }
}

void COfflineExPlDlg::BuildControls() {
    const auto button = [this](const QString& text, int id) {
        auto* b = win::NamedItem(new QPushButton(text, this), id);
        // In a dialog, Enter presses an auto-default button; with this off, Enter in the file name
        // field does not start or stop a run.
        b->setAutoDefault(false);
        return b;
    };
    m_pFileName = win::NamedItem(new QLineEdit(this), kIdFileName);
    m_pFileName->setMinimumWidth(240);
    m_pBrowse = button(QStringLiteral("&Browse"), kIdBrowse);
    m_pSend = button(QStringLiteral("&Send"), kIdSend);
    m_pExit = button(QStringLiteral("E&xit"), kIdExit);
    m_pEx = win::NamedItem(new QRadioButton(QStringLiteral("Ex"), this), kIdEx);
    m_pPl = win::NamedItem(new QRadioButton(QStringLiteral("PL"), this), kIdPl);
    // Every request of the file is an exercise request.
    m_pPl->setEnabled(false);
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setFrameShape(QFrame::Panel);
    m_pStatus->setFrameShadow(QFrame::Sunken);
    m_pStatus->setMinimumWidth(330);

    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("File Name"), this));
    file->addWidget(m_pFileName, 1);
    file->addWidget(m_pBrowse);
    auto* kind = new QGroupBox(this);
    auto* kinds = new QHBoxLayout(kind);
    kinds->addWidget(m_pEx);
    kinds->addWidget(m_pPl);
    kinds->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pSend);
    buttons->addWidget(m_pExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kind);
    layout->addLayout(file);
    layout->addLayout(buttons);
    layout->addWidget(m_pStatus);

    connect(m_pSend, &QPushButton::clicked, this, &COfflineExPlDlg::OnSend);
    connect(m_pBrowse, &QPushButton::clicked, this, &COfflineExPlDlg::OnBrowse);
    connect(m_pExit, &QPushButton::clicked, this, &COfflineExPlDlg::reject);
}

// A dialog can be shown more than once; the flag keeps a later show from registering again or
// resetting the run's state.
void COfflineExPlDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bInitialised) OnInitDialog();
}

void COfflineExPlDlg::OnInitDialog() {
    m_bInitialised = true;
    if (m_nSlot < 0 && GetSafeHwnd()) {
        m_nSlot = gApp.m_WindowKinds.Register(kWndOfflineExPl, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(kWndOfflineExPl, m_nSlot, false);
    }
    m_pEx->setChecked(true);
    m_pFileName->setFocus();
    m_strFolder = zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder));
    // An inquiry user gets no formatter and a disabled Send button. ValidateAndSend checks
    // m_pHandler before using it for this reason.
    if (ExPlSession().m_nUserType == kUserInquiry) {
        m_pSend->setEnabled(false);
        m_pExit->setFocus();
        SetStatus(QStringLiteral("Inquiry User Ineligible For This Utility."));
        return;
    }
    m_nResult = 0;
    m_bRunning = m_bStop = false;
    m_nRecordCount = 0;
    m_pHandler = std::make_unique<CExPlMsgFormatter>();
    // The formatter posts through Post so that m_LastPosted holds the exact bytes of the request,
    // which ValidateAndSend stores for matching the answers.
    m_pHandler->SetPost([this](const void* data, int length) { return Post(data, length); });
}

void COfflineExPlDlg::SetPost(CExPlMsgFormatter::Post post) {
    m_fnPost = std::move(post);
}

// Keeps a copy of the message before sending it. A function given to SetPost takes the place of
// the real sending. Without an interactive window the result is 0, which the callers treat as not
// sent.
int COfflineExPlDlg::Post(const void* data, int length) {
    m_LastPosted = QByteArray(static_cast<const char*>(data), length);
    if (m_fnPost) return m_fnPost(data, length);
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    return link ? gHandler.PostDataMessage(link, Msg::SendRequest, 0, data, length) : 0;
}

QString COfflineExPlDlg::StatusText() const {
    return m_pStatus->text();
}

void COfflineExPlDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// A bare name such as "orders.txt" is looked for in m_strFolder. A name with a slash, backslash or
// colon is taken as a path of its own and converted.
QString COfflineExPlDlg::RequestFilePath(const QString& name) const {
    if (!name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
        !name.contains(QLatin1Char(':')))
        return m_strFolder + QLatin1Char('/') + name;
    return zfs::NativePath(zfs::UserPath(name));
}

void COfflineExPlDlg::OnBrowse() {
    const QString chosen =
        zfs::UserPath(s_fnChooseFile ? s_fnChooseFile(this, m_strFolder) : QString());
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    // The folder and the bare name are kept apart; RequestFilePath joins them again when Send is
    // pressed.
    m_strFolder = info.absolutePath();
    m_pFileName->setText(info.fileName());
}

// --- a run ---

void COfflineExPlDlg::OnSend() {
    // During a run the same button stops it. The click only raises m_bStop: the file stays open
    // and m_bRunning stays true, so the answer to the request already out can still be written.
    // The next SendNext then falls through to EndRun.
    if (m_bRunning) {
        m_bStop = true;
        SetStatus(QStringLiteral("Stopped Placing Requests."));
        m_pFileName->clear();
        m_pSend->setText(QStringLiteral("&Send"));
        return;
    }
    const QString name = m_pFileName->text();
    if (name.isEmpty()) {
        SetStatus(QStringLiteral(" File Name Should Be Entered."));
        m_pFileName->setFocus();
        return;
    }
    // The file first: a name that opens nothing asks the host for nothing.
    m_File.setFileName(RequestFilePath(name));
    // ReadWrite because numbers and results go back into this file; ExistingOnly so that a
    // mistyped name does not create an empty one.
    if (!m_File.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        SetStatus(QStringLiteral(" Could not open the given file name."));
        m_pFileName->setFocus();
        return;
    }
    // Then the whole file: a damaged one asks the host for nothing, not even the delay.
    m_nFirstRecordAt = zfs::ByteOrderMarkSize(m_File.peek(3));
    if (const QString fault = FileFault(); !fault.isEmpty()) {
        SetStatus(fault);
        m_File.close();
        return;
    }
    SetStatus(QStringLiteral("ExPl Delay Time Receiving. "));
    const QByteArray delay = offline::BuildOfflineDelayRequest(true, 0);
    // The run does not wait for the delay to arrive. The first record goes out at once, and
    // m_nDelay is first used after the first response.
    if (!Post(delay.constData(), int(delay.size()))) {
        SetStatus(QStringLiteral("Error: Cannot retrieve offline delay time"));
        m_File.close();
        return;
    }
    m_bRunning = true;
    m_bStop = false;
    m_nSentBefore = 0;
    // The numbers given in earlier runs are remembered before m_Sent is emptied. Without them, a
    // late answer from an earlier run could be taken for an identical request of this run and its
    // number written into the wrong record.
    for (const Sent& sent : m_Sent)
        if (sent.numbered) m_EarlierNumbers.push_back(sent.number);
    m_Sent.clear();
    m_pSend->setText(QStringLiteral("&STOP"));
    SendNext();
}

// One call can deal with many records. If record 1 fails validation, record 2 was numbered before
// and record 3 is good, the loop marks the first, skips the second, sends the third and returns.
// Taken::Failed also stands for the normal end of the file.
void COfflineExPlDlg::SendNext() {
    while (m_bRunning && !m_bStop) {
        const Taken taken = TakeNextRecord();
        if (taken == Taken::Sent) {
            // Set once for the whole run, not once per record, because each further override would
            // need its own restore.
            if (!m_bWaitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
            m_bWaitCursor = true;
            SetStatus(QStringLiteral("Waiting for Order Requested. "));
            return;
        }
        // A refused or already sent record: the next one at once, without waiting.
        if (taken == Taken::Failed) break;
    }
    EndRun();
}

// Every end reached through SendNext comes here. The record count goes back to 0 so that the next
// Send starts at the first record. After a stop the button text needs no change, because OnSend
// has already set it back.
void COfflineExPlDlg::EndRun() {
    if (m_bWaitCursor) QApplication::restoreOverrideCursor();
    m_bWaitCursor = false;
    m_pFileName->setFocus();
    m_bRunning = false;
    m_bAwaiting = false;
    m_nRecordCount = 0;
    if (m_bStop) {
        SetStatus(QStringLiteral("Stopped Off Line ExPl Entry."));
    } else if (!m_strDamage.isEmpty()) {
        SetStatus(std::exchange(m_strDamage, QString()));
        m_pSend->setText(QStringLiteral("&Send"));
    } else {
        QString done = QStringLiteral("Offline ExPl Processing Completed.");
        if (m_nSentBefore > 0)
            done += QStringLiteral(" %1 sent before, not sent again.").arg(m_nSentBefore);
        SetStatus(done);
        m_pSend->setText(QStringLiteral("&Send"));
    }
    m_File.close();
}

// The product is computed in 64 bits, so positions in a very large file do not overflow int. With
// a 3-byte mark, the record with index 2 starts at 3 + 2 * kRecordBytes.
qint64 COfflineExPlDlg::RecordAt(int index) const {
    return m_nFirstRecordAt + qint64(kRecordBytes) * index;
}

// A short read is not a failure: the record is cut to the bytes that were there, down to none at
// the end of the file, and FramingOf judges the length.
bool COfflineExPlDlg::ReadRecord(int index, QByteArray& record) {
    if (!m_File.isOpen() || !m_File.seek(RecordAt(index))) return false;
    record.resize(kRecordBytes);
    const qint64 read = m_File.read(record.data(), kRecordBytes);
    if (read < 0) return false;
    record.truncate(read);
    return true;
}

// Overwrites in place, so the caller must pass back a record of the length it read; a longer one
// would run into the next. The flush hands the bytes to the system at once instead of leaving them
// in the buffer until the file closes.
bool COfflineExPlDlg::WriteRecord(int index, const QByteArray& record) {
    return m_File.isOpen() && m_File.seek(RecordAt(index)) &&
           m_File.write(record) == record.size() && m_File.flush();
}

// No bytes, or only a few stray line ends, mean the end of the file. A full record must have
// "\r\n" right after kLineLength characters. The last line may lack its line end, which shows as
// exactly kLineLength bytes with no '\r' or '\n' among them. Anything else is damaged.
COfflineExPlDlg::Framing COfflineExPlDlg::FramingOf(const QByteArray& record) {
    const bool lineEnds =
        std::all_of(record.cbegin(), record.cend(), [](char c) { return c == '\r' || c == '\n'; });
    if (record.size() < kRecordBytes && lineEnds) return Framing::End;
    const bool lastWithoutEnd =
        record.size() == kLineLength && !record.contains('\r') && !record.contains('\n');
    if (!lastWithoutEnd &&
        (record.size() != kRecordBytes || record.sliced(kLineLength) != "\r\n"))
        return Framing::Damaged;
    return Framing::Line;
}

QString COfflineExPlDlg::DamageText(int index) const {
    return QStringLiteral("Record %1 does not end at character %2: the file is damaged.")
        .arg(index + 1)
        .arg(kLineLength);
}

// An empty text means the file is sound. The loop ends because reading at the end of the file
// gives an empty record, which FramingOf reports as End.
QString COfflineExPlDlg::FileFault() {
    QByteArray record;
    for (int index = 0;; ++index) {
        if (!ReadRecord(index, record)) return QStringLiteral("Stopped ExPl Entry - Error in seek.");
        switch (FramingOf(record)) {
        case Framing::End:
            return {};
        case Framing::Damaged:
            return DamageText(index);
        case Framing::Line:
            break;
        }
    }
}

COfflineExPlDlg::Taken COfflineExPlDlg::TakeNextRecord() {
    QByteArray record;
    if (!ReadRecord(m_nRecordCount, record)) {
        SetStatus(QStringLiteral("Stopped ExPl Entry - Error in seek."));
        return Taken::Failed;
    }
    const Framing framing = FramingOf(record);
    if (framing == Framing::End) return Taken::Failed;
    // A line of another length puts every later record out of place: nothing is written into
    // a file read out of step (the file was whole when the run began; it is read as it is now).
    if (framing == Framing::Damaged) {
        // Kept for EndRun to show, because EndRun sets the status text itself.
        m_strDamage = DamageText(m_nRecordCount);
        return Taken::Failed;
    }
    // Advanced before validation, so the current record's index is m_nRecordCount - 1 from here
    // on, both for the entry in m_Sent and for WriteResult.
    ++m_nRecordCount;
    m_nResult = ValidateAndSend(record);
    if (m_nResult == 0) return Taken::Sent;
    // Already numbered: the record is left as it is in the file and only counted for the closing
    // message.
    if (m_nResult < 0) {
        m_nResult = 0;
        ++m_nSentBefore;
        return Taken::Skipped;
    }
    WriteResult(record, m_nRecordCount - 1);
    return Taken::Marked;
}

// Returns 0 when the request was posted, -1 when the record already carries a number, and
// otherwise the code to write into its result field. The first check that fails decides the code,
// so the order of the checks is visible in the file.
int COfflineExPlDlg::ValidateAndSend(QByteArray& record) {
    // The commas come first because all the fields below are cut at fixed positions, which mean
    // nothing if the separators are out of place.
    for (const int comma : kCommas)
        if (record[comma] != ',') return Result::kCommas;
    if (OfflineExPlAllBlank(OfflineExPlField(record, kNumberAt, kNumberWidth)) ||
        OfflineExPlEmpty(OfflineExPlField(record, kNumberAt, kNumberWidth)))
        record.replace(kNumberAt, kNumberWidth, QByteArray(kNumberWidth, ' '));
    else
        return -1; // numbered by the host on an earlier run
    // The result of an earlier run blocks the record: one still holding "ERR #9551" is not sent
    // again until that field is blanked.
    if (!OfflineExPlAllBlank(OfflineExPlField(record, kResultAt, kResultWidth)))
        return Result::kResultField;
    const QByteArrayView quantity = OfflineExPlField(record, kQuantityAt, kQuantityWidth);
    if (!OfflineExPlOnly(quantity, false) || TextNumber(quantity.trimmed()) == 0)
        return Result::kQuantity;
    const QByteArrayView account = OfflineExPlField(record, kAccountAt, kAccountWidth);
    if (!OfflineExPlOnly(account, true)) return Result::kAccount;

    ExPlCriteria criteria{};
    OfflineExPlTake(criteria.participant, record, kParticipantAt, kParticipantWidth);
    OfflineExPlTake(criteria.tradingMember, record, kMemberAt, kMemberWidth);
    OfflineExPlTake(criteria.instrument, record, kInstrumentAt, kInstrumentWidth);
    OfflineExPlTake(criteria.symbol, record, kSymbolAt, kSymbolWidth);
    OfflineExPlTake(criteria.strike, record, kStrikeAt, kStrikeWidth);
    OfflineExPlTake(criteria.optionType, record, kOptionTypeAt, kOptionTypeWidth);
    OfflineExPlTake(criteria.expiry, record, kExpiryAt, kExpiryWidth);
    criteria.quantity = int32_t(TextNumber(quantity.trimmed()));

    const int16_t instrument = m_Validator.GetInstrumentId(criteria.instrument);
    ContractRecord contract{};
    // Instrument ids from 201 to 1000 are refused without a lookup, with the same code as a
    // contract that is not found.
    if ((instrument >= kOfflineExPlFirstFutures && instrument <= kOfflineExPlLastFutures) ||
        !m_Validator.LookupContract(criteria, &contract))
        return Result::kContract;
    m_nToken = contract.token;
    criteria.caLevel = contract.caLevel;
    int error = 0;
    // The validator chooses the code here; whatever it puts in error becomes the record's result.
    if (!m_Validator.ValidateQuantity(criteria.quantity, ExPlContract::BaseQuantity(contract),
                                      contract.regularLot, error))
        return error;

    criteria.explKind = kExPlExercise;
    criteria.typeLetter = 'E';
    const unsigned char marketType =
        gHandler.MarketTypeFromText(QString(QLatin1Char(record[kMarketTypeAt])));
    if (marketType == MarketType::Unknown) return Result::kMarketType;
    criteria.marketType = marketType;

    const char proCli = record[kProCliAt];
    const bool accountGiven = !OfflineExPlAllBlank(account);
    // The two kinds exclude each other on the account: 'C' needs one and 'P' must leave it blank,
    // so 'P' with account "AB12" gives Result::kAccount.
    if (proCli == 'C') {
        if (!accountGiven) return Result::kAccount;
        criteria.proCli = ExPlPro::kClient;
        SetFieldText(criteria.account, account);
    } else if (proCli == 'P') {
        if (accountGiven) return Result::kAccount;
        criteria.proCli = ExPlPro::kPro;
    } else {
        return Result::kProCli;
    }

    // 'Y' becomes choice 1 and 'N' choice 2, each only if the contract allows it. Lower case
    // letters and blanks are refused.
    switch (record[kExerciseAt]) {
    case 'Y':
        if (!ExPlContract::ExerciseAllowed(contract)) return Result::kExercise;
        criteria.exerciseChoice = 1;
        break;
    case 'N':
        if (!ExPlContract::DoNotExerciseAllowed(contract)) return Result::kExercise;
        criteria.exerciseChoice = 2;
        break;
    default:
        return Result::kExercise;
    }

    const QByteArrayView participant =
        OfflineExPlField(record, kParticipantAt, kParticipantWidth).trimmed();
    const QByteArrayView own = OwnMemberId();
    // A blank participant is accepted and the member's own id needs no lookup. Another id is
    // refused for a 'P' record; for a client it must be in the local database and not have status
    // 'S'. Without an open database it is refused as unknown.
    if (!participant.isEmpty()) {
        const bool ownId = participant.compare(own, Qt::CaseInsensitive) == 0;
        if (!ownId && proCli == 'P') return Result::kParticipant;
        if (!ownId) {
            ParticipantKey key{};
            key.market = kMarketCD;
            SetFieldText(key.participantId, participant);
            ParticipantRecord found{};
            if (!gLocalDB || gLocalDB->GetParticpantInfo(key, &found) != 0)
                return Result::kParticipant;
            if (found.status == 'S') return Result::kParticipantSuspended;
        }
    }

    const CMarketSession& session = ExPlSession();
    SetFieldText(criteria.branch, QByteArray::number(session.m_nBranch));
    SetFieldText(criteria.userId, QByteArray::number(session.m_nUserId));
    // Requests for another trading member need a corporate manager of member category 3 or 4, an
    // active sign-on byte and a set first sign-on flag. Unlike the participant check above, this
    // comparison is case-sensitive.
    if (FieldText(criteria.tradingMember).compare(own) != 0) {
        const bool clearingManager =
            session.m_nUserType == kUserCorpMgr &&
            (session.m_nMemberCategory == 3 || session.m_nMemberCategory == 4);
        if (!clearingManager) return Result::kMember;
        if (session.m_cSignOnByte != kOfflineExPlActiveMember) return Result::kMemberStatus;
        if (session.m_nSignOnFlags[0] == 0) return Result::kSignOnFlag;
    }

    // Cleared because the delay request, or the record before, left its bytes here.
    m_LastPosted.clear();
    if (!m_pHandler || !m_pHandler->SendExPlRequest(criteria, TransCode::ExPlEntry, m_nToken))
        return Result::kNotSent;
    // Added only after the post succeeded, so a request that was not sent leaves nothing for an
    // answer to match. m_bAwaiting then lets exactly one response through in OnResponse.
    m_Sent.push_back({m_nRecordCount - 1, m_LastPosted});
    m_bAwaiting = true;
    return 0;
}

// With m_nResult 9551 the field becomes "ERR #9551", cut or padded to kResultWidth. Keeping the
// width keeps the record's length, and so the place of every later record.
void COfflineExPlDlg::WriteResult(QByteArray& record, int index) {
    QByteArray result = "ERR #" + QByteArray::number(m_nResult);
    result = result.left(kResultWidth);
    result.append(QByteArray(kResultWidth - result.size(), ' '));
    record.replace(kResultAt, kResultWidth, result);
    if (!WriteRecord(index, record))
        SetStatus(QStringLiteral("Result of record %1 could not be written.").arg(index + 1));
    m_nResult = 0;
}

// --- the host's answers ---

win::LRESULT COfflineExPlDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    // lParam names a pool block and the high word of wParam gives the message length. The block is
    // freed even when it could not be locked. The view passed to OnHostReply is good only until
    // then, so its handlers must copy what they keep.
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
        OnHostReply(QByteArrayView(reinterpret_cast<const char*>(data),
                                   win::HIWORD(static_cast<std::uint32_t>(wParam))));
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

void COfflineExPlDlg::OnHostReply(QByteArrayView message) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header) return;
    switch (header->transCode) {
    case offline::kOfflineDelayReply:
        // The delay is a two-byte number at offset 46, so at least 48 bytes are needed. A negative
        // delay counts as 0.
        if (message.size() >= kOfflineExPlDelayAt + 2)
            m_nDelay =
                std::max<int>(0, FromWire(ReadAt<int16_t>(message.data(), kOfflineExPlDelayAt)));
        break;
    case TransCode::ExPlEntryRequested:
        OnEntryRequested(message);
        break;
    case TransCode::ExPlConfirmed:
        OnResponse(message);
        break;
    default:
        break;
    }
}

// Identical records are told apart by number. Suppose records 4 and 7 are the same and 4 already
// has number 120: a repeated answer with 120 finds record 4 again in the first pass, while 121
// goes on to the second pass and finds record 7. With the passes swapped, the repeat would put 120
// into record 7.
int COfflineExPlDlg::SentRecordOf(QByteArrayView message, double number) const {
    const auto same = [&](const Sent& sent) { return OfflineExPlSame(sent.request, message); };
    for (const Sent& sent : m_Sent)
        if (sent.numbered && sent.number == number && same(sent)) return int(&sent - m_Sent.data());
    for (const Sent& sent : m_Sent)
        if (!sent.numbered && !sent.refused && same(sent)) return int(&sent - m_Sent.data());
    return -1;
}

void COfflineExPlDlg::WriteNumber(std::size_t at, double number) {
    Sent& sent = m_Sent[at];
    QByteArray record;
    // The record is read again so that only its number field changes. Number 120 is written as
    // "E120", padded to kNumberWidth; the 'f' format keeps a large number out of exponent form.
    if (ReadRecord(sent.index, record) && record.size() >= kLineLength) {
        QByteArray text = "E" + QByteArray::number(number, 'f', 0);
        text = text.left(kNumberWidth).leftJustified(kNumberWidth, ' ');
        record.replace(kNumberAt, kNumberWidth, text);
        if (WriteRecord(sent.index, record)) {
            // Set only once the number is in the file. After a failed write the record stays
            // unnumbered, and a later answer can try again.
            sent.numbered = true;
            sent.number = number;
            return;
        }
    }
    SetStatus(QStringLiteral("The number of record %1 could not be written.").arg(sent.index + 1));
}

void COfflineExPlDlg::OnEntryRequested(QByteArrayView message) {
    if (m_bRunning) SetStatus(QStringLiteral("Order Requested received. "));
    if (message.size() < qsizetype(sizeof(ExPlRequest))) return;
    const double number =
        FromWire(ReadAt<double>(message.data(), offsetof(ExPlRequest, explNumber)));
    // A number already given in an earlier run is not matched at all, even if a request of this
    // run has the same contents.
    const bool earlier = std::find(m_EarlierNumbers.cbegin(), m_EarlierNumbers.cend(), number) !=
                         m_EarlierNumbers.cend();
    const int at = earlier ? -1 : SentRecordOf(message, number);
    if (at < 0) {
        gHandler.WriteApplicationLog("Offline ExPl: a request number for no record of this run");
        return;
    }
    const Sent& sent = m_Sent[std::size_t(at)];
    if (sent.numbered) return; // written when the host accepted the request
    // A late number still goes to its own record, since the entry holds that record's index; the
    // log only notes the order.
    if (&sent != &m_Sent.back())
        gHandler.WriteApplicationLog(
            QStringLiteral("Offline ExPl: the number of record %1 came after the next was sent")
                .arg(sent.index + 1)
                .toLatin1());
    WriteNumber(std::size_t(at), number);
}

void COfflineExPlDlg::OnResponse(QByteArrayView message) {
    // Only the response to the record sent last moves the run on, once.
    if (!m_bRunning || !m_bAwaiting || m_Sent.empty() ||
        !OfflineExPlSame(m_Sent.back().request, message)) {
        gHandler.WriteApplicationLog("Offline ExPl: a response to no request the run waits for");
        return;
    }
    // Cleared first, so a repeated response is turned away by the test above and cannot start the
    // timer twice.
    m_bAwaiting = false;
    Sent& sent = m_Sent.back();
    // Dereferenced without a test because OfflineExPlSame has already made sure that the message
    // holds a whole ExPlRequest.
    const auto m = ReadMessage<ExPlRequest>(message);
    if (m->header.errorCode != 0) {
        // Takes this entry out of the second pass of SentRecordOf, so a later number for an
        // identical request is not written into the refused record.
        sent.refused = true;
        m_nResult = ResultOfRefusal(m->header.errorCode, FromWire(m->reason));
        QByteArray record;
        if (ReadRecord(sent.index, record)) WriteResult(record, sent.index);
        m_nResult = 0;
    } else if (const double number = FromWire(m->explNumber); number != 0 && !sent.numbered) {
        // The accepted request's number, in case its own answer comes only after the run.
        WriteNumber(m_Sent.size() - 1, number);
    }
    // The next record waits for the host's delay after a refusal as well as after an acceptance: a
    // delay of 3 gives 3000 milliseconds.
    win::SetTimer(GetSafeHwnd(), kTimerId, win::UINT(m_nDelay) * 1000);
}

void COfflineExPlDlg::OnTimer() {
    // A window timer repeats until it is killed, and each response is to move the run on by one
    // step only.
    win::KillTimer(GetSafeHwnd(), kTimerId);
    SendNext();
}

// Leaving in the middle of a run does not pass through EndRun, so its cleanup is done here. The
// timer goes first, so that no tick calls SendNext once the formatter is gone and the file is
// closed.
void COfflineExPlDlg::reject() {
    win::KillTimer(GetSafeHwnd(), kTimerId);
    if (m_bWaitCursor) QApplication::restoreOverrideCursor();
    m_bWaitCursor = false;
    m_pHandler.reset();
    if (m_bRunning) m_File.close();
    m_bRunning = false;
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndOfflineExPl, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndOfflineExPl, m_nSlot, true);
        // Tells the destructor that the slot has already been given back.
        m_nSlot = -1;
    }
    QDialog::reject();
}
