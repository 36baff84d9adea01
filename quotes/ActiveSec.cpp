/*
 * Asks the host for one market's traded contracts and shows the answer as a table that can be
 * printed. The sheet takes posted messages and timer ticks, checks them and hands them to its
 * page. The page sends a request when it is initialized and on Refresh, decodes each reply into
 * entries and looks up every entry's token in the local database to fill a row. A pending flag and
 * a host wait tie this together: sending turns the sheet's buttons off, and a reply or the timeout
 * turns them on again. The sheet has no page when the market's session is not logged on.
 */
#include "quotes/ActiveSec.h"

#include "depth/DepthKit.h"
#include "inquiry/InquiryListKit.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

// Requests go out under the first code. The second is the only one OnHostMessage passes to the
// page, and the one the host wait is started with.
constexpr int16_t kActiveSecRequestCode = 1070;
constexpr int16_t kActiveSecReplyCode = 1071;
// Bounds the rows handed to the print export only; the list on screen has no such limit.
constexpr int kActiveSecMaxRows = 5000;

struct ActiveSecColumn {
    const char* heading;
    int width;
    bool right;
    const char* widest = nullptr; // the widest figure the column shows, when it is a figure
};
// The position in this table is the column number everywhere: AddRow gives its texts in the same
// order and PrintLines takes its last column from the size. A column added or moved here must
// change in AddRow and in the fixed headings of PrintLines too.
constexpr ActiveSecColumn kActiveSecColumns[] = {
    {"Instrument", 80, false},
    {"Symbol", 100, false},
    {"Expiry Date", 80, false},
    {"Strike Price", 80, false},
    {"Option Type", 60, false},
    {"Traded Value", 100, true, "999999999999.99"}, // every place of its width of 15
    {"Traded Qty", 80, true, "999999999"},
    {"No. Of Trades", 80, true, "999999999"},
    {"Opening Price", 80, true},
    {"High Price", 80, true},
    {"Low Price", 80, true},
    {"Open Interest", 80, true, "999999999"}};

// Prices are whole multiples of 1e-7, so 825000000 with 4 decimals gives 82.5000.
QString ActiveSecPrice(int32_t units, int decimals) {
    return QString::asprintf("%.*f", decimals, double(units) * 1e-7);
}

} // namespace

namespace ActiveSecReply {

QByteArray Request() {
    QByteArray bytes(int(sizeof(MessageHeader)), '\0');
    MessageHeader h{};
    h.twoChars[0] = 'A';
    h.twoChars[1] = ' ';
    h.transCode = kActiveSecRequestCode;
    // The request has no body, so its stated length is that of the header alone.
    h.length = int16_t(sizeof(MessageHeader));
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

// The result stays Short on the early returns for missing bytes. The header is copied as it
// stands, in local order, while the count and the entries behind it are still most-significant
// byte first and are turned field by field.
Reply Read(QByteArrayView message, int market) {
    Reply r;
    if (message.size() < qsizetype(sizeof(MessageHeader))) return r;
    MessageHeader h{};
    std::memcpy(&h, message.data(), sizeof h);
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    // Tested before the length needed for a count, so a refusal that is only a header long still
    // yields the host's reason.
    if (h.errorCode != 0) {
        r.kind = Reply::Refused;
        gHandler.GetReplyErrorText(message.data(), int(message.size()), r.error, market, true);
        return r;
    }
    if (message.size() < kEntriesAt) return r;
    // Room is measured in whole entries: 114 bytes leave 72 after offset 42, which hold 2 entries
    // of 36, so a count of 2 is read and 3 is refused. The count is signed, so one with its top
    // bit set comes out negative and is refused as well.
    const int count = Wire::GetI16(p + 40);
    // The count must fit the message: a larger one is refused whole.
    if (count < 0 || qsizetype(count) > (message.size() - kEntriesAt) / kEntrySize) {
        r.kind = Reply::Overlong;
        return r;
    }
    r.kind = Reply::Taken;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + kEntriesAt + i * kEntrySize;
        Entry x;
        x.token = int32_t(Wire::GetU32(e));
        // The double arrives as eight bytes, high word first. Its bit pattern is rebuilt as an
        // integer and copied over, because a plain conversion would turn the pattern into a
        // different number.
        uint64_t bits = (uint64_t(Wire::GetU32(e + 4)) << 32) | Wire::GetU32(e + 8);
        std::memcpy(&x.tradedValue, &bits, sizeof bits);
        x.tradedQuantity = int32_t(Wire::GetU32(e + 12));
        x.trades = int32_t(Wire::GetU32(e + 16));
        x.openPrice = int32_t(Wire::GetU32(e + 20));
        x.highPrice = int32_t(Wire::GetU32(e + 24));
        x.lowPrice = int32_t(Wire::GetU32(e + 28));
        x.openInterest = int32_t(Wire::GetU32(e + 32));
        r.entries.push_back(x);
    }
    return r;
}

// For example, 12345.6 hundredths are 123.456 units, 123.461 with the half added, 12346 once cut
// to whole hundredths, and 123.46 in the text.
QString TradedValueText(double hundredths) {
    const double units = std::trunc((hundredths * 0.01 + 0.005) * 100.0) * 0.01;
    return QString::asprintf("%15.2f", units);
}

} // namespace ActiveSecReply

