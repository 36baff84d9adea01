#pragma once

// CLockoutIntervalDlg: "Automatic Lockout Interval" (template 182), where the user chooses how
// long keyboard and mouse may stay idle before the work station locks itself: the host's period
// or one of his own, in minutes (0 turns the lock off). The static operations keep the choice in
// the user's settings of a market; the sign-on handler uses them when the host gives its period.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

class CLockoutIntervalDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 182;
    static constexpr int kIdPeriod = 1090;
    static constexpr int kIdUseSystem = 1091;
    static constexpr int kIdStatus = 1049;
    static constexpr int kMaxMinutes = 500;
    static constexpr const char* kCaption = "Automatic Lockout Interval";
    static constexpr const char* kTooLong =
        "Enter Time out period less than or equal to 500 minutes";

    // The user settings of a market's user: the host's period and the user's own in seconds,
    // and whether the host's applies. A missing or empty period reads as 0 (the host's) or as
    // the host's period (the user's); a text that is not a period of 0 to 32767 seconds reads
    // as missing.
    static int ReadSystemTimeOut(int market);
    static int WriteSystemTimeOut(int seconds, int market);
    static int ReadUserTimeOut(int market);
    static int WriteUserTimeOut(int seconds, int market);
    // 0 when "UseSystemTimeOut" is "No", else 1.
    static int ReadUseSystemTimeOut(int market);
    static int WriteUseSystemTimeOut(int useSystem, int market);

    // For the current market.
    explicit CLockoutIntervalDlg(QWidget* parent = nullptr);

    // The check box and the period shown: the host's (fixed) or the user's (editable).
    void Refresh();
    // Checks the period and stores the choice; the dialog stays open with the status text when
    // the period is above 500 minutes.
    void OnOk();

private:
    int m_nMarket;
    QLineEdit* m_pPeriod;
    QCheckBox* m_pUseSystem;
    QLabel* m_pStatus;
};
