/*
 * Runs an auction inquiry window that has two faces: criteria (symbol, series, auction number) and
 * a grid holding one page of auctions. Submitting the criteria posts a fixed-length request to the
 * interactive link; the reply comes back as a window message, is decoded into records, and fills
 * the grid. Page keys then ask for neighbouring pages, and one queue shared by all windows of this
 * kind decides which window takes the next paging reply. The records of the current page also
 * supply the page keys, the row that a status broadcast updates and the order presets, so grid
 * rows and records must keep the same index.
 */
#include "quotes/AucInquiry.h"

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/ControlStyles.h"
#include "depth/DepthKit.h"
#include "inquiry/InquiryListKit.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "orders/OrderLauncher.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>
#include <QPainter>

#include <cstring>

namespace {

constexpr int16_t kAucRequestCode = 1090;
constexpr int16_t kAucReplyCode = 1091;
constexpr int16_t kAucStatusCode = 6581;
constexpr int16_t kAucOtherBroadcast = 6582;
constexpr int kAucRequestLength = 60;
// The record count takes the two bytes at 40, so the first record starts at 42.
constexpr int kAucRecordsAt = 42;
constexpr int kAucStatusLength = 75;
constexpr int kAucWindowIdBase = 47000;
constexpr int kAucLabelTop = 30;
constexpr int kAucFieldTop = 57;
constexpr int kAucStatusTop = 123;
constexpr int32_t kAucKeypadEnter = 284; // the key data of the numeric keypad's Enter
constexpr int16_t kAucPresetSource = 17;
constexpr int16_t kAucPresetOperation = 5;
constexpr const char* kAucCaption = "Auction Inquiry";
constexpr const char* kAucInvalidSymbol = "Invalid Symbol/Series.";
constexpr const char* kAucNoAuction = "No valid Auction.";
constexpr const char* kAucReportTitle = "AUCTION  INQUIRY  REPORT";
constexpr const char* kAucReportEnd = "End of AUCTION  INQUIRY  REPORT";
constexpr const char* kAucTitlePrefix = "                     Auction  Inquiry  as  of  ";

// The width is the value before the horizontal screen factor is applied; align is used for the
// cells of the column.
struct AucColumn {
    const char* title;
    int width;
    int align;
};
// The order is shared with Cells, which returns its texts by position, and with
// TakeStatusBroadcast, which writes the status into column 1. Moving a column means changing all
// three.
const AucColumn kAucColumns[AucInquiry::kColumns] = {
    {"Auc. No.", 40, GridAlign::Right},        {"Status", 30, GridAlign::Centre},
    {"Init. Type", 45, GridAlign::Centre},     {"Symbol", 110, GridAlign::Centre},
    {"Series", 30, GridAlign::Centre},         {"Total Buy Qty", 75, GridAlign::Right},
    {"Best Buy Prc", 90, GridAlign::Right},    {"Best Sell Prc", 90, GridAlign::Right},
    {"Total Sell Qty", 75, GridAlign::Right},  {"Auc. Qty.", 75, GridAlign::Right},
    {"Auc. Prc.", 90, GridAlign::Right},       {"Sett. Period", 30, GridAlign::Centre}};

// Prices are whole numbers in units of 1e-7: 1025000000 with 2 decimals gives "102.50".
QString AucPrice(int32_t value, int decimals) {
    return QString::asprintf("%.*f", decimals, double(value) * 1e-7);
}

// Pairs paging replies with the windows that asked, in the order asked; GUI thread only.
std::deque<int16_t> g_aucPendingPages;

} // namespace

