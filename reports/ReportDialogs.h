#pragma once

// The two small dialogs of a report download.
//
// CReportPrintOptionDlg, "Report Printing Option" (template 170): asks whether the reports just
// received are to be printed and whether the answer holds for later sessions too. Escape is
// swallowed; the close box ends it leaving the previous answer.
//
// CReportDownloadStatusDlg, "Reports Download Status" (template 179): the user and member of a
// running download of interactive reports, a tick for each report as it completes (message
// 1275 from the report generator), a progress bar the report window steps; OK, once the
// download has finished (or failed), tells the logon window and ends the report connection.

#include "platform/win/MsgTarget.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CReportPrintOptionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 170;
    static constexpr int kIdQuestion = 1091;
    static constexpr int kIdSave = 3;
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;

    // The answer: the save choice (the box's check state) and 1 for Yes, 0 for No.
    struct Result {
        std::int32_t saveChoice = 0;
        std::int32_t answer = 0;
    };

    explicit CReportPrintOptionDlg(QWidget* parent = nullptr);

    void SetQuestion(const QString& question);
    const Result& GetResult() const { return m_Result; }
    bool Closed() const { return m_bClosed; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Answer(int answer);

    QString m_strQuestion;
    Result m_Result;
    bool m_bClosed = false;
    QLabel* m_pQuestion;
    QCheckBox* m_pSave;
};

class CReportDownloadStatusDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 179;
    static constexpr int kIdMarket = 1016;
    static constexpr int kIdMemberId = 1096;
    static constexpr int kIdUserId = 1095;
    static constexpr int kIdStatus = 1086;
    static constexpr int kIdProgress = 1102;
    static constexpr int kIdOk = 1;
    static constexpr int kIdTrades = 1103;
    static constexpr int kIdOpenOrders = 1104;
    static constexpr int kIdOrderLog = 1108;
    static constexpr int kIdSpreadOrderLog = 1109;
    static constexpr int kIdSpreadTrades = 1110;
    static constexpr int kStepCount = 40;
    static constexpr int kRangeUpper = 400;
    static constexpr int kStepSize = 10;

    explicit CReportDownloadStatusDlg(QWidget* parent = nullptr);

    // What the report window sets before each use.
    void SetMarket(std::int16_t market) { m_nMarket = market; }
    std::int16_t Market() const { return m_nMarket; }
    void SetIds(const QString& userId, const QString& memberId);
    // Shown on the next stored record: armed at construction and after each download.
    bool Armed() const { return m_bShowOnNextRecord; }
    void Arm() { m_bShowOnNextRecord = true; }
    int StepCount() const { return kStepCount; }
    // One step of the progress bar.
    void Step();

    // Prepares the dialog for a download (what opening it does) and shows it modal.
    int exec() override;
    void Prepare();
    // The end of report n (1-5); `noRecords` 1 when it brought none.
    void OnReportFinished(int report, int noRecords);
    // The download ended without all of its reports kept: the status line and the logon
    // window's line (at OK) tell why, and OK ends the dialog.
    void OnDownloadFailed(const QString& text);
    bool Failed() const { return !m_strFailure.isEmpty(); }
    // OK, and Cancel while no download runs.
    void OnOk();

    bool Finished() const { return m_bFinished; }
    bool Downloading() const { return m_bDownloading; }
    QCheckBox* ReportBox(int report) const;
    QPushButton* OkButton() const { return m_pOk; }
    QProgressBar* Progress() const { return m_pProgress; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    std::int16_t m_nMarket = 1;
    bool m_bShowOnNextRecord = true;
    bool m_bFinished = false;
    bool m_bDownloading = false;
    std::array<bool, 5> m_bDone = {};
    QString m_strFailure; // why the download failed; empty while it has not
    QString m_strUserId;
    QString m_strMemberId;
    QLineEdit* m_pMarket;
    QLineEdit* m_pMemberId;
    QLineEdit* m_pUserId;
    QLineEdit* m_pStatus;
    QProgressBar* m_pProgress;
    QPushButton* m_pOk;
    std::array<QCheckBox*, 5> m_pReports = {};
};
