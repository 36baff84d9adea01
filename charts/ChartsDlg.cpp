#include "charts/ChartsDlg.h"

#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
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

using namespace charts;

namespace {

using Item = CChartsDlg::ComboItem;
const Item kChartsDlgDayTypes[] = {{"None", "None"}, {"LTP", "Trade Price"}, {"Ask", "Ask Price"}, {"Bid", "Bid Price"}};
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
const char* const kChartsDlgInstruments[] = {"FUTCUR", "OPTCUR"};
const char* const kChartsDlgOptionTypes[] = {"CA", "CE", "PA", "PE"};

QString ChartsDlgCode(const QComboBox* combo) {
    return combo->currentData().toString();
}

// "HH:MM" as minutes of the day; -1 unless complete and in range.
int ChartsDlgMinutes(const QString& text) {
    if (text.size() < 5 || text[2] != QLatin1Char(':')) return -1;
    bool okH = false, okM = false;
    const int h = text.left(2).toInt(&okH), m = text.mid(3, 2).toInt(&okM);
    return okH && okM && h >= 0 && h <= 23 && m >= 0 && m <= 59 ? h * 60 + m : -1;
}

// "DDMMMYYYY" (month letters in any case) as a date; invalid when it is none.
QDate ChartsDlgDate(const QString& text) {
    if (text.size() != 9) return {};
    const QString t = text.left(3) + text.mid(3, 1).toUpper() + text.mid(4, 2).toLower() + text.mid(6);
    return QLocale::c().toDate(t, QStringLiteral("ddMMMyyyy"));
}

int64_t ChartsDlgHostDate(const QDate& d) {
    return QDate(1980, 1, 1).daysTo(d) * ExchangeTime::kSecondsPerDay;
}

} // namespace

CChartsDlg::CChartsDlg(KdsRelayLinkPtr link) : m_kdsLink(std::move(link)) {
    setWindowTitle(QStringLiteral("ZOVACD Charts"));
    auto* top = new QVBoxLayout(this);

    auto* criteria = new QGroupBox(QStringLiteral("Contract"));
    auto* cg = new QGridLayout(criteria);
    m_cboInstrument = new QComboBox;
    for (const char* name : kChartsDlgInstruments) m_cboInstrument->addItem(QString::fromLatin1(name));
    m_editSymbol = new QLineEdit;
    m_editSymbol->setMaxLength(10);
    m_editExpiry = new QLineEdit;
    m_editExpiry->setMaxLength(7);
    m_editExpiry->setPlaceholderText(QStringLiteral("MMMYYYY"));
    m_editStrike = new QLineEdit;
    m_cboOptionType = new QComboBox;
    for (const char* t : kChartsDlgOptionTypes) m_cboOptionType->addItem(QString::fromLatin1(t));
    const std::pair<const char*, QWidget*> fields[] = {{"Instrument", m_cboInstrument}, {"Symbol", m_editSymbol},
                                                       {"Expiry", m_editExpiry},         {"Strike Price", m_editStrike},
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
    cg->addWidget(dataType, 0, col, 2, 1);
    m_editFrom = new QLineEdit;
    m_editTo = new QLineEdit;
    m_editFrom->setMaxLength(11);
    m_editTo->setMaxLength(11);
    cg->addWidget(new QLabel(QStringLiteral("From")), 0, ++col);
    cg->addWidget(m_editFrom, 1, col);
    cg->addWidget(new QLabel(QStringLiteral("To")), 0, ++col);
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
    for (int i = 0; i < 3; ++i) {
        m_chkMovAvg[i] = new QCheckBox(QStringLiteral("MA %1").arg(i + 1));
        m_editMovAvgPeriod[i] = new QLineEdit;
        m_editMovAvgPeriod[i]->setMaxLength(3);
        m_editMovAvgPeriod[i]->setFixedWidth(40);
        m_cboMovAvgType[i] = new QComboBox;
        auto* box = new QHBoxLayout;
        box->addWidget(m_chkMovAvg[i]);
        box->addWidget(m_editMovAvgPeriod[i]);
        box->addWidget(m_cboMovAvgType[i]);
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

    connect(m_btnRequest, &QPushButton::clicked, this, [this] { OnRequest(); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { OnExit(); });
    connect(m_radDay, &QRadioButton::clicked, this, [this] { OnDay(); });
    connect(m_radHistorical, &QRadioButton::clicked, this, [this] { OnHistorical(); });
    connect(m_btnZoomIn, &QPushButton::clicked, this, [this] { OnZoomIn(); });
    connect(m_btnZoomOut, &QPushButton::clicked, this, [this] { OnZoomOut(); });
    connect(m_btnPointer, &QPushButton::clicked, this, [this] { OnPointer(); });
    for (QComboBox* c : {m_cboChartType, m_cboPriceBand, m_cboIndicator1, m_cboIndicator2, m_cboMovAvgType[0],
                         m_cboMovAvgType[1], m_cboMovAvgType[2]})
        connect(c, &QComboBox::activated, this, [this] { OnChartOptionChanged(); });
    for (QCheckBox* c : {m_chkVolumeBars, m_chkOpenInterest, m_chkFibonacci, m_chkTrendLine, m_chkMovAvg[0],
                         m_chkMovAvg[1], m_chkMovAvg[2]})
        connect(c, &QCheckBox::clicked, this, [this] { OnChartOptionChanged(); });
    connect(m_cboInstrument, &QComboBox::currentIndexChanged, this, [this] { UpdateOptionControls(); });
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        const int range = m_scrollBar->maximum() - m_scrollBar->minimum();
        if (range <= 0) return;
        m_chartViewer->Port().SetLeft(double(v - m_scrollBar->minimum()) / (range + m_scrollBar->pageStep()));
        BuildChart(true);
    });
    // The charting command opens the dialog with the current profile's chart-history server.
    OnMessage(Msg::OpenWindow, [this](win::WPARAM, win::LPARAM) {
        const NetworkProfile& profile = gApp.m_ConfigStores[kMarketCD].m_Profile;
        OnOpen(FieldString(profile.KDSIPAddress), FieldString(profile.KDSPort));
        return 0;
    });
    OnMessage(CKdsRelayLink::kNotice, [this](win::WPARAM serial, win::LPARAM notice) {
        OnLinkNotice(serial, notice);
        return 0;
    });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        OnViewerCommand(int((w >> 16) & 0xFFFF));
        return 0;
    });
    CreateHandle();
}

