/*
 * Checks the application object by handing it host messages and settings and reading back its
 * fields. Replies are built byte by byte in wire order and applied to one market's session; the
 * exchange clock runs on a fake workstation time, so offsets come out as exact numbers. Further
 * tests cover restriction classes, contract row colours, version texts, fonts, screen factors,
 * thread slots and the backup drive. Several of them set process-wide state, namely the clock, the
 * instrument id map and the path inputs, and each puts that state back when it ends so that the
 * next test starts from a known point.
 */
#include "shell/AppData.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/InstrumentIdMap.h"
#include "shell/HostCodes.h"
#include "tests/support/Sandbox.h"

#include "platform/registry/Registry.h"
#include "platform/win/Fonts.h"
#include "platform/win/MessageQueue.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A host message built by hand: the header's log time, code and characters, then a body with
// numbers in wire order at given positions.
class Message {
public:
    // The whole message starts as zero bytes, so a number that a test never puts reads as 0.
    Message(std::int16_t code, int bodySize) : m_bytes(kMessageHeaderSize + bodySize, '\0') {
        // Body() adds the header size to each position, so subtracting it first makes the position
        // negative and lands the code inside the header.
        Put16(kHeaderTransCode - kMessageHeaderSize, code);
        m_bytes[kHeaderChars] = ' ';
        m_bytes[kHeaderChars + 1] = ' ';
    }
    // qToBigEndian writes as many bytes as its argument's type has, so the fixed-width parameter
    // types here and in the Put methods decide the field sizes on the wire.
    void LogTime(std::int32_t t) { qToBigEndian(t, m_bytes.data() + kHeaderLogTime); }
    void HeaderChar(char c) { m_bytes[kHeaderChars] = c; }
    void Put16(int pos, std::int16_t v) { qToBigEndian(v, Body(pos)); }
    void Put32(int pos, std::int32_t v) { qToBigEndian(v, Body(pos)); }
    void Put64(int pos, std::uint64_t v) { qToBigEndian(v, Body(pos)); }
    void Byte(int pos, unsigned char b) { *Body(pos) = static_cast<char>(b); }
    // Fields are padded with blanks and carry no terminating zero. The text must fit in the width,
    // since the copy goes by the text's own length and would run on into the next field.
    void Text(int pos, int width, const char* text) {
        std::memset(Body(pos), ' ', width);
        std::memcpy(Body(pos), text, std::strlen(text));
    }
    QByteArray Bytes() const { return m_bytes; }
    // Cuts bytes off the end; one byte less is enough to make a reply too short.
    QByteArray Truncated(int less) const { return m_bytes.left(m_bytes.size() - less); }

private:
    char* Body(int pos) { return m_bytes.data() + kMessageHeaderSize + pos; }
    QByteArray m_bytes;
};

using SignOn = CMarketSession::SignOnReply;
using SysInfo = CMarketSession::SystemInfoReply;

// 2024-01-01 00:00 UTC, 05:30 exchange time, as host time; the workstation three hours ahead.
constexpr std::int32_t kHostTime = 1704067200 - 315513000;
// The workstation shows 10800 seconds more than the host, so the offset that brings it to exchange
// time is -10800.
constexpr std::int64_t kWorkstation = 1704067200 + 3 * 3600;

// Gives each field its own value, so that a field read from a wrong position shows up as a wrong
// number or text in the test.
Message AppDataSignOnReply(std::int32_t logTime) {
    Message m(TransCode::SignOnReply, SignOn::kBodySize);
    m.LogTime(logTime);
    m.Put32(SignOn::kUserId, 40123);
    m.Text(SignOn::kSlipText, 26, "SLIP TEXT");
    // Five characters fill the five-byte field completely. No blank is left to mark the end, so
    // the reader has to go by the width and add the terminator itself.
    m.Text(SignOn::kMemberId, 5, "M0042");
    m.Put16(SignOn::kBranch, 17);
    m.Put32(SignOn::kBatchEndTime, 1388570400);
    m.Byte(SignOn::kByte66, 'Y');
    m.Text(SignOn::kText, 50, "FIFTY");
    m.Put16(SignOn::kUserType, kUserControl1);
    // All eight bytes differ, so any mistake in the byte order changes the value.
    m.Put64(SignOn::kMsgSeqMark, 0x0102030405060708ull);
    m.Byte(SignOn::kSignOnLetter, 'A');
    m.Byte(SignOn::kByte143, 'Z');
    m.Byte(SignOn::kFlags, 0xA0); // bits 7 and 5
    m.Put16(SignOn::kMemberCategory, 3);
    m.Byte(SignOn::kSignOnByte, 'S');
    m.Text(SignOn::kTradingMemberName, 25, "ALPHA TRADERS");
    return m;
}

