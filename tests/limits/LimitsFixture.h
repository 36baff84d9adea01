#pragma once

// What the limit tests share: the currency-derivatives session of member "TM001" (user 101,
// branch 7) with the user type and member type a test gives, an interactive network window that
// keeps every request posted to it, and host replies handed to a page as the routing hands them
// (header in local order, body most-significant byte first).

#include "limits/ValueLimitMessages.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SourceTree.h"

#include <QByteArray>
#include <QDir>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <vector>

class LimitsLink : public wintest::Handlers, public CHostSendTarget {
public:
    LimitsLink() {
        OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            requests.push_back(QByteArray(reinterpret_cast<const char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
        CreateHandle();
    }
    int GetMarketIndex() const override { return 1; }
    bool HasTcpLink() const override { return false; }
    std::vector<QByteArray> requests;
};

class LimitsFixture : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        QDir().mkpath(drivesRoot() + QStringLiteral("/D"));
        Session(kMarketCD, kUserCorpMgr);
        link = std::make_unique<win::Final<LimitsLink>>();
        gHandler.SetInteractiveWindow(kMarketCD, link.get());
    }
    void TearDown() override {
        gHandler.SetInteractiveWindow(kMarketCD, nullptr);
        link.reset();
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        Sandbox::TearDown();
    }

    static void Session(int market, short userType, short memberType = kMemberCategory2) {
        CMarketSession& s = gApp.m_Sessions[market];
        s.m_bLoggedOn = 1;
        s.m_nUserType = s.m_nUserTypeCopy = userType;
        s.m_nMemberCategory = memberType;
        s.m_nUserId = s.m_nUserIdCopy = 101;
        s.m_nBranch = 7;
        SetFieldText(s.m_szMemberId, "TM001");
        SetFieldText(s.m_szTradingMemberName, "FIRST TRADING MEMBER LTD");
    }

    QString FilePath(const char* name) const {
        return drivesRoot() + QStringLiteral("/D/") + QLatin1String(name);
    }

    // The requests posted so far, taken.
    std::vector<QByteArray> Sent() {
        // Twice: a page's own posted step may post a request in turn.
        wintest::DeliverPosted();
        wintest::DeliverPosted();
        std::vector<QByteArray> out;
        out.swap(link->requests);
        return out;
    }

    // A host message handed to a window as message 1225 from a market's link (the market in
    // both bytes of the sub-code, as the link's routing gives it), and handled.
    template <class Message>
    static void Deliver(const win::CMsgTarget* to, const Message& m, int market = kMarketCD) {
        DeliverBytes(to, QByteArray(reinterpret_cast<const char*>(&m), sizeof m), market);
    }
    static void DeliverBytes(const win::CMsgTarget* to, const QByteArray& bytes,
                             int market = kMarketCD) {
        ASSERT_EQ(gHandler.PostDataMessage(to, Msg::HostMessage, uint16_t(market * 257),
                                           bytes.constData(), int(bytes.size())),
                  1);
        wintest::DeliverPosted();
    }

    static MessageHeader Header(int16_t code, int length, int16_t error = 0) {
        MessageHeader h;
        std::memset(&h, 0, sizeof h);
        h.transCode = code;
        h.errorCode = error;
        h.length = int16_t(length);
        return h;
    }

    // An amount in lakhs of two decimals as the host keeps it: whole units (1.07 lakh is
    // 1.07 x 10^12 exactly, not the product of the doubles); -1 unlimited.
    static double HostAmount(double lakhs) {
        return lakhs < 0 ? -1.0 : std::round(lakhs * 100) * (kLakhUnits / 100);
    }
    // A user limits record of member TM001 (or another), amounts in lakhs (-1 unlimited).
    static UserLimitRecord UserRecord(int16_t code, int32_t user, const double (&lakhs)[16],
                                      const char* member = "TM001") {
        UserLimitRecord r;
        std::memset(&r, 0, sizeof r);
        r.header = Header(code, sizeof r);
        std::memcpy(r.memberId, member, 5);
        r.branchId = ToWire(int16_t(7));
        SetPaddedText(r.userName, "DEALER ONE");
        r.userId = ToWire(user);
        for (int i = 0; i < 16; ++i)
            r.amounts[i] = ToWire(HostAmount(lakhs[i]));
        return r;
    }
    static BranchLimitRecord BranchRecord(int16_t code, int16_t branch, const double (&lakhs)[8]) {
        BranchLimitRecord r;
        std::memset(&r, 0, sizeof r);
        r.header = Header(code, sizeof r);
        std::memcpy(r.memberId, "TM001", 5);
        SetPaddedText(r.branchName, "FORT BRANCH");
        r.branchId = ToWire(branch);
        for (int i = 0; i < 8; ++i)
            r.amounts[i] = ToWire(HostAmount(lakhs[i]));
        return r;
    }
    // A list reply of count ids (width 4 for users, 2 for branches), from first upwards.
    static QByteArray ListReply(int16_t code, int count, int width, int first = 1) {
        QByteArray bytes(48 + count * width, '\0');
        MessageHeader h = Header(code, int(bytes.size()));
        std::memcpy(bytes.data(), &h, sizeof h);
        const int16_t n = ToWire(int16_t(count));
        std::memcpy(bytes.data() + 40, &n, 2);
        for (int i = 0; i < count; ++i) {
            if (width == 4) {
                const int32_t id = ToWire(int32_t(first + i));
                std::memcpy(bytes.data() + 48 + 4 * i, &id, 4);
            } else {
                const int16_t id = ToWire(int16_t(first + i));
                std::memcpy(bytes.data() + 48 + 2 * i, &id, 2);
            }
        }
        return bytes;
    }
    // A rejection of a request code with its text at offset 54.
    static QByteArray Rejection(int16_t code, int16_t error, const char* text, int length = 208) {
        QByteArray bytes(length, '\0');
        MessageHeader h = Header(code, length, error);
        std::memcpy(bytes.data(), &h, sizeof h);
        std::memcpy(bytes.data() + kLimitErrorTextAt, text, std::strlen(text));
        return bytes;
    }

    // Keeps an image of a window in the grab folder, when one is set.
    static void Grab(QWidget& window, const char* name) {
        if (!GrabFolder().isEmpty()) SaveGrab(window.grab().toImage(), name);
    }

    std::unique_ptr<win::Final<LimitsLink>> link;
};
