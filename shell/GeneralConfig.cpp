/*
 * Shows one stored configuration on a property page and writes it back. OnInitDialog fills the
 * lists and loads the opened profile, SetValues and Values carry texts between the controls and a
 * GeneralConfigValues, and OnOK passes that to the market's store and saves it. Choosing a name,
 * or leaving the name field after typing one, loads that profile or starts an empty one.
 * m_bExchange ties these together: it is set when the name changes and decides whether leaving the
 * field does anything, and in a first configuration whether a protocol change refills its fields.
 */
#include "shell/GeneralConfig.h"

#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/RegistryKey.h"
#include "shell/ResourceIds.h"
#include "shell/SysConfiguration.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr char kGeneralConfigCaption[] = "General Configuration";
constexpr char kMarketCDName[] = "CD";
constexpr char kKeyboard[] = "IBM PS/2";
constexpr int kDefaultDriveEntry = 1; // the second drive listed

// Lengths the fields take.
constexpr int kAddressLength = 15;
constexpr int kCallDataLength = 20;
constexpr int kServerLength = 16;
constexpr int kKdsPortLength = 5;

// The labels of a group's two fields by its protocol.
struct ProtocolLabels {
    const char* protocol;
    const char* address;
    const char* callData;
};
// Relabel looks the protocol's text up here exactly, so each protocol offered in kGroups needs a
// row; one without a row would leave the old labels standing.
constexpr ProtocolLabels kBroadcastLabels[] = {{"UDP", "Multicast", "Port ID"},
                                               {"X25", "Address", "Call Data"}};
constexpr ProtocolLabels kInteractiveLabels[] = {{"TCP", "IP Address", "Port ID"},
                                                 {"X25", "Address", "Call Data"}};

// One protocol group of the page: its title, the ids of its five controls and its choices. The
// default must be one of the protocols, or Select would leave the box without a selection.
struct GroupSpec {
    ConfigChannel channel;
    const char* title;
    int protocol, address, callData, addressLabel, callDataLabel;
    const char* protocols[2];
    const char* defaultProtocol;
};
constexpr GroupSpec kGroups[] = {
    {ConfigChannel::Primary,
     "CM Broadcast",
     kIdcCMProtocol,
     kIdcCMAddress,
     kIdcCMCallData,
     kIdcCMAddressLabel,
     kIdcCMCallDataLabel,
     {"X25", "UDP"},
     "X25"},
    {ConfigChannel::Secondary,
     "CD Broadcast",
     kIdcCDProtocol,
     kIdcCDAddress,
     kIdcCDCallData,
     kIdcCDAddressLabel,
     kIdcCDCallDataLabel,
     {"X25", "UDP"},
     "UDP"},
    {ConfigChannel::Interactive,
     "Interactive",
     kIdcInteractiveProtocol,
     kIdcInteractiveAddress,
     kIdcInteractiveCallData,
     kIdcInteractiveAddressLabel,
     kIdcInteractiveCallDataLabel,
     {"X25", "TCP"},
     "TCP"},
};

// A field at least as wide as its longest text of digits.
QLineEdit* Edit(QWidget* parent, int id, int length) {
    auto* edit = win::NamedItem(new QLineEdit(parent), id);
    edit->setMaxLength(length);
    const QMargins margins = edit->textMargins();
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(length, QLatin1Char('0'))) +
                          margins.left() + margins.right() + 12);
    return edit;
}

// Selects the entry of a list box with the text (none when it has none).
void Select(QComboBox* box, const QString& text) {
    // An editable box takes the text without its list being searched; in the other kind a text not
    // found gives index -1, which clears the selection. Case counts, so udp does not match UDP.
    if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

QString GeneralConfigText(const QComboBox* box) {
    return box->currentText();
}

} // namespace

