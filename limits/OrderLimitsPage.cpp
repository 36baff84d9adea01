/*
 * Shows and changes the order value and quantity limits of one user at a time. For currency
 * derivatives the host is asked for a user's order and spread limits, the replies fill the two
 * groups, and Set sends a change; for the capital market the user's own limits come from the
 * session and only a Set goes to the host. Requests are counted by reply code in m_Awaited, a
 * limits reply that was not awaited is dropped, and m_HostWait ends the wait when no answer comes.
 * A Set locks its inputs and the market buttons while its answer is owed.
 */
#include "limits/OrderLimitsPage.h"

#include "limits/ValueLimitMessages.h"
#include "limits/ValueLimitRequest.h"
#include "platform/win/DialogItems.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// A value limit in lakhs travels as lakhs x 10^12 (currency derivatives) or x 10^7 (capital
// market).
constexpr double kOrderLimitsCDUnits = 1e12;
// Factor and decimals of a market belong together: 1e12 shows what was read with 12 decimals, 1e7
// what was read with 7. A limit of 12.5 lakhs travels as 12500000000000 for currency derivatives
// and as 125000000 for the capital market.
constexpr double kOrderLimitsCMUnits = 1e7;
constexpr int kOrderLimitsCDDecimals = 12;
constexpr int kOrderLimitsCMDecimals = 7;
constexpr int kOrderLimitsQuantityDigits = 10;

struct OrderLimitsRejection {
    std::int16_t code;
    const char* text;
};
// Looked up in OnRejected by the reply's error code; a code without a row here leaves the status
// line empty.
constexpr OrderLimitsRejection kOrderLimitsRejections[] = {
    {16602, "The value lmt exceeds the lmt set by CM."},
    {16052, "Function Not Available"},
    {16001, "Invalid User"},
    {16273, "not found."},
};

CMarketSession& OrderLimitsSession(int market) {
    return gApp.m_Sessions[market];
}

// The marker for no limit shows as an empty field, everything else in lakhs with two decimals, so
// an amount finer than that shows rounded.
QString OrderLimitsValueText(double value, double unitsPerLakh) {
    return value == kUnlimitedAmount ? QString() : QString::asprintf("%3.2f", value / unitsPerLakh);
}

QString OrderLimitsQuantityText(double quantity) {
    return quantity == kUnlimitedAmount ? QString() : QString::asprintf("%.0f", quantity);
}

// A limits reply: the request's layout up to the value; none when shorter.
std::optional<UserOrderLimitMsg> OrderLimitsReply(QByteArrayView reply) {
    if (reply.size() < kOrderLimitsLength) return std::nullopt;
    UserOrderLimitMsg m;
    // Zeroed first and copied up to the smaller of the two sizes: a reply that ends after the
    // required part leaves the rest zero, and a longer one does not run past the struct.
    std::memset(&m, 0, sizeof m);
    std::memcpy(&m, reply.data(), size_t(std::min<qsizetype>(reply.size(), sizeof m)));
    return m;
}

} // namespace

