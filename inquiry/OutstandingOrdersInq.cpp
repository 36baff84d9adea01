/*
 * Runs a window that switches between a strip of criteria fields and a list of buy and sell
 * orders. Submit turns the fields into m_Query and m_QueryContract, picks a query engine, and
 * either shows the page it returns or waits for OnHostReply, where m_Reply matches the answer to
 * the request. Page keys go to the same engine through OnPageKey, so m_pQuery must live as long as
 * the list does; HideList and CloseView drop it. m_nDisplayState decides what keys and closing do,
 * and ShowCriteria changes it.
 */
#include "inquiry/OutstandingOrdersInq.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "inquiry/CMOrderQuery.h"
#include "limits/ClientDialogs.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <tuple>
#include <utility>

namespace {

using namespace ctrl;

constexpr std::uint32_t kOutstandingOrdersInqChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kOutstandingOrdersInqTextStyle =
    kOutstandingOrdersInqChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kOutstandingOrdersInqListStyle =
    kOutstandingOrdersInqChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kOutstandingOrdersInqLabelStyle =
    kOutstandingOrdersInqChild | SS_CENTERIMAGE | SS_CENTER;
constexpr int kFieldFontSlot = 8;
constexpr int kLabelHeight = 16;
constexpr int kCaptionTop = 30;
constexpr int kFieldTop = 57;
constexpr int kFieldHeight = 13;
constexpr int kStatusHeight = 13;
// The second row's captions start two pixels below the first row's fields: 57 + 13 + 2 = 72.
constexpr int kScopeCaptionTop = kFieldTop + kFieldHeight + 2;
// Submit sends instrument ids up to this one to CCMOrderQuery and higher ones to CFOOrderQuery.
constexpr int kLastCashInstrument = 100;
// OnFieldChanged leaves the book type open to choice only for instrument ids above this one.
constexpr int kLastUnderlying = 200;
constexpr char kTitlePrefix[] = "                     Outstanding  Orders  as  of  ";

const char* const kOrderTypeItems[] = {"ALL", "COL"};

// The second row's captions and fields: under a first-row caption, moved by some pixels, and
// their widths.
using W = COutstandingOrdersInq;
const CComInquiryWnd::ScopePlace kScopePlaces[] = {
    {W::kMemberField, W::kMemberLabel, 0, 0, 40, "TM"},
    {W::kBranchField, W::kBranchLabel, 1, 5, 40, " Branch"},
    {W::kDealerField, W::kDealerLabel, 2, -40, 60, "Dealer"},
    {W::kForField, W::kForLabel, 3, -95, 80, "For"},
    {W::kPosField, W::kPosLabel, 4, -75, 60, "Pos"},
    {W::kOrderTypeField, W::kOrderTypeLabel, 5, -40, 70, "Order Type"},
};

// What the host-response interpreter reads of the window on its own thread.
std::atomic<const win::CMsgTarget*> g_watchWindow{nullptr};
std::atomic<bool> g_watchShowing{false};
std::atomic<int32_t> g_watchToken{0};

QString OutstandingOrdersInqText(int id) {
    return StringTable::LoadString(std::uint16_t(id));
}

// A market other than kMarketCM falls back to kMarketCD, so the index into m_Sessions is one of
// these two.
const CMarketSession& Session(int market) {
    return gApp.m_Sessions[market == kMarketCM ? kMarketCM : kMarketCD];
}

} // namespace

const ViewClass COutstandingOrdersInq::kClass{"COutstandingOrdersInq",
                                              [] { return new win::Final<COutstandingOrdersInq>; }};

void InstallOutstandingOrdersWindow() {
    CWindowCreator::SetViewClass(kWndOutstandingOrdersInq, &COutstandingOrdersInq::kClass);
}

