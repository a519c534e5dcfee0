// The main window's logic: lookups, registrations, the till and the day view
// over the program's datasets (see menulogic.h).
#include "app/menulogic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "app/backup.h"
#include "app/schema/schema.h"
#include "platform/jet/database.h"
#include "platform/jet/engine.h"
#include "platform/jet/jetconst.h"
#include "platform/jet/jeterror.h"
#include "platform/jet/takeover.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/workfiles.h"

namespace app {

namespace {

// Codes that start with these three digits are treated as periodicals: only they get a supplement
// decoded from their digits, a title row in riviste kept in step on load, and the load page's
// special case for a code with no supplement digits.
const QString kPeriodical = QStringLiteral("977");

// Locating a row by a column of the schema.
bool LocateBy(dao::TVuDaoTable *table, const schema::TColumn &column, const QString &value) {
  // Moves the table's cursor to a row whose column holds the value and returns whether one was
  // found; callers then read, or edit, that row through the table's field objects.
  return table->Locate(column.Name(), rtl::Variant(value), 0);
}

// For example "9771234567003" is a periodical and "8001234567890" is not; only the start of the
// code is compared, whatever its length.
bool IsPeriodical(const QString &code) { return code.startsWith(kPeriodical); }

// A full code is the 13 digits of the title (EAN-13) and up to 5 of the
// supplement; in a periodical's code, digits 11-12 name the supplement.
constexpr int kShortCodeLength = 8;  // EAN-8
constexpr int kTitleCodeLength = 13;
constexpr int kAddonLength = 5;
constexpr int kShortAddonLength = 2;
// Zero-based, so the supplement is the 11th and 12th characters: in "977123456702312345", mid(10,
// 2) gives "02".
constexpr int kSupplementPosition = 10;
constexpr int kSupplementLength = 2;

// The accepted lengths are 8, 13, 15 and 18 digits. A code of any other length is ignored without
// a message, apart from the load page's periodical case in ingresso_barcodeExit.
bool AcceptedLength(const QString &code) {
  const auto n = code.size();
  return n == kShortCodeLength || n == kTitleCodeLength || n == kTitleCodeLength + kShortAddonLength ||
         n == kTitleCodeLength + kAddonLength;
}

// The title's code (`Riviste.Barcode`) within a full code.
QString TitleCode(const QString &code) { return code.left(kTitleCodeLength); }

// A day without its time.
rtl::TDateTime DayOf(rtl::TDateTime moment) { return std::trunc(moment); }

// The quantity a user may register at once.
constexpr double kMaxQuantity = 1000;

// The pause between two tries of the tables while another program holds
// the file.
constexpr int kBusyRetryMs = 50;

}  // namespace

// The change is payment minus total, so it comes out negative when the payment is short. Unlike
// TotalText, it uses the "#.##" pattern rather than kAmountFormat.
QString RestoText(double amount) { return QStringLiteral("€ ") + rtl::FormatFloat(QStringLiteral("#.##"), amount); }

QString TotalText(const QString &prefix, double amount) {
  return prefix + rtl::FormatFloat(kAmountFormat, std::fabs(amount)) + QStringLiteral(" €");
}

// holder_ owns the database, the datasets and the sources made below. With no holder given, the
// logic owns them itself.
TMenuLogic::TMenuLogic(vcl::TComponent *owner, vcl::TComponent *holder)
    : vcl::TComponent(owner), holder_(holder != nullptr ? holder : this) {
  SetName(QStringLiteral("MenuLogic"));
  Database = new dao::TVuDaoDatabase(holder_);
  Database->SetName(QStringLiteral("Database"));
  Database->SetDatabaseType(QStringLiteral("Access"));
  Database->SetVersion(QStringLiteral("3.6"));
  Database->SetLoginPrompt(false);
  Database->SetUserName(QStringLiteral("Admin"));
  Database->SetSystemDatabase(QStringLiteral("system.mdb"));
  Database->SetSmartOpen(true);
  // The file is opened shared, so another program may hold it at the same time; the locked-file
  // error (IsBusyFailure) is handled wherever the tables open.
  Database->SetExclusive(false);
  Database->SetReadOnly(false);

  const QStringList none;
  // The stored tables are editable dynasets, each sorted on its key column. OpenTables opens them.
  riviste = MakeTable(QStringLiteral("riviste"), schema::Riviste::kTable.Name(), false, jet::dbOpenDynaset,
                      {SortedAscending(schema::Riviste::Barcode)}, false);
  Giacenze = MakeTable(QStringLiteral("Giacenze"), schema::Giacenza::kTable.Name(), false, jet::dbOpenDynaset,
                       {SortedAscending(schema::Giacenza::Barcode18)}, false);
  giornale = MakeTable(QStringLiteral("giornale"), schema::Giornale::kTable.Name(), false, jet::dbOpenDynaset,
                       {SortedAscending(schema::Giornale::Progressivo)}, false);
  Periodo =
      MakeTable(QStringLiteral("Periodo"), schema::Periodo::kTable.Name(), false, jet::dbOpenDynaset, none, false);
  Allegati =
      MakeTable(QStringLiteral("Allegati"), schema::Allegati::kTable.Name(), false, jet::dbOpenDynaset, none, false);
  // The day list is a read-only snapshot of a parameterised query. pageRecalc sets its date and
  // type each time before opening it.
  un_giorno =
      MakeTable(QStringLiteral("un_giorno"), schema::un_giorno::kQuery.Name(), true, jet::dbOpenSnapshot, none, true);
  // The day's purchase and sale totals, queried with the same parameters as un_giorno and closed
  // again once read.
  Totali = MakeTable(QStringLiteral("Totali"), schema::totali::kQuery.Name(), true, jet::dbOpenDynaset, none, true);
  // One article's movements, opened by RefreshStorico with the code as its parameter.
  Storico = MakeTable(QStringLiteral("Storico"), schema::Storico::kQuery.Name(), true, jet::dbOpenDynaset, none, false);

  // The field objects need their datasets made first and must exist before any dataset opens.
  MakeFields();

  ds_riviste = MakeSource(QStringLiteral("ds_riviste"), riviste);
  ds_giacenze = MakeSource(QStringLiteral("ds_giacenze"), Giacenze);
  ds_giornale = MakeSource(QStringLiteral("ds_giornale"), giornale);
  ds_periodo = MakeSource(QStringLiteral("ds_periodo"), Periodo);
  ds_giorno = MakeSource(QStringLiteral("ds_giorno"), un_giorno);
  ds_storico = MakeSource(QStringLiteral("ds_storico"), Storico);
  ds_allegati = MakeSource(QStringLiteral("ds_allegati"), Allegati);
  // The grid starts on the day list. LookupStock, clear_query and pageRecalc switch it between
  // ds_giorno and ds_storico.
  mostra = ds_giorno;
}

TMenuLogic::~TMenuLogic() = default;

// For example, the column Barcode gives "[Barcode] ASC"; the brackets quote the column name.
QString SortedAscending(const schema::TColumn &column) {
  return QLatin1Char('[') + column.Name() + QStringLiteral("] ASC");
}

// Tables are made closed. They open only through OpenTables, pageRecalc or RefreshStorico, with
// database auto-activation turned off.
dao::TVuDaoTable *MakeDaoTable(vcl::TComponent *owner, dao::TVuDaoDatabase *database, const QString &name,
                               const QString &source, bool query, int table_type, const QStringList &sorted_by,
                               bool read_only) {
  auto *t = new dao::TVuDaoTable(owner);
  t->SetName(name);
  t->SetDatabase(database);
  // A query takes its source as a stored query name, and a table takes it as a table name.
  if (query)
    t->SetQueryDefName(source);
  else
    t->SetTableName(source);
  t->SetTableType(table_type);
  // An empty list leaves the dataset's own order.
  if (!sorted_by.isEmpty()) t->SetSortedBy(sorted_by);
  t->SetReadOnly(read_only);
  t->SetDatabaseAutoActivate(false);
  return t;
}

void TMenuLogic::MakeFields() {
  using namespace vcl;
  // Names and widths come from the schema; a class that does not fit the
  // column's type makes opening the dataset fail.
  rivisteBarcode = MakeField<TStringField>(riviste, schema::Riviste::Barcode);
  rivisteNome = MakeField<TStringField>(riviste, schema::Riviste::Nome);
  rivisteFornitore = MakeField<TStringField>(riviste, schema::Riviste::Fornitore);
  rivistePrezzo_V = MakeField<TFloatField>(riviste, schema::Riviste::Prezzo_V);
  rivistePrezzo_A = MakeField<TFloatField>(riviste, schema::Riviste::Prezzo_A);
  rivistePeriodo = MakeField<TStringField>(riviste, schema::Riviste::Periodo);
  GiacenzeBarcode18 = MakeField<TStringField>(Giacenze, schema::Giacenza::Barcode18);
  GiacenzeBarcode = MakeField<TStringField>(Giacenze, schema::Giacenza::Barcode);
  GiacenzeAddon = MakeField<TStringField>(Giacenze, schema::Giacenza::Addon);
  GiacenzeTestata = MakeField<TStringField>(Giacenze, schema::Giacenza::Testata);
  GiacenzeDescrizione = MakeField<TStringField>(Giacenze, schema::Giacenza::Descrizione);
  GiacenzeFornitore = MakeField<TStringField>(Giacenze, schema::Giacenza::Fornitore);
  GiacenzeGiacenza = MakeField<TFloatField>(Giacenze, schema::Giacenza::Giacenza);
  GiacenzeUcarico = MakeField<TDateField>(Giacenze, schema::Giacenza::Ucarico);
  GiacenzePeriodo = MakeField<TStringField>(Giacenze, schema::Giacenza::Periodo);
  GiacenzePrezzo_V = MakeField<TFloatField>(Giacenze, schema::Giacenza::Prezzo_V);
  GiacenzePrezzo_A = MakeField<TFloatField>(Giacenze, schema::Giacenza::Prezzo_A);
  GiacenzeScadenza = MakeField<TDateField>(Giacenze, schema::Giacenza::Scadenza);
  // A boolean in the database, while the pages hold consignment as the text "Si" or "No"
  // (FillFromStockRow, WriteStockRow).
  GiacenzeCD = MakeField<TBooleanField>(Giacenze, schema::Giacenza::CD);
  // The journal's key is numbered by the database: AppendJournal never sets it.
  giornaleProgressivo = MakeField<TAutoIncField>(giornale, schema::Giornale::Progressivo);
  giornaleData = MakeField<TDateField>(giornale, schema::Giornale::Data);
  giornaleBarcode18 = MakeField<TStringField>(giornale, schema::Giornale::Barcode18);
  giornaleQuantita = MakeField<TFloatField>(giornale, schema::Giornale::Quantita);
  giornalePrezzo_V = MakeField<TFloatField>(giornale, schema::Giornale::Prezzo_V);
  giornaleTipo = MakeField<TStringField>(giornale, schema::Giornale::Tipo);
  giornalePrezzo_A = MakeField<TFloatField>(giornale, schema::Giornale::Prezzo_A);
  PeriodoPeriodo = MakeField<TStringField>(Periodo, schema::Periodo::Periodo);
  PeriodoDescrizione = MakeField<TStringField>(Periodo, schema::Periodo::Descrizione);
  // The number of days a periodicity adds to a load date to give its return date (DaysOfPeriod).
  PeriodoGiorni = MakeField<TSmallintField>(Periodo, schema::Periodo::Giorni);
  AllegatiCODICE = MakeField<TStringField>(Allegati, schema::Allegati::CODICE);
  AllegatiSIGNIFICATO = MakeField<TStringField>(Allegati, schema::Allegati::SIGNIFICATO);
  un_giornoProgressivo = MakeField<TAutoIncField>(un_giorno, schema::un_giorno::Progressivo);
  un_giornoData = MakeField<TDateField>(un_giorno, schema::un_giorno::Data);
  un_giornoTestata = MakeField<TStringField>(un_giorno, schema::un_giorno::Testata);
  un_giornoDescrizione = MakeField<TStringField>(un_giorno, schema::un_giorno::Descrizione);
  un_giornoQuantita = MakeField<TFloatField>(un_giorno, schema::un_giorno::Quantita);
  un_giornoTipo = MakeField<TStringField>(un_giorno, schema::un_giorno::Tipo);
  un_giornoPrezzo_A = MakeField<TFloatField>(un_giorno, schema::un_giorno::Prezzo_A);
  un_giornoPrezzo_V = MakeField<TFloatField>(un_giorno, schema::un_giorno::Prezzo_V);
  un_giornoBarcode18 = MakeField<TStringField>(un_giorno, schema::un_giorno::Barcode18);
  TotaliData = MakeField<TDateField>(Totali, schema::totali::Data);
  TotaliTipo = MakeField<TStringField>(Totali, schema::totali::Tipo);
  TotaliAcquisto = MakeField<TFloatField>(Totali, schema::totali::Acquisto);
  TotaliVendita = MakeField<TFloatField>(Totali, schema::totali::Vendita);
  StoricoData = MakeField<TDateField>(Storico, schema::Storico::Data);
  StoricoTipo = MakeField<TStringField>(Storico, schema::Storico::Tipo);
  StoricoQuantita = MakeField<TFloatField>(Storico, schema::Storico::Quantita);
  StoricoPrezzo_A = MakeField<TFloatField>(Storico, schema::Storico::Prezzo_A);
  StoricoPrezzo_V = MakeField<TFloatField>(Storico, schema::Storico::Prezzo_V);
  StoricoBarcode18 = MakeField<TStringField>(Storico, schema::Storico::Barcode18);
}

// The source is owned by holder_, like the datasets.
vcl::TDataSource *TMenuLogic::MakeSource(const QString &name, dao::TVuDaoTable *table) {
  auto *s = new vcl::TDataSource(holder_);
  s->SetName(name);
  s->SetDataSet(table);
  return s;
}

// TPage::Query, like any value not listed, falls through to the inspection page's fields.
TPageFields &TMenuLogic::Page(TPage page) {
  switch (page) {
    case TPage::Carico:
      return Carico;
    case TPage::Resi:
      return Resi;
    case TPage::Scarico:
      return Scarico;
    case TPage::Query:
      break;
  }
  return query;
}

// Load and returns have their own movement types. Sale, inspection and any other page get the sale
// type.
QString TMenuLogic::PageTipo(TPage page) {
  switch (page) {
    case TPage::Carico:
      return QString::fromLatin1(schema::Giornale::kCarico);
    case TPage::Resi:
      return QString::fromLatin1(schema::Giornale::kResi);
    default:
      return QString::fromLatin1(schema::Giornale::kScarico);
  }
}

// --- start-up and shutdown ----------------------------------------------------------

QString TMenuLogic::DatabaseFile() const {
  // With none in the data folder the connection takes the program folder's
  // file, and that file is the one worked on and archived.
  return elsewhere_.isEmpty() ? percorso + QString::fromLatin1(schema::kDatabaseFileName) : elsewhere_;
}

// Cleans stale work files, then judges the file and opens it (or the reverse, see below), shows
// the take-over and fallback notices, and opens the tables. A file held by another program throws
// EArchiveBusy and leaves the state Busy. Any other failure throws rtl::Exception with the user's
// text, after RefuseArchive sets Missing, Damaged or Unopened. Success sets Open, records the
// file's identity and sets today as the work date.
void TMenuLogic::OpenArchives() {
  // Cleared first, so that DatabaseFile names the data folder's file again rather than a fallback
  // found by an earlier call.
  elsewhere_.clear();
  const QString file = DatabaseFile();
  // With no data folder set, only the program's temporary folder is cleaned.
  if (!percorso.isEmpty()) {
    rtl::RemoveStaleWorkFiles(percorso);
    // Files linked into the data folder are replaced where they are: a run
    // killed while it wrote one leaves its work file there.
    for (const QString &own : {file, percorso + kBackupFileName}) {
      const QString where = QFileInfo(rtl::WriteThroughPath(own)).absolutePath();
      // The data folder itself was cleaned above; only a link target elsewhere needs its own
      // cleaning.
      if (QDir(where) != QDir(percorso)) rtl::RemoveStaleWorkFiles(where);
    }
  }
  rtl::RemoveStaleWorkFiles(rtl::ProgramTempFolder());
  const QString backup = percorso + kBackupFileName;
  // The state and verdict are reset so that a failure below is classified from nothing left by an
  // earlier call.
  archive_state_ = TArchiveState::Closed;
  start_verdict_ = {};
  // A file the judgement refuses is never opened for writing. Opening comes
  // first only where it has work to do before anything can be judged: a
  // Jet file is converted by it, the journal of a killed run is rolled back
  // by it, and a file missing here is looked for in the program's folder.
  // A name that is there but no regular file (a FIFO, a folder) is judged,
  // and refused, before anything opens it.
  // So is a journal name taken by anything but a regular file.
  const QFileInfo info(file);
  const QString journal = file + QStringLiteral("-journal");
  // A journal name held by something other than a regular file leaves open_first false, so the
  // judgement sees it and refuses it before any open.
  const bool open_first = !info.exists() || LooksLikeJetFile(file) ||
                          (QFileInfo::exists(journal) && rtl::NotRegularFile(journal).isEmpty());
  // An archive of the old program is taken over only when it holds the
  // program's tables: another program's Jet file is refused untouched.
  QStringList tables;
  for (const schema::TTable *table : schema::kTables) tables << QString::fromLatin1(table->name);
  jet::SetTakeoverRequiredTables(tables);
  // A local tag type: a refusal is thrown so that it shares the catch below, and the cleanup that
  // follows, with the other failures.
  struct Refused {};
  try {
    // The verdict is stored even when it is sound; UnusableArchiveText and the catch read it
    // later.
    if (!open_first && !(start_verdict_ = JudgeArchive(file)).Sound()) throw Refused{};
    Database->Close();
    Database->SetDatabase(file);
    Database->Open();
    // The take-over notice is shown only when the UI has set ShowNotice.
    if (const auto db = Database->DaoDatabase(); db && db->TakenOver() && ShowNotice)
      ShowNotice(db->TakenOver()->Notice());
    // Opening reads only the catalogue: damage anywhere else would show
    // only when a registration reaches it, or never before the backup.
    if (open_first && !(start_verdict_ = JudgeArchive(Database->Database())).Sound()) throw Refused{};
    // The connection took another file (the program folder's). From here on elsewhere_ makes
    // DatabaseFile, the file identity, TidyDatabase and the backup all use that file.
    if (Database->Database() != file) {
      elsewhere_ = Database->Database();
      qCInfo(lcLifecycle, "start-up: the database in use is %s", qPrintable(Database->Database()));
      if (ShowNotice) ShowNotice(ElsewhereArchiveText(file, Database->Database(), backup));
    }
    // As long as the engine's readers wait (the judgement's).
    OpenTables(jet::CurrentLockPatience().reader_ms);
  } catch (...) {
    // Rethrowing inside a nested try sorts the failure by type, while every branch that does not
    // throw EArchiveBusy reaches the same refusal at the end.
    QString text;
    try {
      throw;
    } catch (const Refused &) {
      // Busy is the one refusal that leaves the archive in the Busy state; OpenWhenFree retries it
      // later.
      if (start_verdict_.Busy()) {
        // Held by another program longer than a reader waits: not refused;
        // the tables open once it is free.
        SetArchiveBusy();
        throw EArchiveBusy(BusyArchiveText(file));
      }
      text = RefusedArchiveText(start_verdict_, backup);
    } catch (const jet::ETakeoverError &e) {
      // An archive of the old program that could not be converted: the
      // text says why, and that the archive was left as it was; so does
      // every later refusal of it.
      start_verdict_ = JudgeArchive(file);
      if (start_verdict_.kind == TArchiveVerdict::TKind::JetFormat) start_verdict_.detail = e.Reason();
      text = e.Message();
    } catch (const rtl::Exception &e) {
      // The name the connection took, or the expected file when the connection never got as far as
      // naming one.
      const QString opened = Database->Database().isEmpty() ? file : Database->Database();
      // The error itself is checked for a lock first; the judgement at 550 may then catch a lock
      // the error did not report.
      if (IsBusyFailure(e)) {
        SetArchiveBusy();
        throw EArchiveBusy(BusyArchiveText(opened));
      }
      start_verdict_ = JudgeArchive(opened);
      if (start_verdict_.Busy()) {
        SetArchiveBusy();
        throw EArchiveBusy(BusyArchiveText(opened));
      }
      // When the judgement finds the file sound but the open still failed, the user gets the
      // engine's message; otherwise they get the refusal text for what the judgement found.
      text = start_verdict_.Sound() ? UnopenedArchiveText(opened, e.Message())
                                    : RefusedArchiveText(start_verdict_, backup);
    }
    // Closes every table and the connection, and sets the state from the verdict's kind.
    RefuseArchive(start_verdict_);
    throw rtl::Exception(text);
  }
  archive_state_ = TArchiveState::Open;
  // Kept so that DatabaseReplaced can tell, later on, that another file now carries this name.
  opened_identity_ = FileIdentity(DatabaseFile());
  selez_data = rtl::Date();
}

// False before any successful open (empty identity) and false when the file is gone now. True only
// when a file exists under the name and is not the one that was opened.
bool TMenuLogic::DatabaseReplaced() const {
  if (opened_identity_.isEmpty()) return false;
  const QByteArray now = FileIdentity(DatabaseFile());
  // A file gone is the judgement's "missing".
  return !now.isEmpty() && now != opened_identity_;
}

// Retries while the failure is a lock and the patience has not run out, pausing kBusyRetryMs
// between tries. With patience 0 there is exactly one try; with 1000 ms there are roughly 20. Any
// other failure is rethrown at once.
void TMenuLogic::OpenTables(int patience_ms) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    try {
      // The connection may have been closed by SetArchiveBusy, so it is reopened here before the
      // tables.
      if (!Database->Connected()) Database->Open();
      // Only the stored tables open here; the three queries open later, once their parameters are
      // set.
      for (auto *t : {riviste, Giacenze, Periodo, giornale, Allegati}) t->Open();
      return;
    } catch (const rtl::Exception &e) {
      // Another program that writes without pause may keep the file from
      // every single read for longer than a statement waits: the tables
      // are tried again for as long as other readers wait.
      for (auto *t : {riviste, Giacenze, Periodo, giornale, Allegati})
        rtl::IgnoreFailure("a table that failed to open has nothing to close", [t] { t->Close(); });
      if (!IsBusyFailure(e) || waited.elapsed() >= patience_ms) throw;
    }
    QThread::msleep(kBusyRetryMs);
  }
}

