/*
 * Runs a modal picker over the clients of one market's trading member and posts the outcome to the
 * window that asked for it. The caller sets the market and the reply window kind first, because
 * exec fills the list from the market before the dialog shows. Both ways out look the reply window
 * up again at that moment through its kind, so no handle is held while the picker is open.
 */
#include "limits/ClientDetailsDlg.h"

#include "limits/ClientListView.h"
#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr char kCaption[] = "Client Details";
constexpr char kNoRecords[] = "No records found.";

// Any market but CM and CD gives an empty id. This keeps the initial market of -1 from indexing
// the sessions.
QByteArray MemberIdOf(int market) {
    if (market != kMarketCM && market != kMarketCD) return QByteArray();
    return FieldText(gApp.m_Sessions[market].m_szMemberId).toByteArray();
}

} // namespace

CClientDetailsDlg::CClientDetailsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QString::fromLatin1(kCaption));
    DialogParts::UseDialogFont(this);
    // The columns must stay in the order of the Column enum, since accept reads cells by kColId
    // and kColParticipant.
    m_pList = ClientListView::Make(
        this, kIdList, {{"Id", 75}, {"Client", 190}, {"Participant", 95}, {"PAN", 100}});
    m_pList->setMinimumSize(480, 220);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pStatus);
    QDialogButtonBox* buttons = DialogParts::AddOkCancel(this, layout);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CClientDetailsDlg::accept);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CClientDetailsDlg::accept);
}

int CClientDetailsDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

bool CClientDetailsDlg::OnInitDialog() {
    ClientListView::SelectRow(m_pList, 0);
    m_pList->setFocus();
    return FillClientList();
}

bool CClientDetailsDlg::FillClientList() {
    std::vector<ClientRecord> clients;
    {
        // The wait cursor lasts to the end of this block, so the normal one is back before the
        // result is shown.
        ClientListView::WaitCursor wait;
        m_pStatus->setEnabled(true);
        m_pStatus->clear();
        m_pList->clear();
        m_pList->setFocus();
        ClientKey key{};
        SetFieldText(key.memberId, MemberIdOf(m_nMarket));
        // Without a local database the vector stays empty and the dialog reports no records, as it
        // does for a member with no clients.
        if (gLocalDB) gLocalDB->ReadClientInfo(key, clients, m_nMarket);
        for (const ClientRecord& c : clients)
            ClientListView::AddRow(m_pList,
                                   {FieldString(c.accountNumber), FieldString(c.clientName),
                                    FieldString(c.participantId), FieldString(c.pan)});
    }
    if (clients.empty()) {
        m_pStatus->setText(QString::fromLatin1(kNoRecords));
        return false;
    }
    ClientListView::SelectRow(m_pList, 0);
    m_pList->setFocus();
    return true;
}

void CClientDetailsDlg::accept() {
    // The list allows several selected rows but only the topmost is sent: with rows 2 and 5
    // selected, row 2 is the choice. With none selected the dialog closes and posts nothing.
    const QList<int> rows = ClientListView::SelectedRows(m_pList);
    if (!rows.isEmpty()) {
        ClientRecord reply{};
        SetFieldString(reply.accountNumber, ClientListView::Cell(m_pList, rows.front(), kColId));
        const QString participant = ClientListView::Cell(m_pList, rows.front(), kColParticipant);
        // A client stored without a participant is answered with the market's own member id in
        // that field.
        if (participant.isEmpty())
            SetFieldText(reply.participantId, MemberIdOf(m_nMarket));
        else
            SetFieldString(reply.participantId, participant);
        gHandler.PostDataMessage(gApp.m_WindowKinds.Slot(m_nReplyKind, 0).hWnd, Msg::ClientChosen,
                                 0, &reply, int(sizeof reply));
    }
    QDialog::accept();
}

void CClientDetailsDlg::reject() {
    // The caller hears of the cancel only while its window is on screen.
    const win::HWND reply = gApp.m_WindowKinds.Slot(m_nReplyKind, 0).hWnd;
    // A handle that no longer leads to a widget gives null here, and the cancel is then dropped.
    if (const auto* window = dynamic_cast<const QWidget*>(win::CMsgTarget::FromHandle(reply));
        window && window->isVisible())
        win::PostMessage(reply, Msg::ClientChosen, kCancelled, 0);
    QDialog::reject();
}
