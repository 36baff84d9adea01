// The Charts dialog: combo lists by data type, the validation texts of the Request command, and
// a historical chart drawn end to end from a fake chart-history server.

#include "charts/ChartsDlg.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageQueue.h"
#include "services/ContractDescriptorLayout.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowKinds.h"
#include "shell/ZPlusThread.h"
#include "tests/charts/ChartsTestSupport.h"
#include "tests/charts/KdsTestServer.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/SimChartHistory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

using namespace ChartHistory;

namespace {

QStringList ChartsDlgTestItems(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

// Daily bars ending yesterday, in blocks of 34.
QList<QByteArray> ChartsDlgTestDailyReply(int n) {
    // The integer division drops the time of day, so the bars carry midnight stamps counted from
    // the host's epoch.
    const int64_t today = (ExchangeTime::NowUnix() - ExchangeTime::kHostEpochUnix) / 86400 * 86400;
    QList<QByteArray> blocks;
    for (int first = 0; first < n; first += int(kMaxDailyPerBlock)) {
        const int count = std::min(int(kMaxDailyPerBlock), n - first);
        // Only the block that completes the n records is marked as the last; the others carry 0,
        // so the receiver goes on waiting. For n = 120 the blocks hold 34, 34, 34 and 18 bars.
        QByteArray b = KdsLinkTestBlock(kDailyType, count, first + count == n ? kEndLast : 0, 0);
        for (int k = 0; k < count; ++k) {
            const int i = first + k;
            const int32_t close = 450000000 + int32_t((i * 37 % 23) - 11) * 1000000 + i * 300000;
            const HistoricalBar bar{close - 2000000,
                                    close,
                                    close + 3000000,
                                    close - 4000000,
                                    int32_t(today - (n - i) * 86400),
                                    1000 + i * 150,
                                    50000 + i * 900};
            // Records lie one after another right behind the block header, copied as they are in
            // memory.
            std::memcpy(b.data() + kBlockHeaderSize + k * sizeof bar, &bar, sizeof bar);
        }
        blocks << b;
    }
    return blocks;
}

// Ticks a minute apart from 09:00 of today, in blocks of 30.
QList<QByteArray> ChartsDlgTestDayReply(int n) {
    const int64_t today = (ExchangeTime::NowUnix() - ExchangeTime::kHostEpochUnix) / 86400 * 86400;
    QList<QByteArray> blocks;
    for (int first = 0; first < n; first += int(kMaxIntradayPerBlock)) {
        const int count = std::min(int(kMaxIntradayPerBlock), n - first);
        QByteArray b = KdsLinkTestBlock(kIntradayType, count, first + count == n ? kEndLast : 0, 0);
        for (int k = 0; k < count; ++k) {
            // Tick 0 is at 09:00 and each later one a minute on, so a reply of 121 ticks ends at
            // 11:00 exactly; the interval tests count on that last tick.
            const IntradayTick t{int32_t(today + 9 * 3600 + (first + k) * 60),
                                 830000000 + (first + k) * 10000,
                                 5,
                                 829000000,
                                 831000000,
                                 1000,
                                 10,
                                 10};
            std::memcpy(b.data() + kBlockHeaderSize + k * sizeof t, &t, sizeof t);
        }
        blocks << b;
    }
    return blocks;
}

// The local database as the dialog reads it: the instruments (a cash one the list leaves out).
struct ChartsDlgTestDB : CLocalDB {
    // The list holds one instrument the dialog must leave out (id 150) and two it must offer. Each
    // record is zeroed first, so fields not set here read as 0.
    int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) override {
        for (const auto& [id, name] :
             {std::pair{150, "SPOTCU"}, std::pair{201, "FUTCUR"}, std::pair{1001, "OPTCUR"}}) {
            InstrumentRecord r{};
            r.instrumentId = int16_t(id);
            std::strncpy(r.instrumentName, name, sizeof r.instrumentName);
            list.push_back(r);
        }
        return 0;
    }
    int32_t ReadAllSecRecords(std::vector<ContractRecord>& table) override {
        // Replaces the caller's table and returns the number of records, 0 when a test has stored
        // none.
        table = contracts;
        return int32_t(table.size());
    }
    std::vector<ContractRecord> contracts; // the contract records, none unless a test stores them
};

struct ChartsDlgTest : Sandbox {
    void SetUp() override {
        Sandbox::SetUp();
        // The dialog is a member and so is constructed before SetUp runs; the database has to be
        // in place before OnOpen, which is when the instrument list is filled. The server must
        // listen first for its port to be known.
        gLocalDB = &db;
        ASSERT_TRUE(server.Listen());
        dlg.OnOpen(QStringLiteral("127.0.0.1"), server.Port());
    }
    void TearDown() override {
        // The pointer leads to a member of this fixture, and the contract key map is global: both
        // are cleared so that the next test does not see a dead object or this test's contracts.
        gLocalDB = nullptr;
        gHandler.ClearContractKeyMap();
        Sandbox::TearDown();
    }
    // Types a text into an edit key by key, as the user does.
    static void Type(QLineEdit* edit, const QString& text) {
        // The caret goes to the end because the field rules treat typing at the end and typing
        // inside differently.
        edit->setFocus();
        edit->end(false);
        for (const QChar c : text) {
            // One event per character, so a refused character leaves the text as it was and the
            // next one is tried on its own. The event carries only the text, with key code 0.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    ChartsDlgTestDB db;
    KdsLinkTestServer server;
    // Declared last, so it is destroyed first, while the database and the server it talks to still
    // exist.
    win::Final<CChartsDlg> dlg;
};

} // namespace

TEST_F(ChartsDlgTest, CombosFollowTheDataType) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ZOVACD Charts"));
    EXPECT_TRUE(dlg.m_radDay->isChecked());
    EXPECT_EQ(ChartsDlgTestItems(dlg.m_cboChartType),
              (QStringList{"None", "Trade Price", "Ask Price", "Bid Price"}));
    EXPECT_EQ(dlg.m_cboChartType->currentText(), QStringLiteral("Trade Price"));
    EXPECT_EQ(ChartsDlgTestItems(dlg.m_cboIndicator1), (QStringList{"None", "RSI", "MACD"}));
    EXPECT_EQ(dlg.m_cboMovAvgType[0]->currentText(), QStringLiteral("Simple"));
    EXPECT_EQ(dlg.m_cboPriceBand->currentData().toString(), QStringLiteral("None"));