namespace AucInquiry {

// Gives out the queue itself, not a copy: OnPageKey appends to it, TakeReply takes from its front
// and CloseView erases from it. The entries are window indices.
std::deque<int16_t>& PendingPages() {
    return g_aucPendingPages;
}

// Builds the 60-byte request in a buffer of zeros, so the bytes not written below stay zero, byte
// 55 among them. The body follows the header at 40: symbol (10 bytes), series (2), auction number
// at 52, direction at 54 and token at 56. The first request and a paging request differ in the two
// header characters and in how the text fields are filled.
QByteArray Request(const QByteArray& symbol, const QByteArray& series, int16_t auctionNumber,
                   char direction, int32_t token, bool paging) {
    QByteArray bytes(kAucRequestLength, '\0');
    MessageHeader h{};
    if (!paging) {
        // A first request carries two blanks here; a paging request keeps the zero bytes of the
        // cleared header.
        h.twoChars[0] = ' ';
        h.twoChars[1] = ' ';
    }
    h.transCode = kAucRequestCode;
    h.length = int16_t(kAucRequestLength);
    std::memcpy(bytes.data(), &h, sizeof h);
    char* p = bytes.data();
    if (paging && !symbol.isEmpty())
        SetFieldText(p + 40, 10, symbol); // the symbol and zero bytes
    else
        SetPaddedText(p + 40, 10, symbol);
    // When paging, the series argument is ignored and the field is sent as padding.
    SetPaddedText(p + 50, 2, paging ? QByteArray() : series);
    auto* u = reinterpret_cast<uint8_t*>(p);
    Wire::PutU16(u + 52, uint16_t(auctionNumber));
    p[54] = direction;
    Wire::PutU32(u + 56, uint32_t(token));
    return bytes;
}

// Decodes a reply without touching the window. A message too short for the header, or for the
// count after it, returns the reply as constructed, with no records; TakeReply then handles it
// like any other kind.
Reply Read(QByteArrayView message, int market) {
    Reply r;
    if (message.size() < qsizetype(sizeof(MessageHeader))) return r;
    MessageHeader h{};
    std::memcpy(&h, message.data(), sizeof h);
    // Tested before the length check below, so that a refusal made up of little more than a header
    // is still reported with its own error text.
    if (h.errorCode != 0) {
        r.kind = Reply::Refused;
        r.error = CComInquiryWnd::GetReplyErrorText(message.data(), int(message.size()), market);
        return r;
    }
    if (message.size() < kAucRecordsAt) return r;
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    const int count = Wire::GetI16(p + 40);
    // Compares the count with the number of whole records that fit, before the loop uses it to
    // step through the message. A negative count is refused too, while spare bytes after the
    // counted records are accepted and ignored.
    if (count < 0 || qsizetype(count) > (message.size() - kAucRecordsAt) / kRecordSize) {
        r.kind = Reply::Overlong;
        return r;
    }
    r.kind = Reply::Taken;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + kAucRecordsAt + i * kRecordSize;
        Record x;
        // The fields are packed: four-byte values sit at offsets such as 10 and 14, which are not
        // multiples of four. They are therefore read one by one at explicit offsets, not by laying
        // a struct over the bytes.
        x.token = int32_t(Wire::GetU32(e));
        x.auctionNumber = Wire::GetI16(e + 4);
        x.status = Wire::GetI16(e + 6);
        x.initiator = Wire::GetI16(e + 8);
        x.buyQuantity = int32_t(Wire::GetU32(e + 10));
        x.buyPrice = int32_t(Wire::GetU32(e + 14));
        x.sellQuantity = int32_t(Wire::GetU32(e + 18));
        x.sellPrice = int32_t(Wire::GetU32(e + 22));
        x.auctionPrice = int32_t(Wire::GetU32(e + 26));
        x.auctionQuantity = int32_t(Wire::GetU32(e + 30));
        x.settlementPeriod = Wire::GetI16(e + 34);
        r.records.push_back(x);
    }
    return r;
}

} // namespace AucInquiry

// Turns one record into its row of texts, in the order of kAucColumns. The record carries just a
// token, so symbol and series come from the local database; if the token is not found there, those
// two cells are blank and the rest of the row is still shown.
QStringList CAucReplyFormatter::Cells(const AucInquiry::Record& r) {
    ContractRecord security{};
    const bool known = gLocalDB && gLocalDB->GetSecRecordByToken(r.token, &security) == 0;
    const int decimals = gHandler.GetTokenDecimals(r.token);
    const QString ata = StringTable::LoadString(IDS_OT_ATA);
    // A quantity with a zero price shows the ATA text instead of a number: quantity 500 at price 0
    // gives that text, while quantity 0 at price 0 gives "0.00" with 2 decimals.
    const auto best = [&](int32_t quantity, int32_t price) {
        return quantity != 0 && price == 0 ? ata : AucPrice(price, decimals);
    };
    return {QString::number(r.auctionNumber),
            QString(QLatin1Char(gHandler.CodeToLetter(r.status))),
            r.initiator == 1 ? QStringLiteral("Buy") : QStringLiteral("Sell"),
            known ? QString::fromLatin1(TrimmedFieldText(security.symbol)) : QString(),
            known ? QString::fromLatin1(TrimmedFieldText(security.series)) : QString(),
            QString::number(r.buyQuantity),
            best(r.buyQuantity, r.buyPrice),
            best(r.sellQuantity, r.sellPrice),
            QString::number(r.sellQuantity),
            QString::number(r.auctionQuantity),
            AucPrice(r.auctionPrice, decimals),
            QString::number(r.settlementPeriod)};
}

// Writes every row of the page, not just those with a record. Rows past the last record get empty
// texts, so a short page leaves nothing behind from a longer one shown before it.
void CAucReplyFormatter::Fill(CGGrid& grid, const std::vector<AucInquiry::Record>& records) const {
    for (int row = 0; row < AucInquiry::kPageRows; ++row) {
        const QStringList cells = row < int(records.size()) ? Cells(records[size_t(row)])
                                                            : QStringList();
        for (int c = 0; c < AucInquiry::kColumns; ++c)
            grid.SetItemText(row, c, c < cells.size() ? cells[c] : QString(), 0);
    }
}

// --- the window ---

const ViewClass CAucInquiry::kClass{"CAucInquiry",
                                    [] { return new win::Final<CAucInquiry>; }};

// Ties the window kind to its class, whose factory function makes the window.
void InstallAuctionInquiry() {
    CWindowCreator::SetViewClass(kWndAucInquiry, &CAucInquiry::kClass);
}

