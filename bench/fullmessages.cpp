// Paging the full message window through a day's stored messages: End, then 100 Page Ups, over
// 50,000 messages of the currency-derivatives market under an offline filter of three criteria
// ("SYS"; "TRD" approved; "ORD" naming a participant), on pages of 40 rows. One iteration is one
// page (the first an End); its time is the time per page.
// Beside it, in the same run:
// - BareSqlitePages: the bare SQLite work of the same pages: the message table laid out as the
//   local database's (the record and its key columns, their indexes, the same journal
//   settings), walked newest first by the time key from the page's oldest message, each record
//   tested against the same filter, until the page's rows are full. Its pages are checked
//   against the window's.

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GGrid.h"
#include "localdb/MessageRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "messages/FullMessageWindow.h"
#include "messages/OfflineFilter.h"
#include "platform/db/DbEngine.h"
#include "platform/win/VirtualKeys.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/support/SourceTree.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fewer when the tests run the benchmarks once.
const int kMessages = BenchOnce() ? 2000 : 50000;
const int kPageUps = BenchOnce() ? 5 : 100;
constexpr int kRows = 40;
constexpr int16_t kSlot = kMarketCD;
constexpr int32_t kFirstTime = 1481000000;

// The i-th stored message: one time each, every seventh of two lines; categories in turn.
MessageRecord Message(int i) {
    static const char* const kCategories[] = {"SYS", "ORD", "TRD", "TAP", "OTH", "ORD", "CLI"};
    MessageRecord r{};
    r.logTime = kFirstTime + i;
    SetMessageSeq(r, uint64_t(i + 1));
    SetFieldText(r.category, kCategories[i % 7]);
    SetFieldText(r.instrument, "FUTCUR");
    SetFieldText(r.symbol, "USDINR");
    SetFieldText(r.optionType, "XX");
    r.strike = -1;
    r.market = kSlot;
    r.lineCount = int16_t(i % 7 == 3 ? 2 : 1);
    std::snprintf(r.lines[0], sizeof r.lines[0], "10:%02d:%02d  M/C :1  %s %d %s P%02d ",
                  i / 60 % 60, i % 60, kCategories[i % 7], i, i % 2 ? "BUY" : "SELL", i % 13);
    if (r.lineCount > 1) std::snprintf(r.lines[1], sizeof r.lines[1], "\tsecond line of %d", i);
    return r;
}

std::vector<OfflineMsgCriterion> Filter() {
    const auto criterion = [](const char* code) {
        OfflineMsgCriterion c{};
        SetFieldText(c.market, "CD");
        SetFieldText(c.code, code);
        SetFieldText(c.instrument, "ALL");
        SetFieldText(c.optionType, "ALL");
        return c;
    };
    OfflineMsgCriterion approved = criterion("TRD");
    approved.tradeStatus = 1;
    OfflineMsgCriterion participant = criterion("ORD");
    SetFieldText(participant.participant, "P05");
    return {criterion("SYS"), approved, participant};
}

// A page as the window shows it: its rows from the oldest message down.
using Page = std::vector<QString>;

// The window over its databases, the messages stored, the filter set.
struct Stage {
    BenchDatabases dbs{"User7"};
    std::unique_ptr<CFullMessageWindow> window;

    Stage() {
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kMessages; ++i) {
            const MessageRecord r = Message(i);
            if (zdb::FillNew(IdvRec::MESSAGE, &r, user.task, user.dbn) != zdb::kOkay) std::abort();
        }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        gApp.m_nFullMsgLines = kRows;
        gApp.CreateFonts();
        window.reset(new win::Final<CFullMessageWindow>);
        window->resize(800, kRows * CFullMessageWindow::kRowHeight);
        window->Criteria() = Filter();
    }
    ~Stage() {
        window.reset();
        gLocalDB->CloseDatabase(kSlot, nullptr);
        gLocalDB->CloseDatabase(-1, nullptr);
        gLocalDB->TermTransactionFileService();
    }

    Page Shown() const {
        Page page;
        for (int row = 0; row < kRows; ++row)
            page.push_back(window->Grid()->GetItemText(row, 0));
        return page;
    }
};

Stage& TheStage() {
    return SharedFixture<Stage>();
}

// The pages of End and the Page Ups, as the window shows them: the reference of the bare walk.
std::vector<Page>& WindowPages() {
    static std::vector<Page> pages;
    return pages;
}

