// The cabinet writer against the archive tools: what it writes must come out
// of `cabextract` and `gcab` byte for byte, with the names, dates and
// attributes it stored; and a failure must be reported, never leave a half
// archive under the final name, and never destroy the archive already there.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <map>
#include <tuple>

#include "platform/cabinet/fci.h"

namespace {

using Contents = std::map<QString, QByteArray>;  // stored name -> bytes

// Returns an empty array when the file cannot be opened, so a missing file looks like an empty
// one; ExpectExtracts checks QFile::exists before comparing for that reason.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Creates the parent folders first, so sources such as "src/7" can be written before "src" exists.
// A failed ASSERT here returns only from this helper, not from the calling test.
void WriteFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(data), data.size());
}

// Text that compresses, interleaved with noise that does not: blocks of both
// kinds, and matches that reach back into the previous block.
QByteArray MixedBytes(qsizetype size, quint32 seed) {
  // Seeded, so the same size and seed always give the same bytes; tests rebuild expected contents
  // by calling again with the same arguments.
  QRandomGenerator rng(seed);
  QByteArray out;
  out.reserve(size);
  const QByteArray line = "Topolino n. 3500;MEPE;2,00;2,50;30/12/2026\r\n";
  // Each round, about one in four (bounded(4) == 0) appends up to 700 random bytes. The others
  // append one copy of the line, cut so the result ends at exactly `size`. For example, size 10
  // with a text round gives the line's first 10 bytes.
  while (out.size() < size) {
    if (rng.bounded(4) == 0) {
      for (int i = 0; i < 700 && out.size() < size; ++i) out.append(static_cast<char>(rng.bounded(256)));
    } else {
      out.append(line.left(std::min<qsizetype>(line.size(), size - out.size())));
    }
  }
  return out;
}

// Low byte is the compression type and high byte the LZX window exponent: 21 gives a 2 MiB window
// and 15 a 32 KiB one. The header check further down expects 21 * 256 + 3, so the LZX type value
// is 3.
constexpr std::uint16_t kLzx21 = cab::tcompTYPE_LZX | (21 << 8);
constexpr std::uint16_t kLzx15 = cab::tcompTYPE_LZX | (15 << 8);
// The three compressions that the size sweep repeats every archive set with.
constexpr std::uint16_t kCompressions[] = {cab::tcompTYPE_MSZIP, kLzx21, kLzx15};

// An archive reader under test: the program name looked up on PATH, and a captureless function
// that builds its command line to extract `cab` into `dir`.
struct Tool {
  QString program;
  QStringList (*args)(const QString &cab, const QString &dir);
};

const Tool kCabextract{QStringLiteral("cabextract"), [](const QString &cab, const QString &dir) {
                         return QStringList{QStringLiteral("-q"), QStringLiteral("-d"), dir, cab};
                       }};
const Tool kGcab{QStringLiteral("gcab"), [](const QString &cab, const QString &dir) {
                   return QStringList{QStringLiteral("-x"), QStringLiteral("-C"), dir, cab};
                 }};

// Merges stdout and stderr so that the returned text carries the tool's error messages into
// failure reports. It waits at most 120000 ms. A process that did not exit normally reports -1, so
// a crash is never read as exit code 0.
QString RunTool(const QString &program, const QStringList &args, int *exit_code = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(120000);
  if (exit_code) *exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAll());
}

// Each test gets a fresh temporary folder, which QTemporaryDir removes when the fixture is
// destroyed. erf_ is handed to every FCICreate and holds the cause of the last refused call.
// extractions_ gives each extraction its own output folder.
class CabinetTest : public ::testing::Test {
 protected:
  // Every path in a test is built from dir_, so nothing can run without it.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const QString &name) const { return dir_.filePath(name); }

  // Writes `files` (stored under their names) into `cab` with `compression`.
  bool Write(const QString &cab, const Contents &files, std::uint16_t compression = cab::tcompTYPE_MSZIP,
             cab::FciCallbacks callbacks = {}) {
    // The writer takes the file name and the folder separately. Here the folder ends with a slash;
    // other tests pass dir_.path() without one, and both are expected to work.
    cab::CCAB ccab;
    ccab.szCab = QFileInfo(cab).fileName();
    ccab.szCabPath = QFileInfo(cab).absolutePath() + QLatin1Char('/');
    // A null handle means the request was refused, and the cause is left in erf_ for the caller's
    // message.
    cab::HFCI h = cab::FCICreate(erf_, callbacks, ccab);
    if (h == nullptr) return false;
    bool ok = true;
    int n = 0;
    for (const auto &[name, data] : files) {
      // Sources are numbered "src/0", "src/1", … so the stored name, which may hold backslashes,
      // slashes or non-ASCII characters, never has to be a valid local path.
      const QString source = Path(QStringLiteral("src/%1").arg(n++));
      WriteFile(source, data);
      // Stops at the first refused file, so erf_ still names that failure when Write returns
      // false.
      if (!cab::FCIAddFile(h, source, name, false, compression)) {
        ok = false;
        break;
      }
    }
    // Flushes only when every file was accepted. The handle is destroyed on both paths.
    if (ok) ok = cab::FCIFlushCabinet(h, false);
    cab::FCIDestroy(h);
    return ok;
  }