// Closes everything and waits: OpenWhenFree retries on the next lookup, registration or day-view
// refresh.
void TMenuLogic::SetArchiveBusy() {
  qCInfo(lcLifecycle, "work: archive busy, tables closed until it is free");
  archive_state_ = TArchiveState::Busy;
  for (auto *t : {riviste, Giacenze, Periodo, giornale, Allegati})
    rtl::IgnoreFailure("a table that failed to open has nothing to close", [t] { t->Close(); });
  rtl::IgnoreFailure("a connection that failed to open has nothing to close", [this] { Database->Close(); });
  // A work date is set even when the open never got that far, so the invalid-date message and the
  // day view have one.
  if (selez_data == 0) selez_data = rtl::Date();
}

// Outside Busy this makes no new attempt and only reports whether the archive is open. In Busy it
// makes one try with no patience and returns true when the tables opened.
bool TMenuLogic::OpenWhenFree() {
  if (archive_state_ != TArchiveState::Busy) return archive_state_ == TArchiveState::Open;
  const QString file = DatabaseFile();
  try {
    Database->Close();
    Database->SetDatabase(file);
    OpenTables(0);
  } catch (const rtl::Exception &e) {
    if (IsBusyFailure(e)) {
      SetArchiveBusy();
      return false;
    }
    // Not held any more, and still not open: the file is judged as the
    // start would judge it.
    const TArchiveVerdict verdict = JudgeArchive(file);
    // A file that is sound or still busy stays Busy and is tried again later; only a verdict that
    // finds something wrong refuses it.
    if (verdict.Busy() || verdict.Sound()) {
      SetArchiveBusy();
      return false;
    }
    qCInfo(lcLifecycle, "work: archive refused (%s): %s", verdict.KindName(), qPrintable(verdict.detail));
    RefuseArchive(verdict);
    return false;
  }
  archive_state_ = TArchiveState::Open;
  opened_identity_ = FileIdentity(file);
  qCInfo(lcLifecycle, "work: archive free again, tables open");
  return true;
}

