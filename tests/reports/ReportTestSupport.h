/*
 * Lets report tests run against sandboxed folders, hand-built packets, a recording printer queue
 * and dialogs that answer themselves. The fixture swaps the inputs from which DataPaths gets
 * drives and user for callbacks onto its own members, so a test redirects files by assigning a
 * member, and teardown puts the old inputs back. Packets are assembled by chained setters at fixed
 * offsets. The dialog answerer works from a timer, so it acts only while an event loop is running.
 */
#pragma once

// What the report tests share: a sandbox with the report folders' drives and the session's user,
// and builders of the host's report packets (numbers most-significant byte first).

#include "platform/fs/Drives.h"
#include "printing/PrinterDC.h"
#include "protocol/MessageHeader.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SourceTree.h"

#include "reports/ReportDialogs.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using SpooledJobs = std::vector<std::pair<QByteArray, QByteArray>>;

// A printer queue that keeps each raw document's name and bytes.
class ReportListSpooler : public CRawSpooler {
public:
    // The job list is borrowed, not owned: it must outlive the spooler, and lets a test read the
    // jobs after the spooler is gone.
    explicit ReportListSpooler(SpooledJobs* jobs) : m_jobs(jobs) {}
    bool Open() override { return true; }
    bool StartDocument(const QByteArray& name) override {
        m_jobs->emplace_back(name, QByteArray());
        return true;
    }
    // Appends to the latest job, so StartDocument must have been called first; on an empty list
    // back() is undefined.
    void Write(QByteArrayView bytes) override { m_jobs->back().second += bytes; }
    bool EndDocument() override { return true; }

private:
    SpooledJobs* m_jobs;
};

class ReportSandbox : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        ASSERT_TRUE(zfs::EnsureStandardDrives());
        // The old inputs have to be saved before InstallInputs replaces them, or TearDown would
        // have nothing to restore.
        m_oldInputs = DataPaths::GetInputs();
        InstallInputs();
    }
    void TearDown() override {
        // The installed callbacks capture this fixture, so they must be gone from DataPaths before
        // it is destroyed.
        DataPaths::SetInputs(m_oldInputs);
        Sandbox::TearDown();
    }
    void InstallInputs() {
        DataPaths::Inputs inputs;
        // The callbacks read the members when called and ignore their argument, so a change in
        // mid-test takes effect at once and applies to both markets.
        inputs.dataDrive = [this](int) { return m_logDrive; };
        inputs.reportDrive = [this](int) { return m_reportDrive; };
        inputs.userId = [this](int) { return m_user; };
        DataPaths::SetInputs(std::move(inputs));
    }
    static void Put(const QString& path, const QByteArray& bytes) {
        QFile file(zfs::NativePath(path));
        // A failed assertion here leaves only this helper: the test records the failure but
        // carries on. Opening for writing also empties an existing file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray Get(const QString& path) {
        QFile file(zfs::NativePath(path));
        // The marker text tells a file that cannot be opened from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static bool Exists(const QString& path) { return QFile::exists(zfs::NativePath(path)); }

    static QByteArray Golden(const QString& name) {
        QFile f(SourcePath("tests/reports/goldens/") + name);
        if (qEnvironmentVariableIsSet("ZOVA_WRITE_GOLDENS")) return QByteArray("<write>");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing golden>");
    }
    // Compares a written file with its golden; ZOVA_WRITE_GOLDENS=1 writes the golden instead.
    static void ExpectGolden(const QString& path, const QString& golden) {
        const QByteArray written = Get(path);
        // When goldens are being written nothing is compared, so such a run says nothing about
        // whether the output is right.
        if (qEnvironmentVariableIsSet("ZOVA_WRITE_GOLDENS")) {
            QFile f(SourcePath("tests/reports/goldens/") + golden);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
            return;
        }
        EXPECT_EQ(written, Golden(golden)) << golden.toStdString();
    }

    QString m_logDrive = QStringLiteral("D");
    // Left empty, so report paths fall back to the log drive until a test sets it.
    QString m_reportDrive;
    std::int32_t m_user = 7;

private:
    DataPaths::Inputs m_oldInputs;
};

