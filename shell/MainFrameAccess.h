#pragma once

// What the child frames and the window operations need of the main frame. The main frame
// implements it and installs itself in the application data (gApp.m_pMainFrame); tests host
// child frames in a plain main window with an MDI area through their own implementation.

class QMdiArea;
class QToolBar;
class QWidget;

class CMainFrameAccess {
public:
    virtual ~CMainFrameAccess() = default;

    // The main window and the MDI area that holds the child frames.
    virtual QWidget* MainWindow() const = 0;
    virtual QMdiArea* MdiArea() const = 0;
    // The main toolbar: its window's height, and whether it is shown and docked.
    virtual int ToolbarWindowHeight() const = 0;
    virtual bool IsToolbarVisible() const = 0;
    virtual bool IsToolbarDocked() const = 0;
    // The main toolbar itself, null while there is none.
    virtual QToolBar* MainToolbar() const { return nullptr; }
    // Whether the main window shows its menu bar, and the height a menu bar takes.
    virtual bool HasMenu() const = 0;
    // Attaches the main menu to the main window, or removes it.
    virtual void SetMenuShown(bool shown) = 0;
    virtual int MenuBarHeight() const = 0;
};
