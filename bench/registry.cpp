// The settings store: the cost of a burst of changes (a market watch's layout, a logoff) made
// durable in a store of about 100 KB, and of reading values by name in a key that holds many.
//
// Beside each, the bare reference doing the same work in the same run: the same keys and values
// in ordered maps by lower-case name; the burst's values set, then the whole store written out
// as text (a section per key, a quoted name and text per value) to a file of its own under a
// temporary name, flushed to disk, renamed over the old one and its folder flushed, as the store
// makes a change durable; a value read by its name in any case. Both check the last value of the
// burst and the texts read.

#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

using namespace zreg;

namespace {

constexpr int kStoreValues = 2000; // about 100 KB of settings
constexpr int kBurst = 50;

QString KeyPath(int user) {
    return QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW\\User Settings\\CD\\%1").arg(1000 + user);
}
QString FilterName(int i) {
    return QStringLiteral("OnLine Filter%1").arg(i);
}
QString FilterText(int i) {
    return QStringLiteral("0,1,0,1,1,0,1,0,0,1,1,1,0,%1").arg(i);
}

// A store file of its own with kStoreValues values spread over 20 user keys.
class StoreFixture {
public:
    StoreFixture() {
        qputenv("ZOVA_REGISTRY", m_dir.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        for (int user = 0; user < 20; ++user) {
            HKEY key = 0;
            RegCreateKeyEx(HKEY_CURRENT_USER,
                           KeyPath(user),
                           &key);
            for (int i = 0; i < kStoreValues / 20; ++i)
                RegSetString(key, FilterName(i), FilterText(i));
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
    QString last;
    if (RegGetString(store.Key(), QStringLiteral("PaneInfo%1").arg(kBurst - 1), &last) != 0 ||
        last != QString::number(round - 1))
        state.SkipWithError("the burst was not kept");
}
BENCHMARK(BM_BurstOfChangesMadeDurable)->Unit(benchmark::kMillisecond);

void BM_ReadByNameInALargeKey(benchmark::State& state) {
    StoreFixture store;
    int i = 0;
    QString text;
    for (auto _ : state) {
        RegGetString(store.Key(), QStringLiteral("ONLINE FILTER%1").arg(i), &text);
        benchmark::DoNotOptimize(text);
        if (text != FilterText(i)) {
            state.SkipWithError("another text read");
            break;
        }
        i = (i + 37) % (kStoreValues / 20);
    }
}
BENCHMARK(BM_ReadByNameInALargeKey);


// --- the bare reference ---

// The keys' values by lower-case name (each with its name as written), written whole to a file
// of their own.
class BareStore {
public:
    BareStore() : m_path(m_dir.filePath(QStringLiteral("bare.reg"))) {
        for (int user = 0; user < 20; ++user)
            m_keys.push_back({KeyPath(user), {}});
        for (int user = 0; user < 20; ++user)
            for (int i = 0; i < kStoreValues / 20; ++i)
                Set(user, FilterName(i), FilterText(i));
    }
    // The keys by user, as the store's key handles name them.
    void Set(int user, const QString& name, const QString& text) {
        m_keys[size_t(user)].second[name.toLower()] = {name, text};
    }
    bool Get(int user, const QString& name, QString* text) const {
        const Values& values = m_keys[size_t(user)].second;
        const auto value = values.find(name.toLower());
        if (value == values.end()) return false;
        *text = value->second.second;
        return true;
    }
    // The store written out whole and made durable.
    bool Write() const {
        QString out;
        for (const auto& [path, values] : m_keys) {
            out += QLatin1Char('[') + path + QStringLiteral("]\n");
            for (const auto& [lower, value] : values)
                out += Quote(value.first) + QLatin1Char('=') + Quote(value.second) +
                       QLatin1Char('\n');
            out += QLatin1Char('\n');
        }
        const QByteArray bytes = out.toUtf8();
        const QByteArray target = QFile::encodeName(m_path);
        QByteArray temp = target + ".XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() &&
                  ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok && ::rename(temp.constData(), target.constData()) == 0;
        const int folder = ::open(QFile::encodeName(m_dir.path()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return ok;
    }

private:
    static QString Quote(const QString& text) {
        QString out;
        out.reserve(text.size() + 2);
        out += QLatin1Char('"');
        for (QChar c : text) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
        return out;
    }

    QTemporaryDir m_dir;
    QString m_path;
    using Values = std::map<QString, std::pair<QString, QString>>;
    std::vector<std::pair<QString, Values>> m_keys;
};

void BM_BareBurstOfChangesMadeDurable(benchmark::State& state) {
    BareStore store;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            store.Set(0, QStringLiteral("PaneInfo%1").arg(i), QString::number(round));
        if (!store.Write()) state.SkipWithError("not written");
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    QString last;
    if (!store.Get(0, QStringLiteral("PaneInfo%1").arg(kBurst - 1), &last) ||
        last != QString::number(round - 1))
        state.SkipWithError("the burst was not kept");
}
BENCHMARK(BM_BareBurstOfChangesMadeDurable)->Unit(benchmark::kMillisecond);

void BM_BareReadByNameInALargeKey(benchmark::State& state) {
    BareStore store;
    int i = 0;
    QString text;
    for (auto _ : state) {
        store.Get(0, QStringLiteral("ONLINE FILTER%1").arg(i), &text);
        benchmark::DoNotOptimize(text);
        if (text != FilterText(i)) {
            state.SkipWithError("another text read");
            break;
        }
        i = (i + 37) % (kStoreValues / 20);
    }
}
BENCHMARK(BM_BareReadByNameInALargeKey);

} // namespace

BENCHMARK_MAIN();
