// The printed lists on a database of the shop's real size (50 000 stock
// rows, 1 000 000 journal rows over two years): a week of the journal
// ("Lista Movimenti") and the stock list of one distributor ("Lista
// Giacenze"), opened through the selection form's datasets and their record
// filters and walked, beside the bare SQLite statement that reads the same
// rows in the same order; and the week's journal prepared into its finished
// pages from the kept template. The database is ORBISCA_BENCH_DB, or the
// generated one the other benchmarks share (made once when missing).
//
// Then a year of a busy shop (a database of its own): the whole stock list,
// the whole journal list and the returns list prepared from their kept
// templates in one run, each one's pages a second, the ratios of the rates
// and the peak memory beside the bytes of the finished pages.
//
// Each of the four lists over the whole of a month's, a year's and five
// years' database (bench/large_database.h), as "Stampa" prepares it with
// the report looking at the application's events as in the program, beside
// the bare baseline of the same list (bench/bare_list.h): the same rows read
// with SQLite, the same texts and lines drawn with QPainter into recorded
// pictures, in the same run; and each list's peak resident memory with all
// its finished pages kept, as its preview holds them.
// And the year's journal list run as the command runs it, with the resident
// memory before it and after its preview has closed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <ctime>
#include <memory>

#include "app/menulogic.h"
#include "app/selezioneform.h"
#include "app/stampe.h"
#include "bench/bare_list.h"
#include "bench/large_database.h"
#include "bench/memory.h"
#include "bench/qt_main.h"
#include "platform/jet/jetsql.h"
#include "platform/rtl/datetime.h"
#include "platform/vcl/forms.h"
#include "report/engine/component/kvreport.h"
#include "report/engine/component/kvslots.h"
#include "tools/lib/orbiscadb.h"

