#pragma once

// CReportReprintDlg, "Report Reprint Selector" (template 178): prints again the latest broadcast
// statistics reports of a market and shows and changes the copies kept for them in the market's
// report request list. Two rows: for the currency-derivatives market the market statistics and
// the spread market statistics, for the capital market the market statistics and the market
// indices. A changed copies value is kept in the request list's entry of its report, and Exit
// stores it where the next opening reads it back. Reprint expands the latest report file into
// "ReprintSpool.tmp" and prints it through the print view on landscape A4.

#include "platform/win/MsgTarget.h"
#include "reports/ReportRequest.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

class CReportReprintDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 178;
    static constexpr int kIdList = 1096;
    static constexpr int kIdMarket = 1097;
    static constexpr int kIdCopies = 1098;
    static constexpr int kIdSpin = 1099;
    static constexpr int kIdChange = 1100;
    static constexpr int kIdStatus = 1101;
    static constexpr int kIdReprint = 1036;
    static constexpr int kIdExit = 1106;
    // The most rows a market lists: the currency-derivatives market's broadcast reports and the
    // interactive reports of its downloads.
    static constexpr int kRows = 7;
    static constexpr char kSpoolName[] = "ReprintSpool.tmp";

    explicit CReportReprintDlg(QWidget* parent = nullptr);
    ~CReportReprintDlg() override;

    // The request-list position a row shows on a market (3 and 7 and the interactive reports'
    // 0, 1, 2, 5 and 6, or 3 and 4); -1 past the market's rows.
    static int PositionOf(int market, int row);
    // The report file a row reprints: the market's report folder and "TRPT0000.A04" for a
    // broadcast report, the user's number for the indices and the downloaded reports
    // ("TRPT00007.A03"); empty when the folder is not known.
    static QString ReportFileOf(int market, int row);

    // What the controls do.
    void SelectRow(int row); // -1: a click on no row
    void OnChange();
    void OnReprint();
    void OnMarketChange();
    void OnExit();

    int CurrentMarket() const { return m_nMarket; }
    int SelectedRow() const { return m_nSelected; }
    QString StatusText() const;
    QTreeWidget* List() const { return m_pList; }
    QLineEdit* CopiesEdit() const { return m_pCopies; }
    QComboBox* MarketCombo() const { return m_pMarket; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    void EnableControls(bool edit, bool change, bool reprint);
    void SetStatus(const QString& text);
    CReportRequest& Request() { return *m_Requests[size_t(m_nMarket)]; }
    // Prints the report file, under its title, through the print view: what came of it.
    enum class SpoolOutcome {
        kNoSpool,    // the spool could not be made
        kViewBusy,   // no print view, or it is printing: nothing was printed
        kNotPrinted, // the job was empty, cancelled or refused (the print view told why)
        kPrinted,
    };
    SpoolOutcome PrintSpool(const QString& report, const QString& title);

    // Indexed by market: the capital market's list and the currency derivatives' list.
    std::array<std::unique_ptr<CReportRequest>, 2> m_Requests;
    std::int16_t m_nSelected = -1;
    std::int16_t m_nMarket = 1;
    QTreeWidget* m_pList;
    QComboBox* m_pMarket;
    QLineEdit* m_pCopies;
    QWidget* m_pSpin;
    QPushButton* m_pChange;
    QPushButton* m_pReprint;
    QPushButton* m_pExit;
    QLabel* m_pStatus;
};

// Installs the dialog as the maker of its command.
void InstallReportReprintDlg();