    dlg.m_radHistorical->click(); // the Request runs and stops at the symbol's placeholder
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Enter Valid Symbol"));
    EXPECT_EQ(
        ChartsDlgTestItems(dlg.m_cboChartType),
        (QStringList{"None", "Closing Price", "Inverse Closing Price", "OHLC", "CandleStick"}));
    EXPECT_EQ(dlg.m_cboChartType->currentText(), QStringLiteral("Closing Price"));
    dlg.m_cboIndicator1->setCurrentIndex(
        dlg.m_cboIndicator1->findText(QStringLiteral("Fast Stochastic")));
    dlg.m_cboIndicator2->setCurrentIndex(dlg.m_cboIndicator2->findText(QStringLiteral("MACD")));
    dlg.m_radDay->click();
    // Fast Stochastic is not among the Day indicators, so that choice falls back to "None", while
    // MACD is in both lists and survives the switch.
    EXPECT_EQ(dlg.m_cboIndicator1->currentText(), QStringLiteral("None"));
    EXPECT_EQ(dlg.m_cboIndicator2->currentText(), QStringLiteral("MACD"));
    EXPECT_TRUE(dlg.m_btnRequest->isEnabled());

    // Every item of either data type's lists fits its combo's text field whole.
    const QStringList longest[] = {{"Inverse Closing Price", "CandleStick"},
                                   {"Slow Stochastic", "Fast Stochastic"}};
    for (const QRadioButton* type : {dlg.m_radHistorical, dlg.m_radDay}) {
        // The click, unlike setChecked, emits the clicked signal, so the combos are refilled
        // before they are measured.
        const_cast<QRadioButton*>(type)->click();
        dlg.adjustSize();
        int k = 0;
        for (const QComboBox* c : {dlg.m_cboChartType, dlg.m_cboIndicator1, dlg.m_cboIndicator2}) {
            QStyleOptionComboBox option;
            option.initFrom(c);
            option.rect = c->rect();
            // Measures the part of the combo left for text, without the arrow button and frame;
            // the width of the whole combo would pass texts that are cut off.
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, c);
            // The first combo is the chart type and takes the first list of texts; the two
            // indicator combos share the second.
            for (const QString& text : longest[k ? 1 : 0])
                EXPECT_GE(field.width(), c->fontMetrics().horizontalAdvance(text))
                    << text.toStdString();
            ++k;
        }
    }
}

TEST_F(ChartsDlgTest, RequestValidationTexts) {
    const QDate today =
        QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC)
            .date();
    const auto date = [](const QDate& d) {
        // The C locale keeps the month names English on any machine, and the upper case matches
        // the form of the fields, such as 01JAN2009.
        return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper();
    };
    // Each row has one thing wrong and expects the text for it. "1:234" has the full five
    // characters but its colon in the wrong place, and 31FEB2009 is complete in form but no real
    // day. Equal start and end times pass for Day, so that row gets as far as the contract check,
    // whereas equal dates are refused for Historical.
    const struct {
        bool day;
        const char* instrument;
        QString symbol, expiry, strike, from, to;
        const char* status;
    } cases[] = {
        {true, "FUTCUR", "", "JAN2009", "", "10:00", "11:00", "Please Enter Symbol"},
        {true, "FUTCUR", "USDINR", "", "", "10:00", "11:00", "Please Enter Expiry Date"},
        {true, "OPTCUR", "USDINR", "JAN2009", "", "10:00", "11:00", "Please Enter Strike Price"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "", "11:00", "Please Enter Start Time/Date"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:3", "11:00",
         "Enter Complete Start Time in HH:MM format"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "25:00", "11:00",
         "Hour should be in the Range 0 to 23"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:00", "11:60",
         "Minute should be in the Range 0 to 59"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:00", "1:234",
         "Enter Complete End Time in HH:MM format"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:30", "10:15",
         "Start Time should be less than End Time"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:30", "10:30", "Not a valid Contract"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", "01JAN200", "01FEB2009",
         "Enter Complete Start Date in DDMMMYYYY format"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", "31FEB2009", "01MAR2009",
         "Enter Valid Start Date"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", date(today), date(today),
         "Start Date should be less than End Date"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", date(today.addDays(-3)), date(today.addDays(1)),
         "End Date should not be greater than Current Date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        (c.day ? dlg.m_radDay : dlg.m_radHistorical)->setChecked(true);
        dlg.m_cboInstrument->setCurrentText(QString::fromLatin1(c.instrument));
        dlg.m_editSymbol->setText(c.symbol);
        dlg.m_editExpiry->setText(c.expiry);
        dlg.m_editStrike->setText(c.strike);
        // setText goes past the key-by-key rules, which is how a time such as 25:00, not typeable
        // by hand, reaches the checks of the request.
        dlg.m_editFrom->setText(c.from);
        dlg.m_editTo->setText(c.to);
        dlg.OnRequest();
        EXPECT_EQ(dlg.StatusText(), QString::fromLatin1(c.status));
        // A refused request must leave the button usable, or the user could not correct the field
        // and try again.
        EXPECT_TRUE(dlg.m_btnRequest->isEnabled());
    }
    // The refusals above are all made in the dialog itself; nothing went out to the server.
    EXPECT_EQ(server.requests, 0);
}

