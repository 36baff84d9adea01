/*
 * Shows the option chain of one instrument, symbol and expiry: three header edits over a grid of
 * strikes, calls on the left and puts on the right. ShowView, or Return in an edit, leads to
 * BuildChain, which queries the contracts, fills the grid and copies the edits' texts into the
 * labels. From then on the labels name the series shown while the edits may hold a half-typed one,
 * so code that needs the shown series reads the labels. Host messages go into m_Model first and
 * are then painted from it. A grid that is both enabled and not hidden means that a chain is
 * shown; ResetChain undoes both.
 */
#include "quotes/OptionChain.h"
#include "quotes/AssetWindow.h"
#include "quotes/MktInq.h"
#include "quotes/SnapQuote.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "localdb/GlobalHandlerDB.h"
#include "platform/win/Fonts.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "quotes/OptionChainPaint.h"
#include "quotes/OptionChainRows.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/Messages.h"
#include "services/OptionType.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <cstring>

namespace {

using namespace ctrl;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kEditStyle = kChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kListStyle = kEditStyle | ES_READONLY;
constexpr std::uint32_t kOptionChainGridOptions = 0x410107B7;
constexpr int kSymbolLimit = 10;
constexpr int kEditFontSlot = 8;
constexpr std::uint8_t kOptionChainStackLevel = 16;
constexpr int kMinTrack = 150;
constexpr int kMaxTrackHeight = 650;
constexpr int kOptionChainTitleLimit = 16;
constexpr int kLockLimit = 200;
constexpr win::UINT kPageUp = win::VK_PRIOR;
constexpr win::UINT kPageDown = win::VK_NEXT;
constexpr const char* kBoxCaption = "ZOVA-CDS";
// A routed preset's source word, and the operations of the windows it goes to.
constexpr int16_t kRoutedSource = 2;
constexpr int16_t kOpMultiLeg = 7;
constexpr int16_t kOpOffline = 10;
constexpr int16_t kOpMultiTrade = 15;
constexpr int16_t kOpCloseOut = 16;

// The texts of the header edits while no chain is shown. SetHeader also looks the first of them up
// as an entry of the instrument list.
const QString kInstrumentHolder = QStringLiteral("OPTCUR");
const QString kSymbolHolder = QStringLiteral("SYMBOL");
const QString kExpiryHolder = QStringLiteral("DDMMMYYYY");
// Stands in the series and price labels while no chain is shown. RestoreHeader compares the
// instrument label with it to find out whether there is a series to go back to.
const QString kDash = QStringLiteral("-");

// The saved window state: three flags and two texts.
struct ThemeFlags {
    std::int32_t headerShown;
    std::int32_t gridLines;
    std::int32_t highlight;
};
// The struct is copied byte for byte into and out of the saved block, and the packed texts begin
// right behind it at offset 12, so a change of its size would make older blocks unreadable.
static_assert(sizeof(ThemeFlags) == 12);

QColor OptionChainColour(win::COLORREF c) {
    return win::ToQColor(c);
}

win::COLORREF ButtonFace() {
    return win::ToColorRef(QApplication::palette().color(QPalette::Button));
}

int ScreenWidth() {
    return gApp.ScreenSize().width();
}

// The text of a field cut to its width.
QByteArray Cut(const QString& text, int width) {
    return text.left(width).toLatin1();
}

// The height of the header above the grid (title, contract fields and prices, the sides'
// headings) at a horizontal factor.
int HeaderHeight(float s) {
    // Each product is cut to a whole number by itself, as in Layout, so that the grid starts
    // exactly under the side headings. At a factor of 1 this gives 66 + 18 + 2 + 18 = 104, at 1.5
    // it gives 76 + 18 + 3 + 18 = 115. A change to Layout's rows has to be made here too.
    const int showing = 46 + int(20 * s);
    return showing + 18 + int(2 * s) + 18;
}

// The chain's place: the window area, but below the asset window where that window, which stays
// above every other, would cover the chain's header.
QRect ChainPlace(QRect area) {
    const CMDIChildView* asset = CMDIChildView::InSlot(kWndIndex, 0);
    const CMDIChild* strip = asset ? asset->GetFrame() : nullptr;
    const QRect header(area.topLeft(), QSize(area.width(), HeaderHeight(gApp.m_fXFactor)));
    // The test is against the header strip, not the whole area: an asset window lying further down
    // over the grid leaves the chain where it is. With the strip's bottom at 39 the chain's top
    // becomes 40; setTop keeps the bottom edge, so the chain gets shorter instead of sliding down.
    if (strip && strip->isVisible() && strip->geometry().intersects(header))
        area.setTop(strip->geometry().bottom() + 1);
    return area;
}

} // namespace

const ViewClass COptionChain::kClass{
    "COptionChain", [] { return static_cast<CMDIChildView*>(new win::Final<COptionChain>); }};

// Ties each window kind to the class that creates its view, so that the window creator can make
// these four kinds without knowing their types.
void InstallQuoteWindows() {
    CWindowCreator::SetViewClass(kWndOptionChain, &COptionChain::kClass);
    CWindowCreator::SetViewClass(kWndMktInq, &CMktInq::kClass);
    CWindowCreator::SetViewClass(kWndSnapQuote, &CSnapQuote::kClass);
    CWindowCreator::SetViewClass(kWndIndex, &CAssetWindow::kClass);
}

