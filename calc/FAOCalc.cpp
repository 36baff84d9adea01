/*
 * Wraps a single options page in a modeless property sheet whose standard buttons are given new
 * work. The constructor cuts the buttons' stock connections, relabels them and points them at the
 * page. An open-window message runs Refresh, which fetches the selected contract and passes it to
 * RefreshFrom; there the instrument's id decides whether the page is reset or preset, and the
 * sheet is centred, shown and activated. Exit and reject only hide the sheet, so the same one
 * serves the next opening.
 */
#include "calc/FAOCalc.h"

#include "calc/OptCalcPage.h"
#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/SelectedContractSource.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <cstring>

namespace {

constexpr int kFAOCalcLastFuture = 1000;
constexpr int kFAOCalcFirstFuture = 201;

} // namespace

CFAOCalc::CFAOCalc(QWidget* owner)
    : CPropertySheet(QStringLiteral("Options Calculator"), owner, 0), m_pPage(new COptCalcPage) {
    setModal(false);
    AddPage(m_pPage);
    Prepare();
    if (auto* tabs = findChild<QTabWidget*>()) tabs->setTabText(0, QStringLiteral("Options"));
    adjustSize();
    // Calculate, Save As, Exit from left to right, each working on the page; none closes the
    // sheet but Exit, which hides it.
    QPushButton* calculate = Button(kIdOk);
    QPushButton* save = Button(kIdApply);
    QPushButton* exit = Button(kIdCancel);
    // The stock handlers have to go first, or a click would run them as well as the lambdas
    // connected below.
    for (QPushButton* b : {calculate, save, exit})
        QObject::disconnect(b, &QPushButton::clicked, this, nullptr);
    auto* box = qobject_cast<QDialogButtonBox*>(exit->parentWidget());
    if (box) {
        // Added again with the action role, the button no longer makes the box emit its rejected
        // signal.
        box->removeButton(exit);
        box->addButton(exit, QDialogButtonBox::ActionRole);
    }
    calculate->setText(QStringLiteral("&Calculate"));
    save->setText(QStringLiteral("&Save As"));
    exit->setText(QStringLiteral("E&xit"));
    save->setEnabled(true);
    setTabOrder(calculate, save);
    setTabOrder(save, exit);
    connect(calculate, &QPushButton::clicked, this, [this] { m_pPage->Calculate(); });
    connect(save, &QPushButton::clicked, this, [this] { m_pPage->SaveAs(); });
    connect(exit, &QPushButton::clicked, this, [this] { hide(); });
    OnMessage(Msg::OpenWindow, [this](win::WPARAM, win::LPARAM) {
        Refresh();
        return win::LRESULT(0);
    });
}

CFAOCalc::~CFAOCalc() = default;

void CFAOCalc::reject() {
    hide();
}

void CFAOCalc::Refresh() {
    ContractDescriptor descriptor{};
    GetCurrentSelectedContract(descriptor);
    // An options chain that gives no contract leaves the calculator as it is.
    if (gApp.GetOptionChainActive() && gApp.GetOptionChainWindow() &&
        ContractSel::ReadDescriptor(descriptor).instrument.isEmpty())
        return;
    RefreshFrom(descriptor);
}

void CFAOCalc::RefreshFrom(const ContractDescriptor& given) {
    ContractDescriptor descriptor = given;
    const ContractSel::DescriptorFields fields = ContractSel::ReadDescriptor(descriptor);
    // Stays 0 when there is no instrument, no database or no match, which leads to the last reset
    // branch below.
    int instrumentId = 0;
    if (!fields.instrument.isEmpty() && gLocalDB) {
        InstrumentName name{};
        SetFieldString(name.name, fields.instrument.left(6));
        InstrumentRecord record{};
        if (gLocalDB->GetInstrumentInfo(name, &record) == 0) instrumentId = record.instrumentId;
    }
    // Contracts of the two special market types show as no contract.
    if (fields.marketType == QLatin1String("S") || fields.marketType == QLatin1String("T"))
        std::memset(descriptor.bytes, 0, sizeof descriptor.bytes);
    // Ids from 201 to 1000 reset the page, ids from 1001 up preset it, and lower ones reset it
    // after bringing it to the front.
    bool preset = false;
    if (instrumentId >= kFAOCalcFirstFuture && instrumentId <= kFAOCalcLastFuture) {
        m_pPage->ResetInputs();
    } else if (instrumentId > kFAOCalcLastFuture) {
        SetActivePage(0);
        m_pPage->PresetFromContract(descriptor);
        // Read again from the local copy, which may have been zeroed above; with no instrument in
        // it the focus goes to the instrument list instead of the premium.
        preset = !ContractSel::ReadDescriptor(descriptor).instrument.isEmpty();
    } else {
        SetActivePage(0);
        m_pPage->ResetInputs();
    }
    if (QWidget* owner = parentWidget()) {
        move(owner->geometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    if (preset) m_pPage->Field(COptCalcPage::IdPremium)->setFocus();
    else if (auto* instrument = qobject_cast<QComboBox*>(
                 win::GetDlgItem(m_pPage, ContractCtl::Instrument)))
        instrument->setFocus();
}
