// The liquidity schedule: its request, both layouts of the reply giving the same rows, the ATO
// row of a contract in status 1, the checks before a request, host errors, and the report.

#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "quotes/LiquidityScheduleDlg.h"
#include "shell/HostFormat.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtEndian>

#include <bit>
#include <limits>

namespace {

using namespace inqtest;

// Drives the liquidity schedule with replies built byte by byte, both through LiquiditySchedule's
// own functions and through the dialog. LiquidityReply makes a 1171 message in either layout; the
// fixture stores two contracts, names one in the dialog and posts the message to it. A dialog test
// calls OnRefresh first, so that a reply is awaited, then delivers the reply and looks at rows,
// totals or status text. The host-format flag outlives a dialog, so the layout of a posted reply
// has to match it and TearDown puts it back.
QString LiquidityGolden(const char* name) {
    QFile f(SourcePath("tests/quotes/goldens/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(f.readAll());
}

constexpr int32_t kLiquidityFuture = 1001, kLiquidityOpening = 1005;

// A 1171 in the layout of the host-format flag: range i of the buy side from 74.0000 + i/100
// with quantity 100 + i and 1 + i orders, the sell side from 75.0000; ATO 40 in 4 and 50 in 5.
QByteArray LiquidityReply(bool hostFormat, int16_t error = 0) {
    // After the buy ranges and the ATO pair the host layout goes straight on to the sell side at
    // 276. The other leaves 12 bytes zero up to 288 and 12 more at the end, which makes the
    // difference of 24.
    QByteArray m(hostFormat ? 484 : 508, '\0');
    MessageHeader h{};
    h.transCode = 1171;
    h.errorCode = error;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    char* p = m.data();
    qToBigEndian<int32_t>(kLiquidityFuture, p + 40);
    qToBigEndian(std::bit_cast<uint64_t>(1045.0), p + 52);
    // The fraction shows that a total is cut, not rounded: 2045.9 has to read as 2045.
    qToBigEndian(std::bit_cast<uint64_t>(2045.9), p + 60);
    const int sellAt = hostFormat ? 276 : 288;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 10; ++i) {
            char* r = p + (side == 0 ? 68 : sellAt) + i * 20;
            // Prices are whole numbers of 1/10000000: 740000000 is 74.0000, a step of 100000 is
            // 0.01, and a range ends 75000, or 0.0075, above its start. Buy range 9 so runs from
            // 74.0900 to 74.0975.
            const int32_t low = (side == 0 ? 740000000 : 750000000) + i * 100000;
            qToBigEndian<int32_t>(low, r);
            qToBigEndian<int32_t>(low + 75000, r + 4);
            qToBigEndian<int32_t>(100 + i + side * 1000, r + 8);
            qToBigEndian<int32_t>(1 + i, r + 12);
        }
    qToBigEndian<int32_t>(40, p + 268);
    qToBigEndian<int32_t>(4, p + 272);
    qToBigEndian<int32_t>(50, p + (hostFormat ? 476 : 488));
    qToBigEndian<int32_t>(5, p + (hostFormat ? 480 : 492));
    return m;
}

class LiquidityScheduleTest : public InquiryFixture {
protected:
    HandlerContracts contracts;
    std::unique_ptr<RequestRecorder> host;
    QPointer<CLiquidityScheduleDlg> dialog;

    void SetUp() override {
        InquiryFixture::SetUp();
        Store(Instrument(201, "FUTCUR"));
        Store(Contract(kLiquidityFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29)));
        ContractRecord opening =
            Contract(kLiquidityOpening, "FUTCUR", "EURINR", Expiry(2031, 1, 29));
        // Status 1 on the first market type is what brings the ATO row.
        opening.marketTypes[0].status = 1;
        Store(opening);
        contracts.AddContractDecimals(kLiquidityFuture, "USDINR", 4);
        contracts.AddContractDecimals(kLiquidityOpening, "EURINR", 4);
        host = std::make_unique<RequestRecorder>();
        dialog = new win::Final<CLiquidityScheduleDlg>(nullptr);
        dialog->CreateHandle();
        dialog->OnInitDialog();
    }
    // The dialog goes before the recorder of its requests. The flag returns to false, or a test
    // that set it would change the layout expected by the tests after it.
    void TearDown() override {
        delete dialog.data();
        host.reset();
        HostFormat::Set(false);
        InquiryFixture::TearDown();
    }
    // The selection handler is called directly, and the texts are set after it, so that OnRefresh
    // finds them whatever the handler did to the fields.
    void Name(const char* symbol, const char* expiry) {
        auto* instrument = dialog->findChild<QComboBox*>(win::DialogItemName(1047));
        instrument->setCurrentIndex(instrument->findText(QStringLiteral("FUTCUR")));
        dialog->OnSelChangeInstrument();
        dialog->SymbolEdit().setText(QString::fromLatin1(symbol));
        dialog->ExpiryEdit().setText(QString::fromLatin1(expiry));
    }
    // Posts the bytes as a host message and lets Deliver() hand them over, so the dialog has dealt
    // with them on return. A reply counts only after OnRefresh.
    void Reply(const QByteArray& m) {
        gHandler.PostDataMessage(dialog.data(), Msg::HostMessage, kMarketCD, m.constData(),
                                 int(m.size()));
        Deliver();
    }
    QStringList Rows(bool buy) const {
        QStringList rows;
        const QTreeWidget* list = dialog->List(buy);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') +
                        list->topLevelItem(i)->text(1) + QLatin1Char('|') +
                        list->topLevelItem(i)->text(2);
        return rows;
    }
};

} // namespace