// Registers the message handlers, then builds the controls and the grid. The handlers use the grid
// and the labels, which do not exist until CreateControls and CreateGrid have run at the end of
// the constructor.
COptionChain::COptionChain() : m_Colours(ChainLayout::DefaultColours()) {
    m_nWindowKind = kWndOptionChain;
    SetSlotCounts(kEditCount, 0, kLabelCount);
    const bool scaled = gApp.m_fXFactor != 1.0f || gApp.m_fYFactor != 1.0f;
    m_GridFont = QFont(QStringLiteral("Verdana"));
    win::SetCellHeight(m_GridFont, scaled ? 15 : 14);
    m_GridFont.setWeight(QFont::Medium);
    // Qt does not clear the background of an opaque widget, so paintEvent must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    OnMessage(Msg::OpenWindow, [this](win::WPARAM w, win::LPARAM l) {
        return win::LRESULT(ShowView(int(w), reinterpret_cast<const void*>(l)));
    });
    // The model must take the message before anything is painted, because PaintBroadcast reads
    // what changed from the model and not from the message.
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) {
        m_Model.TakeBroadcast(w, l);
        PaintBroadcast();
        return win::LRESULT(0);
    });
    OnMessage(Msg::RouteSelectedContract,
              [this](win::WPARAM, win::LPARAM) { return win::LRESULT(RouteSelectedContract()); });
    // ApplyColours sets colours without painting, so the grid's viewport and the window are both
    // repainted here, at once.
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        ApplyColours();
        m_pGrid->viewport()->repaint();
        repaint();
        return win::LRESULT(0);
    });
    // w carries the price in units of 0.0000001 and l its token: 832500000 becomes 83.25. A
    // negative price, or a token other than the shown underlying's, is turned down with 0.
    OnMessage(Msg::ChainAssetValue, [this](win::WPARAM w, win::LPARAM l) {
        const auto value = std::int32_t(w);
        if (value < 0 || std::int32_t(l) != m_Model.UnderlyingToken()) return win::LRESULT(0);
        SetLabel(kUnderlyingPriceLabel, FormatPrice(value * 1e-7));
        return win::LRESULT(1);
    });
    // Works like the handler above, but the token must be that of the future belonging to the
    // chain.
    OnMessage(Msg::ChainUnderlyingPrice, [this](win::WPARAM w, win::LPARAM l) {
        const auto price = std::int32_t(w);
        if (price < 0 || std::int32_t(l) != m_Model.FuturesToken()) return win::LRESULT(0);
        SetLabel(kFuturePriceLabel, FormatPrice(price * 1e-7));
        return win::LRESULT(1);
    });
    // Places and lays out the window again; the rows and the subscriptions are left as they are.
    OnMessage(Msg::RefreshOptionChain, [this](win::WPARAM, win::LPARAM) {
        PositionFrame();
        return win::LRESULT(1);
    });
    // l points to as many colours as m_Colours holds. They are stored here and become visible with
    // the next ApplyColours, for instance through ColoursChanged. A null pointer changes nothing
    // and still answers 1.
    OnMessage(Msg::SetChainColours, [this](win::WPARAM, win::LPARAM l) {
        if (const auto* block = reinterpret_cast<const win::COLORREF*>(l))
            std::copy(block, block + m_Colours.size(), m_Colours.begin());
        return win::LRESULT(1);
    });
    // The sender's buffer must have room for as many colours as m_Colours holds, since no length
    // is passed.
    OnMessage(Msg::GetChainColours, [this](win::WPARAM, win::LPARAM l) {
        if (auto* block = reinterpret_cast<win::COLORREF*>(l))
            std::copy(m_Colours.begin(), m_Colours.end(), block);
        return win::LRESULT(1);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM w, win::LPARAM) {
        if (w == kTimerId) {
            // The ageing of the highlights runs between a lock and an unlock of the grid's
            // updates, so the two calls must stay paired.
            m_pGrid->LockUpdate(1, kLockLimit);
            m_pGrid->AgeHighlights();
            m_pGrid->LockUpdate(0, kLockLimit);
        }
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM w, win::LPARAM l) { return OnChainNotify(w, l); });

    // The order matters: ApplyColours needs the labels, the grid and both flags, and ResetChain
    // writes to the labels and hides the grid.
    CreateControls();
    CreateGrid();
    m_bGridLines = COptionChainModel::ReadGridLinesSetting();
    m_bHighlight = COptionChainModel::ReadHighlightSetting();
    ApplyColours();
    ResetChain();
}

// Takes the window out of the shared application state, stops the timer, and stores the column
// layout and the two display flags that the next window reads when it is created. The layout has
// to be read while the grid still exists.
COptionChain::~COptionChain() {
    gApp.m_hShownOptionChain.store(0);
    if (gApp.GetOptionChainActive()) gApp.SetOptionChainActive(0);
    StopTimer();
    if (m_pGrid) {
        QString layout;
        m_pGrid->GetColumnLayout(layout);
        COptionChainModel::WriteColumnSettings(layout);
    }
    COptionChainModel::WriteGridLinesSetting(m_bGridLines);
    COptionChainModel::WriteHighlightSetting(m_bHighlight);
    // ShowView compares this stored value with the current screen width to decide whether the
    // saved column widths still fit.
    COptionChainModel::WriteResolutionSetting();
    m_Model.ReleaseSubscriptions();
}

// --- creation ---

void COptionChain::CreateControls() {
    const QColor text = OptionChainColour(m_Colours[ChainLayout::Text]);
    const QColor back = OptionChainColour(m_Colours[ChainLayout::Background]);
    const QColor sideText = OptionChainColour(m_Colours[ChainLayout::SideLabelText]);
    const QColor sideBack = OptionChainColour(m_Colours[ChainLayout::SideLabelBackground]);
    // The labels with plain indices 1 to 3 are the captions in front of the edits; Layout places
    // them by the same numbers.
    const struct {
        int index;
        const char* text;
        std::uint32_t style;
    } labels[] = {
        {kTitleLabel, kTitle, SS_CENTER},
        {1, "Instrument:", 0},
        {2, "Symbol:", 0},
        {3, "Expiry:", 0},
        {kShowingLabel, "Showing Options Chain for:", 0},
        {kInstrumentLabel, "Instrument", SS_CENTER},
        {kSymbolLabel, "Symbol", SS_CENTER},
        {kExpiryLabel, "Expiry", SS_CENTER},
        {kFutureCaptionLabel, "Future Price:", SS_CENTER},
        {kFuturePriceLabel, " ", SS_CENTER},
        {kUnderlyingCaptionLabel, "Underlying Price:", SS_CENTER},
        {kUnderlyingPriceLabel, " ", SS_CENTER},
        {kCallsLabel, "CALLS", SS_CENTER | WS_BORDER},
        {kPutsLabel, "PUTS", SS_CENTER | WS_BORDER},
    };
    for (const auto& l : labels) {
        const bool side = l.index == kCallsLabel || l.index == kPutsLabel;
        CreateLabel(QString::fromLatin1(l.text), kChild | SS_CENTERIMAGE | l.style, QRect(), this,
                    0, side ? sideText : text, side ? sideBack : back, l.index);
    }
    // Plain text shows a symbol exactly as it is written; by default a Qt label examines its text
    // for rich text markup.
    GetLabel(kSymbolLabel)->setTextFormat(Qt::PlainText);

    // The instrument edit is read-only for typing and takes its text from the list that ShowView
    // loads; the other two accept typed text.
    CreateEdit(kInstrumentHolder, kListStyle, QRect(), this, kInstrumentEdit, CGEdit::KindValueList,
               1, 0, -1);
    CreateEdit(kSymbolHolder, kEditStyle, QRect(), this, kSymbolEdit, CGEdit::KindFree, 1, 1, -1);
    CreateEdit(kExpiryHolder, kEditStyle, QRect(), this, kExpiryEdit, CGEdit::KindDate, 1, 0, -1);
    HeaderEdit(kInstrumentEdit)->SetListWrap(1);
    HeaderEdit(kInstrumentEdit)->SetTypeAhead(1);
    LimitEditText(kSymbolEdit, kSymbolLimit);
    if (const QFont* font = gApp.m_pFonts[kEditFontSlot].get())
        HeaderEdit(kSymbolEdit)->setFont(*font);
    HeaderEdit(kExpiryEdit)->SetCalendarDialog(1);
    // The expiry stays disabled until ShowView has set up the header, and is enabled there.
    HeaderEdit(kExpiryEdit)->setEnabled(false);
    // The edits are given the face colour of a button and black text here, and ApplyColours does
    // not touch them, so they keep this look under every chain colour scheme.
    const QColor face = OptionChainColour(ButtonFace());
    for (int i = 0; i < kEditCount; ++i) {
        CGEdit* edit = HeaderEdit(i);
        edit->SetFocusNotify(1);
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, face);
        p.setColor(QPalette::Text, Qt::black);
        edit->setPalette(p);
    }
}

