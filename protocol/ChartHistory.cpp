/*
 * Builds the fixed-size requests of the chart link and interprets its reply blocks. A daily
 * request takes two steps: DailyContractText lays out the contract in fixed columns, and
 * DailyRequest places that text in a zeroed buffer. In the other direction, BlockAssembler gathers
 * a block across reads and ReadBlock then checks its header.
 */
#include "protocol/ChartHistory.h"

#include "protocol/Wire.h"

#include <cstdio>
#include <cstring>

namespace ChartHistory {

namespace {

QByteArray ChartHistoryZeroRequest(uint16_t type) {
    QByteArray r(int(kRequestSize), '\0');
    std::memcpy(r.data(), &type, sizeof type);
    return r;
}

} // namespace

QByteArray IntradayRequest(int32_t token) {
    QByteArray r = ChartHistoryZeroRequest(kIntradayType);
    std::memcpy(r.data() + 2, &token, sizeof token);
    return r;
}

std::optional<QByteArray> DailyRequest(QByteArrayView contractText) {
    // At most 37 characters pass, so the last byte of the zeroed request remains as the NUL.
    if (std::size_t(contractText.size()) >= kContractTextWidth) return std::nullopt;
    QByteArray r = ChartHistoryZeroRequest(kDailyType);
    if (!contractText.isEmpty())
        std::memcpy(r.data() + kContractTextOffset, contractText.data(), std::size_t(contractText.size()));
    return r;
}

std::optional<QByteArray> DailyContractText(QByteArrayView instrument, QByteArrayView symbol,
                                            int expiryMonth, QByteArrayView expiryYear,
                                            bool option, double strike, QByteArrayView optionType) {
    if (instrument.size() != 6 || expiryYear.size() != 4 || expiryMonth < 1 || expiryMonth > 12)
        return std::nullopt;
    QByteArray text = instrument.toByteArray();
    QByteArray sym = symbol.toByteArray();
    while (sym.endsWith(' ')) sym.chop(1);
    if (sym.size() > 10) return std::nullopt;
    text += sym.leftJustified(10, ' ');
    char month[4];
    std::snprintf(month, sizeof month, "%02d", expiryMonth);
    text += month;
    text += expiryYear;
    if (!option) {
        text += "000.0000000  ";
    } else {
        // From 999.99999995 up, seven decimals could round to 1000.0000000, one character too
        // wide. The negated test also turns away NaN. A full text is 6+10+2+4+11+2+2 = 37
        // characters.
        if (!(strike >= 0 && strike < 999.99999995) || optionType.size() != 2) return std::nullopt;
        char s[32];
        std::snprintf(s, sizeof s, "%011.7f", strike);
        text += s;
        text += optionType;
    }
    text += "00";
    if (std::size_t(text.size()) >= kContractTextWidth) return std::nullopt;
    return text;
}

std::optional<Block> ReadBlock(const uint8_t (&block)[kBlockSize]) {
    Block b;
    b.type = ReadAt<uint16_t>(block, 0);
    const uint16_t count = ReadAt<uint16_t>(block, 6);
    b.endFlag = block[11];
    std::size_t room = 0;
    if (b.type == kIntradayType) room = kMaxIntradayPerBlock;
    else if (b.type == kDailyType) room = kMaxDailyPerBlock;
    else return b; // no records in a block of another type
    // The 966 bytes after the header hold 30 intraday records or 34 daily ones.
    if (count > room) return std::nullopt;
    b.count = count;
    b.records = block + kBlockHeaderSize;
    return b;
}

bool BlockAssembler::Wrote(std::size_t n) {
    // Clamping keeps WritePos() inside the block. Completion resets only the position, so Bytes()
    // stays readable until the next write.
    m_have += std::min(n, kBlockSize - m_have);
    if (m_have < kBlockSize) return false;
    m_have = 0;
    return true;
}

} // namespace ChartHistory
