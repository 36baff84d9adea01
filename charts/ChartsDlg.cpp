/*
 * Runs the charting dialog: it takes a contract and a time or date window, has a relay link fetch
 * the records and draws them. OnRequest checks the fields and either serves the window from the
 * records on hand or sends a request under a new serial number. The link answers with notices,
 * which OnLinkNotice drops unless they bear the latest serial; the completion notice leads to
 * OnRecordsComplete, which takes the records over. Drawing goes through BuildChart, which picks
 * the points again when m_dataChanged is set and otherwise redraws those it has. Zooming and
 * scrolling change the viewer's view port and come back to BuildChart.
 */
#include "charts/ChartsDlg.h"

#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/SelectedContractSource.h"
#include "shell/ThreadWnd.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

using namespace charts;

namespace {

using Item = CChartsDlg::ComboItem;
// In these tables the first string is the code that goes into the chart options and the second is
// the text shown. Selections are saved and restored by the text, so a changed text loses its saved
// choice.
const Item kChartsDlgDayTypes[] = {
    {"None", "None"}, {"LTP", "Trade Price"}, {"Ask", "Ask Price"}, {"Bid", "Bid Price"}};
const Item kChartsDlgHistTypes[] = {{"None", "None"},
                                    {"Close", "Closing Price"},
                                    {"InvClose", "Inverse Closing Price"},
                                    {"OHLC", "OHLC"},
                                    {"CandleStick", "CandleStick"}};
const Item kChartsDlgDayIndicators[] = {{"None", "None"}, {"RSI", "RSI"}, {"MACD", "MACD"}};
const Item kChartsDlgHistIndicators[] = {{"None", "None"},
                                         {"RSI", "RSI"},
                                         {"MACD", "MACD"},
                                         {"SStoch", "Slow Stochastic"},
                                         {"FStoch", "Fast Stochastic"}};
const Item kChartsDlgBands[] = {{"None", "None"}, {"BB", "Bollinger Band"}};
const Item kChartsDlgMaTypes[] = {{"SMA", "Simple"}, {"EMA", "Exponential"}, {"WMA", "Weighted"}};
// The scroll bar's length for the whole interval. Fractions of the view port are multiplied by it,
// so a left edge of 0.25 becomes position 134217728.
constexpr int kChartsDlgScrollRange = 0x1FFFFFFF;
constexpr int kChartsDlgNormalMarket = 1;

// Makes a combo at least as wide as the longest item of the lists it may hold needs.
void ChartsDlgFitItems(QComboBox* combo,
                       std::initializer_list<std::pair<const Item*, std::size_t>> lists) {
    // A combo that is never shown measures the text: with the same font and sized to its contents,
    // its size hint is the width the longest item needs, arrow and frame included.
    QComboBox probe;
    probe.setFont(combo->font());
    probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto& [items, count] : lists)
        for (std::size_t i = 0; i < count; ++i)
            probe.addItem(QString::fromLatin1(items[i].text));
    combo->setMinimumWidth(probe.sizeHint().width());
}

// Gives an empty string when nothing is selected, as the item data is then an invalid variant.
QString ChartsDlgCode(const QComboBox* combo) {
    return combo->currentData().toString();
}

// "HH:MM" as minutes of the day; -1 unless it is that time and nothing more.
int ChartsDlgMinutes(const QString& text) {
    // "09:30" gives 9 * 60 + 30 = 570, while "9:30" has four characters and gives -1. Callers rely
    // on the -1 to tell bad text from midnight, which is 0.
    if (text.size() != 5 || text[2] != QLatin1Char(':')) return -1;
    bool okH = false, okM = false;
    const int h = text.left(2).toInt(&okH), m = text.mid(3, 2).toInt(&okM);
    return okH && okM && h >= 0 && h <= 23 && m >= 0 && m <= 59 ? h * 60 + m : -1;
}

// "DDMMMYYYY" (month letters in any case) as a date; invalid when it is none.
QDate ChartsDlgDate(const QString& text) {
    if (text.size() != 9) return {};
    const QString t =
        text.left(3) + text.mid(3, 1).toUpper() + text.mid(4, 2).toLower() + text.mid(6);
    return QLocale::c().toDate(t, QStringLiteral("ddMMMyyyy"));
}

// Seconds from the start of 1980 to midnight of the date, the scale on which HistoricalBounds
// compares dates with the daily records.
int64_t ChartsDlgHostDate(const QDate& d) {
    return QDate(1980, 1, 1).daysTo(d) * ExchangeTime::kSecondsPerDay;
}

QDate ChartsDlgToday() {
    // The zone offset is added first and the sum then read as UTC, so the date is the one at the
    // exchange whatever zone the computer is set to.
    return QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset,
                                         Qt::UTC)
        .date();
}

QString ChartsDlgDateText(const QDate& d) {
    return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper();
}

// A plotted daily window's bound: the date at 14:30.
int32_t ChartsDlgWindowDate(const QString& text) {
    const QDate d = ChartsDlgDate(text);
    // 52200 is 14 * 3600 + 30 * 60. Text that is no date gives 0, the value ForgetData leaves in
    // m_histFrom and m_histTo.
    return d.isValid() ? int32_t(ChartsDlgHostDate(d) + 52200) : 0;
}

// True when the text grew by a single character at its end. Deleting, pasting several characters
// or typing in the middle is false, and the input rules then do not judge the character.
bool ChartsDlgTypedAtEnd(const QString& before, const QString& after) {
    return after.size() == before.size() + 1 && after.startsWith(before);
}

} // namespace

namespace charts {

// Works out where a scroll action leads and which fraction of the range that is. The end is max -
// page, not max, because the position is the left edge of the visible page. With range 0 to 1000,
// page 250 and position 700, a page to the right gives 950, held to 750, and the fraction 0.75. A
// code not listed leaves the position, apart from the limits.
int ScrollPosition(int code, int position, int min, int max, int page, int track,
                   double& fraction) {
    const int line = page <= 10 ? 1 : page / 10;
    // 64 bits, so that adding a page to a position near the top of the int range cannot overflow
    // before the clamp.
    int64_t to = position;
    switch (code) {
    case kScrollLineLeft:
        to -= line;
        break;
    case kScrollLineRight:
        to += line;
        break;
    case kScrollPageLeft:
        to -= page;
        break;
    case kScrollPageRight:
        to += page;
        break;
    case kScrollThumbTrack:
        to = track;
        break;
    case kScrollLeft:
        to = min;
        break;
    case kScrollRight:
        to = max;
        break;
    default:
        break;
    }
    to = std::clamp<int64_t>(to, min, std::max(min, max - page));
    fraction = max > min ? double(to - min) / double(max - min) : 0.0;
    return int(to);
}

// Month letters and year, as "AUG2008": the first three places take letters and the next four
// digits. After "AU" a "1" is refused and "AU" comes back. Text changed in another way is just cut
// to seven characters.
QString ExpiryInput(const QString& before, const QString& after) {
    if (!ChartsDlgTypedAtEnd(before, after)) return after.left(7);
    const int at = int(after.size());
    const QChar c = after.back();
    const bool ok = at <= 7 && (at <= 3 ? c.isLetter() : c.isDigit());
    return ok ? after : before;
}

// The same rule with the day in front, as "29AUG2008": places 3 to 5 take letters, the others up
// to the ninth take digits. Other changes pass unjudged, so the validation before a request must
// still check the whole text.
QString DateInput(const QString& before, const QString& after) {
    if (!ChartsDlgTypedAtEnd(before, after)) return after;
    const int at = int(after.size());
    const QChar c = after.back();
    const bool ok = at <= 9 && (at >= 3 && at <= 5 ? c.isLetter() : c.isDigit());
    return ok ? after : before;
}

} // namespace charts

