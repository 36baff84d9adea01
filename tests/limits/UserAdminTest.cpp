// The user administration dialogs against a host that keeps what they post: the requests byte
// for byte, the replies they take (and the ones they leave), the error texts and the states of
// their buttons.

#include "limits/ResetPasswordDlg.h"
#include "limits/ResetUserIdDlg.h"
#include "limits/TrdModStatusDlg.h"
#include "limits/UnlockUserDlg.h"
#include "limits/UserAdminMessages.h"
#include "platform/registry/Registry.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ApplicationLog.h"
#include "services/DataPaths.h"
#include "tests/limits/LimitsFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <initializer_list>
#include <memory>

namespace {

// Runs the four user administration dialogs without a real host: a test opens a dialog, collects
// the requests it sent, hands it a reply built byte by byte, and checks the controls and the
// status line. The shared fixture provides a second link for the capital market, since a request
// can leave by either market. Requests have to be collected before the next step, because each
// collection empties the link. In the reply builders the header keeps host byte order, body
// numbers are turned to wire order, and the echo bytes go in raw so that they can be compared
// unchanged.
class CMLink : public LimitsLink {
public:
    int GetMarketIndex() const override { return 0; }
};

class UserAdminTest : public LimitsFixture {
protected:
    // The base fixture comes first because the capital-market session and link are added on top of
    // what it prepares. User 55 becomes the own id on the capital market, which the filtering and
    // self-reset tests depend on.
    void SetUp() override {
        LimitsFixture::SetUp();
        gApp.InstallPathInputs();
        Session(kMarketCM, kUserCorpMgr);
        gApp.m_Sessions[kMarketCM].m_nUserId = 55;
        cmLink = std::make_unique<win::Final<CMLink>>();
        gHandler.SetInteractiveWindow(kMarketCM, cmLink.get());
    }
    // Goes in the reverse order of use: the dialogs are destroyed while the link is still
    // registered, and the handler lets go of the link before it is freed, so it never holds a
    // dangling pointer. The current market is put back because tests change it in the global
    // application object.
    void TearDown() override {
        dialogs.clear();
        gHandler.SetInteractiveWindow(kMarketCM, nullptr);
        cmLink.reset();
        gApp.m_nCurrentMarket = kMarketCD;
        DataPaths::SetInputs({});
        LimitsFixture::TearDown();
    }