  // Extracts `cab` with `tool` and compares every file; the tool's output
  // explains a failure.
  void ExpectExtracts(const Tool &tool, const QString &cab, const Contents &files) {
    // GTEST_SKIP returns only from this helper; the loops that call it test IsSkipped() to stop
    // early.
    if (QStandardPaths::findExecutable(tool.program).isEmpty())
      GTEST_SKIP() << tool.program.toStdString() << " is not installed (scripts/setup installs it)";
    // The counter makes names like "out-gcab3", so repeated extractions within one test never mix
    // their outputs.
    const QString out = Path(QStringLiteral("out-") + tool.program + QString::number(++extractions_));
    QDir().mkpath(out);
    int code = 0;
    const QString log = RunTool(tool.program, tool.args(cab, out), &code);
    // A nonzero exit stops the comparison and prints the tool's full output.
    ASSERT_EQ(code, 0) << tool.program.toStdString() << ": " << log.toStdString();
    int found = 0;
    for (const auto &[name, data] : files) {
      QString local = name;
      // Stored names use a backslash between folders, and readers recreate the folders, so
      // "modelli\\vendite.kvf" is looked for at out/modelli/vendite.kvf.
      local.replace(QLatin1Char('\\'), QLatin1Char('/'));
      const QString path = out + QLatin1Char('/') + local;
      ASSERT_TRUE(QFile::exists(path)) << tool.program.toStdString() << " did not extract " << name.toStdString()
                                       << ": " << log.toStdString();
      EXPECT_TRUE(ReadAll(path) == data) << tool.program.toStdString() << " changed " << name.toStdString();
      ++found;
    }
    EXPECT_EQ(found, static_cast<int>(files.size()));
    // Nothing more came out than was put in.
    int extracted = 0;
    // Counts regular files in all subfolders; any file beyond those expected means the archive
    // held an entry that was never added.
    for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++extracted;
    EXPECT_EQ(extracted, found) << tool.program.toStdString() << ": " << log.toStdString();
  }

  // cabextract runs first, then gcab, each into its own folder.
  void ExpectBothExtract(const QString &cab, const Contents &files) {
    ExpectExtracts(kCabextract, cab, files);
    ExpectExtracts(kGcab, cab, files);
  }

  QTemporaryDir dir_;
  cab::ERF erf_;
  int extractions_ = 0;
};

// Covers an empty file, a tiny one, exactly 32768 bytes (the most uncompressed data one block of
// the format holds), about 1.2 MB, and a folder mixing two full blocks, an empty file and 70001
// bytes.
TEST_F(CabinetTest, ArchivesOfEverySizeExtractByteForByte) {
  const Contents sets[] = {
      {{QStringLiteral("vuoto.ini"), QByteArray()}},
      {{QStringLiteral("orbiscacfg.ini"), "[MenuForm]\r\npos_totali=Destra\r\n"}},
      {{QStringLiteral("blocco.kvf"), MixedBytes(32768, 1)}},
      {{QStringLiteral("orbisca4.mdb"), MixedBytes(1234567, 2)}},
      // An empty file between full ones, and one that ends a block exactly.
      {{QStringLiteral("a.kvf"), MixedBytes(32768 * 2, 3)},
       {QStringLiteral("b.kvf"), QByteArray()},
       {QStringLiteral("c.kvf"), MixedBytes(70001, 4)}},
  };
  // One counter across both loops: 3 compressions times 5 sets gives set0.cab to set14.cab, so no
  // archive overwrites another.
  int n = 0;
  for (std::uint16_t compression : kCompressions) {
    for (const Contents &files : sets) {
      const QString cab = Path(QStringLiteral("set%1.cab").arg(n++));
      // On refusal, prints the text for the operation code left in erf_.
      ASSERT_TRUE(Write(cab, files, compression)) << cab::FciErrorText(erf_.erfOper).toStdString();
      ExpectBothExtract(cab, files);
      // Fatal failures and skips inside the helpers return only from them, so the loop checks both
      // to avoid repeating one error for every remaining set.
      if (HasFatalFailure() || IsSkipped()) return;
    }
  }
}

TEST_F(CabinetTest, LzxShrinksRepeatsAcrossTheWholeWindow) {
  // The same 300 KB of noise twice: deflate's 32 KiB window cannot see the
  // first copy from the second, LZX's 2 MB window can, its 32 KiB one not.
  QByteArray noise(300000, Qt::Uninitialized);
  // fillRange writes noise.size() / 4 = 75000 words, covering all 300000 uninitialized bytes
  // because 300000 is a multiple of 4.
  QRandomGenerator(12).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
  const Contents files{{QStringLiteral("doppio.bin"), noise + noise},
                       {QStringLiteral("testo.txt"), MixedBytes(90000, 6)}};
  const QString lzx = Path(QStringLiteral("lzx21.cab")), narrow = Path(QStringLiteral("lzx15.cab")),
                zip = Path(QStringLiteral("mszip.cab"));
  ASSERT_TRUE(Write(lzx, files, kLzx21));
  ASSERT_TRUE(Write(narrow, files, kLzx15));
  ASSERT_TRUE(Write(zip, files, cab::tcompTYPE_MSZIP));
  // About 600000 bytes of noise: only the 2 MiB window reaches the first copy from the second, so
  // only that archive drops under 400000. The other two keep both copies and stay above 600000.
  EXPECT_LT(QFileInfo(lzx).size(), 400000);
  EXPECT_GT(QFileInfo(narrow).size(), 600000);
  EXPECT_GT(QFileInfo(zip).size(), 600000);
  // The folder record names the window: type 3, level in bits 8-12.
  const QByteArray header = ReadAll(lzx);
  ASSERT_GT(header.size(), 44);
  // With no reserved areas the header is 36 bytes and the first folder record follows it. Its
  // compression word comes after a 4-byte offset and a 2-byte block count, at bytes 42 and 43,
  // little-endian.
  EXPECT_EQ(static_cast<quint8>(header[42]) | (static_cast<quint8>(header[43]) << 8), 21 * 256 + 3);
  ExpectBothExtract(lzx, files);
  ExpectBothExtract(narrow, files);
}

