#include "positions/NetPosUploadReader.h"

#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/NetPositionRecords.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "positions/PositionContracts.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr int16_t kNetPosUploadReaderSlot = 1;
constexpr std::array<int, 11> kCommas = {10, 17, 28, 39, 51, 54, 64, 74, 84, 94, 106};
constexpr int kAccountAt = 0, kInstrumentAt = 11, kSymbolAt = 18, kExpiryAt = 29, kStrikeAt = 40,
              kOptionAt = 52, kPriceAt = 95, kCodeAt = 107;
constexpr std::array<int, 4> kQuantitiesAt = {55, 65, 75, 85};
constexpr int kCodeWidth = 10;
constexpr qsizetype kLineEnd = 2; // CR LF

// A field of a line: `width` characters from `at`, ended at the first blank among the first
// `blankWithin` of them.
QByteArray NetPosUploadReaderField(const QByteArray& line, int at, int width,
                                   int blankWithin = -1) {
    QByteArray text = line.mid(at, width);
    const qsizetype blank = text.left(blankWithin < 0 ? width : blankWithin).indexOf(' ');
    if (blank >= 0) text.truncate(blank);
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    return text;
}

// The text of a field up to the next comma.
QByteArray ToComma(const QByteArray& line, int at) {
    const qsizetype comma = line.indexOf(',', at);
    return line.mid(at, comma < 0 ? -1 : comma - at);
}

// The number a quantity field holds up to the next comma, the blanks around it ignored (right-
// aligned or left-aligned alike); 0 for a blank field. None for anything but digits between
// the blanks: no sign, so no quantity below 0.
std::optional<int32_t> QuantityAt(const QByteArray& line, int at) {
    const QByteArray text = ToComma(line, at).trimmed();
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return TextNumber(text);
}

// Digits and points up to the field's first blank (or its comma).
bool IsPriceText(const QByteArray& line, int at) {
    QByteArray text = ToComma(line, at);
    const qsizetype blank = text.indexOf(' ');
    if (blank >= 0) text.truncate(blank);
    if (text.isEmpty()) return false;
    for (char c : text)
        if (c != '.' && (c < '0' || c > '9')) return false;
    return true;
}

} // namespace

void CNetPosUploadReader::SetLastError(int code, const QString& text) {
    m_nLastError = code;
    m_strLastError = text;
}

int CNetPosUploadReader::Process(const QString& path) {
    m_nErrorCount = 0;
    m_Valid.clear();
    if (!ReadFile(path)) {
        m_nErrorCount = -1;
        return -1;
    }
    const QByteArray original = m_Image;
    ReadAll();
    // The marks reach the file before anything is stored: a file that cannot take them stays
    // as it was, and the upload fails whole rather than tell codes the file does not hold.
    if (m_Image != original && zfs::WriteWholeFile(path, m_Image) != zfs::ERROR_SUCCESS) {
        SetLastError(0, QStringLiteral("Could not write file %1").arg(path));
        m_nErrorCount = -1;
        return -1;
    }
    for (const OpNpRecord& rec : m_Valid) {
        OpNpKey key{};
        key.token = rec.token;
        std::memcpy(key.accountCode, rec.accountCode, sizeof key.accountCode);
        // A position the database does not take is counted, never passed for stored.
        if (gLocalDB->UpdateNetPos(key, rec, kNetPosUploadReaderSlot) != 0) ++m_nErrorCount;
    }
    return m_nErrorCount;
}

bool CNetPosUploadReader::ReadFile(const QString& path) {
    // Opened for reading and writing, as the marks will be written into it.
    zfs::TextFile file;
    if (file.open(path, zfs::TextFile::Mode::Update) != zfs::ERROR_SUCCESS) {
        SetLastError(0, QStringLiteral("Could not open file %1").arg(path));
        return false;
    }
    m_Image.resize(file.size());
    if (file.readRaw(m_Image.data(), m_Image.size()) != m_Image.size()) {
        SetLastError(0, QStringLiteral("Could not read file %1").arg(path));
        return false;
    }
    return true;
}

int CNetPosUploadReader::CheckLayout(const QByteArray& line) {
    for (int at : kCommas)
        if (line.size() <= at || line[at] != ',') {
            SetLastError(kBadLayout, QStringLiteral("Invalid data record format"));
            return 0;
        }
    return 1;
}

