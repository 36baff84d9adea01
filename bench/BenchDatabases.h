#pragma once

// The local databases of a benchmark: a database root of its own on drive D, the common database
// and one user's individual database (slot 1) made from the real schemas and opened through
// gLocalDB on the tasks of the calling thread. A setup that fails aborts the benchmark.

#include "localdb/AssetRecords.h"
#include "localdb/DbFileGroups.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "localdb/ThreadTasks.h"
#include "protocol/FieldText.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

class BenchDatabases {
public:
    explicit BenchDatabases(const char* user) {
        qputenv("ZOVA_DRIVES", m_dir.path().toLocal8Bit());
        const QString root = m_dir.filePath(QStringLiteral("D/ZOVACDDB-PLW"));
        for (const auto& [name, schema] :
             {std::pair{DbFiles::kCommonDbName, DbFiles::kCommonSchema},
              std::pair{user, DbFiles::kIndividualSchema}}) {
            const QString folder = root + '/' + name;
            QDir().mkpath(folder);
            QFile::copy(SourcePath("resources/db/") + schema, folder + '/' + name + ".dbd");
        }
        SetThreadTasksLookup([] {
            thread_local DbThreadTasks tasks;
            return &tasks;
        });
        // A stage kept until the process ends leaves no folder behind either (the list is made
        // first, so that it outlives the removal at exit).
        Folders() << m_dir.path();
        static const int removal = std::atexit([] {
            for (const QString& folder : Folders())
                QDir(folder).removeRecursively();
        });
        (void)removal;
        m_root = root;
        if (!gLocalDB) gLocalDB = new CLocalDB; // an application object may have made it
        if (gLocalDB->InitTransactionFileService(root.toLocal8Bit().constData()) != 0 ||
            gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "bench", "", -1,
                                   nullptr) != 0 ||
            gLocalDB->OpenDatabase("", "", 0, user, "s", "benchU", "", 1, nullptr) != 0)
            std::abort();
    }

    // The SQLite file of the database `name`.
    QString DataFile(const char* name) const { return m_root + '/' + name + '/' + name + ".db"; }

private:
    static QStringList& Folders() {
        static QStringList folders;
        return folders;
    }
    QTemporaryDir m_dir;
    QString m_root;
};

// The i-th of a run of currency futures on asset 1 from a first token, each expiring a day
// after the one before.
inline ContractRecord BenchFuture(int32_t firstToken, int i) {
    ContractRecord c{};
    c.token = firstToken + i;
    c.assetToken = 1;
    SetFieldText(c.instrumentName, "FUTCUR");
    SetFieldText(c.symbol, "USDINR");
    SetFieldText(c.series, "XX");
    SetFieldText(c.optionType, "XX");
    c.expiryDate = 1600000000 + i * 86400;
    c.strikePrice = -1;
    c.priceDecimals = 4;
    return c;
}

// The symbol of the i-th of a run of contracts: "S000", "S001" and on.
inline void BenchSymbol(int contract, char (&out)[11]) {
    std::snprintf(out, sizeof out, "S%03d", contract);
}

// The future of the contract-th symbol on a token and an expiry: the contracts the trades of the
// trade benches are on.
inline ContractRecord BenchSymbolFuture(int32_t token, int contract, int32_t expiry) {
    ContractRecord r{};
    r.token = token;
    SetFieldText(r.instrumentName, "FUTCUR");
    BenchSymbol(contract, r.symbol);
    SetFieldText(r.series, "XX");
    r.expiryDate = expiry;
    r.strikePrice = -1;
    SetFieldText(r.optionType, "XX");
    return r;
}

// The lot multiplier and price decimals of the futures' asset (StageFuturesAsset).
inline constexpr int32_t kFuturesLot = 1000;
inline constexpr int16_t kFuturesDecimals = 4;

// The futures' instrument (201, FUTCUR) and their asset (token 1, USDINR) at a deal price: a new
// contract is taken only with its asset.
inline void StageFuturesAsset(int32_t dealPrice) {
    InstrumentRecord future{};
    future.instrumentId = 201;
    SetFieldText(future.instrumentName, "FUTCUR");
    AssetRecord asset{};
    asset.token = 1;
    asset.dealPrice = dealPrice;
    SetFieldText(asset.name, "USDINR");
    asset.multiplier = kFuturesLot;
    asset.precision = kFuturesDecimals;
    if (gLocalDB->WriteInstrumentRecord(201, future, 0) != 0 ||
        gLocalDB->InitialiseAssetDB(asset, 0) != 0)
        std::abort();
}
