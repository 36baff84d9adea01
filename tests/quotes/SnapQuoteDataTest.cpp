// The snap quote's request in both market layouts, its reply in both layouts with the flag byte
// and the error text, and the texts of a quote's row.

#include "quotes/SnapQuoteData.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// The tests build messages byte by byte and check how SnapQuote turns contract criteria into a
// request, a reply into a Quote, and both into the texts of a row. Usdinr supplies the criteria
// for the requests and the rows, and SnapQuoteDataReply builds either a quote or a refusal. The
// derivatives layout has a four-byte token and an open interest; the other has a two-byte token
// and no open interest, so its later offsets are two lower.
ContractCriteria Usdinr() {
    ContractCriteria c{};
    c.token = 0x01020304;
    c.marketType[0] = 'N';
    SetFieldText(c.instrumentName, "FUTCUR");
    SetFieldText(c.symbol, "USDINR");
    SetFieldText(c.series, "XX");
    SetFieldText(c.expiry, "29JAN2031");
    SetFieldText(c.strike, "-1");
    SetFieldText(c.optionType, "XX");
    return c;
}

// A 1121 in a layout as the link delivers it: the header in local order, the numbers from the
// status at the layout's offset on as sent.
QByteArray SnapQuoteDataReply(bool derivatives, int16_t error = 0, const char* text = nullptr) {
    // Two bytes of status, two of flags and the four-byte numbers follow the offset: 46 + 4 + 7 *
    // 4 = 78, or 44 + 4 + 6 * 4 = 72.
    QByteArray m(derivatives ? 78 : 72, '\0');
    auto* p = reinterpret_cast<uint8_t*>(m.data());
    MessageHeader h{};
    h.transCode = TransCode::SnapQuoteReply;
    h.errorCode = error;
    std::memcpy(p, &h, sizeof h);
    const int at = derivatives ? 46 : 44;
    if (text) {
        m.resize((derivatives ? 54 : 52) + 81);
        // Resizing may move the buffer, so the address is taken from m again and not from p. The
        // blanks fill the field behind a short text; a text must not exceed 81 bytes.
        std::memset(m.data() + (derivatives ? 54 : 52), ' ', 81);
        std::memcpy(m.data() + (derivatives ? 54 : 52), text, strlen(text));
        return m;
    }
    p = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(p + at, 2);
    p[at + 2] = 0x80 | 0x20; // rising, marked
    // In the first byte this bit would mean a falling price, so a reader that mixed up the two
    // bytes would give a wrong trend.
    p[at + 3] = 0x40;        // the field's second byte is not read
    const uint32_t values[] = {100, 745000000, 150, 745250000, 745100000, 9, 4321};
    // The seventh number, the open interest, exists in the derivatives layout alone; writing it
    // into the shorter message would run past its 72 bytes.
    for (int i = 0; i < (derivatives ? 7 : 6); ++i)
        Wire::PutU32(p + at + 4 + 4 * i, values[i]);
    return m;
}

} // namespace

TEST(SnapQuoteData, RequestsOfBothMarkets) {
    const QByteArray cd = SnapQuote::Request(Usdinr(), true);
    ASSERT_EQ(cd.size(), 46);
    EXPECT_EQ(cd.mid(8, 2), QByteArray("US"));
    const MessageHeader* h = reinterpret_cast<const MessageHeader*>(cd.constData());
    EXPECT_EQ(h->transCode, 1120);
    EXPECT_EQ(h->length, 46);
    // The token goes out with its high byte first, followed by a two-byte 1.
    EXPECT_EQ(cd.mid(40).toHex(), QByteArray("010203040001"));
    EXPECT_EQ(cd.left(8), QByteArray(8, '\0'));
    // The length sits in the header's last two bytes in local order: 46 is 0x2e, low byte first on
    // a little-endian machine.
    EXPECT_EQ(cd.mid(12, 28), QByteArray(26, '\0') + QByteArray("\x2e\x00", 2));

    const QByteArray cm = SnapQuote::Request(Usdinr(), false);
    ASSERT_EQ(cm.size(), 44);
    EXPECT_EQ(cm.mid(8, 2), QByteArray("US"));
    // Two bytes are left for the token here, so 0x01020304 is cut to its low half, 0x0304.
    EXPECT_EQ(cm.mid(40).toHex(), QByteArray("03040001"));
}