CAucInquiry::CAucInquiry() : CComInquiryWnd(0, 2) {
    m_nWindowKind = kWndAucInquiry;
    // wParam packs the byte count into its high word and the market into its low byte: 0x004B0001
    // means 75 bytes from market 1. A message without data is still answered with 1.
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) {
        const DepthKit::PooledBlock block(l);
        if (block.Data())
            TakeMessage(QByteArrayView(block.Data(), int(win::HIWORD(static_cast<uint32_t>(w)))),
                        int(w & 0xFF));
        return win::LRESULT(1);
    });
    // The command value in wParam is passed on and ends up as the side of the order.
    OnMessage(Msg::InquiryOrderCommand,
              [this](win::WPARAM w, win::LPARAM) { return OnOrderCommand(int(w)); });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    const QColor back = inquiry_kit::WindowColour(kWndAucInquiry, 0);
    const QColor text = inquiry_kit::WindowColour(kWndAucInquiry, 1);
    CreateLabel(QString(), ctrl::WS_CHILD | ctrl::SS_CENTER, QRect(2, 2, 100, 15), this, 0, text,
                back, kResultsCaption - 1);
    CreateLabel(QString(), ctrl::WS_CHILD | ctrl::SS_CENTER, QRect(2, 2, 100, 15), this, 0, text,
                back, kResultsCaption);
    m_pGrid = inquiry_kit::MakeListGrid(this, kGridId, QRect(2, 20, 600, 95), AucInquiry::kPageRows,
                                        AucInquiry::kColumns, 0x101002E, win::ToColorRef(text),
                                        win::ToColorRef(back));
    m_pGrid->setObjectName(QString::number(kGridId));
    // OnNotifyMessage depends on these two notifications: the double click opens an order, and the
    // selection change keeps the selection off the empty rows.
    m_pGrid->SetLDblClkNotify(1);
    m_pGrid->SetSelChangeNotify(1);
    const float x = gApp.m_fXFactor;
    for (int c = 0; c < AucInquiry::kColumns; ++c) {
        m_pGrid->SetColumnTitle(c, QString::fromLatin1(kAucColumns[c].title));
        const QString title = QString::fromLatin1(kAucColumns[c].title);
        m_pGrid->SetColumnWidth(
            c, inquiry_kit::TitledColumnWidth(*m_pGrid, int(float(kAucColumns[c].width) * x), title),
            1);
        for (int row = 0; row < AucInquiry::kPageRows; ++row)
            m_pGrid->SetItemAlign(row, c, kAucColumns[c].align);
    }
}

CAucInquiry::~CAucInquiry() = default;

// The id is the base plus the number of open windows of this kind, so with two open it is 47002.
int CAucInquiry::GetWindowId() {
    return kAucWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndAucInquiry);
}

void CAucInquiry::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    const float y = gApp.m_fYFactor;
    // The frame starts at the left edge and spans the screen width; its top follows the vertical
    // factor but its height stays 143. With a factor of 2 it runs from 250 to 393.
    p.rect = FrameRect{0, int(125 * y), gApp.ScreenSize().width(), int(125 * y) + 143};
    p.minWidth = 300;
    p.minHeight = 150;
    p.maxWidth = 780;
    p.maxHeight = 158;
    p.stackLevel = 30;
    p.titleLimit = 20;
    SetCaption(QString::fromLatin1(kAucCaption));
}

// Prepares the criteria face on top of the shared inquiry window. Symbol, series and instrument
// are read before the base call, so that whatever it does to the fields cannot lose the values
// needed further down.
int CAucInquiry::ShowView(int, const void* parameter) {
    const QString symbol = FieldText(kSymbolField), series = FieldText(kSeriesField);
    const QString instrument = FieldText(kInstrumentField);
    CComInquiryWnd::ShowView(kAuctionInquiry, parameter);
    if (CGEdit* edit = Field(kSymbolField))
        edit->SetAutoCompleteCombo(gApp.m_pSecurityList[kMarketCD]);
    SetCaption(QString::fromLatin1(kAucCaption));
    GetLabel(kTitleLabel)->setText(QString::fromLatin1(kAucCaption));
    if (GetFrame()) GetFrame()->setWindowTitle(QString::fromLatin1(kAucCaption));
    // The earlier symbol and series are put back only if there was a series and the instrument was
    // UNDIRD in upper or lower case. Otherwise the three fields start from fixed values.
    if (series.isEmpty() || instrument.compare(QLatin1String("UNDIRD"), Qt::CaseInsensitive) != 0) {
        SetText(kSymbolField, QStringLiteral("SYMBOL"));
        SetText(kSeriesField, QStringLiteral("GS"));
        SetText(kInstrumentField, QStringLiteral("UNDIRD"));
    } else {
        SetText(kSymbolField, symbol);
        SetText(kSeriesField, series);
    }
    SetText(kBookTypeField, StringTable::LoadString(IDS_INQ_BOOK_AUCTION));
    // The base window has more criteria than this inquiry needs; those other than symbol, series
    // and auction number are hidden.
    for (int f = 0; f <= kDividendField; ++f)
        ShowColumn(f, f == kSymbolField || f == kSeriesField || f == kAuctionField);
    const float x = gApp.m_fXFactor;
    const auto place = [&](int f, int left, int width) {
        GetLabel(f)->setGeometry(int(float(left) * x), kAucLabelTop, width, 16);
        Field(f)->setGeometry(int(float(left) * x), kAucFieldTop, width, 13);
    };
    place(kSymbolField, 280, 100);
    place(kSeriesField, 400, 40);
    place(kAuctionField, 470, 60);
    SetText(kAuctionField, QString());
    EnableField(kSymbolField, true);
    EnableField(kAuctionField, true);
    // The series can be read but not typed into, unlike the two fields enabled above.
    EnableField(kSeriesField, false);
    FocusField(kSymbolField);
    if (CGEdit* edit = Field(kSymbolField)) edit->selectAll();
    ShowCriteria();
    // Lets TakeReply accept a reply that has no entry in the paging queue. It stays set through
    // refused, unreadable and empty replies, so the dealer can ask again, and is cleared by the
    // first page that has records.
    m_bFirstAwaited = 1;
    return 1;
}

