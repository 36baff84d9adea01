#pragma once

// What the order-entry tests share: a local database that answers the instrument and contract
// lookups from tables of the test, views that stand for the windows a preset is posted to and
// record what reaches them, message boxes answered by a responder, and a fixture that leaves
// the application data, the launcher and the sessions as it found them.

#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orders/OrderLauncher.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandTargets.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/orders/OrderStage.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMdiArea>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Instruments, contracts and the user's unique sequence number kept in memory.
class FakeLocalDB : public CLocalDB {
public:
    int16_t StoreUniqueSeqNo(int32_t number, int16_t) override {
        if (storeFails) return -2; // the drive is full
        uniqueSeqNo = number;
        return 0;
    }
    int16_t GetUniqueSeqNo(int32_t* number, int16_t) override {
        *number = uniqueSeqNo;
        return 0;
    }
    int16_t GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) override {
        for (const InstrumentRecord& rec : instruments)
            if (FieldText(rec.instrumentName) == FieldText(name.name)) {
                *out = rec;
                return 0;
            }
        return 2;
    }
    int16_t ValidateInstrument(InstrumentName name, InstrumentRecord* out) override {
        return GetInstrumentInfo(name, out);
    }
    int16_t GetAllInstruments(std::vector<InstrumentRecord>& list) override {
        list = instruments;
        return 0;
    }
    int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) override {
        list = instruments;
        return 0;
    }
    // A contract without an expiry stands for every expiry of its symbol.
    int16_t GetSecRecordByDescriptor(ContractKey key, ContractRecord* out, int16_t) override {
        lastKey = key;
        for (const ContractRecord& rec : contracts)
            if (FieldText(rec.symbol) == FieldText(key.symbol) &&
                FieldText(rec.instrumentName) == FieldText(key.instrumentName) &&
                (rec.expiryDate == 0 || rec.expiryDate == key.expiryDate)) {
                *out = rec;
                return 0;
            }
        return -2;
    }
    // The spread combinations of the legs' symbols and expiries (leg 2 only when asked for);
    // none (2): their check passes.
    int16_t ReadSpdContractsBySymbol(SpdContractCriteria criteria,
                                     std::vector<SpdContractRecord>& list) override {
        spreadCriteria.push_back(criteria);
        const bool both = !FieldText(criteria.leg2Symbol).isEmpty();
        for (const SpdContractRecord& rec : spreads)
            if (FieldText(rec.leg1Symbol) == FieldText(criteria.leg1Symbol) &&
                rec.leg1Expiry == criteria.leg1Expiry &&
                (!both || (FieldText(rec.leg2Symbol) == FieldText(criteria.leg2Symbol) &&
                           rec.leg2Expiry == criteria.leg2Expiry)))
                list.push_back(rec);
        return list.empty() ? 2 : 0;
    }
    int16_t GetSpdContractInfo(int32_t leg1Token, int32_t leg2Token,
                               SpdContractRecord* out) override {
        for (const SpdContractRecord& rec : spreads)
            if (rec.leg1Token == leg1Token && rec.leg2Token == leg2Token) {
                *out = rec;
                return 0;
            }
        return -2;
    }
    int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) override {
        for (const ContractRecord& rec : contracts)
            if (rec.token == token) {
                *out = rec;
                return 0;
            }
        return -2;
    }

    // The debarred clients: found (-5) when the account is listed; without a list the database
    // the test opened answers.
    int16_t FindDebarredClient(ClientKey key) override {
        if (debarred.empty()) return CLocalDB::FindDebarredClient(key);
        for (const std::string& account : debarred)
            if (FieldText(key.accountNumber) == QByteArrayView(account)) return -5;
        return 0;
    }
    std::vector<std::string> debarred;

    // The user's saved order-entry defaults; none while empty.
    int16_t GetOrderEntryDefaults(OrderEntryDefaults* out, int16_t) override {
        if (!orderDefaults) return -2;
        *out = *orderDefaults;
        return 0;
    }

    void AddInstrument(const char* name, int16_t id) {
        InstrumentRecord rec{};
        SetFieldText(rec.instrumentName, name);
        rec.instrumentId = id;
        instruments.push_back(rec);
    }
    // A contract with its minimum lot (offset 84) and regular lot.
    void AddContract(const char* instrument, const char* symbol, int32_t minimumLot,
                     int32_t regularLot) {
        ContractRecord rec{};
        SetFieldText(rec.instrumentName, instrument);
        SetFieldText(rec.symbol, symbol);
        rec.contractValue = minimumLot;
        rec.regularLot = regularLot;
        contracts.push_back(rec);
    }

    // The client master: participants of accounts; securities by symbol and series.
    int16_t GetClientAccInfo(ClientKey key, std::vector<ClientRecord>& list, int32_t) override {
        for (const ClientRecord& rec : clients)
            if (FieldText(rec.accountNumber) == FieldText(key.accountNumber)) list.push_back(rec);
        return list.empty() ? -2 : 0;
    }
    int16_t GetCMSecurityInfo(SymbolSeriesKey key, ContractRecord* out) override {
        for (const ContractRecord& rec : contracts)
            if (FieldText(rec.symbol) == FieldText(key.symbol) &&
                FieldText(rec.series) == FieldText(key.series)) {
                *out = rec;
                return 0;
            }
        return -2;
    }
    void AddClient(const char* account, const char* participant) {
        ClientRecord rec{};
        SetFieldText(rec.accountNumber, account);
        SetFieldText(rec.participantId, participant);
        clients.push_back(rec);
    }

    std::vector<InstrumentRecord> instruments;
    std::vector<ContractRecord> contracts;
    std::vector<SpdContractRecord> spreads;
    std::vector<SpdContractCriteria> spreadCriteria;
    std::vector<ClientRecord> clients;
    ContractKey lastKey{};
    int32_t uniqueSeqNo = 0;
    bool storeFails = false; // the number cannot be stored
    std::optional<OrderEntryDefaults> orderDefaults;

    // The spread order book: the current state of each order, by its number.
    int16_t GetSpdOrderRecord(const SpdOrderIndexB* key, SpdOrderRecord* out, int16_t) override {
        const auto it = spreadOrders.find(key->dOrderNumber);
        if (key->iLatestStatus != 1 || it == spreadOrders.end()) return -2;
        *out = it->second;
        return 0;
    }
    std::map<double, SpdOrderRecord> spreadOrders;
};

