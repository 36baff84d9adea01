#pragma once

// CLogoffDlg: "LOGOFF" (template 134), where a user logged on to two markets picks the ones to
// sign off. Each listed entry names a logged-on market, its broker and its user; OK signs the
// selected ones off in list order, each after its settings were saved.

#include <QDialog>

class QListWidget;

class CLogoffDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 134;
    static constexpr int kIdList = 1026;
    static constexpr const char* kCaption = "LOGOFF";

    explicit CLogoffDlg(QWidget* parent = nullptr);

    // "<market name> - <broker name>-<user id>" of each logged-on market, the first selected.
    void Fill();
    // Signs the selected markets off. Stops, the dialog staying open, when offline order entry
    // runs or a save is refused.
    void OnOk();

    QListWidget* List() const { return m_pList; }

private:
    QListWidget* m_pList;
};