// Creates the grid with its empty row count; the real rows come with ChainRows::FillRows. The
// height of 300 is provisional, since Layout sets the geometry.
void COptionChain::CreateGrid() {
    GridCreateParams p;
    p.rect = QRect(0, 0, std::max(1, ScreenWidth()), 300);
    p.parent = this;
    p.id = kGridId;
    p.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
    p.rows = ChainRows::kEmptyRowCount;
    p.columns = ChainLayout::kColumns;
    p.font = &m_GridFont;
    p.textColor = win::RGB(255, 255, 255);
    p.backColor = win::RGB(255, 255, 255);
    p.options = kOptionChainGridOptions;
    m_pGrid = new win::Final<CGGrid>(p);
    m_Cursor.Attach(m_pGrid, kCallColumns.volatility, kCallColumns.offerQuantity,
                    kPutColumns.bidQuantity, kPutColumns.volatility);
    ChainLayout::SetUpColumns(*m_pGrid);
    m_pGrid->SetRowDataCount(ChainRows::kRowDataSlots);
    m_pGrid->SetHorzLineWidth(1);
    m_pGrid->SetVertLineWidth(1);
    const QString layout = COptionChainModel::ReadColumnSettings();
    // Default widths, scaled by the two screen factors, are used both when nothing was saved and
    // when the grid refuses the saved layout.
    if (layout.isEmpty() || !m_pGrid->SetColumnLayout(layout))
        ChainLayout::SetDefaultColumnWidths(*m_pGrid, gApp.m_fXFactor, gApp.m_fYFactor);
    m_pGrid->SetWrapNavigation(0);
    m_pGrid->show();
    // These switches make the grid report mouse, key and header events through WM_NOTIFY, where
    // OnChainNotify hands them to OnGridNotify. Button releases and right double clicks have no
    // case there and end in its default branch.
    m_pGrid->SetLButtonDownNotify(1);
    m_pGrid->SetLButtonUpNotify(1);
    m_pGrid->SetRButtonDownNotify(1);
    m_pGrid->SetRButtonUpNotify(1);
    m_pGrid->SetLDblClkNotify(1);
    m_pGrid->SetRDblClkNotify(1);
    m_pGrid->SetKeyDownNotify(1);
    m_pGrid->SetKeyUpNotify(1);
    m_pGrid->SetHeaderClickNotify(1);
    m_pGrid->SetHeaderDblClkNotify(1);
    m_pGrid->SetHeaderRClickNotify(1);
    m_pGrid->SetHeaderChangeNotify(1);
}

// Places every control from the window width and the horizontal factor; heights are not scaled. It
// also sets m_nGridTop, which paintEvent needs for the prompt, so it runs after each resize and
// each placement.
void COptionChain::Layout() {
    const float s = gApp.m_fXFactor;
    const int w = width();
    auto px = [](float v) { return int(v); };
    // Returns the right edge of the control, so that the next one can be placed relative to it. A
    // missing control is skipped but still takes up its width, which keeps the rest of the row in
    // place.
    auto place = [this](bool label, int index, int left, int top, int width, int height) {
        QWidget* control = label ? static_cast<QWidget*>(GetLabel(index)) : GetInput(index);
        if (control) control->setGeometry(left, top, std::max(0, width), height);
        return left + width;
    };
    // At a factor of 1 the row runs as follows: first caption 10 to 84, instrument edit 89 to 179,
    // second caption 229 to 279, symbol edit 284 to 374, third caption 424 to 468, expiry edit 473
    // to 563, future caption 568 to 688, and its price from 701.
    const int x0 = px(10 * s * s);
    place(true, kTitleLabel, 0, 0, w - px(2 * s), 18);

    // The header row.
    int x = place(true, 1, x0, 28, px(74 * s), 18);
    x = place(false, kInstrumentEdit, x + px(5 * s), 29, px(90 * s), 14);
    x = place(true, 2, x + px(50 * s), 28, px(50 * s), 18);
    x = place(false, kSymbolEdit, x + px(5 * s), 29, px(90 * s), 14);
    x = place(true, 3, x + px(50 * s), 28, px(44 * s), 18);
    x = place(false, kExpiryEdit, x + px(5 * s), 29, px(90 * s), 14);
    x = place(true, kFutureCaptionLabel, x + px(5 * s), 28, px(120 * s), 18);
    place(true, kFuturePriceLabel, x + px(2.5f * s) + 11, 28, px(100 * s), 18);

    // The series shown and the underlying's price.
    const int t = 46 + px(20 * s);
    x = place(true, kShowingLabel, x0, t, px(180 * s), 18);
    x = place(true, kInstrumentLabel, x + px(5 * s), t, px(80 * s), 18);
    x = place(true, kSymbolLabel, x + px(5 * s), t, px(100 * s), 18);
    place(true, kExpiryLabel, x + px(5 * s), t, px(90 * s), 18);
    // The underlying's caption and price are measured from the right edge of the window, unlike
    // the rest of this row, so they move when the width changes.
    x = place(true, kUnderlyingCaptionLabel, w - px(220 * s), t, px(120 * s), 18);
    place(true, kUnderlyingPriceLabel, x + px(2.5f * s), t, px(100 * s), 18);

    // The two sides' headings, the grid below them.
    const int b = t + 18 + px(2 * s);
    const int half = w / 2;
    place(true, kCallsLabel, 0, b, half, 18);
    place(true, kPutsLabel, half, b, half - px(2 * s), 18);
    // Must equal the bottom of the side headings, b + 18; HeaderHeight repeats the same sums.
    m_nGridTop = HeaderHeight(s);
    m_pGrid->setGeometry(0, m_nGridTop, std::max(1, w - px(2 * s)),
                         std::max(1, height() - m_nGridTop));
}

// Hands the colours and the two display flags to the grid and recolours the labels. It has to be
// called again after each change of a flag or a colour, and the caller repaints the grid.
void COptionChain::ApplyColours() {
    ChainLayout::ApplyColours(*m_pGrid, m_Colours, m_bGridLines != 0, m_bHighlight != 0);
    for (int i = 0; i < kLabelCount; ++i) {
        CGLabel* label = GetLabel(i);
        if (!label) continue;
        const bool side = i == kCallsLabel || i == kPutsLabel;
        label->SetTextColor(
            OptionChainColour(m_Colours[side ? ChainLayout::SideLabelText : ChainLayout::Text]));
        label->SetBkColor(OptionChainColour(
            m_Colours[side ? ChainLayout::SideLabelBackground : ChainLayout::Background]));
    }
}