// --- the page ---

CFOActiveSec::CFOActiveSec() : CPropertyPage(kTemplateId, QStringLiteral("CD")) {
    setFont(QFont(QStringLiteral("Times New Roman"), 10));
    m_pList = win::NamedItem(new QTreeWidget(this), kIdList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setUniformRowHeights(true);
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    auto* note = win::NamedItem(
        new QLabel(
            QStringLiteral("Options value calculated as (premium + strike price) * quantity."),
            this),
        kIdNote);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pStatus);
    layout->addWidget(note);
}

void CFOActiveSec::OnInitDialog() {
    m_pList->setColumnCount(int(std::size(kActiveSecColumns)));
    QStringList headings;
    int width = 0;
    for (const ActiveSecColumn& c : kActiveSecColumns)
        headings << QString::fromLatin1(c.heading);
    m_pList->setHeaderLabels(headings);
    // A row of the widest figures, there just to measure the widths they need.
    auto* widest = new QTreeWidgetItem(m_pList);
    for (int i = 0; i < int(std::size(kActiveSecColumns)); ++i)
        if (kActiveSecColumns[i].widest)
            widest->setText(i, QLatin1String(kActiveSecColumns[i].widest));
    // Called through the base class because QTreeView makes sizeHintForColumn protected, while
    // QAbstractItemView has it public.
    const QAbstractItemView* view = m_pList;
    for (int i = 0; i < int(std::size(kActiveSecColumns)); ++i) {
        const ActiveSecColumn& c = kActiveSecColumns[i];
        // Never narrower than the heading in the list's font, nor than its widest figure.
        m_pList->setColumnWidth(i, std::max({c.width, m_pList->header()->sectionSizeHint(i),
                                             view->sizeHintForColumn(i)}));
        m_pList->headerItem()->setTextAlignment(i, c.right ? Qt::AlignRight : Qt::AlignLeft);
        width += m_pList->columnWidth(i);
    }
    // Left in place, this row would stand in the list like a contract until a reply cleared it.
    delete widest;
    // Every column in view, a vertical scroll bar beside them once the rows fill the list.
    m_pList->setMinimumSize(width + 2 * m_pList->frameWidth() +
                                m_pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                            220);
    SendActiveSecRequest();
}

QString CFOActiveSec::StatusText() const {
    return m_pStatus->text();
}

void CFOActiveSec::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// These three ids are the Refresh, Cancel and Print buttons of the sheet. Cancel is off too while
// a request is pending.
void CFOActiveSec::EnableSheetButtons(bool enable) {
    if (CPropertySheet* sheet = GetSheet())
        for (const int id :
             {CPropertySheet::kIdOk, CPropertySheet::kIdCancel, CPropertySheet::kIdApply})
            if (QPushButton* b = sheet->Button(id)) b->setEnabled(enable);
}

// Nothing on the page changes until the post has succeeded, so with no link or a failed post the
// buttons stay as they were and a later Refresh can try again.
int CFOActiveSec::SendActiveSecRequest() {
    if (m_bPending) return 0;
    const QByteArray request = ActiveSecReply::Request();
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    if (!link || gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                          int(request.size())) == 0)
        return 0;
    SetStatus(QString::fromLatin1(kSending));
    m_bPending = 1;
    EnableSheetButtons(false);
    // The timer is set on the sheet's window, since the sheet receives WM_TIMER and passes it to
    // OnTimer. The cast goes across from CPropertySheet to the other base of CActiveSec.
    if (const auto* sheet = dynamic_cast<const win::CMsgTarget*>(GetSheet()))
        m_HostWait.Sent(sheet->GetSafeHwnd(), kActiveSecReplyCode);
    return 1;
}

