#pragma once

// CHiddenComboBox: a combo box of the main frame that is never shown, a list of texts that
// dialogs read and that the local database fills from its threads with the combo-box messages
// (CB_ADDSTRING, CB_DELETESTRING, CB_FINDSTRINGEXACT; texts are NUL-terminated single-byte
// text). A sorted one keeps its texts in order without regard to case, as a sorted drop-down
// list does.

#include "platform/win/MsgTarget.h"

#include <QComboBox>
#include <QString>

class CHiddenComboBox : public QComboBox, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kControlId = 222;

    CHiddenComboBox(QWidget* parent, bool sorted);

    // The index the text took.
    int AddString(const QString& text);
    // The first item after `after` (-1: from the start) whose text equals `text` but for case;
    // -1 when none does.
    int FindStringExact(int after, const QString& text) const;
    // The number of items left; -1 for an index outside the list.
    int DeleteString(int index);

private:
    bool m_bSorted;
};
