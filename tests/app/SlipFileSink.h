#pragma once

// The default printer's queue of the road tests: each ended document goes to a file of its own
// in a folder, in order.

#include "printing/PrinterDC.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

// A printer queue that writes each ended document to a file of its own in a folder.
class SlipFileSink final : public CRawSpooler {
public:
    explicit SlipFileSink(QString folder) : m_folder(std::move(folder)) {}
    bool Open() override { return true; }
    bool StartDocument(const QByteArray&) override {
        m_bytes.clear();
        return true;
    }
    void Write(QByteArrayView bytes) override { m_bytes += bytes.toByteArray(); }
    bool EndDocument() override {
        const int n = int(QDir(m_folder).entryList(QDir::Files).size());
        QFile file(m_folder + QStringLiteral("/job%1").arg(n));
        return file.open(QIODevice::WriteOnly) && file.write(m_bytes) == m_bytes.size();
    }

private:
    QString m_folder;
    QByteArray m_bytes;
};

// The documents the sink wrote to the folder, oldest first.
inline QList<QByteArray> SlipSinkJobs(const QString& folder) {
    QList<QByteArray> jobs;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly)) jobs << file.readAll();
    }
    return jobs;
}
