/*
 * Runs a one-line window with two faces in the same place: the criteria fields of a contract, and
 * a one-row grid that covers them once there is a quote. Enter runs Submit, which copies the
 * contract to m_Contract and calls TakeQuote. A market picture in the local database leads
 * straight to ShowQuote; otherwise a request goes to the host and OnReply passes its answer on to
 * ShowQuote. m_HostWait decides whether an arriving answer still counts, so it is dropped before a
 * new quote and on closing. QuoteShown, which the popup and OnOtherInquiryOpening go by, is read
 * from the grid's hidden state.
 */
#include "quotes/SnapQuote.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "depth/DepthKit.h"
#include "inquiry/MktInqTask.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/SecurityRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChild.h"
#include "shell/SelectedContractSource.h"
#include "shell/SysConfiguration.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>

#include <cstring>

namespace {

using namespace SnapQuote;

// Widths before scaling: ShowQuote multiplies them by m_fXFactor and cuts to whole pixels, so 65
// at a factor of 1.5 becomes 97. The order is that of SnapQuote::Cells; the three columns of 20
// are the option type, the marker and the trend.
constexpr int kSnapQuoteColumnWidths[kColumns] = {60, 60, 65, 60, 20, 65, 20,
                                                  60, 60, 60, 60, 60, 20, 60};
// Takes the place of the value date column's 65 while the contract is suspended, because the
// status text then stands in that column and the row ends with it.
constexpr int kSuspendedWidth = 600;
constexpr uint32_t kSnapQuoteGridOptions = 0x44101;
constexpr int kSnapQuoteGridFontSlot = 2;
constexpr int kStripHeight = 24;
constexpr int kGap = 2;
constexpr int kPreviousTradesKind = 33;
constexpr int kFirstOwnToken = 1001; // lower tokens keep no open interest
constexpr int kIndicatorBuy = 1, kIndicatorBoth = 3;
// ShowQuote hides fields up to this one, while ShowCriteria shows them up to
// kLastShownCriteriaField. A change to the field order has to suit both loops.
constexpr int kLastCriteriaField = CComInquiryWnd::kDividendField;
constexpr int kLastShownCriteriaField = CComInquiryWnd::kBookTypeField;
constexpr uint8_t kSnapQuoteStackLevel = 31;
constexpr uint8_t kSnapQuoteTitleLimit = 25;

// Index 0 is the background and 1 the text, as the constructor asks for them.
QColor SnapQuoteKindColour(int index, const QColor& fallback) {
    return ColourKinds::ResetColour(kWndSnapQuote, index, fallback);
}

// Centres the two one-character columns, 6 (marker) and 12 (trend), and puts the figures from
// column 7 on to the right. The test for 12 has to come first, or it would be caught by the rule
// for 7 and above.
int Align(int column) {
    if (column == 6 || column == 12) return GridAlign::Centre;
    return column >= 7 ? GridAlign::Right : GridAlign::Left;
}

// Reads the session's flag at the moment of the call, so TakeQuote and ShowQuote ask again instead
// of keeping an earlier answer.
bool LoggedOn(int market) {
    return gApp.m_Sessions[market].m_bLoggedOn.load() != 0;
}

} // namespace

const ViewClass CSnapQuote::kClass{
    "CSnapQuote", [] { return static_cast<CMDIChildView*>(new win::Final<CSnapQuote>); }};