// --- opening ---

int COptionChain::ShowView(int, const void*) {
    // Opens the window for the row selected in the market watch. An option row fills the header
    // and builds its chain, no selection opens an empty window, and any other row is refused.
    // Returns 0 when refused and 1 when shown.
    SetCaption(QString::fromLatin1(kTitle));
    if (GetFrame()) GetFrame()->setWindowTitle(QString::fromLatin1(kTitle));
    // Any market other than kMarketCM uses the symbol list of kMarketCD.
    const int market = gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
    HeaderEdit(kSymbolEdit)->SetAutoCompleteCombo(gApp.m_pSecurityList[market]);
    std::vector<std::pair<QString, int>> instruments;
    // The list has to be filled before an entry is selected below. When loading fails, the entries
    // from an earlier opening stay in place.
    if (COptionChainModel::LoadInstruments(instruments)) {
        ClearEdit(kInstrumentEdit);
        for (const auto& [name, id] : instruments)
            AddEditItem(kInstrumentEdit, name, unsigned(id));
    }

    // Starts zeroed, so that a call which fills in nothing leaves an empty instrument, read below
    // as no selection.
    ContractDescriptor selected{};
    const int rowKind = gHandlerShell.GetSelContractFromMW(selected);
    const QByteArrayView instrument = DescriptorField(selected, Descriptor::kInstrument);
    const bool blank = instrument.isEmpty();
    // Two things make a row an option: the row kind must be 1 and the database must class its
    // instrument as an option. The blank test comes first, so an empty instrument is never looked
    // up.
    const bool option = !blank && rowKind == 1 &&
                        gHandlerDB.GetInstrumentClass(instrument) == InstrumentClass::Options;
    if (!blank && !option) {
        // Without a visible market watch the refusal is silent. In both cases the function returns
        // before the frame is shown.
        if (!gHandlerShell.GetVisibleMarketWatch()) return 0;
        // The box gives the keys back to the window that had them.
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kNotFromThisRow),
                        QString::fromLatin1(kBoxCaption), win::MB_OK);
        return 0;
    }
    if (GetFrame()) GetFrame()->ShowFrame(1);

    auto text = [&](Descriptor::Field f) {
        return QString::fromLatin1(DescriptorField(selected, f));
    };
    const QString symbol = text(Descriptor::kSymbol);
    const QString expiry = text(Descriptor::kExpiry);
    if (option) {
        SelectEditItem(kInstrumentEdit, text(Descriptor::kInstrument), 0, 1);
        HeaderEdit(kSymbolEdit)->setText(symbol.isEmpty() ? kSymbolHolder : symbol);
        // An expiry without a symbol is not shown; the placeholder takes its place.
        HeaderEdit(kExpiryEdit)
            ->setText(symbol.isEmpty() || expiry.isEmpty() ? kExpiryHolder : expiry);
    } else {
        SetHeader(kInstrumentHolder, kSymbolHolder, kExpiryHolder);
    }
    // Resetting before the build puts dashes into the labels. If the query then finds no
    // contracts, RestoreHeader sees the dash and brings back the placeholders instead of an
    // earlier series.
    ResetChain();
    // BuildChain reads the series from the edits, so they must be filled by now. A row without an
    // expiry leaves the header filled in and the grid hidden, waiting for Return.
    if (option && !symbol.isEmpty() && !expiry.isEmpty())
        BuildChain(text(Descriptor::kStrike), text(Descriptor::kOptionType), 1);

    HeaderEdit(kExpiryEdit)->show();
    HeaderEdit(kExpiryEdit)->setEnabled(true);
    gApp.SetOptionChainActive(1);
    PositionFrame();
    // Checked once in the life of the window. A stored 0 counts as nothing stored. With 1920
    // stored and a screen of 1366, the saved column widths are replaced by the defaults.
    if (!m_bResolutionCompared) {
        m_bResolutionCompared = 1;
        const int stored = COptionChainModel::ReadResolutionSetting();
        if (stored != 0 && stored != ScreenWidth()) SetDefaultColumnWidths();
    }
    return 1;
}

// Writes the three edits alone. The labels, and with them the series that counts as shown, stay as
// they are.
void COptionChain::SetHeader(const QString& instrument, const QString& symbol,
                             const QString& expiry) {
    SelectEditItem(kInstrumentEdit, instrument, 0, 1);
    HeaderEdit(kSymbolEdit)->setText(symbol);
    HeaderEdit(kExpiryEdit)->setText(expiry);
}

// --- building ---

