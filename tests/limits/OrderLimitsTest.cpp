// The order limits sheet's pages that keep their limits on this machine: the market price
// protection percent and the spread price-difference limits, typed as a dealer types them, the
// files they write and what logon and order entry read back.

#include "limits/LimitsSheet.h"
#include "limits/MppSave.h"
#include "limits/OrdPrcLimits.h"
#include "limits/OrderLimitsPage.h"
#include "limits/SpdOrdLim.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "services/DataPaths.h"
#include "services/PriceDiffLimits.h"
#include "shell/LogonValues.h"
#include "tests/limits/LimitsFixture.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>
#include <memory>

namespace {

// Drives the order limits pages as live widgets: a test opens a page, types into its fields, calls
// its button handlers directly and checks the status text, the files and the session values. Pages
// that talk to the host also take part in an exchange, where Sent() hands over and empties what
// was requested and Reply() queues an answer and delivers it at once. The globals gApp and
// gHandler carry the market, sessions and paths between page, logon code and test, so SetUp fills
// them and TearDown puts them back. Opened pages stay alive in one list until TearDown.
class OrderLimitsTest : public LimitsFixture {
protected:
    // The drive letter and path inputs are in place before GetPath is asked, because the folders
    // made here come from its answer. They must exist before a test opens a page, since Set writes
    // straight into them.
    void SetUp() override {
        LimitsFixture::SetUp();
        SetFieldText(Drive(), "D");
        gApp.InstallPathInputs();
        gApp.m_nCurrentMarket = kMarketCD;
        for (int kind : {DataPaths::kUserDatabase, DataPaths::kUserDataFolder})
            ASSERT_TRUE(QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, kind))));
        // Holds the copy of the spread record that is made when its page closes.
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QLatin1String(PriceDiffLimits::kSystemFolder))));
    }
    // Pages go first, while the paths and sessions they work with still stand; the base fixture is
    // taken down last.
    void TearDown() override {
        pages.clear();
        DataPaths::SetInputs({});
        SetFieldText(Drive(), "");
        gApp.m_nCurrentMarket = kMarketCD;
        LimitsFixture::TearDown();
    }
    // Returning a reference to the array keeps its size of 4 in the type, which a plain char
    // pointer would lose.
    static char (&Drive())[4] { return gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive; }
    // Runs OnInitDialog by hand in place of a dialog being shown. The returned reference holds
    // until TearDown even when further pages are opened, because a growing vector moves the owning
    // pointers and not the widgets.
    template <class P> P& Open() {
        auto* page = new P();
        pages.emplace_back(page);
        page->OnInitDialog();
        return *page;
    }
    // Sends one key press per character, so the field judges each against the text it already
    // holds, as with a dealer's typing. QLineEdit::setText would skip input validation. Text
    // already in the field is not cleared.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    // Clears first, so the result depends on the typed text alone, and returns what the field let
    // through.
    static QString Retyped(QLineEdit* edit, const QString& text) {
        edit->clear();
        Type(edit, text);
        return edit->text();
    }
    // Gives an empty array for a missing or unopenable file as well as for an empty one, so an
    // isEmpty() check on it reads as "nothing stored".
    static QByteArray FileBytes(const QString& path) {
        QFile file(zfs::NativePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString UserFile() { return PriceDiffLimits::UserFile(101); }

    // Unlike Open, this creates the window handle before OnInitDialog, because the page sends its
    // first request while initialising. The handle is also what the time-limit test sends its
    // timer message to.
    COrderLimitsPage& OpenOrderLimits() {
        auto* page = new win::Final<COrderLimitsPage>();
        page->CreateHandle();
        pages.emplace_back(page);
        page->OnInitDialog();
        return *page;
    }
    // Zeroes the whole message first, so fields not set here and any padding go out as zeros. A
    // nonzero error makes the reply a rejection.
    static QByteArray LimitsReply(int16_t code, int32_t user, double quantity, double value,
                                  int16_t error = 0) {
        UserOrderLimitMsg m;
        std::memset(&m, 0, sizeof m);
        m.header = Header(code, kOrderLimitsLength, error);
        std::memcpy(m.memberId, "TM001", 5);
        m.userId = ToWire(user);
        m.quantity = ToWire(quantity);
        m.value = ToWire(value);
        return QByteArray(reinterpret_cast<const char*>(&m), kOrderLimitsLength);
    }
    // The code, length, user id, quantity and value of a request sent.
    struct Asked {
        int16_t code;
        int length;
        int32_t user;
        double quantity;
        double value;
    };
    // Copies no more than was sent and no more than the struct holds. A short request, such as the
    // 50 byte one, therefore leaves the fields beyond its end at zero instead of reading past the
    // buffer.
    static Asked Read(const QByteArray& sent) {
        UserOrderLimitMsg m;
        std::memset(&m, 0, sizeof m);
        std::memcpy(&m, sent.constData(), size_t(std::min<qsizetype>(sent.size(), sizeof m)));
        return {m.header.transCode, int(sent.size()), FromWire(m.userId), FromWire(m.quantity),
                FromWire(m.value)};
    }

    // A currency-derivatives host reply handed to the page as the routing hands it.
    static void Reply(const win::CMsgTarget* to, const QByteArray& bytes) {
        // A failed ASSERT here leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(gHandler.PostDataMessage(to, Msg::HostMessage, kMarketCD, bytes.constData(),
                                           int(bytes.size())),
                  1);
        // Posting only queues the message. Delivering it now lets the caller check the page
        // straight after Reply returns.
        wintest::DeliverPosted();
    }
    // Reads the 16 bit branch number at byte 46 of a request.
    static int BranchOf(const QByteArray& sent) {
        return FromWire(ReadAt<int16_t>(sent.constData(), 46));
    }

    // Owns every opened page; deleting through QWidget is sound because its destructor is virtual.
    std::vector<std::unique_ptr<QWidget>> pages;
};

} // namespace

