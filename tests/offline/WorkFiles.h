#pragma once

// The order and result files of an offline test, by name in the fixture's working folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

template <class Fixture> class WithWorkFiles : public Fixture {
protected:
    QString Disk(const char* name) const { return QDir(this->workFolder()).filePath(name); }
    void WriteDisk(const char* name, const QByteArray& bytes) const {
        QFile f(Disk(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadDisk(const char* name) const {
        QFile f(Disk(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
