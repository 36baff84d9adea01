// Value list of the typed edit field (stepping, wrap, selection by text, type-ahead) and
// completion from a combo box.

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "platform/win/VirtualKeys.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

CGEdit* MakeList(QWidget* parent, const QString& items, int listMode = 0) {
    return new win::Final<CGEdit>(items, ctrl::WS_VISIBLE, QRect(0, 0, 120, 24), parent, 2,
                                  CGEdit::KindValueList, 0, listMode, -1);
}

TEST(GEditList, UpAndDownStepThroughTheItemsAndWrapOnlyWhenAsked) {
    win::Final<NotifySink> sink;
    CGEdit* edit = MakeList(&sink, "BUY\nSELL");
    EXPECT_EQ(edit->text(), "BUY");
    EXPECT_EQ(edit->GetCurItemId(), 0u); // shown, but no item is current yet

    std::vector<QString> shown;
    for (int i = 0; i < 4; ++i) {
        Type(edit, "{DOWN}");
        shown.push_back(edit->text());
    }
    // Without a current item the first Down empties the field, then the items follow.
    EXPECT_EQ(shown, (std::vector<QString>{"", "BUY", "SELL", "SELL"}));
    EXPECT_EQ(edit->GetCurItemId(), 2u);
    EXPECT_EQ(edit->selectedText(), "SELL");

    edit->SetListWrap(1);
    Type(edit, "{DOWN}");
    EXPECT_EQ(edit->text(), "BUY");
    Type(edit, "{UP}");
    EXPECT_EQ(edit->text(), "SELL");
    // With key notify 0 each step is still reported.
    EXPECT_EQ(sink.TakeCodes().size(), 6u);

    // Backspace and Delete are swallowed.
    Type(edit, "{END}{BS}{DEL}");
    EXPECT_EQ(edit->text(), "SELL");
}

TEST(GEditList, ItemsAreSelectedByTextAndAddedOnlyToValueLists) {
    win::Final<NotifySink> sink;
    CGEdit* edit = MakeList(&sink, "BUY\nSELL\nSELF");
    EXPECT_EQ(edit->SelectListItem("SEL", 0, 0), 1);
    EXPECT_EQ(edit->text(), "SELL"); // the first of the items holding the text
    EXPECT_EQ(edit->GetCurItemId(), 2u);
    EXPECT_EQ(edit->SelectListItem("HOLD", 9, 0), 0);
    EXPECT_EQ(edit->SelectListItem("HOLD", 9, 1), 1);
    EXPECT_EQ(edit->GetCurItemId(), 9u);
    edit->ClearList();
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(edit->GetCurItemId(), 0u);

    // A single-line items text is shown and becomes the current item.
    CGEdit* single = MakeList(&sink, "IOC");
    EXPECT_EQ(single->GetCurItemId(), 1u);

    win::Final<CGEdit> decimal(CGEdit::KindDecimal);
    EXPECT_EQ(decimal.AddListItem("X", 1), 0);
    EXPECT_EQ(decimal.SetTypeAhead(1), 0);
}

TEST(GEditList, TypeAheadShowsTheFirstItemStartingWithWhatWasTyped) {
    win::Final<NotifySink> sink;
    CGEdit* edit = MakeList(&sink, "BUY\nSELL", 1);
    edit->clear();
    edit->SetTypeAhead(1);
    Type(edit, "s");
    EXPECT_EQ(edit->text(), "SELL");
    EXPECT_EQ(edit->selectedText(), "ELL");
    EXPECT_EQ(edit->GetCurItemId(), 2u);
    Type(edit, "x"); // no item starts with "SX": nothing changes
    EXPECT_EQ(edit->text(), "SELL");
    EXPECT_EQ(edit->selectedText(), "ELL");
    Type(edit, "e");
    EXPECT_EQ(edit->selectedText(), "LL");
}

TEST(GEditList, TypingCompletesFromTheLinkedCombo) {
    win::Final<NotifySink> sink;
    QComboBox combo(&sink);
    combo.addItems({"ABCD", "ABCXYZ", "EUR"});
    auto* edit = new win::Final<CGEdit>(QString(), ctrl::WS_VISIBLE, QRect(0, 0, 120, 24), &sink, 3,
                                        CGEdit::KindFree, 0, 1);
    edit->SetAutoCompleteCombo(&combo);

    Type(edit, "ABC");
    EXPECT_EQ(edit->text(), "ABCD");
    EXPECT_EQ(edit->selectedText(), "D");
    Type(edit, "X");
    EXPECT_EQ(edit->text(), "ABCXYZ");
    EXPECT_EQ(edit->selectedText(), "YZ");

    // Down and Up walk the matches, keeping what was typed.
    edit->SetAutoCompleteCombo(&combo);
    edit->setText("ab");
    Type(edit, "c");
    EXPECT_EQ(edit->text(), "ABCD");
    Type(edit, "{DOWN}");
    EXPECT_EQ(edit->text(), "ABCXYZ");
    EXPECT_EQ(edit->selectedText(), "XYZ");
    Type(edit, "{UP}");
    EXPECT_EQ(edit->text(), "ABCD");
}

// A completing field edits as any other: a placeholder goes with the first key that edits it,
// whether the field selected it on entry, the dealer did with Ctrl+A or the caret is anywhere in
// it.
TEST(GEditList, ACompletingFieldTakesTheEditingKeys) {
    win::Final<NotifySink> sink;
    QComboBox combo(&sink);
    combo.addItems({"EURINR", "USDINR"});
    const struct {
        int caret; // -1: the whole text selected
        const char* keys;
        const char* text;
    } kCases[] = {
        {-1, "{DEL}", ""},
        {6, "{CTRLA}USD", "USDINR"},
        {6, "{CTRLA}{DEL}", ""},
        {6, "{HOME}{DEL}", ""},
    };
    for (const auto& c : kCases) {
        auto* edit = new win::Final<CGEdit>(QString(), ctrl::WS_VISIBLE, QRect(0, 0, 120, 24),
                                            &sink, 3, CGEdit::KindFree, 0, 1);
        edit->SetAutoCompleteCombo(&combo);
        edit->setMaxLength(10);
        edit->setText("SYMBOL");
        if (c.caret < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(c.caret);
        Type(edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text)) << c.keys;
        delete edit;
    }
}

} // namespace