// Follows one record through its whole round: Set writes the user's file, closing the page copies
// it to the system folder, the logon step restores it, and a new page reads it.
TEST_F(OrderLimitsTest, SpreadLimitsAreStoredCopiedAtCloseAndReadBack) {
    CSpdOrdLim& page = Open<CSpdOrdLim>();
    EXPECT_TRUE(page.BuyLimit()->text().isEmpty());
    page.BuyOn()->setChecked(true);
    Type(page.BuyLimit(), "0.0025000");
    Type(page.SellLimit(), "1.5");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kUpdated);
    PriceDiffLimitRecord r;
    ASSERT_TRUE(PriceDiffLimits::Read(UserFile(), &r));
    EXPECT_DOUBLE_EQ(r.buySpreadLimit, 0.0025);
    EXPECT_EQ(r.buySpreadOn, 1);
    // The sell limit is stored although its box is unchecked; only the flag beside it says that it
    // is off.
    EXPECT_DOUBLE_EQ(r.sellSpreadLimit, 1.5);
    EXPECT_EQ(r.sellSpreadOn, 0);
    EXPECT_EQ(FileBytes(UserFile()).size(), 48);

    // Closing the sheet copies the record to the system folder; the next logon copies it back.
    const QString copy = PriceDiffLimits::SystemCopy(101);
    // Set alone makes no system copy; that waits for the page to close.
    EXPECT_TRUE(FileBytes(copy).isEmpty());
    page.OnCancel();
    EXPECT_EQ(FileBytes(copy), FileBytes(UserFile()));
    // With the user's file gone, the bytes compared below can only have come from the system copy.
    QFile::remove(zfs::NativePath(UserFile()));
    LogonValues::CopySpreadPriceDifferences();
    EXPECT_EQ(FileBytes(UserFile()), FileBytes(copy));

    CSpdOrdLim& again = Open<CSpdOrdLim>();
    EXPECT_EQ(again.BuyLimit()->text(), "0.0025000");
    EXPECT_TRUE(again.BuyOn()->isChecked());
    // The record still holds 1.5 for the sell side, but a limit whose box is off opens as an empty
    // field.
    EXPECT_TRUE(again.SellLimit()->text().isEmpty());
    EXPECT_FALSE(again.SellOn()->isChecked());
}

