// The one translation of the libraries' failures into the user's language.
// SQLite, the file system and the Jet reader each speak English and each
// has its own codes; what a shop keeper can act upon is the kind of
// failure: a full disk, a folder or file that cannot be written, a file that
// is not there, a damaged file, a file that is not a database. Every layer
// that lets such a failure reach a window maps its code to a kind here and
// says, in Italian, what happened and what to do; what was kept is said by
// the caller, which knows it. A library's own text never reaches a window.
#pragma once

#include <QString>

namespace rtl {

enum class TFailureKind {
  Other,        // a fault of the disk or the system that the user cannot mend
  DiskFull,     // no room left on the disk (or over the user's quota)
  ReadOnly,     // the folder or file cannot be written
  Missing,      // the file or folder is not there
  Damaged,      // the file's content cannot be read as what it should be
  NotDatabase,  // the file is not a database of the program
};

// The kind of a system error number (errno).
TFailureKind FailureKindOfErrno(int os_error);

// What happened, as a clause to follow a colon ("il disco è pieno").
QString FailureCause(TFailureKind kind);

// Why a file could not be read, as a clause to follow a colon: missing
// rights are said as such ("mancano i permessi per leggerlo"), where the
// kind would speak of writing; anything else by its kind.
QString ReadFailureCause(int os_error);
// Whether the system error number is a refusal for missing rights.
bool IsPermissionDenied(int os_error);

// What to do, as a sentence ("Liberare spazio sul disco e riprovare.");
// empty where there is nothing the user can do on the spot.
QString FailureAdvice(TFailureKind kind);

// `what_failed` (a sentence without its full stop, naming the file), the
// cause, what was kept (a sentence, may be empty) and the advice:
// "Impossibile scrivere «x»: il disco è pieno. Il file «x» non è stato
// modificato. Liberare spazio sul disco e riprovare."
QString FailureText(const QString &what_failed, TFailureKind kind, const QString &kept = {});

// The same for a system error number.
QString OsFailureText(const QString &what_failed, int os_error, const QString &kept = {});

}  // namespace rtl
