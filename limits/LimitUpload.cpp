/*
 * Uploads a text file of user or branch limits to the host, one line at a time, and writes each
 * line's result back into the same file. Start loads the lines, NextLine checks and sends one, and
 * Reply or AnswerOverdue records its result and moves on through Advance. At most one line waits
 * for an answer. Results gather in m_Lines and reach the disk only in Finish. Ids of lines given
 * up on stay in m_LateIds, even across runs, so that a late answer is not credited to another
 * line.
 */
#include "limits/LimitUpload.h"

#include "limits/ValueLimitRequest.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"

#include <cstring>
#include <optional>

namespace {

// An integer field: digits as the checks allow, within the range; no NUL inside.
bool LimitUploadInteger(const QByteArray& text, int digits, int low, int high, int32_t& out) {
    // The helpers take a C string that ends at the first NUL, so a field such as "12", NUL, "x"
    // would pass as 12 without the first test. On failure out keeps its old value.
    int value = 0;
    if (text.contains('\0') || !gHandler.IsIntegerText(text.constData(), digits) ||
        !gHandler.ParseInteger(text.constData(), value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Accepts "Unlimited" in any case, or a number from 0 to 999999999.99.
bool LimitUploadAmount(const QByteArray& text, double& out) {
    if (text.compare("Unlimited", Qt::CaseInsensitive) == 0) {
        out = kUnlimitedAmount;
        return true;
    }
    double value = 0;
    // Written as !(value >= 0) so that a NaN, for which comparisons are false, is refused too.
    if (text.contains('\0') || !gHandler.IsDecimalText(text.constData(), 9, 2) ||
        !gHandler.ParseDouble(text.constData(), value) || !(value >= 0) || value > 999999999.99)
        return false;
    // Units digit for digit (a leading '+' the check lets pass dropped).
    return LimitLakhsToUnits(text.startsWith('+') ? text.sliced(1) : text, kLakhDecimals, out);
}

} // namespace

QString CLimitUpload::Text(int code) const {
    return gHandler.GetBulkUploadStatusText(code);
}

int16_t CLimitUpload::AnsweringCode() const {
    return m_kind == Kind::User ? LimitCode::kUserModifyReply : LimitCode::kBranchModifyReply;
}

// Returns 0 for a good line, else the code of the first check that fails. A user line has member,
// branch, user and four amounts; a branch line lacks the user. Missing fields at the end are added
// empty and then go through the same checks.
int CLimitUpload::CheckRecord(Kind kind, QList<QByteArray>& fields, LimitUploadRow& row) {
    const int columns = kind == Kind::User ? 7 : 6;
    if (fields.size() > columns) return kTooManyFields;
    while (fields.size() < columns)
        fields.append(QByteArray());
    std::memset(&row, 0, sizeof row);
    const QByteArray member = fields[0].trimmed();
    // The length test bounds the copy below to 5 bytes; the rest of memberId stays zero from the
    // memset.
    if (member.size() > 5 || member != LimitMemberId()) return kBadMember;
    std::memcpy(row.memberId, member.constData(), size_t(member.size()));
    if (!LimitUploadInteger(fields[1].trimmed(), 3, 1, 999, row.branchId)) return kBadBranch;
    int first = 2;
    if (kind == Kind::User) {
        if (!LimitUploadInteger(fields[2].trimmed(), 5, 1, 60000, row.userId)) return kBadUser;
        first = 3;
    }
    for (int i = 0; i < 4; ++i)
        if (!LimitUploadAmount(fields[first + i].trimmed(), row.amounts[i])) return kBadAmount[i];
    return 0;
}

// Leaves the two counters and m_LateIds alone: Finish still reports the counters after this call,
// and late answers may arrive after the run has ended.
void CLimitUpload::Reset() {
    m_strPath.clear();
    m_Lines.clear();
    m_Fields.clear();
    m_nLine = 0;
    m_bRunning = false;
    m_bWaiting = false;
}

bool CLimitUpload::Start(const QString& path) {
    if (m_bRunning) return false;
    Reset();
    m_site.SetUploadStatus(QStringLiteral("%1 %2").arg(Text(kLoading), Text(kPleaseWait)));
    if (!gHandler.ReadFileLines(path, m_Lines)) {
        m_site.SetUploadStatus(Text(kLoadFailed));
        return false;
    }
    m_strPath = path;
    m_nLine = m_nProcessed = m_nFailed = 0;
    m_bRunning = true;
    // Nothing is sent here; the site is asked to bring on the first line.
    m_site.PostNextLine();
    return true;
}

void CLimitUpload::NextLine() {
    if (!m_bRunning || m_bWaiting) return;
    if (m_nLine >= m_Lines.size()) {
        Finish(kFinished);
        return;
    }
    QByteArray line = m_Lines[m_nLine];
    // Without this the last field would carry the line end. m_Lines keeps it, and WriteResult
    // looks there to restore it.
    line.replace('\n', QByteArray());
    gHandler.SplitByCommas(line, m_Fields);
    // A line without fields is skipped, neither counted nor given a result.
    if (m_Fields.isEmpty()) {
        Advance();
        return;
    }
    ++m_nProcessed;
    LimitUploadRow row;
    if (const int code = CheckRecord(m_kind, m_Fields, row)) {
        ++m_nFailed;
        WriteResult(QByteArray::number(code));
        Advance();
        return;
    }
    if (!m_site.SendUploadRow(row)) {
        // Not posted: no answer can come for it.
        ++m_nFailed;
        WriteResult(kNotSent);
        Advance();
        return;
    }
    m_bWaiting = true;
    // Must be the same id that Reply reads from an acceptance: the user for user limits, the
    // branch for branch limits.
    m_nWaitingId = m_kind == Kind::User ? row.userId : row.branchId;
    m_site.StartAnswerTimer();
    m_site.SetUploadStatus(
        QString::asprintf("%d of %d ", m_nLine + 1, int(m_Lines.size())) +
        QStringLiteral("%1 %2 %3").arg(Text(kProcessed), Text(kSent), Text(kWaiting)));
}

bool CLimitUpload::Reply(QByteArrayView message) {
    // Read before anything else because Finish clears m_bRunning; the return value tells whether a
    // run was under way when the message came.
    const bool running = m_bRunning;
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header || header->transCode != AnsweringCode()) return running; // no line's answer
    const int error = header->errorCode;
    // An acceptance names the line it answers; a rejection carries its text where the ids lie.
    std::optional<int32_t> id;
    if (error == 0) {
        if (m_kind == Kind::User) {
            if (const auto r = ReadMessage<UserLimitRecord>(message)) id = FromWire(r->userId);
        } else {
            if (const auto r = ReadMessage<BranchLimitRecord>(message)) id = FromWire(r->branchId);
        }
        if (!id) return running;
    }
    // Answers come in the order the lines went out, so one goes first to the oldest line still
    // owed an answer (given up on when its time ran out, or at Stop), not to the line waiting.
    // An acceptance names its line: the lines owed before that one will get none.
    const qsizetype late = id ? m_LateIds.indexOf(*id) : (m_LateIds.isEmpty() ? -1 : 0);
    if (late >= 0) {
        // With 5 and 9 owed, an acceptance of 9 removes both, while a rejection, which has no id,
        // removes only the 5.
        m_LateIds.remove(0, late + 1);
        if (error == kStopUpload) Finish(kStopped);
        return running;
    }
    // An acceptance naming some other id is ignored and the current line goes on waiting.
    if (!running || !m_bWaiting || (id && *id != m_nWaitingId)) return running;
    if (id) m_LateIds.clear();
    m_site.StopAnswerTimer();
    m_bWaiting = false;
    if (error) ++m_nFailed;
    WriteResult(error ? QByteArray::number(error) : QByteArray("Success"));
    if (error == kStopUpload)
        Finish(kStopped);
    else
        Advance();
    return true;
}

void CLimitUpload::AnswerOverdue() {
    m_site.StopAnswerTimer();
    if (!m_bRunning || !m_bWaiting) return;
    m_bWaiting = false;
    // Remembered so that an answer still to come is matched to this line and not to the next one
    // sent.
    m_LateIds.append(m_nWaitingId);
    ++m_nFailed;
    WriteResult(kTimedOut);
    Advance();
}

void CLimitUpload::WriteResult(const QByteArray& result) {
    if (!m_bRunning) return;
    const int at = Columns();
    // Short lines are filled up with empty fields, so the result lands in the same column on each
    // line.
    while (m_Fields.size() <= at)
        m_Fields.append(QByteArray());
    m_Fields[at] = result;
    QByteArray line = gHandler.JoinWithCommas(m_Fields);
    if (m_Lines[m_nLine].contains('\n')) line.append('\n');
    m_Lines[m_nLine] = line;
    m_site.SetUploadStatus(QString::asprintf("%d of %d ", m_nLine + 1, int(m_Lines.size())) +
                           Text(kProcessed));
}

void CLimitUpload::Advance() {
    // Results must be written before this step, since WriteResult works on the line m_nLine points
    // to.
    ++m_nLine;
    m_site.PostNextLine();
}

void CLimitUpload::Finish(int code) {
    if (!m_bRunning) return;
    m_site.StopAnswerTimer();
    // A line still waiting for its answer did not succeed; it keeps no result.
    if (m_bWaiting) {
        ++m_nFailed;
        m_LateIds.append(m_nWaitingId);
    }
    if (!m_Lines.isEmpty()) {
        m_site.SetUploadStatus(QStringLiteral("%1 %2").arg(Text(kWriting), Text(kPleaseWait)));
        // Must come before Reset, which clears the path and the lines. A failed write replaces the
        // reason for ending in the final status.
        if (!gHandler.WriteFileLines(m_strPath, m_Lines)) code = kWriteFailed;
    }
    Reset();
    m_site.UploadEnded();
    // With 10 processed and 3 failed the text reports 7 successful.
    m_site.SetUploadStatus(QStringLiteral("%1 (%2 Records Processed: %3 Successful: %4 Failed)")
                               .arg(Text(code))
                               .arg(m_nProcessed)
                               .arg(m_nProcessed - m_nFailed)
                               .arg(m_nFailed));
}