// Gives each test a fresh application object and a clock that it can move by changing now, which
// counts seconds since 1970.
class AppDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock hands out milliseconds, hence the factor of 1000. The lambda reads now at each
        // call, so a later change to it takes effect without installing the clock again.
        ExchangeTime::SetClock([this] { return now * 1000; });
    }
    // The installed lambda holds a pointer to this fixture, which is destroyed after the test;
    // left in place, it would read freed memory at the next call.
    void TearDown() override { ExchangeTime::SetClock({}); }
    CAppData app;
    std::int64_t now = kWorkstation;
};

TEST_F(AppDataTest, SignOnReplyFillsTheSession) {
    ASSERT_TRUE(app.ApplySignOnReply(kMarketCD, AppDataSignOnReply(kHostTime).Bytes()));
    const CMarketSession& s = app.m_Sessions[kMarketCD];
    EXPECT_EQ(s.m_nUserId, 40123);
    // One number on the wire fills two fields of the session, and the user type below likewise
    // fills both m_nUserType and m_nLogonKind.
    EXPECT_EQ(s.m_nUserIdCopy, 40123);
    EXPECT_STREQ(s.m_szSlipText, "SLIP TEXT");
    EXPECT_STREQ(s.m_szMemberId, "M0042");
    EXPECT_EQ(s.m_nBranch, 17);
    EXPECT_EQ(s.m_nBatchEndTime, 1388570400);
    EXPECT_EQ(s.m_cByte66, 'Y');
    EXPECT_STREQ(s.m_szText, "FIFTY");
    EXPECT_EQ(s.m_nUserType, kUserControl1);
    EXPECT_EQ(s.m_nLogonKind, kUserControl1);
    EXPECT_EQ(s.m_nMsgSeqMark, 0x0102030405060708ull);
    EXPECT_EQ(s.m_cSignOnLetter, 'A');
    EXPECT_EQ(s.m_cByte143, 'Z');
    // 0xA0 is 1010 0000 in binary. The flags are taken from bit 7 downwards, so bits 7, 6, 5 and 4
    // give 1, 0, 1 and 0.
    EXPECT_EQ(s.m_nSignOnFlags[0], 1);
    EXPECT_EQ(s.m_nSignOnFlags[1], 0);
    EXPECT_EQ(s.m_nSignOnFlags[2], 1);
    EXPECT_EQ(s.m_nSignOnFlags[3], 0);
    EXPECT_EQ(s.m_nMemberCategory, 3);
    EXPECT_EQ(s.m_cSignOnByte, 'S');
    EXPECT_STREQ(s.m_szTradingMemberName, "ALPHA TRADERS");
    // The log time in the header is kept as the host sent it, and it also yields the date text and
    // the clock offset: 1388554200 plus the epoch offset is 2024-01-01 05:30 at the exchange.
    EXPECT_EQ(s.m_nHostSignOnTime, kHostTime);
    EXPECT_STREQ(s.m_szExchangeDate, "01JAN2024");
    EXPECT_EQ(s.m_nClockOffset, -3 * 3600);
}

