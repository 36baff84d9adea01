// The symbol-wise order quantity limits: the host's download and responses applied to the
// records and their time stamps, the used quantities that never go below 0, and the reads by
// symbol.

#include "localdb/LocalDB.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QByteArray>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kSuoqlRecordsSlot = 1;

// Builds the records and raw host messages the tests feed in, and reads the stored state back
// through the database's own reads. Writes and reads must name the same slot, or the helpers would
// look in the wrong place.
class SuoqlRecordsTest : public ReferenceDbFixture {
protected:
    static SuoqlSymbol Symbol(const char* text) {
        SuoqlSymbol s{};
        SetFieldText(s.text, text);
        return s;
    }
    // The second limit is twice the first (100 gives 200), while both used quantities start equal,
    // so a test can move them apart and see each on its own.
    static SuoqlLimitRecord Limit(const char* symbol, int32_t first, int32_t firstUsed) {
        SuoqlLimitRecord r{};
        SetFieldText(r.symbol, symbol);
        r.firstLimit = first;
        r.firstUsedQuantity = firstUsed;
        r.secondLimit = first * 2;
        r.secondUsedQuantity = firstUsed;
        return r;
    }
    struct Entry {
        const char* symbol;
        int32_t first;
        char deleteFlag;
    };
    // A download message: two time values, the entry count and the entries.
    static QByteArray Download(int32_t t1, int32_t t2, const std::vector<Entry>& entries,
                               int16_t count = -1) {
        // Zero-filled, and sized by the entries really given at 28 bytes each, whatever count the
        // message claims.
        QByteArray m(SuoqlMessage::kDownloadEntries + qsizetype(entries.size()) * 28, '\0');
        std::memcpy(m.data() + SuoqlMessage::kDownloadTimes, &t1, 4);
        std::memcpy(m.data() + SuoqlMessage::kDownloadTimes + 4, &t2, 4);
        // A negative count stands for the true number; a test passes its own to claim more entries
        // than follow.
        if (count < 0) count = int16_t(entries.size());
        std::memcpy(m.data() + SuoqlMessage::kDownloadCount, &count, 2);
        for (size_t i = 0; i < entries.size(); ++i) {
            SuoqlDownloadEntry e{};
            // The symbol is padded with blanks and gets no terminator, so the store has to trim it
            // before it can match a key such as USDINR.
            std::memset(e.symbol, ' ', sizeof e.symbol);
            std::memcpy(e.symbol, entries[i].symbol, strlen(entries[i].symbol));
            e.firstLimit = entries[i].first;
            e.deleteFlag = entries[i].deleteFlag;
            // Entries lie 28 bytes apart, so sizeof e may not exceed 28, or the last copy would
            // run past the buffer.
            std::memcpy(m.data() + SuoqlMessage::kDownloadEntries + i * 28, &e, sizeof e);
        }
        return m;
    }
    static QByteArray Response(char deleteFlag, int32_t t1, int32_t t2) {
        // Ends right after the second 4-byte time; bytes not set below stay 0.
        QByteArray m(SuoqlMessage::kResponseTimes + 8, '\0');
        m[SuoqlMessage::kResponseDeleteFlag] = deleteFlag;
        std::memcpy(m.data() + SuoqlMessage::kResponseTimes, &t1, 4);
        std::memcpy(m.data() + SuoqlMessage::kResponseTimes + 4, &t2, 4);
        return m;
    }
    // The stored symbols with their first limit, in key order.
    static std::vector<std::pair<std::string, int32_t>> Stored() {
        std::vector<std::pair<std::string, int32_t>> out;
        SuoqlLimitRecord r{};
        int16_t result = Db().ReadSUOQLFirstRecord(&r, kSuoqlRecordsSlot);
        while (result == 0) {
            out.emplace_back(r.symbol, r.firstLimit);
            // The key is copied out before the next read overwrites r. Asking for a strictly
            // greater key moves the walk on, and a result other than 0 ends it.
            const SuoqlSymbol after = Symbol(r.symbol);
            result = Db().ReadSUOQLRecordGT(&after, &r, kSuoqlRecordsSlot);
        }
        return out;
    }
    static SuoqlTimeRecord Times() {
        // The -1 values show up in the comparisons if the read fills nothing. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        SuoqlTimeRecord t{-1, -1};
        EXPECT_EQ(Db().ReadSUOQLTime(&t, kSuoqlRecordsSlot), 0);
        return t;
    }
};

using Stock = std::vector<std::pair<std::string, int32_t>>;

} // namespace

