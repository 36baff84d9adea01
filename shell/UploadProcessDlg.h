#pragma once

// CUploadProcessDlg: "Upload Process" (template 207), the modeless dialog in which the logon
// window's Upload shows how the master files were found and loaded: a row per file with its
// check box, a progress bar of one step per file and an overall status line.

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CUploadProcessDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 207;
    static constexpr int kIdParticipantCheck = 1132;
    static constexpr int kIdParticipantRow = 1150;
    static constexpr int kIdContractCheck = 1136;
    static constexpr int kIdContractRow = 1152;
    static constexpr int kIdSpreadCheck = 1165;
    static constexpr int kIdSpreadRow = 1164;
    static constexpr int kIdCombinationCheck = 1167;
    static constexpr int kIdCombinationRow = 1166;
    static constexpr int kIdProgress = 1139;
    static constexpr int kIdStatus = 1140;
    static constexpr int kIdOk = 1;
    static constexpr const char* kCaption = "Upload Process";

    // Codes of the row operations.
    static constexpr int kFound = 100;
    static constexpr int kNotFound = 101;

    enum Row { kParticipant, kContract, kSpread, kCombination, kRows };

    CUploadProcessDlg();

    // Puts the dialog where the upload shows it, empties it for a new upload and disables OK.
    void Begin();
    // Shows a row's "found" (kFound) or "not found" (kNotFound) text; other codes leave it.
    void ShowFound(Row row, int code);
    // Shows a row's "uploaded" text and checks its box.
    void MarkUploaded(Row row);
    void Step();
    void SetStatus(const QString& text);
    // The end of an upload: OK enabled, and with `full` the bar filled.
    void Finish(bool full);

    QString RowText(Row row) const;
    bool RowChecked(Row row) const;
    int Progress() const;
    QString Status() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The rows' first texts, the bar at 0, every box unchecked.
    void Reset();
    // Paints what changed at once: the upload runs on the GUI thread.
    void Refresh();

    std::array<QCheckBox*, kRows> m_pChecks{};
    std::array<QLabel*, kRows> m_pRows{};
    QProgressBar* m_pProgress;
    QLabel* m_pStatus;
    QPushButton* m_pOk;
};
