// The user's values at logon: how each text is read into its fixed fields (long and damaged
// texts included), and how logon completion applies them, asks for the self-trade-prevention
// choice once, and takes over the market-price-protection and price-difference files.

#include "shell/UserValues.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "services/PriceDiffLimits.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/LogonValues.h"
#include "tests/shell/AppSettingsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>

using namespace UserValues;

namespace {

// The order is number, text, mode, flag, second text. A number takes its leading digits and stops
// at the 32-bit limit: -12abc gives -12, x9 gives 0 and 99999999999 gives 2147483647. Mode and
// flag must be a single character, so 02 and 11 both read as 0. Of eight semicolons the first four
// part the fields and the other four become the last text.
TEST(UserValueTexts, ClientDetailFromSettingsStrings) {
    struct Case {
        const char* value;
        std::int32_t number;
        const char* text;
        std::int16_t mode;
        std::int32_t flag;
        const char* text2;
    } cases[] = {
        {"7;AB12;2;1;XYZ", 7, "AB12", 2, 1, "XYZ"},
        {"", 0, "", 0, 0, ""},
        {"12", 12, "", 0, 0, ""},
        // Texts longer than their fields are cut to 10 and 12 characters.
        {"3;ABCDEFGHIJKLMNOP;1;0;abcdefghijklmnopqrstuvwxyz", 3, "ABCDEFGHIJ", 1, 0,
         "abcdefghijkl"},
        // The last field runs to the end of the value.
        {"5;A;1;1;tail;with;semis", 5, "A", 1, 1, "tail;with;se"},
        // Damaged numbers and codes.
        {"x9;;3;yes;", 0, "", 0, 0, ""},
        {"-12abc;B;02;11;C", -12, "B", 0, 0, "C"},
        {"99999999999;;;;", 2147483647, "", 0, 0, ""},
        {";;;;;;;;", 0, "", 0, 0, ";;;;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new record for each case, so a field the parser failed to set can't pass on a value
        // from the case before.
        ClientDetail d;
        ParseClientDetail(c.value, d);
        EXPECT_EQ(d.number, c.number);
        EXPECT_EQ(d.text.Value(), c.text);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.flag, c.flag);
        EXPECT_EQ(d.text2.Value(), c.text2);
        // Even a text cut to its full width must leave the last byte of its field zero, or reading
        // it as a string would run on into the next field.
        EXPECT_EQ(d.text.text[sizeof d.text.text - 1], '\0');
        EXPECT_EQ(d.text2.text[sizeof d.text2.text - 1], '\0');
    }
    // Written back as the settings keep it, and read again the same.
    ClientDetail d;
    ParseClientDetail("7;AB12;2;1;XYZ", d);
    EXPECT_EQ(ClientDetailText(d), "7;AB12;2;1;XYZ");
}

TEST(UserValueTexts, ModesFlagsAndCrossCurrency) {
    struct ModeCase {
        const char* value;
        int a;
        int b; // starting from 9
    } modes[] = {{"1", 1, 9}, {"1;0", 1, 0}, {"", 0, 9}, {"x;4", 0, 4}, {"12;3", 1, 9}};
    for (const ModeCase& c : modes) {
        SCOPED_TRACE(c.value);
        // The two modes start at 5 and 9 to show which are written. An absent first mode becomes
        // 0, while an absent second keeps its 9. With 12;3 the first digit is taken and the second
        // mode stays at 9, since the semicolon doesn't follow directly.
        OrderEntryModes m{5, 9};
        ParseOrderEntryDefault(c.value, m);
        EXPECT_EQ(m.a, c.a);
        EXPECT_EQ(m.b, c.b);
    }

    struct FlagCase {
        const char* value;
        int from;
        int flag;
    } flags[] = {{"0", 1, 0}, {"1", 0, 1}, {"", 0, 1}, {"2", 0, 0}, {"yes", 1, 1}, {" 0", 1, 1}};
    // 0 and 1 are taken as they are and an empty text means 1. Anything else, even a 0 after a
    // blank, returns the value passed in.
    for (const FlagCase& c : flags)
        EXPECT_EQ(OptionFlag(c.value, c.from), c.flag) << c.value;

    struct CrossCase {
        const char* value;
        int flag;
        const char* text;
    } crosses[] = {{"1:USDINR", 1, "USDINR"}, {"0:EURINR", 0, "EURINR"},
                   {"USDINR", 0, ""},         {"1:", 1, ""},
                   {"7:a:b", 0, "a:b"},       {"", 0, ""}};
    for (const CrossCase& c : crosses) {
        // Flag and text start with leftover values to prove that both are overwritten, even when
        // the value is empty or has no colon. The text begins after the first colon, so 7:a:b
        // gives a:b, and a flag other than 1 counts as 0.
        int flag = 5;
        QByteArray text = "old";
        ParseCrossCurrency(c.value, flag, text);
        EXPECT_EQ(flag, c.flag) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    EXPECT_DOUBLE_EQ(LeadingDouble("12.5x"), 12.5);
    // The word inf is not accepted as a number, so a damaged value can't bring an infinite one
    // into later sums.
    EXPECT_DOUBLE_EQ(LeadingDouble("inf"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingDouble(""), 0.0);
}

TEST(UserValueTexts, OnlineBackupOptionsKeepTheirWidths) {
    // This record is passed to several parsers in turn, each filling its own part; the checks
    // after a call look at that part.
    OnlineBackupOptions o;
    ParseBackupContract("OPTCURRENCY;USDINR;28JUN2026;CE;12345678901234;;PE", o);
    // The first text keeps 7 characters and the fifth keeps 11, so longer input is cut and does
    // not spill into the next field.
    EXPECT_EQ(o.contract1.Value(), "OPTCURR");
    EXPECT_EQ(o.contract2.Value(), "USDINR");
    EXPECT_EQ(o.contract3.Value(), "28JUN2026");
    EXPECT_EQ(o.contract4.Value(), "CE");
    EXPECT_EQ(o.contract5.Value(), "12345678901");
    EXPECT_EQ(o.contract6.Value(), ""); // an empty field leaves the text
    EXPECT_EQ(o.contract7.Value(), "PE");

    OnlineBackupOptions empty;
    // Set to 0 beforehand to show that an empty value puts the default of 1 back. The separate Set
    // member tells a number that was given from one that was not.
    empty.save.number4 = 0;
    ParseBackupSaveOptions("", empty);
    EXPECT_EQ(empty.save.number4, 1);
    EXPECT_EQ(empty.save.number2Set, 0);

    ParseBackupSaveOptions("C:\\BACKUPS\\LONG;5;6;;X;7;rest;more", o);
    // The folder text is cut to 11 characters, here just after the second backslash.
    EXPECT_EQ(o.save.text1.Value(), "C:\\BACKUPS\\");
    EXPECT_EQ(o.save.number2, 5);
    EXPECT_EQ(o.save.number2Set, 1);
    EXPECT_EQ(o.save.number3, 6);
    // The fourth field was empty, so the default of 1 applies here as well.
    EXPECT_EQ(o.save.number4, 1);
    EXPECT_EQ(o.save.text5.Value(), "X");
    EXPECT_EQ(o.save.number6, 7);
    // The last text takes the rest of the value, semicolons included.
    EXPECT_EQ(o.save.text7, "rest;more");

    // Five whole numbers, two decimals, a text cut from 300 to 256 characters, two more whole
    // numbers and a text cut to 14.
    ParseBackupTrade("1;2;3;4;5;1.5;-2.25;" + QByteArray(300, 'T') + ";8;9;ABCDEFGHIJKLMNOPQ", o);
    EXPECT_EQ(o.trade.ints[4], 5);
    EXPECT_DOUBLE_EQ(o.trade.doubles[1], -2.25);
    EXPECT_EQ(o.trade.text.Value(), QByteArray(256, 'T'));
    EXPECT_EQ(o.trade.ints2[1], 9);
    EXPECT_EQ(o.trade.text2.Value(), "ABCDEFGHIJKLMN");

    // An empty number reads as 0 and the fields after it keep their places: 1;;3 gives 1, 0, 3.
    ParseBackupOrder("1;;3", o);
    EXPECT_EQ(o.order.ints[0], 1);
    EXPECT_EQ(o.order.ints[1], 0);
    EXPECT_EQ(o.order.ints[2], 3);
    EXPECT_EQ(o.order.text.Value(), "");
    // Exponents are understood, so 1e3 is 1000, and the text of 400 characters is cut to 271.
    ParseBackupSpread("4;0.5;1e3;" + QByteArray(400, 'S'), o);
    EXPECT_EQ(o.spread.value, 4);
    EXPECT_DOUBLE_EQ(o.spread.doubles[1], 1000.0);
    EXPECT_EQ(o.spread.text.Value().size(), 271);
}

// The values of the currency-derivatives user 1001, applied as logon completion applies them.
class LogonValuesTest : public SettingsSandbox {
protected:
    // gApp outlives a single test, so the values the tests look at are cleared here; otherwise a
    // result could come from the test before.
    void SetUp() override {
        SettingsSandbox::SetUp();
        SetSession(kMarketCD, kUser, 0, 0);
        gApp.m_Sessions[kMarketCD].m_nUserIdCopy = kUser;
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, QStringLiteral("D"));
        // The self-trade-prevention log is written to the report drive, and one test points this
        // at another drive to make that fail.
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.ReportDrive, QStringLiteral("D"));
        gApp.m_nStpOption = 0;
        gApp.m_nCloseOutDefault = 0;
        gApp.m_bCrossCurrency = 0;
        gApp.m_strCrossCurrency.clear();
        gApp.m_OrderEntryModes[kMarketCD] = {};
        gApp.m_ClientDetail[kMarketCD] = {};
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW"))));
    }
    void TearDown() override {
        gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 0;
        SettingsSandbox::TearDown();
    }
    void SetValue(const char* name, const char* text) const {
        SetRegValue(kUserKey, QLatin1String(name), QLatin1String(text));
    }
    QString Value(const char* name) const { return RegValue(kUserKey, QLatin1String(name)); }
    // A log that doesn't exist reads as empty, so a test can compare its content before and after
    // without checking for the file.
    static QByteArray StpLog() {
        QFile log(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CD\\User1001\\stp.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // The same number is spelled out in the settings key and in the file paths used below, so a
    // change here has to be made there too.
    static constexpr int kUser = 1001;
    const QString kUserKey = kUserSettings + QStringLiteral("\\CD\\1001");
    win::CMessageBoxResponder boxes;
};

TEST_F(LogonValuesTest, OrderEntryValuesFollowTheFirstMode) {
    SetValue("Order Entry Default", "1;0");
    SetValue("Client Detail", "7;AB12;2;1;XYZ");
    SetValue("Cross Currency Value", "1:USDINR");
    SetValue("COL Default Value", "3");
    SetValue("STP Default Value", "1");
    gApp.m_ClientDetail[kMarketCD].text2.Set("OLD");
    // The null callback is never needed, since a stored choice of 1 means that the question isn't
    // asked.
    LogonValues::ApplyOrderEntryValues(kMarketCD, nullptr);
    EXPECT_EQ(gApp.m_OrderEntryModes[kMarketCD].a, 1);
    EXPECT_EQ(gApp.m_OrderEntryModes[kMarketCD].b, 0);
    EXPECT_EQ(UserValues::ClientDetailText(gApp.m_ClientDetail[kMarketCD]), "7;AB12;2;1;XYZ");
    EXPECT_EQ(gApp.m_bCrossCurrency, 1);
    EXPECT_EQ(gApp.m_strCrossCurrency, QStringLiteral("USDINR"));
    EXPECT_EQ(gApp.m_nCloseOutDefault, 3);
    EXPECT_EQ(gApp.m_nStpOption, 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Another first mode clears the cross-currency and close-out values; an empty client
    // detail leaves a cleared record.
    SetValue("Order Entry Default", "0;1");
    SetValue("Client Detail", "");
    // The settings still hold 1:USDINR and 3, so the cleared values show that a first mode of 0
    // overrides them. The empty client detail also removes the earlier record, which is written
    // back as 0;;0;0; from its zero and empty fields.
    LogonValues::ApplyOrderEntryValues(kMarketCD, nullptr);
    EXPECT_EQ(gApp.m_bCrossCurrency, 0);
    EXPECT_TRUE(gApp.m_strCrossCurrency.isEmpty());
    EXPECT_EQ(gApp.m_nCloseOutDefault, 0);
    EXPECT_EQ(UserValues::ClientDetailText(gApp.m_ClientDetail[kMarketCD]), "0;;0;0;");
}

TEST_F(LogonValuesTest, TheSelfTradePreventionChoiceIsAskedOnceAndLogged) {
    // No: the default stays, and the log says so.
    boxes.QueueAnswer(win::IDNO);
    int dialogs = 0;
    LogonValues::ApplyOrderEntryValues(kMarketCD, [&] { ++dialogs; });
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, QLatin1String(LogonValues::kStpCaption));
    EXPECT_EQ(boxes.Boxes()[0].text, QLatin1String(LogonValues::kStpQuestion));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Value("STP Default Value"), QStringLiteral("0"));
    // An entry is two lines, each ended by a carriage return and line feed: the date and time with
    // a blank after the year, then the message. A single-digit day is padded with a blank, hence
    // the choice of blank or digit.
    static const QRegularExpression entry(QStringLiteral(
        "^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4} \\r\\n"
        "Self Trade Prevention Option has been set to  'Cancel Passive Order'\\.\\r\\n$"));
    EXPECT_TRUE(entry.match(QString::fromLatin1(StpLog())).hasMatch()) << StpLog().constData();

    // The value exists now: no question at the next logon.
    LogonValues::ApplyOrderEntryValues(kMarketCD, [&] { ++dialogs; });
    // The stored 0 counts as a choice, so the number of boxes stays at 1.
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    // Yes on a first logon: the dialog runs, the user's choice is kept and not logged here.
    SetValue("STP Default Value", "");
    // An empty stored value is treated like a missing one and brings the question back. The log is
    // kept to show that this path adds nothing to it.
    const QByteArray before = StpLog();
    boxes.QueueAnswer(win::IDYES);
    // The callback takes the place of the choice dialog: it sets the option in gApp, and the value
    // stored afterwards is that 1.
    LogonValues::ApplyOrderEntryValues(kMarketCD, [&] {
        ++dialogs;
        gApp.m_nStpOption = 1;
    });
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Value("STP Default Value"), QStringLiteral("1"));
    EXPECT_EQ(StpLog(), before);
}

TEST_F(LogonValuesTest, TheSelfTradePreventionLogNeedsItsReportDrive) {
    SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.ReportDrive, QStringLiteral("R"));
    gHandlerShell.WriteSelfTradePreventionLog(QStringLiteral("x"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QLatin1String(CGlobalHandlerShell::kStpFolderError));
    // After a failure no folder may be left behind on the drive, and the user sees one message.
    EXPECT_FALSE(QDir(zfs::NativePath(QStringLiteral("R:\\"))).exists());

    // Entries are appended, the folders made on the first.
    SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.ReportDrive, QStringLiteral("D"));
    gHandlerShell.WriteSelfTradePreventionLog(QStringLiteral("first"));
    gHandlerShell.WriteSelfTradePreventionLog(QStringLiteral("second"));
    const QList<QByteArray> lines = StpLog().split('\n');
    // Two entries of two lines hold four line feeds, so the split gives five parts, the last one
    // empty. The carriage returns stay at the ends, as the next checks show.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], "first\r");
    EXPECT_EQ(lines[3], "second\r");
}