    // The fixture owns the dialog through a heap pointer, so the reference returned stays valid
    // when further dialogs are opened and until TearDown clears the list.
    template <class D> D& Open() {
        auto* dialog = new win::Final<D>();
        dialog->CreateHandle();
        dialogs.emplace_back(dialog);
        return *dialog;
    }
    // Finds a control by the object name made from its id. The result is null if no child has that
    // name and type T, and callers use it unchecked, so T must fit the control.
    template <class T = QWidget> static T* Item(QWidget& dialog, int id) {
        return dialog.findChild<T*>(win::DialogItemName(id));
    }
    static QStringList Listed(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Builds a zero-filled message of the given total length with the header copied over its
    // start. The length must be at least the header's size, or the copy would run past the buffer.
    // Body fields start at offset 40 in the messages built here.
    static QByteArray Message(int16_t code, int length, int16_t error = 0,
                              const char* twoChars = "  ") {
        QByteArray bytes(length, '\0');
        MessageHeader h = Header(code, length, error);
        std::memcpy(h.twoChars, twoChars, 2);
        std::memcpy(bytes.data(), &h, sizeof h);
        return bytes;
    }
    // Copies bytes instead of storing through a cast pointer, since offsets such as 46 and 54 are
    // not aligned for four-byte values. There is no bounds check and no byte-order conversion; the
    // caller passes ToWire(value) where the field needs it.
    template <class T> static void Put(QByteArray& bytes, int at, T value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
    }
    // The count is a 16-bit number at 40 and the ids follow from 48, four bytes each. Four ids
    // make a message of 48 + 16 = 64 bytes with ids at 48, 52, 56 and 60.
    static QByteArray UserList(int16_t code, std::initializer_list<int32_t> ids) {
        QByteArray bytes = Message(code, 48 + 4 * int(ids.size()));
        Put(bytes, 40, ToWire(int16_t(ids.size())));
        int at = 48;
        for (int32_t id : ids) {
            Put(bytes, at, ToWire(id));
            at += 4;
        }
        return bytes;
    }
    // The echo fills the last four bytes, 54 to 57, and is written without conversion: the dialog
    // has to return these bytes as they are, not read them as a number.
    static QByteArray UserStatus(int32_t user, char status, uint32_t echo) {
        QByteArray bytes = Message(UserAdminCode::kUserStatusReply, 58);
        Put(bytes, 40, ToWire(user));
        bytes[44] = status;
        Put(bytes, 54, echo);
        return bytes;
    }
    // A reply handed to a dialog as the routing hands it.
    static void Reply(const win::CMsgTarget& to, const QByteArray& bytes, int market = kMarketCD) {
        // A failed ASSERT here leaves just this helper and the test goes on, so later checks in
        // the same test may fail as a consequence.
        ASSERT_EQ(gHandler.PostDataMessage(&to, Msg::HostMessage, uint16_t(market),
                                           bytes.constData(), int(bytes.size())),
                  1);
        // Posting merely queues the message. Delivering it here lets the caller check the dialog's
        // state as soon as Reply returns.
        wintest::DeliverPosted();
    }
    // Delivers what is still queued first, so a request posted by the last action is counted. The
    // swap leaves the link empty, so a call returns what was sent since the call before it.
    std::vector<QByteArray> SentCM() {
        wintest::DeliverPosted();
        std::vector<QByteArray> out;
        out.swap(cmLink->requests);
        return out;
    }
    // The message code is a header field at offset 10 and is read in host order, unlike the body
    // numbers that Int32At converts.
    static int16_t Code(const QByteArray& m) { return ReadAt<int16_t>(m.constData(), 10); }
    static int32_t Int32At(const QByteArray& m, int at) {
        return FromWire(ReadAt<int32_t>(m.constData(), at));
    }

    // The handler is given the raw pointer, so this must outlive its registration; TearDown keeps
    // that order.
    std::unique_ptr<win::Final<CMLink>> cmLink;
    std::vector<std::unique_ptr<QWidget>> dialogs;
};

// --- reset password ---

class ResetPasswordTest : public UserAdminTest {
protected:
    // The Sent() call throws away the list request made on opening, so a test's next Sent() holds
    // just what its own steps caused. The default ids, 7 and 12, are neither of the own ids and
    // are therefore both listed.
    CResetPasswordDlg& OpenListed(std::initializer_list<int32_t> ids = {7, 12}) {
        auto& d = Open<CResetPasswordDlg>();
        Sent();
        Reply(d, UserList(UserAdminCode::kPasswordUserListReply, ids));
        return d;
    }
    // Writes the setting under the key path that the handler itself supplies, so that the test and
    // the dialog mean the same place. It is called before the dialog is opened.
    static void SetDefaultPassword(const char* value) {
        zreg::HKEY key = 0;
        ASSERT_EQ(zreg::RegCreateKeyEx(zreg::HKEY_CURRENT_USER,
                                       gHandler.GetPath(0, DataPaths::kAppSettingsKey), &key),
                  zreg::ERROR_SUCCESS);
        zreg::RegSetString(key, QStringLiteral("CD Default Password"), QLatin1String(value));
        zreg::RegCloseKey(key);
    }
};

TEST_F(ResetPasswordTest, TheListLeavesOutBothOwnIdsAndASecondListAddsOnlyNewIds) {
    auto& d = Open<CResetPasswordDlg>();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5135);
    EXPECT_EQ(sent[0].size(), 48);
    EXPECT_EQ(sent[0].mid(40, 5), "TM001");
    EXPECT_EQ(d.StatusText(), "Sending Message To Host - Please wait.");
    // 101 is the derivatives user, 55 the capital-market user.
    Reply(d, UserList(UserAdminCode::kPasswordUserListReply, {12, 101, 55, 3}));
    // Both own ids are gone although this list came from the derivatives host, and the others keep
    // the host's order, 12 before 3, without sorting.
    EXPECT_EQ(Listed(d.Users()), QStringList({"12", "3"}));
    EXPECT_TRUE(d.StatusText().isEmpty());
    // A list nobody asked for (a replay) is left alone.
    Reply(d, UserList(UserAdminCode::kPasswordUserListReply, {1, 12}));
    // Id 1 would be new to the list and is still not added, so the unasked reply is ignored as a
    // whole, not just stripped of ids already listed.
    EXPECT_EQ(Listed(d.Users()), QStringList({"12", "3"}));
}

// A request the host does not answer is told on the status line after the time limit; a
// reply in time leaves what the dialog showed. Each dialog asks for its user list as it opens.
TEST_F(UserAdminTest, ARequestWithoutReplyIsToldAfterTheTimeLimit) {
    const QString noReply = QStringLiteral("No reply from the host; try again.");
    // Sends the timer message straight to the window, so the time limit is reached at once and the
    // test need not wait for it.
    const auto timeLimit = [](CUserAdminDlg& d) {
        win::SendMessage(d.GetSafeHwnd(), win::WM_TIMER, CUserAdminDlg::kHostWaitTimer, 0);
    };
    // The return type is spelled out in each lambda because a deduced one would drop the reference
    // and try to return the dialog by value.
    const std::pair<const char*, std::function<CUserAdminDlg&()>> dialogs[] = {
        {"reset password", [this]() -> CUserAdminDlg& { return Open<CResetPasswordDlg>(); }},
        {"reset user id", [this]() -> CUserAdminDlg& { return Open<CResetUserIdDlg>(); }},
        {"trade facilities", [this]() -> CUserAdminDlg& { return Open<CTrdModStatusDlg>(); }},
        {"unlock user", [this]() -> CUserAdminDlg& { return Open<CUnlockUserDlg>(); }},
    };
    for (const auto& [name, open] : dialogs) {
        SCOPED_TRACE(name);
        CUserAdminDlg& d = open();
        // The request may leave by either market's link, depending on the dialog, so the two are
        // added up. Reading both also empties both for the next dialog.
        ASSERT_EQ(Sent().size() + SentCM().size(), 1u);
        timeLimit(d);
        EXPECT_EQ(d.StatusText(), noReply);
    }

    auto& answered = Open<CResetPasswordDlg>();
    Sent();
    Reply(answered, UserList(UserAdminCode::kPasswordUserListReply, {12}));
    EXPECT_TRUE(answered.StatusText().isEmpty());
    // A timer message that arrives after the answer must not put the no-reply text over a finished
    // request.
    timeLimit(answered);
    EXPECT_TRUE(answered.StatusText().isEmpty());
}

// Tries both sides of the limit. With 101 ids the list stays empty; it is not cut down to the
// first 100.
TEST_F(ResetPasswordTest, AListOfMoreThanAHundredIdsIsNotShown) {
    for (int count : {100, 101}) {
        auto& d = Open<CResetPasswordDlg>();
        Sent();
        Reply(d, ListReply(UserAdminCode::kPasswordUserListReply, count, 4, 1000));
        EXPECT_EQ(d.Users()->count(), count == 100 ? 100 : 0) << count;
    }
}

// Follows one reset from start to end: the status check yields the status byte and the echo, the
// request carries both back with the password, and the reply changes the shown status. The setting
// is written before the dialog opens.
TEST_F(ResetPasswordTest, ADisabledUserIsResetWithTheSettingsPasswordMaskedAndTheEchoUnchanged) {
    SetDefaultPassword("Xy7Pass");
    auto& d = OpenListed();
    auto* password = Item<QLineEdit>(d, CResetPasswordDlg::kIdPassword);
    auto* reset = Item<QPushButton>(d, CResetPasswordDlg::kIdReset);
    // No status has been shown yet, so there is no user that Reset could name.
    EXPECT_FALSE(reset->isEnabled());
    d.Users()->setCurrentText("7");
    d.OnCheckStatus();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5322);
    EXPECT_EQ(Int32At(sent[0], 40), 7);

