// The data folder's backup (see backup.h).
#include "app/backup.h"

#include <malloc.h>

#include <QDir>
#include <QFileInfo>

#include "app/menulogic.h"
#include "app/schema/schema.h"
#include "platform/jet/engine.h"
#include "platform/rtl/failurekind.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"

namespace app {

Q_LOGGING_CATEGORY(lcLifecycle, "orbisca.lifecycle", QtWarningMsg)

namespace {

// The logic also runs where no application object exists (tests, tools).
void SetCursor(vcl::TCursor cursor) {
  if (vcl::Screen != nullptr) vcl::Screen->SetCursor(cursor);
}

void PumpMessages() {
  if (vcl::Application != nullptr) vcl::Application->ProcessMessages();
}

}  // namespace

void WriteBackupCabinet(TQbCabWriter &writer, const QString &percorso, const QString &database) {
  writer.SetCompressionType(cctMsZip);
  const QString file = database.isEmpty() ? percorso + QString::fromLatin1(schema::kDatabaseFileName) : database;
  // The archive holds the shop's data: it is readable by nobody the
  // database keeps out.
  writer.SetRightsNoMoreThan(file);
  writer.CreateCabinet(percorso + kBackupFileName);
  try {
    // Read under SQLite's shared lock: another program that keeps the file
    // open and commits meanwhile would leave pages from before and after
    // its commit in the copy, a damaged database.
    jet::DBEngine::WhileNoneCommits(file, [&] { writer.AddFiles(file); });
    writer.AddFiles(percorso + QStringLiteral("*.kvf"));
    writer.AddFiles(percorso + QStringLiteral("*.ini"));
    writer.CloseCabinet(true);
  } catch (...) {
    // The unfinished cabinet goes; the previous archive is untouched.
    writer.CloseCabinet(false);
    throw;
  }
  if (!writer.LeftOut().isEmpty()) {
    const QString text = QStringLiteral("Nella copia di sicurezza «%1» non è stato copiato tutto:\n")
                             .arg(QDir::toNativeSeparators(percorso + kBackupFileName)) +
                         writer.LeftOut().join(QLatin1Char('\n'));
    qCInfo(lcLifecycle, "backup: left out: %s", qPrintable(writer.LeftOut().join(QLatin1Char(' '))));
    vcl::ShowMessage(text);
  }
}

namespace {

// What became of the last archive when no new one was written.
QString KeptArchiveText(const QString &percorso) {
  const QString backup_path = percorso + kBackupFileName;
  const QString backup = QDir::toNativeSeparators(backup_path);
  return QFileInfo(backup_path).isFile()
             ? QStringLiteral(
                   "La copia di sicurezza «%1» è stata lasciata com'era e conserva i dati dell'ultimo backup riuscito.")
                   .arg(backup)
             : QStringLiteral("Non c'è ancora una copia di sicurezza «%1».").arg(backup);
}

// A failed archive: `first_line`, why in the user's words (the system's
// reason of a cabinet failure, the text of the program's own refusals),
// what was kept and what to do.
QString FailedBackupText(const QString &first_line, const QString &percorso, const std::exception &failure) {
  const QString backup = QDir::toNativeSeparators(percorso + kBackupFileName);
  QString why;
  rtl::TFailureKind kind = rtl::TFailureKind::Other;
  QString advice;
  if (const auto *cabinet = dynamic_cast<const EQbCabinet *>(&failure); cabinet != nullptr) {
    kind = rtl::FailureKindOfErrno(cabinet->SystemError());
    if (kind != rtl::TFailureKind::Other) advice = rtl::FailureAdvice(kind);
    const QString special = rtl::NotRegularFile(percorso + kBackupFileName);
    if (!cabinet->IsFdi() &&
        (cabinet->ErrorCode() == cab::FCIERR_OPEN_SRC || cabinet->ErrorCode() == cab::FCIERR_READ_SRC)) {
      // A file to copy that the system does not let be read.
      const bool denied = rtl::IsPermissionDenied(cabinet->SystemError());
      const QString which = cabinet->FileName().isEmpty()
                                ? QStringLiteral("Un file della cartella dei dati")
                                : QStringLiteral("Il file «%1»").arg(QDir::toNativeSeparators(cabinet->FileName()));
      why = QStringLiteral("%1 non si è potuto leggere per copiarlo: %2.")
                .arg(which, rtl::ReadFailureCause(cabinet->SystemError()));
      if (cabinet->SystemError() == cab::kSourceChanged) {
        // Stored as it was when the reading began and as it became after,
        // it would be neither: nothing of it is kept.
        why = QStringLiteral("%1 è cambiato mentre veniva copiato: un altro programma lo stava scrivendo.").arg(which);
        advice = QStringLiteral("Attendere che l'altro programma abbia finito e riprovare.");
      }
      if (denied)
        advice = QStringLiteral("Dare il permesso di leggerlo, o toglierlo dalla cartella dei dati, e riprovare.");
    } else if (!special.isEmpty()) {
      // Not an old archive but something of the user's: never replaced.
      why =
          QStringLiteral("Al posto della copia di sicurezza «%1» c'è %2, non un file: il programma non la sostituisce.")
              .arg(backup, special);
      advice = QStringLiteral("Togliere o rinominare «%1» e riprovare.").arg(backup);
    }
  } else if (const auto *own = dynamic_cast<const rtl::Exception *>(&failure); own != nullptr) {
    why = own->Message();
  }
  if (why.isEmpty())
    why = QStringLiteral("La nuova copia di sicurezza «%1» non si è potuta scrivere: %2.")
              .arg(backup, rtl::FailureCause(kind));
  QString text = first_line + QLatin1Char('\n') + why + QLatin1Char('\n') + KeptArchiveText(percorso);
  if (!advice.isEmpty()) text += QLatin1Char(' ') + advice;
  return text;
}

}  // namespace

bool AutomaticBackup(const QString &percorso, TQbCabWriter *writer, const QString &database) {
  try {
    TQbCabWriter own;
    WriteBackupCabinet(writer != nullptr ? *writer : own, percorso, database);
    return true;
  } catch (const std::exception &e) {
    vcl::ShowMessage(FailedBackupText(kAutomaticBackupFailed, percorso, e));
    return false;
  }
}

QString KeptBackupText(const QString &first_line, const TArchiveVerdict &verdict, const QString &percorso) {
  const QString why =
      verdict.Why() + (verdict.kind == TArchiveVerdict::TKind::Missing ? QStringLiteral(": non è stato copiato niente.")
                                                                       : QStringLiteral(": non è stato copiato."));
  QString text = first_line + QLatin1Char('\n') + why + QLatin1Char('\n') + KeptArchiveText(percorso);
  // Nothing is wrong with a file another program holds: the work goes on
  // with it, and the backup can be made once it is free.
  if (verdict.Busy())
    text += QStringLiteral(
        " Il lavoro continua con l'archivio com'è: il backup si può ripetere quando l'altro "
        "programma ha finito, e l'uscita lo riprova.");
  return text;
}

QString NotMadeBackupText(const QString &first_line, const QString &why, const QString &percorso) {
  return first_line + QStringLiteral("\nIl backup non è stato fatto.\n") + why + QLatin1Char('\n') +
         KeptArchiveText(percorso);
}

TArchiveVerdict JudgeForBackup(const TMenuLogic &logic, TArchiveCheck check) {
  const QString file = logic.DatabaseFile();
  if (logic.RefusedAtStart()) {
    // Refused at start: nothing may write it, whatever it looks like now.
    TArchiveVerdict verdict = logic.StartVerdict();
    if (verdict.Sound() || verdict.file.isEmpty()) {
      verdict.kind = TArchiveVerdict::TKind::Unreadable;
      verdict.file = file;
      verdict.detail = QStringLiteral("all'avvio il programma non l'ha potuto aprire");
    }
    return verdict;
  }
  if (logic.DatabaseReplaced()) {
    // The day's work went into the file the program opened, not into this
    // one: it is no copy of the shop's data to keep as the last good one.
    TArchiveVerdict verdict;
    verdict.kind = TArchiveVerdict::TKind::Replaced;
    verdict.file = file;
    return verdict;
  }
  if (logic.ArchiveState() == TMenuLogic::TArchiveState::Damaged) {
    TArchiveVerdict verdict;
    verdict.kind = TArchiveVerdict::TKind::Damaged;
    verdict.file = file;
    return verdict;
  }
  return JudgeArchive(file, check);
}

namespace {

// The judgement just before the archive takes the file: every index
// compared with its table. An index that only disagrees with its rows
// (another program wrote the file under a text order of its own since the
// repair: no damage is noted, no row is lost) is rebuilt where it lies,
// and the file judged again.
TArchiveVerdict JudgeForArchive(const TMenuLogic &logic) {
  TArchiveVerdict verdict = JudgeForBackup(logic, TArchiveCheck::Full);
  const QString file = logic.DatabaseFile();
  if (verdict.kind != TArchiveVerdict::TKind::Damaged || jet::DBEngine::DamageNoted(file)) return verdict;
  qCInfo(lcLifecycle, "backup: indexes rebuilt: %s", qPrintable(verdict.detail));
  try {
    jet::DBEngine().RepairDatabase(file);
  } catch (const rtl::Exception &) {
    return verdict;  // what the repair could not mend stays refused
  }
  return JudgeForBackup(logic, TArchiveCheck::Full);
}

TExitBackup KeptAs(const TArchiveVerdict &verdict) {
  switch (verdict.kind) {
    case TArchiveVerdict::TKind::Missing:
      return TExitBackup::KeptMissing;
    case TArchiveVerdict::TKind::Damaged:
      return TExitBackup::KeptDamaged;
    case TArchiveVerdict::TKind::Busy:
      return TExitBackup::KeptBusy;
    default:
      return TExitBackup::KeptRefused;
  }
}

QString OneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// The message that the archive was kept, told to the log first ("exit:" or
// "backup:", for whoever watches the program from outside).
void ShowKept(const char *who, const QString &text, const TArchiveVerdict &verdict) {
  qCInfo(lcLifecycle, "%s: archive kept (%s): %s%s", who, verdict.KindName(), qPrintable(OneLine(text)),
         verdict.detail.isEmpty() ? "" : qPrintable(QStringLiteral(" [") + OneLine(verdict.detail) + u']'));
  vcl::ShowMessage(text);
}

}  // namespace

TExitBackup ExitBackup(TMenuLogic &logic, const std::function<void()> &after_tidy, TQbCabWriter *writer) {
  const QString file = logic.DatabaseFile();
  auto keep = [&](const TArchiveVerdict &verdict) {
    if (after_tidy) after_tidy();
    SetCursor(vcl::crDefault);
    ShowKept("exit", KeptBackupText(kAutomaticBackupFailed, verdict, logic.percorso), verdict);
    return KeptAs(verdict);
  };
  // Proven sound before anything writes it...
  if (const TArchiveVerdict before = JudgeForBackup(logic); !before.Sound()) return keep(before);
  try {
    logic.TidyDatabase();
  } catch (const rtl::Exception &e) {
    // The file is as it was. A failure that is not damage (a full disk, a
    // read-only folder) is shown; damage is told by the judgement below,
    // which decides whether the file is archived.
    qCInfo(lcLifecycle, "exit: repair and compaction failed: %s", qPrintable(OneLine(e.Message())));
    if (!jet::DBEngine::DamageNoted(file)) {
      SetCursor(vcl::crDefault);
      if (vcl::Application != nullptr) vcl::Application->ShowException(e);
      SetCursor(vcl::crHourGlass);
    }
  }
  // ...and again just before the archive takes it, every index compared
  // with its table (nothing to read again when the compaction's check
  // stands: it stamped the file).
  if (const TArchiveVerdict now = JudgeForArchive(logic); !now.Sound()) return keep(now);
  if (after_tidy) after_tidy();
  const bool written = AutomaticBackup(logic.percorso, writer, file);
  qCInfo(lcLifecycle, "exit: %s", written ? "archive written" : "archive failed");
  return written ? TExitBackup::Written : TExitBackup::Failed;
}

TBackup::TBackup(TMenuLogic *logic, vcl::TComponent *owner, TQbCabWriter *writer)
    : vcl::TComponent(owner), QbCabWriter1(writer), logic_(logic) {
  if (QbCabWriter1 == nullptr) QbCabWriter1 = new TQbCabWriter(this);
}

void TBackup::Status(const QString &text) {
  logic_->lb_showrivista = text;
  if (ShowStatus) ShowStatus(text);
}

void TBackup::ReopenArchives() {
  logic_->Database->Open();
  for (auto *t : {logic_->riviste, logic_->Giacenze, logic_->Periodo, logic_->giornale, logic_->Allegati}) t->Open();
}

void TBackup::ReopenWhenFree() {
  try {
    ReopenArchives();
  } catch (const std::exception &e) {
    // Held again by the other program: the tables open once it is free.
    if (!IsBusyFailure(e)) throw;
    logic_->SetArchiveBusy();
  }
}

void TBackup::btn_backupClick() {
  Status(kBackupRunning);
  PumpMessages();
  logic_->Database->Close();
  // Work goes on with the file as it is; only the archive is refused.
  auto keep_archive = [this](const TArchiveVerdict &verdict) {
    // A file damaged during the day reopens (registrations are refused by
    // its damage); one that is no longer the program's (a Jet file would be
    // converted by opening it for writing, a table dropped by another
    // program) is refused as a start would refuse it.
    if (verdict.Busy()) {
      // Another program holds the file: nothing is wrong with it. The work
      // goes on with it as it was, now or as soon as it is free.
      if (!logic_->RefusedAtStart()) ReopenWhenFree();
    } else if (!logic_->RefusedAtStart()) {
      bool reopened = false;
      if (verdict.kind == TArchiveVerdict::TKind::Damaged || verdict.kind == TArchiveVerdict::TKind::Missing)
        rtl::IgnoreFailure("a file that does not reopen is refused below, with the reason the user reads", [&] {
          ReopenArchives();
          reopened = true;
        });
      if (!reopened) logic_->RefuseArchive(verdict);
    }
    SetCursor(vcl::crDefault);
    Status(kIdleStatus);
    ShowKept("backup", KeptBackupText(kBackupFailed, verdict, logic_->percorso), verdict);
  };
  if (const TArchiveVerdict before = JudgeForBackup(*logic_); !before.Sound()) return keep_archive(before);
  try {
    logic_->TidyDatabase();
  } catch (const std::exception &e) {
    if (jet::DBEngine::DamageNoted(logic_->DatabaseFile())) return keep_archive(JudgeForBackup(*logic_));
    // The file is as it was before the repair: work goes on with it, and
    // the message says that no backup was made, and why.
    ReopenWhenFree();
    SetCursor(vcl::crDefault);
    Status(kIdleStatus);
    const auto *own = dynamic_cast<const rtl::Exception *>(&e);
    const QString why = own != nullptr ? own->Message() : QString::fromUtf8(e.what());
    qCInfo(lcLifecycle, "backup: archive kept (repair or compaction failed): %s", qPrintable(OneLine(why)));
    vcl::ShowMessage(NotMadeBackupText(kBackupFailed, why, logic_->percorso));
    return;
  }
  SetCursor(vcl::crHourGlass);
  if (const TArchiveVerdict now = JudgeForArchive(*logic_); !now.Sound()) return keep_archive(now);
  try {
    WriteBackupCabinet(*QbCabWriter1, logic_->percorso, logic_->DatabaseFile());
  } catch (const std::exception &e) {
    SetCursor(vcl::crDefault);
    vcl::ShowMessage(FailedBackupText(kBackupFailed, logic_->percorso, e));
  }
  ReopenWhenFree();
  // The check's and the compaction's caches are freed by now: the database's
  // cache and the allocator give the room back to the system.
  jet::DBEngine::ReleaseMemory();
  malloc_trim(0);
  SetCursor(vcl::crDefault);
  Status(kIdleStatus);
  logic_->active_page = TPage::Carico;
  logic_->PageControl1Change(TPage::Carico);
}

}  // namespace app