CChartsDlg::~CChartsDlg() = default;

void CChartsDlg::FillCodeCombo(QComboBox* combo, const ComboItem* table, int count, const QString& selectText) {
    combo->clear();
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::fromLatin1(table[i].text), QString::fromLatin1(table[i].code));
    int at = combo->findText(selectText);
    if (at < 0) at = combo->findText(QStringLiteral("None"));
    combo->setCurrentIndex(std::max(at, 0));
}

bool CChartsDlg::IsDay() const {
    return m_radDay->isChecked();
}

void CChartsDlg::RefillChartTypeCombo() {
    m_cboInstrument->setFocus();
    if (IsDay())
        FillCodeCombo(m_cboChartType, kChartsDlgDayTypes, int(std::size(kChartsDlgDayTypes)), QStringLiteral("Trade Price"));
    else
        FillCodeCombo(m_cboChartType, kChartsDlgHistTypes, int(std::size(kChartsDlgHistTypes)),
                      QStringLiteral("Closing Price"));
}

void CChartsDlg::RefillIndicatorCombos() {
    for (QComboBox* c : {m_cboIndicator1, m_cboIndicator2}) {
        const QString was = c->currentText();
        if (IsDay())
            FillCodeCombo(c, kChartsDlgDayIndicators, int(std::size(kChartsDlgDayIndicators)), was);
        else
            FillCodeCombo(c, kChartsDlgHistIndicators, int(std::size(kChartsDlgHistIndicators)), was);
    }
}

