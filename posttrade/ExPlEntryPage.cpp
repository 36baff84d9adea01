/*
 * Lets the user enter an exercise or position-liquidation request, or change or cancel one picked
 * on the inquiry page, and sends it to the host. PrepareNew or PrepareModify fills the controls
 * and keeps the starting values in m_Prepared. Modify and Delete just set m_nMode and open or lock
 * controls; OnSave does the sending that the mode asks for. Before sending, ReadFields rebuilds
 * m_Working from the controls and writes the search part back to the sheet's shared criteria.
 * Replies pass through OnHostMessage to the sheet's record handler, whose text is shown on the
 * page.
 */
#include "posttrade/ExPlEntryPage.h"

#include "controls/GEdit.h"
#include "localdb/ClientRecords.h"
#include "localdb/ExPlRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "posttrade/ExPlListLine.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/ExPlSession.h"
#include "posttrade/ExPlValidator.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPalette>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Instrument ids are split by range. SetContract raises an id below 201 to 201 when the user is
// not logged on, and treats ids below 1001 as contracts without a strike: 205 takes the futures
// path, 1001 the options path.
constexpr int16_t kExPlEntryFirstFutures = 201;
constexpr int16_t kExPlEntryFirstOptions = 1001;
// Shown for a new request, a modification or a cancellation when SendExPlRequest returns false.
constexpr char kExPlEntryInvalidDetails[] =
    "Invalid order confirmation details received from Host.Contact Support..";

QString ExPlEntryLatin(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

// Trimming comes before the callers cut to the field width, so leading blanks do not use up the
// room of real characters.
QByteArray ExPlEntryTrimmed(const QString& text) {
    return text.toLatin1().trimmed();
}

// Member categories 3 and 4 share the clearing member handling here, but the party methods below
// still treat them differently in places.
bool ExPlEntryClearingMember(int memberType) {
    return memberType == 3 || memberType == 4;
}

// A label is named after its field's id, which lets ShowMemberFields find and hide the pair
// together.
QString ExPlEntryLabel(int id) {
    return QStringLiteral("label%1").arg(id);
}

// A text of the list line from `at`, cut to the line.
QByteArray ExPlEntryColumn(const QByteArray& line, int at, int width) {
    // A start past the end gives an empty text, so a short line reads as missing fields; the
    // numbers taken from it become 0.
    return at < line.size() ? line.mid(at, width) : QByteArray();
}

} // namespace

CExPlSheetPage* MakeExPlEntryPage(CExPlSheet& sheet) {
    auto* page = new win::Final<CExPlEntryPage>(sheet);
    // The handle is created after the constructor has finished, so whatever this sets off finds
    // the controls already built.
    page->CreateHandle();
    return page;
}

// The symbol and expiry edits come from the CContractSelFields base, which is constructed before
// this body. They can therefore be set up here and placed in the grid by BuildControls.
CExPlEntryPage::CExPlEntryPage(CExPlSheet& sheet)
    : CExPlSheetPage(CExPlSheet::kEntryTemplate, QStringLiteral("Exercise/Pos.Liquidation")),
      CContractSelFields(this, Kind::Page), m_Sheet(sheet) {
    // The symbol completes from the market's symbols.
    SymbolEdit().SetListMode(1);
    // Black text on silver.
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, Qt::black);
    setPalette(silver);
    // A child widget does not paint its own background by default; without this the silver window
    // colour would not show.
    setAutoFillBackground(true);
    BuildControls();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    // The wait for a reply belongs to the sheet, so the timer id is handed on unchanged and the
    // message counts as handled.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        m_Sheet.OnWaitTimer(win::UINT_PTR(id));
        return win::LRESULT(0);
    });
}

CExPlEntryPage::~CExPlEntryPage() {
    // The slot is below zero when OnInitDialog never registered the page, and then there is
    // nothing to give back.
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndExPlEntry, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndExPlEntry, m_nSlot, true);
    }
}