TEST_F(CabinetTest, LzxLargeArchiveExtractsByteForByte) {
  // Rows of a table with noise between them, past the 2 MB window several
  // times over, and a file that follows it in the same folder.
  QByteArray large;
  // 12 << 20 is 12582912 bytes, six times the 2 MiB window.
  large.reserve(12 << 20);
  QRandomGenerator rng(2026);
  // Each row has a 15-digit zero-padded number, the row count and a two-digit price fraction,
  // followed by 12 random bytes, so repeats are frequent but never exact.
  for (int row = 0; large.size() < (12 << 20); ++row) {
    large.append(QStringLiteral("977%1;Topolino n. %2;MEPE;%3,%4;\r\n")
                     .arg(rng.bounded(1000000000), 15, 10, QLatin1Char('0'))
                     .arg(row)
                     .arg(rng.bounded(20))
                     .arg(rng.bounded(100), 2, 10, QLatin1Char('0'))
                     .toLatin1());
    for (int i = 0; i < 12; ++i) large.append(static_cast<char>(rng.bounded(256)));
  }
  const Contents files{{QStringLiteral("orbisca4.mdb"), large}, {QStringLiteral("Report4_1.kvf"), MixedBytes(5000, 3)}};
  const QString cab = Path(QStringLiteral("grande.cab"));
  ASSERT_TRUE(Write(cab, files, kLzx21));
  // The rows repeat enough that LZX must at least halve the size.
  EXPECT_LT(QFileInfo(cab).size(), large.size() / 2);
  ExpectBothExtract(cab, files);
}

TEST_F(CabinetTest, ManyFilesUnicodeNamesSubfoldersAndStoredBlocks) {
  // 300 files of 100 + 37 * i bytes (100 to 11163), each with its own seed. The three-digit names
  // keep map order equal to numeric order.
  Contents files;
  for (int i = 0; i < 300; ++i)
    files[QStringLiteral("modello%1.kvf").arg(i, 3, 10, QLatin1Char('0'))] = MixedBytes(100 + i * 37, 10 + i);
  files[QStringLiteral("caffè – più.ini")] = "Euro: €\r\n";
  files[QStringLiteral("modelli\\vendite.kvf")] = MixedBytes(5000, 99);
  // Added with a forward slash, but expected back under a backslash, which is how the writer
  // stores a folder separator.
  files[QStringLiteral("altri/resi.kvf")] = MixedBytes(6000, 98);

  const QString zipped = Path(QStringLiteral("molti.cab"));
  ASSERT_TRUE(Write(zipped, files));
  // Only the slash name changes key; every other expected entry is the same as in `files`.
  Contents expected = files;
  expected.erase(QStringLiteral("altri/resi.kvf"));
  expected[QStringLiteral("altri\\resi.kvf")] = files[QStringLiteral("altri/resi.kvf")];
  ExpectBothExtract(zipped, expected);

  const QString lzx = Path(QStringLiteral("molti-lzx.cab"));
  ASSERT_TRUE(Write(lzx, files, kLzx21));
  ExpectBothExtract(lzx, expected);

  const QString stored = Path(QStringLiteral("stored.cab"));
  ASSERT_TRUE(Write(stored, files, cab::tcompTYPE_NONE));
  ExpectBothExtract(stored, expected);
  // Uncompressed blocks must come out larger than MSZIP ones, since most of this data is repeated
  // text.
  EXPECT_GT(QFileInfo(stored).size(), QFileInfo(zipped).size());
}

TEST_F(CabinetTest, StoresDateTimeAndAttributesOfTheSource) {
  // Skips before writing anything, since both the date check and the listing need cabextract.
  if (QStandardPaths::findExecutable(QStringLiteral("cabextract")).isEmpty())
    GTEST_SKIP() << "cabextract is not installed";
  const QString source = Path(QStringLiteral("data.ini"));
  WriteFile(source, "x");
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The seconds are even because DOS times keep seconds in two-second steps, so the time set
    // here survives storage exactly.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)), QFileDevice::FileModificationTime));
  }
  // Owner read only, which the archive must record as the read-only attribute.
  QFile::setPermissions(source, QFileDevice::ReadOwner);

  cab::CCAB ccab;
  ccab.szCab = QStringLiteral("date.cab");
  ccab.szCabPath = dir_.path();
  cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(cab::FCIAddFile(h, source, QStringLiteral("data.ini"), true, cab::tcompTYPE_MSZIP));
  ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
  cab::FCIDestroy(h);

  const QString listing =
      RunTool(QStringLiteral("cabextract"), {QStringLiteral("-l"), Path(QStringLiteral("date.cab"))});
  // cabextract's listing shows the stored date and time, and they must equal the ones set on the
  // source.
  EXPECT_TRUE(listing.contains(QStringLiteral("04.03.2021 05:06:08"))) << listing.toStdString();

  // Attribute word of the one file record: header 36, one folder record 8,
  // then size, offset, folder, date, time and the attributes.
  const QByteArray bytes = ReadAll(Path(QStringLiteral("date.cab")));
  ASSERT_GT(bytes.size(), 60);
  // 36 + 8 + 14 = 58: the attribute word follows 4 bytes of size, 4 of offset, 2 of folder index,
  // 2 of date and 2 of time. The size check above keeps bytes 58 and 59 in range.
  const int attribs = static_cast<quint8>(bytes[36 + 8 + 14]) | (static_cast<quint8>(bytes[36 + 8 + 15]) << 8);
  EXPECT_EQ(attribs, cab::A_RDONLY | cab::A_ARCH | cab::A_EXEC);
}

TEST_F(CabinetTest, ChecksumFollowsTheFormat) {
  // Four-byte words are XORed; the tail counts its first byte highest.
  const unsigned char data[] = {1, 2, 3, 4, 5, 6, 7};
  // Bytes 1 to 4 form the word 0x04030201 and the tail 5, 6, 7 forms 0x050607, so the sum is
  // 0x04060406. One byte 1 with seed 0xFF gives 0x01 ^ 0xFF = 0xFE.
  EXPECT_EQ(cab::CabChecksum(data, 7, 0), 0x04030201u ^ 0x00050607u);
  EXPECT_EQ(cab::CabChecksum(data, 1, 0xFF), 0xFEu);
  // cabextract's test mode checks every block's checksum.
  if (QStandardPaths::findExecutable(QStringLiteral("cabextract")).isEmpty()) GTEST_SKIP();
  const QString cab = Path(QStringLiteral("sum.cab"));
  // 100003 bytes are three full blocks of 32768 plus 1699, so the last block is short.
  ASSERT_TRUE(Write(cab, {{QStringLiteral("a"), MixedBytes(100003, 5)}}));
  int code = 0;
  const QString log = RunTool(QStringLiteral("cabextract"), {QStringLiteral("-t"), cab}, &code);
  EXPECT_EQ(code, 0) << log.toStdString();
  // A clean exit code is not enough on its own; any checksum warning in the output also fails.
  EXPECT_FALSE(log.contains(QStringLiteral("checksum"), Qt::CaseInsensitive)) << log.toStdString();
}

