#pragma once

// CTrdModStatusDlg ("Trade Mod/COL/Trade Cxl Status"): a corporate manager of the currency-
// derivatives market looks at, and switches on or off, three facilities of one of his users:
// trade modification, COL and trade cancellation. Trade modification and trade cancellation
// share one pair of requests, told apart by bytes 8 and 9 of the header.

#include "limits/UserAdminDlg.h"

#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;

class CTrdModStatusDlg : public CUserAdminDlg {
public:
    static constexpr int kIdTemplate = 222;
    static constexpr int kIdUsers = 1177;
    static constexpr int kIdStatus = 1049;
    static constexpr int kIdExit = 2;
    static constexpr char kModifySuccessful[] = "Modify Successful";

    enum Facility { kTradeMod, kCol, kTradeCxl, kFacilities };
    // A facility's status: none before its first check, enabled, disabled.
    enum Status : std::int16_t { kNoStatus = 0, kEnabled = 1, kDisabled = 2 };

    struct Controls {
        int userId, status, check, change;
    };
    static constexpr Controls kControls[kFacilities] = {
        {1181, 1182, 1183, 1035}, {1186, 1188, 1184, 1036}, {1191, 1193, 1195, 1037}};

    explicit CTrdModStatusDlg(QWidget* owner = nullptr);

    void OnUserChange();
    void OnCheck(Facility f);
    void OnChange(Facility f);
    Status StatusOf(Facility f) const { return m_Facilities[f].status; }

protected:
    void OnHostReply(QByteArrayView reply) override;

private:
    struct Group {
        QLineEdit* userId = nullptr;
        QLineEdit* shown = nullptr;
        QPushButton* check = nullptr;
        QPushButton* change = nullptr;
        Status status = kNoStatus;
        std::int32_t echo = 0; // as the host sent it
        std::int32_t user = 0; // whose status the group shows, 0 for none
    };

    void OnInitDialog();
    void OnStatus(Facility f, QByteArrayView reply, bool changed);
    void Clear(Facility f);
    void ShowErrorText(int code);
    void MakeDefault(QPushButton* button);

    std::array<Group, kFacilities> m_Facilities;
    QPushButton* m_pExit = nullptr;
};
