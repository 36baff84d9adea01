/*
 * Shows the logged activity of one two-leg spread, one grid row per order record, with the two
 * contracts in a one-row strip above. ShowView copies the two contracts it is handed, turns them
 * into a binary key, reads the matching records from the local database and formats each as a row
 * of text. The contracts are not stored anywhere else: when the user refilters, they are read back
 * from the text of the strip, so what the strip shows is also the window's state. A refilter runs
 * the query again and drops the records the chosen filter rejects. Export, copy and print are
 * built from the two grids, so they carry the rows then on display.
 */
#include "orderbook/SpdActivityLog.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "inquiry/InquiryListKit.h"
#include "inquiry/InquiryRequests.h"
#include "inquiry/InquiryTask.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

using namespace ctrl;

// A report block: blanks before every line, an empty line before every line, and its own field
// separator (empty: the form's).
ListReport::Block SpdActivityBlock(CGGrid* grid, bool heading, int prefix,
                                   const QString& separator = QString()) {
    ListReport::Block block;
    block.grid = grid;
    block.heading = heading;
    block.prefix = prefix;
    block.emptyBefore = 1;
    block.separator = separator;
    return block;
}
using inquiry_kit::Blanks;

// Used for the leg strip's single row; the activity grid gets no row height here.
constexpr int kSpdActivityRowHeight = 13;
constexpr int kSpdActivityGridFontSlot = 2;
constexpr int kSpdActivityEditFont = 0;
// As a fill number, this means that the fill holds no trade to show. RowCells then leaves that
// trade's cell blank.
constexpr int16_t kSpdActivityTradeOnOtherLeg = -1;
// The edit notification code that makes OnInputCode run the query again with the current filter
// and account.
constexpr int kSpdActivityNoteCode = 13;
// The source word of a preset taken from this window.
constexpr int16_t kSpdActivityPresetSource = 8;
constexpr std::uint32_t kSpdActivityEditStyle =
    WS_CHILD | WS_VISIBLE | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kSpdActivityListStyle =
    WS_CHILD | WS_VISIBLE | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;

// SpdActivity::Keeps, ResetFilter and OnInputCode compare or select by these exact words, so a
// changed spelling has to be changed there too. A word Keeps does not know filters nothing out,
// just as ALL does.
const char* const kSpdActivityFilters[] = {"ALL", "PRO", "CLIENT A/C", "ALL CLIENTS"};

// One column of the activity grid. With scaled set, the width is multiplied by the screen's X
// factor before use; otherwise it is taken as it stands.
struct SpdActivityColumn {
    const char* title;
    const char* tip; // empty: none
    int width;
    bool scaled;
    int align;
};
// The position in this table is the cell index RowCells fills, so moving a row here means
// renumbering the cells there. The same index picks the header tip in OnGridNotify.
const SpdActivityColumn kSpdActivityColumns[SpdActivity::kColumns] = {
    {"Buy/Sell Ind.", "Buy/Sell Ind.", 45, false, GridAlign::Left},
    {"Order No.", "Order Number", 100, true, GridAlign::Centre},
    {"Quantity", "Quantity", 65, true, GridAlign::Right},
    {"Price Diff.", "Price Difference", 65, true, GridAlign::Right},
    {"Status", "Order Status", 50, true, GridAlign::Centre},
    {"Participant", "Participant", 85, true, GridAlign::Left},
    {"Account No.", "Account Number", 80, true, GridAlign::Left},
    {"Trade Num1", "Trade Number1", 70, true, GridAlign::Left},
    {"Trade Num2", "Trade Number2", 70, true, GridAlign::Left},
    {"Duration", "", 45, true, GridAlign::Centre},
    {"Activity Time", "Activity Time", 65, true, GridAlign::Centre},
    {"Order Type", "Order Type", 55, true, GridAlign::Centre},
};
// Six columns for the first leg, one blank column as a gap, then six for the second. Leg n starts
// at column n * 7, which ShowLegStrip and LegsFromStrip both rely on: leg 0 uses 0 to 5, leg 1
// uses 7 to 12.
const int kSpdActivityLegWidths[SpdActivity::kLegColumns] = {25, 60, 80, 90, 90, 30, 35,
                                                             25, 60, 80, 90, 90, 30};
const char* const kSpdActivityLegTips[SpdActivity::kLegColumns] = {"Market Type 1",
                                                                   "Instrument 1",
                                                                   "Symbol 1",
                                                                   "Expiry Date 1",
                                                                   "Strike Price 1",
                                                                   "Option Type 1",
                                                                   "",
                                                                   "Market Type 2",
                                                                   "Instrument 2",
                                                                   "Symbol 2",
                                                                   "Expiry Date 2",
                                                                   "Strike Price 2",
                                                                   "Option Type 2"};

