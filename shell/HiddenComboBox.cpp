/*
 * Registers handlers for the add, find and delete messages that unpack the raw parameters and pass
 * them to the ordinary methods, so senders of messages and direct callers get the same answers.
 * Inserting or removing an item shifts the indexes after it, so an index is good only until the
 * next change.
 */
#include "shell/HiddenComboBox.h"

#include "platform/win/WinMessages.h"

#include <algorithm>

namespace {

QString TextOf(win::LPARAM text) {
    return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

CHiddenComboBox::CHiddenComboBox(QWidget* parent, bool sorted)
    : QComboBox(parent), m_bSorted(sorted) {
    setObjectName(QString::number(kControlId));
    hide();
    CreateHandle();
    OnMessage(win::CB_ADDSTRING, [this](win::WPARAM, win::LPARAM text) {
        return win::LRESULT(AddString(TextOf(text)));
    });
    OnMessage(win::CB_FINDSTRINGEXACT, [this](win::WPARAM after, win::LPARAM text) {
        return win::LRESULT(FindStringExact(static_cast<int>(after), TextOf(text)));
    });
    OnMessage(win::CB_DELETESTRING, [this](win::WPARAM index, win::LPARAM) {
        return win::LRESULT(DeleteString(static_cast<int>(index)));
    });
}

int CHiddenComboBox::AddString(const QString& text) {
    int at = count();
    if (m_bSorted) {
        at = 0;
        // Passing over equal texts puts a duplicate after its equals: "abc" added to "ABC", "abd"
        // takes index 1.
        while (at < count() && itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    insertItem(at, text);
    return at;
}

int CHiddenComboBox::FindStringExact(int after, const QString& text) const {
    // The search starts behind the given item, at 3 for 2, and does not wrap round to the start.
    for (int i = std::max(0, after + 1); i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return int(win::CB_ERR);
}

int CHiddenComboBox::DeleteString(int index) {
    if (index < 0 || index >= count()) return int(win::CB_ERR);
    removeItem(index);
    return count();
}
