// Painting a market-watch sized grid: 500 rows of 36 columns in a viewport of about 40 rows.
// Measures a full repaint of the viewport and frames of 1,000 random cell changes, beside a
// bare QPainter loop that fills and draws the same visible cells from cached text into an image
// of the viewport's size (the floor any grid can reach), and the same loop with drawText.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_grid

#include "bench/WidgetBenchMain.h"
#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GGrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRows = 500;
constexpr int kColumns = 36;
constexpr int kVisibleRows = 40;
constexpr int kChanges = 1000;
constexpr win::COLORREF kText = win::RGB(255, 255, 255);
constexpr win::COLORREF kBack = win::RGB(0, 0, 0);

// Price and quantity texts of the kind a market watch shows.
std::vector<QString> Texts(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<QString> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(i % 3 ? QString::asprintf("%.4f", 80 + (random() % 100000) / 10000.0)
                              : QString::number(random() % 1000000));
    return texts;
}

struct Fixture {
    Fixture() : font(QStringLiteral("DejaVu Sans"), 8) {
        GridCreateParams p;
        p.id = 500;
        p.style = ctrl::WS_VISIBLE;
        p.rows = kRows;
        p.columns = kColumns;
        p.font = &font;
        p.textColor = kText;
        p.backColor = kBack;
        p.pair0Text = kText;
        p.pair0Back = win::RGB(0, 0, 160);
        p.options = GridOpt::AutoRedraw | GridOpt::HeaderVisible | GridOpt::SelectionFrame |
                    GridOpt::HorzGridLines | GridOpt::VertGridLines | GridOpt::Scrolling;
        grid = std::make_unique<win::Final<CGGrid>>(p);
        // Height for the header and 40 rows of 16 pixels and a line; the columns all fit.
        const int width = kColumns * 71;
        const int height = grid->GetHeaderHeight() + kVisibleRows * 17;
        grid->resize(width + 20, height + 20);
        grid->viewport()->resize(width, height);
        grid->setFixedSize(grid->size());
        texts = Texts(4096, 1);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                grid->SetItemText(r, c, texts[size_t(r * kColumns + c) % texts.size()], 0);
                if (c) grid->SetItemAlign(r, c, GridAlign::Right);
            }
        }
        grid->SelectRow(3, 0);
        grid->show();
        QApplication::processEvents();
    }
    QFont font;
    std::unique_ptr<CGGrid> grid;
    std::vector<QString> texts;
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// Fills every visible cell and draws its text with draw(painter, cell, index) into an image of
// the viewport's size.
template <class Draw> void BareLoop(benchmark::State& state, Draw draw) {
    Fixture& f = Shared();
    QImage image(f.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const QColor back = win::ToQColor(kBack), text = win::ToQColor(kText);
    for (auto _ : state) {
        QPainter p(&image);
        p.setFont(f.font);
        p.setPen(text);
        for (int r = 0; r < kVisibleRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const QRect cell(c * 71, 20 + r * 17, 70, 16);
                p.fillRect(cell, back);
                draw(p, cell, size_t(r * kColumns + c));
            }
    }
    state.counters["cells"] = kVisibleRows * kColumns;
}

// The floor: the texts laid out once beforehand.
void BM_BareStaticTextLoop(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<QStaticText> cells;
    for (int i = 0; i < kVisibleRows * kColumns; ++i) {
        QStaticText t(f.texts[size_t(i) % f.texts.size()]);
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), f.font);
        cells.push_back(t);
    }
    BareLoop(state, [&](QPainter& p, const QRect& cell, size_t i) {
        p.drawStaticText(cell.left() + 2, cell.top() + 1, cells[i]);
    });
}
BENCHMARK(BM_BareStaticTextLoop)->Unit(benchmark::kMillisecond);

// The same loop laying every text out again with drawText.
void BM_BareDrawTextLoop(benchmark::State& state) {
    Fixture& f = Shared();
    BareLoop(state, [&](QPainter& p, const QRect& cell, size_t i) {
        p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                   f.texts[i % f.texts.size()]);
    });
}
BENCHMARK(BM_BareDrawTextLoop)->Unit(benchmark::kMillisecond);

// The grid repaints its whole viewport through Qt's backing store, synchronously.
void BM_GridFullRepaint(benchmark::State& state) {
    Fixture& f = Shared();
    QWidget* viewport = f.grid->viewport();
    f.grid->PaintedCellCount(true);
    for (auto _ : state)
        viewport->repaint();
    state.counters["cells"] = benchmark::Counter(double(f.grid->PaintedCellCount(true)),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GridFullRepaint)->Unit(benchmark::kMillisecond);

// One frame: 1,000 cell writes with change marks, then the event loop paints what changed.
// Rows are drawn from the whole grid (random) or from the visible rows only (viewport).
void Changes(benchmark::State& state, int rowSpan) {
    Fixture& f = Shared();
    std::mt19937 random(7);
    const std::vector<QString> prices = Texts(8192, 2);
    f.grid->PaintedCellCount(true);
    int64_t visible = 0;
    size_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChanges; ++i) {
            const int row = int(random() % unsigned(rowSpan)), column = int(random() % kColumns);
            visible += !f.grid->GetVisibleCellRect(row, column).isEmpty();
            f.grid->SetItemText(row, column, prices[next++ % prices.size()], 1);
        }
        QApplication::processEvents();
    }
    state.counters["painted/frame"] = benchmark::Counter(double(f.grid->PaintedCellCount(true)),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["visible changes/frame"] =
        benchmark::Counter(double(visible), benchmark::Counter::kAvgIterations);
}

void BM_GridRandomChanges(benchmark::State& state) {
    Changes(state, kRows);
}
BENCHMARK(BM_GridRandomChanges)->Unit(benchmark::kMillisecond);

void BM_GridViewportChanges(benchmark::State& state) {
    Changes(state, kVisibleRows);
}
BENCHMARK(BM_GridViewportChanges)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
