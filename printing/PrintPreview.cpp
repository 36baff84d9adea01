/*
 * Hosts Qt's preview widget under a toolbar in a top-level window and hands its owner signals to
 * paint, print or close. Page turns and zooming stay inside; each previewChanged refreshes the
 * page buttons. One event filter both keeps the window over the client area and waits for a modal
 * box to hide before Present runs again.
 */
#include "printing/PrintPreview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

CPrintPreview::CPrintPreview(QPrinter& printer, QWidget* frame, QWidget* clientArea)
    : QWidget(frame, Qt::Window), m_pClientArea(clientArea) {
    // The control with the keys in the active window, a menu that led here closed or not.
    const QWidget* active = QApplication::activeWindow();
    m_pKeysBefore = active ? active->focusWidget() : QApplication::focusWidget();
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    m_pPages = new QPrintPreviewWidget(&printer, this);
    layout->addWidget(bar);
    layout->addWidget(m_pPages, 1);

    // The object name given here is the key by which Action finds the button later, so
    // UpdateActions relies on both page actions having been added.
    const auto add = [&](const char* name, const char* text) {
        QAction* action = bar->addAction(QString::fromLatin1(text));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    connect(add(kPrint, "&Print..."), &QAction::triggered, this, &CPrintPreview::printRequested);
    connect(add(kNextPage, "&Next Page"), &QAction::triggered, this,
            [this] { m_pPages->setCurrentPage(m_pPages->currentPage() + 1); });
    connect(add(kPrevPage, "Pre&v Page"), &QAction::triggered, this,
            [this] { m_pPages->setCurrentPage(m_pPages->currentPage() - 1); });
    connect(add(kZoomIn, "Zoom &In"), &QAction::triggered, m_pPages,
            [this] { m_pPages->zoomIn(); });
    connect(add(kZoomOut, "Zoom &Out"), &QAction::triggered, m_pPages,
            [this] { m_pPages->zoomOut(); });
    connect(add(kClose, "&Close"), &QAction::triggered, this, &CPrintPreview::closeRequested);
    connect(m_pPages, &QPrintPreviewWidget::paintRequested, this, &CPrintPreview::paintRequested);
    connect(m_pPages, &QPrintPreviewWidget::previewChanged, this, &CPrintPreview::UpdateActions);

    // The client area moves on the screen with the frame's window.
    for (QWidget* followed : {clientArea, frame ? frame->window() : nullptr})
        if (followed) followed->installEventFilter(this);
    // The filter reacts only to later moves and resizes, so the first placement is made here.
    FollowClientArea();
}

QAction* CPrintPreview::Action(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

void CPrintPreview::Present() {
    // While another modal box is up nothing is shown. Its Hide event leads back here through
    // eventFilter, and if a further box is open by then, the wait starts again on that one.
    if (QWidget* box = QApplication::activeModalWidget(); box && box != this) {
        m_pBox = box;
        box->installEventFilter(this);
        return;
    }
    show(); // draws the pages
    raise();
    activateWindow();
    m_pPages->setFocus(Qt::OtherFocusReason);
}

bool CPrintPreview::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_pBox && e->type() == QEvent::Hide) {
        // Once the box has given the keys back to the window under it, and that window has done
        // what the box's answer asked, the preview takes them from the control they are in.
        QWidget* box = std::exchange(m_pBox, nullptr);
        box->removeEventFilter(this);
        QWidget* below = box->parentWidget() ? box->parentWidget() : parentWidget();
        const QPointer<QWidget> under = below ? below->window() : nullptr;
        // Queued, so it runs after the Hide event has been handled, and it is dropped if the
        // preview is destroyed first. The window below is held by a QPointer because it too may go
        // in between.
        QMetaObject::invokeMethod(
            this,
            [this, under] {
                // Replaces the control noted in the constructor, which may have belonged to the
                // box.
                m_pKeysBefore = under ? under->focusWidget() : nullptr;
                Present();
            },
            Qt::QueuedConnection);
    } else if (watched != this && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) {
        FollowClientArea();
    }
    return QWidget::eventFilter(watched, e);
}

void CPrintPreview::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CPrintPreview::closeEvent(QCloseEvent* e) {
    // Refusing the event keeps the window open until the owner, answering closeRequested, hides
    // and deletes it.
    e->ignore();
    emit closeRequested();
}

void CPrintPreview::FollowClientArea() {
    const QWidget* over = m_pClientArea ? m_pClientArea.data() : parentWidget();
    // A window's geometry is in screen coordinates, hence the mapping. With neither client area
    // nor parent it stays where it is.
    if (over) setGeometry(QRect(over->mapToGlobal(QPoint(0, 0)), over->size()));
}

void CPrintPreview::UpdateActions() {
    // Pages count from 1: on page 3 of 3 only the previous button works, and a single page
    // disables both.
    const int page = m_pPages->currentPage();
    Action(kNextPage)->setEnabled(page < m_pPages->pageCount());
    Action(kPrevPage)->setEnabled(page > 1);
}
