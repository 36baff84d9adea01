#pragma once

// CUserConfig: the "User Configuration" page (template 180) of the System Configuration sheet:
// for one user id of the market, whether the menu and the toolbar are shown, whether broadcast
// reports are printed, the market-watch font and its size, the market-watch view and its reset.
// The configuration store of the page's market loads and saves them; OK saves them under the
// typed user id and ends the program.

#include "controls/PropertySheet.h"
#include "shell/ConfigStore.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;

class CUserConfig : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kUserIdLength = 5;

    CUserConfig();

    UserConfigValues Values() const;
    void SetValues(const UserConfigValues& values);
    QString MarketName() const { return m_strMarket; }

    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;

    // What the user-id field does: a pick from its list, the focus leaving it, an edit.
    void OnUserIdChosen();
    void OnUserIdKillFocus();
    void OnUserIdEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The market of the page (the currency-derivatives market when the page names none).
    int PageMarket() const;
    void LoadUser(const QString& id);
    void FillFrom(const CConfigStore& store);
    void ListUserIds(int market);
    void UpdateResetView();

    QComboBox* m_pMarket;
    QComboBox* m_pUserId;
    QCheckBox* m_pMenu;
    QCheckBox* m_pToolbar;
    QCheckBox* m_pBroadcast;
    QCheckBox* m_pInteractive; // hidden: its value is loaded and saved unchanged
    QComboBox* m_pFont;
    QComboBox* m_pFontSize;
    QRadioButton* m_pClassic;
    QRadioButton* m_pStandard;
    QCheckBox* m_pResetView;
    QString m_strMarket;
    bool m_bFiltering = false;   // while the user-id filter rewrites the field
    bool m_bFocusHandled = true; // the one-shot guard of the user id's focus loss
};
