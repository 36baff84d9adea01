// The portfolio half of the Security List / Portfolio Setup page: the names, the portfolio shown,
// its moves, save and delete, and the exchange's portfolio download.

#include "quotes/SecurityListPage.h"

#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>

namespace {

constexpr int16_t kSlot = 1;
// Save and Delete cut the name in the box to this many characters before they look it up, so
// "ABCDEFGHIJKL" is handled as "ABCDEFGHIJ".
constexpr int kNameLength = 10;
constexpr int kNameAbsent = 4; // no record of the name
// LookUp gives this answer itself when the name is empty or there is no local database, so it does
// not by itself prove that a search was made.
constexpr int16_t kNotFound = -2;
// Indexed by RowKey::market, which is one less than the listKind kept in a member record: listKind
// 2 gives index 1 and the letter "O".
constexpr char kSecurityListPortfolioMarketLetters[3][2] = {"N", "O", "D"};
// The logon whose exchange portfolios were asked for: the request goes once per logon.
int32_t s_nAskedAtSignOn = -1;

// The key carries the user type even when the name may belong to the exchange. Callers that need
// to tell the two apart test the type in the record that LookUp fills, not the key.
PortfolioKey KeyOfName(const QString& name) {
    PortfolioKey key{};
    SetFieldString(key.name, name);
    key.type = kUserPortfolio;
    return key;
}

// Blanks a field that holds its "no value" text. Series and option type pass "XX" for none, expiry
// and strike pass "-1"; other text comes back unchanged.
QString SecurityListPortfolioShown(const QString& text, const char* none) {
    return text == QLatin1String(none) ? QString() : text;
}

} // namespace

// The span points into the caller's message, so it must be used up before that buffer is freed.
// With 20-byte entries, a 104-byte message has room for (104 - 44) / 20 = 3; a count of 5 then
// yields three entries and sets excess, while a count of 2 yields two and leaves it false.
std::span<const ExchPortfEntry> PortfolioDownloadEntries(const uint8_t* message, size_t length,
                                                         bool& excess) {
    excess = false;
    if (!message || length < sizeof(PortfolioDownloadReply)) return {};
    const auto count = Wire::GetI16(message + offsetof(PortfolioDownloadReply, count));
    // Tested before the casts to size_t below, where a count of -1 would turn into a huge number
    // and be taken for a full message.
    if (count < 0) return {};
    const size_t room = (length - sizeof(PortfolioDownloadReply)) / sizeof(ExchPortfEntry);
    excess = size_t(count) > room;
    return {reinterpret_cast<const ExchPortfEntry*>(message + sizeof(PortfolioDownloadReply)),
            std::min(size_t(count), room)};
}

QString CSecurityListPage::PortfolioName(int length) const {
    return m_pName->currentText().left(length);
}

// Resets out before anything else, so a caller that gets an early failure sees an empty record and
// not the remains of a previous lookup.
int16_t CSecurityListPage::LookUp(const QString& name, PortfolioRecord& out) const {
    out = PortfolioRecord{};
    if (!gLocalDB || name.isEmpty()) return kNotFound;
    return gLocalDB->PortfolioExists(KeyOfName(name), &out, kSlot);
}

bool CSecurityListPage::IsExchangePortfolio(const QString& name) const {
    PortfolioRecord rec{};
    return LookUp(name, rec) == 0 && rec.type == kExchangePortfolio;
}

// Covers the buttons that change a portfolio. Printing and sending to the market watch are left
// out because they also apply to an exchange portfolio, so callers enable those two separately.
void CSecurityListPage::LockEditButtons(bool lock) {
    for (int id :
         {int(IdRemove), int(IdMoveAll), int(IdMove), int(IdRemoveAll), int(IdDelete), int(IdSave)})
        win::EnableWindow(win::GetDlgItem(this, id), !lock);
}

void CSecurityListPage::EnablePortfolioButtons(bool enable) {
    gHandler.EnableDlgItems(this, IdRemove, IdPortfolioToMW, enable ? 1 : 0);
}

void CSecurityListPage::EmptyPortfolioList() {
    m_pPortfolio->clear();
}

// Token and market type must both match, so one contract may stand in the list once as N and again
// as O. OnMove asks this for each selected row while it appends, so a repeat within the same
// selection is refused too.
bool CSecurityListPage::InPortfolio(RowKey key) const {
    for (int i = 0; i < m_pPortfolio->topLevelItemCount(); ++i) {
        const RowKey k = KeyOf(m_pPortfolio->topLevelItem(i));
        if (k.token == key.token && k.market == key.market) return true;
    }
    return false;
}

