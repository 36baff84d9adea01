/*
 * Runs a line edit whose typing rules depend on a numeric kind, and reports keys, focus changes
 * and double clicks to an owner window as WM_NOTIFY blocks. A key press becomes a virtual key for
 * OnKeyDown, which reports it and may hold back its default action; a key that types a character
 * then goes to OnChar, which decides whether Qt inserts it. Keys posted to the field take the same
 * path, while SimulateKeyDown stops before the character. Init has to run before SetStyle, because
 * SetStyle writes into the validator that Init installs.
 */
#include "controls/GEdit.h"

#include "controls/ControlStyles.h"
#include "platform/win/DialogItems.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <utility>

using namespace ctrl;

namespace {

// Upper-cases what is typed into an upper-case field, and keeps a field that does not scroll
// from taking more text than it shows.
class FieldValidator : public QValidator {
public:
    explicit FieldValidator(QLineEdit* edit, std::function<int()> visibleWidth)
        : QValidator(edit), m_edit(edit), m_visibleWidth(std::move(visibleWidth)) {}
    bool upper = false;
    bool fitWidth = false;

    State validate(QString& input, int&) const override {
        if (upper) input = input.toUpper();
        // Invalid makes the line edit take back a typed change, so the text from before the key
        // stays.
        if (fitWidth && m_edit->fontMetrics().horizontalAdvance(input) > m_visibleWidth())
            return Invalid;
        return Acceptable;
    }

private:
    QLineEdit* m_edit;
    std::function<int()> m_visibleWidth;
};

// The character a key press types, as the original character message carries it: Backspace 8,
// Tab 9, Enter 13, Escape 27, Ctrl+V 22, or a printable character; none for other keys and
// shortcuts.
QChar TypedChar(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Delete:
        // Delete can arrive with character 127 as its text; giving none keeps it an editing key,
        // handled by OnKeyDown and the default action.
        return {};
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = e.modifiers();
    // Ctrl+Alt+V fails this test and ends at the next line, which gives no character for it.
    if (e.key() == Qt::Key_V && (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return QChar(22);
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    const QString text = e.text();
    if (text.isEmpty()) return {};
    const QChar c = text.front();
    return c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar() : c;
}

// The placeholders that name a field while nothing is typed in it: the string table's and those
// the windows write themselves.
const QStringList& Placeholders() {
    // The list is built once, at the first question, so the string table has to be readable by
    // then and later changes to it go unseen.
    static const QStringList kPlaceholders = [] {
        QStringList texts;
        for (const std::uint16_t id :
             {IDS_SYMBOL_PLACEHOLDER, IDS_DATE_PLACEHOLDER, IDS_STRIKE_PLACEHOLDER,
              IDS_QUANTITY_PLACEHOLDER, IDS_PRICE_PLACEHOLDER, IDS_DISCLOSED_PLACEHOLDER,
              IDS_ACCOUNT_PLACEHOLDER, IDS_REMARKS_PLACEHOLDER, IDS_BRANCH_PLACEHOLDER,
              IDS_USER_PLACEHOLDER, IDS_INSTRUMENT_PLACEHOLDER, IDS_YIELD_PLACEHOLDER})
            texts << StringTable::LoadString(id);
        for (const char* text :
             {"Symbol", "Strike", "EXPIRY", "HH:MM", "TRADE NUMBER", "PARTICIPANT", "CPID",
              "BROKER ID", "MF QTY", "AU NO", "DAYS", "QUOTE PRC", "VAL PRC"})
            texts << QString::fromLatin1(text);
        return texts;
    }();
    return kPlaceholders;
}

} // namespace

CGEdit::CGEdit(int kind, int listMode, int subKind, QWidget* parent) : QLineEdit(parent) {
    Init(kind, listMode, subKind);
}

CGEdit::CGEdit(const QString& items, std::uint32_t style, const QRect& rect, QWidget* parent,
               int id, int kind, int keyNotify, int listMode, int subKind)
    : QLineEdit(parent) {
    Init(kind, listMode, subKind);
    m_nKeyNotify = keyNotify;
    // The sign is read from the argument, because Init has already removed it from m_nKind. This
    // has to be set before SetStyle, which derives the fit rule from it.
    m_bAutoScroll = kind >= 0;
    SetCtrlId(id);
    setGeometry(rect);
    SetStyle(style | WS_CHILD | (m_bAutoScroll ? ES_AUTOHSCROLL : 0));
    ApplyWindowStyle(this, m_dwStyle);
    SetItemsText(items);
}

void CGEdit::Init(int kind, int listMode, int subKind) {
    // A negative kind carries the real kind in its low 16 bits: -65533 is 0xFFFF0003 and gives
    // kind 3. In the constructor with a style, the sign also turns scrolling off.
    m_nKind = kind < 0 ? (kind & 0xFFFF) : kind;
    m_nListMode = listMode;
    m_nSubKind = subKind;
    // Text comes in only through the typing rules: no input-method commits, no drops.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // The room for text is the style's contents rectangle less both side margins and 4 more
    // pixels: 100 wide with margins of 2 leaves 92. It is worked out at each validation that needs
    // it, so a resized field uses its new width at once.
    setValidator(new FieldValidator(this, [this] {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).width() -
               textMargins().left() - textMargins().right() - 4;
    }));
    // The signal fires for text set by code as well as for typing, so both go through the check.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_nKind == KindSignedNumber) CheckSignedNumber();
    });
    CreateHandle();
    OnMessage(win::WM_KEYDOWN, [this](win::WPARAM vk, win::LPARAM keyData) {
        // A key posted to the field (the calendar hands Tab, Enter and Escape back) runs as if
        // typed, character included.
        if (auto e = KeyPressFor(vk, keyData, true)) QCoreApplication::sendEvent(this, e.get());
        return win::LRESULT(0);
    });
}

