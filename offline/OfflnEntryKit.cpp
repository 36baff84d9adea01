/*
 * Keeps the client fields of an offline order page in step with the chosen Pro/Cli kind, the
 * market and the client records in the local database. An account passes from the field through
 * the kit's check, which remembers the last text it was given, to the free look-up function. A
 * participant comes back into Part ID, or a refusal text goes to the message line. Selections made
 * in code don't run the Pro/Cli rule, so whoever makes one has to run it afterwards.
 */
#include "offline/OfflnEntryKit.h"

#include "limits/ClientDialogs.h"
#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "offline/OfflineCodes.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderSession.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace offline {

namespace {

constexpr int kAccountLimit = 10;
constexpr int kPartIdLimit = 12;

// Plain ranges rather than QChar::isLetterOrNumber, which would also let through letters such as
// "é".
bool IsAsciiLetterOrDigit(QChar c) {
    return (c >= QChar('0') && c <= QChar('9')) || (c >= QChar('A') && c <= QChar('Z')) ||
           (c >= QChar('a') && c <= QChar('z'));
}

} // namespace

bool CheckClientAccount(const QString& account, int market, bool offer, QWidget* owner,
                        QString* participant, QString* text) {
    QString trimmed = account;
    gHandler.TrimRightInPlace(trimmed);
    const QByteArray member = OrderSession::MemberId(market);
    std::vector<ClientRecord> clients;
    // A blank account or a database that is not open leaves the list empty, so both end in the
    // same way as an unknown account.
    if (gLocalDB && !trimmed.isEmpty()) {
        ClientSearchKey key{};
        SetFieldText(key.accountNumber, trimmed.toLatin1());
        SetFieldText(key.memberId, member);
        gLocalDB->SearchClientDB({}, key, clients, market, {});
    }
    // Only a record whose whole account equals the trimmed text counts, whatever else the search
    // returned, and the first such record decides the participant.
    for (const ClientRecord& c : clients) {
        if (FieldString(c.accountNumber) != trimmed) continue;
        const QByteArrayView id = FieldText(c.participantId);
        if (participant) *participant = QString::fromLatin1(id.isEmpty() ? member : id);
        return true;
    }
    if (offer && win::MessageBox(0, StringTable::LoadString(IDS_ACCOUNT_NOT_IN_CLIENT_MASTER),
                                 QLatin1String(COrderLauncher::kMessageCaption),
                                 win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES) {
        // Yes still returns false with `text` untouched, even if the account gets added now; the
        // caller gets its participant only from a later look-up. No falls through to the refusal
        // text.
        AddToClientMaster(owner, market, trimmed);
        return false;
    }
    if (text) *text = QStringLiteral("Client ID does not exist.");
    return false;
}

// The combo box must be editable already, as lineEdit() is null otherwise. If the records can't be
// read, the placeholder is the only item.
void FillAccountCombo(QComboBox* account) {
    account->clear();
    account->addItem(StringTable::LoadString(IDS_ACCOUNT_PLACEHOLDER));
    std::vector<ClientRecord> clients;
    if (gLocalDB && gLocalDB->ReadAllClientInfo(clients) == 0)
        for (const ClientRecord& c : clients)
            account->addItem(FieldString(c.accountNumber));
    account->setCurrentIndex(0);
    account->lineEdit()->setMaxLength(kAccountLimit);
}

bool KeepLettersAndDigits(QLineEdit* edit) {
    QString text = edit->text();
    int caret = edit->cursorPosition();
    bool changed = false;
    // Going from the end keeps the indexes still to be visited valid after a removal. With "A-1"
    // and the caret at 3, the "-" at index 1 goes and the caret becomes 2; with the caret at 1 it
    // stays there.
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (!IsAsciiLetterOrDigit(text[i])) {
            text.remove(i, 1);
            if (i < caret) --caret;
            changed = true;
        }
    if (!changed) return false;
    // setText puts the caret at the end, so it is set back afterwards. A handler run again by this
    // change finds nothing to remove and stops there.
    edit->setText(text);
    edit->setCursorPosition(caret);
    return true;
}

int SelectedData(const QComboBox* combo) {
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

COfflnEntryKit::COfflnEntryKit(QWidget* page, int market)
    : m_pPage(page), m_pProCli(win::NamedItem(new QComboBox(page), IdProCli)),
      m_pAccount(win::NamedItem(new QComboBox(page), IdAccount)),
      m_pPartId(win::NamedItem(new QLineEdit(page), IdPartId)),
      m_pMessage(win::NamedItem(new QLabel(page), IdMessage)), m_nMarket(market) {
    m_pAccount->setEditable(true);
    // Enter on a typed account must not add it to the list, which holds only the placeholder and
    // the stored accounts.
    m_pAccount->setInsertPolicy(QComboBox::NoInsert);
    m_pMessage->setMinimumWidth(300);
    // `activated` comes only from the user's choice, not from setCurrentIndex; code that selects
    // an item calls OnProCliChange itself.
    QObject::connect(m_pProCli, &QComboBox::activated, page, [this] { OnProCliChange(); });
}

// Must run while the page and its children still exist. The page's widget deletes the children
// later, when the kit is gone, and a signal sent then would reach handlers that use it.
COfflnEntryKit::~COfflnEntryKit() {
    for (QObject* child : m_pPage->findChildren<QObject*>())
        child->disconnect(m_pPage);
}

// Call it once per page, since each call makes another pair of buttons with the same ids. The row
// has no parent yet; the caller puts it into the page's layout.
QHBoxLayout* COfflnEntryKit::ButtonRow(std::initializer_list<QWidget*> extras,
                                       std::function<void()> accept, std::function<void()> exit) {
    auto* acceptButton =
        win::NamedItem(new QPushButton(QStringLiteral("&Accept"), m_pPage), IdAccept);
    auto* exitButton = win::NamedItem(new QPushButton(QStringLiteral("E&xit"), m_pPage), IdExit);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pMessage, 1);
    for (QWidget* w : extras)
        row->addWidget(w);
    for (QPushButton* b : {acceptButton, exitButton}) {
        // In a dialog, an auto-default button would be pressed by Enter in a field.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    QObject::connect(acceptButton, &QPushButton::clicked, m_pPage, std::move(accept));
    QObject::connect(exitButton, &QPushButton::clicked, m_pPage, std::move(exit));
    return row;
}

QString COfflnEntryKit::AccountText() const {
    return m_pAccount->currentText();
}

bool COfflnEntryKit::IsPro() const {
    return SelectedData(m_pProCli) == int(EntryProCli::kPro);
}

QString COfflnEntryKit::MessageText() const {
    return m_pMessage->text();
}

void COfflnEntryKit::ShowMessage(const QString& text) {
    m_pMessage->setText(text);
}

// Leaves the enabled states as they were, because selecting PRO here doesn't run OnProCliChange.
void COfflnEntryKit::ResetClientFields() {
    m_strLastAccount.clear();
    m_pProCli->clear();
    m_pProCli->addItem(QStringLiteral("PRO"), int(EntryProCli::kPro));
    m_pProCli->addItem(QStringLiteral("CLI"), int(EntryProCli::kCli));
    m_pProCli->setCurrentIndex(0);
    FillAccountCombo(m_pAccount);
    m_pPartId->clear();
    m_pPartId->setMaxLength(kPartIdLimit);
}

void COfflnEntryKit::OnProCliChange() {
    if (IsPro()) {
        m_pAccount->setEditText({});
        m_pAccount->setEnabled(false);
        m_pPartId->setEnabled(m_nMarket == kMarketCM);
        m_pPartId->setText(QString::fromLatin1(OrderSession::MemberId(m_nMarket)));
    } else {
        // Part ID keeps its text, after PRO the member's id, until a look-up or a preset replaces
        // it.
        m_pAccount->setEnabled(true);
        m_pAccount->setCurrentIndex(0);
        m_pPartId->setEnabled(true);
    }
    m_strLastAccount.clear();
}

void COfflnEntryKit::OnAccountLeft() {
    // Cleared first, because an account already looked up gives neither participant nor text; the
    // line then stays blank and Part ID unchanged.
    ShowMessage({});
    QString participant;
    QString text;
    if (CheckClientAccount(AccountText(), false, &participant, &text))
        m_pPartId->setText(participant);
    else if (!text.isEmpty())
        ShowMessage(text);
}

bool COfflnEntryKit::CheckClientAccount(const QString& account, bool offer, QString* participant,
                                        QString* text) {
    // False therefore doesn't prove the account unknown. The comparison uses the untrimmed text,
    // and an empty account equals the cleared memory, so it isn't looked up after a reset.
    if (account == m_strLastAccount) return false;
    m_strLastAccount = account;
    return offline::CheckClientAccount(account, m_nMarket, offer, m_pPage, participant, text);
}

void COfflnEntryKit::PresetClient(const OrderPreset& preset) {
    // A preset that names neither (a contract chosen without an order behind it) keeps PRO, as
    // the order window does.
    const int named = m_pProCli->findData(int(preset.proClient));
    m_pProCli->setCurrentIndex(named >= 0 ? named : m_pProCli->findData(int(EntryProCli::kPro)));
    // Has to come before the account is set, as it selects the placeholder for a client. It also
    // clears the remembered account, so the look-up below really runs.
    OnProCliChange();
    if (IsPro()) {
        m_pAccount->setEditText({});
        return;
    }
    m_pAccount->setEditText(FieldString(preset.account));
    const CAppData::LastClientDetails& last = gApp.m_LastClientDetails[m_nMarket];
    QString participant;
    // The last used participant wins over the client records; the account then isn't remembered,
    // so leaving the field still looks it up.
    if (last.valid && !FieldText(last.participant).isEmpty())
        m_pPartId->setText(FieldString(last.participant));
    else if (CheckClientAccount(AccountText(), false, &participant, nullptr))
        m_pPartId->setText(participant);
}

bool COfflnEntryKit::CheckChoices(QComboBox* side, QComboBox* ordType) {
    const std::pair<QComboBox*, const char*> choices[] = {
        {side, "Invalid Buy/Sell"},
        {ordType, "Invalid Duration"},
        {m_pProCli, "Invalid Pro/Cli"},
    };
    // Stops at the first empty choice, so with both side and order type missing only "Invalid
    // Buy/Sell" is shown.
    for (const auto& [combo, text] : choices) {
        if (combo->currentIndex() >= 0) continue;
        ShowMessage(QString::fromLatin1(text));
        combo->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void COfflnEntryKit::EndAccept() {
    if (!IsPro() && gApp.m_OrderEntryModes[m_nMarket].b != 0) {
        QString participant;
        if (CheckClientAccount(AccountText(), true, &participant, nullptr))
            m_pPartId->setText(participant);
    }
    // Shown whatever the check returned: its result only decides whether Part ID is replaced.
    ShowMessage(QStringLiteral("Order OK"));
}

void COfflnEntryKit::AskForContract(bool spread) {
    // The window showing the user's contract hands it over through the order launcher (1250).
    if (CMDIChildView* view = gHandlerShell.GetSelectedContractWindow())
        win::PostMessage(view->GetSafeHwnd(), Msg::RouteSelectedContract, spread ? 1 : 0, 0);
}

} // namespace offline