// Reads the contract again from the database by the row's token instead of trusting the texts on
// display. False means there is no database or the contract could not be read, and out is then
// left untouched.
bool CSecurityListPage::RowContractOf(const QTreeWidgetItem* row, RowContract& out) const {
    const RowKey key = KeyOf(row);
    ContractRecord c{};
    if (!gLocalDB || gLocalDB->GetSecInfo(key.token, &c) != 0) return false;
    out.token = key.token;
    // The clamp keeps the index inside the three-letter table: a market of 5 would show "D". It
    // affects the letter alone; the row's key keeps its own value, and OnSave skips a key outside
    // 0 to 2.
    out.letter =
        QLatin1String(kSecurityListPortfolioMarketLetters[std::clamp<int>(key.market, 0, 2)]);
    out.instrument = FieldString(c.instrumentName);
    out.symbol = FieldString(c.symbol);
    out.series = FieldString(c.series);
    // A raw -1 stays as the text "-1" here and is not formatted as a date or a price; OnMove turns
    // it into a blank cell.
    out.expiry = c.expiryDate == -1 ? QStringLiteral("-1") : ExpiryText(c.expiryDate);
    out.strike = c.strikePrice == -1 ? QStringLiteral("-1") : StrikeText(c);
    out.optionType = FieldString(c.optionType);
    return true;
}

// --- names and the portfolio shown ---

void CSecurityListPage::LoadPortfolioNames() {
    m_pName->clear();
    std::vector<PortfolioRecord> names;
    // The walk's end answers -2 with the names listed; an empty table or a refused lock none.
    if (gLocalDB) gLocalDB->GetPortfolioNames(names, kSlot);
    if (names.empty()) return;
    for (const PortfolioRecord& r : names)
        m_pName->addItem(FieldString(r.name));
    m_pName->setCurrentIndex(0);
    ShowFirstPortfolio();
}

// Shows the first portfolio that suits the market. With m_nMarket at 1 the first name qualifies
// whatever its type; otherwise the user's own are passed over until an exchange portfolio turns
// up. A failed lookup stops the walk, and nothing is then loaded.
void CSecurityListPage::ShowFirstPortfolio() {
    for (int i = 0; i < m_pName->count(); ++i) {
        const QString name = m_pName->itemText(i);
        PortfolioRecord rec{};
        if (LookUp(name, rec) != 0) return;
        if (rec.type != kExchangePortfolio && m_nMarket != 1) continue;
        LoadPortfolio(name);
        m_pName->setCurrentIndex(i);
        if (rec.type == kExchangePortfolio) LockEditButtons(true);
        for (int id : {int(IdPortfolioToMW), int(IdPortfolioPrint)})
            win::EnableWindow(win::GetDlgItem(this, id), true);
        return;
    }
}

// A name that cannot be looked up leaves the rows already shown in place. Callers that want an
// empty list in that case, such as OnNameChosen and OnNameTyped, empty it first.
void CSecurityListPage::LoadPortfolio(const QString& name) {
    m_pPortfolio->setUpdatesEnabled(false);
    PortfolioRecord rec{};
    if (LookUp(name, rec) != 0) {
        m_pPortfolio->setUpdatesEnabled(true);
        return;
    }
    EmptyPortfolioList();
    LockEditButtons(rec.type == kExchangePortfolio);
    std::vector<ContractRecord> contracts;
    std::vector<PortfolioRecord> members;
    gLocalDB->GetMultipleSecByPorf(KeyOfName(name), contracts, members, kSlot);
    // The two vectors run in parallel: entry i of one describes the contract and entry i of the
    // other its membership. The double bound keeps the loop within the shorter one.
    for (size_t i = 0; i < contracts.size() && i < members.size(); ++i) {
        const int16_t type = members[i].listKind;
        // Kinds 1 to 3 map to the letters N, O and D; another value would index outside the table,
        // so that member is not shown.
        if (type < 1 || type > 3) continue;
        const ContractRecord& c = contracts[i];
        AppendRow(m_pPortfolio,
                  {QLatin1String(kSecurityListPortfolioMarketLetters[type - 1]),
                   FieldString(c.instrumentName), FieldString(c.symbol),
                   SecurityListPortfolioShown(FieldString(c.series), "XX"),
                   ExpiryText(c.expiryDate), StrikeText(c),
                   SecurityListPortfolioShown(FieldString(c.optionType), "XX")},
                  {c.token, int16_t(type - 1)});
    }
    SortList(m_pPortfolio, kSymbol);
    m_pPortfolio->setUpdatesEnabled(true);
}