QString SpdActivityLatin(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

QString SpdActivityDefaultExportChooser(QWidget* owner) {
    return inquiry_kit::ChooseExportFile(owner, QStringLiteral("Spread Activity Log Data Export"));
}

} // namespace

// --- the rows ---

bool SpdActivity::BuildKey(const ContractCriteria legs[2], SpdOrderLegs* key) {
    *key = SpdOrderLegs{};
    // Converts one leg from its text fields to the key's form: names and option type are copied at
    // their fixed byte widths, expiry and strike become integers. The two halves of the key have
    // differently named members, so the targets are passed in one by one.
    const auto leg = [](const ContractCriteria& c, char* instrument, char* symbol, int32_t& expiry,
                        int32_t& strike, char* optionType) {
        std::memcpy(instrument, c.instrumentName, 6);
        std::memcpy(symbol, c.symbol, 10);
        expiry = int32_t(gHandler.ParseExpiryDate(FieldText(c.expiry).toByteArray().constData()));
        // The strike's decimal text converted exactly; "-1" names none.
        if (!InquiryRequests::StrikeUnits(c.strike, &strike)) return false;
        std::memcpy(optionType, c.optionType, 2);
        return true;
    };
    // Stops at the first leg whose strike does not convert. The key is then only partly filled, so
    // a caller must not use it when the result is false.
    return leg(legs[0], key->leg1.cInstrumentName, key->leg1.cSymbol, key->leg1.lExpiryDate,
               key->leg1.lStrikePrice, key->leg1.cOptionType) &&
           leg(legs[1], key->cLeg2Instrument, key->cLeg2Symbol, key->lLeg2Expiry, key->lLeg2Strike,
               key->cLeg2OptionType);
}

// Builds the texts of one row in the order of kSpdActivityColumns, starting from blank cells so
// that whatever does not apply to the record stays empty. The decimals format the price
// difference; refill tells a filtered query from the first display and affects only the last
// column.
QStringList SpdActivity::RowCells(const SpdOrderRecord& r, int decimals, bool refill) {
    QStringList cells;
    for (int c = 0; c < kColumns; ++c)
        cells << QString();
    // BSP needs both sides to match, 2 on the first leg and 1 on the second. Every other
    // combination is shown as SSP.
    const bool bsp = r.leg1.iBuySell == 2 && r.leg2.iBuySell == 1;
    cells[0] = bsp ? QStringLiteral("BSP") : QStringLiteral("SSP");
    cells[1] = QString::fromLatin1(Printed("%.0f", r.dOrderNumber));
    int32_t quantity = r.leg1.lVolume;
    // The difference changes sign for BSP rows only, and a zero is passed on unchanged. A stored
    // 250 is thus shown as a positive difference on an SSP row and as a negative one on a BSP row.
    const int32_t difference =
        bsp && r.lPriceDifference != 0 ? NegatedPrice(r.lPriceDifference) : r.lPriceDifference;
    cells[3] = QString::fromLatin1(PriceText(difference, decimals));
    // The status decides both the status text and which quantity counts: the order's volume by
    // default, the remaining volume for a cancellation, the fill quantity for a trade. An unlisted
    // status leaves the status cell blank and keeps the order's volume.
    switch (r.iOrderTradeStatus) {
    case OrderKind::kEntered:
        cells[4] = QStringLiteral(" ");
        break;
    case OrderKind::kModified:
        cells[4] = QStringLiteral("SOM");
        break;
    case OrderKind::kCancelled:
        cells[4] = QStringLiteral("SOC");
        // A cancelled order shows the volume that was still open, not the volume it was entered
        // with.
        quantity = r.leg1.lTotalVolRemaining;
        break;
    case OrderKind::kPartlyTraded:
    case OrderKind::kFullyTraded:
        cells[4] = r.iOrderTradeStatus == OrderKind::kPartlyTraded ? QStringLiteral("PT")
                                                                   : QStringLiteral("FT");
        // Starts with the first fill and lets the second replace it when that one carries a trade
        // number. With fill numbers -1 and 5012 and a second quantity of 40, Trade Num1 stays
        // blank, Trade Num2 reads 5012 and the quantity is 40. If both have numbers, the second
        // fill's quantity is shown.
        quantity = r.fill1.lFillQty;
        if (r.fill1.lFillNumber != kSpdActivityTradeOnOtherLeg)
            cells[7] = QString::number(r.fill1.lFillNumber);
        if (r.fill2.lFillNumber != kSpdActivityTradeOnOtherLeg) {
            cells[8] = QString::number(r.fill2.lFillNumber);
            quantity = r.fill2.lFillQty;
        }
        break;
    default:
        break;
    }
    // Written after the switch because the cancelled and traded cases replace the quantity.
    cells[2] = QString::number(quantity);
    cells[5] = SpdActivityLatin(FieldText(r.cParticipant));
    cells[6] = SpdActivityLatin(FieldText(r.cAccountNumber));
    // The duration is a character code, not a number; any code other than '0' and '1' leaves the
    // cell blank.
    cells[9] = r.cDuration == '0'   ? QStringLiteral("DAY")
               : r.cDuration == '1' ? QStringLiteral("IOC")
                                    : QString();
    QByteArray time;
    gHandler.FormatHostTime(r.lLastModified, time);
    cells[10] = QString::fromLatin1(time);
    const bool trade = r.iOrderTradeStatus == OrderKind::kPartlyTraded ||
                       r.iOrderTradeStatus == OrderKind::kFullyTraded;
    // On the first display a traded record keeps this cell blank even with the flag set; after a
    // refill it reads COL as well. Entered, modified and cancelled records show COL both times.
    if (r.iColFlag == 1 && (refill || !trade)) cells[11] = QStringLiteral("COL");
    return cells;
}

