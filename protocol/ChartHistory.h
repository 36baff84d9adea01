#pragma once

// The chart-history server's link: the 58-byte request, the 1,024-byte reply blocks and the two
// record kinds they carry. Numbers on this link are in the client's own (little-endian) order;
// nothing is swapped. Everything read from a block is outside input: the record count is checked
// against the block's room before a record is read.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ChartHistory {

constexpr uint16_t kDailyType = 6;
constexpr uint16_t kIntradayType = 7;

constexpr std::size_t kRequestSize = 58;
constexpr std::size_t kContractTextOffset = 20;
constexpr std::size_t kContractTextWidth = 38;
constexpr std::size_t kBlockSize = 1024;
constexpr std::size_t kBlockHeaderSize = 58;

// End flags of a block.
constexpr uint8_t kEndLast = 1;
constexpr uint8_t kEndNoRecords = 2;

#pragma pack(push, 1)
struct IntradayTick {
    int32_t time;        // host time
    int32_t lastPrice;   // 1e-7
    int32_t lastVolume;
    int32_t bidPrice;
    int32_t askPrice;
    int32_t openInterest;
    int32_t bidVolume;
    int32_t askVolume;
};
struct HistoricalBar {
    int32_t open;
    int32_t close;
    int32_t high;
    int32_t low;
    int32_t date; // host time
    int32_t volume;
    int32_t openInterest;
};
#pragma pack(pop)
static_assert(sizeof(IntradayTick) == 32);
static_assert(sizeof(HistoricalBar) == 28);

constexpr std::size_t kMaxIntradayPerBlock = (kBlockSize - kBlockHeaderSize) / sizeof(IntradayTick);
constexpr std::size_t kMaxDailyPerBlock = (kBlockSize - kBlockHeaderSize) / sizeof(HistoricalBar);

// The request of type 7: the contract token at offset 2, all else zero.
QByteArray IntradayRequest(int32_t token);
// The request of type 6: the contract text, NUL-terminated, at offset 20. None when the text
// does not fit its 38-byte field with its NUL.
std::optional<QByteArray> DailyRequest(QByteArrayView contractText);

// The contract text of a daily request: instrument, symbol blank-padded to 10, expiry month
// "%02d" and year, then "000.0000000" + two blanks (futures) or the strike as "%011.7f" and the
// option type (options), then "00". None when the instrument is not 6 characters or the strike
// needs more than three integer digits: such a text would not fit the request's field.
std::optional<QByteArray> DailyContractText(QByteArrayView instrument, QByteArrayView symbol,
                                            int expiryMonth, QByteArrayView expiryYear,
                                            bool option, double strike, QByteArrayView optionType);

// One received block as the client reads it.
struct Block {
    uint16_t type = 0;
    uint8_t endFlag = 0;
    // Records of the block's type (none for another type), checked to lie within the block.
    int count = 0;
    const uint8_t* records = nullptr;
};
// Reads a whole block; none when its record count is larger than the block can hold.
std::optional<Block> ReadBlock(const uint8_t (&block)[kBlockSize]);

// Collects the bytes of one block across reads: the bytes of a read go after those already
// there; when the block is whole the caller takes it and starts the next.
class BlockAssembler {
public:
    // Bytes still missing from the block being received (0 between blocks).
    std::size_t Missing() const { return m_have ? kBlockSize - m_have : 0; }
    // Room for the next read: the bytes the current block still needs.
    std::size_t Want() const { return kBlockSize - m_have; }
    uint8_t* WritePos() { return m_block + m_have; }
    // Counts n bytes written at WritePos(); true when the block is whole.
    bool Wrote(std::size_t n);
    const uint8_t (&Bytes() const)[kBlockSize] { return m_block; }
    // Drops the block being received.
    void Reset() { m_have = 0; }

private:
    uint8_t m_block[kBlockSize] = {};
    std::size_t m_have = 0;
};

} // namespace ChartHistory
