#pragma once

// What the offline order tests share: a local database answering instrument and contract
// lookups from tables, the columns of a line as a person writes them, and a fixture with the
// exchange clock, the member and a working folder for order and result files.

#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "offline/OfflineOrderFile.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/offline/WorkFiles.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScopedValue.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace offline;

class ContractsDB : public CLocalDB {
public:
    int16_t GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) override {
        for (const InstrumentRecord& rec : instruments)
            if (FieldText(rec.instrumentName) == FieldText(name.name)) {
                *out = rec;
                return 0;
            }
        return -2;
    }
    int16_t GetSecRecordByDescriptor(ContractKey key, ContractRecord* out, int16_t) override {
        keys.push_back(key);
        for (const QByteArray& symbol : symbols)
            if (FieldText(key.symbol) == symbol) {
                *out = ContractRecord{};
                return 0;
            }
        return -2;
    }
    std::vector<InstrumentRecord> instruments;
    std::vector<QByteArray> symbols{"USDINR", "EURINR"};
    std::vector<ContractKey> keys;
};

// The columns of a line as a person writes them, each padded to its width.
struct LineText {
    std::map<std::string, QByteArray> col{
        {"kind", "1"},        {"oc", "O"},      {"cu", "U"},        {"book", "1"},
        {"mit", "0"},         {"side", "1"},    {"inst", "FUTCUR"}, {"sym", "USDINR"},
        {"exp", "28JAN2026"}, {"strike", ""},   {"opt", ""},        {"val", "1"},
        {"gtd", ""},          {"terms", ""},    {"mf", ""},         {"price", "80.0025"},
        {"trig", ""},         {"qty", "100"},   {"dq", ""},         {"part", ""},
        {"pc", "2"},          {"acct", "C001"}, {"rem", "HELLO"},   {"flag", "0"}};
    LineText& Set(const char* name, QByteArray value) {
        col[name] = std::move(value);
        return *this;
    }
    QByteArray Text() const {
        static const std::pair<const char*, int> order[] = {
            {"kind", 13}, {"oc", 1},    {"cu", 1},   {"book", 2},    {"mit", 1},   {"side", 2},
            {"inst", 6},  {"sym", 10},  {"exp", 10}, {"strike", 12}, {"opt", 2},   {"val", 2},
            {"gtd", 11},  {"terms", 2}, {"mf", 9},   {"price", 13},  {"trig", 13}, {"qty", 9},
            {"dq", 9},    {"part", 12}, {"pc", 2},   {"acct", 10},   {"rem", 24},  {"flag", 2}};
        QByteArray out;
        for (const auto& [name, width] : order)
            out += col.at(name).leftJustified(width, ' ', true) + ',';
        return out + QByteArray(16, ' ') + ',' + QByteArray(12, ' ');
    }
    QByteArray Line() const { return ReadOrderLine(Text()); }
};

class OfflineFileTest : public WithWorkFiles<Sandbox> {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        Sandbox::SetUp();
        const qint64 nowMs =
            QDateTime(QDate(2026, 1, 15), QTime(10, 0), QTimeZone(19800)).toMSecsSinceEpoch();
        ExchangeTime::SetClock([nowMs] { return nowMs; });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
        gApp.m_ExchangeClock.SetHostTime(nowMs / 1000 - ExchangeTime::kHostEpochUnix);
        handlerContracts.AddContractDecimals(1500, "USDINR", 4);
        db = new ContractsDB;
        InstrumentRecord fut{};
        SetFieldText(fut.instrumentName, "FUTCUR");
        fut.instrumentId = 201;
        db->instruments.push_back(fut);
        gLocalDB = db;
        SetFieldText(gApp.m_Sessions[kMarketCD].m_szMemberId, "M1234");
    }
    void TearDown() override {
        gLocalDB = nullptr;
        delete db;
        gApp.m_Sessions[kMarketCD].Reset();
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
        Sandbox::TearDown();
    }

    ContractsDB* db = nullptr;
    COfflnOrderFile file;
};