    Reply(d, UserStatus(7, 'D', 0xA1B2C3D4));
    EXPECT_EQ(Item<QLineEdit>(d, CResetPasswordDlg::kIdUserId)->text(), "7");
    EXPECT_EQ(Item<QLineEdit>(d, CResetPasswordDlg::kIdUserStatus)->text(), "DISABLED");
    // The field holds the real text, as the next check shows, while the echo mode hides it on the
    // screen.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "Xy7Pass");
    EXPECT_TRUE(reset->isEnabled());
    Grab(d, "reset-password.png");

    reset->click();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const QByteArray& r = sent[0];
    EXPECT_EQ(Code(r), 5740);
    EXPECT_EQ(r.size(), 58);
    EXPECT_EQ(Int32At(r, 40), 7);
    EXPECT_EQ(r[44], 'D');
    // The password has a fixed field of eight bytes, 45 to 52. This one has seven characters, so a
    // blank fills the last place and byte 53 stays zero.
    EXPECT_EQ(r.mid(45, 8), "Xy7Pass ");
    EXPECT_EQ(r[53], '\0');
    EXPECT_EQ(ReadAt<uint32_t>(r.constData(), 54), 0xA1B2C3D4u) << "the echo as it came";
    // Reset is off while the answer is awaited, so a second click cannot send the same request
    // again.
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_EQ(d.StatusText(), CResetPasswordDlg::kSendingReset);

    // The reply is a bare 40-byte header with no user id in it, so the dialog has to apply it to
    // the user it last sent.
    Reply(d, Message(UserAdminCode::kResetPasswordReply, 40));
    EXPECT_EQ(Item<QLineEdit>(d, CResetPasswordDlg::kIdUserStatus)->text(), "INACTIVE");
    EXPECT_EQ(d.StatusText(), CResetPasswordDlg::kResetDone);
    EXPECT_FALSE(reset->isEnabled());
    // A replayed answer changes nothing.
    d.findChild<QLineEdit*>(win::DialogItemName(CResetPasswordDlg::kIdUserStatus))->clear();
    Reply(d, Message(UserAdminCode::kResetPasswordReply, 40));
    EXPECT_TRUE(Item<QLineEdit>(d, CResetPasswordDlg::kIdUserStatus)->text().isEmpty());

    // Nothing of the password reached the application log.
    QFile log(QLatin1String("appln.log"));
    if (log.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(log.readAll().contains("Xy7Pass"));
    }
}

// Reset names the user whose status is shown: the status of a user the list has moved away
// from is not shown and does not enable Reset.
TEST_F(ResetPasswordTest, AStatusOfAUserNoLongerChosenDoesNotEnableReset) {
    auto& d = OpenListed();
    auto* reset = Item<QPushButton>(d, CResetPasswordDlg::kIdReset);
    d.Users()->setCurrentText("7");
    d.OnCheckStatus();
    Sent();
    // The choice changes between the request and its reply, which is the moment when a status
    // could be shown against the wrong user.
    d.Users()->setCurrentText("12");
    Reply(d, UserStatus(7, 'D', 0x0A0B0C0D));
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_TRUE(Item<QLineEdit>(d, CResetPasswordDlg::kIdUserId)->text().isEmpty());
    // Calls the handler directly, past the disabled button, to show that it refuses by itself and
    // does not rely on the button's state.
    d.OnReset();
    EXPECT_TRUE(Sent().empty()) << "7's status under 12's id";

    // A fresh check for the new choice gets the dialog going again. Status 'I' enables Reset just
    // as 'D' does.
    d.OnCheckStatus();
    Sent();
    Reply(d, UserStatus(12, 'I', 5));
    ASSERT_TRUE(reset->isEnabled());
    reset->click();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Int32At(sent[0], 40), 12);
    // The request returns the status byte the host reported, 'I' here and 'D' in the test with a
    // disabled user.
    EXPECT_EQ(sent[0][44], 'I');
}