// Most controls have no member variable and are found later by their id through Item, so the id
// given here must match the one used by the reading and enabling methods.
void CExPlEntryPage::BuildControls() {
    const auto label = [this](const char* text, int id) {
        auto* l = new QLabel(QLatin1String(text), this);
        l->setObjectName(ExPlEntryLabel(id));
        return l;
    };
    const auto shown = [this](int id) {
        auto* e = win::NamedItem(new QLineEdit(this), id);
        e->setReadOnly(true);
        return e;
    };
    const auto edit = [this](int id) { return win::NamedItem(new QLineEdit(this), id); };
    const auto combo = [this](int id) { return win::NamedItem(new QComboBox(this), id); };
    const auto radio = [this](const char* text, int id) {
        return win::NamedItem(new QRadioButton(QLatin1String(text), this), id);
    };
    const auto button = [this](const char* text, int id) {
        auto* b = win::NamedItem(new QPushButton(QLatin1String(text), this), id);
        // Keeps Enter in a field from pressing one of these buttons and so sending or discarding a
        // request by accident.
        b->setAutoDefault(false);
        return b;
    };
    // A grid of labelled fields: each label above its field.
    const auto row = [&](QGridLayout* grid, int at, std::initializer_list<std::pair<QLabel*, QWidget*>> cells) {
        int column = 0;
        for (const auto& [l, w] : cells) {
            // Row n of fields takes grid rows 2n and 2n+1. Row 0 fills grid rows 0 and 1, which is
            // why the widgets placed by hand further down start at grid row 2. A null label leaves
            // its cell empty.
            if (l) grid->addWidget(l, at * 2, column);
            grid->addWidget(w, at * 2 + 1, column);
            ++column;
        }
    };

    // The criteria the inquiry page handed over.
    auto* criteria = new QGroupBox(this);
    auto* upper = new QGridLayout(criteria);
    // Radio buttons under one parent exclude one another unless they are grouped. With two groups,
    // choosing Activity Log does not clear EX or PL.
    auto* kinds = new QButtonGroup(this);
    auto* lists = new QButtonGroup(this);
    QRadioButton* ex = radio("EX", kIdEx);
    QRadioButton* pl = radio("PL", kIdPl);
    QRadioButton* outstanding = radio("Outstanding Requests", kIdOutstanding);
    QRadioButton* activity = radio("Activity Log", kIdActivityLog);
    kinds->addButton(ex);
    kinds->addButton(pl);
    lists->addButton(outstanding);
    lists->addButton(activity);
    auto* choices = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(ex), static_cast<QWidget*>(pl)})
        choices->addWidget(w);
    choices->addSpacing(24);
    choices->addWidget(outstanding);
    choices->addWidget(activity);
    choices->addStretch();
    upper->addLayout(choices, 0, 0, 1, 6);
    m_pProCliShown = combo(kIdProCliShown);
    // Shifted by one against the other grid helper, because grid row 0 holds the radio buttons:
    // row 1 here puts labels in grid row 3 and fields in row 4.
    const auto upperRow = [&](int at, std::initializer_list<std::pair<QLabel*, QWidget*>> cells) {
        int column = 0;
        for (const auto& [l, w] : cells) {
            upper->addWidget(l, 1 + at * 2, column);
            upper->addWidget(w, 2 + at * 2, column);
            ++column;
        }
    };
    upperRow(0, {{label("CM Id", kIdCMIdShown), shown(kIdCMIdShown)},
                 {label("TM Id", kIdTMIdShown), shown(kIdTMIdShown)},
                 {label("Branch", kIdBranchShown), shown(kIdBranchShown)},
                 {label("User", kIdUserShown), shown(kIdUserShown)},
                 {label("Ex/Pl No", kIdExPlNoShown), shown(kIdExPlNoShown)}});
    upperRow(1, {{label("Market Type", kIdMarketTypeShown), shown(kIdMarketTypeShown)},
                 {label("Instrument", kIdInstrumentShown), shown(kIdInstrumentShown)},
                 {label("Symbol", kIdSymbolShown), shown(kIdSymbolShown)},
                 {label("Expiry Date", kIdExpiryShown), shown(kIdExpiryShown)},
                 {label("Strike Price", kIdStrikeShown), shown(kIdStrikeShown)},
                 {label("Opt Type", kIdOptionTypeShown), shown(kIdOptionTypeShown)}});
    upperRow(2, {{label("Pro/Cli", kIdProCliShown), m_pProCliShown},
                 {label("A/C No", kIdAccountShown), shown(kIdAccountShown)},
                 {label("Closing Price - Underlying", kIdClosingPrice), shown(kIdClosingPrice)}});

    // The request.
    auto* request = new QGroupBox(this);
    auto* lower = new QGridLayout(request);
    row(lower, 0,
        {{label("Market Type", kIdMarketType), combo(kIdMarketType)},
         {label("Instrument", kIdInstrument), combo(kIdInstrument)},
         {label("Symbol", kIdSymbol), &SymbolEdit()},
         {label("Expiry Date", kIdExpiry), &ExpiryEdit()},
         {label("Strike Price", kIdStrike), edit(kIdStrike)},
         {label("Opt Type", kIdOptionType), combo(kIdOptionType)}});
    auto* choice = new QButtonGroup(this);
    QRadioButton* doEx = radio("Do EX", kIdDoEx);
    QRadioButton* dontEx = radio("Dont EX", kIdDontEx);
    choice->addButton(doEx);
    choice->addButton(dontEx);
    m_pPro = win::NamedItem(new QCheckBox(QStringLiteral("Pro"), this), kIdPro);
    m_pAccount = combo(kIdAccount);
    m_pAccount->setEditable(true);
    // A typed account stays in the edit line and is not added to the list of known clients.
    m_pAccount->setInsertPolicy(QComboBox::NoInsert);
    lower->addWidget(doEx, 3, 0);
    lower->addWidget(dontEx, 3, 1);
    lower->addWidget(m_pPro, 3, 2);
    lower->addWidget(label("A/C No", kIdAccount), 2, 3);
    lower->addWidget(m_pAccount, 3, 3);
    lower->addWidget(label("Participant", kIdParticipant), 2, 4);
    lower->addWidget(edit(kIdParticipant), 3, 4);
    lower->addWidget(label("TMId", kIdTMId), 2, 5);
    lower->addWidget(edit(kIdTMId), 3, 5);
    lower->addWidget(label("Qty", kIdQuantity), 4, 0);
    lower->addWidget(edit(kIdQuantity), 5, 0);
    lower->addWidget(label("Remarks", kIdRemarks), 4, 1);
    lower->addWidget(edit(kIdRemarks), 5, 1, 1, 5);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const auto& [text, id] : {std::pair{"&Save", kIdSave},
                                   {"&Modify", kIdModify},
                                   {"&Delete", kIdDelete},
                                   {"E&xit", kIdExit}})
        buttons->addWidget(button(text, id));

    // Relies on the base page having a vertical layout. Inserting at 0, 1 and 2 keeps whatever the
    // base put there below these groups.
    auto* page = static_cast<QVBoxLayout*>(layout());
    page->insertWidget(0, criteria);
    page->insertWidget(1, request);
    page->insertLayout(2, buttons);

    connect(static_cast<QPushButton*>(Item(kIdSave)), &QPushButton::clicked, this,
            &CExPlEntryPage::OnSave);
    connect(static_cast<QPushButton*>(Item(kIdModify)), &QPushButton::clicked, this,
            &CExPlEntryPage::OnModify);
    connect(static_cast<QPushButton*>(Item(kIdDelete)), &QPushButton::clicked, this,
            &CExPlEntryPage::OnDelete);
    connect(static_cast<QPushButton*>(Item(kIdExit)), &QPushButton::clicked, this,
            &CExPlEntryPage::OnExit);
    // Connected to clicked and not toggled, so setChecked from the setup methods does not run
    // OnProClicked, which would overwrite the account and participant they fill in.
    connect(m_pPro, &QCheckBox::clicked, this, &CExPlEntryPage::OnProClicked);
    // Unlike clicked above, this signal also comes when code sets the text, so accounts from a
    // record or a list line pass through the same filter as typed ones.
    connect(m_pAccount, &QComboBox::editTextChanged, this, &CExPlEntryPage::OnUpdateAccount);
}

QWidget* CExPlEntryPage::Item(int id) const {
    return qobject_cast<QWidget*>(win::GetDlgItem(this, id));
}

// Covers line edits and combo boxes; an unknown id or another kind of widget gives an empty text
// and no error.
QString CExPlEntryPage::TextOf(int id) const {
    QWidget* w = Item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
    return {};
}

void CExPlEntryPage::SetTextOf(int id, const QString& text) {
    QWidget* w = Item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        if (box->isEditable()) {
            box->setEditText(text);
        } else {
            const int at = box->findText(text);
            // A fixed list gets a text it lacks added before it is selected, so the value is shown
            // even if the fill did not offer it. An empty text selects nothing.
            if (at < 0 && !text.isEmpty()) box->addItem(text);
            box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text));
        }
    }
}

void CExPlEntryPage::EnableItem(int id, bool enable) {
    if (QWidget* w = Item(id)) w->setEnabled(enable);
}