TEST_F(SuoqlRecordsTest, ADownloadAddsRewritesAndDeletesAndKeepsItsTimes) {
    SuoqlLimitRecord r{};
    // With nothing stored the two reads answer differently: 1 for no first record, -2 for no time
    // record.
    EXPECT_EQ(Db().ReadSUOQLFirstRecord(&r, kSuoqlRecordsSlot), 1);
    SuoqlTimeRecord t{};
    EXPECT_EQ(Db().ReadSUOQLTime(&t, kSuoqlRecordsSlot), -2);

    // A delete for a symbol without a record changes nothing, but the times are kept.
    EXPECT_EQ(
        Db().UpdateSUOQLFromDownload(Download(11, 12, {{"GBPINR", 5, 'Y'}}), kSuoqlRecordsSlot),
        -2);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(Times().first, 11);

    EXPECT_EQ(
        Db().UpdateSUOQLFromDownload(Download(21, 22, {{"USDINR", 100, 'N'}, {"EURINR", 200, 'N'}}),
                                     kSuoqlRecordsSlot),
        0);
    EXPECT_EQ(Stored(), (Stock{{"EURINR", 200}, {"USDINR", 100}})); // blanks trimmed
    EXPECT_EQ(Db().UpdateSUOQLFromDownload(
                  Download(31, 32, {{"USDINR", 150, 'N'}, {"EURINR", 0, 'Y'}}), kSuoqlRecordsSlot),
              0);
    EXPECT_EQ(Stored(), (Stock{{"USDINR", 150}}));
    EXPECT_EQ(Times().second, 32);

    // A count beyond the entries the message holds takes only those; a message too short for
    // its times changes nothing.
    EXPECT_EQ(Db().UpdateSUOQLFromDownload(Download(41, 42, {{"JPYINR", 7, 'N'}}, 500),
                                           kSuoqlRecordsSlot),
              0);
    // USDINR is not in this message and stays: a download changes just the symbols it lists.
    EXPECT_EQ(Stored(), (Stock{{"JPYINR", 7}, {"USDINR", 150}}));
    EXPECT_EQ(Db().UpdateSUOQLFromDownload(Download(51, 52, {}).first(50), kSuoqlRecordsSlot), -2);
    EXPECT_EQ(Times().first, 41);
}

TEST_F(SuoqlRecordsTest, AResponseChangesOneSymbolAndTheFirstAddsTheTimeRecord) {
    const SuoqlSymbol usd = Symbol("USDINR");
    EXPECT_EQ(Db().UpdateSUOQLLDBOnResponse(Limit("USDINR", 100, 0), usd, Response('N', 5, 6),
                                            kSuoqlRecordsSlot),
              1);
    EXPECT_EQ(Times().first, 5);
    EXPECT_EQ(Db().UpdateSUOQLLDBOnResponse(Limit("USDINR", 300, 0), usd, Response('N', 7, 8),
                                            kSuoqlRecordsSlot),
              0);
    EXPECT_EQ(Stored(), (Stock{{"USDINR", 300}}));
    // The 'Y' in the response message removes the record, and the times still move on to 9 and 10.
    EXPECT_EQ(Db().UpdateSUOQLLDBOnResponse(Limit("USDINR", 0, 0), usd, Response('Y', 9, 10),
                                            kSuoqlRecordsSlot),
              0);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(Db().CheckSymbolInSUOQLLDB(&usd, kSuoqlRecordsSlot), 1);
    EXPECT_EQ(Times().second, 10);
}

TEST_F(SuoqlRecordsTest, UsedQuantitiesMoveButNeverBelowZero) {
    const SuoqlSymbol usd = Symbol("USDINR");
    ASSERT_EQ(Db().UpdateSUOQLLDBOnResponse(Limit("USDINR", 100, 30), usd, Response('N', 1, 2),
                                            kSuoqlRecordsSlot),
              1);
    // The first becomes 30 + 20 = 50; the second would be 30 - 50 = -20 and is held at 0.
    Db().AddSUOQLUsedQty(usd, 20, -50, kSuoqlRecordsSlot);
    SuoqlLimitRecord r{};
    ASSERT_EQ(Db().ReadSUOQLRecord(usd, &r, kSuoqlRecordsSlot), 0);
    EXPECT_EQ(r.firstUsedQuantity, 50);
    EXPECT_EQ(r.secondUsedQuantity, 0);
    Db().AddSUOQLUsedQty(Symbol("EURINR"), 20, 20, kSuoqlRecordsSlot); // no record: nothing
    EXPECT_EQ(Stored(), (Stock{{"USDINR", 100}}));

    SuoqlLimitRecord replaced = Limit("USDINR", 400, 0);
    EXPECT_EQ(Db().RewriteSUOQLLDB(kSuoqlRecordsSlot, usd, &replaced), 0);
    // No record has the key EURINR, so the answer is 1 and nothing is added, as the reads of
    // EURINR below confirm.
    EXPECT_EQ(Db().RewriteSUOQLLDB(kSuoqlRecordsSlot, Symbol("EURINR"), &replaced), 1);
    EXPECT_EQ(Db().ReadSUOQLRecordEQ(&usd, &r, kSuoqlRecordsSlot), 0);
    EXPECT_EQ(r.firstLimit, 400);
    const SuoqlSymbol eur = Symbol("EURINR");
    EXPECT_EQ(Db().ReadSUOQLRecordEQ(&eur, &r, kSuoqlRecordsSlot), 1);
    // The same missing symbol gives 1 from ReadSUOQLRecordEQ but -2 here, so a caller that swaps
    // one read for the other must change its check too.
    EXPECT_EQ(Db().ReadSUOQLRecord(eur, &r, kSuoqlRecordsSlot), -2);
}
