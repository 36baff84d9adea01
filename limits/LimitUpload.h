#pragma once

// The limit file upload of the user and branch order value limit pages: a text file of limits
// for many users (or branches), one record a line, checked field by field and sent as one
// modification per good line. One line at a time: the next is taken only when the host has
// answered the line sent (matched by its user or branch id) or the answer is overdue. Every
// line gets its outcome in a result column, and at the end or at Stop the lines replace the
// file whole: a write that fails keeps the file as the manager left it, and says so.

#include "limits/ValueLimitMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class CLimitUpload {
public:
    enum class Kind { User, Branch };

    // Codes of the checks that refuse a line and of the host's answers.
    static constexpr int kTooManyFields = 33300;
    static constexpr int kBadMember = 16041;
    static constexpr int kBadBranch = 16054;
    static constexpr int kBadUser = 16001;
    static constexpr int kBadAmount[4] = {30020, 30022, 30025, 30026};
    // The host's answer that ends the upload.
    static constexpr int kStopUpload = 16488;
    // How long a sent line waits for its answer before it counts as failed.
    static constexpr int kAnswerTimeoutMs = 30000;
    // The result of a line whose answer did not come in time.
    static constexpr char kTimedOut[] = "Timed out";
    // The result of a line whose request could not be posted.
    static constexpr char kNotSent[] = "Not sent";

    // Status codes of the upload's texts.
    enum Status {
        kLoadFailed = 1,
        kFinished = 4,
        kStopped = 5,
        kSent = 6,
        kWaiting = 7,
        kProcessed = 8,
        kLoading = 9,
        kWriting = 10,
        kPleaseWait = 11,
        kWriteFailed = 13,
        kNoFileName = 15
    };

    // What the upload asks of its page.
    class Site {
    public:
        virtual ~Site() = default;
        // Sends the modification of a good line; false when it could not be posted.
        virtual bool SendUploadRow(const LimitUploadRow& row) = 0;
        // Posts the page the message that takes the next line.
        virtual void PostNextLine() = 0;
        virtual void SetUploadStatus(const QString& text) = 0;
        virtual void StartAnswerTimer() = 0;
        virtual void StopAnswerTimer() = 0;
        // The upload ended: the page gives its controls back.
        virtual void UploadEnded() = 0;
    };

    CLimitUpload(Kind kind, Site& site) : m_kind(kind), m_site(site) {}

    // Reads the file and starts; false (nothing else changed) while running or when the file
    // cannot be read.
    bool Start(const QString& path);
    // The next line (the page's message 1630).
    void NextLine();
    // A host message for the page (header in local order), handed over while the upload runs
    // or owes answers (OwesAnswers). True when it was the upload's: every message is while it
    // runs. An answer that comes after its line's time ran out (or after Stop) is counted off
    // and lands on no other line: answers come in the order the lines were sent.
    bool Reply(QByteArrayView message);
    // The answer of the line sent did not come in time.
    void AnswerOverdue();
    // Stop, or the page goes: finishes with "stopped".
    void Stop() { Finish(kStopped); }

    bool IsRunning() const { return m_bRunning; }
    bool IsWaiting() const { return m_bWaiting; }
    // Lines sent whose answers did not come in time, or had not come at Stop, and may still.
    bool OwesAnswers() const { return !m_LateIds.isEmpty(); }
    int Processed() const { return m_nProcessed; }
    int Failed() const { return m_nFailed; }
    const QList<QByteArray>& Lines() const { return m_Lines; }

    // Checks the fields of a record (completed with empty fields when short); 0 with the row
    // filled when good, else the code of the first check that failed.
    static int CheckRecord(Kind kind, QList<QByteArray>& fields, LimitUploadRow& row);

private:
    int Columns() const { return m_kind == Kind::User ? 7 : 6; }
    int16_t AnsweringCode() const;
    void WriteResult(const QByteArray& result);
    void Advance();
    void Finish(int code);
    void Reset();
    QString Text(int code) const;

    Kind m_kind;
    Site& m_site;
    QString m_strPath;
    QList<QByteArray> m_Lines;
    QList<QByteArray> m_Fields;
    int m_nLine = 0;
    bool m_bRunning = false;
    bool m_bWaiting = false;
    int32_t m_nWaitingId = 0; // the user or branch id of the line sent
    // The user or branch ids of lines given up on whose answers may still come, oldest first;
    // kept across runs.
    QList<int32_t> m_LateIds;
    int m_nProcessed = 0;
    int m_nFailed = 0;
};