void CChartsDlg::OnOpen(const QString& kdsAddress, const QString& kdsPort) {
    SetStatusText(QString());
    if (m_firstOpen) {
        m_radDay->setChecked(true);
        m_dataType = kDataTypeDay;
        RefillChartTypeCombo();
        RefillIndicatorCombos();
        FillCodeCombo(m_cboPriceBand, kChartsDlgBands, int(std::size(kChartsDlgBands)), QStringLiteral("None"));
        for (QComboBox* c : m_cboMovAvgType)
            FillCodeCombo(c, kChartsDlgMaTypes, int(std::size(kChartsDlgMaTypes)), QStringLiteral("Simple"));
        SetUpIntervalFields();
    } else {
        RefillIndicatorCombos();
    }
    UpdateOptionControls();
    m_chartViewer->Port().SetLeft(0);
    m_chartViewer->Port().SetWidth(1);
    m_scrollBar->setEnabled(false);
    BuildChart(false);
    const CKdsRelayLink::KdsOpen open{GetSafeHwnd(), kdsAddress, kdsPort};
    win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kOpen, 0, reinterpret_cast<win::LPARAM>(&open));
    show();
    raise();
}

void CChartsDlg::SetUpIntervalFields() {
    if (IsDay()) {
        m_editFrom->setText(QStringLiteral("09:00"));
        m_editTo->setText(QStringLiteral("17:00"));
        m_editFrom->setPlaceholderText(QStringLiteral("HH:MM"));
        m_editTo->setPlaceholderText(QStringLiteral("HH:MM"));
    } else {
        const QDate today = QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC).date();
        const auto text = [](const QDate& d) { return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper(); };
        m_editFrom->setText(text(today.addMonths(-6)));
        m_editTo->setText(text(today));
        m_editFrom->setPlaceholderText(QStringLiteral("DDMMMYYYY"));
        m_editTo->setPlaceholderText(QStringLiteral("DDMMMYYYY"));
    }
}

void CChartsDlg::UpdateOptionControls() {
    const bool option = !IsFuture();
    m_editStrike->setEnabled(option);
    m_cboOptionType->setEnabled(option);
    if (!option) m_editStrike->clear();
    for (int i = 0; i < 3; ++i) m_editMovAvgPeriod[i]->setEnabled(!m_chkMovAvg[i]->isChecked());
}

bool CChartsDlg::IsFuture() const {
    const QByteArray name = m_cboInstrument->currentText().toLatin1();
    const int id = gHandler.LookupInstrumentId(name);
    if (id > 0) return id >= 201 && id <= 1000;
    return name.startsWith("FUT");
}

void CChartsDlg::SetStatusText(const QString& text) {
    m_status->clear();
    m_status->setText(text);
}

QString CChartsDlg::StatusText() const {
    return m_status->text();
}

void CChartsDlg::EnableRequestControls(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnRequest, m_radDay, m_radHistorical, m_btnExit})
        w->setEnabled(enable);
}

void CChartsDlg::OnLinkNotice(win::WPARAM serial, win::LPARAM notice) {
    if (serial != m_requestSerial) return; // an earlier request's, or one given up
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

void CChartsDlg::SendRequest(const QByteArray& request) {
    ++m_requestSerial;
    win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kRequest, m_requestSerial,
                     reinterpret_cast<win::LPARAM>(&request));
}

void CChartsDlg::CloseLink() {
    ++m_requestSerial; // what the link still says of the request is no longer waited for
    win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kClose, 0, 0);
}

void CChartsDlg::ForgetData() {
    m_dataOnHand = false;
    m_dataToken = 0;
    m_histContractKey.clear();
    m_symbolText.clear();
    m_contractTitle.clear();
    m_points = {};
    m_intradayRecords = {};
    m_dailyRecords = {};
    m_recordCount = 0;
}

void CChartsDlg::ClearChartData() {
    ForgetData();
    m_chartViewer->Port().SetLeft(0);
    m_chartViewer->Port().SetWidth(1);
    m_scrollBar->setEnabled(false);
    BuildChart(false);
}

void CChartsDlg::OnDay() {
    if (m_dataType == kDataTypeHistorical) {
        ClearChartData();
        SetUpIntervalFields();
        m_dataType = kDataTypeDay;
    }
    RefillChartTypeCombo();
    RefillIndicatorCombos();
    OnRequest();
}

void CChartsDlg::OnHistorical() {
    if (m_dataType == kDataTypeDay) {
        ClearChartData();
        SetUpIntervalFields();
        m_dataType = kDataTypeHistorical;
    }
    RefillChartTypeCombo();
    RefillIndicatorCombos();
    OnRequest();
}

