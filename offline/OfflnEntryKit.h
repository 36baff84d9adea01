#pragma once

// COfflnEntryKit: what the normal and the spread offline order pages share. The client fields
// (Pro/Cli, Account, Part ID) with their rules and the client look-up, the message line, the
// Accept and Exit buttons, the first checks of Accept and the client master offer that ends it.
// A page owns one kit; the kit's widgets are the page's children, named by their item ids, and
// its connections run in the page's context.

#include "platform/win/DialogItems.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;
struct OrderPreset;

namespace offline {

// Looks the account up in the client records of the market's member: true and its participant
// (the member's id when the record names none) when found. Otherwise, with `offer`, asks whether
// to add it to the client master (opening it on Yes), else gives "Client ID does not exist.".
bool CheckClientAccount(const QString& account, int market, bool offer, QWidget* owner,
                        QString* participant, QString* text);
// Fills an account field with the placeholder and the accounts of the client records, the
// placeholder selected and the typed account held to ten characters.
void FillAccountCombo(QComboBox* account);
// Takes out of the field every character that is not an ASCII letter or digit, the caret kept
// behind what it followed. True when something was taken out.
bool KeepLettersAndDigits(QLineEdit* edit);
// The data of a combo box's selected item, -1 when none is selected.
int SelectedData(const QComboBox* combo);
// A page's widget named by its item id.
class COfflnEntryKit {
public:
    // The item ids the two pages give the shared fields.
    enum Id {
        IdAccept = 1,
        IdMessage = 1035,
        IdPartId = 1048,
        IdExit = 1091,
        IdAccount = 1118,
        IdProCli = 1132,
    };

    // Makes the fields on the page; `market` is the page's market until SetMarket changes it.
    COfflnEntryKit(QWidget* page, int market);
    // Cuts the page's children off from the page's connections, before the page's widget goes
    // and deletes them.
    ~COfflnEntryKit();
    COfflnEntryKit(const COfflnEntryKit&) = delete;
    COfflnEntryKit& operator=(const COfflnEntryKit&) = delete;

    void SetMarket(int market) { m_nMarket = market; }
    int Market() const { return m_nMarket; }

    QComboBox* ProCli() const { return m_pProCli; }
    QComboBox* Account() const { return m_pAccount; }
    QLineEdit* PartId() const { return m_pPartId; }
    QString AccountText() const;
    bool IsPro() const;

    // The bottom row: the message line, the page's own `extras`, Accept and Exit, which run
    // `accept` and `exit`.
    QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> extras, std::function<void()> accept,
                           std::function<void()> exit);

    QString MessageText() const;
    void ShowMessage(const QString& text);

    // Pro/Cli back to PRO, the accounts of the client records, an empty Part ID.
    void ResetClientFields();
    // Pro/Cli changed: a professional order has no account and the member's own participant,
    // which only the capital market lets the dealer change.
    void OnProCliChange();
    // The account field left: its participant, or why it has none, on the message line.
    void OnAccountLeft();
    // offline::CheckClientAccount on the kit's market, except that an account equal to the last
    // one looked up is not looked up again (false, nothing given).
    bool CheckClientAccount(const QString& account, bool offer, QString* participant,
                            QString* text);
    // A new order's client from a handed-over contract: its Pro/Cli and, for a client, its
    // account and the participant last used or looked up.
    void PresetClient(const OrderPreset& preset);
    // The account in the field counts as looked up already.
    void KeepAccountLookedUp() { m_strLastAccount = AccountText(); }

    // Accept's first checks: a side, an order type and a Pro/Cli chosen. False, with the text
    // shown and the empty field focused, when one is not.
    bool CheckChoices(QComboBox* side, QComboBox* ordType);
    // Accept's end: "Order OK", after, for a client order where the order entry mode asks for
    // it, an account the client master lacks is offered to it (a found one gives its participant).
    void EndAccept();

    // Asks the market watch, or the option chain when it is the active one, for its selected
    // contract; `spread` tells the window the spread page asks.
    static void AskForContract(bool spread);

private:
    QWidget* m_pPage;
    QComboBox* m_pProCli;
    QComboBox* m_pAccount;
    QLineEdit* m_pPartId;
    QLabel* m_pMessage;
    QString m_strLastAccount; // the account last given to the client check
    int m_nMarket;
};

} // namespace offline