void CExPlEntryPage::OnInitDialog() {
    // The slot test keeps a second call from registering the page twice, and registration needs a
    // window handle.
    if (m_nSlot < 0 && GetSafeHwnd()) {
        m_nSlot = gApp.m_WindowKinds.Register(kWndExPlEntry, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(kWndExPlEntry, m_nSlot, false);
    }
    m_nMode = kModeNew;
    BindContractControls();
    // Requests are of the normal market.
    FillMarketTypeCombo(0, ContractFill::NormalMarket);
    // Each text limit is one less than the matching ExPlCriteria field, leaving room for the
    // terminator: remarks 30 of 31, participant 12 of 13, strike 11 of 12. Quantity stops at 9
    // digits because 999999999 still fits an int32_t.
    const std::pair<int, int> limits[] = {{kIdTMId, 5},          {kIdBranchShown, 3},
                                          {kIdRemarks, 30},      {kIdParticipant, 12},
                                          {kIdQuantity, 9},      {kIdStrike, 11}};
    for (const auto& [id, limit] : limits)
        if (auto* edit = qobject_cast<QLineEdit*>(Item(id))) edit->setMaxLength(limit);
    m_pAccount->lineEdit()->setMaxLength(10);
    SymbolEdit().SetLimitText(10);
    ExpiryEdit().SetLimitText(11);
    if (gApp.m_pSecurityList[kMarketCD]) SymbolEdit().SetAutoCompleteCombo(gApp.m_pSecurityList[kMarketCD]);
}

// The range runs by position in kControls, not by id value. Two zeros mean the whole table, and a
// zero last means just the first control. An id that is not in the table changes nothing, so
// reordering kControls changes what the callers open and lock.
void CExPlEntryPage::EnableControlRange(bool enable, int first, int last) {
    const auto begin = std::begin(kControls);
    const auto end = std::end(kControls);
    int from = 0;
    int to = int(std::size(kControls)) - 1;
    if (first != 0 || last != 0) {
        const auto f = std::find(begin, end, first);
        const auto l = last == 0 ? f : std::find(begin, end, last);
        if (f == end || l == end) return;
        from = int(f - begin);
        to = int(l - begin);
    }
    for (int i = from; i <= to; ++i)
        EnableItem(kControls[i], enable);
}

// Hands the text over once and clears it, so the same refusal is not reported twice.
QString CExPlEntryPage::TakeMessage() {
    QString message = m_strMessage;
    m_strMessage.clear();
    return message;
}

// Returns 0 so that a check can store its reason and fail in a single return statement.
int CExPlEntryPage::Refuse(const QString& text) {
    m_strMessage = text;
    return 0;
}

// Needs the type letter in m_Prepared, so both prepare methods copy the criteria before calling
// it. The first failing check sets the text, which stays in m_strMessage for TakeMessage. Exercise
// and liquidation each look at their own market status.
int CExPlEntryPage::CanEnter() {
    const CMarketSession& s = ExPlSession();
    if (s.m_nLogonKind == 3 || s.m_nUserType == kUserInquiry)
        return Refuse(QStringLiteral("This Function is not allowed for inquiry user"));
    if (!(s.m_nLogonKind == 1 || s.m_nLogonKind == 2 || NormalMarketEligible()))
        return Refuse(StringTable::LoadString(IDS_ORDER_MEMBER_NOT_NORMAL));
    if (m_Prepared.typeLetter == 'E' && ExerciseMarketStatus() != 1)
        return Refuse(QStringLiteral("Exercise Normal Market  not Open"));
    if (m_Prepared.typeLetter == 'P' && PosLiqMarketStatus() != 1)
        return Refuse(QStringLiteral("Pos. Liq. Normal Market  not Open"));
    return 1;
}

// Most values come from the shared criteria, but quantity and account come from m_Prepared.
// PrepareModify has just zeroed that record, so there the quantity starts as 0 and the account
// empty until the picked request fills them.
void CExPlEntryPage::ShowCriteria() {
    const ExPlCriteria& c = m_Sheet.Criteria();
    static_cast<QRadioButton*>(Item(c.typeLetter == 'E' ? kIdEx : kIdPl))->setChecked(true);
    static_cast<QRadioButton*>(Item(c.activityLog ? kIdActivityLog : kIdOutstanding))
        ->setChecked(true);
    SetTextOf(kIdCMIdShown, ExPlEntryLatin(FieldText(c.clearingMember)));
    SetTextOf(kIdTMIdShown, ExPlEntryLatin(FieldText(c.tradingMember)));
    SetTextOf(kIdBranchShown, ExPlEntryLatin(FieldText(c.branch)));
    SetTextOf(kIdUserShown, ExPlEntryLatin(FieldText(c.userId)));
    SetTextOf(kIdExPlNoShown, ExPlEntryLatin(FieldText(c.explNumberText)));
    SetTextOf(kIdQuantity, QString::number(m_Prepared.quantity));
    SetTextOf(kIdMarketTypeShown, CAppData::GetMarketTypeName(c.marketType));
    // The box serves as a display: it is emptied and given the one text that matches the criteria.
    // Values other than 1, 2 and 3, including a zeroed 0, show the text for all.
    m_pProCliShown->clear();
    switch (c.proCli) {
    case 1:
        m_pProCliShown->addItem(QStringLiteral("ALL PRO"));
        break;
    case 2:
        m_pProCliShown->addItem(QStringLiteral("ALL CLI"));
        break;
    case 3:
        m_pProCliShown->addItem(StringTable::LoadString(IDS_NP_FOR_ACCOUNT));
        break;
    default:
        m_pProCliShown->addItem(StringTable::LoadString(IDS_NP_FOR_ALL));
        break;
    }
    m_pProCliShown->setCurrentIndex(0);
    SetTextOf(kIdAccountShown, ExPlEntryLatin(FieldText(m_Prepared.account)));
    SetTextOf(kIdClosingPrice, ExPlEntryLatin(FieldText(c.closingPrice)));
    m_pAccount->setEditText(QString());
}

// Shows a contract in both groups and records it in m_Prepared. The instrument list must have been
// filled first, or the id is not found and nothing is selected.
void CExPlEntryPage::SetContract(QByteArrayView instrument, QByteArrayView symbol,
                                 QByteArrayView strike, QByteArrayView expiry,
                                 QByteArrayView optionType, int marketType) {
    instrument = TrimmedRight(instrument);
    symbol = TrimmedRight(symbol);
    strike = TrimmedRight(strike);
    expiry = TrimmedRight(expiry);
    optionType = TrimmedRight(optionType);
    // GetInstrumentId is given a plain char pointer, while a view need not end in a NUL; the copy
    // supplies one.
    QByteArray name(instrument.toByteArray());
    int16_t id = m_Sheet.GetValidator()->GetInstrumentId(name.constData());
    if (id < kExPlEntryFirstFutures && !ExPlSession().m_bLoggedOn) id = kExPlEntryFirstFutures;
    QComboBox* instruments = Combo(kIdInstrument);
    instruments->setCurrentIndex(instruments->findData(int(id)));
    SetTextOf(kIdInstrumentShown, ExPlEntryLatin(instrument));
    SetFieldText(m_Prepared.instrument, instrument);
    SetFieldText(m_Prepared.symbol, symbol);
    SetFieldText(m_Prepared.strike, strike);
    SetFieldText(m_Prepared.expiry, expiry);
    SetFieldText(m_Prepared.optionType, optionType);
    SetTextOf(kIdMarketTypeShown, CAppData::GetMarketTypeName(marketType));
    SetTextOf(kIdSymbolShown, ExPlEntryLatin(symbol));
    SymbolEdit().setText(ExPlEntryLatin(symbol));
    SetTextOf(kIdExpiryShown, ExPlEntryLatin(expiry));
    ExpiryEdit().setText(ExPlEntryLatin(expiry));
    QComboBox* types = Combo(kIdOptionType);
    // A contract without strike gets a one-entry type list, and its strike and type are locked.
    // Its strike edit is emptied, which ReadFields later turns back into "-1" and "XX". The other
    // branch does not unlock these controls, so that is left to the caller.
    if (id < kExPlEntryFirstOptions) {
        types->clear();
        types->addItem(ExPlEntryLatin(optionType));
        types->setCurrentIndex(0);
        SetTextOf(kIdOptionTypeShown, ExPlEntryLatin(optionType));
        SetTextOf(kIdStrike, QString());
        EnableItem(kIdStrike, false);
        types->setEnabled(false);
    } else {
        SetTextOf(kIdStrike, ExPlEntryLatin(strike));
        SetTextOf(kIdStrikeShown, ExPlEntryLatin(strike));
        FillOptionTypes(true, 0);
        types->setCurrentIndex(types->findText(ExPlEntryLatin(optionType)));
        SetTextOf(kIdOptionTypeShown, ExPlEntryLatin(optionType));
    }
}

// --- the party fields ---

void CExPlEntryPage::SetPro(bool ticked, const QString& account, int16_t proCli) {
    m_pPro->setChecked(ticked);
    m_pAccount->setEditText(account);
    // Kept in the baseline as well, so that IsUnchanged can tell when the user switches between
    // Pro and client.
    m_Prepared.proCli = proCli;
}

// An account in the criteria means a client request; otherwise the member category decides. For
// category 3 with no trading member and clearing member 01234, the TMId shows 01234, the
// participant is blank and open, and Pro is locked. With trading member 05678, both show 05678,
// Pro is ticked and the account is locked.
void CExPlEntryPage::SetupExerciseParty() {
    const int type = ExPlSession().m_nMemberCategory;
    const QString tm = TextOf(kIdTMIdShown).trimmed();
    const QString cm = TextOf(kIdCMIdShown).trimmed();
    const QString account = ExPlEntryLatin(FieldText(m_Sheet.Criteria().account));
    if (!account.isEmpty()) {
        m_pPro->setChecked(false);
        if (type == 3) EnableItem(kIdPro, false);
        EnableItem(kIdParticipant, false);
        // A clearing member with no trading member named acts under its own id, so the participant
        // has to be typed in.
        if (type == 3 && tm.isEmpty()) {
            SetTextOf(kIdTMId, cm);
            SetTextOf(kIdParticipant, QString());
            EnableItem(kIdParticipant, true);
        } else {
            SetTextOf(kIdTMId, tm);
            SetTextOf(kIdParticipant, tm);
            if (type == 4) EnableItem(kIdParticipant, true);
        }
        EnableItem(kIdAccount, true);
        m_pAccount->setEditText(account);
    } else if (type == 3) {
        const bool own = !tm.isEmpty();
        SetTextOf(kIdTMId, own ? tm : cm);
        SetTextOf(kIdParticipant, own ? tm : QString());
        EnableItem(kIdAccount, !own);
        EnableItem(kIdParticipant, !own);
        m_pPro->setChecked(own);
        EnableItem(kIdPro, own);
    } else if (type == 4) {
        // Comes down to the trading member if there is one, otherwise the clearing member.
        const QString shown = (tm == cm || !tm.isEmpty()) ? tm : cm;
        SetTextOf(kIdTMId, shown);
        SetTextOf(kIdParticipant, shown);
        EnableItem(kIdParticipant, true);
        m_pPro->setChecked(true);
        EnableItem(kIdAccount, false);
        EnableItem(kIdParticipant, false);
    } else {
        m_pPro->setChecked(true);
        EnableControlRange(true, kIdDoEx, kIdPro);
        EnableItem(kIdAccount, false);
        EnableItem(kIdParticipant, false);
    }
    // Common to all the branches above: the TMId is filled by code and stays locked, while the
    // exercise choice is open.
    EnableItem(kIdTMId, false);
    EnableItem(kIdDoEx, true);
    EnableItem(kIdDontEx, true);
}

// A liquidation is made for a client, so Pro and the exercise choice are locked and the account is
// open. The participant can be typed by member categories 3 and 4. For the others the TMId and
// participant keep what the caller put there.
void CExPlEntryPage::SetupLiquidationParty() {
    const int type = ExPlSession().m_nMemberCategory;
    m_pPro->setChecked(false);
    EnableControlRange(false, kIdDoEx, kIdPro);
    EnableItem(kIdAccount, true);
    if (ExPlEntryClearingMember(type)) {
        const QString tm = TextOf(kIdTMIdShown).trimmed();
        const QString cm = TextOf(kIdCMIdShown).trimmed();
        if (type == 3 && tm.isEmpty()) {
            SetTextOf(kIdTMId, cm);
            SetTextOf(kIdParticipant, QString());
        } else {
            // For category 4 an empty trading member falls back to the clearing member; in the
            // other cases that reach this line the trading member is shown as it is.
            const QString shown = (type == 4 && tm.isEmpty() && tm != cm) ? cm : tm;
            SetTextOf(kIdTMId, shown);
            SetTextOf(kIdParticipant, shown);
        }
    }
    EnableItem(kIdParticipant, ExPlEntryClearingMember(type));
    EnableItem(kIdTMId, false);
}

void CExPlEntryPage::SetupTypeFields() {
    if (m_Sheet.Criteria().typeLetter == 'E')
        SetupExerciseParty();
    else
        SetupLiquidationParty();
    // Set for liquidations too, so ReadFields finds a choice there as well and reads it as 1.
    static_cast<QRadioButton*>(Item(kIdDoEx))->setChecked(true);
    if (m_Sheet.Criteria().typeLetter != 'E') {
        m_pAccount->setFocus();
    } else if (ExPlSession().m_nMemberCategory == 3 &&
               TextOf(kIdTMId).trimmed() == TextOf(kIdCMIdShown).trimmed()) {
        m_pAccount->setFocus();
    } else {
        // A disabled widget cannot take the keyboard focus, and PrepareModify locks the controls
        // before coming here, so the field is opened first.
        EnableItem(kIdQuantity, true);
        Item(kIdQuantity)->setFocus();
    }
}

// The clearing member is hidden first and shown again for corporate managers outside category 1.
// Their own member id is written into it here, and the party methods read that field, so
// PrepareNew calls this before SetupTypeFields. Hidden fields keep their text and are still read
// by ReadFields.
void CExPlEntryPage::ShowMemberFields() {
    const CMarketSession& s = ExPlSession();
    for (const int id : {kIdCMIdShown}) {
        Item(id)->hide();
        findChild<QLabel*>(ExPlEntryLabel(id))->hide();
    }
    if (s.m_nMemberCategory == 3) {
        for (const int id : {kIdBranchShown, kIdUserShown}) {
            Item(id)->hide();
            findChild<QLabel*>(ExPlEntryLabel(id))->hide();
        }
        findChild<QLabel*>(ExPlEntryLabel(kIdTMIdShown))->hide();
    }
    if (s.m_nUserType == kUserCorpMgr && s.m_nMemberCategory != 1) {
        Item(kIdCMIdShown)->show();
        findChild<QLabel*>(ExPlEntryLabel(kIdCMIdShown))->show();
        SetTextOf(kIdCMIdShown, ExPlEntryLatin(OwnMemberId()));
    }
}

// --- a new request, or the picked one ---

int CExPlEntryPage::PrepareNew() {
    // Must come before CanEnter, which reads the type letter from this copy.
    m_Prepared = m_Sheet.Criteria();
    m_pAccount->clear();
    // The list starts with this entry even when no clients can be read. OnProClicked puts the same
    // word into the edit when Pro is unticked.
    m_pAccount->addItem(QStringLiteral("ACCOUNT"));
    std::vector<ClientRecord> clients;
    if (gLocalDB && gLocalDB->ReadAllClientInfo(clients) != 7)
        for (const ClientRecord& c : clients)
            m_pAccount->addItem(ExPlEntryLatin(FieldText(c.accountNumber)));
    m_pAccount->setCurrentIndex(0);
    // A refusal leaves the sheet's prepared flag unset and the reason in m_strMessage for the
    // caller to fetch.
    if (!CanEnter()) return 0;
    SetMessageText(QString());
    m_nMode = kModeNew;
    FillInstruments(ContractFill::Futures | ContractFill::Options, false);
    ShowCriteria();
    EnableControlRange(true, kIdMarketType, kIdOptionType);
    EnableControlRange(false, kIdEx, kIdClosingPrice);
    ShowMemberFields();
    EnableItem(kIdModify, false);
    EnableItem(kIdDelete, false);
    EnableItem(kIdSave, true);
    const ExPlCriteria& c = m_Sheet.Criteria();
    // Has to follow both FillInstruments, which supplies the entries it selects from, and the
    // unlocking of the contract range above. The other way round, the strike and type of a futures
    // contract would be opened again.
    SetContract(FieldText(c.instrument), FieldText(c.symbol), FieldText(c.strike),
                FieldText(c.expiry), FieldText(c.optionType), c.marketType);
    const CMarketSession& s = ExPlSession();
    const int type = s.m_nMemberCategory;
    const QString own = ExPlEntryLatin(OwnMemberId());
    // A member outside categories 3 and 4 acts for itself, so both ids are its own.
    // SetupLiquidationParty relies on this because it leaves them alone for such members.
    if (!ExPlEntryClearingMember(type)) {
        SetTextOf(kIdParticipant, own);
        SetTextOf(kIdTMId, own);
    } else if (type == 4 && FieldText(c.tradingMember).isEmpty()) {
        SetTextOf(kIdTMId, own);
    }
    EnableItem(kIdTMId, !(type == 1 || s.m_nUserType != kUserCorpMgr));
    // Branch and user come from the session here, not from the criteria. ReadFields takes them
    // from these two fields again when the request is saved.
    if (type != 3) {
        SetTextOf(kIdBranchShown, QString::number(s.m_nBranch));
        SetTextOf(kIdUserShown, QString::number(s.m_nUserId));
        SetFieldText(m_Working.branch, QByteArray::number(s.m_nBranch));
    }
    SetupTypeFields();
    EnableItem(kIdQuantity, true);
    SetTextOf(kIdRemarks, QString());
    // ShowCriteria has written the criteria's quantity into this field; a new request starts with
    // it empty.
    SetTextOf(kIdQuantity, QString());
    // Set last, so a return on the way here does not mark the page as ready.
    m_Sheet.Prepared() = true;
    return 1;
}

// Loads the picked request in one of two ways: from the local database by its number, or by
// cutting up the text line of the host's list. Either way m_Prepared ends up as the baseline for a
// change. Returning 0 means there is nothing to edit; a reason is left just when CanEnter refuses.
int CExPlEntryPage::PrepareModify() {
    m_Prepared = m_Sheet.Criteria();
    SetMessageText(QString());
    m_nMode = kModeNew;
    // A line of the activity log cannot be changed or cancelled, so no request is loaded from it.
    if (m_Sheet.Criteria().activityLog) return 0;
    if (!CanEnter()) return 0;
    // CanEnter needed the criteria's type letter. From here the record must hold the picked
    // request alone, or leftover search values would count as its original content.
    m_Prepared = {};
    EnableControlRange(false, 0, 0);
    ShowCriteria();
    // Sets general party defaults, which the data of the picked line then overwrites below.
    SetupTypeFields();
    const CMarketSession& s = ExPlSession();
    const QByteArray line = m_Sheet.GetSelectedLine();
    // The type letter is the first character, so an empty line has to be turned away before it is
    // read.
    if (line.isEmpty()) return 0;
    const char letter = line[0];
    static_cast<QRadioButton*>(Item(letter == 'E' ? kIdEx : kIdPl))->setChecked(true);
    m_Prepared.typeLetter = letter;
    m_Prepared.explKind = letter == 'E' ? kExPlExercise : kExPlPosLiq;
    m_bLocal = m_Sheet.IsLocalView();
    const auto choose = [&](int16_t choice) {
        static_cast<QRadioButton*>(Item(choice == 1 ? kIdDoEx : kIdDontEx))->setChecked(true);
        m_Prepared.exerciseChoice = choice;
    };
    if (m_bLocal) {
        const QByteArray number = ExPlEntryColumn(line, 1, 15).trimmed();
        m_Prepared.explNumber = number.toDouble();
        const ExPlNoKey key{m_Prepared.explNumber, 1, letter, {}};
        ExPlRecord stored{};
        if (!gLocalDB || gLocalDB->GetExPLOnExplNo(&key, &stored, 1) != 0 ||
            stored.requestType == 3)
            return 0;
        ContractRecord contract{};
        if (gLocalDB->GetContractInfo(stored.token, &contract) != 0) return 0;
        m_Sheet.SelectedContract() = contract;
        // Not shown in a control; ReadFields carries it from m_Prepared into the request that is
        // sent.
        m_Prepared.entryTime = stored.entryTime;
        QByteArray expiry;
        // An expiry date of -1 means the contract has none, and the text stays empty.
        if (contract.expiryDate != -1) gHandler.FormatHostDateTime(contract.expiryDate, &expiry, nullptr);
        const QByteArrayView symbol = FieldText(contract.symbol);
        // The stored strike is in units of 1e-7: 1250000000 becomes 125, written "125.00" for a
        // symbol with two decimals. Zero or less becomes "-1", the mark for no strike.
        const QByteArray strike =
            contract.strikePrice > 0
                ? QByteArray::number(contract.strikePrice * 1e-7, 'f',
                                     gHandler.GetSymbolDecimals(symbol))
                : QByteArray("-1");
        FillInstruments(ContractFill::Futures | ContractFill::Options, false);
        SetContract(FieldText(contract.instrumentName), symbol, strike, expiry,
                    FieldText(contract.optionType), 1);
        m_Prepared.quantity = stored.quantity;
        SetTextOf(kIdQuantity, QString::number(stored.quantity));
        if (stored.proClient == kExPlClient) {
            SetPro(false, ExPlEntryLatin(FieldText(stored.account)), ExPlPro::kClient);
            SetFieldText(m_Prepared.account, FieldText(stored.account));
        } else {
            SetPro(true, QString(), ExPlPro::kPro);
        }
        SetFieldText(m_Prepared.participant, TrimmedRight(FieldText(stored.participant)));
        SetFieldText(m_Prepared.remarks, FieldText(stored.remarks));
        SetFieldText(m_Prepared.tradingMember, FieldText(stored.memberId));
        SetTextOf(kIdParticipant, ExPlEntryLatin(FieldText(m_Prepared.participant)));
        SetTextOf(kIdRemarks, ExPlEntryLatin(FieldText(stored.remarks)));
        SetTextOf(kIdTMId, ExPlEntryLatin(FieldText(stored.memberId)));
        // A stored choice other than 1 counts as do not exercise.
        choose(stored.exerciseChoice == 1 ? 1 : 2);
        EnableItem(kIdDoEx, false);
        EnableItem(kIdDontEx, false);
    } else {
        // The host's view has no local record to look up. The contract comes from the search
        // criteria, and the rest from fixed columns of the line: number at 1, quantity at 19,
        // account at 30, participant at 41. A change of the line's layout must be followed here.
        m_Prepared.explNumber = ExPlEntryColumn(line, 1, 15).trimmed().toDouble();
        const ExPlCriteria& c = m_Sheet.Criteria();
        FillInstruments(ContractFill::Futures | ContractFill::Options, false);
        m_Sheet.GetValidator()->LookupContract(c, &m_Sheet.SelectedContract());
        SetContract(FieldText(c.instrument), FieldText(c.symbol), FieldText(c.strike),
                    FieldText(c.expiry), FieldText(c.optionType), c.marketType);
        const QByteArray quantity = ExPlEntryColumn(line, 19, 9).trimmed();
        m_Prepared.quantity = m_Working.quantity = quantity.toInt();
        SetTextOf(kIdQuantity, QString::fromLatin1(quantity));
        const QByteArray account = ExPlEntryColumn(line, 30, 10).trimmed();
        SetFieldText(m_Prepared.account, account);
        QByteArray member = FieldText(c.tradingMember).toByteArray();
        // When the search named no trading member, the last five characters of the line supply it.
        if (member.isEmpty()) member = line.right(5);
        const QByteArray own = OwnMemberId().toByteArray();
        const bool exercise = c.typeLetter == 'E';
        // A request is proprietary when its account equals the member's own id: account 05678 with
        // member 05678 ticks Pro, account CL123 does not. For Pro the baseline account is emptied
        // to match the cleared edit; otherwise IsUnchanged would see a change the user did not
        // make.
        const auto decidePro = [&](const QByteArray& by) {
            if (account != by.trimmed())
                SetPro(false, QString::fromLatin1(account), ExPlPro::kClient);
            else
                SetPro(true, QString(), ExPlPro::kPro);
            if (m_Prepared.proCli == ExPlPro::kPro) m_Prepared.account[0] = '\0';
        };
        // When a category 3 member looks at its own id, the decision waits until the broker column
        // has been read, and that column is compared with the account instead.
        const bool ownClearing = s.m_nMemberCategory == 3 && own == member.trimmed();
        if (exercise) {
            member = member.leftJustified(5, ' ', true);
            if (!ownClearing) decidePro(member);
        } else {
            // A liquidation is always a client's: its account shows as the local record's does.
            SetPro(false, QString::fromLatin1(account), ExPlPro::kClient);
        }
        const QByteArray participant = ExPlEntryColumn(line, 41, 12).trimmed();
        SetTextOf(kIdParticipant, QString::fromLatin1(participant));
        SetFieldText(m_Prepared.participant, participant);
        const int shift = exercise ? 0 : -2;
        // Exercise lines have a two-character choice at column 54: "Ex" gives 1, other text gives
        // 2.
        if (exercise) choose(ExPlEntryColumn(line, 54, 2) == "Ex" ? 1 : 2);
        // The line shows only the time of day; the row keeps the whole entry time.
        m_Prepared.entryTime = m_Sheet.GetSelectedEntryTime();
        const QByteArray broker = ExPlEntryColumn(line, 69 + shift, 5);
        if (exercise && ownClearing) decidePro(broker);
        // The companion text the inquiry page appended: the request text and the broker id.
        const QByteArray companion = line.size() >= 36 ? line.right(36) : QByteArray();
        // Of the 36 characters the first 30 are the remarks and the last 5 the broker id, with one
        // character between them. A line shorter than 36 gives empty remarks.
        const QByteArray remarks = companion.left(30).trimmed();
        SetFieldText(m_Prepared.remarks, remarks);
        SetTextOf(kIdRemarks, QString::fromLatin1(remarks));
        QString tmId = TextOf(kIdTMIdShown);
        // The shown trading member is replaced by the line's broker id for category 3, and
        // whenever none is shown.
        if (s.m_nMemberCategory == 3 || tmId.isEmpty())
            tmId = QString::fromLatin1(companion.right(5).trimmed());
        SetTextOf(kIdTMId, tmId);
    }
    EnableItem(kIdModify, true);
    EnableItem(kIdDelete, true);
    // The loaded request is first shown locked; OnModify opens the fields that may be changed.
    EnableControlRange(false, kIdEx, kIdRemarks);
    Item(kIdModify)->setFocus();
    // Both records start out equal. The next ReadFields rebuilds m_Working from the controls,
    // while m_Prepared stays as the baseline for IsUnchanged.
    m_Working = m_Prepared;
    m_Sheet.Prepared() = true;
    return 1;
}

// --- the buttons ---

void CExPlEntryPage::OnModify() {
    m_nMode = kModeModify;
    // Everything is locked first, so that just the range opened next and the buttons enabled at
    // the end can be used.
    EnableControlRange(false, 0, 0);
    EnableControlRange(true, kIdDoEx, kIdRemarks);
    EnableItem(kIdTMId, false);
    // The party fields follow the same split as at entry: a proprietary request has no account to
    // type. For a client the participant is open when a member of category 3 or 4 acts under its
    // own clearing id; for category 3 the Pro box is locked then too.
    if (m_pPro->isChecked()) {
        EnableItem(kIdAccount, false);
        EnableItem(kIdParticipant, false);
    } else {
        const int type = ExPlSession().m_nMemberCategory;
        const QString tm = TextOf(kIdTMId).trimmed();
        const QString cm = TextOf(kIdCMIdShown).trimmed();
        if (type == 3 && tm == cm) {
            EnableItem(kIdPro, false);
            EnableItem(kIdAccount, true);
            EnableItem(kIdParticipant, true);
        } else if (type == 4 && tm == cm) {
            EnableItem(kIdAccount, true);
            EnableItem(kIdParticipant, true);
        } else {
            EnableItem(kIdAccount, true);
            EnableItem(kIdParticipant, false);
        }
    }
    EnableItem(kIdDelete, false);
    EnableItem(kIdModify, false);
    EnableItem(kIdSave, true);
    Item(kIdQuantity)->setFocus();
}

void CExPlEntryPage::OnDelete() {
    // Nothing is sent yet. Pressing Save confirms the cancellation, and Exit leaves without it;
    // the other controls are locked so that the request cannot be altered on the way.
    m_nMode = kModeCancel;
    EnableControlRange(false, 0, 0);
    EnableItem(kIdSave, true);
    Item(kIdSave)->setFocus();
    EnableItem(kIdExit, true);
}

void CExPlEntryPage::OnProClicked() {
    SetMessageText(QString());
    if (m_pPro->isChecked()) {
        EnableItem(kIdAccount, false);
        EnableItem(kIdParticipant, false);
        // A proprietary request takes the trading member itself as participant and has no account.
        SetTextOf(kIdParticipant, TextOf(kIdTMId).trimmed());
        m_pAccount->setEditText(QString());
        return;
    }
    EnableItem(kIdAccount, true);
    m_pAccount->setEditText(QStringLiteral("ACCOUNT"));
    const CMarketSession& s = ExPlSession();
    const bool may = s.m_nMemberCategory == 3 ||
                     (s.m_nMemberCategory == 4 && s.m_nUserType == kUserCorpMgr);
    // The participant may be typed by category 3, or by a category 4 corporate manager, and then
    // just while the request is under the member's own id.
    EnableItem(kIdParticipant, may && OwnMemberId().compare(ExPlEntryTrimmed(TextOf(kIdTMId))) == 0);
}

// Keeps ASCII letters and digits and moves the caret back for a character removed before it:
// "AB-12" with the caret after the dash becomes "AB12" with the caret after the B.
void CExPlEntryPage::OnUpdateAccount() {
    QLineEdit* edit = m_pAccount->lineEdit();
    const QString text = edit->text();
    QString kept;
    int caret = edit->cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (allowed)
            kept += c;
        else if (i < caret)
            --caret;
    }
    // Nothing was removed, so the edit is left untouched and there is no beep.
    if (kept == text) return;
    gHandler.Beep();
    // Setting the text below would otherwise signal another change and enter this method again.
    const QSignalBlocker quiet(m_pAccount);
    edit->setText(kept);
    edit->setCursorPosition(caret);
}

