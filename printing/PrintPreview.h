#pragma once

// The print preview of the print view: the pages of a job in a window of its own over the main
// frame's client area, in front of the program's other windows, with a toolbar to print them,
// turn the pages, zoom and close (Escape too). It draws the pages by asking for them
// (paintRequested); printing and closing are the print view's to do. It remembers the control
// that had the keys when it opened, to give them back when it closes. Asked for while a box waits
// for its answer (which blocks every other window), it shows once the box has closed, and gives
// the keys back to the window under the box.

#include <QPointer>
#include <QWidget>

class QAction;
class QPrinter;
class QPrintPreviewWidget;

class CPrintPreview : public QWidget {
    Q_OBJECT
public:
    // The toolbar's actions, by object name.
    static constexpr const char* kPrint = "Print";
    static constexpr const char* kNextPage = "NextPage";
    static constexpr const char* kPrevPage = "PrevPage";
    static constexpr const char* kZoomIn = "ZoomIn";
    static constexpr const char* kZoomOut = "ZoomOut";
    static constexpr const char* kClose = "Close";

    // A preview of the pages of `printer`, a window of the frame over its client area.
    CPrintPreview(QPrinter& printer, QWidget* frame, QWidget* clientArea);

    QPrintPreviewWidget* Pages() const { return m_pPages; }
    QAction* Action(const char* name) const;
    // Shows it in front with the keys, at once or once the box that waits for its answer closed.
    void Present();
    // The control that had the keys when it opened, while it lives.
    QWidget* KeysBefore() const { return m_pKeysBefore; }

signals:
    void paintRequested(QPrinter* printer);
    void printRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Escape, and a close by the window system: as its Close button.
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FollowClientArea();
    void UpdateActions();

    QPrintPreviewWidget* m_pPages = nullptr;
    QPointer<QWidget> m_pClientArea;
    QPointer<QWidget> m_pKeysBefore;
    QPointer<QWidget> m_pBox; // the box it waits for, while it waits
};