// Switches to the criteria face. Clearing m_bResults also makes OnPageKey ignore page keys and
// sends key presses straight to the base class.
void CAucInquiry::ShowCriteria() {
    m_pGrid->hide();
    m_bResults = 0;
    // The criteria keep the keys, whatever the list before them did with its own.
    if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusKeep);
    GetLabel(kResultsCaption)->hide();
    GetLabel(kTitleLabel)->show();
    for (const int f : {kSymbolField, kSeriesField, kAuctionField})
        ShowColumn(f, true);
    FocusField(kSymbolField);
}

// The counterpart of ShowCriteria: hides the three criteria and the title, then shows the caption
// and grid in their place. It runs for every page received, so the time in the caption is that of
// the latest page.
void CAucInquiry::ShowResults() {
    m_bResults = 1;
    for (const int f : {kSymbolField, kSeriesField, kAuctionField})
        ShowColumn(f, false);
    GetLabel(kTitleLabel)->hide();
    QByteArray time;
    gHandler.FormatHostTime(0, time); // the exchange clock's time, as every 'as of' shows it
    CGLabel* caption = GetLabel(kResultsCaption);
    caption->setText(QString::fromLatin1(kAucTitlePrefix) + QString::fromLatin1(time));
    caption->setGeometry(2, 2, std::max(1, width() - 4), 17);
    caption->show();
    if (GetFrame()) {
        GetFrame()->SetDefaultFocusMode(1);
        GetFrame()->ShowFrame(1);
    }
    m_pGrid->setGeometry(2, 20, std::max(1, width() - 4), 95);
    m_pGrid->show();
    m_pGrid->setFocus();
}

QString CAucInquiry::Status() const {
    return GetLabel(kStatusLabel)->text();
}

// An empty text clears the line; OnPageKey and TakeReply use that to remove an earlier message.
void CAucInquiry::ShowStatus(const QString& text) {
    CGLabel* status = GetLabel(kStatusLabel);
    status->setText(text);
    status->show();
}

void CAucInquiry::resizeEvent(QResizeEvent* e) {
    CComInquiryWnd::resizeEvent(e);
    // The grid ends at 115 (top 20, height 95), which keeps it clear of the status line at 123.
    // The lower limit of 1 keeps the width positive when the window is narrower than its margins.
    if (m_pGrid) m_pGrid->setGeometry(2, 20, std::max(1, width() - 4), 95);
    GetLabel(kResultsCaption)->setGeometry(2, 2, std::max(1, width() - 4), 17);
    // The status line below the grid.
    GetLabel(kStatusLabel)->setGeometry(0, kAucStatusTop, width(), 13);
}

void CAucInquiry::paintEvent(QPaintEvent* e) {
    CComInquiryWnd::paintEvent(e);
}

// Returns false when the current market has no interactive link or the message cannot be posted.
// The callers change state around this call and undo part of it on failure. True means posted, not
// answered.
bool CAucInquiry::SendRequest(const QByteArray& request) {
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(gApp.m_nCurrentMarket);
    return link && gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                            int(request.size())) != 0;
}

// Checks the criteria and sends the first request; returns 1 if it was sent and 0 if not. The
// inquiry type is 1 without a symbol, 2 with a symbol alone and 3 with a symbol and a non-zero
// auction number. A symbol needs a series, and the pair must be known to the local database, which
// supplies the token.
int CAucInquiry::Submit() {
    const QByteArray symbol = FieldText(kSymbolField).trimmed().left(10).toLatin1();
    const QByteArray series = FieldText(kSeriesField).trimmed().left(2).toLatin1();
    // Four characters give 9999 at most, so the narrowing to 16 bits below cannot overflow. Text
    // that is not a number is sent as auction number 0.
    const QString auctionText = FieldText(kAuctionField).trimmed().left(4);
    bool numeric = false;
    const int16_t auction = int16_t(auctionText.toInt(&numeric));
    int32_t token = 0;
    int type = 1;
    if (!symbol.isEmpty()) {
        if (series.isEmpty()) {
            SetStatusText(IDS_INQ_ALL_FIELDS);
            return 0;
        }
        SymbolSeriesKey key{};
        SetFieldText(key.symbol, symbol);
        SetFieldText(key.series, series);
        if (!gLocalDB || gLocalDB->GetTokenNo(key, &token) != 0) {
            ShowStatus(QString::fromLatin1(kAucInvalidSymbol));
            return 0;
        }
        type = numeric && auction != 0 ? 3 : 2;
    }
    // The criteria stay locked while the answer is outstanding, which prevents a second request
    // from being typed over the first. TakeReply unlocks them when the answer brings no page.
    EnableField(kSymbolField, false);
    EnableField(kAuctionField, false);
    const QByteArray request =
        AucInquiry::Request(symbol, series, numeric ? auction : 0, ' ', token, false);
    if (!SendRequest(request)) {
        EnableField(kSymbolField, true);
        EnableField(kAuctionField, true);
        ShowStatus(StringTable::LoadString(IDS_OO_REQUEST_NOT_SENT));
        return 0;
    }
    m_bAtFirst = 1;
    // TakeReply drops everything while this index is negative, so it must be set before an answer
    // can be used. It is also the value that paging puts into the shared queue.
    m_nWindowIndex = int16_t(gApp.m_WindowKinds.FindWindowIndex(kWndAucInquiry, this));
    m_nInquiryType = type;
    // A blank direction marks an open list whose end is not yet known. 'X' marks an inquiry
    // narrowed by symbol; it counts as complete unless a full page arrives, which clears m_bAtEnd
    // in TakeReply.
    if (type == 1) {
        m_cDirection = ' ';
    } else {
        m_cDirection = 'X';
        m_bAtEnd = 1;
    }
    return 1;
}