void CFOActiveSec::OnTimer(win::UINT_PTR id) {
    // An id the wait does not claim, or a tick after the request has ended, changes nothing.
    if (!m_HostWait.OnTimer(id) || !m_bPending) return;
    m_bPending = 0;
    EnableSheetButtons(true);
    SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

void CFOActiveSec::TakeReply(QByteArrayView message, int market) {
    if (market != kMarketCD) return;
    const ActiveSecReply::Reply reply = ActiveSecReply::Read(message, market);
    // The request stays pending here and its wait goes on, so a later reply or the timeout still
    // ends it.
    if (reply.kind == ActiveSecReply::Reply::Short) return;
    m_HostWait.Drop();
    EnableSheetButtons(true);
    if (reply.kind == ActiveSecReply::Reply::Refused) {
        // The request ends with the host's reason; the rows shown stay.
        m_bPending = 0;
        SetStatus(reply.error);
        return;
    }
    if (reply.kind == ActiveSecReply::Reply::Overlong) {
        m_bPending = 0;
        SetStatus(
            QStringLiteral("The reply could not be read: it names more entries than it holds."));
        return;
    }
    SetStatus(QString());
    // The old rows go only once a reply has been read as Taken. One with a count of 0 still
    // empties the list.
    if (m_bPending) {
        m_pList->clear();
        m_bPending = 0;
    }
    for (const ActiveSecReply::Entry& e : reply.entries)
        AddRow(e);
}

// The host names a contract by its token alone; the names, expiry, strike and option type come
// from the local record. A token not found there adds no row, so the list can be shorter than the
// host's count.
void CFOActiveSec::AddRow(const ActiveSecReply::Entry& e) {
    ContractRecord r{};
    if (!gLocalDB || gLocalDB->GetSecRecordByToken(e.token, &r) != 0) return;
    const int decimals = gHandler.GetSymbolDecimals(FieldText(r.symbol));
    QByteArray expiry;
    gHandler.FormatHostDate(r.expiryDate, expiry);
    const QString optionType = QString::fromLatin1(TrimmedFieldText(r.optionType));
    // A strike of zero or less and an option type of XX are shown blank. The record's strike is in
    // the same 1e-7 unit as the host's prices.
    auto* item = new QTreeWidgetItem(
        m_pList, {QString::fromLatin1(TrimmedFieldText(r.instrumentName)),
                  QString::fromLatin1(TrimmedFieldText(r.symbol)), QString::fromLatin1(expiry),
                  r.strikePrice > 0 ? ActiveSecPrice(r.strikePrice, decimals) : QString(),
                  optionType == QLatin1String("XX") ? QString() : optionType,
                  ActiveSecReply::TradedValueText(e.tradedValue),
                  QString::asprintf("%9d", e.tradedQuantity), QString::asprintf("%9d", e.trades),
                  ActiveSecPrice(e.openPrice, decimals), ActiveSecPrice(e.highPrice, decimals),
                  ActiveSecPrice(e.lowPrice, decimals), QString::asprintf("%9d", e.openInterest)});
    for (int i = 0; i < int(std::size(kActiveSecColumns)); ++i)
        item->setTextAlignment(i, kActiveSecColumns[i].right ? Qt::AlignRight : Qt::AlignLeft);
}

QStringList CFOActiveSec::PrintLines() const {
    QStringList lines{QStringLiteral("ACTIVE SECURITY  REPORT"), QStringLiteral("End of REPORT")};
    const QStringList headings{
        QStringLiteral("Instru    Symbol     Expiry Date  Strike  Opt      Traded Value       "
                       "Traded      No.Of       Opening       High       Low       Open Int."),
        QString(34, QLatin1Char(' ')) + QStringLiteral("Price   Typ") +
            QString(7, QLatin1Char('\t')) +
            QStringLiteral("Qty        Trades       Price        Price      Price"),
        QStringLiteral(" ")};
    for (const QString& h : headings)
        lines << QString() << QLatin1Char(' ') + h;
    QStringList body;
    CGlobalHandler::ListExportRequest request;
    request.list = m_pList->model();
    request.out = &body;
    request.lastRow = kActiveSecMaxRows;
    request.lastColumn = int(std::size(kActiveSecColumns)) - 1;
    request.separator = QStringLiteral("   ");
    request.useFormat = true;
    // Each column as wide as its widest text, its heading included; the heading line is not
    // printed.
    request.header = true;
    gHandler.ExportListRows(request);
    // Drops the exported heading line, which was wanted for its widths only. An export that gave
    // nothing has no first line to remove.
    if (!body.isEmpty()) body.removeFirst();
    for (const QString& line : body)
        lines << QString() << QLatin1Char(' ') + line;
    return lines;
}

// --- the sheet ---

CActiveSec::CActiveSec(const QString& caption, QWidget* owner, int startPage)
    : CPropertySheet(caption, owner, startPage) {
    setObjectName(QStringLiteral("CActiveSec"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without this session m_pPage stays null, which is why the handlers below test it before use.
    if (gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1) {
        m_pPage = new CFOActiveSec;
        AddPage(m_pPage);
    }
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (m_pPage) m_pPage->OnTimer(win::UINT_PTR(id));
        return win::LRESULT(0);
    });
    // A sheet that is already open comes to the front with its rows as they are; no new request is
    // sent.
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM, win::LPARAM) {
        show();
        raise();
        activateWindow();
        return win::LRESULT(0);
    });
}