TEST_F(AppDataTest, ShortRepliesChangeNothing) {
    // The length is tested before anything is stored, so a reply that lacks its last byte leaves
    // both the session and the shared clock untouched.
    EXPECT_FALSE(app.ApplySignOnReply(kMarketCD, AppDataSignOnReply(kHostTime).Truncated(1)));
    EXPECT_EQ(app.m_Sessions[kMarketCD].m_nUserId, 0);
    EXPECT_EQ(app.m_ExchangeClock.GetOffset(), 0);
    // A complete reply is refused as well when the market index is 2, which has no session.
    EXPECT_FALSE(app.ApplySignOnReply(2, AppDataSignOnReply(kHostTime).Bytes()));

    Message info(TransCode::SystemInfoReply, SysInfo::kBodySize);
    // A value other than 0, so that a partly applied reply would show in the session below.
    info.Put16(SysInfo::kMarketStatus, 5);
    EXPECT_FALSE(app.ApplySystemInfoReply(kMarketCD, info.Truncated(1)));
    EXPECT_EQ(app.m_Sessions[kMarketCD].m_nMarketStatus[0], 0);
    EXPECT_FALSE(app.ApplySystemInfoReply(kMarketCD, QByteArray()));
}

// Applies two replies in a row and then a reset. The reference s stays bound to the same session
// throughout, so each group of checks sees the latest state.
TEST_F(AppDataTest, SystemInfoReplyFillsTheSession) {
    Message m(TransCode::SystemInfoReply, SysInfo::kBodySize);
    for (int i = 0; i < 8; ++i)
        m.Put16(SysInfo::kMarketStatus + 2 * i, static_cast<short>(i + 1));
    m.Byte(SysInfo::kChar24, 'Q');
    m.Put32(SysInfo::kInt26, 123456);
    // Entry 2 becomes 102, and the scaled parameter checked below is 1000 times that: 102000 -
    // 65536 = 36464, which reads as -29072 in a signed 16-bit field.
    for (int i = 0; i < 9; ++i)
        m.Put16(SysInfo::kTradingParams + 2 * i, static_cast<short>(100 + i));
    m.Put32(SysInfo::kDefaultLot, 7);
    m.Put32(SysInfo::kDefaultTick, 25000);
    m.Put16(SysInfo::kMaxGoodTillDays, 56);
    // The byte is 0xAA, with every second bit set, so a flag taken from a neighbouring bit comes
    // out with the opposite value.
    m.Byte(SysInfo::kFlags, 0x80 | 0x20 | 0x08 | 0x02);
    m.Put32(SysInfo::kInt62, 620000);
    // The first header character carries the part number as a raw byte, not as a digit: 3 turns
    // multi-part download on and sets the counter to 3. A blank, as in the second reply, turns it
    // off and sets the counter to 1.
    m.HeaderChar('\x03');

    ASSERT_TRUE(app.ApplySystemInfoReply(kMarketCD, m.Bytes()));
    const CMarketSession& s = app.m_Sessions[kMarketCD];
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.m_nMarketStatus[i], i + 1);
    EXPECT_EQ(s.m_cSysChar24, 'Q');
    EXPECT_EQ(s.m_nSysInt26, 123456);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(s.m_nTradingParams[i], 100 + i);
    // 102 x 1000 keeps its low 16 bits.
    EXPECT_EQ(s.m_nScaledParam, static_cast<short>(static_cast<std::uint16_t>(102000)));
    EXPECT_EQ(s.m_nDefaultLot, 7);
    EXPECT_EQ(s.m_nDefaultTick, 25000);
    EXPECT_EQ(s.m_nMaxGoodTillDays, 56);
    EXPECT_EQ(s.m_nSecondBatch, 1);
    EXPECT_EQ(s.m_cSpecialTermsEligibility, '2'); // all or none
    EXPECT_EQ(s.m_nFeatureFlags[0], 0);           // 0x10
    EXPECT_EQ(s.m_nFeatureFlags[1], 1);           // 0x20
    EXPECT_EQ(s.m_nFeatureFlags[2], 0);           // 0x40
    EXPECT_EQ(s.m_nFeatureFlags[3], 1);           // 0x80
    EXPECT_EQ(s.m_nShortFlag, 1);
    EXPECT_EQ(s.m_nSysInt62, 620000);
    EXPECT_EQ(app.m_bMultiPartDownload, 1);
    EXPECT_EQ(app.m_nDownloadPartCounter, 3);
    EXPECT_EQ(s.m_nDownloadParts, 3);

    m.HeaderChar(' ');
    m.Byte(SysInfo::kFlags, 0x04);
    ASSERT_TRUE(app.ApplySystemInfoReply(kMarketCD, m.Bytes()));
    EXPECT_EQ(app.m_bMultiPartDownload, 0);
    EXPECT_EQ(app.m_nDownloadPartCounter, 1);
    EXPECT_EQ(s.m_cSpecialTermsEligibility, '1'); // minimum fill
    EXPECT_EQ(s.m_nShortFlag, 0);

    // The reset does not clear everything to 0: flags, the scaled parameter and the further
    // integers go to -1, while the statuses and defaults go to 0. Code that tests a flag must
    // therefore allow for -1 as well as 0 and 1.
    app.m_Sessions[kMarketCD].Reset();
    EXPECT_EQ(s.m_nMarketStatus[0], 0);
    EXPECT_EQ(s.m_nFeatureFlags[3], -1);
    EXPECT_EQ(s.m_nScaledParam, -1);
    EXPECT_EQ(s.m_nFurtherInts[1], -1);
    EXPECT_EQ(s.m_nDefaultTick, 0);
    EXPECT_EQ(s.m_nMaxGoodTillDays, 0);
}

