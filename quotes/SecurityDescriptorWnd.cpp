/*
 * Shows the details of one security, contract or spread in four one-row grids stacked as bands.
 * Creating the handle raises WM_CREATE, which builds the grids and writes the fixed labels of the
 * layout chosen by mode and layout kind. Only then can a fill method look up the record in the
 * local database and write the values beside the labels. Cells whose value is missing mostly stay
 * blank, and a failed lookup leaves just the labels. Mouse and key notifications from the bands
 * come back to the window, where Escape closes the view.
 */
#include "quotes/SecurityDescriptorWnd.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatch.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

namespace {

// The bands: red labels and blue values on cream.
constexpr win::COLORREF kCream = win::RGB(254, 244, 213);
constexpr win::COLORREF kLabelText = win::RGB(255, 0, 0);
constexpr win::COLORREF kValueText = win::RGB(0, 0, 255);
// Horizontal and vertical grid lines; left button down, right button down and key down
// notifications.
constexpr std::uint32_t kBandOptions = 0x45181;
constexpr int kBandRows = 3;
constexpr int kBandHeight = 16;
// Must cover the highest column used in that band by any of the three layouts; the second band
// needs all 12, for columns 0 to 11.
constexpr int kBandColumns[CSecurityDescriptorWnd::kBands] = {11, 12, 12, 11};
// One entry more than there are bands: a band's height is the next top minus its own, so the last
// band takes what is left below 48.
constexpr int kBandTops[CSecurityDescriptorWnd::kBands + 1] = {0, 16, 32, 48,
                                                               CSecurityDescriptorWnd::kHeight};
// The bands end this far inside the window's right edge.
constexpr int kRightGap = 4;
constexpr int kEscape = 27;
constexpr int kTextChars = 25; // security name and remarks
constexpr int kLabelMargin = 8;

// A cell of a layout: its base width at 800 pixels of screen and its fixed label, if any.
struct Cell {
    // The width is multiplied by the application's horizontal factor and cut to a whole number: 55
    // at a factor of 1.28 gives 70.
    int column;
    int width;
    const char* label;
};
struct SecurityDescriptorWndLayout {
    std::initializer_list<Cell> bands[CSecurityDescriptorWnd::kBands];
};

// In the third band, columns 2, 4, 6 and 8 have no label here because their captions are written
// together with their dates, and only when there is a date.
const SecurityDescriptorWndLayout kSecurityCells{{
    {{0, 260, nullptr}, {1, 65, "Rate"}, {2, 65, nullptr}, {3, 90, "Face Value"}, {4, 65, nullptr}},
    {{0, 75, "Initial Margin"},
     {1, 55, nullptr},
     {2, 55, "RLOT"},
     {3, 75, nullptr},
     {4, 55, "Tick"},
     {5, 75, nullptr},
     {6, 45, "DPR"},
     {7, 85, nullptr},
     {8, 55, "Mat Date"},
     {9, 75, nullptr},
     {10, 50, "Ex Date"},
     {11, 75, nullptr}},
    {{0, 55, "IP Date"},
     {1, 75, nullptr},
     {2, 55, nullptr},
     {3, 75, nullptr},
     {4, 55, nullptr},
     {5, 75, nullptr},
     {6, 55, nullptr},
     {7, 75, nullptr},
     {8, 50, nullptr},
     {9, 75, nullptr},
     {10, 50, "Rec Date"},
     {11, 80, nullptr}},
    {{0, 75, "Remarks"}, {1, 300, nullptr}},
}};

// Shares cell positions with the security layout, so one routine can fill both: the same last
// trading date stands beside "Mat Date" there and "Last Trd Date" here.
const SecurityDescriptorWndLayout kContractCells{{
    {{0, 260, nullptr}, {1, 130, "Corporate Adjusted"}, {2, 65, nullptr}},
    {{0, 75, "Initial Margin"},
     {1, 55, nullptr},
     {2, 55, "RLOT"},
     {3, 75, nullptr},
     {4, 45, "Tick"},
     {5, 55, nullptr},
     {6, 35, "DPR"},
     {7, 105, nullptr},
     {8, 75, "Last Trd Date"},
     {9, 75, nullptr},
     {10, 60, "Ex Date"},
     {11, 60, nullptr}},
    {{0, 55, "VL Date"},
     {1, 75, nullptr},
     {2, 55, nullptr},
     {3, 75, nullptr},
     {4, 55, nullptr},
     {5, 75, nullptr},
     {6, 130, nullptr},
     {7, 130, nullptr},
     {8, 55, "Final Ex"},
     {9, 75, nullptr}},
    {{0, 75, "Remarks"}, {1, 300, nullptr}, {2, 130, "Old Contract Descriptor"}, {3, 250, nullptr}},
}};

// A spread needs two bands; the empty lists leave the other two without labels.
const SecurityDescriptorWndLayout kSpreadCells{{
    {{0, 55, "Instrument"},
     {1, 75, nullptr},
     {2, 45, "Symbol1"},
     {3, 75, nullptr},
     {4, 45, "Symbol2"},
     {5, 75, nullptr},
     {6, 75, "Expiry Date 1"},
     {7, 100, nullptr}},
    {{0, 75, "Expiry Date 2"},
     {1, 100, nullptr},
     {2, 30, "RLOT"},
     {3, 55, nullptr},
     {4, 45, "Tick"},
     {5, 55, nullptr},
     {6, 55, "Price Range"},
     {7, 140, nullptr}},
    {},
    {},
}};

// 525 reads "5.25".
QString SecurityDescriptorWndHundredths(int32_t value) {
    return QString::asprintf("%2.2f", value / 100.0);
}

// A price in units of 1e-7 with the decimals given, at least 3 characters wide.
QString SecurityDescriptorWndPrice(int32_t value, int decimals) {
    // With 2 decimals, 500000 units read "0.05".
    return QString::asprintf("%3.*f", decimals, value * 1e-7);
}

QString DateText(int32_t hostTime) {
    QByteArray text;
    // A time of 0 or below, or one that cannot be formatted, gives an empty text, which callers
    // take as no date.
    if (hostTime <= 0 || !gHandler.FormatHostDate(hostTime, text)) return QString();
    return QString::fromLatin1(text);
}

} // namespace

