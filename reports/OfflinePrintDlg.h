#pragma once

// COfflinePrintDlg: "Offline Print" (template 168), where the dealer prints slips afterwards for
// orders, trades, spread orders, give-up trades and exercise requests kept in the local
// database. The kind of record, the slip form, the print types and a range of numbers choose
// the records; Start sends each to the slip printer's relay as a print-at-once request and
// keeps the choices as the market's "Offline Print" setting. Modeless; it stays open after
// Start.

#include "platform/win/MsgTarget.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class COfflinePrintDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 168;
    static constexpr int kIdCm = 1096;
    static constexpr int kIdCd = 1097;
    static constexpr int kIdOrder = 1085;
    static constexpr int kIdTrade = 1086;
    static constexpr int kIdSpread = 1087;
    static constexpr int kIdGiveUp = 1103;
    static constexpr int kIdExercise = 1099;
    static constexpr int kIdOneLine = 1088;
    static constexpr int kIdTabular = 1089;
    static constexpr int kIdConfirmation = 1090;
    static constexpr int kIdCancellation = 1091;
    static constexpr int kIdModification = 1092;
    static constexpr int kIdRejection = 1093;
    static constexpr int kIdFrom = 1094;
    static constexpr int kIdTo = 1095;
    static constexpr int kIdStart = 1;
    static constexpr int kIdExit = 2;
    static constexpr int kIdResult = 1035;

    // The record kinds in the order of the setting's first field ("0" to "4").
    enum Kind { kOrders, kTrades, kSpreads, kGiveUps, kExercises, kNone };

    explicit COfflinePrintDlg(QWidget* parent = nullptr);

    // The market's stored setting into the controls; the controls into the setting.
    void LoadSettings();
    void SaveSettings();
    // Start: the records of the range sent to print, the result in the result line.
    void OnOK();

private:
    int Market() const;
    Kind ChosenKind() const;
    void OnKindChosen(Kind kind);
    void OnPrintTypeToggled(bool checked);
    void FillNumberLists(Kind kind);
    void FillGiveUpNumbers();
    void OnGiveUpRangeChange(bool fromChanged);
    // The market's stored give-ups, pending ones left out.
    std::vector<int32_t> GiveUpNumbers() const;
    int PrintGiveUpSlips(bool approve, bool reject, int32_t from, int32_t to);
    void SetConfirmationLabel(const char* text);
    void Warn(const char* text, QWidget* focus);

    QRadioButton* m_pCm;
    QRadioButton* m_pCd;
    QRadioButton* m_pOrder;
    QRadioButton* m_pTrade;
    QRadioButton* m_pSpread;
    QRadioButton* m_pGiveUp;
    QRadioButton* m_pExercise;
    QRadioButton* m_pOneLine;
    QRadioButton* m_pTabular;
    QCheckBox* m_pConfirmation;
    QCheckBox* m_pCancellation;
    QCheckBox* m_pModification;
    QCheckBox* m_pRejection;
    QComboBox* m_pFrom;
    QComboBox* m_pTo;
    QPushButton* m_pStart;
    QLabel* m_pResult;

    QString m_strFrom;
    QString m_strTo;
    bool m_bFilling = false; // the lists are being refilled: their changes are not the user's
};

// Installs the dialog as the maker of its command.
void InstallOfflinePrintDlg();