TEST_F(CabinetTest, SetOfThreeCabinetsExtractsWholeFromTheFirst) {
  const Contents files{{QStringLiteral("uno"), MixedBytes(70000, 7)},
                       {QStringLiteral("due"), MixedBytes(3000, 8)},
                       {QStringLiteral("tre"), MixedBytes(45000, 9)}};
  for (std::uint16_t compression : {cab::tcompTYPE_MSZIP, kLzx21}) {
    // Failures below print the compression word of the pass they came from.
    SCOPED_TRACE(compression);
    // A threshold that makes two full cabinets and a third one.
    const QString whole = Path(QStringLiteral("intero.cab"));
    ASSERT_TRUE(Write(whole, files, compression));
    // Two fifths of the single-cabinet size plus 1000. For example, a 50000-byte archive gives
    // 21000, which needs three cabinets.
    const auto threshold = static_cast<std::uint32_t>(QFileInfo(whole).size() * 2 / 5 + 1000);

    // One folder per compression, so the two passes' serie*.cab files never meet.
    const QString dir = Path(QStringLiteral("serie%1").arg(compression));
    QDir().mkpath(dir);
    cab::CCAB ccab;
    ccab.szCab = QStringLiteral("serie.cab");
    ccab.szCabPath = dir;
    ccab.cb = threshold;
    ccab.setID = 77;
    std::vector<std::tuple<QString, QString, bool>> placed;  // cabinet, file, continuation
    cab::FciCallbacks callbacks;
    // Records each placement with the name of the cabinet it went into. Returning 0 lets writing
    // go on; a negative value aborts it (see CallbacksStopTheWriting).
    callbacks.FilePlaced = [&](const cab::CCAB &c, const QString &name, std::int64_t, bool continuation) {
      placed.emplace_back(c.szCab, name, continuation);
      return 0;
    };
    cab::HFCI h = cab::FCICreate(erf_, callbacks, ccab);
    ASSERT_NE(h, nullptr);
    for (const auto &[name, data] : files) {
      WriteFile(Path(QStringLiteral("src/") + name), data);
      ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("src/") + name), name, false, compression));
    }
    ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
    cab::FCIDestroy(h);

    // Sorted by name, "serie.cab" comes before "serie2.cab" because '.' sorts before '2', so
    // names[i] is cabinet i.
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.cab")}, QDir::Files, QDir::Name);
    ASSERT_EQ(names,
              (QStringList{QStringLiteral("serie.cab"), QStringLiteral("serie2.cab"), QStringLiteral("serie3.cab")}));
    for (int i = 0; i < 3; ++i) {
      const QByteArray header = ReadAll(dir + QLatin1Char('/') + names[i]);
      ASSERT_GT(header.size(), 36);
      EXPECT_LE(header.size(), static_cast<qsizetype>(threshold)) << names[i].toStdString();
      auto word = [&](int at) { return static_cast<quint8>(header[at]) | (static_cast<quint8>(header[at + 1]) << 8); };
      // Flags: a previous cabinet (1) after the first, a next one (2) before the last.
      EXPECT_EQ(word(30), (i > 0 ? 1 : 0) | (i < 2 ? 2 : 0)) << names[i].toStdString();
      EXPECT_EQ(word(32), 77);
      EXPECT_EQ(word(34), i);
    }
    // Each file is placed once as itself, then once in every further
    // cabinet it goes on in; the first two cabinets each end inside one.
    std::map<QString, int> seen;
    QStringList continued_in;
    for (const auto &[cabinet, name, continuation] : placed) {
      // A file's first placement has count 0 and must not be a continuation; every later placement
      // of the same name must be one.
      EXPECT_EQ(continuation, seen[name]++ > 0) << name.toStdString() << " in " << cabinet.toStdString();
      if (continuation) continued_in << cabinet;
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(continued_in.contains(QStringLiteral("serie2.cab")));
    EXPECT_TRUE(continued_in.contains(QStringLiteral("serie3.cab")));
    // Extraction starts at the first cabinet, so the reader has to follow the chain through both
    // later ones.
    ExpectExtracts(kCabextract, dir + QStringLiteral("/serie.cab"), files);
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

TEST_F(CabinetTest, CabinetsStayWithinTheSizeThreshold) {
  // Many cabinets, several files in some, blocks cut between them, and the
  // reserved areas the set must repeat in each.
  for (std::uint16_t compression : {cab::tcompTYPE_MSZIP, kLzx15}) {
    SCOPED_TRACE(compression);
    const QString dir = Path(QStringLiteral("limite%1").arg(compression));
    QDir().mkpath(dir);
    cab::CCAB ccab;
    ccab.szCab = QStringLiteral("limite.cab");
    ccab.szCabPath = dir;
    ccab.cb = 20000;
    // Each data block carries 3 reserved bytes that count against the 20000-byte limit in every
    // cabinet.
    ccab.cbReserveCFData = 3;
    Contents all;
    cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 12; ++i) {
      const QString name = QStringLiteral("f%1").arg(i);
      // File 5 is empty; the others grow by 4500 bytes, from 900 to 50400. That is about 284 KB in
      // all, which compresses but still needs more than five cabinets.
      all[name] = i == 5 ? QByteArray() : MixedBytes(900 + 4500 * i, 40 + i);
      WriteFile(Path(name), all[name]);
      ASSERT_TRUE(cab::FCIAddFile(h, Path(name), name, false, compression));
    }
    ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
    cab::FCIDestroy(h);

    // Order is not needed here; only sizes are checked, and extraction starts from the first name.
    const QFileInfoList cabinets = QDir(dir).entryInfoList({QStringLiteral("*.cab")}, QDir::Files);
    ASSERT_GT(cabinets.size(), 5);
    for (const QFileInfo &c : cabinets) EXPECT_LE(c.size(), 20000) << c.fileName().toStdString();
    ExpectExtracts(kCabextract, dir + QStringLiteral("/limite.cab"), all);
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

TEST_F(CabinetTest, NoThresholdIsExceededWhereTheFileRecordsTakeTheRoom) {
  // Small files between large ones fill cabinets with file records between
  // blocks, which leaves a block no room and cuts the one before; empty files, a file of exactly one block and
  // noise that does not shrink; thresholds from a few records to a few
  // blocks.
  Contents all;
  QByteArray noise(70000, Qt::Uninitialized);
  // 17500 words fill the 70000 bytes, which then serve as slices that cannot be compressed.
  QRandomGenerator(61).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
  for (int i = 0; i < 40; ++i) {
    // Two-digit names keep map order numeric, so large and small files alternate as listed.
    const QString name = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    // The first matching rule wins. i % 7 == 3 is empty (3, 10, …), i % 9 == 4 is noise (4 gives
    // 24000 bytes), i % 13 == 5 is one block of 32768 (5, 18), and the rest are text. Text is 50
    // bytes when i % 11 or i % 5 is 0; for i = 7 it is 50 + 997 * 7 * 2 = 14008.
    all[name] = i % 7 == 3    ? QByteArray()
                : i % 9 == 4  ? noise.left(20000 + 1000 * i)
                : i % 13 == 5 ? MixedBytes(32768, 70 + i)
                              : MixedBytes(50 + 997 * (i % 11) * (i % 5), 70 + i);
  }
  for (std::uint16_t compression : {cab::tcompTYPE_MSZIP, kLzx15}) {
    // 1000 bytes holds only a few file records; 9000 holds a few compressed blocks.
    for (const std::uint32_t threshold : {1000u, 2600u, 9000u}) {
      SCOPED_TRACE(QStringLiteral("compression %1, threshold %2").arg(compression).arg(threshold).toStdString());
      const QString dir = Path(QStringLiteral("soglia%1-%2").arg(compression).arg(threshold));
      QDir().mkpath(dir);
      cab::CCAB ccab;
      ccab.szCab = QStringLiteral("s.cab");
      ccab.szCabPath = dir;
      ccab.cb = threshold;
      cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
      ASSERT_NE(h, nullptr);
      int n = 0;
      for (const auto &[name, data] : all) {
        const QString source = Path(QStringLiteral("src/%1").arg(n++));
        WriteFile(source, data);
        // Prints the operation code when a file is refused.
        ASSERT_TRUE(cab::FCIAddFile(h, source, name, false, compression)) << erf_.erfOper;
      }
      ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
      cab::FCIDestroy(h);
      const QFileInfoList cabinets = QDir(dir).entryInfoList({QStringLiteral("*.cab")}, QDir::Files);
      ASSERT_GT(cabinets.size(), 1);
      // Every cabinet is checked, including the last, partly filled one.
      for (const QFileInfo &c : cabinets) EXPECT_LE(c.size(), threshold) << c.fileName().toStdString();
      ExpectExtracts(kCabextract, dir + QStringLiteral("/s.cab"), all);
      if (HasFatalFailure() || IsSkipped()) return;
    }
  }
}

TEST_F(CabinetTest, ThresholdSmallerThanABlockSpreadsItOverSeveralCabinets) {
  // One block of noise needs a handful of 5000-byte cabinets.
  QByteArray noise(30000, Qt::Uninitialized);
  // 7500 words fill the 30000 bytes of noise.
  QRandomGenerator(21).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
  cab::CCAB ccab;
  ccab.szCab = QStringLiteral("piccolo.cab");
  ccab.szCabPath = dir_.path();
  ccab.cb = 5000;
  cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
  ASSERT_NE(h, nullptr);
  WriteFile(Path(QStringLiteral("rumore")), noise);
  ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("rumore")), QStringLiteral("rumore"), false, kLzx21));
  ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
  cab::FCIDestroy(h);
  // The pattern picks up piccolo.cab and its numbered successors, and nothing else in the
  // temporary folder.
  const QFileInfoList cabinets = QDir(dir_.path()).entryInfoList({QStringLiteral("piccolo*.cab")}, QDir::Files);
  // Six cabinets of 5000 bytes could hold the 30000 incompressible bytes only without headers and
  // records, so at least seven are needed.
  EXPECT_GE(cabinets.size(), 7);
  for (const QFileInfo &c : cabinets) EXPECT_LE(c.size(), 5000) << c.fileName().toStdString();
  ExpectExtracts(kCabextract, Path(QStringLiteral("piccolo.cab")), {{QStringLiteral("rumore"), noise}});
}