QString BusyArchiveText(const QString &file) {
  return QStringLiteral(
             "L'archivio dei dati «%1» è occupato da un altro programma, che non l'ha lasciato libero in tempo: "
             "le tabelle non sono aperte.\n"
             "Il programma le riapre da sé appena il file è libero (alla prossima lettura di un codice o "
             "registrazione); nulla è stato modificato.")
      .arg(QDir::toNativeSeparators(file));
}

// Only a Jet error with the locked-file number counts. Any other exception, including a plain
// rtl::Exception, is not a busy failure.
bool IsBusyFailure(const std::exception &failure) {
  const auto *jet_error = dynamic_cast<const jet::EJetError *>(&failure);
  return jet_error != nullptr && jet_error->Number() == jet::kErrLocked;
}

// Missing and Damaged keep their own states; every other kind becomes Unopened. Either way the
// tables and the connection are closed.
void TMenuLogic::RefuseArchive(const TArchiveVerdict &verdict) {
  start_verdict_ = verdict;
  switch (verdict.kind) {
    case TArchiveVerdict::TKind::Missing:
      archive_state_ = TArchiveState::Missing;
      break;
    case TArchiveVerdict::TKind::Damaged:
      archive_state_ = TArchiveState::Damaged;
      break;
    default:
      archive_state_ = TArchiveState::Unopened;
      break;
  }
  for (auto *t : {riviste, Giacenze, Periodo, giornale, Allegati})
    rtl::IgnoreFailure("a table that failed to open has nothing to close", [t] { t->Close(); });
  rtl::IgnoreFailure("a connection that failed to open has nothing to close", [this] { Database->Close(); });
}