TEST_F(LiquidityScheduleTest, TheRequestNamesTheContractsToken) {
    const QByteArray request = LiquiditySchedule::Request(kLiquidityFuture);
    ASSERT_EQ(request.size(), 46);
    MessageHeader h{};
    std::memcpy(&h, request.constData(), sizeof h);
    EXPECT_EQ(h.transCode, 1170);
    EXPECT_EQ(h.length, 46);
    EXPECT_EQ(h.errorCode, 0);
    EXPECT_EQ(request.mid(8, 2), QByteArray("  "));
    EXPECT_EQ(request.mid(40), QByteArray::fromHex("000003e90001"));
    // The dialog has to find the token from the names and send the very bytes that Request() gave
    // for it.
    Name("USDINR", "29JAN2031");
    dialog->OnRefresh();
    Deliver();
    ASSERT_EQ(host->requests.size(), 1u);
    EXPECT_EQ(host->requests[0], request);
    EXPECT_EQ(dialog->StatusText(), QLatin1String(CLiquidityScheduleDlg::kSending));
}

// A request the host does not answer is told at the time limit instead of "Sending" for ever.
TEST_F(LiquidityScheduleTest, ARequestTheHostDoesNotAnswerIsToldAtTheTimeLimit) {
    Name("USDINR", "29JAN2031");
    dialog->OnRefresh();
    Deliver();
    ASSERT_EQ(dialog->StatusText(), QLatin1String(CLiquidityScheduleDlg::kSending));
    // The timer message is sent by hand, so the test reaches the time limit without waiting.
    win::SendMessage(dialog->GetSafeHwnd(), win::WM_TIMER, CLiquidityScheduleDlg::kHostWaitTimer,
                     0);
    EXPECT_EQ(dialog->StatusText(), QLatin1String(CAwaitedReply::kNoReplyText));
}

TEST_F(LiquidityScheduleTest, BothLayoutsGiveTheSameRows) {
    const LiquiditySchedule::Reply a = LiquiditySchedule::Read(LiquidityReply(true), true, 1, 4);
    const LiquiditySchedule::Reply b = LiquiditySchedule::Read(LiquidityReply(false), false, 1, 4);
    ASSERT_EQ(a.kind, LiquiditySchedule::Reply::Taken);
    ASSERT_EQ(b.kind, LiquiditySchedule::Reply::Taken);
    for (size_t i = 0; i < a.rows.size(); ++i) {
        EXPECT_EQ(a.rows[i].text, b.rows[i].text) << i;
        EXPECT_EQ(a.rows[i].orders, b.rows[i].orders) << i;
        EXPECT_EQ(a.rows[i].quantity, b.rows[i].quantity) << i;
    }
    // Row 0 is the ATO row, as status 1 was passed, so the first range is row 1 and the sell side
    // opens at row 11. Each price is padded to ten characters and followed by five or two blanks.
    EXPECT_EQ(a.rows[1].text, QStringLiteral("74.0000        to 74.0075     "));
    EXPECT_EQ(a.rows[11].quantity, 50);
    EXPECT_EQ(a.totalSell, 2045);
    // Shorter than its layout: not read.
    EXPECT_EQ(LiquiditySchedule::Read(LiquidityReply(true), false, 0, 4).kind,
              LiquiditySchedule::Reply::Short);
    // A price wider than ten characters is not cut.
    EXPECT_EQ(LiquiditySchedule::RangeText(2000000000, 2000000000, 7),
              QStringLiteral("200.0000000     to 200.0000000  "));
}

