/*
 * Searches for exercise and position-liquidation requests by contract, party or request number and
 * lists them, one line per record. Opening fills the fields from the contract the global handler
 * holds as selected and, for an option, fetches at once. A fetch copies the fields into the
 * criteria record shared through the sheet, checks them, then either reads the local database or
 * sends an inquiry whose answers arrive later as host messages. IsLocalViewAllowed makes that
 * choice and leaves it in m_bLocalView, which FormatListLine depends on. Rows and m_Companions
 * have to grow and empty together, because a double click joins them by index before the entry
 * page opens.
 */
#include "posttrade/ExPlInquiryPage.h"

#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "posttrade/ExPlListLine.h"
#include "posttrade/ExPlListPrint.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/ExPlSession.h"
#include "posttrade/ExPlValidator.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

using ExPlInquiry = CExPlInquiryPage;

// Where a list row keeps the entry time (host time) of its request.
constexpr int kExPlInquiryEntryTimeRole = Qt::UserRole;

// The controls the range operations walk, in their order; the last five are labels.
constexpr int kExPlInquiryControls[] = {ExPlInquiry::kIdTradingMember,
                                        ExPlInquiry::kIdClearingMember,
                                        ExPlInquiry::kIdBranch,
                                        ExPlInquiry::kIdUser,
                                        ExPlInquiry::kIdExPlNumber,
                                        ContractCtl::MarketType,
                                        ExPlInquiry::kIdEx,
                                        ExPlInquiry::kIdPl,
                                        ExPlInquiry::kIdOutstanding,
                                        ExPlInquiry::kIdActivityLog,
                                        ContractCtl::Instrument,
                                        ContractCtl::Symbol,
                                        ContractCtl::Expiry,
                                        ContractCtl::Strike,
                                        ContractCtl::OptionType,
                                        ExPlInquiry::kIdProCli,
                                        ExPlInquiry::kIdAccount,
                                        ExPlInquiry::kIdClosingPrice,
                                        ExPlInquiry::kIdList,
                                        ExPlInquiry::kIdFetch,
                                        ExPlInquiry::kIdAdd,
                                        ExPlInquiry::kIdExit,
                                        ExPlInquiry::kIdPrint,
                                        1126,
                                        1128,
                                        1129,
                                        1127,
                                        1130};
constexpr int kExPlInquiryControlCount = int(std::size(kExPlInquiryControls));
// The captions need ids of their own because ApplyUserRules shows and hides those of the clearing
// member, branch and user together with their fields.
constexpr int kExPlLabelClearingMember = 1126;
constexpr int kExPlLabelTradingMember = 1128;
constexpr int kExPlLabelBranch = 1129;
constexpr int kExPlLabelUser = 1127;
constexpr int kExPlLabelNumber = 1130;

// The Pro/Cli choices and their codes.
constexpr int16_t kExPlInquiryAll = 4;
// These codes travel as item data in the Pro/Cli box. They differ from the positions there: All
// stands first but has code 4, so code must read currentData and not currentIndex.
constexpr int16_t kExPlInquiryPro = 1;
constexpr int16_t kExPlInquiryClients = 2;
constexpr int16_t kExPlInquiryAccount = 3;

// Instrument ids fall into bands: 1 to 200 is cash, 201 to 1000 is treated as futures, and 1001
// upwards is options. The page can fetch and add for the last band alone.
constexpr int16_t kExPlLastCash = 200;
// SetContractFields puts this in place of a negative id, so a contract whose instrument is not
// known still gets enabled strike and option type fields.
constexpr int16_t kExPlUnknownAsOption = 1001;
constexpr int16_t kExPlFirstOption = 1001;
constexpr int16_t kExPlStatusCancelled = 3;
// One kind letter, E or P, and 15 more characters. The edit field takes no more than this and
// ValidateCriteria accepts no fewer, so a number has to be entered at full length.
constexpr int kExPlNumberTextLength = 16;
constexpr int kExPlMarketSlot = 1;

constexpr char kExPlCaption[] = "ZOVA-CDS";
// Doubles as the first entry of the account list and as the hint shown when Account is chosen.
// ReadCriteria turns exactly this text into an empty account, so both places must use the same
// constant.
constexpr char kExPlAccountPrompt[] = "ACCOUNT";
constexpr char kExPlNoneFound[] = "No requests found in database";
constexpr char kExPlFuturesText[] = "Exercise Options not available for Futures Contract.";
constexpr char kExPlCashText[] = "Exercise not available for Capital Market securities.";
constexpr char kExPlNoDerivatives[] =
    "Futures & Options Data not available in the currently logged in Capital Market.";

QString ExPlInquiryLatin(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

// The position of a control in the table; an id not in it stands for its own value.
int ExPlInquiryPosition(int id) {
    // For an id outside the table the id itself comes back as the position, which may lie far past
    // the end; EnableControlRange therefore bounds its loop by the table size as well.
    const auto* at =
        std::find(std::begin(kExPlInquiryControls), std::end(kExPlInquiryControls), id);
    return at == std::end(kExPlInquiryControls) ? id : int(at - std::begin(kExPlInquiryControls));
}

int32_t ExPlInquiryNumber(QByteArrayView text) {
    return int32_t(TextNumber(TrimmedRight(text)));
}

template <class W> W* ExPlInquiryNamed(W* widget, int id) {
    return win::NamedItem(widget, id);
}

} // namespace

// The controls are built before the handle is made and the message handlers are attached last.
// Timer messages are passed on to the sheet, which runs the wait for a host answer; the page keeps
// no timer state itself.
CExPlInquiryPage::CExPlInquiryPage(CExPlSheet& sheet)
    : CExPlSheetPage(CExPlSheet::kInquiryTemplate, QStringLiteral("Exercise/Pos.Liquidation")),
      CContractSelFields(this, Kind::Page), m_Sheet(sheet) {
    BuildControls();
    CreateHandle();
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        m_Sheet.OnWaitTimer(win::UINT_PTR(id));
        return win::LRESULT(0);
    });
}

// A slot of -1 means OnInitDialog never got one, so there is nothing to give back. Otherwise the
// registration must go with the page, or the window table would keep a pointer to a destroyed
// object.
CExPlInquiryPage::~CExPlInquiryPage() {
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndExPlInquiry, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndExPlInquiry, m_nSlot, true);
    }
}