CGeneralConfig::CGeneralConfig()
    : CPropertyPage(kIdGeneralConfig, QLatin1String(kGeneralConfigCaption)) {
    // Comes before the fields are made because Edit measures its width in the font of that moment.
    DialogParts::UseDialogFont(this);
    m_pName = win::NamedItem(new QComboBox(this), kIdcConfigName);
    m_pName->setEditable(true);
    m_pName->setInsertPolicy(QComboBox::NoInsert);
    m_pName->lineEdit()->installEventFilter(this);
    m_pMarket = win::NamedItem(new QComboBox(this), kIdcConfigMarket);
    m_pMarket->setEnabled(false);
    m_pKeyboard = win::NamedItem(new QComboBox(this), kIdcKeyboard);
    m_pLogDrive = win::NamedItem(new QComboBox(this), kIdcLogDrive);
    m_pReportDrive = win::NamedItem(new QComboBox(this), kIdcReportDrive);
    m_pLocalAddress = Edit(this, kIdcLocalAddress, kAddressLength);
    m_pLocalIPAddress = Edit(this, kIdcLocalIPAddress, kAddressLength);
    m_pServer = win::NamedItem(new QComboBox(this), kIdcServerName);
    m_pServer->setEditable(true);
    m_pServer->setInsertPolicy(QComboBox::NoInsert);
    m_pServer->lineEdit()->setMaxLength(kServerLength);
    m_pServer->setMinimumContentsLength(kServerLength);
    // Keeps a long server name from widening the page: the width hint follows the minimum contents
    // length of 16 characters.
    m_pServer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pKdsIPAddress = Edit(this, kIdcKdsIPAddress, kAddressLength);
    m_pKdsPort = Edit(this, kIdcKdsPort, kKdsPortLength);

    auto* fields = new QGridLayout;
    int row = 0;
    // Puts a label and its field side by side and steps the row, so after the ten calls row is 10,
    // the empty row that takes the spare height below.
    auto add = [&](const char* label, QWidget* field) {
        fields->addWidget(new QLabel(QLatin1String(label), this), row, 0);
        fields->addWidget(field, row++, 1);
    };
    add("Configuration Name", m_pName);
    add("Market", m_pMarket);
    add("Keyboard Type", m_pKeyboard);
    add("Log Drive", m_pLogDrive);
    add("Report Drive", m_pReportDrive);
    add("Local Address", m_pLocalAddress);
    add("IP Address", m_pLocalIPAddress);
    add("Eicon Server Name", m_pServer);
    add("KDS IP Address", m_pKdsIPAddress);
    add("KDS Port", m_pKdsPort);
    fields->setRowStretch(row, 1);

    auto* groups = new QVBoxLayout;
    for (const GroupSpec& spec : kGroups) {
        auto* box = new QGroupBox(QLatin1String(spec.title), this);
        Group& g = m_Groups[int(spec.channel)];
        g.protocol = win::NamedItem(new QComboBox(box), spec.protocol);
        g.address = Edit(box, spec.address, kAddressLength);
        g.callData = Edit(box, spec.callData, kCallDataLength);
        g.addressLabel = win::NamedItem(new QLabel(box), spec.addressLabel);
        g.callDataLabel = win::NamedItem(new QLabel(box), spec.callDataLabel);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Protocol"), box), 0, 0);
        grid->addWidget(g.protocol, 0, 1);
        grid->addWidget(g.addressLabel, 1, 0);
        grid->addWidget(g.address, 1, 1);
        grid->addWidget(g.callDataLabel, 2, 0);
        grid->addWidget(g.callData, 2, 1);
        groups->addWidget(box);
        // The capital market's group is exchanged and saved, never shown.
        if (spec.channel == ConfigChannel::Primary) box->hide();
        const ConfigChannel channel = spec.channel;
        // QComboBox raises activated for a user's choice and not when code sets the index. Code
        // that selects a protocol must therefore refresh the labels itself, as OnInitDialog and
        // LoadAndShow do.
        connect(g.protocol, &QComboBox::activated, this,
                [this, channel] { OnProtocolChange(channel); });
    }
    groups->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(12);
    layout->addLayout(groups);

    connect(m_pName, &QComboBox::activated, this, &CGeneralConfig::OnConfigChosen);
    // Unlike activated, this signal also follows a change made by code, so SetValues sets the flag
    // when it shows a different name.
    connect(m_pName, &QComboBox::editTextChanged, this, [this] { m_bExchange = true; });
}

