/*
 * Runs the previous trades inquiry window, which shows either a strip of criteria fields or the
 * list of trades found, with m_nDisplayState telling the two apart. Submit checks the instrument,
 * copies the fields into m_Query and m_QueryContract, and starts a cash or derivatives engine held
 * in m_pQuery. An answer the engine has ready is taken at once; otherwise the window waits, and
 * OnTradeReply decodes the trades and summary messages as they arrive and fills the grids.
 * m_Trades tracks which trades reply belongs to the latest request and when the wait has run out.
 * CloseView steps back from the list to the criteria first, and closes the window from there.
 */
#include "inquiry/PreviousTradesInq.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "limits/ClientDialogs.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/FramePlacement.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>

#include <cstring>
#include <iterator>

namespace {

using namespace ctrl;
using PreviousTradesInqW = CPreviousTradesInq;

constexpr std::uint32_t kPreviousTradesInqChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kPreviousTradesInqTextStyle =
    kPreviousTradesInqChild | ES_UPPERCASE | ES_AUTOHSCROLL;
// The list fields are read-only so that their text comes from the filled choices and not from
// typing; FillTradeCriteria compares those texts exactly.
constexpr std::uint32_t kPreviousTradesInqListStyle =
    kPreviousTradesInqChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kPreviousTradesInqLabelStyle =
    kPreviousTradesInqChild | SS_CENTERIMAGE | SS_CENTER;
constexpr int kPreviousTradesInqFieldFontSlot = 8;
constexpr int kPreviousTradesInqLabelHeight = 16;
constexpr int kPreviousTradesInqFieldHeight = 13;
constexpr int kPreviousTradesInqStatusHeight = 13;
constexpr int kScopeTop = 72;
// The highest instrument id that Submit sends to the cash engine: id 100 is cash, id 101 goes to
// the derivatives engine.
constexpr int kPreviousTradesInqLastCashInstrument = 100;
constexpr char kCashDefault[] = "EQUITY";
constexpr char kDerivativesDefault[] = "FUTCUR";
// Shown in an untouched time field. CriteriaTime compares against the same constant and reads it
// as no time given.
constexpr char kTimePrompt[] = "HH:MM";

// FillTradeCriteria matches "ALL" and "COVER" by their text and takes anything else as uncovered,
// so a changed or added item needs a matching change there.
const char* const kTypeItems[] = {"ALL", "COVER", "UNCOVER"};

// The second row's captions and fields: under a first-row caption, moved by some pixels, with
// their widths; the two times at the row's right end (column -1: from the right edge).
const CComInquiryWnd::ScopePlace kPreviousTradesInqScopePlaces[] = {
    {PreviousTradesInqW::kMemberField, PreviousTradesInqW::kMemberLabel, 0, 0, 40, "TM"},
    {PreviousTradesInqW::kBranchField, PreviousTradesInqW::kBranchLabel, 1, 5, 40, " Branch"},
    {PreviousTradesInqW::kDealerField, PreviousTradesInqW::kDealerLabel, 2, -40, 60, "Dealer"},
    {PreviousTradesInqW::kForField, PreviousTradesInqW::kForLabel, 3, -95, 80, "For"},
    {PreviousTradesInqW::kPosField, PreviousTradesInqW::kPosLabel, 4, -75, 60, "Pos"},
    {PreviousTradesInqW::kTypeField, PreviousTradesInqW::kTypeLabel, 5, -40, 70, "Type"},
    {PreviousTradesInqW::kStartField, PreviousTradesInqW::kStartLabel, -1, 150, 60, "St.Time"},
    {PreviousTradesInqW::kEndField, PreviousTradesInqW::kEndLabel, -1, 80, 60, "End.Time"},
};

QString PreviousTradesInqText(int id) {
    return StringTable::LoadString(std::uint16_t(id));
}

// Any market other than kMarketCM falls to the kMarketCD session, so an unknown market number
// still gives a valid index.
const CMarketSession& PreviousTradesInqSession(int market) {
    return gApp.m_Sessions[market == kMarketCM ? kMarketCM : kMarketCD];
}

bool LoggedOn(int market) {
    return PreviousTradesInqSession(market).m_bLoggedOn.load() != 0;
}

int InstrumentMarket(const QString& instrument) {
    return gHandlerDB.GetInstrumentMarket(instrument.toLatin1());
}

// Clears the whole field first and copies at most N - 1 bytes, so the text always ends in a zero
// and no tail of a longer earlier value remains. In a six-byte field "ABCDEFG" becomes "ABCDE".
template <size_t N> void SetCriteriaText(char (&field)[N], const QString& text) {
    std::memset(field, 0, N);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), std::min<size_t>(N - 1, size_t(bytes.size())));
}

} // namespace