// Takes over the link, lays out the widgets, connects their signals, registers the message
// handlers and creates the window handle last. The combos for chart options stay empty here;
// OnOpen fills them, since their lists depend on the data type.
CChartsDlg::CChartsDlg(KdsRelayLinkPtr link) : m_kdsLink(std::move(link)) {
    setWindowTitle(QStringLiteral("ZOVACD Charts"));
    auto* top = new QVBoxLayout(this);

    auto* criteria = new QGroupBox(QStringLiteral("Contract"));
    auto* cg = new QGridLayout(criteria);
    m_cboInstrument = new QComboBox;
    m_editSymbol = new QLineEdit;
    m_editSymbol->setMaxLength(10);
    m_editExpiry = new QLineEdit;
    m_editExpiry->setMaxLength(7);
    // The strike: a decimal field with strict numeric checking, up to 11 characters.
    auto* strike = new win::Final<CGEdit>(CGEdit::KindDecimal);
    strike->SetKeyNotify(1);
    strike->EnableNumericCheck();
    strike->SetLimitText(11);
    m_editStrike = strike;
    m_cboOptionType = new QComboBox;
    m_cboOptionType->addItems(ContractSel::OptionTypeItems(false));
    const std::pair<const char*, QWidget*> fields[] = {{"Instrument", m_cboInstrument},
                                                       {"Symbol", m_editSymbol},
                                                       {"Expiry", m_editExpiry},
                                                       {"Strike Price", m_editStrike},
                                                       {"Option Type", m_cboOptionType}};
    int col = 0;
    for (const auto& [label, w] : fields) {
        cg->addWidget(new QLabel(QString::fromLatin1(label)), 0, col);
        cg->addWidget(w, 1, col++);
    }
    auto* dataType = new QGroupBox(QStringLiteral("Data Type"));
    auto* dl = new QHBoxLayout(dataType);
    m_radDay = new QRadioButton(QStringLiteral("Day"));
    m_radHistorical = new QRadioButton(QStringLiteral("Historical"));
    dl->addWidget(m_radDay);
    dl->addWidget(m_radHistorical);
    // Spans both grid rows, beside the label row and the field row. The interval fields and
    // buttons follow in the next columns, which is why col is raised before use from here on.
    cg->addWidget(dataType, 0, col, 2, 1);
    m_editFrom = new win::Final<CGEdit>(CGEdit::KindTime);
    m_editTo = new win::Final<CGEdit>(CGEdit::KindTime);
    m_labelFrom = new QLabel(QStringLiteral("Start Time"));
    m_labelTo = new QLabel(QStringLiteral("End Time"));
    cg->addWidget(m_labelFrom, 0, ++col);
    cg->addWidget(m_editFrom, 1, col);
    cg->addWidget(m_labelTo, 0, ++col);
    cg->addWidget(m_editTo, 1, col);
    m_btnRequest = new QPushButton(QStringLiteral("&Request"));
    m_btnExit = new QPushButton(QStringLiteral("E&xit"));
    cg->addWidget(m_btnRequest, 0, ++col);
    cg->addWidget(m_btnExit, 1, col);
    top->addWidget(criteria);

    auto* options = new QGroupBox(QStringLiteral("Chart Options"));
    auto* og = new QGridLayout(options);
    m_cboChartType = new QComboBox;
    m_cboPriceBand = new QComboBox;
    m_cboIndicator1 = new QComboBox;
    m_cboIndicator2 = new QComboBox;
    const std::pair<const char*, QComboBox*> combos[] = {{"Chart Type", m_cboChartType},
                                                         {"Price Band", m_cboPriceBand},
                                                         {"Indicator 1", m_cboIndicator1},
                                                         {"Indicator 2", m_cboIndicator2}};
    col = 0;
    for (const auto& [label, w] : combos) {
        og->addWidget(new QLabel(QString::fromLatin1(label)), 0, col);
        og->addWidget(w, 1, col++);
    }
    // The chart types and indicators change with the data type: each combo is at least as wide
    // as the longest item of either list needs, so that no choice shows cut.
    ChartsDlgFitItems(m_cboChartType, {{kChartsDlgDayTypes, std::size(kChartsDlgDayTypes)},
                                       {kChartsDlgHistTypes, std::size(kChartsDlgHistTypes)}});
    for (QComboBox* c : {m_cboIndicator1, m_cboIndicator2})
        ChartsDlgFitItems(c, {{kChartsDlgDayIndicators, std::size(kChartsDlgDayIndicators)},
                              {kChartsDlgHistIndicators, std::size(kChartsDlgHistIndicators)}});
    for (int i = 0; i < 3; ++i) {
        m_chkMovAvg[i] = new QCheckBox(QStringLiteral("MA %1").arg(i + 1));
        m_editMovAvgPeriod[i] = new QLineEdit;
        m_editMovAvgPeriod[i]->setMaxLength(5);
        m_editMovAvgPeriod[i]->setFixedWidth(40);
        m_cboMovAvgType[i] = new QComboBox;
        auto* box = new QHBoxLayout;
        box->addWidget(m_chkMovAvg[i]);
        box->addWidget(m_editMovAvgPeriod[i]);
        box->addWidget(m_cboMovAvgType[i]);
        // The first two averages share the top row and the third goes under the first; the check
        // boxes below fill the places left free around them.
        og->addLayout(box, i < 2 ? 0 : 1, col + (i < 2 ? i : 0));
    }
    m_chkVolumeBars = new QCheckBox(QStringLiteral("Volume Bars"));
    m_chkOpenInterest = new QCheckBox(QStringLiteral("Open Interest"));
    m_chkTrendLine = new QCheckBox(QStringLiteral("Trend Line"));
    m_chkFibonacci = new QCheckBox(QStringLiteral("Fibonacci Indicator"));
    og->addWidget(m_chkVolumeBars, 1, col + 1);
    og->addWidget(m_chkOpenInterest, 0, col + 2);
    og->addWidget(m_chkTrendLine, 1, col + 2);
    og->addWidget(m_chkFibonacci, 0, col + 3);
    top->addWidget(options);

    m_chartViewer = new CChartViewer(this, 1201);
    // A size for the time before the first chart. SetChart then fixes the viewer to the size of
    // the image it gets.
    m_chartViewer->setFixedSize(kChartWidth, 556);
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(m_chartViewer);
    auto* zoom = new QGroupBox(QStringLiteral("Zoom"));
    auto* zl = new QVBoxLayout(zoom);
    m_btnZoomIn = new QPushButton(QStringLiteral("+"));
    m_btnZoomOut = new QPushButton(QStringLiteral("-"));
    m_btnPointer = new QPushButton(QStringLiteral("&Pointer"));
    zl->addWidget(m_btnZoomIn);
    zl->addWidget(m_btnZoomOut);
    zl->addWidget(m_btnPointer);
    zl->addStretch();
    chartRow->addWidget(zoom);
    top->addLayout(chartRow);
    m_scrollBar = new QScrollBar(Qt::Horizontal);
    m_scrollBar->setFixedWidth(kChartWidth);
    m_scrollBar->setEnabled(false);
    top->addWidget(m_scrollBar);
    m_status = new QLabel;
    m_status->setFrameShape(QFrame::StyledPanel);
    top->addWidget(m_status);

    // The buttons are connected by clicked, which setChecked does not emit. OnOpen and
    // RestoreSettings can therefore set the data type without starting a request.
    connect(m_btnRequest, &QPushButton::clicked, this, [this] { OnRequest(); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { OnExit(); });
    connect(m_radDay, &QRadioButton::clicked, this, [this] { OnDay(); });
    connect(m_radHistorical, &QRadioButton::clicked, this, [this] { OnHistorical(); });
    connect(m_btnZoomIn, &QPushButton::clicked, this, [this] { OnZoomIn(); });
    connect(m_btnZoomOut, &QPushButton::clicked, this, [this] { OnZoomOut(); });
    connect(m_btnPointer, &QPushButton::clicked, this, [this] { OnPointer(); });
    // activated comes from a choice by the user, not from setCurrentIndex, so filling the combos
    // from code does not draw a chart for each one. The same holds for the check boxes below with
    // clicked.
    for (QComboBox* c : {m_cboChartType, m_cboPriceBand, m_cboIndicator1, m_cboIndicator2,
                         m_cboMovAvgType[0], m_cboMovAvgType[1], m_cboMovAvgType[2]})
        connect(c, &QComboBox::activated, this, [this] { OnChartOptionChanged(); });
    for (QCheckBox* c : {m_chkVolumeBars, m_chkOpenInterest, m_chkFibonacci, m_chkTrendLine,
                         m_chkMovAvg[0], m_chkMovAvg[1], m_chkMovAvg[2]})
        connect(c, &QCheckBox::clicked, this, [this] { OnChartOptionChanged(); });
    connect(m_cboInstrument, &QComboBox::activated, this, [this] { OnSelChangeInstrument(); });
    connect(m_editExpiry, &QLineEdit::textEdited, this,
            [this] { ApplyInputRule(m_editExpiry, true); });
    // While Day is checked the interval fields take a time as it is typed, anywhere in them;
    // else a date, by its rule at the end of the text.
    connect(m_radDay, &QRadioButton::toggled, this, [this](bool day) {
        // toggled also fires for setChecked and comes before clicked. The fields thus have their
        // new length before SetUpIntervalFields writes to them; with a limit of 5 a nine-character
        // date would be cut.
        for (CGEdit* e : {m_editFrom, m_editTo}) {
            e->SetInputType(day ? CGEdit::KindTime : CGEdit::KindFree);
            e->setMaxLength(day ? 5 : 9);
        }
    });
    for (QLineEdit* e : {m_editFrom, m_editTo})
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            // A time is checked by the field's own input type, so the date rule must stay away
            // from it.
            if (!IsDay()) ApplyInputRule(e, false);
        });
    // textChanged also fires for setText, so the map follows what the program writes as well as
    // what is typed. ApplyInputRule takes the entry as the text before an edit.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_editExpiry, m_editFrom, m_editTo})
        connect(e, &QLineEdit::textChanged, this,
                [this, e](const QString& text) { m_inputBefore[e] = text; });
    // At this signal Qt has already moved the slider position but not yet the value. OnHScroll
    // uses this: the value is the old place to step from, and the slider position is where a
    // dragged thumb stands.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = kScrollLineLeft;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = kScrollLineRight;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = kScrollPageLeft;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = kScrollPageRight;
            break;
        case QAbstractSlider::SliderMove:
            code = kScrollThumbTrack;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = kScrollLeft;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = kScrollRight;
            break;
        default:
            return;
        }
        OnHScroll(code, m_scrollBar->sliderPosition());
    });
    // The charting command opens the dialog with the current profile's chart-history server.
    OnMessage(Msg::OpenWindow, [this](win::WPARAM, win::LPARAM) {
        // The profile is read at each opening, so changed server settings take effect without
        // making a new dialog.
        const NetworkProfile& profile = gApp.m_ConfigStores[kMarketCD].m_Profile;
        OnOpen(FieldString(profile.KDSIPAddress), FieldString(profile.KDSPort));
        return 0;
    });
    OnMessage(CKdsRelayLink::kNotice, [this](win::WPARAM serial, win::LPARAM notice) {
        OnLinkNotice(serial, notice);
        return 0;
    });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        // Undoes the packing done by the viewer's Notify. The control id in the low word is not
        // looked at.
        OnViewerCommand(int((w >> 16) & 0xFFFF));
        return 0;
    });
    // Comes after the handlers are registered, so a message sent to the new handle finds them.
    CreateHandle();
}

