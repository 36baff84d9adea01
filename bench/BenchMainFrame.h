#pragma once

// The main frame of the benchmarks that open the program's message windows.

#include "shell/AppData.h"
#include "shell/MainFrameAccess.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

// The main window a logon makes: an MDI area for the message windows.
class BenchMainFrame : public CMainFrameAccess {
public:
    BenchMainFrame() : m_area(new QMdiArea) {
        m_window.setCentralWidget(m_area);
        m_window.setGeometry(0, 0, 1000, 700);
        gApp.m_pMainFrame = this;
        m_window.show();
    }
    ~BenchMainFrame() override {
        for (QMdiSubWindow* frame : m_area->subWindowList())
            delete frame;
        gApp.m_pMainFrame = nullptr;
    }
    QWidget* MainWindow() const override { return const_cast<QMainWindow*>(&m_window); }
    QMdiArea* MdiArea() const override { return m_area; }
    int ToolbarWindowHeight() const override { return 0; }
    bool IsToolbarVisible() const override { return false; }
    bool IsToolbarDocked() const override { return true; }
    bool HasMenu() const override { return false; }
    void SetMenuShown(bool) override {}
    int MenuBarHeight() const override { return 0; }

private:
    QMainWindow m_window;
    QMdiArea* m_area;
};