// The factory the window creator is given for this window kind; each call allocates a new window.
const ViewClass CPreviousTradesInq::kClass{"CPreviousTradesInq",
                                           [] { return new win::Final<CPreviousTradesInq>; }};

void InstallPreviousTradesWindow() {
    CWindowCreator::SetViewClass(kWndPreviousTradesInq, &CPreviousTradesInq::kClass);
}

// The message handlers are set before the controls exist. The fields and grids are then created,
// in that order, and the list is hidden so that the window starts on its criteria.
CPreviousTradesInq::CPreviousTradesInq() : CComInquiryWnd(kAddedFields, kAddedLabels) {
    m_nWindowKind = kWndPreviousTradesInq;
    // lParam carries a pool block that OnTradeReply takes over and frees.
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnTradeReply(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(win::UINT_PTR(id));
        return win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(Msg::InquiryOrderCommand,
              [this](win::WPARAM w, win::LPARAM) { return OnTradeCommand(int(w)); });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientPicked(w, l); });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    CreateTradeFields();
    CreateGrids();
    ShowTradeList(false);
}

CPreviousTradesInq::~CPreviousTradesInq() = default;

// --- creation and placement ---

void CPreviousTradesInq::CreateTradeFields() {
    // Sizes come from the placement table but all positions start at 0,0; LayoutCriteria moves the
    // controls to their places later.
    for (const ScopePlace& p : kPreviousTradesInqScopePlaces) {
        CreateLabel(QString::fromLatin1(p.caption), kPreviousTradesInqLabelStyle,
                    QRect(0, 0, p.width, kPreviousTradesInqLabelHeight), this, 0, QColor(Qt::black),
                    QColor(100, 150, 0), p.label);
        const bool list = p.field == kForField || p.field == kPosField || p.field == kTypeField;
        // The comparison with kStartField relies on the two time fields having the highest ids of
        // the row. A field added after them would become a time field too.
        const int kind = list                     ? CGEdit::KindValueList
                         : p.field >= kStartField ? CGEdit::KindTime
                                                  : CGEdit::KindAlphaNumeric;
        CreateEdit(QString(), list ? kPreviousTradesInqListStyle : kPreviousTradesInqTextStyle,
                   QRect(0, 0, p.width, kPreviousTradesInqFieldHeight), this, p.field, kind, 1, 0,
                   -1);
    }
    LimitEditText(kMemberField, 5);
    LimitEditText(kBranchField, 3);
    LimitEditText(kDealerField, 5);
    LimitEditText(kForField, 10);
    LimitEditText(kStartField, 5);
    LimitEditText(kEndField, 5);
    FillChoices(kForField, kForChoices);
    FillChoices(kPosField, kPosChoices);
    FillChoices(kTypeField, kTypeItems);
    // Needs the fields made above, and the base's instrument field, since SessionMarket reads its
    // text to choose the session.
    ResetScopeToSession();
}

// Needs the scope fields, the status label and the auction field to exist. It is called on opening
// and on a resize while the criteria are shown.
void CPreviousTradesInq::LayoutCriteria() {
    PlaceScopeRow(kPreviousTradesInqScopePlaces, int(std::size(kPreviousTradesInqScopePlaces)),
                  kScopeTop, kPreviousTradesInqLabelHeight, kPreviousTradesInqFieldHeight);
    // The auction number stands at the right end of the first row.
    if (CGLabel* caption = GetLabel(kAuctionField)) {
        const int w = Field(kAuctionField)->width();
        // Leaves 20 pixels free at the right: with a window 800 wide and a field 60 wide, x is 720
        // and the field ends at 780.
        caption->move(width() - w - 20, caption->y());
        Field(kAuctionField)->move(width() - w - 20, Field(kAuctionField)->y());
    }
    GetLabel(kStatusLabel)
        ->setGeometry(0, height() - kPreviousTradesInqStatusHeight, width(),
                      kPreviousTradesInqStatusHeight);
}