bool CChartsDlg::CheckCriteriaPresent() {
    const std::pair<QLineEdit*, const char*> checks[] = {
        {m_editSymbol, "Please Enter Symbol"},
        {m_editExpiry, "Please Enter Expiry Date"},
        {IsFuture() ? nullptr : m_editStrike, "Please Enter Strike Price"},
        {m_editFrom, "Please Enter Start Time/Date"},
        {m_editTo, "Please Enter End Time/Date"},
    };
    for (const auto& [edit, text] : checks) {
        if (!edit || !edit->text().trimmed().isEmpty()) continue;
        SetStatusText(QString::fromLatin1(text));
        edit->setFocus();
        return false;
    }
    return true;
}

int32_t CChartsDlg::LookupContractToken() const {
    QByteArray key = m_cboInstrument->currentText().toLatin1() + m_editSymbol->text().trimmed().toUpper().toLatin1() +
                     m_editExpiry->text().trimmed().toUpper().toLatin1();
    if (!IsFuture()) {
        const int decimals = gHandler.GetSymbolDecimals(m_editSymbol->text().trimmed().toUpper().toLatin1());
        key += QByteArray::number(m_editStrike->text().toDouble(), 'f', decimals).rightJustified(4 + decimals, '0') +
               m_cboOptionType->currentText().toLatin1();
    }
    return gHandler.GetContractKeyMap().value(key, 0);
}

QString CChartsDlg::ContractTitle() const {
    QString t = m_cboInstrument->currentText() + QLatin1Char(' ') + m_editSymbol->text().trimmed().toUpper() +
                QLatin1Char(' ') + m_editExpiry->text().trimmed().toUpper();
    if (!IsFuture()) t += QLatin1Char(' ') + m_editStrike->text().trimmed() + QLatin1Char(' ') + m_cboOptionType->currentText();
    return t;
}

int CChartsDlg::ValidateDayCriteria() {
    const std::pair<QLineEdit*, const char*> lengths[] = {
        {m_editFrom, "Enter Complete Start Time in HH:MM format"},
        {m_editTo, "Enter Complete End Time in HH:MM format"}};
    for (const auto& [edit, text] : lengths) {
        if (edit->text().size() >= 5) continue;
        SetStatusText(QString::fromLatin1(text));
        edit->setFocus();
        return 0;
    }
    for (QLineEdit* edit : {m_editFrom, m_editTo}) {
        const QString t = edit->text();
        const char* fault = nullptr;
        if (t[0] > QLatin1Char('2') || (t[0] == QLatin1Char('2') && t[1] > QLatin1Char('3')))
            fault = "Hour should be in the Range 0 to 23";
        else if (t[3] > QLatin1Char('5'))
            fault = "Minute should be in the Range 0 to 59";
        else if (ChartsDlgMinutes(t) < 0)
            fault = "Enter Complete Start Time in HH:MM format";
        if (!fault) continue;
        SetStatusText(QString::fromLatin1(fault));
        edit->setFocus();
        return 0;
    }
    if (ChartsDlgMinutes(m_editTo->text()) < ChartsDlgMinutes(m_editFrom->text())) {
        SetStatusText(QStringLiteral("Start Time should be less than End Time"));
        m_editFrom->setFocus();
        return 0;
    }
    const int32_t token = LookupContractToken();
    if (token == 0) {
        ClearChartData();
        SetStatusText(QStringLiteral("Not a valid Contract"));
        m_cboInstrument->setFocus();
        return 0;
    }
    if (m_dataOnHand && token == m_dataToken) {
        const auto& r = m_intradayRecords;
        const int last = m_recordCount - 1;
        const int lastMinute = last >= 0 ? int((r[std::size_t(last)].time % 86400) / 60) : -1;
        if (ChartsDlgMinutes(m_editTo->text()) <= lastMinute) return 0; // re-plot the records on hand
    }
    return 1;
}