CGEdit::~CGEdit() {
    m_List.clear();
    // The calendar is a child of another widget, and deleting that parent deletes the calendar
    // with it.
    if (m_pCalendar) delete m_pCalendar->parentWidget();
    DestroyHandle();
}

void CGEdit::SetCtrlId(int id) {
    m_nCtrlId = id;
    setObjectName(win::DialogItemName(id));
}

// Replaces the whole style, so bits left out are switched off. ES_RIGHT wins over ES_CENTER when
// both are given.
void CGEdit::SetStyle(std::uint32_t style) {
    m_dwStyle = style;
    setEchoMode((style & ES_PASSWORD) ? Password : Normal);
    setReadOnly(style & ES_READONLY);
    const Qt::Alignment horizontal = (style & ES_RIGHT)    ? Qt::AlignRight
                                     : (style & ES_CENTER) ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignVCenter);
    // The cast relies on the validator being the one from Init; installing another type on this
    // field would break it.
    auto* v = static_cast<FieldValidator*>(const_cast<QValidator*>(validator()));
    v->upper = style & ES_UPPERCASE;
    // Fitting follows m_bAutoScroll and not the ES_AUTOHSCROLL bit, so a later style can't change
    // it.
    v->fitWidth = !m_bAutoScroll;
}

void CGEdit::SetFieldText(const QString& text) {
    setText(text);
    // Setting text leaves Qt's caret at the end; moving it back shows the beginning of a text
    // longer than the field.
    setCursorPosition(0);
}

CGEdit::Selection CGEdit::GetSel() const {
    // With nothing selected, start and end are both the caret, which is how SetLimitText tells a
    // caret from a selection.
    if (!hasSelectedText()) return {cursorPosition(), cursorPosition()};
    const int start = selectionStart();
    return {start, start + int(selectedText().size())};
}

bool CGEdit::WholeTextSelected() const {
    return hasSelectedText() && selectedText().size() == text().size();
}

// The receiver gets a pointer into the ring, and the block is overwritten once kNotifyBlocks more
// notifications have been made, so a handler must not keep it. An owner set in m_hOwner is told
// instead of the parent. Sending waits for the handler; posting queues the message.
void CGEdit::Notify(std::uint32_t code, std::uint32_t flags, std::int32_t userValue, bool send) {
    // Each notification takes the next block of the ring, so that notifications still queued
    // for the owner keep their contents.
    NMGEDIT& nm = m_nm[m_nNextBlock];
    // The index moves on before the message goes out, so a notification raised while a sent one is
    // being handled takes another block.
    m_nNextBlock = (m_nNextBlock + 1) % kNotifyBlocks;
    nm = NMGEDIT{GetSafeHwnd(), m_nCtrlId, code, flags, userValue};
    const win::HWND target = m_hOwner ? m_hOwner : ParentHandleOf(this);
    if (!target) return;
    const auto wParam = static_cast<win::WPARAM>(m_nCtrlId);
    const auto lParam = reinterpret_cast<win::LPARAM>(&nm);
    if (send)
        win::SendMessage(target, win::WM_NOTIFY, wParam, lParam);
    else
        win::PostMessage(target, win::WM_NOTIFY, wParam, lParam);
}

