// Streams: the little-endian primitives every binary format is written
// with, the memory and file streams, and what damaged data does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace rtl {
namespace {

// Writes one value of each primitive kind, checks the leading bytes and the short string's bytes
// against fixed patterns, then reads everything back in the same order. Nothing in the bytes marks
// a field's type, so a reader must follow the writer's order exactly.
TEST(Streams, EveryPrimitiveRoundTripsLittleEndian) {
  TMemoryStream s;
  s.WriteInt8(-2);
  s.WriteUInt8(250);
  s.WriteInt16(-12345);
  s.WriteUInt16(0xBEEF);
  s.WriteInt32(std::numeric_limits<std::int32_t>::min());
  s.WriteUInt32(0xDEADBEEF);
  s.WriteInt64(-1234567890123456789LL);
  s.WriteUInt64(0xFEDCBA9876543210ULL);
  s.WriteSingle(1.5f);
  s.WriteDouble(-0.1);
  s.WriteDouble(std::numeric_limits<double>::infinity());
  s.WriteBool(true);
  s.WriteBool(false);
  s.WriteShortString(QStringLiteral("Prezzo €"));
  s.WriteCountedString(QStringLiteral("àèìòù"));
  s.WriteCountedString(QString());

  // Fixed layout: a reader on another machine sees the same bytes.
  const QByteArray &b = s.Bytes();
  // -2 as one byte is FE and 250 is FA. -12345 is CFC7, stored low byte first as C7 CF, and 0xBEEF
  // is stored as EF BE, so these six bytes pin the low-byte-first order.
  EXPECT_EQ(b.mid(0, 6), QByteArray("\xFE\xFA\xC7\xCF\xEF\xBE", 6));
  // The smallest int32 is 0x80000000, so only the last of its four stored bytes is non-zero.
  EXPECT_EQ(b.mid(6, 4), QByteArray("\x00\x00\x00\x80", 4));
  // The sizes of everything written before the short string: the two bools take one byte each and
  // the infinity double takes eight, giving offset 52.
  const qsizetype shortstr = 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 8 + 2;
  // A one-byte length of 8 is followed by the text, with the euro sign taking the single byte
  // 0x80, so one byte is written per character.
  EXPECT_EQ(b.mid(shortstr, 9), QByteArray("\x08Prezzo \x80"));

  s.SetPosition(0);
  EXPECT_EQ(s.ReadInt8(), -2);
  EXPECT_EQ(s.ReadUInt8(), 250);
  EXPECT_EQ(s.ReadInt16(), -12345);
  EXPECT_EQ(s.ReadUInt16(), 0xBEEF);
  EXPECT_EQ(s.ReadInt32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(s.ReadUInt32(), 0xDEADBEEFu);
  EXPECT_EQ(s.ReadInt64(), -1234567890123456789LL);
  EXPECT_EQ(s.ReadUInt64(), 0xFEDCBA9876543210ULL);
  EXPECT_EQ(s.ReadSingle(), 1.5f);
  EXPECT_EQ(s.ReadDouble(), -0.1);
  EXPECT_TRUE(std::isinf(s.ReadDouble()));
  EXPECT_TRUE(s.ReadBool());
  EXPECT_FALSE(s.ReadBool());
  EXPECT_EQ(s.ReadShortString(), QStringLiteral("Prezzo €"));
  EXPECT_EQ(s.ReadCountedString(), QStringLiteral("àèìòù"));
  EXPECT_EQ(s.ReadCountedString(), QString());
  // Zero remaining shows that the empty counted string left only its count behind and that every
  // read consumed exactly what was written.
  EXPECT_EQ(s.Remaining(), 0);
}

// A length of 300 cannot fit the one-byte prefix, so the text is cut: 255 characters plus the
// prefix make 256 bytes.
TEST(Streams, ShortStringsAreCutTo255Bytes) {
  TMemoryStream s;
  s.WriteShortString(QString(300, QLatin1Char('x')));
  EXPECT_EQ(s.Size(), 256);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadShortString().size(), 255);
}

TEST(Streams, DamagedDataRaisesReadErrorWithoutAllocating) {
  TMemoryStream s;
  // The count is checked against the three bytes behind it before any buffer is made, so the read
  // fails instead of reserving 2 GB.
  s.WriteInt32(0x7FFFFFFF);  // a counted string claiming 2 GB
  s.WriteBytes("abc");
  s.SetPosition(0);
  EXPECT_THROW(s.ReadCountedString(), EReadError);

  s.Clear();
  // A negative count is refused in the same way.
  s.WriteInt32(-5);
  s.SetPosition(0);
  EXPECT_THROW(s.ReadCountedString(), EReadError);

  s.Clear();
  s.WriteUInt8(10);  // short string of 10 with 3 bytes behind it
  s.WriteBytes("abc");
  s.SetPosition(0);
  try {
    s.ReadShortString();
    FAIL() << "no exception";
  } catch (const EReadError &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Errore di lettura: i dati finiscono prima del previsto"));
  }

  // SetBytes replaces the content, and two bytes cannot feed a four-byte int.
  s.SetBytes(QByteArray("\x01\x02", 2));
  EXPECT_THROW(s.ReadInt32(), EReadError);
  s.SetPosition(100);
  EXPECT_THROW(s.ReadUInt8(), EReadError);
  EXPECT_THROW(s.ReadBytes(-1), EReadError);
}

TEST(Streams, MemoryStreamGrowsSeeksAndFillsGapsWithZeros) {
  TMemoryStream s;
  // Seeking past the end is allowed and does not grow the stream; the write at position 4 makes it
  // 5 bytes, with zeros in positions 0 to 3.
  EXPECT_EQ(s.Seek(4, soBeginning), 4);
  s.WriteUInt8(7);
  EXPECT_EQ(s.Bytes(), QByteArray("\0\0\0\0\x07", 5));
  // From the end the position is 5 - 2 = 3; from the current position it is then 3 + 1 = 4.
  EXPECT_EQ(s.Seek(-2, soEnd), 3);
  EXPECT_EQ(s.Seek(1, soCurrent), 4);
  char c = 0;
  // Read returns how many bytes it got, capped by what remains: one byte lies behind position 4,
  // although ten were asked for.
  EXPECT_EQ(s.Read(&c, 10), 1);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(s.Read(&c, 1), 0);
  // SetSize truncates; at a negative position the raw Read and Write then return 0.
  s.SetSize(2);
  EXPECT_EQ(s.Size(), 2);
  s.SetPosition(-1);
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_EQ(s.Write(&c, 1), 0);

  // A wild position (as damaged data can give) fails instead of allocating.
  s.SetPosition(3LL << 30);
  // 3 << 30 is 3 GiB. The write there fails, and SetSize to the same size raises EOutOfMemory and
  // leaves the size at 2.
  EXPECT_THROW(s.WriteUInt8(1), EWriteError);
  EXPECT_THROW(s.SetSize(3LL << 30), EOutOfMemory);
  EXPECT_EQ(s.Size(), 2);

  // Offsets that would overflow stop at the ends and read or write nothing.
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  s.SetPosition(kMax - 1);
  // kMax - 1 plus kMax overflows qint64, so the position clamps to kMax, where there is nothing to
  // read and no room to write.
  EXPECT_EQ(s.Seek(kMax, soCurrent), kMax);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_THROW(s.ReadUInt8(), EReadError);
  EXPECT_THROW(s.WriteUInt8(1), EWriteError);
  s.SetPosition(kMin + 1);
  // The same clamp applies at the low end: kMin + 1 plus kMin stops at kMin.
  EXPECT_EQ(s.Seek(kMin, soCurrent), kMin);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_THROW(s.ReadBytes(1), EReadError);
  // 2 + kMax would overflow and clamps too, and seeking never changes Size.
  EXPECT_EQ(s.Seek(kMax, soEnd), kMax);
  EXPECT_EQ(s.Size(), 2);
}

TEST(Streams, CopyFromCopiesAllOrACountAndRefusesMoreThanThereIs) {
  TMemoryStream src, dst;
  src.WriteBytes("0123456789");
  src.SetPosition(7);
  // A count of 0 copies the whole source from its start, even though its position was 7.
  EXPECT_EQ(dst.CopyFrom(&src, 0), 10);  // 0: the whole source from its start
  EXPECT_EQ(dst.Bytes(), QByteArray("0123456789"));
  src.SetPosition(2);
  dst.Clear();
  // A positive count copies from the source's current position, here bytes 2 to 4.
  EXPECT_EQ(dst.CopyFrom(&src, 3), 3);
  EXPECT_EQ(dst.Bytes(), QByteArray("234"));
  // The source now sits at 5 with five bytes left, fewer than 100.
  EXPECT_THROW(dst.CopyFrom(&src, 100), EReadError);
  EXPECT_EQ(dst.Size(), 3);  // nothing half-copied
}

// Covers the refusals made before opening (missing file or folder, device, folder, FIFO, links),
// then each open mode's read and write rights on one real file.
TEST(Streams, FileStreamModesAndTheirErrors) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("data.bin"));

  try {
    TFileStream missing(path, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError &e) {
    // In the user's words, as every failure of a file that reaches a window.
    EXPECT_EQ(e.Message(), QString::fromUtf8("Impossibile aprire il file «%1»: il file o la cartella non c'è. "
                                             "Controllare che il file e la cartella ci siano e riprovare.")
                               .arg(path));
  }
  const QString nowhere = dir.filePath(QStringLiteral("no/such/dir.bin"));
  try {
    TFileStream created(nowhere, fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Impossibile creare il file «%1»: il file o la cartella non c'è. "
                                             "Controllare che il file e la cartella ci siano e riprovare.")
                               .arg(nowhere));
  }
  try {
    // The share flag makes no difference here: a device is turned away by its kind.
    TFileStream device(QStringLiteral("/dev/zero"), fmOpenRead | fmShareDenyWrite);
    FAIL() << "opened a device";
  } catch (const EFOpenError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Impossibile aprire il file «/dev/zero»: è un dispositivo, non un file."));
  }
  try {
    TFileStream folder(dir.path(), fmOpenRead);
    FAIL() << "opened a folder";
  } catch (const EFOpenError &e) {
    EXPECT_EQ(e.Message(),
              QString::fromUtf8("Impossibile aprire il file «%1»: è una cartella, non un file.").arg(dir.path()));
  }
  // A FIFO under the name is refused at once in every mode (opening it
  // would wait for a writer, writing for a reader) and stays a FIFO.
  const QString fifo = dir.filePath(QStringLiteral("fifo.kvf"));
  // Every later FIFO check needs a real FIFO, so the test stops here if mkfifo fails.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_THROW(TFileStream(fifo, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmOpenReadWrite), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmCreate), EFCreateError);
  // NotRegularFile names the kind of a path that is not a regular file, and gives an empty string
  // for a path that does not exist.
  EXPECT_EQ(NotRegularFile(fifo), QStringLiteral("una FIFO"));
  EXPECT_EQ(NotRegularFile(dir.path()), QStringLiteral("una cartella"));
  EXPECT_EQ(NotRegularFile(dir.filePath(QStringLiteral("manca.kvf"))), QString());
  // A link to nothing, or to itself, leads to no file; one to the FIFO does.
  const QString gone = dir.filePath(QStringLiteral("sparito.kvf")), loop = dir.filePath(QStringLiteral("giro.kvf")),
                good = dir.filePath(QStringLiteral("buono.kvf"));
  // Three links are made: one to a missing file, one to itself and one to the FIFO.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("manca.kvf")), gone));
  ASSERT_TRUE(QFile::link(loop, loop));
  ASSERT_TRUE(QFile::link(fifo, good));
  EXPECT_TRUE(IsBrokenLink(gone));
  EXPECT_TRUE(IsBrokenLink(loop));
  EXPECT_FALSE(IsBrokenLink(good));
  // Paths that are not links, whether they exist or not, are never reported as broken links.
  EXPECT_FALSE(IsBrokenLink(fifo));
  EXPECT_FALSE(IsBrokenLink(dir.filePath(QStringLiteral("manca.kvf"))));

  {
    // The int takes 4 bytes and the string a 4-byte count plus six one-byte characters: 14 bytes
    // in all.
    TFileStream f(path, fmCreate);
    f.WriteInt32(42);
    f.WriteCountedString(QStringLiteral("€ 1,50"));
  }
  {
    // fmOpenWrite keeps the content and writes over it from the start.
    TFileStream f(path, fmOpenWrite | fmShareDenyWrite);
    // The size of 14 carries over from the file written above, so fmOpenWrite did not truncate; 43
    // overwrites only the first four bytes.
    EXPECT_EQ(f.Size(), 14);
    f.WriteInt32(43);
    // Reading is refused on a stream opened only for writing.
    EXPECT_THROW(f.ReadInt32(), EReadError);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(f.ReadInt32(), 43);
    EXPECT_EQ(f.ReadCountedString(), QStringLiteral("€ 1,50"));
    // Writing is refused on a stream opened only for reading.
    EXPECT_THROW(f.WriteInt32(1), EWriteError);
  }
  {
    TFileStream f(path, fmOpenReadWrite);
    // Truncating to 4 leaves only the int; seeking to the end and writing one byte makes the file
    // 5 bytes long.
    f.SetSize(4);
    f.Seek(0, soEnd);
    f.WriteUInt8(9);
  }
  TMemoryStream m;
  m.LoadFromFile(path);
  // 43 is 0x2B, stored low byte first, followed by the 9.
  EXPECT_EQ(m.Bytes(), QByteArray("\x2B\0\0\0\x09", 5));
  m.SaveToFile(dir.filePath(QStringLiteral("copy.bin")));
  // The copy is read back with plain QFile, so the check does not go through the stream code.
  QFile copy(dir.filePath(QStringLiteral("copy.bin")));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), m.Bytes());
}

TEST(Streams, StringStreamHoldsWindows1252Text) {
  // Eight characters become eight bytes, the euro sign included, so one byte is stored per
  // character.
  TStringStream s(QStringLiteral("Totale €"));
  EXPECT_EQ(s.Size(), 8);
  EXPECT_EQ(s.ReadString(3), QStringLiteral("Tot"));
  // Asking for more than remains returns only the five characters left.
  EXPECT_EQ(s.ReadString(100), QStringLiteral("ale €"));
  // The position is at the end after the reads, so the write appends.
  s.WriteString(QStringLiteral("!"));
  EXPECT_EQ(s.DataString(), QStringLiteral("Totale €!"));
}

}  // namespace
}  // namespace rtl
