// The failure kinds' Italian texts (see failurekind.h).
#include "platform/rtl/failurekind.h"

#include <cerrno>

namespace rtl {

// Maps an errno value to the kind whose Italian text a window shows. EFBIG joins the disk-full
// group. EBUSY, EISDIR, ENOTEMPTY and EEXIST count as ReadOnly because they too leave the target
// unwritable. Damaged and NotDatabase never come from here; callers choose them. Any number not
// listed, 0 included, gives Other.
TFailureKind FailureKindOfErrno(int os_error) {
  switch (os_error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return TFailureKind::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EBUSY:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
      return TFailureKind::ReadOnly;
    case ENOENT:
    case ENOTDIR:
      return TFailureKind::Missing;
    default:
      return TFailureKind::Other;
  }
}

bool IsPermissionDenied(int os_error) { return os_error == EACCES || os_error == EPERM; }

// Permission refusals get their own clause, because the ReadOnly text speaks of writing. Every
// other number goes through its kind; for example, ENOENT gives the Missing text.
QString ReadFailureCause(int os_error) {
  return IsPermissionDenied(os_error) ? QStringLiteral("mancano i permessi per leggerlo")
                                      : FailureCause(FailureKindOfErrno(os_error));
}

QString FailureCause(TFailureKind kind) {
  switch (kind) {
    case TFailureKind::DiskFull:
      return QStringLiteral("il disco è pieno");
    case TFailureKind::ReadOnly:
      return QStringLiteral("la cartella o il file non si può scrivere (sola lettura o permessi mancanti)");
    case TFailureKind::Missing:
      return QStringLiteral("il file o la cartella non c'è");
    case TFailureKind::Damaged:
      return QStringLiteral("il file è danneggiato");
    case TFailureKind::NotDatabase:
      return QStringLiteral("il file non è un archivio di questo programma");
    case TFailureKind::Other:
      break;
  }
  return QStringLiteral("errore di lettura o scrittura sul disco");
}

QString FailureAdvice(TFailureKind kind) {
  switch (kind) {
    case TFailureKind::DiskFull:
      return QStringLiteral("Liberare spazio sul disco e riprovare.");
    case TFailureKind::ReadOnly:
      return QStringLiteral("Usare una cartella in cui si può scrivere, o dare il permesso di scrittura, e riprovare.");
    case TFailureKind::Missing:
      return QStringLiteral("Controllare che il file e la cartella ci siano e riprovare.");
    case TFailureKind::Other:
      return QStringLiteral("Controllare il disco e riprovare.");
    case TFailureKind::Damaged:
    case TFailureKind::NotDatabase:
      break;
  }
  return {};
}

QString FailureText(const QString &what_failed, TFailureKind kind, const QString &kept) {
  // For example, "Impossibile scrivere «x»" with DiskFull and no `kept` gives "Impossibile
  // scrivere «x»: il disco è pieno. Liberare spazio sul disco e riprovare."
  QString text = what_failed + QStringLiteral(": ") + FailureCause(kind) + QLatin1Char('.');
  if (!kept.isEmpty()) text += QLatin1Char(' ') + kept;
  if (const QString advice = FailureAdvice(kind); !advice.isEmpty()) text += QLatin1Char(' ') + advice;
  return text;
}

QString OsFailureText(const QString &what_failed, int os_error, const QString &kept) {
  return FailureText(what_failed, FailureKindOfErrno(os_error), kept);
}

}  // namespace rtl
