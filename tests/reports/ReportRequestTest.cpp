/*
 * Checks how a user's report list is kept on disk: the bytes a first load writes, which file
 * supplies which entry, and what happens to a file that fails the layout checks. The tests change
 * the fixture's user and drives, load a request object, then read the result both as raw file
 * bytes and through GetEntryInfo. The derivatives list is tested in depth with images patched from
 * the class's own defaults, while the capital market list gets a layout check of its own. A load
 * has to come before a save, since loading creates a missing file and decides whether saving is
 * allowed.
 */
#include "reports/ReportRequest.h"
#include "services/ExchangeTime.h"
#include "tests/reports/ReportTestSupport.h"

#include <QDir>
#include <QtEndian>

namespace {

// Bytes in one derivatives entry. Entries start after a 4-byte head, so entry i is at 4 + i * 72
// and entry 2 at 148.
constexpr int kRequestTestDerivEntry = 72;

// Midnight of the date in seconds since 1 January 1980: 2 January 1980 gives 86400, and 5 March
// 2026 gives 16865 days or 1457136000, which still fits the file's 32-bit time.
qint64 RequestTestHostDay(int year, int month, int day) {
    return (ExchangeTime::DaysFromCivil(year, month, day) -
            ExchangeTime::DaysFromCivil(1980, 1, 1)) *
           86400;
}

// A derivatives request image whose every entry has the copies digit and the time given.
QByteArray RequestTestDerivImage(char copies, std::int32_t generated) {
    // Starting from the default image keeps the count and titles valid, so only the two patched
    // fields differ from a new file. In entry 0 these are byte 9 for the copies and bytes 68 to 71
    // for the time.
    CDerivReportRequest defaults;
    defaults.ResetEntries();
    QByteArray image = defaults.Image();
    for (int i = 0; i < 8; ++i) {
        image[4 + i * kRequestTestDerivEntry + 5] = copies;
        qToLittleEndian<std::int32_t>(generated,
                                      image.data() + 4 + i * kRequestTestDerivEntry + 64);
    }
    return image;
}

class ReportRequestTest : public ReportSandbox {
protected:
    // The number is padded with zeros to five digits, so user 7 has TRPT00007.RRQ. User 0 names
    // the common file.
    QString UserFile(int user) const {
        return QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\TRPT%1.RRQ")
            .arg(user, 5, 10, QLatin1Char('0'));
    }
};

TEST_F(ReportRequestTest, AFirstStartCreatesTheUsersFileWithEightDefaultEntries) {
    CDerivReportRequest request;
    ASSERT_EQ(request.Load(), 1) << request.LastError().toStdString();
    const QByteArray file = Get(UserFile(7));
    // 4 + 30 * 72 = 2164: the file has room for thirty entries although only eight are in use.
    ASSERT_EQ(file.size(), 2164);
    EXPECT_EQ(file, request.Image());
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(file.constData()), 8);
    // The file holds only the first twelve characters of a title, which is why some are cut
    // mid-word and "TRADES DONE " ends in a space.
    const char* titles[] = {"OPEN ORDERS",  "ORDER LOG",    "TRADES DONE ", "MARKET STATI",
                            "SPREAD ORDER", "SPREAD TRADE", "MARKET INDIC", "SPREAD MARKE"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const char* entry = file.constData() + 4 + i * kRequestTestDerivEntry;
        EXPECT_EQ(entry[1], char(i + 1));
        EXPECT_EQ(entry[5], '1');
        // Titles shorter than twelve characters are padded with zero bytes, which must go before
        // the comparison: OPEN ORDERS has eleven characters and one zero.
        EXPECT_EQ(QByteArray(entry + 42, 12).replace('\0', ""), QByteArray(titles[i]));
        EXPECT_EQ(qFromLittleEndian<std::int32_t>(entry + 64), 0);
        EXPECT_EQ(qFromLittleEndian<std::int32_t>(entry + 68), 1);
    }
    // The entries past the eighth stay zero.
    EXPECT_EQ(file.mid(4 + 8 * kRequestTestDerivEntry),
              QByteArray(22 * kRequestTestDerivEntry, '\0'));