// Tells a member's own orders from client orders by comparing the record's account with its broker
// id. With broker 123, an order for account 123 passes PRO, and one for account C45 passes ALL
// CLIENTS.
bool SpdActivity::Keeps(const SpdOrderRecord& r, const QString& filter, const QByteArray& account) {
    const QByteArrayView own = FieldText(r.cAccountNumber);
    const QByteArrayView member = FieldText(r.cBrokerId);
    if (filter == u"PRO") return own == member;
    // An empty account matches nothing, and neither does the member's own id: those orders belong
    // under PRO. The account must match in full; part of a number finds no rows.
    if (filter == u"CLIENT A/C") return !account.isEmpty() && member != account && own == account;
    if (filter == u"ALL CLIENTS") return own != member;
    return true;
}

// --- the window ---

std::function<QString(QWidget*)> CSpdActivityLog::s_fnChooseExportFile =
    SpdActivityDefaultExportChooser;

const ViewClass CSpdActivityLog::kClass{
    "CSpdActivityLog", [] { return static_cast<CMDIChildView*>(new win::Final<CSpdActivityLog>); }};

CSpdActivityLog::CSpdActivityLog() {
    m_nWindowKind = kWndSpdActivityLog;
    SetSlotCounts(kAccountInput + 1, 0, 1);
    // The message carries a pointer to two adjacent contracts in lParam. ShowView copies them
    // before it does anything else, so the block is not needed once the handler returns.
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) {
        return win::LRESULT(ShowView(int(w), reinterpret_cast<const void*>(l)));
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        const int id = int(win::LOWORD(w));
        // Menu commands are recognised by range, so a new command id has to lie between these two
        // to be passed on.
        if (id >= kCmdSystemConfig && id <= kCmdCopy) OnMenuCommand(id);
        return win::LRESULT(0);
    });
    CreateControls();
}

CSpdActivityLog::~CSpdActivityLog() = default;

