#pragma once

// CGeneralConfig: the "General Configuration" page (template 131) of the System Configuration
// sheet. The user picks or names a connection configuration and edits its network profile:
// drives, own addresses, the X.25 server, the chart-history server, and the transport, address
// and call data of the broadcast and interactive channels. It works on the configuration store
// of the configured market; OK saves the profile under its name and ends the program.

#include "controls/PropertySheet.h"
#include "shell/ConfigStore.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

class CGeneralConfig : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr const char* kServerListKey = "SOFTWARE\\Eicon\\Common\\Comms\\Eclan";
    static constexpr const char* kServerListSubKey = "ServersList";
    static constexpr const char* kServerNameValue = "ServerName";

    CGeneralConfig();

    // The page's texts, and the controls set from them.
    GeneralConfigValues Values() const;
    void SetValues(const GeneralConfigValues& values);
    // The labels of a channel group's address and call data.
    QString AddressLabel(ConfigChannel channel) const;
    QString CallDataLabel(ConfigChannel channel) const;

    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;
    void OnCancel() override;

    // What the controls do.
    void OnConfigChosen();
    void OnConfigNameKillFocus();
    void OnProtocolChange(ConfigChannel channel);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Group {
        QComboBox* protocol;
        QLineEdit* address;
        QLineEdit* callData;
        QLabel* addressLabel;
        QLabel* callDataLabel;
    };
    static CConfigStore& Store();
    const Group& GroupOf(ConfigChannel channel) const;
    void Relabel(ConfigChannel channel);
    void LoadAndShow(const QString& name);
    void SetFixedDefaults();

    QComboBox* m_pName;
    QComboBox* m_pMarket;
    QComboBox* m_pKeyboard;
    QComboBox* m_pLogDrive;
    QComboBox* m_pReportDrive;
    QLineEdit* m_pLocalAddress;
    QLineEdit* m_pLocalIPAddress;
    QComboBox* m_pServer;
    QLineEdit* m_pKdsIPAddress;
    QLineEdit* m_pKdsPort;
    Group m_Groups[3];
    // Set by the controls' exchange and by OK, cleared once a typed name has been taken over.
    bool m_bExchange = true;
    QString m_strOpenedName; // the configuration name when the page opened
};
