#pragma once

// CSpdActivityLog: the spread activity log (window kind 39, one instance). For one pair of legs
// it lists every activity of the member's spread orders that the local database holds (entry,
// modification, partial and full trade, cancellation), and narrows the list to proprietary
// orders, client orders or one client account. Read-only: it sends nothing to the host. The
// spread activity inquiry of the common inquiry window hands it the legs.

#include "localdb/SpreadOrderRecords.h"
#include "services/ContractCriteria.h"
#include "services/InquiryResultViews.h"
#include "shell/MDIChildView.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class CGGrid;

namespace SpdActivity {

inline constexpr int kColumns = 12;
inline constexpr int kLegColumns = 13;
inline constexpr int kMinimumRows = 7;

// The lookup key of the pair; false when a strike text is no number.
bool BuildKey(const ContractCriteria legs[2], SpdOrderLegs* key);
// The twelve cells of one activity. `refill`: the row of a filtered list, where a trade row of
// a COL order shows "COL" too.
QStringList RowCells(const SpdOrderRecord& r, int decimals, bool refill);
// Whether a filter (the pick list's text) keeps a record; `account` is the account field's text.
bool Keeps(const SpdOrderRecord& r, const QString& filter, const QByteArray& account);

} // namespace SpdActivity

class CSpdActivityLog : public CMDIChildView, public CSpdActivityResultView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum GridId : int { kLegGridId = 1, kActivityGridId = 2 };
    enum Input : int { kFilterInput = 0, kAccountInput = 1 };
    enum MenuCommand : int {
        kCmdSystemConfig = 23901,
        kCmdHeader = 23902,
        kCmdCaption = 23903,
        kCmdPrintPreview = 23904,
        kCmdPrint = 23905,
        kCmdExport = 23906,
        kCmdCopy = 23907,
    };

    // The export's save-file dialog: the chosen path, empty when cancelled.
    static std::function<QString(QWidget* owner)> s_fnChooseExportFile;

    CSpdActivityLog();
    ~CSpdActivityLog() override;

    // --- what the spread activity inquiry tells the window ---
    void ShowActivities(const ContractCriteria legs[2]) override;

    // --- view operations ---
    // record: the two legs' criteria, back to back.
    int ShowView(int mode, const void* record) override;
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;

    // Reads the pair again and shows only what the filter keeps.
    void RefillActivities(const ContractCriteria legs[2], const QString& filter,
                          const QByteArray& account);
    // The criteria pair as the leg strip shows it.
    void LegsFromStrip(ContractCriteria legs[2]) const;

    void ShowContextMenu();
    void OnMenuCommand(int command);
    QStringList ExportLines(const QString& path);
    QStringList CopyLines();
    QStringList PrintBody();

    // --- read by tests ---
    CGGrid* Grid(int id) const;
    QString CaptionText() const;
    QString FilterText() const;
    void SetFilter(const QString& filter, const QString& account);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateControls();
    void OnColoursChanged();
    void ShowLegStrip(const ContractCriteria legs[2]);
    void FillRows(const SpdOrderLegs& key, const QString* filter, const QByteArray& account);
    void SetAlignments();
    void ResetFilter();
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGridNotify(const void* block);
    bool OnInputCode(int input, std::uint32_t code);

    int m_nDecimals = 4;
    int m_DefaultWidths[SpdActivity::kColumns] = {};
    QColor m_Back, m_Text, m_Line;
    CGGrid* m_pLegs = nullptr; // children of the view
    CGGrid* m_pActivities = nullptr;
};

// The spread activity inquiry (kind 8): opens the log (kind 39) and hands it the legs.
void InstallSpdActivityLog();
