#pragma once

// CTransactionCostDlg: "Set Transaction Cost" (template 7002). The percentages that make up the
// transaction cost of a trade (STT, stamp duty, transaction charges and their total) for
// proprietary and client buys and sells, set for every futures or every option instrument at
// once.

#include "localdb/OrderEntryRecords.h"

#include <QDialog>

#include <array>

class CGEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CTransactionCostDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 7002;
    // Control ids.
    static constexpr int kIdInstrumentType = 1238;
    static constexpr int kIdNote = 1240;
    static constexpr int kIdStatus = 7031;
    static constexpr int kIdSet = 1;
    static constexpr int kIdExit = 2;
    // Rows PRO BUY, PRO SELL, CLI BUY, CLI SELL; columns STT, stamp duty, transaction charges,
    // total.
    static constexpr int kRows = 4;
    static constexpr int kParts = 3;
    static constexpr std::array<std::array<int, kParts + 1>, kRows> kIdField = {{
        {7018, 7022, 7026, 7030},
        {7019, 7023, 7027, 7034},
        {7020, 7024, 7028, 7035},
        {7021, 7025, 7029, 7036},
    }};
    enum InstrumentType { kFutures = 0, kOptions = 1 };

    explicit CTransactionCostDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    int exec() override;

    void ResetFields();
    void SetupFields();
    void LoadCosts();
    void OnInstrumentTypeChange();
    // After a field of the row was left: the row's total, or the status text when it reaches
    // 100.
    void UpdateRowTotal(int row);
    void OnSet();

private:
    // The row's parts added in ten-thousandths of a percent, so that a sum of exactly 100 is
    // told exactly; a text that is no number counts 0.
    long long RowUnits(int row) const;
    void SetStatus(const char* text);

    QComboBox* m_pType = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pNote = nullptr;
    std::array<std::array<QLineEdit*, kParts + 1>, kRows> m_Fields{};
};