// The criteria are laid out only while they are shown, but the status line and the grids follow
// the new size in both states, so the list is already in place when it appears.
void CPreviousTradesInq::resizeEvent(QResizeEvent* e) {
    CComInquiryWnd::resizeEvent(e);
    if (m_nDisplayState == kCriteriaShown) LayoutCriteria();
    GetLabel(kStatusLabel)
        ->setGeometry(0, height() - kPreviousTradesInqStatusHeight, width(),
                      kPreviousTradesInqStatusHeight);
    LayoutGrids();
}

void CPreviousTradesInq::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    p.rect.left = 0;
    // The scale factor applies to the offsets 193 and 201 but not to the 155 pixels. At a factor
    // of 1 the top is 193 and the bottom 356, giving 163 pixels plus the totals header; at a
    // factor of 2 they are 386 and 557, giving 171 plus the header.
    p.rect.top = int(193 * gApp.m_fYFactor);
    p.rect.right = gApp.ScreenSize().width();
    // Tall enough for the totals' names over their line.
    p.rect.bottom =
        int(201 * gApp.m_fYFactor) + 155 + (m_pTotalsGrid ? m_pTotalsGrid->GetHeaderHeight() : 0);
    // Stacked as the other inquiry lists: the list stays in front of the market watch, which
    // takes the keys back once the list is shown.
    p.stackLevel = 30;
    frame->setWindowTitle(QStringLiteral("Previous Trades"));
}

int CPreviousTradesInq::GetWindowId() {
    return MakeWindowId();
}

// --- opening ---

int CPreviousTradesInq::ShowView(int, const void* parameter) {
    m_bOpening = 1;
    ShowTradeList(false);
    ShowCriteria(true);
    CComInquiryWnd::ShowView(kPreviousTrades, parameter);
    LayoutCriteria();
    // A font slot that is not loaded leaves the fields with the font they have.
    if (const QFont* font = gApp.m_pFonts[kPreviousTradesInqFieldFontSlot].get())
        for (int f = kMemberField; f <= kEndField; ++f)
            Field(f)->setFont(*font);
    SelectEditItem(kTypeField, QStringLiteral("ALL"), 0, 0);
    SetText(kStartField, QLatin1String(kTimePrompt));
    SetText(kEndField, QLatin1String(kTimePrompt));
    const int shown = OpenWithDefaultContract();
    m_bOpening = 0;
    GetLabel(kTitleLabel)->setText(QStringLiteral("Previous Trades"));
    return shown;
}

// Both texts are read before SelectInstrument, which may replace them with the defaults. An empty
// symbol counts as no contract, so the instrument is dropped with it and the default for the
// current market is used.
int CPreviousTradesInq::OpenWithDefaultContract() {
    // The base filled the strip from the contract selected in the options chain (while it is
    // active) or in a market watch; a selected spread left it empty.
    const QString symbol = FieldText(kSymbolField).trimmed();
    const QString instrument = symbol.isEmpty() ? QString() : FieldText(kInstrumentField);
    SelectInstrument(instrument);
    SetupMarketFields(m_nEngineKind);
    FocusField(kInstrumentField);
    if (CGEdit* e = Field(kInstrumentField)) e->selectAll();

    // With "Disable Inquiry" on, a contract chosen elsewhere is asked for at once.
    if (gApp.m_bDisablePrimary && !instrument.isEmpty() && symbol != QLatin1String("SYMBOL") &&
        LoggedOn(InstrumentMarket(instrument)))
        SubmitOnOpening();
    return 1;
}

// Prefers the market of the instrument in the field, and falls back to the current market when
// that one is not logged on.
int CPreviousTradesInq::SessionMarket() const {
    const int market = InstrumentMarket(FieldText(kInstrumentField));
    return LoggedOn(market) ? market : gApp.m_nCurrentMarket;
}

