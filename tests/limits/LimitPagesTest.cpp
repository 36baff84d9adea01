// The user and branch order value limit pages, the collateral limit setup page and view, and
// the sheet that holds them, driven as a manager or a dealer drives them against replies handed
// in as the routing hands them. Images of the filled windows are saved under $ZOVA_GRAB_DIR when
// it is set.

#include "limits/BranchLimits.h"
#include "limits/CollateralLimitDlg.h"
#include "limits/CollateralLimitView.h"
#include "limits/UserLimits.h"
#include "limits/UsrBrLimitsSheet.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "shell/CommandDialogs.h"
#include "shell/WindowKinds.h"
#include "tests/limits/LimitsFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

class LimitPagesTest : public LimitsFixture {
protected:
    void TearDown() override {
        pages.clear();
        LimitsFixture::TearDown();
    }
    template <class P> P& Open() {
        auto* page = new win::Final<P>();
        page->CreateHandle();
        pages.emplace_back(page);
        page->resize(page->sizeHint());
        page->OnInitDialog();
        return *page;
    }
    template <class T = QWidget> static T* Ctl(QWidget& page, int id) {
        return page.findChild<T*>(win::DialogItemName(id));
    }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    static int16_t Code(const QByteArray& sent) {
        return ReadAt<MessageHeader>(sent.constData()).transCode;
    }
    static double WireDouble(const QByteArray& sent, int at) {
        return FromWire(ReadAt<double>(sent.constData(), size_t(at)));
    }

    std::vector<std::unique_ptr<QWidget>> pages;
};

// Futures buy: user set 100 of branch 500, used 40; futures sell unlimited for the user and the
// branch; options buy: used -1 (none); options sell 30 of 60.
constexpr double kUserLakhs[16] = {500, -1, 120, 0, 100, -1, 40, 10, 300, 60, 0, 5, 50, 30, -1, 2};

TEST_F(LimitPagesTest, AManagerViewsAndModifiesAUser) {
    CUserLimits& page = Open<CUserLimits>();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5126);
    EXPECT_EQ(page.StatusText(), "Sending Message To Host - Please wait.");
    EXPECT_FALSE(Ctl(page, CUserLimits::kIdOk)->isEnabled());

    // Asked again before the first answer: the second list adds only ids that no listed item
    // begins with.
    page.OnChooseCD();
    ASSERT_EQ(Sent().size(), 1u);
    DeliverBytes(&page, ListReply(5127, 2, 4, 12));
    DeliverBytes(&page, ListReply(5127, 3, 4, 1));
    QStringList items;
    for (int i = 0; i < page.List()->count(); ++i)
        items << page.List()->itemText(i);
    EXPECT_EQ(items, (QStringList{"12", "13", "2", "3"}));
    EXPECT_TRUE(Ctl(page, CUserLimits::kIdOk)->isEnabled());

    Ctl<QPushButton>(page, CUserLimits::kIdOk)->click();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5128);
    EXPECT_EQ(FromWire(ReadAt<int32_t>(sent[0].constData(), 74)), 12);

    Deliver(&page, UserRecord(5129, 12, kUserLakhs));
    EXPECT_EQ(page.CellText(CUserLimits::kIdUserName), "DEALER ONE");
    EXPECT_EQ(page.CellText(1104), "100.00");
    EXPECT_EQ(page.CellText(1105), "40.00");
    EXPECT_EQ(page.CellText(1004), "500.00");
    EXPECT_EQ(page.CellText(1108), "Unlimited");
    EXPECT_TRUE(page.Unlimited(1)->isChecked());
    EXPECT_FALSE(page.NewLimit(1)->isEnabled());
    EXPECT_EQ(page.CellText(1027), "Unlimited");
    EXPECT_EQ(page.CellText(1113), ""); // used -1: no amount
    EXPECT_TRUE(Ctl(page, CUserLimits::kIdModify)->isEnabled());
    Grab(page, "user-limits.png");

    // The print lines put set values in column 44 and used values in column 63.
    const QStringList body = page.PrintBody();
    ASSERT_EQ(body.size(), 20);
    EXPECT_EQ(body[1], QString(90, '-'));
    EXPECT_EQ(body[10], QString(20, ' ') + "Buy Limit" + QString(15, ' ') + "100.00" +
                            QString(13, ' ') + "40.00");
    EXPECT_EQ(body[11].indexOf("Unlimited"), 44);
    EXPECT_TRUE(body[2].startsWith(QString(25, ' ') + "User Id  12    User Name  DEALER ONE"));

    // Above the branch limit by one hundredth: refused, nothing sent.
    Type(page.NewLimit(0), "500.01");
    Ctl<QPushButton>(page, CUserLimits::kIdModify)->click();
    EXPECT_EQ(page.StatusText(), "Buy User Limit should not exceed Buy branch limit");
    EXPECT_TRUE(Sent().empty());
    // Options sell unlimited under a finite branch limit: refused too.
    page.NewLimit(0)->clear();
    Type(page.NewLimit(0), "500");
    page.Unlimited(3)->click();
    Ctl<QPushButton>(page, CUserLimits::kIdModify)->click();
    EXPECT_EQ(page.StatusText(), "Sell User Limit Should not exceed Sell Branch Limit");
    // The refused value stays in the record: the row is typed again.
    page.Unlimited(3)->click();
    Type(page.NewLimit(3), "30");
    Ctl<QPushButton>(page, CUserLimits::kIdModify)->click();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5730);
    EXPECT_EQ(WireDouble(sent[0], 112), 500 * kLakhUnits); // exactly the branch limit
    EXPECT_EQ(WireDouble(sent[0], 120), -1.0);             // kept unlimited
    EXPECT_EQ(WireDouble(sent[0], 184), 30 * kLakhUnits);
    EXPECT_EQ(WireDouble(sent[0], 176), 50 * kLakhUnits); // empty edit: the current limit
    EXPECT_EQ(WireDouble(sent[0], 96), 120 * kLakhUnits); // branch used as the host sent it
    EXPECT_EQ(page.ModifyState(), 1);
    Deliver(&page, UserRecord(5720, 12, kUserLakhs));
    EXPECT_EQ(page.StatusText(), "Modify Successful");
}