void CExPlInquiryPage::BuildControls() {
    // The page's message line is the one the sheet's pages share.
    m_pMessage = findChild<QLabel*>(win::DialogItemName(1133), Qt::FindDirectChildrenOnly);
    // The label gets a new object name so that this page's own message id finds it. From here on a
    // lookup by 1133 among the page's children no longer does.
    m_pMessage->setObjectName(win::DialogItemName(kIdMessageLine));
    m_pMessage->setFrameShape(QFrame::Panel);
    m_pMessage->setFrameShadow(QFrame::Sunken);

    const auto label = [this](const char* text, int id = -1) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        if (id > 0) l->setObjectName(win::DialogItemName(id));
        return l;
    };
    // Makes an edit field that Item can find by its id. The limit counts characters typed or set,
    // so longer text is cut to it.
    const auto edit = [this](int id, int limit) {
        auto* e = ExPlInquiryNamed(new QLineEdit(this), id);
        e->setMaxLength(limit);
        return e;
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // Who: the members, branch, user and number.
    grid->addWidget(label("CMId", kExPlLabelClearingMember), 0, 0);
    grid->addWidget(label("TMId", kExPlLabelTradingMember), 0, 1);
    grid->addWidget(label("Branch", kExPlLabelBranch), 0, 2);
    grid->addWidget(label("User", kExPlLabelUser), 0, 3);
    grid->addWidget(label("Ex/Pl No", kExPlLabelNumber), 0, 4, 1, 2);
    grid->addWidget(edit(kIdClearingMember, 5), 1, 0);
    grid->addWidget(edit(kIdTradingMember, 5), 1, 1);
    grid->addWidget(edit(kIdBranch, 3), 1, 2);
    grid->addWidget(edit(kIdUser, 5), 1, 3);
    grid->addWidget(edit(kIdExPlNumber, kExPlNumberTextLength), 1, 4, 1, 2);
    for (const int id : {kIdBranch, kIdUser}) {
        // Strips everything but digits as the user types or pastes: "1a2" becomes "12". textEdited
        // is not emitted for setText, so writing the cleaned text back does not call this handler
        // again.
        auto* digits = qobject_cast<QLineEdit*>(Item(id));
        connect(digits, &QLineEdit::textEdited, this, [digits] {
            QString text = digits->text();
            text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            if (text != digits->text()) digits->setText(text);
        });
    }

    // The kind of request and the list.
    m_pEx = ExPlInquiryNamed(new QRadioButton(QStringLiteral("EX"), this), kIdEx);
    m_pPl = ExPlInquiryNamed(new QRadioButton(QStringLiteral("PL"), this), kIdPl);
    m_pOutstanding = ExPlInquiryNamed(
        new QRadioButton(QStringLiteral("Outstanding Requests"), this), kIdOutstanding);
    m_pActivity =
        ExPlInquiryNamed(new QRadioButton(QStringLiteral("Activity Log"), this), kIdActivityLog);
    // Radio buttons under one parent exclude each other by default. Two groups keep the kind (EX
    // or PL) and the list (outstanding or activity) as separate choices; without them, picking a
    // list would uncheck the kind.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_pEx);
    kinds->addButton(m_pPl);
    auto* lists = new QButtonGroup(this);
    lists->addButton(m_pOutstanding);
    lists->addButton(m_pActivity);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_pEx);
    radios->addWidget(m_pPl);
    radios->addSpacing(24);
    radios->addWidget(m_pOutstanding);
    radios->addWidget(m_pActivity);
    radios->addStretch();

    // The contract.
    auto* market = ExPlInquiryNamed(new QComboBox(this), ContractCtl::MarketType);
    auto* instrument = ExPlInquiryNamed(new QComboBox(this), ContractCtl::Instrument);
    auto* strike = edit(ContractCtl::Strike, 11);
    auto* optionType = ExPlInquiryNamed(new QComboBox(this), ContractCtl::OptionType);
    ExpiryEdit().setMaxLength(11);
    grid->addWidget(label("Market Type"), 2, 0);
    grid->addWidget(label("Instrument"), 2, 1);
    grid->addWidget(label("Symbol"), 2, 2);
    grid->addWidget(label("Expiry Date"), 2, 3);
    grid->addWidget(label("Strike Price"), 2, 4);
    grid->addWidget(label("OPT Type"), 2, 5);
    grid->addWidget(market, 3, 0);
    grid->addWidget(instrument, 3, 1);
    grid->addWidget(&SymbolEdit(), 3, 2);
    grid->addWidget(&ExpiryEdit(), 3, 3);
    grid->addWidget(strike, 3, 4);
    grid->addWidget(optionType, 3, 5);

    // Whose requests, and the underlying's closing price.
    m_pProCli = ExPlInquiryNamed(new QComboBox(this), kIdProCli);
    m_pAccount = ExPlInquiryNamed(new QComboBox(this), kIdAccount);
    // Editable, so an account missing from the local client list can still be typed. NoInsert
    // keeps such typed text from being added to the list when Enter is pressed.
    m_pAccount->setEditable(true);
    m_pAccount->setInsertPolicy(QComboBox::NoInsert);
    m_pAccount->lineEdit()->setMaxLength(10);
    m_pClosingPrice = edit(kIdClosingPrice, 12);
    m_pClosingPrice->setReadOnly(true);
    grid->addWidget(label("Pro/Cli"), 4, 0);
    grid->addWidget(label("A/C No"), 4, 1);
    grid->addWidget(label("Closing Price - Underlying"), 4, 4, 1, 2);
    grid->addWidget(m_pProCli, 5, 0);
    grid->addWidget(m_pAccount, 5, 1);
    grid->addWidget(m_pClosingPrice, 5, 4, 1, 2);

    // The list: one column of fixed-column lines, so a fixed-pitch face.
    m_pList = ExPlInquiryNamed(new QTreeWidget(this), kIdList);
    m_pList->setColumnCount(1);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(9);
    m_pList->setFont(fixed);
    m_pList->setMinimumSize(660, 180);
    ShowListHeading();

    m_pTotal = ExPlInquiryNamed(new QLabel(this), kIdTotalLine);
    const auto button = [this](const char* text, int id) {
        auto* b = ExPlInquiryNamed(new QPushButton(QString::fromLatin1(text), this), id);
        // With auto-default off, a button that gets the focus does not become the default one.
        // ShowContractKind decides which button answers Enter.
        b->setAutoDefault(false);
        return b;
    };
    m_pFetch = button("&Fetch", kIdFetch);
    m_pAdd = button("&Add", kIdAdd);
    m_pPrint = button("&Print", kIdPrint);
    m_pExit = button("&Exit", kIdExit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pTotal, 1);
    for (QPushButton* b : {m_pFetch, m_pAdd, m_pPrint, m_pExit})
        buttons->addWidget(b);

    auto* body = new QVBoxLayout;
    body->addLayout(radios);
    body->addLayout(grid);
    body->addWidget(m_pList, 1);
    body->addLayout(buttons);
    // The cast holds only as long as the base lays the page out with a QVBoxLayout. Inserting at 0
    // moves the base's items down by one, so item 1 is the one that used to be first; it is
    // removed if it is a spacer.
    auto* page = static_cast<QVBoxLayout*>(layout());
    page->insertLayout(0, body, 1);
    // The shared stretch stays below the message line's layout: no room is lost to it.
    if (QLayoutItem* stretch = page->itemAt(1); stretch && stretch->spacerItem())
        delete page->takeAt(1);

    // Tab goes through the fields as they stand, row by row: the contract's fields are made
    // before the rest, by the base.
    const std::initializer_list<QWidget*> tabOrder = {Item(kIdClearingMember),
                                                      Item(kIdTradingMember),
                                                      Item(kIdBranch),
                                                      Item(kIdUser),
                                                      Item(kIdExPlNumber),
                                                      m_pEx,
                                                      m_pPl,
                                                      m_pOutstanding,
                                                      m_pActivity,
                                                      market,
                                                      instrument,
                                                      &SymbolEdit(),
                                                      &ExpiryEdit(),
                                                      strike,
                                                      optionType,
                                                      m_pProCli,
                                                      m_pAccount,
                                                      m_pClosingPrice,
                                                      m_pList,
                                                      m_pFetch,
                                                      m_pAdd,
                                                      m_pPrint,
                                                      m_pExit};
    // Links each widget to the next, 22 links for the 23 widgets, and stops one short of the end
    // because the last has no successor. A control added to the page needs its place in the list
    // above to be reached in visual order.
    for (auto it = tabOrder.begin(); it + 1 != tabOrder.end(); ++it)
        setTabOrder(*it, *(it + 1));

    connect(m_pFetch, &QPushButton::clicked, this, &CExPlInquiryPage::OnFetch);
    connect(m_pAdd, &QPushButton::clicked, this, &CExPlInquiryPage::OnAdd);
    connect(m_pPrint, &QPushButton::clicked, this, &CExPlInquiryPage::OnPrint);
    connect(m_pExit, &QPushButton::clicked, this, [this] { m_Sheet.PressCancel(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CExPlInquiryPage::OnListDblClk);
    // activated fires for a choice made by the user and not for setCurrentIndex. InitControls and
    // LoadFromSheet can therefore set the box without OnProCliChange clearing the list and
    // overwriting the account.
    connect(m_pProCli, &QComboBox::activated, this, &CExPlInquiryPage::OnProCliChange);
    connect(m_pAccount->lineEdit(), &QLineEdit::textEdited, this,
            &CExPlInquiryPage::OnUpdateAccount);
    // Switching between the two lists empties the rows and changes the heading but fetches
    // nothing; the user has to press Fetch. clicked, unlike toggled, is not emitted by setChecked,
    // so OnInitDialog can set the button without a reset.
    connect(m_pOutstanding, &QRadioButton::clicked, this, &CExPlInquiryPage::ResetList);
    connect(m_pActivity, &QRadioButton::clicked, this, &CExPlInquiryPage::ResetList);
}

// Gives null when the id has no widget. SetEnabled and ShowMessage check for that, while other
// callers use the result directly and so depend on BuildControls having made the control.
QWidget* CExPlInquiryPage::Item(int id) const {
    return qobject_cast<QWidget*>(win::GetDlgItem(this, id));
}

void CExPlInquiryPage::SetEnabled(int id, bool enable) {
    if (QWidget* w = Item(id)) w->setEnabled(enable);
}

ExPlCriteria& CExPlInquiryPage::Criteria() const {
    return m_Sheet.Criteria();
}

QString CExPlInquiryPage::TotalLine() const {
    return m_pTotal->text();
}

// Works on positions in the control table, not on the numeric ids. Both ids 0 means the whole
// table, and a last of 0 means the first control alone. MarketType to Expiry, for example, is
// positions 5 to 12, eight controls that include the four radio buttons. If first stands after
// last, nothing happens.
void CExPlInquiryPage::EnableControlRange(bool enable, int first, int last) {
    int from = 0, to = kExPlInquiryControlCount - 1;
    if (first != 0 || last != 0) {
        from = ExPlInquiryPosition(first);
        to = last == 0 ? from : ExPlInquiryPosition(last);
    }
    for (int i = from; i <= to && i < kExPlInquiryControlCount; ++i)
        SetEnabled(kExPlInquiryControls[i], enable);
}

void CExPlInquiryPage::SetMessageText(const QString& text) {
    CExPlSheetPage::SetMessageText(text);
}

// A focus id of 0 leaves the focus where it is; otherwise the focus goes to the field the user has
// to correct.
void CExPlInquiryPage::ShowMessage(const QString& text, int focusId) {
    if (focusId != 0)
        if (QWidget* w = Item(focusId)) w->setFocus();
    SetMessageText(text);
}

// --- opening ---

void CExPlInquiryPage::OnInitDialog() {
    m_dTotal = 0;
    // The slot is taken once and kept, so opening the page again does not register it a second
    // time. The destructor gives it back.
    if (m_nSlot < 0) {
        m_nSlot = gApp.m_WindowKinds.Register(kWndExPlInquiry, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(kWndExPlInquiry, m_nSlot, false);
    }
    m_Line.clear();
    m_nLineTime = 0;
    SetContractFieldLimits();
    // The criteria and the selected contract belong to the sheet, so values from an earlier use
    // are wiped here. This has to precede InitControls, which writes the new contract into the
    // same record.
    Criteria() = ExPlCriteria{};
    m_Sheet.SelectedContract() = ContractRecord{};
    m_pOutstanding->setChecked(true);
    BindContractControls();

    ContractDescriptor selected{};
    gHandler.GetSelectedContract(selected);
    // A descriptor of kind "S" is dropped and the page goes on as if no contract had been
    // selected.
    if (DescriptorField(selected, Descriptor::kKind) == "S") selected = {};
    const int16_t id = m_Sheet.GetValidator()->GetInstrumentId(
        DescriptorField(selected, Descriptor::kInstrument).toByteArray().constData());
    // Without a logon in the session used here, an id of 200 or less ends the opening after the
    // message. InitControls is not reached, so the boxes stay unfilled and nothing is fetched.
    if (id < kExPlLastCash + 1 && ExPlSession().m_bLoggedOn != 1) {
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kExPlNoDerivatives),
                        QString::fromLatin1(kExPlCaption), win::MB_OK);
        return;
    }
    SymbolEdit().SetAutoCompleteCombo(gApp.m_pSecurityList[kMarketCD]);
    if (id >= 1 && id <= kExPlLastCash)
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kExPlCashText),
                        QString::fromLatin1(kExPlCaption), win::MB_OK);
    // A contract that is not a future or an option is emptied after any message, so InitControls
    // starts without it. An id of 201 or more goes through unchanged.
    if (id < kExPlLastCash + 1) selected = {};
    InitControls(selected);
    // This has to follow InitControls, whose range call from MarketType to Expiry spans the PL
    // button and enables it.
    m_pPl->setEnabled(false);
}