bool TMenuLogic::RefusedAtStart() const {
  return archive_state_ == TArchiveState::Missing || archive_state_ == TArchiveState::Damaged ||
         archive_state_ == TArchiveState::Unopened;
}

// Closes the tables and then the connection, for the shutdown.
void TMenuLogic::CloseArchives() {
  for (auto *t : {giornale, Giacenze, riviste, Periodo}) t->Close();
  Database->Close();
}

// Damage the engine noted during any statement overrides Open or Unopened. Both the expected file
// and the one actually connected are checked.
TMenuLogic::TArchiveState TMenuLogic::ArchiveState() const {
  if (archive_state_ == TArchiveState::Open || archive_state_ == TArchiveState::Unopened) {
    // Damage met by any statement since the start, wherever it was caught.
    if (jet::DBEngine::DamageNoted(DatabaseFile()) ||
        (!Database->Database().isEmpty() && jet::DBEngine::DamageNoted(Database->Database())))
      return TArchiveState::Damaged;
  }
  return archive_state_;
}

// Damaged and Missing come from ArchiveState. Busy, and an Unopened archive with a named unsound
// verdict, come from the stored state, the latter giving the verdict's own reason. Anything else
// gets the generic "not open" text.
QString TMenuLogic::UnusableArchiveText() const {
  const QString backup = percorso + kBackupFileName;
  switch (ArchiveState()) {
    case TArchiveState::Damaged:
      return DamagedArchiveText(DatabaseFile(), backup);
    case TArchiveState::Missing:
      return MissingArchiveText(DatabaseFile(), backup);
    default:
      if (archive_state_ == TArchiveState::Busy) return BusyArchiveText(DatabaseFile());
      if (archive_state_ == TArchiveState::Unopened && !start_verdict_.Sound() && !start_verdict_.file.isEmpty())
        return start_verdict_.Why() + QLatin1Char('.');
      return QStringLiteral("L'archivio dei dati «%1» non è aperto.").arg(QDir::toNativeSeparators(DatabaseFile()));
  }
}

QString TMenuLogic::RefusedRegistrationText() const {
  return QStringLiteral("Registrazione non eseguita.\n") + UnusableArchiveText();
}

// First lets a busy archive reopen. Returns true, after showing the reason and moving focus to the
// quantity, when the registration must not go ahead.
bool TMenuLogic::RefuseRegistration(TFocus quantity_control) {
  OpenWhenFree();
  if (ArchiveUsable()) return false;
  focus = quantity_control;
  const QString text = RefusedRegistrationText();
  // With no ShowError set the text is thrown instead; the same pattern recurs wherever the logic
  // shows an error.
  if (!ShowError) throw rtl::Exception(text);
  ShowError(text);
  return true;
}

QString MissingArchiveText(const QString &file, const QString &backup) {
  return QStringLiteral(
             "L'archivio dei dati «%1» non è stato trovato.\n"
             "Controllare la cartella da cui il programma è stato avviato, oppure ripristinare l'archivio "
             "dalla copia di sicurezza «%2».")
      .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(backup));
}