COutstandingOrdersInq::COutstandingOrdersInq() : CComInquiryWnd(kAddedFields, kAddedLabels) {
    m_nWindowKind = kWndOutstandingOrdersInq;
    // The engine reaches the contract through this pointer. Submit assigns m_QueryContract by
    // value, so the address stays good for the life of the window.
    m_Query.contract = &m_QueryContract;
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(win::UINT_PTR(id));
        return win::LRESULT(0);
    });
    // Another inquiry window opening: the strip's texts go back to their defaults and the
    // window hides, whatever it shows.
    OnMessage(Msg::InquiryOpening, [this](win::WPARAM, win::LPARAM) {
        // The qualified call goes past this class's own CloseView, which would only step back from
        // the list to the criteria.
        CComInquiryWnd::CloseView();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(Msg::InquiryOrderCommand,
              [this](win::WPARAM w, win::LPARAM) { return OnOrderCommand(int(w)); });
    OnMessage(Msg::OrderCancelledNotice,
              [this](win::WPARAM w, win::LPARAM l) { return OnCancelConfirmed(w, l); });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientChosen(w, l); });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    CreateScopeFields();
    CreateResultGrids();
    // The window is made known last, once its fields and grids exist.
    g_watchWindow = this;
}

COutstandingOrdersInq::~COutstandingOrdersInq() {
    const win::CMsgTarget* self = this;
    // The pointer is cleared only if it still names this window, so destroying an older window
    // does not hide a newer one. The exchange writes to its first argument when it fails, hence
    // the local copy.
    g_watchWindow.compare_exchange_strong(self, nullptr);
}

// The three values are loaded one after another. Each is whole in itself, but the window can
// publish a change between two loads, so they are not one snapshot.
OrderListWatch COutstandingOrdersInq::CancelWatch() {
    return {g_watchWindow.load(), g_watchShowing.load(), g_watchToken.load()};
}

// This has to run after a change of the display state, or the other thread goes on with the old
// one. ShowCriteria calls it at its end.
void COutstandingOrdersInq::PublishWatch() {
    g_watchShowing = m_nDisplayState == kListShown;
    g_watchToken = GetInquiryToken();
}

// --- creation ---

void COutstandingOrdersInq::CreateScopeFields() {
    for (const ScopePlace& p : kScopePlaces) {
        // Captions and fields are created at 0,0 with their size only; LayoutCriteria puts them in
        // place.
        CreateLabel(QString::fromLatin1(p.caption), kOutstandingOrdersInqLabelStyle,
                    QRect(0, 0, p.width, kLabelHeight), this, 0, QColor(Qt::black),
                    QColor(100, 150, 0), p.label);
        // The choice between a list and a typed field rests on the order of the field ids:
        // kForField and the ids above it are read-only lists, and those below it are typed.
        const bool list = p.field >= kForField;
        CreateEdit(QString(),
                   list ? kOutstandingOrdersInqListStyle : kOutstandingOrdersInqTextStyle,
                   QRect(0, 0, p.width, kFieldHeight), this, p.field,
                   list ? CGEdit::KindValueList : CGEdit::KindAlphaNumeric, 1, 0, -1);
    }
    // The limits for member, branch and For agree with the widths at which FillQueryCriteria and
    // MatchingOrdersCriteria cut these texts, so nothing typed is lost there.
    LimitEditText(kMemberField, 5);
    LimitEditText(kBranchField, 3);
    LimitEditText(kDealerField, 5);
    LimitEditText(kForField, 10);
    FillChoices(kForField, kForChoices);
    FillChoices(kPosField, kPosChoices);
    FillChoices(kOrderTypeField, kOrderTypeItems);
}

void COutstandingOrdersInq::LayoutCriteria() {
    PlaceScopeRow(kScopePlaces, int(std::size(kScopePlaces)), kScopeCaptionTop, kLabelHeight,
                  kFieldHeight);
    GetLabel(kStatusLabel)->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}

void COutstandingOrdersInq::resizeEvent(QResizeEvent* e) {
    CComInquiryWnd::resizeEvent(e);
    // The status line keeps to the bottom edge: in a window 155 high it starts at 142.
    GetLabel(kStatusLabel)->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    LayoutGrids();
}

