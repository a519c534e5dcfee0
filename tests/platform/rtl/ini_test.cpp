// Profile files: files written on Windows read back, edits land in place,
// every write is on disk at once, and damaged files do no harm.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/rtl/classes.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace rtl {
namespace {

// Each test gets its own temporary folder, and Write puts raw bytes into a file there, by default
// orbiscacfg.ini, so line endings and encodings are exactly as given.
class IniFile : public ::testing::Test {
 protected:
  QString Write(const QByteArray &bytes, const QString &name = QStringLiteral("orbiscacfg.ini")) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QByteArray Read(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  // The text of the refusal of a write through `ini`.
  static QString WriteError(TIniFile &ini) {
    // Returns the exact message of the EIniFileException raised by a write, or "(no error)" when
    // none is raised, so tests can compare the user-facing text.
    try {
      ini.WriteString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("2"));
    } catch (const EIniFileException &e) {
      return e.Message();
    }
    return QStringLiteral("(no error)");
  }
  QTemporaryDir dir_;
};

// Root reads and writes whatever the rights say: run as root, the files
// are used for the scope's length as another user would use them (the
// file-system user of this thread), with `folder` open to that user.
class WithoutRootRights {
 public:
  // Acts only when the effective user is root. It opens the folder to others with 0755, then
  // switches only the file-system uid and gid to kNobody, so permission checks apply as for an
  // ordinary user while the process stays root.
  explicit WithoutRootRights(const QString &folder) : root_(::geteuid() == 0) {
    if (!root_) return;
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::setfsuid(kNobody);
    ::setfsgid(kNobody);
  }
  // Puts the file-system ids back to 0, so that later tests and the folder's removal run with root
  // rights again.
  ~WithoutRootRights() {
    if (!root_) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  // Copies are forbidden, so the ids are restored exactly once.
  WithoutRootRights(const WithoutRootRights &) = delete;
  WithoutRootRights &operator=(const WithoutRootRights &) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  bool root_;
};

// Holds the cases a reader must handle: CRLF endings, a comment line, spaces around "=" and after
// a value, a quoted value with inner spaces, matching single quotes, unmatched quotes, and a blank
// line before the second section.
const QByteArray kWindowsFile =
    "; impostazioni\r\n"
    "[ORBISCA]\r\n"
    "Pos_Totali.Text = Sinistra \r\n"
    "AZZERA.Text=\"  con spazi  \"\r\n"
    "Citazione='x'\r\n"
    "Mezza=\"x'\r\n"
    "\r\n"
    "[Altro]\r\n"
    "Chiave=1\r\n";

TEST_F(IniFile, WindowsFileReadsBackIgnoringCase) {
  const QString path = Write(kWindowsFile);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Orbisca"), QStringLiteral("pos_totali.text"), QString()),
            QStringLiteral("Sinistra"));
  // One pair of matching quotes goes; what they kept stays.
  EXPECT_EQ(ini.ReadString(QStringLiteral("orbisca"), QStringLiteral("Azzera.Text"), QString()),
            QStringLiteral("  con spazi  "));
  EXPECT_EQ(ini.ReadString(QStringLiteral("orbisca"), QStringLiteral("Citazione"), QString()), QStringLiteral("x"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("orbisca"), QStringLiteral("Mezza"), QString()), QStringLiteral("\"x'"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("orbisca"), QStringLiteral("manca"), QStringLiteral("def")),
            QStringLiteral("def"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Manca"), QStringLiteral("Chiave"), QStringLiteral("def")),
            QStringLiteral("def"));
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("ALTRO")));
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("altro"), QStringLiteral("CHIAVE")));
  // The comment line is not taken as a key.
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("altro"), QStringLiteral("; impostazioni")));

  TStringList list;
  ini.ReadSections(&list);
  // Section and key names come back as the file spells them, in file order, even though lookups
  // ignore case.
  EXPECT_EQ(list.ToStringList(), (QStringList{QStringLiteral("ORBISCA"), QStringLiteral("Altro")}));
  ini.ReadSection(QStringLiteral("orbisca"), &list);
  EXPECT_EQ(list.ToStringList(), (QStringList{QStringLiteral("Pos_Totali.Text"), QStringLiteral("AZZERA.Text"),
                                              QStringLiteral("Citazione"), QStringLiteral("Mezza")}));
  ini.ReadSectionValues(QStringLiteral("orbisca"), &list);
  // Each entry is name=value with spaces trimmed and matching quotes removed.
  EXPECT_EQ(list[0], QStringLiteral("Pos_Totali.Text=Sinistra"));
  EXPECT_EQ(list[1], QStringLiteral("AZZERA.Text=  con spazi  "));
}

