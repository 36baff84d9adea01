/*
 * Checks a registry that is kept in memory and saved as a text file in the .reg export format.
 * Changes are gathered and written a moment later, on RegFlushKey or when the process exits, so a
 * test that wants to see the saved state flushes first. ZOVA_REGISTRY names the file, and pointing
 * it at another path makes the store load that one, which separates what was saved from what is
 * merely remembered. Damage, unreadable files and failed saves arrive at one reporter callback,
 * which tests collect in a list. Child processes serve where a test needs a second reader, an exit
 * or a kill.
 */
#include "platform/fault/FaultInjection.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFormat.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zreg;

namespace {

const QString kProductKey = QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW");

class RegistryTest : public Sandbox {
protected:
    // A reporter from Collect() refers to a list local to the test, which is gone by now. It is
    // removed before the sandbox is torn down, so that nothing done there can call it.
    void TearDown() override {
        SetDamageReporter(nullptr);
        Sandbox::TearDown();
    }

    // Collects the store's reports, each led by what it tells ("damaged: ...").
    static DamageReporter Collect(QStringList& reports) {
        // Captures the list by reference, so the list must live for as long as the reporter is
        // installed.
        return [&reports](StoreReport kind, const QString& text) {
            const char* name = kind == StoreReport::Damaged      ? "damaged"
                               : kind == StoreReport::Unreadable ? "unreadable"
                                                                 : "not saved";
            reports << QLatin1String(name) + QStringLiteral(": ") + text;
        };
    }

