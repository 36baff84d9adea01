#pragma once

// COnlineFilterDlg: the "Online Filter" dialog of one message window, around that window's
// online filter. The user ticks the categories of messages that go to the second window; the
// dialog applies the ticks to its filter (and the opposite to the other window's), saves them,
// or drops them.

#include "messages/OnlineFilter.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QListWidget;

class COnlineFilterDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids.
    static constexpr int kIdApply = 1034;
    static constexpr int kIdSave = 1035;
    static constexpr int kIdMarket = 1036;
    static constexpr int kIdCategories = 1038;
    static constexpr int kIdStatus = 1039;
    static constexpr int kIdSelectAll = 1040;
    static constexpr int kIdClearAll = 1041;
    static constexpr int kIdCancel = 2;
    static constexpr int kStatusMs = 350;
    static constexpr const char* kAllEntry = "ALL";

    COnlineFilterDlg(int filterIndex, QWidget* parent = nullptr);

    COnlineFilter& Filter() { return m_Filter; }
    const COnlineFilter& Filter() const { return m_Filter; }
    bool IsShown(const MessageRecord& record, int market) const {
        return m_Filter.IsShown(record, market);
    }

    // Fills the dialog afresh from the filter, before it is shown.
    void OnInitDialog();
    // The buttons and the list.
    void OnApply();
    void OnSave();
    virtual void SelectAll();
    void OnClearAll();
    void OnSelectionChanged();
    void OnMarketChanged();

    // The entries of the category list and whether each is selected.
    QStringList Entries() const;
    QStringList SelectedEntries() const;
    QString StatusText() const;

    int exec() override;

private:
    int ComboMarket() const;
    void FillList();
    void SelectEntry(const QString& text, bool select);
    // "SYS" stays selected in the first window's filter and unselected in the second's.
    void KeepSystemEntry();
    void ShowStatus(const QString& text);

    COnlineFilter m_Filter;
    QListWidget* m_pCategoryList;
    QComboBox* m_pMarketCombo;
    QLabel* m_pStatus;
    QTimer m_StatusTimer;
    bool m_bFilling = false;
};