COrderLimitsPage::COrderLimitsPage() : CPropertyPage(kIdTemplate, QStringLiteral("Order Limits")) {
    setObjectName(win::DialogItemName(kIdTemplate));
    DialogParts::UseDialogFont(this);
    auto* page = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_pUserLabel = win::NamedItem(new QLabel(QStringLiteral("User ID"), this), kIdUserLabel);
    m_pUser = win::NamedItem(new QComboBox(this), kIdUser);
    m_pUser->setMinimumWidth(100);
    m_pUserLabel->setBuddy(m_pUser);
    m_pCheck = win::NamedItem(new QPushButton(QStringLiteral("&Check Limits"), this), kIdCheck);
    top->addWidget(m_pUserLabel);
    top->addWidget(m_pUser);
    top->addWidget(m_pCheck);
    top->addStretch();
    page->addLayout(top);

    // Builds one group of fields. Its connections hold g by reference, so g must live as long as
    // the page, as the members m_Order and m_Spread do.
    const auto makeGroup = [this](QWidget* parent, QGridLayout* grid, int row, Group& g,
                                  int valueId, int quantityId, int unlimitedId, int setId,
                                  const char* setText) {
        auto* valueLabel = new QLabel(QStringLiteral("Order &Value (in lacs)"), parent);
        auto* quantityLabel = new QLabel(QStringLiteral("Order &Quantity"), parent);
        g.value = win::NamedItem(new QLineEdit(parent), valueId);
        g.quantity = win::NamedItem(new QLineEdit(parent), quantityId);
        g.quantity->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d*")), g.quantity));
        g.quantity->setMaxLength(kOrderLimitsQuantityDigits);
        valueLabel->setBuddy(g.value);
        quantityLabel->setBuddy(g.quantity);
        g.unlimited =
            win::NamedItem(new QCheckBox(QStringLiteral("&Unlimited"), parent), unlimitedId);
        g.set = win::NamedItem(new QPushButton(QLatin1String(setText), parent), setId);
        grid->addWidget(valueLabel, row, 0);
        grid->addWidget(g.value, row, 1);
        grid->addWidget(g.unlimited, row, 2);
        grid->addWidget(quantityLabel, row + 1, 0);
        grid->addWidget(g.quantity, row + 1, 1);
        grid->addWidget(g.set, row + 1, 2);
        // clicked, unlike toggled, does not fire when code checks the box, so showing limits does
        // not run OnUnlimited.
        connect(g.unlimited, &QCheckBox::clicked, this, [this, &g] { OnUnlimited(g); });
        connect(g.value, &QLineEdit::textEdited, this, [this, &g] { OnValueEdited(g, g.value); });
        connect(g.quantity, &QLineEdit::textEdited, this, [this, &g] {
            m_pStatus->clear();
            SetDefault(g.set);
        });
    };
    auto* orderGrid = new QGridLayout;
    makeGroup(this, orderGrid, 0, m_Order, kIdValue, kIdQuantity, kIdUnlimited, kIdSet, "&Set");
    page->addLayout(orderGrid);
    m_pSpreadGroup =
        win::NamedItem(new QGroupBox(QStringLiteral("Spread Order Limits"), this), kIdSpreadGroup);
    auto* spreadGrid = new QGridLayout(m_pSpreadGroup);
    makeGroup(m_pSpreadGroup, spreadGrid, 0, m_Spread, kIdSpreadValue, kIdSpreadQuantity,
              kIdSpreadUnlimited, kIdSetSpread, "S&et Spread");
    page->addWidget(m_pSpreadGroup);

    m_pCM = win::NamedItem(new QRadioButton(QStringLiteral("CM"), this), kIdCM);
    m_pCD = win::NamedItem(new QRadioButton(QStringLiteral("CD"), this), kIdCD);
    auto* markets = new QButtonGroup(this);
    markets->addButton(m_pCM);
    markets->addButton(m_pCD);
    m_pCM->hide();
    m_pCD->hide();
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    page->addWidget(m_pStatus);
    page->addStretch();

    // Enter is handled by eventFilter through m_pDefault, so these buttons must not become default
    // by gaining the focus.
    for (QPushButton* b : {m_pCheck, m_Order.set, m_Spread.set})
        b->setAutoDefault(false);
    connect(m_pCM, &QRadioButton::clicked, this, [this] { OnChooseCM(); });
    connect(m_pCD, &QRadioButton::clicked, this, [this] { OnChooseCD(); });
    connect(m_pCheck, &QPushButton::clicked, this, [this] { OnCheckLimits(); });
    connect(m_Order.set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(m_Spread.set, &QPushButton::clicked, this, [this] { OnSetSpread(); });
    connect(m_pUser, &QComboBox::activated, this, [this] { OnUserChanged(); });
    // Must stay after the controls are created, since findChildren sees only those that exist; a
    // control added later would not get the Enter handling.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (m_HostWait.OnTimer(id)) OnNoReply();
        return win::LRESULT(0);
    });
    // An invitation lets queued requests go out: those that PostAsk had to leave in m_PendingList
    // are sent for the market that is checked.
    OnMessage(Msg::InvitationNotice, [this](win::WPARAM, win::LPARAM) {
        gHandler.SendPendingMessages(&m_PendingList, m_pCM->isChecked() ? kMarketCM : kMarketCD);
        return win::LRESULT(0);
    });
}