    // Points the store at a copy of its file as written now, so that what follows is read from
    // disk.
    void readBackFromFile() {
        // The copy is taken from disk, so changes still waiting in memory have to be written
        // first.
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), zreg::ERROR_SUCCESS);
        // The number gives a new name each time: QFile::copy refuses to overwrite, and an
        // unchanged path would not lead the store to a new file.
        const QString copy = root() + QStringLiteral("/copy%1.reg").arg(++m_copies);
        ASSERT_TRUE(QFile::copy(registryFile(), copy));
        qputenv("ZOVA_REGISTRY", copy.toLocal8Bit());
    }

    // Makes missing parent keys on the way and opens the key if it exists. A failure is recorded
    // but does not stop the test. The handle is the caller's to close.
    static HKEY create(const QString& path, std::uint32_t* disposition = nullptr) {
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, &key, disposition), zreg::ERROR_SUCCESS);
        return key;
    }

    // Any failure gives the marker, not just an absent value, whereas a stored empty text comes
    // back empty.
    static QString text(HKEY key, const QString& name) {
        QString value;
        return RegGetString(key, name, &value) == zreg::ERROR_SUCCESS ? value
                                                                      : QStringLiteral("<missing>");
    }

    // Keeps the order of enumeration, which some tests check. The walk ends at the first answer
    // other than success, so an error looks like the end of the list.
    static QStringList subkeys(HKEY key) {
        QStringList names;
        QString name;
        for (std::uint32_t i = 0; RegEnumKeyEx(key, i, &name) == zreg::ERROR_SUCCESS; ++i)
            names << name;
        return names;
    }

    static QStringList values(HKEY key) {
        QStringList names;
        QString name;
        for (std::uint32_t i = 0; RegEnumValue(key, i, &name) == zreg::ERROR_SUCCESS; ++i)
            names << name;
        return names;
    }

    // A file that cannot be opened reads as empty, so a search in it finds nothing.
    QByteArray fileBytes() const {
        QFile file(registryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Goes behind the store's back, so tests call it before their first registry call, which is
    // the one that loads the file.
    void writeFile(const QByteArray& bytes) const {
        QFile file(registryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The names in the folder of the store's file.
    QStringList folderEntries() const { return QDir(root()).entryList(QDir::Files); }

    int m_copies = 0;
};

TEST_F(RegistryTest, KeysOpenWithoutRegardToCaseAndKeepTheirSpelling) {
    std::uint32_t disposition = 0;
    HKEY key = create(kProductKey, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(RegSetString(key, QStringLiteral("DefaultMarket"), QStringLiteral("CD")),
              zreg::ERROR_SUCCESS);
    // Differs from the first write in case only, so it replaces that value's data. The spelling of
    // the first write stays, as the list of names below shows.
    ASSERT_EQ(RegSetString(key, QStringLiteral("DEFAULTMARKET"), QStringLiteral("CM")),
              zreg::ERROR_SUCCESS);

    HKEY again = create(QStringLiteral("software\\qxeil\\zovacd-plw"), &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(text(again, QStringLiteral("defaultmarket")), QStringLiteral("CM"));
    EXPECT_EQ(values(again), QStringList{QStringLiteral("DefaultMarket")});

    HKEY software = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software"), &software),
              zreg::ERROR_SUCCESS);
    EXPECT_EQ(subkeys(software), QStringList{QStringLiteral("QXEIL")});

    // An empty subkey opens the key itself; opening a missing key creates nothing.
    HKEY same = 0;
    ASSERT_EQ(RegOpenKeyEx(key, QString(), &same), zreg::ERROR_SUCCESS);
    EXPECT_EQ(text(same, QStringLiteral("DefaultMarket")), QStringLiteral("CM"));
    HKEY missing = 0;
    EXPECT_EQ(RegOpenKeyEx(key, QStringLiteral("Application Settings"), &missing),
              zreg::ERROR_FILE_NOT_FOUND);
    // A failed open leaves the handle at 0.
    EXPECT_EQ(missing, 0u);
    EXPECT_FALSE(
        RegKeyExists(HKEY_CURRENT_USER, kProductKey + QStringLiteral("\\Application Settings")));
    // A backslash at the end of a path is ignored.
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\QXEIL\\")));

    // The handles key, again and same lead to one key, yet each is separate and has to be closed
    // by itself.
    for (HKEY k : {key, again, software, same})
        EXPECT_EQ(RegCloseKey(k), zreg::ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetString(key, QStringLiteral("x"), QStringLiteral("y")), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, QueryGivesTheSizeFirstThenTheData) {
    HKEY key = create(kProductKey);
    ASSERT_EQ(RegSetString(key, QStringLiteral("LogDrive"), QStringLiteral("D")),
              zreg::ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(key, QStringLiteral("Empty"), QString()), zreg::ERROR_SUCCESS);
    ASSERT_EQ(RegSetDword(key, QStringLiteral("Count"), 42), zreg::ERROR_SUCCESS);

    // The stored size of a text includes its closing NUL, so an empty text takes 1 byte. A DWORD
    // is 4 bytes, lowest first: 42 is 2a 00 00 00. The lengths are given because QByteArray would
    // otherwise stop at the first NUL.
    struct Case {
        const char* name;
        std::uint32_t type;
        QByteArray data;
    } cases[] = {
        {"LogDrive", REG_SZ, QByteArray("D\0", 2)},
        {"Empty", REG_SZ, QByteArray("\0", 1)},
        {"Count", REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
    };
    // Asks three times: without a buffer for the size, with a buffer one byte short, then with the
    // right size. For "LogDrive" the size is 2; an offer of 1 is refused and corrected to 2, and
    // the last call delivers "D" and its NUL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t type = 0, size = 0;
        ASSERT_EQ(RegQueryValueEx(key, QLatin1String(c.name), &type, nullptr, &size),
                  zreg::ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, std::uint32_t(c.data.size()));
        // Filled with ff so that a byte the call fails to write cannot pass for an expected 0.
        QByteArray buffer(qsizetype(size), '\xff');
        // For "Empty" this is 0, but the pointer is not null, so the call is a real read into too
        // little room and not a question for the size.
        std::uint32_t tooSmall = size - 1;
        EXPECT_EQ(RegQueryValueEx(key, QLatin1String(c.name), &type, buffer.data(), &tooSmall),
                  ERROR_MORE_DATA);
        EXPECT_EQ(tooSmall, size);
        ASSERT_EQ(RegQueryValueEx(key, QLatin1String(c.name), &type, buffer.data(), &size),
                  zreg::ERROR_SUCCESS);
        EXPECT_EQ(buffer, c.data);
    }
    std::uint32_t size = 0;
    EXPECT_EQ(RegQueryValueEx(key, QStringLiteral("Nope"), nullptr, nullptr, &size),
              zreg::ERROR_FILE_NOT_FOUND);
    std::uint32_t dword = 0;
    EXPECT_EQ(RegGetDword(key, QStringLiteral("count"), &dword), zreg::ERROR_SUCCESS);
    EXPECT_EQ(dword, 42u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingValuesAndKeyTrees) {
    HKEY product = create(kProductKey);
    HKEY user = create(kProductKey + QStringLiteral("\\User Settings\\CD\\1234"));
    ASSERT_EQ(RegSetString(user, QStringLiteral("Menu"), QStringLiteral("1")), zreg::ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(product, QStringLiteral("DefaultMarket"), QStringLiteral("CD")),
              zreg::ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteValue(product, QStringLiteral("defaultMARKET")), zreg::ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(product, QStringLiteral("DefaultMarket")), zreg::ERROR_FILE_NOT_FOUND);
    // Takes the whole branch with it, including the key that the handle user still refers to.
    EXPECT_EQ(RegDeleteTree(product, QStringLiteral("user settings")), zreg::ERROR_SUCCESS);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kProductKey + QStringLiteral("\\User Settings")));
    // The handle is still open but its key is gone, which is a different error from that of a
    // closed handle. The write must not bring the deleted branch back.
    EXPECT_EQ(RegSetString(user, QStringLiteral("Menu"), QStringLiteral("0")), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteTree(product, QStringLiteral("User Settings")), zreg::ERROR_FILE_NOT_FOUND);

    // The deletions have to hold in the file as well. The product key has lost its value and its
    // subkeys, yet it must still be there: an empty key is saved too.
    readBackFromFile();
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kProductKey));
    EXPECT_FALSE(
        RegKeyExists(HKEY_CURRENT_USER, kProductKey + QStringLiteral("\\User Settings\\CD")));
}

TEST_F(RegistryTest, EnumerationOrderIsStableAcrossTheFile) {
    HKEY key = create(kProductKey + QStringLiteral("\\Application Settings"));
    for (const char* name : {"zeta", "Alpha", "beta", "GAMMA"})
        RegCloseKey(
            create(kProductKey + QStringLiteral("\\Application Settings\\") + QLatin1String(name)));
    for (const char* name : {"CDDefault", "CMDefault", "BackUPDrive", "Version"})
        ASSERT_EQ(RegSetString(key, QLatin1String(name), QStringLiteral("x")), zreg::ERROR_SUCCESS);
    // Subkeys come sorted without regard to case, though they were made in another order; a plain
    // byte order would put "GAMMA" before "beta". Values keep the order in which they were first
    // set.
    const QStringList expectedKeys{"Alpha", "beta", "GAMMA", "zeta"};
    const QStringList expectedValues{"CDDefault", "CMDefault", "BackUPDrive", "Version"};
    EXPECT_EQ(subkeys(key), expectedKeys);
    EXPECT_EQ(values(key), expectedValues);
    QString name;
    // The four subkeys have indexes 0 to 3, so 4 is the first past the end. Asking again must give
    // the same answer.
    EXPECT_EQ(RegEnumKeyEx(key, 4, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyEx(key, 4, &name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);

    // The file has to carry the order of the values, which cannot be worked out from their names.
    readBackFromFile();
    key = create(kProductKey + QStringLiteral("\\Application Settings"));
    EXPECT_EQ(subkeys(key), expectedKeys);
    EXPECT_EQ(values(key), expectedValues);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheExportFormat) {
    // Chosen for what a line-based, quoted format finds hard: backslashes, quotes, line ends
    // inside a text, characters beyond ASCII and nothing at all. The empty name is the key's
    // default value, which the file writes as @.
    struct Case {
        QString name;
        QString value;
    } cases[] = {
        {QStringLiteral("Plain"), QStringLiteral("CD")},
        {QStringLiteral("Path"), QStringLiteral("D:\\ZOVACDDB-PLW\\")},
        {QStringLiteral("Quote \"q\""), QStringLiteral("say \"hi\" \\ bye")},
        {QStringLiteral("Lines"), QStringLiteral("one\ntwo\r\nthree\tfour")},
        {QStringLiteral("Unicode"), QStringLiteral("r\u00e9sum\u00e9 \u20b9")},
        {QStringLiteral("Empty"), QString()},
        {QString(), QStringLiteral("the default value")},
    };
    HKEY key = create(kProductKey);
    for (const Case& c : cases)
        ASSERT_EQ(RegSetString(key, c.name, c.value), zreg::ERROR_SUCCESS);
    // Has its top bit set, so a detour through a signed 32-bit number would show.
    ASSERT_EQ(RegSetDword(key, QStringLiteral("Count"), 0xdeadbeef), zreg::ERROR_SUCCESS);
    // A second root, to show that one file holds both trees.
    HKEY machine = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Vendor"), &machine),
              zreg::ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(machine, QStringLiteral("ServerName"), QStringLiteral("srv1")),
              zreg::ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(machine);

    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), zreg::ERROR_SUCCESS);
    const QString saved = QString::fromUtf8(fileBytes());
    EXPECT_TRUE(saved.startsWith(QStringLiteral("Windows Registry Editor Version 5.00\n\n")));
    // Looks at the text itself because a mistake shared by writer and reader would survive a round
    // trip. A backslash is doubled and a quote gets a backslash, so a path ending in one backslash
    // ends in two before its closing quote.
    for (const char* line :
         {"[HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW]\n",
          "\"Path\"=\"D:\\\\ZOVACDDB-PLW\\\\\"\n",
          "\"Quote \\\"q\\\"\"=\"say \\\"hi\\\" \\\\ bye\"\n", "@=\"the default value\"\n",
          "\"Count\"=dword:deadbeef\n", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n"})
        EXPECT_TRUE(saved.contains(QString::fromUtf8(line))) << line;

    readBackFromFile();
    key = create(kProductKey);
    for (const Case& c : cases)
        EXPECT_EQ(text(key, c.name), c.value) << c.name.toStdString();
    std::uint32_t count = 0;
    EXPECT_EQ(RegGetDword(key, QStringLiteral("Count"), &count), zreg::ERROR_SUCCESS);
    EXPECT_EQ(count, 0xdeadbeefu);
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Vendor")));
    RegCloseKey(key);

    // A fresh process reads the same file.
    QProcess child;
    // The child inherits this process's environment, so ZOVA_REGISTRY leads it to the same copy.
    child.start(BuiltProgram(QStringLiteral("zova-platform-helper")),
                {QStringLiteral("regget"), kProductKey, QStringLiteral("Unicode")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
    // Index 4 is the "Unicode" row asked for above; a row inserted before it would break this
    // check.
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), cases[4].value);
}

TEST_F(RegistryTest, DamagedFileKeepsItsReadablePartAndIsReportedOnce) {
    QFile file(registryFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW]\r\n"
               "\"DefaultMarket\"=\"CD\"\r\n"
               "\"Broken\"=\"no end\r\n"
               "garbage line\r\n"
               "\"Count\"=dword:zz\r\n"
               "[HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW\\Application Settings]\r\n"
               "\"CDDefault\"=\"Main\"\r\n"
               "[HKEY_CURRENT_USER\\SOFTWARE\\QX");
    file.close();
    QStringList reports;
    // Installed before the first registry call, because the report is made when that call loads
    // the file.
    SetDamageReporter(Collect(reports));

    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProductKey, &key), zreg::ERROR_SUCCESS);
    EXPECT_EQ(text(key, QStringLiteral("DefaultMarket")), QStringLiteral("CD"));
    EXPECT_EQ(text(key, QStringLiteral("Broken")), QStringLiteral("<missing>"));
    HKEY settings = 0;
    ASSERT_EQ(RegOpenKeyEx(key, QStringLiteral("Application Settings"), &settings),
              zreg::ERROR_SUCCESS);
    EXPECT_EQ(text(settings, QStringLiteral("CDDefault")), QStringLiteral("Main"));
    // One report covers all the bad lines and names the first of them.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("damaged: "))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("line 5"))) << reports[0].toStdString();

    // The next save writes a clean file.
    ASSERT_EQ(RegSetString(key, QStringLiteral("Version"), QStringLiteral("1")),
              zreg::ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(settings);
    readBackFromFile();
    EXPECT_TRUE(
        RegKeyExists(HKEY_CURRENT_USER, kProductKey + QStringLiteral("\\Application Settings")));
    // Loading the saved file brought no second report, so the bad lines were not written out
    // again.
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(RegistryTest, DamagedLinesAreRefusedOneByOneAndReportedOnce) {
    // One byte past the limit, the shortest name that must be refused.
    const QByteArray longKey(kMaxKeyNameLength + 1, 'k');
    const QByteArray longValue(kMaxValueNameLength + 1, 'v');
    // A bad value line costs that one value. A bad key line also costs the values below it, since
    // they would otherwise land in the key before it; the next good key line ends the loss. The
    // first NUL case gives its length, 11, because the literal would otherwise end at the NUL.
    struct Case {
        const char* what;
        QByteArray line;
        bool afterKept; // the value on the next line: lost with a key line that is refused
    } cases[] = {
        {"key name too long", "[HKEY_CURRENT_USER\\SOFTWARE\\Test\\" + longKey + "]", false},
        {"value name too long", "\"" + longValue + "\"=\"x\"", true},
        {"NUL in a text", QByteArray("\"Bad\"=\"a\0b\"", 11), true},
        {"NUL in a hex text", "\"Bad\"=hex(1):41,00,00,00,42,00,00,00", true},
        {"not UTF-8", "\"Bad\"=\"\xff\xfe\"", true},
        {"not UTF-8 in a key line", "[HKEY_CURRENT_USER\\SOFTWARE\\\xc3]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = root() + QStringLiteral("/%1.reg").arg(QLatin1String(c.what));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_CURRENT_USER\\SOFTWARE\\Test]\n" +
                  c.line +
                  "\n\"After\"=\"2\"\n"
                  "[HKEY_CURRENT_USER\\SOFTWARE\\Test\\Next]\n"
                  "\"Next\"=\"3\"\n");
        out.close();
        // A file of its own for each case makes the store load anew, so the cases cannot affect
        // one another.
        qputenv("ZOVA_REGISTRY", file.toLocal8Bit());
        QStringList reports;
        SetDamageReporter(Collect(reports));

        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Test"), &key),
                  zreg::ERROR_SUCCESS);
        EXPECT_EQ(values(key), c.afterKept ? QStringList{"After"} : QStringList{});
        EXPECT_EQ(subkeys(key), QStringList{"Next"});
        ASSERT_EQ(reports.size(), 1);
        // The header, a blank line and the key come first, so the line under test is the fourth.
        EXPECT_TRUE(reports[0].contains(QStringLiteral("line 4"))) << reports[0].toStdString();
        RegCloseKey(key);
        // The list belongs to this round of the loop and the reporter refers to it, so the
        // reporter has to go first.
        SetDamageReporter(nullptr);
    }
}

TEST_F(RegistryTest, ManyChangesAreWrittenTogetherAndSoonWithoutAFlush) {
    fault::ScopedReset reset;
    // The call number is far beyond what the test reaches, so the point is armed and counting but
    // nothing fails.
    fault::FailOnCall("registry.rename", 1 << 30); // counts the writes of the file
    HKEY key = create(kProductKey + QStringLiteral("\\User Settings\\CD\\1234"));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(RegSetString(key, QStringLiteral("Pane%1").arg(i), QString::number(i)),
                  zreg::ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), zreg::ERROR_SUCCESS);
    EXPECT_GE(fault::CallCount("registry.rename"), 1);
    // A save for each change would need 300 renames. The upper bound leaves room for the writer to
    // start before the loop is done.
    EXPECT_LE(fault::CallCount("registry.rename"), 3); // one, or a few on a slow machine
    EXPECT_TRUE(fileBytes().contains("\"Pane299\"=\"299\""));

    // A change left alone reaches the file by itself, in a moment.
    ASSERT_EQ(RegSetString(key, QStringLiteral("Late"), QStringLiteral("1")), zreg::ERROR_SUCCESS);
    QElapsedTimer waited;
    waited.start();
    // Only reads the file, since a flush would hide a writer that does not act by itself. The time
    // limit is a cap: the loop ends as soon as the value appears.
    while (!fileBytes().contains("\"Late\"=\"1\"") && waited.elapsed() < 30000)
        QThread::msleep(10);
    EXPECT_TRUE(fileBytes().contains("\"Late\"=\"1\""));
    RegCloseKey(key);
}

TEST_F(RegistryTest, AFailedSaveIsUndoneReportedAndTheNextChangesAreSavedAtOnce) {
    // The steps of one save in turn: writing the temporary file, forcing it to disk and renaming
    // it over the old one. A failure at any of them must have the same outcome.
    for (const char* point : {"registry.write", "registry.fsync", "registry.rename"}) {
        SCOPED_TRACE(point);
        fault::ScopedReset reset;
        const QString file = root() + QStringLiteral("/%1.reg").arg(QLatin1String(point));
        qputenv("ZOVA_REGISTRY", file.toLocal8Bit());
        QStringList reports;
        SetDamageReporter(Collect(reports));
        HKEY key = create(kProductKey);
        ASSERT_EQ(RegSetString(key, QStringLiteral("DefaultMarket"), QStringLiteral("CD")),
                  zreg::ERROR_SUCCESS);
        // A good save first, so that there is a known state to fall back to, in memory and on
        // disk.
        ASSERT_EQ(RegFlushKey(key), zreg::ERROR_SUCCESS);
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();

        // Changes that cannot be saved (now, or by the writer a moment later) are undone: no
        // later read shows them.
        fault::FailOnCall(point, 1);
        ASSERT_EQ(RegSetString(key, QStringLiteral("DefaultMarket"), QStringLiteral("CM")),
                  zreg::ERROR_SUCCESS);
        HKEY added = create(kProductKey + QStringLiteral("\\Added"));
        EXPECT_EQ(RegFlushKey(key), zreg::ERROR_WRITE_FAULT);
        EXPECT_EQ(text(key, QStringLiteral("DefaultMarket")), QStringLiteral("CD"));
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kProductKey + QStringLiteral("\\Added")));
        // Undoing the changes also removes the key made since the last good save, so its handle
        // now answers like that of a deleted key.
        EXPECT_EQ(RegSetString(added, QStringLiteral("x"), QStringLiteral("y")), ERROR_KEY_DELETED);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(saved.readAll()), QString::fromUtf8(before));
        saved.close();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("not saved: ")));
        EXPECT_TRUE(reports[0].contains(QStringLiteral("could not be saved")));

        // Until a save succeeds each change is saved at once, and its failure is the caller's.
        fault::FailOnCall(point, 1);
        // The failure comes from RegSetString itself this time, and the old value is back at once.
        // The fault is then used up, so the same call succeeds and its value is in the file
        // without a flush.
        EXPECT_EQ(RegSetString(key, QStringLiteral("DefaultMarket"), QStringLiteral("CM")),
                  zreg::ERROR_WRITE_FAULT);
        EXPECT_EQ(text(key, QStringLiteral("DefaultMarket")), QStringLiteral("CD"));
        EXPECT_EQ(RegSetString(key, QStringLiteral("DefaultMarket"), QStringLiteral("CM")),
                  zreg::ERROR_SUCCESS);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("\"DefaultMarket\"=\"CM\""));
        // The second failure was returned to the caller, so it is not reported as well.
        EXPECT_EQ(reports.size(), 1);
        // A failed save leaves no temporary file behind.
        EXPECT_EQ(folderEntries().filter(QStringLiteral(".tmp-")), QStringList());
        RegCloseKey(key);
        RegCloseKey(added);
        SetDamageReporter(nullptr);
    }
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsKeptAndNeverWrittenOver) {
    fault::ScopedReset reset;
    const QByteArray stored = "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\SOFTWARE\\QXEIL\\ZovaCD-PLW]\n"
                              "\"DefaultMarket\"=\"CD\"\n\n";
    writeFile(stored);
    QStringList reports;
    SetDamageReporter(Collect(reports));
    // The first three readings fail (an I/O error, a lack of descriptors: the same to us).
    fault::FailOnCall("registry.read", 1, 3);

    HKEY key = 0;
    // If the unreadable file were taken for an empty store, the key would be made and the next
    // save would replace the stored content. So changes are refused for as long as the reading
    // fails.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, &key), zreg::ERROR_WRITE_FAULT);
    EXPECT_EQ(RegSetString(HKEY_CURRENT_USER, QStringLiteral("x"), QStringLiteral("y")),
              zreg::ERROR_WRITE_FAULT);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), zreg::ERROR_SUCCESS); // nothing to write
    EXPECT_EQ(fileBytes(), stored);
    // The readings failed three times but the trouble is told once. The failures are used up by
    // now, so the next call reads the real file.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("unreadable: ")));
    EXPECT_TRUE(reports[0].contains(QStringLiteral("cannot be read"))) << reports[0].toStdString();

    // Once it can be read again, it is the store.
    key = create(kProductKey);
    EXPECT_EQ(text(key, QStringLiteral("DefaultMarket")), QStringLiteral("CD"));
    ASSERT_EQ(RegSetString(key, QStringLiteral("Version"), QStringLiteral("1")),
              zreg::ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), zreg::ERROR_SUCCESS);
    // The old value stands beside the new one: the change was added to what the file held, not to
    // an empty store.
    EXPECT_TRUE(fileBytes().contains("\"DefaultMarket\"=\"CD\""));
    EXPECT_EQ(reports.size(), 1);
    RegCloseKey(key);
}

