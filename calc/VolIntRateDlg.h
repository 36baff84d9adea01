#pragma once

// CVolIntRateDlg: "Custom Settings For Volatility and Interest Rates" (template 220). The user
// chooses the pricing model and whether the volatility and the foreign and domestic rates are
// the exchange's or the user's own, and sets an asset's own values through CVolIntRateEditDlg
// (template 221). The choices are stored at Exit (when the user says so); an asset's values at
// once. Each store tells the broadcast subscription window (1312) before it returns; a store that
// fails is told to the user.

#include "platform/win/MsgTarget.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

// The edit fields' keystroke rules, as text and caret after a change.
namespace VolIntRate {
// Rates: two integer digits, two decimals.
void FilterRateText(QString& text, int& caret);
// Volatility: three integer digits, four decimals.
void FilterVolatilityText(QString& text, int& caret);
} // namespace VolIntRate

class CVolIntRateEditDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 221;
    enum Id { IdSave = 1, IdExit = 2, IdVolatility = 1078, IdRate = 1199, IdAsset = 1203 };

    CVolIntRateEditDlg(const QString& asset, const QString& volatility, const QString& rate,
                       QWidget* parent = nullptr);
    // Checks the texts; accepts the dialog when they may be stored. The message shown, or empty.
    QString OnSave();
    // The saved values in their stored units: ten-thousandths and hundredths of a percent.
    int32_t VolatilityUnits() const { return m_nVolatility; }
    int32_t RateUnits() const { return m_nRate; }
    QLineEdit* Field(int id) const;

private:
    QString m_strVolatility;
    QString m_strRate;
    int32_t m_nVolatility = 0;
    int32_t m_nRate = 0;
    QLineEdit* m_pVolatility;
    QLineEdit* m_pRate;
};

class CVolIntRateDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 220;
    enum Id {
        IdSearch = 1,
        IdExit = 2,
        IdVolExchange = 1098,
        IdModelBS = 1175,
        IdForeignExchange = 1176,
        IdForeignCustom = 1177,
        IdModelGK = 1178,
        IdAssetName = 1200,
        IdAssets = 1201,
        IdVolCustom = 1202,
        IdDomesticRate = 1214,
        IdDomesticExchange = 1216,
        IdDomesticCustom = 1217,
        IdModify = 1219,
    };

    explicit CVolIntRateDlg(QWidget* parent = nullptr);
    ~CVolIntRateDlg() override;

    void FillAssetList();
    void OnDomesticExchange();
    void OnDomesticCustom();
    // Opens the edit dialog on the selected asset; `edit` stands in for the user in tests.
    void OnModify();
    void OnExit();
    QTreeWidget* Assets() const { return m_pAssets; }
    QRadioButton* Radio(int id) const;
    QLineEdit* DomesticRate() const { return m_pDomestic; }

    // What Modify does after the edit dialog's Save: the row's asset gets its own volatility
    // (ten-thousandths of a percent) and foreign rate (hundredths). Its settings record must
    // exist; a store that fails keeps the row as stored and tells the user.
    void StoreAssetValues(int row, int32_t volatility, int32_t rate);
    // Runs the edit dialog; replaceable so that tests answer it.
    std::function<bool(CVolIntRateEditDlg&)> m_fnRunEdit;

protected:
    void reject() override;

private:
    void LoadChoices();
    // The four choices and the domestic rate as shown: what Exit compares with the loaded ones.
    QString ShownChoices() const;
    void TellSubscriptionWindow();
    int32_t ExchangeDomesticRate() const;
    int32_t CustomDomesticRate() const;

    QLineEdit* m_pAssetName = nullptr;
    QTreeWidget* m_pAssets = nullptr;
    QLineEdit* m_pDomestic = nullptr;
    bool m_bExiting = false;
    QString m_strLoadedChoices;
};
