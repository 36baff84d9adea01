#pragma once

// CExPlListPrint: the print of the exercise and position-liquidation inquiry list through the
// print view: a title with the time and date, the contract, the list's title and column header,
// then each listed line exactly as it is shown. Made for one Print command.

#include "posttrade/ExPlCriteria.h"

#include <QStringList>

class QTreeWidget;

class CExPlListPrint {
public:
    CExPlListPrint(const QTreeWidget& list, ExPlCriteria criteria);
    virtual ~CExPlListPrint() = default;

    // Builds the lines and starts the print; nothing while the print view is busy.
    void Print();
    // The print view's lines: title, footer, column header, then the body.
    QStringList Lines() const;

private:
    void AddHeading(QStringList& lines) const;
    void AddContractLines(QStringList& lines) const;
    void AddRows(QStringList& lines) const;
    int RowIndent() const;

    const QTreeWidget& m_List;
    ExPlCriteria m_Criteria;
};