void COutstandingOrdersInq::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    p.rect.left = 0;
    // Only the top is scaled with the screen; the height stays 155. A factor of 1.5 gives 304 for
    // the top, cut from 304.5, and 459 for the bottom.
    p.rect.top = int(203 * gApp.m_fYFactor);
    p.rect.right = gApp.ScreenSize().width();
    p.rect.bottom = p.rect.top + 155;
    p.minWidth = 300;
    p.maxWidth = 700;
    p.minHeight = 155;
    p.maxHeight = 170;
    p.stackLevel = 30;
    p.hitTestMode = 2;
    p.sizingMode = 0;
    p.displayMode = 0;
    p.tabsState = 2;
    p.captionState = 0;
    p.flag52 = 0;
    p.titleLimit = 60;
    p.selectedTab = 0;
    frame->setWindowTitle(QStringLiteral("Outstanding Orders Inquiry"));
}

int COutstandingOrdersInq::GetWindowId() {
    return MakeWindowId();
}

// --- opening ---

int COutstandingOrdersInq::ShowView(int, const void* parameter) {
    // One inquiry window at a time: the common one closes.
    if (CMDIChildView* common = CMDIChildView::InSlot(kWndComInquiry, 0))
        win::PostMessage(common->GetSafeHwnd(), Msg::InquiryOpening, 0, 0);
    m_bOpening = 1;
    // Msg::InquiryOpening can hide the window while its list is up, so opening it again first goes
    // back to the criteria.
    ShowResultGrids(false);
    ShowCriteria(true);
    CComInquiryWnd::ShowView(kOutstandingOrders, parameter);
    LayoutCriteria();
    if (const QFont* font = gApp.m_pFonts[kFieldFontSlot].get())
        for (int f = kMemberField; f <= kOrderTypeField; ++f)
            Field(f)->setFont(*font);
    const int shown = OpenWithDefaultContract();
    m_bOpening = 0;
    return shown;
}

int COutstandingOrdersInq::OpenWithDefaultContract() {
    ContractDescriptor selected{};
    gHandler.GetSelectedContract(selected);
    const QByteArrayView instrument =
        TrimmedRight(DescriptorField(selected, Descriptor::kInstrument));
    const QByteArrayView symbol = TrimmedRight(DescriptorField(selected, Descriptor::kSymbol));
    const bool cdLoggedOn = gApp.m_Sessions[kMarketCD].m_bLoggedOn.load() != 0;
    int market = kMarketCD;
    // The selected contract is kept only if there is one and its market is logged on. Otherwise
    // the fields start from "FUTCUR" or "EQUITY", by the current market, with "SYMBOL" as
    // placeholder.
    if (instrument.isEmpty() || !cdLoggedOn) {
        market = gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
        if (market == kMarketCD) {
            SelectEditItem(kInstrumentField, QStringLiteral("FUTCUR"), 0, 0);
            SetFuturesFields(kInstrumentField);
        } else {
            SelectEditItem(kInstrumentField, QStringLiteral("EQUITY"), 0, 0);
            SetUnderlyingFields(kInstrumentField);
        }
        SetText(kSymbolField, QStringLiteral("SYMBOL"));
    }
    // The market has to be settled by now, because it decides the book types, the scope fields and
    // whether Pos is shown.
    SetupMarketFields(market);
    EnableField(kInstrumentField, true);
    FocusField(kInstrumentField);
    if (CGEdit* e = Field(kInstrumentField)) e->selectAll();
    // The hint to log on appears only when a contract was selected and could not be used; with
    // none selected there is nothing to explain.
    if (!instrument.isEmpty() && !cdLoggedOn)
        ShowStatus(OutstandingOrdersInqText(IDS_INQ_LOG_INTO_SEGMENT));

    // With "Disable Inquiry" on, a contract chosen elsewhere is asked for at once.
    if (gApp.m_bDisablePrimary && !symbol.isEmpty() && symbol != "SYMBOL") {
        if (!cdLoggedOn) {
            win::MessageBox(0,
                            QStringLiteral("Cannot default.You are not logged on into this market"),
                            QStringLiteral("ZOVA-CDS"), win::MB_OK | win::MB_ICONEXCLAMATION);
            return 1;
        }
        SubmitOnOpening();
    }
    return 1;
}

