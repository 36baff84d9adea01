#pragma once

// COfflineMsgFilterDlg: the "Message Offline Filter" dialog of the full message window. Its
// fields become criteria (OfflineMsgCriterion) in the list the window's pages pass; "&Save"
// adds one and lets the user enter the next, "&View" adds the fields (unless just saved) and
// closes, "&Cancel" drops every criterion.

#include "controls/ContractSelDlg.h"
#include "messages/OfflineFilter.h"

#include <QHash>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class COfflineMsgFilterDlg : public CContractSelDlg {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 146;
    // Control ids of the template (the contract fields are those of ContractCtl).
    enum Id {
        IdMessageCode = 100,
        IdTerminalId = 103,
        IdStartDate = 104,
        IdStartTime = 105,
        IdEndDate = 106,
        IdEndTime = 107,
        IdView = 108,
        IdCancel = 110,
        IdParticipant = 113,
        IdTradeStatus = 133,
        IdMarket = 1002,
        IdProCli = 1036,
        IdMachine = 1038,
        IdNext = 1052,
        IdSave = 1054,
        IdStatus = 1056,
        IdAccount = 1146,
    };
    static constexpr int kSavedMs = 350;
    // The stored period reaches this far either side of the oldest and newest message.
    static constexpr int kPeriodMargin = 60;

    explicit COfflineMsgFilterDlg(QWidget* parent = nullptr);

    std::vector<OfflineMsgCriterion>& Criteria() { return m_Criteria; }
    const std::vector<OfflineMsgCriterion>& Criteria() const { return m_Criteria; }

    void OnInitDialog() override;
    // The buttons.
    void OnView();
    void OnSave();
    void OnNext();
    void OnCancel();
    void reject() override;
    // The combos' changes.
    void OnSelChangeMarket();
    void OnSelChangeMessageCode();
    void OnSelChangeProCli();

    QString StatusText() const;

    // What is left of a typed time: digits as HH:MM:SS, each within its range, a ':' before
    // the minutes and the seconds.
    static QString TypedTime(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTemplate();
    void FillMessageCodes();
    void ReadStoredPeriod();
    void ApplyMessageCodeRules();
    // Builds a criterion of the fields and appends it; false (with the reason shown) when a
    // field is wrong.
    bool AddCriterion();
    // Reads a date and time field pair as a host time within the stored period.
    bool ReadPeriodTime(QLineEdit* date, QLineEdit* time, int32_t& out);
    void Refuse(const QString& text, QWidget* focus);
    void SetStatus(const QString& text);
    QLineEdit* Field(int id) const;

    std::vector<OfflineMsgCriterion> m_Criteria;
    int16_t m_nMarket;
    // Per market: the categories found in stored messages, by text and in order.
    QHash<QString, int> m_Categories[2];
    QStringList m_FoundCategories[2];
    int32_t m_nOldest = 0; // the oldest and newest stored message; 0 with none
    int32_t m_nNewest = 0;
    bool m_bSaved = false; // the fields were just added by "&Save"

    QComboBox* m_pMarket;
    QComboBox* m_pMessageCode;
    QComboBox* m_pProCli;
    QComboBox* m_pAccount;
    QComboBox* m_pTradeStatus;
    QPushButton* m_pSave;
    QPushButton* m_pNext;
    QLabel* m_pStatus;
};
