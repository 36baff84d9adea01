#pragma once

// CMppSave: the "MPP" tab of the order limits sheet. The user's market price protection
// percent, from which order entry derives the protected price of a market-price order: kept in
// the market's session and in "MPP<id>.dat" of the user's data folder (read back at each
// logon). Nothing goes to the host.

#include "controls/PropertySheet.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CMppSave : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 230;
    static constexpr int kIdSet = 1;
    static constexpr int kIdPercent = 1093;
    static constexpr int kIdCM = 1096;
    static constexpr int kIdCD = 1097;
    static constexpr int kIdStatus = 1035;
    static constexpr char kNotEntered[] = "Market Price Protection Limit percent not entered";
    static constexpr char kTooHigh[] = "MPP Percent greater than 99.99.";
    static constexpr char kNotValid[] = "Market Price Protection Limit percent not valid";
    static constexpr char kNotChanged[] = "Values Not changed";
    static constexpr char kUpdated[] = "Update successful";
    static constexpr char kNotWritten[] =
        "The percent could not be stored: the file cannot be written.";

    CMppSave();

    void OnInitDialog() override;
    void OnChooseCM();
    void OnChooseCD();
    // "&Set": only this button stores the percent, not the sheet's OK.
    void OnSet();

    int Market() const { return m_nMarket; }
    QLineEdit* Percent() const { return m_pPercent; }
    QString StatusText() const;

private:
    void OnPercentEdited();
    void Refuse(const char* text);

    int m_nMarket = 0;
    QLineEdit* m_pPercent = nullptr;
    QPushButton* m_pSet = nullptr;
    QRadioButton* m_pCM = nullptr;
    QRadioButton* m_pCD = nullptr;
    QLabel* m_pStatus = nullptr;
};
