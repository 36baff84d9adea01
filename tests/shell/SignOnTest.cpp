// The sign-on handler without a database: the requests byte for byte, the address check, and
// what each reply writes into the session, with short and over-long replies refused.

#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/NetworkProfile.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tests/shell/SignOnTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The request as it leaves: the header in wire order, the send time stamp left out.
QByteArray OnWire(const QByteArray& posted) {
    // QByteArray shares its data until written, so the non-const data() call gives this copy its
    // own bytes and the recorded message in the caller stays as posted.
    QByteArray wire = posted;
    gHandler.SwapMessageHeader(reinterpret_cast<MessageHeader*>(wire.data()));
    return wire;
}

// An expected request written from the layout tables, field by field.
class Expect {
public:
    // The fill decides what bytes no call names must hold: zero by default, blanks for the 1600
    // request. A comparison therefore also covers the gaps between fields. Offsets are not checked
    // against the size, so each field written must lie inside it.
    explicit Expect(int size, char fill = '\0') : b(size, fill) {}
    Expect& Zero(int at, int width) { return Fill(at, width, '\0'); }
    Expect& Blanks(int at, int width) { return Fill(at, width, ' '); }
    Expect& Fill(int at, int width, char c) {
        std::memset(b.data() + at, c, width);
        return *this;
    }
    // High byte first: 2300 is 0x08FC, so Be16(10, 2300) puts 08 at offset 10 and FC at 11.
    Expect& Be16(int at, int v) {
        b[at] = char(v >> 8);
        b[at + 1] = char(v);
        return *this;
    }
    // The shifts run 24, 16, 8, 0, so 32000 (0x7D00) becomes 00 00 7D 00.
    Expect& Be32(int at, qint64 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (24 - 8 * i));
        return *this;
    }
    // Low byte first, the reverse of Be32. The address check in the 1600 header is the one field
    // expected in this order.
    Expect& Le32(int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
        return *this;
    }
    // Copies the characters alone, without a closing zero or padding. The rest of the field keeps
    // the fill, which is why a blank-padded password is spelled out in full by the caller.
    Expect& Text(int at, const char* text) {
        std::memcpy(b.data() + at, text, std::strlen(text));
        return *this;
    }
    // Header: the two characters, the code and the length.
    Expect& Header(const char* chars, int code) {
        // Clears all 40 header bytes first, so a blank-filled image gets a zero header too. Any
        // other header field, such as the check at offset 4, must therefore be written after this
        // call. The length is taken from the buffer: 214 gives 00 D6 at offset 38.
        Zero(0, 40);
        std::memcpy(b.data() + 8, chars, 2);
        Be16(10, code);
        return Be16(38, int(b.size()));
    }
    QByteArray b;
};

// Works on the CD market's session inside the global gApp, so state would pass from one test to
// the next if it were not reset on both sides of each test.
class SignOnTest : public SettingsSandbox {
protected:
    void SetUp() override {
        SettingsSandbox::SetUp();
        gApp.m_Sessions[kMarketCD].Reset();
        gApp.m_Sessions[kMarketCD].m_nUserType = kUserNone;
        // The address has 20 characters while the sign-on requests carry 14, so the cut is visible
        // in the expected bytes and the check can be shown to use the full text.
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LocalAddress,
                       QStringLiteral("12345678901234567890"));
    }
    // Undoes SetUp in reverse order: the session and the address are cleared before the settings
    // sandbox is taken down.
    void TearDown() override {
        gApp.m_Sessions[kMarketCD].Reset();
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LocalAddress, QString());
        SettingsSandbox::TearDown();
    }

    // A full 214-byte reply with no error code. The last constructor argument is the host time
    // that ends up as the session's sign-on time. The 2311 reply has the same layout, so a test
    // passes that code and overwrites the fields that differ.
    static HostMsg SignOnReply(int16_t userType, int16_t code = 2301) {
        HostMsg r(code, 214, 0, 1400000000);
        r.I32(40, 1001).Text(60, 26, "DEMO USER").Text(90, 5, "ZOVA1").I16(96, 7);
        r.I32(102, 1399939200).Text(107, 50, "DEMO MEMBER").I16(158, userType);
        r.Byte(184, 0xA0).I16(186, 3).Byte(188, 'A').Text(189, 25, "DEMO BROKER");
        return r;
    }
    // The counting values tie each word to its index: offsets 40 to 46 hold 1 to 4, and 48 to 62
    // hold 10 to 17, so market status 7 must read 17. The 7206 message is built with the same
    // layout.
    static HostMsg SystemInfo(int16_t code = 1601) {
        HostMsg r(code, 106);
        for (int i = 0; i < 4; ++i)
            r.I16(40 + 2 * i, i + 1);
        for (int i = 0; i < 8; ++i)
            r.I16(48 + 2 * i, 10 + i);
        r.I16(86, 900).I16(100, 3).I32(102, 65000);
        return r;
    }

    RecordingSignOnHandler handler;
    // A reference to the global session, not a copy, so the checks see directly what the handler
    // writes there.
    CMarketSession& session = gApp.m_Sessions[kMarketCD];
};

} // namespace