QString DamagedArchiveText(const QString &file, const QString &backup) {
  QString text = QStringLiteral(
                     "L'archivio dei dati «%1» è danneggiato e il programma non lo può usare: "
                     "il file è stato lasciato com'è.\n")
                     .arg(QDir::toNativeSeparators(file));
  // The advice depends on whether a backup file is there: restore from it, or keep the damaged
  // file and ask for support.
  if (QFileInfo(backup).isFile())
    text += QStringLiteral(
                "Chiudere il programma e ripristinare l'archivio dall'ultima copia di sicurezza «%1», "
                "nella stessa cartella, prima di riprendere il lavoro.")
                .arg(QDir::toNativeSeparators(backup));
  else
    text += QStringLiteral(
                "Nella cartella non c'è una copia di sicurezza «%1»: conservare il file danneggiato "
                "e rivolgersi all'assistenza.")
                .arg(QDir::toNativeSeparators(backup));
  return text;
}

// A replaced file gets its own advice (restart, backup kept). Missing and Damaged reuse their
// texts, and every other kind gets the general refusal.
QString RefusedArchiveText(const TArchiveVerdict &verdict, const QString &backup) {
  switch (verdict.kind) {
    case TArchiveVerdict::TKind::Missing:
      return MissingArchiveText(verdict.file, backup);
    case TArchiveVerdict::TKind::Damaged:
      return DamagedArchiveText(verdict.file, backup);
    case TArchiveVerdict::TKind::Replaced:
      return verdict.Why() +
             QStringLiteral(
                 ": quello che il programma scrive non arriverebbe più in nessun file, e nulla viene registrato.\n"
                 "Chiudere il programma e riavviarlo: userà il file che ora porta quel nome, se è un archivio del "
                 "negozio. La copia di sicurezza «%1» non viene sostituita.")
                 .arg(QDir::toNativeSeparators(backup));
    default:
      break;
  }
  return verdict.Why() +
         QStringLiteral(
             ": il programma non lo può usare e il file è stato lasciato com'è.\n"
             "Controllare che nella cartella da cui il programma è stato avviato ci sia l'archivio del negozio, "
             "oppure ripristinarlo dalla copia di sicurezza «%1».")
             .arg(QDir::toNativeSeparators(backup));
}

QString ElsewhereArchiveText(const QString &expected, const QString &used, const QString &backup) {
  return QStringLiteral(
             "Nella cartella dei dati non c'è l'archivio «%1»: il programma lavora sull'archivio «%2», "
             "trovato nella cartella del programma.\n"
             "I movimenti vengono registrati in questo file, ed è questo il file copiato nella copia di "
             "sicurezza «%3».")
      .arg(QDir::toNativeSeparators(expected), QDir::toNativeSeparators(used), QDir::toNativeSeparators(backup));
}

QString UnopenedArchiveText(const QString &file, const QString &reason) {
  return QStringLiteral("Impossibile aprire l'archivio dei dati «%1».\n%2").arg(QDir::toNativeSeparators(file), reason);
}

QString InvalidCodeText(const QString &code) {
  return QStringLiteral("Codice a barre non valido: «%1».\nUn codice a barre è fatto di sole cifre.").arg(code);
}

// Repair runs before compaction on the file in use, and then the file is recorded as proven sound.
void TMenuLogic::TidyDatabase() {
  const QString file = DatabaseFile();
  Database->RepairDatabase(file);
  Database->CompactDatabase(file);
  // Checked whole, then written anew from what was checked.
  NoteArchiveProvenSound(file);
}

// --- barcode entry --------------------------------------------------------------------

void TMenuLogic::ingresso_barcodeExit() {
  // Page codes and reset codes are matched against the raw text before the digit check below.
  const QString text = ingresso_barcode;
  if (text.isEmpty()) return;
  // Page switches by code leave the day view as it was; the till shows with
  // the sale page however it was reached.
  if (text == kCodeCarico)
    active_page = TPage::Carico;
  else if (text == kCodeResi)
    active_page = TPage::Resi;
  else if (text == kCodeScarico)
    active_page = TPage::Scarico;
  // The till panel follows the active page even when no page code was typed.
  pn_totali_visible = active_page == TPage::Scarico;
  // A reset empties the till and the code field through bt_cleartotaleClick, so the code read at
  // 803 is empty and the handler stops at 804.
  if (text == QLatin1String("0") || text == kDefaultResetCode || text == azzera) bt_cleartotaleClick();
  // Cleared so that a code that is refused or ignored below is not replayed when the page changes
  // (PageControl1Change).
  ultimo_barcode.clear();

  const QString code = ingresso_barcode;
  if (code.isEmpty()) return;
  // Any character other than the digits 0 to 9 is refused with a message, and the page is emptied.
  if (!std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    RefuseCode(code);
    return;
  }
  // Worked cases: "12345" on any page is ignored silently; a 12-digit code starting with the
  // periodical prefix passes on the load page only.
  if (!AcceptedLength(code) && !(active_page == TPage::Carico && IsPeriodical(code))) return;
  OpenWhenFree();
  // No lookup is tried on an archive that is refused or still busy: the field is emptied and the
  // reason shown.
  if (archive_state_ != TArchiveState::Open) {
    // The tables did not open at start: there is nothing to look up in.
    ingresso_barcode.clear();
    focus = TFocus::ingresso_barcode;
    if (!ShowError) throw rtl::Exception(UnusableArchiveText());
    ShowError(UnusableArchiveText());
    return;
  }
  if (active_page == TPage::Carico) {
    // A periodical with no supplement digits, such as a 13-digit "9771234567003", only empties the
    // load page. An 18-digit one goes on to the lookup, as does any accepted code that is not a
    // periodical.
    if (IsPeriodical(code) && code.mid(kTitleCodeLength, kAddonLength).isEmpty()) {
      clear_carico();
      return;
    }
    if (!AcceptedLength(code)) return;
  } else if (!AcceptedLength(code)) {
    return;
  }
  // Remembered so that a page switch can look the same code up again on the new page.
  ultimo_barcode = code;
  try {
    if (active_page == TPage::Carico)
      LookupCarico(code);
    else
      LookupStock(code, active_page);
  } catch (const rtl::Exception &e) {
    // The reason is worked out first, because FailureReason may refuse the archive and so change
    // ArchiveUsable. While the archive stays usable, the failure goes on up.
    const QString reason = FailureReason(e);
    if (ArchiveUsable()) throw;
    // The archive was refused: the page shows no article of it.
    ingresso_barcode.clear();
    ClearPageOf(active_page);
    focus = TFocus::ingresso_barcode;
    if (!ShowError) throw rtl::Exception(reason);
    ShowError(reason);
  }
}

void TMenuLogic::ClearPageOf(TPage page) {
  switch (page) {
    case TPage::Carico:
      clear_carico();
      break;
    case TPage::Resi:
      clear_resi();
      break;
    case TPage::Scarico:
      clear_scarico();
      break;
    case TPage::Query:
      clear_query();
      break;
  }
}

void TMenuLogic::RefuseCode(const QString &code) {
  // The page must not go on showing the article of the code before, as if
  // the refused code had found it.
  ingresso_barcode.clear();
  ClearPageOf(active_page);
  focus = TFocus::ingresso_barcode;
  const QString text = InvalidCodeText(code);
  if (!ShowError) throw rtl::Exception(text);
  ShowError(text);
}