TEST_F(RegistryTest, LeftoversOfKilledWritesAreRemovedButNotAWriteUnderWay) {
    writeFile("Windows Registry Editor Version 5.00\n\n");
    // The two names have the same form, so a name alone cannot tell a leftover from a live write.
    // The lock taken below makes the difference.
    const QString leftover = registryFile() + QStringLiteral(".tmp-Ab12Cd");
    const QString underWay = registryFile() + QStringLiteral(".tmp-Ef34Gh");
    for (const QString& path : {leftover, underWay}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The system drops a flock when its holder dies, so a lock still held marks a write under way.
    // The lock belongs to this one opening of the file, so the store, though in the same process,
    // meets it as it would another process's lock.
    const int held = ::open(QFile::encodeName(underWay).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kProductKey)); // reads the file
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(underWay));
    ::close(held);
}

TEST_F(RegistryTest, ChangesNotWrittenYetAreWrittenWhenTheProcessExits) {
    QProcess child;
    // Runs without the "flush" argument, so the last changes may still be waiting in memory when
    // the child ends.
    child.start(BuiltProgram(QStringLiteral("zova-platform-helper")),
                {QStringLiteral("regwrite"), QStringLiteral("50")});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0);
    HKEY key = 0;
    // The first registry call of this process comes after the child has ended, so it reads the
    // finished file.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\KillTest"), &key),
              zreg::ERROR_SUCCESS);
    EXPECT_EQ(values(key).size(), 50);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has a key of its own and one that all of them write to, so both separate and
        // contended changes are tried.
        threads.emplace_back([t] {
            HKEY key = 0;
            const QString path = kProductKey + QStringLiteral("\\User Settings\\CD\\%1").arg(t);
            // A thread that cannot open its key gives up quietly; the counts below then come out
            // short.
            if (RegCreateKeyEx(HKEY_CURRENT_USER, path, &key) != zreg::ERROR_SUCCESS) return;
            HKEY shared = 0;
            RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, &shared);
            for (int i = 0; i < kWrites; ++i) {
                RegSetString(key, QStringLiteral("v%1").arg(i), QString::number(i));
                // The names hold both the thread and the round, so none is written twice: 8
                // threads with 25 writes must leave 200 values. One lost change makes the count
                // fall short.
                RegSetDword(shared, QStringLiteral("t%1-%2").arg(t).arg(i), std::uint32_t(i));
            }
            RegCloseKey(key);
            RegCloseKey(shared);
        });
    }
    for (auto& thread : threads)
        thread.join();

    // Counts what reached the file, since changes could be complete in memory and still be lost in
    // a save.
    readBackFromFile();
    HKEY shared = create(kProductKey);
    EXPECT_EQ(values(shared).size(), kThreads * kWrites);
    for (int t = 0; t < kThreads; ++t) {
        HKEY key = create(kProductKey + QStringLiteral("\\User Settings\\CD\\%1").arg(t));
        EXPECT_EQ(values(key).size(), kWrites);
        EXPECT_EQ(text(key, QStringLiteral("v%1").arg(kWrites - 1)), QString::number(kWrites - 1));
        RegCloseKey(key);
    }
    RegCloseKey(shared);
}

