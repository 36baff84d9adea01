// The market inquiry window: a record delivered as the task posts it, the print commands against
// a busy print view, the layout value, and the window the creator makes for kind 11.

#include "controls/GGrid.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "printing/PrintView.h"
#include "quotes/MktInq.h"
#include "quotes/MktInqCells.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/ScopedValue.h"
#include "tests/support/SourceTree.h"

#include <QMenu>
#include <QtEndian>

// Runs a CMktInq window over a fixture database: SetUp stores one currency future, fixes the
// exchange clock, makes the window and gives it that contract. The tests then hand it records and
// commands and read back its grid, title, menu and print lines. A record travels as big-endian
// fields in a pool block to OnDataMessage, and the grid text is read straight after the call. The
// window is made after the database and the clock are set up and destroyed before either is taken
// down. InstallQuoteWindows is declared by hand for the last test, which looks the window's class
// up by kind.
void InstallQuoteWindows();

namespace {

// One token goes into the stored contract, the criteria and the reply, so the posted record
// belongs to the contract the window shows.
constexpr int32_t kMktInqWindowFuture = 1001;

class MktInqWindowTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ExchangeTime::SetClock([] { return qint64(1797309930000); });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:15:30"); }});
        Store(Instrument(300, "FUTCUR"));
        Store(Contract(kMktInqWindowFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29)));
        window = std::make_unique<win::Final<CMktInq>>();
        window->resize(900, 170);
        ContractCriteria c{};
        c.token = kMktInqWindowFuture;
        c.marketType[0] = 'N';
        SetFieldText(c.instrumentName, "FUTCUR");
        SetFieldText(c.symbol, "USDINR");
        SetFieldText(c.series, "XX");
        SetFieldText(c.expiry, "29JAN2031");
        SetFieldText(c.strike, "-1");
        SetFieldText(c.optionType, "XX");
        window->SetContract(c, InquirySource::kHost);
        // Raw prices are in units of 1e-7: with four decimals 745000000 reads 74.5000, the text
        // the tests expect.
        window->SetPriceDecimals(4);
        window->UpdateTitle();
    }
    void TearDown() override {
        // The window goes first, while the clock and the fixture database it was built on are
        // still in place.
        window.reset();
        ExchangeTime::SetClockInputs({});
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }

    // A 1001 reply as the host sends it.
    static MktInqRecord Reply(int32_t bestBuy) {
        MktInqRecord r{};
        r.header.transCode = qToBigEndian<int16_t>(1001);
        r.token = qToBigEndian(kMktInqWindowFuture);
        r.closingPrice = qToBigEndian(745000000);
        r.bestBuyPrice = qToBigEndian(bestBuy);
        // -1 has all its bits set, so its bytes are the same in either order; the conversion just
        // keeps the fields uniform.
        for (int32_t& v : r.values)
            v = qToBigEndian(-1);
        return r;
    }
    win::LRESULT Deliver(const MktInqRecord& r) {
        // The record is copied into a pool block, and wParam carries its size from bit 16 up. The
        // block is not released here after the call.
        BlockDescriptor* block = gHandler.CopyToMessageBuffer(&r, int(sizeof r));
        const win::WPARAM wParam = (win::WPARAM(sizeof r) << 16) | 1;
        return window->OnDataMessage(wParam, reinterpret_cast<win::LPARAM>(block));
    }
    QString Text(int row, int column) const { return window->Grid()->GetItemText(row, column); }

    std::unique_ptr<win::Final<CMktInq>> window;
};

TEST_F(MktInqWindowTest, ShowsTheRecordItIsPosted) {
    // No record has been delivered yet: this title comes from SetUp's UpdateTitle.
    EXPECT_EQ(window->TitleText(), QLatin1String("Mkt  Inquiry  as  of  10:15:30"));
    ASSERT_EQ(Deliver(Reply(-1)), 1);
    EXPECT_EQ(Text(0, 1), QLatin1String("FUTCUR"));
    EXPECT_EQ(Text(1, 4), QLatin1String("Close"));
    EXPECT_EQ(Text(1, 5), QLatin1String("74.5000"));
    EXPECT_EQ(Text(6, 5), QLatin1String("ATO"));
    EXPECT_EQ(Text(3, 9), QString()); // no opening open interest
    EXPECT_EQ(window->Grid()->GetItemAlign(1, 5), int(GridAlign::Left));
    // A best buy price of -1 showed as ATO above; a second record for the same contract must
    // replace that text with 745250000 * 1e-7 = 74.5250.
    ASSERT_EQ(Deliver(Reply(745250000)), 1);
    EXPECT_EQ(Text(6, 5), QLatin1String("74.5250"));
}