// A code that is not a periodical gives "non periodico". Otherwise the supplement digits are
// looked up in Allegati, and when the table is closed or has no such code, the two digits
// themselves come back; for example "02".
QString TMenuLogic::decodeallegato(const QString &code) {
  if (!IsPeriodical(code)) return QStringLiteral("non periodico");
  const QString supplement = code.mid(kSupplementPosition, kSupplementLength);
  if (Allegati->Active() && LocateBy(Allegati, schema::Allegati::CODICE, supplement))
    return AllegatiSIGNIFICATO->AsString();
  return supplement;
}

// Returns 0 for an empty key, a closed table or an unknown key, so the return date then equals the
// load date.
int TMenuLogic::DaysOfPeriod(const QString &key) {
  if (key.isEmpty() || !Periodo->Active()) return 0;
  if (!LocateBy(Periodo, schema::Periodo::Periodo, key)) return 0;
  return PeriodoGiorni->AsInteger();
}

void TMenuLogic::CaricoPeriodoChange(const QString &key) {
  Carico.periodo = key;
  // With an empty load date (0) nothing is computed. Otherwise the return date is the load day
  // plus the period's days; for example day D with a 7-day period gives D + 7.
  if (Carico.data != 0) Carico.reso = DayOf(Carico.data) + DaysOfPeriod(key);
}

// What every page shows of the stock row it found: the status and
// supplement texts, the article's texts, periodicity, prices and stock.
void TMenuLogic::FillFromStockRow(TPageFields &p, const QString &code) {
  // The status line joins the title and the description with no separator between them.
  lb_showrivista = GiacenzeTestata->AsString() + GiacenzeDescrizione->AsString();
  lb_allegato = decodeallegato(code);
  p.barcode = code;
  p.testata = GiacenzeTestata->AsString();
  p.descrizione = GiacenzeDescrizione->AsString();
  p.fornitore = GiacenzeFornitore->AsString();
  p.cd = GiacenzeCD->AsBoolean() ? QStringLiteral("Si") : QStringLiteral("No");
  p.periodo = GiacenzePeriodo->AsString();
  p.acquisto = GiacenzePrezzo_A->AsFloat();
  p.prezzo = GiacenzePrezzo_V->AsFloat();
  p.giacenza = GiacenzeGiacenza->AsFloat();
}

// Tries three sources in order: the stock row for the full code, the title row for its first 13
// digits, then a new article. The first two move focus to the quantity.
void TMenuLogic::LookupCarico(const QString &code) {
  TPageFields &p = Carico;
  const rtl::TDateTime today = selez_data;
  if (LocateBy(Giacenze, schema::Giacenza::Barcode18, code)) {
    FillFromStockRow(p, code);
    p.quantita = 0;
    p.data = today;
    p.reso = today + DaysOfPeriod(p.periodo);
    ingresso_barcode.clear();
    focus = TFocus::Caricoquantita;
    return;
  }
  // An article not in stock whose title is known takes its name, supplier, periodicity and prices
  // from the title row; its stock starts at 0.
  if (LocateBy(riviste, schema::Riviste::Barcode, TitleCode(code))) {
    lb_showrivista = QStringLiteral(">>> ") + rivisteNome->AsString();
    lb_allegato = decodeallegato(code);
    p.barcode = code;
    p.testata = rivisteNome->AsString();
    p.descrizione.clear();
    p.data = DayOf(today);
    p.fornitore = rivisteFornitore->AsString();
    p.periodo = rivistePeriodo->AsString();
    p.quantita = 0;
    p.reso = p.data + DaysOfPeriod(p.periodo);
    p.acquisto = rivistePrezzo_A->AsFloat();
    p.prezzo = rivistePrezzo_V->AsFloat();
    p.giacenza = 0;
    ingresso_barcode.clear();
    focus = TFocus::Caricoquantita;
    return;
  }
  // A new article: focus goes to the title, since btn_caricoClick refuses a load without one.
  lb_showrivista = QStringLiteral("Nuovo inserimento");
  lb_allegato = decodeallegato(code);
  p.barcode = code;
  p.testata.clear();
  p.descrizione.clear();
  p.fornitore.clear();
  p.periodo.clear();
  p.quantita = 0;
  p.data = DayOf(today);
  // With no periodicity yet, the return date equals the load date until CaricoPeriodoChange
  // recomputes it.
  p.reso = p.data;
  p.acquisto = p.prezzo = p.giacenza = 0;
  ingresso_barcode.clear();
  focus = TFocus::CaricoTestata;
}

// An article not in stock empties the page and shows kNotInStock. When found, the page's dates and
// proposed quantity depend on the page.
void TMenuLogic::LookupStock(const QString &code, TPage page) {
  TPageFields &p = Page(page);
  if (!LocateBy(Giacenze, schema::Giacenza::Barcode18, code)) {
    ClearPageOf(page);
    lb_allegato.clear();
    lb_showrivista = kNotInStock;
    return;
  }
  FillFromStockRow(p, code);
  // Returns show the last load date and the expiry stored in the row, and propose the whole stock
  // as the quantity.
  if (page == TPage::Resi) {
    p.data = GiacenzeUcarico->AsDateTime();
    p.reso = GiacenzeScadenza->AsDateTime();
    p.quantita = p.giacenza;
  } else {
    p.data = DayOf(selez_data);
    p.reso = p.data + DaysOfPeriod(p.periodo);
    // A sale proposes one copy; the inspection page proposes none.
    p.quantita = page == TPage::Scarico ? 1 : 0;
  }
  // The inspection page shows the article's movements. It sets no focus, because it has no
  // quantity to type.
  if (page == TPage::Query) {
    mostra = ds_storico;
    RefreshStorico(p.barcode);
    ingresso_barcode.clear();
    return;
  }
  ingresso_barcode.clear();
  focus = page == TPage::Resi ? TFocus::Resiquantita : TFocus::ScaricoQuantita;
}

// The query is closed before its parameter changes and is then reopened with the code.
void TMenuLogic::RefreshStorico(const QString &code) {
  Storico->Close();
  Storico->SetQueryDefParameters({code});
  Storico->Open();
}

// --- registrations --------------------------------------------------------------------------

bool TMenuLogic::Register(const std::function<void()> &posts) {
  // One transaction wraps every post, so stock, title and journal rows are either all committed or
  // all rolled back.
  Database->BeginTrans();
  try {
    posts();
    Database->CommitTrans();
    return true;
  } catch (const rtl::Exception &e) {
    // Damage met on the way, or a file that is no longer the shop's, is
    // told in the user's words; from now on the file takes no registration
    // (ArchiveState).
    rtl::IgnoreFailure("nothing was left open to undo", [this] { Database->Rollback(); });
    const QString reason = FailureReason(e);
    // When the archive has just been refused, its tables are already closed, so there is nothing
    // to reopen.
    if (ArchiveUsable()) RecoverAfterFailure();
    const QString text = QStringLiteral("Registrazione non eseguita, l'archivio non è stato modificato:\n") + reason;
    if (!ShowError) throw rtl::Exception(text);
    ShowError(text);
    return false;
  }
}