CChartsDlg::~CChartsDlg() = default;

// Fills a combo from a table and selects by shown text. Text missing from the table falls back to
// "None", and to the first item where there is no "None", as with the moving average types. The
// code is kept as item data, where ChartsDlgCode reads it.
void CChartsDlg::FillCodeCombo(QComboBox* combo, const ComboItem* table, int count,
                               const QString& selectText) {
    combo->clear();
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::fromLatin1(table[i].text), QString::fromLatin1(table[i].code));
    int at = combo->findText(selectText);
    if (at < 0) at = combo->findText(QStringLiteral("None"));
    combo->setCurrentIndex(std::max(at, 0));
}

// The button tells the mode wanted, while m_dataType keeps the mode the fields and records were
// last set up for. Right after a click the two can differ, which is how OnDay and OnHistorical
// notice a real change.
bool CChartsDlg::IsDay() const {
    return m_radDay->isChecked();
}

// The former choice is not kept: the list starts again at the default of its data type.
// RestoreSettings therefore puts the saved type back after calling this.
void CChartsDlg::RefillChartTypeCombo() {
    m_cboInstrument->setFocus();
    if (IsDay())
        FillCodeCombo(m_cboChartType, kChartsDlgDayTypes, int(std::size(kChartsDlgDayTypes)),
                      QStringLiteral("Trade Price"));
    else
        FillCodeCombo(m_cboChartType, kChartsDlgHistTypes, int(std::size(kChartsDlgHistTypes)),
                      QStringLiteral("Closing Price"));
}

void CChartsDlg::RefillIndicatorCombos() {
    for (QComboBox* c : {m_cboIndicator1, m_cboIndicator2}) {
        // Read before the refill clears the combo. An indicator found in both lists survives a
        // change of data type: "RSI" stays, but "Slow Stochastic" becomes "None" on changing to
        // Day.
        const QString was = c->currentText();
        if (IsDay())
            FillCodeCombo(c, kChartsDlgDayIndicators, int(std::size(kChartsDlgDayIndicators)), was);
        else
            FillCodeCombo(c, kChartsDlgHistIndicators, int(std::size(kChartsDlgHistIndicators)),
                          was);
    }
}

// Prepares the dialog for each opening, in an order that matters: instruments before the preset
// that looks one up, data type before the lists that depend on it, link and interval fields before
// the request at the end. The first opening sets defaults; later ones bring back what OnExit
// saved.
void CChartsDlg::OnOpen(const QString& kdsAddress, const QString& kdsPort) {
    SetupCriteriaFields();
    OpenCommonDatabase();
    FillInstrumentCombo();
    m_editSymbol->setText(StringTable::LoadString(IDS_SYMBOL_PLACEHOLDER));
    // The expiry field has no day, so it takes the last seven characters of the date placeholder.
    m_editExpiry->setText(StringTable::LoadString(IDS_DATE_PLACEHOLDER).right(7));
    OnSelChangeInstrument();
    const bool preset = PresetFromSelectedContract();
    SetStatusText(QString());
    if (m_firstOpen) {
        m_radDay->setChecked(true);
        // Set by hand, as setChecked does not run OnDay.
        m_dataType = kDataTypeDay;
        RefillChartTypeCombo();
        RefillIndicatorCombos();
        FillCodeCombo(m_cboPriceBand, kChartsDlgBands, int(std::size(kChartsDlgBands)),
                      QStringLiteral("None"));
        for (QComboBox* c : m_cboMovAvgType)
            FillCodeCombo(c, kChartsDlgMaTypes, int(std::size(kChartsDlgMaTypes)),
                          QStringLiteral("Simple"));
    } else {
        RestoreSettings();
    }
    UpdateOptionControls();
    ResetViewPort();
    // Makes BuildChart look at the records again. With none on hand the points become empty and an
    // empty chart is drawn.
    m_dataChanged = true;
    BuildChart(false);
    // A local object passed by address: this works because SendMessage returns after the link has
    // handled the message. Posting it instead would leave the link with a dangling pointer.
    const CKdsRelayLink::KdsOpen open{GetSafeHwnd(), kdsAddress, kdsPort};
    win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kOpen, 0,
                     reinterpret_cast<win::LPARAM>(&open));
    SetUpIntervalFields();
    show();
    raise();
    activateWindow();
    // Waits until here because OnRequest validates the interval fields and needs the link to know
    // its server.
    if (preset) OnRequest();
}

void CChartsDlg::SetupCriteriaFields() {
    const QFont* font = gApp.m_pFonts[CAppData::kEditFontSlot].get();
    // Without a font in that slot the fields keep the one they have.
    if (!font) return;
    for (QWidget* field : std::initializer_list<QWidget*>{
             m_cboInstrument, m_editStrike, m_editSymbol, m_editExpiry, m_editFrom, m_editTo})
        field->setFont(*font);
}

void CChartsDlg::OpenCommonDatabase() {
    // The thread's flag remembers an open database: a second opening asks nothing.
    if (gApp.GetLoggedOnMarketCount() == 0 || gApp.OpenCommonDatabase(kMarketCD)) return;
    win::MessageBox(GetSafeHwnd(), QStringLiteral("Error while opening Common database"),
                    windowTitle(), win::MB_OK);
}

// Copies the contract selected elsewhere into the fields and returns true when a request for it
// makes sense. It gives up before touching a field when no instrument is given, the market is not
// the normal one or the instrument is not in the list.
bool CChartsDlg::PresetFromSelectedContract() {
    ContractDescriptor selected{};
    GetCurrentSelectedContract(selected);
    const ContractSel::DescriptorFields contract = ContractSel::ReadDescriptor(selected);
    // The descriptor's market type is compared with the first letter of the market's text.
    const QString normalMarket = gHandler.MarketTypeToText(kChartsDlgNormalMarket).left(1);
    if (contract.instrument.isEmpty() || contract.marketType != normalMarket) return false;
    const int item = m_cboInstrument->findText(contract.instrument);
    if (item < 0) return false;
    m_cboInstrument->setCurrentIndex(item);
    // Must come before the contract is written: it puts placeholders into symbol, expiry and
    // strike, and it enables or disables the option fields.
    OnSelChangeInstrument();
    m_editSymbol->setText(contract.symbol);
    m_editExpiry->setText(contract.expiry.right(7));
    if (!IsFuture()) {
        m_editStrike->setText(contract.strike);
        m_cboOptionType->setCurrentIndex(m_cboOptionType->findText(contract.optionType));
    }
    return true;
}