void CAucInquiry::CloseView() {
    m_pFormatter.reset();
    m_bFirstAwaited = 0;
    // Paging answers still owed to this window go to no one else.
    std::deque<int16_t>& pending = AucInquiry::PendingPages();
    for (auto it = pending.begin(); it != pending.end();)
        it = *it == m_nWindowIndex ? pending.erase(it) : it + 1;
    // Reset only after the loop above, which compares against the old index. From here on
    // TakeReply ignores late answers.
    m_nWindowIndex = -1;
    CMDIChildView::CloseView();
}

// Sorts host messages by transaction code. The header is copied out rather than read in place, so
// the alignment of the block does not matter; codes not named here are ignored.
void CAucInquiry::TakeMessage(QByteArrayView message, int market) {
    if (message.size() < qsizetype(sizeof(MessageHeader))) return;
    MessageHeader h{};
    std::memcpy(&h, message.data(), sizeof h);
    if (h.transCode == kAucOtherBroadcast) return;
    if (h.transCode == kAucStatusCode) {
        TakeStatusBroadcast(message);
        return;
    }
    if (h.transCode == kAucReplyCode) TakeReply(message, market);
}

// Updates the status cell of one auction on the current page. Without a formatter no page has been
// filled, or the view was closed, and the broadcast is ignored. The length check covers the number
// at 72 and the status letter at 74, the last byte read.
void CAucInquiry::TakeStatusBroadcast(QByteArrayView message) {
    if (!m_pFormatter || message.size() < kAucStatusLength) return;
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    const int16_t number = Wire::GetI16(p + 72);
    // The range test relies on a page being in ascending order of auction number: with 12 to 19
    // shown, number 25 is dropped without a search.
    if (number < m_nFirstAuction || number > m_nLastAuction) return;
    for (size_t row = 0; row < m_Records.size() && row < size_t(AucInquiry::kPageRows); ++row)
        if (m_Records[row].auctionNumber == number) {
            // The broadcast carries the letter itself, whereas a record holds a code that Cells
            // converts. Only the cell changes; the stored record keeps its code.
            m_pGrid->SetItemText(int(row), 1, QString(QLatin1Char(char(p[74]))), 0);
            return;
        }
}

// Decides whether the reply belongs to this window, then either reports why there is no page or
// shows it and works out whether the list can be paged further. An answer without records leaves
// the page on screen as it is.
void CAucInquiry::TakeReply(QByteArrayView message, int market) {
    if (m_nWindowIndex < 0 || m_nWindowIndex >= gApp.m_WindowKinds.OpenCount(kWndAucInquiry))
        return;
    std::deque<int16_t>& pending = AucInquiry::PendingPages();
    // A waiting paging request has precedence: with 1 and 0 queued, window 0 returns here while 1
    // is at the front. With an empty queue the reply can only be a first one, and is taken only if
    // this window still awaits it.
    if (!pending.empty()) {
        if (pending.front() != m_nWindowIndex) return;
        // Removed before the reply is decoded, so that a refused or unreadable answer also uses up
        // its entry. Otherwise later replies would be paired with the wrong requests.
        pending.pop_front();
    } else if (!m_bFirstAwaited) {
        return;
    }
    const AucInquiry::Reply reply = AucInquiry::Read(message, market);
    // The criteria take the keys again: the symbol field had them when they were disabled.
    const auto enableCriteria = [this] {
        EnableField(kSymbolField, true);
        EnableField(kAuctionField, true);
        FocusField(kSymbolField);
    };
    if (reply.kind == AucInquiry::Reply::Short || reply.kind == AucInquiry::Reply::Overlong) {
        // The criteria are locked only while their face is showing; once results are up there is
        // nothing to unlock, and the old page stays usable.
        if (!m_bResults) enableCriteria();
        ShowStatus(QStringLiteral("The host's reply could not be read; ask again."));
        return;
    }
    if (reply.kind == AucInquiry::Reply::Refused) {
        win::MessageBox(0, reply.error, QString::fromLatin1(kAucCaption),
                        win::MB_OK | win::MB_ICONEXCLAMATION);
        if (!m_bResults) enableCriteria();
        return;
    }
    const int count = int(reply.records.size());
    if (count == 0) {
        if (!m_bResults) {
            enableCriteria();
            ShowStatus(QString::fromLatin1(kAucNoAuction));
            return;
        }
        // An empty page while paging means the list ends in that direction. The mark is set so
        // that the next press of the same key is answered locally, without a request.
        if (m_cDirection == 'D') {
            m_bAtEnd = 1;
            ShowStatus(QString::fromLatin1(kEndOfList));
        } else if (m_cDirection == 'U') {
            m_bAtFirst = 1;
            ShowStatus(QString::fromLatin1(kFirstPage));
        }
        return;
    }
    m_bFirstAwaited = 0;
    if (!m_pFormatter) m_pFormatter = std::make_unique<CAucReplyFormatter>();
    m_Records = reply.records;
    // Cutting the list to one page keeps each record at the index of its grid row.
    if (m_Records.size() > size_t(AucInquiry::kPageRows)) m_Records.resize(AucInquiry::kPageRows);
    m_pFormatter->Fill(*m_pGrid, m_Records);
    // These two numbers serve as the keys for the next and previous page and as the range for
    // status broadcasts.
    m_nFirstAuction = m_Records.front().auctionNumber;
    m_nLastAuction = m_Records.back().auctionNumber;
    if (m_nFirstAuction == 1) m_bAtFirst = 1;
    // Fewer records than a page holds means nothing follows them. The selection is also pulled
    // back after paging down: with two records, a selection on the empty row 2 moves to row 1.
    if (count < AucInquiry::kPageRows) {
        m_bAtEnd = 1;
        const int selected = m_pGrid->GetCurRow();
        if (m_cDirection == 'D' && (selected < 0 || selected >= count))
            m_pGrid->SelectRow(count - 1);
    } else {
        m_bAtEnd = 0;
    }
    // After a paging request the direction decides both marks and overrides the page length test
    // above. A short page fetched with 'D' leaves m_bAtEnd at 0, and the end is then learned from
    // the empty reply to the next 'D'. Going up, auction number 1 still marks the first page.
    if (m_cDirection != ' ' && m_cDirection != 'X') {
        m_bAtFirst = m_cDirection == 'H' ? 1 : 0;
        m_bAtEnd = m_cDirection == 'E' ? 1 : 0;
        if (m_cDirection == 'U' && m_nFirstAuction == 1) m_bAtFirst = 1;
    }
    ShowStatus(QString());
    ShowResults();
}