void CSecurityListPage::OnNameChosen() {
    SetStatus({});
    EmptyPortfolioList();
    const QString name = m_pName->currentText();
    PortfolioRecord rec{};
    if (LookUp(name, rec) == 0) {
        if (rec.type == kExchangePortfolio) {
            LockEditButtons(true);
            for (int id : {int(IdPortfolioToMW), int(IdPortfolioPrint)})
                win::EnableWindow(win::GetDlgItem(this, id), true);
        } else {
            EnablePortfolioButtons(true);
        }
    }
    LoadPortfolio(name);
}

// Empties the list before the lookup, so rows moved in under the previous text are dropped. A name
// without a record leaves an empty list with the buttons enabled, ready for a new portfolio to be
// built.
void CSecurityListPage::OnNameTyped() {
    EmptyPortfolioList();
    EnablePortfolioButtons(true);
    const QString name = PortfolioName(19);
    PortfolioRecord rec{};
    if (name.isEmpty() || LookUp(name, rec) != 0) return;
    if (rec.type == kExchangePortfolio)
        LockEditButtons(true);
    else
        EnablePortfolioButtons(true);
    LoadPortfolio(name);
}

// --- moves ---

void CSecurityListPage::OnMove(bool all) {
    // Painting is off and the wait cursor is on until the end. Qt stacks override cursors, so each
    // way out must restore exactly one and turn updates back on.
    m_pPortfolio->setUpdatesEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!all) win::EnableWindow(win::GetDlgItem(this, IdRemoveAll), true);
    // Move All works by selecting every row first, so the loop below serves both buttons.
    if (all) {
        SetStatus(QStringLiteral("   Please Wait  ..."));
        m_pList->selectAll();
    }
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty()) {
        SetStatus(all ? QStringLiteral("No Securities to move")
                      : QStringLiteral("No Security has been selected"));
        m_pPortfolio->setUpdatesEnabled(true);
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    // Walks the list from top to bottom and not the selection, so rows are appended in the order
    // shown on screen, whatever order they were picked in.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_pList->topLevelItem(i);
        if (!row->isSelected() || InPortfolio(KeyOf(row))) continue;
        RowContract c;
        // A contract that can no longer be read is left out without a message, and the move goes
        // on with the next row.
        if (!RowContractOf(row, c)) continue;
        AppendRow(m_pPortfolio,
                  {c.letter, c.instrument, c.symbol, SecurityListPortfolioShown(c.series, "XX"),
                   SecurityListPortfolioShown(c.expiry, "-1"),
                   SecurityListPortfolioShown(c.strike, "-1"),
                   SecurityListPortfolioShown(c.optionType, "XX")},
                  KeyOf(row));
    }
    if (all) m_pList->clearSelection();
    m_pPortfolio->setUpdatesEnabled(true);
    QGuiApplication::restoreOverrideCursor();
    if (all) SetStatus({});
}

void CSecurityListPage::OnRemove() {
    const QList<QTreeWidgetItem*> selected = m_pPortfolio->selectedItems();
    if (selected.isEmpty()) {
        SetStatus(QStringLiteral("No security has been selected"));
        return;
    }
    // Deleting a tree item also takes it out of its tree. The selection was copied into a list
    // beforehand, so the loop does not walk something that shrinks under it. The stored portfolio
    // stays as it is until OnSave.
    qDeleteAll(selected);
}

void CSecurityListPage::OnRemoveAll() {
    // Clears the display alone. OnSave refuses an empty list, so a stored portfolio is removed
    // through OnDelete and not by saving it empty.
    EmptyPortfolioList();
}

// --- save and delete ---

