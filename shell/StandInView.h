#pragma once

// Stand-in until each window that a window creator makes is built: a view of the window's kind
// that shows the window's name and that it is not available yet. The creators make it for every
// kind whose view class does not exist; the issue that builds a window gives its creator row the
// real class. Asked to open (1250), it shows its frame as the window it stands for would,
// unless its kind lives hidden.

#include "shell/MDIChildView.h"

#include <QString>

class CStandInView : public CMDIChildView {
    Q_OBJECT
public:
    CStandInView(int kind, const QString& title, bool showsOnOpen);

    const QString& Title() const { return m_strTitle; }

    // A stand-in frame is shown as its creator made it.
    void SetDefaultPlacement() override;
    int GetWindowId() override { return MakeWindowId(); }

    // The class by which frames make a stand-in of a kind (one per kind, made on first use);
    // `showsOnOpen` false for a kind whose window is never shown.
    static const ViewClass* ClassOf(int kind, const char* title, bool showsOnOpen);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_strTitle;
};