void CPreviousTradesInq::ResetScopeToSession() {
    const CMarketSession& s = PreviousTradesInqSession(SessionMarket());
    SetText(kMemberField, QString::fromLatin1(s.m_szMemberId));
    SetText(kBranchField, QString::number(s.m_nBranch));
    SetText(kDealerField, QString::number(s.m_nUserId));
}

// Outside opening it only records the instrument's market, leaving the field as the user has it.
// While opening it also selects the instrument, or the default one when the text is empty.
void CPreviousTradesInq::SelectInstrument(const QString& instrument) {
    if (!m_bOpening) {
        m_nEngineKind = InstrumentMarket(instrument);
        return;
    }
    if (!instrument.isEmpty()) {
        const int market = InstrumentMarket(instrument);
        if (LoggedOn(market)) {
            // The market number is stored directly as the engine kind and later compared with
            // kCashEngine, and SetupMarketFields takes it back as a market. The two sets of
            // constants must therefore keep equal values.
            m_nEngineKind = market;
            SelectEditItem(kInstrumentField, instrument, 0, 1);
            return;
        }
        // Calls itself with an empty name to load the current market's default, which takes the
        // branch below and cannot recurse again. The status text is set afterwards to say why the
        // chosen contract was not used.
        SelectInstrument(QString());
        ShowStatus(PreviousTradesInqText(IDS_INQ_LOG_INTO_SEGMENT));
        return;
    }
    m_nEngineKind = gApp.m_nCurrentMarket == kMarketCM ? kCashEngine : kDerivativesEngine;
    if (m_nEngineKind == kCashEngine) {
        SelectEditItem(kInstrumentField, QLatin1String(kCashDefault), 0, 0);
        SetUnderlyingFields(kInstrumentField);
    } else {
        SelectEditItem(kInstrumentField, QLatin1String(kDerivativesDefault), 0, 0);
        SetFuturesFields(kInstrumentField);
    }
    SetText(kSymbolField, QStringLiteral("SYMBOL"));
}

// The market list is rebuilt with a single letter, so the old market's letters cannot stay
// selected. The field scope is set for the market first, and the user's type then disables what
// that user may not change.
void CPreviousTradesInq::SetupMarketFields(int market) {
    ClearEdit(kMarketField);
    const QString letter = market == kMarketCD ? QStringLiteral("N") : QStringLiteral("A");
    AddEditItem(kMarketField, letter, 0);
    SelectEditItem(kMarketField, letter, 0, 0);
    if (market == kMarketCD)
        SetUserScopeFieldsCD(kMemberField, kBranchField, kDealerField);
    else
        SetUserScopeFieldsCM(kMemberField, kBranchField, kDealerField);
    // By the user's type: a dealer or an inquiry user asks for their own trades, a branch
    // manager for a user of their branch, a corporate manager for a branch of their member.
    switch (PreviousTradesInqSession(gApp.m_nCurrentMarket).m_nUserType) {
    case kUserDealer:
    case kUserInquiry:
        for (const int f : {kMemberField, kBranchField, kDealerField})
            EnableField(f, false);
        break;
    case kUserCorpMgr:
    case kUserAdmin:
        EnableField(kMemberField, false);
        break;
    case kUserBrMgr:
        EnableField(kMemberField, false);
        EnableField(kBranchField, false);
        break;
    // Other user types keep the fields as the scope call above left them.
    default:
        break;
    }
    SelectEditItem(kForField, QStringLiteral("ALL"), 0, 0);
    EnableField(kPosField, true);
    EnableField(kTypeField, true);
    if (market == kMarketCD) SelectEditItem(kPosField, QStringLiteral("ALL"), 0, 0);
    // The auction number is open only for the cash market with the auction letter selected. It is
    // emptied in either case, so a number from an earlier choice is not kept.
    const bool auction = market == kMarketCM &&
                         FieldText(kMarketField) == PreviousTradesInqText(IDS_MKT_AUCTION_LETTER);
    SetText(kAuctionField, QString());
    EnableField(kAuctionField, auction);
}