TEST_F(ChartsDlgTest, HistoricalChartEndToEnd) {
    server.answer = [](const QByteArray&) { return ChartsDlgTestDailyReply(120); };
    const QDate today =
        QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC)
            .date();
    const auto date = [](const QDate& d) {
        return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper();
    };
    dlg.m_radHistorical->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand to bring in the
    // Historical lists, which have to hold "CandleStick" before it is chosen below.
    dlg.OnHistorical();
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg.m_editFrom->setText(date(today.addYears(-1)));
    dlg.m_editTo->setText(date(today));
    dlg.m_cboChartType->setCurrentText(QStringLiteral("CandleStick"));
    dlg.m_cboIndicator1->setCurrentText(QStringLiteral("RSI"));
    dlg.m_cboIndicator2->setCurrentText(QStringLiteral("MACD"));
    dlg.m_chkVolumeBars->setChecked(true);
    dlg.m_chkOpenInterest->setChecked(true);
    dlg.m_chkMovAvg[0]->setChecked(true);
    dlg.m_editMovAvgPeriod[0]->setText(QStringLiteral("10"));
    dlg.OnRequest();
    // The button comes back when the request has ended, so waiting for it means the reply has been
    // dealt with before the chart is examined.
    ASSERT_TRUE(wintest::PumpUntil([&] { return dlg.m_btnRequest->isEnabled(); }, 10000));
    // The contract key of the request is 38 bytes: the instrument, the symbol padded with blanks
    // to 10, the month and year of JAN2009 as 012009, a zero strike, two blanks where a future has
    // no option type, two more digits and the closing zero byte.
    EXPECT_EQ(server.lastRequest.mid(20, 38),
              QByteArray("FUTCURUSDINR    012009000.0000000  00") + '\0');
    EXPECT_EQ(dlg.StatusText(), QString());
    // The 120 bars end yesterday and the interval starts a year ago, so none of them is cut off.
    EXPECT_EQ(dlg.PointCount(), 120);

    // An option change redraws from the records on hand, no new request.
    dlg.m_chkFibonacci->click();
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(dlg.PointCount(), 120);
    dlg.adjustSize();
    SaveGrab(dlg.grab().toImage(), "dialog_hist.png");
    dlg.OnExit();
    EXPECT_FALSE(dlg.isVisible());
    // Closing lets go of the records as well as hiding the dialog, so a later opening starts
    // without the old chart's data.
    EXPECT_EQ(dlg.RecordCount(), 0);
}

// The functions get the text before and after a key and return the one to keep. An expiry is three
// letters and four digits, a date has two digits in front of that, and a character of the wrong
// kind or beyond the full length brings back the earlier text.
TEST(ChartsDlgRules, FieldsKeepOnlyWhatTheirFormTakes) {
    const struct {
        const char* field; // "E" expiry, "H" Historical interval
        const char* before;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"E", "", "J", "J"},
        {"E", "", "1", ""},
        {"E", "JA", "JA1", "JA"},
        {"E", "JAN", "JANX", "JAN"},
        {"E", "JAN200", "JAN2009", "JAN2009"},
        {"E", "JAN", "J2AN", "J2AN"}, // typed inside: not checked
        {"H", "0", "01", "01"},
        {"H", "01", "01J", "01J"},
        {"H", "01", "015", "01"},
        {"H", "01JAN", "01JAN2", "01JAN2"},
        {"H", "01JAN", "01JANX", "01JAN"},
        {"H", "01JAN2009", "01JAN20091", "01JAN2009"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        const QString before = QString::fromLatin1(c.before), typed = QString::fromLatin1(c.typed);
        // The first letter of the field column picks the rule; anything but "E" is tested as a
        // date.
        const QString kept = c.field[0] == 'E' ? charts::ExpiryInput(before, typed)
                                               : charts::DateInput(before, typed);
        EXPECT_EQ(kept, QString::fromLatin1(c.kept));
    }
}