// Turns a page key into a paging request. Other keys are ignored, and so are all keys while the
// criteria are showing. At a known end of the list the status line answers and nothing is sent.
void CAucInquiry::OnPageKey(int key) {
    if (!m_bResults) return;
    const char previous = m_cDirection;
    char direction = 0;
    switch (key) {
    case win::VK_PRIOR: direction = 'U'; break;
    case win::VK_NEXT: direction = 'D'; break;
    case win::VK_END: direction = 'E'; break;
    case win::VK_HOME: direction = 'H'; break;
    default: return;
    }
    if ((direction == 'D' || direction == 'E') && m_bAtEnd) {
        ShowStatus(QString::fromLatin1(kEndOfList));
        return;
    }
    if ((direction == 'U' || direction == 'H') && m_bAtFirst) {
        ShowStatus(QString::fromLatin1(kFirstPage));
        return;
    }
    ShowStatus(QString());
    // The key is the auction at the edge being crossed: with 12 to 19 shown, 'D' sends 19 and 'U'
    // sends 12. Home and End need no starting point and send 0.
    int16_t pageKey = 0;
    if (direction == 'D') pageKey = m_nLastAuction;
    if (direction == 'U') pageKey = m_nFirstAuction;
    if (direction == 'H') m_bAtFirst = 1;
    if (direction == 'E') m_bAtEnd = 1;
    QByteArray symbol;
    int32_t token = 0;
    // An inquiry by symbol must stay within its security, so symbol and token are taken from the
    // first record of the page, not from the hidden criteria. For the other types, or if the
    // database does not know the token, the symbol stays empty and the token 0.
    if (m_nInquiryType == 2 && !m_Records.empty()) {
        ContractRecord security{};
        if (gLocalDB && gLocalDB->GetSecRecordByToken(m_Records.front().token, &security) == 0) {
            symbol = TrimmedFieldText(security.symbol).toByteArray();
            SymbolSeriesKey k{};
            CopyFieldText(k.symbol, security.symbol);
            CopyFieldText(k.series, security.series);
            gLocalDB->GetTokenNo(k, &token);
        }
    }
    const QByteArray request = AucInquiry::Request(symbol, QByteArray(), pageKey, direction, token,
                                                   true);
    m_cDirection = direction;
    // Queued before the request goes out, so that its reply finds an entry. If sending fails,
    // pop_back removes exactly this entry and the former direction is restored.
    AucInquiry::PendingPages().push_back(m_nWindowIndex);
    if (!SendRequest(request)) {
        AucInquiry::PendingPages().pop_back();
        m_cDirection = previous;
        ShowStatus(StringTable::LoadString(IDS_OO_REQUEST_NOT_SENT));
    }
}

// Returns -1 both when no row is selected and when the selection is on an empty row below the
// records.
int CAucInquiry::SelectedRecordRow() const {
    const int row = m_pGrid->GetCurRow();
    return row >= 0 && row < int(m_Records.size()) ? row : -1;
}