// May change the archive's state as a side effect: a damaged, replaced or unsound file is refused
// here. A failure the file itself does not explain returns the engine's message.
QString TMenuLogic::FailureReason(const rtl::Exception &failure) {
  const QString backup = percorso + kBackupFileName;
  if (ArchiveState() == TArchiveState::Damaged) return DamagedArchiveText(DatabaseFile(), backup);
  // Busy or refused states keep the engine's own message.
  if (archive_state_ != TArchiveState::Open) return failure.Message();
  if (DatabaseReplaced()) {
    // What the program writes goes to a file no name leads to: refused
    // from now on, and never archived over the last good copy.
    TArchiveVerdict replaced;
    replaced.kind = TArchiveVerdict::TKind::Replaced;
    replaced.file = DatabaseFile();
    qCInfo(lcLifecycle, "work: archive refused (replaced)");
    RefuseArchive(replaced);
    return RefusedArchiveText(replaced, backup);
  }
  const TArchiveVerdict verdict = JudgeArchive(DatabaseFile());
  // A file the system does not let be read now, or another program holds,
  // may be readable again: only what the file holds refuses it.
  if (verdict.Sound() || verdict.Busy() || verdict.kind == TArchiveVerdict::TKind::Unreadable) return failure.Message();
  qCInfo(lcLifecycle, "work: archive refused (%s): %s", verdict.KindName(), qPrintable(verdict.detail));
  RefuseArchive(verdict);
  return RefusedArchiveText(verdict, backup);
}

// Pending edits are cancelled and each table reopened; failures of either step are ignored and
// surface later.
void TMenuLogic::RecoverAfterFailure() {
  // The rolled-back rows may still sit in the tables' row lists: reopening
  // reads them as the database has them again.
  for (auto *t : {Giacenze, riviste, giornale}) {
    rtl::IgnoreFailure("the table is reopened next, whatever cancelling says", [t] {
      if (t->State() == vcl::dsEdit || t->State() == vcl::dsInsert) t->Cancel();
    });
    rtl::IgnoreFailure("the next start-up or registration reports what is wrong", [t] {
      t->Close();
      t->Open();
    });
  }
}

// Writes the load page's fields into the stock row: either a new row for the code, or the row the
// cursor is on, which the caller has just located.
void TMenuLogic::WriteStockRow(const QString &code, bool append) {
  const TPageFields &p = Carico;
  if (append) {
    Giacenze->Append();
    GiacenzeBarcode18->SetAsString(code);
  } else {
    Giacenze->Edit();
  }
  // The code is read back from the row, so split and title use the row's own code. For example,
  // "977123456702312345" gives title "9771234567023" and addon "12345".
  const QString full = GiacenzeBarcode18->AsString();
  GiacenzeBarcode->SetAsString(TitleCode(full));
  GiacenzeAddon->SetAsString(full.mid(kTitleCodeLength, kAddonLength));
  GiacenzeTestata->SetAsString(p.testata);
  GiacenzeDescrizione->SetAsString(p.descrizione);
  GiacenzeFornitore->SetAsString(p.fornitore);
  // A load adds to the stock: 3 in stock plus 5 loaded gives 8. A new row counts from 0.
  GiacenzeGiacenza->SetAsFloat((append ? 0 : GiacenzeGiacenza->AsFloat()) + p.quantita);
  // The last-load date is the work date, not the date shown on the page.
  GiacenzeUcarico->SetAsDateTime(selez_data);
  GiacenzePeriodo->SetAsString(p.periodo);
  GiacenzePrezzo_A->SetAsFloat(p.acquisto);
  GiacenzePrezzo_V->SetAsFloat(p.prezzo);
  GiacenzeScadenza->SetAsDateTime(p.reso);
  // Only the exact text "Si" sets consignment; anything else clears it.
  GiacenzeCD->SetAsBoolean(p.cd == QLatin1String("Si"));
  Giacenze->Post();
}

// Both a new row and an edited one take the first 13 digits of the code as their key, plus the
// load page's title, supplier, prices and periodicity.
void TMenuLogic::WriteTitleRow(const QString &code, bool append) {
  const TPageFields &p = Carico;
  if (append)
    riviste->Append();
  else
    riviste->Edit();
  rivisteBarcode->SetAsString(TitleCode(code));
  rivisteNome->SetAsString(p.testata);
  rivisteFornitore->SetAsString(p.fornitore);
  rivistePrezzo_A->SetAsFloat(p.acquisto);
  rivistePrezzo_V->SetAsFloat(p.prezzo);
  rivistePeriodo->SetAsString(p.periodo);
  riviste->Post();
}

// The caller gives the sign: loads post the quantity as it is, returns and sales post it negated.
void TMenuLogic::AppendJournal(const QString &code, double quantity, double acquisto, double prezzo,
                               const QString &tipo) {
  giornale->Append();
  giornaleData->SetAsDateTime(selez_data);
  giornaleBarcode18->SetAsString(code);
  giornaleQuantita->SetAsFloat(quantity);
  giornalePrezzo_A->SetAsFloat(acquisto);
  giornalePrezzo_V->SetAsFloat(prezzo);
  giornaleTipo->SetAsString(tipo);
  giornale->Post();
}