TEST_F(SignOnTest, RequestsGoOutByteForByte) {
    // The session must be filled before the case table below is built, because the requests are
    // made while that table is initialised and take their ids, statuses and check seed from here.
    session.m_nHostSignOnTime = 0x1234abcd;
    session.m_nUserId = 1001;
    std::strcpy(session.m_szMemberId, "ZOVA1");
    for (int i = 0; i < 4; ++i)
        session.m_nTradingStatus[i] = short(i + 1);
    // 0x100 + i has different high and low bytes, so a status word sent in the wrong byte order
    // cannot match.
    for (int i = 0; i < 8; ++i)
        session.m_nMarketStatus[i] = short(0x100 + i);
    // The sign-ons carry the address cut to their field; the check is over the whole of it.
    const quint32 check = CSignOnHandler::ComputeAddressCheck("12345678901234567890", 0x1234abcd);

    // The typed "01001" is expected as the number 1001, and both passwords are blank-padded to
    // eight characters.
    Expect signOn(214);
    signOn.Header("  ", 2300).Be32(40, 1001).Text(44, "K       ").Text(52, "Newpass1");
    signOn.Blanks(60, 26).Text(90, "ZOVA1").Be32(98, 32000).Blanks(107, 51);
    signOn.Text(168, "12345678901234").Blanks(189, 25);
    // The header characters are two zero bytes here, copied by length because a string copy would
    // stop at the first. The dealer id 4321 stands at offset 40, and five blanks fill the place of
    // the member id.
    Expect dealer(214);
    dealer.Header("\0\0", 2310).Be32(40, 4321).Blanks(90, 5).Be32(98, 32000);
    dealer.Text(168, "12345678901234");
    // The 1870 request differs from the 2310 in its code alone, so the image is copied and offset
    // 10 overwritten.
    Expect report = dealer;
    report.Be16(10, 1870);
    // Blank-filled, so each field that must be zero is named. Le32 has to follow Header, which
    // would otherwise wipe the check.
    Expect system(218, ' ');
    system.Header(" P", 1600).Le32(4, check).Zero(40, 4).Zero(86, 4).Zero(96, 2);
    system.Be32(98, 10900).Zero(102, 4).Zero(158, 2).Zero(160, 8).Zero(184, 4).Zero(214, 4);
    // The eight market status words start at 66 and end exactly at 82, the size of the message.
    Expect update(82);
    update.Header("  ", 7300).Be32(40, 500).Be32(44, 600).Be32(48, 700).Be32(52, 800);
    update.Text(56, "G");
    for (int i = 0; i < 4; ++i)
        update.Be16(58 + 2 * i, i + 1);
    for (int i = 0; i < 8; ++i)
        update.Be16(66 + 2 * i, 0x100 + i);
    Expect userInfo(50);
    userInfo.Header("  ", 5133).Text(40, "ZOVA1").Be32(46, 1001);
    Expect idList(50);
    idList.Header("  ", 5326).Be32(40, 1001);

    struct Case {
        const char* name;
        QByteArray posted;
        QByteArray expected;
    } cases[] = {
        // A typed password that is a leading part of the initial one goes out as typed.
        {"2300", handler.MakeSignOnRequest("01001", "ZOVA1", "K", "Newpass1"), signOn.b},
        {"2310", handler.MakeDealerSignOn(0, "4321"), dealer.b},
        {"1870", handler.MakeDealerSignOn(1, "4321"), report.b},
        {"1600", handler.MakeSystemInfoRequest(0), system.b},
        {"7300", handler.MakeDbUpdateRequest({500, 600, 700, 800}, true), update.b},
        {"5133", handler.MakeUserInfoRequest(), userInfo.b},
        {"5326", handler.MakeIdListRequest(), idList.b},
    };
    // Comparing spaced hex instead of raw bytes makes a failure show which byte differs, and the
    // trace names the request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnWire(c.posted).toHex(' '), c.expected.toHex(' '));
    }

    // 1110 is its header alone; the sign-on notes the member id and marks the sign-on sent.
    ASSERT_EQ(handler.BuildSignOnRequest("1001", "ZOVA1", "Secret12", ""), 1);
    EXPECT_EQ(handler.subCodes.back(), 0);
    EXPECT_STREQ(session.m_szLogonMemberId, "ZOVA1");
    EXPECT_EQ(session.m_bSignOnPending, 1);
    // Sixteen bytes from 44 cover both password fields: the typed one, then the new one, which
    // goes out as eight blanks when empty.
    EXPECT_EQ(OnWire(handler.posted.back()).mid(44, 16), QByteArray("Secret12        "));
    // Makes the next post fail. The pending mark is still 1 from the call before, so the 0
    // expected afterwards shows that a failed post takes it back.
    handler.postResult = 0;
    EXPECT_EQ(handler.BuildSignOnRequest("1001", "ZOVA1", "Secret12", ""), 0);
    EXPECT_EQ(session.m_bSignOnPending, 0);
    handler.postResult = 1;
    ASSERT_EQ(handler.SendDealerSignOn(1, "4321"), 1);
    // The kind of dealer sign-on also picks the sub-code: kind 1 goes out with 2, where the user
    // sign-on above used 0.
    EXPECT_EQ(handler.subCodes.back(), 2);
}