// Fills an order preset from one record. A row without a record returns false before the preset is
// touched. If the token is unknown locally, the preset is still returned, with the security fields
// left empty. The side must stay a by-value parameter: GetOrderDefaults passes the side of the
// very preset that is cleared here.
bool CAucInquiry::RowPreset(int row, int16_t side, OrderPreset* preset) const {
    if (row < 0 || row >= int(m_Records.size())) return false;
    const AucInquiry::Record& r = m_Records[size_t(row)];
    *preset = OrderPreset{};
    preset->side = side;
    preset->operation = kAucPresetOperation;
    preset->source = kAucPresetSource;
    preset->market = 1;
    SetFieldText(preset->bookType, "A");
    // The order names the auction's own security.
    ContractRecord security{};
    if (gLocalDB && gLocalDB->GetSecRecordByToken(r.token, &security) == 0) {
        CopyFieldText(preset->instrument, security.instrumentName);
        CopyFieldText(preset->symbol, security.symbol);
        CopyFieldText(preset->series, security.series);
    }
    preset->auctionNumber = r.auctionNumber;
    return true;
}

// Falls back to the first record when none is selected, and keeps the side the caller put into the
// preset. It returns 0 on the criteria face or when there is no record.
int CAucInquiry::GetOrderDefaults(OrderPreset* preset) {
    if (!m_bResults) return 0;
    const int row = SelectedRecordRow();
    if (!RowPreset(row < 0 ? 0 : row, preset->side, preset)) return 0;
    // Replaces the market 1 that RowPreset sets; the orders opened from this window keep the 1.
    preset->market = 0;
    return 1;
}

void CAucInquiry::OnGridDoubleClick() {
    OrderPreset preset{};
    const int row = SelectedRecordRow();
    // The side follows from the initiator: 1, shown as "Buy", gives side 2, and any other value
    // gives side 1. With no record selected, RowPreset refuses the row -1 and no order opens.
    const int16_t side = row >= 0 && m_Records[size_t(row)].initiator == 1 ? 2 : 1;
    if (!RowPreset(row, side, &preset)) return;
    GetOrderLauncher()->OpenOrderWindow(preset);
}

// Unlike the double click, a command without a usable selection takes the first row and selects
// it, so the dealer sees which auction the order is for.
int CAucInquiry::OnOrderCommand(int operation) {
    int row = SelectedRecordRow();
    if (row < 0) {
        row = 0;
        m_pGrid->SelectRow(0);
    }
    OrderPreset preset{};
    if (!RowPreset(row, int16_t(operation), &preset)) return 0;
    GetOrderLauncher()->OpenOrderWindow(preset);
    return 0;
}

// With results showing, the keys ListKey recognises are used here and do not reach the base class;
// Escape closes the window and the others go to paging.
void CAucInquiry::keyPressEvent(QKeyEvent* e) {
    if (m_bResults) {
        if (const int key = ListKey(e)) {
            if (key == win::VK_ESCAPE)
                CloseView();
            else
                OnPageKey(key);
            return;
        }
    }
    CComInquiryWnd::keyPressEvent(e);
}

// Handles the notifications of the grid; those from other controls go to the base handler.
win::LRESULT CAucInquiry::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    if (NotifySender(lParam) != m_pGrid->GetSafeHwnd()) return OnNotify(wParam, lParam);
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    const int code = int(nm->hdr.code);
    if (code == GridNotify::LDblClk) {
        OnGridDoubleClick();
    } else if (code == GridNotify::RButtonDown) {
        ShowContextMenu();
    } else if (code == GridNotify::SelChange) {
        // Keeps the selection on rows that have records. With three records, stepping down to row
        // 3 wraps to row 0, and landing on the last row of a short grid goes to row 2. If the row
        // just below the records is also the last one, the first test wins.
        const int row = m_pGrid->GetCurRow();
        const int count = int(m_Records.size());
        if (count > 0 && row == count) m_pGrid->SelectRow(0);
        else if (count > 0 && row == AucInquiry::kPageRows - 1 && count < AucInquiry::kPageRows)
            m_pGrid->SelectRow(count - 1);
    } else if (code == GridNotify::KeyDown) {
        const int key = int(nm->extra);
        CMDIChildView* order = inquiry_kit::WindowShown(kWndOrder)
                                   ? CMDIChildView::InSlot(kWndOrder, 0)
                                   : nullptr;
        if (!order) {
            if (key == win::VK_ESCAPE)
                CloseView();
            else
                OnPageKey(key);
            return 1;
        }
        // The order window opened for an auction takes the dealer's keys from here.
        const bool keypadEnter = key == win::VK_RETURN && nm->info == kAucKeypadEnter;
        // Digits, Escape and the keypad's Enter go to the order window, so Escape does not close
        // this list while an order window is shown. The main Enter key falls through to OnPageKey,
        // which ignores it.
        if (key == win::VK_ESCAPE || (key >= '0' && key <= '9') || keypadEnter) {
            if (GetFrame()) GetFrame()->SetDefaultFocusMode(1);
            win::SendMessage(order->GetSafeHwnd(), Msg::AuctionKey, win::WPARAM(key), 0);
            return 0;
        }
        if (key == win::VK_UP || key == win::VK_DOWN) {
            // Works out the neighbouring row, held within the grid, and tells the order window its
            // auction number. Up on row 0 stays at 0, and an empty row sends number 0.
            const int row = std::clamp(m_pGrid->GetCurRow() + (key == win::VK_UP ? -1 : 1), 0,
                                       AucInquiry::kPageRows - 1);
            const win::LPARAM number =
                row < int(m_Records.size()) ? win::LPARAM(m_Records[size_t(row)].auctionNumber) : 0;
            win::SendMessage(order->GetSafeHwnd(), Msg::AuctionKey, win::WPARAM(key), number);
            return 1;
        }
        OnPageKey(key);
    }
    return 1;
}

