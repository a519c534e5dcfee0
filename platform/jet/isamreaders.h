// Inside the installable-format sources (isamsource.h): the readers of
// each format, each turning files into tables of typed values.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/jet/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/variant.h"

namespace jet::isam {

// One table of a source: its columns as the catalogue keeps them (texts
// with the width their longest value needs) and its rows, each value of
// its column's type or Null.
struct ExternalTable {
  QString name;
  int code_page = 0;  // the code page its texts were read in (0: Windows-1252)
  std::vector<FieldInfo> columns;
  std::vector<std::vector<rtl::Variant>> rows;
};

// Raises 3274: `file` is not a readable file of `format`, for `reason`.
[[noreturn]] void Unreadable(const QString &file, const QString &format, const QString &reason);
// The whole file (3274 when it cannot be read).
QByteArray ReadWhole(const QString &file, const QString &format);
// The converter for the code page `code_page` that `file` declares for its
// texts; 3274 naming the file and the code page when the system has none.
rtl::CodePageText TextCodePage(const QString &file, const QString &format, int code_page);
// The currency column `column` of `table`, whose values were read as
// numbers (Double): currency when every amount fits the engine's currency,
// else a column of numbers, so that no amount is lost or refused.
void CurrencyOrNumbers(ExternalTable &table, size_t column);
// The file beside `file` with the same base name and the extension `ext`
// (".dbt"), in any case; empty when there is none.
QString Companion(const QString &file, const QString &ext);

// Little- and big-endian numbers inside a byte array (0 past its end).
quint32 U8(const QByteArray &b, qsizetype at);
quint32 Le16(const QByteArray &b, qsizetype at);
quint32 Le32(const QByteArray &b, qsizetype at);
quint32 Be16(const QByteArray &b, qsizetype at);
quint32 Be32(const QByteArray &b, qsizetype at);

// The code page a dBase or FoxPro table's language mark (header byte 29)
// stands for; 0 (Windows-1252) for none.
int DbfCodePage(unsigned char mark);

// The tables of each format.
ExternalTable ReadDbf(const QString &file, const QString &format);
ExternalTable ReadParadox(const QString &file, const QString &format);
std::vector<ExternalTable> ReadWorkbook(const QString &file, const QString &format);
ExternalTable ReadText(const QString &file, const QString &format);

}  // namespace jet::isam