void CChartsDlg::FillInstrumentCombo() {
    // Futures and options from the local database's instruments, the first selected.
    m_cboInstrument->clear();
    // Stays empty without a local database, which leaves the combo without items. The id stored
    // with each item is what IsFuture reads.
    std::vector<InstrumentRecord> list;
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(list);
    for (const ContractSel::InstrumentItem& item :
         ContractSel::InstrumentItems(list, ContractFill::Futures | ContractFill::Options, true))
        m_cboInstrument->addItem(item.name, int(item.id));
    // This does not emit activated, so OnOpen calls OnSelChangeInstrument itself.
    if (m_cboInstrument->count() > 0) m_cboInstrument->setCurrentIndex(0);
}

void CChartsDlg::OnSelChangeInstrument() {
    m_editSymbol->setText(StringTable::LoadString(IDS_SYMBOL_PLACEHOLDER));
    m_editExpiry->setText(StringTable::LoadString(IDS_DATE_PLACEHOLDER).right(7));
    // The index is tested separately because an empty combo has id 0, which IsFuture does not
    // count as a future. Without the test an empty selection would open the option fields.
    if (IsFuture() || m_cboInstrument->currentIndex() < 0) {
        m_editStrike->clear();
        m_editStrike->setEnabled(false);
        m_cboOptionType->setCurrentIndex(-1);
        m_cboOptionType->setEnabled(false);
    } else {
        m_editStrike->setText(StringTable::LoadString(IDS_STRIKE_PLACEHOLDER));
        m_editStrike->setEnabled(true);
        m_cboOptionType->setEnabled(true);
        m_cboOptionType->setCurrentIndex(0);
    }
}

// Writes the default window of the data type: trading hours for Day, a fixed start date up to
// today at the exchange for Historical. What the user typed is replaced, so OnDay and OnHistorical
// call it on a real change of type only.
void CChartsDlg::SetUpIntervalFields() {
    if (IsDay()) {
        m_editFrom->setText(QStringLiteral("09:00"));
        m_editTo->setText(QStringLiteral("17:00"));
    } else {
        m_editFrom->setText(QStringLiteral("29AUG2008"));
        m_editTo->setText(ChartsDlgDateText(ChartsDlgToday()));
    }
    m_labelFrom->setText(IsDay() ? QStringLiteral("Start Time") : QStringLiteral("Start Date"));
    m_labelTo->setText(IsDay() ? QStringLiteral("End Time") : QStringLiteral("End Date"));
}

void CChartsDlg::ApplyInputRule(QLineEdit* edit, bool expiry) {
    const QString before = m_inputBefore.value(edit);
    const QString typed = edit->text();
    const QString kept = expiry ? ExpiryInput(before, typed) : DateInput(before, typed);
    // Returning here keeps an accepted edit from being written again, which would move the caret
    // and drop the undo history.
    if (kept == typed) return;
    // A refused character leaves the caret where it was.
    const int caret =
        std::clamp(edit->cursorPosition() - int(typed.size() - kept.size()), 0, int(kept.size()));
    // setText puts the caret at the end, so it is set again afterwards. With "AU" kept from "AU1"
    // and the caret at 3, it goes back to 3 - 1 = 2.
    edit->setText(kept);
    edit->setCursorPosition(caret);
}

// Keeps the options in memory for the next opening. The texts have fixed places that
// RestoreSettings reads by index: 0 to 2 the periods, 3 the chart type, 4 the price band, 5 to 7
// the average types, 8 and 9 the indicators. Change the order in both methods together.
void CChartsDlg::SaveSettings() {
    m_savedTexts.clear();
    for (const QLineEdit* e : m_editMovAvgPeriod)
        m_savedTexts << e->text();
    for (const QComboBox* c :
         {m_cboChartType, m_cboPriceBand, m_cboMovAvgType[0], m_cboMovAvgType[1],
          m_cboMovAvgType[2], m_cboIndicator1, m_cboIndicator2})
        m_savedTexts << c->currentText();
    m_savedDayMode = IsDay();
    // RestoreSettings has the same list in the same order; m_savedChecks holds bare flags that are
    // told apart by place alone.
    const QCheckBox* checks[] = {m_chkVolumeBars, m_chkOpenInterest, m_chkTrendLine, m_chkFibonacci,
                                 m_chkMovAvg[0],  m_chkMovAvg[1],    m_chkMovAvg[2]};
    for (int i = 0; i < 7; ++i)
        m_savedChecks[i] = checks[i]->isChecked();
}

// The data type is restored first, because IsDay decides which lists the chart type and indicator
// combos get, and the saved texts are looked up in those lists.
void CChartsDlg::RestoreSettings() {
    (m_savedDayMode ? m_radDay : m_radHistorical)->setChecked(true);
    m_dataType = m_savedDayMode ? kDataTypeDay : kDataTypeHistorical;
    QCheckBox* checks[] = {m_chkVolumeBars, m_chkOpenInterest, m_chkTrendLine, m_chkFibonacci,
                           m_chkMovAvg[0],  m_chkMovAvg[1],    m_chkMovAvg[2]};
    for (int i = 0; i < 7; ++i)
        checks[i]->setChecked(m_savedChecks[i]);
    // Ten texts are 3 periods, 3 average types, 2 indicators, the chart type and the price band.
    // With another number the indexes below would not fit, so the rest is left as it is.
    if (m_savedTexts.size() != 10) return;
    for (int i = 0; i < 3; ++i)
        m_editMovAvgPeriod[i]->setText(m_savedTexts[i]);
    RefillChartTypeCombo();
    // A text that is not found leaves the default RefillChartTypeCombo has just chosen.
    if (const int at = m_cboChartType->findText(m_savedTexts[3]); at >= 0)
        m_cboChartType->setCurrentIndex(at);
    FillCodeCombo(m_cboPriceBand, kChartsDlgBands, int(std::size(kChartsDlgBands)),
                  m_savedTexts[4]);
    for (int i = 0; i < 3; ++i)
        FillCodeCombo(m_cboMovAvgType[i], kChartsDlgMaTypes, int(std::size(kChartsDlgMaTypes)),
                      m_savedTexts[5 + i]);
    for (int i = 0; i < 2; ++i) {
        QComboBox* c = i == 0 ? m_cboIndicator1 : m_cboIndicator2;
        if (IsDay())
            FillCodeCombo(c, kChartsDlgDayIndicators, int(std::size(kChartsDlgDayIndicators)),
                          m_savedTexts[8 + i]);
        else
            FillCodeCombo(c, kChartsDlgHistIndicators, int(std::size(kChartsDlgHistIndicators)),
                          m_savedTexts[8 + i]);
    }
}

// A period can be edited while its average is off. To change the period of an average that is
// drawn, the user unticks it, edits and ticks it again, and the tick redraws the chart.
void CChartsDlg::UpdateOptionControls() {
    for (int i = 0; i < 3; ++i)
        m_editMovAvgPeriod[i]->setEnabled(!m_chkMovAvg[i]->isChecked());
}

// Futures are told by the id range 201 to 1000, both ends included. With nothing selected the id
// is 0, which counts as not a future.
bool CChartsDlg::IsFuture() const {
    const int id = m_cboInstrument->currentData().toInt();
    return id >= 201 && id <= 1000;
}

void CChartsDlg::SetStatusText(const QString& text) {
    m_status->clear();
    m_status->setText(text);
}

QString CChartsDlg::StatusText() const {
    return m_status->text();
}

// Off while a request runs, so that a second one, a change of data type or the exit button cannot
// cut in. The link's enable notice or the early ends of OnRequest turn them on again.
void CChartsDlg::EnableRequestControls(bool enable) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_btnRequest, m_radDay, m_radHistorical, m_btnExit})
        w->setEnabled(enable);
}