TEST(SnapQuoteData, RepliesOfBothLayoutsAndTheirErrors) {
    for (const bool cd : {true, false}) {
        SnapQuote::Quote q;
        // The reply carries no value date; this number shows that reading one leaves the caller's
        // date as it was.
        q.valueDate = 77;
        QString error;
        ASSERT_EQ(SnapQuote::ReadReply(SnapQuoteDataReply(cd), cd ? 1 : 0, &q, &error),
                  SnapQuote::ReplyKind::Taken);
        EXPECT_EQ(q.status, 2);
        EXPECT_EQ(q.trend, '+');
        EXPECT_EQ(q.marker, '#');
        EXPECT_EQ(q.buyQuantity, 100);
        EXPECT_EQ(q.buyPrice, 745000000);
        EXPECT_EQ(q.sellPrice, 745250000);
        EXPECT_EQ(q.lastTradePrice, 745100000);
        EXPECT_EQ(q.openInterest, cd ? 4321 : -1);
        EXPECT_EQ(q.valueDate, 77);
        // Cut short of its numbers, or of another code or market, it is not read.
        EXPECT_EQ(
            SnapQuote::ReadReply(SnapQuoteDataReply(cd).left(cd ? 77 : 71), cd ? 1 : 0, &q, &error),
            SnapQuote::ReplyKind::Ignored);
        EXPECT_EQ(SnapQuote::ReadReply(SnapQuoteDataReply(cd), 2, &q, &error),
                  SnapQuote::ReplyKind::Ignored);
    }
    // Trailing blanks go first, then a single full stop: "Two dots.." keeps one of its two, and
    // other punctuation stays.
    const struct {
        const char* text;
        const char* shown;
    } errors[] = {{"Security not found.   ", "Security not found"},
                  {"Try again!", "Try again!"},
                  {"Two dots..", "Two dots."}};
    for (const auto& e : errors) {
        SnapQuote::Quote q;
        QString error;
        ASSERT_EQ(SnapQuote::ReadReply(SnapQuoteDataReply(true, 16, e.text), 1, &q, &error),
                  SnapQuote::ReplyKind::Rejected);
        EXPECT_EQ(error, QLatin1String(e.shown));
    }
    // An error text cut short by the message's end is read as far as it goes.
    SnapQuote::Quote q;
    QString error;
    // The text starts at byte 52 in this layout, so a message of 55 bytes holds three of its
    // letters.
    EXPECT_EQ(SnapQuote::ReadReply(SnapQuoteDataReply(false, 16, "Halted").left(55), 0, &q, &error),
              SnapQuote::ReplyKind::Rejected);
    EXPECT_EQ(error, QLatin1String("Hal"));
}

TEST(SnapQuoteData, RowTextsAndSuspension) {
    SnapQuote::Quote q;
    q.status = 2;
    q.trend = '-';
    q.buyQuantity = 100;
    q.buyPrice = 745000000;
    q.sellPrice = 745250000;
    q.sellQuantity = 150;
    q.lastTradePrice = 745100000;
    q.openInterest = -1;
    auto cells = SnapQuote::Cells(Usdinr(), q, 4);
    EXPECT_EQ(cells[2], QLatin1String("29JAN2031"));
    EXPECT_EQ(cells[3], QString());
    // The strike of -1 and the option type XX of a future are shown as empty cells.
    EXPECT_EQ(cells[4], QString());
    // Seven decimals are implied in the price and four are shown: 745000000 becomes 74.5000.
    EXPECT_EQ(cells[8], QLatin1String("74.5000"));
    EXPECT_EQ(cells[9], QLatin1String("74.5250"));
    EXPECT_EQ(cells[12], QLatin1String("-"));
    EXPECT_EQ(cells[13], QString()); // no open interest
    // Zero is a real open interest and is shown, whereas -1 means there is none and leaves the
    // cell empty.
    q.openInterest = 0;
    EXPECT_EQ(SnapQuote::Cells(Usdinr(), q, 4)[13], QLatin1String("0"));
    q.openInterest = -1;
    q.status = SnapQuote::kSuspended;
    cells = SnapQuote::Cells(Usdinr(), q, 4);
    EXPECT_EQ(cells[5], QLatin1String("SUSPENDED"));
    EXPECT_EQ(cells[8], QString());
    // Column 5 has two uses, and the flag chooses its heading: the status for a suspended
    // contract, otherwise the value date.
    EXPECT_EQ(SnapQuote::Heading(5, true), QLatin1String("Security Status"));
    EXPECT_EQ(SnapQuote::Heading(5, false), QLatin1String("Value Date"));
    EXPECT_EQ(SnapQuote::Heading(6, false), QString());
}