void COutstandingOrdersInq::SetupMarketFields(int market) {
    m_nMarket = market;
    // OnFieldChanged comes through here again for each valid instrument, so the lists are emptied
    // before they are filled, or their entries would pile up.
    ClearEdit(kMarketField);
    AddEditItem(kMarketField, QStringLiteral("N"), 0);
    SelectEditItem(kMarketField, QStringLiteral("N"), 0, 0);
    if (market == kMarketCD) {
        ClearEdit(kBookTypeField);
        AddEditItem(kBookTypeField, OutstandingOrdersInqText(IDS_INQ_BOOK_REGULAR), 0);
        AddEditItem(kBookTypeField, QStringLiteral("ALL"), 1);
        AddEditItem(kBookTypeField, QStringLiteral("SL/MIT"), 2);
        SelectEditItem(kBookTypeField, OutstandingOrdersInqText(IDS_INQ_BOOK_REGULAR), 0, 0);
        SetUserScopeFieldsCD(kMemberField, kBranchField, kDealerField);
    } else {
        SetUserScopeFieldsCM(kMemberField, kBranchField, kDealerField);
    }
    SelectEditItem(kForField, QStringLiteral("ALL"), 0, 0);
    const bool cd = market == kMarketCD;
    ShowField(kPosField, cd);
    GetLabel(kPosLabel)->setVisible(cd);
    if (cd) {
        SelectEditItem(kPosField, QStringLiteral("ALL"), 0, 0);
        SelectEditItem(kOrderTypeField, QStringLiteral("ALL"), 0, 0);
    }
    // This comes last because it compares the member, branch and dealer fields that were filled
    // above.
    UpdateOrderTypeField();
}

void COutstandingOrdersInq::OnFieldChanged(int index) {
    if (index == kInstrumentField) {
        InstrumentName name{};
        SetFieldText(name.name, FieldText(kInstrumentField).left(6).toLatin1());
        InstrumentRecord instrument{};
        // A name that is not a known instrument, such as one half typed, leaves the other fields
        // as they are, and the base class is not told of the change.
        if (!gLocalDB || gLocalDB->ValidateInstrument(name, &instrument) != 0) return;
        CComInquiryWnd::OnFieldChanged(index);
        SetupMarketFields(kMarketCD);
        // Id 150 turns the book type field off and id 201 turns it on. This follows
        // SetupMarketFields, which has just put the field back to the regular book.
        EnableField(kBookTypeField, instrument.instrumentId > kLastUnderlying);
        return;
    }
    CComInquiryWnd::OnFieldChanged(index);
}

// --- the criteria ---

bool COutstandingOrdersInq::IsOwnScope() const {
    const CMarketSession& s = Session(m_nMarket);
    const QString member = FieldText(kMemberField), branch = FieldText(kBranchField),
                  dealer = FieldText(kDealerField);
    // An empty field never counts as the user's own scope, even if the session's member id were
    // empty too.
    if (member.isEmpty() || branch.isEmpty() || dealer.isEmpty()) return false;
    // Branch and dealer are compared as text, so "012" does not equal 12.
    return member == QString::fromLatin1(s.m_szMemberId) &&
           dealer == QString::number(s.m_nUserId) && branch == QString::number(s.m_nBranch);
}

void COutstandingOrdersInq::UpdateOrderTypeField() {
    if (IsOwnScope()) {
        EnableField(kOrderTypeField, true);
        return;
    }
    // The field goes back to "ALL" before it is disabled, so a filter chosen for the user's own
    // orders does not stay behind where it cannot be changed.
    SelectEditItem(kOrderTypeField, QStringLiteral("ALL"), 0, 0);
    EnableField(kOrderTypeField, false);
}

