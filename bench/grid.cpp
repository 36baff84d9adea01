// Painting a market-watch sized grid: 500 rows of 36 titled columns in a viewport of about 40
// rows, with grid lines and a selection frame. Measures a full repaint of the viewport (the
// header in it) and frames of 1,000 random cell changes, beside a bare QPainter loop that draws
// the same picture into an image of the viewport's size: the header's sections with their
// titles and dividers, every cell the grid shows (at the grid's own rectangles, its colour and
// alignment) with its lines, and the selection frame (the floor any grid can reach); the texts
// either laid out once beforehand or with drawText.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_grid

#include "bench/WidgetBenchMain.h"
#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GGrid.h"

#include <QApplication>
#include <QHeaderView>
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
constexpr int kSelectedRow = 3;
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

QString Title(int column) {
    return QStringLiteral("Column %1").arg(column + 1);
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
        for (int c = 0; c < kColumns; ++c)
            grid->SetColumnTitle(c, Title(c));
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                grid->SetItemText(r, c, Text(r, c), 0);
                if (c) grid->SetItemAlign(r, c, GridAlign::Right);
            }
        }
        grid->SelectRow(kSelectedRow, 0);
        grid->show();
        QApplication::processEvents();
    }
    const QString& Text(int row, int column) const {
        return texts[size_t(row * kColumns + column) % texts.size()];
    }
    QFont font;
    std::unique_ptr<CGGrid> grid;
    std::vector<QString> texts;
};

Fixture& Shared() {
    return SharedFixture<Fixture>();
}

// What the grid shows, as the bare loop draws it: its cells at the grid's rectangles, the header
// sections and the colours.
struct Picture {
    struct Cell {
        QRect rect;
        Qt::Alignment align;
        const QString* text;
        size_t index; // of the cell among those drawn
    };
    explicit Picture(const Fixture& f) {
        const CGGrid& grid = *f.grid;
        hl = grid.GetHorzGridLines() ? grid.GetHorzLineWidth() : 0;
        vl = grid.GetVertGridLines() ? grid.GetVertLineWidth() : 0;
        for (int r = 0; r < kRows; ++r) {
            bool any = false;
            for (int c = 0; c < kColumns; ++c) {
                const QRect rect = f.grid->GetVisibleCellRect(r, c);
                if (rect.isEmpty()) continue;
                any = true;
                cells.push_back(
                    {rect, c ? Qt::AlignRight : Qt::AlignLeft, &f.Text(r, c), cells.size()});
                right = std::max(right, rect.right() + 1 + vl);
            }
            if (any) rowBottoms.push_back(cells.back().rect.bottom() + 1);
        }
        const QHeaderView* header = grid.GetHeaderCtrl();
        for (int c = 0; c < kColumns; ++c)
            sections.push_back({QRect(header->sectionViewportPosition(c), 0, header->sectionSize(c),
                                      grid.GetHeaderHeight()),
                                Title(c)});
        const QRect first = f.grid->GetVisibleCellRect(kSelectedRow, 0);
        const int line = grid.GetHorzLineWidth();
        frame = QRect(0, first.top() - line, right, first.height() + 2 * line);
        lineColour = win::ToQColor(grid.GetGridLineColor());
        frameColour = win::ToQColor(grid.GetSelRowBkColor());
        headerBack = header->palette().button().color();
        headerText = header->palette().buttonText().color();
        size = f.grid->viewport()->size();
    }
    std::vector<Cell> cells;
    std::vector<int> rowBottoms;
    std::vector<std::pair<QRect, QString>> sections;
    QRect frame;
    int right = 0, hl = 0, vl = 0;
    QColor lineColour, frameColour, headerBack, headerText;
    QSize size;
};

// Draws the grid's picture into an image of the viewport's size: the header, every cell filled
// with its text drawn by draw(painter, cell) and its vertical line, the rows' lines, the empty
// area and the selection frame.
template <class Draw> void BareLoop(benchmark::State& state, const Picture& picture, Draw draw) {
    Fixture& f = Shared();
    QImage image(picture.size, QImage::Format_RGB32);
    const QColor back = win::ToQColor(kBack), text = win::ToQColor(kText);
    for (auto _ : state) {
        QPainter p(&image);
        p.setFont(f.font);
        for (const auto& [section, title] : picture.sections) {
            p.fillRect(section, picture.headerBack);
            p.setPen(picture.lineColour);
            p.drawLine(section.topRight(), section.bottomRight());
            p.drawLine(section.bottomLeft(), section.bottomRight());
            p.setPen(picture.headerText);
            p.drawText(section, Qt::AlignCenter, title);
        }
        p.setPen(text);
        for (const Picture::Cell& cell : picture.cells) {
            p.fillRect(cell.rect, back);
            draw(p, cell);
            p.fillRect(QRect(cell.rect.right() + 1, cell.rect.top(), picture.vl,
                             cell.rect.height() + picture.hl),
                       picture.lineColour);
        }
        for (const int bottom : picture.rowBottoms)
            p.fillRect(QRect(0, bottom, picture.right, picture.hl), picture.lineColour);
        const int rowsBottom = picture.rowBottoms.back() + picture.hl;
        p.fillRect(QRect(picture.right, 0, image.width() - picture.right, rowsBottom), back);
        p.fillRect(QRect(0, rowsBottom, image.width(), image.height() - rowsBottom), back);
        const QRect& frame = picture.frame;
        p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), picture.frameColour);
        p.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), picture.frameColour);
        p.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), picture.frameColour);
        p.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), picture.frameColour);
    }
    state.counters["cells"] = double(picture.cells.size());
}

// The floor: the texts laid out once beforehand.
void BM_BareStaticTextLoop(benchmark::State& state) {
    Fixture& f = Shared();
    const Picture picture(f);
    std::vector<QStaticText> texts;
    for (const Picture::Cell& cell : picture.cells) {
        QStaticText t(*cell.text);
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), f.font);
        texts.push_back(t);
    }
    BareLoop(state, picture, [&](QPainter& p, const Picture::Cell& cell) {
        const QStaticText& t = texts[cell.index];
        const qreal x = cell.align == Qt::AlignRight ? cell.rect.right() - 1 - t.size().width()
                                                     : cell.rect.left() + 2;
        p.drawStaticText(QPointF(x, cell.rect.top() + (cell.rect.height() - t.size().height()) / 2),
                         t);
    });
}
BENCHMARK(BM_BareStaticTextLoop)->Unit(benchmark::kMillisecond);

// The same loop laying every text out again with drawText.
void BM_BareDrawTextLoop(benchmark::State& state) {
    const Picture picture(Shared());
    BareLoop(state, picture, [&](QPainter& p, const Picture::Cell& cell) {
        p.drawText(cell.rect.adjusted(2, 0, -2, 0), cell.align | Qt::AlignVCenter, *cell.text);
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