CSnapQuote::CSnapQuote()
    : CComInquiryWnd(0, 0), m_Back(SnapQuoteKindColour(0, QColor(100, 150, 0))),
      m_Text(SnapQuoteKindColour(1, Qt::black)) {
    m_nWindowKind = kWndSnapQuote;
    CreateHandle();
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnReply(w, l); });
    OnMessage(Msg::InquiryOpening,
              [this](win::WPARAM, win::LPARAM) { return OnOtherInquiryOpening(); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    // Two timers arrive here: the display time under its own id, and the host wait, which
    // m_HostWait recognises by the id it was built with. OnTimer says whether the wait has run
    // out, and only then is the user told.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kDisplayTimer) OnDisplayTimeOver();
        if (m_HostWait.OnTimer(id)) OnNoReply();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    // The low word is the command number, so a posted command takes the same path as a choice in
    // the popup.
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        DoCommand(int(win::LOWORD(w)));
        return win::LRESULT(0);
    });

    // The grid is made once, with a single row, and stays hidden until ShowQuote fills it. The
    // width is at least 1 because the window may not have a size yet.
    GridCreateParams p;
    p.rect = QRect(0, 0, std::max(1, width()), kStripHeight);
    p.parent = this;
    p.id = kGridId;
    p.style = ctrl::WS_CHILD | ctrl::WS_TABSTOP;
    p.rows = 1;
    p.columns = kColumns;
    p.font = gApp.m_pFonts[kSnapQuoteGridFontSlot].get();
    p.textColor = p.pair0Text = win::ToColorRef(m_Text);
    p.backColor = p.pair0Back = win::ToColorRef(m_Back);
    p.options = kSnapQuoteGridOptions;
    m_pGrid = new win::Final<CGGrid>(p);
    m_pGrid->setObjectName(QString::number(kGridId));
    m_pGrid->ShowHeader(0);
    // These two switches make the grid report right clicks and keys through WM_NOTIFY.
    // OnNotifyMessage depends on them for the popup and for Escape while the grid has the focus.
    m_pGrid->SetRButtonDownNotify(1);
    m_pGrid->SetKeyDownNotify(1);
    // Kept apart from the grid's own setting because hiding the lines overwrites that setting with
    // the background colour; DoCommand brings the lines back from this member.
    m_GridLineColour = win::ToColorRef(m_Text);
    m_pGrid->SetGridLineColor(m_GridLineColour, 0);
    m_pGrid->hide();
}

CSnapQuote::~CSnapQuote() = default;

// isHidden tells whether the grid itself was hidden, not whether it can be seen on screen. A quote
// therefore still counts as shown while the window around it is not visible.
bool CSnapQuote::QuoteShown() const {
    return m_pGrid && !m_pGrid->isHidden();
}

// --- opening and the strip ---