// A figure typed equal to the host's is equal: exactly at the branch limit, exactly at the used
// one, and sent as whole units.
TEST_F(LimitPagesTest, ALimitTypedEqualToTheBranchOrTheUsedLimitPasses) {
    // Futures buy: branch 1.07, user 1; futures sell unlimited for both; options buy: branch 5,
    // used 2.01; options sell: branch 2, user 1.
    constexpr double lakhs[16] = {1.07, -1, 0, 0, 1, -1, 0, 0, 5, 2, 0, 0, 3, 1, 2.01, 0};
    CUserLimits& page = Open<CUserLimits>();
    Sent();
    DeliverBytes(&page, ListReply(5127, 1, 4, 12));
    Ctl<QPushButton>(page, CUserLimits::kIdOk)->click();
    Sent();
    Deliver(&page, UserRecord(5129, 12, lakhs));
    Type(page.NewLimit(0), "1.07");
    Type(page.NewLimit(2), "2.01");
    Ctl<QPushButton>(page, CUserLimits::kIdModify)->click();
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << page.StatusText().toStdString();
    EXPECT_EQ(WireDouble(sent[0], 112), 1070000000000.0);
    EXPECT_EQ(WireDouble(sent[0], 176), 2010000000000.0);
}

TEST_F(LimitPagesTest, UserPageRefusals) {
    CUserLimits& page = Open<CUserLimits>();
    Sent();
    // Mended: an oversize list says so (it used to be reported as a print error).
    DeliverBytes(&page, ListReply(5127, 101, 4));
    EXPECT_EQ(page.StatusText(), "List too long");
    EXPECT_EQ(page.List()->count(), 0);
    page.OnOk();
    EXPECT_TRUE(Sent().empty()) << "a view of user 0";
    page.OnChooseCD();
    Sent();
    DeliverBytes(&page, ListReply(5127, 100, 4));
    EXPECT_EQ(page.List()->count(), 100);
    // A modification answer with no modification sent, and another member's record, change
    // nothing.
    Deliver(&page, UserRecord(5720, 12, kUserLakhs));
    Deliver(&page, UserRecord(5129, 12, kUserLakhs, "TM002"));
    EXPECT_EQ(page.CellText(CUserLimits::kIdUserId), "");
    // A rejection shows the host's text up to its last full stop.
    DeliverBytes(&page, Rejection(5129, 16001, "Invalid user. Try"));
    EXPECT_EQ(page.StatusText(), "Invalid user.");
}