// Changes to fields other than the market and the instrument are ignored here and do not reach the
// base.
void CPreviousTradesInq::OnFieldChanged(int index) {
    if (index == kMarketField) {
        CComInquiryWnd::OnFieldChanged(index);
        SetText(kAuctionField, QString());
        EnableField(kAuctionField,
                    FieldText(kMarketField) == PreviousTradesInqText(IDS_MKT_AUCTION_LETTER));
        return;
    }
    if (index != kInstrumentField) return;
    InstrumentName name{};
    SetFieldText(name.name, FieldText(kInstrumentField).left(6).toLatin1());
    InstrumentRecord instrument{};
    // Text that the local database does not know, such as a name still being typed, changes
    // nothing; ValidateInstrument gives 0 for a known instrument. Without a local database the
    // change is ignored as well.
    if (!gLocalDB || gLocalDB->ValidateInstrument(name, &instrument) != 0) return;
    CComInquiryWnd::OnFieldChanged(index);
    // SelectInstrument must come first, as it sets the engine kind that SetupMarketFields is
    // given.
    SelectInstrument(FieldText(kInstrumentField));
    SetupMarketFields(m_nEngineKind);
}

// --- the criteria ---

int32_t CPreviousTradesInq::CriteriaTime(const QString& text) {
    const QString time = text.trimmed();
    if (time.isEmpty() || time == QLatin1String(kTimePrompt)) return 0;
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    const QByteArray clock = time.toLatin1() + ":00";
    return int32_t(
        gHandler.DateTimeToHostTime(nullptr, today.constData(), nullptr, clock.constData()));
}

// Copies the fields into m_Query for the engine. The query holds a pointer to m_QueryContract and
// not a copy, so that member must stay in place while the query is in use.
void CPreviousTradesInq::FillTradeCriteria() {
    TradeQueryCriteria& q = m_Query;
    q.contract = &m_QueryContract;
    q.startTime = CriteriaTime(FieldText(kStartField));
    q.endTime = CriteriaTime(FieldText(kEndField));
    const QString type = FieldText(kTypeField);
    // ALL gives 'A' and COVER gives 'V'; any other text, including an empty one, gives 'U'.
    q.cover = type == QLatin1String("ALL") ? 'A' : type == QLatin1String("COVER") ? 'V' : 'U';
    SetCriteriaText(q.userId, FieldText(kDealerField));
    SetCriteriaText(q.branchId, FieldText(kBranchField));
    SetCriteriaText(q.tradingMemberId, FieldText(kMemberField));
    // Ten characters without a terminator: "ALL CLIENTS" arrives as "ALL CLIENT".
    std::memset(q.account, 0, sizeof q.account);
    // The text is cut to the field's size before the copy, and Latin-1 takes one byte per
    // character, so the copy cannot run past the field. Shorter names are followed by zeros.
    const QByteArray account = FieldText(kForField).left(int(sizeof q.account)).toLatin1();
    std::memcpy(q.account, account.constData(), size_t(account.size()));
    const QString pos = FieldText(kPosField);
    // ALL gives 'A' and OPEN gives 'O'; any other text gives 'C'.
    q.position = pos == QLatin1String("ALL") ? 'A' : pos == QLatin1String("OPEN") ? 'O' : 'C';
}

void CPreviousTradesInq::ShowStatus(const QString& text) {
    GetLabel(kStatusLabel)->setText(text);
}

QString CPreviousTradesInq::StatusLine() const {
    return GetLabel(kStatusLabel)->text();
}

QString CPreviousTradesInq::TitleLine() const {
    return GetLabel(kTitleLabel)->text();
}

// Switches between the two states. The loops run over ranges of ids, so the scope fields and their
// captions must keep consecutive numbers from member to end time. The trade list is shown or
// hidden separately by ShowTradeList.
void CPreviousTradesInq::ShowCriteria(bool show) {
    // The base strip's fields and captions that the inquiry kind shows come back as they were.
    ShowBaseStrip(show, !show && m_nDisplayState == kCriteriaShown);
    for (int f = kMemberField; f <= kEndField; ++f)
        ShowField(f, show);
    for (int l = kMemberLabel; l <= kEndLabel; ++l)
        GetLabel(l)->setVisible(show);
    // Set after ShowBaseStrip, whose second argument is true only on the change from criteria to
    // list. Set earlier, that change would go unseen; a further page arriving while the list is up
    // passes false.
    m_nDisplayState = show ? kCriteriaShown : kListShown;
    if (show) {
        GetLabel(kTitleLabel)->setText(QStringLiteral("Previous Trades"));
        GetLabel(kTitleLabel)->setGeometry((width() - 300) / 2, 5, 300, 16);
        if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusKeep);
    } else {
        GetLabel(kTitleLabel)->setText(QString());
    }
}

