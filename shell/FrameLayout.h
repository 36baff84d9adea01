#pragma once

// CFrameLayout: the fixed bands of the main frame's client area that are not ordinary child
// windows: the two ticker strips at the top (kinds 2 and 3), the docked message window at the
// bottom (kind 4) and the full message window between them (kind 10). The application data
// owns the one instance. CTempHideWindow hides a window for the length of an operation.

#include <QPointer>
#include <QRect>
#include <QWidget>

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
