// The order window's messages from other windows: the keys forwarded by a window that keeps the
// focus while the order window serves one of its rows, the client picker's choice, a colour
// change and the posting of a quick cancellation.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "limits/ClientDialogs.h"
#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderSession.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageBox.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>
#include <vector>

// Routes the messages of other windows to the methods below. For the order keys lParam is the
// address of a double or 0, while for the auction key it is the number itself, so the two kinds
// need separate handlers. A chosen client ends up in the account fields and in m_strAccount, which
// the later account look-up compares with.
void COrderWindow::InstallEventHandlers() {
    for (const std::uint32_t message : {Msg::OrderListKey, Msg::OrderLogKey, Msg::SpreadOrderKey})
        OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) {
            // The message is captured by value and passed on because OnOrderNumberKey treats keys
            // from the order log differently from the others.
            OnOrderNumberKey(message, int(w), l);
            return win::LRESULT(0);
        });
    OnMessage(Msg::AuctionKey, [this](win::WPARAM w, win::LPARAM l) {
        OnAuctionInquiryKey(int(w), l);
        return win::LRESULT(0);
    });
    for (const std::uint32_t message : {Msg::DepthKey, Msg::AggregateKey})
        OnMessage(message, [this](win::WPARAM w, win::LPARAM) {
            // Escape is the one key acted on for these two senders; other keys are answered with 0
            // and change nothing.
            if (int(w) == win::VK_ESCAPE) CloseForSender();
            return win::LRESULT(0);
        });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        repaint();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientDetails(w, l); });
    OnMessage(Msg::QuickCancelSent, [this](win::WPARAM, win::LPARAM) {
        OnQuickCancelSent();
        return win::LRESULT(0);
    });
}

// The view closes first and the focus is then handed on through the global shell, so no member of
// this window is used after CloseView.
void COrderWindow::CloseForSender() {
    CloseView();
    gHandlerShell.FocusMarketWatch();
}

// The forwarded character replaces the whole text, and the focus moves here so that further typing
// arrives directly. The caret goes to the end without a selection, so the next character is added
// after the first instead of replacing it.
void COrderWindow::PutForwardedKey(int field, int key) {
    SetText(field, QString(QChar(key)));
    FocusField(field);
    if (CGEdit* e = Field(field)) e->end(false);
}

// The key decides the action: Enter submits, Escape closes, the block from Page Up to Down shows
// the number that came along, and another key starts typing, provided no number came with it.
void COrderWindow::OnOrderNumberKey(std::uint32_t message, int key, win::LPARAM number) {
    if (key == win::VK_RETURN) {
        if (Field(kOrderNumber)->isVisibleTo(this)) Submit();
    } else if (key == win::VK_ESCAPE) {
        CloseForSender();
    } else if (key >= win::VK_PRIOR && key <= win::VK_DOWN) {
        // The double is read through the sender's address, which must stay valid during the call;
        // a null address shows 0. Format 'f' with no decimals writes long order numbers in full:
        // 1100000000012345 stays as it is, where the default format would give 1.1e+15.
        const double value = number ? *reinterpret_cast<const double*>(number) : 0;
        SetText(kOrderNumber, QString::number(value, 'f', 0));
        if (CGEdit* e = Field(kOrderNumber)) e->end(false);
        // The order log keeps the focus for the next page.
        if (message == Msg::OrderLogKey)
            if (CMDIChildView* log = gHandlerShell.FindVisibleWindow(kWndOutstandingVList))
                log->TakeFocus();
    } else if (!number) {
        PutForwardedKey(kOrderNumber, key);
    }
}

// Here lParam holds the auction number by value. The arrow keys alone copy it into the field, a
// narrower range than the order number keys accept, and a typed character is taken when lParam is
// 0.
void COrderWindow::OnAuctionInquiryKey(int key, win::LPARAM auction) {
    if (key == win::VK_RETURN) {
        Submit();
        return;
    }
    if (key == win::VK_ESCAPE) {
        CloseForSender();
        return;
    }
    if (key >= win::VK_LEFT && key <= win::VK_DOWN)
        SetText(kAuctionNumber, QString::number(std::int32_t(auction)));
    else if (!auction)
        PutForwardedKey(kAuctionNumber, key);
    if (CGEdit* e = Field(kAuctionNumber)) e->end(false);
}

