// What the compaction of "Backup" and of the exit costs on a database of
// the shop's real size (50 000 stock rows, 1 000 000 journal rows): the
// DAO component's CompactDatabase (the quick check of the file, the
// compacted copy, the full check of the copy and its writing back into the
// file), beside SQLite's VACUUM INTO alone, the copy it cannot do without.
// Each run compacts a fresh copy of the database, in the page cache.
// ORBISCA_BENCH_DB names the generated database (made once when missing).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include "bench/large_database.h"
#include "dao/vudaodatabase.h"
#include "platform/jet/jetsql.h"

namespace {

// A fresh copy of the large database in `folder`.
QString FreshCopy(const QTemporaryDir &folder) {
  const QString path = folder.filePath(QStringLiteral("orbisca4.mdb"));
  QFile::remove(path);
  QFile::copy(bench::LargeDatabasePath(), path);
  return path;
}

void BM_VacuumInto(benchmark::State &state) {
  QTemporaryDir folder;
  const QString copy = folder.filePath(QStringLiteral("copia.mdb"));
  sqlite3 *db = nullptr;
  sqlite3_open_v2(QFile::encodeName(bench::LargeDatabasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  jet::InstallSqliteExtensions(db);
  const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(copy) + "'";
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(copy);
    state.ResumeTiming();
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
  }
  sqlite3_close(db);
}

void BM_CompactDatabase(benchmark::State &state) {
  QTemporaryDir folder;
  dao::TVuDaoDatabase database;
  for (auto _ : state) {
    state.PauseTiming();
    const QString path = FreshCopy(folder);
    state.ResumeTiming();
    try {
      database.CompactDatabase(path);
    } catch (const std::exception &e) {
      state.SkipWithError(e.what());
      break;
    }
  }
}

BENCHMARK(BM_VacuumInto)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompactDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
