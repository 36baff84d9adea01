// The requests of the inquiry tasks, byte for byte, and the exact reading of interest and
// dividend texts.

#include "inquiry/InquiryRequests.h"
#include "inquiry/InquiryTask.h"
#include "inquiry/MktInqTask.h"
#include "tests/inquiry/InquiryTestSupport.h"

#include <QDate>

namespace {

// The explicit length keeps zero bytes, which a plain C string constructor would stop at. Since
// whole structs are read this way, any padding the compiler added would show up as a mismatch.
QByteArray BytesOf(const void* p, size_t n) {
    return QByteArray(static_cast<const char*>(p), qsizetype(n));
}

// A request's expected bytes: the header in local order with the code at 10 and the length at
// 38, then the body as hex.
QByteArray InquiryRequestsExpected(int16_t code, int16_t length, const char* twoChars, const char* bodyHex) {
    // Starting from 40 zero bytes means a request that sets any other header byte fails the
    // comparison.
    QByteArray m(40, '\0');
    // These two bytes stay zero when the caller passes null, as the spread test does.
    if (twoChars) std::memcpy(m.data() + 8, twoChars, 2);
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &length, 2);
    return m + QByteArray::fromHex(bodyHex);
}

using inqtest::Criteria;

} // namespace

TEST(InquiryRequests, MarketByPriceAndMarketInquiryBytes) {
    ContractCriteria c = Criteria(1001, "FUTCUR", "USDINR", "29JAN2024", "-1", "XX");
    std::strcpy(c.auctionNo, "12");
    MbpRequest key{};
    CInquiryTask::SetRequestKey(c, &key);
    const MbpRequest mbp = InquiryRequests::MarketByPrice(key, c);
    // The length counts the 40-byte header too: 4 bytes of token, 2 of book type and 2 of auction
    // number make 48. Token 1001 is 000003e9 and auction 12 is 000c, high byte first, unlike the
    // header.
    EXPECT_EQ(BytesOf(&mbp, sizeof mbp).toHex(), InquiryRequestsExpected(1020, 48, "US",
                                                          "000003e9"
                                                          "0001"
                                                          "000c")
                                                     .toHex());

    // Market type D must come out as 0006 in the body.
    c.marketType[0] = 'D';
    const MktInqRequest inq = InquiryRequests::MarketInquiry(c);
    EXPECT_EQ(BytesOf(&inq, sizeof inq).toHex(), InquiryRequestsExpected(1000, 46, "US",
                                                          "000003e9"
                                                          "0006")
                                                     .toHex());
}

TEST(InquiryRequests, BookTypeCodesAndAuctionNumbers) {
    struct Case {
        const char* book;
        const char* auction;
        int16_t code;
        int16_t number;
    };
    // Matching is exact, so "regular lot" in lower case gets code 0, just like a book name that
    // has no code. An empty auction text and "0" both give number 0.
    for (const Case& c : {Case{"Regular Lot", "", 1, 0}, Case{"Special Terms", "0", 2, 0},
                          Case{"Odd Lot", "7", 5, 7}, Case{"Retail Debt", "", 6, 0},
                          Case{"Auction", "9999", 7, 9999}, Case{"Negotiated", "", 0, 0},
                          Case{"Stop Loss", "", 0, 0}, Case{"regular lot", "", 0, 0}}) {
        ContractCriteria criteria = Criteria(1001, "FUTCUR", "USDINR", "", "-1", "XX", c.book);
        std::strcpy(criteria.auctionNo, c.auction);
        MbpRequest key{};
        CInquiryTask::SetRequestKey(criteria, &key);
        EXPECT_EQ(key.bookType, c.code) << c.book;
        EXPECT_EQ(key.auctionNumber, c.number) << c.auction;
        EXPECT_EQ(key.token, 1001);
    }
}

TEST(InquiryRequests, SpreadMarketByPriceBytes) {
    const ContractCriteria legs[2] = {Criteria(1003, "OPTCUR", "USDINR", "29JAN2024", "82.5", "CE"),
                                      Criteria(1001, "FUTCUR", "USDINR", "29JAN2024", "-1", "PE")};
    SpreadMbpRequest r{};
    ASSERT_TRUE(InquiryRequests::SpreadMarketByPrice(legs, 7, &r));
    // Expiry counts seconds from the start of 1980, with 52200 placing it at 14:30 on the day:
    // 16099 days * 86400 + 52200 = 1391005800.
    const qint64 expiry = QDate(1980, 1, 1).daysTo(QDate(2024, 1, 29)) * 86400 + 52200;
    const QByteArray wireExpiry = QByteArray::number(expiry, 16).rightJustified(8, '0');
    // Strikes are scaled by ten million, so 82.5 becomes 825000000, or 312c8040, while -1 is sent
    // unscaled as ffffffff. The future's leg was given PE but must carry XX. Symbols are padded
    // with spaces to 10 bytes.
    const QByteArray body = "00000007" // user id
                            "000003eb" +
                            QByteArray("OPTCUR").toHex() + // leg 1
                            QByteArray("USDINR    ").toHex() + wireExpiry + "312c8040" +
                            QByteArray("CE").toHex() + "0000" + QByteArray("XX").toHex() +
                            "000003e9" + QByteArray("FUTCUR").toHex() + // leg 2
                            QByteArray("USDINR    ").toHex() + wireExpiry + "ffffffff" +
                            QByteArray("XX").toHex() + "0000" + QByteArray("XX").toHex();
    // Each leg takes 34 bytes, so 40 + 4 + 2 * 34 = 112.
    EXPECT_EQ(BytesOf(&r, sizeof r).toHex(), InquiryRequestsExpected(1022, 112, nullptr, body).toHex());

    ContractCriteria bad[2] = {legs[0], legs[1]};
    // One unreadable strike must refuse the whole request, even though the other leg is good.
    std::strcpy(bad[0].strike, "8x");
    EXPECT_FALSE(InquiryRequests::SpreadMarketByPrice(bad, 7, &r));
}

TEST(InquiryRequests, InterestAndDividendAreReadExactly) {
    struct Case {
        const char* text;
        bool ok;
        int32_t hundredths;
    };
    // Multiplying 0.29 or 0.57 by 100 in binary floating point lands just below 29 and 57, so
    // truncation would lose a hundredth. A third decimal is refused rather than rounded, and empty
    // text counts as zero.
    for (const Case& c : {Case{"0.29", true, 29}, Case{"0.57", true, 57}, Case{"12", true, 1200},
                          Case{"99.99", true, 9999}, Case{"1234567.89", true, 123456789},
                          Case{"", true, 0}, Case{"0.00", true, 0}, Case{"1.234", false, 0},
                          Case{"1.2.3", false, 0}, Case{"abc", false, 0}}) {
        // Starting at -1 exposes a reading that reports success without storing a value, even
        // where zero is expected.
        int32_t value = -1;
        // The size passed includes the terminating zero.
        EXPECT_EQ(CMktInqTask::Hundredths(c.text, std::strlen(c.text) + 1, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.hundredths) << c.text;
        }
    }
}