CSecurityDescriptorWnd::CSecurityDescriptorWnd(int mode, int layoutKind, CMarketWatch* owner)
    : m_nMode(mode), m_nLayoutKind(layoutKind), m_pOwnerWatch(owner) {
    m_nWindowKind = kWndSecurityDescriptor;
    setObjectName(QString::number(kWindowId));
    // The bands do not exist until this message arrives, so nothing may be filled in before the
    // handle is created.
    OnMessage(win::WM_CREATE, [this](win::WPARAM, win::LPARAM) {
        OnCreate();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });
}

CSecurityDescriptorWnd::~CSecurityDescriptorWnd() = default;

void CSecurityDescriptorWnd::OnCreate() {
    const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get();
    for (int band = 0; band < kBands; ++band) {
        GridCreateParams params;
        // Takes the window's width at this moment, so the geometry has to be set before the handle
        // is created. The lower limit of 1 keeps a very narrow window from giving an empty
        // rectangle.
        params.rect = QRect(0, kBandTops[band], std::max(width() - kRightGap, 1),
                            kBandTops[band + 1] - kBandTops[band]);
        params.parent = this;
        // The four bands share one id, so a single comparison in the notification handler
        // recognises them all.
        params.id = kBandId;
        params.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP;
        params.rows = kBandRows;
        params.columns = static_cast<std::uint32_t>(kBandColumns[band]);
        params.font = font ? font : &this->font();
        params.textColor = kLabelText;
        params.backColor = kCream;
        params.pair0Text = kValueText;
        params.pair0Back = kCream;
        params.options = kBandOptions;
        auto* grid = new win::Final<CGGrid>(params);
        grid->SetOwner(GetSafeHwnd());
        m_Bands[static_cast<size_t>(band)] = grid;
    }
    ArrangeGrids();
}

void CSecurityDescriptorWnd::ArrangeGrids() {
    for (CGGrid* grid : m_Bands) {
        grid->SetGridLineColor(kCream, 1);
        grid->SetHorzLineWidth(1);
        // The grids are created with 3 rows and cut to the one row that the labels and values use.
        grid->SetRowCount(1);
        grid->SetRowHeight(0, kBandHeight);
        grid->SetVertLineWidth(0);
    }
    // Mode 0 takes the security layout whatever the layout kind says; the kind only chooses
    // between spread and contract in the other modes.
    const SecurityDescriptorWndLayout& layout = m_nMode == 0                     ? kSecurityCells
                                                : m_nLayoutKind == kSpreadLayout ? kSpreadCells
                                                                                 : kContractCells;
    for (int band = 0; band < kBands; ++band)
        for (const Cell& cell : layout.bands[band]) {
            // A label column is never narrower than its label: the base widths were measured
            // in a narrower face than the grid font, which would cut "RLOT" and "Symbol1".
            int width = static_cast<int>(cell.width * gApp.m_fXFactor);
            if (cell.label)
                width = std::max(width, Band(band)->GetTextWidth(QString::fromLatin1(cell.label)) +
                                            kLabelMargin);
            Band(band)->SetColumnWidth(cell.column, width, 1);
            if (cell.label) Label(band, cell.column, cell.label);
        }
}