// Standard CRC-32 starts from all ones and inverts the result. Inverting the published check value
// 0xCBF43926 again gives 0x340BC6D9, the expected value without that last step. With no text no
// byte is processed, so the seed 77 comes back unchanged.
TEST_F(SignOnTest, TheAddressCheckIsTheReflectedCrcFromTheSeedWithoutInversion) {
    struct Case {
        const char* text;
        quint32 seed, expected;
    } cases[] = {
        {"123456789", 0xFFFFFFFFu, 0xCBF43926u ^ 0xFFFFFFFFu}, // the standard check value
        {"123456789", 0, 0x2DFD2D88u},
        {"127.0.0.1", 0x1234ABCDu, 0x9D23CE12u},
        {"", 77, 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSignOnHandler::ComputeAddressCheck(c.text, c.seed), c.expected) << c.text;
}

TEST_F(SignOnTest, FirstSentencesOfHostTexts) {
    // The stop stands at index 78 and is too far in to count. The last case has it at index 77 and
    // is still accepted, which fixes the limit between the two.
    const QByteArray far = QByteArray(78, 'x') + ".";
    struct Case {
        QByteArray text;
        QString shown;
    } cases[] = {
        {"0123456789.rest", "0123456789 "},
        {"no stop at all", QString()},
        {far, QString()},
        {QByteArray(77, 'y') + ".", QString(77, QLatin1Char('y')) + " "},
    };
    // In an accepted text the stop itself becomes a blank and what follows is dropped. Without a
    // stop in reach the result is empty.
    for (const Case& c : cases)
        EXPECT_EQ(CSignOnHandler::CopyFirstSentence(c.text), c.shown) << c.text.constData();
}

TEST_F(SignOnTest, SignOnRepliesFillTheSessionByUserType) {
    // A dealer: the session is filled, the databases opened and system information asked for.
    ASSERT_EQ(handler.OnReply(SignOnReply(kUserDealer).m), 1);
    EXPECT_EQ(session.m_nUserId, 1001);
    EXPECT_STREQ(session.m_szMemberId, "ZOVA1");
    EXPECT_STREQ(session.m_szSlipText, "DEMO USER");
    EXPECT_EQ(session.m_nHostSignOnTime, 1400000000);
    EXPECT_EQ(session.m_nBatchEndTime, 1399939200);
    EXPECT_EQ(handler.PostedCodes(), std::vector<int>{1600});

    // A control user is asked for a dealer id; an administrator opens nothing.
    struct Case {
        // The session is not reset between these cases, so the logon kind left by the control user
        // must be put back to 0 by the administrator's reply. The number of posts tells the
        // administrator from the branch manager, since both return 1.
        int16_t type;
        int result;
        std::size_t posts;
        short logonKind;
    } cases[] = {
        {kUserControl1, 0, 0, kUserControl1}, {kUserAdmin, 1, 0, 0}, {kUserBrMgr, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        handler.posted.clear();
        EXPECT_EQ(handler.OnReply(SignOnReply(c.type).m), c.result);
        EXPECT_EQ(handler.posted.size(), c.posts);
        EXPECT_EQ(session.m_nLogonKind, c.logonKind);
    }

    // A rejection keeps the host's text; a database that does not open is an error the
    // window shows, not a silent stop.
    HostMsg refused(2301, 120, 16004);
    // At 120 bytes this is shorter than a full sign-on reply, yet it is read because the header
    // carries an error code. The whole text is kept, second sentence included.
    refused.Text(54, 60, "Invalid User Id or Password. Try again.");
    EXPECT_EQ(handler.OnReply(refused.m), 0);
    EXPECT_EQ(handler.GetLastErrorCode(), 16004);
    EXPECT_EQ(handler.GetLastErrorText(), "Invalid User Id or Password. Try again.");
    handler.openResult = 0;
    EXPECT_EQ(handler.OnReply(SignOnReply(kUserDealer).m), 0);
    EXPECT_EQ(handler.GetLastErrorCode(), CSignOnHandler::kLocalError);
    // CopyFirstSentence returns nothing for a text without a stop in reach, so the local error
    // text must contain one to be shown.
    EXPECT_FALSE(CSignOnHandler::CopyFirstSentence(handler.GetLastErrorText()).isEmpty());
}

TEST_F(SignOnTest, TheDealerSignOnReplyFillsTheDealerFields) {
    // The request has to go first: the dealer id 4321 expected below appears nowhere in the reply,
    // which brings 9876 as the alternate user id.
    handler.SendDealerSignOn(0, "4321");
    HostMsg r = SignOnReply(kUserDealer, 2311);
    r.I32(40, 9876).I16(186, 4);
    ASSERT_EQ(handler.OnReply(r.m), 1);
    EXPECT_EQ(session.m_nAltUserId, 9876);
    EXPECT_EQ(session.m_bAltSignOn, 1);
    EXPECT_EQ(session.m_nDealerId, 4321);
    EXPECT_EQ(session.m_nMemberCategory, 2);
    EXPECT_STREQ(session.m_szTradingMemberName, "DEMO BROKER");
}

TEST_F(SignOnTest, SystemInformationAndMarketStatus) {
    CAppSettings settings;
    session.m_nUserId = 1001;
    ASSERT_EQ(handler.OnReply(SystemInfo().HeaderChar('\x03').m), 1);
    EXPECT_EQ(session.m_nTradingStatus[0], 1);
    EXPECT_EQ(session.m_nTradingStatus[3], 4);
    EXPECT_EQ(session.m_nMarketStatus[7], 17);
    EXPECT_EQ(session.m_nMwRefreshSeconds, 3);
    EXPECT_EQ(session.m_nSysInt62, 65000);
    EXPECT_EQ(session.m_nDownloadParts, 3);
    EXPECT_EQ(session.m_nTradingParams[CMarketSession::kIdleTimeoutParam], 900);
    // The host's period goes to two places: the session's parameters as a number and the user
    // settings as text.
    QString stored;
    settings.ReadUserValue("SystemTimeOutPeriod", stored, kMarketCD);
    EXPECT_EQ(stored, "900");
    EXPECT_EQ(handler.PostedCodes(), std::vector<int>{7300});

    // The user's own period replaces the host's when chosen.
    settings.WriteUserValue("UseSystemTimeOut", "No", kMarketCD);
    settings.WriteUserValue("UserTimeOutPeriod", "120", kMarketCD);
    // The message still says 900, so the 120 expected next can only come from the user's setting.
    ASSERT_EQ(handler.OnReply(SystemInfo(7206).m), 1);
    EXPECT_EQ(session.m_nTradingParams[CMarketSession::kIdleTimeoutParam], 120);

    // A market status that did not change refuses the logon; a changed one is taken.
    HostMsg status(7321, 64);
    // The same 1 to 4 that the system information left in the session, so the reply counts as
    // unchanged.
    for (int i = 0; i < 4; ++i)
        status.I16(40 + 2 * i, i + 1);
    EXPECT_EQ(handler.OnReply(status.m), 0);
    EXPECT_EQ(handler.boxes, QStringList{"Market Status is changing. Cannot logon for sometime."});
    EXPECT_EQ(handler.postedToFrame.back(),
              std::make_pair(win::UINT(Msg::SessionReset), win::WPARAM(1)));
    // One differing word among the four is enough for the status to be accepted.
    status.I16(40, 2);
    EXPECT_EQ(handler.OnReply(status.m), 1);
    EXPECT_EQ(session.m_nTradingStatus[0], 2);
}

TEST_F(SignOnTest, TheEntryListCompletesTheLogon) {
    session.m_nUserId = 1001;
    // Each entry takes 22 bytes: number, 15-character name and amount, at 42, 44 and 60 for the
    // first and 22 further on for the second.
    HostMsg list(1111, 42 + 2 * 22);
    list.I16(40, 2).I16(42, 5).Text(44, 15, "REGULAR").I32(60, 12345).I16(64, 6);
    list.Text(66, 15, "SPREAD").I32(82, 99);
    ASSERT_EQ(handler.OnReply(list.m), 1);
    EXPECT_EQ(session.m_Entries[0].nNumber, 5);
    EXPECT_STREQ(session.m_Entries[0].szName, "REGULAR        ");
    // Amounts are divided by 100 as whole numbers: 12345 becomes 123, and the second entry's 99
    // becomes 0.
    EXPECT_EQ(session.m_Entries[0].nAmount, 123);
    EXPECT_EQ(session.m_Entries[1].nAmount, 0);
    EXPECT_EQ(gApp.m_nLogonMarket, kMarketCD);
    using Sent = std::vector<std::pair<win::UINT, win::WPARAM>>;
    // Completion is sent directly to the frame and to the broadcast side, while the progress
    // message is posted. The request for the id list then follows.
    EXPECT_EQ(handler.sentToFrame, (Sent{{Msg::LogonComplete, 1}}));
    EXPECT_EQ(handler.toBroadcast, (Sent{{Msg::LogonComplete, 1}}));
    EXPECT_EQ(handler.postedToFrame, (Sent{{Msg::LogonProgress, Msg::LogonComplete}}));
    EXPECT_EQ(handler.PostedCodes(), std::vector<int>{5326});

    // 7203 rewrites the names and values of the slots it names.
    HostMsg values(7203, 42 + 20);
    // These entries take 20 bytes and have no number of their own; the first one goes into slot 0.
    // The value is scaled like the amounts above, 500 to 5.
    values.I16(40, 1).Text(42, 15, "ODD LOT").I32(58, 500);
    EXPECT_EQ(handler.OnReply(values.m), 0);
    EXPECT_STREQ(session.m_Entries[0].szName, "ODD LOT        ");
    EXPECT_EQ(session.m_Entries[0].nAmount, 5);

    // A rejected list resets the session.
    HostMsg refused(1111, 60, 16100);
    EXPECT_EQ(handler.OnReply(refused.m), 0);
    EXPECT_EQ(handler.postedToFrame.back(),
              std::make_pair(win::UINT(Msg::SessionReset), win::WPARAM(1)));
}

TEST_F(SignOnTest, ShortAndOverLongRepliesAreRefusedAndChangeNothing) {
    session.m_nUserId = 1001;
    // Both messages really hold 21 entries, so their length is consistent and the count alone
    // causes the refusal.
    const QByteArray entries21 = HostMsg(1111, 42 + 21 * 22).I16(40, 21).m;
    const QByteArray values21 = HostMsg(7203, 42 + 21 * 20).I16(40, 21).m;
    struct Case {
        const char* name;
        QByteArray message;
        // The result does not tell a refusal by itself: a cut market status or user information
        // still returns 1. The unchanged state checked in the loop is what proves it.
        int result;
    } cases[] = {
        {"sign-on cut", SignOnReply(kUserDealer).m.left(200), 0},
        {"dealer sign-on cut", HostMsg(2311, 150).m, 0},
        {"system information cut", SystemInfo().m.left(100), 0},
        {"market status cut", HostMsg(7321, 50).m, 1},
        {"entry list past its end", HostMsg(1111, 42 + 22).I16(40, 2).m, 0},
        {"21 entries", entries21, 0},
        {"entry values past their end", HostMsg(7203, 42).I16(40, 1).m, 0},
        {"21 entry values", values21, 0},
        {"negative count", HostMsg(7203, 42 + 20).I16(40, -1).m, 0},
        {"user information cut", HostMsg(5134, 60).I32(46, 1001).m, 1},
        {"id list past its end", HostMsg(5327, 42 + 6).I16(40, 2).m, 0},
        {"no header", QByteArray(20, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.posted.clear();
        handler.sentToFrame.clear();
        // No message in the table carries 77, so an entry written before the refusal would show.
        gApp.m_Sessions[kMarketCD].m_Entries[0].nNumber = 77;
        // The holiday list is global and may already hold entries, so the count is compared with
        // its value just before the reply.
        const qsizetype holidays = gApp.m_HolidayList.Count();
        EXPECT_EQ(handler.OnReply(c.message), c.result);
        EXPECT_TRUE(handler.posted.empty());
        EXPECT_TRUE(handler.sentToFrame.empty());
        EXPECT_EQ(session.m_nUserId, 1001);
        EXPECT_EQ(session.m_Entries[0].nNumber, 77);
        EXPECT_EQ(gApp.m_HolidayList.Count(), holidays);
    }
}

TEST_F(SignOnTest, UserInformationAndHolidays) {
    session.m_nUserId = 1001;
    HostMsg info(5134, 66);
    // Each limit is an eight-byte double sent with its high word first. 0x3FF00000 over a zero low
    // word is 1.0, and 0x40000000 is 2.0.
    info.I32(46, 1001).I32(50, 0x3FF00000).I32(58, 0x40000000);
    EXPECT_EQ(handler.OnReply(info.m), 1);
    EXPECT_EQ(session.m_dLimitValues[0], 1.0);
    EXPECT_EQ(session.m_dLimitValues[1], 2.0);
    // The id no longer matches the session's user, and the value is changed to 0 so that a wrongly
    // accepted reply would be seen.
    info.I32(46, 1002).I32(50, 0);
    handler.OnReply(info.m);
    EXPECT_EQ(session.m_dLimitValues[0], 1.0); // another user's reply is ignored

    const qsizetype before = gApp.m_HolidayList.Count();
    // Each holiday record takes six bytes, with the time in the first four, so the second time is
    // at 48.
    HostMsg ids(5327, 42 + 12);
    ids.I16(40, 2).I32(42, 1451606400).I32(48, 1452988800);
    // Here 0 is the normal result and no sign of failure; the list is filled and marked as loaded.
    EXPECT_EQ(handler.OnReply(ids.m), 0);
    EXPECT_EQ(gApp.m_HolidayList.Count(), before + 2);
    EXPECT_TRUE(gApp.m_HolidayList.IsLoaded());
    EXPECT_TRUE(gApp.m_HolidayList.Contains(1452988800));
}

TEST_F(SignOnTest, TheDatabaseUpdateEndsWith1110) {
    HostMsg start(7307, 40);
    EXPECT_EQ(handler.OnReply(start.m), 1);
    EXPECT_EQ(handler.GetLastErrorText(), "Updating Local Database...");
    EXPECT_EQ(handler.OnReply(HostMsg(7308, 40).m), 1);
    EXPECT_EQ(handler.GetLastErrorText(), "Local Database Updation Complete");
    // The start message 7307 posts nothing, so the 1110 sent on 7308 is the only request recorded.
    EXPECT_EQ(handler.PostedCodes(), std::vector<int>{1110});
    // With the post failing, the end of the update returns 0 and the completion text gives way to
    // the communication error.
    handler.postResult = 0;
    EXPECT_EQ(handler.OnReply(HostMsg(7308, 40).m), 0);
    EXPECT_EQ(handler.GetLastErrorText(), "Communications has failed - Call Support");
    // Give-up replies go to the host-transaction object.
    EXPECT_EQ(handler.OnReply(HostMsg(4508, 60).m), 1);
    EXPECT_EQ(handler.giveUps.size(), 1u);
}
