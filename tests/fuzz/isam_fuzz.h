// The installable-format readers' fuzz targets share this: the input's
// first byte picks a variant of the files (the memo file's kind, the text
// file's layout), the next four give the length of the table's file, which
// follows, and the rest is its companion (memo file or "schema.ini"). A
// table that is read must hold only what its file can give: every value of
// its column's type or Null, every text in the code page it was read in.
// Anything else aborts the run as a finding; a refusal is an EJetError.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/jet/isamreaders.h"
#include "platform/jet/jeterror.h"

namespace isamfuzz {

struct Input {
  unsigned char variant = 0;
  QByteArray table, companion;
};

inline bool Split(const std::uint8_t *data, std::size_t size, Input *in) {
  constexpr std::size_t kHead = 5;
  if (size < kHead) return false;
  const std::size_t length = data[1] | data[2] << 8 | data[3] << 16 | static_cast<std::size_t>(data[4]) << 24;
  const std::size_t main = std::min(length, size - kHead);
  in->variant = data[0];
  in->table = QByteArray(reinterpret_cast<const char *>(data + kHead), static_cast<qsizetype>(main));
  in->companion =
      QByteArray(reinterpret_cast<const char *>(data + kHead + main), static_cast<qsizetype>(size - kHead - main));
  return true;
}

// A fresh folder holding `files` (name, bytes); the path of the first.
inline QString Files(const std::vector<std::pair<QString, QByteArray>> &files) {
  static QTemporaryDir dir;
  QDir folder(dir.path());
  for (const QString &old : folder.entryList(QDir::Files)) folder.remove(old);
  for (const auto &[name, bytes] : files) {
    QFile f(folder.filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(bytes);
  }
  return folder.filePath(files.front().first);
}

[[noreturn]] inline void Finding(const char *what, const QString &detail) {
  std::fprintf(stderr, "finding: %s: %s\n", what, detail.toUtf8().constData());
  std::abort();
}

inline bool Fits(const rtl::Variant &v, int type) {
  using rtl::VarType;
  if (v.IsNull()) return true;
  switch (type) {
    case jet::dbText:
    case jet::dbMemo:
      return v.Type() == VarType::String;
    case jet::dbByte:
    case jet::dbInteger:
    case jet::dbLong:
      return v.Type() == VarType::Integer;
    case jet::dbSingle:
    case jet::dbDouble:
      return v.Type() == VarType::Double;
    case jet::dbCurrency:
      return v.Type() == VarType::Currency;
    case jet::dbDate:
      return v.Type() == VarType::Date;
    case jet::dbBoolean:
      return v.Type() == VarType::Boolean;
    case jet::dbLongBinary:
      return v.Type() == VarType::Bytes;
    default:
      return false;
  }
}

// `names_elsewhere`: the field names may come from another file (a text
// table's "schema.ini", read as the program reads its ini files) rather
// than the table's own, and are not judged.
inline void Judge(const jet::isam::ExternalTable &t, bool names_elsewhere = false) {
  constexpr int kUtf16 = 1200;  // texts in Unicode: any character
  const bool any_text = t.code_page == kUtf16;
  const rtl::CodePageText page(any_text ? 0 : t.code_page);
  if (!any_text && !page.Valid()) Finding("a table read in a code page with no converter", t.name);
  auto text = [&](const QString &s, const char *what) {
    if (!any_text && !page.Holds(s)) Finding(what, QStringLiteral("%1 in code page %2").arg(s).arg(t.code_page));
  };
  for (const jet::FieldInfo &c : t.columns)
    if (!names_elsewhere) text(c.name, "a field name outside the code page");
  for (const auto &row : t.rows) {
    if (row.size() != t.columns.size()) Finding("a row of another width", t.name);
    for (size_t i = 0; i < row.size(); ++i) {
      if (!Fits(row[i], t.columns[i].type))
        Finding("a value of another type than its field's",
                QStringLiteral("%1.%2 (type %3)").arg(t.name, t.columns[i].name).arg(t.columns[i].type));
      if (row[i].Type() == rtl::VarType::String) text(row[i].AsString(), "a text outside the code page");
    }
  }
}

// Runs `read`, judging what it gives; a refusal ends the input.
template <class F>
void ReadAndJudge(F &&read, bool names_elsewhere = false) {
  try {
    for (const jet::isam::ExternalTable &t : read()) Judge(t, names_elsewhere);
  } catch (const jet::EJetError &) {
  }
}

}  // namespace isamfuzz
