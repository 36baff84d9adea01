#pragma once

// CZeroCouponYieldDlg: "ZERO COUPON YIELD CURVE" (template 201, window kind 60). Draws the
// exchange's zero-coupon curve from 0 to 20 years and gives the spot rate for a typed number of
// years. Made hidden at logon completion so that the host's curve (5297) reaches it whether or
// not it is shown; Exit only hides it.

#include "calc/CurveAxis.h"
#include "calc/YieldCurve.h"
#include "platform/win/MsgTarget.h"

#include <QDialog>
#include <QPoint>

#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CZeroCouponYieldDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 201;
    enum Id {
        IdCalculate = 1,
        IdExit = 1035,
        IdStatus = 1084,
        IdYears = 1085,
        IdRate = 1086,
        IdClear = 1088,
        IdSystemConfiguration = 26000,
        IdToggleCaption = 26001,
    };
    static constexpr QRgb kBackground = 0xC8C8C8;
    static constexpr QRgb kCurveColour = 0x0000FF;

    explicit CZeroCouponYieldDlg(QWidget* parent = nullptr);
    ~CZeroCouponYieldDlg() override;

    void OnCalculate();
    void OnClear();
    // Message 1225: a 5297 message or its rejection. 1 when the parameters were stored.
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    // Stores a message's parameters (the bytes of message 1225's block).
    int TakeHostMessage(QByteArrayView message);

    QString StatusText() const;
    const CCurveAxis& YearsAxis() const { return m_years; }
    const CCurveAxis& YieldAxis() const { return m_yield; }
    const std::vector<QPoint>& CurvePoints() const { return m_points; }
    // The read-out at a pixel of the dialog: "years, yield" when the point is near the curve,
    // else empty.
    QString ReadoutAt(QPoint pixel) const;
    void ToggleCaption();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTemplate();
    void LayoutControls();
    void PaintChart(QPainter& painter);
    void DrawCurve(QPainter& painter);
    void OnChangeYears();
    void SetStatus(const QString& text);
    void OpenSystemConfiguration();

    CYieldCurve m_curve;
    CCurveAxis m_years{CCurveAxis::Horizontal, 20};
    CCurveAxis m_yield{CCurveAxis::Vertical, 10};
    std::vector<QPoint> m_points; // pixels of the drawn curve, for the read-out
    bool m_bMaximised = false;
    bool m_bSettingYears = false;

    QGroupBox* m_pGroup = nullptr;
    QLabel* m_pYearsLabel = nullptr;
    QLineEdit* m_pYearsEdit = nullptr;
    QLabel* m_pRateLabel = nullptr;
    QLineEdit* m_pRateEdit = nullptr;
    QPushButton* m_pCalculate = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pExit = nullptr;
    QLabel* m_pStatus = nullptr;
};

namespace ZeroCoupon {
// Whether a years text may stand: digits and one point, at most two digits before it.
bool YearsTextValid(const QString& text);
} // namespace ZeroCoupon