int CSnapQuote::ShowView(int kind, const void* parameter) {
    // The window may be opened again while a quote stands in it. Its display timer is stopped and
    // the criteria brought back first, or the old timer would close the newly opened strip.
    win::KillTimer(GetSafeHwnd(), kDisplayTimer);
    CComInquiryWnd::CloseView();
    ShowCriteria();
    m_pGrid->setGeometry(rect());
    // Tells an open window of the common inquiry kind that this one is opening. The message is
    // posted, so that window handles it later and not inside this call.
    const WindowSlot inquiry = gApp.m_WindowKinds.Slot(kWndComInquiry, 0);
    if (inquiry.hWnd) win::PostMessage(inquiry.hWnd, Msg::InquiryOpening, 0, 0);
    if (!CComInquiryWnd::ShowView(kind, parameter)) return 0;

    // The strip sits directly on top of the previous trades window when that one is open, else it
    // keeps to the frame's present top. With the trades window at 310 and no caption, bottom is
    // 310 and top 286.
    if (CMDIChild* frame = GetFrame()) {
        const int screen = gApp.ScreenSize().width();
        int bottom = frame->geometry().top() + kStripHeight;
        const WindowSlot trades = gApp.m_WindowKinds.Slot(kPreviousTradesKind, 0);
        if (CMDIChildView* view = CMDIChildView::InSlot(kPreviousTradesKind, 0);
            view && trades.pWnd && view->GetFrame())
            bottom = view->GetFrame()->geometry().top();
        int top = bottom - kStripHeight;
        // A caption needs extra height, which is added upwards: top moves up by the title bar and
        // 3 pixels while bottom stays, so the strip does not cover the window below it.
        if (FrameHasCaption())
            top -= QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 3;
        frame->setGeometry(kGap, top, screen - 18 - kGap, bottom - top);
    }

    // The contract selected in a market watch or the options chain, as the opening filled it,
    // stays as in the other inquiries; without one the strip starts from the market's default.
    const bool selected = Leg1IsKnownContract();
    // The instrument name has to be read before ClearEdit empties the field; it is used further
    // down to select the same entry in the refilled list.
    const QString instrument = FieldText(kInstrumentField);
    ClearEdit(kInstrumentField);
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->GetAllInstruments(instruments);
    // Offers the instruments of the local database except UNDINT and those with an id up to 200:
    // 200 is left out, 201 is taken. Without a database the list stays empty.
    for (const InstrumentRecord& r : instruments) {
        const QString name = FieldString(r.instrumentName);
        if (name != QLatin1String("UNDINT") && r.instrumentId > 200)
            AddEditItem(kInstrumentField, name, unsigned(r.instrumentId));
    }
    ShowField(kBookTypeField, false);
    if (selected) {
        SelectEditItem(kInstrumentField, instrument, 0, 1);
    } else if (gApp.m_nCurrentMarket == kMarketCM) {
        // The default instrument also decides which set of criteria fields applies, so the field
        // setup follows the selection.
        SelectEditItem(kInstrumentField, QStringLiteral("EQUITY"), 0, 1);
        SetUnderlyingFields(kInstrumentField);
    } else {
        SelectEditItem(kInstrumentField, QStringLiteral("FUTCUR"), 0, 1);
        SetFuturesFields(kInstrumentField);
    }
    // A placeholder, set after the defaults above. A contract that was already selected keeps its
    // own symbol.
    if (!selected) SetText(kSymbolField, QStringLiteral("SYMBOL"));
    LayOutStrip();
    EnableField(kInstrumentField, true);
    // With the whole text selected, the first key typed replaces the instrument.
    FocusField(kInstrumentField);
    if (CGEdit* edit = Field(kInstrumentField)) edit->selectAll();
    return 1;
}

// Places the five fields from left to right, keeping their widths, and gives the rest of the line
// to the status label. A field that does not exist takes no room, but one that is merely hidden
// still does. QRect::right() is the last pixel inside, hence the + 1: a field at 2 with width 80
// has right 81, so the next starts at 84.
void CSnapQuote::LayOutStrip() {
    for (int i = 0; i <= kLastCriteriaField; ++i)
        GetLabel(i)->hide();
    GetLabel(kTitleLabel)->hide();
    int x = kGap;
    QRect last;
    for (const int f :
         {kInstrumentField, kSymbolField, kExpiryField, kStrikeField, kOptionTypeField}) {
        CGEdit* edit = Field(f);
        if (!edit) continue;
        edit->move(x, kGap);
        last = edit->geometry();
        x = last.right() + 1 + kGap;
    }
    // The width is counted so that kGap stays free at the right edge: with the last field ending
    // at 300 in a window of 800, the label starts at 301 and is 497 wide. The lower limit of 1
    // covers windows narrower than the fields.
    GetLabel(kStatusLabel)
        ->setGeometry(last.right() + 1, kGap, std::max(1, width() - kGap - last.right() - 1),
                      last.height());
}

// The grid follows the window even while it is hidden, and the fields are placed again because the
// status label's width depends on the window's.
void CSnapQuote::resizeEvent(QResizeEvent* e) {
    CComInquiryWnd::resizeEvent(e);
    m_pGrid->setGeometry(rect());
    LayOutStrip();
}

void CSnapQuote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Back);
}