// Fills the boxes, places the contract, applies the user's rights and sets the starting choices,
// in that order. The result tells whether the contract counts as an option; only then does it also
// run a fetch.
bool CExPlInquiryPage::InitControls(const ContractDescriptor& contract) {
    m_pAccount->clear();
    m_pAccount->addItem(QString::fromLatin1(kExPlAccountPrompt));
    std::vector<ClientRecord> clients;
    // Offers the accounts of the current market's own member only, comparing ids without trailing
    // blanks. With no local database, or if the read fails, the list holds just the prompt and an
    // account can still be typed.
    if (gLocalDB && gLocalDB->ReadAllClientInfo(clients) == 0)
        for (const ClientRecord& c : clients)
            if (TrimmedRight(FieldText(c.memberId)) ==
                TrimmedRight(FieldText(gApp.m_Sessions[gApp.m_nCurrentMarket].m_szMemberId)))
                m_pAccount->addItem(ExPlInquiryLatin(FieldText(c.accountNumber)));
    m_pAccount->lineEdit()->setMaxLength(10);
    m_pList->clear();
    m_pList->setEnabled(true);
    QComboBox* market = Combo(ContractCtl::MarketType);
    market->clear();
    market->addItem(QStringLiteral("Normal"));
    market->setCurrentIndex(0);
    // The instrument box must be filled before SetContractFields, which finds its entry there by
    // id; on an empty box the search would give -1 and select nothing.
    FillInstruments(ContractFill::Futures | ContractFill::Options, false);
    m_bOption = SetContractFields(contract);
    // The range ends at Expiry on purpose of order: strike and option type come next in the table
    // and keep the state SetContractFields has just given them.
    EnableControlRange(true, ContractCtl::MarketType, ContractCtl::Expiry);
    ShowClosingPrice();
    ApplyUserRules();
    // There are no rows yet. Print is enabled again when a local record is listed, or when a host
    // text arrives while the list has rows.
    m_pPrint->setEnabled(false);

    const CMarketSession& own = ExPlSession();
    auto* member = qobject_cast<QLineEdit*>(Item(kIdTradingMember));
    auto* branch = qobject_cast<QLineEdit*>(Item(kIdBranch));
    auto* user = qobject_cast<QLineEdit*>(Item(kIdUser));
    // ApplyUserRules hides branch and user for this member category. Empty fields also mean no
    // restriction by member, branch or user when local records are matched.
    if (own.m_nMemberCategory == kRestrictedMemberCategory) {
        member->clear();
        branch->clear();
        user->clear();
    } else {
        member->setText(ExPlInquiryLatin(OwnMemberId()));
        branch->setText(QString::number(own.m_nBranch));
        // Logon kinds 1, 2, 4 and 5 use the alternate user id; any other kind, such as 0, shows
        // the normal one.
        const bool alternate = own.m_nLogonKind == 1 || own.m_nLogonKind == 2 ||
                               own.m_nLogonKind == 4 || own.m_nLogonKind == 5;
        user->setText(QString::number(alternate ? own.m_nAltUserId : own.m_nUserId));
    }
    m_pProCli->clear();
    const std::pair<uint16_t, int16_t> choices[] = {{IDS_NP_FOR_ALL, kExPlInquiryAll},
                                                    {IDS_NP_FOR_PROPRIETARY, kExPlInquiryPro},
                                                    {IDS_NP_FOR_ALL_CLIENTS, kExPlInquiryClients},
                                                    {IDS_NP_FOR_ACCOUNT, kExPlInquiryAccount}};
    for (const auto& [text, code] : choices)
        m_pProCli->addItem(StringTable::LoadString(text), int(code));
    m_pProCli->setCurrentIndex(0);
    // The account counts only with the Account choice, and the box starts at All. OnProCliChange
    // enables the field when that choice is made.
    m_pAccount->setEnabled(false);
    m_pAccount->setEditText(QString());
    m_pEx->setChecked(true);
    m_Companions.clear();

    ShowContractKind();
    m_pExit->setEnabled(true);
    // The fetch comes last because OnFetch may read the criteria back from the fields, so
    // contract, user and Pro/Cli choice must all be in place by now.
    if (m_bOption) {
        m_pFetch->setFocus();
        OnFetch();
    } else {
        Item(ContractCtl::Instrument)->setFocus();
    }
    return m_bOption;
}