TEST_F(OrderLimitsTest, SpreadLimitSetRefusesACheckedEmptyLimitAndTellsAFileNotWritten) {
    CSpdOrdLim& page = Open<CSpdOrdLim>();
    page.SellOn()->setChecked(true);
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kEnterSell);
    EXPECT_TRUE(FileBytes(UserFile()).isEmpty());
    // All boxes unchecked: the record is written and nothing is said.
    page.SellOn()->setChecked(false);
    Type(page.SellLimit(), "2");
    page.OnSet();
    // The text is still the refusal from the first Set, which shows that the second Set left the
    // status alone.
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kEnterSell);
    EXPECT_EQ(FileBytes(UserFile()).size(), 48);

    // A file that cannot be written is not "Limits Updated.".
    QFile::remove(zfs::NativePath(UserFile()));
    // A folder standing at the file's path makes opening it for writing fail. The typed 2 is still
    // in the field, so the Set passes the empty check and gets as far as the write.
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(UserFile())));
    page.SellOn()->setChecked(true);
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CSpdOrdLim::kNotWritten);
}

TEST_F(OrderLimitsTest, ARecordHoldingLineEndBytesGoesThroughUnchanged) {
    PriceDiffLimitRecord r;
    // Every byte becomes 10, a line feed, and one becomes 26. Text mode on Windows would widen
    // each 10 to two bytes and may take 26 as the end of the file, so only binary reading and
    // writing brings the record through at 48 bytes.
    std::memset(static_cast<void*>(&r), 10, sizeof r);
    r.unused40[3] = 26;
    ASSERT_TRUE(PriceDiffLimits::Write(PriceDiffLimits::SystemCopy(101), r));
    LogonValues::CopySpreadPriceDifferences();
    const QByteArray bytes = FileBytes(UserFile());
    ASSERT_EQ(bytes.size(), 48);
    EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
}

// A key that does not fit is dropped and typing goes on: in "1.2.3" the second point is lost and
// the 3 still lands, giving "1.23". A minus counts only in first place, and it uses one of the
// three places before the point, so "-123" stops at "-12". Seven decimals are kept.
TEST_F(OrderLimitsTest, PriceDifferenceTypingRules) {
    CSpdOrdLim& page = Open<CSpdOrdLim>();
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"-0.5", "-0.5"},
        {"0.-5", "0.5"},
        {"1-2", "12"},
        {"1234", "123"},
        {"-123", "-12"},
        {"1.2.3", "1.23"},
        {"0.123456789", "0.1234567"},
        {"1a2", "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Retyped(page.BuyLimit(), QLatin1String(c.typed)), QLatin1String(c.kept))
            << c.typed;
}

TEST_F(OrderLimitsTest, MarketPriceProtectionIsStoredAndReadBackAtLogon) {
    // CM is logged on as well so that the page can be switched to it at the end; the page itself
    // opens on the current market, CD.
    Session(kMarketCM, kUserDealer);
    gApp.m_nCurrentMarket = kMarketCD;
    CMppSave& page = Open<CMppSave>();
    EXPECT_EQ(page.Market(), kMarketCD);
    EXPECT_TRUE(page.Percent()->text().isEmpty()); // a CD percent of 0 opens empty

    // Two whole digits and two decimals.
    EXPECT_EQ(Retyped(page.Percent(), "100"), "10");
    EXPECT_EQ(Retyped(page.Percent(), "99.991"), "99.99");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kUpdated);
    const QString file = LogonValues::MarketPriceProtectionFile(kMarketCD);
    // The file holds the percent as text with six decimals, while the session keeps it as a
    // double.
    EXPECT_EQ(FileBytes(file), "99.990000");
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection, 99.99);

    // The same value again leaves the file alone.
    ASSERT_TRUE(QFile::remove(zfs::NativePath(file)));
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kNotChanged);
    EXPECT_FALSE(QFile::exists(zfs::NativePath(file)));
    page.Percent()->clear();
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kNotEntered);

    // A new logon reads the file.
    Type(page.Percent(), "7.5");
    page.OnSet();
    // Zeroed so that the 7.5 found afterwards can only have been read from the file.
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 0;
    LogonValues::ReadMarketPriceProtection();
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection, 7.5);

    // A CM percent of 0 opens as 0.00.
    page.OnChooseCM();
    EXPECT_EQ(page.Percent()->text(), "0.00");
}

