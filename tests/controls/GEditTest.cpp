// Typed edit field: what each input kind lets through, the reports to the owner, and paste.

#include "controls/GEdit.h"
#include "controls/ControlStyles.h"
#include "platform/win/VirtualKeys.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ctrl;

namespace {

// Each test gets its own sink window, which is both the parent of the fields and the receiver of
// their reports. Tests type through Type or Press, read the field's text directly, and read
// reports from the sink once Deliver has run, since key and focus reports are posted.
class GEditTest : public ::testing::Test {
protected:
    // A field of a kind in a window that takes its notifications.
    CGEdit* MakeField(int kind, int keyNotify = 0, int subKind = -1, std::uint32_t style = 0) {
        // The sink owns the field as its Qt parent, so a test needs no delete unless it makes
        // many. All fields made here share one place and the id 1.
        return new win::Final<CGEdit>(QString(), WS_VISIBLE | WS_BORDER | WS_TABSTOP | style,
                                      QRect(10, 10, 200, 24), &sink, 1, kind, keyNotify, 0,
                                      subKind);
    }
    win::Final<NotifySink> sink;
};

// One row of the table: how to set up a field, what it holds, which keys it gets and what must be
// left. The limits go together: decimals is passed on only when integerDigits is 0 or more.
struct KindCase {
    const char* name;
    int kind;
    // For a value list this is the kind whose typing rules apply, and with -1 the list takes no
    // typing.
    int subKind;
    int integerDigits; // -1: the default limits
    int decimals;
    // Changes how digits are joined when the point goes. From 12.34 with three integer digits
    // allowed, Backspace after the point leaves 123 with the check and 1234 without it.
    bool numericCheck;
    const char* start; // text before typing: "a|b" puts the caret between a and b, "a[b]" selects b
    const char* keys;
    const char* expect;
};

// A refused key is dropped and the following ones still count. For the time keys 2435, the 4 is
// refused because 24 is past 23, the 3 completes the hours, and the 5 brings the separator with
// it: 23:5. For the decimal |123, a point in front would leave three decimals where two are
// allowed, so it is refused.
const KindCase kKinds[] = {
    {"free text takes anything", 0, -1, -1, -1, false, "", "a-1.Z", "a-1.Z"},
    {"digits refuse letters and signs", 1, -1, -1, -1, false, "", "a1-2", "12"},
    {"decimal: three integer digits", 2, -1, 3, 2, false, "", "1234", "123"},
    {"decimal: two decimals, one point", 2, -1, 3, 2, false, "", "1..234", "1.23"},
    {"decimal: no point that leaves too many decimals", 2, -1, 3, 2, false, "|123", ".", "123"},
    {"decimal: a digit replaces a full selection", 2, -1, 3, 2, false, "[123]", "4", "4"},
    {"decimal join on Backspace after the point", 2, -1, 3, 2, true, "12.|34", "{BS}", "123"},
    {"decimal join on Delete before the point", 2, -1, 3, 2, true, "12|.34", "{DEL}", "123"},
    {"no join without the numeric check", 2, -1, 3, 2, false, "12.|34", "{BS}", "1234"},
    {"alphanumeric", 3, -1, -1, -1, false, "", "a1-_B", "a1B"},
    {"date by position", 4, -1, -1, -1, false, "", "05JAN2010", "05JAN2010"},
    {"date refuses a letter first", 4, -1, -1, -1, false, "", "J", ""},
    {"date refuses a tenth character", 4, -1, -1, -1, false, "", "05JAN20101", "05JAN2010"},
    {"time: hours up to 23, then the separator", 5, -1, -1, -1, false, "", "2435", "23:5"},
    {"time: minutes up to 59, five characters", 5, -1, -1, -1, false, "", "23591", "23:59"},
    {"time: first digit 0 to 2", 5, -1, -1, -1, false, "", "3", ""},
    {"time: Backspace takes the separator along", 5, -1, -1, -1, false, "23:5", "{BS}", "23"},
    {"time: Backspace after the first digit", 5, -1, -1, -1, false, "2", "{BS}", ""},
    {"time: typing replaces a full selection", 5, -1, -1, -1, false, "[12:30]", "1", "1"},
    {"time: minutes stay within 59 over a selection", 5, -1, -1, -1, false, "23:[4]5", "9",
     "23:45"},
    {"time: hours stay within 23 over a selection", 5, -1, -1, -1, false, "[1]9:3", "2", "19:3"},
    {"time: no third hour digit before the last", 5, -1, -1, -1, false, "2|3", "1", "23"},
    {"time: no third hour digit in front", 5, -1, -1, -1, false, "|13", "2", "13"},
    {"time: a minute after the hours replaces them", 5, -1, -1, -1, false, "12[:30]", "4", "12:4"},
    {"time: a minute typed before the separator", 5, -1, -1, -1, false, "23|:4", "5", "23:54"},
    {"time: a digit replaces the placeholder", 5, -1, -1, -1, false, "HH|:MM", "1", "1"},
    {"time: Backspace keeps the separator between", 5, -1, -1, -1, false, "23:|59", "{BS}",
     "23:59"},
    {"time: Backspace in the minutes keeps them", 5, -1, -1, -1, false, "23:5|9", "{BS}", "23:59"},
    {"time: Backspace at the end", 5, -1, -1, -1, false, "23:59", "{BS}{BS}", "23"},
    {"time: Delete keeps the separator between", 5, -1, -1, -1, false, "23|:59", "{DEL}", "23:59"},
    {"time: Delete of an hour digit", 5, -1, -1, -1, false, "|23:59", "{DEL}", "3:59"},
    {"value list without a sub-kind drops typing", 6, -1, -1, -1, false, "", "ab1", ""},
    {"value list typing by sub-kind", 6, 1, -1, -1, false, "", "a1b2", "12"},
    {"value list typing by the time sub-kind", 6, 5, -1, -1, false, "2|3", "1", "23"},
    {"signed integer: sign only first", 7, -1, -1, -1, false, "", "-1-2", "-12"},
    {"signed integer: plus first", 7, -1, -1, -1, false, "", "+5", "+5"},
    {"signed integer: no second sign", 7, -1, -1, -1, false, "|-5", "-+", "-5"},
    {"signed integer: no digit before the sign", 7, -1, -1, -1, false, "|-5", "3", "-5"},
    {"signed integer: a selected sign is replaced", 7, -1, -1, -1, false, "[-]5", "+", "+5"},
    {"signed amount without the check takes anything", 8, -1, -1, -1, false, "", "ab", "ab"},
    {"signed amount: integer digits", 8, -1, -1, -1, true, "", "123456789", "12345678"},
    {"signed amount: one more with a sign", 8, -1, -1, -1, true, "", "-123456789", "-12345678"},
    {"signed amount: decimals after one point", 8, -1, -1, -1, true, "", "12.34.5", "12.345"},
    {"signed amount: no second sign", 8, -1, -1, -1, true, "|-5", "-+3", "-5"},
    {"decimal 3.7", 9, -1, -1, -1, false, "", "1234.123456789", "123.1234567"},
    {"any text", 10, -1, -1, -1, false, "", "x y", "x y"},
    {"signed number: a fourth digit is taken back", 11, -1, 3, 2, false, "", "1234", "123"},
    {"signed number: sign and decimals", 11, -1, 3, 2, false, "", "-12.345", "-12.34"},
    {"signed number: keypad minus at the start", 11, -1, 3, 2, false, "|12", "{KPMINUS}", "-12"},
    {"signed number: keypad minus on a selection", 11, -1, 3, 2, false, "[12]", "{KPMINUS}", "-"},
    {"signed number: a minus inside is taken back", 11, -1, 3, 2, false, "12", "{KPMINUS}", "12"},
    {"a placeholder goes whole with what is typed", 0, -1, -1, -1, false, "SYM|BOL", "USD", "USD"},
    {"a placeholder goes whole on Backspace", 1, -1, -1, -1, false, "ORD QTY", "{BS}500", "500"},
    {"a date placeholder goes whole", 4, -1, -1, -1, false, "DDMMMYYYY", "05", "05"},
    {"a text that is no placeholder takes what is typed", 0, -1, -1, -1, false, "USDINR", "X",
     "USDINRX"},
};

// What a field of the case's kind may hold: no key of a case may leave anything else.
bool Allowed(const KindCase& c, const QString& text) {
    // A value list is judged by the pattern of its sub-kind, since that is the rule its typing
    // follows.
    const int kind = c.kind == CGEdit::KindValueList ? c.subKind : c.kind;
    // Without limits in the case, three integer digits and seven decimals apply, the same as in
    // the KindDecimal37 pattern.
    const QString digits = QString::number(c.integerDigits < 0 ? 3 : c.integerDigits);
    const QString decimals = QString::number(c.decimals < 0 ? 7 : c.decimals);
    // Kinds that the switch doesn't narrow may hold any text.
    QString pattern = QStringLiteral(".*");
    switch (kind) {
    case CGEdit::KindDigits:
        pattern = "[0-9]*";
        break;
    case CGEdit::KindDecimal: // without the numeric check Backspace may join the digits
        pattern = (c.numericCheck ? "[0-9]{0," + digits + "}" : "[0-9]*") + "(\\.[0-9]{0," +
                  decimals + "})?";
        break;
    case CGEdit::KindAlphaNumeric:
        pattern = "[A-Za-z0-9]*";
        break;
    case CGEdit::KindDate:
        // The three branches are the stages of typing: 05, then 05JAN, then 05JAN2010. Only the
        // position of digits and letters is judged, so 99XYZ would pass as well.
        pattern = "[0-9]{0,2}|[0-9]{2}[A-Za-z]{1,3}|[0-9]{2}[A-Za-z]{3}[0-9]{1,4}";
        break;
    case CGEdit::KindTime: // up to 23:59, or as much of it as is typed
        // The placeholder is allowed because one case starts from it. Either half may be
        // incomplete: deleting the first digit of 23:59 leaves 3:59, which must pass.
        pattern = "HH:MM|([0-9]|[01][0-9]|2[0-3])?(:([0-5][0-9]?)?)?";
        break;
    case CGEdit::KindSignedInteger:
        pattern = "[+-]?[0-9]*";
        break;
    case CGEdit::KindSignedAmount:
        // The pattern sets no number of digits, so the limit of eight is checked only by the
        // expected texts of the table.
        if (c.numericCheck) pattern = "[+-]?[0-9]*(\\.[0-9]*)?";
        break;
    case CGEdit::KindDecimal37:
        pattern = "[0-9]{0,3}(\\.[0-9]{0,7})?";
        break;
    case CGEdit::KindSignedNumber:
        // The digits may be missing altogether, because a keypad minus over a full selection
        // leaves a lone "-". A plus isn't allowed, unlike in the other signed kinds.
        pattern = "-?[0-9]{0," + digits + "}(\\.[0-9]{0," + decimals + "})?";
        break;
    case -1: // a value list that takes no typing
        // An empty pattern between the anchors matches only an empty text.
        pattern = QString();
        break;
    default:
        break;
    }
    // The group makes both anchors hold for the whole pattern. Without it, in a pattern such as
    // that of the date, \A would bind only to the first branch and \z only to the last, and a
    // wrong text could match in part.
    return QRegularExpression("\\A(?:" + pattern + ")\\z").match(text).hasMatch();
}

// The keys of a script one by one: a character, or a named key in braces.
QStringList Keys(const QString& script) {
    QStringList keys;
    for (qsizetype i = 0; i < script.size(); ++i) {
        // A plain character ends where it starts, so one character is cut. A named key is cut with
        // its braces, which Type needs to recognise it: "{BS}500" gives {BS}, 5, 0, 0.
        const qsizetype end = script[i] == QChar('{') ? script.indexOf(QChar('}'), i) : i;
        keys << script.mid(i, end - i + 1);
        i = end;
    }
    return keys;
}

TEST_F(GEditTest, EachKindTakesOnlyWhatItsRulesAllow) {
    for (const KindCase& c : kKinds) {
        CGEdit* edit = MakeField(c.kind, 0, c.subKind);
        // Skipped for -1, so that the field keeps the limits it was made with.
        if (c.integerDigits >= 0) edit->SetDigits(c.integerDigits, c.decimals);
        if (c.numericCheck) edit->EnableNumericCheck();
        // Eleven is the length of the longest expected text, 123.1234567. The shorter limits, such
        // as five characters for a time, therefore come from the field's own rules.
        edit->setMaxLength(11);
        QString start = QString::fromLatin1(c.start);
        // The bracket places are taken before the marks are removed. In "23:[4]5" they are 3 and
        // 5, so the selection starts at 3 and is 5 - 3 - 1 = 1 long. A row uses either brackets or
        // a bar; with neither, the caret stays at the end, where setText leaves it.
        const qsizetype open = start.indexOf(QChar('['));
        const qsizetype close = start.indexOf(QChar(']'));
        start.remove(QChar('[')).remove(QChar(']'));
        const qsizetype caret = start.indexOf(QChar('|'));
        start.remove(QChar('|'));
        edit->setText(start);
        if (open >= 0)
            edit->setSelection(int(open), int(close - open - 1));
        else if (caret >= 0)
            edit->setCursorPosition(int(caret));
        // The keys go in one at a time so that each text on the way is judged too. The final
        // comparison alone would miss a forbidden text that a later key put right.
        for (const QString& key : Keys(QString::fromLatin1(c.keys))) {
            Type(edit, key);
            EXPECT_TRUE(Allowed(c, edit->text())) << c.name << ": \"" << edit->text().toStdString()
                                                  << "\" after " << key.toStdString();
        }
        EXPECT_EQ(edit->text().toStdString(), c.expect) << c.name;
        delete edit;
    }
}

// A click into a field that shows its placeholder takes the placeholder whole, as Tab does;
// into any other text it puts the caret where it falls.
TEST_F(GEditTest, AClickIntoAPlaceholderTakesItWhole) {
    // The click has to give the field the focus, which needs an active window.
    ShowActive(sink);
    for (const char* text : {"SYMBOL", "USDINR"}) {
        CGEdit* edit = MakeField(CGEdit::KindFree);
        edit->setText(QString::fromLatin1(text));
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(8, edit->height() / 2));
        const bool placeholder = QLatin1String(text) == QLatin1String("SYMBOL");
        EXPECT_EQ(edit->selectedText(), placeholder ? QString::fromLatin1(text) : QString())
            << text;
        // Only the length is compared, because where the click falls within USDINR depends on the
        // font. Wherever the caret is, 6 + 3 letters make 9; over the placeholder only the 3 typed
        // ones remain.
        Type(edit, QStringLiteral("EUR"));
        // The symbol keeps its letters, the three typed among them.
        EXPECT_EQ(edit->text().size(), placeholder ? 3 : 9) << text;
        delete edit;
    }
}