// The user list goes to every window that may ask for one, from either market's link: the page
// takes the currency-derivatives answer to its own request, once.
TEST_F(LimitPagesTest, TheUserPageTakesOnlyTheListItAskedFor) {
    CUserLimits& page = Open<CUserLimits>();
    ASSERT_EQ(Sent().size(), 1u);
    const auto listed = [&] {
        QStringList items;
        for (int i = 0; i < page.List()->count(); ++i)
            items << page.List()->itemText(i);
        return items;
    };
    DeliverBytes(&page, ListReply(5127, 2, 4, 900), kMarketCM);
    EXPECT_TRUE(listed().isEmpty()) << "the capital market's users";
    EXPECT_FALSE(Ctl(page, CUserLimits::kIdOk)->isEnabled());
    DeliverBytes(&page, ListReply(5127, 1, 4, 12));
    EXPECT_EQ(listed(), QStringList({"12"}));
    DeliverBytes(&page, ListReply(5127, 2, 4, 40));
    EXPECT_EQ(listed(), QStringList({"12"})) << "a list another window asked for";
}

TEST_F(LimitPagesTest, ADealerSeesOnlyHisOwnLimits) {
    Session(kMarketCD, kUserDealer);
    CUserLimits& page = Open<CUserLimits>();
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(page.List()->count(), 1);
    EXPECT_EQ(page.List()->currentText(), "101");
    EXPECT_TRUE(Ctl(page, CUserLimits::kIdOk)->isEnabled());
    Ctl<QPushButton>(page, CUserLimits::kIdOk)->click();
    EXPECT_EQ(Sent().size(), 1u);
    Deliver(&page, UserRecord(5129, 101, kUserLakhs));
    EXPECT_EQ(page.CellText(1104), "100.00");
    EXPECT_FALSE(page.NewLimit(0)->isEnabled());
    EXPECT_FALSE(page.Unlimited(0)->isEnabled());
    EXPECT_FALSE(Ctl(page, CUserLimits::kIdModify)->isEnabled());
    EXPECT_TRUE(Ctl(page, CValueLimitPage::kIdPrint)->isEnabled());
    EXPECT_FALSE(Ctl(page, CValueLimitPage::kIdUpload)->isEnabled());
}

TEST_F(LimitPagesTest, TheCapitalMarketIsNotAvailable) {
    gApp.m_Sessions[kMarketCD].Reset();
    Session(kMarketCM, kUserCorpMgr);
    CUserLimits& page = Open<CUserLimits>();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(page.StatusText(), "Not available for CM");
    EXPECT_FALSE(Ctl(page, CUserLimits::kIdOk)->isEnabled());
    EXPECT_FALSE(page.NewLimit(0)->isEnabled());
    EXPECT_FALSE(Ctl(page, CValueLimitPage::kIdUpload)->isEnabled());
    EXPECT_EQ(page.Request(), nullptr);
}

TEST_F(LimitPagesTest, TheBranchPageAndItsUpload) {
    CBranchLimits& page = Open<CBranchLimits>();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5122);
    DeliverBytes(&page, ListReply(5123, 100, 2));
    EXPECT_EQ(page.StatusText(), "List too long");
    page.OnChooseCD();
    Sent();
    DeliverBytes(&page, ListReply(5123, 99, 2));
    EXPECT_EQ(page.List()->count(), 99);
    page.List()->setCurrentIndex(11);
    Ctl<QPushButton>(page, CBranchLimits::kIdOk)->click();
    const double lakhs[8] = {1000, 2000, 250.5, -1, -1, 0, 0, 0};
    Deliver(&page, BranchRecord(5125, 12, lakhs));
    EXPECT_EQ(page.CellText(CBranchLimits::kIdBranchName), "FORT BRANCH");
    EXPECT_EQ(page.CellText(1105), "250.50");
    EXPECT_EQ(page.CellText(1109), "");
    EXPECT_EQ(page.CellText(1112), "Unlimited");
    EXPECT_TRUE(page.Unlimited(2)->isChecked());
    EXPECT_EQ(page.PrintBody()[1], QString(92, '-'));
    Grab(page, "branch-limits.png");
    Sent();
    // Nothing typed: the set limits go back unchanged.
    Ctl<QPushButton>(page, CBranchLimits::kIdModify)->click();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5716);
    EXPECT_EQ(WireDouble(sent[0], 72), 1000 * kLakhUnits);
    EXPECT_EQ(WireDouble(sent[0], 104), -1.0);
    Deliver(&page, BranchRecord(5717, 12, lakhs));
    EXPECT_EQ(page.StatusText(), "Modify Successful");

    // The upload: the page's controls wait while it runs, and come back after.
    QFile f(FilePath("branches.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TM001,12,1,2,3,4\n");
    f.close();
    Ctl<QLineEdit>(page, CValueLimitPage::kIdFile)->setText(FilePath("branches.csv"));
    Ctl<QPushButton>(page, CValueLimitPage::kIdUpload)->click();
    EXPECT_EQ(Ctl<QPushButton>(page, CValueLimitPage::kIdUpload)->text(), "Stop");
    EXPECT_FALSE(Ctl(page, CBranchLimits::kIdOk)->isEnabled());
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(page.ModifyState(), 2);
    Deliver(&page, BranchRecord(5717, 12, lakhs));
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return Ctl<QPushButton>(page, CValueLimitPage::kIdUpload)->text() == "Upload"; },
        20000));
    EXPECT_TRUE(Ctl(page, CBranchLimits::kIdOk)->isEnabled());
    EXPECT_EQ(page.StatusText(), "Upload process finished. See file for details. (1 Records "
                                 "Processed: 1 Successful: 0 Failed)");
}