TEST_F(OrderLimitsTest, AnMppFileThatCannotBeWrittenKeepsTheSessionsPercent) {
    gApp.m_nCurrentMarket = kMarketCD;
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 3;
    // A folder at the file's path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(LogonValues::MarketPriceProtectionFile(kMarketCD))));
    CMppSave& page = Open<CMppSave>();
    EXPECT_EQ(page.Percent()->text(), "3.00");
    // The new percent must differ from the session's 3, or Set would stop at "not changed" before
    // trying the file.
    page.Percent()->setText("4");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), CMppSave::kNotWritten);
    // The session follows the file: a failed write leaves the old percent in force, so the two do
    // not drift apart.
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection, 3);
}

// "." for the percent and "-" for a price difference can be typed on the way to a number; set
// as they stand they are refused, never stored as 0 (a BSP PD limit of 0 switched on would
// refuse every bought spread of a positive difference).
TEST_F(OrderLimitsTest, ATextThatIsNoNumberIsNotStoredAsZero) {
    // Starting from 3 lets the checks tell a percent left alone from one overwritten with 0.
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 3;
    CMppSave& mpp = Open<CMppSave>();
    EXPECT_EQ(Retyped(mpp.Percent(), "."), ".");
    mpp.OnSet();
    EXPECT_EQ(mpp.StatusText(), CMppSave::kNotValid);
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection, 3);
    EXPECT_TRUE(FileBytes(LogonValues::MarketPriceProtectionFile(kMarketCD)).isEmpty());

    CSpdOrdLim& spread = Open<CSpdOrdLim>();
    const struct {
        QCheckBox* on;
        QLineEdit* edit;
        const char* text;
        const char* refusal;
    } cases[] = {{spread.BuyOn(), spread.BuyLimit(), "-", CSpdOrdLim::kInvalidBuy},
                 {spread.BuyOn(), spread.BuyLimit(), ".", CSpdOrdLim::kInvalidBuy},
                 {spread.SellOn(), spread.SellLimit(), "-.", CSpdOrdLim::kInvalidSell}};
    for (const auto& c : cases) {
        c.on->setChecked(true);
        EXPECT_EQ(Retyped(c.edit, QLatin1String(c.text)), QLatin1String(c.text));
        spread.OnSet();
        EXPECT_EQ(spread.StatusText(), c.refusal) << c.text;
        EXPECT_TRUE(FileBytes(UserFile()).isEmpty()) << c.text;
        // Emptied and switched off again, so that the next case's refusal can only come from its
        // own limit.
        c.edit->clear();
        c.on->setChecked(false);
    }
    // A pasted text is judged whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("1,5"));
    // Typing "1a2" drops the bad character and leaves "12"; a paste with a character that does not
    // fit is refused entirely, so "1,5" does not turn into 15.
    spread.BuyLimit()->paste();
    EXPECT_TRUE(spread.BuyLimit()->text().isEmpty());
}

// The kind decides the form: ABS takes three whole digits and seven decimals, PER seven whole
// digits and two decimals. PER drops a minus, so "-5" becomes "5".
TEST_F(OrderLimitsTest, PriceLimitTypingRules) {
    COrdPrcLimits& page = Open<COrdPrcLimits>();
    const struct {
        const char* kind;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"ABS", "1234", "123"},   {"ABS", "82.3312345678", "82.3312345"}, {"ABS", "1a2", "12"},
        {"ABS", "1.2.3", "1.23"}, {"PER", "12345678", "1234567"},         {"PER", "2.555", "2.55"},
        {"PER", "-5", "5"},
    };
    for (const auto& c : cases) {
        // The kind is chosen before typing because the same keys are judged differently under
        // each: "1234" loses its last digit as ABS but would fit as PER.
        page.Kind()->setCurrentText(QLatin1String(c.kind));
        EXPECT_EQ(Retyped(page.Minimum(), QLatin1String(c.typed)), QLatin1String(c.kept))
            << c.kind << " " << c.typed;
    }
    // A change of kind starts both limits from zero in the kind's form.
    page.Kind()->setCurrentText(QStringLiteral("ABS"));
    page.OnKindChanged();
    EXPECT_EQ(page.Maximum()->text(), "000.0000000");
}