// Turns the window back to its criteria face: symbol list and text, visible fields, hidden grid.
// ShowView and CloseView both use it. Markets other than kMarketCM share the symbol list of
// kMarketCD.
void CSnapQuote::ShowCriteria() {
    if (CGEdit* symbol = Field(kSymbolField))
        symbol->SetAutoCompleteCombo(
            gApp.m_pSecurityList[gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD]);
    ContractDescriptor selected{};
    GetCurrentSelectedContract(selected);
    // The symbol comes from the contract selected elsewhere in the application. A descriptor of
    // kind "S", or one without a symbol, gives the placeholder instead.
    QString symbol = QString::fromLatin1(DescriptorField(selected, Descriptor::kSymbol));
    if (DescriptorField(selected, Descriptor::kKind) == QByteArrayView("S") || symbol.isEmpty())
        symbol = QStringLiteral("SYMBOL");
    SetText(kSymbolField, symbol);
    for (int f = kMarketField; f <= kLastShownCriteriaField; ++f)
        ShowField(f, f != kMarketField && f != kSeriesField && f != kBookTypeField);
    GetLabel(kStatusLabel)->show();
    m_pGrid->hide();
    const CGEdit* instrument = Field(kInstrumentField);
    CGEdit* symbolField = Field(kSymbolField);
    // Stretches the symbol field over the room between the instrument and the expiry. With the
    // instrument ending at 81 and the expiry starting at 184, it gets x 84 and width 98, and
    // LayOutStrip then leaves the expiry at 184.
    if (instrument && symbolField) {
        const QRect i = instrument->geometry();
        const int right = Field(kExpiryField) ? Field(kExpiryField)->geometry().left() - kGap
                                              : i.right() + kGap + symbolField->width();
        symbolField->setGeometry(i.right() + 1 + kGap, i.top(),
                                 std::max(1, right - i.right() - 1 - kGap), i.height());
    }
    LayOutStrip();
}

// --- Enter ---

int CSnapQuote::Submit() {
    // The base class reads the fields into the leg 1 criteria, so they are looked at only after
    // its Submit. A token of 0 means that no contract was found; the strip then stays as it is and
    // the earlier m_Contract is kept. The copy matters because an answer can arrive after the
    // fields have changed.
    SetInquiryKind(-1);
    CComInquiryWnd::Submit();
    if (Leg1Criteria().token == 0) return 0;
    m_Contract = Leg1Criteria();
    m_nInstrumentId = Leg1InstrumentId();
    TakeQuote();
    return 1;
}

// --- the quote ---

bool CSnapQuote::TakeLocalQuote(bool derivatives) {
    // Fills m_Quote from the local database and returns false when a needed record is missing.
    // Both reads that can fail the quote come before the first write to m_Quote, so false leaves
    // it untouched. The caller must have checked gLocalDB.
    const QString letter = FieldString(m_Contract.marketType).left(1);
    const int bookType = gHandler.MarketTypeToBookType(letter);
    MktInfoRecord picture{};
    TmpOrdValueRecord values{};
    if (gLocalDB->GetMktInfoRecord(m_Contract.token, MktInfoBook::Key(int16_t(bookType)),
                                   &picture) != 0)
        return false;
    if (derivatives && gLocalDB->GetTmpOrdValue(m_Contract.token, &values) != 0) return false;
    Quote& q = m_Quote;
    // The first depth level is kept in wire order.
    q.buyQuantity = qbswap(picture.levels[0].quantity);
    q.buyPrice = qbswap(picture.levels[0].price);
    // The sell side begins at index 5 of the levels, after the buy side at 0. The swap applies to
    // the level fields; the last traded price below is used as stored.
    q.sellQuantity = qbswap(picture.levels[5].quantity);
    q.sellPrice = qbswap(picture.levels[5].price);
    q.lastTradePrice = picture.lastTradedPrice;
    // A zero byte would become a character of the cell's text, so an unset sign is turned into a
    // blank.
    q.trend = picture.netChangeSign ? picture.netChangeSign : ' ';
    q.marker =
        picture.sideFlags == kIndicatorBuy || picture.sideFlags == kIndicatorBoth ? '#' : ' ';
    if (derivatives) {
        // -1 stands for no open interest and gives an empty cell, unlike 0, which is shown as a
        // figure. Token 1000 gets -1, token 1001 the stored value.
        q.openInterest = m_Contract.token < kFirstOwnToken ? -1 : values.value[2];
        ContractRecord security{};
        // A missing security record costs the value date alone; the quote is still shown.
        q.valueDate = gLocalDB->GetSecInfo(m_Contract.token, &security) == 0
                          ? security.interestPaymentDate
                          : 0;
    } else {
        // The capital market keeps neither value: the cells stay empty rather than showing
        // another contract's.
        q.openInterest = -1;
        q.valueDate = 0;
    }
    q.status = CMktInqTask::ContractStatus(m_Contract, bookType);
    return true;
}