// Nothing is written to the settings key in this test, so the dialog falls back to its built-in
// value. That value fills all eight bytes of the field, so no padding shows.
TEST_F(ResetPasswordTest, WithoutTheSettingTheExchangesPasswordIsSent) {
    auto& d = OpenListed();
    d.Users()->setCurrentText("12");
    d.OnCheckStatus();
    Sent();
    Reply(d, UserStatus(12, 'I', 5));
    Item<QPushButton>(d, CResetPasswordDlg::kIdReset)->click();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mid(45, 8), "Kipo@RW5");
    Reply(d, Message(UserAdminCode::kResetPasswordReply, 40));
    EXPECT_EQ(Item<QLineEdit>(d, CResetPasswordDlg::kIdUserStatus)->text(), "INACTIVE");
}

// An active status is displayed, but the password field stays empty and Reset stays off. A direct
// call to the handler sends nothing and leaves the explanation on the status line.
TEST_F(ResetPasswordTest, AnActiveUserCannotBeReset) {
    auto& d = OpenListed();
    d.Users()->setCurrentText("7");
    d.OnCheckStatus();
    Sent();
    Reply(d, UserStatus(7, 'A', 1));
    EXPECT_EQ(Item<QLineEdit>(d, CResetPasswordDlg::kIdUserStatus)->text(), "ACTIVE");
    EXPECT_TRUE(Item<QLineEdit>(d, CResetPasswordDlg::kIdPassword)->text().isEmpty());
    EXPECT_FALSE(Item<QPushButton>(d, CResetPasswordDlg::kIdReset)->isEnabled());
    EXPECT_EQ(d.StatusText(), CResetPasswordDlg::kActiveUser);
    d.OnReset();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(d.StatusText(), CResetPasswordDlg::kActiveUser);
}

TEST_F(ResetPasswordTest, HostErrorsShowTheDialogsTexts) {
    // The last row is a code without a text of its own and stands for the general fallback.
    const struct {
        int16_t code;
        const char* text;
    } cases[] = {
        {16001, "Invalid user. Only Corporate manager can reset the password."},
        {16063, "Invalid user status Password cannot be changed."},
        {16271, "User is deleted."},
        {17015, "Can not change status, User should be dealer/Branch Manager/Admin/Inquiry."},
        {9999, "Unknown Error."},
    };
    auto& d = OpenListed();
    for (const auto& c : cases) {
        // Each case needs its own check, since a status reply is taken as the answer to an
        // outstanding request.
        d.OnCheckStatus();
        Sent();
        Reply(d, Message(UserAdminCode::kUserStatusReply, 58, c.code));
        EXPECT_EQ(d.StatusText(), c.text) << c.code;
        // After a rejection the list must be usable again, or the user could not choose someone
        // else and retry.
        EXPECT_TRUE(d.Users()->isEnabled());
    }
}

TEST_F(ResetPasswordTest, OnlyLettersAndDigitsCanBeTypedIntoThePassword) {
    auto& d = OpenListed();
    auto* password = Item<QLineEdit>(d, CResetPasswordDlg::kIdPassword);
    password->setEnabled(true);
    password->setText("ab");
    password->setCursorPosition(2);
    password->insert("#");
    d.OnPasswordUpdate();
    EXPECT_EQ(password->text(), "ab");
    // The character goes in at the cursor, so "ab9" also shows that taking out '#' left the cursor
    // behind the b.
    password->insert("9");
    d.OnPasswordUpdate();
    EXPECT_EQ(password->text(), "ab9");
}

// --- reset user id ---

TEST_F(UserAdminTest, ResetUserIdOpensOnTheAllowedMarketAndListsItsUsers) {
    // Both markets: the current one.
    gApp.m_nCurrentMarket = kMarketCM;
    // Both sessions may reset here, so the current market decides. The request must therefore
    // leave by the capital-market link, with nothing on the other.
    auto& both = Open<CResetUserIdDlg>();
    EXPECT_EQ(both.Market(), kMarketCM);
    auto cm = SentCM();
    ASSERT_EQ(cm.size(), 1u);
    EXPECT_EQ(Code(cm[0]), 5126);
    EXPECT_TRUE(Sent().empty());
    Reply(both, UserList(LimitCode::kUserListReply, {55, 101, 9}), kMarketCM);
    // The own ids of both markets, 55 and 101, are left out of the capital-market list too.
    EXPECT_EQ(Listed(both.Users()), QStringList({"9"}));

    // Only the capital market allowed.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
    gApp.m_nCurrentMarket = kMarketCD;
    EXPECT_EQ(Open<CResetUserIdDlg>().Market(), kMarketCM);
    // Neither: currency derivatives.
    gApp.m_Sessions[kMarketCM].m_nUserType = kUserDealer;
    EXPECT_EQ(Open<CResetUserIdDlg>().Market(), kMarketCD);
}