int COptionChain::BuildChain(const QString& strike, const QString& optionType, int centred) {
    // Builds the chain for the series in the edits. When no contracts are found or the strikes
    // cannot be collected, the chain shown before stays, since ResetChain comes after both steps;
    // a failure while filling the rows leaves the window without a chain.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        // Run by the destructor on every way out of the function, so the early returns cannot
        // leave the wait cursor on.
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;

    // FillRows cuts the same edits to the same widths when it looks for the future; the two places
    // must agree, or contracts and future could come from different keys.
    const QByteArray instrument = Cut(EditText(kInstrumentEdit), 6);
    const QByteArray symbol = Cut(EditText(kSymbolEdit), 10);
    const QByteArray expiry = Cut(EditText(kExpiryEdit), 11);
    std::vector<ContractRecord> contracts;
    // The tests stop at the first failure, so an unusable header never reaches the database.
    if (!COptionChainModel::IsHeaderUsable(instrument, symbol, expiry) ||
        !COptionChainModel::QueryContracts(contracts, instrument, symbol, expiry.constData()) ||
        contracts.empty()) {
        // The message appears if some widget of the application has the focus. Its owner is the
        // window with that focus, or the chain itself if that window has no message handle.
        if (QWidget* focused = QApplication::focusWidget()) {
            const auto* target = dynamic_cast<const win::CMsgTarget*>(focused->window());
            win::MessageBox(target ? target->GetSafeHwnd() : GetSafeHwnd(),
                            QString::fromLatin1(kNoContractsText), QString::fromLatin1(kBoxCaption),
                            win::MB_OK);
        }
        // Puts the edits back to the series still on show, so that a mistyped symbol does not stay
        // beside another symbol's chain.
        RestoreHeader();
        m_Cursor.Select(COptionChainCursor::NoSide, -1, 1);
        return kNoContracts;
    }
    StrikeLadder ladder;
    if (!COptionChainModel::CollectStrikes(contracts, symbol, ladder)) {
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kLadderFailedText),
                        QString::fromLatin1(kBoxCaption), win::MB_OK);
        FocusEdit(kInstrumentEdit);
        return kLadderFailed;
    }
    // From here the old chain is gone: its rows, labels and selection are cleared, and the grid
    // stays hidden until the new rows are in.
    ResetChain();
    // The underlying's token is taken from the first contract. The list was checked for emptiness
    // above, which makes front() valid.
    if (!FillRows(ladder, contracts.front().assetToken)) {
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kFillFailedText),
                        QString::fromLatin1(kBoxCaption), win::MB_OK);
        FocusEdit(kInstrumentEdit);
        return kFillFailed;
    }
    // The series counts as shown from here on. This must follow ResetChain, which overwrites the
    // same labels with dashes.
    SetLabel(kInstrumentLabel, EditText(kInstrumentEdit));
    SetLabel(kSymbolLabel, EditText(kSymbolEdit));
    SetLabel(kExpiryLabel, EditText(kExpiryEdit));
    // The two prices come in different units: the underlying's is a whole number to be scaled by
    // 1e-7, the future's is already a plain price. One that is not above zero leaves the dash
    // standing.
    const int32_t underlying = COptionChainModel::AssetPrice(m_Model.UnderlyingToken());
    if (underlying > 0) SetLabel(kUnderlyingPriceLabel, FormatPrice(underlying * 1e-7));
    if (m_Model.FuturesToken() > 0) {
        const double future = COptionChainModel::GetFuturePrice(m_Model.FuturesToken());
        if (future > 0) SetLabel(kFuturePriceLabel, FormatPrice(future));
    }
    ChainLayout::SetUpColumns(*m_pGrid);
    // Return in an edit passes an empty strike, so no row is selected then; the opening from the
    // market watch passes the row's own strike.
    if (!strike.isEmpty()) SelectStrike(strike, optionType, centred);
    // ResetChain disabled the grid. It must be enabled before the cursor takes the focus, since Qt
    // gives no focus to a disabled widget.
    m_pGrid->setEnabled(true);
    m_pGrid->show();
    update();
    m_Cursor.Focus();
    StartTimer();
    return kBuilt;
}

// Puts the strikes into the grid and finds the future that belongs to the series. Returns 0 for an
// empty ladder or a failed fill, with the grid left hidden. After a success the caller's ladder is
// empty and must not be used again.
int COptionChain::FillRows(StrikeLadder& ladder, int32_t underlying) {
    if (ladder.strikes.empty()) return 0;
    m_pGrid->hide();
    // Set before the rows are filled and before BuildChain writes the prices, because both format
    // with it. A negative answer counts as 0 decimals.
    m_nDecimals = std::max<int>(0, gHandler.GetSymbolDecimals(Cut(EditText(kSymbolEdit), 10)));
    if (!ChainRows::FillRows(*m_pGrid, m_Model, ladder, underlying, m_nDecimals)) return 0;
    ladder = {};
    const int32_t future = COptionChainModel::FindFuturesToken(
        Cut(EditText(kInstrumentEdit), 6), Cut(EditText(kSymbolEdit), 10),
        Cut(EditText(kExpiryEdit), 11).constData());
    // Replaces the future's token and passes the underlying's back unchanged. It must come before
    // SubscribeFuture, which takes no token and relies on the model's.
    m_Model.SetChainTokens(m_Model.UnderlyingToken(), future);
    m_Model.SubscribeFuture();
    m_pGrid->show();
    m_pGrid->setFocus();
    return 1;
}

// Selects the row of a strike on the call or put side. A strike that is not in the grid changes
// nothing, and an option type that is neither selects the row without a side.
void COptionChain::SelectStrike(const QString& strike, const QString& optionType, int centred) {
    const int row = ChainRows::FindStrikeRow(*m_pGrid, strike);
    if (row < 0) return;
    const int side = OptionType::IsCall(optionType)  ? COptionChainCursor::Calls
                     : OptionType::IsPut(optionType) ? COptionChainCursor::Puts
                                                     : COptionChainCursor::NoSide;
    if (centred == 1) {
        // The grid is hidden while it scrolls and selects, so the steps in between are not seen.
        m_pGrid->hide();
        m_pGrid->SelectRowCentred(row);
        m_Cursor.Select(side, row, 0);
        m_pGrid->show();
    } else {
        m_Cursor.Select(side, row, 1);
    }
}

void COptionChain::RestoreHeader() {
    // A dash means that no chain is shown, so the placeholders come back and the instrument is
    // selected, ready for a new choice.
    if (LabelText(kInstrumentLabel) == kDash) {
        SetHeader(kInstrumentHolder, kSymbolHolder, kExpiryHolder);
        FocusEdit(kInstrumentEdit);
        HeaderEdit(kInstrumentEdit)->selectAll();
        return;
    }
    // The focus is noted before the edits are rewritten and given back afterwards, so the user
    // stays in the field where Return was pressed.
    QWidget* focused = QApplication::focusWidget();
    SetHeader(LabelText(kInstrumentLabel), LabelText(kSymbolLabel), LabelText(kExpiryLabel));
    if (focused) focused->setFocus();
}

// Brings the window to the state without a chain: rows, model, cursor and labels are cleared and
// the grid is disabled and hidden, which makes paintEvent draw the prompt. The edits and the timer
// are left alone; callers see to them where needed.
void COptionChain::ResetChain() {
    ChainRows::Reset(*m_pGrid, m_Model);
    m_Cursor.Reset();
    SetLabel(kShowingLabel, QStringLiteral("Showing Options Chain for:"));
    for (const int label :
         {kInstrumentLabel, kSymbolLabel, kExpiryLabel, kUnderlyingPriceLabel, kFuturePriceLabel})
        SetLabel(label, kDash);
    SetLabel(kUnderlyingCaptionLabel, QStringLiteral("Underlying Price:"));
    SetLabel(kFutureCaptionLabel, QStringLiteral("Future Price:"));
    m_pGrid->setEnabled(false);
    m_pGrid->hide();
    update();
}

void COptionChain::StartTimer() {
    // Each build asks for the same timer id again. Zero means that the timer could not be started,
    // and StopTimer takes it to mean that there is none to stop.
    m_nTimerId = win::SetTimer(GetSafeHwnd(), kTimerId, kTimerPeriodMs);
    if (m_nTimerId == 0)
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kTimerFailedText),
                        QString::fromLatin1(kBoxCaption), win::MB_OK);
}

void COptionChain::StopTimer() {
    if (m_nTimerId) win::KillTimer(GetSafeHwnd(), m_nTimerId);
    // Cleared so that a second call, as when CloseView is followed by the destructor, finds
    // nothing left to stop.
    m_nTimerId = 0;
}