TEST_F(AppDataTest, ClockIsSetOnlyByTheFirstSignOnOfARun) {
    ASSERT_TRUE(app.ApplySignOnReply(kMarketCD, AppDataSignOnReply(kHostTime).Bytes()));
    // Works out to 1704067200 - 1704078000 = -10800. Adding the epoch offset turns the host's
    // count into seconds since 1970 before the two times are compared.
    const std::int64_t offset = kHostTime + kHostEpochOffset - kWorkstation;
    EXPECT_EQ(app.m_ExchangeClock.GetOffset(), offset);
    app.m_Sessions[kMarketCD].m_bLoggedOn = 1;

    now += 50;
    // This reply is 1000 seconds later on the host but only 50 on the workstation. Had it set the
    // clock, the offset would have become -10800 + 950 = -9850.
    ASSERT_TRUE(app.ApplySignOnReply(kMarketCM, AppDataSignOnReply(kHostTime + 1000).Bytes()));
    EXPECT_EQ(app.m_ExchangeClock.GetOffset(), offset);
    // Nor does a sign-on after every market logged off: the host's time is learnt once a run.
    app.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    ASSERT_EQ(app.GetLoggedOnMarketCount(), 0);
    ASSERT_TRUE(app.ApplySignOnReply(kMarketCD, AppDataSignOnReply(kHostTime + 1000).Bytes()));
    EXPECT_EQ(app.m_ExchangeClock.GetOffset(), offset);
    // The sessions still take their own offsets from their replies.
    EXPECT_EQ(app.m_Sessions[kMarketCD].m_nClockOffset, -3 * 3600 + 950);
}

// Names must match in upper case exactly. An unknown name gives -1 and an index without a name
// gives an empty string; the capital market, index 0, has no name here and so is not found by "CM"
// either.
TEST_F(AppDataTest, MarketNamesAndTypes) {
    EXPECT_EQ(CAppData::GetMarketName(1), QStringLiteral("CD"));
    EXPECT_EQ(CAppData::GetMarketName(0), QString());
    EXPECT_EQ(CAppData::GetMarketIndex(QStringLiteral("CD")), 1);
    EXPECT_EQ(CAppData::GetMarketIndex(QStringLiteral("CM")), -1);
    EXPECT_EQ(CAppData::GetMarketIndex(QStringLiteral("cd")), -1);
    EXPECT_EQ(CAppData::GetMarketTypeCode(QStringLiteral("ODDLOT")), 2);
    EXPECT_EQ(CAppData::GetMarketTypeCode(QStringLiteral("auction")), -1);
    EXPECT_EQ(CAppData::GetMarketTypeName(4), QStringLiteral("AUCTION"));
    EXPECT_EQ(CAppData::GetMarketTypeName(5), QString());
}