QString CSecurityDescriptorWnd::CellText(int band, int column) const {
    return Band(band)->GetItemText(0, column);
}

void CSecurityDescriptorWnd::Label(int band, int column, const char* text) {
    Band(band)->SetItemText(0, column, QString::fromLatin1(text), 0);
}

void CSecurityDescriptorWnd::Value(int band, int column, const QString& text) {
    Band(band)->SetItemText(0, column, text, 1);
}

// The result tells whether a date was written, so that a caption can be left out along with its
// missing date.
bool CSecurityDescriptorWnd::DateValue(int band, int column, int32_t hostTime) {
    const QString text = DateText(hostTime);
    if (text.isEmpty()) return false;
    Value(band, column, text);
    return true;
}

// Serves modes 0 and 1 only; any other mode writes nothing. Spreads are filled from a pair of
// tokens instead. The result is 0 in all cases.
int CSecurityDescriptorWnd::ShowDescriptor(int32_t token) {
    if (m_nMode == 0)
        FillSecurityLayout(token);
    else if (m_nMode == 1)
        FillContractLayout(token);
    return 0;
}

void CSecurityDescriptorWnd::LabelledDate(int band, int column, const char* label,
                                          int32_t hostTime) {
    // The value goes in first, one column right of its caption; the caption follows only if there
    // was a date.
    if (DateValue(band, column + 1, hostTime)) Label(band, column, label);
}

// Writes only cells that lie at the same band and column in the security and contract layouts.
// Moving one of them in either table means moving it in both.
void CSecurityDescriptorWnd::FillCommonCells(const ContractRecord& r) {
    Value(0, 0, FieldString(r.securityName).left(kTextChars));
    Value(3, 1, FieldString(r.remarks).left(kTextChars));
    // The book closure dates appear only if the record date is set as well.
    if (r.recordDate > 0 && r.bookClosureStart > 0) {
        LabelledDate(2, 2, "BC Start", r.bookClosureStart);
        LabelledDate(2, 4, "BC End", r.bookClosureEnd);
    }
    DateValue(1, 11, r.exDate);
    DateValue(2, 1, r.interestPaymentDate);
    if (r.regularLot > 0) Value(1, 3, QString::asprintf("%2d", r.regularLot));
    if (r.initialMargin > 0) Value(1, 1, SecurityDescriptorWndHundredths(r.initialMargin));
    DateValue(1, 9, r.lastTradingDate);
}

void CSecurityDescriptorWnd::FillSecurityLayout(int32_t token) {
    ContractRecord r{};
    // A result other than 0 means that no record was read; the labels then stand alone.
    if (!gLocalDB || gLocalDB->GetSecRecordByToken(token, &r) != 0) return;
    FillCommonCells(r);
    // The record date is shown on its own only when there is no book closure start, so it does not
    // appear together with the closure dates.
    if (r.recordDate > 0 && r.bookClosureStart <= 0) LabelledDate(2, 10, "Rec Date", r.recordDate);
    // The tick is read in hundredths here, 5 giving "0.05", whereas the contract layout reads the
    // same field in units of 1e-7.
    if (r.tickSize > 0) Value(1, 5, SecurityDescriptorWndHundredths(r.tickSize));
    if (r.priceBandText[0] != 0) Value(1, 7, FieldString(r.priceBandText));
    if (r.rate > 0) Value(0, 2, SecurityDescriptorWndHundredths(r.rate));
    if (r.faceValue > 0) Value(0, 4, SecurityDescriptorWndHundredths(r.faceValue));
    if (r.noDeliveryStart > 0) {
        LabelledDate(2, 6, "ND Start ", r.noDeliveryStart);
        LabelledDate(2, 8, "ND End", r.noDeliveryEnd);
    }
}