    ReportEntryInfo info;
    request.GetEntryInfo(info, 2);
    // The full title comes back although the file holds just "TRADES DONE ", so it cannot have
    // been read from the stored text.
    EXPECT_EQ(info.title, QStringLiteral("TRADES DONE TODAY"));
    EXPECT_EQ(info.copies, QStringLiteral("1"));
    EXPECT_EQ(info.copiesNumber, 1);
    // A generation time of zero is shown as an empty date and time, not as 1 January 1980.
    EXPECT_TRUE(info.date.isEmpty());
    EXPECT_TRUE(info.time.isEmpty());
}

TEST_F(ReportRequestTest, TheCommonFileWinsForTheThreeBroadcastEntries) {
    // The two files differ in day, time and copies, so whichever file an entry was read from shows
    // in each of the three fields.
    const qint64 userTime = RequestTestHostDay(2026, 3, 5) + 9 * 3600;
    const qint64 commonTime = RequestTestHostDay(2026, 3, 6) + 17 * 3600 + 30 * 60 + 5;
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports"))));
    Put(UserFile(7), RequestTestDerivImage('3', std::int32_t(userTime)));
    Put(UserFile(0), RequestTestDerivImage('5', std::int32_t(commonTime)));

    CDerivReportRequest request;
    ASSERT_EQ(request.Load(), 1);
    for (int position = 0; position < 8; ++position) {
        SCOPED_TRACE(position);
        ReportEntryInfo info;
        request.GetEntryInfo(info, position);
        // Market statistics, market indices and spread market are the entries taken from user 0's
        // file. The other five come from the user's own.
        const bool broadcast = position == 3 || position == 6 || position == 7;
        EXPECT_EQ(info.copies, broadcast ? QStringLiteral("5") : QStringLiteral("3"));
        EXPECT_EQ(info.date,
                  broadcast ? QStringLiteral("06 MAR 2026") : QStringLiteral("05 MAR 2026"));
        EXPECT_EQ(info.time, broadcast ? QStringLiteral("17:30:05") : QStringLiteral("09:00:00"));
    }

    // Without the common file the broadcast entries read as never generated, one copy.
    ASSERT_TRUE(QFile::remove(zfs::NativePath(UserFile(0))));
    // The same object is loaded again, so neither the 5 from the earlier load nor the 3 in the
    // user's own file may show up in a broadcast entry.
    ASSERT_EQ(request.Load(), 1);
    ReportEntryInfo info;
    request.GetEntryInfo(info, 6);
    EXPECT_EQ(info.title, QStringLiteral("MARKET INDICES"));
    EXPECT_EQ(info.copies, QStringLiteral("1"));
    EXPECT_TRUE(info.date.isEmpty());
    request.GetEntryInfo(info, 0);
    EXPECT_EQ(info.copies, QStringLiteral("3"));
}

TEST_F(ReportRequestTest, TwoUsersKeepSeparateFilesAndCopiesZeroIsKept) {
    CDerivReportRequest first;
    ASSERT_EQ(first.Load(), 1);
    first.SetCopies(0, '0');
    first.SetCopies(1, 'x'); // not a digit: ignored
    ASSERT_EQ(first.Save(), 1);

    // The fixture's callback reads m_user when it is called, so objects used from here on belong
    // to user 12.
    m_user = 12;
    CDerivReportRequest second;
    ASSERT_EQ(second.Load(), 1);
    ReportEntryInfo info;
    second.GetEntryInfo(info, 0);
    EXPECT_EQ(info.copies, QStringLiteral("1"));
    EXPECT_TRUE(Exists(UserFile(12)));

    m_user = 7;
    CDerivReportRequest again;
    ASSERT_EQ(again.Load(), 1);
    again.GetEntryInfo(info, 0);
    // Zero copies is a valid choice and must survive the reload without turning back into the
    // default of 1.
    EXPECT_EQ(info.copies, QStringLiteral("0"));
    EXPECT_EQ(info.copiesNumber, 0);
    again.GetEntryInfo(info, 1);
    EXPECT_EQ(info.copies, QStringLiteral("1"));
}