void CChartsDlg::OnLinkNotice(win::WPARAM serial, win::LPARAM notice) {
    if (serial != m_requestSerial) return; // an earlier request's, or one given up
    // The meaning of the value depends on the kind: a status, an on or off flag, or the number of
    // a message box text.
    const int value = CKdsRelayLink::NoticeValueOf(notice);
    switch (CKdsRelayLink::NoticeKindOf(notice)) {
    case CKdsRelayLink::kStatus:
        SetStatusText(KdsStatusText(KdsStatus(value)));
        break;
    case CKdsRelayLink::kEnable:
        EnableRequestControls(value != 0);
        break;
    case CKdsRelayLink::kBox:
        win::MessageBox(GetSafeHwnd(), KdsBoxText(KdsBox(value)), QStringLiteral("ZOVACD Charts"),
                        win::MB_OK | win::MB_ICONEXCLAMATION);
        break;
    case CKdsRelayLink::kComplete:
        OnRecordsComplete();
        break;
    case CKdsRelayLink::kForget:
        ForgetData();
        break;
    default:
        break;
    }
}

// The serial is raised before sending, so answers to this request already match. If request 4
// follows request 3, a late notice bearing 3 is dropped by OnLinkNotice. The bytes go by address
// and need to last just until SendMessage returns.
void CChartsDlg::SendRequest(const QByteArray& request) {
    ++m_requestSerial;
    win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kRequest, m_requestSerial,
                     reinterpret_cast<win::LPARAM>(&request));
}

void CChartsDlg::CloseLink() {
    ++m_requestSerial; // what the link still says of the request is no longer waited for
    win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kClose, 0, 0);
}

// Drops the records together with what describes them: contract, window, decimals, periods and
// point counts. It does not draw; the set m_dataChanged makes the next BuildChart empty the
// points. OnRequest must therefore fill in the new request's details after this has run.
void CChartsDlg::ForgetData() {
    m_dataOnHand = false;
    m_dataToken = 0;
    m_priceDecimals = 0;
    m_histFrom = m_histTo = 0;
    m_lastTickHour = m_lastTickMinute = 0;
    m_windowStartHour = m_windowStartMinute = m_windowEndHour = m_windowEndMinute = 0;
    m_histContractKey.clear();
    m_symbolText.clear();
    m_contractTitle.clear();
    m_requestMaPeriods.clear();
    m_firstBuild = false;
    m_totalPoints = 0;
    m_points = {};
    m_dataChanged = true;
    m_intradayRecords = {};
    m_dailyRecords = {};
    m_recordCount = 0;
    m_windowStart = 0;
}

// Forgets the data and also takes the old chart off the screen, for when the fields no longer
// describe what it shows.
void CChartsDlg::ClearChartData() {
    ForgetData();
    BuildChart(false);
}

// Shows the whole interval again without redrawing. The zoom-in width limit is kept, since it
// belongs to the records and changes when OnRecordsComplete takes new ones.
void CChartsDlg::ResetViewPort() {
    const QSignalBlocker block(m_scrollBar);
    m_scrollBar->setRange(0, kChartsDlgScrollRange);
    m_scrollBar->setValue(0);
    m_scrollBar->setEnabled(false);
    m_chartViewer->Port().SetLeft(0);
    m_chartViewer->Port().SetWidth(1);
}

void CChartsDlg::OnDay() {
    // By now the button has changed but m_dataType has not. On a real change the daily records
    // must go, because the reads elsewhere choose the kind of record by IsDay. Clicking Day again
    // keeps the records and the typed window and just asks for the chart.
    if (m_dataType == kDataTypeHistorical) {
        ClearChartData();
        m_dataType = kDataTypeDay;
        SetUpIntervalFields();
    }
    RefillChartTypeCombo();
    RefillIndicatorCombos();
    OnRequest();
}

void CChartsDlg::OnHistorical() {
    // The mirror of OnDay: intraday records and times must not stay while the dialog reads dates.
    if (m_dataType == kDataTypeDay) {
        ClearChartData();
        m_dataType = kDataTypeHistorical;
        SetUpIntervalFields();
    }
    RefillChartTypeCombo();
    RefillIndicatorCombos();
    OnRequest();
}

// Stops at the first blank field, in the order of the table. A blank contract field also clears
// the chart, as there is no contract for it any more; a blank interval field leaves the chart
// standing. Spaces alone count as blank.
bool CChartsDlg::CheckCriteriaPresent() {
    const struct {
        QLineEdit* edit;
        const char* text;
        bool clears;
    } checks[] = {
        {m_editSymbol, "Please Enter Symbol", true},
        {m_editExpiry, "Please Enter Expiry Date", true},
        {IsFuture() ? nullptr : m_editStrike, "Please Enter Strike Price", true},
        {m_editFrom, "Please Enter Start Time/Date", false},
        {m_editTo, "Please Enter End Time/Date", false},
    };
    for (const auto& c : checks) {
        if (!c.edit || !c.edit->text().trimmed().isEmpty()) continue;
        if (c.clears) ClearChartData();
        SetStatusText(QString::fromLatin1(c.text));
        c.edit->setFocus();
        return false;
    }
    return true;
}

// Builds either the title to show or the key of the contract map. A field still holding its
// placeholder gives "S", "E" or "K" instead, and the validators compare with these marks to name
// the field at fault. The strike is looked at for options alone.
QString CChartsDlg::BuildContractText(bool title) const {
    const QString symbol = m_editSymbol->text().trimmed().toUpper();
    const QString expiry = m_editExpiry->text().trimmed().toUpper();
    if (symbol == StringTable::LoadString(IDS_SYMBOL_PLACEHOLDER)) return QStringLiteral("S");
    if (expiry == StringTable::LoadString(IDS_DATE_PLACEHOLDER).right(7))
        return QStringLiteral("E");
    const QString instrument = m_cboInstrument->currentText();
    const bool option = !IsFuture();
    if (option && m_editStrike->text().trimmed() == StringTable::LoadString(IDS_STRIKE_PLACEHOLDER))
        return QStringLiteral("K");
    if (title) {
        QString t = instrument + QStringLiteral("  ") + symbol + QStringLiteral(" - ") + expiry;
        if (option)
            t += QStringLiteral("  ") + m_editStrike->text().trimmed() + QStringLiteral("  ") +
                 m_cboOptionType->currentText();
        return t;
    }
    // The key's parts are joined without separators and must match the map's keys character for
    // character. With two decimals a typed strike of 1500 goes in as "1500.00".
    QString key = instrument + symbol + expiry;
    if (option) {
        // The strike as the contract map keeps it: with the symbol's decimals.
        const int decimals = std::max<int>(gHandler.GetSymbolDecimals(symbol.toLatin1()), 0);
        key += QString::number(m_editStrike->text().toDouble(), 'f', decimals) +
               m_cboOptionType->currentText();
    }
    return key;
}

int32_t CChartsDlg::LookupContractToken() const {
    // The key map is built from the contract records the first time a chart needs it: the
    // contracts a logon finds already stored are in no map before that.
    if (gHandler.GetContractKeyMap().isEmpty() && gLocalDB) gHandlerDB.FillContractKeyMap();
    // An unknown key gives 0, which ValidateDayCriteria takes as no valid contract.
    return gHandler.GetContractKeyMap().value(BuildContractText(false).toLatin1(), 0);
}

QString CChartsDlg::ContractTitle() const {
    return BuildContractText(true);
}