// The whole file is compared after the writes. The changed line loses the spaces around "=". A new
// key goes after its section's last key but before the blank line, and a new section goes at the
// end after a blank line. True is written as 1.
TEST_F(IniFile, UpdatesInPlaceAppendsNewKeysToTheirSectionAndNewSectionsAtTheEnd) {
  const QString path = Write(kWindowsFile);
  TIniFile ini(path);
  ini.WriteString(QStringLiteral("orbisca"), QStringLiteral("POS_TOTALI.TEXT"), QStringLiteral("Destra"));
  ini.WriteInteger(QStringLiteral("ORBISCA"), QStringLiteral("Nuova"), 7);
  ini.WriteBool(QStringLiteral("Terza"), QStringLiteral("Attiva"), true);
  EXPECT_EQ(Read(path),
            "; impostazioni\r\n"
            "[ORBISCA]\r\n"
            "Pos_Totali.Text=Destra\r\n"
            "AZZERA.Text=\"  con spazi  \"\r\n"
            "Citazione='x'\r\n"
            "Mezza=\"x'\r\n"
            "Nuova=7\r\n"
            "\r\n"
            "[Altro]\r\n"
            "Chiave=1\r\n"
            "\r\n"
            "[Terza]\r\n"
            "Attiva=1\r\n");
  // Another object sees each write at once.
  TIniFile other(path);
  EXPECT_EQ(other.ReadInteger(QStringLiteral("orbisca"), QStringLiteral("nuova"), 0), 7);
  EXPECT_TRUE(other.ReadBool(QStringLiteral("terza"), QStringLiteral("attiva"), false));
  // No temporary file is left behind.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1);
}

// The input uses LF; the first save rewrites every line with CRLF. DeleteKey removes x only from
// the first section matching "a" and keeps the comment between keys.
TEST_F(IniFile, DeleteKeyAndEraseSectionKeepTheRest) {
  const QString path = Write("[A]\nx=1\n; nota\ny=2\n[B]\nz=3\n[a]\nw=4\n");
  TIniFile ini(path);
  ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
  EXPECT_EQ(Read(path), "[A]\r\n; nota\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n");
  // Every copy of a section goes, or the next would take its place.
  ini.EraseSection(QStringLiteral("A"));
  EXPECT_EQ(Read(path), "[B]\r\nz=3\r\n");
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("a")));
  // Erasing a missing section or deleting a missing key leaves the bytes as they were.
  ini.EraseSection(QStringLiteral("nessuna"));
  ini.DeleteKey(QStringLiteral("B"), QStringLiteral("nessuna"));
  EXPECT_EQ(Read(path), "[B]\r\nz=3\r\n");
}

// Under Italian settings, integers accept 0x and $ hex, and a value with trailing letters gives
// the default. ReadBool on a non-number gives the default, while "True" reads as true. Floats use
// a decimal comma both ways.
TEST_F(IniFile, TypedValues) {
  FormatSettingsGuard italian(ItalianFormatSettings());
  const QString path = Write("[T]\nhex=0x1F\ndollar=$10\nbad=12abc\nvero=True\nfloat=12,5\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("T"), QStringLiteral("hex"), -1), 31);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("T"), QStringLiteral("dollar"), -1), 16);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("T"), QStringLiteral("bad"), -1), -1);
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("T"), QStringLiteral("vero"), false));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("T"), QStringLiteral("bad"), true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("T"), QStringLiteral("float"), 0), 12.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("T"), QStringLiteral("bad"), 3), 3);

  ini.WriteFloat(QStringLiteral("T"), QStringLiteral("f2"), 0.25);
  EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("f2"), QString()), QStringLiteral("0,25"));
  // 36526 is 1/1/2000; adding 31 days of January and 28 of February gives 59, so 36585 is
  // 29/02/2000, written as dd/mm/yyyy.
  const TDateTime day = 36585;  // 29/02/2000
  ini.WriteDate(QStringLiteral("T"), QStringLiteral("d"), day);
  EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("d"), QString()), QStringLiteral("29/02/2000"));
  EXPECT_EQ(ini.ReadDate(QStringLiteral("T"), QStringLiteral("d"), 0), day);
  ini.WriteDateTime(QStringLiteral("T"), QStringLiteral("dt"), day + 0.5);
  EXPECT_DOUBLE_EQ(ini.ReadDateTime(QStringLiteral("T"), QStringLiteral("dt"), 0), day + 0.5);
  ini.WriteTime(QStringLiteral("T"), QStringLiteral("t"), 0.75);
  EXPECT_DOUBLE_EQ(ini.ReadTime(QStringLiteral("T"), QStringLiteral("t"), 0), 0.75);
  EXPECT_EQ(ini.ReadDate(QStringLiteral("T"), QStringLiteral("bad"), 5), 5);

  // Binary data is stored as uppercase hex, two digits a byte. ReadBinaryStream returns the count
  // of bytes it read, and 0 for a value that is not hex.
  TMemoryStream bytes;
  bytes.WriteBytes(QByteArray("\x00\xFF\x10", 3));
  bytes.SetPosition(0);
  ini.WriteBinaryStream(QStringLiteral("T"), QStringLiteral("bin"), &bytes);
  EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("bin"), QString()), QStringLiteral("00FF10"));
  TMemoryStream back;
  EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("T"), QStringLiteral("bin"), &back), 3);
  EXPECT_EQ(back.Bytes(), bytes.Bytes());
  EXPECT_EQ(ini.ReadBinaryStream(QStringLiteral("T"), QStringLiteral("bad"), &back), 0);
}