TEST_F(MktInqWindowTest, EachLabelReadsWholeOnTheLineOfItsValue) {
    for (const float x : {1.0f, 2.0f}) {
        SCOPED_TRACE(x);
        // The record is delivered after the factor is set, so each pass checks a window filled
        // under its own scale.
        ScopedValue<float> scale(gApp.m_fXFactor, x);
        ASSERT_EQ(Deliver(Reply(745250000)), 1);
        // The best quantities' labels stand beside their values, the line below them empty.
        EXPECT_EQ(Text(6, 2), QLatin1String("Best Buy Qty"));
        EXPECT_EQ(Text(6, 8), QLatin1String("Best Sell Qty"));
        for (int c = 0; c < CMktInqCells::kColumns; ++c)
            EXPECT_EQ(Text(7, c), QString()) << c;
        const CGGrid& grid = *window->Grid();
        // Labels stand in the even columns and values in the odd ones, hence the step of 2. The
        // comparison is strict: a label exactly as wide as its column fails.
        for (int row = 0; row < CMktInqCells::kRows; ++row)
            for (int c = 0; c < CMktInqCells::kColumns; c += 2)
                EXPECT_LT(grid.GetTextWidth(Text(row, c)), grid.GetColumnWidth(c)) << Text(row, c).toStdString();
    }
    SaveGrab(window->grab().toImage(), "market-inquiry.png");
}

TEST_F(MktInqWindowTest, PopupAndPrintLinesLeaveABusyPrintViewAlone) {
    const std::unique_ptr<QMenu> menu = window->BuildContextMenu();
    QStringList items;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items,
              QStringList({"System Config&uration", "Print P&review", "&Print", "Show &Caption"}));

    ASSERT_EQ(Deliver(Reply(-1)), 1);
    const QStringList lines = window->PrintLines();
    // The fifth line is read below, after the heading, the end line and two blanks, so a shorter
    // list must stop the test here.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 4),
              QStringList({"MARKET  INQUIRY", "End of Market Inquiry", QString(), QString()}));
    EXPECT_TRUE(lines[4].startsWith(QLatin1String("INST."))) << lines[4].toStdString();

    PdfPrinting printing(workFolder() + QStringLiteral("/mktinq.pdf"));
    QWidget frame;
    // The frame owns the client as its Qt parent; the view is deleted by hand at the end, before
    // the frame leaves scope.
    auto* client = new QWidget(&frame);
    CPrintView* view = CPrintView::Create(&frame, client);
    window->DoCommand(CMktInq::kPrintPreview);
    ASSERT_TRUE(view->IsPrinting());
    const QStringList shown = view->Lines();
    EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(QLatin1String("INST.")));
    // The view is still busy with the preview. The marker line shows whether the print command
    // touched it: the lines must stay as they are, and no print dialog may open.
    view->Lines() = QStringList{QStringLiteral("another window's line")};
    window->DoCommand(CMktInq::kPrint);
    EXPECT_EQ(view->Lines(), QStringList{QStringLiteral("another window's line")});
    EXPECT_EQ(printing.dialogs, 0);
    view->ClosePreview();
    delete view;
}

TEST_F(MktInqWindowTest, LayoutValueAndTheKindElevenWindow) {
    ASSERT_EQ(window->SaveLayout(1), 1);
    QString value;
    // The number given to SaveLayout becomes the suffix of the setting's name, so 1 is stored as
    // MKTINQ-1.
    ASSERT_EQ(CAppSettings().ReadCurrentUserValue(QStringLiteral("MKTINQ-1"), value), 1);
    EXPECT_TRUE(value.endsWith(QLatin1Char('|'))) << value.toStdString();
    EXPECT_EQ(window->RestoreLayout(), 1);

    InstallQuoteWindows();
    const ViewClass* cls = CWindowCreator::GetViewClass(kWndMktInq);
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->name, "CMktInq");
    // The class table is static and outlives this test, so the entry is cleared for the tests that
    // follow.
    CWindowCreator::SetViewClass(kWndMktInq, nullptr);
}

} // namespace