// Returns 1 when the server must be asked, and 0 when a field is refused or the records on hand
// are enough. In the second case it may leave m_dataChanged set, on which OnRequest then draws.
int CChartsDlg::ValidateDayCriteria() {
    const std::pair<QLineEdit*, const char*> lengths[] = {
        {m_editFrom, "Enter Complete Start Time in HH:MM format"},
        {m_editTo, "Enter Complete End Time in HH:MM format"}};
    // Must come first: the checks below read characters 0, 1 and 3 directly, which needs text of
    // that length.
    for (const auto& [edit, text] : lengths) {
        if (edit->text().size() >= 5) continue;
        SetStatusText(QString::fromLatin1(text));
        edit->setFocus();
        return 0;
    }
    for (QLineEdit* edit : {m_editFrom, m_editTo}) {
        const QString t = edit->text();
        const char* fault = nullptr;
        // The digits are judged before the whole, to give a more exact message: "24:10" is refused
        // for its hour and "19:75" for its minute. What is left, such as a letter among the
        // digits, is caught by ChartsDlgMinutes.
        if (t[0] > QLatin1Char('2') || (t[0] == QLatin1Char('2') && t[1] > QLatin1Char('3')))
            fault = "Hour should be in the Range 0 to 23";
        else if (t[3] > QLatin1Char('5'))
            fault = "Minute should be in the Range 0 to 59";
        else if (ChartsDlgMinutes(t) < 0)
            fault = edit == m_editFrom ? "Enter Complete Start Time in HH:MM format"
                                       : "Enter Complete End Time in HH:MM format";
        if (!fault) continue;
        SetStatusText(QString::fromLatin1(fault));
        edit->setFocus();
        return 0;
    }
    const int from = ChartsDlgMinutes(m_editFrom->text()), to = ChartsDlgMinutes(m_editTo->text());
    // Equal times pass, because DayBounds runs to the 59th second of the end minute: 10:00 to
    // 10:00 is a window of one minute.
    if (to < from) {
        SetStatusText(QStringLiteral("Start Time should be less than End Time"));
        m_editFrom->setFocus();
        return 0;
    }
    const QString key = BuildContractText(false);
    const std::pair<const char*, std::pair<const char*, QWidget*>> placeholders[] = {
        {"S", {"Enter Valid Symbol", m_editSymbol}},
        {"E", {"Enter Valid Expiry", m_editExpiry}},
        {"K", {"Enter Valid Strike Price", m_editStrike}}};
    for (const auto& [mark, fault] : placeholders) {
        if (key != QLatin1String(mark)) continue;
        ClearChartData();
        SetStatusText(QString::fromLatin1(fault.first));
        fault.second->setFocus();
        return 0;
    }
    const int32_t token = LookupContractToken();
    if (token == 0) {
        ClearChartData();
        SetStatusText(QStringLiteral("Not a valid Contract"));
        m_cboInstrument->setFocus();
        return 0;
    }
    // Records reach as far as their last tick. If that was at 14:05, which is minute 845, a window
    // ending at 14:00 (840) is served from them, while one ending at 17:00 (1020) asks the server
    // for later ticks.
    if (m_dataOnHand && token == m_dataToken && to <= m_lastTickHour * 60 + m_lastTickMinute) {
        // The records on hand cover the window: no request.
        m_cboInstrument->setFocus();
        // With the same window a new drawing is needed here just for changed average periods,
        // which do not redraw when edited. With another window the points must be picked again and
        // counted anew, so m_firstBuild is set and OnRequest draws.
        if (!DayWindowChanged()) {
            QStringList periods;
            for (const QLineEdit* e : m_editMovAvgPeriod)
                periods << e->text();
            if (periods != m_requestMaPeriods) BuildChart(false);
            if (m_points.Count() == 0) SetStatusText(QStringLiteral("No Records Found"));
        } else {
            m_firstBuild = true;
            m_dataChanged = true;
            m_points = {};
        }
        return 0;
    }
    return 1;
}

// Works like ValidateDayCriteria and returns the same values, but looks up no token, as the daily
// request is made from the contract's text. Unlike there, a placeholder in the fields does not
// clear the chart.
int CChartsDlg::ValidateHistoricalCriteria() {
    const struct {
        QLineEdit* edit;
        const char* shortText;
        const char* invalidText;
    } dates[] = {
        {m_editFrom, "Enter Complete Start Date in DDMMMYYYY format", "Enter Valid Start Date"},
        {m_editTo, "Enter Complete End Date in DDMMMYYYY format", "Enter Valid End Date"}};
    for (const auto& d : dates) {
        const char* fault = d.edit->text().size() <= 8                 ? d.shortText
                            : !ChartsDlgDate(d.edit->text()).isValid() ? d.invalidText
                                                                       : nullptr;
        if (!fault) continue;
        SetStatusText(QString::fromLatin1(fault));
        d.edit->setFocus();
        return 0;
    }
    const QDate from = ChartsDlgDate(m_editFrom->text()), to = ChartsDlgDate(m_editTo->text());
    const QDate today = ChartsDlgToday();
    // The first fault in this order is the one reported. Equal dates are refused, unlike equal
    // times in a day window.
    const char* fault = from > today ? "Start Date should not be greater than Current Date"
                        : to > today ? "End Date should not be greater than Current Date"
                        : from >= to ? "Start Date should be less than End Date"
                                     : nullptr;
    // The focus goes to the end date just when that alone lies in the future; for the other faults
    // it goes to the start date.
    if (fault) {
        SetStatusText(QString::fromLatin1(fault));
        (to > today && from <= today ? m_editTo : m_editFrom)->setFocus();
        return 0;
    }
    const QString key = BuildContractText(false);
    const std::pair<const char*, std::pair<const char*, QWidget*>> placeholders[] = {
        {"S", {"Enter Valid Symbol", m_editSymbol}},
        {"E", {"Enter Valid Expiry", m_editExpiry}},
        {"K", {"Enter Valid Strike Price", m_editStrike}}};
    for (const auto& [mark, f] : placeholders) {
        if (key != QLatin1String(mark)) continue;
        SetStatusText(QString::fromLatin1(f.first));
        f.second->setFocus();
        return 0;
    }
    // The key holds the instrument, symbol, expiry and, for options, strike and type, so a change
    // in one of them leads to a new request.
    if (m_dataOnHand && key.toLatin1() == m_histContractKey) {
        // The daily records on hand serve any window: no request.
        if (HistoricalWindowChanged()) m_firstBuild = true;
        m_dataChanged = true;
        m_points = {};
        m_cboInstrument->setFocus();
        return 0;
    }
    return 1;
}

// Compares the fields with the window BuildChart last picked points for, not with the last
// request, because a window can change without a request being sent.
bool CChartsDlg::DayWindowChanged() const {
    const int from = ChartsDlgMinutes(m_editFrom->text()), to = ChartsDlgMinutes(m_editTo->text());
    return from != m_windowStartHour * 60 + m_windowStartMinute ||
           to != m_windowEndHour * 60 + m_windowEndMinute;
}

// Both sides went through ChartsDlgWindowDate, so they share the 14:30 offset and can be compared
// directly.
bool CChartsDlg::HistoricalWindowChanged() const {
    return ChartsDlgWindowDate(m_editFrom->text()) != m_histFrom ||
           ChartsDlgWindowDate(m_editTo->text()) != m_histTo;
}

// Validates, then either redraws from the records on hand or sends a request and clears the chart.
// When a request goes out the chart comes later, through OnRecordsComplete. A caller that reads
// m_points after this must expect it to be empty.
void CChartsDlg::OnRequest() {
    SetStatusText(QString());
    // Must be tested before the view port is reset. A zoomed chart shows part of the interval, so
    // it has to be drawn again in full even if the window did not change.
    if (m_chartViewer->Port().Width() < 1) m_dataChanged = true;
    ResetViewPort();
    EnableRequestControls(false);
    const int send = CheckCriteriaPresent()
                         ? (IsDay() ? ValidateDayCriteria() : ValidateHistoricalCriteria())
                         : 0;
    if (!send) {
        // No request is under way, so no enable notice will come from the link.
        EnableRequestControls(true);
        if (m_dataChanged && m_dataOnHand) {
            BuildChart(false);
            if (m_points.Count() == 0) SetStatusText(QStringLiteral("No Records Found"));
        }
        return;
    }
    QByteArray request;
    // For Day this is not 0, as ValidateDayCriteria has refused contracts without a token.
    const int32_t token = IsDay() ? LookupContractToken() : 0;
    if (IsDay()) {
        request = ChartHistory::IntradayRequest(token);
    } else {
        const QByteArray symbol = m_editSymbol->text().trimmed().toUpper().toLatin1();
        const QByteArray expiry = m_editExpiry->text().trimmed().toUpper().toLatin1();
        // The month number comes from reading the expiry as a date on the first of the month:
        // "AUG2008" becomes "01AUG2008", month 8. An expiry of another form passes month 0.
        const QDate month = expiry.size() == 7
                                ? ChartsDlgDate(QStringLiteral("01") + QString::fromLatin1(expiry))
                                : QDate();
        const auto text = ChartHistory::DailyContractText(
            m_cboInstrument->currentText().toLatin1(), symbol, month.isValid() ? month.month() : 0,
            expiry.right(4), !IsFuture(), m_editStrike->text().toDouble(),
            m_cboOptionType->currentText().toLatin1());
        const auto daily = text ? ChartHistory::DailyRequest(*text) : std::nullopt;
        // Nothing is sent when the contract text or the request cannot be made, so the controls
        // are turned on here and the old chart stays.
        if (!daily) {
            SetStatusText(QStringLiteral("Enter Valid Expiry"));
            m_editExpiry->setFocus();
            EnableRequestControls(true);
            return;
        }
        request = *daily;
    }
    // The request goes out first: the old chart is cleared while the server answers (its
    // records are taken from the queue once this returns).
    SendRequest(request);
    // Must stay ahead of the lines below, since ForgetData empties the fields they fill.
    ClearChartData();
    // What the request is for, kept with the records it brings.
    m_symbolText = m_editSymbol->text().trimmed().toUpper();
    const int decimals = gHandler.GetSymbolDecimals(m_symbolText.toLatin1());
    // A symbol with unknown decimals shows prices with 7 places here, while the contract key uses
    // 0 for it.
    m_priceDecimals = decimals >= 0 ? decimals : 7;
    m_contractTitle = ContractTitle();
    if (IsDay()) {
        m_dataToken = token;
    } else {
        m_histContractKey = BuildContractText(false).toLatin1();
        // Kept now so that asking again with the same dates counts as an unchanged window. For
        // Day, BuildChart records the window when it picks the points.
        m_histFrom = ChartsDlgWindowDate(m_editFrom->text());
        m_histTo = ChartsDlgWindowDate(m_editTo->text());
    }
    for (const QLineEdit* e : m_editMovAvgPeriod)
        m_requestMaPeriods << e->text();
    m_cboInstrument->setFocus();
}