// Without a byte-order mark, bytes that are not valid UTF-8 are read as Windows-1252: E0 is à and
// 80 is €. A write in that file keeps that encoding, so "più" goes out as F9.
TEST_F(IniFile, TextIsWindows1252UnlessTheFileSaysOtherwise) {
  const QString path = Write("[S]\nk=Citt\xE0 \x80\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("Città €"));
  ini.WriteString(QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("più"));
  EXPECT_EQ(Read(path), "[S]\r\nk=Citt\xE0 \x80\r\nk2=pi\xF9\r\n");

  // Edited in a UTF-8 editor, or saved as Unicode: read and kept so.
  const QString utf8 = Write("[S]\nk=Citt\xC3\xA0\n", QStringLiteral("u8.ini"));
  TIniFile u8(utf8);
  EXPECT_EQ(u8.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("Città"));
  u8.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("€"));
  EXPECT_EQ(Read(utf8), "[S]\r\nk=\xE2\x82\xAC\r\n");
  const QString utf16 = Write(QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xAC\x20", 18), QStringLiteral("u16.ini"));
  TIniFile u16(utf16);
  EXPECT_EQ(u16.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("€"));

  // Text the old code page cannot hold turns the whole file into UTF-8;
  // what was there before reads back the same.
  const QString wide = QStringLiteral("Ωμέγα 日本 €àè 😀");
  ini.WriteString(QStringLiteral("S"), QStringLiteral("k3"), wide);
  EXPECT_EQ(Read(path), QStringLiteral("[S]\r\nk=Città €\r\nk2=più\r\nk3=%1\r\n").arg(wide).toUtf8());
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k3"), QString()), wide);
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("Città €"));
  // TMemIniFile follows the same rule on UpdateFile: Windows-1252 while its text fits, UTF-8 once
  // it does not.
  TMemIniFile mem(dir_.filePath(QStringLiteral("mem.ini")));
  mem.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("è"));
  mem.UpdateFile();
  EXPECT_EQ(Read(dir_.filePath(QStringLiteral("mem.ini"))), "[S]\r\nk=\xE8\r\n");
  mem.WriteString(QStringLiteral("S"), QStringLiteral("k"), wide);
  mem.UpdateFile();
  EXPECT_EQ(TMemIniFile(dir_.filePath(QStringLiteral("mem.ini")))
                .ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()),
            wide);
}

// A value with a line break would add a section. Keys with "=", empty keys, section names with "]"
// and keys starting with ";" would not read back the same. Each throws before anything is written,
// and the file is compared unchanged.
TEST_F(IniFile, KeysAndValuesThatWouldCorruptTheFileAreRefused) {
  const QString path = Write("[S]\r\nk=1\r\n");
  TIniFile ini(path);
  EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[X]")),
               EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("1")), EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QString(), QStringLiteral("1")), EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("S]"), QStringLiteral("k"), QStringLiteral("1")), EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral(";k"), QStringLiteral("1")), EIniFileException);
  EXPECT_EQ(Read(path), "[S]\r\nk=1\r\n");
}

// A name without a folder resolves inside the profile folder, and a write creates that folder when
// it is missing. A later name in other case finds the same file. An empty folder is set back at
// the end so later tests use plain paths.
TEST_F(IniFile, BareNamesLiveInTheProfileFolderAndMatchIgnoringCase) {
  TIniFile::SetProfileFolder(dir_.filePath(QStringLiteral("profile")));
  {
    TIniFile ini(QStringLiteral("ORBISCA.INI"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("profile/ORBISCA.INI"))));
  }
  TIniFile lower(QStringLiteral("orbisca.ini"));
  EXPECT_EQ(lower.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("v"));
  TIniFile::SetProfileFolder(QString());
}