int CChartsDlg::ValidateHistoricalCriteria() {
    const struct {
        QLineEdit* edit;
        const char* shortText;
        const char* invalidText;
    } dates[] = {{m_editFrom, "Enter Complete Start Date in DDMMMYYYY format", "Enter Valid Start Date"},
                 {m_editTo, "Enter Complete End Date in DDMMMYYYY format", "Enter Valid End Date"}};
    for (const auto& d : dates) {
        const char* fault = d.edit->text().size() <= 8 ? d.shortText
                            : !ChartsDlgDate(d.edit->text()).isValid() ? d.invalidText
                                                                        : nullptr;
        if (!fault) continue;
        SetStatusText(QString::fromLatin1(fault));
        d.edit->setFocus();
        return 0;
    }
    const QDate from = ChartsDlgDate(m_editFrom->text()), to = ChartsDlgDate(m_editTo->text());
    const QDate today = QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC).date();
    const char* fault = from > today ? "Start Date should not be greater than Current Date"
                        : to > today ? "End Date should not be greater than Current Date"
                        : from >= to ? "Start Date should be less than End Date"
                                     : nullptr;
    if (fault) {
        SetStatusText(QString::fromLatin1(fault));
        (to > today && from <= today ? m_editTo : m_editFrom)->setFocus();
        return 0;
    }
    const QByteArray key = ContractTitle().toLatin1();
    return m_dataOnHand && key == m_histContractKey ? 0 : 1;
}

void CChartsDlg::OnRequest() {
    EnableRequestControls(false);
    SetStatusText(QString());
    if (!CheckCriteriaPresent()) {
        EnableRequestControls(true);
        return;
    }
    const int send = IsDay() ? ValidateDayCriteria() : ValidateHistoricalCriteria();
    if (!send) {
        EnableRequestControls(true);
        if (m_dataOnHand) {
            BuildChart(false);
            if (m_points.Count() == 0) SetStatusText(QStringLiteral("No Records Found"));
        }
        return;
    }
    QByteArray request;
    if (IsDay()) {
        m_dataToken = LookupContractToken();
        request = ChartHistory::IntradayRequest(m_dataToken);
    } else {
        const QByteArray symbol = m_editSymbol->text().trimmed().toUpper().toLatin1();
        const QByteArray expiry = m_editExpiry->text().trimmed().toUpper().toLatin1();
        const QDate month = expiry.size() == 7 ? ChartsDlgDate(QStringLiteral("01") + QString::fromLatin1(expiry)) : QDate();
        const auto text = ChartHistory::DailyContractText(
            m_cboInstrument->currentText().toLatin1(), symbol, month.isValid() ? month.month() : 0, expiry.right(4),
            !IsFuture(), m_editStrike->text().toDouble(), m_cboOptionType->currentText().toLatin1());
        const auto daily = text ? ChartHistory::DailyRequest(*text) : std::nullopt;
        if (!daily) {
            SetStatusText(QStringLiteral("Enter Valid Expiry"));
            m_editExpiry->setFocus();
            EnableRequestControls(true);
            return;
        }
        m_histContractKey = ContractTitle().toLatin1();
        request = *daily;
    }
    m_symbolText = m_editSymbol->text().trimmed().toUpper();
    m_priceDecimals = gHandler.GetSymbolDecimals(m_symbolText.toLatin1());
    m_contractTitle = ContractTitle();
    m_dataOnHand = false;
    m_chartViewer->Port().SetLeft(0);
    m_chartViewer->Port().SetWidth(1);
    SendRequest(request);
}

void CChartsDlg::OnRecordsComplete() {
    KdsRecords records;
    if (!win::SendMessage(m_kdsLink->GetSafeHwnd(), CKdsRelayLink::kTakeRecords, m_requestSerial,
                          reinterpret_cast<win::LPARAM>(&records)))
        return;
    m_intradayRecords = std::move(records.intraday);
    m_dailyRecords = std::move(records.daily);
    m_recordCount = records.count;
    m_dataOnHand = true;
    const int n = m_recordCount;
    if (n > 1) {
        const double first = IsDay() ? m_intradayRecords[0].time : m_dailyRecords[0].date;
        const double last = IsDay() ? m_intradayRecords[std::size_t(n - 1)].time
                                    : m_dailyRecords[std::size_t(n - 1)].date;
        if (last > first) m_chartViewer->Port().SetZoomInWidthLimit((IsDay() ? 60.0 : 259200.0) / (last - first));
    }
    BuildChart(false);
    if (m_points.Count() == 0) SetStatusText(QStringLiteral("No Records Found"));
}