// Fetches the records of the latest request from the link, which fills the local object through
// its address. If the link has none to give, the state and the chart stay as they are.
void CChartsDlg::OnRecordsComplete() {
    KdsRecords records;
    if (!win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kTakeRecords, m_requestSerial,
                          reinterpret_cast<win::LPARAM>(&records)))
        return;
    m_intradayRecords = std::move(records.intraday);
    m_dailyRecords = std::move(records.daily);
    // Every read below stays within the records of the kind on hand.
    m_recordCount =
        std::min(records.count, int(IsDay() ? m_intradayRecords.size() : m_dailyRecords.size()));
    m_dataOnHand = true;
    m_dataChanged = true;
    // Makes BuildChart count the points of the interval and note where they start, on which later
    // zooming is based.
    m_firstBuild = true;
    m_totalPoints = m_recordCount;
    const int n = m_recordCount;
    if (n > 0) {
        // The first and last record serve as the ends of the time span, so the records are taken
        // to be in order of time.
        const int64_t first = IsDay() ? m_intradayRecords[0].time : m_dailyRecords[0].date;
        const int64_t last = IsDay() ? m_intradayRecords[std::size_t(n - 1)].time
                                     : m_dailyRecords[std::size_t(n - 1)].date;
        if (IsDay()) {
            // A last tick 50700 seconds into the day is minute 845, that is 14:05.
            // ValidateDayCriteria compares the end of a window with it.
            const int64_t minute = (last % ExchangeTime::kSecondsPerDay) / 60;
            m_lastTickHour = int(minute / 60);
            m_lastTickMinute = int(minute % 60);
        }
        // The narrowest view is one minute of ticks or three days (259200 seconds) of daily
        // records. Ticks over six hours give 60 / 21600, about 0.0028; daily records over 300 days
        // give 0.01. A single record has no span, and the test keeps it from dividing by zero.
        if (last > first)
            m_chartViewer->Port().SetZoomInWidthLimit((IsDay() ? 60.0 : 259200.0) /
                                                      double(last - first));
    }
    BuildChart(false);
    if (m_points.Count() == 0) SetStatusText(QStringLiteral("No Records Found"));
}

bool CChartsDlg::DayBounds(int64_t& from, int64_t& to) const {
    if (m_recordCount == 0) return false;
    // Integer division drops the time of day, leaving midnight of the day of the first record. The
    // typed times are added to that: 09:00 to 17:00 becomes 32400 to 61259 seconds after it.
    const int64_t day = m_intradayRecords[0].time / 86400 * 86400;
    from = day + ChartsDlgMinutes(m_editFrom->text()) * 60;
    to = day + ChartsDlgMinutes(m_editTo->text()) * 60 + 59;
    // Checked last, so the bounds are written even when a time is bad. The caller must not use
    // them on false.
    return ChartsDlgMinutes(m_editFrom->text()) >= 0 && ChartsDlgMinutes(m_editTo->text()) >= 0;
}

bool CChartsDlg::HistoricalBounds(int64_t& from, int64_t& to) const {
    const QDate f = ChartsDlgDate(m_editFrom->text()), t = ChartsDlgDate(m_editTo->text());
    if (!f.isValid() || !t.isValid()) return false;
    from = ChartsDlgHostDate(f);
    // Adds the rest of the last day, so a record dated at some hour of the end date still belongs
    // to the interval.
    to = ChartsDlgHostDate(t) + 86399;
    return true;
}

// Collects what BuildPriceChart needs. The choices are read from the controls as they stand, but
// title, symbol and decimals come from the last request, so the chart keeps the name of its own
// contract while the user types another. A blank or unreadable period becomes 0.
ChartOptions CChartsDlg::Options() const {
    ChartOptions o;
    o.day = IsDay();
    o.chartType = ChartsDlgCode(m_cboChartType);
    o.indicator1 = ChartsDlgCode(m_cboIndicator1);
    o.indicator2 = ChartsDlgCode(m_cboIndicator2);
    o.priceBand = ChartsDlgCode(m_cboPriceBand);
    o.volumeBars = m_chkVolumeBars->isChecked();
    o.openInterest = m_chkOpenInterest->isChecked();
    o.trendLine = m_chkTrendLine->isChecked();
    o.fibonacci = m_chkFibonacci->isChecked();
    for (int i = 0; i < 3; ++i)
        o.movingAverages[i] = {m_chkMovAvg[i]->isChecked(), ChartsDlgCode(m_cboMovAvgType[i]),
                               m_editMovAvgPeriod[i]->text().toInt()};
    o.priceDecimals = m_priceDecimals;
    o.contractTitle = m_contractTitle;
    o.symbol = m_symbolText;
    return o;
}

void CChartsDlg::BuildChart(bool fromViewPort) {
    if (m_dataChanged) {
        int64_t from = 0, to = 0;
        const bool bounds = m_dataOnHand && m_recordCount > 0 &&
                            (IsDay() ? DayBounds(from, to) : HistoricalBounds(from, to));
        if (!bounds) {
            // Without records or a readable interval an empty chart is drawn.
            m_points = {};
        } else {
            // The window of the view port: of the interval's points after a zoom or scroll, of
            // all the records otherwise.
            const ViewPort& port = m_chartViewer->Port();
            const int total = fromViewPort ? m_totalPoints : m_recordCount;
            // Adding 0.5 before the cast rounds to the nearest index. The end is built on the
            // rounded start, so scrolling does not change the number of points by rounding the
            // left edge.
            int start = int(port.Left() * total + 0.5);
            int end = int(port.Width() * total + start + 0.5);
            // A view too narrow to hold one point leaves the former points and the recorded window
            // in place.
            if (end != start) {
                if (IsDay()) {
                    // Recorded together with the points, so that DayWindowChanged compares with
                    // what is on the screen.
                    const int f = ChartsDlgMinutes(m_editFrom->text()),
                              t = ChartsDlgMinutes(m_editTo->text());
                    m_windowStartHour = f / 60;
                    m_windowStartMinute = f % 60;
                    m_windowEndHour = t / 60;
                    m_windowEndMinute = t % 60;
                } else {
                    m_histFrom = ChartsDlgWindowDate(m_editFrom->text());
                    m_histTo = ChartsDlgWindowDate(m_editTo->text());
                }
                if (fromViewPort) {
                    // Positions counted within the interval become positions among the records.
                    start += m_windowStart;
                    end += m_windowStart;
                }
                // Rounding may carry the end past the last record.
                end = std::min(end, m_recordCount);
                m_points = IsDay() ? FillIntradayPoints(m_intradayRecords, start, end, from, to)
                                   : FillDailyPoints(m_dailyRecords, start, end, from, to);
                if (m_firstBuild) {
                    // Done once per set of records or new window. Later builds see just the
                    // visible part, and counting that would make each zoom relative to the one
                    // before. The start is held at 0 in case no point was found.
                    m_windowStart = std::max(m_points.firstIndex, 0);
                    m_totalPoints = m_points.Count();
                    m_firstBuild = false;
                }
            }
        }
        // Cleared so that a change of chart options redraws the same points and keeps the zoom.
        m_dataChanged = false;
    }
    // Remembers the periods the chart is drawn with; ValidateDayCriteria compares them to see
    // whether a redraw is needed.
    if (m_points.Count() > 0) {
        m_requestMaPeriods.clear();
        for (const QLineEdit* e : m_editMovAvgPeriod)
            m_requestMaPeriods << e->text();
    }
    const BuiltChart built = BuildPriceChart(m_points, Options());
    m_chartViewer->SetChart(*built.chart);
}