// RefusalOf returns 0 for an accepted id and otherwise the string id of the error. 32767 is the
// largest value a signed 16-bit field holds. 70000 would be cut to 70000 - 65536 = 4464, another
// valid id, so it has to be refused before it is narrowed.
TEST_F(UserAdminTest, ACapitalMarketIdIsRefusedUnlessItFitsItsSixteenBits) {
    const struct {
        const char* text;
        int refusal;
    } cases[] = {
        {"", IDS_UA_INVALID_DEALER_ID},
        {"ABC", IDS_UA_INVALID_DEALER_ID},
        {"55", IDS_UA_CANNOT_LOG_OFF_SELF},
        {"0", IDS_UA_INVALID_DEALER_ID},
        {"32767", 0},
        {"32768", IDS_UA_INVALID_DEALER_ID},
        {"70000", IDS_UA_INVALID_DEALER_ID},
        {"4464", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CResetUserIdDlg::RefusalOf(QLatin1String(c.text), kMarketCM), c.refusal)
            << c.text;
    // The derivatives id travels in 32 bits, so its limit is a plain bound: 60000 passes and 60001
    // does not. The own id is a different one here, 101 instead of 55.
    const struct {
        const char* text;
        int refusal;
    } cd[] = {{"", IDS_UA_INVALID_DEALER_ID},
              {"101", IDS_UA_CANNOT_LOG_OFF_SELF},
              {"60000", 0},
              {"60001", IDS_UA_INVALID_DEALER_ID}};
    for (const auto& c : cd)
        EXPECT_EQ(CResetUserIdDlg::RefusalOf(QLatin1String(c.text), kMarketCD), c.refusal)
            << c.text;
}

TEST_F(UserAdminTest, ResetUserIdSendsEachMarketsRequestAndShowsItsAnswer) {
    gApp.m_nCurrentMarket = kMarketCM;
    auto& d = Open<CResetUserIdDlg>();
    SentCM();
    auto* reset = Item<QPushButton>(d, CResetUserIdDlg::kIdReset);
    // The edit text is set directly, so the id need not be among the listed ones.
    d.Users()->setEditText("70000");
    d.OnReset();
    EXPECT_TRUE(SentCM().empty()) << "70000 would name user 4464";
    EXPECT_EQ(d.StatusText(), "Invalid Dealer Id entered");

    d.Users()->setEditText("4464");
    d.OnReset();
    auto cm = SentCM();
    ASSERT_EQ(cm.size(), 1u);
    EXPECT_EQ(Code(cm[0]), 5723);
    EXPECT_EQ(cm[0].size(), 210);
    // The capital-market request has the id as a 16-bit number at offset 40, where the derivatives
    // request further down has 32 bits.
    EXPECT_EQ(FromWire(ReadAt<int16_t>(cm[0].constData(), 40)), 4464);
    EXPECT_FALSE(reset->isEnabled());
    // The list is locked along with the button, so the id on show cannot change while its answer
    // is awaited.
    EXPECT_FALSE(d.Users()->isEnabled());
    QByteArray answer = Message(UserAdminCode::kResetUserIdCMReply, 42);
    Put(answer, 40, ToWire(int16_t(4464)));
    Reply(d, answer, kMarketCM);
    EXPECT_EQ(d.StatusText(), "User ID: 4464  reset successfully.");
    Grab(d, "reset-user-id.png");
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_TRUE(d.Users()->isEnabled());

    d.OnMarketCD();
    // Discards whatever the change of market sent, so that the count after OnReset covers the
    // reset request alone.
    Sent();
    d.Users()->setEditText("60000");
    d.OnReset();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5584);
    EXPECT_EQ(sent[0].size(), 214);
    // 60000 would not fit a signed 16-bit field; it arrives whole because this market's request
    // uses four bytes.
    EXPECT_EQ(Int32At(sent[0], 40), 60000);
    // A rejection in the derivatives table; the capital-market-only code shows nothing.
    Reply(d, Message(UserAdminCode::kResetUserIdCDReply, 44, 16683));
    EXPECT_EQ(d.StatusText(), "User is already reset");
    EXPECT_TRUE(reset->isEnabled());
}

// The text is cut at the first character that is not a digit. "12a3" becomes "12", not "123", so
// digits after a stray letter are lost too.
TEST_F(UserAdminTest, TypingAUserIdKeepsItsLeadingDigits) {
    auto& d = Open<CResetUserIdDlg>();
    QLineEdit* edit = d.Users()->lineEdit();
    edit->setText("12a3");
    d.OnUserEditUpdate();
    EXPECT_EQ(edit->text(), "12");
    // The status line is set to a single blank here, not to an empty text, so an isEmpty() check
    // would fail.
    EXPECT_EQ(d.StatusText(), " ");
}

// --- trade facilities ---

class TrdModStatusTest : public UserAdminTest {
protected:
    CTrdModStatusDlg& OpenListed() {
        auto& d = Open<CTrdModStatusDlg>();
        Sent();
        Reply(d, UserList(LimitCode::kUserListReply, {101, 7}));
        return d;
    }
    // Builds a status reply for user 7, so tests have to choose 7 in the list before they check.
    // The setting is at 44 and the raw echo at 46 to 49, the end of the 50 bytes.
    static QByteArray Status(int16_t code, char setting, uint32_t echo, const char* twoChars,
                             int16_t error = 0) {
        QByteArray bytes = Message(code, 50, error, twoChars);
        Put(bytes, 40, ToWire(int32_t(7)));
        bytes[44] = setting;
        Put(bytes, 46, echo);
        return bytes;
    }
    // The control table is indexed by the facility's enum value, so its rows must stay in the
    // order of the enum.
    static QString Shown(CTrdModStatusDlg& d, CTrdModStatusDlg::Facility f) {
        return Item<QLineEdit>(d, CTrdModStatusDlg::kControls[f].status)->text();
    }
    static QPushButton* Change(CTrdModStatusDlg& d, CTrdModStatusDlg::Facility f) {
        return Item<QPushButton>(d, CTrdModStatusDlg::kControls[f].change);
    }
};

// The own id stays in this list, unlike the reset and unlock dialogs. A check needs nothing but a
// chosen user, while a change has to wait until a status has been shown.
TEST_F(TrdModStatusTest, TheOwnIdIsListedAndTheChecksEnabled) {
    auto& d = OpenListed();
    EXPECT_EQ(Listed(d.Users()), QStringList({"101", "7"}));
    for (const auto& c : CTrdModStatusDlg::kControls) {
        EXPECT_TRUE(Item<QPushButton>(d, c.check)->isEnabled());
        EXPECT_FALSE(Item<QPushButton>(d, c.change)->isEnabled());
    }
}

