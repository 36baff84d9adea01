#include "printing/PrintPreview.h"

#include <QAction>
#include <QEvent>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

CPrintPreview::CPrintPreview(QPrinter& printer, QWidget* frame, QWidget* clientArea)
    : QWidget(frame), m_pClientArea(clientArea) {
    setObjectName(QStringLiteral("PrintPreview"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    m_pPages = new QPrintPreviewWidget(&printer, this);
    layout->addWidget(bar);
    layout->addWidget(m_pPages, 1);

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

    if (clientArea) clientArea->installEventFilter(this);
    FollowClientArea();
    raise();
}

QAction* CPrintPreview::Action(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

bool CPrintPreview::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_pClientArea && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        FollowClientArea();
    return QWidget::eventFilter(watched, e);
}

void CPrintPreview::FollowClientArea() {
    QWidget* frame = parentWidget();
    if (m_pClientArea && frame)
        setGeometry(QRect(m_pClientArea->mapTo(frame, QPoint(0, 0)), m_pClientArea->size()));
    else if (frame)
        setGeometry(frame->rect());
}

void CPrintPreview::UpdateActions() {
    const int page = m_pPages->currentPage();
    Action(kNextPage)->setEnabled(page < m_pPages->pageCount());
    Action(kPrevPage)->setEnabled(page > 1);
}