bool CChartsDlg::DayBounds(int64_t& from, int64_t& to) const {
    if (m_recordCount == 0) return false;
    const int64_t day = m_intradayRecords[0].time / 86400 * 86400;
    from = day + ChartsDlgMinutes(m_editFrom->text()) * 60;
    to = day + ChartsDlgMinutes(m_editTo->text()) * 60 + 59;
    return true;
}

bool CChartsDlg::HistoricalBounds(int64_t& from, int64_t& to) const {
    const QDate f = ChartsDlgDate(m_editFrom->text()), t = ChartsDlgDate(m_editTo->text());
    if (!f.isValid() || !t.isValid()) return false;
    from = ChartsDlgHostDate(f);
    to = ChartsDlgHostDate(t) + 86399;
    return true;
}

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

void CChartsDlg::BuildChart(bool) {
    m_points = {};
    int64_t from = 0, to = 0;
    const int n = m_recordCount;
    if (m_dataOnHand && n > 0) {
        const ViewPort& port = m_chartViewer->Port();
        const int start = int(port.Left() * n + 0.5);
        const int end = int(port.Width() * n + start + 0.5);
        if (IsDay() && DayBounds(from, to))
            m_points = FillIntradayPoints(m_intradayRecords, start, end, from, to);
        else if (!IsDay() && HistoricalBounds(from, to))
            m_points = FillDailyPoints(m_dailyRecords, start, end, from, to);
    }
    const BuiltChart built = BuildPriceChart(m_points, Options());
    m_chartViewer->SetChart(*built.chart);
    const ViewPort& port = m_chartViewer->Port();
    m_scrollBar->setEnabled(port.Width() < 1);
    if (port.Width() < 1) {
        constexpr int kRange = 0x1FFFFFFF;
        const QSignalBlocker block(m_scrollBar);
        m_scrollBar->setRange(0, kRange - int(std::ceil(port.Width() * kRange)));
        m_scrollBar->setPageStep(int(std::ceil(port.Width() * kRange)));
        m_scrollBar->setValue(int(std::lround(port.Left() * kRange)));
    }
}

void CChartsDlg::OnChartOptionChanged() {
    UpdateOptionControls();
    BuildChart(false);
}

void CChartsDlg::OnViewerCommand(int code) {
    if (code == kViewPortChanged) {
        if (m_chartViewer->NeedUpdateChart()) BuildChart(true);
        if (m_points.Count() <= 24) m_chartViewer->SetMouseUsage(kMouseUsageDefault);
    }
}

void CChartsDlg::OnZoomIn() {
    SetStatusText(QString());
    m_chartViewer->SetMouseUsage(m_points.Count() > 24 ? kMouseUsageZoomIn : kMouseUsageDefault);
}

void CChartsDlg::OnZoomOut() {
    SetStatusText(QString());
    m_chartViewer->SetMouseUsage(m_chartViewer->Port().Width() >= 1 || m_points.Count() == 0 ? kMouseUsageDefault
                                                                                              : kMouseUsageZoomOut);
}

void CChartsDlg::OnPointer() {
    m_chartViewer->SetMouseUsage(m_scrollBar->isEnabled() ? kMouseUsageScroll : kMouseUsageDefault);
}

void CChartsDlg::OnExit() {
    m_firstOpen = false;
    ForgetData();
    CloseLink();
    EnableRequestControls(true);
    // The charting command may open the dialog again (the table is written on this thread only).
    WindowKindTable& table = gApp.m_WindowKinds;
    const int index = table.FindWindowIndex(kWndChartsDlg, this);
    if (index >= 0) table.SetFree(kWndChartsDlg, index, true);
    hide();
}

void InstallChartsTool() {
    // The worker thread's request makes the dialog on the GUI thread, where it lives, and its
    // link here, on the worker, where its socket and time-out are handled.
    SetThreadKindWindowMaker(kWndChartsDlg, []() -> std::unique_ptr<win::CMsgTarget> {
        KdsRelayLinkPtr link = MakeKdsRelayLink();
        return std::unique_ptr<win::CMsgTarget>(
            win::CreateOnGuiThread<win::Final<CChartsDlg>>(std::move(link)).release());
    });
}

void CChartsDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        OnExit();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CChartsDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnExit();
}
