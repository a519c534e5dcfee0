// The DAO grid over a stock of 10 000 records, sorted as the archive shows
// it: opening the table under a grid that holds every record
// (exoLoadAllRecords) and going to its last record there, each beside the
// same done under a grid that holds only the rows that fit, in the same run
// and on the same file. The database is generated once per run in the
// temporary folder.
// And the stock archive ("Gestione Giacenze") at a month, a year and five
// years of a shop: the grid with automatic widths bound to the main
// window's open stock table as the archive window binds it, beside bare
// SQLite reading every column of every row of the same table; and the
// resident memory before the archive opens and after it has closed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/archivio.h"
#include "app/menulogic.h"
#include "bench/large_database.h"
#include "bench/memory.h"
#include "bench/qt_main.h"
#include "dao/vudaodatabase.h"
#include "dao/vudaogrid.h"
#include "dao/vudaotable.h"
#include "platform/vcl/forms.h"
#include "tools/lib/orbiscadb.h"

namespace {

constexpr int kStock = 10000;

QString DatabasePath() {
  static const QString path = [] {
    const QString p = QDir::temp().filePath(QStringLiteral("orbisca_grid_bench_%1.mdb").arg(kStock));
    QFile::remove(p);
    tools::LargeDatabaseOptions options;
    options.stock_rows = kStock;
    options.journal_rows = 1000;
    tools::CreateLargeDatabase(p, options);
    return p;
  }();
  return path;
}

// A shown form with the grid over the stock, the table closed.
struct GridOnStock {
  explicit GridOnStock(bool load_all) {
    database.SetDatabase(DatabasePath());
    database.Open();
    stock.SetDatabase(&database);
    stock.SetTableName(QStringLiteral("Giacenza"));
    stock.SetSortedBy({QStringLiteral("[Barcode18] ASC")});
    source.SetDataSet(&stock);
    form.SetBounds(0, 0, 640, 480);
    grid = new dao::TVuDaoDBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 620, 460);
    grid->SetDataSource(&source);
    if (load_all) grid->SetExOptions({dao::exoLoadAllRecords});
    form.Show();
  }
  ~GridOnStock() {
    grid->SetDataSource(nullptr);
    stock.Close();
  }
  dao::TVuDaoDatabase database;
  dao::TVuDaoTable stock;
  vcl::TDataSource source;
  vcl::TForm form{nullptr};
  dao::TVuDaoDBGrid *grid = nullptr;
};

void OpenUnderGrid(benchmark::State &state, bool load_all) {
  GridOnStock g(load_all);
  int rows = 0;
  for (auto _ : state) {
    g.stock.Open();
    rows = g.grid->RowCount();
    g.stock.Close();
  }
  state.counters["rows"] = rows;
}

void LastUnderGrid(benchmark::State &state, bool load_all) {
  GridOnStock g(load_all);
  g.stock.Open();
  for (auto _ : state) {
    g.stock.Last();
    g.stock.First();
  }
}

void Grid_OpenShowingTheRowsThatFit(benchmark::State &state) { OpenUnderGrid(state, false); }
void Grid_OpenLoadingAllRecords(benchmark::State &state) { OpenUnderGrid(state, true); }
void Grid_LastAndFirstShowingTheRowsThatFit(benchmark::State &state) { LastUnderGrid(state, false); }
void Grid_LastAndFirstLoadingAllRecords(benchmark::State &state) { LastUnderGrid(state, true); }

// Every column of every stock row read as text through SQLite alone.
double BareStockRead(const QString &file, int &rows) {
  QElapsedTimer t;
  t.start();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM Giacenza", -1, &st, nullptr);
  rows = 0;
  size_t bytes = 0;
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
      sqlite3_column_text(st, c);
      bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
    }
    ++rows;
  }
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// The stock archive opened at one of the shop's sizes (the argument is its
// index in bench::kShopSizes): the grid bound to the open stock table and
// unbound again, then the bare read, in every iteration.
void BM_StockArchiveAutoSized(benchmark::State &state) {
  const bench::ShopSize &size = *bench::kShopSizes[static_cast<size_t>(state.range(0))];
  state.SetLabel(size.name);
  const QString source = bench::ShopDatabasePath(size);
  QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("orbisca_grid_bench.XXXXXX")));
  const QString file = folder.filePath(QStringLiteral("orbisca4.mdb"));
  QFile::copy(source, file);
  app::TMenuLogic logic;
  logic.percorso = QDir::toNativeSeparators(folder.path()) + QDir::separator();
  logic.OpenArchives();
  app::TTestateForm form;
  double grid_s = 0, bare_s = 0;
  int rows = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    form.Bind(logic.ds_giacenze);
    grid_s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    state.SetIterationTime(grid_s);
    form.Bind(nullptr);
    bare_s = BareStockRead(file, rows);
  }
  state.counters["rows"] = rows;
  state.counters["grid_s"] = grid_s;
  state.counters["bare_s"] = bare_s;
  state.counters["ratio"] = bare_s > 0 ? grid_s / bare_s : 0;
  logic.CloseArchives();
}

// The stock archive opened and closed as its command runs it, its window
// shown and painted, at one of the shop's sizes: the resident memory before
// and after, as the program leaves it (the goal: within 10 MB).
void BM_StockArchiveMemoryAfterClose(benchmark::State &state) {
  const bench::ShopSize &size = *bench::kShopSizes[static_cast<size_t>(state.range(0))];
  state.SetLabel(size.name);
  QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("orbisca_grid_bench.XXXXXX")));
  const QString file = folder.filePath(QStringLiteral("orbisca4.mdb"));
  QFile::copy(bench::ShopDatabasePath(size), file);
  app::TMenuLogic logic;
  logic.percorso = QDir::toNativeSeparators(folder.path()) + QDir::separator();
  logic.OpenArchives();
  double before = 0, peak = 0, after = 0;
  for (auto _ : state) {
    auto form = std::make_unique<app::TTestateForm>(nullptr);
    before = bench::SettledMemory();
    bench::ResetPeakMemory();
    app::TArchivioLogic(&logic).Run(app::TArchivio::Giacenze, [&form](const app::TArchivioUse &use) {
      form->Bind(use.source);
      form->SetCaption(use.caption);
      form->Show();
      QApplication::processEvents();
      form->Hide();
      form->Bind(nullptr);
    });
    form.reset();
    QApplication::processEvents();
    peak = bench::PeakMemory();
    after = bench::StatusBytes("VmRSS");  // as the program left it
  }
  state.counters["before_MiB"] = before / bench::kMiB;
  state.counters["peak_MiB"] = peak / bench::kMiB;
  state.counters["after_MiB"] = after / bench::kMiB;
  state.counters["kept_MiB"] = (after - before) / bench::kMiB;
  logic.CloseArchives();
}

}  // namespace

BENCHMARK(BM_StockArchiveMemoryAfterClose)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_StockArchiveAutoSized)->DenseRange(0, 2)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(Grid_OpenShowingTheRowsThatFit)->Unit(benchmark::kMillisecond);
BENCHMARK(Grid_OpenLoadingAllRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(Grid_LastAndFirstShowingTheRowsThatFit)->Unit(benchmark::kMillisecond);
BENCHMARK(Grid_LastAndFirstLoadingAllRecords)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return bench::RunWithApplication(argc, argv); }