// A Day interval field takes a time and nothing more, typed at its end or inside it: the hours
// to 23, the separator before the first minute digit, that digit to 5, five characters.
TEST_F(ChartsDlgTest, TimeFieldsTakeOnlyATime) {
    // After "10" a 3 gives "10:3", the colon being put in, while a 6 is refused as no minute
    // starts with it. A colon typed by hand is dropped, so ":30" still ends as "10:30". A 3 put
    // before "0" would make hour 30 and is refused, and a full field takes nothing at any caret
    // position.
    const struct {
        bool end; // the End Time field, else the Start Time
        const char* before;
        int caret; // -1: at the end
        const char* typed;
        const char* kept;
    } cases[] = {
        {false, "", -1, "2", "2"},           {false, "", -1, "3", ""},
        {false, "2", -1, "4", "2"},          {false, "1", -1, "9", "19"},
        {false, "10", -1, "3", "10:3"},      {false, "10", -1, "6", "10"},
        {false, "10", -1, "x:", "10"},       {false, "10", -1, ":30", "10:30"},
        {false, "10:3", -1, "0", "10:30"},   {false, "10:30", -1, "1", "10:30"},
        {false, "09:00", 3, "00", "09:00"},  {false, "09:00", 0, "1", "09:00"},
        {false, "0", 0, "3", "0"},           {true, "17:00", 3, "002359", "17:00"},
        {true, "17:00", 5, "2359", "17:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.typed);
        CGEdit* edit = c.end ? dlg.m_editTo : dlg.m_editFrom;
        edit->setText(QString::fromLatin1(c.before));
        edit->setFocus();
        // Set after setText, which moves the caret to the end. The Type helper would not do here,
        // since it also goes to the end and some rows type inside the text.
        edit->setCursorPosition(c.caret < 0 ? int(edit->text().size()) : c.caret);
        for (const QChar ch : QString::fromLatin1(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.kept));
    }
}

TEST(ChartsDlgRules, ScrollCodesMoveWithinTheRange) {
    using namespace charts;
    // The range is 0 to 10000. A line step is a tenth of the page, so page 1000 moves 100 to 200
    // and page 10 moves it to 101. The furthest position is the range less one page: 8500 + 1000
    // stops at 9000. Thumb tracking takes the track value as it is, and the end code leaves the
    // position alone.
    const struct {
        int code, position, page, track, to;
    } cases[] = {
        {kScrollLineRight, 100, 1000, 0, 200},   {kScrollLineLeft, 100, 1000, 0, 0},
        {kScrollLineRight, 100, 10, 0, 101},     {kScrollPageRight, 100, 1000, 0, 1100},
        {kScrollPageLeft, 1500, 1000, 0, 500},   {kScrollThumbTrack, 0, 1000, 4321, 4321},
        {kScrollLeft, 700, 1000, 0, 0},          {kScrollRight, 0, 1000, 0, 9000},
        {kScrollPageRight, 8500, 1000, 0, 9000}, {kScrollEnd, 700, 1000, 0, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Starts at a value no result can have, so a code that left the fraction unset would fail
        // the comparison below.
        double fraction = -1;
        EXPECT_EQ(ScrollPosition(c.code, c.position, 0, 10000, c.page, c.track, fraction), c.to);
        EXPECT_DOUBLE_EQ(fraction, c.to / 10000.0);
    }
}

TEST_F(ChartsDlgTest, InstrumentsFromTheDatabaseAndTheirFields) {
    EXPECT_EQ(ChartsDlgTestItems(dlg.m_cboInstrument), (QStringList{"FUTCUR", "OPTCUR"}));
    EXPECT_EQ(dlg.m_editSymbol->text(), QStringLiteral("SYMBOL"));
    EXPECT_EQ(dlg.m_editExpiry->text(), QStringLiteral("MMMYYYY"));
    // The first instrument in the list is a future, which has neither strike nor option type, so
    // both fields are closed until an option is chosen.
    EXPECT_FALSE(dlg.m_editStrike->isEnabled());
    EXPECT_FALSE(dlg.m_cboOptionType->isEnabled());
    // The placeholders pass the presence check and are then refused.
    dlg.OnRequest();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Enter Valid Symbol"));
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.OnRequest();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Enter Valid Expiry"));

    dlg.m_cboInstrument->setCurrentIndex(1);
    // A change of index made in code is followed by a direct call of the handler that runs when
    // the user picks an instrument.
    dlg.OnSelChangeInstrument();
    // Changing the instrument puts the placeholders back, even over the symbol entered a moment
    // ago, so the contract has to be filled in again.
    EXPECT_EQ(dlg.m_editSymbol->text(), QStringLiteral("SYMBOL"));
    EXPECT_EQ(dlg.m_editStrike->text(), QStringLiteral("STRIKE"));
    EXPECT_TRUE(dlg.m_editStrike->isEnabled());
    EXPECT_EQ(dlg.m_cboOptionType->currentText(), QStringLiteral("CA"));
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg.OnRequest();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Enter Valid Strike Price"));

    // Typed key by key: the rules hold for the expiry, the times and the dates.
    dlg.m_editExpiry->clear();
    // The 4 comes where a letter is due and the X after the expiry is complete; both are dropped
    // and the rest goes in.
    Type(dlg.m_editExpiry, QStringLiteral("J4AN2009X"));
    EXPECT_EQ(dlg.m_editExpiry->text(), QStringLiteral("JAN2009"));
    dlg.m_editFrom->clear();
    Type(dlg.m_editFrom, QStringLiteral("1037"));
    EXPECT_EQ(dlg.m_editFrom->text(), QStringLiteral("10:37"));
    // Checking the button is enough to change the rule of the interval fields: the same edit that
    // took a time now takes a date.
    dlg.m_radHistorical->setChecked(true);
    dlg.m_editFrom->clear();
    Type(dlg.m_editFrom, QStringLiteral("01J5AN20091"));
    EXPECT_EQ(dlg.m_editFrom->text(), QStringLiteral("01JAN2009"));
    EXPECT_EQ(server.requests, 0);
}

TEST_F(ChartsDlgTest, ChoicesComeBackAtTheNextOpening) {
    dlg.m_radHistorical->click();
    dlg.m_cboChartType->setCurrentText(QStringLiteral("OHLC"));
    dlg.m_cboIndicator1->setCurrentText(QStringLiteral("Slow Stochastic"));
    dlg.m_cboIndicator2->setCurrentText(QStringLiteral("RSI"));
    dlg.m_cboMovAvgType[1]->setCurrentText(QStringLiteral("Weighted"));
    dlg.m_chkTrendLine->setChecked(true);
    dlg.m_chkMovAvg[2]->setChecked(true);
    dlg.m_editMovAvgPeriod[0]->setText(QStringLiteral("21"));
    // Closing is what stores the choices. The changes made to the hidden dialog after this line
    // must therefore be lost at the next opening.
    dlg.OnExit();
    // What the hidden dialog shows in between is not what comes back.
    dlg.m_radDay->setChecked(true);
    dlg.m_chkTrendLine->setChecked(false);
    dlg.m_editMovAvgPeriod[0]->clear();
    dlg.OnOpen(QStringLiteral("127.0.0.1"), server.Port());
    EXPECT_TRUE(dlg.m_radHistorical->isChecked());
    // The restored data type has to bring its labels and interval form with it, not just the state
    // of the radio button.
    EXPECT_EQ(dlg.m_labelFrom->text(), QStringLiteral("Start Date"));
    EXPECT_EQ(dlg.m_editFrom->text(), QStringLiteral("29AUG2008"));
    EXPECT_EQ(dlg.m_cboChartType->currentText(), QStringLiteral("OHLC"));
    EXPECT_EQ(dlg.m_cboIndicator1->currentText(), QStringLiteral("Slow Stochastic"));
    EXPECT_EQ(dlg.m_cboIndicator2->currentText(), QStringLiteral("RSI"));
    EXPECT_EQ(dlg.m_cboMovAvgType[1]->currentText(), QStringLiteral("Weighted"));
    EXPECT_TRUE(dlg.m_chkTrendLine->isChecked());
    EXPECT_TRUE(dlg.m_chkMovAvg[2]->isChecked());
    EXPECT_FALSE(dlg.m_editMovAvgPeriod[2]->isEnabled());
    EXPECT_EQ(dlg.m_editMovAvgPeriod[0]->text(), QStringLiteral("21"));
    // Saved on Historical, reopened and switched to Day: the stochastic falls back to "None".
    dlg.m_radDay->click();
    EXPECT_EQ(dlg.m_cboIndicator1->currentText(), QStringLiteral("None"));
    EXPECT_EQ(dlg.m_labelFrom->text(), QStringLiteral("Start Time"));
}

TEST_F(ChartsDlgTest, DayRequestsReplotTheTicksOnHandWithinTheLastTick) {
    // Ticks a minute apart from 09:00 to 11:00 of today.
    gHandler.AddContractKey("FUTCURUSDINRJAN2009", 4242);
    // The server would give the same 121 ticks to each request, so its request count, not the
    // chart, tells a new request from a re-plot.
    server.answer = [](const QByteArray&) { return ChartsDlgTestDayReply(121); };
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg.m_editFrom->setText(QStringLiteral("09:00"));
    dlg.m_editTo->setText(QStringLiteral("17:00"));
    dlg.OnRequest();
    ASSERT_TRUE(wintest::PumpUntil([&] { return dlg.m_btnRequest->isEnabled(); }, 10000));
    // A Day request names the contract by its token, which the dialog finds in the key map from
    // instrument, symbol and expiry.
    EXPECT_EQ(server.lastRequest, IntradayRequest(4242));
    // 09:00 to 11:00 with both ends is 121 minutes. That the interval runs on to 17:00 adds no
    // points.
    EXPECT_EQ(dlg.PointCount(), 121);
    // Indicators, volume and open interest redraw from the ticks on hand.
    dlg.m_cboIndicator1->setCurrentText(QStringLiteral("RSI"));
    dlg.m_cboIndicator2->setCurrentText(QStringLiteral("MACD"));
    dlg.m_chkVolumeBars->setChecked(true);
    dlg.m_chkOpenInterest->setChecked(true);
    dlg.m_chkTrendLine->click();
    EXPECT_EQ(dlg.PointCount(), 121);
    SaveGrab(dlg.grab().toImage(), "dialog_day.png");

    // Within the last tick (11:00): re-plotted from the ticks on hand, the window cut.
    dlg.m_editFrom->setText(QStringLiteral("10:00"));
    dlg.m_editTo->setText(QStringLiteral("10:30"));
    dlg.OnRequest();
    EXPECT_EQ(server.requests, 1);
    // Both ends count, so 10:00 to 10:30 holds 31 ticks. No events are pumped before this check,
    // as the re-plot happens within OnRequest.
    EXPECT_EQ(dlg.PointCount(), 31);
    EXPECT_TRUE(dlg.m_btnRequest->isEnabled());
    // The zoom buttons check the interval first, then re-plot a changed window.
    dlg.m_editFrom->setText(QStringLiteral("11:00"));
    // The start of 11:00 is now after the end of 10:30. The zoom must stop at the check and leave
    // the 31 points in place.
    dlg.OnZoomIn();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Start Time should be less than End Time"));
    EXPECT_EQ(dlg.PointCount(), 31);
    dlg.m_editFrom->setText(QStringLiteral("10:10"));
    dlg.OnZoomIn();
    EXPECT_EQ(dlg.StatusText(), QString());
    // From 10:10 to 10:30 with both ends is 21 points, still cut from the first reply.
    EXPECT_EQ(dlg.PointCount(), 21);
    EXPECT_EQ(server.requests, 1);
    // Beyond the last tick: a new request.
    dlg.m_editFrom->setText(QStringLiteral("09:00"));
    dlg.m_editTo->setText(QStringLiteral("12:00"));
    dlg.OnRequest();
    // Waits for the count as well as the button: together they show that the second request went
    // out and has ended, where the button alone could still be in its state from before.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return dlg.m_btnRequest->isEnabled() && server.requests == 2; }, 10000));
    EXPECT_EQ(dlg.PointCount(), 121);
}

// A server's reply is taken for what it is: records of the other kind than asked for end the
// request as a bad reply and leave no chart; a reply sent twice leaves the chart of the first.
TEST_F(ChartsDlgTest, TheChartComesOnlyFromTheOneReplyOfTheKindAskedFor) {
    gHandler.AddContractKey("FUTCURUSDINRJAN2009", 4242);
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.m_editExpiry->setText(QStringLiteral("JAN2009"));
    // The application's log serves as the sign that the second of two replies has been read, since
    // a dropped reply leaves no trace in the dialog.
    const QString log = workFolder() + QStringLiteral("/appln.log");
    const struct {
        const char* what;
        bool day;
        QList<QByteArray> reply;
        bool twice;
        QString status;
        int points;
    } cases[] = {
        {"ticks for a historical request", false, ChartsDlgTestDayReply(251), false,
         QStringLiteral("Invalid Reply from KDS"), 0},
        {"bars for a day request", true, ChartsDlgTestDailyReply(2516), false,
         QStringLiteral("Invalid Reply from KDS"), 0},
        {"a day reply sent twice", true, ChartsDlgTestDayReply(121), true, QString(), 121},
        {"a historical reply sent twice", false, ChartsDlgTestDailyReply(120), true, QString(),
         120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed for each case, so that a log with content can only come from this case's
        // replies.
        QFile::remove(log);
        server.answer = [&c](const QByteArray&) { return c.twice ? c.reply + c.reply : c.reply; };
        // The dialog starts on Day, so the first, second and fourth cases click over to the other
        // type, which sends the request by itself; the third stays on Day and has to call
        // OnRequest. Either way exactly one request is expected.
        const int before = server.requests;
        // A change of data type asks at once, for the day's hours or the dates since 2008.
        if (dlg.m_radDay->isChecked() != c.day)
            (c.day ? dlg.m_radDay : dlg.m_radHistorical)->click();
        else
            dlg.OnRequest();
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return server.requests == before + 1 && dlg.m_btnRequest->isEnabled(); }, 10000))
            << dlg.StatusText().toStdString();
        // The second reply has been read (and dropped) before the chart is looked at.
        if (c.twice) {
            ASSERT_TRUE(wintest::PumpUntil([&] { return QFile(log).size() > 0; }, 10000));
        }
        // Handles what is still queued, so that a late message cannot change the chart after it
        // has been checked.
        ASSERT_TRUE(wintest::DeliverPosted());
        EXPECT_EQ(dlg.StatusText(), c.status);
        EXPECT_EQ(dlg.PointCount(), c.points);
        // Records are checked beside points: a reply of the wrong kind must not be kept out of
        // sight, where a later redraw could use it.
        EXPECT_EQ(dlg.RecordCount(), c.points);
        SaveGrab(dlg.grab().toImage(),
                 (std::string("dialog_reply_") + (c.twice ? "twice_" : "other_kind_") +
                  (c.day ? "day.png" : "hist.png"))
                     .c_str());
    }
}

