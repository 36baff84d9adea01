/*
 * Lets the user enter a contract and a scope, then shows the matching activity log one page at a
 * time in the same window. m_bCriteriaMode says which of the two faces is up: the entry fields, or
 * the header grid above the activity grid. Submitting copies the fields into m_Criteria and starts
 * a query held in m_pQuery. A local query shows its first page at once, while a host query waits
 * in m_Reply until the message or a timeout comes. Page keys reuse the same query, and
 * m_nDirection carries the asked direction from the key to the page that is shown. A null m_pQuery
 * means that there is nothing to page, and the reply, timer and key handlers stop on it.
 */
#include "orderbook/ActivityLogInq.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "inquiry/InquiryListKit.h"
#include "limits/ClientDialogs.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "orderbook/ActivityLogList.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/SelectedContractSource.h"
#include "shell/SysConfiguration.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

using namespace ctrl;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kTextStyle = kChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kListStyle = kChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kLabelStyle = kChild | SS_CENTERIMAGE | SS_CENTER;
constexpr int kGridFontSlot = 2;
constexpr int kFieldFontSlot = 8;
constexpr int kLabelHeight = 16;
constexpr int kCaptionTop = 30;
constexpr int kFieldTop = 57;
constexpr int kFieldHeight = 13;
constexpr int kStatusHeight = 13;
// The second row stands under the first row's fields: its captions, then its fields.
constexpr int kScopeCaptionTop = kFieldTop + kFieldHeight + 2;
// Ids up to and including this one belong to the cash market: 200 gives kMarketCM, 201 gives
// kMarketCD. The id 0 that stands for a failed lookup therefore counts as cash too.
constexpr int kHighestCashInstrument = 200;
constexpr std::uint32_t kHeaderGridOptions = 1;
constexpr std::uint32_t kActivityGridOptions = 0x10106AE;
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);

// The second row's captions and fields: under a first-row caption, moved by some pixels, and
// their widths.
const CComInquiryWnd::ScopePlace kActivityScopePlaces[] = {
    {CActivityLogInq::kMemberField, CActivityLogInq::kMemberLabel, 0, 0, 40, "TM"},
    {CActivityLogInq::kBranchField, CActivityLogInq::kBranchLabel, 1, 5, 40, " Branch"},
    {CActivityLogInq::kDealerField, CActivityLogInq::kDealerLabel, 2, -40, 60, "Dealer"},
    {CActivityLogInq::kForField, CActivityLogInq::kForLabel, 3, -95, 80, "For"},
    {CActivityLogInq::kPosField, CActivityLogInq::kPosLabel, 4, -75, 60, "Pos"},
};

QColor WindowColour(int index) {
    return inquiry_kit::WindowColour(kWndActivityLogInq, index);
}

using win::ToColorRef;

QString DefaultExportChooser(QWidget* owner) {
    return inquiry_kit::ChooseExportFile(owner, QStringLiteral("Activity Log Data Export"));
}

} // namespace

const ViewClass CActivityLogInq::kClass{"CActivityLogInq",
                                        [] { return new win::Final<CActivityLogInq>; }};

// Held as a replaceable function so that an export can get its path without the dialog. An empty
// function or an empty path makes ExportToFile do nothing.
std::function<QString(QWidget*)> CActivityLogInq::s_fnChooseExportFile = DefaultExportChooser;

void InstallActivityLogWindow() {
    CWindowCreator::SetViewClass(kWndActivityLogInq, &CActivityLogInq::kClass);
}

// The scope fields and both grids are made here, so the message handlers and ShowView can use them
// without creating anything. The grids start hidden.
CActivityLogInq::CActivityLogInq() : CComInquiryWnd(kAddedFields, kAddedLabels) {
    m_nWindowKind = kWndActivityLogInq;
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(win::UINT_PTR(id));
        return win::LRESULT(0);
    });
    // The text comes as a pointer to zero-terminated Latin-1 characters, and a null pointer gives
    // an empty text. The code goes through ReportStatus, where 0 closes the window.
    OnMessage(Msg::ActivityLogStatus, [this](win::WPARAM w, win::LPARAM l) {
        ReportStatus(int(w), l ? QString::fromLatin1(reinterpret_cast<const char*>(l)) : QString());
        return win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColorsChanged();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientChosen(w, l); });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    CreateScopeFields();
    CreateResultGrids();
}

CActivityLogInq::~CActivityLogInq() = default;

// --- creation ---