// Keeps the buttons, the default button and the message in step with m_bOption. For anything but
// an option Enter means Exit, since Fetch is disabled then.
void CExPlInquiryPage::ShowContractKind() {
    m_pFetch->setEnabled(m_bOption);
    m_pAdd->setEnabled(m_bOption);
    (m_bOption ? m_pFetch : m_pExit)->setDefault(true);
    SetMessageText(m_bOption ? QString() : QString::fromLatin1(kExPlFuturesText));
}

// Acts only when the choice crosses the limit between options and the rest. Going from one option
// instrument to another leaves the buttons and the current message as they are.
void CExPlInquiryPage::OnSelChangeInstrument() {
    CContractSelFields::OnSelChangeInstrument();
    const bool option = GetInstrumentType() >= kExPlFirstOption;
    if (option == m_bOption) return;
    m_bOption = option;
    ShowContractKind();
}

// Puts a contract into the fields and the criteria and tells whether it is an option. An id of 150
// brings up the cash message and locks strike and option type; 500 locks them without a message;
// 1001 opens both.
bool CExPlInquiryPage::SetContractFields(const ContractDescriptor& contract) {
    const ContractSel::DescriptorFields f = ContractSel::ReadDescriptor(contract);
    int16_t id = m_Sheet.GetValidator()->GetInstrumentId(f.instrument.toLatin1().constData());
    if (id < 0) id = kExPlUnknownAsOption;
    if (id >= 1 && id <= kExPlLastCash)
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kExPlCashText),
                        QString::fromLatin1(kExPlCaption), win::MB_OK);
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    // If the box has no entry with this id, findData gives -1, and setting that index leaves the
    // box with no choice.
    instrument->setCurrentIndex(instrument->findData(int(id)));
    SymbolEdit().setText(f.symbol);
    ExpiryEdit().setText(f.expiry);
    QLineEdit* strike = Edit(ContractCtl::Strike);
    QComboBox* optionType = Combo(ContractCtl::OptionType);
    const bool option = id >= kExPlFirstOption;
    optionType->clear();
    if (option) {
        strike->setText(f.strike);
        strike->setEnabled(true);
        optionType->setEnabled(true);
        FillOptionTypes(true, 0);
        // No contract, no option type: the page waits for one.
        optionType->setCurrentIndex(f.optionType.isEmpty() ? -1
                                                           : optionType->findText(f.optionType));
    } else {
        // Outside options the strike is emptied and the contract's own option type text becomes
        // the single entry of a locked box.
        strike->clear();
        optionType->addItem(f.optionType);
        strike->setEnabled(false);
        optionType->setEnabled(false);
    }
    // ShowClosingPrice looks the contract up from the criteria and InitControls calls it straight
    // afterwards, before any ReadCriteria. The contract must therefore be stored here as well as
    // shown.
    ExPlCriteria& c = Criteria();
    SetFieldText(c.instrument, f.instrument.toLatin1());
    SetFieldText(c.symbol, f.symbol.toLatin1());
    SetFieldText(c.expiry, f.expiry.toLatin1());
    SetFieldText(c.strike, f.strike.toLatin1());
    SetFieldText(c.optionType, f.optionType.toLatin1());
    return option;
}

