// Value list of the typed edit field (items "text\n<id>", stepped with Up and Down, chosen by
// typing their first letters) and completion from a linked combo box.

#include "controls/GEdit.h"

#include "controls/ControlStyles.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"

#include <QComboBox>

// A text without a line feed becomes the current item with id 1, but only in a value-list field,
// because AddListItem returns 0 for the other kinds. With several lines the ids follow the line
// order from 1, so "A\nB\n" is stored as "A\n1" and "B\n2".
void CGEdit::SetItemsText(const QString& items) {
    if (!items.contains(QChar('\n'))) {
        SetFieldText(items);
        if (!items.isEmpty() && AddListItem(items, 1)) m_nCurItem = int(m_List.size()) - 1;
        return;
    }
    QStringList lines = items.split(QChar('\n'));
    if (lines.back().isEmpty()) lines.removeLast(); // a closing line feed starts no line
    SetFieldText(lines.front());
    for (qsizetype i = 0; i < lines.size(); ++i)
        AddListItem(lines[i], unsigned(i + 1));
}

// The upper-case style is applied here because TypeAhead upper-cases the typed character and then
// compares case-sensitively.
int CGEdit::AddListItem(const QString& text, unsigned id) {
    if (m_nKind != KindValueList) return 0;
    const QString item = text + QChar('\n') + QString::number(id);
    m_List.append((m_dwStyle & ctrl::ES_UPPERCASE) ? item.toUpper() : item);
    return 1;
}

QString CGEdit::ItemText(int index) const {
    return m_List.at(index).section(QChar('\n'), 0, 0);
}

// The first match in list order wins. The id plays no part in the search and is used only when a
// new item is appended.
int CGEdit::SelectListItem(const QString& text, unsigned id, int add) {
    for (qsizetype i = 0; i < m_List.size(); ++i) {
        if (m_List[i].contains(text)) {
            m_nCurItem = int(i);
            SetFieldText(ItemText(m_nCurItem));
            return 1;
        }
    }
    if (!add || !AddListItem(text, id)) return 0;
    m_nCurItem = int(m_List.size()) - 1;
    SetFieldText(ItemText(m_nCurItem));
    return 1;
}

unsigned CGEdit::GetCurItemId() const {
    // 0 stands for no current item; the ids given by SetItemsText start at 1.
    if (m_nCurItem < 0) return 0;
    return m_List.at(m_nCurItem).section(QChar('\n'), 1).toUInt();
}

void CGEdit::ClearList() {
    m_List.clear();
    // The index must go with the items, since GetCurItemId and StepList use it to read the list.
    m_nCurItem = -1;
    SetFieldText(QString());
}

void CGEdit::SetListWrap(int flag) {
    if (m_nKind == KindValueList) m_bListWrap = flag;
}

int CGEdit::SetTypeAhead(int flag) {
    if (m_nKind != KindValueList) return 0;
    m_bTypeAhead = flag;
    return 1;
}

int CGEdit::SetListMode(int mode) {
    m_nListMode = mode;
    return 1;
}

void CGEdit::SetAutoCompleteCombo(QComboBox* combo) {
    m_pCombo = combo;
    // The match is an index into the previous combo's items, so it means nothing in the new one.
    m_nMatch = -1;
}

void CGEdit::StepList(bool down) {
    const int count = int(m_List.size());
    if (!text().isEmpty()) {
        if (m_nCurItem >= 0) {
            if (down && m_nCurItem + 1 < count)
                ++m_nCurItem;
            else if (!down && m_nCurItem > 0)
                --m_nCurItem;
            else if (m_bListWrap)
                m_nCurItem = down ? 0 : count - 1;
            SetFieldText(ItemText(m_nCurItem));
        } else {
            SetFieldText(QString());
        }
    } else if (count > 0) {
        // An empty field starts at the first item, whichever direction was asked.
        m_nCurItem = 0;
        SetFieldText(ItemText(0));
    }
    if (m_bTypeAhead) {
        const int from = GetSel().start;
        setSelection(from, int(text().size()) - from);
    } else {
        selectAll();
    }
}

// With an item "BUY", typing b shows it with "UY" selected, so the selection start stays behind
// the typed part and a following u searches for "BU".
void CGEdit::TypeAhead(QChar c) {
    const int caret = GetSel().start;
    const QString prefix = (caret > 0 ? text().left(caret) : QString()) + c.toUpper();
    for (qsizetype i = 0; i < m_List.size(); ++i) {
        if (m_List[i].startsWith(prefix)) {
            m_nCurItem = int(i);
            const QString shown = ItemText(m_nCurItem);
            SetFieldText(shown);
            setSelection(int(prefix.size()), int(shown.size() - prefix.size()));
            return;
        }
    }
    // Without a match the text stays, and its tail is selected from the caret on.
    setSelection(caret, int(text().size()) - caret);
}

bool CGEdit::HasCombo() const {
    // The guarded pointer turns null when the combo is destroyed, so this must hold before the
    // combo is used.
    return !m_pCombo.isNull();
}

int CGEdit::FindComboPrefix(int after, const QString& text) const {
    // Case-insensitive prefix search from the item after `after`, wrapping round to it.
    const int count = m_pCombo->count();
    if (count == 0) return -1;
    // With 4 items and after = 2 the order is 3, 0, 1, 2, so the item itself is tried last; an
    // index out of range starts at 0.
    const int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (start + n) % count;
        if (m_pCombo->itemText(i).startsWith(text, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

void CGEdit::ShowComboMatch(int selectFrom) {
    // CompleteKey may step the match past the last item, in which case the field is left as it is.
    if (m_nMatch < 0 || m_nMatch >= m_pCombo->count()) return;
    const QString item = m_pCombo->itemText(m_nMatch);
    if (item.isEmpty()) return;
    SetFieldText(item);
    setSelection(selectFrom, int(item.size()) - selectFrom);
}

void CGEdit::CompleteKey(int vk) {
    const QString typed = text();
    const int caret = GetSel().start;
    if (m_nMatch < 0) m_nMatch = FindComboPrefix(-1, typed);
    // A negative key state means Shift is held, and then Up does nothing here. Up moves to the
    // previous item without comparing prefixes.
    if (vk == win::VK_UP && win::GetKeyState(win::VK_SHIFT) >= 0) {
        if (m_nMatch > 0 && !typed.isEmpty()) {
            --m_nMatch;
            ShowComboMatch(caret);
        }
    } else if (vk == win::VK_DOWN) {
        const int found = FindComboPrefix(m_nMatch, typed);
        // When the text is still the one last remembered, Down moves to the neighbouring item
        // instead of searching by the full text shown. On the last item the search result is
        // taken, since there is no neighbour.
        if (found == -1 || (typed == m_strLastText && m_nMatch < m_pCombo->count() - 1))
            ++m_nMatch;
        else
            m_nMatch = found;
        ShowComboMatch(caret);
    }
    m_strLastText = text();
}

void CGEdit::CompleteChar() {
    if (!HasCombo()) return;
    const QString typed = text();
    if (m_nMatch < 0) m_nMatch = FindComboPrefix(-1, typed);
    if (!typed.isEmpty()) {
        // The search begins after the given index, so stepping back one lets the current match be
        // tried first: match 5 becomes 4 and the search starts at 5.
        if (m_nMatch != -1) --m_nMatch;
        const int found = FindComboPrefix(m_nMatch, typed);
        if (found != -1) {
            m_nMatch = found;
            // The caret is read before the text is replaced, so after typing "ab" the item "Abc"
            // appears with only "c" selected.
            ShowComboMatch(GetSel().start);
        }
    }
    m_strLastText = text();
}