// Only a page that got a slot gives it back, first its registration and then the slot's free mark;
// without this the table would keep an entry for a destroyed page.
COrderLimitsPage::~COrderLimitsPage() {
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndOrderLimits, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndOrderLimits, m_nSlot, true);
    }
}

void COrderLimitsPage::OnInitDialog() {
    m_pCD->setEnabled(OrderLimitsSession(kMarketCD).m_bLoggedOn == 1);
    m_pCM->setEnabled(OrderLimitsSession(kMarketCM).m_bLoggedOn == 1);
    if (m_nSlot < 0 && GetSafeHwnd()) {
        m_nSlot = gApp.m_WindowKinds.Register(kWndOrderLimits, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(kWndOrderLimits, m_nSlot, false);
    }
    SetDefault(m_pCheck);
    if (gApp.m_nCurrentMarket == kMarketCM) {
        m_pCM->setChecked(true);
        OnChooseCM();
    } else {
        m_pCD->setChecked(true);
        OnChooseCD();
    }
}

// --- markets ---

void COrderLimitsPage::OnChooseCM() {
    m_nMarket = kMarketCM;
    // The user list and the spread limits are the currency-derivatives market's.
    for (QWidget* w : {static_cast<QWidget*>(m_pUserLabel), static_cast<QWidget*>(m_pUser),
                       static_cast<QWidget*>(m_pCheck), static_cast<QWidget*>(m_pSpreadGroup)})
        w->hide();
    ShowSession();
    m_Order.set->setEnabled(true);
}

// Index 1 of the session's limits is the value and index 0 the quantity, here and where the
// replies store them.
void COrderLimitsPage::ShowSession() {
    const CMarketSession& s = OrderLimitsSession(kMarketCM);
    ShowLimits(m_Order, s.m_dLimitValues[1], s.m_dLimitValues[0], kOrderLimitsCMUnits);
}

void COrderLimitsPage::OnChooseCD() {
    m_nMarket = kMarketCD;
    // Requests still queued keep the page as it is: clearing the counts now would make their
    // replies count as not asked for and be dropped.
    if (m_PendingList.GetCount() > 0) return;
    m_PendingList.DeleteList();
    m_Awaited.clear();
    m_bListOwed = false;
    m_HostWait.Drop();
    m_Order.current = m_Spread.current = LimitSetting{};
    m_Order.user = m_Spread.user = 0;
    for (QWidget* w : {static_cast<QWidget*>(m_pUserLabel), static_cast<QWidget*>(m_pUser),
                       static_cast<QWidget*>(m_pCheck), static_cast<QWidget*>(m_pSpreadGroup)})
        w->show();
    // Nothing can be checked or set until the host has answered: the user list enables the check
    // button, a limits reply the fields.
    m_pCheck->setEnabled(false);
    EnableInputs(m_Order, false);
    EnableInputs(m_Spread, false);
    m_pStatus->clear();
    m_pUser->clear();
    const CMarketSession& cd = OrderLimitsSession(kMarketCD);
    // A dealer sees only himself, so his limits are asked for at once. A manager's list must come
    // first; OnUserList then asks for his own limits. Other user types send no request here and
    // the fields stay locked.
    switch (cd.m_nUserType) {
    case kUserDealer:
        m_pUser->addItem(QString::number(cd.m_nUserId));
        m_pUser->setCurrentIndex(0);
        m_pUser->setEnabled(false);
        SendAsk(cd.m_nUserId);
        break;
    case kUserCorpMgr:
    case kUserBrMgr:
        m_pUser->setEnabled(true);
        SetStatus(QLatin1String(kSendingToHost));
        if (CUserLimitRequest().SendUserListRequest()) {
            SetStatus(QLatin1String(kWaitingForHost));
            // m_nListRequested lets OnUserList accept the list, while m_bListOwed keeps the wait
            // alive. A timeout clears the second only, so a late list can still be taken.
            m_nListRequested = 1;
            m_bListOwed = true;
            m_HostWait.Sent(GetSafeHwnd(), LimitCode::kUserListReply);
        }
        break;
    default:
        break;
    }
}

// --- requests ---

void COrderLimitsPage::SendAsk(std::int32_t userId) {
    PostAsk(LimitCode::kOrderLimits, kOrderLimitsAskLength, userId);
    PostAsk(LimitCode::kSpreadLimits, kOrderLimitsLength, userId);
}

// Posts one question about a user. The reply code is the request code plus one, a rule that Await
// is given here and in SendSet.
void COrderLimitsPage::PostAsk(std::int16_t code, int length, std::int32_t userId) {
    UserOrderLimitMsg m;
    std::memset(&m, 0, sizeof m);
    m.header = LimitRequestHeader(code, length);
    SetPaddedText(m.memberId, LimitMemberId());
    m.userId = ToWire(userId);
    win::CMsgTarget* window = gHandler.GetInteractiveWindow(kMarketCD);
    const auto* link = dynamic_cast<const CHostSendTarget*>(window);
    if (link && link->HasTcpLink()) {
        // While requests wait or no invitation is left it waits its turn, and counts as sent.
        const int before = m_PendingList.GetCount();
        // Only the result 1 goes on to the post below. Otherwise a longer list shows that the
        // request was queued and is owed a reply; an unchanged one means that nothing was queued
        // and nothing is awaited.
        if (gHandler.CanSendElseQueue(&m, &m_PendingList, length, kMarketCD, true) != 1) {
            if (m_PendingList.GetCount() > before) Await(std::int16_t(code + 1));
            return;
        }
    }
    if (gHandler.PostDataMessage(window, Msg::SendRequest, 0, &m, length))
        Await(std::int16_t(code + 1));
}

void COrderLimitsPage::OnCheckLimits() {
    // With no user chosen there is nobody to ask about.
    bool chosen = false;
    const std::int32_t user = m_pUser->currentText().trimmed().toInt(&chosen);
    if (!chosen) return;
    if (m_nMarket == kMarketCD) SendAsk(user);
    // A branch manager can look at his own limits but not change them, so his own id leaves both
    // groups locked.
    const bool locked = IsOwnBranchManagerId(user);
    EnableInputs(m_Order, !locked);
    EnableInputs(m_Spread, !locked);
    m_pStatus->setText(QStringLiteral(" "));
}

bool COrderLimitsPage::IsOwnBranchManagerId(std::int32_t userId) const {
    const CMarketSession& cd = OrderLimitsSession(kMarketCD);
    return userId == cd.m_nUserId && cd.m_nUserType == kUserBrMgr;
}

COrderLimitsPage::LimitSetting COrderLimitsPage::ReadGroup(const Group& g, int lakhDecimals) const {
    LimitSetting s;
    s.userId = g.user;
    // Mode 1 is unlimited and mode 2 typed amounts. Missing or invalid text is flagged rather than
    // reported, since OnReplyCD also reads the group this way to record what is shown.
    if (g.unlimited->isChecked()) {
        s.mode = 1;
        s.value = s.quantity = kUnlimitedAmount;
        return s;
    }
    s.mode = 2;
    s.valueMissing = g.value->text().isEmpty() ? 1 : 0;
    s.quantityMissing = g.quantity->text().isEmpty() ? 1 : 0;
    s.valueInvalid =
        !s.valueMissing && !LimitLakhsToUnits(g.value->text().toLatin1(), lakhDecimals, s.value);
    s.quantity = g.quantity->text().toDouble();
    return s;
}

void COrderLimitsPage::OnSet() {
    if (m_nMarket == kMarketCM) return SetCM();
    SendSet(m_Order, LimitCode::kOrderLimitsSet, QString());
}

void COrderLimitsPage::OnSetSpread() {
    SendSet(m_Spread, LimitCode::kSpreadLimitsSet, QStringLiteral("Spread "));
}

void COrderLimitsPage::SendSet(Group& g, std::int16_t code, const QString& texts) {
    const LimitSetting s = ReadGroup(g, kOrderLimitsCDDecimals);
    // The value is tested before the quantity and missing before invalid, so the status names the
    // first field to mend and the focus goes there.
    if (s.mode == 2 && s.valueMissing) {
        SetStatus(texts + QStringLiteral("Value limit not entered"));
        return g.value->setFocus();
    }
    if (s.mode == 2 && s.valueInvalid) {
        SetStatus(texts + QLatin1String(kValueNotValid));
        return g.value->setFocus();
    }
    if (s.mode == 2 && s.quantityMissing) {
        SetStatus(texts + QStringLiteral("Quantity limit not entered"));
        return g.quantity->setFocus();
    }
    // g.current was read when the last limits reply was shown; the same amounts again, or
    // unlimited over unlimited, are answered here without a request.
    if ((s.mode == 2 && s.value == g.current.value && s.quantity == g.current.quantity) ||
        (s.mode == 1 && g.current.mode == 1))
        return SetStatus(texts + QStringLiteral("Values not changed"));
    UserOrderLimitMsg m;
    std::memset(&m, 0, sizeof m);
    m.header = LimitRequestHeader(code, kOrderLimitsLength);
    SetPaddedText(m.memberId, LimitMemberId());
    m.userId = ToWire(s.userId);
    m.quantity = ToWire(s.quantity);
    m.value = ToWire(s.value);
    // It counts as sent whether or not it could be posted.
    Await(std::int16_t(code + 1));
    PostLimitRequest(&m, kOrderLimitsLength);
    SetStatus(QLatin1String(kSendingRequest));
    // Choosing currency derivatives again would clear the counts of awaited replies, so the market
    // buttons are locked while the answer is owed.
    m_pCM->setEnabled(false);
    m_pCD->setEnabled(false);
    EnableInputs(g, false);
}

void COrderLimitsPage::SetCM() {
    const CMarketSession& cm = OrderLimitsSession(kMarketCM);
    const bool unlimited = m_Order.unlimited->isChecked();
    // The capital market compares with the session, which a confirmed Set updates, and not with
    // m_Order.current.
    if (unlimited && cm.m_dLimitValues[1] == kUnlimitedAmount)
        return SetStatus(QStringLiteral("Values not changed"));
    double value = kUnlimitedAmount;
    const double quantity = unlimited ? kUnlimitedAmount : m_Order.quantity->text().toDouble();
    if (!unlimited && m_Order.value->text().isEmpty()) {
        SetStatus(QStringLiteral("Value limit not entered"));
        return m_Order.value->setFocus();
    }
    if (!unlimited &&
        !LimitLakhsToUnits(m_Order.value->text().toLatin1(), kOrderLimitsCMDecimals, value)) {
        SetStatus(QLatin1String(kValueNotValid));
        return m_Order.value->setFocus();
    }
    if (!unlimited && m_Order.quantity->text().isEmpty()) {
        SetStatus(QStringLiteral("Quantity limit not entered"));
        return m_Order.quantity->setFocus();
    }
    if (!unlimited && value == cm.m_dLimitValues[1] && quantity == cm.m_dLimitValues[0])
        return SetStatus(QStringLiteral("Values not changed"));
    UserOrderLimitMsg m;
    std::memset(&m, 0, sizeof m);
    m.header = LimitRequestHeader(LimitCode::kOwnOrderLimitsSet, kOwnOrderLimitsLength);
    SetPaddedText(m.memberId, FieldText(cm.m_szMemberId));
    m.userId = ToWire(cm.m_nUserId);
    m.quantity = ToWire(quantity);
    m.value = ToWire(value);
    // Awaited before the post, as in SendSet, so the wait also covers a request that could not be
    // posted.
    Await(LimitCode::kOwnOrderLimitsSetReply);
    gHandler.PostDataMessage(gHandler.GetInteractiveWindow(kMarketCM), Msg::SendRequest, 0, &m,
                             kOwnOrderLimitsLength);
    SetStatus(QLatin1String(kSendingRequest));
    m_pCM->setEnabled(false);
    m_pCD->setEnabled(false);
    EnableInputs(m_Order, false);
}

// --- replies ---

win::LRESULT COrderLimitsPage::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    // lParam is a pool block with the message, the high word of wParam its length and the low byte
    // its market. The block is freed on every path, also when it could not be locked, and the
    // views into it end with this call: the handlers must copy what they keep.
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
        const QByteArrayView reply(reinterpret_cast<const char*>(data),
                                   qsizetype(win::HIWORD(static_cast<std::uint32_t>(wParam))));
        const int market = int(wParam & 0xff);
        // Capital market replies are taken whichever market is shown; currency ones only while CD
        // is chosen, because they fill the controls that this choice shows.
        if (market == kMarketCM)
            OnReplyCM(reply);
        else if (market == kMarketCD && m_pCD->isChecked())
            OnReplyCD(reply);
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

void COrderLimitsPage::OnReplyCD(QByteArrayView reply) {
    const auto header = ReadMessage<MessageHeader>(reply);
    if (!header) return;
    const std::int16_t code = header->transCode;
    // The user list is tracked by its own flags and not counted in m_Awaited, so it branches off
    // before TakeAwaited.
    if (code == LimitCode::kUserListReply) return OnUserList(reply);
    // Counted off before the layout is checked, so a faulty reply is no longer owed either.
    if (!TakeAwaited(code)) return;
    const auto m = OrderLimitsReply(reply);
    if (!m) return SetStatus(QLatin1String(kFaultyReply));
    const std::int32_t user = FromWire(m->userId);
    const double quantity = FromWire(m->quantity);
    const double value = FromWire(m->value);
    const bool spread =
        code == LimitCode::kSpreadLimitsReply || code == LimitCode::kSpreadLimitsSetReply;
    Group& g = spread ? m_Spread : m_Order;
    switch (code) {
    case LimitCode::kOrderLimitsReply:
    case LimitCode::kSpreadLimitsReply: {
        ShowLimits(g, value, quantity, kOrderLimitsCDUnits);
        g.user = user;
        // The list names the user shown, also one it did not hold (the manager himself).
        const QString shown = QString::number(user);
        if (m_pUser->findText(shown, Qt::MatchExactly) < 0) m_pUser->addItem(shown);
        m_pUser->setCurrentIndex(m_pUser->findText(shown, Qt::MatchExactly));
        g.unlimited->setEnabled(true);
        // Read back from the fields, not taken from the reply: a Set also reads the fields, so a
        // limit shown rounded to two decimals still compares as unchanged.
        g.current = ReadGroup(g, kOrderLimitsCDDecimals);
        g.set->setEnabled(true);
        // A branch manager's own limits and those a dealer sees are for looking only; this must
        // follow the lines that enable the controls.
        if (IsOwnBranchManagerId(user) || OrderLimitsSession(kMarketCD).m_nUserType == kUserDealer)
            EnableInputs(g, false);
        break;
    }
    case LimitCode::kOrderLimitsSetReply:
    case LimitCode::kSpreadLimitsSetReply: {
        if (header->errorCode != 0) return OnRejected(reply, g);
        CMarketSession& cd = OrderLimitsSession(kMarketCD);
        // A change of the user's own order limits goes into the session as well; spread limits and
        // other users' limits do not.
        if (!spread && user == cd.m_nUserId) {
            cd.m_dLimitValues[1] = value;
            cd.m_dLimitValues[0] = quantity;
        }
        ShowLimits(g, value, quantity, kOrderLimitsCDUnits);
        g.user = user;
        // The group is locked after a success and its reference forgotten; a new check of the user
        // fills both again.
        g.current = LimitSetting{};
        EnableInputs(g, false);
        m_pCM->setEnabled(OrderLimitsSession(kMarketCM).m_bLoggedOn == 1);
        m_pCD->setEnabled(true);
        SetStatus(QLatin1String(kUpdated));
        m_pUser->setFocus();
        break;
    }
    default:
        break;
    }
}

// The caller has already read both header and body from this reply, so neither optional is empty
// here; a call from elsewhere would need the same check first.
void COrderLimitsPage::OnRejected(QByteArrayView reply, Group& g) {
    const auto m = OrderLimitsReply(reply);
    const auto header = ReadMessage<MessageHeader>(reply);
    ShowLimits(g, FromWire(m->value), FromWire(m->quantity), kOrderLimitsCDUnits);
    for (Group* each : {&m_Order, &m_Spread}) {
        each->unlimited->setChecked(false);
        EnableInputs(*each, true);
    }
    m_pCM->setEnabled(OrderLimitsSession(kMarketCM).m_bLoggedOn == 1);
    m_pCD->setEnabled(true);
    QString text;
    for (const OrderLimitsRejection& r : kOrderLimitsRejections)
        if (r.code == header->errorCode) text = QLatin1String(r.text);
    m_pStatus->setText(text);
    m_pUser->setFocus();
}

void COrderLimitsPage::OnReplyCM(QByteArrayView reply) {
    const auto header = ReadMessage<MessageHeader>(reply);
    if (!header || header->transCode != LimitCode::kOwnOrderLimitsSetReply) return;
    if (!TakeAwaited(header->transCode)) return;
    const auto m = OrderLimitsReply(reply);
    if (!m) return SetStatus(QLatin1String(kFaultyReply));
    CMarketSession& cm = OrderLimitsSession(kMarketCM);
    m_pCM->setEnabled(true);
    m_pCD->setEnabled(OrderLimitsSession(kMarketCD).m_bLoggedOn == 1);
    if (header->errorCode != 0) {
        // The host's text, cut after its last full stop.
        QString text = QString::fromLatin1(
            FieldText(reply.data() + kOwnLimitsErrorTextAt,
                      size_t(std::min<qsizetype>(kLimitErrorTextWidth,
                                                 reply.size() - kOwnLimitsErrorTextAt))));
        // "Limit too high. xx" has its last full stop at 14 and keeps 15 characters. Without a
        // full stop lastIndexOf gives -1, the length becomes 0 and the status is left empty.
        text.truncate(int(text.lastIndexOf(QLatin1Char('.'))) + 1);
        m_pStatus->setText(text);
        ShowSession();
        return;
    }
    if (FromWire(m->userId) != cm.m_nUserId) return;
    cm.m_dLimitValues[0] = FromWire(m->quantity);
    cm.m_dLimitValues[1] = FromWire(m->value);
    ShowSession();
    SetStatus(QLatin1String(kUpdated));
}

void COrderLimitsPage::OnUserList(QByteArrayView reply) {
    if (!m_nListRequested) return;
    std::vector<std::int32_t> ids;
    switch (CUserLimitRequest().TakeUserList(reply, ids)) {
    // This return leaves the list owed, so the wait goes on; the other two results settle it.
    case LimitListResult::TooLong:
        return;
    case LimitListResult::Faulty:
        m_bListOwed = false;
        EndWaitWhenNothingOwed();
        return SetStatus(QLatin1String(kFaultyReply));
    case LimitListResult::Taken:
        m_bListOwed = false;
        EndWaitWhenNothingOwed();
        break;
    }
    // Tested once before the loop: a list that is empty at the start takes the ids without a
    // search for each, so duplicates are looked for only when it already held users.
    const bool search = m_pUser->count() > 0;
    for (std::int32_t id : ids) {
        const QString text = QString::number(id);
        if (!search || m_pUser->findText(text, Qt::MatchExactly) < 0) m_pUser->addItem(text);
    }
    const CMarketSession& cd = OrderLimitsSession(kMarketCD);
    m_pUser->setFocus();
    // findText gives -1 when the manager is not in his own list, which selects nothing; the reply
    // to the request below then adds and selects his id.
    m_pUser->setCurrentIndex(m_pUser->findText(QString::number(cd.m_nUserId)));
    m_pStatus->clear();
    m_pCheck->setEnabled(true);
    m_nListRequested = 0;
    SendAsk(cd.m_nUserId);
}

// --- the controls ---

void COrderLimitsPage::ShowLimits(Group& g, double value, double quantity, double unitsPerLakh) {
    g.value->setText(OrderLimitsValueText(value, unitsPerLakh));
    g.quantity->setText(OrderLimitsQuantityText(quantity));
    // Only both amounts together count as unlimited. If just one is, its field stays empty and the
    // box unchecked, and both fields can be typed in.
    const bool unlimited = value == kUnlimitedAmount && quantity == kUnlimitedAmount;
    g.unlimited->setEnabled(true);
    g.unlimited->setChecked(unlimited);
    if (unlimited) {
        g.value->clear();
        g.quantity->clear();
    }
    g.value->setEnabled(!unlimited);
    g.quantity->setEnabled(!unlimited);
}

void COrderLimitsPage::EnableInputs(Group& g, bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{g.value, g.quantity, g.unlimited, g.set})
        w->setEnabled(enable);
}