// Printed lines are indented by four and use two blanks between columns, unlike the copied and
// exported forms.
QStringList CAucInquiry::PrintLines() const {
    ListReport::Block block;
    block.grid = m_pGrid;
    block.heading = true;
    block.prefix = 4;
    block.emptyBefore = 1;
    block.separator = QStringLiteral("  ");
    return ListReport::BlockLines(block, ListReport::CopySeparators());
}

// The column separators depend on the chosen file path, so the lines can be built only once the
// path is known. The 47 blanks are a fixed indent for both titles, whatever the width of the grid.
QStringList CAucInquiry::ExportLines(const QString& path) const {
    const QString blanks(47, QLatin1Char(' '));
    ListReport::Block block;
    block.grid = m_pGrid;
    block.heading = true;
    block.prefix = 0;
    block.emptyBefore = 1;
    return ListReport::Build(blanks + QLatin1String(kAucReportTitle), {block},
                             ListReport::ExportSeparators(path, 0),
                             {QString(), blanks + QLatin1String(kAucReportEnd)});
}

QStringList CAucInquiry::CopyLines() const {
    ListReport::Block block;
    block.grid = m_pGrid;
    block.heading = true;
    block.prefix = 0;
    block.emptyBefore = 1;
    const QStringList body = ListReport::BlockLines(block, ListReport::CopySeparators());
    // The titles stand centred over the heading line, a tab counting five characters.
    const int width = body.size() > 1 ? int(body[1].size() + body[1].count(QLatin1Char('\t')) * 4)
                                      : 0;
    // The width comes from body[1], since emptyBefore puts an empty line at body[0]. A heading of
    // 100 characters with 11 tabs counts as 144, so the 24-character title gets (144 - 24) / 2 =
    // 60 blanks.
    const auto centred = [width](const char* text) {
        return inquiry_kit::Blanks((width - int(std::strlen(text))) / 2) + QLatin1String(text);
    };
    return QStringList{centred(kAucReportTitle)} + body +
           QStringList{QString(), centred(kAucReportEnd)};
}

void CAucInquiry::OnListCommand(int command) {
    switch (command) {
    case kCmdCaption:
        ToggleCaption(0);
        break;
    case kCmdHeader: {
        const bool shown = m_pGrid->IsHeaderVisible();
        m_pGrid->ShowHeader(shown ? 0 : 1);
        break;
    }
    case kCmdGridLines:
        // The flag is kept besides being passed to the grid because ShowContextMenu reads it to
        // choose between the "Hide" and "Show" texts.
        m_bGridLines = !m_bGridLines;
        m_pGrid->SetHorzGridLines(m_bGridLines);
        m_pGrid->SetVertGridLines(m_bGridLines);
        break;
    case kCmdPrintPreview:
    case kCmdPrint:
        inquiry_kit::PrintList(command == kCmdPrint, [this] {
            ListReport::FillPrintView(QLatin1String(kAucReportTitle),
                                      QLatin1String(kAucReportEnd), PrintLines());
        });
        break;
    case kCmdExport:
        m_pGrid->SelectRange(-1, -1, -1, -1);
        // The lines are produced by a callback that receives the path. A non-empty result is the
        // failure text and goes to the status line.
        if (const QString failure = ListReport::ExportToFile(
                this, QStringLiteral("Auction Inquiry Data Export"),
                [this](const QString& path) { return ExportLines(path); });
            !failure.isEmpty())
            ShowStatus(failure);
        break;
    case kCmdCopy:
        ListReport::CopyToClipboard(CopyLines());
        break;
    default:
        break;
    }
}

// Builds the menu afresh each time, so that each toggle names the change it would make: with the
// header visible the entry reads "Hide". A result of 0 runs no command.
void CAucInquiry::ShowContextMenu() {
    using Item = inquiry_kit::MenuItem;
    // Holds the opposite of CanPrint and is negated again below, so both print entries are enabled
    // exactly when CanPrint returns true.
    const bool printing = !ListReport::CanPrint();
    const auto toggle = [](bool on, const char* hide, const char* show, int command) {
        return Item{QLatin1String(on ? hide : show), command, true, false, {}};
    };
    const std::vector<Item> items = {
        toggle(m_bGridLines != 0, "Hide &Grid Lines", "Show &Grid Lines", kCmdGridLines),
        toggle(m_pGrid->IsHeaderVisible() != 0, "Hide &Header", "Show &Header", kCmdHeader),
        toggle(FrameHasCaption(), "Hide &Caption", "Show &Caption", kCmdCaption),
        Item{QString(), 0, true, false, {}},
        Item{QStringLiteral("Print P&review"), kCmdPrintPreview, !printing, false, {}},
        Item{QStringLiteral("&Print"), kCmdPrint, !printing, false, {}},
        Item{QString(), 0, true, false, {}},
        Item{QStringLiteral("&Export"), kCmdExport, true, false, {}},
        Item{QStringLiteral("&Copy"), kCmdCopy, true, false, {}},
    };
    if (const int command = inquiry_kit::ExecMenu(this, items)) OnListCommand(command);
}
