#pragma once

// Contracts dragged from one list to another. The dragged data says only what kind of list it
// comes from (a number in a MIME type of our own); a target takes data whose kind holds every
// bit of its mask, and its owner then takes the contracts from the source itself.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QColor;
class QMimeData;
class QPixmap;
class QWidget;

// The kind numbers of the lists that start drags, and the masks of the lists that take them.
namespace DragKind {
inline constexpr int SnapshotResults = 102; // source, and the mask of the snapshot selection
inline constexpr int SecurityList = 39;     // source
inline constexpr int PortfolioList = 36;    // mask
inline constexpr int MarketWatch = 7;       // mask: a drop asks the market watch to add them
} // namespace DragKind

// The MIME type of a contract drag; its data is the source's kind number as decimal text.
inline constexpr char kContractDragMime[] = "application/x-zova-contract-kind";

// Starts the drags of the lists that hand out contracts.
class CGDropSource {
public:
    // The dragged data of a list of the kind.
    static std::unique_ptr<QMimeData> DragData(int kind);
    // The picture under the cursor: the first six lines, in 7-point Times New Roman in the
    // colour on white.
    static QPixmap DragImage(const QStringList& lines, const QColor& colour);
    // Runs the drag from the source window with copy and move allowed; the action the target
    // took.
    Qt::DropAction DoDragDrop(QWidget* source, int kind, const QStringList& lines,
                              const QColor& colour);
};

// Takes contracts dropped on a window while the cursor lies inside the target window.
class CGDropTarget : public QObject {
public:
    // Takes the drag events of the window (of its viewport, for a scroll area).
    bool Register(QWidget* window);

    // True when the data carries a kind that holds every bit of the mask.
    bool Accepts(const QMimeData* data) const;
    // Copy while the data is accepted and the screen point lies in the target window; else
    // nothing.
    Qt::DropAction OnDragOver(const QMimeData* data, const QPoint& globalPos) const;
    // Move when the data is accepted (a market-watch target then asks the window dropped on
    // to add the contracts, message 1247 to its parent); else nothing.
    Qt::DropAction OnDrop(QWidget* droppedOn, const QMimeData* data) const;

    QPointer<QWidget> m_pTargetWnd; // whose screen rectangle takes drops; none at first
    int m_nMask = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_pWindow; // the window registered
};