// A collateral limits reply of member TM001.
CollateralLimitMsg CollateralReply(int16_t code, double setLakhs, double used, char type = 'P') {
    CollateralLimitMsg m;
    std::memset(&m, ' ', sizeof m);
    std::memset(&m.header, 0, sizeof m.header);
    m.header.transCode = code;
    m.header.length = int16_t(sizeof m);
    std::memcpy(m.memberId, "TM001", 5);
    std::memcpy(m.code, "PART01", 6);
    std::memcpy(m.name, "PARTICIPANT ONE", 15);
    m.setLimit = ToWire(setLakhs < 0 ? -1.0 : setLakhs * kCollateralLakhUnits);
    m.usedLimit = ToWire(used);
    m.type[0] = type;
    return m;
}

QByteArray CollateralCodes(int count) {
    QByteArray reply(49 + 12 * count, ' ');
    MessageHeader h;
    std::memset(&h, 0, sizeof h);
    h.transCode = 5303;
    h.length = int16_t(reply.size());
    std::memcpy(reply.data(), &h, sizeof h);
    const int16_t n = ToWire(int16_t(count));
    std::memcpy(reply.data() + 42, &n, 2);
    for (int i = 0; i < count; ++i)
        reply.replace(49 + 12 * i, 6, QByteArray("PART") + QByteArray::number(i + 10));
    return reply;
}

