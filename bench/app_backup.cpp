// "Backup" and the exit's backup at a shop's sizes (the argument is the
// index in bench::kShopSizes), each on a fresh copy of the database in a
// data folder of its own, beside a floor measured in the same run on
// another copy: SQLite's integrity check with the program's collation,
// VACUUM INTO a new file, and zlib's deflate of the compacted file in the
// 32 KiB blocks of the cabinet's MSZIP at the level the cabinet uses. The
// ratios are of processor time; the command's own checks, repair and
// compaction and the archive are what it does beyond the floor.
#include <sqlite3.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <memory>

#include "app/backup.h"
#include "app/menulogic.h"
#include "bench/large_database.h"
#include "bench/memory.h"
#include "bench/qt_main.h"
#include "bench/timed.h"
#include "platform/jet/jetsql.h"
#include "platform/vcl/dialogs.h"

namespace {

using bench::Seconds;
using bench::Timed;

// A data folder holding a copy of the size's database.
std::unique_ptr<QTemporaryDir> FolderWithCopy(const bench::ShopSize &size) {
  auto folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("orbisca_backup_bench.XXXXXX")));
  QFile::copy(bench::ShopDatabasePath(size), folder->filePath(QStringLiteral("orbisca4.mdb")));
  return folder;
}

// The floor on the copy in `folder`; false when a step failed.
bool Floor(const QTemporaryDir &folder) {
  sqlite3 *db = nullptr;
  const QByteArray file = QFile::encodeName(folder.filePath(QStringLiteral("orbisca4.mdb")));
  const QByteArray compacted = QFile::encodeName(folder.filePath(QStringLiteral("compacted.mdb")));
  if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  jet::InstallSqliteExtensions(db);
  bool ok = sqlite3_exec(db, "PRAGMA integrity_check", nullptr, nullptr, nullptr) == SQLITE_OK;
  const QByteArray vacuum = "VACUUM INTO '" + compacted + "'";
  ok = ok && sqlite3_exec(db, vacuum.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  QFile in(QString::fromLocal8Bit(compacted));
  if (!ok || !in.open(QIODevice::ReadOnly)) return false;
  constexpr qint64 kBlock = 32 * 1024;  // MSZIP's blocks
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);  // NOLINT: zlib's raw deflate
  std::vector<unsigned char> out(size_t(deflateBound(&zs, kBlock)));
  size_t packed = 0;
  for (QByteArray block = in.read(kBlock); !block.isEmpty(); block = in.read(kBlock)) {
    deflateReset(&zs);
    zs.next_in = reinterpret_cast<Bytef *>(block.data());
    zs.avail_in = uInt(block.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    packed += out.size() - zs.avail_out;
  }
  deflateEnd(&zs);
  benchmark::DoNotOptimize(packed);
  return true;
}

// The program's logic over the copy in `folder`, its tables open as after
// the start.
struct Program {
  explicit Program(const QTemporaryDir &folder) {
    logic.percorso = QDir::toNativeSeparators(folder.path()) + QDir::separator();
    logic.OpenArchives();
  }
  ~Program() { logic.CloseArchives(); }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;
  app::TMenuLogic logic;
};

void BM_BackupAgainstTheFloor(benchmark::State &state) {
  const bench::ShopSize &size = *bench::kShopSizes[static_cast<size_t>(state.range(0))];
  state.SetLabel(size.name);
  int messages = 0;
  const vcl::TDialogResponder previous = vcl::SetDialogResponder([&messages](vcl::TDialogRequest &) {
    ++messages;
    return vcl::mrOk;
  });
  Seconds floor, backup, exit;
  double before = 0, after = 0;
  for (auto _ : state) {
    const auto floor_folder = FolderWithCopy(size);
    floor = Timed([&] {
      if (!Floor(*floor_folder)) state.SkipWithError("the floor failed");
    });
    const auto backup_folder = FolderWithCopy(size);
    {
      Program program(*backup_folder);
      app::TBackup command(&program.logic);
      before = bench::SettledMemory();
      backup = Timed([&] { command.btn_backupClick(); });
      after = bench::StatusBytes("VmRSS");  // as the command left it
    }
    const auto exit_folder = FolderWithCopy(size);
    {
      Program program(*exit_folder);
      app::TExitBackup written = app::TExitBackup::Failed;
      exit = Timed([&] {
        program.logic.CloseArchives();
        written = app::ExitBackup(program.logic, {}, nullptr);
      });
      if (written != app::TExitBackup::Written) state.SkipWithError("the exit's backup was not written");
    }
  }
  vcl::SetDialogResponder(previous);
  if (messages > 0) state.SkipWithError("a message was shown");
  state.counters["floor_s"] = floor.wall;
  state.counters["floor_cpu_s"] = floor.cpu;
  state.counters["backup_s"] = backup.wall;
  state.counters["backup_cpu_s"] = backup.cpu;
  state.counters["exit_s"] = exit.wall;
  state.counters["exit_cpu_s"] = exit.cpu;
  state.counters["backup_kept_MiB"] = (after - before) / bench::kMiB;
  state.counters["backup_x_floor"] = floor.cpu > 0 ? backup.cpu / floor.cpu : 0;
  state.counters["exit_x_floor"] = floor.cpu > 0 ? exit.cpu / floor.cpu : 0;
}
BENCHMARK(BM_BackupAgainstTheFloor)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) { return bench::RunWithApplication(argc, argv); }