TEST_F(ReportRequestTest, ADamagedFileIsRefusedAndLeftAsItIs) {
    QByteArray wrongCount = RequestTestDerivImage('2', 0);
    // Thirty entries would fit the file's size exactly, so only the check that the count is 8 can
    // refuse this image.
    qToLittleEndian<std::int16_t>(30, wrongCount.data());
    QByteArray reserved = RequestTestDerivImage('2', 0);
    // Bytes 2 and 3, between the count and the first entry, have to be zero.
    reserved[2] = 1;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"short", RequestTestDerivImage('2', 0).left(100)},
        {"long", RequestTestDerivImage('2', 0) + "x"},
        {"count", wrongCount},
        {"reserved", reserved},
        {"empty", QByteArray()},
    };
    // Put opens the file but does not create folders, so the folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports"))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(UserFile(7), c.bytes);
        CDerivReportRequest request;
        // A file that is present but empty is refused too. Only a missing file is replaced by a
        // default one.
        EXPECT_EQ(request.Load(), 0);
        EXPECT_TRUE(request.LastError().contains(QStringLiteral("damaged")))
            << request.LastError().toStdString();
        EXPECT_EQ(Get(UserFile(7)), c.bytes);
        // The list still shows its defaults.
        ReportEntryInfo info;
        request.GetEntryInfo(info, 0);
        EXPECT_EQ(info.title, QStringLiteral("OPEN ORDERS"));
        EXPECT_EQ(info.copies, QStringLiteral("1"));
        // Saving the list writes nothing over it either.
        request.SetCopies(0, '5');
        // The failed load also blocks saving, so a changed list cannot overwrite bytes that could
        // not be read.
        EXPECT_EQ(request.Save(), 0);
        EXPECT_EQ(Get(UserFile(7)), c.bytes);
    }
}

TEST_F(ReportRequestTest, TheFolderIsOnTheReportDriveElseOnTheLogDrive) {
    CDerivReportRequest deriv;
    CCmReportRequest cm;
    // With no report drive set, the path falls back to the log drive, D.
    EXPECT_EQ(deriv.GetRequestFilePath(1),
              QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\TRPT00007.RRQ"));
    m_reportDrive = QStringLiteral("E");
    // The object was made before the drive changed, yet the path follows it: the path is worked
    // out at each call. The true argument selects the common file of user 0.
    EXPECT_EQ(deriv.GetRequestFilePathEx(1, true),
              QStringLiteral("E:\\ZovaCDData-PLW\\CDReports\\TRPT00000.RRQ"));
    EXPECT_EQ(cm.GetRequestFilePath(0),
              QStringLiteral("E:\\ZovaPlusData-PLW\\CMReports\\TRPT00007.RRQ"));
    // Market 0 is the capital market and 1 the derivatives; 2 has no folder and gives an empty
    // path.
    EXPECT_TRUE(deriv.GetRequestFilePath(2).isEmpty());
    m_reportDrive.clear();
    m_logDrive.clear();
    EXPECT_TRUE(deriv.GetRequestFilePath(1).isEmpty());
    CDerivReportRequest nowhere;
    EXPECT_EQ(nowhere.Load(), 0);
}

TEST_F(ReportRequestTest, TheCapitalMarketListHasFiveKindsIn52ByteEntries) {
    CCmReportRequest request;
    ASSERT_EQ(request.Load(), 1);
    const QByteArray file = Get(QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\TRPT00007.RRQ"));
    // 4 + 30 * 52 = 1564: the same head and thirty places as the derivatives file, with shorter
    // entries.
    ASSERT_EQ(file.size(), 1564);
    EXPECT_EQ(request.GetCount(), 5);
    // The fifth entry starts at 4 + 4 * 52 = 212. Its title is at offset 23, not at 42 as in a
    // derivatives entry.
    const char* fifth = file.constData() + 4 + 4 * 52;
    EXPECT_EQ(fifth[1], 5);
    EXPECT_EQ(QByteArray(fifth + 23, 12), QByteArray("MARKET INDIC"));
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(fifth + 48), 1);
    ReportEntryInfo info;
    request.GetEntryInfo(info, 4);
    EXPECT_EQ(info.title, QStringLiteral("MARKET INDICES"));
}

} // namespace