// A window of a kind that takes presets: it keeps every preset posted to it. As a market watch
// its selected row is of the row kind set.
class PresetTarget : public CMDIChildView, public CSelectedRowSource {
public:
    explicit PresetTarget(int kind) {
        m_nWindowKind = kind;
        OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) {
            std::uint8_t* data = nullptr;
            if (gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock)) {
                const int length = int(win::HIWORD(std::uint32_t(w)));
                blocks.emplace_back(reinterpret_cast<const char*>(data), length);
                OrderPreset preset{};
                std::memcpy(&preset, data, std::min<std::size_t>(sizeof preset, length));
                presets.push_back(preset);
                subCodes.push_back(int(win::LOWORD(std::uint32_t(w))));
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            }
            return 0;
        });
        for (const win::UINT m : {Msg::InquiryOrderCommand, Msg::PrevTradesListCommand,
                                  Msg::OutstandingListCommand, Msg::SpreadOutstandingCommand})
            OnMessage(m, [this, m](win::WPARAM w, win::LPARAM) {
                commands.push_back({int(m), int(w)});
                return 0;
            });
    }
    // The window's selection as an order command asks for it.
    int GetOrderDefaults(OrderPreset* preset) override {
        asked.push_back(*preset);
        return fill ? fill(*preset) : 0;
    }
    int GetSelRowContract(ContractDescriptor&) const override { return rowKind; }
    std::vector<OrderPreset> presets;
    std::vector<QByteArray> blocks; // each as posted
    std::vector<int> subCodes;
    int rowKind = 1;
    std::vector<std::pair<int, int>> commands; // message, operation
    std::vector<OrderPreset> asked;
    std::function<int(OrderPreset&)> fill;
};

class OrdersFixture : public Sandbox {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        Sandbox::SetUp();
        main = std::make_unique<win::Final<OrdersMain>>();
        main->CreateHandle();
        gApp.m_pMainFrame = main.get();
        boxes = std::make_unique<win::CMessageBoxResponder>();
        db = new FakeLocalDB;
        gLocalDB = db;
        db->AddInstrument("FUTCUR", 201);
        db->AddInstrument("FUTIRT", 202);
        db->AddInstrument("OPTCUR", 1001);
        db->AddInstrument("UNDCUR", 50);
        ResetState();
    }
    void TearDown() override {
        targets.clear();
        ResetState();
        gLocalDB = nullptr;
        delete db;
        boxes.reset();
        gApp.m_pMainFrame = nullptr;
        main.reset(); // with the frames the creators made
        Sandbox::TearDown();
    }
    static void ResetState() {
        DeleteOrderLauncher();
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.m_bPresetFromMarketWatch = 1;
        gApp.m_nCloseOutDefault = 0;
        gApp.m_bOrderConfirmation = 0;
        gApp.m_FocusHistory.clear();
    }

    // The currency-derivatives market logged on by member "M1234" with a default lot of 7.
    static void LogOnCd() {
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_bLoggedOn = 1;
        SetFieldText(s.m_szMemberId, "M1234");
        s.m_nDefaultLot = 7;
    }

    // A window of the kind in the kind's next slot; shown when asked.
    PresetTarget* AddTarget(int kind, bool shown, bool free) {
        auto target = std::make_unique<win::Final<PresetTarget>>(kind);
        target->CreateHandle();
        const int slot = gApp.m_WindowKinds.Register(kind, target.get());
        gApp.m_WindowKinds.SetFree(kind, slot, free);
        if (shown) target->show();
        targets.push_back(std::move(target));
        return static_cast<PresetTarget*>(targets.back().get());
    }

    // Delivers what was posted, and what that posted in turn, however loaded the machine: each
    // round runs the posted events until a marker posted last has arrived. Posted events only:
    // no timers and no window-system events (activation, focus) run in between, as the order
    // windows' tests expect.
    static void Deliver() {
        for (int i = 0; i < 3; ++i) {
            wintest::Target marker;
            bool reached = false;
            marker.OnMessage(wintest::MSG_MARKER, [&reached](win::WPARAM, win::LPARAM) {
                reached = true;
                return win::LRESULT(1);
            });
            marker.CreateHandle();
            ASSERT_TRUE(win::PostMessage(marker.GetSafeHwnd(), wintest::MSG_MARKER, 0, 0));
            QDeadlineTimer guard(60000);
            while (!reached && !guard.hasExpired())
                QCoreApplication::sendPostedEvents();
            ASSERT_TRUE(reached);
        }
    }

    static OrderPreset Preset(int16_t operation, int16_t side = PresetSide::kBuy) {
        OrderPreset p{};
        p.operation = operation;
        p.side = side;
        return p;
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const win::MessageBoxRecord& b : boxes->Boxes())
            out.push_back(b.text.toStdString());
        return out;
    }

    std::unique_ptr<win::Final<OrdersMain>> main;
    FakeLocalDB* db = nullptr;
    std::unique_ptr<win::CMessageBoxResponder> boxes;
    std::vector<std::unique_ptr<CMDIChildView>> targets;
};
