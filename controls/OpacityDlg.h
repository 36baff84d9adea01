#pragma once

#include <QDialog>
#include <QPointer>

class QSlider;

// A small caption-less dialog with one slider by which the user sets how opaque a window is,
// from 70% (alpha 180) to 100% (alpha 255). Each time the user lets go of the slider the dialog
// sends the new alpha to its target window (message 1289, the alpha as word parameter), which
// applies it at once, so the effect shows while the dialog is open. Keys move the slider
// without sending anything.
class COpacityDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinAlpha = 180;
    static constexpr int kMaxAlpha = 255;

    // target: the window (a message target) that gets the opacity, also the dialog's parent.
    // Only the low byte of opacity counts; below 180 the slider starts at 180.
    COpacityDlg(QWidget* target, int opacity);

    void OnInitDialog();
    int DoModal();
    QSlider* Slider() const { return m_pSlider; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPointer<QWidget> m_pTarget;
    int m_nValue;
    QSlider* m_pSlider;
};