// Sets which party fields the logged-on user may change or see. Every one of the four is switched
// on or off, so a second call leaves nothing over from an earlier user type. The user types not
// named in the switch may edit them all.
void CExPlInquiryPage::ApplyUserRules() {
    const CMarketSession& own = ExPlSession();
    std::vector<int> disabled;
    switch (own.m_nUserType) {
    case kUserDealer:
    case kUserInquiry:
        disabled = {kIdTradingMember, kIdClearingMember, kIdBranch, kIdUser};
        break;
    case kUserCorpMgr:
        disabled = {kIdTradingMember};
        break;
    case kUserBrMgr:
        disabled = {kIdTradingMember, kIdClearingMember, kIdBranch};
        break;
    default:
        break;
    }
    for (const int id : {kIdTradingMember, kIdClearingMember, kIdBranch, kIdUser})
        SetEnabled(id, std::find(disabled.begin(), disabled.end(), id) == disabled.end());
    // The clearing member stays hidden unless the last block shows it again.
    for (const int id : {kIdClearingMember, kExPlLabelClearingMember})
        Item(id)->setVisible(false);
    const bool restricted = own.m_nMemberCategory == kRestrictedMemberCategory;
    for (const int id : {kIdBranch, kIdUser, kExPlLabelBranch, kExPlLabelUser})
        Item(id)->setVisible(!restricted);
    // A corporate manager outside category 1 sees the own member id as a locked clearing member
    // and picks the trading member instead. This must run after the switch, which has just
    // disabled the trading member for this user type.
    if (own.m_nUserType == kUserCorpMgr && own.m_nMemberCategory != kMemberCategory1) {
        for (const int id : {kIdClearingMember, kExPlLabelClearingMember})
            Item(id)->setVisible(true);
        qobject_cast<QLineEdit*>(Item(kIdClearingMember))->setText(ExPlInquiryLatin(OwnMemberId()));
        SetEnabled(kIdClearingMember, false);
        SetEnabled(kIdTradingMember, true);
    }
}

// Shows the sheet's criteria in the fields again and repeats the fetch. If the sheet says the
// criteria are prepared, OnFetch uses them as they stand; otherwise it reads them back from the
// fields, which is why user, branch and account are set first.
void CExPlInquiryPage::LoadFromSheet() {
    const ExPlCriteria& c = Criteria();
    m_Sheet.SetInquiryContract(c);
    qobject_cast<QLineEdit*>(Item(kIdUser))->setText(ExPlInquiryLatin(FieldText(c.userId)));
    qobject_cast<QLineEdit*>(Item(kIdBranch))->setText(ExPlInquiryLatin(FieldText(c.branch)));
    // A code that is not in the box leaves the present choice alone.
    const int at = m_pProCli->findData(int(c.proCli));
    if (at >= 0) m_pProCli->setCurrentIndex(at);
    m_pAccount->setEditText(ExPlInquiryLatin(FieldText(c.account)));
    OnFetch();
}

// --- the criteria ---

void CExPlInquiryPage::ReadCriteria() {
    ExPlCriteria& c = Criteria();
    // Reads a line edit or the visible text of a combo box by id. Any other control, or an id that
    // finds nothing, gives an empty text.
    const auto text = [this](int id) {
        const QObject* item = win::GetDlgItem(this, id);
        if (const auto* e = qobject_cast<const QLineEdit*>(item)) return e->text().toLatin1();
        if (const auto* b = qobject_cast<const QComboBox*>(item))
            return b->currentText().toLatin1();
        return QByteArray();
    };
    SetFieldText(c.instrument, text(ContractCtl::Instrument));
    SetFieldText(c.symbol, TrimmedRight(text(ContractCtl::Symbol)));
    SetFieldText(c.expiry, text(ContractCtl::Expiry));
    SetFieldText(c.strike, text(ContractCtl::Strike));
    SetFieldText(c.optionType, text(ContractCtl::OptionType));
    // Kind and letter must agree: 2 goes with P and 1 with E. The checks use the kind, while the
    // local search compares the letter with each record.
    c.explKind = m_pPl->isChecked() ? 2 : 1;
    c.typeLetter = c.explKind == 2 ? 'P' : 'E';
    c.activityLog = m_pActivity->isChecked() ? 1 : 0;
    const QByteArray number = text(kIdExPlNumber);
    // The kind letter is skipped and the rest read as a number: "E1234" gives 1234. A single
    // character, or a rest that is not a number, gives 0, which the checks take as no number
    // entered. A double holds 15 digits exactly.
    c.explNumber = number.size() > 1 ? number.mid(1).toDouble() : 0;
    c.marketType =
        int16_t(gHandler.MarketTypeFromText(Combo(ContractCtl::MarketType)->currentText()));
    // The prompt is no account.
    const QByteArray account = text(kIdAccount);
    SetFieldText(c.account, account == kExPlAccountPrompt ? QByteArray() : account);
    SetFieldText(c.userId, text(kIdUser));
    c.proCli = int16_t(m_pProCli->currentData().toInt());
    SetFieldText(c.explNumberText, number);
    SetFieldText(c.branch, text(kIdBranch));
    SetFieldText(c.closingPrice, text(kIdClosingPrice).trimmed());
    SetFieldText(c.tradingMember, text(kIdTradingMember));
    SetFieldText(c.clearingMember, text(kIdClearingMember));
}

// The two lists have different columns, so the heading has to be set again whenever the choice
// between them changes.
void CExPlInquiryPage::ShowListHeading() {
    // Over the lines, from their left edge, in their face: the heading names their columns.
    m_pList->setHeaderLabels({QString::fromLatin1(ExPlListHeading(m_pActivity->isChecked()))});
    m_pList->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
}