CConfigStore& CGeneralConfig::Store() {
    const int market = gApp.m_nConfiguredMarket >= 0 ? gApp.m_nConfiguredMarket : kMarketCD;
    return gApp.m_ConfigStores[market];
}

const CGeneralConfig::Group& CGeneralConfig::GroupOf(ConfigChannel channel) const {
    return m_Groups[int(channel)];
}

QString CGeneralConfig::AddressLabel(ConfigChannel channel) const {
    return GroupOf(channel).addressLabel->text();
}

QString CGeneralConfig::CallDataLabel(ConfigChannel channel) const {
    return GroupOf(channel).callDataLabel->text();
}

// Reads the hidden primary group too, so its loaded values survive a save. A field left out here
// would reach the store as GeneralConfigValues starts it.
GeneralConfigValues CGeneralConfig::Values() const {
    GeneralConfigValues v;
    v.kdsPort = m_pKdsPort->text();
    v.kdsIPAddress = m_pKdsIPAddress->text();
    v.configName = GeneralConfigText(m_pName);
    v.market = GeneralConfigText(m_pMarket);
    v.keyboard = GeneralConfigText(m_pKeyboard);
    v.logDrive = GeneralConfigText(m_pLogDrive);
    v.localAddress = m_pLocalAddress->text();
    v.localIPAddress = m_pLocalIPAddress->text();
    const Group& cm = GroupOf(ConfigChannel::Primary);
    const Group& cd = GroupOf(ConfigChannel::Secondary);
    const Group& in = GroupOf(ConfigChannel::Interactive);
    v.cmProtocol = GeneralConfigText(cm.protocol);
    v.cmAddress = cm.address->text();
    v.cmCallData = cm.callData->text();
    v.cdProtocol = GeneralConfigText(cd.protocol);
    v.cdAddress = cd.address->text();
    v.cdCallData = cd.callData->text();
    v.interactiveProtocol = GeneralConfigText(in.protocol);
    v.interactiveAddress = in.address->text();
    v.interactiveCallData = in.callData->text();
    v.reportDrive = GeneralConfigText(m_pReportDrive);
    v.serverName = GeneralConfigText(m_pServer);
    return v;
}

// The lists must be filled before this runs (SetFixedDefaults): Select clears the selection of a
// box that lacks the text. An unset field empties its control, which OnConfigNameKillFocus uses to
// blank the page.
void CGeneralConfig::SetValues(const GeneralConfigValues& v) {
    m_pKdsPort->setText(v.kdsPort);
    m_pKdsIPAddress->setText(v.kdsIPAddress);
    m_pName->setEditText(v.configName);
    Select(m_pMarket, v.market);
    Select(m_pKeyboard, v.keyboard);
    Select(m_pLogDrive, v.logDrive);
    m_pLocalAddress->setText(v.localAddress);
    m_pLocalIPAddress->setText(v.localIPAddress);
    const std::pair<ConfigChannel, std::array<QString, 3>> groups[] = {
        {ConfigChannel::Primary, {v.cmProtocol, v.cmAddress, v.cmCallData}},
        {ConfigChannel::Secondary, {v.cdProtocol, v.cdAddress, v.cdCallData}},
        {ConfigChannel::Interactive,
         {v.interactiveProtocol, v.interactiveAddress, v.interactiveCallData}},
    };
    for (const auto& [channel, texts] : groups) {
        const Group& g = GroupOf(channel);
        Select(g.protocol, texts[0]);
        g.address->setText(texts[1]);
        g.callData->setText(texts[2]);
    }
    Select(m_pReportDrive, v.reportDrive);
    // A server the list does not name is added to it.
    if (!v.serverName.isEmpty() && m_pServer->findText(v.serverName) < 0)
        m_pServer->addItem(v.serverName);
    // The index goes first because setting it also replaces the edit text; an empty name finds no
    // entry, and the text set next leaves the field blank.
    m_pServer->setCurrentIndex(m_pServer->findText(v.serverName));
    m_pServer->setEditText(v.serverName);
}