void COutstandingOrdersInq::FillQueryCriteria() {
    OrderInquiryCriteria& q = m_Query;
    q.contract = &m_QueryContract;
    SetFieldText(q.memberId, FieldText(kMemberField).left(5).toLatin1());
    // Text that is not a number gives 0 for the branch, and likewise for the user.
    q.branch = int16_t(FieldText(kBranchField).toInt());
    q.userId = FieldText(kDealerField).toInt();
    SetFieldText(q.account, FieldText(kForField).left(10).toLatin1());
    const QString pos = FieldText(kPosField);
    // Only the first letter is kept here; Submit turns it into the digit the engine gets.
    q.openClose = pos.isEmpty() ? '\0' : pos.at(0).toLatin1();
    const QString type = FieldText(kOrderTypeField);
    q.orderTypeFilter = type == QLatin1String("COL")       ? 1
                        : type == QLatin1String("BOC")     ? 2
                        : type == QLatin1String("BOC-COL") ? 3
                                                           : 0;
}

void COutstandingOrdersInq::ShowStatus(const QString& text) {
    GetLabel(kStatusLabel)->setText(text);
}

QString COutstandingOrdersInq::StatusLine() const {
    return GetLabel(kStatusLabel)->text();
}

void COutstandingOrdersInq::ShowCriteria(bool show) {
    // The base strip's fields and captions that the inquiry kind shows come back as they were.
    ShowBaseStrip(show, !show && m_nDisplayState == kCriteriaShown);
    // The Pos field and its caption belong to kMarketCD alone. The loops here run over id ranges,
    // so the scope fields and their captions must keep consecutive ids.
    const bool cd = m_nMarket == kMarketCD;
    for (int f = kMemberField; f <= kOrderTypeField; ++f)
        ShowField(f, show && (f != kPosField || cd));
    for (int l = kMemberLabel; l <= kOrderTypeLabel; ++l)
        GetLabel(l)->setVisible(show && (l != kPosLabel || cd));
    // The state changes only after ShowBaseStrip, whose second argument depends on the old one: it
    // is true when going from criteria to list and false when the list was up already.
    // PublishWatch follows so that it passes on the new state.
    m_nDisplayState = show ? kCriteriaShown : kListShown;
    PublishWatch();
}

void COutstandingOrdersInq::DiscardEngine() {
    // The awaited reply is dropped along with the engine, since a late one would have nothing left
    // to read it.
    m_Reply.Drop();
    m_pQuery.reset();
}