// m_dataChanged is left alone, so normally the points stay as picked and just the drawing is made
// anew. The period fields are updated first, as a ticked average locks its own.
void CChartsDlg::OnChartOptionChanged() {
    UpdateOptionControls();
    BuildChart(false);
}

void CChartsDlg::OnViewerCommand(int code) {
    // The notice for a mouse move over the chart needs nothing from the dialog.
    if (code != kViewPortChanged) return;
    const ViewPort& port = m_chartViewer->Port();
    {
        const QSignalBlocker block(m_scrollBar);
        // Width 0.25 gives a page of 134217728 and a range up to 402653183, so the thumb reaches
        // the right end when the left edge is at 0.75. The range is set before the value, because
        // Qt holds a value to the range in force.
        const int page = int(std::ceil(port.Width() * kChartsDlgScrollRange));
        m_scrollBar->setEnabled(port.Width() < 1);
        m_scrollBar->setRange(0, kChartsDlgScrollRange - page);
        m_scrollBar->setPageStep(page);
        m_scrollBar->setValue(int(std::lround(port.Left() * kChartsDlgScrollRange)));
    }
    if (m_chartViewer->NeedUpdateChart()) {
        // NeedUpdateChart says the view moved, and without this flag BuildChart would draw the old
        // points again.
        m_dataChanged = true;
        BuildChart(true);
    }
    // The same bound as in OnZoomIn: with 24 points or fewer the mouse leaves its zoom or scroll
    // mode.
    if (m_points.Count() <= 24) m_chartViewer->SetMouseUsage(kMouseUsageDefault);
}

// Moves the view port by the scroll bar. Setting the left edge directly sends no viewer notice, so
// the chart is rebuilt here and not through OnViewerCommand.
void CChartsDlg::OnHScroll(int code, int track) {
    if (code == kScrollEnd) return; // the hot spots come with every drawing
    double fraction = 0;
    const int page = m_scrollBar->pageStep();
    const int position =
        ScrollPosition(code, m_scrollBar->value(), 0, kChartsDlgScrollRange, page, track, fraction);
    {
        const QSignalBlocker block(m_scrollBar);
        // Qt takes the slider position as the value once the signal's handler returns, so the
        // place worked out here is the one that stays, not Qt's own step.
        m_scrollBar->setSliderPosition(position);
        m_scrollBar->setValue(position);
    }
    m_chartViewer->Port().SetLeft(fraction);
    m_dataChanged = true;
    BuildChart(true);
}

// Checks the interval fields before a zoom button takes effect. It overlaps the checks before a
// request, but a failure here also takes the mouse out of its mode and turns the scroll bar off.
// It leaves the contract fields and the current date to the validators that OnRequest calls.
bool CChartsDlg::ValidateInterval() {
    const auto fail = [this](const char* text, QLineEdit* focus) {
        SetStatusText(QString::fromLatin1(text));
        focus->setFocus();
        m_chartViewer->SetMouseUsage(kMouseUsageDefault);
        m_scrollBar->setEnabled(false);
        return false;
    };
    if (m_editFrom->text().isEmpty()) return fail("Start Time/Date Required", m_editFrom);
    if (m_editTo->text().isEmpty()) return fail("End Time/Date Required", m_editTo);
    if (!IsDay()) {
        for (const auto& [edit, shortText, invalidText] :
             {std::tuple{m_editFrom, "Enter Complete Start Date in DDMMMYYYY format",
                         "Enter Valid Start Date"},
              std::tuple{m_editTo, "Enter Complete End Date in DDMMMYYYY format",
                         "Enter Valid End Date"}}) {
            if (edit->text().size() <= 8) return fail(shortText, edit);
            if (!ChartsDlgDate(edit->text()).isValid()) return fail(invalidText, edit);
        }
        if (ChartsDlgDate(m_editFrom->text()) >= ChartsDlgDate(m_editTo->text()))
            return fail("Start Date should be less than End Date", m_editFrom);
        return true;
    }
    for (const auto& [edit, text] :
         {std::pair{m_editFrom, "Enter Complete Start Time in HH:MM format"},
          std::pair{m_editTo, "Enter Complete End Time in HH:MM format"}}) {
        // Guards the direct reads of single characters below, which need all five to be there.
        if (edit->text().size() < 5) return fail(text, edit);
        const QString t = edit->text();
        if (t[0] > QLatin1Char('2') || (t[0] == QLatin1Char('2') && t[1] > QLatin1Char('3')))
            return fail("Hour should be in the Range 0 to 23", edit);
        if (t[3] > QLatin1Char('5')) return fail("Minute should be in the Range 0 to 59", edit);
        if (ChartsDlgMinutes(t) < 0) return fail(text, edit);
    }
    // Only the hours are compared here.
    if (ChartsDlgMinutes(m_editFrom->text()) / 60 > ChartsDlgMinutes(m_editTo->text()) / 60)
        return fail("Start Time should be less than End Time", m_editFrom);
    // 10:45 to 10:15 gets this far, as the hours are equal. If that window differs from the drawn
    // one, OnRequest runs and ValidateDayCriteria compares the minutes.
    return true;
}

// The button does not zoom; it sets what the mouse will do over the chart.
void CChartsDlg::OnZoomIn() {
    SetStatusText(QString());
    if (!ValidateInterval()) return;
    // The mouse must work on the window the fields show, so an edited window is drawn or requested
    // first.
    if (m_points.Count() > 0 && (IsDay() ? DayWindowChanged() : HistoricalWindowChanged()))
        OnRequest();
    // Counted after the request. While the server has yet to answer there are no points, so the
    // mouse stays in its default use.
    m_chartViewer->SetMouseUsage(m_points.Count() > 24 ? kMouseUsageZoomIn : kMouseUsageDefault);
}

void CChartsDlg::OnZoomOut() {
    SetStatusText(QString());
    if (!ValidateInterval()) return;
    // At full width there is nothing left to widen.
    if (m_chartViewer->Port().Width() >= 1) {
        m_chartViewer->SetMouseUsage(kMouseUsageDefault);
        return;
    }
    if (m_points.Count() == 0) return;
    // May empty the points when it has to ask the server, which is why they are counted again in
    // the next line.
    if (IsDay() ? DayWindowChanged() : HistoricalWindowChanged()) OnRequest();
    if (m_points.Count() > 0) m_chartViewer->SetMouseUsage(kMouseUsageZoomOut);
}

// The scroll bar is enabled while part of the interval is shown, which is the case in which
// dragging the chart can move it.
void CChartsDlg::OnPointer() {
    m_chartViewer->SetMouseUsage(m_scrollBar->isEnabled() ? kMouseUsageScroll : kMouseUsageDefault);
}

// Puts the dialog away without destroying it: settings are saved for the next opening, records are
// dropped and the window's place is marked free. Clearing m_firstOpen is what makes OnOpen restore
// the settings.
void CChartsDlg::OnExit() {
    m_firstOpen = false;
    SaveSettings();
    ForgetData();
    CloseLink();
    // CloseLink has just raised the serial, so an enable notice for a running request would be
    // ignored. Without this line the dialog could open again with its buttons off.
    EnableRequestControls(true);
    // The charting command may open the dialog again (the table is written on this thread only).
    WindowKindTable& table = gApp.m_WindowKinds;
    const int index = table.FindWindowIndex(kWndChartsDlg, this);
    // The index is negative when the dialog is not in the table, and then there is nothing to
    // mark.
    if (index >= 0) table.SetFree(kWndChartsDlg, index, true);
    hide();
}

void InstallChartsTool() {
    // The worker thread's request makes the dialog on the GUI thread, where it lives, and its
    // link here, on the worker, where its socket and time-out are handled.
    SetThreadKindWindowMaker(kWndChartsDlg, []() -> std::unique_ptr<win::CMsgTarget> {
        // The link is made before the dialog because the dialog's constructor takes it over.
        KdsRelayLinkPtr link = MakeKdsRelayLink();
        // release passes ownership on to the returned pointer, whose type is the message target
        // base that the maker must deliver.
        return std::unique_ptr<win::CMsgTarget>(
            win::CreateOnGuiThread<win::Final<CChartsDlg>>(std::move(link)).release());
    });
}

// By default QDialog answers Escape by rejecting, which would hide the dialog without saving
// settings, closing the link or freeing its place.
void CChartsDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        OnExit();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CChartsDlg::closeEvent(QCloseEvent* event) {
    // Keeps Qt from closing the window itself, so the title bar's close button takes the same way
    // out as Exit and the dialog can be opened again.
    event->ignore();
    OnExit();
}