TEST_F(GEditTest, SignedNumberRestoresTextAndSelectionBeforeTheRefusedKey) {
    CGEdit* edit = MakeField(CGEdit::KindSignedNumber);
    edit->SetDigits(3, 2);
    Type(edit, "12.3");
    edit->setSelection(0, 2); // "12" selected
    // The text becomes 5.3, 55.3 and 555.3; the last 5 would make a fourth integer digit.
    Type(edit, "5555");       // "5" replaces the selection, the next ones are too many digits
    EXPECT_EQ(edit->text(), "555.3");
    edit->setSelection(1, 1);
    // Accepting it would give 5-5.3. The refusal must bring back the replaced digit and also the
    // selection over it, which the next three checks cover.
    Type(edit, "{KPMINUS}"); // a minus that lands inside the number is refused
    EXPECT_EQ(edit->text(), "555.3");
    EXPECT_EQ(edit->selectionStart(), 1);
    EXPECT_EQ(edit->selectedText(), "5");
    // A simulated keypad minus (no character follows) at the start makes it negative.
    edit->setCursorPosition(0);
    // Moving the caret dropped the selection, so the minus goes in front. The sign doesn't count
    // as one of the three integer digits.
    edit->SimulateKeyDown(win::VK_SUBTRACT, 1, 0x4A);
    EXPECT_EQ(edit->text(), "-555.3");
}