// Walks the exchange in the order the page needs: the user list (5126, answered by 5127), then
// that user's normal and spread limits (5133 and 5254, answered by 5134 and 5255), then a Set
// (5732, confirmed by 5733).
TEST_F(OrderLimitsTest, AManagerAsksForAUsersLimitsAndSetsThem) {
    COrderLimitsPage& page = OpenOrderLimits();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Read(sent[0]).code, 5126);
    EXPECT_EQ(page.StatusText(), COrderLimitsPage::kWaitingForHost);

    // More than 100 users: ignored.
    Reply(&page, ListReply(5127, 101, 4, 1));
    EXPECT_EQ(page.UserList()->count(), 0);
    EXPECT_FALSE(page.CheckButton()->isEnabled());
    Reply(&page, ListReply(5127, 3, 4, 100));
    EXPECT_EQ(page.UserList()->count(), 3);
    // User 101, the one logged on, is selected from the list.
    EXPECT_EQ(page.UserList()->currentText(), "101");
    EXPECT_TRUE(page.CheckButton()->isEnabled());
    // The accepted list makes the page ask for the selected user's limits by itself, without the
    // Check button.
    sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Read(sent[0]).code, 5133);
    EXPECT_EQ(Read(sent[0]).length, 50);
    EXPECT_EQ(Read(sent[0]).user, 101);
    EXPECT_EQ(Read(sent[1]).code, 5254);
    EXPECT_EQ(Read(sent[1]).length, 66);

    // An unlimited value with a quantity of 250.
    Reply(&page, LimitsReply(5134, 101, 250, -1.0));
    // A limit of -1 means unlimited. With only the value at -1 the field opens empty and the box
    // stays unchecked; the spread reply below has both at -1 and checks its box.
    EXPECT_TRUE(page.Value()->text().isEmpty());
    EXPECT_EQ(page.Quantity()->text(), "250");
    EXPECT_FALSE(page.Unlimited()->isChecked());
    EXPECT_TRUE(page.SetButton()->isEnabled());
    Reply(&page, LimitsReply(5255, 101, -1.0, -1.0));
    EXPECT_TRUE(page.Unlimited(true)->isChecked());
    page.OnSet();
    EXPECT_EQ(page.StatusText(), "Value limit not entered");
    // Unlimited again sends nothing.
    page.OnSetSpread();
    EXPECT_EQ(page.StatusText(), "Spread Values not changed");
    EXPECT_TRUE(Sent().empty());
    // A limits reply nobody asked for changes nothing.
    Reply(&page, LimitsReply(5134, 101, 99, 99e12));
    EXPECT_EQ(page.Quantity()->text(), "250");

    Type(page.Value(), "12.5");
    page.OnSet();
    EXPECT_EQ(page.StatusText(), COrderLimitsPage::kSendingRequest);
    // The fields are locked while the Set is on its way, so what is shown cannot change before the
    // host answers.
    EXPECT_FALSE(page.Value()->isEnabled());
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const Asked set = Read(sent[0]);
    EXPECT_EQ(set.code, 5732);
    EXPECT_EQ(set.user, 101);
    EXPECT_DOUBLE_EQ(set.quantity, 250);
    // The typed figure is multiplied by 10^12 for the host: 12.5 goes out as 12.5e12.
    EXPECT_DOUBLE_EQ(set.value, 12.5e12);
    // Confirmed for the logged-on user: his session takes the limits order entry checks.
    Reply(&page, LimitsReply(5733, 101, 250, 12.5e12));
    EXPECT_EQ(page.StatusText(), COrderLimitsPage::kUpdated);
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dLimitValues[0], 250);
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dLimitValues[1], 12.5e12);
    // The same confirmation replayed is not applied again.
    gApp.m_Sessions[kMarketCD].m_dLimitValues[0] = 7;
    Reply(&page, LimitsReply(5733, 101, 250, 12.5e12));
    EXPECT_DOUBLE_EQ(gApp.m_Sessions[kMarketCD].m_dLimitValues[0], 7);
}