void CActivityLogInq::CreateScopeFields() {
    // Captions and fields are created at 0,0 with just their sizes; LayoutCriteria gives them
    // their places later through the same table.
    const QColor back = WindowColour(0), text = WindowColour(1);
    for (const ScopePlace& p : kActivityScopePlaces) {
        CreateLabel(QString::fromLatin1(p.caption), kLabelStyle, QRect(0, 0, p.width, kLabelHeight),
                    this, 0, text, back, p.label);
        // For and Pos take their values from a list and are read-only, while the other three are
        // upper-case text fields.
        const bool list = p.field == kForField || p.field == kPosField;
        CreateEdit(QString(), list ? kListStyle : kTextStyle, QRect(0, 0, p.width, kFieldHeight),
                   this, p.field, list ? CGEdit::KindValueList : CGEdit::KindAlphaNumeric, 1, 0,
                   -1);
    }
    LimitEditText(kMemberField, 5);
    LimitEditText(kBranchField, 3);
    LimitEditText(kDealerField, 5);
    // Any current market other than kMarketCM takes the session at index 1.
    const CMarketSession& s = gApp.m_Sessions[gApp.m_nCurrentMarket == kMarketCM ? 0 : 1];
    SetText(kMemberField, QString::fromLatin1(s.m_szMemberId));
    SetText(kBranchField, QString::number(s.m_nBranch));
    SetText(kDealerField, QString::number(s.m_nUserId));
    // The ids come from the session, so the user cannot type over them at this point.
    // SetScopeForInstrument hands the same three fields to the market's own scope rules
    // afterwards.
    for (const int f : {kMemberField, kBranchField, kDealerField})
        EnableField(f, false);
    FillScopeLists();
}

void CActivityLogInq::FillScopeLists() {
    FillChoices(kForField, kForChoices);
    FillChoices(kPosField, kPosChoices);
}

void CActivityLogInq::CreateResultGrids() {
    const QColor back = WindowColour(0), text = WindowColour(1);
    // Without a frame the screen width stands in. The 4 pixels leave a margin of 2 on each side,
    // as the grids start at x = 2, and the lower bound of 1 keeps the width positive.
    const int width =
        std::max(1, (GetFrame() ? GetFrame()->width() : gApp.ScreenSize().width()) - 4);
    // Both grids share this set-up and differ just in id, place and options. The button notices
    // switched on here arrive as WM_NOTIFY and end in OnGridNotify.
    auto make = [&](int id, int top, int bottom, std::uint32_t options) {
        GridCreateParams p;
        p.rect = QRect(2, top, width, bottom - top);
        p.parent = this;
        p.id = std::uint32_t(id);
        p.style = WS_CHILD | WS_TABSTOP;
        p.font = gApp.m_pFonts[kGridFontSlot].get();
        p.textColor = p.pair0Text = ToColorRef(text);
        p.backColor = p.pair0Back = ToColorRef(back);
        p.options = options;
        auto* grid = new win::Final<CGGrid>(p);
        grid->SetLButtonDownNotify(1);
        grid->SetRButtonDownNotify(1);
        grid->SetHorzLineWidth(1);
        grid->SetVertLineWidth(1);
        grid->hide();
        return grid;
    };
    // Bottom less top gives heights of 15 and 90. resizeEvent repeats these tops and heights as
    // plain numbers, so a change here has to be made there too.
    m_pHeaderGrid = make(kHeaderGridId, 10, 25, kHeaderGridOptions);
    m_pActivityGrid = make(kActivityGridId, 35, 125, kActivityGridOptions);
    m_pActivityGrid->SetKeyDownNotify(1); // Escape and the page keys of the list with the keys
    ActivityLog::FormatGrids(*m_pHeaderGrid, *m_pActivityGrid, gApp.m_fXFactor);
    // Each header cell says what it shows.
    for (int c = 0; c < ActivityLog::kHeaderColumns; ++c)
        if (*ActivityLog::kHeader[c].tip)
            gApp.m_ToolTip.AddRectTool(m_pHeaderGrid,
                                       QString::fromLatin1(ActivityLog::kHeader[c].tip),
                                       m_pHeaderGrid->GetCellRect(0, c), unsigned(c));
    // Without this notice the HeaderTip case of OnGridNotify would not be asked for the column
    // tips.
    m_pActivityGrid->SetHeaderTipNotify(1);
    m_pActivityGrid->SetGridLineColor(kWhite, 0);
    m_pActivityGrid->SetSelRowBkColor(kWhite);
}

// --- opening ---

int CActivityLogInq::ShowView(int, const void* parameter) {
    // The window opens with its entry fields, even if it is asked to open in answer to a selected
    // contract. The result is 1 when the base window was shown and 0 when it was not.
    m_bCriteriaMode = 1;
    const int shown = CComInquiryWnd::ShowView(kActivityLog, parameter);
    SetCaption(QStringLiteral("Activity Log Inquiry"));
    GetLabel(kAuctionField)->hide();
    SetText(kAuctionField, QString());
    ShowField(kAuctionField, false);
    EnableField(kAuctionField, false);
    LayoutCriteria();
    if (const QFont* font = gApp.m_pFonts[kFieldFontSlot].get())
        for (int f = kMemberField; f <= kPosField; ++f)
            Field(f)->setFont(*font);
    FillScopeLists();
    // The contract selected now (the options chain's while it is active); a spread is none of
    // this inquiry's.
    ContractDescriptor selected{};
    // The descriptor starts zeroed and is zeroed again for a spread. Its instrument then reads as
    // empty, and PresetFromContract falls back to the defaults of the current market.
    GetCurrentSelectedContract(selected);
    if (DescriptorField(selected, Descriptor::kKind) == QByteArrayView("S")) selected = {};
    if (shown) {
        // The base window's list holds every instrument.
        FillInstrumentList();
        PresetFromContract(
            QString::fromLatin1(TrimmedRight(DescriptorField(selected, Descriptor::kInstrument))));
    }
    ShowCriteriaFields(1);
    ShowResultGrids(false);
    // ShowCriteriaFields leaves the focus on the market field, so the instrument field has to take
    // it after that call.
    FocusField(kInstrumentField);
    if (!shown) return 0;

    // With "Disable Inquiry" on, a contract chosen elsewhere is asked for at once.
    const QByteArrayView symbol = TrimmedRight(DescriptorField(selected, Descriptor::kSymbol));
    // "SYMBOL" is the filler that PresetFromContract writes when no contract is chosen, so it does
    // not count as a symbol here. A cleared spread has an empty symbol and is not submitted
    // either.
    if (gApp.m_bDisablePrimary && !symbol.isEmpty() && symbol != "SYMBOL") SubmitOnOpening();
    return 1;
}