TEST_F(RegistryTest, AKeyClosedDuringProcessExitIsHarmless) {
    QProcess child;
    child.start(BuiltProgram(QStringLiteral("zova-platform-helper")),
                {QStringLiteral("regholdatexit")});
    ASSERT_TRUE(child.waitForFinished(30000));
    // Checked before the exit code, which Qt gives a meaning only after a normal exit. The child's
    // error output is added to explain a crash.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit)
        << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0);
}

TEST_F(RegistryTest, AKilledWriterLeavesTheOldOrTheNewFileNeverATornOne) {
    QProcess child;
    child.start(BuiltProgram(QStringLiteral("zova-platform-helper")),
                {QStringLiteral("regwrite"), QStringLiteral("1000000"), QStringLiteral("flush")});
    ASSERT_TRUE(child.waitForStarted(30000));
    long lastReported = -1;
    // Lets the child announce at least number 40 so that a run of saves lies behind it. A child
    // that falls silent ends the loop too, and the check below then fails.
    while (lastReported < 40 && child.waitForReadyRead(30000)) {
        // Takes all complete lines, so lastReported is the newest number received; half a line
        // waits for the next round.
        while (child.canReadLine())
            lastReported = child.readLine().trimmed().toLong();
    }
    ASSERT_GE(lastReported, 40);
    ::kill(pid_t(child.processId()), SIGKILL); // in the middle of further writes
    // The file is looked at only once the child is gone, so nobody is still changing it.
    ASSERT_TRUE(child.waitForFinished(30000));

    QFile file(registryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Parses the bytes straight into a tree of its own. Going through the store would drop bad
    // lines and go on, whereas here any damage at all must fail the test.
    auto top = NewRegistryTop();
    const ParseReport report = ParseRegistry(file.readAll(), *top);
    EXPECT_FALSE(report.damaged) << report.problem.toStdString() << " at line " << report.line;

    // Every value up to the last one announced is there, and nothing after a gap.
    readBackFromFile();
    // The kill may have left a temporary file; using the store must have cleared it away.
    EXPECT_EQ(folderEntries().filter(QStringLiteral(".tmp-")), QStringList());
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\KillTest"), &key),
              zreg::ERROR_SUCCESS);
    const QStringList names = values(key);
    // Numbering starts at 0, so an announced 40 means at least 41 values. There may be more, saved
    // after the last announcement that was read.
    ASSERT_GT(names.size(), lastReported);
    // Position and name have to agree: were v7 lost, v8 would stand at index 7.
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], QStringLiteral("v%1").arg(i));
        EXPECT_EQ(text(key, names[i]), QString::number(i));
    }
    RegCloseKey(key);
}

} // namespace