void COrderLimitsPage::OnUnlimited(Group& g) {
    const bool on = g.unlimited->isChecked();
    if (on) {
        g.value->clear();
        g.quantity->clear();
    }
    g.value->setEnabled(!on);
    g.quantity->setEnabled(!on);
    SetDefault(g.set);
}

void COrderLimitsPage::OnValueEdited(Group& g, QLineEdit* edit) {
    QString text = edit->text();
    int caret = edit->cursorPosition();
    gHandler.ValidateNumericEdit(text, caret, 7, 2);
    if (text != edit->text()) {
        edit->setText(text);
        edit->setCursorPosition(caret);
    }
    SetDefault(g.set);
}

// The amounts shown belong to the user chosen before, so they are cleared and the groups locked
// until Check Limits is pressed for the new one.
void COrderLimitsPage::OnUserChanged() {
    for (Group* g : {&m_Order, &m_Spread}) {
        g->user = 0;
        g->value->clear();
        g->quantity->clear();
        g->unlimited->setChecked(false);
        EnableInputs(*g, false);
    }
    SetDefault(m_pCheck);
}

// Remembers the button for eventFilter; Qt's own default button is not touched.
void COrderLimitsPage::SetDefault(QPushButton* button) {
    m_pDefault = button;
}

bool COrderLimitsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == m_pUser) SetDefault(m_pCheck);
    if (event->type() != QEvent::KeyPress) return CPropertyPage::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return CPropertyPage::eventFilter(watched, event);
    // Enter presses the focused button, else the page's default one.
    QPushButton* button = qobject_cast<QPushButton*>(watched);
    if (!button) button = m_pDefault;
    // A disabled button is not pressed, but Enter is still consumed, so it does not reach the
    // sheet.
    if (button && button->isEnabled()) button->click();
    return true;
}

