/*
 * Works the contract controls shared by dialogs and pages: it fills their lists, limits and
 * enables their fields, and corrects strike and date texts during typing. A new market type
 * refills the instruments; a new instrument clears the fields, enables those it needs and refills
 * or empties the option types. Controls are looked up by id on the form, while the symbol and
 * expiry fields are made here. The handlers run on the user's input once BindContractControls has
 * connected them.
 */
#include "controls/ContractSelFields.h"

#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

using namespace ContractSel;

namespace {

// Text limits of the contract fields.
constexpr int kSymbolLimit = 10;
constexpr int kSeriesLimit = 2;
constexpr int kStrikeLimit = 11;
constexpr int kSecurityNameLimit = 26;

// ApplyRule takes a plain function of text and caret, so each strike rule gets a small wrapper
// that fixes its third argument.
bool DialogStrike(QString& text, int& caret) {
    return CheckStrikeText(text, caret, StrikeRule::Dialog);
}

bool PageStrike(QString& text, int& caret) {
    return CheckStrikeText(text, caret, StrikeRule::Page);
}

} // namespace

// The form is the Qt parent of both fields and deletes them with its other children.
CContractSelFields::CContractSelFields(QWidget* form, Kind kind)
    : m_pForm(form), m_kind(kind), m_pSymbol(new win::Final<CGEdit>(CGEdit::KindFree, 0, -1, form)),
      m_pExpiry(new win::Final<CGEdit>(CGEdit::KindDate, 0, -1, form)) {
    m_pSymbol->SetCtrlId(ContractCtl::Symbol);
    m_pSymbol->SetListMode(0);
    m_pSymbol->SetKeyNotify(0);
    m_pExpiry->SetCtrlId(ContractCtl::Expiry);
    m_pExpiry->SetKeyNotify(0);
    // Down in the expiry field opens the calendar as a dialog.
    m_pExpiry->SetCalendarDialog(1);
}

CContractSelFields::~CContractSelFields() = default;

void CContractSelFields::SelectFirstUnless(QComboBox* combo, uint32_t flags) {
    // An empty list ends with no selection whatever the flag, as it has no entry 0.
    combo->setCurrentIndex(flags & ContractFill::NoSelection ? -1 : 0);
}

QComboBox* CContractSelFields::Combo(int id) const {
    // Null when the form has no control with this id or has one of another type. Callers that
    // allow for a missing control test for it.
    return qobject_cast<QComboBox*>(win::GetDlgItem(m_pForm, id));
}

QLineEdit* CContractSelFields::Edit(int id) const {
    return qobject_cast<QLineEdit*>(win::GetDlgItem(m_pForm, id));
}

void CContractSelFields::BindContractControls() {
    // A second binding would connect the signals again and run each handler twice per action.
    if (m_bound) return;
    m_bound = true;
    // activated and textEdited fire for the user's actions, not for changes made in code, so
    // filling a list or correcting a text does not set off these handlers.
    if (QComboBox* instrument = Combo(ContractCtl::Instrument))
        QObject::connect(instrument, &QComboBox::activated, m_pForm,
                         [this] { OnSelChangeInstrument(); });
    if (m_kind == Kind::Dialog)
        if (QComboBox* market = Combo(ContractCtl::MarketType))
            QObject::connect(market, &QComboBox::activated, m_pForm,
                             [this] { OnSelChangeMarketType(); });
    if (QLineEdit* strike = Edit(ContractCtl::Strike))
        QObject::connect(strike, &QLineEdit::textEdited, m_pForm,
                         [this] { OnUpdateStrikePrice(); });
    QObject::connect(m_pExpiry, &QLineEdit::textEdited, m_pForm, [this] { OnUpdateDateField(); });
}

void CContractSelFields::FillMarketTypeCombo(uint32_t selectionFlags, uint32_t typeMask) {
    QComboBox* combo = Combo(ContractCtl::MarketType);
    if (!combo) return;
    combo->clear();
    // This is the one entry offered; a mask without its bit leaves the list empty.
    if (typeMask & ContractFill::NormalMarket)
        combo->addItem(StringTable::LoadString(IDS_MKT_NORMAL));
    SelectFirstUnless(combo, selectionFlags);
}

void CContractSelFields::FillInstruments(uint32_t flags, bool full) {
    QComboBox* combo = Combo(ContractCtl::Instrument);
    combo->clear();
    // The list stays empty when there are no instruments or the table is locked.
    std::vector<InstrumentRecord> list;
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(list);
    // The id goes along as item data and GetInstrumentType reads it back, so the type does not
    // depend on an item's position in the list.
    for (const InstrumentItem& item : InstrumentItems(list, flags, full))
        combo->addItem(item.name, int(item.id));
    SelectFirstUnless(combo, flags);
}