void CSecurityDescriptorWnd::FillContractLayout(int32_t token) {
    ContractRecord r{};
    if (!gLocalDB || gLocalDB->GetSecRecordByToken(token, &r) != 0) return;
    const int decimals = r.priceDecimals;
    FillCommonCells(r);
    if (r.tickSize > 0) Value(1, 5, SecurityDescriptorWndPrice(r.tickSize, decimals));
    // Both limits must be above 0, otherwise the cell stays blank; the joined text is cut to 31
    // characters.
    if (r.priceRangeLow > 0 && r.priceRangeHigh > 0)
        Value(1, 7,
              (SecurityDescriptorWndPrice(r.priceRangeLow, decimals) + QStringLiteral(" - ") +
               SecurityDescriptorWndPrice(r.priceRangeHigh, decimals))
                  .left(31));
    // Any flag other than 'Y', an unset one included, reads "NO".
    Value(0, 2, r.flags[5] == 'Y' ? QStringLiteral("YES") : QStringLiteral("NO"));
    ContractRecord old{};
    if (r.oldContractToken > 0 && gLocalDB->GetSecRecordByToken(r.oldContractToken, &old) == 0) {
        // -1 marks a contract without a strike and is printed as it is; scaled as a price with 2
        // decimals it would read "-0.00".
        const QString strike = old.strikePrice == -1
                                   ? QStringLiteral("-1")
                                   : SecurityDescriptorWndPrice(old.strikePrice, decimals);
        const QStringList parts{FieldString(old.instrumentName),
                                FieldString(old.symbol),
                                FieldString(old.series),
                                DateText(r.expiryDate),
                                strike,
                                FieldString(old.optionType)};
        Value(3, 3, parts.join(QStringLiteral("  ")));
    }
    // Falls beside the fixed "Final Ex" label.
    DateValue(2, 9, r.value164);
}

// Needs the spread layout in place, since it writes to that layout's cells in the first two bands.
// The tokens of the two legs together select the record.
void CSecurityDescriptorWnd::FillDescriptorGrids(int32_t token1, int32_t token2) {
    SpdContractRecord s{};
    if (!gLocalDB || gLocalDB->GetSpdContractInfo(token1, token2, &s) != 0) return;
    // The first leg's symbol, cut to 10 characters, also decides the decimals used for the tick
    // and for both limits of the price range.
    const QByteArray symbol = FieldText(s.leg1Symbol).toByteArray().left(10);
    const int decimals = gHandler.GetSymbolDecimals(symbol);
    Value(0, 1, FieldString(s.leg1Instrument).left(6));
    Value(0, 3, QString::fromLatin1(symbol));
    Value(0, 5, FieldString(s.leg2Symbol).left(10));
    Value(0, 7, DateText(s.leg1Expiry));
    Value(1, 1, DateText(s.leg2Expiry));
    // The smallest quantity that is a whole number of lots in both legs: lots of 50 and 75 give
    // 150. Both must be above 0 for a common multiple to make sense.
    if (s.leg1RegularLot > 0 && s.leg2RegularLot > 0)
        Value(1, 3,
              QString::number(gHandler.LeastCommonMultiple(s.leg1RegularLot, s.leg2RegularLot))
                  .left(5));
    if (s.leg1TickSize > 0)
        Value(1, 5, SecurityDescriptorWndPrice(s.leg1TickSize, decimals).left(11));
    // Written without a test for above 0, because the price of a spread is a difference and can be
    // negative.
    Value(1, 7,
          (SecurityDescriptorWndPrice(s.priceRangeLow, decimals) + QString(6, QLatin1Char(' ')) +
           SecurityDescriptorWndPrice(s.priceRangeHigh, decimals))
              .left(30));
}

win::LRESULT CSecurityDescriptorWnd::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    // Notifications from other controls are ignored. The result is 1 on all paths, whether or not
    // something was done.
    if (!nm || nm->hdr.idFrom != static_cast<win::UINT_PTR>(kBandId)) return 1;
    switch (static_cast<int>(nm->hdr.code)) {
    case GridNotify::LButtonDown:
    case GridNotify::RButtonDown:
        repaint();
        break;
    case GridNotify::KeyDown:
        // For a key notification the extra field carries the key code.
        if (nm->extra == kEscape) CloseView();
        break;
    default:
        break;
    }
    return 1;
}

// With an owning market watch the hiding is left to the watch; a window without one hides itself
// and is not deleted here.
void CSecurityDescriptorWnd::CloseView() {
    if (m_pOwnerWatch)
        m_pOwnerWatch->HideSecurityDescriptor();
    else
        hide();
}

void InstallSecurityDescriptor() {
    CMarketWatch::SetDescriptorMaker(
        [](CMarketWatch& owner, QWidget* parent,
           const CMarketWatch::DescriptorRequest& request) -> QWidget* {
            auto* window =
                new win::Final<CSecurityDescriptorWnd>(request.mode, request.layoutKind, &owner);
            // The order matters: parent and geometry first, because creating the handle builds the
            // bands to the window's width, and the fill last, because it writes into those bands.
            window->setParent(parent);
            window->setGeometry(request.place);
            window->CreateHandle();
            // A spread request uses both tokens; the other layouts read only the first.
            if (request.layoutKind == CSecurityDescriptorWnd::kSpreadLayout)
                window->FillDescriptorGrids(request.first, request.second);
            else
                window->ShowDescriptor(request.first);
            return window;
        });
}