void CSnapQuote::TakeQuote() {
    // The instrument, not the market the application is currently on, decides which session is
    // asked and which reply layout applies.
    const bool derivatives = IsDerivatives(m_nInstrumentId);
    const int market = derivatives ? kMarketCD : kMarketCM;
    // A new quote: what an earlier request still owes is not shown.
    m_HostWait.Drop();
    if (gLocalDB && TakeLocalQuote(derivatives)) {
        ShowQuote(market);
        return;
    }
    // The session matters only from here on: a quote from the local database is shown without a
    // log-on.
    if (!LoggedOn(market)) {
        ShowStatus(StringTable::LoadString(IDS_INQ_NO_DATA));
        return;
    }
    const QByteArray request = Request(m_Contract, derivatives);
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(market);
    // A missing link ends the test early and counts as not sent. The bytes are handed over with
    // their length because the request contains zero bytes.
    const bool posted =
        link && gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                         int(request.size())) != 0;
    // The wait starts only for a request that went out, and is tied to the reply code and the
    // token so that OnReply can tell this answer from others.
    if (posted) m_HostWait.Sent(GetSafeHwnd(), TransCode::SnapQuoteReply, m_Contract.token);
    if (derivatives) {
        // The host's answer carries no value date, so it is looked up now and waits in m_Quote;
        // ReadReply fills in the other values around it.
        ContractRecord security{};
        m_Quote.valueDate = gLocalDB && gLocalDB->GetSecInfo(m_Contract.token, &security) == 0
                                ? security.interestPaymentDate
                                : 0;
    }
    // A request that could not go out gets no answer: the user is told, not left waiting.
    ShowStatus(StringTable::LoadString(posted ? IDS_INQ_PROCESSING : IDS_OO_REQUEST_NOT_SENT));
}