// Refills the instrument field from the local database; without a database the list is left empty.
void CActivityLogInq::FillInstrumentList() {
    ClearEdit(kInstrumentField);
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->GetAllInstruments(instruments);
    // With one market logged on, only that market's instruments.
    const bool cm = gApp.m_Sessions[kMarketCM].m_bLoggedOn.load() != 0;
    const bool cd = gApp.m_Sessions[kMarketCD].m_bLoggedOn.load() != 0;
    for (const InstrumentRecord& r : instruments) {
        const bool cash = r.instrumentId <= kHighestCashInstrument;
        // With just the CD session logged on, cash instruments are skipped, and with just the CM
        // session the others are. With both or neither logged on, nothing is skipped. For example,
        // id 200 is dropped when CD stands alone.
        if ((cd && !cm && cash) || (cm && !cd && !cash)) continue;
        AddEditItem(kInstrumentField, QString::fromLatin1(r.instrumentName),
                    unsigned(r.instrumentId));
    }
    SetEditListWrap(kInstrumentField, 1);
}

// Fills the criteria from a contract's instrument, or with the current market's defaults when the
// name is empty. In both cases the For field ends on ALL.
void CActivityLogInq::PresetFromContract(const QString& instrument) {
    if (!instrument.isEmpty()) {
        InstrumentName name{};
        SetFieldText(name.name, instrument.left(6).toLatin1());
        InstrumentRecord record{};
        // The lookup returns 0 on success. A name that is not found, or a missing database, gives
        // id 0 and so the cash market.
        const int id =
            gLocalDB && gLocalDB->GetInstrumentInfo(name, &record) == 0 ? record.instrumentId : 0;
        const int market = id > kHighestCashInstrument ? kMarketCD : kMarketCM;
        if (gApp.m_Sessions[market].m_bLoggedOn.load()) {
            SelectEditItem(kInstrumentField, instrument, 0, 0);
            SetScopeForInstrument(id);
        } else {
            // The contract's market is not logged on, so the defaults are used instead. The empty
            // name takes the other branch, which ends the recursion after one level. The status
            // text is set after it, to tell the user why the contract was not taken.
            PresetFromContract(QString());
            SetStatusText(IDS_INQ_LOG_INTO_SEGMENT);
        }
    } else {
        m_nMarket = gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
        if (m_nMarket == kMarketCM) {
            SelectEditItem(kInstrumentField, QStringLiteral("EQUITY"), 0, 0);
            SetUnderlyingFields(kInstrumentField);
        } else {
            SelectEditItem(kInstrumentField, QStringLiteral("FUTCUR"), 0, 0);
            SetFuturesFields(kInstrumentField);
        }
        SetText(kSymbolField, QStringLiteral("SYMBOL"));
        // Running the change handler by hand brings the market type list and the scope fields in
        // line with the default instrument just selected.
        OnFieldChanged(kInstrumentField);
    }
    SelectEditItem(kForField, QStringLiteral("ALL"), 0, 0);
}

// The CD market offers just the normal market type, the cash market the whole run of types. Normal
// is selected at the end in both cases, which also replaces a type left from the other market.
void CActivityLogInq::FillMarketTypeList(int market) {
    ClearEdit(kMarketField);
    if (market == kMarketCD) {
        AddEditItem(kMarketField, StringTable::LoadString(IDS_MKT_NORMAL_LETTER), 0);
    } else {
        // The loop relies on the string ids being consecutive from the normal to the auction
        // letter. Each item's number is its distance from the first, so normal gets 0 and the next
        // id 1.
        for (int id = IDS_MKT_NORMAL_LETTER; id <= IDS_MKT_AUCTION_LETTER; ++id)
            AddEditItem(kMarketField, StringTable::LoadString(std::uint16_t(id)),
                        unsigned(id - IDS_MKT_NORMAL_LETTER));
        SetEditListWrap(kMarketField, 1);
    }
    SelectEditItem(kMarketField, StringTable::LoadString(IDS_MKT_NORMAL_LETTER), 0, 0);
}

// Moves the whole window to the market of an instrument: the market types, m_nMarket, the position
// list and the user scope. m_nMarket is also what the client picker is opened with.
void CActivityLogInq::SetScopeForInstrument(int instrumentId) {
    FillMarketTypeList(instrumentId > kHighestCashInstrument ? kMarketCD : kMarketCM);
    if (instrumentId > kHighestCashInstrument) {
        m_nMarket = kMarketCD;
        EnableField(kPosField, true);
        FillScopeLists();
        SetUserScopeFieldsCD(kMemberField, kBranchField, kDealerField);
    } else {
        m_nMarket = kMarketCM;
        FillScopeLists();
        // The position is emptied after FillScopeLists has refilled it, so that the disabled field
        // stays blank for a cash instrument.
        SetText(kPosField, QString());
        EnableField(kPosField, false);
        SetUserScopeFieldsCM(kMemberField, kBranchField, kDealerField);
    }
}