// Classes 0, 1 and 4 need the user to be logged on, while classes 2 and 3 follow from the user
// type and member category even after a logoff. The category counts only for the corporate manager
// and the dealer, and must be 3.
TEST_F(AppDataTest, RestrictionClassOfTheUsersLoggedOn) {
    struct Case {
        int cmLoggedOn, cmType, cdLoggedOn, cdType, category, expected;
    } cases[] = {
        {0, kUserInquiry, 0, kUserAdmin, 0, kNoRestrictionClass}, // nobody logged on
        {1, kUserInquiry, 1, kUserAdmin, 0, 0},                   // capital-market inquiry wins
        {1, kUserDealer, 1, kUserInquiry, 0, 1},
        {0, 0, 1, kUserCorpMgr, 3, 2},
        {0, 0, 1, kUserCorpMgr, 2, kNoRestrictionClass},
        {0, 0, 0, kUserCorpMgr, 3, 2}, // kept in the record after a logoff
        {0, 0, 0, kUserDealer, 3, 3},
        {0, 0, 1, kUserDealer, 3, 3},
        {0, 0, 1, kUserDealer, 4, kNoRestrictionClass},
        {0, 0, 1, kUserAdmin, 0, 4},
        {0, 0, 1, kUserBrMgr, 3, kNoRestrictionClass},
    };
    // All rows share one application object, so each row sets all five inputs; a field left out
    // would keep the value of the row before.
    for (const Case& c : cases) {
        app.m_Sessions[kMarketCM].m_bLoggedOn = c.cmLoggedOn;
        app.m_Sessions[kMarketCM].m_nUserType = static_cast<short>(c.cmType);
        app.m_Sessions[kMarketCD].m_bLoggedOn = c.cdLoggedOn;
        app.m_Sessions[kMarketCD].m_nUserType = static_cast<short>(c.cdType);
        app.m_Sessions[kMarketCD].m_nMemberCategory = static_cast<short>(c.category);
        EXPECT_EQ(app.GetRestrictionClass(), c.expected)
            << c.cmLoggedOn << c.cmType << c.cdLoggedOn << c.cdType << c.category;
    }
    // Admin logged on: class 4 refuses 11 but not 12; IsAdminUser agrees.
    app.m_Sessions[kMarketCD].m_nUserType = kUserAdmin;
    // The last row left the currency market logged on, so changing the user type alone was enough
    // to make this an admin session.
    EXPECT_TRUE(app.IsAdminUser());
    EXPECT_TRUE(app.IsFunctionRestricted(11));
    EXPECT_FALSE(app.IsFunctionRestricted(12));
    // The user type stays in the record, yet the logoff alone ends both the admin rights and the
    // restriction.
    app.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    EXPECT_FALSE(app.IsAdminUser());
    EXPECT_FALSE(app.IsFunctionRestricted(11));
    EXPECT_EQ(app.GetLoggedOnMarketCount(), 0);
}

TEST_F(AppDataTest, FunctionIdsOutsideTheMasksAreNeverOutOfBounds) {
    // Class 4 (ADMIN) refuses ids 11, 20, 38 and 53; ids past the masks fall into word 0 and
    // ids below 0 name no guarded command.
    app.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    app.m_Sessions[kMarketCD].m_nUserType = kUserAdmin;
    // Negative ids need their own test before any index or shift is worked out: in C++ the
    // remainder of a negative number is negative, so -90 % 32 gives -26. INT_MIN is the extreme,
    // as it has no positive counterpart in an int.
    const struct {
        int id;
        bool restricted;
    } cases[] = {{11, true},      {12, false}, {38, true},   {53, true},   {90, true}, // as 26
                 {100, false},    {-1, false}, {-30, false}, {-31, false}, {-90, false},
                 {INT_MIN, false}};
    for (const auto& c : cases)
        EXPECT_EQ(app.IsFunctionRestricted(c.id), c.restricted) << c.id;
}