void CSnapQuote::ShowQuote(int market) {
    // Needed before Cells is called below, which formats the prices with this number of decimals.
    m_nDecimals = gHandler.GetTokenDecimals(m_Contract.token);
    int seconds = 0;
    // The display time is that of the contract's own market. When that market is not logged on, as
    // can happen with a local quote, the first market that is logged on lends its time; with none
    // the time stays 0. A time of 30 gives a timer of 30000 ms.
    if (LoggedOn(market))
        seconds = gApp.m_Sessions[market].m_nSnapQuoteSeconds;
    else
        for (int m = kMarketCM; m < kNumMarkets; ++m)
            if (LoggedOn(m)) {
                seconds = gApp.m_Sessions[m].m_nSnapQuoteSeconds;
                break;
            }
    // A display time the exchange never set (0) keeps the quote until Escape: a timer of no
    // length would close it before the user could read it.
    if (seconds > 0)
        win::SetTimer(GetSafeHwnd(), kDisplayTimer, win::UINT(seconds) * 1000);
    else
        win::KillTimer(GetSafeHwnd(), kDisplayTimer);

    CGGrid* g = m_pGrid;
    // The fields about to hide may have the keys: the quote takes them, so that Escape closes it.
    const bool hadKeys = isAncestorOf(QApplication::focusWidget());
    const bool suspended = m_Quote.status == kSuspended;
    // A suspended quote leaves its status text spanning the rest of the row. The span, -1 for
    // none, has to go before the single cells are written, or it would still cover them.
    if (!suspended && g->GetRowSpan(0) >= 0) {
        g->SetItemText(0, kValueDateColumn, QString(), 1);
        g->SetRowSpan(0, -1);
        g->viewport()->update();
    }
    // A suspended quote writes no further than the value date column, so figures of the quote
    // before it would remain in the later cells without this.
    for (const int c : {2, 3, 4, 7, 8, 9, 10, 11, 12, 13})
        g->SetItemText(0, c, QString(), 1);
    std::array<QString, kColumns> cells = Cells(m_Contract, m_Quote, m_nDecimals);
    // While suspended, the value date column holds the status text and must not be cleared.
    if (market == kMarketCM) {
        // The capital market gives neither a value date nor an open interest.
        if (!suspended) cells[kValueDateColumn].clear();
        // The capital market reply does not write the open interest, so m_Quote may still hold the
        // one of an earlier derivatives contract.
        cells[13].clear();
    }
    const float X = gApp.m_fXFactor;
    // For a suspended contract the loop stops at the status text, which then gets the span below;
    // the columns after it keep their widths.
    const int last = suspended ? kValueDateColumn : kColumns - 1;
    for (int c = 0; c <= last; ++c) {
        const int width =
            suspended && c == kValueDateColumn ? kSuspendedWidth : kSnapQuoteColumnWidths[c];
        g->SetColumnWidthNoRedraw(c, int(float(width) * X), 1);
        g->SetItemText(0, c, cells[size_t(c)], 1);
        g->SetItemAlign(0, c, Align(c));
    }
    if (suspended) g->SetRowSpan(0, kValueDateColumn);
    // The tips are built from the texts in the grid, so they come after the cells are filled.
    for (int c = 0; c < kColumns; ++c)
        DepthKit::SetCellTip(g, c, CellTip(c), 0);
    for (int f = kMarketField; f <= kLastCriteriaField; ++f)
        ShowField(f, false);
    GetLabel(kStatusLabel)->hide();
    g->setGeometry(rect());
    g->show();
    // The focus moves only if it was inside this window. An answer that arrives while the user
    // types elsewhere does not take the keys away.
    if (hadKeys) g->setFocus(Qt::OtherFocusReason);
    g->viewport()->update();
}

// For a suspended contract the value date column is headed "Security Status". A price cell gives,
// for example, "Buy Price: 88.2500".
QString CSnapQuote::CellTip(int column) const {
    if (column == 6 || column < 0 || column >= kColumns) return {};
    return Heading(column, m_Quote.status == kSuspended) + QStringLiteral(": ") +
           m_pGrid->GetItemText(0, column);
}

// ShowQuote hides the label, so it is shown again along with its new text.
void CSnapQuote::ShowStatus(const QString& text) {
    CGLabel* status = GetLabel(kStatusLabel);
    status->setText(text);
    status->setEnabled(true);
    status->show();
}

// --- replies, timer, closing ---

win::LRESULT CSnapQuote::OnReply(win::WPARAM wParam, win::LPARAM lParam) {
    // The holder takes over the block behind lParam and gives it back on each way out of this
    // method, including the early returns; data must not be used after that.
    const DepthKit::PooledBlock block(lParam);
    const uint8_t* data = block.Data();
    if (!data) return 0;
    // wParam packs two values: the message length in the high word and the market in the low byte.
    // 0x004E0001 is 78 bytes from market 1.
    const int length = int(win::HIWORD(static_cast<uint32_t>(wParam)));
    const int market = int(wParam & 0xFF);
    // Only the answer to the request the strip waits for.
    const QByteArrayView message(data, length);
    // An answer to a request that was dropped or replaced ends here. It counts as handled, but
    // neither m_Quote nor the strip changes.
    if (m_HostWait.Take(ReplyCode(message), ReplyToken(message, market)) != CAwaitedReply::kCurrent)
        return 1;
    QString error;
    const ReplyKind kind = ReadReply(message, market, &m_Quote, &error);
    // A refusal shows the host's text and leaves the criteria in place for another try. An ignored
    // message changes nothing on the strip.
    if (kind == ReplyKind::Rejected) {
        ShowStatus(error);
    } else if (kind == ReplyKind::Taken) {
        ShowQuote(IsDerivatives(m_nInstrumentId) ? kMarketCD : kMarketCM);
    }
    return 1;
}