TEST_F(ChartsDlgTest, DayOptionsContractIsFoundByTheKeyTheContractMapKeeps) {
    QByteArray key;
    // Expiry is counted in seconds from 1980: the days up to 29 January 2009, plus 52200 for 14:30
    // on that day.
    const int64_t expiry = QDate(1980, 1, 1).daysTo(QDate(2009, 1, 29)) * 86400 + 52200;
    // The strike is in units of 1e-7, so 452500000 is 45.25. The dialog must come to the same key
    // from the typed "45.25", the month JAN2009 and the option type, without knowing the day of
    // expiry.
    gHandler.MakeContractKey(key, "OPTCUR", "USDINR", expiry, 452500000, "CE");
    gHandler.AddContractKey(key, 77);
    server.answer = [](const QByteArray&) {
        // A single block that says there are no records ends the request at once; the test is
        // after the request's bytes, not a chart.
        return QList<QByteArray>{KdsLinkTestBlock(kIntradayType, 0, kEndNoRecords, 0)};
    };
    dlg.m_cboInstrument->setCurrentIndex(1);
    dlg.OnSelChangeInstrument();
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg.m_editStrike->setText(QStringLiteral("45.25"));
    dlg.m_cboOptionType->setCurrentText(QStringLiteral("CE"));
    dlg.OnRequest();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return server.requests == 1 && dlg.m_btnRequest->isEnabled(); }, 10000))
        << dlg.StatusText().toStdString();
    EXPECT_EQ(server.lastRequest, IntradayRequest(77));
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("No records found"));
}