// Returns 0 when a check refuses the inquiry and 1 when it was carried out or sent, which includes
// finding no orders.
int COutstandingOrdersInq::Submit() {
    CComInquiryWnd::Submit();
    // The base resolved the contract into leg 1 (its token) unless a check failed and said so.
    if (Leg1Criteria().token == 0) return 0;
    FillQueryCriteria();
    InstrumentName name{};
    SetFieldText(name.name, FieldText(kInstrumentField).left(6).toLatin1());
    InstrumentRecord instrument{};
    if (!gLocalDB || gLocalDB->GetInstrumentInfo(name, &instrument) != 0) {
        SetStatusText(IDS_INQ_INVALID_INSTRUMENT);
        return 0;
    }
    // The contract is copied so that the placeholders can be blanked below without changing leg 1
    // of the base class.
    m_QueryContract = Leg1Criteria();
    ContractCriteria& c = m_QueryContract;
    if (::FieldText(c.symbol) == "SYMBOL") std::memset(c.symbol, 0, sizeof c.symbol);
    if (::FieldText(c.expiry) == "DDMMMYYYY") std::memset(c.expiry, 0, sizeof c.expiry);
    // The letter from the Pos field becomes a digit: 'O' gives '1', 'C' gives '2', and anything
    // else, an empty field included, gives '0'.
    m_Query.openClose = m_Query.openClose == 'O' ? '1' : m_Query.openClose == 'C' ? '2' : '0';
    // For "PRO" the member id takes the place of the account: with member "01234" the engine looks
    // for account "01234".
    if (::FieldText(m_Query.account) == "PRO")
        SetFieldText(m_Query.account, TrimmedRight(::FieldText(m_Query.memberId)));
    // A new inquiry: what the host still owes to the previous one is not shown.
    m_Reply.Drop();
    // The cash market's orders are kept in a book of their own.
    if (instrument.instrumentId <= kLastCashInstrument)
        m_pQuery = std::make_unique<CCMOrderQuery>();
    else
        m_pQuery = std::make_unique<CFOOrderQuery>();

    const QString type = FieldText(kOrderTypeField);
    // UpdateOrderTypeField runs when Tab leaves a scope field, so a scope changed in another way
    // can still stand beside "COL". This check catches it before the engine starts.
    if (type != QLatin1String("ALL") && !IsOwnScope()) {
        ShowStatus(QStringLiteral("Inquiry for ") + type +
                   QStringLiteral(" order type is not allowed for other branches and users"));
        FocusField(kOrderTypeField);
        return 0;
    }
    m_Page = OrderQueryResult{};
    m_bHostAsked = 0;
    int32_t error = 0;
    // There are three outcomes: 0 with a string id in error, 1 with kAwaitingHost when the page
    // will come later, or 1 with m_Page already filled from here.
    const int started = m_pQuery->Start(&m_Query, error, m_Page);
    if (!started) {
        SetStatusText(error);
        return 0;
    }
    if (error == OrderQueryError::kAwaitingHost) {
        // The flag lets OnHostReply accept the answer and keeps ReadOwnOrdersAgain away from a
        // host page. The token given to m_Reply is what the reply's own token is matched with.
        m_bHostAsked = 1;
        m_Reply.Sent(GetSafeHwnd(), TransCode::OutstandingOrdersReply, m_pQuery->HostToken());
        return 1;
    }
    if (m_Page.buyCount > 0 || m_Page.sellCount > 0) {
        ClearOrderGrids();
        ShowPage();
        return 1;
    }
    SetStatusText(IDS_NO_OUTSTANDING_ORDERS);
    // The criteria stay on screen for another try, and no engine is kept without a list.
    DiscardEngine();
    return 1;
}

void COutstandingOrdersInq::ShowPage() {
    // Switching the state comes first, as it hides the criteria in whose place the grids appear.
    // On a further host page the list is up already and this changes little.
    ShowCriteria(false);
    ShowStatus(QString());
    FillOrderGrids();
    ShowTitle();
    ShowTotals();
    ShowResultGrids(true);
    CGLabel* title = GetLabel(kTitleLabel);
    ShowReadingTime();
    LayoutGrids();
    title->show();
}

void COutstandingOrdersInq::ShowPageAgain() {
    // The selected order stays selected while it is listed; else the row that took its place.
    int grid = m_pBuyGrid->GetCurRow() >= 0 ? kBuyGridId : kSellGridId;
    int row = List(grid)->GetCurRow();
    // The number has to be read before ClearOrderGrids empties the rows; afterwards it is the only
    // way to find the order again.
    const double selected = OrderNumberAt(grid, row);
    ClearOrderGrids();
    ShowStatus(QString());
    FillOrderGrids();
    ShowTitle();
    ShowTotals();
    ShowReadingTime();
    // If no row was selected before, none is selected now.
    if (row < 0) return;
    // Both grids are searched. If the order is gone, grid and row keep their old values.
    for (const int g : {kBuyGridId, kSellGridId})
        for (int r = 0; r < OrderCount(g); ++r)
            if (OrderNumberAt(g, r) == selected) std::tie(grid, row) = std::pair(g, r);
    if (OrderCount(grid) == 0) return;
    // The old row may lie past the end of a shorter list: row 3 with three orders left becomes row
    // 2.
    SelectListRow(grid, std::min(row, OrderCount(grid) - 1), false);
}

