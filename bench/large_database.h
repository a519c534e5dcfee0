// The databases of a shop's real sizes the benchmarks share. The default
// one (50 000 stock rows, 1 000 000 journal rows): ORBISCA_BENCH_DB names
// it; otherwise it is generated once under the temporary folder and kept
// between runs. Beside it, a month, a year and five years of a busy shop
// (ShopSizes), each generated once under the temporary folder the same way.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>

#include "tools/lib/orbiscadb.h"

namespace bench {

inline const tools::LargeDatabaseOptions kLargeDatabase{};

inline QString LargeDatabasePath() {
  const QByteArray env = qgetenv("ORBISCA_BENCH_DB");
  const QString path =
      env.isEmpty() ? QDir::temp().filePath(QStringLiteral("orbisca_bench_%1.mdb").arg(kLargeDatabase.journal_rows))
                    : QString::fromLocal8Bit(env);
  if (!QFileInfo::exists(path)) tools::CreateLargeDatabase(path, kLargeDatabase);
  return path;
}

// A shop's data after some time: stock rows, journal rows and the days
// they spread over.
struct ShopSize {
  const char *name;
  tools::LargeDatabaseOptions options;
};

// NOLINTBEGIN(readability-magic-numbers): the sizes are the benchmarks' data
inline const ShopSize kMonth{"month", {4000, 40000, 30}};
inline const ShopSize kYear{"year", {40000, 400000, 365}};
inline const ShopSize kFiveYears{"five_years", {150000, 2000000, 1826}};
// NOLINTEND(readability-magic-numbers)
inline const std::array<const ShopSize *, 3> kShopSizes{&kMonth, &kYear, &kFiveYears};

// The database of `size`, generated under the temporary folder when it is
// not there yet.
inline QString ShopDatabasePath(const ShopSize &size) {
  const QString path = QDir::temp().filePath(QStringLiteral("orbisca_bench_%1_%2_%3.mdb")
                                                 .arg(size.options.stock_rows)
                                                 .arg(size.options.journal_rows)
                                                 .arg(size.options.days));
  if (!QFileInfo::exists(path)) {
    // Made under another name and renamed, so a run stopped halfway leaves
    // no half-filled database to the next one.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    tools::CreateLargeDatabase(part, size.options);
    QFile::rename(part, path);
  }
  return path;
}

}  // namespace bench
