#pragma once

// CSignOffBar: the caption-less strip along the bottom of the main frame (template 149) that
// ends a session or locks the work station. Closing the main frame in a session opens it with
// the choice "SIGN OFF": Permanent, Temporary or Exit. An idle work station opens it locked:
// only the user's password or a permanent sign-off gets him back, and a third wrong password
// signs every market off. A permanent sign-off of two markets lets the user pick them in the
// LOGOFF dialog (CLogoffDlg). The main frame owns one bar and runs it modally; the session reset
// that follows a sign-off ends it.

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class CSignOffBar : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 149;
    static constexpr int kIdPermanent = 1042;
    static constexpr int kIdTemporary = 1043;
    static constexpr int kIdChoiceExit = 1044;
    static constexpr int kIdPrompt = 1046;
    static constexpr int kIdEnter = 1047;
    static constexpr int kIdConfirmExit = 1048;
    static constexpr int kIdPassword = 1049;
    static constexpr int kPasswordLength = 8;
    // Wrong passwords that are forgiven; the next one signs every market off.
    static constexpr int kForgivenAttempts = 2;
    static constexpr const char* kSignOff = "SIGN OFF";
    static constexpr const char* kEnterPassword = "Enter Your Password or Sign Off";
    static constexpr const char* kConfirm = "Are You Sure You Want To Sign Off ?";
    static constexpr const char* kInvalidPassword =
        "Invalid Password confirmation - Please confirm";
    static constexpr int kBarTop = 86;    // above the frame's bottom
    static constexpr int kBarBottom = 36; // above the frame's bottom

    explicit CSignOffBar(QWidget* mainFrame);

    // Starts an opening: laid out along the main frame, the choice shown, no failed password;
    // locked at once when `startLocked`.
    void Open(bool startLocked);

    // The actions of its buttons and keys.
    void OnPermanent();
    void OnTemporary();
    void OnConfirmExit();
    // "&Enter" of the confirmation: the permanent sign-off.
    void OnSignOff();
    // The Enter key in the password state: the password check.
    void OnPasswordEnter();
    // A close request (the system's close, Alt+F4) and a cancel (Escape, the choice's Exit).
    void OnCloseRequest();
    void OnCancel();

    bool ChoiceShown() const { return m_bChoiceShown; }
    bool PasswordShown() const { return m_bPasswordShown; }
    bool ConfirmationShown() const { return m_bConfirmShown; }
    int FailedPasswords() const { return m_nFailedCount; }
    QString Prompt() const;

    // True when the text is the password of a logged-on session (at most its first 8
    // characters count, as the edit takes no more).
    static bool PasswordMatches(const QString& typed);

    // Runs the LOGOFF dialog modally over the bar; 1 when it ended with OK. Tests answer it.
    std::function<int(QWidget* owner)> m_fnRunLogoffDialog;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void reject() override { OnCancel(); }

private:
    // The prompt line of a state: its text while the state is on, else empty.
    void SetPrompt(bool on, const char* text);
    void ShowChoice(bool on);
    void ShowPassword(bool on);
    void ShowConfirmation(bool on);
    void Layout();
    // Signs every logged-on market off without a question; false when a save was refused
    // (the bar stays open).
    bool SignAllMarketsOff();
    void Unlock();

    bool m_bStartLocked = false;
    int m_nFailedCount = 0;
    bool m_bFrameMinimised = false;
    bool m_bChoiceShown = false;
    bool m_bPasswordShown = false;
    bool m_bConfirmShown = false;
    // The confirmation was reached from the password state: its Exit goes back there.
    bool m_bPasswordMarked = false;
    QColor m_Background{192, 192, 192};
    QWidget* m_pMainFrame;
    QLabel* m_pPrompt;
    QLineEdit* m_pPassword;
    QPushButton* m_pPermanent;
    QPushButton* m_pTemporary;
    QPushButton* m_pChoiceExit;
    QPushButton* m_pEnter;
    QPushButton* m_pConfirmExit;
};