void COutstandingOrdersInq::ShowReadingTime() {
    GetLabel(kTitleLabel)
        ->setText(QLatin1String(kTitlePrefix) + gApp.m_ExchangeClock.GetTimeText());
}

int COutstandingOrdersInq::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // The block goes back to the pool on each return below. The message and everything viewed in
    // it are valid only until then, so what is kept must be copied.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 1;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    const QByteArrayView message(reinterpret_cast<const char*>(data), length);
    // A page shorter than its record is given back unread; a refusal is shorter and read.
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    if (!header || (header->errorCode == 0 && length < int(sizeof(OrderInquiryReply)))) return 1;
    // A page carries its contract's token back; a refusal carries none.
    const std::optional<OrderInquiryReply> page =
        header->errorCode == 0 ? ReadMessage<OrderInquiryReply>(message) : std::nullopt;
    const std::int64_t key = page ? FromWire(page->token) : CAwaitedReply::kNoKey;
    // Anything but the answer to the latest request is let go here, as is a reply that comes when
    // the engine is gone or the list was read locally.
    if (m_Reply.Take(header->transCode, key) != CAwaitedReply::kCurrent || !m_bHostAsked ||
        !m_pQuery)
        return 1;
    int32_t error = 0;
    char text[129] = {};
    OrderQueryResult result{};
    m_pQuery->OnReply(message, error, result, text);
    // After OnReply this value means a refusal, with the host's words in text; the page shown
    // stays.
    if (error == OrderQueryError::kAwaitingHost) {
        ShowStatus(QString::fromLatin1(text));
    } else if (error != 0) {
        // The code is remembered so that OnPageKey can answer the same key at the same end of the
        // list without asking again.
        m_nLastReplyCode = error;
        ShowStatus(QString::fromLatin1(text));
    } else if (result.buyCount == 0 && result.sellCount == 0 && m_nDisplayState == kCriteriaShown) {
        SetStatusText(IDS_NO_OUTSTANDING_ORDERS);
        DiscardEngine();
    } else {
        m_Page = result;
        ClearOrderGrids();
        ShowPage();
        m_nMarket = m_Page.valid;
    }
    return 1;
}