void CSecurityListPage::OnSave() {
    // Cut first and trimmed afterwards, so trailing blanks within the first ten characters do not
    // become part of the name.
    const QString name = PortfolioName(kNameLength).trimmed();
    if (m_pPortfolio->topLevelItemCount() == 0 || name.isEmpty()) {
        SetStatus(QStringLiteral("No Record has been selected"));
        return;
    }
    SetStatus({});
    if (name.size() == 1) {
        SetStatus(QStringLiteral("Invalid Portfolio Name. Should be more than One Character"));
        return;
    }
    PortfolioRecord existing{};
    // Three outcomes matter from here on: 0 replaces an existing portfolio, kNotFound creates one,
    // and another answer saves nothing.
    const int16_t found = LookUp(name, existing);
    if (found == 0 && existing.type == kExchangePortfolio) {
        SetStatus(QStringLiteral("Portfolio already exists"));
        return;
    }
    // The old members go and the new come in one transaction: a failure leaves the portfolio
    // as it was.
    // A refused lock (-3) is neither a new name nor an old one: nothing is saved.
    bool saved = found == 0 || found == kNotFound;
    saved = saved && gLocalDB->BeginTransactions(kSlot) == 0;
    if (saved) {
        // The delete must find what the lookup found: the user's old members, or no record
        // of the name when it answered "not found" (which a failed read answers too).
        const int16_t deleted = gLocalDB->DeleteLDBPortfRecord(KeyOfName(name), kSlot);
        // If a failed read made the lookup answer "not found" while members exist, the delete
        // returns 0 or 1 instead of 4. The save then counts as failed and is rolled back, so the
        // existing members are kept.
        saved = found == 0 ? deleted == 0 || deleted == 1 : deleted == kNameAbsent;
    }
    m_pPortfolio->setFocus();
    m_pPortfolio->selectAll();
    // The first failed insert clears saved, which ends the loop and leads to the abort below.
    for (int i = 0; saved && i < m_pPortfolio->topLevelItemCount(); ++i) {
        // The row's key names the contract and its market type.
        const RowKey key = KeyOf(m_pPortfolio->topLevelItem(i));
        if (key.market < 0 || key.market > 2) continue;
        PortfolioRecord r{};
        SetFieldString(r.name, name);
        r.type = kUserPortfolio;
        r.token = key.token;
        // Reverses the shift LoadPortfolio makes: market 0 is stored as 1 and comes back as 0.
        r.listKind = int16_t(key.market + 1);
        saved = gLocalDB->AddPortfRecord(&r, kSlot) == 0;
    }
    // The commit's own result decides the outcome, so a failed commit is reported as not saved.
    if (saved)
        saved = gLocalDB->EndTransactions(kSlot) == 0;
    else
        gLocalDB->AbortTransactions(kSlot);
    m_pPortfolio->clearSelection();
    if (!saved) {
        SetStatus(QStringLiteral("Portfolio could not be Saved"));
        return;
    }
    // A replaced portfolio is already in the names box; adding it again would list it twice.
    // addItem appends, so the new name is the last index.
    if (found == kNotFound) {
        m_pName->addItem(name);
        m_pName->setCurrentIndex(m_pName->count() - 1);
    }
    SetStatus(QStringLiteral("Portfolio has been Saved"));
}

