#pragma once

// CChartsDlg: the graphs and charting tool ("ZOVACD Charts"). The user picks a contract, Day
// (today's ticks) or Historical (daily bars), an interval and the chart options; Request asks
// the chart-history server for the contract's history and the chart is drawn from the records
// that fall into the interval. Option changes redraw from the records on hand.

#include "charts/ChartBuild.h"
#include "charts/ChartViewer.h"
#include "charts/KdsLink.h"
#include "controls/GEdit.h"
#include "platform/win/MsgTarget.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace charts {

// Scroll codes of the scroll bar under the chart, as the scroll message carries them.
enum ScrollCode : int {
    kScrollLineLeft = 0,
    kScrollLineRight = 1,
    kScrollPageLeft = 2,
    kScrollPageRight = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollLeft = 6,
    kScrollRight = 7,
    kScrollEnd = 8,
};
// The scroll bar's new position for a scroll code (a line is a tenth of the page, 1 when the
// page is 10 or less; the track position for thumb tracking), kept within min to max - page;
// fraction: how far the view port's left edge is into the whole, (position - min) / (max - min).
int ScrollPosition(int code, int position, int min, int max, int page, int track, double& fraction);

// The input rules of the fields, for a character typed at the end of the text: the text to keep
// (before, the text without it, when the character is refused). Expiry "MMMYYYY"; the interval
// fields of Historical "DDMMMYYYY" (those of Day are time fields).
QString ExpiryInput(const QString& before, const QString& after);
QString DateInput(const QString& before, const QString& after);

} // namespace charts

class CChartsDlg : public QDialog, public win::CMsgTarget {
public:
    // Data types.
    static constexpr int kDataTypeHistorical = 6;
    static constexpr int kDataTypeDay = 7;

    // {code, shown text} of an option combo.
    struct ComboItem {
        const char* code;
        const char* text;
    };

    // The link to the chart-history server may live on another thread than the dialog; by
    // default it is made on the dialog's own.
    explicit CChartsDlg(KdsRelayLinkPtr link = MakeKdsRelayLink());
    ~CChartsDlg() override;

    // Opening: the link gets the profile's address and port; the choices of the last closing
    // come back (Day and the defaults at the first opening). The contract selected in the market
    // watch or the options chain fills the contract fields and is requested at once.
    void OnOpen(const QString& kdsAddress, const QString& kdsPort);

    // Adds the table's texts (codes as item data) and selects selectText, "None" when absent.
    static void FillCodeCombo(QComboBox* combo, const ComboItem* table, int count, const QString& selectText);
    void RefillChartTypeCombo();
    void RefillIndicatorCombos();

    // The Request command: checks the fields, then asks the server or re-plots the records on
    // hand.
    void OnRequest();
    void OnDay();
    void OnHistorical();
    void OnExit();
    void OnChartOptionChanged();
    void OnZoomIn();
    void OnZoomOut();
    void OnPointer();
    void OnSelChangeInstrument();
    // A scroll code of the scroll bar under the chart.
    void OnHScroll(int code, int track = 0);

    // Draws the chart of the checked data type from the records on hand.
    void BuildChart(bool fromViewPort);

    void SetStatusText(const QString& text);
    void EnableRequestControls(bool enable);
    // The last block of a reply with records came: the records are taken from the link.
    void OnRecordsComplete();
    // The data on hand are dropped.
    void ForgetData();

    QString StatusText() const;
    bool IsDay() const;
    int PointCount() const { return m_points.Count(); }
    int RecordCount() const { return m_recordCount; }
    charts::CChartViewer* Viewer() const { return m_chartViewer; }
    win::HWND LinkHandle() const { return m_kdsLink->GetSafeHwnd(); }