// The base window handles the change first. Just the instrument field has more to do here, because
// its market decides which other fields apply.
void CActivityLogInq::OnFieldChanged(int index) {
    CComInquiryWnd::OnFieldChanged(index);
    if (index != kInstrumentField || !gLocalDB) return;
    InstrumentName name{};
    SetFieldText(name.name, FieldText(kInstrumentField).left(6).toLatin1());
    InstrumentRecord instrument{};
    // A name that does not validate, such as one half typed, leaves the market and the scope as
    // they were.
    if (gLocalDB->ValidateInstrument(name, &instrument) != 0) return;
    SetScopeForInstrument(instrument.instrumentId);
}

void CActivityLogInq::LayoutCriteria() {
    const float x = gApp.m_fXFactor;
    // Left edges before scaling, for columns 1 to 8. The column number serves as both label id and
    // field id, hence the index column - 1. With a factor of 1.5 the first column stands at int(70
    // * 1.5) = 105.
    static constexpr int kColumnX[] = {70, 160, 290, 350, 450, 540, 590, 740};
    for (int column = 1; column <= 8; ++column) {
        const int left = int(float(kColumnX[column - 1]) * x);
        CGLabel* label = GetLabel(column);
        label->setGeometry(left, kCaptionTop, label->width(), kLabelHeight);
        CGEdit* edit = Field(column);
        // The second field stands 10 units to the right of its caption: 170 against 160 before
        // scaling.
        const int fieldLeft = column == 2 ? int(170 * x) : left;
        const int width = column == 5 ? int(float(edit->width()) * x) : edit->width();
        edit->setGeometry(fieldLeft, kFieldTop, width, kFieldHeight);
    }
    PlaceScopeRow(kActivityScopePlaces, int(std::size(kActivityScopePlaces)), kScopeCaptionTop,
                  kLabelHeight, kFieldHeight);
    GetLabel(kStatusLabel)->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}

// Only the widths follow the window. The grids keep their tops and heights, and the status line
// stays at the bottom edge.
void CActivityLogInq::resizeEvent(QResizeEvent* e) {
    CComInquiryWnd::resizeEvent(e);
    GetLabel(kStatusLabel)->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    const int w = std::max(1, width() - 4);
    if (m_pHeaderGrid) m_pHeaderGrid->setGeometry(2, 10, w, 15);
    if (m_pActivityGrid) m_pActivityGrid->setGeometry(2, 35, w, 90);
}

void CActivityLogInq::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    p.rect.left = 0;
    // The top follows the vertical scale but the height does not: with a factor of 1.5 the top is
    // 315 and the bottom 460.
    p.rect.top = int(210 * gApp.m_fYFactor);
    p.rect.right = gApp.ScreenSize().width();
    p.rect.bottom = p.rect.top + 145;
    p.minWidth = 700;
    p.maxWidth = 700;
    p.minHeight = 170;
    p.maxHeight = 170;
    p.hitTestMode = 2;
    p.sizingMode = 0;
    p.displayMode = 0;
    p.tabsState = 2;
    p.captionState = 0;
    p.flag52 = 0;
    p.titleLimit = 60;
    p.selectedTab = 0;
    p.stackLevel = 30;
    frame->setWindowTitle(QStringLiteral("Activity Log Inquiry"));
}

int CActivityLogInq::GetWindowId() {
    return MakeWindowId();
}

// Offers the contract shown in the header grid as the start of an order. While the entry fields
// are up, or without a preset, nothing is written. The caller must have set preset->side
// beforehand, since the price depends on it.
int CActivityLogInq::GetOrderDefaults(OrderPreset* preset) {
    if (m_bCriteriaMode || !preset) return 1;
    auto cell = [&](int c) { return m_pHeaderGrid->GetItemText(0, c).toLatin1(); };
    SetFieldText(preset->bookType, cell(0));
    SetFieldText(preset->instrument, cell(1));
    SetFieldText(preset->symbol, cell(2));
    InstrumentName name{};
    SetFieldText(name.name, cell(1));
    InstrumentRecord instrument{};
    const int id = gLocalDB && gLocalDB->GetInstrumentInfo(name, &instrument) == 0
                       ? instrument.instrumentId
                       : 0;
    // The same border as kHighestCashInstrument: ids up to 200, and the 0 of a failed lookup, are
    // described by a series, and ids from 201 by expiry, strike and option type.
    if (id < 201) {
        SetFieldText(preset->series, cell(3));
    } else {
        SetFieldText(preset->expiry, cell(4));
        SetFieldText(preset->strike, cell(5));
        SetFieldText(preset->optionType, cell(6));
    }
    preset->market = int16_t(id >= 201 ? kMarketCD : kMarketCM);
    // The price an order would meet: a sell takes the best buy price the market watch stored for
    // the contract, a buy the best sell price.
    if (!m_pQuery) return 1;
    const QByteArray price = inquiry_kit::MeetPriceText(
        m_pQuery->GetToken(), int16_t(gHandler.MarketTypeFromText(QString::fromLatin1(cell(0)))),
        preset->side, preset->market, Decimals());
    // With no price to offer, the preset keeps the price it came with.
    if (!price.isEmpty()) SetFieldText(preset->price, price);
    return 1;
}

