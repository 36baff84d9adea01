#pragma once

// COptCalcPage: the "Options" page (template 159) of the Options Calculator. The user names one
// option contract, or a symbol with expiry, strike or option type left open for a series, and
// Calculate prices each contract (Black-Scholes on one rate: the interest rate less the
// underlying's foreign rate), finding the implied volatility from the premium when no
// volatility is typed. Results fill a virtual list; Save As writes them as a text report.

#include "controls/ContractSelPage.h"
#include "services/GlobalHandler.h"
#include "services/MarketWatchRegistry.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;
class QTextStream;
class COptCalcResultsModel;

// The texts of one result row.
struct CalcRow {
    QString instrument, symbol, expiry, strike, optionType, spot, rate, volatility, price, delta,
        gamma, theta, vega, rho, years;
};

namespace OptCalc {

// What one row is priced from.
struct RowInputs {
    double spot = 0;
    double premium = 0;
    double volatility = 0;     // a fraction; 0 when none is known
    double effectiveRate = 0;  // percent: the interest rate less the foreign rate
    double rememberedRate = 0; // percent, as the row shows it
    qint32 strike = 0;         // units of 1e-7
    double years = 0;
    QByteArray optionType;
    int decimals = 7;
};
// Prices the contract and formats its row (instrument, symbol, expiry and type as given).
CalcRow MakeRow(const RowInputs& in, const QString& instrument, const QString& symbol,
                const QString& expiry, CGlobalHandler::GreekValues* greeks = nullptr);
// The implied volatility (a fraction) of a premium: calls "CE"/"CA", puts otherwise; 0 when
// none is found.
double ImpliedVolatility(const RowInputs& in);

} // namespace OptCalc

class COptCalcPage : public CContractSelPage {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 159;
    enum Id {
        IdResults = 1037,
        IdDetails = 1038,
        IdTime = 1050,
        IdStatus = 1052,
        IdSpot = 1076,
        IdPremium = 1077,
        IdVolatility = 1078,
        IdRate = 1079,
    };

    explicit COptCalcPage(QWidget* parent = nullptr);
    ~COptCalcPage() override;

    void OnInitDialog() override;
    void ResetInputs();
    void PresetFromContract(const ContractDescriptor& descriptor);
    void Calculate();
    void SaveAs();
    // Replaces the file at a path whole with the report; false, the file as it was and the
    // status saying so, when it cannot be written.
    bool SaveTo(const QString& path);

    const std::vector<CalcRow>& Rows() const { return m_Rows; }
    QString StatusText() const;
    QLineEdit* Field(int id) const;
    QTableView* ResultsList() const { return m_pResults; }
    QListWidget* DetailsList() const { return m_pDetails; }
    // The status line's text for row n of a total.
    void ShowSelectedContract(int n, int total);
    void FillContractDetails(int top);
    double RememberedRate() const { return m_dRememberedRate; }

private:
    void BuildTemplate();
    bool ValidateContractFields();
    void ReadInputs();
    void LoadContractData(bool premiumTyped, bool volatilityTyped);
    void PriceContract(const QString& instrument, const QString& symbol, const QString& expiry,
                       const QByteArray& optionType, bool volatilityTyped);
    void WriteReport(QTextStream& out) const;
    void ClearResults();
    void SetStatus(const QString& text);
    double DefaultInterestRate() const;
    void WriteTime();

    std::vector<CalcRow> m_Rows;
    int m_nTopMark = -1;
    int32_t m_nToken = 0;
    double m_dRate = 0;
    double m_dRememberedRate = 0;
    double m_dForeignRate = 0;  // percent
    int32_t m_nRatesAsset = -1; // the asset m_dForeignRate belongs to in this Calculate
    double m_dSpot = 0;
    double m_dPremium = 0;
    double m_dVolatility = 0; // fraction
    qint32 m_nStrike = 0;
    double m_dYears = 0;
    bool m_bSaved = false;
    QString m_strSymbol;

    QLineEdit* m_pStrike = nullptr;
    QLineEdit* m_pSpot = nullptr;
    QLineEdit* m_pPremium = nullptr;
    QLineEdit* m_pVolatility = nullptr;
    QLineEdit* m_pRate = nullptr;
    QLineEdit* m_pTime = nullptr;
    QListWidget* m_pDetails = nullptr;
    QTableView* m_pResults = nullptr;
    COptCalcResultsModel* m_pModel = nullptr;
    QLabel* m_pStatus = nullptr;
};
