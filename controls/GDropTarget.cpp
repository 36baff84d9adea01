/*
 * Moves contracts between lists by drag and drop without putting any contract in the drag. The
 * source side packs its kind number into the drag's data, paints a picture of its lines and runs
 * the drag. The target side filters the drag events of a registered window: entering tests the
 * kind alone, moving also tests the cursor against the target window's rectangle, and dropping
 * tests the kind again. The owner has to call Register and set the mask and the target window
 * itself, as Register does neither of the last two.
 */
#include "controls/GDropTarget.h"

#include "controls/ControlNotify.h"
#include "platform/win/MessageQueue.h"
#include "services/Messages.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kImageLines = 6;
constexpr int kImagePointSize = 7;

// Takes the move or drop with the action, or refuses it.
void Answer(QDropEvent& event, Qt::DropAction action) {
    if (action == Qt::IgnoreAction) {
        event.ignore();
    } else {
        event.setDropAction(action);
        event.accept();
    }
}

} // namespace

std::unique_ptr<QMimeData> CGDropSource::DragData(int kind) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kContractDragMime), QByteArray::number(kind));
    return data;
}

QPixmap CGDropSource::DragImage(const QStringList& lines, const QColor& colour) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(kImagePointSize);
    const QFontMetrics metrics(font);
    const QStringList shown = lines.mid(0, kImageLines);
    // Starting at 1, like the minimum height below, keeps the pixmap from being null when there
    // are no lines; a painter can't open on a null one.
    int width = 1;
    for (const QString& line : shown)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.height() + metrics.leading();
    QPixmap image(width, std::max(1, lineHeight * int(shown.size())));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    for (int i = 0; i < int(shown.size()); ++i)
        painter.drawText(0, i * lineHeight + metrics.ascent(), shown[i]);
    return image;
}

Qt::DropAction CGDropSource::DoDragDrop(QWidget* source, int kind, const QStringList& lines,
                                        const QColor& colour) {
    // Qt disposes of the drag object itself once the drag is over, and the drag owns its data,
    // hence the release() below.
    auto* drag = new QDrag(source);
    drag->setMimeData(DragData(kind).release());
    drag->setPixmap(DragImage(lines, colour));
    return drag->exec(Qt::CopyAction | Qt::MoveAction);
}

bool CGDropTarget::Register(QWidget* window) {
    if (!window) return false;
    m_pWindow = window;
    // A scroll area gets its drag events on the viewport, so the filter goes there; m_pWindow
    // keeps the area, whose parent is the one to notify.
    QWidget* client = window;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) client = area->viewport();
    client->setAcceptDrops(true);
    client->installEventFilter(this);
    return true;
}

bool CGDropTarget::Accepts(const QMimeData* data) const {
    // Data that names no kind of ours (files from another program, say) is refused: a drop
    // of it would have the target add whatever the last list selected.
    const QString format = QString::fromLatin1(kContractDragMime);
    if (!data || !data->hasFormat(format)) return false;
    bool ok = false;
    const int kind = data->data(format).toInt(&ok);
    // Mask 7 takes kind 39, since 39 & 7 is 7, but refuses 102, since 102 & 7 is 6. A mask left at
    // 0 takes every kind that reads as a number.
    return ok && (kind & m_nMask) == m_nMask;
}

Qt::DropAction CGDropTarget::OnDragOver(const QMimeData* data, const QPoint& globalPos) const {
    if (!m_pTargetWnd || !Accepts(data)) return Qt::IgnoreAction;
    const QRect screen(m_pTargetWnd->mapToGlobal(QPoint(0, 0)), m_pTargetWnd->size());
    return screen.contains(globalPos) ? Qt::CopyAction : Qt::IgnoreAction;
}

Qt::DropAction CGDropTarget::OnDrop(QWidget* droppedOn, const QMimeData* data) const {
    // The cursor's place isn't tested here; only the moves test it.
    if (!Accepts(data)) return Qt::IgnoreAction;
    if (m_nMask == DragKind::MarketWatch)
        win::PostMessage(ctrl::ParentHandleOf(droppedOn), Msg::ContractsDropped, 0, 0);
    return Qt::MoveAction;
}

bool CGDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        // Accepted data keeps the moves coming; each move decides where it may drop.
        auto* enter = static_cast<QDragEnterEvent*>(event);
        Accepts(enter->mimeData()) ? enter->accept() : enter->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        // The position is relative to the widget that got the event, which may be the viewport, so
        // it is mapped from there and not from m_pWindow.
        const QPoint global =
            static_cast<QWidget*>(watched)->mapToGlobal(move->position().toPoint());
        Answer(*move, OnDragOver(move->mimeData(), global));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        Answer(*drop, OnDrop(m_pWindow, drop->mimeData()));
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
