#pragma once

#include "controls/ControlNotify.h"
#include "platform/win/MsgTarget.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <cstdint>

class QCalendarWidget;
class QComboBox;

// The typed edit field of every input: an input kind filters what can be typed, character by
// character and key by key; decimal kinds keep digit limits; the date kind steps through the
// contracts' expiry dates with a calendar; a value list offers fixed values; typing can complete
// from a combo box. Keys, focus changes and double clicks are reported to the owner as WM_NOTIFY
// with the address of an NMGEDIT block inside the field: the owner reads it while the field
// exists. The field keeps a ring of blocks, so a block is overwritten only after many more
// notifications.
//
// Key presses run as the original key-down and character messages: the key-down steps first,
// then the rules of the key's character. Tab, Enter and Escape are reported and otherwise left
// to a dialog the field sits in; outside dialogs they do nothing more.
class CGEdit : public QLineEdit, public win::CMsgTarget {
    Q_OBJECT
public:
    enum InputKind {
        KindFree = 0,
        KindDigits = 1,
        KindDecimal = 2,
        KindAlphaNumeric = 3,
        KindDate = 4, // DDMMMYYYY
        KindTime = 5, // HH:MM
        KindValueList = 6,
        KindSignedInteger = 7,
        KindSignedAmount = 8,
        KindDecimal37 = 9, // 3 integer and 7 decimal digits
        KindAnyText = 10,
        KindSignedNumber = 11, // checked after every change
    };

    // A field without a window style or id yet (dialogs set them).
    explicit CGEdit(int kind = 0, int listMode = 0, int subKind = -1, QWidget* parent = nullptr);
    // A field made with a style, rectangle, control id and its items text: the text before the
    // first line feed is shown; a value-list field takes every line as an item. A negative kind
    // is its low 16 bits, and the field then takes no more text than it can show.
    CGEdit(const QString& items, std::uint32_t style, const QRect& rect, QWidget* parent, int id,
           int kind, int keyNotify, int listMode, int subKind = -1);
    ~CGEdit() override;

    // Control id (also the object name) and window style.
    void SetCtrlId(int id);
    int GetCtrlId() const { return m_nCtrlId; }
    void SetStyle(std::uint32_t style);
    // Notifications go to the owner when one is set, else to the parent window.
    void SetOwner(win::HWND owner) { m_hOwner = owner; }

    void SetInputType(int kind) { m_nKind = kind; }
    int GetInputType() const { return m_nKind; }
    void SetDigits(int integerDigits, int decimals);
    // The text limit: more characters cannot be typed, and a text already longer is kept.
    void SetLimitText(int limit);
    void EnableNumericCheck(int = 0) { m_bNumericCheck = 1; }
    // Cuts a plain decimal text of a decimal field to its digit limits; 1 when the text was
    // handled.
    int ApplyDigitLimits();
    // Forgets the limit re-applied on focus, so the next character computes it again.
    void ResetTextLimit() { m_nRememberedLimit = -1; }
    void EnablePaste(int flag) { m_bPaste = flag; }
    void SetIgnoreEnable(int flag);
    // The field's colours in every state; selected text shows them the other way round, so it
    // reads on any background a window gives its fields.
    void SetColours(const QColor& back, const QColor& text);
    int SetKeyNotify(int value);
    int SetFocusNotify(int value);
    int SetKillFocusNotify(int value);
    int SetDblClkNotify(int flag);
    // 1: Down in a date field opens the calendar pop-up dialog instead of a calendar control.
    void SetCalendarDialog(int flag) { m_bCalendarDialog = flag; }
    // Runs the key-down steps and default processing of a key that was not typed (no
    // character follows).
    void SimulateKeyDown(win::UINT key, win::UINT repeat, win::UINT flags);

