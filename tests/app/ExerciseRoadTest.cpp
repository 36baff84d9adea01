// A dealer exercises an option against the program as main() puts it together and the exchange
// the run command plays: Ctrl+F1 opens the exercise sheet, where he enters an exercise of 1000
// USDINR 81.50 CE of 01JAN2027, raises it to 1500 and cancels it; each request is confirmed by the
// market with the numbers it gives, and stored. Ctrl+F2 then opens the offline entry, which sends
// a file of two exercise requests, one after the other with the exchange's delay, and writes the
// numbers the market gave them into the file.

#include "localdb/ExPlRecords.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "posttrade/ExPlEntryPage.h"
#include "posttrade/ExPlListLine.h"
#include "posttrade/ExPlSheet.h"
#include "posttrade/OfflineExPlDlg.h"
#include "services/DataPaths.h"
#include "tests/app/MainRoadFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <functional>

using namespace roadtest;

namespace {

// The inquiry page as far as the entry page asks it: the request the dealer picked in the list
// of the local database.
class ExercisePickPage : public CExPlSheetPage {
public:
    using CExPlSheetPage::CExPlSheetPage;
    bool IsLocalView() const override { return true; }
    QByteArray SelectedLine() const override { return line; }
    QByteArray line;
};

class ExerciseRoadTest : public MainRoadTest {
protected:
    void TearDown() override {
        CExPlSheet::s_fnMakeInquiryPage = nullptr;
        MainRoadTest::TearDown();
    }
    // Runs a command whose window is modal: `drive` works it inside its own loop, then it is
    // grabbed and closed. False when it never showed.
    template <class D>
    bool RunModal(CGGrid* grid, Qt::Key key, const char* grab, const std::function<void(D&)>& drive) {
        bool shown = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            shown = true;
            drive(*dialog);
            SaveGrab(dialog->grab().toImage(), grab);
            static_cast<QDialog*>(dialog)->reject();
        });
        poll.start();
        grid->setFocus();
        Key(grid, key, Qt::ControlModifier);
        wintest::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }, 20000);
        return shown;
    }
    static bool Until(const std::function<bool()>& done) { return wintest::PumpUntil(done, 20000); }
    // The current version of a stored request.
    static ExPlRecord Current(double number) {
        ExPlRecord r{};
        const ExPlNoKey key{number, 1, 'E', {}};
        return gLocalDB->GetExPLOnExplNo(&key, &r, 1) == 0 ? r : ExPlRecord{};
    }
    template <class T = QWidget> static T* Item(QWidget* w, int id) {
        return w->findChild<T*>(win::DialogItemName(id));
    }
    std::string Log() const { return sim.Log().join(QLatin1Char('\n')).toStdString(); }

    ExercisePickPage* inquiry = nullptr;
};

// One record of a request file: 1000 (or `quantity`) of the option, for the member.
QByteArray ExerciseRequestLine(const char* quantity) {
    QByteArray line(OfflineExPlFile::kLineLength, ' ');
    const auto put = [&](int at, QByteArrayView text) {
        line.replace(at, text.size(), text.toByteArray());
    };
    put(0, "ROAD");
    put(OfflineExPlFile::kInstrumentAt, "OPTCUR");
    put(OfflineExPlFile::kSymbolAt, "USDINR");
    put(OfflineExPlFile::kExpiryAt, "01JAN2027");
    put(OfflineExPlFile::kStrikeAt, "81.50");
    put(OfflineExPlFile::kOptionTypeAt, "CE");
    put(OfflineExPlFile::kMarketTypeAt, "N");
    put(OfflineExPlFile::kAccountAt, "CLIENT1");
    put(OfflineExPlFile::kQuantityAt, quantity);
    put(OfflineExPlFile::kProCliAt, "C");
    put(OfflineExPlFile::kExerciseAt, "Y");
    put(OfflineExPlFile::kMemberAt, "ZOVA1");
    for (const int comma : OfflineExPlFile::kCommas)
        line[comma] = ',';
    return line + "\r\n";
}

} // namespace

