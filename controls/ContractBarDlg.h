#pragma once

// CContractBarDlg: a one-line modal bar (template 223) in which the user types one value for
// one contract, its premium or its volatility. It shows the contract in place of the field
// captions and opens over the bottom edge of the caller's list.

#include <QDialog>
#include <QRect>
#include <QString>

class CGEdit;
class QComboBox;
class QLabel;

class CContractBarDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 223;
    enum Id {
        IdInstrument = 1183,
        IdSymbol = 1184,
        IdExpiry = 1185,
        IdStrike = 1186,
        IdOptionType = 1187,
        IdKind = 1201,
        IdValue = 1205,
        IdDefault = 1035,
    };
    enum Kind { Premium = 0, Volatility = 1 };

    explicit CContractBarDlg(QWidget* parent = nullptr);
    // The placement rectangle's left, right and bottom place the bar (its top is not used).
    CContractBarDlg(const QString& instrument, const QString& symbol, const QString& expiry,
                    const QString& strike, const QString& optionType, const QRect& place,
                    int kind, const QString& value, QWidget* parent = nullptr);

    // After Enter: the kind chosen (-1 none) and the value typed.
    int KindResult() const { return m_nKind; }
    QString ValueText() const { return m_strValue; }
    // The decimals the value takes: the symbol's price decimals for a premium, 4 otherwise.
    int ValueDecimals() const;
    // Enter: a value ends the bar, an empty one keeps it open.
    void OnEnter();
    CGEdit* ValueField() const { return m_pValue; }
    QComboBox* KindList() const { return m_pKind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build(int kind, const QString& value, bool captions);

    QString m_strSymbol;
    int m_nKind = -1;
    QString m_strValue;
    QComboBox* m_pKind = nullptr;
    CGEdit* m_pValue = nullptr;
};