TEST_F(CabinetTest, ReservedAreasAreSkippedByReaders) {
  cab::CCAB ccab;
  ccab.szCab = QStringLiteral("riserva.cab");
  ccab.szCabPath = dir_.path();
  // Reserved areas in the header, in each folder record and in each data block must be skipped by
  // readers, and the extracted bytes must still match.
  ccab.cbReserveCFHeader = 20;
  ccab.cbReserveCFFolder = 10;
  ccab.cbReserveCFData = 5;
  ccab.setID = 4321;
  cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
  ASSERT_NE(h, nullptr);
  const Contents files{{QStringLiteral("a"), MixedBytes(80000, 21)}, {QStringLiteral("b"), MixedBytes(10, 22)}};
  for (const auto &[name, data] : files) {
    WriteFile(Path(name), data);
    ASSERT_TRUE(cab::FCIAddFile(h, Path(name), name, false, cab::tcompTYPE_MSZIP));
  }
  // Closes the first folder, so "c" starts a second folder with a different compression.
  ASSERT_TRUE(cab::FCIFlushFolder(h));  // two folders
  WriteFile(Path(QStringLiteral("c")), "terzo");
  ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("c")), QStringLiteral("c"), false, cab::tcompTYPE_NONE));
  ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
  cab::FCIDestroy(h);
  Contents all = files;
  all[QStringLiteral("c")] = "terzo";
  ExpectBothExtract(Path(QStringLiteral("riserva.cab")), all);
}