TEST_F(OrderLimitsTest, AnotherUsersLimitsRejectionsAndShortReplies) {
    COrderLimitsPage& page = OpenOrderLimits();
    Reply(&page, ListReply(5127, 3, 4, 100));
    // Empties the two limits requests that the list set off, so the counts below start from zero.
    Sent();
    page.UserList()->setCurrentText(QStringLiteral("102"));
    page.OnUserChanged();
    // The fields lock when the user changes, since the limits shown belong to the user before;
    // asking with Check and getting the answer fills them for user 102.
    EXPECT_FALSE(page.Value()->isEnabled());
    page.OnCheckLimits();
    ASSERT_EQ(Sent().size(), 2u);
    Reply(&page, LimitsReply(5134, 102, 10, 1e12));
    EXPECT_EQ(page.Value()->text(), "1.00");
    // The same values again send nothing.
    page.OnSet();
    EXPECT_EQ(page.StatusText(), "Values not changed");
    EXPECT_TRUE(Sent().empty());
    // A reply shorter than its layout is refused.
    Reply(&page, LimitsReply(5255, 102, 10, 1e12).left(60));
    EXPECT_EQ(page.StatusText(), COrderLimitsPage::kFaultyReply);

    page.Quantity()->clear();
    page.OnSet();
    EXPECT_EQ(page.StatusText(), "Quantity limit not entered");
    Type(page.Quantity(), "20");
    page.OnSet();
    ASSERT_EQ(Sent().size(), 1u);
    // Remembered because user 102's confirmation must leave the logged-on user's own session
    // limits as they are.
    const double before = gApp.m_Sessions[kMarketCD].m_dLimitValues[0];
    Reply(&page, LimitsReply(5733, 102, 20, 1e12));
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_dLimitValues[0], before); // another user's
    EXPECT_EQ(page.StatusText(), COrderLimitsPage::kUpdated);

    // Enabled by hand first, because click() does nothing on a disabled Qt button.
    page.Unlimited()->setEnabled(true);
    page.Unlimited()->click();
    page.OnSet();
    Sent();
    Reply(&page, LimitsReply(5733, 102, -1, -1, 16602));
    EXPECT_EQ(page.StatusText(), "The value lmt exceeds the lmt set by CM.");
    // A rejection undoes the attempt: the box is unchecked again and the value can be typed.
    EXPECT_FALSE(page.Unlimited()->isChecked());
    EXPECT_TRUE(page.Value()->isEnabled());
}

// Set names the user whose limits are shown, also one the list did not hold (the manager
// himself): never user 0.
TEST_F(OrderLimitsTest, SetNamesTheUserWhoseLimitsAreShown) {
    COrderLimitsPage& page = OpenOrderLimits();
    Sent();
    Reply(&page, ListReply(5127, 1, 4, 100)); // 101, the manager, is not listed
    ASSERT_EQ(Sent().size(), 2u);
    Reply(&page, LimitsReply(5134, 101, 10, 1e12));
    EXPECT_EQ(page.UserList()->currentText(), "101");
    // The typed 5 joins the quantity already shown. All that matters is that it changes, as
    // unchanged values are not sent.
    Type(page.Quantity(), "5");
    page.OnSet();
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Read(sent[0]).code, 5732);
    EXPECT_EQ(Read(sent[0]).user, 101);
}

