#pragma once

#include <QDialog>

class QLabel;

// The About box: the product's version line three times, a legal notice, two title lines and
// a button that tells how to reach technical support.
class CAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* parent = nullptr);

    // "ZOVA-CDS Version\t\t - <product version>".
    static QString VersionLine(const QString& productVersion);

private:
    void OnTechSupport();
};

// A caption-less box with a progress bar and a status line; its owner sets both.
class CProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit CProgressBox(QWidget* parent = nullptr);

    // The status line and the bar's position (its range 0 to 1000).
    void SetProgress(const QString& text, int position);
    QString Text() const;
    int Position() const;
};