// A flush ends the cabinet, so a file added after it starts a new one named "primo2.cab". Each
// archive then holds only its own file.
TEST_F(CabinetTest, FilesAfterTheLastFlushGoToANewCabinet) {
  cab::CCAB ccab;
  ccab.szCab = QStringLiteral("primo.cab");
  ccab.szCabPath = dir_.path();
  cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
  ASSERT_NE(h, nullptr);
  WriteFile(Path(QStringLiteral("1")), "uno");
  WriteFile(Path(QStringLiteral("2")), "due");
  ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("1")), QStringLiteral("uno"), false, cab::tcompTYPE_MSZIP));
  ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
  ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("2")), QStringLiteral("due"), false, cab::tcompTYPE_MSZIP));
  ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
  cab::FCIDestroy(h);
  ExpectExtracts(kCabextract, Path(QStringLiteral("primo.cab")), {{QStringLiteral("uno"), "uno"}});
  ExpectExtracts(kGcab, Path(QStringLiteral("primo2.cab")), {{QStringLiteral("due"), "due"}});
}

// --- failures -----------------------------------------------------------------------------

TEST_F(CabinetTest, RefusedRequestsAreReportedWithTheirCause) {
  cab::CCAB ccab;
  ccab.szCabPath = dir_.path();
  // No cabinet name: the request is refused as a cabinet-file error.
  EXPECT_EQ(cab::FCICreate(erf_, {}, ccab), nullptr);
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_CAB_FILE);
  ccab.szCab = QStringLiteral("x.cab");
  ccab.cbReserveCFData = 256;
  // The per-block reserve size is stored in one byte, so 256 exceeds the format.
  EXPECT_EQ(cab::FCICreate(erf_, {}, ccab), nullptr);
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_CAB_FORMAT_LIMIT);
  ccab.cbReserveCFData = 0;
  cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
  ASSERT_NE(h, nullptr);
  WriteFile(Path(QStringLiteral("a")), "abc");

  // A missing source: the OS error ENOENT is kept in erfType, and fError is set.
  EXPECT_FALSE(cab::FCIAddFile(h, Path(QStringLiteral("manca")), QStringLiteral("m"), false, cab::tcompTYPE_MSZIP));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_OPEN_SRC);
  EXPECT_EQ(erf_.erfType, ENOENT);
  EXPECT_TRUE(erf_.fError);

  // A folder given as a source is refused the same way as a missing file.
  EXPECT_FALSE(cab::FCIAddFile(h, dir_.path(), QStringLiteral("d"), false, cab::tcompTYPE_MSZIP));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_OPEN_SRC);

  // Quantum is not written, nor LZX outside windows 15..21.
  for (std::uint16_t refused : {cab::tcompTYPE_QUANTUM, std::uint16_t(cab::tcompTYPE_LZX | (22 << 8)),
                                std::uint16_t(cab::tcompTYPE_LZX | (14 << 8)), cab::tcompBAD}) {
    EXPECT_FALSE(cab::FCIAddFile(h, Path(QStringLiteral("a")), QStringLiteral("a"), false, refused));
    EXPECT_EQ(erf_.erfOper, cab::FCIERR_BAD_COMPR_TYPE) << refused;
  }

  // A 300-character stored name is refused as beyond the format's limits.
  EXPECT_FALSE(
      cab::FCIAddFile(h, Path(QStringLiteral("a")), QString(300, QLatin1Char('n')), false, cab::tcompTYPE_MSZIP));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_CAB_FORMAT_LIMIT);

  // The refusals left the context usable.
  ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("a")), QStringLiteral("a"), false, cab::tcompTYPE_MSZIP));
  EXPECT_FALSE(erf_.fError);
  ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
  cab::FCIDestroy(h);
  ExpectExtracts(kCabextract, Path(QStringLiteral("x.cab")), {{QStringLiteral("a"), "abc"}});
}

TEST_F(CabinetTest, UnwritableFolderFailsWithoutAFile) {
  // A regular file where the cabinet's folder should be makes every open inside it fail with
  // ENOTDIR.
  WriteFile(Path(QStringLiteral("nodir")), "a file, not a folder");
  const QString cab = Path(QStringLiteral("nodir/b.cab"));
  EXPECT_FALSE(Write(cab, {{QStringLiteral("a"), "abc"}}));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_CAB_FILE);
  EXPECT_EQ(erf_.erfType, ENOTDIR);
  // The refused write must leave no file behind under the cabinet's name.
  EXPECT_FALSE(QFile::exists(cab));
}

TEST_F(CabinetTest, DiskErrorKeepsThePreviousArchiveAndLeavesNoPart) {
  const QString cab = Path(QStringLiteral("backup.cab"));
  const Contents old_files{{QStringLiteral("vecchio"), MixedBytes(40000, 11)}};
  ASSERT_TRUE(Write(cab, old_files));
  const QByteArray old_archive = ReadAll(cab);

  // The disk fills after 20000 bytes of the new cabinet.
  for (const bool fail_on_close : {false, true}) {
    SCOPED_TRACE(fail_on_close ? "close fails" : "write fails");
    cab::FciCallbacks callbacks = cab::DefaultCallbacks();
    // The lambdas capture by value and are copied into the callbacks, so the byte count and
    // descriptor sit behind shared pointers that every copy sees.
    auto written = std::make_shared<std::int64_t>(0);
    auto cab_fd = std::make_shared<int>(-1);
    const auto open = callbacks.Open;
    callbacks.Open = [=](const QString &path, int oflag, int pmode, int &err) {
      const int fd = open(path, oflag, pmode, err);
      // The new cabinet is written under a temporary name with this prefix, beside the final one.
      // Only that descriptor is watched, not the source's.
      if (QFileInfo(path).fileName().startsWith(QStringLiteral("~orbisca-cab."))) *cab_fd = fd;
      return fd;
    };
    const auto write = callbacks.Write;
    callbacks.Write = [=](int fd, const void *buffer, std::uint32_t count, int &err) -> std::int64_t {
      // Stored, uncompressed data of 300000 bytes is sure to pass 20000 bytes; the write that
      // would cross that limit fails with ENOSPC.
      if (!fail_on_close && fd == *cab_fd && *written + count > 20000) {
        err = ENOSPC;
        return -1;
      }
      if (fd == *cab_fd) *written += count;
      return write(fd, buffer, count, err);
    };
    const auto close = callbacks.Close;
    callbacks.Close = [=](int fd, int &err) {
      // The real close runs first, so the descriptor is released and only the reported result is
      // the failure.
      const int r = close(fd, err);
      if (fail_on_close && fd == *cab_fd) {
        err = EIO;
        return -1;
      }
      return r;
    };
    EXPECT_FALSE(Write(cab, {{QStringLiteral("nuovo"), MixedBytes(300000, 12)}}, cab::tcompTYPE_NONE, callbacks));
    EXPECT_EQ(erf_.erfOper, cab::FCIERR_CAB_FILE);
    EXPECT_EQ(erf_.erfType, fail_on_close ? EIO : ENOSPC);
    // Byte-for-byte, the old archive must be unchanged after either failure.
    EXPECT_TRUE(ReadAll(cab) == old_archive);
    // Nothing of the new cabinet is left beside it.
    EXPECT_TRUE(QDir(QFileInfo(cab).path()).entryList({QStringLiteral("~orbisca-*")}, QDir::Files).isEmpty());
  }
  ExpectExtracts(kCabextract, cab, old_files);
}