void CSpdActivityLog::CreateControls() {
    m_Back = inquiry_kit::WindowColour(kWndSpdActivityLog, 0);
    m_Text = inquiry_kit::WindowColour(kWndSpdActivityLog, 1);
    m_Line = m_Text;
    const float x = gApp.m_fXFactor;
    // This text stands only until ShowView puts the time and date behind it. The position is
    // provisional too, as resizeEvent lays the label out again.
    CreateLabel(QStringLiteral("Spread Activity Log as of "), WS_CHILD | WS_VISIBLE | SS_CENTER,
                QRect(10, 2, 600, 18), this, 0, m_Text, m_Back, 0);
    const win::COLORREF text = win::ToColorRef(m_Text), back = win::ToColorRef(m_Back);
    const int screen = gApp.ScreenSize().width();

    // One row without a header. Its cells are read back by LegsFromStrip, so they must hold the
    // plain field text.
    m_pLegs = inquiry_kit::MakeListGrid(this, kLegGridId, QRect(2, 20, screen - 4, 15), 1,
                                        SpdActivity::kLegColumns, 1, text, back);
    m_pLegs->ShowHeader(0);
    for (int c = 0; c < SpdActivity::kLegColumns; ++c) {
        // The scaled width is cut to a whole pixel: 25 at a factor of 1.25 gives 31.
        m_pLegs->SetColumnWidth(c, int(float(kSpdActivityLegWidths[c]) * x), 1);
        m_pLegs->SetAlignment(c, GridAlign::Left, GridScope::Column);
    }
    m_pLegs->SetRowHeight(0, kSpdActivityRowHeight);

    m_pActivities = inquiry_kit::MakeListGrid(this, kActivityGridId, QRect(2, 60, screen - 4, 134),
                                              SpdActivity::kMinimumRows, SpdActivity::kColumns,
                                              0x410104AE, text, back);
    for (int c = 0; c < SpdActivity::kColumns; ++c) {
        const SpdActivityColumn& d = kSpdActivityColumns[c];
        m_pActivities->SetColumnTitle(c, QString::fromLatin1(d.title));
        const int width = inquiry_kit::TitledColumnWidth(
            *m_pActivities, d.scaled ? int(float(d.width) * x) : d.width,
            QString::fromLatin1(d.title));
        m_DefaultWidths[c] = width;
        m_pActivities->SetColumnWidth(c, width, 1);
    }
    // Makes the grid ask for its header tips; OnGridNotify answers from the column table.
    m_pActivities->SetHeaderTipNotify(1);
    SetAlignments();
    for (CGGrid* grid : {m_pLegs, m_pActivities}) {
        grid->SetLDblClkNotify(1);
        grid->installEventFilter(this);
        grid->show();
    }

    // The edit is read-only, so the user can only pick one of the listed words and the comparisons
    // by text hold.
    CreateEdit(QString(), kSpdActivityListStyle, QRect(10, 40, 75, 14), this, kFilterInput,
               CGEdit::KindValueList, 1, 0, -1);
    LimitEditText(kFilterInput, 10);
    for (unsigned i = 0; i < std::size(kSpdActivityFilters); ++i)
        AddEditItem(kFilterInput, QString::fromLatin1(kSpdActivityFilters[i]), i);
    SetEditListWrap(kFilterInput, 1);
    CreateEdit(QString(), kSpdActivityEditStyle, QRect(110, 40, 75, 14), this, kAccountInput,
               CGEdit::KindAlphaNumeric, 1, 0, -1);
    LimitEditText(kAccountInput, 10);
    // An empty font slot leaves the edit with the font it already has.
    for (int input : {kFilterInput, kAccountInput})
        GetInput(input)->setFont(gApp.m_pFonts[kSpdActivityEditFont]
                                     ? *gApp.m_pFonts[kSpdActivityEditFont]
                                     : GetInput(input)->font());
    // Has to follow the filling of the list, since it selects ALL from the items added above.
    ResetFilter();
    OnColoursChanged();
}

// Applies the alignment of the column table to whole columns. FillRows calls it again after each
// change of the row count and contents.
void CSpdActivityLog::SetAlignments() {
    for (int c = 0; c < SpdActivity::kColumns; ++c)
        m_pActivities->SetAlignment(c, kSpdActivityColumns[c].align, GridScope::Column);
}

// Stretches the caption and both grids to the window's width; only the activity grid also follows
// the height. The two edits keep their place at 40, between the strip, which ends at 35, and the
// grid, which starts at 60.
void CSpdActivityLog::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    const int right = std::max(40, width());
    if (CGLabel* caption = GetLabel(0)) caption->setGeometry(10, 2, right - 20, 18);
    m_pLegs->setGeometry(2, 20, right - 4, 15);
    // Takes off the grid's top of 60 and a margin of 2, so a height of 195 gives 133. The lower
    // bound of 40 keeps the size positive while the window is very small.
    m_pActivities->setGeometry(2, 60, right - 4, std::max(40, height() - 62));
}

// Spreads the window's three colours over the grids, the caption and the background.
// CreateControls calls it last because it needs both grids.
void CSpdActivityLog::OnColoursChanged() {
    const win::COLORREF back = win::ToColorRef(m_Back);
    const win::COLORREF text = win::ToColorRef(m_Text);
    for (CGGrid* grid : {m_pLegs, m_pActivities}) {
        grid->SetBkColor(back);
        grid->SetTextColor(text);
        grid->SetBkColorEntry(back, 0, -1, GridScope::All);
        grid->SetTextColorEntry(text, 0, -1, GridScope::All);
        grid->viewport()->update();
    }
    // The selected row is drawn inverted: the line colour, which starts equal to the text colour,
    // becomes its background and the window's background its text.
    m_pActivities->SetSelRowBkColor(win::ToColorRef(m_Line));
    m_pActivities->SetSelRowTextColor(back);
    m_pActivities->SetGridLineColor(win::ToColorRef(m_Line), 1);
    if (CGLabel* caption = GetLabel(0)) {
        caption->SetTextColor(m_Text);
        caption->SetBkColor(m_Back);
    }
    update();
}

void CSpdActivityLog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Back);
}

