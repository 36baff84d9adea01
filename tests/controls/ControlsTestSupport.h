#pragma once

// What the control tests share: a window that records the notifications its controls send, and
// key presses as the platform delivers them.

#include "controls/ControlNotify.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/WinMessages.h"
#include "tests/platform/WinTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

// A window (a message target) that keeps a copy of every WM_NOTIFY it gets.
class NotifySink : public QWidget, public win::CMsgTarget {
public:
    struct Note {
        win::WPARAM wParam = 0;
        ctrl::NMGEDIT nm{};
        int x = 0; // read from the block only for senders of NMGPOINT blocks
        int y = 0;
    };

    // pointBlocks: the senders are labels or buttons, whose blocks carry a point.
    explicit NotifySink(bool pointBlocks = false) {
        resize(400, 300);
        CreateHandle();
        OnMessage(win::WM_NOTIFY, [this, pointBlocks](win::WPARAM w, win::LPARAM l) {
            Note note{w, *reinterpret_cast<const ctrl::NMGEDIT*>(l)};
            if (pointBlocks) {
                const auto* block = reinterpret_cast<const ctrl::NMGPOINT*>(l);
                note.x = block->x;
                note.y = block->y;
            }
            notes.push_back(note);
            return win::LRESULT(1);
        });
    }
    ~NotifySink() override { DestroyHandle(); }

    // Delivers what was posted, and what that posted in turn (a key handed back to a field
    // posts its report).
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }

    // Delivers the posted notifications and answers the codes received since the last call.
    std::vector<std::uint32_t> TakeCodes() {
        Deliver();
        std::vector<std::uint32_t> codes;
        for (const Note& n : notes)
            codes.push_back(n.nm.code);
        notes.clear();
        return codes;
    }

    std::vector<Note> notes;
};

// Shows a window and makes it the active one, so that its controls can take the focus.
inline void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
}

inline void Press(QWidget* target, int key, const QString& text = {},
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
}

// Types a script: characters as they are, and {BS} {DEL} {LEFT} {RIGHT} {HOME} {END} {UP}
// {DOWN} {TAB} {ENTER} {ESC} {KPMINUS} (keypad minus) {CTRLV} {CTRLA} as those keys.
inline void Type(QWidget* target, const QString& script) {
    struct Named {
        const char* name;
        int key;
        const char* text;
        Qt::KeyboardModifiers mods;
    };
    static const Named kNamed[] = {
        {"BS", Qt::Key_Backspace, "\b", Qt::NoModifier},
        {"DEL", Qt::Key_Delete, "", Qt::NoModifier},
        {"LEFT", Qt::Key_Left, "", Qt::NoModifier},
        {"RIGHT", Qt::Key_Right, "", Qt::NoModifier},
        {"HOME", Qt::Key_Home, "", Qt::NoModifier},
        {"END", Qt::Key_End, "", Qt::NoModifier},
        {"UP", Qt::Key_Up, "", Qt::NoModifier},
        {"DOWN", Qt::Key_Down, "", Qt::NoModifier},
        {"TAB", Qt::Key_Tab, "\t", Qt::NoModifier},
        {"ENTER", Qt::Key_Return, "\r", Qt::NoModifier},
        {"ESC", Qt::Key_Escape, "\x1b", Qt::NoModifier},
        {"KPMINUS", Qt::Key_Minus, "-", Qt::KeypadModifier},
        {"CTRLV", Qt::Key_V, "\x16", Qt::ControlModifier},
        {"CTRLA", Qt::Key_A, "\x01", Qt::ControlModifier},
    };
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c == QChar('{')) {
            const qsizetype end = script.indexOf(QChar('}'), i);
            const QString name = script.mid(i + 1, end - i - 1);
            for (const Named& n : kNamed)
                if (name == QLatin1String(n.name))
                    Press(target, n.key, QString::fromLatin1(n.text), n.mods);
            i = end;
            continue;
        }
        int key = Qt::Key_unknown;
        if (c.isLetter())
            key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        else if (c.isDigit())
            key = Qt::Key_0 + (c.unicode() - '0');
        else if (c == QChar('.'))
            key = Qt::Key_Period;
        else if (c == QChar('-'))
            key = Qt::Key_Minus;
        else if (c == QChar('+'))
            key = Qt::Key_Plus;
        else if (c == QChar(':'))
            key = Qt::Key_Colon;
        else if (c == QChar(' '))
            key = Qt::Key_Space;
        Press(target, key, QString(c));
    }
}