// Brings the last host message from the model to the screen: the price labels first, then the
// changed cells.
void COptionChain::PaintBroadcast() {
    // Comes before the Updated test because a change of the future is reported separately; placed
    // after the return, it could be missed.
    if (m_Model.FutureChanged())
        SetLabel(kFuturePriceLabel, FormatPrice(m_Model.FuturePrice() * 1e-7));
    if (!m_Model.Updated()) return;
    if (m_Model.LastUpdateKind() == COptionChainModel::UnderlyingUpdate)
        SetLabel(kUnderlyingPriceLabel, FormatPrice(m_Model.UnderlyingUpdateValues().price * 1e-7));
    ChainRows::PaintUpdate(*m_pGrid, m_Model, m_nDecimals);
}

QString COptionChain::FormatPrice(double price) const {
    // Rounds to the symbol's decimals: 83.257 with two decimals is shown as 83.26.
    return QString::number(price, 'f', m_nDecimals);
}

// --- the selection ---

ChainPreset::Series COptionChain::ShownSeries() const {
    // Read from the labels, not the edits, so that text typed but not yet built cannot put another
    // series into an order.
    return {LabelText(kInstrumentLabel), LabelText(kSymbolLabel), LabelText(kExpiryLabel)};
}

// A null preset is ignored; the answer is 1 either way.
int COptionChain::GetOrderDefaults(OrderPreset* preset) {
    if (preset) ChainPreset::FillOrderDefaults(*m_pGrid, m_Cursor, ShownSeries(), *preset);
    return 1;
}

int COptionChain::GetSelectedContract(ContractDescriptor& out) {
    ChainPreset::FillSelectedContract(*m_pGrid, m_Cursor, ShownSeries(), EditText(kInstrumentEdit),
                                      out);
    return 1;
}

// Hands the selected contract to another window, the first that applies: a visible inquiry window,
// then the multi-leg, offline, close-out and multi-trade windows in that order. Returns 0 when
// there is none to take it.
int COptionChain::RouteSelectedContract() {
    OrderPreset preset{};
    preset.side = 1;
    GetOrderDefaults(&preset);
    if (CMDIChildView* inquiry = gHandlerShell.FindVisibleWindow(kWndComInquiry)) {
        // The message carries no contract and the preset filled above is not used on this path.
        win::SendMessage(inquiry->GetSafeHwnd(), Msg::ContractForInquiry, 0, 0);
        return 1;
    }
    preset.source = kRoutedSource;
    // For the last three kinds it is enough that a window exists in slot 0; the inquiry and
    // multi-leg windows must be visible.
    const auto exists = [](int kind) { return gApp.m_WindowKinds.Slot(kind, 0).pWnd != nullptr; };
    if (gHandlerShell.FindVisibleWindow(kWndMultiLegOrder))
        preset.operation = kOpMultiLeg;
    else if (exists(kWndOfflineOrder))
        preset.operation = kOpOffline;
    else if (exists(kWndCloseOutOrder))
        preset.operation = kOpCloseOut;
    else if (exists(kWndMultiTradeCxlMod))
        preset.operation = kOpMultiTrade;
    else
        return 0;
    // The launcher is a function pointer that may not be set; nothing is routed then.
    if (!gApp.m_fnOpenOrderWindow) return 0;
    gApp.m_fnOpenOrderWindow(preset); // the order launcher
    return 1;
}

// --- Escape and placement ---

void COptionChain::CloseView() {
    // A window opened over the chain takes the Escape first; one the chain stands in front of
    // does not. The windows the themes keep shown (tickers, message windows, market watches)
    // are no such window: given the Escape, a ticker would hide, and one that stays shown would
    // keep the chain open for good.
    const CMDIChild* chain = GetFrame();
    const QMdiArea* area = chain ? chain->mdiArea() : nullptr;
    const QList<QMdiSubWindow*> order =
        area ? area->subWindowList(QMdiArea::StackingOrder) : QList<QMdiSubWindow*>{};
    // Qt's stacking order runs from the bottom to the top, so a lower index lies behind. With the
    // order watch, chain, ticket the watch at 0 is behind the chain at 1, and the ticket at 2 is
    // not. A frame missing from the list counts as not behind.
    const auto behindChain = [&order, chain](const CMDIChild* frame) {
        const qsizetype at = order.indexOf(frame);
        return at >= 0 && at < order.indexOf(chain);
    };
    for (const win::HWND hwnd : std::vector<win::HWND>(gApp.m_StackedFrames)) {
        const CMDIChild* frame = CMDIChild::FromHandle(hwnd);
        CMDIChildView* view = frame ? frame->GetView() : nullptr;
        // Passed over are frames without a view, hidden ones, option chains including this one,
        // frames whose display mode is not the normal one, and those behind the chain.
        if (!view || !frame->isVisible() || view->GetWindowKind() == kWndOptionChain ||
            frame->Placement().displayMode != kDisplayNormal || behindChain(frame))
            continue;
        // The first window that qualifies gets the notification and the chain takes the focus
        // back. The chain stays open, and a further Escape goes through the same search again.
        gHandlerShell.SendSelectionNotify(view->GetSafeHwnd(), GetSafeHwnd());
        TakeFocus();
        return;
    }
    // The slot is released before the base class closes the view. The members are still used after
    // that call, so closing must not destroy the view at once.
    gApp.m_WindowKinds.SetFreeAll(kWndOptionChain, this, true);
    CMDIChildView::CloseView();
    ResetChain();
    SetHeader(kInstrumentHolder, kSymbolHolder, kExpiryHolder);
    gApp.SetOptionChainActive(0);
    StopTimer();
    gHandlerShell.FocusMarketWatch();
}

void COptionChain::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    // Starts from a fresh placement, so nothing of an earlier one survives in the fields not set
    // below.
    p = FramePlacement{};
    p.rect = gApp.m_DefaultFrameRect;
    p.minWidth = kMinTrack;
    p.minHeight = kMinTrack;
    p.maxWidth = ScreenWidth();
    p.maxHeight = kMaxTrackHeight;
    p.stackLevel = kOptionChainStackLevel;
    p.tabsState = kStateLockedOff;
    p.titleLimit = kOptionChainTitleLimit;
    frame->setWindowTitle(QString::fromLatin1(kTitle));
    m_bHeaderShown = 1;
    // These are the saved copies of the flags. The live ones, m_bGridLines and m_bHighlight,
    // follow when ApplyThemeState runs.
    m_bSavedGridLines = 1;
    m_bSavedHighlight = 1;
    m_strTitleText = QString::fromLatin1(kTitle);
    gApp.InsertFrameByLevel(frame->GetSafeHwnd(), kOptionChainStackLevel);
    PositionFrame();
}

// Fits the frame into the client area, below the asset window if needed. Without a frame or a
// client area the controls are still laid out at the current size.
void COptionChain::PositionFrame() {
    FrameRect area;
    CMDIChild* frame = GetFrame();
    if (frame && gApp.GetClientArea(area)) frame->setGeometry(ChainPlace(area.ToQRect()));
    Layout();
    update();
}