int CNetPosUploadReader::ValidateRecord(const QByteArray& line, ContractRecord* security) {
    const QByteArray symbol = NetPosUploadReaderField(line, kSymbolAt, 10);
    const QByteArray member =
        TrimmedFieldText(gApp.m_Sessions[kMarketCD].m_szMemberId).toByteArray();
    if (!member.isEmpty() && line.startsWith(member)) {
        SetLastError(kBadAccount, QStringLiteral("Broker Id cannot be clients A/C no"));
        return 0;
    }
    if (line[kAccountAt] == ' ' || line[kAccountAt] == '\0') {
        SetLastError(kBadAccount, QStringLiteral("Invalid Account No"));
        return 0;
    }
    const QByteArray instrument = NetPosUploadReaderField(line, kInstrumentAt, 6);
    QByteArray optionType = NetPosUploadReaderField(line, kOptionAt, 2);
    const QByteArray expiryText = line.mid(kExpiryAt, 10);
    short date[3] = {};
    const qint64 expiry = gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(date, expiryText.constData(), nullptr, nullptr));
    InstrumentName name{};
    SetFieldText(name.name, instrument);
    InstrumentRecord inst{};
    if (gLocalDB->GetInstrumentInfo(name, &inst) != 0) {
        SetLastError(kUnknownContract, QString());
        return 0;
    }
    int32_t strike = -1;
    if (PositionContracts::IsFuturesId(inst.instrumentId))
        optionType = "XX";
    else
        strike = TextNumber(NetPosUploadReaderField(line, kStrikeAt, 11, 9));
    ContractKey key{};
    SetFieldText(key.instrumentName, instrument);
    SetFieldText(key.symbol, symbol);
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(expiry);
    key.strikePrice = strike;
    SetFieldText(key.optionType, optionType);
    key.caLevel = 99;
    // A date that is none finds no contract.
    if (date[0] == 0 ||
        gLocalDB->GetSecRecordByDescriptor(key, security, kNetPosUploadReaderSlot) != 0) {
        SetLastError(kUnknownContract, QString());
        return 0;
    }
    // A quantity that is no number (a negative one among them) refuses the line: it would
    // otherwise be stored as it reads.
    bool anyQuantity = false, allNumbers = true;
    for (int at : kQuantitiesAt) {
        const std::optional<int32_t> quantity = QuantityAt(line, at);
        allNumbers = allNumbers && quantity;
        anyQuantity = anyQuantity || quantity.value_or(0) != 0;
    }
    if (!allNumbers || !anyQuantity) {
        SetLastError(kNoQuantity, QString());
        return 0;
    }
    if (!IsPriceText(line, kPriceAt)) {
        SetLastError(kUnknownContract, QString());
        return 0;
    }
    // Any price worth nothing, however it is written.
    if (TextDecimal(NetPosUploadReaderField(line, kPriceAt, 11)) == 0.0) {
        SetLastError(kZeroPrice, QStringLiteral("Invalid market price"));
        return 0;
    }
    return 1;
}

qsizetype CNetPosUploadReader::MarkPiece(qsizetype start, int code) {
    // The piece runs to the next line feed (the file's end without one).
    const qsizetype lf = m_Image.indexOf('\n', start);
    const qsizetype end = lf >= 0 ? lf + 1 : m_Image.size();
    const qsizetype textEnd = lf >= 0 ? end - kLineEnd : end;
    const QByteArray text = ',' + QByteArray::number(code);
    if (textEnd - text.size() >= start) m_Image.replace(textEnd - text.size(), text.size(), text);
    return end;
}

void CNetPosUploadReader::ReadAll() {
    qsizetype pos = 0;
    while (pos < m_Image.size()) {
        // A short last piece reads as its bytes and zeros.
        const QByteArray line = m_Image.mid(pos, kLineSize).leftJustified(kLineSize, '\0');
        const qsizetype n = std::min<qsizetype>(kLineSize, m_Image.size() - pos);
        if (n < kLineSize || !CheckLayout(line)) {
            if (n < kLineSize)
                SetLastError(kBadLayout, QStringLiteral("Invalid data record format"));
            pos = MarkPiece(pos, m_nLastError);
            ++m_nErrorCount;
            continue;
        }
        ContractRecord security{};
        if (ValidateRecord(line, &security)) {
            OpNpRecord rec{};
            SetFieldText(rec.accountCode, NetPosUploadReaderField(line, kAccountAt, 10));
            // Checked above: each quantity is a number.
            rec.buyOpenQty = QuantityAt(line, kQuantitiesAt[0]).value_or(0);
            rec.buyCloseQty = QuantityAt(line, kQuantitiesAt[1]).value_or(0);
            rec.sellOpenQty = QuantityAt(line, kQuantitiesAt[2]).value_or(0);
            rec.sellCloseQty = QuantityAt(line, kQuantitiesAt[3]).value_or(0);
            rec.marketPrice = TextDecimal(NetPosUploadReaderField(line, kPriceAt, 11));
            rec.token = security.token;
            m_Valid.push_back(rec);
        } else {
            m_Image.replace(pos + kCodeAt, kCodeWidth,
                            QByteArray::number(m_nLastError).leftJustified(kCodeWidth, ' ', true));
            ++m_nErrorCount;
        }
        pos += kLineSize;
    }
}