// --- reading, checking, sending ---

void CExPlEntryPage::ReadFields() {
    // Starting from zero means that a field not read below goes out as zero. The request number
    // and entry time have no input control and are therefore taken from m_Prepared.
    m_Working = {};
    const CMarketSession& s = ExPlSession();
    ExPlCriteria& criteria = m_Sheet.Criteria();
    SetFieldText(m_Working.symbol, ExPlEntryTrimmed(SymbolEdit().text()).left(10));
    SetFieldText(m_Working.instrument, ExPlEntryTrimmed(TextOf(kIdInstrument)).left(6));
    SetFieldText(m_Working.strike, ExPlEntryTrimmed(TextOf(kIdStrike)).left(11));
    SetFieldText(m_Working.expiry, ExPlEntryTrimmed(ExpiryEdit().text()).left(11));
    m_Working.explNumber = m_Prepared.explNumber;
    bool number = false;
    const double strike = TextOf(kIdStrike).trimmed().toDouble(&number);
    // An empty, unreadable or negative strike means a contract without one: "" gives "-1" and
    // "XX", while "125.5" keeps its text and the chosen option type. A strike of 0 still counts as
    // a strike.
    if (!number || strike < 0) {
        SetFieldText(m_Working.strike, "-1");
        SetFieldText(m_Working.optionType, "XX");
    } else {
        SetFieldText(m_Working.optionType, ExPlEntryTrimmed(TextOf(kIdOptionType)).left(2));
    }
    CopyFieldText(criteria.strike, m_Working.strike);
    CopyFieldText(criteria.expiry, m_Working.expiry);
    SetFieldText(m_Working.clearingMember, ExPlEntryTrimmed(TextOf(kIdCMIdShown)).left(5));
    SetFieldText(m_Working.tradingMember, ExPlEntryTrimmed(TextOf(kIdTMIdShown)).left(5));
    SetFieldText(m_Working.branch, ExPlEntryTrimmed(TextOf(kIdBranchShown)).left(3));
    SetFieldText(m_Working.userId, ExPlEntryTrimmed(TextOf(kIdUserShown)).left(5));
    CopyFieldText(criteria.userId, m_Working.userId);
    SetFieldText(m_Working.account, ExPlEntryTrimmed(m_pAccount->currentText()).left(10));
    const bool liquidation = static_cast<QRadioButton*>(Item(kIdPl))->isChecked();
    m_Working.explKind = liquidation ? kExPlPosLiq : kExPlExercise;
    m_Working.typeLetter = liquidation ? 'P' : 'E';
    m_Working.activityLog = static_cast<QRadioButton*>(Item(kIdActivityLog))->isChecked() ? 1 : 0;
    // The position matters: what is set below, such as quantity, participant, Pro choice and a
    // replaced trading member, does not reach the shared criteria.
    CopyToCriteria();
    m_Working.exerciseChoice = static_cast<QRadioButton*>(Item(kIdDoEx))->isChecked() ? 1 : 2;
    m_Working.proCli = m_pPro->isChecked() ? ExPlPro::kPro : ExPlPro::kClient;
    m_Working.quantity = TextNumber(ExPlEntryTrimmed(TextOf(kIdQuantity)).left(9));
    SetFieldText(m_Working.participant, ExPlEntryTrimmed(TextOf(kIdParticipant)).left(12));
    // For these users the request's own TMId field replaces the one shown in the upper group. If
    // it is empty, category 4 falls back to its own member id while category 3 sends it empty.
    if (s.m_nMemberCategory != 1 && s.m_nUserType == kUserCorpMgr) {
        QByteArray member = ExPlEntryTrimmed(TextOf(kIdTMId)).left(5);
        if (s.m_nMemberCategory != 3 && member.isEmpty()) member = OwnMemberId().toByteArray();
        SetFieldText(m_Working.tradingMember, member);
    }
    // Replaces the shown user id for these logon kinds. It lasts for new requests; on a change or
    // cancellation SetRequestUser puts the ordinary user id of a category 3 member back.
    if (s.m_nMemberCategory == 3 &&
        (s.m_nLogonKind == 1 || s.m_nLogonKind == 2 || s.m_nLogonKind == 4 || s.m_nLogonKind == 5))
        SetFieldText(m_Working.userId, QByteArray::number(s.m_nAltUserId));
    SetFieldText(m_Working.remarks, ExPlEntryTrimmed(TextOf(kIdRemarks)).left(30));
    m_Working.marketType = 1;
    m_Working.entryTime = m_Prepared.entryTime;
}