// Text already in the field stays as it is until ApplyDigitLimits is called.
void CGEdit::SetDigits(int integerDigits, int decimals) {
    m_nIntDigits = integerDigits;
    m_nDecDigits = decimals;
}

// Cuts surplus digits without rounding: with limits 3 and 2, 12345.678 becomes 123.67. The result
// is 1 whenever the limits were applied, even if nothing had to be cut, and 0 for another kind,
// for a limit of zero or less, or for text holding anything but digits and one point.
int CGEdit::ApplyDigitLimits() {
    if (m_nKind != KindDecimal || m_nIntDigits <= 0 || m_nDecDigits <= 0) return 0;
    const QString t = text();
    const bool plain = t.count(QChar('.')) <= 1 && std::all_of(t.begin(), t.end(), [](QChar c) {
                           return (c >= QChar('0') && c <= QChar('9')) || c == QChar('.');
                       });
    if (!plain) return 0;
    const qsizetype point = t.indexOf(QChar('.'));
    const QString integerPart = point < 0 ? t : t.left(point);
    const QString decimals = point < 0 ? QString() : t.mid(point + 1);
    if (integerPart.size() > m_nIntDigits || decimals.size() > m_nDecDigits)
        setText(integerPart.left(m_nIntDigits) +
                (point < 0 ? QString() : QChar('.') + decimals.left(m_nDecDigits)));
    return 1;
}

// With 8 characters in the field a limit of 5 sets 8, and it stays at 8 until a later call, even
// if the text gets shorter.
void CGEdit::SetLimitText(int limit) {
    // The original control keeps a text longer than a new limit; Qt would cut it.
    const int length = std::max(limit, int(text().size()));
    if (length == maxLength()) return;
    // A new length moves Qt's caret to the end: keep it where it is.
    const Selection sel = GetSel();
    // A negative length selects backwards and leaves the caret at the front: a selection from 2 to
    // 5 with its caret at 2 is rebuilt as setSelection(5, -3).
    const bool caretAtStart = hasSelectedText() && cursorPosition() == sel.start;
    setMaxLength(length);
    if (sel.start == sel.end)
        setCursorPosition(sel.start);
    else if (caretAtStart)
        setSelection(sel.end, sel.start - sel.end);
    else
        setSelection(sel.start, sel.end - sel.start);
}

// Copies the active colours into the disabled group, so that a disabled field looks like an
// enabled one. Clearing the flag resets the whole palette, and colours given by SetColours go with
// it.
void CGEdit::SetIgnoreEnable(int flag) {
    m_bIgnoreEnable = flag;
    if (!flag) {
        setPalette(QPalette());
        return;
    }
    QPalette p = palette();
    for (QPalette::ColorRole role :
         {QPalette::Base, QPalette::Text, QPalette::Window, QPalette::WindowText})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    setPalette(p);
}

// Selected text shows the two colours swapped, and the disabled group gets the same colours as the
// others.
void CGEdit::SetColours(const QColor& back, const QColor& text) {
    QPalette p = palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, back);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Highlight, text);
        p.setColor(group, QPalette::HighlightedText, back);
    }
    setPalette(p);
}

int CGEdit::SetKeyNotify(int value) {
    m_nKeyNotify = value;
    return 1;
}

int CGEdit::SetFocusNotify(int value) {
    m_nFocusNotify = value;
    return 1;
}

// Gives back the previous value, as SetDblClkNotify does, so a caller can restore it; the two
// setters above give back 1.
int CGEdit::SetKillFocusNotify(int value) {
    return std::exchange(m_nKillFocusNotify, value);
}

int CGEdit::SetDblClkNotify(int flag) {
    return std::exchange(m_bDblClkNotify, flag);
}

void CGEdit::SimulateKeyDown(win::UINT key, win::UINT repeat, win::UINT flags) {
    // Packs the repeat count into the low word and the flags into the high word, as in a key
    // message: repeat 1 and flags 2 give 0x00020001.
    const auto keyData = static_cast<win::LPARAM>(
        win::MAKELONG(static_cast<win::WORD>(repeat), static_cast<win::WORD>(flags)));
    if (!OnKeyDown(static_cast<int>(key), keyData) || IsDialogKey(static_cast<int>(key))) return;
    auto e = KeyPressFor(key, keyData, false);
    // Only keys that type nothing act here, such as Delete and the arrows. Backspace counts as
    // character 8, so it gets no further than OnKeyDown.
    if (e && TypedChar(*e).isNull()) DefaultKey(e.get());
}

