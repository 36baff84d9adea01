#pragma once

// CPriceChart: a stack of panes of one width sharing one time axis (an optional upper indicator
// pane, the main price pane, an optional lower indicator pane), with legends, value formats by
// price decimals, date labels and volume bars. It holds what is to be drawn as plain data; the
// chart renderer (ChartRenderer.h) draws it into an image.

#include "charts/ArrayMath.h"
#include "charts/DateLabels.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace charts {

// 0xAARRGGBB, alpha 0 opaque (0xC06666FF is 0x6666FF at alpha 0xC0); kTransparent draws nothing.
using Colour = std::uint32_t;
constexpr Colour kTransparent = 0xFF000000;
constexpr Colour kLineColour = 0x000000;

enum class LayerKind { Line, Bars, InterLine, Candlestick, Hloc, Trend };

struct ChartLayer {
    LayerKind kind = LayerKind::Line;
    // Line and Bars: a. InterLine: a and b, filled in colour where a > b and colour2 where
    // a < b. Candlestick and Hloc: a high, b low, c open, d close. Trend: a, the line fitted
    // through it drawn from its first value to its last.
    Series a, b, c, d;
    // Bars: one colour per point (volume bars by the change of close); empty: colour.
    std::vector<Colour> pointColours;
    Colour colour = kLineColour;
    Colour colour2 = kTransparent; // candles: falling fill; HLOC: down colour
    Colour edge = kLineColour;     // candle edges, bar borders (kTransparent: none)
    int lineWidth = 1;
    bool secondAxis = false; // volume bars in the main pane
    int barWidth = 0;        // candles and bars in pixels; 0: by the data gap
    double dataGap = 0.2;    // the share of a point's width left between bars
    bool front = false;      // drawn over every other layer
    bool hotSpots = true;    // lines: a tool-tip at each point (see SetLineToolTip)
};

struct LevelMark {
    double value = 0;
    Colour colour = 0;
    QString label;
    // Where the label goes: on the y axis over its tick labels (0), or inside the plot area at
    // the given alignment above the line (Qt::AlignTop | Qt::AlignLeft).
    Qt::Alignment labelAlignment = {};
    Colour textColour = 0x000000;
    bool dashed = false;
};

struct LegendEntry {
    QString text;
    Colour colour = 0;
};

// A series on a further y axis left of the plot area, offset pixels out from it, scaled over the
// lowest height pixels of the pane and drawn dotted in front of the other layers (the open
// interest of the price pane).
struct PaneOverlay {
    Series values;
    QString format; // the axis labels, such as "{value}K"
    int height = 160;
    int offset = 38;
};

struct ChartPane {
    int top = 0;    // y of the pane within the stack
    int height = 0; // height of its plot area
    QRect plotArea; // within the stack
    bool xLabelsVisible = true; // only the lowest pane shows them
    std::vector<AxisLabel> xLabels;
    bool yFixed = false;
    double yMin = 0, yMax = 0;
    int yTopMargin = 14;
    int yTickSpacing = 0; // pixels between y ticks; 0: the renderer's choice
    bool linearScale = true;
    std::vector<ChartLayer> layers;
    std::vector<LevelMark> marks;
    std::vector<LegendEntry> legend;
    // The second y axis of volume bars: the lowest volumeHeight pixels, labels in volumeFormat.
    int volumeHeight = 0;
    QString volumeFormat;
    PaneOverlay overlay;
};

class CPriceChart {
public:
    // Settings the chart starts with; the builders change some.
    static constexpr int kDefaultWidth = 778;
    static constexpr int kTopMargin = 30;
    static constexpr int kBottomMargin = 35;
    static constexpr int kRightMargin = 45;
    static constexpr int kPaneGap = 2;
    static constexpr Colour kPlotBorder = 0x888888;
    static constexpr Colour kLegendBackground = 0x80CCCCCC;
    inline static const QString kGeneralFormat = QStringLiteral("P3");

    explicit CPriceChart(int width = kDefaultWidth);

    int Width() const { return m_width; }
    // The height of the whole stack with its top and bottom margins.
    int Height() const { return m_totalHeight + kTopMargin + kBottomMargin; }
    int PlotWidth() const { return m_width - m_leftMargin - kRightMargin; }

    void SetBackground(Colour colour, Colour edge, int raised);
    void SetBorder(Colour colour) { m_border = colour; }
    void SetPlotAreaBackground(Colour colour) { m_plotBackground = colour; }
    void SetGridColour(Colour colour) { m_gridColour = colour; }
    void SetLeftMargin(int left) { m_leftMargin = left; }
    void SetDecimals(int decimals) { m_decimals = decimals; }
    void SetVolumeUnit(const QString& unit) { m_volumeUnit = unit; }
    int Decimals() const { return m_decimals; }