// Replaces the text that says the request is being processed; the fields stay, so Enter can ask
// again.
void CSnapQuote::OnNoReply() {
    ShowStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

void CSnapQuote::OnDisplayTimeOver() {
    // A window timer repeats until it is killed.
    win::KillTimer(GetSafeHwnd(), kDisplayTimer);
    CloseView();
}

win::LRESULT CSnapQuote::OnOtherInquiryOpening() {
    // A strip that shows a quote stays open beside the other inquiry, and one that is not visible
    // has nothing to close.
    if (isVisible() && !QuoteShown()) {
        CComInquiryWnd::CloseView();
        return 1;
    }
    return 0;
}

void CSnapQuote::CloseView() {
    // Dropping the wait first keeps a late answer from drawing a quote on a closed strip.
    // ShowCriteria at the end hides the row, so QuoteShown is false from here on.
    m_HostWait.Drop();
    win::KillTimer(GetSafeHwnd(), kDisplayTimer);
    CComInquiryWnd::CloseView();
    ShowCriteria();
}

void CSnapQuote::OnColoursChanged() {
    // The grid has colour settings of its own, so the members are handed to it again; update()
    // then repaints the strip behind it, which paintEvent fills with m_Back.
    m_pGrid->SetColorPair(win::ToColorRef(m_Text), win::ToColorRef(m_Back), 0);
    m_pGrid->SetBkColor(win::ToColorRef(m_Back));
    m_pGrid->SetTextColor(win::ToColorRef(m_Text));
    m_pGrid->SetGridLineColor(m_GridLineColour, 1);
    m_pGrid->viewport()->update();
    update();
}

// --- popup ---

std::unique_ptr<QMenu> CSnapQuote::BuildContextMenu() {
    using namespace DepthKit;
    auto menu = std::make_unique<QMenu>(this);
    AddCommand(*menu, kCmdSysConfig, QStringLiteral("System Config&uration"));
    AddToggle(*menu, kCmdToggleCaption, FrameHasCaption(), "&Show Caption", "&Hide Caption");
    // The grid commands are offered only while there is a row to act on.
    if (QuoteShown()) {
        menu->addSeparator();
        win::COLORREF text = 0, back = 0;
        m_pGrid->GetColorPair(text, back, 0);
        // There is no flag for hidden lines: they count as hidden when their colour equals the
        // background. DoCommand makes the same comparison, so the menu text and its effect agree.
        const bool hidden = m_pGrid->GetGridLineColor() == back;
        AddCommand(*menu, kCmdGridLines,
                   hidden ? QStringLiteral("Show &Grid") : QStringLiteral("Hide &Grid"));
        AddCommand(*menu, kCmdCopy, QStringLiteral("&Copy"));
        AddCommand(*menu, kCmdExport, QStringLiteral("&Export"));
    }
    return menu;
}

void CSnapQuote::ShowContextMenu() {
    const std::unique_ptr<QMenu> menu = BuildContextMenu();
    // exec gives null when the menu is dismissed without a choice. The command number travels in
    // the action's data.
    if (const QAction* chosen = menu->exec(QCursor::pos())) DoCommand(chosen->data().toInt());
}

void CSnapQuote::DoCommand(int command) {
    SetInquiryKind(kSnapQuote);
    switch (command) {
    case kCmdSysConfig:
        ShowAppearanceSettings(kWndSnapQuote, 0);
        break;
    case kCmdToggleCaption:
        ToggleCaption(0);
        break;
    case kCmdGridLines: {
        win::COLORREF text = 0, back = 0;
        m_pGrid->GetColorPair(text, back, 0);
        // Swaps between the background colour, which makes the lines disappear, and the colour
        // kept in m_GridLineColour.
        m_pGrid->SetGridLineColor(m_pGrid->GetGridLineColor() == back ? m_GridLineColour : back, 1);
        break;
    }
    case kCmdCopy: {
        m_pGrid->SelectRange(-1, -1, -1, -1);
        m_pGrid->viewport()->update();
        // The clipboard takes ownership of the data, hence release(). When the grid returns
        // nothing, the clipboard keeps what it had.
        if (std::unique_ptr<QMimeData> data = m_pGrid->CopySelection(QString(), false))
            QApplication::clipboard()->setMimeData(data.release());
        break;
    }
    case kCmdExport: {
        m_pGrid->SelectRange(-1, -1, -1, -1);
        const QString path = zfs::UserPath(DepthKit::g_fnChooseExportFile(
            this, QString::fromLatin1(kExportName), QStringLiteral("csv"),
            QStringLiteral("Comma Separated Value Files (*.csv)")));
        // An empty path means that no file was chosen, so nothing is written or copied.
        if (path.isEmpty()) break;
        // A file that cannot be written gives the text back for the clipboard, as its box says.
        if (std::unique_ptr<QMimeData> data = m_pGrid->CopySelection(path, false))
            QApplication::clipboard()->setMimeData(data.release());
        break;
    }
    default:
        break;
    }
}

win::LRESULT CSnapQuote::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    // The sender's handle is the first member of the notification, so it can be read before the
    // full type is known. Only a message from the grid may be treated as NMGRID; those of other
    // controls go to the base class.
    win::HWND from = 0;
    std::memcpy(&from, reinterpret_cast<const void*>(lParam), sizeof from);
    if (from != m_pGrid->GetSafeHwnd()) return OnNotify(wParam, lParam);
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    const int code = int(nm->hdr.code);
    if (code == GridNotify::RButtonDown) {
        // The grid covers the window, so a right click on a quote arrives here and not in
        // mousePressEvent.
        ShowContextMenu();
    } else if (code == GridNotify::KeyDown && int(nm->extra) == win::VK_ESCAPE) {
        CloseView();
    }
    return 1;
}