// Empties everything that belongs to the last result, then sets EX or PL from the criteria and not
// from the buttons. OnFetch must therefore read the criteria first; the other way round, a kind
// just picked would jump back to the previous one.
void CExPlInquiryPage::ResetList() {
    ShowListHeading();
    m_pList->clear();
    m_Companions.clear();
    m_pTotal->clear();
    SetMessageText(QString());
    m_dTotal = 0;
    (Criteria().typeLetter == 'P' ? m_pPl : m_pEx)->setChecked(true);
}

// Checks the criteria in order and stops at the first failure, with a message and often the focus
// on the field. It also changes state: it can fill in the trading member, and on success by
// contract it sets the selected contract, the token and the closing price.
bool CExPlInquiryPage::ValidateCriteria() {
    ExPlCriteria& c = Criteria();
    const CMarketSession& own = ExPlSession();
    const int memberType = own.m_nMemberCategory;
    const QByteArrayView clearing = TrimmedRight(FieldText(c.clearingMember));
    // For category 4 an empty trading member means the clearing member itself. It is filled in
    // before the ids are compared, so the two then match and the rules for another broker do not
    // apply.
    if (memberType == kMemberCategory4 && TrimmedRight(FieldText(c.tradingMember)).isEmpty()) {
        SetFieldText(c.tradingMember, clearing);
        qobject_cast<QLineEdit*>(Item(kIdTradingMember))->setText(ExPlInquiryLatin(clearing));
    }
    const QByteArrayView trading = TrimmedRight(FieldText(c.tradingMember));
    const bool idsMatch = clearing == trading;
    const bool memberEntered = !trading.isEmpty();
    const auto fail = [this](const char* text, int focus) {
        ShowMessage(QString::fromLatin1(text), focus);
        return false;
    };
    if (c.explKind == 2 && c.proCli == kExPlInquiryPro)
        return fail("PRO cannot be search criteria for PL", 0);
    // The call also refreshes m_bLocalView. A number together with the activity log can be
    // answered from the local database but is refused when the host would have to be asked.
    if (c.explNumber > 0 && !IsLocalViewAllowed() && c.activityLog)
        return fail("ExplNumber cannot be a search criteria for Acty. Log", 0);
    const bool branchEntered = !FieldText(c.branch).isEmpty();
    const bool userEntered = !FieldText(c.userId).isEmpty();
    if (own.m_nUserType == kUserCorpMgr) {
        bool checkBranch = true;
        if (memberType == kRestrictedMemberCategory && idsMatch) return fail("Invalid BrokerId", 0);
        // These two categories may ask about another broker, but only as a whole: once the trading
        // member differs from the clearing member, an entered branch or user is refused.
        if (memberType == kMemberCategory2 || memberType == kMemberCategory4) {
            if (!memberEntered && (branchEntered || userEntered))
                return fail("Broker must be entered", kIdBranch);
            if (!idsMatch && (branchEntered || userEntered))
                return fail("Branch/User invalid for another broker", kIdBranch);
            if (!idsMatch) checkBranch = false;
        }
        // A user id alone is not enough for a corporate manager; the branch has to be given with
        // it.
        if (checkBranch && userEntered && !branchEntered)
            return fail("Please enter branch", kIdBranch);
    }
    // A number is enough by itself, so the contract is not checked and the sheet's contract and
    // token stay unchanged. "E1234" fails here because it is shorter than 16 characters.
    if (c.explNumber > 0) {
        const QByteArrayView number = FieldText(c.explNumberText);
        if ((number.startsWith('E') || number.startsWith('P')) &&
            number.size() >= kExPlNumberTextLength)
            return true;
        return fail("Invalid ExPlnumber", kIdExPlNumber);
    }
    // A field that begins with a blank counts as empty, whatever follows.
    const auto blank = [](QByteArrayView t) { return t.isEmpty() || t.startsWith(' '); };
    // With all five contract fields blank the fetch ends without a message; the focus on
    // Instrument is the only sign.
    if (blank(FieldText(c.symbol)) && blank(FieldText(c.instrument)) &&
        blank(FieldText(c.expiry)) && blank(FieldText(c.strike)) &&
        blank(FieldText(c.optionType))) {
        Item(ContractCtl::Instrument)->setFocus();
        return false;
    }
    if (!m_Sheet.GetValidator()->LookupContract(c, &m_Sheet.SelectedContract()))
        return fail("Invalid Contract", 0);
    // Shows its own message on failure, so nothing is added here.
    if (!ShowClosingPrice()) return false;
    if (c.proCli == kExPlInquiryAccount && FieldText(c.account).isEmpty())
        return fail("Account Number must be entered", kIdAccount);
    // FetchLocal searches by this token and Accept compares it with each record, so it has to be
    // set before any local search by contract.
    m_Sheet.CriteriaToken() = m_Sheet.SelectedContract().token;
    return true;
}

// Looks up the criteria's contract, stores its token and shows the close of its underlying, found
// by the asset token. The close is kept in hundredths: 1234550 shows as 12345.50. A missing or
// zero close shows 0 and still counts as success; only an unknown contract gives false.
bool CExPlInquiryPage::ShowClosingPrice() {
    ContractRecord contract{};
    if (!m_Sheet.GetValidator()->LookupContract(Criteria(), &contract)) {
        m_pClosingPrice->setText(QStringLiteral("0"));
        ShowMessage(QStringLiteral("Invalid Contract"), 0);
        return false;
    }
    Criteria().token = contract.token;
    CmMktInfoRecord info{};
    const bool found = gLocalDB && gLocalDB->ReadCMMktInfoByToken(contract.assetToken, &info,
                                                                  kExPlMarketSlot) == 0;
    m_pClosingPrice->setText(found && info.underlyingClose != 0
                                 ? QString::asprintf("%10.2f", info.underlyingClose / 100.0)
                                 : QStringLiteral("0"));
    return true;
}