// A wParam of 1 means the picker was left without a choice: the focus returns to the account and
// lParam is not touched. Otherwise lParam is the handle of a pool buffer, which this method must
// free.
win::LRESULT COrderWindow::OnClientDetails(win::WPARAM wParam, win::LPARAM lParam) {
    constexpr win::WPARAM kCancelled = 1;
    if (wParam == kCancelled) {
        if (CGEdit* e = Field(kAccount)) e->setFocus(Qt::OtherFocusReason);
        return 0;
    }
    const auto handle = static_cast<intptr_t>(lParam);
    std::uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock) && data) {
        // The record is copied out while the buffer is locked, so nothing refers to the buffer
        // once it is freed.
        ClientRecord client{};
        std::memcpy(&client, data, sizeof client);
        const QString account = QString::fromLatin1(::FieldText(client.accountNumber));
        const QString participant = QString::fromLatin1(::FieldText(client.participantId));
        // An empty account or participant leaves the present text alone. The saved copy is set
        // with the field, so LookUpAccount finds no change and does not search again for the
        // client just picked.
        if (!account.isEmpty()) {
            SetText(kAccount, account);
            m_strAccount = account;
        }
        if (!participant.isEmpty()) {
            SetText(kParticipant, participant);
            m_strParticipant = participant;
        }
    }
    // Reached whether or not the lock succeeded, so a failed lock does not leave the handle
    // unfreed.
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    FocusField(kAccount);
    return 0;
}

// Accepted while a quick cancellation is in Validating; in another operation or step the message
// is ignored. The step passes through AwaitingConfirm, in which the status is shown, and ends as
// Sending.
void COrderWindow::OnQuickCancelSent() {
    if (GetOperation() != PresetOp::kQuickCancellation || m_nStepState != Validating) return;
    m_nStepState = AwaitingConfirm;
    ShowStepStatus();
    SetLabelText(kPromptLine, QString());
    ShowLabel(kPromptLine, true);
    for (int i = 0; i < kFieldCount; ++i)
        EnableField(i, false);
    // A disabled field cannot hold the keyboard focus, so the window takes it after the loop has
    // disabled the fields.
    setFocus(Qt::OtherFocusReason);
    m_nStepState = Sending;
}

// --- the client account ---

bool COrderWindow::FindClient(const QString& account, ClientRecord* out) const {
    if (!gLocalDB || account.isEmpty()) return false;
    const int market = m_pPreset ? m_pPreset->market : kMarketCD;
    ClientKey key{};
    SetFieldText(key.accountNumber, account.toLatin1());
    SetFieldText(key.memberId, OrderSession::MemberId(market));
    std::vector<ClientRecord> clients;
    // A result of 0 is success. The records are then compared by exact account text, so one for
    // another account is not accepted, and out stays unchanged when nothing matches.
    if (gLocalDB->GetClientAccInfo(key, clients, market) != 0) return false;
    for (const ClientRecord& client : clients)
        if (QString::fromLatin1(::FieldText(client.accountNumber)) == account) {
            *out = client;
            return true;
        }
    return false;
}

// Returns 1 when a client was found and the participant filled in, otherwise 0. The text is saved
// before the search, so an unknown account is not searched for again until the field changes.
int COrderWindow::LookUpAccount() {
    const QString text = FieldText(kAccount);
    if (text == m_strAccount) return 0;
    m_strAccount = text;
    ClientRecord client{};
    QString account = text;
    gHandler.TrimRightInPlace(account);
    if (!FindClient(account, &client)) return 0;
    const QByteArray participant = ::FieldText(client.participantId).toByteArray();
    const int market = m_pPreset ? m_pPreset->market : kMarketCD;
    // A client without a participant of its own gets the member's id for the market.
    SetText(kParticipant, QString::fromLatin1(participant.isEmpty() ? OrderSession::MemberId(market)
                                                                    : participant));
    return 1;
}