TEST_F(TrdModStatusTest, BytesEightAndNineTellTradeCancellationFromTradeModification) {
    using F = CTrdModStatusDlg;
    auto& d = OpenListed();
    d.Users()->setCurrentText("7");
    // Both checks are left unanswered together, so the replies have to be matched to their
    // facility by content and not by order or by a single pending flag.
    d.OnCheck(F::kTradeCxl);
    d.OnCheck(F::kTradeMod);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Code(sent[0]), 5277);
    EXPECT_EQ(sent[0].mid(8, 2), "TX");
    EXPECT_EQ(sent[1].mid(8, 2), "  ");
    // Both replies have the same code. The two header characters alone decide which field is
    // filled, so the other one must still be empty.
    Reply(d, Status(UserAdminCode::kTradeStatusReply, 'Y', 1, "TX"));
    EXPECT_EQ(Shown(d, F::kTradeCxl), "Enable");
    EXPECT_TRUE(Shown(d, F::kTradeMod).isEmpty());
    Reply(d, Status(UserAdminCode::kTradeStatusReply, 'N', 2, "  "));
    EXPECT_EQ(Shown(d, F::kTradeMod), "Disable");
    EXPECT_EQ(Shown(d, F::kTradeCxl), "Enable");
}

TEST_F(TrdModStatusTest, CheckThenChangeSequencesOfTheThreeFacilities) {
    using F = CTrdModStatusDlg;
    // Each row: a step and what the facility shows and sends after it.
    struct Step {
        F::Facility facility;
        enum { Check, StatusReply, Change, ChangedReply, Rejected } what;
        char setting;       // the reply's setting, or the one the change must send
        const char* shown;  // the status field afterwards
        const char* status; // the status line afterwards (null: not looked at)
        bool changeEnabled; // the facility's Change button afterwards
    };
    // The rows run in order on one dialog, so each starts from the state the last one left. A
    // change sends the opposite of what is shown: 'Y' leads to 'N' for trades, and '0' to '1' for
    // COL. The second trade change is left unanswered, and the COL rows still go through, so the
    // facilities do not block each other.
    const Step steps[] = {
        {F::kTradeMod, Step::Check, 0, "", "Sending Message To Host - Please wait.", false},
        {F::kTradeMod, Step::StatusReply, 'Y', "Enable", "", true},
        {F::kTradeMod, Step::Change, 'N', "Enable", nullptr, false},
        {F::kTradeMod, Step::ChangedReply, 'N', "Disable", "Modify Successful", true},
        {F::kTradeMod, Step::Change, 'Y', "Disable", nullptr, false},
        {F::kCol, Step::Check, 0, "", nullptr, false},
        {F::kCol, Step::StatusReply, '0', "Disable", "", true},
        {F::kCol, Step::Change, '1', "Disable", nullptr, false},
        {F::kCol, Step::ChangedReply, '1', "Enable", "Modify Successful", true},
        {F::kCol, Step::Change, '0', "Enable", nullptr, false},
        {F::kCol, Step::Rejected, 0, "Enable", "Status unchanged", true},
    };
    auto& d = OpenListed();
    d.Users()->setCurrentText("7");
    // Differs from the 9 used for trades, so an echo kept for one facility and sent with the other
    // would be noticed.
    const uint32_t colEcho = 0x11223344;
    for (const Step& s : steps) {
        const bool col = s.facility == F::kCol;
        const char* marks = s.facility == F::kTradeCxl ? "TX" : "  ";
        switch (s.what) {
        case Step::Check:
            d.OnCheck(s.facility);
            ASSERT_EQ(Sent().size(), 1u);
            break;
        case Step::StatusReply:
            Reply(d, Status(col ? UserAdminCode::kColStatusReply : UserAdminCode::kTradeStatusReply,
                            s.setting, col ? colEcho : 9, marks));
            break;
        case Step::Change: {
            Change(d, s.facility)->click();
            const auto sent = Sent();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(Code(sent[0]), col ? 5744 : 5738);
            EXPECT_EQ(sent[0].size(), 52);
            EXPECT_EQ(Int32At(sent[0], 40), 7);
            EXPECT_EQ(sent[0][44], s.setting);
            // A change reply has 45 bytes and no echo, so the second change of a facility has to
            // send the one from its status check again.
            EXPECT_EQ(ReadAt<uint32_t>(sent[0].constData(), 46), col ? colEcho : 9u)
                << "the echo of the last check, as it came";
            EXPECT_EQ(sent[0][50], 'M');
            break;
        }
        case Step::ChangedReply: {
            // The user at 40 and the new setting at 44 are all this reply carries. The dialog
            // shows that setting when it arrives, not when the button is clicked.
            QByteArray r =
                Message(col ? UserAdminCode::kColChangeReply : UserAdminCode::kTradeChangeReply, 45,
                        0, marks);
            Put(r, 40, ToWire(int32_t(7)));
            r[44] = s.setting;
            Reply(d, r);
            break;
        }
        case Step::Rejected:
            // The error code makes this a refusal, so the earlier setting stays on show and Change
            // comes back on for another try.
            Reply(d, Status(UserAdminCode::kColChangeReply, 0, 0, marks, 16070));
            break;
        }
        // The printed number is the row's index in the table. It works because the loop variable
        // refers to the array element itself and is no copy.
        EXPECT_EQ(Shown(d, s.facility), s.shown) << int(&s - steps);
        // Null skips the check, whereas "" in a row does demand an empty status line.
        if (s.status) {
            EXPECT_EQ(d.StatusText(), s.status) << int(&s - steps);
        }
        EXPECT_EQ(Change(d, s.facility)->isEnabled(), s.changeEnabled) << int(&s - steps);
    }
    Grab(d, "trade-facilities.png");
}