TEST_F(LimitPagesTest, CollateralSetup) {
    CCollateralLimitDlg& page = Open<CCollateralLimitDlg>();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5302);
    EXPECT_EQ(page.CurrentState(), CCollateralLimitDlg::kOpened);
    DeliverBytes(&page, CollateralCodes(81));
    EXPECT_EQ(page.StatusText(), "Error in response - Please Try Again ");
    EXPECT_EQ(page.CurrentState(), CCollateralLimitDlg::kListFailed);
    EXPECT_TRUE(page.CodeList()->isEnabled());
    EXPECT_EQ(page.CodeList()->count(), 0);

    DeliverBytes(&page, CollateralCodes(3));
    EXPECT_EQ(page.CurrentState(), CCollateralLimitDlg::kListShown);
    EXPECT_EQ(page.CodeList()->count(), 3);
    Ctl<QPushButton>(page, CCollateralLimitDlg::kIdOk)->click();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5304);
    EXPECT_EQ(page.CurrentState(), CCollateralLimitDlg::kViewSent);
    Deliver(&page, CollateralReply(5305, -1, 12.5e7));
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdSet), "Unlimited");
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdUsed), "12.50");
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdRemaining), "Unlimited");
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdCodeLabel), "Participant ID");
    EXPECT_EQ(page.PrintBody()[3].left(45 + 20 + 20),
              QString("PART01").leftJustified(13) + QString("PARTICIPANT ONE").leftJustified(32) +
                  QString("UL").leftJustified(20) + QString("12.50").leftJustified(20));
    Grab(page, "collateral-setup.png");

    // Mended: nothing typed and Unlimited clear keeps an unlimited limit unlimited.
    Ctl<QPushButton>(page, CCollateralLimitDlg::kIdModify)->click();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5718);
    EXPECT_EQ(WireDouble(sent[0], 58), -1.0);
    EXPECT_EQ(WireDouble(sent[0], 66), 12.5e7);
    Deliver(&page, CollateralReply(5719, 50, -10.0, 'T'));
    EXPECT_EQ(page.StatusText(), "Modify successful.");
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdSet), "50.00");
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdRemaining), "N.A");
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdCodeLabel), "TM ID");

    // Typing: seven characters at most, two decimals, the seventh digit only after a point.
    Type(page.NewLimit(), "1234567");
    EXPECT_EQ(page.NewLimit()->text(), "123456");
    EXPECT_FALSE(page.UnlimitedBox()->isEnabled());
    page.NewLimit()->clear();
    Type(page.NewLimit(), "1234.567");
    EXPECT_EQ(page.NewLimit()->text(), "1234.56");
    page.NewLimit()->clear();
    Type(page.NewLimit(), "12a.3.4");
    EXPECT_EQ(page.NewLimit()->text(), "12.34");
    // Unlimited checked sends -1.0 whatever the edit held.
    page.UnlimitedBox()->setEnabled(true);
    page.UnlimitedBox()->click();
    Ctl<QPushButton>(page, CCollateralLimitDlg::kIdModify)->click();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WireDouble(sent[0], 58), -1.0);
    // A rejection of the modification: its text, and the fields ready again.
    DeliverBytes(&page, Rejection(5719, 16300, "Limit below used. x", 116));
    EXPECT_EQ(page.StatusText(), "Limit below used.");
    EXPECT_EQ(page.CurrentState(), CCollateralLimitDlg::kModifyFailed);
    // Another member's reply changes nothing.
    CollateralLimitMsg other = CollateralReply(5305, 1, 0);
    std::memcpy(other.memberId, "TM002", 5);
    Deliver(&page, other);
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdSet), "50.00");
}

// A page whose request gets no answer says so when the time limit runs out, and an answer in
// time leaves what it showed; each page of the sheet waits so.
TEST_F(LimitPagesTest, APageWhoseRequestIsNotAnsweredSaysSoAfterTheTimeLimit) {
    const QString noReply = QStringLiteral("No reply from the host; try again.");
    struct Case {
        const char* name;
        std::function<QWidget&()> open;
        std::function<QString(QWidget&)> status;
        int timer;
        int16_t request;
        const char* waiting = "Sending Message To Host - Please wait.";
    };
    const Case cases[] = {
        {"user", [this]() -> QWidget& { return Open<CUserLimits>(); },
         [](QWidget& p) { return static_cast<CUserLimits&>(p).StatusText(); },
         CValueLimitPage::kHostWaitTimer, 5126},
        {"branch", [this]() -> QWidget& { return Open<CBranchLimits>(); },
         [](QWidget& p) { return static_cast<CBranchLimits&>(p).StatusText(); },
         CValueLimitPage::kHostWaitTimer, 5122},
        {"collateral", [this]() -> QWidget& { return Open<CCollateralLimitDlg>(); },
         [](QWidget& p) { return static_cast<CCollateralLimitDlg&>(p).StatusText(); },
         CCollateralLimitDlg::kHostWaitTimer, 5302},
        {"collateral view", [this]() -> QWidget& { return Open<CCollateralLimitView>(); },
         [](QWidget& p) { return static_cast<CCollateralLimitView&>(p).StatusText(); },
         CCollateralLimitView::kHostWaitTimer, 5318, "Waiting for Host to reply..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget& page = c.open();
        const std::vector<QByteArray> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Code(sent[0]), c.request);
        EXPECT_EQ(c.status(page), c.waiting);
        const win::HWND hwnd = dynamic_cast<win::CMsgTarget&>(page).GetSafeHwnd();
        win::SendMessage(hwnd, win::WM_TIMER, win::WPARAM(c.timer), 0);
        EXPECT_EQ(c.status(page), noReply);
    }

    // The branch list came in time: the limit that runs out later says nothing.
    CBranchLimits& branch = Open<CBranchLimits>();
    Sent();
    DeliverBytes(&branch, ListReply(5123, 1, 2, 12));
    EXPECT_EQ(branch.StatusText(), "");
    win::SendMessage(branch.GetSafeHwnd(), win::WM_TIMER, CValueLimitPage::kHostWaitTimer, 0);
    EXPECT_EQ(branch.StatusText(), "");
    // The view asked next waits again.
    Ctl<QPushButton>(branch, CBranchLimits::kIdOk)->click();
    EXPECT_EQ(Code(Sent().at(0)), 5124);
    win::SendMessage(branch.GetSafeHwnd(), win::WM_TIMER, CValueLimitPage::kHostWaitTimer, 0);
    EXPECT_EQ(branch.StatusText(), noReply);
}

