// The Short Descriptor dialog's Search with "ALL" over 50,000 named contracts, until the list
// has painted its first page: every short descriptor of the market walked in record order, its
// contract read by token, a row of eight texts added to the list. Beside it, in the same run:
// - BareSqliteSearchAll: the same work on bare SQLite, the floor: the same records in tables
//   laid out as the local database's (the short descriptors in record order, the contracts with
//   their token key column and its index), read by prepared statements, the same eight texts
//   formatted into the same list, which paints its first page; the rows checked.
#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShortDescRecords.h"
#include "platform/db/DbEngine.h"
#include "platform/win/DialogItems.h"
#include "quotes/ShortDescriptorDlg.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QComboBox>
#include <QDate>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int kContracts = BenchOnce() ? 500 : 50000;
constexpr int kMarket = 1;
constexpr char kUserDb[] = "User1001";
constexpr int kStrikes = 40;

// The contracts: per symbol and expiry a future and calls and puts of 40 strikes; each named.
std::vector<ContractRecord> MakeContracts() {
    std::vector<ContractRecord> out;
    int32_t token = 1001;
    for (int s = 0; int(out.size()) < kContracts; ++s)
        for (int e = 0; e < 12 && int(out.size()) < kContracts; ++e)
            for (int k = -1; k < kStrikes && int(out.size()) < kContracts; ++k)
                for (const char* type : {"CE", "PE"}) {
                    ContractRecord c{};
                    c.token = token++;
                    SetFieldText(c.instrumentName, k < 0 ? "FUTCUR" : "OPTCUR");
                    SetFieldText(c.symbol,
                                 "S" + QByteArray::number(s).rightJustified(3, '0') + "INR");
                    SetFieldText(c.series, "XX");
                    c.expiryDate =
                        int32_t(QDate(1980, 1, 1).daysTo(QDate(2030, 1 + e, 24)) * 86400 + 52200);
                    c.strikePrice = k < 0 ? -1 : 700000000 + k * 2500000;
                    SetFieldText(c.optionType, k < 0 ? "XX" : type);
                    c.priceDecimals = 4;
                    out.push_back(c);
                    if (k < 0 || int(out.size()) == kContracts) break;
                }
    return out;
}

ShortDescRecord NameOf(const ContractRecord& c, int i) {
    ShortDescRecord d{};
    d.token = c.token;
    SetFieldText(d.text, "SD" + QByteArray::number(i).rightJustified(6, '0'));
    d.tokenKind = 1;
    return d;
}

// The row the dialog shows for a contract and its name, as its eight texts.
QStringList RowTexts(const ContractRecord& c, const QString& name, int16_t code) {
    QStringList texts{
        name,
        gHandler.MarketTypeToText(code),
        FieldString(c.instrumentName),
        FieldString(c.symbol),
        FieldString(c.series) == QLatin1String("XX") ? QString() : FieldString(c.series),
        QString(),
        QString(),
        FieldString(c.optionType) == QLatin1String("XX") ? QString() : FieldString(c.optionType)};
    if (c.expiryDate != -1) {
        QByteArray date;
        gHandler.FormatHostDate(c.expiryDate, date);
        texts[5] = QString::fromLatin1(date);
    }
    if (c.strikePrice != -1) {
        QByteArray format;
        BuildFloatFormat(format, -1, gHandler.GetSymbolDecimals(TrimmedFieldText(c.symbol)), 0);
        texts[6] = QString::asprintf(format.constData(), c.strikePrice * 1e-7);
    }
    return texts;
}

// The dialog on the market's databases, with every contract named.
struct Dialog {
    BenchDatabases databases{kUserDb};
    std::vector<ContractRecord> contracts = MakeContracts();
    QPointer<CShortDescriptorDlg> dialog;

    Dialog() {
        const DbThreadTasks& tasks = *CurrentThreadTasks();
        const DbTaskBlock& common = tasks.blocks[0];
        const DbTaskBlock& user = tasks.blocks[2 + kMarket];
        zdb::TrBegin("fill", common.task);
        for (const ContractRecord& c : contracts)
            if (zdb::FillNew(ComRec::SECURITY, &c, common.task, common.dbn) != zdb::kOkay)
                std::abort();
        zdb::TrEnd(common.task);
        zdb::TrBegin("names", user.task);
        for (size_t i = 0; i < contracts.size(); ++i) {
            const ShortDescRecord d = NameOf(contracts[i], int(i));
            if (zdb::FillNew(IdvRec::SHORT_DESC, &d, user.task, user.dbn) != zdb::kOkay)
                std::abort();
        }
        zdb::TrEnd(user.task);
        gApp.m_Sessions[kMarket].m_bLoggedOn = 1;
        gApp.m_nCurrentMarket = kMarket;
        dialog = new win::Final<CShortDescriptorDlg>();
        dialog->CreateHandle();
        dialog->show();
    }
    ~Dialog() { delete dialog.data(); }
};

QTreeWidget* ListOf(QWidget* dialog) {
    return qobject_cast<QTreeWidget*>(win::GetDlgItem(dialog, CShortDescriptorDlg::IdList));
}

// The list has laid out and painted its first page.
void Show(QTreeWidget* list) {
    QCoreApplication::processEvents();
    list->viewport()->repaint();
}