void CExPlEntryPage::CopyToCriteria() {
    ExPlCriteria& c = m_Sheet.Criteria();
    // Fields not copied below are reset as well, among them the token, the request number, the
    // Pro/client choice and the closing price.
    c = {};
    CopyFieldText(c.symbol, m_Working.symbol);
    CopyFieldText(c.instrument, m_Working.instrument);
    CopyFieldText(c.expiry, m_Working.expiry);
    CopyFieldText(c.optionType, m_Working.optionType);
    CopyFieldText(c.strike, m_Working.strike);
    CopyFieldText(c.account, m_Working.account);
    c.marketType = 1;
    CopyFieldText(c.clearingMember, m_Working.clearingMember);
    CopyFieldText(c.branch, m_Working.branch);
    CopyFieldText(c.userId, m_Working.userId);
    CopyFieldText(c.tradingMember, m_Working.tradingMember);
    c.explKind = m_Working.explKind;
    c.typeLetter = m_Working.typeLetter;
    c.activityLog = m_Working.activityLog;
}

// The checks stop at the first failure. The contract comes first because it fills the sheet's
// selected contract, whose base quantity and regular lot the quantity check needs. The failing
// check's text and control id are kept for ShowError.
bool CExPlEntryPage::Validate() {
    CExPlValidator& v = *m_Sheet.GetValidator();
    ContractRecord& contract = m_Sheet.SelectedContract();
    int error = 0;
    const bool valid =
        v.ValidateContract(m_Working, &contract) &&
        v.ValidateQuantity(m_Working.quantity, ExPlContract::BaseQuantity(contract),
                           contract.regularLot, error) &&
        v.ValidateAccount(m_Working) && v.ValidateParticipant(m_Working, m_pPro->isChecked());
    if (!valid) v.TakeError(m_nFocusId, m_strMessage);
    return valid;
}

