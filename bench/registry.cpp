// The settings store: the cost of a burst of changes (a market watch's layout, a logoff) made
// durable in a store of about 100 KB, and of reading values by name in a key that holds many.

#include "platform/registry/Registry.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zreg;

namespace {

constexpr int kStoreValues = 2000; // about 100 KB of settings
constexpr int kBurst = 50;

// A store file of its own with kStoreValues values spread over 20 user keys.
class StoreFixture {
public:
    StoreFixture() {
        qputenv("ZOVA_REGISTRY", m_dir.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        for (int user = 0; user < 20; ++user) {
            HKEY key = 0;
            RegCreateKeyEx(HKEY_CURRENT_USER,
                           QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\CD\\%1")
                               .arg(1000 + user),
                           &key);
            for (int i = 0; i < kStoreValues / 20; ++i)
                RegSetString(key, QStringLiteral("OnLine Filter%1").arg(i),
                             QStringLiteral("0,1,0,1,1,0,1,0,0,1,1,1,0,%1").arg(i));
            if (user == 0)
                m_key = key;
            else
                RegCloseKey(key);
        }
        RegFlushKey(m_key);
    }
    ~StoreFixture() { RegCloseKey(m_key); }
    HKEY Key() const { return m_key; }

private:
    QTemporaryDir m_dir;
    HKEY m_key = 0;
};

void BM_BurstOfChangesMadeDurable(benchmark::State& state) {
    StoreFixture store;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            RegSetString(store.Key(), QStringLiteral("PaneInfo%1").arg(i), QString::number(round));
        RegFlushKey(store.Key());
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_BurstOfChangesMadeDurable)->Unit(benchmark::kMillisecond);

void BM_ReadByNameInALargeKey(benchmark::State& state) {
    StoreFixture store;
    int i = 0;
    QString text;
    for (auto _ : state) {
        RegGetString(store.Key(), QStringLiteral("ONLINE FILTER%1").arg(i), &text);
        benchmark::DoNotOptimize(text);
        i = (i + 37) % (kStoreValues / 20);
    }
}
BENCHMARK(BM_ReadByNameInALargeKey);

} // namespace

BENCHMARK_MAIN();