// --- the criteria and the inquiry ---

QString CActivityLogInq::StatusLine() const {
    return GetLabel(kStatusLabel)->text();
}

void CActivityLogInq::SetStatusLine(const QString& text) {
    GetLabel(kStatusLabel)->setText(text);
}

// Shows or hides the entry fields with their captions. It also sets m_bFirstReply to the same
// value, so code that needs another value must set it after this call.
void CActivityLogInq::ShowCriteriaFields(int show) {
    m_bFirstReply = show;
    for (int f = kMarketField; f <= kOptionTypeField; ++f)
        ShowField(f, show != 0);
    for (int f = kMemberField; f <= kPosField; ++f)
        ShowField(f, show != 0);
    for (int l = 0; l <= kOptionTypeField; ++l)
        GetLabel(l)->setVisible(show != 0);
    for (int l = kTitleLabel; l <= kPosLabel; ++l)
        GetLabel(l)->setVisible(show != 0);
    if (show && GetFrame()) GetFrame()->SetDefaultFocusMode(2);
    // The focus goes to the market field when hiding as well. OnNotifyMessage still serves Escape
    // and the page keys that come from this field while results are shown.
    FocusField(kMarketField);
}

// Takes the contract from the base window's first leg and the scope from the fields themselves.
// The record is cleared first, so nothing of an earlier inquiry stays in it.
void CActivityLogInq::CopyCriteria() {
    const ContractCriteria& leg = Leg1Criteria();
    ActivityLogCriteria& c = m_Criteria;
    c = ActivityLogCriteria{};
    // The leading :: is needed: the member FieldText, which reads an entry field by its id, hides
    // the global one that turns a fixed-size record field into text.
    SetFieldText(c.marketType, ::FieldText(leg.marketType));
    SetFieldText(c.instrument, ::FieldText(leg.instrumentName));
    SetFieldText(c.symbol, ::FieldText(leg.symbol));
    SetFieldText(c.series, ::FieldText(leg.series));
    SetFieldText(c.expiry, ::FieldText(leg.expiry));
    SetFieldText(c.strike, ::FieldText(leg.strike));
    SetFieldText(c.optionType, ::FieldText(leg.optionType));
    auto text = [&](int field, int limit) { return FieldText(field).left(limit).toLatin1(); };
    SetFieldText(c.memberId, text(kMemberField, 5));
    SetFieldText(c.branchId, text(kBranchField, 7));
    SetFieldText(c.userId, text(kDealerField, 7));
    SetFieldText(c.account, text(kForField, 10));
    SetFieldText(c.position, text(kPosField, 5));
}

// The criteria are copied before the query starts, because StartActivityQuery and the later price
// and decimals lookups read m_Criteria and not the fields. The result is 1 even if the query
// fails; the failure shows in the status line and the fields come back.
int CActivityLogInq::Submit() {
    CComInquiryWnd::Submit();
    CopyCriteria();
    ShowCriteriaFields(0);
    StartActivityQuery();
    return 1;
}

void CActivityLogInq::StartActivityQuery() {
    m_bFirstReply = 0;
    // A new inquiry: a page the host still owes to the previous one is not shown.
    m_Reply.Drop();
    // The old query goes before the first check, so a failed start leaves none behind and the page
    // keys cannot reach the results of an earlier inquiry.
    m_pQuery.reset();
    InstrumentName name{};
    SetFieldText(name.name, ::FieldText(m_Criteria.instrument));
    InstrumentRecord instrument{};
    // A missing local database is answered like an unknown instrument, since neither can give the
    // instrument's record.
    if (!gLocalDB || gLocalDB->GetInstrumentInfo(name, &instrument) != 0) {
        ReportStatus(2, QStringLiteral("Invalid Instrument"));
        ShowResultGrids(false);
        ShowCriteriaFields(1);
        return;
    }
    m_nPriceMode = 1;
    m_pQuery = std::make_unique<CFOActivityQuery>();
    const int started = m_pQuery->Start(m_Criteria);
    if (started != CActivityQuery::kStarted) {
        // A request that could not be posted says why; a contract not found or not of the
        // derivatives market is not valid.
        const QString text = started == CActivityQuery::kNotPosted
                                 ? QString::fromLatin1(m_pQuery->m_strError)
                                 : QStringLiteral("Not a valid contract");
        // The error text has already been copied into a QString above; resetting the query first
        // would destroy m_strError before it is read.
        m_pQuery.reset();
        ReportStatus(2, text);
        ShowResultGrids(false);
        ShowCriteriaFields(1);
        return;
    }
    // The clock counts from the Unix epoch. Taking off kHostEpochUnix gives the time on the host's
    // count, which is what HeaderCells receives.
    const qint64 now = gApp.m_ExchangeClock.GetExchangeTime() - ExchangeTime::kHostEpochUnix;
    ActivityLog::FillHeader(*m_pHeaderGrid, ActivityLog::HeaderCells(m_Criteria, now));
    // Blanks every cell of the page, so that rows of an earlier inquiry do not show through until
    // the first page is filled.
    for (int r = 0; r < CActivityQuery::kPageRows; ++r)
        for (int c = 0; c < ActivityLog::kActivityColumns; ++c)
            m_pActivityGrid->SetItemText(r, c, QString(), 0);
    if (!m_pQuery->m_bLocalMode) {
        // Marks the opening page as still due. The grids stay hidden until OnHostReply accepts it,
        // and an error or timeout before then brings the entry fields back.
        m_bFirstReply = 1;
        m_Reply.Sent(GetSafeHwnd(), TransCode::ActivityLogReply);
        return;
    }
    EnterResultMode();
}