// A missing parent folder makes the write throw. A folder named like a profile gives defaults on
// read and throws on write, and remains a folder afterwards.
TEST_F(IniFile, UnwritableFileRaisesAndKeepsItsContent) {
  EXPECT_THROW(TIniFile(dir_.filePath(QStringLiteral("no/dir/x.ini")))
                   .WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")),
               EIniFileException);
  // A name that cannot be read as a file: reads give defaults, writes raise.
  const QString folder = dir_.filePath(QStringLiteral("cartella.ini"));
  QDir().mkpath(folder);
  TIniFile odd(folder);
  EXPECT_EQ(odd.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
  EXPECT_THROW(odd.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")), EIniFileException);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Nor a FIFO, which would block the reader for ever: read as none, never
  // replaced by a save.
  const QString fifo = dir_.filePath(QStringLiteral("fifo.ini"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  TIniFile piped(fifo);
  EXPECT_EQ(piped.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
  EXPECT_THROW(piped.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")), EIniFileException);
  EXPECT_EQ(NotRegularFile(fifo), QStringLiteral("una FIFO"));

  const QString path = Write("[S]\r\nk=1\r\n");
  // The file is left write-only. Root could still read it, which is why the block runs under
  // WithoutRootRights.
  QFile::setPermissions(path, QFileDevice::WriteOwner);  // not readable
  {
    const WithoutRootRights user(dir_.path());
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
    // The message says the file could not be read for updating and stayed as it was.
    EXPECT_EQ(WriteError(ini), QStringLiteral("Impossibile leggere il file «%1» per aggiornarlo: mancano i permessi "
                                              "per leggerlo. Il file è rimasto com'era.")
                                   .arg(path));
  }
  // Read permission is given back so the content can be checked as untouched.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(Read(path), "[S]\r\nk=1\r\n");
}

// The file is read and the new one written, but the rename that puts it in
// place fails: the save says so and the old file stays, with nothing beside
// it. In a shared folder (sticky bit) only a file's owner may replace it.
TEST_F(IniFile, RenameThatFailsRaisesAndKeepsTheOldFile) {
  // The shared folder is sticky and open to all, and the file in it belongs to root. Acting as
  // kNobody, the save can create its new file in the folder, but the rename over root's file is
  // refused.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user: run as root";
  const QString shared = dir_.filePath(QStringLiteral("condivisa"));
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  const QString path = Write("[S]\r\nk=1\r\n", QStringLiteral("condivisa/orbiscacfg.ini"));
  const WithoutRootRights user(dir_.path());
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("1"));
  EXPECT_EQ(WriteError(ini),
            QStringLiteral("Impossibile scrivere il file «%1»: la cartella o il file non si può scrivere (sola lettura "
                           "o permessi mancanti). Il file è rimasto com'era. Usare una cartella in cui si può "
                           "scrivere, o dare il permesso di scrittura, e riprovare.")
                .arg(path));
  EXPECT_EQ(Read(path), "[S]\r\nk=1\r\n");
  // Hidden entries are listed too, so any leftover dot-file from the failed save would show here.
  EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("orbiscacfg.ini")});
}

// Changes stay in memory, marked by Modified, and leave the file's bytes alone until UpdateFile
// writes them. The leading comment line survives the update.
TEST_F(IniFile, MemIniFileWritesOnlyOnUpdate) {
  const QString path = Write(kWindowsFile);
  TMemIniFile mem(path);
  mem.WriteString(QStringLiteral("altro"), QStringLiteral("chiave"), QStringLiteral("2"));
  EXPECT_TRUE(mem.Modified());
  EXPECT_EQ(Read(path), kWindowsFile);
  mem.UpdateFile();
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ALTRO"), QStringLiteral("CHIAVE"), 0), 2);
  EXPECT_EQ(Read(path).left(15), QByteArray("; impostazioni\r"));
}

// 4096 bytes from (i * 7919) % 251, followed by broken lines: a bare "[", a lone "=", "[]", "=x",
// an unclosed "[S" and a NUL inside a key line. Every section is read, and a later write and
// read-back of S/nuova still work.
TEST_F(IniFile, BinaryGarbageGivesAnEmptyOrHarmlessResult) {
  QByteArray garbage;
  for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 7919) % 251));
  static const char kTail[] = "\n[\n=\n[]\n=x\n[S\n k \0= v\n";
  garbage.append(kTail, sizeof kTail - 1);
  const QString path = Write(garbage);
  TIniFile ini(path);
  TStringList sections, values;
  ini.ReadSections(&sections);
  for (int i = 0; i < sections.Count(); ++i) ini.ReadSectionValues(sections[i], &values);
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("nessuna"), QStringLiteral("d")), QStringLiteral("d"));
  ini.WriteString(QStringLiteral("S"), QStringLiteral("nuova"), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("NUOVA"), QString()), QStringLiteral("1"));
}

}  // namespace
}  // namespace rtl