// A contract stored before the logon (in no key map yet) is found by its records when the chart
// is asked for.
TEST_F(ChartsDlgTest, DayContractStoredBeforeTheLogonIsFoundByItsRecord) {
    ContractRecord future{};
    future.token = 4343;
    std::strncpy(future.instrumentName, "FUTCUR", sizeof future.instrumentName);
    std::strncpy(future.symbol, "USDINR", sizeof future.symbol);
    future.expiryDate = int32_t(QDate(1980, 1, 1).daysTo(QDate(2027, 1, 27)) * 86400 + 52200);
    // The record of a future carries -1 for the strike and XX for the option type, so the search
    // must match it while the strike and option fields of the dialog are out of use.
    future.strikePrice = -1;
    std::strncpy(future.optionType, "XX", sizeof future.optionType);
    db.contracts = {future};
    // With the map empty, token 4343 can only come from the stored record.
    ASSERT_TRUE(gHandler.GetContractKeyMap().isEmpty());
    server.answer = [](const QByteArray&) {
        return QList<QByteArray>{KdsLinkTestBlock(kIntradayType, 0, kEndNoRecords, 0)};
    };
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.m_editExpiry->setText(QStringLiteral("JAN2027"));
    dlg.m_editFrom->setText(QStringLiteral("09:00"));
    dlg.m_editTo->setText(QStringLiteral("17:00"));
    dlg.OnRequest();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return server.requests == 1 && dlg.m_btnRequest->isEnabled(); }, 10000))
        << dlg.StatusText().toStdString();
    EXPECT_EQ(server.lastRequest, IntradayRequest(4343));
}

