#pragma once

// COnlinePrintDlg: "Online Print" (template 169), where the dealer switches the printing of a
// slip for every confirmation as it arrives on or off and chooses its form (one line or
// tabular). OK applies the choice at once and keeps it in the user's settings; Exit leaves
// everything as it was. Every logon starts with online printing off.

#include "platform/win/MsgTarget.h"

#include <QDialog>

class QRadioButton;

class COnlinePrintDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 169;
    static constexpr int kIdEnabled = 1098;
    static constexpr int kIdDisabled = 1099;
    static constexpr int kIdOneLine = 1100;
    static constexpr int kIdTabular = 1089;
    static constexpr int kIdOk = 1;
    static constexpr int kIdExit = 2;

    explicit COnlinePrintDlg(QWidget* parent = nullptr);

    // The stored setting into the online flags, and the radios' choice into the setting.
    static void LoadSettings();
    void SaveSettings();

    void OnOk();

private:
    // The form radios follow the printing choice: greyed while printing is disabled.
    void OnPrintingChoice();

    QRadioButton* m_pEnabled;
    QRadioButton* m_pDisabled;
    QRadioButton* m_pOneLine;
    QRadioButton* m_pTabular;
};

// Installs the dialog as the maker of its command.
void InstallOnlinePrintDlg();
