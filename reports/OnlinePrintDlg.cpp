/*
 * Lets the user switch online slip printing on or off and choose the slip format. The constructor
 * shows the current values held by SlipSettings, and the format buttons follow the printing
 * choice. OK first applies the choice, then stores it and closes; Exit closes without doing
 * either. The dialog keeps no copy of the settings, so its radio buttons are the only place a
 * pending choice lives.
 */
#include "reports/OnlinePrintDlg.h"

#include "platform/win/DialogItems.h"
#include "printing/SlipSettings.h"
#include "shell/CommandDialogs.h"
#include "shell/DialogParts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A group box of two radio buttons, each exclusive within the box.
QGroupBox* OnlinePrintGroup(QWidget* parent, const char* title, QRadioButton* first,
                            QRadioButton* second) {
    auto* box = new QGroupBox(QLatin1String(title), parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(first);
    layout->addWidget(second);
    // The group belongs to the box and is deleted with it.
    auto* group = new QButtonGroup(box);
    group->addButton(first);
    group->addButton(second);
    return box;
}

QRadioButton* OnlinePrintRadio(QWidget* parent, const char* text, int id) {
    auto* radio = new QRadioButton(QLatin1String(text), parent);
    radio->setObjectName(win::DialogItemName(id));
    return radio;
}

} // namespace

COnlinePrintDlg::COnlinePrintDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Online Print"));
    // The dialog deletes itself on closing, so it must be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    DialogParts::UseDialogFont(this);

    m_pEnabled = OnlinePrintRadio(this, "&Enabled", kIdEnabled);
    m_pDisabled = OnlinePrintRadio(this, "&Disabled", kIdDisabled);
    m_pOneLine = OnlinePrintRadio(this, "&One Line", kIdOneLine);
    m_pTabular = OnlinePrintRadio(this, "&Tabular", kIdTabular);

    auto* groups = new QHBoxLayout;
    groups->addWidget(OnlinePrintGroup(this, "Print Online Slips", m_pEnabled, m_pDisabled));
    groups->addWidget(OnlinePrintGroup(this, "Slip Format", m_pOneLine, m_pTabular));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(win::DialogItemName(kIdOk));
    ok->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    exit->setObjectName(win::DialogItemName(kIdExit));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &COnlinePrintDlg::OnOk);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Unlike clicked, toggled also reports changes made by code. One connection is enough, since
    // choosing Disabled unchecks Enabled and so toggles it.
    connect(m_pEnabled, &QRadioButton::toggled, this, &COnlinePrintDlg::OnPrintingChoice);

    const SlipSettings::OnlinePrint current = SlipSettings::Online();
    (current.printing ? m_pEnabled : m_pDisabled)->setChecked(true);
    (current.tabular ? m_pTabular : m_pOneLine)->setChecked(true);
    // Called directly because checking Disabled at the start does not change Enabled, so no
    // toggled signal would come and the format buttons would stay usable.
    OnPrintingChoice();
}

// Disabling the format buttons keeps their selection, so the format is still applied and saved
// while printing is off.
void COnlinePrintDlg::OnPrintingChoice() {
    const bool enabled = m_pEnabled->isChecked();
    m_pOneLine->setEnabled(enabled);
    m_pTabular->setEnabled(enabled);
}

// Reloads the values held by SlipSettings and does not touch the radio buttons.
void COnlinePrintDlg::LoadSettings() {
    SlipSettings::LoadOnlinePrintSetting();
}

void COnlinePrintDlg::SaveSettings() {
    // One format button is always checked after construction, so "not One Line" means the same as
    // "Tabular" in OnOk.
    SlipSettings::SaveOnlinePrintSetting({m_pEnabled->isChecked(), !m_pOneLine->isChecked()});
}

void COnlinePrintDlg::OnOk() {
    // The values go in the order printing, then tabular; both are bool, so a swap would compile
    // unnoticed.
    SlipSettings::ApplyOnline({m_pEnabled->isChecked(), m_pTabular->isChecked()});
    SaveSettings();
    accept();
}

// Registers how to make the dialog; none is created here.
void InstallOnlinePrintDlg() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OnlinePrint,
                             CommandDialogs::DialogMaker<COnlinePrintDlg>());
}
