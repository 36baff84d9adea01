#pragma once

// The market inquiry's picture of one contract as the texts of its 8 x 12 grid, without the
// widget: even columns hold labels, odd columns values. A record (the host's reply 1001, or the
// local database's picture in the same layout) gives the values; taking one also stores the
// contract's year high and low and its open-interest figures in the local database.

#include "inquiry/MktInqTask.h"
#include "services/ContractCriteria.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class CMktInqCells {
public:
    static constexpr int kRows = 8;
    static constexpr int kColumns = 12;
    static constexpr const char* kStarred = "***";
    static constexpr const char* kFutIrt = "FUTIRT";

    // One label cell and the value cell to its right.
    struct Pair {
        const char* label;
        const char* tip;
        bool hasValue; // the value cell is written from a record
    };
    // Pair p of row r sits in columns 2p and 2p + 1.
    static const Pair& PairAt(int row, int pair);
    // The tip of a cell (label or value); null for a cell without a tool.
    static const char* TipAt(int row, int column);

    // Host order (1): the next record is reversed before use.
    void SetContract(const ContractCriteria& criteria, int swapFlag);
    void SetDecimals(int decimals) { m_nDecimals = decimals; }
    // The record as received; see the class comment.
    void Take(MktInqRecord record);

    const QString& Text(int row, int column) const { return m_Cells[row][column]; }
    int SwapFlag() const { return m_nSwapFlag; }
    int32_t DomesticRate() const { return m_nDomesticRate; }
    const ContractCriteria& Criteria() const { return m_Criteria; }

    // "%d", or "***" from 1000000000 up.
    static QString Count(int32_t value);
    // value x 0.01 with two decimals cut, not rounded; "***" above 999999.99.
    static QString Hundredths(double value);
    // The print job's lines from the grid's text block: an empty line before each.
    static QStringList PrintLines(const QStringList& block);

private:
    void Layout();
    void ShowContract();
    QString Price(int32_t value) const;

    ContractCriteria m_Criteria{};
    int m_nSwapFlag = 1;
    int m_nDecimals = 2;
    int32_t m_nDomesticRate = 0;
    std::array<std::array<QString, kColumns>, kRows> m_Cells;
};