// Host time (seconds since 1 January 1980) of a date and time.
inline qint64 ReportHostTime(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0) {
    // For example, 2 January 1980 at 01:02:03 gives 86400 + 3723 = 90123.
    return (ExchangeTime::DaysFromCivil(year, month, day) -
            ExchangeTime::DaysFromCivil(1980, 1, 1)) *
               86400 +
           hour * 3600 + minute * 60 + second;
}

// A report packet under construction: the header in local order, the body in wire order.
class PacketBuilder {
public:
    // The buffer starts as zeros, so a field that is not set reads as zero. The size must be above
    // 40 to hold the record type that follows the header, and within 16 bits because it is also
    // stored as the header's length.
    PacketBuilder(std::int16_t code, char recordType, int size) : m_bytes(size, '\0') {
        MessageHeader header{};
        header.transCode = code;
        header.length = std::int16_t(size);
        std::memcpy(m_bytes.data(), &header, sizeof header);
        m_bytes[40] = recordType;
    }
    PacketBuilder& U8(int at, std::uint8_t v) {
        m_bytes[at] = char(v);
        return *this;
    }
    PacketBuilder& I16(int at, std::int16_t v) {
        // Going through the unsigned type keeps the shift well defined for negative values: 1000
        // becomes 03 E8 and -1 becomes FF FF.
        m_bytes[at] = char(std::uint16_t(v) >> 8);
        m_bytes[at + 1] = char(v);
        return *this;
    }
    PacketBuilder& I32(int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = char(std::uint32_t(v) >> (24 - 8 * i));
        return *this;
    }
    PacketBuilder& F64(int at, double v) {
        std::uint64_t bits;
        // Copies the bit pattern unchanged so that it can be sent high byte first: 1000.0 starts
        // with 40 8F 40.
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            m_bytes[at + i] = char(bits >> (56 - 8 * i));
        return *this;
    }
    PacketBuilder& Text(int at, const char* text) {
        // No terminator is written; the zeros already in the buffer pad the field. The length is
        // not checked, so the text must fit between its offset and the packet's end.
        std::memcpy(m_bytes.data() + at, text, std::strlen(text));
        return *this;
    }
    // Sets the header's total length apart from the bytes held.
    PacketBuilder& Length(std::int16_t length) {
        // Stored in local order like the rest of the header, so I16 would not do here. The buffer
        // keeps its size.
        std::memcpy(m_bytes.data() + 38, &length, 2);
        return *this;
    }
    // The reference is valid only as long as the builder, so copy the bytes when the builder is a
    // temporary.
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Answers every Report Printing Option dialog that opens while it lives with Yes or No (and the
// save box as given), counting the questions.
class PrintOptionAnswerer {
public:
    explicit PrintOptionAnswerer(bool yes, bool save = false) {
        // A zero interval fires on every pass of the event loop, including the loop a modal dialog
        // runs while the test's own code is held up.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, yes, save] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CReportPrintOptionDlg*>(w);
                // A dialog that was answered may still exist while hidden; skipping it keeps a
                // question from being counted twice.
                if (!dialog || !dialog->isVisible()) continue;
                questions << dialog->findChild<QWidget*>(QStringLiteral("1091"))
                                 ->property("text")
                                 .toString();
                // The box has to be ticked before the button is clicked, because the click gives
                // the dialog its answer.
                if (save) dialog->findChild<QAbstractButton*>(QStringLiteral("3"))->setChecked(true);
                dialog->findChild<QPushButton*>(yes ? QStringLiteral("6") : QStringLiteral("7"))
                    ->click();
            }
        });
        m_timer.start();
    }
    // The text of each question answered, in order, so a test can check how often the user was
    // asked.
    QStringList questions;

private:
    QTimer m_timer;
};