void CSecurityListPage::OnDelete() {
    const QString name = PortfolioName(kNameLength);
    PortfolioRecord rec{};
    if (LookUp(name, rec) != 0) {
        SetStatus(QStringLiteral("This Portfolio does not exist"));
        EmptyPortfolioList();
        return;
    }
    if (rec.type == kExchangePortfolio) {
        SetStatus(QStringLiteral("Cannot delete exchange defined portfolio"));
        return;
    }
    if (win::MessageBox(GetSafeHwnd(), QStringLiteral("Are You Sure!"), QStringLiteral("Warning"),
                        win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
        return;
    // Unlike OnSave, this takes an absent name (4) as a failure, because the lookup above has just
    // found a record.
    const int16_t deleted = gLocalDB->DeleteLDBPortfRecord(KeyOfName(name), kSlot);
    if (deleted != 0 && deleted != 1) {
        SetStatus(QStringLiteral("Portfolio could not be deleted"));
        return;
    }
    const int chosen = m_pName->findText(name, Qt::MatchExactly);
    // Removing the current entry makes Qt choose a neighbour, so the box may then name another
    // portfolio. The rows are emptied at the end, and that portfolio is shown once it is chosen.
    if (chosen >= 0 && chosen == m_pName->currentIndex()) {
        m_pName->removeItem(chosen);
        if (m_pName->count() == 0) m_pName->setEditText(QString());
    }
    SetStatus(QStringLiteral("Portfolio has been deleted"));
    EnablePortfolioButtons(false);
    m_pName->setFocus();
    EmptyPortfolioList();
}

void CSecurityListPage::OnPortfolioToMarketWatch() {
    SetStatus({});
    std::vector<PortfolioRecord> members;
    // Serves as an existence check: the members read are not used afterwards, and the posted
    // message carries no contracts. The rows on display are offered separately through
    // PortfolioTokens.
    if (!gLocalDB || gLocalDB->GetTotalPortfSecurities(KeyOfName(m_pName->currentText()), members,
                                                       kSlot) == kNameAbsent) {
        SetStatus(QStringLiteral("This Portfolio does not exist"));
        return;
    }
    if (const CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch())
        win::PostMessage(watch->GetSafeHwnd(), Msg::AddPortfolioContracts, 0, 0);
}

// --- the exchange's portfolio download ---

bool CSecurityListPage::RequestPortfolioDownload() {
    const CMarketSession& session = gApp.m_Sessions[kMarketCD];
    // Refuses while a download runs, before logon, or when this sign-on has already asked. The
    // sign-on time identifies the logon, so a new logon with a different time may ask again.
    if (m_bDownloading || !session.m_bLoggedOn || s_nAskedAtSignOn == session.m_nHostSignOnTime)
        return false;
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    if (!link) return false;
    struct {
        MessageHeader header;
        int32_t since;
    } request{};
    static_assert(sizeof request == 44);
    request.header.transCode = TransCode::PortfolioDownloadRequest;
    request.header.length = int16_t(sizeof request);
    int32_t since = 0;
    // A failed read may leave a partial value behind, so the time goes back to 0 before it is
    // sent.
    if (gLocalDB && gLocalDB->GetPortfUpdateTime(&since, kSlot) != 0) since = 0;
    request.since = ToWire(since);
    if (!gHandler.PostDataMessage(link, Msg::SendRequest, 0, &request, int(sizeof request)))
        return false;
    // The sign-on is marked and the waiting state set after the post has succeeded, so a refused
    // post can be tried again within the same logon.
    s_nAskedAtSignOn = session.m_nHostSignOnTime;
    m_bDownloading = 1;
    m_Download.Sent(GetSafeHwnd(), TransCode::PortfolioDownload);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_bCursorSaved = true;
    SetStatus(QStringLiteral("Sending message to Host "));
    return true;
}

void CSecurityListPage::DownloadOverdue() {
    EndDownload();
    // Lifts the once-per-logon bar, so the next request is let through. A refusal by the host does
    // not do this, and the same logon is then not asked again.
    s_nAskedAtSignOn = -1;
    SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
    LoadPortfolioNames();
}

void CSecurityListPage::EndDownload() {
    m_bDownloading = 0;
    // The flag ties the restore to the one cursor set by RequestPortfolioDownload; a second call,
    // or a call with no download running, leaves other override cursors alone.
    if (m_bCursorSaved) QGuiApplication::restoreOverrideCursor();
    m_bCursorSaved = false;
}

win::LRESULT CSecurityListPage::OnPortfolioDownload(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    // Frees the block on every return path, including a failed lock. The entries read below point
    // into it, so they must not be kept after this method returns.
    struct Release {
        intptr_t block;
        ~Release() { gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock); }
    } release{block};
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data) return 0;
    // The high word of wParam carries the message length in bytes, and the later bounds checks
    // depend on it.
    const size_t length = win::HIWORD(static_cast<uint32_t>(wParam));
    const std::optional<MessageHeader> header =
        ReadMessage<MessageHeader>(QByteArrayView(data, qsizetype(length)));
    if (!header || header->transCode != TransCode::PortfolioDownload) return 0;
    // Each message restarts the time limit; a refusal or the last one ends the wait.
    const bool last =
        header->errorCode != 0 || (length >= sizeof(PortfolioDownloadReply) &&
                                   data[offsetof(PortfolioDownloadReply, continuation)] == 'N');
    m_Download.Take(header->transCode, CAwaitedReply::kNoKey, last);
    if (header->errorCode != 0) {
        SetStatus(QString::asprintf("%s - Error Code %d",
                                    "Could Not Download Exchange defined portfolios",
                                    int(header->errorCode)));
        EndDownload();
    } else {
        SetStatus(QStringLiteral("Downloading  Exchange defined portfolios"));
        bool excess = false;
        const std::span<const ExchPortfEntry> entries =
            PortfolioDownloadEntries(data, length, excess);
        if (excess)
            gHandler.WriteApplicationLog(
                "Portfolio download: the entry count exceeds the message; the excess is refused");
        // Entries are handed to the database message by message, not gathered until the end, so
        // those from earlier messages have already been passed on if a later one is refused or
        // overdue.
        if (gLocalDB && !entries.empty()) gLocalDB->OnPortfResponce(entries, kSlot);
        if (last) {
            SetStatus(QStringLiteral(" "));
            EndDownload();
        }
    }
    // While more messages are due, the names stay as they are. A message that arrives after the
    // wait has timed out finds m_bDownloading at 0, so its entries are still taken and the names
    // reloaded at once.
    if (!m_bDownloading) LoadPortfolioNames();
    return 0;
}