// The result says whether the key's default action may go on. keyPressEvent heeds it only for keys
// without a character, such as Delete and the arrows; characters, Backspace among them, are left
// to OnChar.
bool CGEdit::OnKeyDown(int vk, win::LPARAM keyData) {
    const auto flags = static_cast<std::uint32_t>(keyData);
    // The flag holds for one key press; left set, it would make keyPressEvent swallow the next
    // character too.
    m_bSignApplied = false;
    // With key notification on, each key is reported here. The later calls in this method run only
    // when it is off, so no key is reported twice.
    if (m_nKeyNotify) Notify(static_cast<std::uint32_t>(vk), flags, m_nKeyNotify, false);
    if (m_nListMode && !m_bTypeAhead && HasCombo()) {
        CompleteKey(vk);
        // Up and Down belong to the completion; the editing keys (Delete, Ctrl+A, the caret
        // keys) edit the field as anywhere else, so that a selected placeholder can be cleared.
        return vk != win::VK_UP && vk != win::VK_DOWN;
    }
    switch (m_nKind) {
    case KindDecimal:
        if (JoinDecimal(vk, m_nIntDigits)) return false;
        break;
    case KindDecimal37:
        // This kind has a fixed 3 digits before the point, whatever SetDigits was given; the
        // number has to agree with the one in OnChar.
        if (JoinDecimal(vk, 3)) return false;
        break;
    case KindDate:
        DateKey(vk);
        break;
    case KindTime:
        if (vk == win::VK_DELETE && !TimeDeleteAllowed()) return false;
        break;
    case KindValueList:
        if (m_nSubKind == KindDecimal || m_nSubKind == KindDecimal37) {
            if (JoinDecimal(vk, m_nSubKind == KindDecimal ? m_nIntDigits : 3)) return false;
        } else if (m_nSubKind == KindDate) {
            DateKey(vk);
        }
        if (vk == win::VK_BACK || vk == win::VK_DELETE) return false;
        if (vk == win::VK_UP || vk == win::VK_DOWN) {
            StepList(vk == win::VK_DOWN);
            if (!m_nKeyNotify) Notify(static_cast<std::uint32_t>(vk), flags, 0, false);
            return false;
        }
        break;
    case KindSignedNumber:
        // The text is saved before SignStep and the selection after it; both precede the
        // character, which goes in only after OnKeyDown returns.
        m_strPrevText = text();
        SignStep(vk);
        m_PrevSel = GetSel();
        break;
    default:
        break;
    }
    if (!m_nKeyNotify && IsDialogKey(vk)) Notify(static_cast<std::uint32_t>(vk), flags, 0, false);
    return true;
}

CGEdit::CharStep CGEdit::OnChar(QChar c) {
    const bool backspace = c == QChar(8);
    // A point and Backspace skip the list handling and are judged by the field's kind below.
    if (m_nListMode && c != QChar('.') && !backspace) {
        if (!m_bTypeAhead) return CharStep::InsertThenComplete;
        // Enter and Tab are dropped without becoming part of the type-ahead.
        if (c != QChar(13) && c != QChar(9)) TypeAhead(c);
        return CharStep::Drop;
    }
    // When paste is allowed, Ctrl+V still has to pass the rule of the kind: the digit and
    // alphanumeric kinds drop it, because 22 is not among the control characters they take.
    if (c == QChar(22) && !m_bPaste) return CharStep::Drop;

    const bool digit = c >= QChar('0') && c <= QChar('9');
    const bool control = backspace || c == QChar(9) || c == QChar(13);
    const bool letter =
        (c >= QChar('a') && c <= QChar('z')) || (c >= QChar('A') && c <= QChar('Z'));
    const auto accept = [](bool ok) { return ok ? CharStep::Insert : CharStep::Drop; };

    int kind = m_nKind;
    if (kind == KindValueList) {
        kind = m_nSubKind;
        // A value list takes typing only by a sub-kind of these rules.
        if (kind < KindDigits || kind > KindAnyText || kind == KindValueList ||
            kind == KindSignedInteger)
            return CharStep::Drop;
    }
    switch (kind) {
    case KindDigits:
        return accept(digit || control);
    case KindDecimal:
        return DecimalChar(c, m_nIntDigits, m_nDecDigits);
    case KindDecimal37:
        return DecimalChar(c, 3, 7);
    case KindAlphaNumeric:
        return accept(letter || digit || control);
    case KindDate:
        return DateChar(c);
    case KindTime:
        return TimeChar(c);
    case KindSignedInteger:
        return SignedIntegerChar(c);
    case KindSignedAmount:
        // With the numeric check off, this kind takes any character.
        return m_bNumericCheck ? AmountChar(c) : CharStep::Insert;
    // The signed-number kind ends here and takes any character; its check runs after the text has
    // changed, from the signal connected in Init.
    default:
        return CharStep::Insert;
    }
}