TEST_F(GEditTest, KeysAreReportedByTheKeyNotifyValue) {
    CGEdit* quiet = MakeField(CGEdit::KindFree, 0);
    // With key notify 0 the letter and Up go unreported, while Tab, Enter and Escape are still
    // reported.
    Type(quiet, "a{UP}{TAB}{ENTER}{ESC}");
    EXPECT_EQ(sink.TakeCodes(),
              (std::vector<std::uint32_t>{win::VK_TAB, win::VK_RETURN, win::VK_ESCAPE}));

    CGEdit* loud = MakeField(CGEdit::KindFree, 5);
    Type(loud, "a{UP}");
    Press(loud, Qt::Key_Enter, "\r", Qt::KeypadModifier);
    // Deliver is used instead of TakeCodes, which would clear the notes and answer only the codes;
    // here the whole blocks are checked.
    NotifySink::Deliver();
    ASSERT_EQ(sink.notes.size(), 3u);
    // The code names the key, not the character: a typed "a" is reported as 'A'.
    EXPECT_EQ(sink.notes[0].nm.code, std::uint32_t('A'));
    EXPECT_EQ(sink.notes[1].nm.code, std::uint32_t(win::VK_UP));
    const ctrl::NMGEDIT& enter = sink.notes[2].nm;
    EXPECT_EQ(enter.hwndFrom, loud->GetSafeHwnd());
    EXPECT_EQ(enter.idFrom, 1);
    EXPECT_EQ(sink.notes[2].wParam, 1u);
    EXPECT_EQ(enter.code, std::uint32_t(win::VK_RETURN));
    EXPECT_EQ(enter.flags, 0x011C0001u); // keypad Enter: extended scan code 0x1C, count 1
    // The key notify value itself comes back with each report, so an owner can give its fields
    // different values and tell them apart.
    for (const auto& n : sink.notes)
        EXPECT_EQ(n.nm.userValue, 5);
}

