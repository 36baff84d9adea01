/*
 * Turns a toolbar's buttons and place into comma-separated text and back, and floats or docks the
 * bar. ButtonsText and PositionText read the live bar; ParseButtons and ParsePosition refuse
 * malformed text as a whole, so a partly read layout never reaches ApplyButtons or ApplyPosition.
 * A button is identified by the number in its action's object name, and a minus sign carries a
 * second fact: hidden for a button, docked for a position.
 */
#include "shell/ToolbarLayout.h"

#include "shell/AppData.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace ToolbarLayout {

namespace {

constexpr QChar kSeparator(',');
constexpr int kPositionFields = 4;
constexpr char kFlatProperty[] = "flatLook";

// A whole decimal number, nothing else around it.
std::optional<int> ToolbarLayoutNumber(const QString& text) {
    // toInt accepts blanks around a number, so the comparison with the trimmed text is what
    // refuses " 5".
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || text.isEmpty() || text.trimmed() != text) return std::nullopt;
    return value;
}

QString Entry(const QAction* action) {
    const int id = CommandOf(action);
    return QString::number(action->isVisible() ? id : -id);
}

} // namespace

int CommandOf(const QAction* action) {
    return action->isSeparator() ? 0 : action->objectName().toInt();
}

// The bar separator, 10, separator, separator, hidden 20 gives "10,0,-20". The last action is
// written outside the loop, without a comma and without the separator test.
QString ButtonsText(const QToolBar& bar) {
    const QList<QAction*> actions = bar.actions();
    QString text;
    const qsizetype count = actions.size();
    for (qsizetype i = 0; i + 1 < count; ++i) {
        // The second of two separators in a row is left out (the first button counts as
        // following one).
        if (actions[i]->isSeparator() && (i == 0 || actions[i - 1]->isSeparator())) continue;
        text += Entry(actions[i]) + kSeparator;
    }
    if (count > 0) text += Entry(actions.last());
    return text;
}

// An empty part is no number, so "1,,2" is refused altogether.
std::optional<std::vector<int>> ParseButtons(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    std::vector<int> entries;
    for (const QString& part : text.split(kSeparator)) {
        const std::optional<int> id = ToolbarLayoutNumber(part);
        if (!id) return std::nullopt;
        entries.push_back(*id);
    }
    return entries;
}

// Afterwards the button stands at index `to`. In A B C D, moving 0 to 2 inserts A before D, giving
// B C A D; moving 3 to 1 inserts D before B. A null `before` appends at the end.
void MoveButton(QToolBar& bar, int from, int to) {
    const QList<QAction*> actions = bar.actions();
    if (from == to || from < 0 || to < 0 || from >= actions.size() || to >= actions.size()) return;
    QAction* button = actions[from];
    // Taken out, the buttons after it move up one place.
    QAction* before = to < from ? actions[to] : to + 1 < actions.size() ? actions[to + 1] : nullptr;
    bar.removeAction(button);
    bar.insertAction(before, button);
}

void ApplyButtons(QToolBar& bar, const std::vector<int>& entries) {
    for (std::size_t j = 0; j < entries.size(); ++j) {
        // Fetched anew on each pass, since MoveButton changes the order. On 10 20 30 the entries
        // 30, -10 give first 30 10 20, then hide 10 where it stands.
        const QList<QAction*> actions = bar.actions();
        if (qsizetype(j) >= actions.size()) break;
        const int entry = entries[j];
        if (entry == 0) continue;
        QAction* button = nullptr;
        for (QAction* action : actions)
            if (!action->isSeparator() && CommandOf(action) == std::abs(entry)) button = action;
        if (!button) continue;
        MoveButton(bar, int(actions.indexOf(button)), int(j));
        button->setVisible(entry > 0);
    }
}

QRect ScreenRect(const QToolBar& bar) {
    return QRect(bar.mapToGlobal(QPoint(0, 0)), bar.size());
}

QString PositionText(const QToolBar& bar) {
    const QRect r = ScreenRect(bar);
    // One past the edge: left 100 and width 200 give 300, where QRect::right() would give 299.
    // ParsePosition takes the 1 off again.
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();
    // Docked: the top with a "-" before it, also where the top is 0.
    const QString top =
        IsDocked(bar) ? QLatin1Char('-') + QString::number(r.top()) : QString::number(r.top());
    return QStringLiteral("%1,%2,%3,%4").arg(top).arg(r.left()).arg(bottom).arg(right);
}

std::optional<Position> ParsePosition(const QString& text) {
    const QStringList parts = text.split(kSeparator);
    if (parts.size() != kPositionFields) return std::nullopt;
    int values[kPositionFields];
    for (int i = 0; i < kPositionFields; ++i) {
        const std::optional<int> value = ToolbarLayoutNumber(parts[i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    const int top = values[0], left = values[1], bottom = values[2], right = values[3];
    // The mark is looked for in the text, because "-0" as a number is 0 and would lose it.
    return Position{QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                    parts[0].startsWith(QLatin1Char('-'))};
}

// A bar on which SetFlat was never called counts as flat.
bool IsFlat(const QToolBar& bar) {
    const QVariant flat = bar.property(kFlatProperty);
    return !flat.isValid() || flat.toBool();
}

void SetFlat(QToolBar& bar, bool flat) {
    bar.setProperty(kFlatProperty, flat);
    for (QAction* action : bar.actions())
        if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action)))
            button->setAutoRaise(flat);
    bar.update();
}

bool IsDocked(const QToolBar& bar) {
    return !bar.isFloating();
}

void Float(QMainWindow& frame, QToolBar& bar, const QPoint& topLeft) {
    // A toolbar that is a window of its own keeps its place in the frame's layout, which passes
    // it over, so that it can be dragged back onto the frame.
    bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bar.adjustSize();
    bar.move(topLeft);
    // Needed because setWindowFlags hides the widget.
    bar.show();
    if (QLayout* layout = frame.layout()) layout->invalidate();
}

void DockTop(QMainWindow& frame, QToolBar& bar) {
    // isHidden tells only of an explicit hide, so a bar whose frame is not on screen yet still
    // counts as shown.
    const bool shown = !bar.isHidden();
    frame.addToolBar(Qt::TopToolBarArea, &bar);
    bar.setVisible(shown);
}

void DockBottom(QMainWindow& frame, QToolBar& bar) {
    const bool shown = !bar.isHidden();
    frame.addToolBar(Qt::BottomToolBarArea, &bar);
    bar.setVisible(shown);
}

void Redock(QMainWindow& frame, QToolBar& bar) {
    // On a screen 1000 high, a top of 501 docks at the bottom and 500 at the top.
    if (ScreenRect(bar).top() > gApp.ScreenSize().height() / 2)
        DockBottom(frame, bar);
    else
        DockTop(frame, bar);
}

// A docked position ignores its rectangle and goes to the top area. A floating one is applied only
// when it lies wholly within the frame; otherwise the bar stays as it is.
void ApplyPosition(QMainWindow& frame, QToolBar& bar, const Position& position) {
    if (position.docked) {
        DockTop(frame, bar);
        return;
    }
    if (frame.frameGeometry().contains(position.rect)) Float(frame, bar, position.rect.topLeft());
}

} // namespace ToolbarLayout
