// Paradox tables: the ".db" file opens with a little-endian header (record
// size, header size, block size in KiB, record count, first data block,
// field count, file version; from version 4 on the code page), then one
// type and width byte pair per field, the table name and the field names.
// The records fill linked blocks after the header; each block gives the
// next one's number and the size of its records less one record. Values
// are big-endian with the sign bit turned over, so an all-zero field is
// blank (Null). Memo and binary fields keep their beginning in the record
// and the whole value in the ".mb" file: a block of its own, or a slot of
// a block shared by small memos.
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/jet/isamreaders.h"
#include "platform/jet/paradoxformat.h"

namespace jet::isam {

namespace {

using namespace paradox;

constexpr double kMsPerDay = 86400000.0;
constexpr int kMemoInfo = 10;
constexpr int kKiB = 1024;
constexpr int kBlockHead = 6;
constexpr int kExtendedHeaderVersion = 5;  // file versions from 4.0 on
constexpr int kLongNamesVersion = 12;      // 7.0: table names of 261 bytes
constexpr int kSingleMemoBlock = 2, kSharedMemoBlock = 3;
constexpr int kSlotsAt = 12, kSlotSize = 5, kChunk = 16;

// The byte offsets, sizes and marks of the file's layout, as its format
// places them.
// NOLINTBEGIN(readability-magic-numbers)

quint64 BeN(const QByteArray &b, qsizetype at, int n) {
  quint64 v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

double Number(quint64 u) {
  u = (u & 0x8000000000000000ull) != 0 ? (u & ~0x8000000000000000ull) : ~u;
  double d = 0;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

int JetType(unsigned char type) {
  switch (type) {
    case pxDate:
    case pxTime:
    case pxTimestamp:
      return dbDate;
    case pxShort:
      return dbInteger;
    case pxLong:
    case pxAutoInc:
      return dbLong;
    case pxCurrency:
      return dbCurrency;
    case pxNumber:
      return dbDouble;
    case pxLogical:
      return dbBoolean;
    case pxMemo:
    case pxFormattedMemo:
      return dbMemo;
    case pxBlob:
    case pxOle:
    case pxGraphic:
    case pxBytes:
      return dbLongBinary;
    default:
      return dbText;
  }
}

// The width each fixed-size kind of field takes; 0 for the kinds whose
// width the header chooses.
int TypeWidth(unsigned char type) {
  switch (type) {
    case pxLogical:
      return 1;
    case pxShort:
      return 2;
    case pxDate:
    case pxLong:
    case pxAutoInc:
    case pxTime:
      return 4;
    case pxCurrency:
    case pxNumber:
    case pxTimestamp:
      return 8;
    default:
      return 0;
  }
}

QString TypeName(unsigned char type) {
  switch (type) {
    case pxDate:
      return QStringLiteral("data");
    case pxShort:
      return QStringLiteral("intero breve");
    case pxLong:
      return QStringLiteral("intero lungo");
    case pxAutoInc:
      return QStringLiteral("contatore");
    case pxCurrency:
      return QStringLiteral("valuta");
    case pxNumber:
      return QStringLiteral("numero");
    case pxLogical:
      return QStringLiteral("logico");
    case pxTime:
      return QStringLiteral("ora");
    case pxTimestamp:
      return QStringLiteral("data e ora");
    default:
      return QStringLiteral("memo");
  }
}

// A field the reader cannot take as the header describes it refuses the
// table, naming the field: a fixed-size kind declared narrower or wider
// than it is (its cells would be read past the record), a memo or binary
// field too narrow for the reference to its value, BCD numbers, and kinds
// the format does not define.
void CheckField(const QString &file, const QString &format, const QString &name, unsigned char type, int size) {
  const int wanted = TypeWidth(type);
  if (wanted != 0 && size != wanted)
    Unreadable(file, format,
               QStringLiteral("il campo «%1» di tipo %2 è largo %3 byte invece di %4")
                   .arg(name, TypeName(type))
                   .arg(size)
                   .arg(wanted));
  switch (type) {
    case pxMemo:
    case pxFormattedMemo:
    case pxBlob:
    case pxOle:
    case pxGraphic:
      if (size < kMemoInfo)
        Unreadable(file, format,
                   QStringLiteral("il campo «%1» di tipo memo è largo %2 byte, meno dei %3 che lo descrivono")
                       .arg(name)
                       .arg(size)
                       .arg(kMemoInfo));
      break;
    case pxBcd:
      Unreadable(file, format,
                 QStringLiteral("il campo «%1» contiene numeri BCD, e i numeri BCD non si leggono").arg(name));
    case pxAlpha:
    case pxBytes:
      break;
    default:
      if (wanted == 0)
        Unreadable(
            file, format,
            QStringLiteral("il campo «%1» è di un tipo sconosciuto (%2)").arg(name).arg(type, 2, 16, QLatin1Char('0')));
      break;
  }
}

}  // namespace

ExternalTable ReadParadox(const QString &file, const QString &format) {
  const QByteArray b = ReadWhole(file, format);
  const qsizetype header_size = Le16(b, 0x02);
  const qsizetype record_size = Le16(b, 0x00);
  const qsizetype block_size = static_cast<qsizetype>(U8(b, 0x05)) * kKiB;
  const int field_count = static_cast<int>(Le16(b, 0x21));
  const auto version = static_cast<int>(U8(b, 0x39));
  if (b.size() < 0x78 || header_size < 0x58 || header_size > b.size() || record_size < 1 || block_size <= kBlockHead ||
      field_count < 1)
    Unreadable(file, format, QStringLiteral("l'intestazione non è quella di una tabella"));
  // An encrypted table keeps its key in the header (from version 4.0 on at
  // 0x5C, the older place then holding FF00FF00): its records are not read.
  const quint32 key = Le32(b, 0x25);
  if (version >= kExtendedHeaderVersion ? (Le32(b, 0x5C) != 0 || (key != 0 && key != 0xFF00FF00u)) : key != 0)
    Unreadable(file, format,
               QStringLiteral("è una tabella cifrata con una password, e le tabelle cifrate non si leggono"));
  const int code_page = version >= kExtendedHeaderVersion ? static_cast<int>(Le16(b, 0x6A)) : 0;
  const rtl::CodePageText text_page = TextCodePage(file, format, code_page);
  auto decode = [&](const QByteArray &bytes) { return text_page.Decode(bytes); };

  // Types and widths, then the names after the table name.
  qsizetype at = version >= kExtendedHeaderVersion ? 0x78 : 0x58;
  std::vector<std::pair<unsigned char, int>> fields;
  for (int i = 0; i < field_count; ++i, at += 2)
    fields.emplace_back(static_cast<unsigned char>(U8(b, at)), static_cast<int>(U8(b, at + 1)));
  at += 4 + 4 * field_count + (version >= kLongNamesVersion ? 261 : 79);
  ExternalTable table;
  table.name = QFileInfo(file).completeBaseName();
  table.code_page = code_page;
  int width = 0;
  for (const auto &[type, size] : fields) {
    const qsizetype end = b.indexOf('\0', at);
    if (end < 0 || end >= header_size) Unreadable(file, format, QStringLiteral("mancano i nomi dei campi"));
    FieldInfo f;
    f.name = decode(b.mid(at, end - at));
    CheckField(file, format, f.name, type, size);
    f.type = JetType(type);
    f.size = f.type == dbText ? std::max(1, size) : FieldInfo::DefaultSize(f.type);
    table.columns.push_back(f);
    at = end + 1;
    width += size;
  }
  if (width != record_size) Unreadable(file, format, QStringLiteral("i campi non fanno un record"));

  const QString mb_path = Companion(file, QStringLiteral(".mb"));
  const QByteArray mb = mb_path.isEmpty() ? QByteArray() : ReadWhole(mb_path, format);
  auto memo = [&](const QByteArray &cell) -> QByteArray {
    const qsizetype leader = cell.size() - kMemoInfo;
    const quint32 where = Le32(cell, leader);
    const qsizetype length = Le32(cell, leader + 4);
    if (length <= leader) return cell.left(length);
    const qsizetype block = where & 0xFFFFFF00u;
    const int slot = static_cast<int>(where & 0xFF);
    if (block + kSlotsAt > mb.size())
      Unreadable(mb_path.isEmpty() ? file : mb_path, format, QStringLiteral("manca un memo"));
    const int kind = static_cast<unsigned char>(mb[block]);
    qsizetype from = -1;
    if (kind == kSingleMemoBlock && slot == 0xFF) {
      from = block + 9;
    } else if (kind == kSharedMemoBlock) {
      from = block + static_cast<qsizetype>(U8(mb, block + kSlotsAt + slot * kSlotSize)) * kChunk;
    }
    if (from < 0 || from + length > mb.size()) Unreadable(mb_path, format, QStringLiteral("un memo è troncato"));
    return mb.mid(from, length);
  };

  // The blocks from the first one on, each naming the next.
  const qsizetype first_block = Le16(b, 0x0E);
  const qsizetype total_blocks = Le16(b, 0x0C);
  qsizetype block = first_block;
  QSet<qsizetype> visited;
  for (qsizetype seen = 0; block != 0 && seen < total_blocks; ++seen) {
    const qsizetype start = header_size + (block - 1) * block_size;
    if (start + block_size > b.size()) Unreadable(file, format, QStringLiteral("il file è troncato"));
    // A chain that comes back to a block it has passed is damaged: read
    // on, it would give the same records again and again.
    if (visited.contains(block)) Unreadable(file, format, QStringLiteral("i blocchi dei record tornano su se stessi"));
    visited.insert(block);
    const auto used = static_cast<qint16>(Le16(b, start + 4));
    const qsizetype count = used < 0 ? 0 : used / record_size + 1;
    for (qsizetype r = 0; r < count; ++r) {
      qsizetype pos = start + kBlockHead + r * record_size;
      if (pos + record_size > start + block_size) break;
      std::vector<rtl::Variant> row;
      for (const auto &[type, size] : fields) {
        const QByteArray cell = b.mid(pos, size);
        pos += size;
        const bool blank = cell.count('\0') == cell.size();
        rtl::Variant v = rtl::Variant::Null();
        if (!blank) {
          switch (type) {
            case pxAlpha: {
              const qsizetype end = cell.indexOf('\0');
              v = decode(end < 0 ? cell : cell.left(end));
              break;
            }
            case pxDate:
              v = rtl::Variant::FromDate(static_cast<qint32>(BeN(cell, 0, 4) ^ 0x80000000u) - kDayOfZeroDate);
              break;
            case pxTime:
              v = rtl::Variant::FromDate(static_cast<qint32>(BeN(cell, 0, 4) ^ 0x80000000u) / kMsPerDay);
              break;
            case pxTimestamp:
              v = rtl::Variant::FromDate(Number(BeN(cell, 0, 8)) / kMsPerDay - kDayOfZeroDate);
              break;
            case pxShort:
              v = static_cast<int>(static_cast<qint16>(BeN(cell, 0, 2) ^ 0x8000u));
              break;
            case pxLong:
            case pxAutoInc:
              v = static_cast<int>(static_cast<qint32>(BeN(cell, 0, 4) ^ 0x80000000u));
              break;
            case pxCurrency:
              // Money past what the engine's currency holds is read as a
              // number (the column becomes one below).
              v = Number(BeN(cell, 0, 8));
              break;
            case pxNumber:
              v = Number(BeN(cell, 0, 8));
              break;
            case pxLogical:
              v = (static_cast<unsigned char>(cell[0]) & 0x7F) != 0;
              break;
            case pxMemo:
            case pxFormattedMemo:
              if (Le32(cell, size - 6) != 0) v = decode(memo(cell));
              break;
            case pxBlob:
            case pxOle:
            case pxGraphic:
              if (Le32(cell, size - 6) != 0) v = memo(cell);
              break;
            case pxBytes:
              v = cell;
              break;
            default:
              break;
          }
        }
        row.push_back(v);
      }
      table.rows.push_back(std::move(row));
    }
    block = Le16(b, start);
  }
  for (size_t c = 0; c < fields.size(); ++c)
    if (fields[c].first == pxCurrency) CurrencyOrNumbers(table, c);
  return table;
}

// NOLINTEND(readability-magic-numbers)

}  // namespace jet::isam