TEST_F(GEditTest, FocusAndDoubleClickNotifications) {
    CGEdit* first = MakeField(CGEdit::KindFree);
    CGEdit* second = MakeField(CGEdit::KindFree);
    first->setText("text");
    first->SetFocusNotify(3);
    EXPECT_EQ(first->SetKillFocusNotify(4), 0);
    ShowActive(sink);
    second->setFocus();
    // Showing the window and moving the focus may already have posted reports of the first field.
    // They are taken out here so that the counts below start from zero.
    sink.TakeCodes();

    first->setFocus();
    EXPECT_TRUE(first->hasSelectedText()); // the whole text is selected on focus
    second->setFocus();
    NotifySink::Deliver();
    // Only the first field has focus notifications turned on, so the second one adds nothing when
    // it loses or gains the focus.
    ASSERT_EQ(sink.notes.size(), 2u);
    EXPECT_EQ(sink.notes[0].nm.code, kNotifyFocus);
    EXPECT_EQ(sink.notes[0].nm.userValue, 3);
    EXPECT_EQ(sink.notes[1].nm.code, kNotifyKillFocus);
    EXPECT_EQ(sink.notes[1].nm.userValue, 4);
    sink.notes.clear();

    // The double click is sent: the owner has it before anything else happens.
    first->SetDblClkNotify(1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(first, &dbl);
    // There is no Deliver before this check: a posted notification would still be waiting and the
    // count would be 0.
    ASSERT_EQ(sink.notes.size(), 1u);
    EXPECT_EQ(sink.notes[0].nm.code, kNotifyDoubleClick);
    // For a double click the flags hold the mouse button and modifier bits, not the key data that
    // a key report carries.
    EXPECT_EQ(sink.notes[0].nm.flags, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(sink.notes[0].nm.userValue, 1);
}

TEST_F(GEditTest, TabStaysInAViewAndMovesOnInADialog) {
    // In a view the owner moves on when it reads the Tab: the field neither moves the focus
    // nor passes Enter or Escape on.
    CGEdit* first = MakeField(CGEdit::KindFree);
    // Gives Tab somewhere to go. With a single field in the window, the focus would stay put
    // whatever the field did with the key.
    MakeField(CGEdit::KindFree);
    ShowActive(sink);
    first->setFocus();
    Type(first, "{TAB}");
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(sink.TakeCodes(), std::vector<std::uint32_t>{win::VK_TAB});

    // In a dialog, Tab goes to the next control and Enter presses the default button.
    QDialog dialog;
    auto* field = new win::Final<CGEdit>(CGEdit::KindDigits, 0, -1, &dialog);
    // Qt's tab order follows the order of creation, so this field is the next stop after the
    // first.
    auto* other = new win::Final<CGEdit>(CGEdit::KindDigits, 0, -1, &dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    // A plain button doesn't close a dialog by itself. Through this connection, the Accepted
    // result shows that Enter got from the field to the default button.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    ShowActive(dialog);
    field->setFocus();
    Type(field, "{TAB}");
    EXPECT_TRUE(other->hasFocus());
    Type(other, "{ENTER}");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(GEditTest, PasteIsRefusedByEveryRouteWhenTurnedOff) {
    QGuiApplication::clipboard()->setText("99");
    CGEdit* edit = MakeField(CGEdit::KindFree);
    ShowActive(sink);
    edit->setFocus();
    // Pasting has to work first, or the empty text after EnablePaste(0) would prove nothing.
    Type(edit, "{CTRLV}");
    EXPECT_EQ(edit->text(), "99");

    edit->clear();
    edit->EnablePaste(0);
    Type(edit, "{CTRLV}");
    // Shift+Insert is the other paste key, and the clipboard still holds 99 for it.
    Press(edit, Qt::Key_Insert, {}, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "");

    // No context menu either (a shown one would be closed and counted here).
    int menus = 0;
    // The timer is started before the event because a menu may run its own loop and hold up
    // sendEvent until it is closed.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++menus;
            popup->close();
        }
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(edit, &menu);
    // Lets the timer fire when no menu ran a loop. Otherwise the count would be 0 without anything
    // having looked for a popup, and the timer would still refer to a local variable.
    QCoreApplication::processEvents();
    EXPECT_EQ(menus, 0);
}

TEST_F(GEditTest, StylesAndDigitLimits) {
    CGEdit* upper = MakeField(CGEdit::KindAlphaNumeric, 0, -1, ES_UPPERCASE);
    Type(upper, "ab1");
    EXPECT_EQ(upper->text(), "AB1");

    // A kind with the top bit set is the kind of its low bits, in a field that does not scroll.
    auto* narrow = new win::Final<CGEdit>(QString(), WS_VISIBLE | WS_BORDER, QRect(10, 40, 40, 24),
                                          &sink, 2, static_cast<int>(0x80000001u), 0, 0);
    EXPECT_EQ(narrow->GetInputType(), CGEdit::KindDigits);
    // The letter is refused, then digits are taken until the field of 40 pixels is full. How many
    // fit depends on the font, so the checks ask for the first digits and for a text narrower than
    // the field, not for an exact text.
    Type(narrow, "a1234567890123456789");
    EXPECT_FALSE(narrow->text().isEmpty());
    EXPECT_TRUE(narrow->text().startsWith("123"));
    EXPECT_LT(narrow->fontMetrics().horizontalAdvance(narrow->text()), 40);

    CGEdit* decimal = MakeField(CGEdit::KindDecimal);
    decimal->SetDigits(3, 2);
    // setText isn't held to the digit limits as typing is, so the long number stands until
    // ApplyDigitLimits cuts it. The first digits of each part stay: 12345 becomes 123, and 6789
    // becomes 67 without rounding.
    decimal->setText("12345.6789");
    EXPECT_EQ(decimal->ApplyDigitLimits(), 1);
    EXPECT_EQ(decimal->text(), "123.67");
    // This number is within both limits, so the answer is 0 and the text stays as it was,
    // including the minus that typing into this kind doesn't allow.
    decimal->setText("-1.5");
    EXPECT_EQ(decimal->ApplyDigitLimits(), 0);
    EXPECT_EQ(decimal->text(), "-1.5");
}

} // namespace