// The contract selected in the market watch fills the contract fields at the opening and is
// asked for at once; a contract of another market, or none, leaves the placeholders and asks
// nothing. The contract and interval fields show the application's edit font.
TEST_F(ChartsDlgTest, TheSelectedContractIsPresetAndRequestedAtOpening) {
    const QFont editFont(QStringLiteral("Courier"), 13);
    std::unique_ptr<QFont>& fontSlot = gApp.m_pFonts[CAppData::kEditFontSlot];
    // The font slot is global, so the earlier font is kept here and put back at the end. The new
    // one has to be in place before the dialog is opened in the loop.
    std::unique_ptr<QFont> kept = std::exchange(fontSlot, std::make_unique<QFont>(editFont));
    QByteArray key;
    const int64_t expiry = QDate(1980, 1, 1).daysTo(QDate(2009, 1, 29)) * 86400 + 52200;
    gHandler.MakeContractKey(key, "OPTCUR", "USDINR", expiry, 452500000, "CE");
    gHandler.AddContractKey(key, 77);
    gHandler.AddContractKey("FUTCURUSDINRJAN2009", 4242);
    server.answer = [](const QByteArray&) {
        return QList<QByteArray>{KdsLinkTestBlock(kIntradayType, 0, kEndNoRecords, 0)};
    };
    const struct {
        const char *market, *instrument, *strike, *optionType;
        int token; // 0: nothing asked
    } cases[] = {
        {"N", "FUTCUR", "", "", 4242},
        {"N", "OPTCUR", "45.2500", "CE", 77},
        {"O", "FUTCUR", "", "", 0},
        {"", "", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.market) + c.instrument);
        ContractDescriptor& selected = gHandler.m_SelectedContract;
        // Cleared for each row, so that a shorter text or a field not written does not leave
        // remains of the row before.
        selected = {};
        const auto put = [&](Descriptor::Field field, const char* text) {
            // Writes at most one character less than the field's width, which leaves the last byte
            // at the zero it was cleared to.
            std::strncpy(reinterpret_cast<char*>(selected.bytes) + field.offset, text,
                         size_t(field.width - 1));
        };
        put(Descriptor::kKind, c.market);
        put(Descriptor::kInstrument, c.instrument);
        if (*c.instrument) {
            put(Descriptor::kSymbol, "USDINR");
            // The descriptor has the full expiry date, while the chart's field shows only month
            // and year, as checked below.
            put(Descriptor::kExpiry, "29JAN2009");
        }
        put(Descriptor::kStrike, c.strike);
        put(Descriptor::kOptionType, c.optionType);
        const int before = server.requests;
        dlg.OnExit();
        // The presetting happens at opening, so the dialog is closed and opened again for each
        // row. OnRequest is not called: a request that arrives was sent by the opening itself.
        dlg.OnOpen(QStringLiteral("127.0.0.1"), server.Port());
        if (c.token) {
            EXPECT_EQ(dlg.m_cboInstrument->currentText(), QString::fromLatin1(c.instrument));
            EXPECT_EQ(dlg.m_editSymbol->text(), QStringLiteral("USDINR"));
            EXPECT_EQ(dlg.m_editExpiry->text(), QStringLiteral("JAN2009"));
            EXPECT_EQ(dlg.m_editStrike->text(), QString::fromLatin1(c.strike));
            EXPECT_EQ(dlg.m_cboOptionType->currentText(), QString::fromLatin1(c.optionType));
            ASSERT_TRUE(wintest::PumpUntil(
                [&] { return server.requests == before + 1 && dlg.m_btnRequest->isEnabled(); },
                10000))
                << dlg.StatusText().toStdString();
            EXPECT_EQ(server.lastRequest, IntradayRequest(c.token));
        } else {
            EXPECT_EQ(dlg.m_editSymbol->text(), QStringLiteral("SYMBOL"));
            EXPECT_EQ(dlg.m_editExpiry->text(), QStringLiteral("MMMYYYY"));
            // Queued messages are handled before the count is compared, so a request still waiting
            // to be sent would not be missed.
            wintest::DeliverPosted();
            EXPECT_EQ(server.requests, before);
            EXPECT_TRUE(dlg.m_btnRequest->isEnabled());
        }
        for (const QWidget* field : std::initializer_list<const QWidget*>{
                 dlg.m_cboInstrument, dlg.m_editSymbol, dlg.m_editExpiry, dlg.m_editStrike,
                 dlg.m_editFrom, dlg.m_editTo})
            EXPECT_EQ(field->font(), editFont);
    }
    // Both globals go back to how they were, or later tests would open with a preset contract and
    // this font.
    gHandler.m_SelectedContract = {};
    fontSlot = std::move(kept);
}