void CPreviousTradesInq::ClearHostData() {
    m_Host = PrevTrades::HostReply{};
    m_bHostValues = 0;
}

// Returns 1 when the inquiry was answered or is waiting for the host, and 0 when it was refused. A
// refused instrument returns before the previous query is touched.
int CPreviousTradesInq::Submit() {
    CComInquiryWnd::Submit();
    InstrumentName name{};
    SetFieldText(name.name, FieldText(kInstrumentField).left(6).toLatin1());
    InstrumentRecord instrument{};
    if (!gLocalDB || gLocalDB->ValidateInstrument(name, &instrument) != 0) {
        SetStatusText(IDS_INQ_INVALID_INSTRUMENT);
        return 0;
    }
    // The contract is completed before FillTradeCriteria and Start, since the engine reads it
    // through the pointer in m_Query.
    m_QueryContract = Leg1Criteria();
    SetFieldText(m_QueryContract.marketType, FieldText(kMarketField).left(1).toLatin1());
    FillTradeCriteria();
    ClearHostData();
    // A new inquiry: a page the host still owes to the previous one is not shown.
    m_Trades.Drop();
    // The previous engine is destroyed before the new one is created. The instrument's id, and not
    // the market picked on opening, decides the engine and sets m_nEngineKind again.
    m_pQuery.reset();
    if (instrument.instrumentId <= kPreviousTradesInqLastCashInstrument) {
        m_pQuery = std::make_unique<CCMTradeQuery>();
        m_nEngineKind = kCashEngine;
    } else {
        m_pQuery = std::make_unique<CFOTradeQuery>();
        m_nEngineKind = kDerivativesEngine;
    }
    // The host header: the contract texts asked for, shown with a host reply.
    m_HostHeader = ContractDescriptor{};
    const ContractCriteria& c = m_QueryContract;
    auto put = [&](Descriptor::Field f, QByteArrayView text) {
        SetFieldText(m_HostHeader.bytes + f.offset, size_t(f.width), text);
    };
    put(Descriptor::kKind, ::FieldText(c.marketType));
    put(Descriptor::kInstrument, ::FieldText(c.instrumentName));
    put(Descriptor::kSymbol, ::FieldText(c.symbol));
    put(Descriptor::kSeries, ::FieldText(c.series));
    put(Descriptor::kExpiry, ::FieldText(c.expiry));
    put(Descriptor::kStrike, ::FieldText(c.strike));
    put(Descriptor::kOptionType, ::FieldText(c.optionType));
    put(Descriptor::kCaLevel, ::FieldText(c.caLevel));

    m_pQuery->Start(m_Query, 1);
    // Called right after Start, while ErrorId still says whether a host reply is owed.
    WatchTradesRequest();
    const int32_t error = m_pQuery->ErrorId;
    if (error == 0) {
        TakeEngineAnswer(true);
        return 1;
    }
    // Waiting for the host is not a failure: the criteria stay up until OnTradeReply brings the
    // page.
    if (error == TradeQueryError::kAwaitingHost) return 1;
    SetStatusText(error);
    if (m_nEngineKind == kCashEngine) {
        if (error == IDS_ORDER_AUCTION_NUMBER_MISSING) FocusField(kAuctionField);
        if (error == IDS_ORDER_CONTRACT_INVALID) FocusField(kSymbolField);
    }
    // The error has been shown, so it is cleared and not left on the engine for later readers of
    // ErrorId.
    m_pQuery->ErrorId = 0;
    return 0;
}

