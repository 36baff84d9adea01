#pragma once

// Stand-in until each window that a window creator makes is built: a view of the window's kind
// that shows the window's name and that it is not available yet. The creators make it for every
// kind whose view class does not exist; the issue that builds a window gives its creator row the
// real class.

#include "shell/MDIChildView.h"

#include <QString>

class CStandInView : public CMDIChildView {
    Q_OBJECT
public:
    CStandInView(int kind, const QString& title);

    const QString& Title() const { return m_strTitle; }

    // A stand-in frame is shown as its creator made it.
    void SetDefaultPlacement() override;
    int GetWindowId() override { return MakeWindowId(); }

    // The class by which frames make a stand-in of a kind (one per kind, made on first use).
    static const ViewClass* ClassOf(int kind, const char* title);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_strTitle;
};