TEST_F(AppDataTest, ContractRowColoursByExpiryAndInstrument) {
    const QColor fill(221, 217, 195);
    // The colour depends on the id found under the instrument's name, not on the name itself: 500
    // gets the futures colour, 1500 the option colours by CE or PE, and 200 the plain fill.
    gInstrumentIdMap().Set("FUTCUR", 500);
    gInstrumentIdMap().Set("OPTCUR", 1500);
    gInstrumentIdMap().Set("CASH", 200);
    // The expiries are given out of order on purpose. They are ranked by value, so 10 comes first,
    // 20 second and 30 third, while 40 is past the three coloured ranks.
    app.AssignRowColours({30, 10, 20, 40});
    const struct {
        int expiry;
        const char* instrument;
        const char* type;
        QColor colour;
    } cases[] = {
        {10, "FUTCUR", "XX", QColor(250, 192, 144)}, // earliest expiry: colours 1-3, futures 1
        {10, "OPTCUR", "CE", QColor(147, 205, 221)},
        {10, "OPTCUR", "PE", QColor(179, 162, 199)},
        {20, "FUTCUR", "XX", QColor(252, 213, 181)},
        {30, "OPTCUR", "PE", QColor(230, 224, 236)},
        {40, "FUTCUR", "XX", fill}, // the fourth expiry onward: the fill colour
        {10, "CASH", "", fill},     // ids up to 200
        {10, "NOSUCH", "", fill},   // an instrument not in the map
        {10, "OPTCUR", "XX", fill},
        {15, "FUTCUR", "XX", fill}, // an expiry not in the map
        {5, "FUTCUR", "XX", fill},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app.GetContractRowColour({c.instrument, "USDINR", c.expiry, c.type}), c.colour)
            << c.expiry << " " << c.instrument << " " << c.type;
    }
    // New expiries join those already known instead of replacing them, so 5 takes the first rank
    // and 10 drops to the second, with the colour that 20 had above.
    app.AssignRowColours({5}); // a new earliest expiry moves the others down
    EXPECT_EQ(app.GetContractRowColour({"FUTCUR", "USDINR", 5, "XX"}), QColor(250, 192, 144));
    EXPECT_EQ(app.GetContractRowColour({"FUTCUR", "USDINR", 10, "XX"}), QColor(252, 213, 181));
    for (const char* name : {"FUTCUR", "OPTCUR", "CASH"})
        gInstrumentIdMap().Set(name, -1);
}

// The wire value is major x 10000 + minor x 100 + revision, so 12, 34, 56 gives 123456. The text
// takes the last digit of the major part and then the two digits of the minor part, giving 2.3.4;
// the revision does not appear in it.
TEST(Versions, NumbersToTextAndWireValues) {
    const struct {
        const char *major, *minor, *revision;
        std::int32_t value;
        const char* text;
    } cases[] = {
        {"01", "09", "00", 10900, "1.0.9"},
        {"03", "20", "00", 32000, "3.2.0"},
        {"00", "00", "01", 1, "0.0.0"},
        {"12", "34", "56", 123456, "2.3.4"},
    };
    for (const auto& c : cases) {
        const CVersionNumber v(QString::fromLatin1(c.major), QString::fromLatin1(c.minor),
                               QString::fromLatin1(c.revision));
        EXPECT_EQ(v.ToLong(), c.value) << c.major << c.minor << c.revision;
        EXPECT_EQ(v.Concatenate(), QString::fromLatin1(c.major) + c.minor + c.revision);
        EXPECT_EQ(CAppData::FormatVersion(v), QString::fromLatin1(c.text));
    }
    CAppData app;
    EXPECT_EQ(app.GetVersionString(), QStringLiteral("3.2.0"));
    EXPECT_EQ(app.GetAppVersionString(), QStringLiteral("1.0.9"));
    EXPECT_EQ(app.m_AppVersion.ToLong(), 10900);
}