    // Controls, for the tests and the layout.
    QComboBox *m_cboInstrument, *m_cboOptionType, *m_cboChartType, *m_cboPriceBand;
    QComboBox *m_cboIndicator1, *m_cboIndicator2;
    QComboBox* m_cboMovAvgType[3];
    QCheckBox* m_chkMovAvg[3];
    QLineEdit* m_editMovAvgPeriod[3];
    QCheckBox *m_chkVolumeBars, *m_chkOpenInterest, *m_chkFibonacci, *m_chkTrendLine;
    QLineEdit *m_editSymbol, *m_editExpiry, *m_editStrike;
    CGEdit *m_editFrom, *m_editTo;
    QRadioButton *m_radDay, *m_radHistorical;
    QPushButton *m_btnRequest, *m_btnExit, *m_btnZoomIn, *m_btnZoomOut, *m_btnPointer;
    QScrollBar* m_scrollBar;
    QLabel* m_status;
    QLabel *m_labelFrom, *m_labelTo;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpIntervalFields();
    // The contract and interval fields in the application's edit font.
    void SetupCriteriaFields();
    // While a session is open, the dialog's thread has the common database open (opened here
    // when it is not yet); a failure says so in a box.
    void OpenCommonDatabase();
    void FillInstrumentCombo();
    // The contract selected now, in the normal market, put into the contract fields; false
    // (fields left) when there is none.
    bool PresetFromSelectedContract();
    void SaveSettings();
    void RestoreSettings();
    void ResetViewPort();
    // Checks the interval fields before zooming; a failure leaves the mouse at its default.
    bool ValidateInterval();
    bool DayWindowChanged() const;
    bool HistoricalWindowChanged() const;
    // The contract of the fields with no separators (the key) or as the chart's title; "S", "E"
    // or "K" while the symbol, the expiry or an option's strike still shows its placeholder.
    QString BuildContractText(bool title) const;
    void ApplyInputRule(QLineEdit* edit, bool expiry);
    bool CheckCriteriaPresent();
    // 1: a request goes to the server; 0: the records on hand are re-plotted or a check failed.
    int ValidateDayCriteria();
    int ValidateHistoricalCriteria();
    // The contract of the fields: its token (Day); 0 when unknown.
    int32_t LookupContractToken() const;
    bool IsFuture() const;
    QString ContractTitle() const;
    void ClearChartData();
    void UpdateOptionControls();
    void OnViewerCommand(int code);
    charts::ChartOptions Options() const;
    bool DayBounds(int64_t& from, int64_t& to) const;
    bool HistoricalBounds(int64_t& from, int64_t& to) const;

    // What the link tells about the request the dialog waits for.
    void OnLinkNotice(win::WPARAM serial, win::LPARAM notice);
    void SendRequest(const QByteArray& request);
    void CloseLink();

    charts::CChartViewer* m_chartViewer;
    KdsRelayLinkPtr m_kdsLink;
    // The number of the request the dialog waits for; notices of any other are dropped.
    win::WPARAM m_requestSerial = 0;
    std::vector<ChartHistory::IntradayTick> m_intradayRecords;
    std::vector<ChartHistory::HistoricalBar> m_dailyRecords;
    int m_recordCount = 0;
    // The fill of the points: refilled from the records only when m_dataChanged is set; the
    // first fill after new data finds where the interval starts and how many points it holds.
    bool m_dataChanged = true;
    bool m_firstBuild = false;
    int m_totalPoints = 0;
    int m_windowStart = 0;
    // The plotted window: Day in hours and minutes, Historical in host times (date + 14:30).
    int m_windowStartHour = 0, m_windowStartMinute = 0, m_windowEndHour = 0, m_windowEndMinute = 0;
    int32_t m_histFrom = 0, m_histTo = 0;
    int m_lastTickHour = 0, m_lastTickMinute = 0;
    QStringList m_requestMaPeriods;
    // The texts before the last edit of the input-ruled fields.
    QHash<const QLineEdit*, QString> m_inputBefore;
    // What the last closing kept for the next opening.
    bool m_savedDayMode = true;
    QStringList m_savedTexts;
    bool m_savedChecks[7] = {};
    charts::ChartPoints m_points;
    int m_dataType = kDataTypeDay;
    bool m_firstOpen = true;
    bool m_dataOnHand = false;
    int32_t m_dataToken = 0;
    QByteArray m_histContractKey;
    int m_priceDecimals = 4;
    QString m_symbolText;
    QString m_contractTitle;
};

// Installs the maker of the Charts dialog for the charting command's thread request (kind 67).
void InstallChartsTool();