void CSpdActivityLog::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    // Resets the whole placement first, so that nothing of an earlier one survives in fields not
    // set below.
    p = FramePlacement{};
    p.rect.left = 0;
    p.rect.top = int(80 * gApp.m_fYFactor);
    p.rect.right = gApp.ScreenSize().width();
    p.rect.bottom = int(240 * gApp.m_fYFactor) + 5;
    // Equal lower and upper limits, here and for the height, leave a single permitted size.
    p.minWidth = p.maxWidth = 700;
    p.minHeight = p.maxHeight = 195;
    p.stackLevel = 20;
    p.hitTestMode = 0;
    p.sizingMode = 2;
    p.displayMode = 0;
    p.tabsState = 0;
    p.captionState = 2;
    p.titleLimit = 60;
    frame->setWindowTitle(QStringLiteral("Spread Activity Log"));
}

int CSpdActivityLog::GetWindowId() {
    return MakeWindowId();
}

// Borrows the order defaults from the first visible market watch, in slot order, and then marks
// them as coming from this window. Without a visible market watch the preset is left untouched,
// and the result is still 1, so the caller cannot tell the two cases apart by it.
int CSpdActivityLog::GetOrderDefaults(OrderPreset* preset) {
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i) {
        CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, i);
        if (!watch || !watch->isVisible()) continue;
        watch->GetOrderDefaults(preset);
        // Set after the call, so that it replaces whatever source the market watch wrote.
        preset->source = kSpdActivityPresetSource;
        break;
    }
    return 1;
}

// --- showing ---

void CSpdActivityLog::ShowActivities(const ContractCriteria legs[2]) {
    // The array must hold both legs, as ShowView copies two contracts from this pointer. The mode
    // is ignored there.
    ShowView(0, legs);
}

// Writes the two contracts into the strip, from where LegsFromStrip later recovers them. Text
// added here for looks alone would end up in the next query.
void CSpdActivityLog::ShowLegStrip(const ContractCriteria legs[2]) {
    // Clearing first matters because a leg without a strike skips two cells, which would otherwise
    // keep the previous contract's values.
    m_pLegs->FillText(QString(), -1, GridScope::All);
    for (int n = 0; n < 2; ++n) {
        const ContractCriteria& c = legs[n];
        const int at = n * 7;
        m_pLegs->SetItemText(0, at + 0, SpdActivityLatin(FieldText(c.marketType)), 0);
        m_pLegs->SetItemText(0, at + 1, SpdActivityLatin(FieldText(c.instrumentName)), 0);
        m_pLegs->SetItemText(0, at + 2, SpdActivityLatin(FieldText(c.symbol)), 0);
        m_pLegs->SetItemText(0, at + 3, SpdActivityLatin(FieldText(c.expiry)), 0);
        // A strike of "-1" means none, so strike and option type stay blank. LegsFromStrip turns
        // the blank back into "-1".
        if (FieldText(c.strike) != "-1") {
            m_pLegs->SetItemText(0, at + 4, SpdActivityLatin(FieldText(c.strike)), 0);
            m_pLegs->SetItemText(0, at + 5, SpdActivityLatin(FieldText(c.optionType)), 0);
        }
    }
}

// Queries the database and replaces all rows. A null filter keeps every record and marks the first
// display; any filter, ALL included, counts as a refill for RowCells. Without a local database the
// grid is simply left empty.
void CSpdActivityLog::FillRows(const SpdOrderLegs& key, const QString* filter,
                               const QByteArray& account) {
    m_pActivities->FillText(QString(), -1, GridScope::All);
    std::vector<SpdOrderRecord> records;
    if (gLocalDB) gLocalDB->GetSpdActivityLog(key, records);
    if (filter) {
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&](const SpdOrderRecord& r) {
                                         return !SpdActivity::Keeps(r, *filter, account);
                                     }),
                      records.end());
    }
    // The grid never goes below its minimum number of rows; when there are fewer records, the rest
    // stay blank.
    m_pActivities->SetRowCount(
        uint32_t(std::max<size_t>(records.size(), SpdActivity::kMinimumRows)));
    // Cleared again at the new size, so that rows beyond the last record hold no text.
    m_pActivities->FillText(QString(), -1, GridScope::All);
    for (size_t i = 0; i < records.size(); ++i) {
        const QStringList cells = SpdActivity::RowCells(records[i], m_nDecimals, filter != nullptr);
        for (int c = 0; c < SpdActivity::kColumns; ++c)
            m_pActivities->SetItemText(int(i), c, cells[c], 0);
    }
    SetAlignments();
    m_pActivities->SelectRow(0);
}