// From the list, the grids and status are emptied, the criteria come back and the window stays
// open. From the criteria, the fields are emptied, the base closes the view and the window kind is
// marked free again.
void CPreviousTradesInq::CloseView() {
    if (m_nDisplayState == kListShown) {
        CComInquiryWnd::CloseView();
        ClearGrids();
        ShowStatus(QString());
        ShowTradeList(false);
        ShowCriteria(true);
        return;
    }
    SetText(kTypeField, QString());
    SetText(kStartField, QString());
    SetText(kEndField, QString());
    CComInquiryWnd::CloseView();
    gApp.m_WindowKinds.SetFree(kWndPreviousTradesInq, 0, true);
}

// The client chosen in the picker that OnNotifyMessage opens goes into the For field.
int CPreviousTradesInq::OnClientPicked(win::WPARAM wParam, win::LPARAM lParam) {
    return TakeChosenClient(wParam, lParam, kForField);
}

// --- the host's replies ---

int CPreviousTradesInq::OnTradeReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // Frees the pool block on every way out, including a failed lock and the early returns below.
    // The message view points into the block, so nothing may keep it after this method returns.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 1;
    const int market = int(wParam & 0xFF) == kMarketCD ? kMarketCD : kMarketCM;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    const QByteArrayView message(reinterpret_cast<const char*>(data), length);
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    if (!header) return 1;
    // Every 1061 is counted, so that a page owed to an earlier request is never taken for the
    // latest one's.
    const bool trades = header->transCode == TransCode::PrevTradesReply;
    // Comes before the test for a waiting query, so that a late trades reply is counted even when
    // no engine is waiting for it. Summary replies are not counted.
    if (trades &&
        m_Trades.Take(header->transCode, CAwaitedReply::kNoKey) != CAwaitedReply::kCurrent)
        return 1;
    if (!m_pQuery || !m_pQuery->AwaitingReply) return 1;
    if (trades) {
        if (header->errorCode != 0)
            OnReplyError(message, market);
        else
            OnTradesReply(message, market);
    } else if (header->transCode == TransCode::PrevTradesSummaryReply) {
        if (header->errorCode != 0)
            OnReplyError(message, market);
        else
            OnSummaryReply(message, market);
    }
    return 1;
}

// A query answered without the host starts no wait, so no timeout text can appear for it.
void CPreviousTradesInq::WatchTradesRequest() {
    if (m_pQuery && m_pQuery->ErrorId == TradeQueryError::kAwaitingHost)
        m_Trades.Sent(GetSafeHwnd(), TransCode::PrevTradesReply);
}