// A value that is no number is refused, never sent as a limit of 0; a figure goes out as
// whole units.
TEST_F(OrderLimitsTest, AValueLimitThatIsNoNumberIsRefused) {
    COrderLimitsPage& page = OpenOrderLimits();
    Sent();
    Reply(&page, ListReply(5127, 3, 4, 100));
    Sent();
    Reply(&page, LimitsReply(5134, 101, 10, 1e12));
    Reply(&page, LimitsReply(5255, 101, 10, 1e12));
    // The normal and spread groups go through the same steps; the spread group's message only
    // gains the word "Spread " in front.
    for (bool spread : {false, true}) {
        page.Value(spread)->clear();
        Type(page.Value(spread), ".");
        spread ? page.OnSetSpread() : page.OnSet();
        EXPECT_EQ(page.StatusText(), (spread ? QStringLiteral("Spread ") : QString()) +
                                         COrderLimitsPage::kValueNotValid);
        EXPECT_TRUE(Sent().empty()) << spread;
    }
    page.resize(page.sizeHint());
    SaveGrab(page.grab().toImage(), "order-limits-not-a-number.png");
    page.Value()->clear();
    Type(page.Value(), "1.07");
    page.OnSet();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Compared with EXPECT_EQ on purpose: 1.07 times 10^12 must arrive as exactly 1070000000000,
    // and a rounding remainder of the multiplication would fail here.
    EXPECT_EQ(Read(sent[0]).value, 1070000000000.0);

    // The capital market's own limits, in lakhs x 10^7.
    Session(kMarketCM, kUserDealer);
    gApp.m_Sessions[kMarketCM].m_dLimitValues[0] = gApp.m_Sessions[kMarketCM].m_dLimitValues[1] = 1;
    page.OnChooseCM();
    page.Value()->setText(QStringLiteral("."));
    page.OnSet();
    EXPECT_EQ(page.StatusText(), COrderLimitsPage::kValueNotValid);
    // Stands in as the CM window and collects its requests. It is registered before Set and taken
    // off after the queue is delivered, since the handler would otherwise keep a pointer to a
    // local object that is about to go.
    win::Final<LimitsLink> cmLink;
    gHandler.SetInteractiveWindow(kMarketCM, &cmLink);
    page.Value()->setText(QStringLiteral("0.07"));
    page.Quantity()->setText(QStringLiteral("3"));
    page.OnSet();
    wintest::DeliverPosted();
    gHandler.SetInteractiveWindow(kMarketCM, nullptr);
    ASSERT_EQ(cmLink.requests.size(), 1u);
    EXPECT_EQ(Read(cmLink.requests[0]).code, 5721);
    // CM scales by 10^7 and not by 10^12: 0.07 goes out as 700000.
    EXPECT_EQ(Read(cmLink.requests[0]).value, 700000.0);
}

// Both roles see their own limits but cannot change them. The branch manager still asks for a user
// list, with his branch 7 in the request, while the dealer's page skips the list and asks for his
// limits on opening.
TEST_F(OrderLimitsTest, ABranchManagersOwnLimitsAndADealersAreShownLocked) {
    Session(kMarketCD, kUserBrMgr);
    COrderLimitsPage& manager = OpenOrderLimits();
    EXPECT_EQ(BranchOf(Sent().at(0)), 7);
    Reply(&manager, ListReply(5127, 1, 4, 101));
    Sent();
    Reply(&manager, LimitsReply(5134, 101, 10, 1e12));
    EXPECT_EQ(manager.Value()->text(), "1.00");
    EXPECT_FALSE(manager.Value()->isEnabled());
    EXPECT_FALSE(manager.SetButton()->isEnabled());

    Session(kMarketCD, kUserDealer);
    COrderLimitsPage& dealer = OpenOrderLimits();
    EXPECT_FALSE(dealer.UserList()->isEnabled());
    EXPECT_EQ(dealer.UserList()->currentText(), "101");
    const std::vector<QByteArray> asked = Sent();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(Read(asked[0]).code, 5133);
    Reply(&dealer, LimitsReply(5134, 101, 10, 1e12));
    EXPECT_FALSE(dealer.Quantity()->isEnabled());
}