void CExPlEntryPage::ShowError() {
    // An id of 0 means the message belongs to no particular field, and the focus stays where it
    // is.
    if (QWidget* focus = m_nFocusId ? Item(m_nFocusId) : nullptr) focus->setFocus();
    SetMessageText(m_strMessage);
    // Both values are used once; a later message must not jump to the field of an earlier error.
    m_strMessage.clear();
    m_nFocusId = 0;
}

void CExPlEntryPage::ShowMessage(const QString& text) {
    m_strMessage = text;
    ShowError();
}

void CExPlEntryPage::OnSave() {
    switch (m_nMode) {
    case kModeNew: {
        ReadFields();
        // A new request has no number yet. This overrides whatever number ReadFields carried over
        // from m_Prepared.
        m_Working.explNumber = 0;
        if (!Validate()) {
            EnableItem(kIdTMId, false);
            ShowError();
            return;
        }
        m_Working.token = m_Sheet.CriteriaToken();
        // Waiting starts only if the request went out; otherwise no reply would come to end it.
        if (m_Sheet.GetRecordHandler()->SendExPlRequest(m_Working, TransCode::ExPlEntry, 0))
            m_Sheet.BeginWait(Qt::WaitCursor);
        else
            ShowMessage(QLatin1String(kExPlEntryInvalidDetails));
        break;
    }
    case kModeModify:
        SaveModification();
        break;
    case kModeCancel:
        SendCancellation();
        break;
    default:
        break;
    }
}