TEST_F(LiquidityScheduleTest, ATotalNoQuantityCanHoldMakesTheReplyUnreadable) {
    const struct {
        double total;
        bool taken;
    } cases[] = {{2147483647.9, true},
                 {-2147483648.0, true},
                 {2147483648.0, false},
                 {-2147483649.0, false},
                 {1e19, false},
                 {std::numeric_limits<double>::infinity(), false},
                 {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        // The buy total is at 52 and the sell total at 60; the other one stays good, so a single
        // bad total refuses the reply.
        for (const int at : {52, 60}) {
            SCOPED_TRACE(testing::Message() << c.total << " at " << at);
            QByteArray m = LiquidityReply(true);
            qToBigEndian(std::bit_cast<uint64_t>(c.total), m.data() + at);
            const LiquiditySchedule::Reply r = LiquiditySchedule::Read(m, true, 0, 4);
            ASSERT_EQ(r.kind,
                      c.taken ? LiquiditySchedule::Reply::Taken : LiquiditySchedule::Reply::Short);
            if (c.taken) {
                EXPECT_EQ(at == 52 ? r.totalBuy : r.totalSell, int32_t(c.total));
            }
        }
    }
}

TEST_F(LiquidityScheduleTest, AContractInStatusOneShowsElevenRowsWithTheAtoRowFirst) {
    // Has to match the 484-byte reply posted below, which is too short for the other layout.
    HostFormat::Set(true);
    Name("EURINR", "29JAN2031");
    dialog->OnRefresh();
    Reply(LiquidityReply(true));
    QStringList buy = Rows(true);
    ASSERT_EQ(buy.size(), 11);
    EXPECT_EQ(buy[0], QString(11, QLatin1Char(' ')) + QStringLiteral("ATO") +
                          QString(12, QLatin1Char(' ')) + QStringLiteral("|4|40"));
    EXPECT_EQ(buy[10], QStringLiteral("74.0900        to 74.0975     |10|109"));
    EXPECT_EQ(Rows(false)[0].right(5), QStringLiteral("|5|50"));
    EXPECT_EQ(dialog->Text(CLiquidityScheduleDlg::kIdTotalBuy), QStringLiteral("1045"));
    EXPECT_TRUE(dialog->HasData());
    dialog->resize(760, 430);
    dialog->show();
    SaveGrab(dialog->grab().toImage(), "liquidity-schedule.png");
    // A later reply for a contract in status 0 shows ten rows.
    Name("USDINR", "29JAN2031");
    // A new request drops the old data at once, before a reply comes. The same bytes then give ten
    // rows, so the contract's status decides on the ATO row, not the reply.
    dialog->OnRefresh();
    EXPECT_FALSE(dialog->HasData());
    Reply(LiquidityReply(true));
    EXPECT_EQ(Rows(true).size(), 10);
    // An unasked reply changes nothing.
    Reply(LiquidityReply(true, 16369));
    // No request is open here, so the text for error 16369 must not appear.
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("\t"));
}

TEST_F(LiquidityScheduleTest, ChecksBeforeTheRequestAndHostErrors) {
    struct Check {
        const char* symbol;
        const char* expiry;
        QString status;
        int focus;
    };
    // An empty field gets the focus itself. GBPINR is filled in but not stored, so the lookup
    // fails and the focus goes to the instrument box, 1047.
    const Check checks[] = {
        {"", "29JAN2031", QStringLiteral("Symbol input is required."), 1040},
        {"USDINR", "", QStringLiteral("Expiry Date input is required."), 1042},
        {"GBPINR", "29JAN2031", QStringLiteral("Not a valid contract."), 1047},
    };
    dialog->show();
    for (const Check& c : checks) {
        Name(c.symbol, c.expiry);
        dialog->OnRefresh();
        EXPECT_EQ(dialog->StatusText(), c.status);
        EXPECT_EQ(dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString(),
                  win::DialogItemName(c.focus))
            << c.symbol;
    }
    EXPECT_TRUE(host->requests.empty());
    // 16369 has a text of its own and 17000 gets the general one. These replies still carry full
    // rows, so HasData() shows that the error code keeps them out.
    for (const auto& [error, status] :
         {std::pair<int16_t, QString>{16369, QStringLiteral("Liquidity schedule not available for "
                                                            "current  MKT/SECURITY status")},
          {17000, QStringLiteral("Error Occured")}}) {
        Name("USDINR", "29JAN2031");
        dialog->OnRefresh();
        Reply(LiquidityReply(false, error));
        EXPECT_EQ(dialog->StatusText(), status);
        EXPECT_FALSE(dialog->HasData());
    }
    dialog->OnPrint();
    EXPECT_EQ(dialog->StatusText(), QLatin1String(CLiquidityScheduleDlg::kNoData));
}

TEST_F(LiquidityScheduleTest, TheSavedReport) {
    Name("USDINR", "29JAN2031");
    dialog->OnRefresh();
    Reply(LiquidityReply(false));
    const auto chooser = CLiquidityScheduleDlg::s_fnChooseSaveFile;
    QString offered;
    const QString path = QDir::currentPath() + QStringLiteral("/liquidity.txt");
    // Takes the place of the file chooser, so no window opens, and keeps the name that was
    // offered. It refers to locals of this test, so the saved chooser has to come back before they
    // go.
    CLiquidityScheduleDlg::s_fnChooseSaveFile = [&](QWidget*, const QString& suggested) {
        offered = suggested;
        return path;
    };
    dialog->OnSave();
    CLiquidityScheduleDlg::s_fnChooseSaveFile = chooser;
    EXPECT_TRUE(offered.endsWith(QStringLiteral("Liquidity Schedule DataExport.txt")));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(saved.readAll());
    // The time of the reply differs from run to run.
    if (const QString time = dialog->Text(CLiquidityScheduleDlg::kIdTime); !time.isEmpty())
        text.replace(time, QStringLiteral("HH:MM:SS"));
    // An empty time is not replaced above: QString::replace() with an empty search text would put
    // HH:MM:SS between all the characters.
    EXPECT_EQ(text, LiquidityGolden("liquidity-schedule-save.txt"));
}