void CGEdit::DefaultKey(QKeyEvent* e) {
    // The base class may mark the event as ignored, so the accept has to follow this call.
    QLineEdit::keyPressEvent(e);
    // The original control keeps every key it gets: nothing goes on to the parent.
    e->accept();
}

bool CGEdit::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress && IsFocusTab(*static_cast<QKeyEvent*>(e))) {
        keyPressEvent(static_cast<QKeyEvent*>(e)); // reported before any focus moves
        return true;
    }
    return QLineEdit::event(e);
}

// Compares the exact text, case included, so typed text that equals a placeholder is treated as
// one.
bool CGEdit::IsPlaceholder(const QString& text) {
    return Placeholders().contains(text);
}

// The order matters: a placeholder is selected first so that the key replaces it, then OnKeyDown
// reports the key, then Tab, Enter and Escape are settled, and only what is left can reach OnChar
// and change the text.
void CGEdit::keyPressEvent(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    const int vk = static_cast<int>(key.vk);
    // A placeholder is no part of what is typed: a character, Backspace or Delete takes it whole.
    const QChar typed = TypedChar(*e);
    if (IsPlaceholder(text()) && !WholeTextSelected() &&
        (vk == win::VK_BACK || vk == win::VK_DELETE || (!typed.isNull() && typed.isPrint())))
        selectAll();
    // A key without a virtual key code skips OnKeyDown and keeps its default action.
    const bool keyDefault = vk == 0 || OnKeyDown(vk, key.lParam);
    if (IsDialogKey(vk)) {
        if (InDialogWindow(this)) {
            if (vk == win::VK_TAB) {
                // Shift+Tab arrives as Key_Backtab, so the comparison is false for it and the
                // focus moves back.
                focusNextPrevChild(e->key() == Qt::Key_Tab);
            } else {
                QLineEdit::keyPressEvent(e); // ignored there: Enter and Escape go to the dialog
                return;
            }
        }
        // Outside a dialog the key ends here with its notification; moving the focus is left to
        // the window that receives it.
        e->accept();
        return;
    }
    const QChar c = typed;
    if (c.isNull()) {
        // Shift+Insert pastes without typing a character, so OnChar doesn't see it and a field
        // without paste has to stop it here.
        if (keyDefault && (m_bPaste || !e->matches(QKeySequence::Paste)))
            DefaultKey(e);
        else
            e->accept();
        return;
    }
    if (m_bSignApplied) { // the keypad minus already made the number negative
        e->accept();
        return;
    }
    switch (OnChar(c)) {
    case CharStep::Drop:
        e->accept();
        break;
    case CharStep::Insert:
        DefaultKey(e);
        break;
    case CharStep::InsertThenComplete:
        // The character goes in first, because CompleteChar works on the text that includes it.
        DefaultKey(e);
        CompleteChar();
        break;
    }
}

void CGEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    selectAll();
    // A remembered limit of -1 means there is none. Applying it again lets a limit that was
    // widened for a long text shrink once the text is shorter.
    if (m_nRememberedLimit != -1) SetLimitText(m_nRememberedLimit);
    if (m_nFocusNotify) Notify(kNotifyFocus, 0, m_nFocusNotify, false);
}

void CGEdit::focusOutEvent(QFocusEvent* e) {
    CloseCalendar();
    QLineEdit::focusOutEvent(e);
    // Posted, so the owner handles it after this focus change has run its course.
    if (m_nKillFocusNotify) Notify(kNotifyKillFocus, 0, m_nKillFocusNotify, false);
}

void CGEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    // Sent and not posted, so the owner has dealt with the double click before the base class
    // selects the word.
    if (m_bDblClkNotify) Notify(kNotifyDoubleClick, MouseKeyFlags(*e), 1, true);
    QLineEdit::mouseDoubleClickEvent(e);
}

void CGEdit::mouseReleaseEvent(QMouseEvent* e) {
    // The middle button pastes the selection clipboard: a paste like any other.
    if (!m_bPaste && e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
    // A click into a placeholder takes it whole, as Tab does.
    if (e->button() == Qt::LeftButton && !hasSelectedText() && IsPlaceholder(text())) selectAll();
}

void CGEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The standard menu offers Paste, so without paste the whole menu is held back; accepting the
    // event keeps it from going on to the parent.
    if (m_bPaste)
        QLineEdit::contextMenuEvent(e);
    else
        e->accept();
}
