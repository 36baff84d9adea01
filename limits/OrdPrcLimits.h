#pragma once

// COrdPrcLimits: the "Order Price Limits" tab of the order limits sheet (currency derivatives
// only). The user's own price limits for a futures or options instrument, as absolute prices
// ("ABS") or as percentages of the base price ("PER"), for buying, selling or both, with the
// switch that makes order entry check them. The local database derives every contract's buy
// and sell bounds from them; "V&iew" lists those.

#include "controls/PropertySheet.h"
#include "localdb/PriceLimitRecords.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class COrdPrcLimits : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 190;
    static constexpr int kIdInstrument = 1014;
    static constexpr int kIdSide = 1002;
    static constexpr int kIdKind = 1001;
    static constexpr int kIdMinimum = 1003;
    static constexpr int kIdMaximum = 1004;
    static constexpr int kIdCheckLimit = 1009;
    static constexpr int kIdSet = 1011;
    static constexpr int kIdView = 1010;
    static constexpr int kIdStatus = 1017;
    static constexpr char kMinAboveMax[] = "Minimum price is greater than Maximum price";
    static constexpr char kPercentTooHigh[] = "Percentage should not be greater than 100.";
    static constexpr char kLimitSet[] = "Price Limit Set";
    static constexpr char kLimitNotSet[] = "Price Limit Not Set";
    static constexpr char kOutsideExchange[] = "Price exceeds the limit set by Exchange";

    COrdPrcLimits();

    void OnInitDialog() override;
    void OnSet();
    // "V&iew": the contract price-limit list of the instrument, run modally.
    void OnView();
    void OnInstrumentOrSideChanged();
    void OnKindChanged();

    QComboBox* Instrument() const { return m_pInstrument; }
    QComboBox* Side() const { return m_pSide; }
    QComboBox* Kind() const { return m_pKind; }
    QLineEdit* Minimum() const { return m_pMinimum; }
    QLineEdit* Maximum() const { return m_pMaximum; }
    QCheckBox* CheckLimit() const { return m_pCheckLimit; }
    QString StatusText() const;
    int Decimals() const { return m_nDecimals; }

private:
    void Show(const UserPriceLimit& limit);
    void OnLimitEdited(QLineEdit* edit);
    bool IsPercentage() const;
    char SideLetter() const;
    void PostMessageLine(const QString& instrument, double minimum, double maximum) const;

    int m_nDecimals = 7;
    bool m_bFilling = false;
    QComboBox* m_pInstrument = nullptr;
    QComboBox* m_pSide = nullptr;
    QComboBox* m_pKind = nullptr;
    QLineEdit* m_pMinimum = nullptr;
    QLineEdit* m_pMaximum = nullptr;
    QCheckBox* m_pCheckLimit = nullptr;
    QPushButton* m_pSet = nullptr;
    QPushButton* m_pView = nullptr;
    QLabel* m_pStatus = nullptr;
};
