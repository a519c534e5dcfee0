// The one judgement of the program's database that every step trusting it
// asks first: the start-up before it opens the tables, the "Backup" command
// and the exit before they repair, compact and archive it. "backup4.cab" is
// the shop's last good copy, so it is replaced only by a database proven
// sound now, never by one in which merely no damage was noticed.
//
// Sound means: the file is there and readable, it is a database of this
// program's engine (not a Jet file, not another program's file, not text or
// zeros), the engine's quick check passes, the engine found no damage in it
// during this run, and it holds the program's tables with their columns and
// its stored queries as app/schema declares them.
//
// The judgement only reads: it opens the file read-only and changes nothing
// in it. A file proven sound is stamped (an extended attribute of the file:
// where it lies, its size, its last change, the engine's count of its
// committed changes); the quick check, which reads every page, is skipped
// while the file still fits its stamp, that is when nothing wrote to it
// since it was proven sound. The exit's full check and compaction stamp the
// compacted file, so the next day starts without reading the whole file.
#pragma once

#include <QString>

namespace app {

struct TArchiveVerdict {
  enum class TKind {
    Sound,
    Missing,     // no file under the name
    Damaged,     // the engine cannot read it whole (also empty, or bytes of no database)
    JetFormat,   // the old program's format, not converted
    Foreign,     // a file of another program, or no file at all (a folder)
    Incomplete,  // the engine's format without the program's tables or queries
    Unreadable,  // the system does not let the file be read
    Busy,        // another program holds the file and did not let it go in time
    Replaced,    // another file took its name while the program had it open
  };
  TKind kind = TKind::Missing;
  QString file;    // the file judged
  QString detail;  // what exactly (Italian): what is missing, why it cannot be read

  bool Sound() const { return kind == TKind::Sound; }
  // Another program held the file: nothing is wrong with it, it may be
  // read again in a moment.
  bool Busy() const { return kind == TKind::Busy; }
  // One sentence without its full stop, naming the file: "L'archivio dei
  // dati «…» è danneggiato", "… non ha le tabelle del programma (…)".
  QString Why() const;
  // A short name of the kind for the log: "sound", "damaged", "jet"...
  const char *KindName() const;
};

// How much of the file the judgement reads: the engine's quick check (the
// start, every page and record), or the full check that also compares
// every index with its table (what proves a file sound for the archive:
// an index another program wrote under another text order is found).
enum class TArchiveCheck { Quick, Full };

// Judges the file at `file` as described above. A stamp of a full check
// serves both; one of a quick check only another quick one.
TArchiveVerdict JudgeArchive(const QString &file, TArchiveCheck check = TArchiveCheck::Quick);

// Stamps the file as proven sound as it now stands (after a full check).
void NoteArchiveProvenSound(const QString &file);

// Which file lies under the name (device and inode): another file put in
// its place has another. Empty when there is none.
QByteArray FileIdentity(const QString &file);

// Whether the file's first bytes are those of a Jet (or later Access) file.
bool LooksLikeJetFile(const QString &file);

}  // namespace app