// Refused with the page's text and never sent: a "." the typing lets through on the way to a
// number, or a text that got past the typing, would go out as a limit of 0.
TEST_F(LimitPagesTest, ANewLimitThatIsNoNumberIsRefusedNotSentAsZero) {
    CBranchLimits& branch = Open<CBranchLimits>();
    Sent();
    DeliverBytes(&branch, ListReply(5123, 1, 2, 12));
    Ctl<QPushButton>(branch, CBranchLimits::kIdOk)->click();
    const double lakhs[8] = {1000, 2000, 250.5, -1, -1, 0, 0, 0};
    Deliver(&branch, BranchRecord(5125, 12, lakhs));
    Sent();
    Type(branch.NewLimit(1), ".");
    for (const char* text : {".", "1..5", "1,500.00", "-", "1.5.5"}) {
        if (branch.NewLimit(1)->text() != QLatin1String(text)) branch.NewLimit(1)->setText(text);
        Ctl<QPushButton>(branch, CBranchLimits::kIdModify)->click();
        EXPECT_EQ(branch.StatusText(), kInvalidNewLimit) << text;
        EXPECT_TRUE(Sent().empty()) << text;
    }
    EXPECT_EQ(branch.ModifyState(), 0);
    Grab(branch, "branch-limits-not-a-number.png");

    CCollateralLimitDlg& collateral = Open<CCollateralLimitDlg>();
    Sent();
    DeliverBytes(&collateral, CollateralCodes(1));
    Ctl<QPushButton>(collateral, CCollateralLimitDlg::kIdOk)->click();
    Deliver(&collateral, CollateralReply(5305, 20, 12.5e7));
    Sent();
    Type(collateral.NewLimit(), ".");
    Ctl<QPushButton>(collateral, CCollateralLimitDlg::kIdModify)->click();
    EXPECT_EQ(collateral.StatusText(), kInvalidNewLimit);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(collateral.CurrentState(), CCollateralLimitDlg::kLimitsShown);
    Grab(collateral, "collateral-not-a-number.png");
    // A figure is sent as whole units, the used limit as shown.
    collateral.NewLimit()->clear();
    Type(collateral.NewLimit(), "0.07");
    Ctl<QPushButton>(collateral, CCollateralLimitDlg::kIdModify)->click();
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WireDouble(sent[0], 58), 0.07e7);
    EXPECT_EQ(WireDouble(sent[0], 66), 12.5e7);
}

// The typing keeps a number: a second point typed before the first goes again, and a pasted
// text is judged whole, not by its last character.
TEST_F(LimitPagesTest, NewLimitTypingHoldsOnlyANumber) {
    const auto paste = [](QLineEdit* edit, const char* text) {
        edit->clear();
        QGuiApplication::clipboard()->setText(QLatin1String(text));
        edit->setFocus();
        edit->paste();
        return edit->text();
    };
    CUserLimits& user = Open<CUserLimits>();
    CCollateralLimitDlg& collateral = Open<CCollateralLimitDlg>();
    collateral.NewLimit()->setEnabled(true);
    for (QLineEdit* edit : {user.NewLimit(0), collateral.NewLimit()}) {
        const QString name = edit->objectName();
        edit->clear();
        Type(edit, "15.5");
        edit->setCursorPosition(1);
        Type(edit, ".");
        EXPECT_EQ(edit->text(), "15.5") << name.toStdString();
        for (const char* pasted : {"1,500.00", "1,50.00", "-5", "1..5"})
            EXPECT_EQ(paste(edit, pasted), "") << name.toStdString() << " " << pasted;
        EXPECT_EQ(paste(edit, "1500.25"), "1500.25") << name.toStdString();
    }
}