// Each request the page waits for (the manager's user list, a user's limits, a Set) is told
// unanswered when the time limit runs out; a Set's group can then be typed again. An answer in
// time ends the wait.
TEST_F(OrderLimitsTest, ARequestTheHostDoesNotAnswerIsToldAfterTheTimeLimit) {
    const QString noReply = QString::fromLatin1(CAwaitedReply::kNoReplyText);
    // Sends the timer message directly, so the time limit runs out at once without real waiting.
    const auto expire = [](COrderLimitsPage& page) {
        win::SendMessage(page.GetSafeHwnd(), win::WM_TIMER, COrderLimitsPage::kHostWaitTimer, 0);
    };
    COrderLimitsPage& page = OpenOrderLimits();
    ASSERT_EQ(Read(Sent().at(0)).code, 5126);
    expire(page);
    EXPECT_EQ(page.StatusText(), noReply);

    // The list in time, its limits not: the limits' wait runs out.
    Reply(&page, ListReply(5127, 3, 4, 100));
    EXPECT_EQ(Sent().size(), 2u);
    // The list's arrival clears the unanswered text, and the two requests it sets off start a wait
    // of their own.
    EXPECT_EQ(page.StatusText(), "");
    expire(page);
    EXPECT_EQ(page.StatusText(), noReply);

    page.OnCheckLimits();
    Sent();
    Reply(&page, LimitsReply(5134, 101, 10, 1e12));
    Reply(&page, LimitsReply(5255, 101, 10, 1e12));
    // Both answers are in, so a timer message arriving now must not report a missing reply.
    expire(page);
    EXPECT_NE(page.StatusText(), noReply);

    Type(page.Quantity(), "5");
    page.OnSet();
    ASSERT_EQ(Read(Sent().at(0)).code, 5732);
    EXPECT_FALSE(page.Quantity()->isEnabled());
    expire(page);
    EXPECT_EQ(page.StatusText(), noReply);
    EXPECT_TRUE(page.Quantity()->isEnabled());
    EXPECT_TRUE(page.SetButton()->isEnabled());
}

TEST_F(OrderLimitsTest, TheSheetsTabsFollowTheMarketsAndItsOkStoresNothing) {
    const auto tabs = [](CLimitsSheet& sheet) {
        QStringList out;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            out << sheet.GetPage(i)->Caption();
        return out;
    };
    {
        // This sheet lives in its own block so that it is gone before the sessions change; the
        // second sheet is built anew for the CM market alone.
        CLimitsSheet sheet(QStringLiteral("Order Limits"), nullptr);
        sheet.Prepare();
        EXPECT_EQ(tabs(sheet), (QStringList{"Order Price Limits", "Spread Order Price Limits",
                                            "Asset Precision", "Order Limits", "MPP"}));
        // With five tabs Order Limits is the fourth and its Set is not the default button; in the
        // CM sheet, where it comes first, it is.
        EXPECT_FALSE(sheet.OrderLimitsPage()->SetButton()->isDefault());
        Sent();
        sheet.resize(sheet.sizeHint());
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            ASSERT_TRUE(sheet.SetActivePage(i));
            SaveGrab(sheet.grab().toImage(),
                     qPrintable(QStringLiteral("order-limits-%1.png").arg(i)));
        }
        // Opened on its first page, the sheet's first Tab reaches the page's first field.
        ASSERT_TRUE(sheet.SetActivePage(0));
        sheet.show();
        // The sheet has to be the active window for focusWidget() to return a widget; without one
        // the Tab press would have no receiver.
        sheet.activateWindow();
        QApplication::setActiveWindow(&sheet);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &tab);
        EXPECT_EQ(QApplication::focusWidget(),
                  sheet.findChild<QComboBox*>(win::DialogItemName(COrdPrcLimits::kIdInstrument)));
        SaveGrab(sheet.grab().toImage(), "order-limits-tab.png");
    }
    // With CD logged off and CM logged on, the three price and precision tabs drop out and two
    // remain.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    Session(kMarketCM, kUserDealer);
    gApp.m_nCurrentMarket = kMarketCM;
    CLimitsSheet sheet(QStringLiteral("Order Limits"), nullptr);
    sheet.Prepare();
    EXPECT_EQ(tabs(sheet), (QStringList{"Order Limits", "MPP"}));
    EXPECT_TRUE(sheet.OrderLimitsPage()->SetButton()->isDefault());
    // A percent typed without its own Set is not stored by the sheet's OK.
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.MppPage()->Percent()->setText(QStringLiteral("5"));
    sheet.PressOk();
    EXPECT_EQ(gApp.m_Sessions[kMarketCM].m_dMarketPriceProtection, 0);
    EXPECT_TRUE(sheet.IsEnded());
}
