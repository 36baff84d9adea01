#pragma once

// CSaveThemeDlg: the "Save Theme" dialog (template 172) that asks for the name of a new theme.
// The name becomes a file name: it takes at most 25 characters and none of those a file name
// cannot hold.

#include <QDialog>
#include <QString>

class QLineEdit;

class CSaveThemeDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxName = 25;
    static constexpr const char* kForbidden = "\\/:*?\"<>|";

    explicit CSaveThemeDlg(QWidget* parent);

    int DoModal() { return exec(); }
    // OK: the name is checked; a name with a forbidden character is refused and the dialog
    // stays open.
    void accept() override;

    QLineEdit* NameEdit() const { return m_pName; }
    QString m_strName;

private:
    QLineEdit* m_pName;
};