TEST_F(ExerciseRoadTest, AnExerciseEnteredModifiedAndCancelledThenAFileOfTwoSent) {
    CExPlSheet::s_fnMakeInquiryPage = [this](CExPlSheet&) {
        inquiry = new ExercisePickPage(CExPlSheet::kInquiryTemplate, QStringLiteral("Inquiry"));
        return inquiry;
    };
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = SelectFutureRow();
    ASSERT_NE(grid, nullptr);

    QString entered, modified, cancelled;
    const bool sheetShown = RunModal<CExPlSheet>(
        grid, Qt::Key_F1, "road-expl-entry.png", [&](CExPlSheet& sheet) {
            auto* page = static_cast<CExPlEntryPage*>(sheet.EntryPage());
            // What the inquiry page hands over for a new request.
            ExPlCriteria& c = sheet.Criteria();
            SetFieldText(c.instrument, "OPTCUR");
            SetFieldText(c.symbol, "USDINR");
            SetFieldText(c.expiry, "01JAN2027");
            SetFieldText(c.strike, "81.50");
            SetFieldText(c.optionType, "CE");
            c.typeLetter = 'E';
            c.explKind = 1;
            c.marketType = 1;
            SetFieldText(c.tradingMember, "ZOVA1");
            if (sheet.OpenEntryPage(false) != 1) return;
            Item<QLineEdit>(page, CExPlEntryPage::kIdQuantity)->setText(QStringLiteral("1000"));
            Item<QPushButton>(page, CExPlEntryPage::kIdSave)->click();
            if (!Until([&] { return Current(1).requestType == 1 && !sheet.IsWaiting(); })) return;
            // The request is answered twice, taken and then confirmed.
            Until([&] { return page->MessageText().contains(QLatin1String("confirmed")); });
            entered = page->MessageText();
            sheet.resize(sheet.sizeHint());
            SaveGrab(sheet.grab().toImage(), "road-expl-entered.png");

            // The dealer picks it in the list and raises it to 1500.
            ExPlListContext local;
            local.localView = true;
            sheet.ReturnToInquiry();
            inquiry->line = FormatExPlListLine(ExPlListRecordFromDb(Current(1)), local).line;
            if (sheet.OpenEntryPage(true) != 1) return;
            Item<QPushButton>(page, CExPlEntryPage::kIdModify)->click();
            Item<QLineEdit>(page, CExPlEntryPage::kIdQuantity)->setText(QStringLiteral("1500"));
            Item<QPushButton>(page, CExPlEntryPage::kIdSave)->click();
            if (!Until([&] { return Current(1).requestType == 2; })) return;
            Until([&] { return page->MessageText().contains(QLatin1String("modified")); });
            modified = page->MessageText();

            // And cancels it.
            sheet.ReturnToInquiry();
            inquiry->line = FormatExPlListLine(ExPlListRecordFromDb(Current(1)), local).line;
            if (sheet.OpenEntryPage(true) != 1) return;
            Item<QPushButton>(page, CExPlEntryPage::kIdDelete)->click();
            Item<QPushButton>(page, CExPlEntryPage::kIdSave)->click();
            if (!Until([&] { return Current(1).requestType == 3; })) return;
            Until([&] { return page->MessageText().contains(QLatin1String("cancelled")); });
            cancelled = page->MessageText();
        });
    ASSERT_TRUE(sheetShown);
    EXPECT_EQ(entered, "Exercise Number E1 confirmed") << Log();
    EXPECT_EQ(modified, "Exercise Number E1 modified by trader") << Log();
    EXPECT_EQ(cancelled, "Exercise Number E1 cancelled by trader") << Log();
    EXPECT_EQ(Current(1).quantity, 1500);

    // A file of two requests in the dealer's folder.
    const QString folder = zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/EXPL.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ExerciseRequestLine("1000") + ExerciseRequestLine("2000"));
    file.close();
    QString done;
    const bool offlineShown = RunModal<COfflineExPlDlg>(
        grid, Qt::Key_F2, "road-expl-offline.png", [&](COfflineExPlDlg& dlg) {
            Item<QLineEdit>(&dlg, COfflineExPlDlg::kIdFileName)->setText(QStringLiteral("EXPL.txt"));
            Item<QPushButton>(&dlg, COfflineExPlDlg::kIdSend)->click();
            Until([&] { return !dlg.IsRunning(); });
            done = dlg.StatusText();
        });
    ASSERT_TRUE(offlineShown);
    EXPECT_EQ(done, "Offline ExPl Processing Completed.") << Log();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    ASSERT_EQ(written.size(), 2 * OfflineExPlFile::kRecordBytes);
    EXPECT_EQ(written.mid(OfflineExPlFile::kNumberAt, 5), "E2   ");
    EXPECT_EQ(written.mid(OfflineExPlFile::kRecordBytes + OfflineExPlFile::kNumberAt, 5), "E3   ");
    EXPECT_EQ(written.mid(OfflineExPlFile::kResultAt, 12), QByteArray(12, ' '));

    EXPECT_EQ(Requests(4000), 3);
    EXPECT_EQ(Requests(4005), 1);
    EXPECT_EQ(Requests(4008), 1);
    EXPECT_EQ(Requests(9020), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}