// A quantity that is really a page card, the reset code or an article code (8, 13, 15 or 18
// digits, all digits; the limit is 1000) abandons the article and runs the text as a scan. For
// example "5" returns false, while "9771234567003" returns true and is looked up.
bool TMenuLogic::CardInQuantity(const TPageFields &p) {
  const QString card = p.quantita_text.trimmed();
  if (card.isEmpty()) return false;
  const bool page_card = card == kCodeCarico || card == kCodeResi || card == kCodeScarico || card == azzera;
  // No quantity has the length of an article's code (at most 1000 copies):
  // the scanner read the next article where the quantity goes.
  const bool article_code =
      AcceptedLength(card) && std::all_of(card.begin(), card.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (!page_card && !article_code) return false;
  AbandonArticle();
  lb_showrivista = QStringLiteral("Articolo annullato: «%1» non è una quantità").arg(card);
  ingresso_barcode = card;
  focus = TFocus::ingresso_barcode;
  // The text goes through the same handler as a code typed in the code field, page switches and
  // lookups included.
  ingresso_barcodeExit();
  // The lookup may have replaced the status line, so the "article cancelled" note is wrapped
  // around whatever it now says.
  if (article_code) lb_showrivista = kCodeInQuantity.arg(lb_showrivista);
  return true;
}

void TMenuLogic::RefuseQuantity(TFocus quantity_control, const QString &why) {
  lb_showrivista = why;
  focus = quantity_control;
}

void TMenuLogic::AbandonArticle() {
  ClearPageOf(active_page);
  ultimo_barcode.clear();
  ingresso_barcode.clear();
  focus = TFocus::ingresso_barcode;
}

// A zero or negative date leaves the current work date and only sets the status line.
bool TMenuLogic::TakeWorkDate(rtl::TDateTime date) {
  if (date > 0) {
    selez_data = date;
    return true;
  }
  // Before the archives are open there is no work date to keep.
  lb_showrivista = selez_data > 0
                       ? QStringLiteral("Data di lavoro non valida: resta il %1").arg(rtl::DateToStr(selez_data))
                       : QStringLiteral("Data di lavoro non valida");
  return false;
}

void TMenuLogic::btn_caricoClick() {
  TPageFields &p = Carico;
  if (CardInQuantity(p)) return;
  // Over 1000 the quantity is reset to 0 and nothing is registered.
  if (p.quantita > kMaxQuantity) {
    p.quantita = 0;
    RefuseQuantity(TFocus::Caricoquantita, kQuantityTooLarge);
    return;
  }
  // Only the first missing item is named: no article, then no quantity, then no title.
  if (p.barcode.isEmpty() || p.quantita == 0 || p.testata.isEmpty()) {
    RefuseQuantity(TFocus::Caricoquantita, p.barcode.isEmpty() ? kNoArticle
                                           : p.quantita == 0   ? kQuantityMissing
                                                               : kTitleMissing);
    return;
  }
  if (RefuseRegistration(TFocus::Caricoquantita)) return;
  const QString code = p.barcode;
  const bool ok = Register([&] {
    if (LocateBy(Giacenze, schema::Giacenza::Barcode18, code)) {
      WriteStockRow(code, false);
      // When the article is in stock and the code is a periodical, its title row is updated if
      // found and created if not.
      if (IsPeriodical(code)) {
        const bool found = LocateBy(riviste, schema::Riviste::Barcode, TitleCode(code));
        WriteTitleRow(code, !found);
      }
    } else if (LocateBy(riviste, schema::Riviste::Barcode, TitleCode(code))) {
      // The title row is brought in step first, for every kind of code.
      WriteTitleRow(code, false);
      WriteStockRow(code, true);
    } else {
      // Entirely new: a stock row always, and a title row only for periodicals.
      WriteStockRow(code, true);
      if (IsPeriodical(code)) WriteTitleRow(code, true);
    }
    AppendJournal(code, p.quantita, p.acquisto, p.prezzo, PageTipo(TPage::Carico));
  });
  // A failed registration keeps the page as it was, so the user can try again.
  if (!ok) {
    focus = TFocus::Caricoquantita;
    return;
  }
  clear_carico();
  btn_cambiadataClick();
}

// Returns and sales take the same road: the quantity leaves the stock and
// goes to the journal negated. Only the reset of an excessive quantity and
// the movement type differ. True when the registration was committed.
bool TMenuLogic::TakeFromStock(TPageFields &p, TFocus quantity_control, double excessive_reset, const QString &tipo) {
  if (CardInQuantity(p)) return false;
  // Over 1000, returns reset the quantity to 0 and sales reset it to 1, the quantity each page
  // proposes.
  if (p.quantita > kMaxQuantity) {
    p.quantita = excessive_reset;
    RefuseQuantity(quantity_control, kQuantityTooLarge);
    return false;
  }
  if (p.barcode.isEmpty() || p.quantita == 0) {
    RefuseQuantity(quantity_control, p.barcode.isEmpty() ? kNoArticle : kQuantityMissing);
    return false;
  }
  if (RefuseRegistration(quantity_control)) return false;
  const QString code = p.barcode;
  // A code no longer found in stock ends the call with false and no message; nothing is written.
  if (!LocateBy(Giacenze, schema::Giacenza::Barcode18, code)) return false;
  const bool ok = Register([&] {
    Giacenze->Edit();
    auto *stock = GiacenzeGiacenza;
    // For example, stock 4 with quantity 1 becomes 3, and the journal gets -1 of the same movement
    // type.
    stock->SetAsFloat(stock->AsFloat() - p.quantita);
    Giacenze->Post();
    AppendJournal(code, -p.quantita, p.acquisto, p.prezzo, tipo);
  });
  if (!ok) focus = quantity_control;
  return ok;
}

void TMenuLogic::btn_resiClick() {
  if (!TakeFromStock(Resi, TFocus::Resiquantita, 0, PageTipo(TPage::Resi))) return;
  clear_resi();
  btn_cambiadataClick();
}

void TMenuLogic::btn_scaricoClick() {
  TPageFields &p = Scarico;
  if (!TakeFromStock(p, TFocus::ScaricoQuantita, 1, PageTipo(TPage::Scarico))) return;
  // The till counts only what the database kept.
  show_totale += p.prezzo * p.quantita;
  // The change is refreshed only once a payment was typed. For example, paying 10 against a total
  // of 3 shows "€ 7" (given the "#.##" pattern).
  if (show_pagamento != 0) show_resto = RestoText(show_pagamento - show_totale);
  clear_scarico();
  btn_cambiadataClick();
}

void TMenuLogic::bt_cleartotaleClick() {
  show_totale = 0;
  show_resto = kRestoZero;
  show_pagamento = 0;
  ingresso_barcode.clear();
  focus = TFocus::ingresso_barcode;
}

// While the payment is 0, the change text is left as it was.
void TMenuLogic::show_pagamentoChange() {
  if (show_pagamento != 0) show_resto = RestoText(show_pagamento - show_totale);
}

// The consignment choice survives a reset, and everything else returns to its defaults.
void TMenuLogic::ClearPage(TPageFields &page) {
  lb_showrivista = kIdleStatus;
  lb_allegato.clear();
  const QString cd = page.cd;
  page = TPageFields{};
  page.cd = cd;
  page.periodo.clear();
}

void TMenuLogic::clear_carico() { ClearPage(Carico); }
void TMenuLogic::clear_resi() {
  // Returns, sale and inspection reset consignment to "No"; the load page keeps the last choice.
  ClearPage(Resi);
  Resi.cd = QStringLiteral("No");
}
void TMenuLogic::clear_scarico() {
  ClearPage(Scarico);
  Scarico.cd = QStringLiteral("No");
}
void TMenuLogic::clear_query() {
  ClearPage(query);
  query.cd = QStringLiteral("No");
  mostra = ds_storico;
  // The history follows the code field's current text.
  RefreshStorico(ingresso_barcode);
}

// --- day view ----------------------------------------------------------------------------------

void TMenuLogic::pageRecalc() {
  // Nothing is refreshed before the first paint's start-up has run.
  if (first_paint) return;
  pn_totali_visible = active_page == TPage::Scarico;
  // A busy archive gets one try; if it is still held, only the focus moves and the view stays as
  // it was.
  if (archive_state_ == TArchiveState::Busy && !OpenWhenFree()) {
    // Nothing to show until the other program lets the file go.
    ingresso_barcode.clear();
    focus = TFocus::ingresso_barcode;
    return;
  }
  if (active_page == TPage::Query) {
    pn_bottom_visible = false;
    mostra = ds_storico;
    RefreshStorico(query.barcode);
  } else {
    pn_bottom_visible = true;
    const QString tipo = PageTipo(active_page);
    mostra = ds_giorno;
    // For example, on the returns page the parameters are the work date's text and the returns
    // type.
    const QStringList params{rtl::DateToStr(selez_data), tipo};
    un_giorno->Close();
    un_giorno->SetQueryDefParameters(params);
    un_giorno->Open();
    Totali->Close();
    Totali->SetQueryDefParameters(params);
    Totali->Open();
    double acquisto = 0, vendita = 0;
    // A day with no movements of the type shows both totals as 0.
    if (!Totali->IsEmpty()) {
      acquisto = TotaliAcquisto->AsFloat();
      vendita = TotaliVendita->AsFloat();
    }
    show_acq = TotalText(QStringLiteral("Acq. "), acquisto);
    show_ven = TotalText(QStringLiteral("Ven. "), vendita);
    // Totali is closed once read, while un_giorno stays open to feed the grid.
    Totali->Close();
  }
  ingresso_barcode.clear();
  focus = TFocus::ingresso_barcode;
}

void TMenuLogic::PageControl1Change(TPage page) {
  active_page = page;
  pageRecalc();
  // The last accepted code is looked up again on the new page: a code scanned on the sale page
  // shows its stock on the returns page after the switch.
  if (!ultimo_barcode.isEmpty()) {
    ingresso_barcode = ultimo_barcode;
    btn_cercaClick();
  }
}

}  // namespace app