void CContractSelFields::FillOptionTypes(bool all, uint32_t flags) {
    QComboBox* combo = Combo(ContractCtl::OptionType);
    combo->clear();
    combo->addItems(OptionTypeItems(all));
    SelectFirstUnless(combo, flags);
}

void CContractSelFields::SetContractFieldLimits() {
    const std::pair<int, int> limits[] = {{ContractCtl::Symbol, kSymbolLimit},
                                          {ContractCtl::Series, kSeriesLimit},
                                          {ContractCtl::Strike, kStrikeLimit},
                                          {ContractCtl::SecurityName, kSecurityNameLimit}};
    for (const auto& [id, limit] : limits) {
        if (id == ContractCtl::SecurityName && m_kind == Kind::Page) continue;
        // The symbol field takes its limit through CGEdit's own method. The others are reached as
        // plain line edits, and those the form does not have are passed over.
        if (id == ContractCtl::Symbol)
            m_pSymbol->SetLimitText(limit);
        else if (QLineEdit* edit = Edit(id))
            edit->setMaxLength(limit);
    }
}

int16_t CContractSelFields::GetInstrumentType() const {
    const QComboBox* combo = Combo(ContractCtl::Instrument);
    // 0 stands for a form with no instrument list, -1 for a list with nothing selected; otherwise
    // the answer is the id stored by FillInstruments.
    if (!combo) return 0;
    if (combo->currentIndex() < 0) return -1;
    return int16_t(combo->currentData().toInt());
}

void CContractSelFields::EnableContractFields() {
    const FieldStates on = EnabledFields(GetInstrumentType());
    const std::pair<int, bool> fields[] = {{ContractCtl::Symbol, on.symbol},
                                           {ContractCtl::Series, on.series},
                                           {ContractCtl::Expiry, on.expiry},
                                           {ContractCtl::Strike, on.strike}};
    for (const auto& [id, enabled] : fields) {
        if (QLineEdit* edit = Edit(id)) {
            // Cleared even where the field stays enabled, so no text entered for the previous
            // instrument remains. Code that fills the fields must do so afterwards.
            edit->clear();
            edit->setEnabled(enabled);
        }
    }
    if (QComboBox* optionType = Combo(ContractCtl::OptionType)) {
        optionType->setEnabled(on.optionType);
        // A page drops the selection at once. OnSelChangeInstrument goes on to empty a disabled
        // list in both kinds of form.
        if (m_kind == Kind::Page && !on.optionType) optionType->setCurrentIndex(-1);
    }
}

void CContractSelFields::OnSelChangeInstrument() {
    EnableContractFields();
    QComboBox* optionType = Combo(ContractCtl::OptionType);
    // isEnabledTo looks only as far as the form, so the answer holds while the form itself is
    // disabled, when isEnabled would be false. The form must have this list, as it is used without
    // a test.
    if (optionType->isEnabledTo(m_pForm))
        FillOptionTypes(true, 0);
    else
        optionType->clear();
}

void CContractSelFields::OnSelChangeMarketType() {
    FillInstruments(ContractFill::Futures, true);
    // The refill changes the selected instrument without raising activated, so this direct call
    // brings the fields in line with it.
    OnSelChangeInstrument();
}

void CContractSelFields::ApplyRule(QLineEdit* edit, bool (*rule)(QString&, int&)) {
    if (!edit) return;
    QString text = edit->text();
    int caret = edit->cursorPosition();
    // On false the field is left alone, which also keeps its undo history; setText would clear it.
    if (!rule(text, caret)) return;
    edit->setText(text);
    // setText moves the caret to the end. With six characters and a caret of 3 from the rule, it
    // would jump to 6 in the middle of typing, so the rule's position is set last.
    edit->setCursorPosition(caret);
}

void CContractSelFields::OnUpdateStrikePrice() {
    // The kind of form picks the strike rule; a form without a strike field is let through, as
    // ApplyRule returns on null.
    ApplyRule(Edit(ContractCtl::Strike), m_kind == Kind::Dialog ? DialogStrike : PageStrike);
}

void CContractSelFields::OnUpdateDateField() {
    // The dialog checks whichever of its date fields the user types in.
    QLineEdit* target = m_pExpiry;
    if (m_kind == Kind::Dialog) {
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // With no line edit focused, or one outside this form, the expiry field stays the target.
        // On a page it is the target in any case.
        if (focused && m_pForm->isAncestorOf(focused)) target = focused;
    }
    ApplyRule(target, CheckDateText);
}