// Shows the spread given by two adjacent contracts, without a filter. Returns 0 and changes
// nothing when there is no record, otherwise 1, even if no key could be built or no activity was
// found.
int CSpdActivityLog::ShowView(int, const void* record) {
    if (!record) return 0;
    ContractCriteria legs[2];
    // Works on its own copy, so the rest does not depend on how long the caller's block lives.
    std::memcpy(legs, record, sizeof legs);
    SpdOrderLegs key{};
    const bool keyed = SpdActivity::BuildKey(legs, &key);
    ShowLegStrip(legs);
    const int decimals = gHandler.GetSymbolDecimals(FieldText(legs[0].symbol));
    // A negative answer means the symbol's decimals are not known, and 7 are used. This has to be
    // set before FillRows, whose rows format the price difference with it.
    m_nDecimals = decimals < 0 ? 7 : decimals;
    if (keyed) {
        FillRows(key, nullptr, {});
    } else {
        // When a strike cannot be converted, the strip still shows the contracts but the rows are
        // emptied, so that those of the previous spread do not appear beneath them.
        m_pActivities->FillText(QString(), -1, GridScope::All);
        m_pActivities->SetRowCount(SpdActivity::kMinimumRows);
    }
    CInquiryTask::ReleaseCriteriaWindow();
    if (CMDIChild* frame = GetFrame()) {
        frame->setWindowTitle(QStringLiteral("Spread Activity Log"));
        frame->ShowFrame(1);
        frame->activateWindow();
    }
    // With the focus here, Tab, Escape, Home and End reach the window as key notifications of the
    // grid.
    m_pActivities->setFocus();
    m_pActivities->SelectRow(0);
    const QString date = gApp.m_ExchangeClock.GetDateText().remove(u' ');
    GetLabel(0)->setText(QStringLiteral("Spread Activity Log as of ") + Blanks(2) +
                         gApp.m_ExchangeClock.GetTimeText() + Blanks(2) + date);
    // The rows were just filled without a filter, so the inputs go back to ALL to agree with them.
    ResetFilter();
    return 1;
}

// Sets the inputs to the state that belongs to ALL: no account, and the account edit disabled,
// since only CLIENT A/C uses it. The rows are not touched.
void CSpdActivityLog::ResetFilter() {
    SelectEditItem(kFilterInput, QStringLiteral("ALL"), 0, 0);
    static_cast<QLineEdit*>(GetInput(kAccountInput))->clear();
    GetInput(kAccountInput)->setEnabled(false);
}

// The reverse of ShowLegStrip, using the same column offsets. Latin-1 is used in both directions,
// so the field texts come back byte for byte.
void CSpdActivityLog::LegsFromStrip(ContractCriteria legs[2]) const {
    for (int n = 0; n < 2; ++n) {
        ContractCriteria& c = legs[n];
        c = ContractCriteria{};
        const int at = n * 7;
        const auto cell = [&](int column) {
            return m_pLegs->GetItemText(0, at + column).toLatin1();
        };
        SetFieldText(c.marketType, cell(0));
        SetFieldText(c.instrumentName, cell(1));
        SetFieldText(c.symbol, cell(2));
        SetFieldText(c.expiry, cell(3));
        const QByteArray strike = cell(4), optionType = cell(5);
        // Blank cells are given back the words for "no strike" and "no option type". BuildKey
        // needs the "-1", because it converts the strike's text and fails if it cannot.
        SetFieldText(c.strike, strike.isEmpty() ? QByteArray("-1") : strike);
        SetFieldText(c.optionType, optionType.isEmpty() ? QByteArray("XX") : optionType);
    }
}

// Runs the query again under a filter. If no key can be built, the present rows stay, whereas
// ShowView empties them.
void CSpdActivityLog::RefillActivities(const ContractCriteria legs[2], const QString& filter,
                                       const QByteArray& account) {
    SpdOrderLegs key{};
    if (!SpdActivity::BuildKey(legs, &key)) return;
    FillRows(key, &filter, account);
}

QString CSpdActivityLog::FilterText() const {
    return static_cast<QLineEdit*>(GetInput(kFilterInput))->text();
}

// Sets both inputs as if the user had chosen them, without running the query; the rows change only
// with the next Enter code.
void CSpdActivityLog::SetFilter(const QString& filter, const QString& account) {
    SelectEditItem(kFilterInput, filter, 0, 0);
    OnInputCode(kFilterInput, win::VK_DOWN);
    // Must come after the simulated Down key, which clears the account for every filter but CLIENT
    // A/C.
    static_cast<QLineEdit*>(GetInput(kAccountInput))->setText(account);
}

QString CSpdActivityLog::CaptionText() const {
    return GetLabel(0)->text();
}

CGGrid* CSpdActivityLog::Grid(int id) const {
    return id == kLegGridId ? m_pLegs : id == kActivityGridId ? m_pActivities : nullptr;
}

// --- notifications ---