    // Value list: items are a display text, "\n" and a decimal id.
    int AddListItem(const QString& text, unsigned id);
    int SelectListItem(const QString& text, unsigned id, int add);
    unsigned GetCurItemId() const;
    void ClearList();
    void SetListWrap(int flag);
    int SetTypeAhead(int flag);
    int SetListMode(int mode);
    void SetAutoCompleteCombo(QComboBox* combo);
    // Whether the text is a placeholder that names a field while nothing is typed in it
    // ("SYMBOL", "DDMMMYYYY", "ORD QTY", ...). A click into a field that shows one takes it whole,
    // and what is typed there (Backspace and Delete too) replaces it.
    static bool IsPlaceholder(const QString& text);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class CCalendarPopupDlg; // writes the dates it shows into the field

    enum class CharStep { Drop, Insert, InsertThenComplete };
    struct Selection {
        int start = 0;
        int end = 0;
    };

    void Init(int kind, int listMode, int subKind);
    void SetItemsText(const QString& items);
    // The text as the window text is set: the caret goes to the start.
    void SetFieldText(const QString& text);
    Selection GetSel() const;
    bool WholeTextSelected() const;
    void Notify(std::uint32_t code, std::uint32_t flags, std::int32_t userValue, bool send);

    // Key-down steps; true when the key gets default processing.
    bool OnKeyDown(int vk, win::LPARAM keyData);
    CharStep OnChar(QChar c);
    void DefaultKey(QKeyEvent* e);

    // Character rules (GEditChars.cpp). Typed: the text once the character replaces the
    // selection; Deleted: the text once Delete (forward) or Backspace has taken the selection or
    // the character beside the caret.
    QString Typed(QChar c) const;
    QString Deleted(bool forward) const;
    CharStep DecimalChar(QChar c, int integerDigits, int decimals);
    CharStep AmountChar(QChar c);
    CharStep TimeChar(QChar c);
    // Whether Delete leaves the time within 23:59.
    bool TimeDeleteAllowed() const;
    CharStep SignedIntegerChar(QChar c) const;
    CharStep DateChar(QChar c) const;
    bool JoinDecimal(int vk, int integerDigits);
    void SignStep(int vk);
    void CheckSignedNumber();

    // Value list and completion (GEditList.cpp).
    QString ItemText(int index) const;
    void StepList(bool down);
    void TypeAhead(QChar c);
    bool HasCombo() const;
    int FindComboPrefix(int after, const QString& text) const;
    void ShowComboMatch(int selectFrom);
    void CompleteKey(int vk);
    void CompleteChar();

    // Date keys and the calendar control (GEditDate.cpp).
    void DateKey(int vk);
    void OpenCalendar();
    void CloseCalendar();
    void WriteDate(const QDate& date);

    int m_bCalendarDialog = 0;
    int m_nFocusNotify = 0;
    int m_nKillFocusNotify = 0;
    int m_bTypeAhead = 0;
    int m_bIgnoreEnable = 0;
    std::uint32_t m_dwStyle = 0;
    int m_nCtrlId = -1;
    win::HWND m_hOwner = 0;
    int m_nKind = 0;
    QStringList m_List;
    int m_nSubKind = -1;
    int m_bPaste = 1;
    int m_bAcceptNextChar = 1;
    int m_nCurItem = -1; // index into m_List, -1: none
    int m_bListWrap = 0;
    static constexpr int kNotifyBlocks = 16;
    ctrl::NMGEDIT m_nm[kNotifyBlocks]{};
    int m_nNextBlock = 0;
    int m_nKeyNotify = 0;
    int m_bDblClkNotify = 0;
    QPointer<QCalendarWidget> m_pCalendar;
    QPointer<QComboBox> m_pCombo;
    int m_nListMode = 0;
    int m_nMatch = -1;
    QString m_strLastText;
    int m_bNumericCheck = 0;
    int m_nRememberedLimit = -1;
    int m_nIntDigits = 3;
    int m_nDecDigits = 7;
    QString m_strPrevText;
    Selection m_PrevSel;
    bool m_bAutoScroll = true;
    bool m_bSignApplied = false; // the sign step changed the text: its '-' is not typed again
    bool m_bChecking = false;    // the change check is restoring the text
};