void COutstandingOrdersInq::OnTimer(win::UINT_PTR id) {
    // The engine is kept when the wait runs out, so a list on screen can still be paged.
    if (m_Reply.OnTimer(id)) ShowStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

void COutstandingOrdersInq::OnPageKey(int key) {
    if (m_nDisplayState != kListShown || !m_pQuery) return;
    // After the end of the list was reached, another Page Down is answered here. Any other key
    // clears the code below, and a later Page Down then goes to the engine again.
    if ((m_nLastReplyCode == IDS_FIRST_PAGE_VIEWED && key == OrderQueryKey::kPageUp) ||
        (m_nLastReplyCode == IDS_END_OF_LIST && key == OrderQueryKey::kPageDown)) {
        SetStatusText(m_nLastReplyCode);
        return;
    }
    m_nLastReplyCode = 0;
    ShowStatus(QString());
    // The engine fills a local page, so m_Page stays as shown when the key fails or the host has
    // to be asked.
    OrderQueryResult page{};
    int contractChanged = 0;
    int32_t error = 0;
    m_pQuery->Navigate(key, page, contractChanged, error, &m_Query);
    if (error == OrderQueryError::kAwaitingHost) {
        // The new page arrives through OnHostReply, which replaces the grids; until then the old
        // rows stay up.
        m_Reply.Sent(GetSafeHwnd(), TransCode::OutstandingOrdersReply, m_pQuery->HostToken());
        return;
    }
    if (error != 0) {
        SetStatusText(error);
        return;
    }
    if (contractChanged) ClearOrderGrids();
    const OrderQueryResult previous = m_Page;
    m_Page = page;
    // Within one contract the title already shown is carried over into the new page. Only a change
    // of contract brings a new title, and ShowTitle runs for that case alone.
    if (!contractChanged) std::memcpy(m_Page.title, previous.title, sizeof m_Page.title);
    FillOrderGrids();
    ShowTotals();
    if (contractChanged) ShowTitle();
    if (OrderWindowShown()) {
        // The selection is read after the grids are filled, so the order window gets the key
        // together with the order number now on that row.
        const auto [grid, row] = SelectedOrder();
        const double number = OrderNumberAt(grid, row);
        ForwardKey(key, &number);
    }
}

void COutstandingOrdersInq::CloseView() {
    // Closing goes in two steps: from the list back to the criteria, and from the criteria out of
    // the window.
    if (m_nDisplayState == kListShown) {
        HideList();
        return;
    }
    CComInquiryWnd::CloseView();
    // The window is hidden with the session's own member, branch and dealer in its fields, so a
    // scope looked up for someone else does not carry over.
    ResetScopeToSession();
    gApp.m_WindowKinds.SetFree(kWndOutstandingOrdersInq, 0, true);
    DiscardEngine();
}

void COutstandingOrdersInq::HideList() {
    ClearOrderGrids();
    ShowResultGrids(false);
    DiscardEngine();
    ShowCriteria(true);
    CGLabel* title = GetLabel(kTitleLabel);
    title->setText(GetCaption());
    // The title is centred at a width of 300: in a window 1000 wide it starts at 350.
    title->setGeometry((width() - 300) / 2, 5, 300, 16);
}

void COutstandingOrdersInq::ResetScopeToSession() {
    const CMarketSession& s = Session(m_nMarket);
    SetText(kMemberField, QString::fromLatin1(s.m_szMemberId));
    SetText(kBranchField, QString::number(s.m_nBranch));
    SetText(kDealerField, QString::number(s.m_nUserId));
}

int COutstandingOrdersInq::OnClientChosen(win::WPARAM wParam, win::LPARAM lParam) {
    // The client picked in the dialog that OnNotifyMessage opens arrives here and goes into the
    // For field.
    return TakeChosenClient(wParam, lParam, kForField);
}

void COutstandingOrdersInq::keyPressEvent(QKeyEvent* e) {
    const int key = ListKey(e);
    if (m_nDisplayState == kListShown && key == win::VK_ESCAPE) {
        // Escape takes the same path as when it is pressed inside a grid, so it works alike
        // wherever the focus is.
        OnListKey(kBuyGridId, win::VK_ESCAPE, 0, false);
        return;
    }
    // ListKey gives 0 for a key that means nothing to the list, and such a key goes on to the base
    // class.
    if (m_nDisplayState == kListShown && key) {
        OnPageKey(key);
        return;
    }
    CComInquiryWnd::keyPressEvent(e);
}

win::LRESULT COutstandingOrdersInq::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    const win::HWND from = NotifySender(lParam);
    // Grids are told apart by their window handle, before wParam is read as a field id. The null
    // test matters because this handler is installed, and the fields are created, before the grids
    // exist.
    for (CGGrid* grid : {m_pTitleGrid, m_pBuyGrid, m_pBuyTotalGrid, m_pSellGrid, m_pSellTotalGrid})
        if (grid && from == grid->GetSafeHwnd())
            return OnGridNotify(reinterpret_cast<const void*>(lParam)) ? 1 : 0;
    const auto* nm = reinterpret_cast<const NMGEDIT*>(lParam);
    const int field = int(wParam);
    if (m_nDisplayState == kCriteriaShown) {
        // Leaving a scope field with Tab is the moment to decide again whether the order type may
        // be chosen.
        if (nm->code == win::VK_TAB &&
            (field == kMemberField || field == kBranchField || field == kDealerField))
            UpdateOrderTypeField();
        // Ctrl+Down in the For field opens the client picker instead of the field's own list. A
        // negative key state means that Ctrl is held down.
        if (field == kForField && nm->code == win::VK_DOWN &&
            win::GetKeyState(win::VK_CONTROL) < 0) {
            OpenClientPicker(this, m_nMarket, kWndOutstandingOrdersInq);
            return 0;
        }
    }
    return OnNotify(wParam, lParam);
}