// Returns the state as 12 bytes of flags followed by two packed texts, the state text and then the
// title. ApplyThemeState reads them in the same order, so both must change together.
QByteArray COptionChain::GetThemeState() {
    m_bSavedGridLines = m_bGridLines;
    m_bSavedHighlight = m_bHighlight;
    m_strTitleText = GetCaption();
    const ThemeFlags flags{m_bHeaderShown, m_bSavedGridLines, m_bSavedHighlight};
    QByteArray block(reinterpret_cast<const char*>(&flags), sizeof flags);
    QByteArray texts;
    gHandler.PackStrings({m_strStateText, m_strTitleText}, 2, texts);
    return block + texts;
}

void COptionChain::ApplyThemeState(const QByteArray* state) {
    // A null or too short block leaves the saved values as they are, and they are applied below
    // all the same; after SetDefaultPlacement these are its defaults.
    if (state && state->size() >= int(sizeof(ThemeFlags))) {
        ThemeFlags flags{};
        // Copied instead of cast, because the bytes of the block need not be aligned for the
        // struct.
        std::memcpy(&flags, state->constData(), sizeof flags);
        m_bHeaderShown = flags.headerShown;
        m_bSavedGridLines = flags.gridLines;
        m_bSavedHighlight = flags.highlight;
        QStringList texts;
        gHandler.UnpackStrings(texts, state->constData() + sizeof flags,
                               int(state->size() - sizeof flags), 2);
        if (texts.size() > 0) m_strStateText = texts[0];
        if (texts.size() > 1) m_strTitleText = texts[1];
    }
    SetCaption(m_strTitleText);
    // At a horizontal factor below 1 the grid's header is shown whatever the saved flag says.
    m_pGrid->ShowHeader(m_bHeaderShown == 1 || gApp.m_fXFactor < 1.0f ? 1 : 0);
    m_pGrid->SetHorzGridLines(1);
    m_pGrid->SetVertGridLines(1);
    // The saved flags replace the live ones that the constructor read from the settings, with any
    // nonzero value turned into 1.
    m_bGridLines = m_bSavedGridLines ? 1 : 0;
    m_bHighlight = m_bSavedHighlight ? 1 : 0;
    ApplyColours();
    m_pGrid->viewport()->update();
    CMDIChildView::ApplyThemeState(state);
}

// --- the menu ---

std::vector<COptionChain::MenuEntry> COptionChain::MenuEntries() const {
    // Built anew for each menu, because two texts name the opposite of the current state. An entry
    // with an empty text becomes a separator.
    return {
        {QStringLiteral("System Config&uration"), kCmdSysConfig},
        {m_bHighlight ? QStringLiteral("Disable &HighLight") : QStringLiteral("Enable &HighLight"),
         kCmdHighlight},
        {QString(), 0},
        {m_bGridLines ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"),
         kCmdGridLines},
        {QStringLiteral("Set Column &Widths to Default"), kCmdDefaultWidths},
    };
}

void COptionChain::OnMenuCommand(int command) {
    switch (command) {
    case kCmdSysConfig:
        ShowAppearanceSettings(kWndOptionChain,
                               gApp.m_WindowKinds.FindWindowIndex(kWndOptionChain, this));
        break;
    case kCmdHighlight:
        // The flag has no effect until ApplyColours passes it to the grid. The destructor stores
        // its last value.
        m_bHighlight = m_bHighlight ? 0 : 1;
        ApplyColours();
        m_pGrid->viewport()->update();
        break;
    case kCmdGridLines:
        m_bGridLines = m_bGridLines ? 0 : 1;
        ApplyColours();
        m_pGrid->viewport()->update();
        break;
    case kCmdHeader:
        m_pGrid->ShowHeader(m_pGrid->IsHeaderVisible() ? 0 : 1);
        break;
    case kCmdDefaultWidths:
        SetDefaultColumnWidths();
        break;
    default:
        break;
    }
}

void COptionChain::SetDefaultColumnWidths() {
    // isHidden tells whether the grid itself was hidden, whereas isVisible would also be false
    // while the window is not on screen, and the grid would then not be shown again.
    const bool shown = !m_pGrid->isHidden();
    m_pGrid->hide();
    ChainLayout::SetDefaultColumnWidths(*m_pGrid, gApp.m_fXFactor, gApp.m_fYFactor);
    if (shown) m_pGrid->show();
}

void COptionChain::ShowContextMenu(const QPoint& at) {
    QMenu menu(this);
    for (const MenuEntry& entry : MenuEntries()) {
        if (entry.text.isEmpty())
            menu.addSeparator();
        else
            menu.addAction(entry.text)->setData(entry.command);
    }
    // exec waits for the choice and returns null when the menu is dismissed.
    if (const QAction* chosen = menu.exec(at)) OnMenuCommand(chosen->data().toInt());
}

void COptionChain::mousePressEvent(QMouseEvent* e) {
    // Handles right clicks on the window outside the grid; those on the grid arrive as
    // notifications in OnGridNotify.
    if (e->button() == Qt::RightButton) {
        ShowContextMenu(e->globalPosition().toPoint());
        return;
    }
    CMDIChildView::mousePressEvent(e);
}

// --- keys and clicks ---

win::LRESULT COptionChain::OnChainNotify(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    // Every block starts with its sender's handle; an edit's block is not aligned for the
    // grid's header, so the handle is copied out.
    win::HWND from = 0;
    std::memcpy(&from, reinterpret_cast<const void*>(lParam), sizeof from);
    if (m_pGrid && from == m_pGrid->GetSafeHwnd())
        return OnGridNotify(reinterpret_cast<const void*>(lParam));
    const int id = int(wParam);
    // Both the id and the sender's handle must match, so a notification from another control that
    // happens to have a small id goes on to the base class.
    if (id >= 0 && id < kEditCount && HeaderEdit(id) && from == HeaderEdit(id)->GetSafeHwnd()) {
        NMGEDIT nm{};
        std::memcpy(&nm, reinterpret_cast<const void*>(lParam), sizeof nm);
        return OnEditNotify(id, nm.code);
    }
    return OnNotify(wParam, lParam);
}