void CActivityLogInq::EnterResultMode() {
    // Cleared first, because ReportStatus below shows the entry fields again as long as this is
    // set.
    m_bCriteriaMode = 0;
    m_nDirection = CActivityQuery::kFirstPage;
    m_bFirstReply = 0;
    ShowActivityPage();
    ReportStatus(2, QString());
    // Comes last because ReportStatus puts the focus on the symbol field, and the list has to take
    // it from there.
    ShowResultGrids(true);
}

// Takes one message from the host. lParam names a pool block and the high word of wParam its
// length: 0x00500000 means 80 bytes. Replies that are not the awaited one are dropped without a
// word.
int CActivityLogInq::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // Gives the block back on every way out, including a failed lock, so none of the returns below
    // has to free it.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 1;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    const QByteArrayView message(reinterpret_cast<const char*>(data), length);
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    // The order matters: Take is asked about each message with a readable header, even when there
    // is no query any more, and the query is tested after it.
    if (!header ||
        m_Reply.Take(header->transCode, CAwaitedReply::kNoKey) != CAwaitedReply::kCurrent ||
        !m_pQuery)
        return 1;
    const int answer = m_pQuery->OnReply(message);
    if (answer == 0) {
        // The first good answer turns the window from entry to results; later ones just refill the
        // grid that is already up.
        if (m_bFirstReply)
            EnterResultMode();
        else
            ShowActivityPage();
    } else {
        const QString text = QString::fromLatin1(m_pQuery->m_strError.left(128));
        // Before the first page an error brings the entry fields back. Later it changes just the
        // status line, and the page on show stays readable.
        if (m_bFirstReply)
            ReportStatus(4, text);
        else
            SetStatusLine(text);
    }
    return 1;
}

// Code 0 closes the window and ignores the text. Other codes are treated alike: the text goes to
// the status line and, during entry, the fields are shown again.
void CActivityLogInq::ReportStatus(int code, const QString& text) {
    if (code == 0) {
        CloseView();
        return;
    }
    if (m_bCriteriaMode) ShowCriteriaFields(1);
    SetStatusLine(text);
    FocusField(kSymbolField);
}

int CActivityLogInq::OnClientChosen(win::WPARAM wParam, win::LPARAM lParam) {
    return TakeChosenClient(wParam, lParam, kForField);
}

// During entry the base window closes itself. With results up, the query and grids are put away
// first and the close goes straight to CMDIChildView, past CComInquiryWnd. The window kind's slot
// is freed in both cases.
void CActivityLogInq::CloseView() {
    if (m_bCriteriaMode) {
        CComInquiryWnd::CloseView();
    } else {
        m_pQuery.reset();
        ShowResultGrids(false);
        CMDIChildView::CloseView();
    }
    gApp.m_WindowKinds.SetFree(kWndActivityLogInq, 0, true);
}

// --- the result list ---

int CActivityLogInq::Decimals() const {
    // Used for the list as well as for the order price, so both show the symbol's prices with the
    // same number of decimals.
    return gHandler.GetSymbolDecimals(::FieldText(m_Criteria.symbol));
}

void CActivityLogInq::ShowActivityPage() {
    if (!m_pQuery) return;
    // FillPage writes the rows and returns the text for the status line. It needs the direction
    // last asked for, which is why OnPageKey stores it in a member: a host page arrives long after
    // the key.
    SetStatusLine(ActivityLog::FillPage(*m_pActivityGrid, *m_pQuery, m_nDirection, Decimals()));
    m_pActivityGrid->viewport()->update();
}

