#pragma once

// The common database and the individual database of market 1 open (OpenDbsFixture), with
// builders of the reference records the tests store.

#include "localdb/DbFileGroups.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "tests/localdb/LocalDbFixture.h"

#include <QDate>

#include <array>

#include <thread>

class ReferenceDbFixture : public OpenDbsFixture {
protected:
    // Host time of a day at 00:00 and of its expiry time, 14:30.
    static int32_t HostDay(int y, int m, int d) {
        return int32_t(QDate(1980, 1, 1).daysTo(QDate(y, m, d)) * 86400);
    }
    static int32_t Expiry(int y, int m, int d) { return HostDay(y, m, d) + 52200; }

    // A derivatives contract (series "XX", 4 decimals, multiplier 1000); strike -1 and option
    // type "XX" make a future.
    static ContractRecord Contract(int32_t token, const char* instrument, const char* symbol,
                                   int32_t expiry, int32_t strike = -1,
                                   const char* optionType = "XX", int16_t caLevel = 0) {
        ContractRecord c{};
        c.token = token;
        c.assetToken = 1;
        SetFieldText(c.instrumentName, instrument);
        SetFieldText(c.symbol, symbol);
        SetFieldText(c.series, "XX");
        c.expiryDate = expiry;
        c.strikePrice = strike;
        SetFieldText(c.optionType, optionType);
        c.caLevel = caLevel;
        c.lastTradingDate = expiry - 86400;
        c.regularLot = 1;
        c.tickSize = 25000;
        c.updateTime = 1000 + token;
        c.multiplier = 1000;
        c.priceDecimals = 4;
        SetFieldText(c.symbolCode, symbol);
        return c;
    }

    static InstrumentRecord Instrument(int16_t id, const char* name, int32_t updateTime = 1) {
        InstrumentRecord r{};
        r.updateTime = updateTime;
        r.instrumentId = id;
        SetFieldText(r.instrumentName, name);
        SetFieldText(r.description, "an instrument");
        return r;
    }

    // Stores records straight through the engine, the way a test sets its stage.
    template <class Record> static void Store(int32_t type, const Record& r, int16_t slot = -1) {
        const DbTaskBlock& b = Block(slot);
        ASSERT_EQ(zdb::FillNew(type, &r, b.task, b.dbn), zdb::kOkay) << type;
    }
    static void Store(const ContractRecord& c) { Store(ComRec::SECURITY, c); }
    static void Store(const InstrumentRecord& r) { Store(ComRec::INSTRUMENT, r); }

    // While it lives, another thread's task holds a lock of the database of the slot (the
    // common database, or the individual database kUser) that the calling thread's next request
    // on the record type would wait for, while that task itself waits for the calling thread: a
    // wait that could never end, so the request is refused. Reading: the other task holds the
    // type "w" in a transaction and waits for this thread's read lock on another type. Writing:
    // it holds the type "r" and waits for the writer gate of this thread's transaction, which
    // this thread's writes join.
    class LockHeldElsewhere {
    public:
        enum Kind { Reading, Writing };

        LockHeldElsewhere(int32_t type, Kind kind, int16_t slot = -1)
            : m_kind(kind), m_type(type), m_otherType(OtherType(type, slot)), m_slot(slot) {
            if (kind == Reading)
                EXPECT_EQ(gLocalDB->LockRecType(m_otherType, "r", slot), 0);
            else
                EXPECT_EQ(gLocalDB->BeginTransactions(slot), 0);
            m_other = std::thread([this] {
                const char* name = m_slot < 0 ? DbFiles::kCommonDbName : kUser;
                EXPECT_EQ(
                    gLocalDB->OpenDatabase("", "", 0, name, "s", "other", "", m_slot, nullptr), 0);
                if (m_kind == Reading) {
                    EXPECT_EQ(gLocalDB->BeginTransactions(m_slot), 0);
                    EXPECT_EQ(gLocalDB->LockRecType(m_type, "w", m_slot), 0);
                    EXPECT_EQ(gLocalDB->LockRecType(m_otherType, "w", m_slot), 0); // waits
                    EXPECT_EQ(gLocalDB->EndTransactions(m_slot), 0);
                } else {
                    EXPECT_EQ(gLocalDB->LockRecType(m_type, "r", m_slot), 0);
                    EXPECT_EQ(gLocalDB->BeginTransactions(m_slot), 0); // waits
                    EXPECT_EQ(gLocalDB->EndTransactions(m_slot), 0);
                    EXPECT_EQ(gLocalDB->FreeRecType(m_type, m_slot), 0);
                }
                gLocalDB->CloseDatabase(m_slot, nullptr);
            });
            while (zdb::LockWaiters() == 0)
                std::this_thread::yield();
        }
        ~LockHeldElsewhere() {
            if (m_kind == Reading)
                EXPECT_EQ(gLocalDB->FreeRecType(m_otherType, m_slot), 0);
            else
                EXPECT_EQ(gLocalDB->AbortTransactions(m_slot), 0);
            m_other.join();
        }
        LockHeldElsewhere(const LockHeldElsewhere&) = delete;
        LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    private:
        static int32_t OtherType(int32_t type, int16_t slot) {
            if (slot < 0) return type == ComRec::ASSET ? ComRec::INDEX_INFO : ComRec::ASSET;
            return type == IdvRec::MESSAGE ? IdvRec::PORTFOLIO : IdvRec::MESSAGE;
        }

        Kind m_kind;
        int32_t m_type;
        int32_t m_otherType;
        int16_t m_slot;
        std::thread m_other;
    };

    // How many records of a type the database of the slot holds.
    static int Count(int32_t type, int16_t slot = -1) {
        const DbTaskBlock& b = Block(slot);
        int n = 0;
        for (int r = zdb::RecFirst(type, b.task, b.dbn); r == zdb::kOkay;
             r = zdb::RecNext(type, b.task, b.dbn))
            ++n;
        return n;
    }
    // Stores a zeroed record of a type whose layout the test does not need.
    template <size_t Size> static void StoreBlank(int32_t type, int16_t slot = -1) {
        Store(type, std::array<char, Size>{}, slot);
    }

    // The message boxes raised so far, with their types.
    std::vector<win::MessageBoxRecord> BoxRecords() const { return m_boxes->Boxes(); }
};
