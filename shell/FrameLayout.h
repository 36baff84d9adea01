#pragma once

// CFrameLayout: the fixed bands of the main frame's client area that are not ordinary child
// windows: the two ticker strips at the top (kinds 2 and 3), the docked message window at the
// bottom (kind 4) and the full message window between them (kind 10). The application data
// owns the one instance. CTempHideWindow hides a window for the length of an operation.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class CFrameLayout {
public:
    static constexpr int kTickerHeight = 23;
    static constexpr int kFullMessageLine = 17;
    static constexpr int kFullMessageGap = 36; // below the full message window
    static constexpr double kFullMessageListInset = 34.5;
    // The docked message window's two heights: small, and the tall one of the message-window
    // command.
    static constexpr int kSmallMessageHeight = 36;
    static constexpr int kLargeMessageHeight = 196;

    // What a placement reads of the frame and the screen, in the frame's client coordinates
    // (the docked toolbar's band included, as the placements subtract it themselves).
    struct Inputs {
        QRect client;        // left, top, right, bottom of the client area
        int toolbarBand = 0; // the toolbar's height less 2 while it is docked, else 0
        int menuHeight = 0;  // the menu bar's height while the main menu is shown, else 0
        bool tickerVisible[2] = {false, false}; // capital-market, currency-derivatives
        int screenHeight = 0;
        int captionHeight = 0;
        int messageHeight = 0; // the docked message window's stored height (36 or 196)
    };
    // Where each band goes (x, y, width, height); the full message window also gives its line
    // count and the rectangle of its list.
    static QRect CapitalMarketTicker(const Inputs& in);
    static QRect DerivativesTicker(const Inputs& in);
    static QRect DockedMessageWindow(const Inputs& in);
    struct FullMessage {
        QRect frame;
        int lines = 0;
        QRect list;
    };
    static FullMessage FullMessageWindow(const Inputs& in);

    virtual ~CFrameLayout() = default;

    // Places band 2, 3, 4 or 10 of the main frame; any other value does nothing.
    void Arrange(int what);
    // 1 when the first window of kind 2 (which 0) or kind 3 (which 1) exists and is visible.
    int IsTickerVisible(int which) const;
    // 1 when the main frame's window exists, is visible and its toolbar is not floating.
    int IsToolbarDocked() const;
    // The inputs as the main frame and the screen give them now.
    Inputs CurrentInputs() const;

    // The panes of the window area (every shown window but the bands above and the logon
    // window) follow a change of the area's size, from was to now: see FitPane. A pane keeps
    // the place it stood in when it was last moved or sized by anything else, and the area's
    // size then, so that the area made large again gets its panes back as they were.
    void FitPanes(const QSize& was, const QSize& now);

    // Where a pane goes: its place pane in an area of the size from, carried over to one of the
    // size to, both less the docked message window's band. What stands above the topmost top
    // of a pane that stays shown (band: the market watch's) stays, the asset window's band.
    // Below it, the panes that stay shown (the market watch, the logs) keep their share of the
    // width; the topmost grows or shrinks by what the height did, and those under it keep their
    // height and their distance to the bottom edge. Any other window keeps its size, and its
    // place its share of the area. None is smaller than least, and none stands past the right
    // or bottom edge while it fits.
    static QRect FitPane(const QRect& pane, const QSize& from, const QSize& to, int band,
                         const QSize& least, bool keepsSize);

private:
    struct Pane {
        QPointer<QWidget> frame;
        QRect placed; // where the last fit put it
        QRect place;  // and where it stood before, in an area of the size area
        QSize area;
        int band = 0;
    };
    std::vector<Pane> m_Panes;
};

class CTempHideWindow {
public:
    // Hides a live, visible window and remembers it; remembers nothing otherwise.
    explicit CTempHideWindow(QWidget* window);
    // Shows the remembered window again when it still lives and is hidden, and forgets it;
    // otherwise changes nothing.
    void Restore();
    QWidget* Hidden() const { return m_pHidden; }

private:
    QPointer<QWidget> m_pHidden;
};
