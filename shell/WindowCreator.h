#pragma once

// CWindowCreator: the one place that knows, for each window kind the shell opens by code, which
// view class it takes and how its frame starts out: place and size, frame style, background,
// the thread the view lives in, and the steps a kind needs after creation (hiding a background
// window, asking a worker thread for a companion window, adding panes). A caller builds one on
// the stack, calls the method of the kind with a create flag and gets the new frame.
//
// Every method takes the create flag and answers the new frame, or null: when the flag is 0
// (nothing is made), when the frame or its view could not be made, and for the logon window
// when one exists already. Creators run on the GUI thread; a view of a worker thread is made
// there (the frame waits for it), and the companion windows are asked for by sends, so they
// exist when the method returns.

#include "shell/CommandDialogs.h"

#include <QRect>

#include <cstdint>
#include <span>

class CMDIChild;
class QDialog;
class CWindowCreator;
struct ViewClass;

// What the places of the creator table are worked out from.
struct CreatorMetrics {
    QRect client;    // the main frame's client area: left, top, right, bottom
    int toolbar = 0; // the main toolbar's height less 2
    int screenWidth = 0;
    int screenHeight = 0;
    int captionHeight = 0;
    float yFactor = 1.0f; // the vertical scale factor of the application data
};

// How a kind's frame is shown and bordered; where the operating-system class flag of the
// application data decides, the newer class goes without a sizing border.
enum class CreatorStyle : std::uint8_t {
    VisibleSizing,       // visible, a sizing border on the older class
    HiddenSizing,        // hidden, a sizing border on the older class
    Visible,             // visible, no border in any case
    Hidden,              // hidden, no border in any case
    HiddenCaption,       // hidden, with a caption (background windows)
    VisibleSizingAlways, // visible, a sizing border in any case
    VisibleDialogFrame,  // visible, a dialog frame on the older class
    HiddenAsset,         // hidden, a dialog frame on the newer class, a sizing border on the older
};

// One kind of the table.
struct WindowCreatorRow {
    // Steps after creation.
    enum Step : std::uint8_t {
        kHideFrame = 1,   // the frame is hidden
        kLeaveThemes = 2, // the window takes no part in saved themes and colour schemes
        kArrange = 4,     // the frame layout places the kind (tickers, full message window)
    };

    int kind;
    const char* title;                       // the window's name
    QRect (*place)(const CreatorMetrics& m); // left, top, width, height
    CreatorStyle style;
    std::int32_t brush; // the view's background 0xRRGGBB; -1 none (no erase)
    int thread;         // 0 the main thread; n: worker thread n makes the view
    std::uint8_t steps;
    int companionKind;   // a window a worker thread makes when none of this kind is open
    int companionThread; // 0 none
    CMDIChild* (CWindowCreator::*method)(int create);
};

class CWindowCreator {
public:
    static constexpr int kPrintRelayRequest = 1001;

    CWindowCreator() = default;
    virtual ~CWindowCreator() = default;

    // The table of kinds, in kind order; and the creator of a kind (null for another kind).
    static std::span<const WindowCreatorRow> Rows();
    // The view class a kind's windows are made of, entered by the program at start-up for each
    // window that is built (the folders of the windows lie above the shell); a kind without one
    // shows a stand-in.
    static void SetViewClass(int kind, const ViewClass* viewClass);
    static const ViewClass* GetViewClass(int kind);
    CMDIChild* CreateByKind(int kind, int create);

    // The frame style words of a style, for the operating-system class flag given.
    static std::uint32_t StyleBits(CreatorStyle style, bool newerWindows);
    // The metrics as the main frame and the screen give them now.
    static CreatorMetrics CurrentMetrics();

    CMDIChild* CreateLogonWindow(int create);
    CMDIChild* CreateFOTicker(int create);
    CMDIChild* CreateMessageWindow(int create);
    CMDIChild* CreateMBPWindow(int create);
    CMDIChild* CreateAssetWindow(int create);
    CMDIChild* CreateMarketWatch(int create);
    CMDIChild* CreateSpreadMBPWindow(int create);
    CMDIChild* CreateInquiryWindow(int create);
    CMDIChild* CreateFullMessageWindow(int create);
    CMDIChild* CreateMarketInquiryWindow(int create);
    CMDIChild* CreateMBOWindow(int create);
    CMDIChild* CreateMarketWatchDBHandler(int create);
    CMDIChild* CreateIndexDBHandler(int create);
    CMDIChild* CreateInquiryDBHandler(int create);
    CMDIChild* CreateMessageServer(int create);
    CMDIChild* CreateOrderWindow(int create);
    CMDIChild* CreateMultiLegOrderWindow(int create);
    CMDIChild* CreateTradeWindow(int create);
    CMDIChild* CreateOutstandingOrdersInquiry(int create);
    CMDIChild* CreateSnapQuoteWindow(int create);
    CMDIChild* CreateSpreadOutstandingOrdersWindow(int create);
    CMDIChild* CreatePreviousTradesInquiry(int create);
    CMDIChild* CreateActivityLogInquiry(int create);
    CMDIChild* CreateSpreadActivityLogWindow(int create);
    CMDIChild* CreateOrderStatusWindow(int create);
    CMDIChild* CreateSpreadOrderStatusWindow(int create);
    CMDIChild* CreateReportWindow(int create);
    CMDIChild* CreateAuctionInquiry(int create);
    CMDIChild* CreatePreviousTradesList(int create);
    CMDIChild* CreateOutstandingOrdersList(int create);
    CMDIChild* CreateCCILMBPWindow(int create);
    CMDIChild* CreateMBAWindow(int create);
    CMDIChild* CreateTBillMBPWindow(int create);
    CMDIChild* CreateOptionChainWindow(int create);

    // Ask a worker thread for a window and answer 1 when it exists afterwards: the print relay
    // (thread 3) and the ticker thread's handler window (kind 58, thread 5).
    int RequestPrintRelay();
    int RequestTickerThreadWindow();

    // The zero-coupon yield-curve dialog (kind 60, instance 0, not free), made once, hidden, as
    // a window beside the main frame, so that the host's curve reaches it whether or not it was
    // ever shown; it stays through session resets.
    // The existing dialog when there is one; null when it cannot be made.
    QDialog* CreateZeroCouponYieldWindow();
    // The one Index Graph (kind 13), made on first use.
    QDialog* CreateIndexGraphWindow();
    // The buy-back trades dialog, made once, hidden, as the window of kind 49.
    QDialog* CreateBuyBackTradesWindow();

private:
    // The common sequence: the creation record from the kind's row, the frame and view, and the
    // row's steps after creation.
    CMDIChild* Make(int kind, int create);
    // The dialog of a command entry as the one window of a kind, made once; its entry goes
    // with it.
    QDialog* CreateSingleDialog(int kind, CommandDialogs::Dialog entry);
};