// The first and last rows are those of the first and last contract.
bool RowsRight(QTreeWidget* list, const std::vector<ContractRecord>& contracts) {
    if (list->topLevelItemCount() != int(contracts.size())) return false;
    for (const int i : {0, int(contracts.size()) - 1}) {
        const QStringList want =
            RowTexts(contracts[size_t(i)], FieldString(NameOf(contracts[size_t(i)], i).text), 1);
        for (int c = 0; c < want.size(); ++c)
            if (list->topLevelItem(i)->text(c) != want[c]) return false;
    }
    return true;
}

void SearchAll(benchmark::State& state) {
    Dialog& d = SharedFixture<Dialog>();
    QTreeWidget* list = ListOf(d.dialog);
    auto* names = qobject_cast<QComboBox*>(
        win::GetDlgItem(d.dialog.data(), CShortDescriptorDlg::IdDescriptor));
    for (auto _ : state) {
        names->setEditText(QStringLiteral("ALL"));
        d.dialog->OnSearch();
        Show(list);
        state.PauseTiming();
        if (!RowsRight(list, d.contracts)) {
            state.SkipWithError("the list is not the named contracts");
            break;
        }
        list->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(SearchAll)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(5));

// The bare database: the contracts by token, the names in record order.
class BareNames : public BareSqliteDb {
public:
    BareNames(const zdb::DbSchema& schema, const std::vector<ContractRecord>& contracts)
        : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* insertName = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, ComRec::SECURITY)) &&
               Exec("CREATE TABLE names(id INTEGER PRIMARY KEY, rec BLOB NOT NULL)") &&
               PrepareInsert(ComRec::SECURITY, &insert) &&
               Prepare("INSERT INTO names(rec) VALUES(?1)", &insertName) &&
               Prepare("SELECT rec FROM names ORDER BY id", &m_names) &&
               PrepareFind("rec", ComRec::SECURITY, ComKey::SECURITY_TOKEN, &m_find) &&
               Exec("BEGIN");
        for (size_t i = 0; m_ok && i < contracts.size(); ++i) {
            const ContractRecord& c = contracts[i];
            const ShortDescRecord d = NameOf(c, int(i));
            m_ok = Blob(insert, 1, &c, sizeof c);
            int n = 1;
            for (const int key : schema.Record(ComRec::SECURITY)->keys) {
                const std::string encoded = schema.EncodeFromRecord(*schema.Key(key), &c);
                m_ok = m_ok && sqlite3_bind_blob(insert, ++n, encoded.data(), int(encoded.size()),
                                                 SQLITE_TRANSIENT) == SQLITE_OK;
            }
            m_ok = m_ok && Step(insert) == SQLITE_DONE && Blob(insertName, 1, &d, sizeof d) &&
                   Step(insertName) == SQLITE_DONE;
        }
        m_ok = m_ok && Exec("COMMIT");
    }

    // Every name in record order with its contract, into the list; false on a failed read.
    bool List(QTreeWidget* list, const zdb::DbSchema& schema) {
        const zdb::DbKey& tokenKey = *schema.Key(ComKey::SECURITY_TOKEN);
        bool ok = true;
        while (ok && sqlite3_step(m_names) == SQLITE_ROW) {
            ShortDescRecord d{};
            ok = sqlite3_column_bytes(m_names, 0) == int(sizeof d);
            if (!ok) break;
            std::memcpy(&d, sqlite3_column_blob(m_names, 0), sizeof d);
            ContractRecord c{};
            c.token = d.token;
            const std::string key = schema.EncodeFromRecord(tokenKey, &c);
            ok = Blob(m_find, 1, key.data(), key.size());
            const bool found = ok && sqlite3_step(m_find) == SQLITE_ROW &&
                               sqlite3_column_bytes(m_find, 0) == int(sizeof c);
            if (found) std::memcpy(&c, sqlite3_column_blob(m_find, 0), sizeof c);
            sqlite3_reset(m_find);
            // A name whose contract is gone is left out, as the local database does.
            if (found) new QTreeWidgetItem(list, RowTexts(c, FieldString(d.text), d.tokenKind));
        }
        sqlite3_reset(m_names);
        return ok;
    }

private:
    sqlite3_stmt* m_names = nullptr;
    sqlite3_stmt* m_find = nullptr;
};

void BareSqliteSearchAll(benchmark::State& state) {
    Dialog& d = SharedFixture<Dialog>();
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BareNames bare(schema, d.contracts);
    if (!bare.Ok()) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    // A list like the dialog's, in its place.
    QTreeWidget* shown = ListOf(d.dialog);
    QTreeWidget list(d.dialog);
    list.setColumnCount(shown->columnCount());
    list.setHeaderLabels([shown] {
        QStringList labels;
        for (int c = 0; c < shown->columnCount(); ++c)
            labels << shown->headerItem()->text(c);
        return labels;
    }());
    for (int c = 0; c < shown->columnCount(); ++c)
        list.setColumnWidth(c, shown->columnWidth(c));
    list.setGeometry(shown->geometry());
    list.show();
    shown->hide();
    for (auto _ : state) {
        const bool read = bare.List(&list, schema);
        Show(&list);
        state.PauseTiming();
        if (!read || !RowsRight(&list, d.contracts)) {
            state.SkipWithError("the bare list is not the named contracts");
            break;
        }
        list.clear();
        state.ResumeTiming();
    }
    list.clear();
    shown->show();
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BareSqliteSearchAll)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(5));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