void CSnapQuote::mousePressEvent(QMouseEvent* e) {
    // Serves the criteria face and opens the same popup as a right click on the grid.
    if (e->button() == Qt::RightButton) {
        ShowContextMenu();
        return;
    }
    CMDIChildView::mousePressEvent(e);
}

// --- view operations ---

void CSnapQuote::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    const int screen = gApp.ScreenSize().width();
    // The height is 310 - 286 = 24, which is kStripHeight, and the left and right edges are those
    // that ShowView sets.
    p.rect = FrameRect{kGap, 286, screen - 18, 310};
    p.displayMode = kDisplayNormal;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.selectedTab = 0;
    p.sizingMode = kSizeNone;
    p.hitTestMode = kHitDragByContent;
    // Minimum and maximum are equal, which together with kSizeNone keeps the size out of the
    // user's hands.
    p.minWidth = 680;
    p.minHeight = 16;
    p.maxWidth = 680;
    p.maxHeight = 16;
    p.stackLevel = kSnapQuoteStackLevel;
    p.flag52 = 1;
    p.titleLimit = kSnapQuoteTitleLimit;
    SetCaption(StringTable::LoadString(IDS_INQ_CAPTION_SNAP_QUOTE));
    // Uses the same level as the placement above; the two have to agree.
    gApp.InsertFrameByLevel(frame->GetSafeHwnd(), kSnapQuoteStackLevel);
}

int CSnapQuote::GetWindowId() {
    // The number follows the count of open windows of this kind: with one open it is 30001.
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndSnapQuote);
}
