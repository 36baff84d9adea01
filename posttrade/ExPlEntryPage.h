#pragma once

// CExPlEntryPage: the second page of the exercise and position-liquidation sheet,
// "Exercise/Pos.Liquidation" (template 196). It enters a new request, or modifies or cancels
// the one the user picked in the inquiry list. Its upper box shows the criteria the inquiry page
// handed over; its lower box holds the request's fields. Save checks the request and sends it
// (4000 new, 4005 modification, 4008 cancellation) through the sheet's record handler; the host's
// answers come back to the page, the window of kind 56 while it exists, as a line of text.

#include "controls/ContractSelFields.h"
#include "platform/win/MsgTarget.h"
#include "posttrade/ExPlCriteria.h"
#include "posttrade/ExPlSheet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CExPlEntryPage : public CExPlSheetPage, public win::CMsgTarget, public CContractSelFields {
    Q_OBJECT
public:
    // Modes: what Save sends.
    static constexpr int kModeCancel = 0;
    static constexpr int kModeModify = 1;
    static constexpr int kModeNew = 3;

    // Controls, in the order of the control table.
    static constexpr int kIdEx = 1090;
    static constexpr int kIdPl = 1091;
    static constexpr int kIdOutstanding = 1092;
    static constexpr int kIdActivityLog = 1093;
    static constexpr int kIdCMIdShown = 1116;
    static constexpr int kIdTMIdShown = 1117;
    static constexpr int kIdBranchShown = 1118;
    static constexpr int kIdUserShown = 1119;
    static constexpr int kIdExPlNoShown = 1120;
    static constexpr int kIdMarketTypeShown = 1142;
    static constexpr int kIdInstrumentShown = 1105;
    static constexpr int kIdSymbolShown = 1109;
    static constexpr int kIdExpiryShown = 1106;
    static constexpr int kIdStrikeShown = 1107;
    static constexpr int kIdOptionTypeShown = 1108;
    static constexpr int kIdProCliShown = 1121;
    static constexpr int kIdAccountShown = 1111;
    static constexpr int kIdClosingPrice = 1112;
    static constexpr int kIdMarketType = 1034;
    static constexpr int kIdInstrument = 1047;
    static constexpr int kIdSymbol = 1040;
    static constexpr int kIdExpiry = 1042;
    static constexpr int kIdStrike = 1043;
    static constexpr int kIdOptionType = 1044;
    static constexpr int kIdDoEx = 1114;
    static constexpr int kIdDontEx = 1115;
    static constexpr int kIdPro = 1110;
    static constexpr int kIdAccount = 1100;
    static constexpr int kIdParticipant = 1124;
    static constexpr int kIdTMId = 1123;
    static constexpr int kIdQuantity = 1113;
    static constexpr int kIdRemarks = 1122;
    static constexpr int kIdSave = 3;
    static constexpr int kIdModify = 1126;
    static constexpr int kIdDelete = 1127;
    // Outside the table.
    static constexpr int kIdExit = 2;
    static constexpr int kIdMessage = 1133;

    static constexpr int kControls[] = {
        kIdEx,          kIdPl,           kIdOutstanding,     kIdActivityLog,    kIdCMIdShown,
        kIdTMIdShown,   kIdBranchShown,  kIdUserShown,       kIdExPlNoShown,    kIdMarketTypeShown,
        kIdInstrumentShown, kIdSymbolShown, kIdExpiryShown,  kIdStrikeShown,    kIdOptionTypeShown,
        kIdProCliShown, kIdAccountShown, kIdClosingPrice,    kIdMarketType,     kIdInstrument,
        kIdSymbol,      kIdExpiry,       kIdStrike,          kIdOptionType,     kIdDoEx,
        kIdDontEx,      kIdPro,          kIdAccount,         kIdParticipant,    kIdTMId,
        kIdQuantity,    kIdRemarks,      kIdSave,            kIdModify,         kIdDelete};

    explicit CExPlEntryPage(CExPlSheet& sheet);
    ~CExPlEntryPage() override;

    // Registers the page as the window of kind 56 and sets its fields' limits.
    void OnInitDialog() override;
    void EnableControlRange(bool enable, int first, int last) override;
    int PrepareNew() override;
    int PrepareModify() override;
    QString TakeMessage() override;

    void OnSave();
    void OnModify();
    void OnDelete();
    void OnProClicked();
    void OnUpdateAccount();
    // One host answer (4001 ... 4010) as it arrived.
    void OnHostReply(QByteArrayView message);
    // Exit: the fields into the criteria, back to the inquiry page.
    void OnExit();

    int Mode() const { return m_nMode; }
    const ExPlCriteria& Working() const { return m_Working; }
    const ExPlCriteria& PreparedRecord() const { return m_Prepared; }

private:
    void BuildControls();
    QWidget* Item(int id) const;
    QString TextOf(int id) const;
    void SetTextOf(int id, const QString& text);
    void EnableItem(int id, bool enable);
    int Refuse(const QString& text);
    int CanEnter();
    void ShowCriteria();
    void ShowMemberFields();
    // The contract's fields; marketType: the code of its market type.
    void SetContract(QByteArrayView instrument, QByteArrayView symbol, QByteArrayView strike,
                     QByteArrayView expiry, QByteArrayView optionType, int marketType);
    void SetupTypeFields();
    void SetupExerciseParty();
    void SetupLiquidationParty();
    void SetPro(bool ticked, const QString& account, int16_t proCli);
    void ReadFields();
    void CopyToCriteria();
    bool Validate();
    void ShowError();
    void ShowMessage(const QString& text);
    void SaveModification();
    bool IsUnchanged() const;
    void SendCancellation();
    // The user id a modification or cancellation names.
    void SetRequestUser();
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);

    CExPlSheet& m_Sheet;
    int m_nMode = kModeNew;
    ExPlCriteria m_Working{};
    ExPlCriteria m_Prepared{};
    bool m_bLocal = false; // the picked request came from the local database
    QString m_strMessage;
    int m_nFocusId = 0;
    int m_nSlot = -1;

    QComboBox* m_pProCliShown = nullptr;
    QComboBox* m_pAccount = nullptr;
    QCheckBox* m_pPro = nullptr;
};

// The entry page of a sheet, made with its handle.
CExPlSheetPage* MakeExPlEntryPage(CExPlSheet& sheet);