// Mended: a COL check rejected before any status was shown left COL Change enabled, and it sent
// a change for user 0. A change names the user whose status the group shows.
TEST_F(TrdModStatusTest, AChangeNamesTheUserWhoseStatusIsShown) {
    using F = CTrdModStatusDlg;
    auto& d = OpenListed();
    d.Users()->setCurrentText("7");
    d.OnCheck(F::kCol);
    Sent();
    // The check fails before any status has been shown, so there is neither a user nor an echo
    // that a change could send.
    Reply(d, Status(UserAdminCode::kColStatusReply, 0, 0, "  ", 16104));
    EXPECT_EQ(d.StatusText(), "System could not complete your transaction - ADMIN notified");
    EXPECT_EQ(d.StatusOf(F::kCol), F::kNoStatus);
    EXPECT_TRUE(Item<QPushButton>(d, F::kControls[F::kCol].check)->isEnabled());
    EXPECT_FALSE(Change(d, F::kCol)->isEnabled());
    // Goes past the disabled button again: the handler itself must send nothing while the group
    // has no status.
    d.OnChange(F::kCol);
    EXPECT_TRUE(Sent().empty());

    // A status that comes for a user the list has moved away from is not shown.
    d.OnCheck(F::kTradeMod);
    Sent();
    // The reply is for user 7 while the list now stands on 101. Taking it would pair 7's setting
    // and echo with the wrong user.
    d.Users()->setCurrentText("101");
    Reply(d, Status(UserAdminCode::kTradeStatusReply, 'Y', 9, "  "));
    EXPECT_TRUE(Shown(d, F::kTradeMod).isEmpty());
    EXPECT_FALSE(Change(d, F::kTradeMod)->isEnabled());
    d.OnChange(F::kTradeMod);
    EXPECT_TRUE(Sent().empty());
}

// --- unlock user ---

class UnlockUserTest : public UserAdminTest {
protected:
    // Uses EXPECT and an explicit emptiness test because a fatal ASSERT needs a function returning
    // void. Without the test, an unsent request would mean reading past an empty vector. Own id
    // 101 is in the reply on purpose, to be filtered out.
    CUnlockUserDlg& OpenListed() {
        auto& d = Open<CUnlockUserDlg>();
        const auto sent = Sent();
        EXPECT_EQ(sent.size(), 1u);
        if (!sent.empty()) {
            EXPECT_EQ(Code(sent[0]), 5116);
            EXPECT_EQ(FromWire(ReadAt<int16_t>(sent[0].constData(), 46)), 0);
        }
        Reply(d, UserList(UserAdminCode::kUnlockUserListReply, {101, 25, 31}));
        return d;
    }
    // The secondary addresses sit in slots 18 bytes apart from offset 64. Fourteen of them end at
    // 64 + 14 * 18 = 316, where the four echo bytes begin, followed by the lock flag at 320.
    // Passing more addresses than there are slots would write over the echo.
    static QByteArray Details(int32_t user, const char* primary,
                              std::initializer_list<const char*> secondary, char locked) {
        QByteArray bytes = Message(UserAdminCode::kUserDetailsReply, 321);
        Put(bytes, 40, ToWire(user));
        SetPaddedText(bytes.data() + 46, kIpAddressWidth, primary);
        // Every slot is padded as an empty text first, so the ones not given hold blank addresses
        // and not the zero bytes of a new message.
        for (int i = 0; i < kSecondaryIpAddresses; ++i)
            SetPaddedText(bytes.data() + 64 + 18 * i, kIpAddressWidth, "");
        int i = 0;
        for (const char* address : secondary)
            SetPaddedText(bytes.data() + 64 + 18 * i++, kIpAddressWidth, address);
        // The length is given explicitly and equals the number of bytes replaced, so the message
        // keeps its 321 bytes and the flag stays at 320.
        bytes.replace(316, 4, "\x01\x02\x03\x04", 4);
        bytes[320] = locked;
        return bytes;
    }
    static QStringList Secondary(CUnlockUserDlg& d) {
        QStringList rows;
        auto* list = Item<QListWidget>(d, CUnlockUserDlg::kIdSecondaryIps);
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }
};