TEST_F(CabinetTest, FileThatFailsHalfWayLeavesTheOthersIntact) {
  // The second file breaks after two blocks; the first and third come out.
  cab::CCAB ccab;
  ccab.szCab = QStringLiteral("parziale.cab");
  ccab.szCabPath = dir_.path();
  cab::FciCallbacks callbacks = cab::DefaultCallbacks();
  // GetOpenInfo opens each source and fills in its date, time and attributes; the wrapper only
  // notes the descriptor of "rotto".
  const auto open_info = callbacks.GetOpenInfo;
  auto broken_fd = std::make_shared<int>(-1);
  auto reads = std::make_shared<int>(0);
  callbacks.GetOpenInfo = [=](const QString &path, std::uint16_t &d, std::uint16_t &t, std::uint16_t &a, int &err) {
    const int fd = open_info(path, d, t, a, err);
    *broken_fd = path.endsWith(QStringLiteral("/rotto")) ? fd : -1;  // numbers are reused
    return fd;
  };
  const auto read = callbacks.Read;
  callbacks.Read = [=](int fd, void *buffer, std::uint32_t count, int &err) -> std::int64_t {
    // Only reads of "rotto" are counted; the third one fails with EIO, after two blocks have
    // already gone into the folder.
    if (fd == *broken_fd && ++*reads > 2) {
      err = EIO;
      return -1;
    }
    return read(fd, buffer, count, err);
  };
  cab::HFCI h = cab::FCICreate(erf_, callbacks, ccab);
  ASSERT_NE(h, nullptr);
  const Contents files{{QStringLiteral("primo"), MixedBytes(50000, 31)},
                       {QStringLiteral("terzo"), MixedBytes(45000, 33)}};
  WriteFile(Path(QStringLiteral("primo")), files.at(QStringLiteral("primo")));
  WriteFile(Path(QStringLiteral("rotto")), MixedBytes(200000, 32));
  WriteFile(Path(QStringLiteral("terzo")), files.at(QStringLiteral("terzo")));
  ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("primo")), QStringLiteral("primo"), false, cab::tcompTYPE_MSZIP));
  EXPECT_FALSE(cab::FCIAddFile(h, Path(QStringLiteral("rotto")), QStringLiteral("rotto"), false, cab::tcompTYPE_MSZIP));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_READ_SRC);
  ASSERT_TRUE(cab::FCIAddFile(h, Path(QStringLiteral("terzo")), QStringLiteral("terzo"), false, cab::tcompTYPE_MSZIP));
  ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
  cab::FCIDestroy(h);
  // `files` leaves "rotto" out, and the extra-file count in ExpectExtracts makes sure it is absent
  // from both readers' output.
  ExpectBothExtract(Path(QStringLiteral("parziale.cab")), files);
}

// Another program shortens or lengthens a file while it is read: stored
// neither as it was nor as it became, it fails and is named nowhere.
TEST_F(CabinetTest, FileThatChangesSizeWhileItIsReadFails) {
  const QString changing = Path(QStringLiteral("cambia"));
  const Contents kept{{QStringLiteral("primo"), MixedBytes(40000, 41)}};
  // Four cases: shrinking or growing, each within one cabinet and across a cut into a second
  // cabinet.
  for (const bool shrink : {true, false}) {
    for (const std::uint32_t threshold : {0u, 30000u}) {  // in one cabinet, and crossing into a second one
      SCOPED_TRACE(std::string(shrink ? "shrinks" : "grows") + (threshold != 0 ? " across a cut" : ""));
      const QString dir = Path(QStringLiteral("cambia%1%2").arg(int(shrink)).arg(threshold));
      QDir().mkpath(dir);
      // Rewritten each pass, because the previous pass resized or extended it.
      WriteFile(changing, MixedBytes(200000, 42));
      cab::FciCallbacks callbacks = cab::DefaultCallbacks();
      const auto open_info = callbacks.GetOpenInfo;
      auto changing_fd = std::make_shared<int>(-1);
      auto reads = std::make_shared<int>(0);
      callbacks.GetOpenInfo = [=](const QString &path, std::uint16_t &d, std::uint16_t &t, std::uint16_t &a, int &err) {
        const int fd = open_info(path, d, t, a, err);
        *changing_fd = path == changing ? fd : -1;
        return fd;
      };
      const auto read = callbacks.Read;
      callbacks.Read = [=](int fd, void *buffer, std::uint32_t count, int &err) -> std::int64_t {
        // On the third read of this file it is cut to 1000 bytes or has text appended, while the
        // writer still has it open.
        if (fd == *changing_fd && ++*reads == 3) {
          QFile f(changing);
          if (shrink) {
            f.resize(1000);
          } else if (f.open(QIODevice::Append)) {
            f.write("nuove righe");
          }
        }
        return read(fd, buffer, count, err);
      };
      cab::CCAB ccab;
      ccab.szCab = QStringLiteral("c.cab");
      ccab.szCabPath = dir;
      // The threshold is set only when nonzero; in the other case cb keeps its default.
      if (threshold != 0) ccab.cb = threshold;
      cab::HFCI h = cab::FCICreate(erf_, callbacks, ccab);
      ASSERT_NE(h, nullptr);
      WriteFile(Path(QStringLiteral("primo")), kept.at(QStringLiteral("primo")));
      ASSERT_TRUE(
          cab::FCIAddFile(h, Path(QStringLiteral("primo")), QStringLiteral("primo"), false, cab::tcompTYPE_MSZIP));
      EXPECT_FALSE(cab::FCIAddFile(h, changing, QStringLiteral("cambia"), false, cab::tcompTYPE_MSZIP));
      EXPECT_EQ(erf_.erfOper, cab::FCIERR_READ_SRC);
      // erfType holds this value rather than an OS error number, marking a size change and not a
      // failed read.
      EXPECT_EQ(erf_.erfType, cab::kSourceChanged);
      if (threshold == 0) {
        // The file alone is left out; the others are whole.
        ASSERT_TRUE(cab::FCIFlushCabinet(h, false));
        ExpectExtracts(kCabextract, dir + QStringLiteral("/c.cab"), kept);
      } else {
        // Already partly in a finished cabinet: the set cannot be whole.
        EXPECT_FALSE(cab::FCIFlushCabinet(h, false));
      }
      cab::FCIDestroy(h);
      if (HasFatalFailure() || IsSkipped()) return;
    }
  }
}