// Puts the logged-on user's id on a change or cancellation for a local record, for category 3, and
// for category 4 when the trading member is not its own. In other cases the user id shown on the
// page is kept.
void CExPlEntryPage::SetRequestUser() {
    const CMarketSession& s = ExPlSession();
    const QByteArray ownUser = QByteArray::number(s.m_nUserId);
    if (m_bLocal || s.m_nMemberCategory == 3 ||
        (s.m_nMemberCategory == 4 &&
         gHandler.CompareTrimmed(m_Working.tradingMember, s.m_szMemberId) != 0))
        SetFieldText(m_Working.userId, ownUser);
}

// Compares the fields that the user can edit in modify mode, ignoring trailing blanks, since
// stored texts may be padded. The contract and user id are left out, so the id set by
// SetRequestUser does not count as a change.
bool CExPlEntryPage::IsUnchanged() const {
    const auto same = [](QByteArrayView a, QByteArrayView b) {
        return TrimmedRight(a) == TrimmedRight(b);
    };
    return m_Working.quantity == m_Prepared.quantity && m_Working.proCli == m_Prepared.proCli &&
           m_Working.exerciseChoice == m_Prepared.exerciseChoice &&
           same(FieldText(m_Working.account), FieldText(m_Prepared.account)) &&
           same(FieldText(m_Working.remarks), FieldText(m_Prepared.remarks)) &&
           same(FieldText(m_Working.participant), FieldText(m_Prepared.participant));
}