TEST_F(UnlockUserTest, ALockedUserIsUnlockedWithTheEchoAtEightyAndTheReasonPadded) {
    auto& d = OpenListed();
    EXPECT_EQ(Listed(d.Users()), QStringList({"25", "31"}));
    d.Users()->setCurrentText("25");
    d.OnGetDetails();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5118);
    // The dialog cannot be left by Exit while the details are awaited; the reply turns the button
    // on again.
    EXPECT_FALSE(Item<QPushButton>(d, CUnlockUserDlg::kIdExit)->isEnabled());

    Reply(d, Details(25, "10.1.1.1", {"A", "B", "C"}, 'Y'));
    EXPECT_EQ(Item<QLineEdit>(d, CUnlockUserDlg::kIdPrimaryIp)->text(), "10.1.1.1");
    // The rows come out in the reverse of the order received, the last address on top.
    EXPECT_EQ(Secondary(d), QStringList({"C", "B", "A"}));
    EXPECT_TRUE(Item<QPushButton>(d, CUnlockUserDlg::kIdExit)->isEnabled());
    EXPECT_EQ(Item<QComboBox>(d, CUnlockUserDlg::kIdReason)->currentText(), "VSAT/LL DOWN");
    Grab(d, "unlock-user.png");

    d.OnSendRequest();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const QByteArray& r = sent[0];
    EXPECT_EQ(Code(r), 5427);
    EXPECT_EQ(r.size(), 114);
    EXPECT_EQ(Int32At(r, 40), 25);
    // The echo moves: it came at 316 in the details and goes back at 80 in the request, with its
    // bytes unchanged.
    EXPECT_EQ(r.mid(80, 4), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(r.mid(84, 5), "TM001");
    // The reason has 25 bytes from 89 to the end at 114. Its 12 characters are followed by 13
    // blanks.
    EXPECT_EQ(r.mid(89, 25), "VSAT/LL DOWN             ");

    Reply(d, Message(UserAdminCode::kUnlockUserReply, 44));
    EXPECT_EQ(d.StatusText(), CUnlockUserDlg::kUnlockSent);
    EXPECT_FALSE(Item<QPushButton>(d, CUnlockUserDlg::kIdSendRequest)->isEnabled());
}

TEST_F(UnlockUserTest, FourteenSecondaryAddressesAreAllListedAndNothingAfterThem) {
    auto& d = OpenListed();
    d.Users()->setCurrentText("31");
    d.OnGetDetails();
    Sent();
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i)
        names.push_back("10.0.0." + std::to_string(i));
    // The slots are filled in afterwards, because an initializer_list cannot be built from names
    // made in a loop.
    QByteArray details = Details(31, "10.1.1.1", {}, 'y');
    for (int i = 0; i < 14; ++i)
        SetPaddedText(details.data() + 64 + 18 * i, kIpAddressWidth, names[size_t(i)].c_str());
    Reply(d, details);
    // A fifteenth slot would start on the echo bytes, so reading one too many would show up as an
    // extra row here.
    EXPECT_EQ(Secondary(d).size(), 14);
    // Fifteen is the primary address and the fourteen secondary ones.
    EXPECT_EQ(d.Addresses().size(), 15);
    EXPECT_EQ(Secondary(d).front(), "10.0.0.13");
}

TEST_F(UnlockUserTest, RefusalsAndRejections) {
    auto& d = OpenListed();
    // The own id.
    d.Users()->addItem("101");
    // The dialog leaves the own id out of its list, so the test puts it in by hand to reach the
    // refusal in OnGetDetails.
    d.Users()->setCurrentText("101");
    d.OnGetDetails();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(d.StatusText(), CUnlockUserDlg::kOwnUser);

    // A user who is not locked.
    d.Users()->setCurrentText("25");
    d.OnGetDetails();
    Sent();
    Reply(d, Details(25, "10.1.1.1", {}, 'N'));
    // The details of an unlocked user are accepted and displayed; the refusal comes when the
    // request is to be sent.
    d.OnSendRequest();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(d.StatusText(), CUnlockUserDlg::kAlreadyUnlocked);

    // No primary address.
    d.OnGetDetails();
    Sent();
    Reply(d, Details(25, "", {"A"}, 'Y'));
    // An empty primary address is rejected although a secondary one is present. Get Details is
    // open for a new try, but nothing can be sent.
    EXPECT_EQ(d.StatusText(), CUnlockUserDlg::kInvalidAddress);
    EXPECT_TRUE(Item<QPushButton>(d, CUnlockUserDlg::kIdGetDetails)->isEnabled());
    EXPECT_FALSE(Item<QPushButton>(d, CUnlockUserDlg::kIdSendRequest)->isEnabled());

    // Rejections name the user; after one the dialog can still be closed.
    const struct {
        int16_t code;
        const char* text;
    } cases[] = {{16810, "User 25 Already Unlocked "},
                 {16811, "Duplicate request for user 25"},
                 {16000, ""}};
    for (const auto& c : cases) {
        d.OnGetDetails();
        Sent();
        // A rejection is just 44 bytes long and ends after the user id, which is where the 25 in
        // the messages comes from.
        QByteArray rejected = Message(UserAdminCode::kUserDetailsReply, 44, c.code);
        Put(rejected, 40, ToWire(int32_t(25)));
        Reply(d, rejected);
        EXPECT_EQ(d.StatusText(), c.text) << c.code;
        EXPECT_TRUE(Item<QPushButton>(d, CUnlockUserDlg::kIdExit)->isEnabled()) << c.code;
        EXPECT_TRUE(Item<QPushButton>(d, CUnlockUserDlg::kIdGetDetails)->isEnabled());
    }
    // A details reply too short to hold the lock flag is not read.
    d.OnGetDetails();
    Sent();
    // Cutting at 300 removes the echo at 316 and the lock flag at 320, so a dialog that trusted
    // the code alone would read past the end.
    QByteArray cut = Details(25, "10.1.1.1", {}, 'Y').left(300);
    // The header's length field has to agree with the cut size, so that the reply is refused for
    // being too short and not for a length that does not match. It is written in host order like
    // the rest of the header.
    Put(cut, 38, int16_t(300));
    Reply(d, cut);
    EXPECT_EQ(d.StatusText(), CUserAdminDlg::kFaultyReplyText);
}

} // namespace