void CActivityLogInq::ShowResultGrids(bool show) {
    m_pHeaderGrid->setVisible(show);
    m_pActivityGrid->setVisible(show);
    if (!show) return;
    // The log in front keeps the keys in its list, where one Escape closes it; after the focus
    // rules of the frame, which may still be due from its showing.
    if (GetFrame()) GetFrame()->SetDefaultFocusMode(kFocusKeep);
    // The queued call runs once control is back in the event loop, after focus changes made by the
    // current handler. With this as its context, Qt drops the call if the window is destroyed
    // before that.
    QMetaObject::invokeMethod(
        this, [this] { m_pActivityGrid->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

// Turns a page key into a request. Keys reach it from the window itself, from the grids and from
// the market field. While the grid is hidden, as before the first page, they are ignored.
void CActivityLogInq::OnPageKey(int key) {
    if (!m_pQuery || !m_pActivityGrid->isVisible()) return;
    switch (key) {
    case win::VK_PRIOR:
        m_nDirection = CActivityQuery::kPrevPage;
        break;
    case win::VK_NEXT:
        m_nDirection = CActivityQuery::kNextPage;
        break;
    case win::VK_END:
        m_nDirection = CActivityQuery::kLastPage;
        break;
    case win::VK_HOME:
        m_nDirection = CActivityQuery::kFirstPage;
        break;
    default:
        return;
    }
    // Local pages are read and shown within the call; a host page is only asked for here and shown
    // by OnHostReply.
    if (m_pQuery->m_bLocalMode) {
        m_pQuery->ReadLocalPage(m_nDirection);
        ShowActivityPage();
        return;
    }
    // Clearing the old error lets the test below tell a failed post from a request that was not
    // sent and has nothing to report.
    m_pQuery->m_strError.clear();
    // A request that could not be posted says so; the next key asks again.
    if (m_pQuery->SendPageRequest(m_nDirection))
        m_Reply.Sent(GetSafeHwnd(), TransCode::ActivityLogReply);
    else if (!m_pQuery->m_strError.isEmpty())
        SetStatusLine(QString::fromLatin1(m_pQuery->m_strError));
}

// Timers that the awaited reply does not claim are ignored. On a timeout the query gives up its
// request, and the user is told the same way as for a host error: back to the fields before the
// first page, status line only after it.
void CActivityLogInq::OnTimer(win::UINT_PTR id) {
    if (!m_Reply.OnTimer(id) || !m_pQuery) return;
    m_pQuery->GiveUpRequest();
    const QString text = QString::fromLatin1(CAwaitedReply::kNoReplyText);
    if (m_bFirstReply)
        ReportStatus(4, text);
    else
        SetStatusLine(text);
}

// With results up, Escape closes the window and other list keys turn the page. Keys for which
// ListKey gives 0, and all keys during entry, go on to the base window.
void CActivityLogInq::keyPressEvent(QKeyEvent* e) {
    const int key = ListKey(e);
    if (!m_bCriteriaMode && key == win::VK_ESCAPE) {
        CloseView();
        return;
    }
    if (!m_bCriteriaMode && key) {
        OnPageKey(key);
        return;
    }
    CComInquiryWnd::keyPressEvent(e);
}

win::LRESULT CActivityLogInq::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    const win::HWND from = NotifySender(lParam);
    // The grids must be recognised by their handles first, because their notices carry an NMGRID
    // block while the entry fields send an NMGEDIT; the sender decides which cast is right.
    if ((m_pHeaderGrid && from == m_pHeaderGrid->GetSafeHwnd()) ||
        (m_pActivityGrid && from == m_pActivityGrid->GetSafeHwnd()))
        return OnGridNotify(reinterpret_cast<const void*>(lParam)) ? 1 : 0;
    const auto* nm = reinterpret_cast<const NMGEDIT*>(lParam);
    const int field = int(wParam);
    if (m_bCriteriaMode) {
        // Ctrl+Down in the For field opens the client picker. The choice comes back as
        // Msg::ClientChosen, and OnClientChosen puts it into the same field.
        if (field == kForField && nm->code == win::VK_DOWN &&
            (QApplication::keyboardModifiers() & Qt::ControlModifier)) {
            OpenClientPicker(this, m_nMarket, kWndActivityLogInq);
            return 0;
        }
    } else if (field == kMarketField) {
        if (nm->code == win::VK_ESCAPE) {
            CloseView();
            return 0;
        }
        OnPageKey(int(nm->code));
    }
    return OnNotify(wParam, lParam);
}

// The result becomes the answer to the notice: true gives 1, false 0. During entry the grids'
// notices are left unanswered.
bool CActivityLogInq::OnGridNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    if (m_bCriteriaMode) return false;
    switch (int(nm->hdr.code)) {
    case GridNotify::LButtonDown:
        gHandlerShell.FocusMarketWatch();
        break;
    case GridNotify::RButtonDown: {
        QMenu menu(this);
        for (const ContextEntry& entry : ContextMenuEntries()) {
            if (entry.text.isEmpty()) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(entry.text);
            action->setData(entry.command);
            action->setEnabled(entry.enabled);
        }
        if (const QAction* chosen = menu.exec(QCursor::pos()))
            OnContextCommand(chosen->data().toInt());
        break;
    }
    case GridNotify::HeaderTip: {
        // The activity grid's header shows the tips of its columns; cells keep the grid's own.
        auto* text = reinterpret_cast<QString*>(nm->extra);
        if (text && nm->info == GridTip::Header &&
            nm->hdr.hwndFrom == m_pActivityGrid->GetSafeHwnd())
            return GetHeaderTipText(nm->column, text) != 0;
        return true;
    }
    case GridNotify::ColumnToggle: {
        if (nm->hdr.hwndFrom != m_pActivityGrid->GetSafeHwnd()) return false;
        const int column = nm->column;
        // A column outside the list counts as handled but changes nothing.
        if (column < 0 || column >= ActivityLog::kActivityColumns) return true;
        // Width 0 stands for a hidden column. A column 60 wide goes to 0, and the next toggle
        // brings it back at its standard scaled width, not at the width it had before.
        const int width = m_pActivityGrid->GetColumnWidth(column);
        m_pActivityGrid->SetColumnWidth(
            column,
            width != 0 ? 0 : ActivityLog::ActivityWidth(*m_pActivityGrid, column, gApp.m_fXFactor),
            1);
        return true;
    }
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        if (key == win::VK_ESCAPE)
            CloseView();
        else
            OnPageKey(key);
        break;
    }
    default:
        break;
    }
    return false;
}