// The charting command's thread request, on worker thread 6, makes one dialog on the GUI thread
// and its chart-history link on the worker; a request runs through the worker against the
// simulator's chart-history server; closing frees the kind-67 slot; destroying entry 27 on the
// worker while the dialog is open and connected takes the dialog and its link away.
TEST(ChartsTool, TheWorkerMakesOneDialogWithItsLinkAndDestroysBoth) {
    // No fixture here: the database pointer, the maker and the worker are set up by hand and must
    // be undone by hand at the end.
    ChartsDlgTestDB db;
    gLocalDB = &db;
    InstallChartsTool();
    CSimChartHistory kds;
    ASSERT_TRUE(kds.Listen());
    CZPlusThread worker(6);
    ASSERT_TRUE(worker.Start());
    const win::HWND thread = worker.ThreadWindow();
    CAppData::DialogSlot& entry = gApp.m_DialogSlots[27];
    // SendMessage returns only when the worker has handled the request, so the slot entry can be
    // read on the next line without waiting.
    win::SendMessage(thread, Msg::CreateThreadWindow, 67, 0);
    auto* dlg = dynamic_cast<CChartsDlg*>(entry.pDialog);
    ASSERT_NE(dlg, nullptr);
    win::SendMessage(thread, Msg::CreateThreadWindow, 67, 0);
    EXPECT_EQ(entry.pDialog, static_cast<win::CMsgTarget*>(dlg)) << "made once";
    // The dialog must belong to the GUI thread because Qt widgets may be used only there, while
    // its link has a window of its own that lives on the worker.
    EXPECT_EQ(win::GetWindowThreadId(dlg->GetSafeHwnd()), win::GetCurrentThreadId());
    EXPECT_EQ(win::GetWindowThreadId(dlg->LinkHandle()), worker.ThreadId());

    WindowKindTable& table = gApp.m_WindowKinds;
    const int index = table.Register(kWndChartsDlg, dlg);
    ASSERT_GE(index, 0);
    // Marks the slot as taken, so that the later check for 1 proves that closing the dialog is
    // what freed it.
    table.SetFree(kWndChartsDlg, index, false);
    dlg->OnOpen(QStringLiteral("127.0.0.1"), QString::number(kds.Port()));
    EXPECT_TRUE(dlg->isVisible());
    const QDate today =
        QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC)
            .date();
    const auto date = [](const QDate& d) {
        return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper();
    };
    dlg->m_radHistorical->click();
    dlg->m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg->m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg->m_editFrom->setText(date(today.addMonths(-3)));
    dlg->m_editTo->setText(date(today));
    dlg->OnRequest();
    ASSERT_TRUE(wintest::PumpUntil([&] { return dlg->m_btnRequest->isEnabled(); }, 10000));
    EXPECT_EQ(dlg->StatusText(), QString());
    // The expected records come from the simulator's own generator for the same contract key and
    // day, so the test holds on whatever date it runs.
    const auto bars = CSimChartHistory::DailyBars("FUTCURUSDINR    012009000.0000000  00",
                                                  CSimChartHistory::HostToday());
    EXPECT_EQ(dlg->RecordCount(), int(bars.size()));
    // The chart shows only the last three months of the records. That is about 65 weekdays, and
    // the exact number depends on the current date, hence a range.
    EXPECT_GT(dlg->PointCount(), 50);
    EXPECT_LT(dlg->PointCount(), 70);

    dlg->OnExit();
    EXPECT_EQ(table.Slot(kWndChartsDlg, index).bFree, 1);
    EXPECT_FALSE(dlg->isVisible());

    // Opened again and connected, then destroyed with the worker's entry.
    table.SetFree(kWndChartsDlg, index, false);
    dlg->OnOpen(QStringLiteral("127.0.0.1"), QString::number(kds.Port()));
    dlg->m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg->m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg->OnRequest();
    ASSERT_TRUE(wintest::PumpUntil([&] { return dlg->m_btnRequest->isEnabled(); }, 10000));
    // One request from each opening; the click on Historical stopped at the placeholder symbol and
    // sent none.
    EXPECT_EQ(kds.Requests(), 2);
    win::SendMessage(thread, Msg::DestroyDialogSlot, 27, 0);
    // Checked straight after the sent message, so the entry is cleared by the time the worker
    // answers, not at some later point.
    EXPECT_EQ(entry.pInstance, nullptr);
    EXPECT_EQ(table.OpenCount(kWndChartsDlg), 0);
    // The worker is stopped before the maker and the database are withdrawn, so it cannot be
    // running a request that still needs them.
    worker.Stop();
    SetThreadKindWindowMaker(kWndChartsDlg, nullptr);
    gLocalDB = nullptr;
}