win::LRESULT CSpdActivityLog::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    const win::HWND from = NotifySender(lParam);
    for (CGGrid* grid : {m_pLegs, m_pActivities})
        if (grid && from == grid->GetSafeHwnd())
            return OnGridNotify(reinterpret_cast<const void*>(lParam)) ? 1 : 0;
    const auto* nm = reinterpret_cast<const NMGEDIT*>(lParam);
    return OnInputCode(int(wParam), nm->code) ? 1 : 0;
}

bool CSpdActivityLog::OnInputCode(int input, std::uint32_t code) {
    auto* account = static_cast<QLineEdit*>(GetInput(kAccountInput));
    switch (code) {
    // Either input may trigger this. The contracts come from the strip, and blanks around the
    // account are removed because Keeps compares it exactly.
    case kSpdActivityNoteCode: {
        ContractCriteria legs[2];
        LegsFromStrip(legs);
        RefillActivities(legs, FilterText(), account->text().trimmed().toLatin1());
        return true;
    }
    case 38:
    case 40:
        // Up and Down change the selection only in the filter list; from the account edit they are
        // accepted without effect.
        if (input != kFilterInput) return true;
        // Disabled by default and enabled again only for CLIENT A/C, which also moves the focus
        // there. Other filters clear the account, so an old number does not reappear when the user
        // returns to CLIENT A/C.
        account->setEnabled(false);
        if (FilterText() == u"CLIENT A/C") {
            account->setEnabled(true);
            account->setFocus();
        } else {
            account->clear();
        }
        return true;
    case 9:
        // Tab goes from the filter to the account while that is enabled, then to the grid;
        // OnGridNotify leads it from there back to the filter.
        if (input == kFilterInput && account->isEnabled())
            account->setFocus();
        else
            m_pActivities->setFocus();
        return true;
    case 27:
        CloseView();
        return true;
    default:
        return true;
    }
}

// Handles the notifications of both grids. The meaning of the block's extra field depends on the
// code: a pointer to the text to fill for a header tip, a virtual key for a key press. Keys acted
// on here return false, all others true.
bool CSpdActivityLog::OnGridNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    switch (int(nm->hdr.code)) {
    case GridNotify::RButtonDown:
        ShowContextMenu();
        return true;
    case GridNotify::HeaderTip: {
        auto* text = reinterpret_cast<QString*>(nm->extra);
        // The column comes from the notification and indexes the table below, so it is checked
        // against both ends first.
        if (!text || nm->column < 0 || nm->column >= SpdActivity::kColumns) return false;
        *text = QString::fromLatin1(kSpdActivityColumns[nm->column].tip);
        return true;
    }
    case GridNotify::KeyDown:
        switch (int(nm->extra)) {
        case win::VK_TAB:
            GetInput(kFilterInput)->setFocus();
            return false;
        case win::VK_ESCAPE:
            CloseView();
            return false;
        case win::VK_END:
            // Goes to the last row of the grid, counted with the blank rows that pad a short list.
            m_pActivities->SelectRow(int(m_pActivities->GetRowCount()) - 1);
            return false;
        case win::VK_HOME:
            m_pActivities->SelectRow(0);
            return false;
        default:
            return true;
        }
    default:
        return true;
    }
}

void CSpdActivityLog::mousePressEvent(QMouseEvent* e) {
    // Opens the popup from the window's own area, and only for Shift with the right button and no
    // other button down. The grids report their right button through OnGridNotify, where Shift is
    // not asked for.
    if (e->button() == Qt::RightButton && e->modifiers() == Qt::ShiftModifier &&
        e->buttons() == Qt::RightButton)
        ShowContextMenu();
    CMDIChildView::mousePressEvent(e);
}

// --- the popup and the reports ---

void CSpdActivityLog::ShowContextMenu() {
    using inquiry_kit::MenuItem;
    // Preview and Print are greyed only when both hold: the report cannot be printed now and a
    // print view exists.
    const bool printing = !ListReport::CanPrint() && CPrintView::GetPrintView();
    const std::vector<MenuItem> items = {
        {QStringLiteral("System Config&uration"), kCmdSystemConfig, true, false, {}},
        {m_pActivities->IsHeaderVisible() ? QStringLiteral("Hide &Header")
                                          : QStringLiteral("Show &Header"),
         kCmdHeader,
         true,
         false,
         {}},
        {FrameHasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"),
         kCmdCaption,
         true,
         false,
         {}},
        {QString(), 0, true, false, {}},
        {QStringLiteral("Print P&review"), kCmdPrintPreview, !printing, false, {}},
        {QStringLiteral("&Print"), kCmdPrint, !printing, false, {}},
        {QString(), 0, true, false, {}},
        {QStringLiteral("&Export"), kCmdExport, true, false, {}},
        {QStringLiteral("&Copy"), kCmdCopy, true, false, {}},
    };
    // A result of 0 means that nothing was chosen, and no command runs.
    if (const int command = inquiry_kit::ExecMenu(this, items)) OnMenuCommand(command);
}