// Tab goes round from instrument to symbol, expiry, the calls side of the grid and, through the
// cursor's leave codes, back to instrument. Shift+Tab goes the other way and enters the grid on
// the puts side. While no chain is shown the grid is left out of the round.
win::LRESULT COptionChain::OnEditNotify(int edit, std::uint32_t code) {
    // A negative key state means that the key is down.
    const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
    const bool gridUp = ChainShown();
    switch (code) {
    case win::VK_TAB:
        if (edit == kInstrumentEdit) {
            if (!shift) {
                FocusEdit(kSymbolEdit);
            } else if (gridUp) {
                m_pGrid->setFocus();
                m_Cursor.Reselect(COptionChainCursor::Puts);
            } else {
                FocusEdit(kExpiryEdit);
            }
        } else if (edit == kSymbolEdit) {
            FocusEdit(shift ? kInstrumentEdit : kExpiryEdit);
        } else if (shift) {
            FocusEdit(kSymbolEdit);
        } else if (gridUp) {
            m_pGrid->setFocus();
            m_Cursor.Reselect(COptionChainCursor::Calls);
        } else {
            FocusEdit(kInstrumentEdit);
        }
        return 1;
    case win::VK_RETURN:
        BuildChain(QString(), QString(), 0);
        return 1;
    case win::VK_ESCAPE:
        CloseView();
        return 1;
    default:
        return 1;
    }
}

// Turns the grid's events into cursor moves, menus, routing or closing. The block must be a whole
// NMGRID, which the caller makes sure of by comparing the sender's handle.
win::LRESULT COptionChain::OnGridNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    // Offers a key to the active view first; a result other than null means that a view took it
    // and the chain does not act on it.
    const auto offerToActive = [this](win::UINT key) {
        return gHandlerShell.SendNotifyToActiveView(key, GetSafeHwnd()) != nullptr;
    };
    switch (int(nm->hdr.code)) {
    case GridNotify::LButtonDown:
        m_Cursor.OnClick(nm->row, nm->column);
        return 1;
    case GridNotify::RButtonDown:
    case GridNotify::HeaderRClick:
        ShowContextMenu(QCursor::pos());
        return 0;
    case GridNotify::LDblClk:
        RouteSelectedContract();
        return 1;
    case GridNotify::KeyDown: {
        // OnKey may change both: handled becomes the answer to the grid, and code names what the
        // cursor leaves to this window, such as leaving the grid or Escape.
        int handled = 1, code = COptionChainCursor::NoCode;
        m_Cursor.OnKey(int(nm->extra), win::GetKeyState(win::VK_SHIFT) < 0, handled, code);
        switch (code) {
        case COptionChainCursor::LeaveForward:
            FocusEdit(kInstrumentEdit);
            break;
        case COptionChainCursor::LeaveBackward:
            FocusEdit(kExpiryEdit);
            break;
        case COptionChainCursor::EscapeKey:
            CloseView();
            break;
        case COptionChainCursor::PageUpKey:
            // When another view takes the key the answer is 0; otherwise the cursor's own answer
            // is returned below.
            if (offerToActive(kPageUp)) return 0;
            break;
        case COptionChainCursor::PageDownKey:
            if (offerToActive(kPageDown)) return 0;
            break;
        default:
            break;
        }
        return handled;
    }
    case GridNotify::KeyUp: {
        const auto key = win::UINT(nm->extra);
        // End and Home act on release, and other keys are ignored here because KeyDown has dealt
        // with them.
        if (key != win::VK_END && key != win::VK_HOME) return 1;
        if (offerToActive(key)) return 0;
        if (key == win::VK_END)
            m_Cursor.SelectLast();
        else
            m_Cursor.SelectFirst();
        return 1;
    }
    case GridNotify::HeaderClick:
    case GridNotify::HeaderDblClk:
    case GridNotify::HeaderChange:
        return 0;
    default:
        return 1;
    }
}

// Passes the focus on to the cursor when a chain is shown and otherwise to the instrument edit,
// then brings the frame to the front.
void COptionChain::OnSetFocus() {
    if (ChainShown())
        m_Cursor.Focus();
    else
        FocusEdit(kInstrumentEdit);
    gApp.m_bOptionChainHadFocus = 1;
    if (CMDIChild* frame = GetFrame()) frame->raise();
}

// --- painting ---

bool COptionChain::ChainShown() const {
    // Uses isHidden, so the answer does not depend on whether the window itself is on screen.
    return m_pGrid && m_pGrid->isEnabled() && !m_pGrid->isHidden();
}

void COptionChain::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), OptionChainColour(m_Colours[ChainLayout::Background]));
    if (!ChainShown()) {
        painter.setFont(m_GridFont);
        painter.setPen(OptionChainColour(m_Colours[ChainLayout::Text]));
        // m_nGridTop comes from the last Layout. The height is held at zero when the window is
        // lower than its header.
        const QRect below(0, m_nGridTop, width(), std::max(0, height() - m_nGridTop));
        const QString prompt = painter.fontMetrics().elidedText(QString::fromLatin1(kPrompt),
                                                                Qt::ElideRight, below.width());
        painter.drawText(below, Qt::AlignCenter | Qt::TextSingleLine, prompt);
    }
    for (int i = 0; i < kEditCount; ++i) {
        const CGEdit* edit = HeaderEdit(i);
        if (!edit || edit->isHidden()) continue;
        const QRect r = edit->geometry();
        painter.setPen(QApplication::palette().color(QPalette::Dark));
        // Draws two borders close around the edit. Qt's drawRect covers one pixel more than the
        // rectangle's width, so for an edit at 89 with width 90, whose last pixel is 178, the
        // inner lines stand at 88 and 179 and the outer ones at 87 and 180.
        painter.drawRect(r.adjusted(-1, -1, 0, 0));
        painter.setPen(QColor(200, 200, 200));
        painter.drawRect(r.adjusted(-2, -2, 1, 1));
    }
}

void COptionChain::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    Layout();
    m_pGrid->viewport()->update();
}

void COptionChain::showEvent(QShowEvent* e) {
    CMDIChildView::showEvent(e);
    // Publishes the handle of the chain on show. hideEvent and the destructor set it back to 0, so
    // a stale handle does not stay behind.
    gApp.m_hShownOptionChain.store(GetSafeHwnd());
}

void COptionChain::hideEvent(QHideEvent* e) {
    gApp.m_hShownOptionChain.store(0);
    CMDIChildView::hideEvent(e);
}

// --- small helpers ---

CGEdit* COptionChain::HeaderEdit(int index) const {
    // Null when the slot is empty or holds another kind of control. EditText and FocusEdit allow
    // for that, while callers that use the result directly rely on CreateControls having run.
    return qobject_cast<CGEdit*>(GetInput(index));
}

QString COptionChain::EditText(int index) const {
    const CGEdit* edit = HeaderEdit(index);
    return edit ? edit->text() : QString();
}

void COptionChain::FocusEdit(int index) {
    if (CGEdit* edit = HeaderEdit(index)) edit->setFocus();
}

QString COptionChain::LabelText(int index) const {
    const CGLabel* label = GetLabel(index);
    // A missing label gives an empty text, which is not the dash that RestoreHeader looks for.
    return label ? label->text() : QString();
}

void COptionChain::SetLabel(int index, const QString& text) {
    if (CGLabel* label = GetLabel(index)) label->setText(text);
}