// Decides whether the local database can answer, and stores the result for FormatListLine. A logon
// kind other than 0 always goes to the host. Otherwise a dealer is served locally, a branch
// manager only for the own user id, and a corporate manager always when the short flag is 0, else
// only for the own branch and user, in categories 2 and 4 also the own member. Everyone else goes
// to the host.
bool CExPlInquiryPage::IsLocalViewAllowed() {
    const CMarketSession& own = ExPlSession();
    const ExPlCriteria& c = Criteria();
    const bool ownUser = ExPlInquiryNumber(FieldText(c.userId)) == own.m_nUserId;
    const bool ownBranch = ExPlInquiryNumber(FieldText(c.branch)) == own.m_nBranch;
    bool local = false;
    if (own.m_nLogonKind != 0) {
        local = false;
    } else if (own.m_nUserType == kUserDealer) {
        local = true;
    } else if (own.m_nUserType == kUserBrMgr) {
        local = ownUser;
    } else if (own.m_nUserType == kUserCorpMgr) {
        if (own.m_nShortFlag == 0)
            local = true;
        else if (own.m_nMemberCategory == kMemberCategory2 ||
                 own.m_nMemberCategory == kMemberCategory4)
            local =
                TrimmedRight(FieldText(c.tradingMember)) == OwnMemberId() && ownBranch && ownUser;
        else if (own.m_nMemberCategory == kMemberCategory1)
            local = ownBranch && ownUser;
    }
    m_bLocalView = local;
    return local;
}

// --- fetching ---

void CExPlInquiryPage::OnFetch() {
    m_Companions.clear();
    SetMessageText(QString());
    // Criteria prepared by the sheet must not be overwritten from the fields.
    if (!m_Sheet.Prepared()) ReadCriteria();
    ExPlCriteria& c = Criteria();
    // A new inquiry starts at the first page, whatever the last one reached.
    c.pageDirection = 0;
    ResetList();
    if (!ValidateCriteria()) return;
    m_pList->setEnabled(true);
    if (!IsLocalViewAllowed()) {
        m_Sheet.BeginWait(Qt::WaitCursor);
        CExPlMsgFormatter* handler = m_Sheet.GetRecordHandler();
        const int sent =
            c.activityLog ? handler->SendActivityInquiry(c) : handler->SendOutstandingInquiry(c);
        // Nothing was sent, so no answer will come to end the wait; the cursor has to be restored
        // here.
        if (!sent) {
            m_Sheet.EndWaitCursor();
            ShowMessage(QStringLiteral("The inquiry could not be sent: no connection to the host"),
                        0);
        }
        return;
    }
    const QByteArrayView number = FieldText(c.explNumberText);
    if (!number.isEmpty()) {
        // The letter of the number has to fit the chosen kind. A number starting with P while EX
        // is checked is reported as not found without a search.
        if (!(number.startsWith('E') && m_pEx->isChecked()) &&
            !(number.startsWith('P') && m_pPl->isChecked())) {
            ShowMessage(QString::fromLatin1(kExPlNoneFound), ContractCtl::Symbol);
            return;
        }
        FetchLocal(Search::ByNumber);
        return;
    }
    // The remaining searches go by contract, and without a symbol none is started.
    if (FieldText(c.symbol).isEmpty()) return;
    switch (c.proCli) {
    case kExPlInquiryPro:
    case kExPlInquiryClients:
        FetchLocal(Search::ByProCli);
        break;
    case kExPlInquiryAccount:
        FetchLocal(Search::ByAccount);
        break;
    default:
        FetchLocal(Search::ByContract);
        break;
    }
}

// Decides whether a local record belongs in the list. A search by number skips the contract but
// still applies the kind letter, user, branch and member. An empty member, or a user or branch of
// 0, does not restrict the result.
bool CExPlInquiryPage::Accept(const ExPlRecord& r, bool first, Search search) const {
    const ExPlCriteria& c = Criteria();
    const bool outstanding = c.activityLog == 0;
    if (r.entryMode != c.typeLetter) return false;
    if (search == Search::ByNumber) {
        if (r.explNumber != c.explNumber) return false;
        // Cancelled records are dropped only when passed as first. The second pass over the
        // activity log passes false, so a cancellation in the history is still listed.
        if (first && r.requestType == kExPlStatusCancelled) return false;
    } else {
        if (r.token != m_Sheet.CriteriaToken()) return false;
        // The outstanding list takes records of kind 1 that are not cancelled; the activity log
        // takes both kinds and the cancelled ones too.
        if (outstanding && (r.requestType == kExPlStatusCancelled || r.kind != 1)) return false;
        if (search == Search::ByProCli && r.proClient != c.proCli) return false;
        if (search == Search::ByAccount &&
            TrimmedRight(FieldText(r.account)) != TrimmedRight(FieldText(c.account)))
            return false;
    }
    const int32_t user = ExPlInquiryNumber(FieldText(c.userId));
    if (user != 0 && r.userId != user) return false;
    const int32_t branch = ExPlInquiryNumber(FieldText(c.branch));
    // A record with branch 0 passes whatever branch was asked for, while a user id must match
    // exactly.
    if (branch != 0 && r.branchId != 0 && r.branchId != branch) return false;
    const QByteArrayView member = TrimmedRight(FieldText(c.tradingMember));
    if (!member.isEmpty() && TrimmedRight(FieldText(r.memberId)) != member) return false;
    return true;
}

// Runs the search and lists each accepted record through the take callback. It is reached only
// when the local view is allowed, which matters because FormatListLine then reads m_CurrentDb.
void CExPlInquiryPage::FetchLocal(Search search) {
    m_dTotal = 0;
    m_pList->clear();
    m_Companions.clear();
    m_pList->update();
    const QString none = QString::fromLatin1(kExPlNoneFound);
    ExPlCriteria& c = Criteria();
    // Returns 1 for a listed record and 0 for a rejected one. The record must be in m_CurrentDb
    // before FormatListLine is called, since the null argument carries no data.
    const auto take = [this, search](const ExPlRecord& record, bool first) {
        if (!Accept(record, first, search)) return 0;
        m_dTotal += record.quantity;
        m_CurrentDb = record;
        FormatListLine(nullptr);
        m_pPrint->setEnabled(m_pList->topLevelItemCount() > 0);
        return 1;
    };
    int focus = ContractCtl::Symbol;
    int16_t latest = 0;
    if (gLocalDB) {
        const int32_t token = m_Sheet.CriteriaToken();
        switch (search) {
        case Search::ByNumber:
            focus = kIdExPlNumber;
            gLocalDB->GetExPlRecords({c.explNumber, 1, c.typeLetter, {}}, take, &latest, 1);
            // The first query asks with 1 in the key and the second with 0. The second runs for
            // the activity log once the first has set latest, and it passes on records of kind 0
            // only, so those of kind 1 are not listed twice.
            if (c.activityLog && latest != 0)
                gLocalDB->GetExPlRecords(
                    {c.explNumber, 0, c.typeLetter, {}},
                    [&](const ExPlRecord& r, bool) { return r.kind == 0 ? take(r, false) : 0; },
                    nullptr, 0);
            break;
        case Search::ByContract:
            gLocalDB->GetExPlAllProCli({token, c.typeLetter, {}}, take, kExPlMarketSlot);
            break;
        case Search::ByProCli:
            c.proCli = c.proCli == 1 ? 2 : 1;
            gLocalDB->GetExPlAllPro({token, c.proCli, c.typeLetter, {}}, take, kExPlMarketSlot);
            break;
        case Search::ByAccount: {
            ExPlAccountKey key{};
            key.token = token;
            SetFieldText(key.account, FieldText(c.account));
            key.entryMode = c.typeLetter;
            focus = kIdAccount;
            gLocalDB->GetExPlAccNo(key, take, kExPlMarketSlot);
            break;
        }
        }
    }
    // The total is shown for outstanding requests only. In the activity log several records can
    // belong to one request, and their sum would count its quantity more than once.
    if (!c.activityLog && m_dTotal > 0) {
        m_Line = "Total Quantity :" + QByteArray::number(m_dTotal, 'f', 0);
        m_pTotal->setText(ExPlInquiryLatin(m_Line));
    }
    if (m_pList->topLevelItemCount() == 0) {
        ShowMessage(none, focus);
        m_pPrint->setEnabled(false);
    } else if (latest < 0 && !c.activityLog) {
        ShowMessage(none, kIdExPlNumber);
    }
}