namespace {

const tools::LargeDatabaseOptions kOptions{};
constexpr double kWeekStart = 400;  // days after the journal's first day
constexpr double kWeek = 6;
const char *const kDistributor = "F3";  // one of the seven

// A copy of `source` of the benchmark's own in `folder` under the temporary
// folder, made once per run by the caller.
QString CopyToFolder(const QString &source, const QString &folder_name) {
  const QString folder = QDir::temp().filePath(folder_name);
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/orbisca4.mdb");
  QFile::copy(source, path);
  return path;
}

// A copy of its own of the shared database, made once per run.
QString DatabasePath() {
  static const QString copy = [] {
    const QByteArray env = qgetenv("ORBISCA_BENCH_DB");
    QString source = QString::fromLocal8Bit(env);
    if (source.isEmpty()) {
      source = QDir::temp().filePath(QStringLiteral("orbisca_bench_%1.mdb").arg(kOptions.journal_rows));
      if (!QFileInfo::exists(source)) tools::CreateLargeDatabase(source, kOptions);
    }
    return CopyToFolder(source, QStringLiteral("orbisca_lists_bench"));
  }();
  return copy;
}

// The main window's logic and the selection form over the database at
// `path`, with the criteria the week's benchmarks use.
struct Lists {
  explicit Lists(const QString &path) {
    logic.percorso = QFileInfo(path).absolutePath() + QLatin1Char('/');  // the copy's folder
    logic.Database->SetDatabase(path);
    logic.Database->Open();
    logic.Periodo->Open();
    form = std::make_unique<app::Tselezioneform>(nullptr, &logic);
    app::TCriteri &week = form->Logic->selezione.giornale;
    week.da = kOptions.first_day + kWeekStart;
    week.a = week.da + kWeek;
    form->Logic->selezione.giacenze.fornitore = QString::fromLatin1(kDistributor);
  }
  ~Lists() {
    form.reset();
    logic.Database->Close();
  }
  Lists(const Lists &) = delete;
  Lists &operator=(const Lists &) = delete;
  app::TMenuLogic logic;
  std::unique_ptr<app::Tselezioneform> form;
};

// Made on first use; freed by main while Qt is still there (the form's
// fonts need it).
std::unique_ptr<Lists> &TheLists() {
  static std::unique_ptr<Lists> lists;
  return lists;
}

Lists &Get() {
  if (!TheLists()) TheLists() = std::make_unique<Lists>(DatabasePath());
  return *TheLists();
}

int Walk(app::TStampeLogic &stampe, app::TLista which) {
  int rows = 0;
  if (stampe.Open(which)) {
    vcl::TDataSet *ds = stampe.DataSetOf(which);
    for (ds->First(); !ds->Eof(); ds->Next()) ++rows;
  }
  stampe.Close(which);
  return rows;
}

void BM_JournalWeekThroughTheFilter(benchmark::State &state) {
  app::TStampeLogic &stampe = *Get().form->Logic;
  int rows = 0;
  for (auto _ : state) rows = Walk(stampe, app::TLista::Movimenti);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_JournalWeekThroughTheFilter)->Unit(benchmark::kMillisecond);

void BM_StockOfOneDistributorThroughTheFilter(benchmark::State &state) {
  app::TStampeLogic &stampe = *Get().form->Logic;
  int rows = 0;
  for (auto _ : state) rows = Walk(stampe, app::TLista::Giacenze);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_StockOfOneDistributorThroughTheFilter)->Unit(benchmark::kMillisecond);

// The same rows read by SQLite alone, in the lists' orders.
void BareRows(benchmark::State &state, const char *sql, const std::function<void(sqlite3_stmt *)> &bind) {
  sqlite3 *db = nullptr;
  sqlite3_open_v2(DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  jet::InstallSqliteExtensions(db);
  sqlite3_stmt *s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  int rows = 0;
  for (auto _ : state) {
    bind(s);
    rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
      ++rows;
    }
    sqlite3_reset(s);
  }
  state.counters["rows"] = rows;
  sqlite3_finalize(s);
  sqlite3_close(db);
}

void BM_JournalWeekBareSql(benchmark::State &state) {
  BareRows(state,
           "SELECT g.Progressivo, g.Data, g.Tipo, g.Barcode18, s.Testata, s.Descrizione, s.Fornitore, s.CD, "
           "s.Periodo, s.Scadenza, g.Quantita, g.Prezzo_A, g.Prezzo_V FROM Giornale g LEFT JOIN Giacenza s ON "
           "g.Barcode18 = s.Barcode18 WHERE g.Data >= ?1 AND g.Data < ?2 + 1 "
           "ORDER BY s.Testata COLLATE JETTEXT, g.Barcode18 COLLATE JETTEXT, g.Data",
           [](sqlite3_stmt *s) {
             sqlite3_bind_double(s, 1, kOptions.first_day + kWeekStart);
             sqlite3_bind_double(s, 2, kOptions.first_day + kWeekStart + kWeek);
           });
}
BENCHMARK(BM_JournalWeekBareSql)->Unit(benchmark::kMillisecond);

void BM_StockOfOneDistributorBareSql(benchmark::State &state) {
  BareRows(state, "SELECT * FROM Giacenza WHERE Fornitore = ?1 ORDER BY Testata COLLATE JETTEXT",
           [](sqlite3_stmt *s) { sqlite3_bind_text(s, 1, kDistributor, -1, SQLITE_STATIC); });
}
BENCHMARK(BM_StockOfOneDistributorBareSql)->Unit(benchmark::kMillisecond);

// The week's journal prepared from the kept template: the work between
// "Stampa" and the preview.
void BM_JournalWeekPrepared(benchmark::State &state) {
  app::TStampeLogic &stampe = *Get().form->Logic;
  report::TkvReport report(nullptr);
  report.SetShowProgress(false);
  report.ProcessMessages = [] {};
  stampe.SetReport(&report);
  report.LoadFromFile(QStringLiteral(ORBISCA_SOURCE_DIR "/app/templates/Report4_2.kvf"));
  int pages = 0;
  for (auto _ : state) {
    stampe.Open(app::TLista::Movimenti);
    if (!report.PrepareReport()) state.SkipWithError(report.ErrorText().toStdString().c_str());
    pages = report.EMFPages().Count();
    stampe.Close(app::TLista::Movimenti);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_JournalWeekPrepared)->Unit(benchmark::kMillisecond)->Iterations(2);

// A year of a busy shop: 40 000 stock rows and 400 000 journal rows over
// 365 days, generated once under the temporary folder and copied per run.
const tools::LargeDatabaseOptions kYear{40000, 400000, 365};

QString YearDatabasePath() {
  static const QString copy = [] {
    const QString source = QDir::temp().filePath(QStringLiteral("orbisca_bench_year_%1.mdb").arg(kYear.journal_rows));
    if (!QFileInfo::exists(source)) tools::CreateLargeDatabase(source, kYear);
    return CopyToFolder(source, QStringLiteral("orbisca_year_bench"));
  }();
  return copy;
}

// One list prepared from its kept template as "Stampa" does it: the
// dataset opened under the selection, then the pages made.
struct Prepared {
  int pages = 0;
  double seconds = 0;
  // The processor time it took: the rates are of it, so that other work on
  // the machine does not move them.
  double cpu_seconds = 0;
  double peak = 0;        // the resident memory at its peak
  double peak_rise = 0;   // how far the resident memory rose at its peak
  double page_bytes = 0;  // the finished pages' own bytes
  double PagesPerSecond() const { return cpu_seconds > 0 ? pages / cpu_seconds : 0; }
};

Prepared PrepareList(benchmark::State &state, app::TStampeLogic &stampe, report::TkvReport &report, app::TLista which) {
  report.ClearReport();
  report.EMFPages().Clear();
  report.LoadFromFile(QStringLiteral(ORBISCA_SOURCE_DIR "/app/templates/") + app::UseOf(which).template_file);
  Prepared done;
  const double start = bench::SettledMemory();
  bench::ResetPeakMemory();
  const auto begin = std::chrono::steady_clock::now();
  const std::clock_t cpu_begin = std::clock();
  if (!stampe.Open(which) || !report.PrepareReport()) state.SkipWithError("a list did not prepare");
  done.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  done.cpu_seconds = double(std::clock() - cpu_begin) / CLOCKS_PER_SEC;
  done.peak = bench::PeakMemory();
  done.peak_rise = done.peak - start;
  done.pages = report.EMFPages().Count();
  done.page_bytes = bench::FinishedPageBytes(report);
  stampe.Close(which);
  return done;
}

// The stock list over every article and the journal list and the returns
// list over the first `days` days of the year (all of it: no dates
// chosen), in one run: each one's pages a second, the stock list's rate
// over each journal list's, and the journal's peak memory beside the bytes
// of its pages. Run on a tenth, a
// third and all of the year, the memory beyond the pages stays flat.
void BM_YearListsPrepared(benchmark::State &state) {
  TheLists().reset();  // one selection form at a time: the templates name it
  Lists year(YearDatabasePath());
  app::TStampeLogic &stampe = *year.form->Logic;
  stampe.selezione = {};
  const auto days = int(state.range(0));
  if (days < kYear.days) stampe.selezione.giornale.a = kYear.first_day + days - 1;
  report::TkvReport report(nullptr);
  report.SetShowProgress(false);
  report.ProcessMessages = [] {};
  stampe.SetReport(&report);
  Prepared stock, journal, returns;
  for (auto _ : state) {
    stock = PrepareList(state, stampe, report, app::TLista::Giacenze);
    journal = PrepareList(state, stampe, report, app::TLista::Movimenti);
    returns = PrepareList(state, stampe, report, app::TLista::Resi);
  }
  state.counters["stock_pages"] = stock.pages;
  state.counters["stock_s"] = stock.seconds;
  state.counters["stock_cpu_s"] = stock.cpu_seconds;
  state.counters["stock_pages_per_s"] = stock.PagesPerSecond();
  state.counters["journal_pages"] = journal.pages;
  state.counters["journal_s"] = journal.seconds;
  state.counters["journal_cpu_s"] = journal.cpu_seconds;
  state.counters["journal_pages_per_s"] = journal.PagesPerSecond();
  state.counters["rate_ratio"] = journal.PagesPerSecond() > 0 ? stock.PagesPerSecond() / journal.PagesPerSecond() : 0;
  state.counters["returns_pages"] = returns.pages;
  state.counters["returns_s"] = returns.seconds;
  state.counters["returns_pages_per_s"] = returns.PagesPerSecond();
  state.counters["returns_rate_ratio"] =
      returns.PagesPerSecond() > 0 ? stock.PagesPerSecond() / returns.PagesPerSecond() : 0;
  state.counters["journal_peak_rise_MiB"] = journal.peak_rise / bench::kMiB;
  state.counters["journal_pages_MiB"] = journal.page_bytes / bench::kMiB;
  state.counters["journal_beyond_pages_MiB"] = (journal.peak_rise - journal.page_bytes) / bench::kMiB;
  state.counters["peak_MiB"] = journal.peak / bench::kMiB;
}
BENCHMARK(BM_YearListsPrepared)
    ->Arg(kYear.days / 10)
    ->Arg(kYear.days / 3)
    ->Arg(kYear.days)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---- the four lists beside the bare baseline ----------------------------------------

// The rows of each list for the whole selection (every article, every
// movement, the stock expired by today, every return) in the list's
// order, as bare SQL; %1 is today's day number.
const char *BareSql(app::TLista which) {
  switch (which) {
    case app::TLista::Giacenze:
      return "SELECT * FROM Giacenza ORDER BY Testata COLLATE JETTEXT";
    case app::TLista::Scaduti:
      return "SELECT * FROM Giacenza WHERE Scadenza < %1 + 1 AND Giacenza <> 0 ORDER BY Testata COLLATE JETTEXT";
    case app::TLista::Movimenti:
      return "SELECT g.Data, g.Tipo, g.Barcode18, s.Testata, s.Descrizione, s.Fornitore, s.CD, s.Periodo, "
             "g.Quantita, g.Prezzo_A, g.Prezzo_V, g.Quantita * g.Prezzo_A AS Valore_A, "
             "g.Quantita * g.Prezzo_V AS Valore_V FROM Giornale g LEFT JOIN Giacenza s ON g.Barcode18 = s.Barcode18 "
             "ORDER BY s.Testata COLLATE JETTEXT, g.Barcode18 COLLATE JETTEXT, g.Data";
    case app::TLista::Resi:
      return "SELECT g.Data, g.Tipo, g.Barcode18, s.Testata, s.Descrizione, s.Fornitore, s.CD, s.Periodo, "
             "g.Quantita, g.Prezzo_A, g.Prezzo_V, g.Quantita * g.Prezzo_A AS Valore_A, "
             "g.Quantita * g.Prezzo_V AS Valore_V FROM Giornale g LEFT JOIN Giacenza s ON g.Barcode18 = s.Barcode18 "
             "WHERE g.Tipo = 'R' ORDER BY s.Fornitore COLLATE JETTEXT, s.Testata COLLATE JETTEXT, "
             "g.Barcode18 COLLATE JETTEXT, g.Data";
  }
  return "";
}

// The database of a shop's size (bench/large_database.h, generated once
// under the temporary folder) and its copy for the run.
QString SizedDatabasePath(const bench::ShopSize &size) {
  return CopyToFolder(bench::ShopDatabasePath(size), QStringLiteral("orbisca_lists_") + QLatin1String(size.name));
}

// Each of the four lists over the whole of a database of `size`: prepared
// through the program's path (the selection form's dataset opened under
// its filter, the kept template prepared), and drawn by the bare baseline
// (bench/bare_list.h) from the same rows; each one's pages a processor
// second and the ratio of the baseline's time to the program's.
void ListsBesideTheBaseline(benchmark::State &state, const bench::ShopSize &size) {
  TheLists().reset();  // one selection form at a time: the templates name it
  const QString path = SizedDatabasePath(size);
  Lists lists(path);
  app::TStampeLogic &stampe = *lists.form->Logic;
  stampe.selezione = {};
  report::TkvReport report(nullptr);
  report.SetShowProgress(false);
  // No ProcessMessages of its own: the report looks at the application's
  // events as the program's lists do.
  stampe.SetReport(&report);
  sqlite3 *db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  jet::InstallSqliteExtensions(db);
  const std::pair<app::TLista, const char *> lists_named[] = {{app::TLista::Giacenze, "stock"},
                                                              {app::TLista::Movimenti, "journal"},
                                                              {app::TLista::Scaduti, "expired"},
                                                              {app::TLista::Resi, "returns"}};
  for (auto _ : state) {
    for (const auto &[which, label] : lists_named) {
      // ORBISCA_BENCH_LIST=journal (or stock, expired, returns) runs that list alone, to profile it.
      const QByteArray only = qgetenv("ORBISCA_BENCH_LIST");
      if (!only.isEmpty() && only != label) continue;
      const Prepared done = PrepareList(state, stampe, report, which);
      // The baseline, from the same template's layout.
      bench::BareList bare(report);
      QString sql_text = QString::fromLatin1(BareSql(which));
      if (sql_text.contains(QStringLiteral("%1"))) sql_text = sql_text.arg(std::trunc(rtl::Date()));
      const QByteArray sql = sql_text.toUtf8();
      const std::clock_t cpu_begin = std::clock();
      const int bare_pages = bare.Run(db, sql.constData());
      const double bare_cpu = double(std::clock() - cpu_begin) / CLOCKS_PER_SEC;
      const std::string l(label);
      state.counters[l + "_pages"] = done.pages;
      state.counters[l + "_pages_per_s"] = done.PagesPerSecond();
      // The resident memory at its peak while the list was made, its
      // finished pages all kept (as the preview holds them).
      state.counters[l + "_peak_MiB"] = done.peak / bench::kMiB;
      state.counters[l + "_pages_MiB"] = done.page_bytes / bench::kMiB;
      state.counters[l + "_bare_pages"] = bare_pages;
      state.counters[l + "_bare_pages_per_s"] = bare_cpu > 0 ? bare_pages / bare_cpu : 0;
      // How many times the baseline's time per page the list takes.
      state.counters[l + "_x_bare"] = bare_pages > 0 && done.pages > 0 && bare_cpu > 0
                                          ? (done.cpu_seconds / done.pages) / (bare_cpu / bare_pages)
                                          : 0;
    }
  }
  sqlite3_close(db);
}

// A month of a shop: 4 000 stock rows, 40 000 journal rows over 30 days.
void BM_MonthListsBesideTheBaseline(benchmark::State &state) { ListsBesideTheBaseline(state, bench::kMonth); }
BENCHMARK(BM_MonthListsBesideTheBaseline)->Iterations(1)->Unit(benchmark::kSecond);

void BM_YearListsBesideTheBaseline(benchmark::State &state) { ListsBesideTheBaseline(state, bench::kYear); }
BENCHMARK(BM_YearListsBesideTheBaseline)->Iterations(1)->Unit(benchmark::kSecond);

// Five years of a busy shop: 150 000 stock rows and 2 000 000 journal
// rows, the journal list some 50 000 pages.
void BM_FiveYearListsBesideTheBaseline(benchmark::State &state) { ListsBesideTheBaseline(state, bench::kFiveYears); }
BENCHMARK(BM_FiveYearListsBesideTheBaseline)->Iterations(1)->Unit(benchmark::kSecond);

// The year's journal list as "Stampa" runs it, the preview closed at once:
// the resident memory before the command and after it, when the preview
// has closed and the list's pages and dataset are gone.
void BM_YearListMemoryAfterThePreview(benchmark::State &state) {
  TheLists().reset();
  Lists year(YearDatabasePath());
  app::TStampeLogic &stampe = *year.form->Logic;
  stampe.selezione = {};
  // The templates where the program finds them: the data folder.
  for (const QString &name : app::kListTemplates)
    QFile::copy(QStringLiteral(ORBISCA_SOURCE_DIR "/app/templates/") + name, year.logic.percorso + name);
  report::TkvReport report(nullptr);
  report.SetShowProgress(false);
  report.ProcessMessages = [] {};
  stampe.SetReport(&report);
  stampe.Ask = [](app::TLista) { return true; };
  // The program runs in its data folder.
  const QString saved_dir = QDir::currentPath();
  QDir::setCurrent(year.logic.percorso);
  // The preview closes as soon as it would show.
  const report::TkvPreviewFormClass saved = report::KvPreviewFormClass();
  report::KvPreviewFormClass() = [](vcl::TComponent *) -> report::TkvPreview * { return nullptr; };
  double before = 0, peak = 0, after = 0;
  for (auto _ : state) {
    before = bench::SettledMemory();
    bench::ResetPeakMemory();
    stampe.Stampa(app::TLista::Movimenti);
    peak = bench::PeakMemory();
    after = bench::StatusBytes("VmRSS");  // as the program left it
  }
  report::KvPreviewFormClass() = saved;
  QDir::setCurrent(saved_dir);
  state.counters["before_MiB"] = before / bench::kMiB;
  state.counters["peak_MiB"] = peak / bench::kMiB;
  state.counters["after_MiB"] = after / bench::kMiB;
  state.counters["kept_MiB"] = (after - before) / bench::kMiB;
}
BENCHMARK(BM_YearListMemoryAfterThePreview)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithApplication(argc, argv, false, [] { TheLists().reset(); });
}