// Three outcomes: the member's own id is refused, a known client fills the participant, and an
// unknown account brings a question or an error, depending on warning.
void COrderWindow::CheckClientAccount(int warning) {
    const QString text = FieldText(kAccount);
    const QByteArray member = OrderSession::MemberId(kMarketCD);
    if (text == QString::fromLatin1(member)) {
        ShowFieldError(StringTable::LoadString(IDS_ORDER_ACCOUNT_IS_MEMBER), -1);
        m_strAccount = text;
        return;
    }
    QString account = text;
    gHandler.TrimRightInPlace(account);
    ClientRecord client{};
    if (FindClient(account, &client)) {
        // The participant is rewritten when the account differs from the saved one, so a
        // participant edited for the same account is kept.
        if (account != m_strAccount) {
            const QByteArray participant = ::FieldText(client.participantId).toByteArray();
            SetText(kParticipant,
                    QString::fromLatin1(participant.isEmpty() ? member : participant));
            if (CGEdit* e = Field(kParticipant)) e->selectAll();
        }
        m_strAccount = account;
        m_strParticipant = FieldText(kParticipant);
        return;
    }
    const QString message = StringTable::LoadString(IDS_ACCOUNT_NOT_IN_CLIENT_MASTER);
    if (warning == 1 &&
        win::MessageBox(GetSafeHwnd(), message, QLatin1String(COrderLauncher::kMessageCaption),
                        win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES) {
        AddToClientMaster(this, kMarketCD, account);
        FocusField(kAccount);
    } else {
        // The focus is noted before the error is shown and put back afterwards, so the message
        // does not take the user out of the current field.
        QWidget* focus = QApplication::focusWidget();
        ShowFieldError(message, -1);
        if (focus) focus->setFocus(Qt::OtherFocusReason);
    }
    // Not an account: the next look-up and check run again whatever the field holds.
    m_strAccount = message;
    m_strParticipant = FieldText(kParticipant);
}

// --- the order commands while the window is active ---

int COrderWindow::GetOrderDefaults(OrderPreset* preset) {
    const std::vector<win::HWND>& history = gApp.m_FocusHistory;
    const std::size_t count = history.size();
    // The newest entry is at the back. With A, B and this window in the history, the first pass
    // skips this window and the second asks B; an empty history returns 0.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 2); ++i) {
        auto* frame = dynamic_cast<CMDIChild*>(win::CMsgTarget::FromHandle(history[count - 1 - i]));
        CMDIChildView* view = frame ? frame->GetView() : nullptr;
        if (!view || view == this) continue;
        view->GetOrderDefaults(preset);
        // Set after the view has filled the preset, so this source replaces one the view may have
        // written.
        preset->source = PresetSource::kBehindOrderWindow;
        return 1;
    }
    return 0;
}

// --- the mouse ---

void COrderWindow::FillContextMenu(QMenu& menu) const {
    // OnContextCommand tests these two numbers as literals, so they must be changed in both
    // places.
    constexpr int kSystemConfiguration = 51;
    constexpr int kCaption = 52;
    menu.addAction(QStringLiteral("System Config&uration"))->setData(kSystemConfiguration);
    const CMDIChild* frame = GetFrame();
    // Without a frame the mode counts as normal, and the caption entry is offered.
    const int mode = frame ? int(frame->Placement().displayMode) : int(kDisplayNormal);
    if (mode == kDisplayNever || mode == kDisplayStays) return;
    menu.addSeparator();
    menu.addAction(FrameHasCaption() ? QStringLiteral("&Hide Caption")
                                     : QStringLiteral("&Show Caption"))
        ->setData(kCaption);
}

void COrderWindow::OnContextCommand(int id) {
    if (id == 51)
        ShowAppearanceSettings(m_nWindowKind,
                               gApp.m_WindowKinds.FindWindowIndex(m_nWindowKind, this));
    else if (id == 52)
        ToggleCaption(0);
}

void COrderWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) {
        CMDIChildView::mousePressEvent(e);
        return;
    }
    // The menu runs until it is closed and yields null when dismissed, in which case no command is
    // run.
    QMenu menu(this);
    FillContextMenu(menu);
    if (const QAction* chosen = menu.exec(e->globalPosition().toPoint()))
        OnContextCommand(chosen->data().toInt());
}

void COrderWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // While a confirmation is awaited or the order is complete, a double click is swallowed
        // without submitting again.
        if (m_nStepState != AwaitingConfirm && m_nStepState != Complete) Submit();
        return;
    }
    CMDIChildView::mouseDoubleClickEvent(e);
}