// The run's way to the host as a test sees it: validations answered from `refuse` (message id
// by the entry's quantity text), sends numbered from 1 (0 while `notPosted`), every posted
// request and every account offered to the client master kept.
class FakeSender : public COfflnOrderSender {
public:
    struct Shared {
        std::map<QByteArray, int> refuse;
        bool notPosted = false;
        bool postFails = false;
        std::function<void()> onPost; // runs after each post
        int spreadRefusal = 0;        // the offline code that refuses spread orders
        int32_t sequence = 0;
        std::vector<QByteArray> posted;
        std::vector<OrderEntryRecord> sent;
        std::vector<QByteArray> offered;
    };
    explicit FakeSender(Shared& s) : m_s(s) {}
    int Validate(const OrderEntryRecord& entry, int* messageId, QString* text) override {
        const auto it = m_s.refuse.find(FieldText(entry.quantity).toByteArray());
        if (it == m_s.refuse.end()) {
            m_entry = entry;
            return 1;
        }
        *messageId = it->second;
        *text = QStringLiteral("refused");
        return 0;
    }
    int32_t Send() override {
        if (m_s.notPosted) return 0;
        m_s.sent.push_back(m_entry);
        return ++m_s.sequence;
    }
    bool Post(const QByteArray& request) override {
        if (m_s.postFails) return false;
        m_s.posted.push_back(request);
        if (m_s.onPost) m_s.onPost();
        return true;
    }
    void OfferClientMasterAdd(const QByteArray& account) override {
        m_s.offered.push_back(account);
    }
    int ValidateSpread(const SpreadDetailsRecord&, int* code) override {
        *code = m_s.spreadRefusal;
        return m_s.spreadRefusal == 0;
    }
    int32_t SendSpread(const SpreadDetailsRecord&, int* code) override {
        *code = 0;
        return m_s.notPosted ? 0 : ++m_s.sequence;
    }

private:
    Shared& m_s;
    OrderEntryRecord m_entry{};
};

// A host acknowledgement (2001 and the others) of the order sent with `sequence`.
inline QByteArray Ack(int32_t sequence, double orderNumber, int16_t code = 2001,
                      int16_t error = 0) {
    QByteArray bytes(240, '\0');
    MessageHeader header{};
    header.transCode = code;
    header.errorCode = error;
    header.length = 240;
    std::memcpy(bytes.data(), &header, sizeof header);
    const double wire = ToWire(orderNumber);
    std::memcpy(bytes.data() + 98, &wire, 8);
    Wire::PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + 220, uint32_t(sequence));
    return bytes;
}
// A fill (2222) of an order: its number, instrument, symbol, side (1 buy) and order quantity.
inline QByteArray Fill(double orderNumber, const char* instrument, const char* symbol,
                       uint16_t side, uint32_t quantity) {
    QByteArray bytes(210, '\0');
    MessageHeader header{};
    header.transCode = 2222;
    header.length = 210;
    std::memcpy(bytes.data(), &header, sizeof header);
    const double wire = ToWire(orderNumber);
    std::memcpy(bytes.data() + 40, &wire, 8);
    auto* body = reinterpret_cast<uint8_t*>(bytes.data());
    Wire::PutU16(body + 68, side);
    Wire::PutU32(body + 70, quantity);
    bytes.replace(136, 6, QByteArray(instrument).leftJustified(6, ' '));
    bytes.replace(142, 10, QByteArray(symbol).leftJustified(10, ' '));
    return bytes;
}
// The host's delay reply (9021) of so many seconds.
inline QByteArray DelayReply(uint16_t seconds) {
    QByteArray bytes(48, '\0');
    MessageHeader header{};
    header.transCode = kOfflineDelayReply;
    header.length = 48;
    std::memcpy(bytes.data(), &header, sizeof header);
    Wire::PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + 46, seconds);
    return bytes;
}

// The offline fixture with the fake sender in the program's place and a result file of six
// lines saved in the working folder.
class SendingFixture : public OfflineFileTest {
protected:
    void SetUp() override {
        OfflineFileTest::SetUp();
        SetOfflineSenderMaker([this] { return std::make_unique<FakeSender>(host); });
        // The user folder, where result files go, is on drive D.
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.LogDrive, "D");
        gApp.InstallPathInputs();
    }
    void TearDown() override {
        DataPaths::SetInputs({});
        for (CConfigStore& store : gApp.m_ConfigStores)
            store.m_Profile.LogDrive[0] = '\0';
        SetOfflineSenderMaker({});
        OfflineFileTest::TearDown();
    }
    // Sending a client's order leaves that client as the last one used: given back after each test.
    ScopedValue<CAppData::LastClientDetails> keptLastClient{gApp.m_LastClientDetails[kMarketCD]};
    // Six orders whose quantities are 1 to 6 (line i has quantity i + 1).
    void LoadSix(COfflnOrderFile& engine) {
        QByteArray text;
        for (int i = 1; i <= 6; ++i)
            text += LineText().Set("qty", QByteArray::number(i)).Text() + "\r\n";
        WriteDisk("basket.txt", text);
        std::vector<OfflineOrderRow> rows;
        ASSERT_EQ(engine.LoadFile(".\\basket.txt", rows), 0);
    }
    FakeSender::Shared host;
};