// Looks at a new object before any reply has arrived, then at the fonts, which do not come with
// construction but need their own calls.
TEST(AppDataConstruction, StartValues) {
    CAppData app;
    EXPECT_EQ(app.GetPresetFromMarketWatch(), 1);
    // The setter returns the value it replaces, so a caller can restore it later.
    EXPECT_EQ(app.SetPresetFromMarketWatch(0), 1);
    EXPECT_EQ(app.GetPresetFromMarketWatch(), 0);
    EXPECT_EQ(app.m_nTextIds.size(), 50u);
    EXPECT_EQ(app.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    // -1 stands until a system information reply brings the flag as 0 or 1.
    EXPECT_EQ(app.m_Sessions[kMarketCD].m_nFeatureFlags[0], -1);
    EXPECT_EQ(app.m_WindowKinds.MaxInstances(kWndMarketWatch), 5);
    EXPECT_FALSE(app.m_TxRouting.KindsFor(2301).none());

    app.CreateFonts();
    // Every slot must hold a font after this one call, the user font's slot included.
    for (const auto& font : app.m_pFonts)
        EXPECT_NE(font, nullptr);
    EXPECT_EQ(app.m_pFonts[12]->italic(), true);
    EXPECT_NEAR(win::CellHeight(*app.m_pFonts[0]), 16, 1); // heights are character cells
    // Height and face have to be set before CreateUserFont, which builds the font from these two
    // fields.
    app.m_nUserFontHeight = 14;
    app.m_strUserFontFace = QStringLiteral("Verdana");
    app.CreateUserFont();
    EXPECT_NEAR(win::CellHeight(*app.m_pFonts[CAppData::kUserFontSlot]), 14, 1);
    EXPECT_EQ(app.m_pFonts[CAppData::kUserFontSlot]->weight(), QFont::Medium);
}

// The factors are the width over 800 and the height over 600. The frame's right edge is 802 times
// the x factor and its bottom the height less 36 times the y factor, both cut to whole numbers:
// for 1024 x 768, 1026.56 gives 1026 and 768 - 46.08 gives 721. Left and top stay at 1 and 40.
TEST(AppDataScreen, FactorsAndDefaultFrameFollowTheScreen) {
    const struct {
        QSize screen;
        float x, y;
        int right, bottom;
    } cases[] = {
        {{800, 600}, 1.0f, 1.0f, 802, 564},
        {{1920, 1080}, 2.4f, 1.8f, 1924, 1015}, // 802 x 2.4 = 1924.8, 1080 - 64.8 = 1015.2
        {{1024, 768}, 1.28f, 1.28f, 1026, 721},
        {{640, 480}, 0.8f, 0.8f, 641, 451},
    };
    for (const auto& c : cases) {
        CAppData app;
        // Replaces the question to the real display, so the results do not depend on the machine
        // that runs the test. It must be set before the factors are computed.
        app.m_ScreenSize = [&c] { return c.screen; };
        app.ComputeScreenFactors();
        EXPECT_FLOAT_EQ(app.m_fXFactor, c.x) << c.screen.width();
        EXPECT_FLOAT_EQ(app.m_fYFactor, c.y) << c.screen.height();
        EXPECT_EQ(app.m_DefaultFrameRect.left, 1);
        EXPECT_EQ(app.m_DefaultFrameRect.top, 40);
        EXPECT_EQ(app.m_DefaultFrameRect.right, c.right) << c.screen.width();
        EXPECT_EQ(app.m_DefaultFrameRect.bottom, c.bottom) << c.screen.height();
    }
}

TEST(AppDataThreads, ThreadSlotsByThreadId) {
    CAppData app;
    // No slot is taken yet, so even the running thread is unknown.
    EXPECT_EQ(app.GetThreadSlot(win::GetCurrentThreadId()), -1);
    EXPECT_EQ(app.GetThreadSlot(0), -1); // the id of every empty slot
    ASSERT_TRUE(app.SetThreadSlot(0, win::GetCurrentThreadId()));
    // A worker registers from its own thread; the slot is read from every thread.
    std::thread worker([&app] { EXPECT_TRUE(app.SetThreadSlot(6, win::GetCurrentThreadId())); });
    // Waiting for the worker makes sure that its slot is written before this thread reads it.
    worker.join();
    EXPECT_EQ(app.GetThreadSlot(win::GetCurrentThreadId()), 0);
    const win::DWORD workerId = app.m_nThreadSlots[6];
    EXPECT_NE(workerId, 0u);
    EXPECT_EQ(app.GetThreadSlot(workerId), 6);
    // The slots run from 0 to 6. An index on either side is refused and nothing is stored, so the
    // id 99 is not found afterwards.
    EXPECT_FALSE(app.SetThreadSlot(7, 99));
    EXPECT_FALSE(app.SetThreadSlot(-1, 99));
    EXPECT_EQ(app.GetThreadSlot(99), -1);
    // A worker that ends clears its slot.
    ASSERT_TRUE(app.SetThreadSlot(6, 0));
    // The old id no longer leads to a slot. This matters because the system may give the id of an
    // ended thread to a new one.
    EXPECT_EQ(app.GetThreadSlot(workerId), -1);
}

// The first market watch's frame follows the flag: see the child frame tests.
TEST(AppDataFlags, OptionChainActiveFlagAndCounters) {
    CAppData app;
    EXPECT_EQ(app.GetOptionChainActive(), 0);
    // As with the preset flag, the setter hands back the former value: 0 here, and 1 when the flag
    // is cleared again.
    EXPECT_EQ(app.SetOptionChainActive(1), 0);
    EXPECT_EQ(app.GetOptionChainActive(), 1);
    EXPECT_EQ(app.SetOptionChainActive(0), 1);

    // 5 and -2 add up to 3, so the sum of 0 below shows that the counters were changed by the
    // call.
    app.m_nCounters[0] = 5;
    app.m_nCounters[1] = -2;
    app.ClearCounters();
    EXPECT_EQ(app.m_nCounters[0] + app.m_nCounters[1], 0);
}

// The backup drive as the path builders see it once the application data installed its inputs.
class AppDataBackupDriveTest : public Sandbox {
protected:
    void TearDown() override {
        // The inputs are held for the whole process and outlive the test's local application
        // object, so they are taken out here, which also happens when an ASSERT ends the test
        // early.
        DataPaths::SetInputs({});
        Sandbox::TearDown();
    }
};

TEST_F(AppDataBackupDriveTest, OnlyATextValueNamesTheDriveAndNothingIsWritten) {
    CAppData app;
    app.InstallPathInputs();
    const QString settings = gHandler.GetPath(0, DataPaths::kAppSettingsKey);
    const QString name = QStringLiteral("BackUPDrive");
    // No settings key: drive A, and the key is not made.
    EXPECT_EQ(gHandler.GetDBFolderPath(1, QString(), false, true),
              QStringLiteral("A:\\BackUpCDDB-PLW\\"));
    // Looking up the drive must only read: opening the key in a way that creates it would leave an
    // empty settings key behind.
    EXPECT_FALSE(zreg::RegKeyExists(zreg::HKEY_CURRENT_USER, settings));

    zreg::HKEY key = 0;
    // The key has to exist before the rows below can store a value in it.
    ASSERT_EQ(zreg::RegCreateKeyEx(zreg::HKEY_CURRENT_USER, settings, &key), zreg::ERROR_SUCCESS);
    const struct {
        const char* text;    // a string value; null for none
        std::uint32_t dword; // a DWORD value when not 0
        const char* drive;
    } cases[] = {{nullptr, 0, "A"}, {"E", 0, "E"}, {"", 0, "A"}, {nullptr, 67, "A"}};
    for (const auto& c : cases) {
        // Removes what the row before stored, so the rows without a value really start with none.
        zreg::RegDeleteValue(key, name);
        if (c.text) zreg::RegSetString(key, name, QString::fromLatin1(c.text));
        if (c.dword) zreg::RegSetDword(key, name, c.dword);
        EXPECT_EQ(gHandler.GetDBFolderPath(1, QStringLiteral("f.dat"), false, true),
                  QString::fromLatin1(c.drive) + QStringLiteral(":\\BackUpCDDB-PLW\\f.dat"))
            << (c.text ? c.text : "none") << ' ' << c.dword;
        // The value is as it was: the path builder read it and wrote nothing.
        std::uint32_t type = 0, size = 0;
        // Passing no data buffer asks for the type and size alone, which is enough to see whether
        // the value is there and of which kind.
        const std::int32_t rc = zreg::RegQueryValueEx(key, name, &type, nullptr, &size);
        // With nothing stored, the path used the default drive A, and that default must not have
        // been saved as a value.
        if (!c.text && !c.dword) {
            EXPECT_EQ(rc, zreg::ERROR_FILE_NOT_FOUND);
        } else {
            EXPECT_EQ(type, c.dword ? zreg::REG_DWORD : zreg::REG_SZ);
        }
    }
    zreg::RegCloseKey(key);
}

} // namespace