CActiveSec::~CActiveSec() {
    // The index is looked up afresh, and a sheet that was never registered has nothing to remove.
    const int at = gApp.m_WindowKinds.FindWindowIndex(kWndActiveSecurityList, this);
    if (at >= 0) gApp.m_WindowKinds.Unregister(kWndActiveSecurityList, at);
}

void CActiveSec::OnInitDialog() {
    if (gApp.m_WindowKinds.FindWindowIndex(kWndActiveSecurityList, this) < 0)
        gApp.m_WindowKinds.Register(kWndActiveSecurityList, this);
    QPushButton* refresh = Button(kIdOk);
    QPushButton* cancel = Button(kIdCancel);
    QPushButton* print = Button(kIdApply);
    // Cuts the clicks from whatever the base sheet tied to them on this object. It must come
    // before the connects below, which it would otherwise undo.
    for (QPushButton* b : {refresh, cancel, print})
        disconnect(b, &QPushButton::clicked, this, nullptr);
    refresh->setText(QStringLiteral("&Refresh"));
    print->setText(QStringLiteral("&Print"));
    cancel->setText(QStringLiteral("&Cancel"));
    // Refresh, Print, Cancel from left to right.
    if (auto* box = refresh->parentWidget()->layout()) {
        // All three are taken out first because addWidget appends, so the order of adding becomes
        // the order on screen.
        for (QPushButton* b : {refresh, print, cancel})
            box->removeWidget(b);
        for (QPushButton* b : {refresh, print, cancel})
            box->addWidget(b);
    }
    setTabOrder(refresh, print);
    setTabOrder(print, cancel);
    // Print stays off until the page turns the buttons on after a reply or a timeout.
    print->setEnabled(false);
    connect(refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The page's request went out before the buttons were set up: they follow it now.
    if (m_pPage && m_pPage->IsPending())
        for (QPushButton* b : {refresh, print, cancel})
            b->setEnabled(false);
}

// False when the sheet has no page, so OnRefresh and OnPrint can use m_pPage once this holds.
bool CActiveSec::PageIsActive() const {
    const CPropertyPage* page = GetActivePage();
    return page && page == m_pPage && page->Caption().left(9) == QLatin1String("CD");
}

void CActiveSec::OnRefresh() {
    if (PageIsActive()) m_pPage->SendActiveSecRequest();
}

void CActiveSec::OnPrint() {
    if (!PageIsActive()) return;
    // The print view's third line is the column header of every page: the first empty line.
    inquiry_kit::PrintList(false, [this] {
        if (CPrintView* view = CPrintView::GetPrintView()) view->Lines() = m_pPage->PrintLines();
    });
}

win::LRESULT CActiveSec::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const DepthKit::PooledBlock block(lParam);
    if (!block.Data() || !m_pPage) return 1;
    // The high word of wParam is the length and the low byte the market: 0x00720003 means 114
    // bytes for market 3. The length is checked against the header's size before anything is
    // copied.
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    const int market = int(wParam & 0xFF);
    MessageHeader h{};
    if (length < int(sizeof h)) return 1;
    std::memcpy(&h, block.Data(), sizeof h);
    if (h.transCode != kActiveSecReplyCode) return 1;
    m_pPage->TakeReply(QByteArrayView(block.Data(), length), market);
    return 1;
}

void InstallActiveSecurityList() {
    CommandDialogs::SetMaker(
        CommandDialogs::Dialog::ActiveSecurityList,
        [](QWidget* owner, const QString& caption, int page) -> QDialog* {
            // No pointer is kept here: the sheet is set to delete itself when closed. An empty
            // caption gets the default title.
            auto* sheet = new win::Final<CActiveSec>(
                caption.isEmpty() ? QStringLiteral("Active Security List") : caption, owner, page);
            sheet->CreateHandle();
            sheet->Prepare();
            return sheet;
        });
}