// The status changes only when m_Trades reports that the wait for this timer has run out.
void CPreviousTradesInq::OnTimer(win::UINT_PTR id) {
    if (m_Trades.OnTimer(id))
        ShowStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

// Decodes into a local reply first, so a refused message leaves the stored one and the current
// display alone. An accepted one is stored, copied to the engine and shown as a page.
void CPreviousTradesInq::OnTradesReply(QByteArrayView message, int market) {
    PrevTrades::HostReply reply{};
    PrevTrades::Decoded decoded;
    if (market == kMarketCD) {
        const PrevTrades::ContractFacts facts =
            PrevTrades::FactsOf(TrimmedRight(DescriptorField(m_HostHeader, Descriptor::kSymbol)));
        decoded = PrevTrades::DecodeTradesReplyCD(
            message, TrimmedRight(::FieldText(m_Query.tradingMemberId)), facts.multiplier, reply);
    } else {
        const int16_t marketType = int16_t(gHandler.MarketTypeFromText(
            QString::fromLatin1(::FieldText(m_QueryContract.marketType))));
        decoded = PrevTrades::DecodeTradesReplyCM(message, marketType, reply);
    }
    if (decoded == PrevTrades::Decoded::Refused) {
        // A reply that says it holds more trades than it does is not shown.
        ShowStatus(QStringLiteral("The host's previous trades reply was incomplete"));
        return;
    }
    m_Host = reply;
    // The end of the list is not a refusal: the page is still shown, with the code kept on the
    // engine.
    m_pQuery->ErrorId = decoded == PrevTrades::Decoded::EndOfList ? IDS_END_OF_LIST : 0;
    ShowCriteria(false);
    SetTitleAsOf();
    if (market == kMarketCD) {
        m_bHostValues = 1;
        // The whole array is copied and not just the used rows, so no row of an earlier page
        // remains past the new count.
        std::copy(std::begin(m_Host.rows), std::end(m_Host.rows), m_pQuery->m_Rows);
        m_pQuery->m_nRows = m_Host.count;
        m_Layout = m_nEngineKind == kCashEngine ? PrevTrades::Layout::Series
                                                : PrevTrades::Layout::Derivatives;
        FillPage(HostPage());
    } else {
        std::copy(std::begin(m_Host.cmRows), std::end(m_Host.cmRows), m_pQuery->m_CMRows);
        m_pQuery->m_nRows = m_Host.count;
        m_Layout = PrevTrades::Layout::CashHost;
        FillCMHostPage();
    }
    ShowTradeList(true);
}

// Fills only columns 8 to 11 of the summary line; the others keep what they show. A message that
// does not decode changes nothing and leaves the query waiting.
void CPreviousTradesInq::OnSummaryReply(QByteArrayView message, int market) {
    QStringList cells;
    if (market == kMarketCD) {
        TradeSummary summary{};
        if (!PrevTrades::DecodeSummaryCD(message, summary)) return;
        cells = PrevTrades::SummaryCells(PrevTrades::Layout::Derivatives, m_HostHeader, summary, 0,
                                         m_Facts.decimals);
    } else {
        PrevTrades::CMTradeSummary summary{};
        if (!PrevTrades::DecodeSummaryCM(message, summary)) return;
        cells = PrevTrades::CashHostSummaryCells(m_HostHeader, summary);
    }
    for (int c = 8; c <= 11; ++c)
        m_pSummaryGrid->SetItemText(0, c, cells[c], 0);
    m_pSummaryGrid->viewport()->update();
    // From here OnTradeReply drops further replies for this query until the flag is set again.
    m_pQuery->AwaitingReply = 0;
}

// Returns to the criteria with the host's reason in the status line, so the user can correct the
// entry and ask again.
void CPreviousTradesInq::OnReplyError(QByteArrayView message, int market) {
    const QString text = PrevTrades::RejectionText(message, market);
    ShowTradeList(false);
    ShowCriteria(true);
    ShowStatus(text);
    if (m_nEngineKind == kCashEngine) FocusField(kAuctionField);
}

// Keys that ListKey maps to 0, and all keys while the criteria are shown, go to the base.
void CPreviousTradesInq::keyPressEvent(QKeyEvent* e) {
    if (m_nDisplayState == kListShown) {
        const int key = ListKey(e);
        if (key) {
            OnListKey(key);
            return;
        }
    }
    CComInquiryWnd::keyPressEvent(e);
}

win::LRESULT CPreviousTradesInq::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    const win::HWND from = NotifySender(lParam);
    // Grid messages are recognised by their sender and handled first, before the structure is read
    // as an edit field's. A grid not yet created is skipped.
    for (CGGrid* grid : {m_pSummaryGrid, m_pTradeGrid, m_pTotalsGrid})
        if (grid && from == grid->GetSafeHwnd())
            return OnListNotify(reinterpret_cast<const void*>(lParam)) ? 1 : 0;
    const auto* nm = reinterpret_cast<const NMGEDIT*>(lParam);
    const int field = int(wParam);
    if (m_nDisplayState == kCriteriaShown) {
        // A negative GetKeyState means that Ctrl is held down. Ctrl+Down in the For field opens
        // the client picker, whose choice comes back as a ClientChosen message.
        if (nm->code == win::VK_DOWN && win::GetKeyState(win::VK_CONTROL) < 0 &&
            field == kForField) {
            OpenClientPicker(this, m_nEngineKind, kWndPreviousTradesInq);
            return 0;
        }
        // With a trade window shown, Escape sets the frame's default focus to the market watch
        // before the key is forwarded, and the base does not see it. Without one, it takes the
        // base's usual path.
        if (nm->code == win::VK_ESCAPE && TradeWindowShown()) {
            if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusMarketWatch);
            ForwardKey(win::VK_ESCAPE, 0);
            return 0;
        }
    }
    return OnNotify(wParam, lParam);
}
