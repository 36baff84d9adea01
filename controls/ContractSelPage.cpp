/*
 * Binds the contract controls of a property page once, when OnInitDialog is called or at the first
 * show, and hands the page's list fills to the shared fields, choosing the plain or the full
 * variant.
 */
#include "controls/ContractSelPage.h"

#include "resources/StringTable.h"

#include <QComboBox>
#include <QLineEdit>

CContractSelPage::CContractSelPage(int templateId, int captionId, QWidget* parent)
    : CPropertyPage(templateId, StringTable::LoadString(uint16_t(captionId))),
      CContractSelFields(this, Kind::Page) {
    if (parent) setParent(parent);
    setWindowTitle(Caption());
}

void CContractSelPage::OnInitDialog() {
    m_initialised = true;
    BindContractControls();
}

void CContractSelPage::showEvent(QShowEvent* event) {
    // OnInitDialog sets the flag itself, so a page initialised before it is shown does not bind
    // its controls twice.
    if (!m_initialised) OnInitDialog();
    CPropertyPage::showEvent(event);
}

void CContractSelPage::FillInstrumentCombo(uint32_t flags) {
    FillInstruments(flags, false);
}

void CContractSelPage::FillInstrumentComboEx(uint32_t flags) {
    FillInstruments(flags, true);
}

void CContractSelPage::FillOptionTypeCombo(uint32_t flags) {
    FillOptionTypes(true, flags);
}

void CContractSelPage::AddNormalMarketType(uint32_t flags) {
    QComboBox* combo = Combo(ContractCtl::MarketType);
    if (!combo) return;
    combo->addItem(QStringLiteral("Normal"));
    SelectFirstUnless(combo, flags);
}

int64_t CContractSelPage::GetExpiryDateTime(int controlId) const {
    const QLineEdit* edit = Edit(controlId);
    // Enabled is judged relative to the page, so disabling the page as a whole does not by itself
    // give -1.
    if (!edit || !edit->isEnabledTo(this) || edit->text().isEmpty()) return -1;
    return ContractSel::ExpiryHostTime(edit->text());
}
