// Files of other programs made byte by byte from the formats' published
// layouts, for the installable-format readers' tests and fuzz seeds: the
// program's own export writes none of them, so a mistake shared by the
// export and the readers cannot hide here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <cstring>
#include <vector>

namespace isamfiles {

// NOLINTBEGIN(readability-magic-numbers): the formats' own offsets and marks

inline QByteArray Le(quint64 v, int bytes) {
  QByteArray b;
  for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return b;
}
inline QByteArray Be(quint64 v, int bytes) {
  QByteArray b;
  for (int i = bytes - 1; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return b;
}

// Text in a code page by the system's converters ("IBM737", "windows-1253").
inline QByteArray Encoded(const char *code_page, const QString &text) {
  QStringEncoder e(code_page);
  return e.encode(text);
}

// ---- dBase and FoxPro ---------------------------------------------------

struct DbfField {
  const char *name;
  char type;
  int length;
  int decimals = 0;
};

// A table: `version` byte, language mark, the fields and the records, each
// record the cells' bytes side by side (without the deletion mark; a
// record beginning with '*' is a deleted one).
inline QByteArray Dbf(unsigned char version, unsigned char language, const std::vector<DbfField> &fields,
                      const std::vector<QByteArray> &records) {
  const bool visual = version == 0x30;
  int record_size = 1;
  for (const DbfField &f : fields) record_size += f.length;
  const int header = 32 + 32 * static_cast<int>(fields.size()) + 1 + (visual ? 263 : 0);
  QByteArray b(32, '\0');
  b[0] = static_cast<char>(version);
  b[1] = 104;  // 2004
  b[2] = 12;
  b[3] = 31;
  b.replace(4, 4, Le(records.size(), 4));
  b.replace(8, 2, Le(header, 2));
  b.replace(10, 2, Le(record_size, 2));
  b[29] = static_cast<char>(language);
  int displacement = 1;
  for (const DbfField &f : fields) {
    QByteArray d(32, '\0');
    d.replace(0, static_cast<qsizetype>(std::strlen(f.name)), f.name);
    d[11] = f.type;
    d.replace(12, 4, Le(displacement, 4));
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    displacement += f.length;
    b += d;
  }
  b += '\x0D';
  if (visual) b += QByteArray(263, '\0');
  for (const QByteArray &r : records) b += (r.startsWith('*') ? r : ' ' + r).leftJustified(record_size, ' ', true);
  b += '\x1A';
  return b;
}

// A dBase III memo file: 512-byte blocks, each memo from its block on to
// the marks 1A 1A. Returns the file; `numbers` gets each memo's block.
inline QByteArray Dbt3(const std::vector<QByteArray> &memos, std::vector<int> *numbers) {
  QByteArray b(512, '\0');
  for (const QByteArray &m : memos) {
    numbers->push_back(static_cast<int>(b.size() / 512));
    QByteArray body = m + "\x1A\x1A";
    body = body.leftJustified((body.size() + 511) / 512 * 512, '\0');
    b += body;
  }
  b.replace(0, 4, Le(b.size() / 512, 4));
  return b;
}

// A dBase IV memo file: blocks of `block` bytes (size at byte 20), each
// memo led by FF FF 08 00 and its length with those eight bytes.
inline QByteArray Dbt4(int block, const std::vector<QByteArray> &memos, std::vector<int> *numbers) {
  QByteArray b(block, '\0');
  b.replace(20, 2, Le(block, 2));
  for (const QByteArray &m : memos) {
    numbers->push_back(static_cast<int>(b.size() / block));
    QByteArray body = QByteArray("\xFF\xFF\x08\x00", 4) + Le(m.size() + 8, 4) + m;
    body = body.leftJustified((body.size() + block - 1) / block * block, '\0');
    b += body;
  }
  b.replace(0, 4, Le(b.size() / block, 4));
  return b;
}

// A FoxPro memo file: the block size big-endian at byte 6; each memo led
// by its type (1 text) and length, big-endian. The header takes 512 bytes.
inline QByteArray Fpt(int block, const std::vector<QByteArray> &memos, std::vector<int> *numbers) {
  const int first = (512 + block - 1) / block;
  QByteArray b(first * block, '\0');
  b.replace(6, 2, Be(block, 2));
  for (const QByteArray &m : memos) {
    numbers->push_back(static_cast<int>(b.size() / block));
    QByteArray body = Be(1, 4) + Be(m.size(), 4) + m;
    body = body.leftJustified((body.size() + block - 1) / block * block, '\0');
    b += body;
  }
  b.replace(0, 4, Be(b.size() / block, 4));
  return b;
}

// ---- Paradox ------------------------------------------------------------

struct PxField {
  unsigned char type;
  int size;
  const char *name;
};

// Cells as the format keeps them: big-endian with the sign bit turned over.
inline QByteArray PxShort(int v) { return Be(static_cast<quint16>(v) ^ 0x8000u, 2); }
inline QByteArray PxLong(qint32 v) { return Be(static_cast<quint32>(v) ^ 0x80000000u, 4); }
inline QByteArray PxNumber(double d) {
  quint64 u = 0;
  std::memcpy(&u, &d, sizeof u);
  u = (u & 0x8000000000000000ull) != 0 ? ~u : (u | 0x8000000000000000ull);
  return Be(u, 8);
}
// Days with 1 January of year 1 as day 1.
inline QByteArray PxDate(qint32 day) { return PxLong(day); }

// A table of file version `version` (3, 4, 5 or 7) in code page
// `code_page` (from version 4 on), with `records` (each the cells side by
// side) in blocks of 1 KiB; `encrypted` sets the header's password key.
inline QByteArray Paradox(int version, int code_page, const std::vector<PxField> &fields,
                          const std::vector<QByteArray> &records, bool encrypted = false) {
  const bool v4 = version >= 4;
  const int n = static_cast<int>(fields.size());
  int record_size = 0;
  for (const PxField &f : fields) record_size += f.size;
  const int per_block = (1024 - 6) / record_size;
  const int blocks = static_cast<int>((records.size() + per_block - 1) / per_block);
  QByteArray h(0x800, '\0');
  h.replace(0x00, 2, Le(record_size, 2));
  h.replace(0x02, 2, Le(0x800, 2));
  h[0x04] = 2;
  h[0x05] = 1;
  h.replace(0x06, 4, Le(records.size(), 4));
  h.replace(0x0A, 2, Le(blocks, 2));
  h.replace(0x0C, 2, Le(blocks, 2));
  h.replace(0x0E, 2, Le(blocks > 0 ? 1 : 0, 2));
  h.replace(0x10, 2, Le(blocks, 2));
  h.replace(0x21, 2, Le(n, 2));
  h[0x39] = static_cast<char>(version == 3 ? 0x03 : version == 4 ? 0x09 : version == 5 ? 0x0B : 0x0C);
  if (v4) {
    h.replace(0x25, 4, Le(0xFF00FF00u, 4));
    if (encrypted) h.replace(0x5C, 4, Le(0x1234ABCDu, 4));
    h.replace(0x6A, 2, Le(code_page, 2));
  } else if (encrypted) {
    h.replace(0x25, 4, Le(0x1234ABCDu, 4));
  }
  int at = v4 ? 0x78 : 0x58;
  for (const PxField &f : fields) {
    h[at++] = static_cast<char>(f.type);
    h[at++] = static_cast<char>(f.size);
  }
  at += 4 + 4 * n + (version >= 7 ? 261 : 79);
  for (const PxField &f : fields) {
    const auto len = static_cast<qsizetype>(std::strlen(f.name));
    h.replace(at, len, f.name);
    at += static_cast<int>(len) + 1;
  }
  QByteArray b = h;
  for (int k = 0; k < blocks; ++k) {
    QByteArray block(1024, '\0');
    const int first = k * per_block;
    const int count = std::min<int>(per_block, static_cast<int>(records.size()) - first);
    block.replace(0, 2, Le(k + 1 < blocks ? k + 2 : 0, 2));
    block.replace(2, 2, Le(k, 2));
    block.replace(4, 2, Le(static_cast<quint64>((count - 1) * record_size), 2));
    for (int i = 0; i < count; ++i)
      block.replace(6 + i * record_size, record_size, records[static_cast<size_t>(first + i)]);
    b += block;
  }
  return b;
}

// A memo file in 4 KiB blocks: each memo longer than `leader` bytes in a
// block of its own (which spans as many 4 KiB blocks as it needs), each
// shorter one in a slot of one shared block. `cells` gets each memo's cell
// of `width` bytes (the leader, then where and how long).
inline QByteArray Mb(const std::vector<QByteArray> &memos, int width, std::vector<QByteArray> *cells) {
  const int leader = width - 10;
  QByteArray b(4096, '\0');
  QByteArray shared(4096, '\0');
  shared[0] = 3;
  shared.replace(1, 2, Le(1, 2));
  int slot = 0, next_chunk = 21;  // after the slot table (12 + 64 * 5 bytes)
  std::vector<std::pair<size_t, int>> slotted;
  for (size_t i = 0; i < memos.size(); ++i) {
    const QByteArray &m = memos[i];
    QByteArray cell = m.left(leader).leftJustified(leader, '\0');
    if (m.size() <= leader) {
      cell += Le(0, 4) + Le(m.size(), 4) + Le(0, 2);
    } else if (m.size() > 200) {
      const qsizetype at = b.size();
      const int chunks = static_cast<int>((9 + m.size() + 4095) / 4096);
      QByteArray block = QByteArray(1, '\x02') + Le(chunks, 2) + Le(m.size(), 4) + Le(1, 2) + m;
      b += block.leftJustified(chunks * 4096, '\0');
      cell += Le(static_cast<quint64>(at) | 0xFF, 4) + Le(m.size(), 4) + Le(1, 2);
    } else {
      slotted.emplace_back(i, slot);
      const int at = 12 + slot * 5;
      shared[at] = static_cast<char>(next_chunk);
      shared[at + 1] = static_cast<char>(m.size() / 16);
      shared.replace(at + 2, 2, Le(1, 2));
      shared[at + 4] = static_cast<char>(m.size() % 16);
      shared.replace(next_chunk * 16, m.size(), m);
      next_chunk += static_cast<int>((m.size() + 15) / 16);
      cell += QByteArray(4, '\0') + Le(m.size(), 4) + Le(1, 2);  // where: filled below
      ++slot;
    }
    cells->push_back(cell);
  }
  if (!slotted.empty()) {
    const qsizetype at = b.size();
    b += shared;
    for (const auto &[i, s] : slotted) (*cells)[i].replace(leader, 4, Le(static_cast<quint64>(at) | s, 4));
  }
  return b;
}

// ---- spreadsheets -------------------------------------------------------

inline QByteArray Biff(quint16 id, const QByteArray &data) { return Le(id, 2) + Le(data.size(), 2) + data; }
// A text cell of versions 3 to 5: row, column, format, 16-bit length, bytes.
inline QByteArray BiffLabel(int row, int col, const QByteArray &bytes) {
  return Biff(0x0204, Le(row, 2) + Le(col, 2) + Le(15, 2) + Le(bytes.size(), 2) + bytes);
}
inline QByteArray BiffNumber(int row, int col, double d) {
  QByteArray v(8, '\0');
  std::memcpy(v.data(), &d, 8);
  return Biff(0x0203, Le(row, 2) + Le(col, 2) + Le(15, 2) + v);
}
// A workbook stream of version 5 with the sheets `sheets` (name bytes and
// the cells' records), its texts in `code_page` (0: no CODEPAGE record).
inline QByteArray Biff5(int code_page, const std::vector<std::pair<QByteArray, QByteArray>> &sheets) {
  QByteArray globals = Biff(0x0809, Le(0x0500, 2) + Le(0x0005, 2) + Le(0, 4));
  if (code_page != 0) globals += Biff(0x0042, Le(code_page, 2));
  std::vector<qsizetype> places;
  for (const auto &[name, cells] : sheets) {
    places.push_back(globals.size() + 8);  // where its position goes
    globals += Biff(0x0085, Le(0, 4) + Le(0, 2) + QByteArray(1, static_cast<char>(name.size())) + name);
  }
  globals += Biff(0x000A, QByteArray());
  QByteArray stream = globals;
  for (size_t i = 0; i < sheets.size(); ++i) {
    stream.replace(places[i] - 4, 4, Le(stream.size(), 4));
    stream += Biff(0x0809, Le(0x0500, 2) + Le(0x0010, 2) + Le(0, 4)) + sheets[i].second + Biff(0x000A, QByteArray());
  }
  return stream;
}
// A one-sheet workbook of version 4 (3 when `version` is 3).
inline QByteArray Biff4(int version, int code_page, const QByteArray &cells) {
  QByteArray b = Biff(version == 3 ? 0x0209 : 0x0409, Le(0, 2) + Le(0x0010, 2) + Le(0, 2));
  if (code_page != 0) b += Biff(0x0042, Le(code_page, 2));
  return b + cells + Biff(0x000A, QByteArray());
}

inline QByteArray BiffBoolean(int row, int col, bool value) {
  return Biff(0x0205, Le(row, 2) + Le(col, 2) + Le(15, 2) + QByteArray(1, value ? '\x01' : '\0') + QByteArray(1, '\0'));
}
// A cell of version 8 naming its text by its place among the shared ones.
inline QByteArray BiffShared(int row, int col, int index) {
  return Biff(0x00FD, Le(row, 2) + Le(col, 2) + Le(15, 2) + Le(index, 4));
}
inline QByteArray Utf16(const QString &text) {
  QByteArray b;
  for (QChar c : text) b += Le(c.unicode(), 2);
  return b;
}
// A workbook stream of version 8: the shared strings, then the sheets
// (Unicode names and the cells' records).
inline QByteArray Biff8(const std::vector<QString> &strings,
                        const std::vector<std::pair<QString, QByteArray>> &sheets) {
  QByteArray sst = Le(strings.size(), 4) + Le(strings.size(), 4);
  for (const QString &t : strings) sst += Le(t.size(), 2) + QByteArray(1, '\x01') + Utf16(t);
  QByteArray globals = Biff(0x0809, Le(0x0600, 2) + Le(0x0005, 2) + Le(0, 8)) + Biff(0x00FC, sst);
  std::vector<qsizetype> places;
  for (const auto &[name, cells] : sheets) {
    places.push_back(globals.size() + 4);
    globals += Biff(0x0085, Le(0, 4) + Le(0, 2) + QByteArray(1, static_cast<char>(name.size())) +
                                QByteArray(1, '\x01') + Utf16(name));
  }
  globals += Biff(0x000A, QByteArray());
  QByteArray stream = globals;
  for (size_t i = 0; i < sheets.size(); ++i) {
    stream.replace(places[i], 4, Le(stream.size(), 4));
    stream += Biff(0x0809, Le(0x0600, 2) + Le(0x0010, 2) + Le(0, 8)) + sheets[i].second + Biff(0x000A, QByteArray());
  }
  return stream;
}

// NOLINTEND(readability-magic-numbers)

}  // namespace isamfiles