void CGeneralConfig::SetFixedDefaults() {
    m_pMarket->clear();
    m_pMarket->addItem(QLatin1String(kMarketCDName));
    m_pMarket->setCurrentIndex(0);
    m_pKeyboard->clear();
    m_pKeyboard->addItem(QLatin1String(kKeyboard));
    m_pKeyboard->setCurrentIndex(0);
    for (QComboBox* drives : {m_pLogDrive, m_pReportDrive}) {
        drives->clear();
        for (const QString& letter : zfs::DriveLetters())
            drives->addItem(CConfigStore::DriveEntry(letter));
        // With one drive listed the index is min(1, 0) = 0; with none it is -1, no selection.
        drives->setCurrentIndex(std::min(kDefaultDriveEntry, drives->count() - 1));
    }
    for (const GroupSpec& spec : kGroups) {
        QComboBox* protocol = GroupOf(spec.channel).protocol;
        protocol->clear();
        for (const char* name : spec.protocols)
            protocol->addItem(QLatin1String(name));
        Select(protocol, QLatin1String(spec.defaultProtocol));
    }
}

void CGeneralConfig::OnInitDialog() {
    SetFixedDefaults();
    // The X.25 servers the X.25 interface knows.
    CRegistryKey servers;
    QStringList serverNames;
    if (servers.Open(zreg::HKEY_CURRENT_USER, QLatin1String(kServerListKey),
                     QLatin1String(kServerListSubKey), false)) {
        QString sub;
        while (servers.EnumNextSubKey(sub)) {
            CRegistryKey server;
            if (server.Open(zreg::HKEY_CURRENT_USER,
                            QLatin1String(kServerListKey) + QLatin1Char('\\') +
                                QLatin1String(kServerListSubKey),
                            sub, false))
                serverNames << server.ReadString(QLatin1String(kServerNameValue));
        }
    }
    m_pServer->addItems(serverNames);
    // A combo box makes the first entry added to an empty list current; this undoes it, so no
    // server appears chosen.
    m_pServer->setCurrentIndex(-1);
    m_pServer->setEditText(QString());

    // A first configuration has no profile to load and keeps the defaults. m_strOpenedName is kept
    // for OnCancel.
    if (!gApp.m_bFirstConfiguration) {
        m_strOpenedName = gApp.m_strConfigName;
        Store().LoadProfile(m_strOpenedName);
        GeneralConfigValues values;
        Store().FillPage(values);
        SetValues(values);
    }
    // The configurations stored.
    const QString shown = m_pName->currentText();
    CRegistryKey configs;
    if (configs.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(0, DataPaths::kAppSettingsKey),
                     QString(), false)) {
        QString name;
        while (configs.EnumNextSubKey(name))
            m_pName->addItem(name);
    }
    // Filling the list can put its first name into the field, so the text saved before the loop is
    // restored with no entry selected.
    m_pName->setCurrentIndex(-1);
    m_pName->setEditText(shown);
    for (const GroupSpec& spec : kGroups)
        OnProtocolChange(spec.channel);
    // From here on leaving the name field looks the name up even if nothing was typed, and in a
    // first configuration a protocol change just relabels.
    m_bExchange = true;
}

// For the interactive channel TCP gives IP Address and Port ID, X25 gives Address and Call Data. A
// protocol in no row, such as an empty one, leaves the labels alone.
void CGeneralConfig::Relabel(ConfigChannel channel) {
    const Group& g = GroupOf(channel);
    const QString protocol = GeneralConfigText(g.protocol);
    const auto& labels =
        channel == ConfigChannel::Interactive ? kInteractiveLabels : kBroadcastLabels;
    for (const ProtocolLabels& l : labels)
        if (protocol == QLatin1String(l.protocol)) {
            g.addressLabel->setText(QLatin1String(l.address));
            g.callDataLabel->setText(QLatin1String(l.callData));
        }
}