// Adds one row. In the local view the argument is ignored and m_CurrentDb is used; otherwise the
// host's record is taken, and a null one gives a line from an empty record. m_bLocalView must thus
// fit the source of the data.
void CExPlInquiryPage::FormatListLine(const ExPlListRecord* record) {
    ExPlListRecord made{};
    if (m_bLocalView)
        made = ExPlListRecordFromDb(m_CurrentDb);
    else if (record)
        made = *record;
    const ExPlCriteria& c = Criteria();
    ExPlListContext context;
    context.localView = m_bLocalView;
    context.activityLog = c.activityLog != 0;
    context.inquiryMember = FieldText(c.tradingMember).toByteArray();
    context.inquiryUser = FieldText(c.userId).toByteArray();
    context.inquiryBranch = FieldText(c.branch).toByteArray();
    const ExPlListLine line = FormatExPlListLine(made, context);
    m_Line = line.line;
    m_nLineTime = made.requestTime;
    // Made with the tree as parent, the item is appended at the end and owned by the tree, so
    // clear() deletes it.
    auto* item = new QTreeWidgetItem(m_pList, {ExPlInquiryLatin(line.line)});
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // The line shows only the time of day: a modification names the request by its whole time.
    item->setData(0, kExPlInquiryEntryTimeRole, made.requestTime);
    // One companion for each row, in the same order: OnListDblClk finds it by the row's index, so
    // a row added or sorted without it would pair with the wrong one.
    m_Companions.push_back(line.companion);
}

// --- host replies ---

win::LRESULT CExPlInquiryPage::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    // lParam names a block of the handler's message pool and the high word of wParam gives the
    // length: 0x00C80000 means 200 bytes.
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
        const QByteArrayView message(reinterpret_cast<const char*>(data),
                                     win::HIWORD(static_cast<std::uint32_t>(wParam)));
        // The view points into the pool block, which is released right after, so nothing called
        // from here may keep it.
        ProcessHostMessage(message);
    }
    // Released even when the lock failed, so that the block does not stay taken.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// The record handler interprets the answer against the current criteria. An empty text leaves the
// message line as it was, and an empty status likewise leaves the total line.
void CExPlInquiryPage::ProcessHostMessage(QByteArrayView message) {
    QString text;
    m_Sheet.GetRecordHandler()->ProcessReply(message, Criteria(), text);
    m_Sheet.HostMessageTaken();
    if (!text.isEmpty()) {
        SetMessageText(text);
        // The closing text of a listed inquiry leaves its rows printable.
        m_pPrint->setEnabled(m_pList->topLevelItemCount() > 0);
    }
    const QString status = m_Sheet.GetRecordHandler()->TakeStatusText();
    if (!status.isEmpty()) m_pTotal->setText(status);
}

// --- the other commands ---

void CExPlInquiryPage::OnAdd() {
    // The entry page shows the sheet's criteria, so they are brought up to date with the fields
    // first. If it does not open, the reason comes from the sheet.
    ReadCriteria();
    if (!m_Sheet.OpenEntryPage(false)) SetMessageText(m_Sheet.Message());
}

// Opens the entry page for the row picked. m_Line and m_nLineTime hold the last line formatted,
// not the one clicked, so both are set again from the row.
void CExPlInquiryPage::OnListDblClk() {
    ReadCriteria();
    if (QTreeWidgetItem* item = m_pList->currentItem()) {
        const int row = m_pList->indexOfTopLevelItem(item);
        m_Line = item->text(0).left(kExPlListLineMax).toLatin1();
        m_nLineTime = item->data(0, kExPlInquiryEntryTimeRole).toInt();
        // The companion is joined directly behind the visible text, which is cut to
        // kExPlListLineMax first. The bounds check covers a row that has no companion.
        if (row >= 0 && row < int(m_Companions.size())) m_Line += m_Companions[size_t(row)];
    }
    if (!m_Sheet.OpenEntryPage(true)) SetMessageText(m_Sheet.Message());
}

void CExPlInquiryPage::OnPrint() {
    ReadCriteria();
    CExPlListPrint(*m_pList, Criteria()).Print();
}

// The rows belonged to the former choice, so they go together with their companions. The account
// field opens with the prompt for the Account choice and is emptied and locked for the others.
void CExPlInquiryPage::OnProCliChange() {
    m_pList->clear();
    m_Companions.clear();
    SetMessageText(QString());
    const bool account = m_pProCli->currentData().toInt() == kExPlInquiryAccount;
    m_pAccount->setEnabled(account);
    m_pAccount->setEditText(account ? QString::fromLatin1(kExPlAccountPrompt) : QString());
}

// Keeps letters A to Z and digits and removes the rest, wherever it was pasted. With "AB-12" and
// the caret behind the dash at 3, the text becomes "AB12" and the caret 2, so typing goes on at
// the same place.
void CExPlInquiryPage::OnUpdateAccount() {
    QLineEdit* edit = m_pAccount->lineEdit();
    QString text = edit->text();
    int caret = edit->cursorPosition();
    bool removed = false;
    for (int i = 0; i < text.size();) {
        const QChar ch = text[i];
        if ((ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
            (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || ch.isDigit()) {
            ++i;
            continue;
        }
        // The next character moves into position i, so i is not advanced here; otherwise the
        // second of two bad characters in a row would be missed.
        text.remove(i, 1);
        if (i < caret) --caret;
        removed = true;
    }
    // Clean input leaves without setText, which would throw away the field's undo history and move
    // the caret to the end.
    if (!removed) return;
    edit->setText(text);
    edit->setCursorPosition(caret);
    win::MessageBeep(win::MB_OK);
}