TEST_F(LogonValuesTest, OptionFlagsAndPriceFont) {
    SetValue("DisablePrimary", "0");
    SetValue("OrderConfirmation", "maybe");
    SetValue("OrderPriceFocus", "0");
    SetValue("MarketWatchPriceFont", "0");
    // Both start opposite to what a wrong reading would leave: a fallback to 1 would show in the
    // first, and an ignored 0 in the second.
    gApp.m_bOrderConfirmation = 0;
    gApp.m_bOrderPriceFocus = 1;
    LogonValues::ApplyOptionFlags(kMarketCD);
    LogonValues::ApplyPriceFont(kMarketCD);
    EXPECT_EQ(gApp.m_bDisablePrimary, 0);
    EXPECT_EQ(gApp.m_bOrderConfirmation, 0); // kept: the text is neither "0" nor "1"
    EXPECT_EQ(gApp.m_bOrderPriceFocus, 0);
    EXPECT_EQ(gApp.m_bImpVolatility.load(), 1); // missing
    EXPECT_EQ(gApp.m_bOptionGreeks.load(), 1);
    EXPECT_EQ(gApp.m_bDefaultFromMW, 1);
    EXPECT_EQ(gApp.m_bMWPriceFont, 0);
}

TEST_F(LogonValuesTest, PriceProtectionAndPriceDifferenceFiles) {
    double& mpp = gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection;
    // A leftover value shows that a missing file sets the protection to 0 and does not keep the
    // old one.
    mpp = 9;
    LogonValues::ReadMarketPriceProtection();
    EXPECT_EQ(mpp, 0.0); // no file

    const QString userFolder = zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CD\\User1001"));
    ASSERT_TRUE(QDir().mkpath(userFolder));
    QFile file(userFolder + QStringLiteral("/MPP1001.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The value is taken from the first line; the 9 on the second must not replace it.
    file.write("2.75\r\n9\r\n");
    file.close();
    LogonValues::ReadMarketPriceProtection();
    EXPECT_DOUBLE_EQ(mpp, 2.75);

    // The price differences: a short source leaves the rest of the record zero.
    LogonValues::CopySpreadPriceDifferences(); // no source: nothing happens
    const QString target = zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW\\User1001"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/Pricediff1001.dat")));
    const QString system = zfs::NativePath(QLatin1String(PriceDiffLimits::kSystemFolder));
    ASSERT_TRUE(QDir().mkpath(system));
    ASSERT_TRUE(QDir().mkpath(target));
    QFile source(system + QStringLiteral("/Pricediff1001CD.dat"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // Three bytes are far less than a record, so the copy must hold ABC followed by zeros up to
    // the record's full size.
    source.write("ABC");
    source.close();
    LogonValues::CopySpreadPriceDifferences();
    QFile copy(target + QStringLiteral("/Pricediff1001.dat"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(),
              QByteArray("ABC") + QByteArray(int(sizeof(PriceDiffLimitRecord)) - 3, '\0'));
    // Closed here because the same object opens the file again below, and that open would fail on
    // a file still open.
    copy.close();

    // A binary record arrives byte for byte: a limit of 3.3 holds 0x0A, both limits on.
    QByteArray record(int(sizeof(PriceDiffLimitRecord)), '\0');
    // As a little-endian double, 3.3 is 66 66 66 66 66 66 0A 40 in hex. A copy made in text mode
    // could put a carriage return before the 0A and shift the bytes after it.
    const double limit = 3.3;
    std::memcpy(record.data(), &limit, 8);
    std::memcpy(record.data() + 8, &limit, 8);
    // The limits fill bytes 0 to 15; bytes 32 and 34 hold their switches, so both values and
    // switches are compared at their own places in the record.
    record[32] = 1;
    record[34] = 1;
    ASSERT_TRUE(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
    source.write(record);
    source.close();
    LogonValues::CopySpreadPriceDifferences();
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Compared as hex, so a failed check shows readable bytes.
    EXPECT_EQ(copy.readAll().toHex(' '), record.toHex(' '));
}

TEST_F(LogonValuesTest, OnlineBackupIsResetThenRead) {
    // Leftovers that must not survive: the category has no stored value and has to return to 0,
    // while the first contract text is replaced by the stored one. The save options aren't stored
    // either, so number4 ends at its default of 1.
    gApp.m_OnlineBackup.category = 9;
    gApp.m_OnlineBackup.contract1.Set("OLD");
    SetValue("OnlBkpContract", "FUTCUR;USDINR");
    LogonValues::ReadOnlineBackup(kMarketCD);
    EXPECT_EQ(gApp.m_OnlineBackup.contract1.Value(), "FUTCUR");
    EXPECT_EQ(gApp.m_OnlineBackup.contract2.Value(), "USDINR");
    EXPECT_EQ(gApp.m_OnlineBackup.category, 0);
    EXPECT_EQ(gApp.m_OnlineBackup.save.number4, 1);
}

} // namespace