void COrderLimitsPage::Await(std::int16_t replyCode) {
    // A count rather than a flag: two checks in a row leave 2 for each limits code, and the first
    // reply lowers it to 1 while the second stays owed. A code not seen before starts at 0.
    ++m_Awaited[replyCode];
    m_HostWait.Sent(GetSafeHwnd(), replyCode);
}

bool COrderLimitsPage::TakeAwaited(std::int16_t replyCode) {
    const auto awaited = m_Awaited.find(replyCode);
    // Without a count above 0 nobody asked, and the reply is refused. The wait is dropped once no
    // count is left and no list is owed.
    const bool taken = awaited != m_Awaited.end() && awaited->second > 0;
    if (taken) --awaited->second;
    EndWaitWhenNothingOwed();
    return taken;
}

void COrderLimitsPage::EndWaitWhenNothingOwed() {
    if (!m_bListOwed && std::all_of(m_Awaited.begin(), m_Awaited.end(),
                                    [](const auto& a) { return a.second == 0; }))
        m_HostWait.Drop();
}

void COrderLimitsPage::OnNoReply() {
    // A Set that went unanswered leaves its group to be typed again, as a refusal does.
    const auto owed = [&](std::int16_t code) {
        const auto awaited = m_Awaited.find(code);
        return awaited != m_Awaited.end() && awaited->second > 0;
    };
    // Must look before m_Awaited is cleared below, else no Set would be seen as unanswered.
    if (owed(LimitCode::kOrderLimitsSetReply) || owed(LimitCode::kOwnOrderLimitsSetReply))
        EnableInputs(m_Order, true);
    if (owed(LimitCode::kSpreadLimitsSetReply)) EnableInputs(m_Spread, true);
    m_Awaited.clear();
    m_bListOwed = false;
    m_pCM->setEnabled(OrderLimitsSession(kMarketCM).m_bLoggedOn == 1);
    m_pCD->setEnabled(OrderLimitsSession(kMarketCD).m_bLoggedOn == 1);
    SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

void COrderLimitsPage::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

QString COrderLimitsPage::StatusText() const {
    return m_pStatus->text();
}
