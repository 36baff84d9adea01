#pragma once

// What a dealer sees of the trades, kept bare: the message lines and the order log's and the
// trade log's visible rows as texts, painted in one widget of the three windows' size. Shared by
// the benchmarks that set the program's message window and logs beside it.

#include "bench/BareConfirmations.h"

#include <QPainter>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <deque>
#include <unordered_map>
#include <vector>

namespace confirmbench {

inline constexpr int kListRows = 10; // the rows a log window of the run shows
inline constexpr QSize kLogSize{512, 190};
inline constexpr QSize kMessageSize{1000, 120};

// A log's row: the texts of its columns, as a window keeps them (order or trade number,
// contract, expiry, side, client, quantity, price, account, time).
struct BareRow {
    enum Column {
        kNumber,
        kOrder,
        kSymbol,
        kExpiry,
        kSide,
        kClient,
        kQuantity,
        kPrice,
        kAccount,
        kTime,
        kColumns
    };
    std::array<QString, kColumns> cells;
};

inline BareRow MakeRow(const QString& number, const QString& order, int32_t quantity) {
    return BareRow{{number, order, QStringLiteral("FUTCUR USDINR"), QStringLiteral("28JAN2026"),
                    QStringLiteral("B"), QStringLiteral("CLI"), QString::number(quantity),
                    QStringLiteral("74.5000"), QStringLiteral("M0001"),
                    QStringLiteral("00:00:01")}};
}

// The message lines and the two logs' visible rows, painted as text in one widget of the three
// windows' size.
class BareScreen : public QWidget {
public:
    BareScreen() { resize(kMessageSize.width(), kMessageSize.height() + kLogSize.height()); }
    std::deque<QString> lines;             // newest first, as many as the ring keeps
    std::vector<const BareRow*> orderRows; // the order log's display
    std::deque<BareRow> tradeRows;         // newest first
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(Qt::white);
        const int h = p.fontMetrics().height();
        const int shown = kMessageSize.height() / h;
        for (int i = 0; i < shown && i < int(lines.size()); ++i)
            p.drawText(2, kMessageSize.height() - i * h, lines[size_t(i)]);
        const auto row = [&](int x, int y, const BareRow& r) {
            for (int c = 0; c < BareRow::kColumns; ++c)
                p.drawText(x + c * 50, y, r.cells[size_t(c)]);
        };
        for (int i = 0; i < kListRows && i < int(orderRows.size()); ++i)
            row(0, kMessageSize.height() + (i + 1) * h, *orderRows[size_t(i)]);
        for (int i = 0; i < kListRows && i < int(tradeRows.size()); ++i)
            row(kLogSize.width(), kMessageSize.height() + (i + 1) * h, tradeRows[size_t(i)]);
        ++painted;
    }
};

// The rows of `orders` open orders (numbers 1 on), listed in the screen's order log, shown.
inline void ShowOpenOrders(int orders, std::unordered_map<double, BareRow>& rows,
                           BareScreen& screen) {
    rows.reserve(size_t(orders));
    for (int i = 1; i <= orders; ++i) {
        const QString number = QString::number(i);
        rows[double(i)] = MakeRow(number, number, OpenOrder(i).lTotalVolRemaining);
    }
    for (auto& [number, row] : rows)
        screen.orderRows.push_back(&row);
    screen.show();
}

} // namespace confirmbench