QByteArray ViewPacket(const std::vector<std::pair<const char*, double>>& records, bool last) {
    QByteArray bytes(44 + 74 * int(records.size()), '\0');
    MessageHeader h;
    std::memset(&h, 0, sizeof h);
    h.transCode = 5319;
    h.length = int16_t(bytes.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    bytes[40] = last ? 'F' : ' ';
    const int16_t n = ToWire(int16_t(records.size()));
    std::memcpy(bytes.data() + 42, &n, 2);
    for (size_t i = 0; i < records.size(); ++i) {
        char* at = bytes.data() + 44 + 74 * i;
        const double limit = ToWire(records[i].second);
        std::memcpy(at, &limit, 8);
        std::memcpy(at + 29, QByteArray(records[i].first).leftJustified(12).constData(), 12);
        std::memcpy(at + 41,
                    (QByteArray("MEMBER ") + records[i].first).leftJustified(25).constData(), 25);
    }
    return bytes;
}

TEST_F(LimitPagesTest, CollateralView) {
    auto* view = new win::Final<CCollateralLimitView>();
    pages.emplace_back(view);
    view->CreateHandle();
    view->OnInitDialog();
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Code(sent[0]), 5318);
    EXPECT_EQ(view->StatusText(), "Waiting for Host to reply...");
    DeliverBytes(view,
                 ViewPacket({{"TM0009", 5e7}, {"PART02", -1.0}, {"TM0001", 1234.5e7}}, false));
    EXPECT_EQ(view->List()->topLevelItemCount(), 0);
    // A name holding a comma and quotes.
    QByteArray last = ViewPacket({{"PART01", 20e7}, {"PART03", 0}}, true);
    last.replace(44 + 74 + 41, 25, QByteArray("SHAH, \"A\" & CO").leftJustified(25));
    DeliverBytes(view, last);
    QTreeWidget* list = view->List();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "PART01");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "Unlimited");
    EXPECT_EQ(list->topLevelItem(4)->text(0), "TM0009");
    EXPECT_EQ(Ctl<QLineEdit>(*view, CCollateralLimitView::kIdPcmId)->text(), "TM001");
    view->resize(480, 320);
    Grab(*view, "collateral-view.png");

    ASSERT_TRUE(view->ExportTo(FilePath("collateral.csv")).isEmpty());
    QFile f(FilePath("collateral.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 7); // five rows, the titles and the end
    EXPECT_EQ(lines[0], "TM/Participant ID,TM/Participant Name,Set Limit\r");
    EXPECT_EQ(lines[2], "PART02,MEMBER PART02,Unlimited\r");
    EXPECT_TRUE(lines[3].startsWith("PART03,\"SHAH, \"\"A\"\" & CO\",")) << lines[3].constData();

    // Right after loading the code column sorts descending; the limit column largest first.
    view->OnHeaderClick(0);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "TM0009");
    view->OnHeaderClick(2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "PART02");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "1234.50");
    const QStringList body = view->PrintBody();
    EXPECT_EQ(body[1], " PCM_ID : TM001\tPCM_NAME : FIRST TRADING MEMBER LTD");
}

TEST_F(LimitPagesTest, SheetPagesByUserAndMemberType) {
    struct Case {
        short cdType;
        short member;
        QStringList pages;
    };
    const Case cases[] = {
        {kUserCorpMgr,
         2,
         {"Branch Order Value Limit", "User Order Value Limit", "Collateral Limit Setup"}},
        {kUserCorpMgr, 1, {"Branch Order Value Limit", "User Order Value Limit"}},
        {kUserCorpMgr, 3, {"Collateral Limit Setup"}},
        {kUserBrMgr, 2, {"User Order Value Limit"}},
        {kUserDealer, 2, {"User Order Value Limit"}},
        {kUserDealer, 3, {"Limits"}},
    };
    InstallUserBranchLimits();
    for (const Case& c : cases) {
        Session(kMarketCD, c.cdType, c.member);
        std::unique_ptr<QDialog> made(CommandDialogs::Make(CommandDialogs::Dialog::UserBranchLimits,
                                                           nullptr, "User Order Value Limits", 0));
        auto* sheet = dynamic_cast<CUsrBrLimitsSheet*>(made.get());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), "User Order Value Limits");
        QStringList captions;
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            captions << sheet->GetPage(i)->Caption();
        EXPECT_EQ(captions, c.pages) << c.cdType << " " << c.member;
        if (c.pages.size() == 3) {
            sheet->resize(sheet->sizeHint());
            Grab(*sheet, "limits-sheet.png");
        }
        made.reset();
        Sent();
    }
    CommandDialogs::SetMaker(CommandDialogs::Dialog::UserBranchLimits, {});
}

} // namespace
