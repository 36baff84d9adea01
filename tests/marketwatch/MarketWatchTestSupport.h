#pragma once

// What the market-watch tests share: the common database and the individual database of the
// currency-derivatives market with a few contracts, a main window to hold market-watch frames,
// a logged-on user on data drive D, and windows that stand in for the store window, the
// broadcast subscription window and the interactive network window and record what reaches
// them.

// First: the record fixtures' text helpers are bound before the settings' ones of the same name.
#include "tests/localdb/ReferenceDbFixture.h"

#include "comm/SubscriptionRecord.h"
#include "controls/GGrid.h"
#include "localdb/AssetRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatch.h"
#include "marketwatch/MktWatchDBHandler.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/FrameTestSupport.h"

#include <QDir>

#include <memory>
#include <vector>

namespace mwtest {

// Contracts of the fixture: a future and an option of one symbol, a second future, their spread
// and a cross-currency pair of the two futures, and their asset.
inline constexpr int32_t kFuture = 35001;
inline constexpr int32_t kOption = 35002;
inline constexpr int32_t kFuture2 = 35003;
inline constexpr int32_t kAsset = 12;
inline constexpr int kUserId = 7;

// One message a recording window took: its numbers and, for a pooled block, the block's bytes.
struct Taken {
    win::UINT message = 0;
    win::WPARAM wParam = 0;
    win::LPARAM lParam = 0;
    QByteArray data;
    MWStoreRequest request{};
    bool withGrid = false;
    SubscriptionRequest subscription{};

    template <class T> T As() const {
        T value{};
        std::memcpy(&value, data.constData(), std::min<std::size_t>(sizeof value, data.size()));
        return value;
    }
};

// A window of a kind that records the messages it takes and gives pooled blocks back.
class Recorder {
public:
    Recorder(int kind, std::initializer_list<win::UINT> blocks,
             std::initializer_list<win::UINT> plain)
        : m_kind(kind) {
        for (const win::UINT message : blocks)
            m_target.OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) {
                uint8_t* data = nullptr;
                gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
                taken.push_back(
                    {message, w, 0, QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w))});
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
                return win::LRESULT(0);
            });
        for (const win::UINT message : plain)
            m_target.OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) {
                Taken t{message, w, l, {}};
                if (message == Msg::MarketWatchStore) {
                    t.request = *reinterpret_cast<const MWStoreRequest*>(w);
                    t.withGrid = l != 0;
                }
                if (message == Msg::SubscribeContract) {
                    uint8_t* data = nullptr;
                    gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
                    std::memcpy(&t.subscription, data, sizeof t.subscription);
                    gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
                    t.lParam = 0;
                }
                taken.push_back(t);
                return win::LRESULT(1);
            });
        m_target.CreateHandle();
        m_slot = gApp.m_WindowKinds.Register(kind, &m_target);
    }
    ~Recorder() {
        if (m_slot >= 0) gApp.m_WindowKinds.Unregister(m_kind, m_slot);
    }
    std::vector<Taken> Of(win::UINT message) const {
        std::vector<Taken> out;
        for (const Taken& t : taken)
            if (t.message == message) out.push_back(t);
        return out;
    }
    win::CMsgTarget* Target() { return &m_target; }

    std::vector<Taken> taken;

private:
    int m_kind;
    int m_slot = -1;
    wintest::Target m_target;
};

// The store window's stand-in: row notices and store requests.
inline std::unique_ptr<Recorder> StoreRecorder() {
    return std::make_unique<Recorder>(kWndMktWatchDBHandler,
                                      std::initializer_list<win::UINT>{Msg::MarketWatchRowNotice},
                                      std::initializer_list<win::UINT>{Msg::MarketWatchStore});
}

// The broadcast subscription window's stand-in.
inline std::unique_ptr<Recorder> SubscriptionRecorder() {
    return std::make_unique<Recorder>(
        kWndBcastSubscription,
        std::initializer_list<win::UINT>{Msg::SubscribeSpread, Msg::UnsubscribeSpread,
                                         Msg::SubscribeAsset, Msg::UnsubscribeCrossCurrency,
                                         Msg::SubscribeCrossCurrency},
        std::initializer_list<win::UINT>{Msg::SubscribeContract, Msg::UnsubscribeContract,
                                         Msg::UnsubscribeAsset, Msg::UnsubscribeAllAssets});
}

class MarketWatchTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ResetFrames();
        main = std::make_unique<TestMainFrame>();
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldString(store.m_Profile.LogDrive, QStringLiteral("D"));
        for (CMarketSession& session : gApp.m_Sessions)
            session.Reset();
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        cd.m_nUserId = cd.m_nUserIdCopy = kUserId;
        cd.m_bLoggedOn = 1;
        cd.m_nScaledParam = 2000; // quote requests two seconds apart
        gApp.m_nCurrentUserId = kUserId;
        gApp.m_nCurrentMarket = gApp.m_nLogonMarket = kMarketCD;
        gApp.m_bRestoringWindows = 0;
        gApp.m_bThemeLoading = 0;
        gApp.InstallPathInputs();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
        CMarketWatch::Process() = CMarketWatch::Shared();
        QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kMarketWatchBackup)));
        QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDatabase)));

        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        Store(Contract(kFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29)));
        Store(Contract(kOption, "OPTCUR", "USDINR", Expiry(2031, 1, 29), 830000000, "CE"));
        Store(Contract(kFuture2, "FUTCUR", "USDINR", Expiry(2031, 2, 26)));
        SpdContractRecord spread{};
        spread.leg1Token = kFuture;
        spread.leg2Token = kFuture2;
        SetFieldString(spread.leg1Instrument, QStringLiteral("FUTCUR"));
        SetFieldString(spread.leg1Symbol, QStringLiteral("USDINR"));
        SetFieldString(spread.leg2Symbol, QStringLiteral("USDINR"));
        SetFieldString(spread.expiryPairName, QStringLiteral("JAN31-FEB31"));
        Store(ComRec::SPD_CONTRACT, spread);
        CrossCurrContractRecord pair{};
        pair.leg1Token = kFuture;
        pair.leg2Token = kFuture2;
        SetFieldString(pair.instrument, QStringLiteral("FUTCUR"));
        SetFieldString(pair.combinationSymbol, QStringLiteral("EURUSD"));
        Store(ComRec::CROSS_CURR_CONTRACT, pair);
        AssetRecord asset{};
        asset.token = kAsset;
        asset.precision = 4;
        SetFieldString(asset.name, QStringLiteral("USDINR"));
        Store(ComRec::ASSET, asset);
    }
    void TearDown() override {
        watches.clear();
        main.reset();
        store.reset();
        for (int kind = 0; kind < kNumWindowKinds; ++kind)
            for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
                if (gApp.m_WindowKinds.Slot(kind, i).pWnd) gApp.m_WindowKinds.Unregister(kind, i);
        gHandler.SetInteractiveWindow(kMarketCD, nullptr);
        DataPaths::SetInputs({});
        ExchangeTime::SetClockInputs({});
        for (CMarketSession& session : gApp.m_Sessions)
            session.Reset();
        gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
        CMarketWatch::Process() = CMarketWatch::Shared();
        ResetFrames();
        ReferenceDbFixture::TearDown();
    }

    static void ResetFrames() {
        gApp.m_FocusHistory.clear();
        gApp.m_StackedFrames.clear();
        gApp.m_FocusList.clear();
        gApp.m_bFocusTracking = 0;
        gApp.m_bMarketWatchFocused = 0;
        gApp.m_bMarketWatchHadFocus = 0;
        for (auto& slot : gApp.m_nThreadSlots)
            slot = 0;
    }

    // The real store window on the test thread: made (its store rebuilt) and entered as kind 14.
    CMktWatchDBHandler* OpenStore() {
        store.reset(new win::Final<CMktWatchDBHandler>);
        store->CreateHandle();
        gApp.m_WindowKinds.Register(kWndMktWatchDBHandler, store.get());
        return store.get();
    }
    // Ends the store window: it writes the store file.
    void CloseStore() { store.reset(); }

    // A market watch in a frame of the main window.
    CMarketWatch* OpenWatch(QRect place = {0, 0, 900, 400}) {
        CMDIChild* frame =
            CMDIChild::Create(FrameInfo(&CMarketWatch::kClass, kWndMarketWatch, place,
                                        ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_THICKFRAME));
        watches.push_back(frame);
        return frame ? dynamic_cast<CMarketWatch*>(frame->GetView()) : nullptr;
    }
    void CloseWatch(CMarketWatch* watch) {
        CMDIChild* frame = watch->GetFrame();
        std::erase(watches, frame);
        delete frame;
    }

    static ContractKey KeyOf(int32_t token) {
        ContractRecord c{};
        EXPECT_EQ(gLocalDB->GetSecRecordByToken(token, &c), 0);
        return ContractKeyOf(c);
    }

    // The list entries of a market watch in the store, by row.
    static std::vector<MwListRecord> Entries(int id, int rows = 500) {
        std::vector<MwListRecord> out;
        gLocalDB->ReadMwListRecords({int16_t(id), 0}, out, rows, kMarketCD);
        std::erase_if(out, [id](const MwListRecord& e) { return e.mwNumber != id; });
        return out;
    }
    static QString StoreFile(int market = kMarketCD) {
        return gHandler.GetPath(market, DataPaths::kMarketWatchBackup) + QStringLiteral("\\MW-") +
               QString::number(kUserId) + CAppData::GetMarketName(market) + QStringLiteral(".dat");
    }
    static void WriteStoreFile(const QByteArray& text, int market = kMarketCD) {
        zfs::MakeWritable(StoreFile(market));
        ASSERT_EQ(zfs::WriteWholeFile(StoreFile(market), text), 0);
    }
    static QByteArray ReadStoreFile(int market = kMarketCD) {
        QByteArray bytes;
        zfs::ReadWholeFile(StoreFile(market), 1 << 20, &bytes);
        return bytes;
    }
    // Registers market watches as PaneInfo would give them: {id, rows, name}.
    static void Registry(std::initializer_list<std::tuple<int, int, const char*>> watches) {
        MarketWatchRegistry& r = gHandler.m_MarketWatchRegistry;
        r = MarketWatchRegistry();
        std::size_t i = 0;
        for (const auto& [id, rows, name] : watches) {
            r.entries[i] = {id, rows};
            r.names[qsizetype(i)] = QString::fromLatin1(name);
            ++i;
        }
    }

    std::unique_ptr<TestMainFrame> main;
    std::unique_ptr<CMktWatchDBHandler> store;
    std::vector<CMDIChild*> watches;
};

} // namespace mwtest