// A failed check and an unchanged record both return before the mode is reset, so the user can
// correct the fields and press Save again.
void CExPlEntryPage::SaveModification() {
    ReadFields();
    if (!Validate()) {
        EnableItem(kIdTMId, false);
        ShowError();
        return;
    }
    SetRequestUser();
    if (IsUnchanged()) {
        ShowMessage(QStringLiteral("Record not Modified"));
        return;
    }
    if (m_Sheet.GetRecordHandler()->SendExPlRequest(m_Working, TransCode::ExPlModification, 0)) {
        m_Sheet.BeginWait(Qt::WaitCursor);
        // Locks the page so that the same change is not sent twice while the host is answering.
        EnableControlRange(false, 0, 0);
    } else {
        ShowMessage(QLatin1String(kExPlEntryInvalidDetails));
    }
    m_nMode = kModeNew;
}

void CExPlEntryPage::SendCancellation() {
    ReadFields();
    QByteArray strike = FieldText(m_Working.strike).toByteArray();
    // Cancellation does not run Validate, so the typed strike is converted here: in units of 1e-7,
    // 125.5 becomes 1255000000. Going through a number also drops leading zeros. "-1" stays, as it
    // marks a contract without strike.
    if (strike != "-1" && gHandler.ToImpliedDecimalText(strike))
        SetFieldText(m_Working.strike, QByteArray::number(strike.toLongLong()));
    SetRequestUser();
    if (m_Sheet.GetRecordHandler()->SendExPlRequest(m_Working, TransCode::ExPlCancellation, 0))
        EnableControlRange(false, 0, 0);
    else
        ShowMessage(QLatin1String(kExPlEntryInvalidDetails));
}

// --- the host's answers ---

win::LRESULT CExPlEntryPage::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    // The message length is the high word of wParam; without a locked block there is nothing to
    // process.
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
        OnHostReply(QByteArrayView(reinterpret_cast<const char*>(data),
                                   win::HIWORD(static_cast<std::uint32_t>(wParam))));
    // Freed whether or not the lock worked. The reply is read straight from this block, so
    // processing must be finished first.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// The record handler reads the reply against the current criteria and supplies the text. The sheet
// is then told that the message has arrived, before anything is shown. Focus goes to Exit last,
// because showing a text may move it to a field.
void CExPlEntryPage::OnHostReply(QByteArrayView message) {
    QString text;
    m_Sheet.GetRecordHandler()->ProcessReply(message, m_Sheet.Criteria(), text);
    m_Sheet.HostMessageTaken();
    if (!text.isEmpty()) ShowMessage(text);
    if (QWidget* exit = Item(kIdExit)) exit->setFocus();
}

void CExPlEntryPage::OnExit() {
    // Reading the controls once more stores the contract and party last entered in the shared
    // criteria, so the inquiry page gets these values and not the ones it handed over.
    ReadFields();
    m_Sheet.ReturnToInquiry();
}