void CGeneralConfig::OnProtocolChange(ConfigChannel channel) {
    Relabel(channel);
    // Stops before the store's values would overwrite what was typed for a first configuration.
    if (gApp.m_bFirstConfiguration && m_bExchange) return;
    const Group& g = GroupOf(channel);
    QString address, callData;
    Store().ChannelFields(channel, GeneralConfigText(g.protocol), address, callData);
    g.address->setText(address);
    g.callData->setText(callData);
}

void CGeneralConfig::LoadAndShow(const QString& name) {
    Store().LoadProfile(name);
    GeneralConfigValues values;
    Store().FillPage(values);
    SetValues(values);
    OnProtocolChange(ConfigChannel::Primary);
    OnProtocolChange(ConfigChannel::Secondary);
}

void CGeneralConfig::OnConfigChosen() {
    LoadAndShow(GeneralConfigText(m_pName));
    Select(m_pMarket, QLatin1String(kMarketCDName));
    m_bExchange = true;
}

// Three cases: a listed name loads its profile, a new one blanks the page, and an empty one just
// resets the market.
void CGeneralConfig::OnConfigNameKillFocus() {
    if (!m_bExchange) return;
    const QString typed = GeneralConfigText(m_pName);
    if (m_pName->findText(typed, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) {
        // Cleared first: OnProtocolChange would otherwise stop short in a first configuration, and
        // leaving the field again without an edit must not reload over what was entered since.
        m_bExchange = false;
        LoadAndShow(typed);
    } else if (!typed.isEmpty()) {
        // A new configuration starts from empty fields and the fixed choices' defaults.
        m_bExchange = false;
        GeneralConfigValues empty;
        empty.configName = typed;
        SetValues(empty);
        // Runs after SetValues, which has cleared the selections; the other way round the defaults
        // would be lost.
        SetFixedDefaults();
        // Relabel and not OnProtocolChange, which would fill the emptied addresses from the
        // profile still in the store.
        for (const GroupSpec& spec : kGroups)
            Relabel(spec.channel);
        m_pServer->setCurrentIndex(-1);
        m_pServer->setEditText(QString());
        gApp.m_bNewConfiguration = 1;
    }
    Select(m_pMarket, QLatin1String(kMarketCDName));
}

bool CGeneralConfig::eventFilter(QObject* watched, QEvent* e) {
    // Losing the focus to a popup, such as the list of names, is not leaving the field. The event
    // is passed on in either case.
    if (watched == m_pName->lineEdit() && e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        OnConfigNameKillFocus();
    return CPropertyPage::eventFilter(watched, e);
}

bool CGeneralConfig::OnSetActive() {
    gApp.m_nSysConfigPage = CSysConfiguration::kGeneralPage;
    QuerySiblings(0, 0);
    return true;
}

bool CGeneralConfig::OnApply() {
    if (CSysConfiguration::LogonRunning()) return false;
    return CPropertyPage::OnApply();
}

// While a market is logged on nothing is saved. Otherwise the page goes to the store and from
// there to the profile, in that order because SaveProfile is given just the name.
void CGeneralConfig::OnOK() {
    gApp.m_bFirstConfiguration = 0;
    auto* sheet = dynamic_cast<CSysConfiguration*>(GetSheet());
    if (!CSysConfiguration::AnyMarketLoggedOn()) {
        const GeneralConfigValues values = Values();
        // An empty name cannot name a profile: the first-configuration flag cleared above is set
        // again and the sheet is asked to reappear.
        if (values.configName.isEmpty()) {
            gApp.m_bFirstConfiguration = 1;
            if (sheet) sheet->RefuseAndShowAgain();
            return;
        }
        Store().ReadFromPage(values);
        Store().SaveProfile(values.configName);
        if (sheet) sheet->AnnounceRestart();
    }
    m_bExchange = true;
}

// Acts during a first configuration alone, which includes one that OnOK refused for an empty name:
// the name the page opened with is put back.
void CGeneralConfig::OnCancel() {
    if (gApp.m_bFirstConfiguration) {
        gApp.m_strConfigName = m_strOpenedName;
        gApp.m_bFirstConfiguration = 0;
    }
}
