/*
 * Turns a book of orders into the bytes of a host message and takes them through a market-by-order
 * window. Message and AuctionStatus build the bytes, Deliver copies them into a pooled block and
 * calls the window's handler, and Cell and CellPair read back what the grids show. A test calls
 * Inquire before Deliver, because the window takes messages by the key that Inquire sets and drops
 * replies while hidden.
 */
#pragma once

// The market-by-order tests' stage: the market-by-price stage's contracts and clock, and
// builders of market-by-order messages from a picture in local order.

#include "depth/MBO.h"
#include "depth/MboDecode.h"
#include "services/MboRecords.h"
#include "tests/depth/MbpFixture.h"

#include <algorithm>

namespace mbotest {

using mbptest::Put;

struct Order {
    int32_t trader = 0;
    int32_t quantity = 0;
    int32_t price = 0;
    uint8_t terms = 0;
    int32_t minimumFill = 0;
};

// One market-by-order picture, in local order.
struct MboBook {
    // The default token, book type and auction number equal Inquire's defaults, so a plain MboBook
    // fits a window after a plain Inquire().
    int32_t token = mbptest::kFuture;
    int16_t bookType = 1;
    int16_t auctionNumber = 0;
    int32_t traded = 500;
    // Prices count seven decimals: 745000000 is 74.5.
    int32_t last = 745000000;
    char indicator = '+';
    int32_t change = 125; // 1.25 per cent
    int32_t average = 744500000;
    int16_t auctionStatus = 0;
    int16_t side = 1;
    int32_t initiatorPrice = 0, initiatorQuantity = 0, auctionPrice = 0, auctionQuantity = 0;
    Order buy[5] = {{7, 100, 745000000}, {8, 200, 744750000}, {9, 300, 744500000}};
    Order sell[5] = {{3, 150, 745250000}, {4, 250, 745500000}, {5, 350, 745750000}};
    // The sums of the filled rows: 100 + 200 + 300 and 150 + 250 + 350. A test that changes the
    // quantities must set these itself.
    double totalBuy = 600, totalSell = 750;
    int32_t high = 746000000, low = 743000000;
};

// Turns one field round in place. The caller keeps at + width within the message.
inline void Reverse(std::vector<uint8_t>& m, size_t at, size_t width) {
    std::reverse(m.begin() + long(at), m.begin() + long(at + width));
}

// 1011 (302 bytes) or 7200 (410 bytes). wire false: a locally built reply, whose order entries
// alone are in wire order.
inline std::vector<uint8_t> Message(const MboBook& b, int16_t code = TransCode::MarketByOrderReply,
                                    bool wire = true) {
    const bool bcast = code == TransCode::MarketByOrderBcast;
    // The bytes start as zero, so the gaps between the fields written below stay zero.
    std::vector<uint8_t> m(bcast ? MboLayout::kBroadcast : MboLayout::kReply);
    mbptest::Header(m, code);
    // Put copies as many bytes as the value's type has, so the field types in MboBook fix the
    // widths in the message.
    Put(m, 40, b.token);
    Put(m, 44, b.bookType);
    Put(m, 48, b.traded);
    Put(m, 52, b.last);
    m[56] = uint8_t(b.indicator);
    Put(m, 58, b.change);
    Put(m, 70, b.average);
    Put(m, 74, b.auctionNumber);
    Put(m, 76, b.auctionStatus);
    Put(m, 78, b.side);
    Put(m, 80, b.initiatorPrice);
    Put(m, 84, b.initiatorQuantity);
    Put(m, 88, b.auctionPrice);
    Put(m, 92, b.auctionQuantity);
    for (int i = 0; i < 10; ++i) {
        const Order& o = i < 5 ? b.buy[i] : b.sell[i - 5];
        // Ten entries of 18 bytes, buy rows first: sell[0] is entry 5, at 96 + 90 = 186. The last
        // entry ends at 276, where a reply's totals begin.
        uint8_t* p = m.data() + 96 + size_t(i) * 18;
        Wire::PutU32(p, uint32_t(o.trader));
        Wire::PutU32(p + 4, uint32_t(o.quantity));
        Wire::PutU32(p + 8, uint32_t(o.price));
        p[12] = o.terms;
        Wire::PutU32(p + 14, uint32_t(o.minimumFill));
    }
    Put(m, bcast ? 376 : 276, b.totalBuy);
    Put(m, bcast ? 384 : 284, b.totalSell);
    Put(m, bcast ? 402 : 294, b.high);
    Put(m, bcast ? 406 : 298, b.low);
    if (wire) {
        // The auction fields are reversed one by one in addition to this swap. A field must be
        // turned by one of the two and not by both, since a second reversal would restore local
        // order.
        SwapMboRecord(m);
        for (const size_t at : {74, 76, 78})
            Reverse(m, at, 2);
        for (const size_t at : {80, 84, 88, 92})
            Reverse(m, at, 4);
    }
    return m;
}

// 6581: the auction number and its new letter.
inline std::vector<uint8_t> AuctionStatus(int16_t number, char letter) {
    std::vector<uint8_t> m(MboLayout::kAuctionLength);
    mbptest::Header(m, TransCode::AuctionStatusChange);
    // PutU16 writes wire order at once, so no swap follows.
    Wire::PutU16(m.data() + 72, uint16_t(number));
    m[74] = uint8_t(letter);
    return m;
}

} // namespace mbotest