// The disk fills while a block is split between two cabinets: the cabinet
// is at fault, not the file being read.
TEST_F(CabinetTest, FullDiskWhileASetIsSplitBlamesTheCabinet) {
  cab::FciCallbacks callbacks = cab::DefaultCallbacks();
  const auto open = callbacks.Open;
  auto cabinets = std::make_shared<int>(0);
  callbacks.Open = [=](const QString &path, int oflag, int pmode, int &err) {
    // The first temporary cabinet opens normally; the second one, needed when the 20000-byte limit
    // is reached, fails with ENOSPC.
    if (QFileInfo(path).fileName().startsWith(QStringLiteral("~orbisca-cab.")) && ++*cabinets == 2) {
      err = ENOSPC;
      return -1;
    }
    return open(path, oflag, pmode, err);
  };
  cab::CCAB ccab;
  ccab.szCab = QStringLiteral("pieno.cab");
  ccab.szCabPath = dir_.path();
  ccab.cb = 20000;
  cab::HFCI h = cab::FCICreate(erf_, callbacks, ccab);
  ASSERT_NE(h, nullptr);
  WriteFile(Path(QStringLiteral("grande")), MixedBytes(300000, 43));
  EXPECT_FALSE(cab::FCIAddFile(h, Path(QStringLiteral("grande")), QStringLiteral("grande"), false, kLzx21));
  // The error names the cabinet file, not the source being read when the cut happened.
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_CAB_FILE);
  EXPECT_EQ(erf_.erfType, ENOSPC);
  // Nothing more is accepted into the broken set, and it says why.
  EXPECT_FALSE(cab::FCIFlushCabinet(h, false));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_CAB_FILE);
  cab::FCIDestroy(h);
}

TEST_F(CabinetTest, CallbacksStopTheWriting) {
  cab::FciCallbacks callbacks;
  // Any placement returns -1, which aborts the write as a user abort.
  callbacks.FilePlaced = [](const cab::CCAB &, const QString &, std::int64_t, bool) { return -1; };
  EXPECT_FALSE(Write(Path(QStringLiteral("a.cab")), {{QStringLiteral("a"), "abc"}}, cab::tcompTYPE_MSZIP, callbacks));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_USER_ABORT);

  // A temporary file that cannot be had, and a failed read of the source.
  callbacks = {};
  // No temporary file can be obtained, so writing fails as a temporary-file error.
  callbacks.GetTempFile = [](QString &) { return false; };
  EXPECT_FALSE(Write(Path(QStringLiteral("b.cab")), {{QStringLiteral("b"), MixedBytes(40000, 1)}}, cab::tcompTYPE_MSZIP,
                     callbacks));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_TEMP_FILE);
  callbacks = {};
  // Every source read fails, and the EIO set here comes back in erfType.
  callbacks.Read = [](int, void *, std::uint32_t, int &err) -> std::int64_t {
    err = EIO;
    return -1;
  };
  EXPECT_FALSE(Write(Path(QStringLiteral("c.cab")), {{QStringLiteral("c"), "abc"}}, cab::tcompTYPE_MSZIP, callbacks));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_READ_SRC);
  EXPECT_EQ(erf_.erfType, EIO);

  // Noise that deflate cannot shrink, when the caller asked to be told.
  cab::CCAB ccab;
  ccab.szCab = QStringLiteral("d.cab");
  ccab.szCabPath = dir_.path();
  // When set, a block that does not shrink is reported as a compression failure instead of being
  // stored.
  ccab.fFailOnIncompressible = 1;
  cab::HFCI h = cab::FCICreate(erf_, {}, ccab);
  ASSERT_NE(h, nullptr);
  QByteArray noise(40000, Qt::Uninitialized);
  QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
  WriteFile(Path(QStringLiteral("d")), noise);
  EXPECT_FALSE(cab::FCIAddFile(h, Path(QStringLiteral("d")), QStringLiteral("d"), false, cab::tcompTYPE_MSZIP));
  EXPECT_EQ(erf_.erfOper, cab::FCIERR_MCI_FAIL);
  cab::FCIDestroy(h);
  // None of the four refused writes may leave a cabinet under its final name.
  for (const char *name : {"a.cab", "b.cab", "c.cab", "d.cab"}) EXPECT_FALSE(QFile::exists(Path(QLatin1String(name))));
}

}  // namespace