    // Copies the time stamps (chart times), high, low, open, close and volume.
    void SetData(const Series& timeStamps, const Series& high, const Series& low, const Series& open,
                 const Series& close, const Series& volume);
    const Series& TimeStamps() const { return m_timeStamps; }
    const Series& Close() const { return m_close; }
    int PointCount() const { return static_cast<int>(m_timeStamps.size()); }

    void AddTitle(Qt::Alignment alignment, const QString& text);
    const std::vector<std::pair<Qt::Alignment, QString>>& Titles() const { return m_titles; }

    ChartPane* AddPane(int height);
    ChartPane* AddPaneNoDateLabels(int height);
    // The pane the view port acts on and the volume bars and OHLC legend go to.
    void SetMainPane(ChartPane* pane) { m_mainPane = pane; }
    ChartPane* MainPane() const { return m_mainPane; }
    const std::deque<ChartPane>& Panes() const { return m_panes; }

    // The value format of the price decimals, "{value|N}".
    QString ValueFormat() const;
    // "name: v" with v the last value formatted by the decimals; the name alone without one.
    QString LegendText(const QString& name, const Series& values) const;

    void AddLine(ChartPane* pane, const Series& values, Colour colour, const QString& name);
    void AddBand(const Series& upper, const Series& lower, Colour lineColour, Colour fillColour, const QString& name);
    void AddBars(ChartPane* pane, const Series& values, Colour colour, const QString& name);
    void AddThreshold(ChartPane* pane, const Series& line, double top, Colour topColour, double bottom,
                      Colour bottomColour);
    void AddLevelMark(ChartPane* pane, double value, Colour colour);
    // A mark line across the pane at a value, with its own label text, text colour, alignment
    // and dash.
    void AddMark(ChartPane* pane, const LevelMark& mark) { pane->marks.push_back(mark); }
    // A key and text at the end of a pane's legend, for what is no layer of its own.
    void AddLegendKey(ChartPane* pane, const QString& text, Colour colour) { pane->legend.push_back({text, colour}); }
    // A straight line fitted by least squares through the values (against the point index),
    // drawn in front of the other layers without tool-tips; in the legend unless the name is
    // empty. Gives the slope (0 without two values).
    double AddTrendLayer(ChartPane* pane, const Series& values, Colour colour, int width, const QString& name);
    // The tool-tip of each point of the lines: a template with {value} and {xLabel}, such as
    // "title='USDINR - [{xLabel|mmm d, yyyy}] {value|4}'"; empty: lines have none.
    void SetLineToolTip(const QString& tmpl) { m_lineToolTip = tmpl; }
    const QString& LineToolTip() const { return m_lineToolTip; }
    Series ComputeRsi(int n) const;
    static Series WeightedMovingAverage(const Series& values, int n);
    ChartPane* AddFastStochastic(int height, int k, int d, Colour kColour, Colour dColour);
    ChartPane* AddSlowStochastic(int height, int k, int d, Colour kColour, Colour dColour);

    void AddVolumeBars(ChartPane* pane, int height, Colour upColour, Colour downColour, Colour flatColour,
                       const QString& title);
    void AddOhlcLegend(Colour upColour, Colour downColour, bool candleMode);
    // Candlesticks of the data in the main pane: rising fill, falling fill, edges in the line
    // colour; no gap over 60 points, and narrow candles of an odd width.
    void AddCandleStick(Colour upColour, Colour downColour);
    // High-low-open-close bars of the data in the main pane, each close against the one before
    // (the first bar up).
    void AddHloc(Colour upColour, Colour downColour);
    QString OhlcToolTip() const;
    QString ToolTipDateFormat() const;

    // Drawing settings the renderer reads.
    Colour Background() const { return m_background; }
    Colour Edge() const { return m_edge; }
    int Raised() const { return m_raised; }
    Colour Border() const { return m_border; }
    Colour PlotBackground() const { return m_plotBackground; }
    Colour GridColour() const { return m_gridColour; }
    int LeftMargin() const { return m_leftMargin; }

private:
    ChartPane* NewPane(int height, bool dateLabels);
    std::vector<Colour> ColoursByChange(Colour up, Colour down, Colour flat) const;

    int m_width;
    int m_totalHeight = 0;
    int m_leftMargin = 40;
    Colour m_background = 0xFFFFFF;
    Colour m_edge = kTransparent;
    int m_raised = 0;
    Colour m_border = kTransparent;
    Colour m_plotBackground = 0xFFFFFF;
    Colour m_gridColour = 0xDDDDDD;
    int m_decimals = 4;
    QString m_volumeUnit;
    Series m_timeStamps, m_high, m_low, m_open, m_close, m_volume;
    std::vector<std::pair<Qt::Alignment, QString>> m_titles;
    std::deque<ChartPane> m_panes; // a deque keeps the panes where they are as more are added
    ChartPane* m_mainPane = nullptr;
    QString m_lineToolTip;
};

// The straight line fitted by least squares through the values against their index; false
// without two values.
bool FitLine(const Series& values, double& slope, double& intercept);

} // namespace charts