namespace mbotest {

constexpr int32_t kHighToken = 35001; // above 32767: FUTCUR on GBPINR

// A market-by-order window as the inquiry leaves it, on the market-by-price stage.
class MboFixture : public mbptest::MbpFixture {
protected:
    // The base opens the local database first. The high token must be stored there, because the
    // decoder clears the view for a token it cannot find.
    void SetUp() override {
        MbpFixture::SetUp();
        Store(Contract(kHighToken, "FUTCUR", "GBPINR", Expiry(2031, 1, 29)));
        mbo = OpenMbo();
    }
    // Takes the windows out of the table before destroying them, so that no entry is left pointing
    // to a dead window. A slot below 0 means the window is not registered.
    void TearDown() override {
        for (const auto& w : mbos) {
            const int slot = gApp.m_WindowKinds.FindWindowIndex(kWndMBO, w.get());
            if (slot >= 0) gApp.m_WindowKinds.Unregister(kWndMBO, slot);
        }
        mbos.clear();
        mbo = nullptr;
        MbpFixture::TearDown();
    }
    // The fixture keeps ownership. The returned pointer stays good when mbos grows, as the window
    // itself does not move.
    CMBO* OpenMbo() {
        auto view = std::make_unique<win::Final<CMBO>>();
        view->resize(800, 208);
        gApp.m_WindowKinds.Register(kWndMBO, view.get());
        mbos.push_back(std::move(view));
        return mbos.back().get();
    }
    // The setters take only while no key is set, so a second inquiry for another token needs
    // CloseView first. The contract texts are those of USDINR whatever the token.
    void Inquire(int32_t token = mbptest::kFuture, int16_t bookType = 1, int16_t auction = 0,
                 int hostOrder = 1) {
        mbo->show();
        mbo->SetToken(token);
        mbo->InitBookType(bookType);
        mbo->InitAuctionNumber(auction);
        ContractCriteria c{};
        c.token = token;
        c.marketType[0] = 'N';
        SetFieldText(c.instrumentName, "FUTCUR");
        SetFieldText(c.symbol, "USDINR");
        SetFieldText(c.series, "XX");
        SetFieldText(c.expiry, "29JAN2031");
        SetFieldText(c.strike, "-1");
        SetFieldText(c.optionType, "XX");
        mbo->SetContract(c, hostOrder);
        mbo->ShowCaptionTime();
        mbo->SetPriceDecimals(4);
    }
    // Calls the handler directly, without the message queue, and returns its result.
    win::LRESULT Deliver(const std::vector<uint8_t>& m) {
        const mbptest::PooledMessage p = mbptest::Pool(m);
        return mbo->OnDataMessage(p.wParam, p.block);
    }
    QString Cell(int grid, int row, int column) const {
        return mbo->Grid(grid)->GetItemText(row, column);
    }
    int CellPair(int grid, int row, int column) const {
        return mbptest::ShownPair(mbo->Grid(grid), row, column);
    }

    std::vector<std::unique_ptr<CMBO>> mbos;
    // The window opened by SetUp; owned by mbos.
    CMBO* mbo = nullptr;
};

} // namespace mbotest
