#pragma once

// The market-by-price tests' stage: the local databases with a future, an option, an interest
// rate future and a cash contract; a shown market-by-price window set up as the inquiry leaves
// it; builders of the host's messages in wire order; the pooled block a message reaches a window
// in; and the colour pair a cell shows.

#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "depth/MBP.h"
#include "localdb/AssetRecords.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace mbptest {

constexpr int32_t kFuture = 1001;       // FUTCUR, asset 1
constexpr int32_t kOption = 1002;       // OPTCUR
constexpr int32_t kRateFuture = 1003;   // FUTIRT
constexpr int32_t kNoSpotFuture = 1004; // FUTCUR on an asset without a price
constexpr int32_t kCash = 1005;         // an instrument of id 200 or below
constexpr int32_t kSpot = 744000000;    // the asset's price: 74.4000

struct Level {
    int32_t quantity = 0;
    int32_t price = 0;
    int16_t orders = 0;
};

// One market-by-price picture, in local order.
struct Book {
    int32_t token = kFuture;
    int16_t bookType = 1;
    int32_t traded = 500;
    int32_t last = 745000000;
    char indicator = '+';
    int32_t reference = 740000000;
    int32_t average = 744500000;
    Level buy[5] = {{100, 745000000, 2}, {200, 744750000, 3}, {300, 744500000, 4}};
    Level sell[5] = {{150, 745250000, 1}, {250, 745500000, 2}, {350, 745750000, 5}};
    double totalBuy = 600;
    double totalSell = 750;
    int16_t buyFlag = 0, sellFlag = 0;
    int32_t high = 746000000;
    int32_t low = 743000000;
};

inline void Header(std::vector<uint8_t>& m, int16_t code) {
    MessageHeader h{};
    h.transCode = code;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
}

template <class T> void Put(std::vector<uint8_t>& m, size_t at, T value) {
    std::memcpy(m.data() + at, &value, sizeof value);
}

// The first 74 bytes of 1021 and 7200.
inline void PutSummary(std::vector<uint8_t>& m, const Book& b) {
    Put(m, 40, b.token);
    Put(m, 44, b.bookType);
    Put(m, 48, b.traded);
    Put(m, 52, b.last);
    m[56] = uint8_t(b.indicator);
    Put(m, 58, b.reference);
    Put(m, 70, b.average);
}

// The depth levels travel, and are kept, in wire order.
inline void PutLevels(std::vector<uint8_t>& m, size_t at, size_t size, const Book& b) {
    for (int i = 0; i < 10; ++i) {
        const Level& l = i < 5 ? b.buy[i] : b.sell[i - 5];
        uint8_t* p = m.data() + at + size_t(i) * size;
        Wire::PutU32(p, uint32_t(l.quantity));
        Wire::PutU32(p + 4, uint32_t(l.price));
        Wire::PutU16(p + 8, uint16_t(l.orders));
    }
}

// Reply 1021, in wire order unless local (the local database's answer).
inline std::vector<uint8_t> Reply(const Book& b, bool wire = true) {
    std::vector<uint8_t> m(MbpLayout::kReply);
    Header(m, TransCode::MarketByPriceReply);
    PutSummary(m, b);
    PutLevels(m, 74, 10, b);
    Put(m, 174, b.totalBuy);
    Put(m, 182, b.totalSell);
    Put(m, 192, b.high);
    Put(m, 196, b.low);
    if (wire) SwapMbpRecord(m);
    return m;
}

inline std::vector<uint8_t> Broadcast(const Book& b) {
    std::vector<uint8_t> m(MbpLayout::kBroadcast);
    Header(m, TransCode::MarketByOrderBcast);
    PutSummary(m, b);
    PutLevels(m, 276, 10, b);
    Put(m, 376, b.totalBuy);
    Put(m, 384, b.totalSell);
    Put(m, 402, b.high);
    Put(m, 406, b.low);
    SwapMbpRecord(m);
    return m;
}

// 7208 of the books, in wire order; a count overrides the record count written.
inline std::vector<uint8_t> OnlyMbp(const std::vector<Book>& books,
                                    std::optional<int16_t> count = std::nullopt) {
    std::vector<uint8_t> m(MbpLayout::kOnlyMbpFirst + books.size() * MbpLayout::kOnlyMbpRecordCD);
    Header(m, TransCode::OnlyMbpBcast);
    Put(m, 40, int16_t(books.size()));
    for (size_t i = 0; i < books.size(); ++i) {
        const Book& b = books[i];
        const size_t r = MbpLayout::kOnlyMbpFirst + i * MbpLayout::kOnlyMbpRecordCD;
        Put(m, r + 0, b.token);
        Put(m, r + 4, b.bookType);
        Put(m, r + 8, b.traded);
        Put(m, r + 12, b.last);
        m[r + 16] = uint8_t(b.indicator);
        Put(m, r + 18, b.reference);
        Put(m, r + 30, b.average);
        PutLevels(m, r + 56, 12, b);
        Put(m, r + 176, b.buyFlag);
        Put(m, r + 178, b.sellFlag);
        Put(m, r + 180, b.totalBuy);
        Put(m, r + 188, b.totalSell);
        Put(m, r + 206, b.high);
        Put(m, r + 210, b.low);
    }
    SwapOnlyMbpRecordsCD(m, MbpSwap::ToWire);
    if (count) Wire::PutU16(m.data() + 40, uint16_t(*count));
    return m;
}