void CSpdActivityLog::OnMenuCommand(int command) {
    switch (command) {
    case kCmdSystemConfig: {
        const int index = gApp.m_WindowKinds.FindWindowIndex(kWndSpdActivityLog, this);
        // The index is negative when the window is not found among its kind; the settings then
        // open for the first one.
        ShowAppearanceSettings(kWndSpdActivityLog, std::max(0, index));
        break;
    }
    case kCmdHeader:
        m_pActivities->ShowHeader(m_pActivities->IsHeaderVisible() ? 0 : 1);
        m_pActivities->SelectRow(-1);
        break;
    case kCmdCaption:
        ToggleCaption(0);
        break;
    case kCmdPrintPreview:
    case kCmdPrint:
        inquiry_kit::PrintList(command == kCmdPrint, [this] {
            ListReport::FillPrintView(QStringLiteral("SPREAD ACTIVITY LOG  REPORT"),
                                      QStringLiteral("End of SPREAD ACTIVITY LOG  REPORT"),
                                      PrintBody());
        });
        break;
    case kCmdExport: {
        for (CGGrid* grid : {m_pLegs, m_pActivities})
            grid->SelectRange(-1, -1, -1, -1);
        const QString path = s_fnChooseExportFile ? s_fnChooseExportFile(this) : QString();
        // An empty path means that no file was chosen, and nothing is written.
        if (path.isEmpty()) break;
        // The path is used twice: as the target and, in ExportLines, to choose the field
        // separators.
        ReportFile::Write(path, ExportLines(path));
        break;
    }
    case kCmdCopy:
        ListReport::CopyToClipboard(CopyLines());
        break;
    default:
        break;
    }
}

// The strip comes first, without a heading and set in by 12 blanks, then the activities with their
// column titles. Only the separators depend on the path.
QStringList CSpdActivityLog::ExportLines(const QString& path) {
    const std::vector<ListReport::Block> blocks = {SpdActivityBlock(m_pLegs, false, 12),
                                                   SpdActivityBlock(m_pActivities, true, 0)};
    return ListReport::Build(
        QStringLiteral("                                       SPREAD  ACTIVITY  LOG  REPORT"),
        blocks, ListReport::ExportSeparators(path, 0),
        {QString(),
         QStringLiteral("                                         End of SPREAD  ACTIVITY  LOG  "
                        "REPORT")});
}

// The same two blocks as the export, but with the clipboard's separators and its own spacing of
// the closing line.
QStringList CSpdActivityLog::CopyLines() {
    const std::vector<ListReport::Block> blocks = {SpdActivityBlock(m_pLegs, false, 12),
                                                   SpdActivityBlock(m_pActivities, true, 0)};
    return ListReport::Build(
        QStringLiteral("                                       SPREAD  ACTIVITY  LOG  REPORT"),
        blocks, ListReport::CopySeparators(),
        {QString(),
         QStringLiteral(
             "                                    End of SPREAD ACTIVITY  LOG  REPORT")});
}

// Joins the two blocks for the print form, which adds the title and end line itself. The general
// separators stay empty, as each block brings its own: six blanks between the strip's fields, two
// between those of the activities.
QStringList CSpdActivityLog::PrintBody() {
    ListReport::Separators none;
    const ListReport::Block legs = SpdActivityBlock(m_pLegs, false, 12, Blanks(6));
    const ListReport::Block activities = SpdActivityBlock(m_pActivities, true, 0, Blanks(2));
    QStringList legLines = ListReport::BlockLines(legs, none);
    const QStringList activityLines = ListReport::BlockLines(activities, none);
    // The strip's line is as long as the heading at least.
    const auto firstText = [](const QStringList& lines) {
        // Each block puts an empty line before its text, so the first line with content has to be
        // searched for. The result is -1 when there is none.
        for (int i = 0; i < lines.size(); ++i)
            if (!lines[i].isEmpty()) return i;
        return -1;
    };
    const int first = firstText(legLines), heading = firstText(activityLines);
    // Pads the strip's line on the right: 90 characters under a heading of 140 become 140, while a
    // longer line is left uncut. Nothing is padded when either block has no text.
    if (first >= 0 && heading >= 0)
        legLines[first] = legLines[first].leftJustified(activityLines[heading].size());
    return legLines + activityLines;
}

// Registers the class under its window kind, so that CWindowCreator can make the window through
// the factory in kClass. It has to run before a window of this kind is requested.
void InstallSpdActivityLog() {
    CWindowCreator::SetViewClass(kWndSpdActivityLog, &CSpdActivityLog::kClass);
}