void WindowPaging(benchmark::State& state) {
    Stage& stage = TheStage();
    int64_t page = 0;
    for (auto _ : state) {
        if (page % (kPageUps + 1) == 0)
            stage.window->OnKeyDown(win::VK_END);
        else
            stage.window->OnKeyDown(win::VK_PRIOR);
        if (stage.window->NoMessages() || stage.window->Grid()->GetItemText(0, 0).isEmpty())
            state.SkipWithError("no page");
        if (page <= kPageUps) {
            state.PauseTiming();
            WindowPages().push_back(stage.Shown());
            state.ResumeTiming();
        }
        ++page;
    }
}
BENCHMARK(WindowPaging)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(kPageUps + 1);

// The bare database: the message table, the messages inserted.
class BareMessages : public BareSqliteDb {
public:
    explicit BareMessages(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        const zdb::DbKey& time = *schema.Key(IdvKey::MESSAGE_TIME);
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::MESSAGE)) &&
               PrepareInsert(IdvRec::MESSAGE, &insert) &&
               Prepare("SELECT rec, " + zdb::KeyColumn(IdvKey::MESSAGE_TIME) + " FROM " +
                           zdb::TableName(IdvRec::MESSAGE) + " WHERE " +
                           zdb::KeyColumn(IdvKey::MESSAGE_TIME) + " <= ?1 ORDER BY " +
                           zdb::KeyColumn(IdvKey::MESSAGE_TIME) + " DESC",
                       &m_older) &&
               Exec("BEGIN");
        for (int i = 0; m_ok && i < kMessages; ++i) {
            const MessageRecord r = Message(i);
            m_ok = Blob(insert, 1, &r, sizeof r);
            int column = 1;
            std::vector<std::string> keys;
            for (const int key : schema.Record(IdvRec::MESSAGE)->keys)
                keys.push_back(schema.EncodeFromRecord(*schema.Key(key), &r));
            for (const std::string& k : keys)
                m_ok = m_ok && Blob(insert, ++column, k.data(), k.size());
            m_ok = m_ok && Step(insert) == SQLITE_DONE;
        }
        m_ok = m_ok && Exec("COMMIT");
        MessageRecord newest{};
        newest.logTime = std::numeric_limits<int32_t>::max();
        m_newest = schema.EncodeFromRecord(time, &newest);
    }

    // The page of whole messages that pass the filter, from the key's message back (a Page Up
    // shows again the message the page above began with); the key moves to the page's oldest
    // message. False when the walk failed.
    bool OlderPage(std::string& key, const std::vector<OfflineMsgCriterion>& filter, Page& page) {
        std::vector<const MessageRecord*> kept;
        std::vector<MessageRecord> records;
        records.reserve(kRows);
        if (!Blob(m_older, 1, key.data(), key.size())) return false;
        int lines = 0;
        int result;
        while ((result = sqlite3_step(m_older)) == SQLITE_ROW) {
            if (sqlite3_column_bytes(m_older, 0) != int(sizeof(MessageRecord))) break;
            MessageRecord r;
            std::memcpy(&r, sqlite3_column_blob(m_older, 0), sizeof r);
            if (!MatchOfflineMsgFilter(filter, r)) continue;
            if (lines + r.lineCount > kRows) break;
            lines += r.lineCount;
            records.push_back(r);
            key.assign(static_cast<const char*>(sqlite3_column_blob(m_older, 1)),
                       size_t(sqlite3_column_bytes(m_older, 1)));
            if (lines == kRows) break;
        }
        sqlite3_reset(m_older);
        if (result != SQLITE_ROW && result != SQLITE_DONE) return false;
        page.assign(kRows, QString());
        int row = 0;
        for (auto r = records.rbegin(); r != records.rend(); ++r)
            for (int i = 0; i < r->lineCount; ++i)
                page[size_t(row++)] = QString::fromLatin1(r->lines[i]);
        return true;
    }
    const std::string& Newest() const { return m_newest; }

private:
    sqlite3_stmt* m_older = nullptr;
    std::string m_newest;
};

void BareSqlitePages(benchmark::State& state) {
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BareMessages bare(schema);
    if (!bare.Ok()) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    const std::vector<OfflineMsgCriterion> filter = Filter();
    std::string key;
    int64_t page = 0;
    for (auto _ : state) {
        if (page % (kPageUps + 1) == 0) key = bare.Newest();
        Page shown;
        if (!bare.OlderPage(key, filter, shown)) {
            state.SkipWithError("the walk failed");
            break;
        }
        state.PauseTiming();
        const bool same =
            page >= int64_t(WindowPages().size()) || shown == WindowPages()[size_t(page)];
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("a page differs from the window's");
            break;
        }
        ++page;
    }
}
BENCHMARK(BareSqlitePages)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(kPageUps + 1);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