// 7305 with the status of book types 1 to 4.
inline std::vector<uint8_t> StatusUpdate(int32_t token, int16_t status) {
    std::vector<uint8_t> m(120);
    Header(m, TransCode::SecurityUpdate);
    Wire::PutU32(m.data() + 40, uint32_t(token));
    Wire::PutU16(m.data() + 106, uint16_t(status));
    return m;
}

// A message as the routing tables hand it on: copied into a pooled block, its length in the high
// word of wParam and its market in the low word.
struct PooledMessage {
    win::WPARAM wParam;
    win::LPARAM block;
};
inline PooledMessage Pool(const std::vector<uint8_t>& m, int market = kMarketCD) {
    BlockDescriptor* block = gHandler.CopyToMessageBuffer(m.data(), int(m.size()));
    return {(win::WPARAM(uint16_t(m.size())) << 16) | win::WPARAM(market),
            reinterpret_cast<win::LPARAM>(block)};
}

// The colour pair a grid's cell shows: each pair's background is briefly made its own number.
inline int ShownPair(CGGrid* g, int row, int column) {
    win::COLORREF saved[4];
    for (int pair = 0; pair < 4; ++pair) {
        saved[pair] = g->GetBkColorEntry(pair);
        g->SetColorPair(g->GetTextColorEntry(pair), win::COLORREF(0x10 + pair), pair);
    }
    const int shown = int(g->GetItemPairBkColor(row, column)) - 0x10;
    for (int pair = 0; pair < 4; ++pair)
        g->SetColorPair(g->GetTextColorEntry(pair), saved[pair], pair);
    return shown;
}

class MbpFixture : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // A fixed exchange clock: 15 Dec 2026, 10:15:30.
        ExchangeTime::SetClock([] { return qint64(1797309930000); });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:15:30"); }});
        Store(Instrument(300, "FUTCUR"));
        Store(Instrument(301, "FUTIRT"));
        Store(Instrument(1100, "OPTCUR"));
        Store(Instrument(150, "CURSPT"));
        const int32_t expiry = Expiry(2031, 1, 29);
        ContractRecord future = Contract(kFuture, "FUTCUR", "USDINR", expiry);
        future.marketTypes[0].status = 2;
        Store(future);
        Store(Contract(kOption, "OPTCUR", "USDINR", expiry, 745000000, "CE"));
        Store(Contract(kRateFuture, "FUTIRT", "GS2031", expiry));
        ContractRecord noSpot = Contract(kNoSpotFuture, "FUTCUR", "EURINR", expiry);
        noSpot.assetToken = 2;
        Store(noSpot);
        Store(Contract(kCash, "CURSPT", "USDINR", expiry));
        AssetRecord asset{};
        asset.token = 1;
        asset.dealPrice = kSpot;
        Store(ComRec::ASSET, asset);
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        mbp = Open();
    }
    void TearDown() override {
        for (const auto& w : windows) {
            const int slot = gApp.m_WindowKinds.FindWindowIndex(kWndMBP, w.get());
            if (slot >= 0) gApp.m_WindowKinds.Unregister(kWndMBP, slot);
        }
        windows.clear();
        mbp = nullptr;
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        ExchangeTime::SetClockInputs({});
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }

    CMBP* Open() {
        auto view = std::make_unique<win::Final<CMBP>>();
        view->resize(512, 208);
        gApp.m_WindowKinds.Register(kWndMBP, view.get());
        windows.push_back(std::move(view));
        return windows.back().get();
    }

    // What the inquiry does before it posts its answer.
    void Inquire(CMBP* w, int32_t token, const char* instrument, const char* strike = "-1",
                 const char* optionType = "XX", int source = InquirySource::kHost,
                 int16_t bookType = 1) {
        w->show();
        w->SetToken(token);
        w->InitBookType(bookType);
        MbpAssetKey key{};
        key.token = 1;
        key.bookType = 1;
        key.dealPrice = kSpot;
        w->SetRequestKey(key);
        ContractCriteria c{};
        c.token = token;
        c.marketType[0] = 'N';
        SetFieldText(c.instrumentName, instrument);
        SetFieldText(c.symbol, "USDINR");
        SetFieldText(c.series, "XX");
        SetFieldText(c.expiry, "29JAN2031");
        SetFieldText(c.strike, strike);
        SetFieldText(c.optionType, optionType);
        SetFieldText(c.bookType, "Regular Lot");
        w->SetContract(c, source);
        w->SetPriceDecimals(4);
    }

    static win::LRESULT Deliver(CMBP* w, const std::vector<uint8_t>& m, int market = kMarketCD) {
        const PooledMessage p = Pool(m, market);
        return w->OnHostMessage(p.wParam, p.block);
    }
    win::LRESULT Deliver(const std::vector<uint8_t>& m) { return Deliver(mbp, m); }

    QString Text(int grid, int row, int column) const {
        return mbp->Grid(grid)->GetItemText(row, column);
    }
    // The colour pair the cell shows.
    int Pair(int grid, int row, int column) const {
        return ShownPair(mbp->Grid(grid), row, column);
    }

    std::vector<std::unique_ptr<CMBP>> windows;
    CMBP* mbp = nullptr;
};

} // namespace mbptest
