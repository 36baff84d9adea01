// The offline filter of the full message window: which stored messages its criteria let through.

#include "messages/OfflineFilter.h"
#include "protocol/FieldText.h"
#include "services/InstrumentIdMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks MatchOfflineMsgFilter against a table of criteria lists and records. The instrument ids
// are put into the global map before the test and overwritten with -1 after it. Criterion and
// Record build a neutral pair that matches when the category code does, and each case changes only
// the fields it is about, so a wrong result points at that field.
class OfflineFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        gInstrumentIdMap().Set("FUTCUR", 1);
        gInstrumentIdMap().Set("OPTCUR", 1002);
    }
    void TearDown() override {
        gInstrumentIdMap().Set("FUTCUR", -1);
        gInstrumentIdMap().Set("OPTCUR", -1);
    }

    // Fields not set here stay zero, the period included: a zero end does not shut out a record
    // logged at 1000.
    static OfflineMsgCriterion Criterion(const char* code, const char* instrument = "ALL") {
        OfflineMsgCriterion c{};
        SetFieldText(c.market, "CD");
        SetFieldText(c.code, code);
        SetFieldText(c.instrument, instrument);
        SetFieldText(c.optionType, "ALL");
        return c;
    }
    static MessageRecord Record(const char* category, const char* line = "",
                                const char* instrument = "FUTCUR") {
        MessageRecord r{};
        r.logTime = 1000;
        r.market = 1;
        SetFieldText(r.category, category);
        SetFieldText(r.instrument, instrument);
        SetFieldText(r.symbol, "USDINR");
        SetFieldText(r.optionType, "XX");
        r.strike = -1;
        // The text goes into the second line, the others staying empty, so the account and
        // participant cases depend on that line being searched.
        SetFieldText(r.lines[1], line);
        return r;
    }
};

} // namespace

TEST_F(OfflineFilterTest, ARecordPassesWhenAnyCriterionInItsPeriodAcceptsIt) {
    // The criterion is taken by value, so changing it leaves the one passed in, such as `all`, as
    // it was.
    const auto with = [](OfflineMsgCriterion c, auto change) {
        change(c);
        return c;
    };
    const OfflineMsgCriterion all = Criterion("ALL");
    // One below the record's log time of 1000, so the period alone rejects it.
    const OfflineMsgCriterion endsBefore = with(all, [](auto& c) { c.end = 999; });
    const OfflineMsgCriterion approved = with(Criterion("TRD"), [](auto& c) { c.tradeStatus = 1; });
    const OfflineMsgCriterion client =
        with(Criterion("CLI"), [](auto& c) { SetFieldText(c.account, "AC1"); });
    const OfflineMsgCriterion futuresStrike =
        with(Criterion("ORD", "FUTCUR"), [](auto& c) { c.strike = 820000000; });
    // The record's strike is -1, so 820000000 differs from it; the same mismatch is ignored for
    // FUTCUR above but rejects an OPTCUR record.
    const OfflineMsgCriterion optionsStrike =
        with(Criterion("ORD", "OPTCUR"), [](auto& c) { c.strike = 820000000; });
    const OfflineMsgCriterion participant =
        with(Criterion("ORD"), [](auto& c) { SetFieldText(c.participant, "P01"); });
    // Shown when there are no criteria, yet refused by `all`, whose market is CD.
    MessageRecord market0 = Record("SYS");
    market0.market = 0;

    struct Case {
        const char* what;
        std::vector<OfflineMsgCriterion> criteria;
        MessageRecord record;
        bool shown;
    } cases[] = {
        {"no criteria", {}, market0, true},
        {"end before the log time", {endsBefore}, Record("SYS"), false},
        {"another criterion still takes it", {endsBefore, all}, Record("SYS"), true},
        {"approved takes TAP", {approved}, Record("TAP"), true},
        {"approved leaves TRD", {approved}, Record("TRD"), false},
        {"approved leaves TRJ", {approved}, Record("TRJ"), false},
        {"CLI with the account after CLI", {client}, Record("ORD", "x CLI AC1 y"), true},
        {"CLI with the account alone", {client}, Record("ORD", "x AC1 y"), false},
        {"futures with a strike match any strike", {futuresStrike}, Record("ORD"), true},
        {"options with a strike", {optionsStrike}, Record("ORD", "", "OPTCUR"), false},
        {"the participant as a word", {participant}, Record("ORD", "by P01 at"), true},
        {"the participant inside a word", {participant}, Record("ORD", "by P012 at"), false},
        {"a system category, no contract test", {Criterion("SYS", "OPTCUR")}, Record("SYS"), true},
        {"market 0", {all}, market0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchOfflineMsgFilter(c.criteria, c.record), c.shown) << c.what;
}
