// The upload of clients' opening positions: valid lines stored, rejected lines marked in place.

#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "positions/NetPosUploadReader.h"
#include "tests/positions/NetPosFixture.h"

#include <QDir>
#include <QFile>

namespace {

// Drives an upload of opening positions from a file on disk to the fake database. Line and Future
// build fixed-width records, Upload writes them, runs the engine and hands back the file's bytes
// afterwards, so a test can compare what was sent with what the engine left. A valid line shows up
// in db->stored and keeps its bytes; a rejected one gets an error code written over its own tail,
// the file's length staying the same. The status text tells the count of errors or that the file
// could not be used.
class NetPosUploadTest : public NetPosFixture {
protected:
    static constexpr char kPath[] = "D:\\UP\\opening.txt";

    // One line of the layout: 117 characters and CR LF.
    static QByteArray Line(const char* account, const char* instrument, const char* symbol,
                           const char* expiry, const char* strike, const char* option,
                           const char* q1, const char* q2, const char* q3, const char* q4,
                           const char* price) {
        // Pads with blanks on the right and cuts text that is too long, so a wrong argument cannot
        // shift the columns after it.
        auto f = [](const char* text, int width) {
            return QByteArray(text).leftJustified(width, ' ', true);
        };
        // Eleven fields of 106 characters and eleven commas make 117. The four quantities start at
        // columns 55, 65, 75 and 85, the price at 95, and the last ten blanks, from 107, are where
        // the error code is put.
        QByteArray line = f(account, 10) + ',' + f(instrument, 6) + ',' + f(symbol, 10) + ',' +
                          f(expiry, 10) + ',' + f(strike, 11) + ',' + f(option, 2) + ',' +
                          f(q1, 9) + ',' + f(q2, 9) + ',' + f(q3, 9) + ',' + f(q4, 9) + ',' +
                          f(price, 11) + ',' + QByteArray(10, ' ');
        EXPECT_EQ(line.size(), 117);
        return line + "\r\n";
    }
    static QByteArray Future(const char* account, const char* q1, const char* price = "74.5") {
        return Line(account, "FUTCUR", "USDINR", "28JAN2026", "", "", q1, "", "", "", price);
    }
    // Replaces the file with content, uploads it through the engine as the user would, and returns
    // the file as it stands afterwards. The file must be closed before UploadFile, so that the
    // bytes are on disk and the engine may replace it.
    QByteArray Upload(const QByteArray& content) {
        QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\UP")));
        QFile f(zfs::NativePath(QLatin1String(kPath)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        Control(NetPosCtl::kUploadFile).text = QLatin1String(kPath);
        Engine().UploadFile();
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

} // namespace

TEST_F(NetPosUploadTest, ValidLinesAreStoredAndTheFileIsLeftAsItWas) {
    const QByteArray file =
        Future("C1", "10") + Future("C2", "0", "74.25") +
        Line("C3", "OPTCUR", "USDINR", "28JAN2026", "825000000", "CE", "0", "0", "5", "0", "1.5");
    // The second line fills one quantity and leaves the other three blank: one nonzero quantity is
    // enough. With the line end a record takes 119 bytes, so mid(2 * 119) is the option's line.
    const QByteArray withQty2 =
        Future("C1", "10") +
        Line("C2", "FUTCUR", "USDINR", "28JAN2026", "999", "PE", "", "4", "", "", "74.25") +
        file.mid(2 * 119);
    EXPECT_EQ(Upload(withQty2), withQty2);
    EXPECT_EQ(Status(), QStringLiteral("Updation completed successfully "));
    ASSERT_EQ(db->stored.size(), 3u);
    EXPECT_EQ(db->stored[0].token, 1001);
    EXPECT_EQ(db->stored[0].buyOpenQty, 10);
    EXPECT_DOUBLE_EQ(db->stored[0].marketPrice, 74.5);
    EXPECT_EQ(db->stored[1].buyCloseQty, 4); // a future whatever its strike and option type
    EXPECT_EQ(db->stored[2].token, 1003);
    EXPECT_EQ(db->stored[2].sellOpenQty, 5);
    EXPECT_EQ(FieldText(db->stored[2].accountCode), QByteArrayView("C3"));
}

TEST_F(NetPosUploadTest, RejectedLinesCarryTheirCodes) {
    QByteArray noComma = Future("C9", "1");
    // Column 54 holds the comma between the option type and the first quantity.
    noComma[54] = ' ';
    const QByteArray lines[] = {
        Future("", "1"),                                                            // 532
        Future("M1234X", "1"),                                                      // 532
        Line("C1", "FUTXXX", "USDINR", "28JAN2026", "", "", "1", "", "", "", "74"), // 513
        Line("C1", "FUTCUR", "USDINR", "30JAN2026", "", "", "1", "", "", "", "74"), // 513
        Future("C1", "0"),                                                          // 18011
        Future("C1", "1x"),                                                         // 18011
        Line("C", "FUTCUR", "USDINR", "28JAN2026", "", "", "-5", "", "3", "", "7"), // 18011
        Future("C1", "1", "7a"),                                                    // 513
        Future("C1", "1", "0000000.000"),                                           // 18017
        Future("C1", "1", "00000000000"),                                           // 18017
        noComma,                                                                    // 548
        Future("C1", "1"),                                                          // stored
    };
    QByteArray file;
    for (const QByteArray& l : lines)
        file += l;
    // Refused for its missing line end, though its 117 characters are valid.
    file += Future("C2", "1").left(117); // a last line without its line end
    const QByteArray after = Upload(file);
    // Marks overwrite bytes and never insert any, so line i still starts at i * 119.
    ASSERT_EQ(after.size(), file.size());
    const char* codes[] = {"532       ", "532       ", "513       ", "513       ", "18011     ",
                           "18011     ", "18011     ", "513       ", "18017     ", "18017     "};
    // A code takes the ten columns from 107, padded with blanks to cover whatever stood there.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(after.mid(i * 119 + 107, 10), QByteArray(codes[i])) << i;
    // A line whose layout is broken has no code field to rely on, so its mark goes over the last
    // four characters, 113 to 116, just before the line end.
    EXPECT_EQ(after.mid(10 * 119 + 113, 6), QByteArray(",548\r\n"));
    EXPECT_EQ(after.mid(11 * 119, 119), file.mid(11 * 119, 119));
    EXPECT_TRUE(after.endsWith(",548"));
    // Thirteen lines went in: ten with a code in its field, two marked 548, one stored. That gives
    // the 12 errors of the status, and shows that good lines are stored although others fail.
    EXPECT_EQ(db->stored.size(), 1u);
    EXPECT_EQ(Status(), QStringLiteral("Errors in 12 record/s ,check for error codes in file "
                                       "D:\\UP\\opening.txt "));
}

// A quantity reads as the number its nine columns hold, wherever it stands in them; blanks
// inside a number make it none.
TEST_F(NetPosUploadTest, QuantitiesReadTheNumberTheirFieldHolds) {
    struct Case {
        const char* quantity;
        int stored; // -1: the line is refused with 18011
    };
    const Case cases[] = {
        {"      100", 100}, {"100      ", 100}, {"   100   ", 100}, {"999999999", 999999999},
        {"1 00     ", -1},  {"     -100", -1},  {"    +100 ", -1},  {"         ", -1},
    };
    for (const Case& c : cases) {
        db->stored.clear();
        // The same text goes into the first and third quantity, which are stored as buyOpenQty and
        // sellOpenQty, so both columns are held to the same reading.
        const QByteArray line = Line("C1", "FUTCUR", "USDINR", "28JAN2026", "", "", c.quantity, "",
                                     c.quantity, "", "74");
        const QByteArray after = Upload(line);
        if (c.stored < 0) {
            EXPECT_EQ(after.mid(107, 10), QByteArray("18011     ")) << c.quantity;
            EXPECT_TRUE(db->stored.empty()) << c.quantity;
            continue;
        }
        EXPECT_EQ(after, line) << c.quantity;
        ASSERT_EQ(db->stored.size(), 1u) << c.quantity;
        EXPECT_EQ(db->stored[0].buyOpenQty, c.stored) << c.quantity;
        EXPECT_EQ(db->stored[0].sellOpenQty, c.stored) << c.quantity;
    }
}

TEST_F(NetPosUploadTest, AStoreThatFailsIsCountedAndTheFileMustOpen) {
    // The line itself is valid here; the refusal comes from the database and is counted like a
    // rejected line.
    db->refuseWrites = true;
    Upload(Future("C1", "10"));
    EXPECT_EQ(Status(), QStringLiteral("Errors in 1 record/s ,check for error codes in file "
                                       "D:\\UP\\opening.txt "));
    Control(NetPosCtl::kUploadFile).text = QStringLiteral("D:\\UP\\missing.txt");
    Engine().UploadFile();
    EXPECT_EQ(Status(), QStringLiteral("Could not open specified file"));
    Control(NetPosCtl::kUploadFile).text.clear();
    Engine().UploadFile();
    EXPECT_EQ(Status(), QStringLiteral("Please Enter the File Name"));

    // A piece too short for its mark is left as it is.
    CNetPosUploadReader reader;
    QFile f(zfs::NativePath(QLatin1String(kPath)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("C1");
    f.close();
    // The reader is called directly for its result, the number of errors: two bytes are one bad
    // line, too short to hold the four characters of a mark.
    EXPECT_EQ(reader.Process(QLatin1String(kPath)), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("C1"));
}

// The marks reach the file whole or not at all: a file that cannot take them (its replacement
// not written, or not put in its place) is left as it was, nothing of it is stored, and the
// upload is told as failed instead of naming codes the file does not hold.
TEST_F(NetPosUploadTest, MarksThatCannotBeWrittenLeaveTheFileWholeAndStoreNothing) {
    // The first line is valid and the second needs a mark. The valid one must wait until the marks
    // are in the file, or it would be stored from an upload told as failed.
    const QByteArray file = Future("C1", "10") + Future("", "1");
    for (const char* point : {"file.write", "file.rename"}) {
        SCOPED_TRACE(point);
        // Disarms the fault at the end of each round, so the next round and the upload after the
        // loop start without it.
        fault::ScopedReset reset;
        fault::FailOnCall(point, 1);
        EXPECT_EQ(Upload(file), file);
        EXPECT_EQ(Status(), QStringLiteral("Could not open specified file"));
        EXPECT_TRUE(db->stored.empty());
        // The replacement is not left lying beside the file, whichever of the two steps failed.
        EXPECT_EQ(QDir(zfs::NativePath(QStringLiteral("D:\\UP"))).entryList(QDir::Files),
                  QStringList{QStringLiteral("opening.txt")});
    }
    // Once the file takes them, the upload goes as before.
    EXPECT_EQ(Upload(file).mid(119 + 107, 10), QByteArray("532       "));
    EXPECT_EQ(db->stored.size(), 1u);
}