// Built afresh for each menu, so the Hide and Show wording matches the present state. An entry
// without text becomes a separator. The two print entries are greyed while a print is running.
std::vector<CActivityLogInq::ContextEntry> CActivityLogInq::ContextMenuEntries() const {
    const CPrintView* view = CPrintView::GetPrintView();
    const bool printing = view && view->IsPrinting();
    return {
        {QStringLiteral("System Config&uration"), kCmdSystemConfig, true},
        {m_pActivityGrid->IsHeaderVisible() ? QStringLiteral("Hide &Header")
                                            : QStringLiteral("Show &Header"),
         kCmdHeader, true},
        {FrameHasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"),
         kCmdCaption, true},
        {QString(), 0, true},
        {QStringLiteral("Print P&review"), kCmdPrintPreview, !printing},
        {QStringLiteral("&Print"), kCmdPrint, !printing},
        {QString(), 0, true},
        {QStringLiteral("&Export"), kCmdExport, true},
        {QStringLiteral("&Copy"), kCmdCopy, true},
    };
}

void CActivityLogInq::OnContextCommand(int command) {
    switch (command) {
    case kCmdSystemConfig:
        ShowAppearanceSettings(kWndActivityLogInq,
                               gApp.m_WindowKinds.FindWindowIndex(kWndActivityLogInq, this));
        break;
    case kCmdHeader:
        m_pActivityGrid->ShowHeader(m_pActivityGrid->IsHeaderVisible() ? 0 : 1);
        m_pActivityGrid->ClearRangeSelection();
        break;
    case kCmdCaption:
        OnMenuCommand(kCmdToggleCaption);
        break;
    case kCmdPrintPreview:
    case kCmdPrint:
        inquiry_kit::PrintList(command == kCmdPrint, [this] { BuildPrintLines(); });
        break;
    case kCmdExport:
        // Export selects the whole header and the whole page before the lines are built. Copy
        // leaves the selection as the user made it.
        m_pHeaderGrid->SelectRange(0, 0, 0, ActivityLog::kHeaderColumns - 1);
        m_pActivityGrid->SelectRange(0, 0, CActivityQuery::kPageRows - 1,
                                     ActivityLog::kActivityColumns - 1);
        ExportToFile();
        break;
    case kCmdCopy:
        CopyToClipboard();
        break;
    default:
        break;
    }
}

void CActivityLogInq::ExportToFile() {
    const QString path = s_fnChooseExportFile ? s_fnChooseExportFile(this) : QString();
    if (path.isEmpty()) return;
    const QString failure =
        ReportFile::Write(path, ActivityLog::ExportLines(*m_pHeaderGrid, *m_pActivityGrid, path));
    // An empty text from Write means success, so the status line changes only on failure.
    if (!failure.isEmpty()) SetStatusLine(failure);
}

void CActivityLogInq::CopyToClipboard() {
    inquiry_kit::CopyText(ActivityLog::ClipboardText(*m_pHeaderGrid, *m_pActivityGrid));
}

void CActivityLogInq::BuildPrintLines() {
    CPrintView* view = CPrintView::GetPrintView();
    // The lines of a running print must not be replaced under it, so nothing is built then.
    if (!view || view->IsPrinting()) return;
    QStringList& lines = view->Lines();
    lines.clear();
    // The title is the first line and the end text the second; the list itself starts at the
    // third.
    lines << QString::fromLatin1(ActivityLog::kPrintTitle)
          << QString::fromLatin1(ActivityLog::kPrintEnd);
    lines << ActivityLog::PrintLines(*m_pHeaderGrid, *m_pActivityGrid);
}

// Columns from 0 up to the last fill the text and give 1. The column just past the last also gives
// 1 but leaves the text alone, and others give 0.
int CActivityLogInq::GetHeaderTipText(int column, QString* text) const {
    if (column >= 0 && column < ActivityLog::kActivityColumns) {
        if (text) *text = QString::fromLatin1(ActivityLog::kActivity[column].tip);
        return 1;
    }
    return column == ActivityLog::kActivityColumns ? 1 : 0;
}

void CActivityLogInq::OnColorsChanged() {
    const win::COLORREF back = ToColorRef(WindowColour(0)), text = ToColorRef(WindowColour(1));
    for (CGGrid* grid : {m_pHeaderGrid, m_pActivityGrid}) {
        grid->SetBkColor(back);
        grid->SetTextColor(text);
    }
    // The selected row and the grid lines stay white whatever colours the user has set, so they
    // are set again after the new background.
    m_pActivityGrid->SetSelRowBkColor(kWhite);
    m_pActivityGrid->SetGridLineColor(kWhite, 1);
    m_pHeaderGrid->viewport()->update();
    m_pActivityGrid->viewport()->update();
    update();
}
