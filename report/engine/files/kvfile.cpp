// Reading and writing the template stream (see kvfile.h).
//
// Layout: an optional version byte, the record sources (from version 23),
// then the pages body: four page options, the printer's name, and tagged
// records to the end: 255 a page, 254 the variables, 0-3 and 10 an object
// with the index of the page it joins. The writer puts every page record
// before the objects, so that a reader always has the page an object names.
#include "report/engine/files/kvfile.h"
#include "report/engine/files/kvtemplate.h"

#include <QSaveFile>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/rtl/failurekind.h"
#include "platform/rtl/streams.h"
#include "platform/vcl/db/db.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/metafile.h"
#include "platform/vcl/printers.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/model/kvclass.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/model/kvstrio.h"
#include "report/engine/prepare/kvpages.h"
#include "report/engine/print/kvprntr.h"

namespace report {

namespace {

// Reads and writes report templates, finished reports and gallery templates, and saves whole files
// so that they replace the old file only once complete. KvReadTemplate takes the optional version
// byte, stores it in kvEngine().Version, reads the record sources and then hands the body to
// ReadBody, which sends each tagged record to the page reader, the variables or the object
// factory. Every reader runs inside ReadGuarded, so any stream or library failure reaches the
// caller as an EkvTemplateError. The engine version must be set before objects load or save,
// because their records change with it. The writers put records in the same order, and the two
// with placeholders patch in a position once it is known.
constexpr std::uint8_t kTagPage = 255;
constexpr std::uint8_t kTagVariables = 254;
constexpr int kMaxTemplatePages = 256;  // the object's page index is one byte

// Throws a read error; ReadGuarded turns it into an EkvTemplateError that carries the usual
// damaged-template text with this message as its cause.
[[noreturn]] void Damaged(const QString &why) { throw rtl::EReadError(why); }
// A cause the user can act on (a missing component, a file that is no
// template at all) goes into the message beside the usual text.
[[noreturn]] void Refused(const QString &cause) {
  // Thrown as EkvTemplateError itself, so ReadGuarded passes it on unchanged and the cause is
  // shown after a blank line.
  throw EkvTemplateError(KvDamagedTemplateText() + QStringLiteral("\n\r\n\r") + cause, cause);
}

// True is stored as -1; readers treat any non-zero value as true.
std::int16_t StoredBool(bool v) { return v ? -1 : 0; }

// Each source record is a kind byte (0 plain, 1 bound to a dataset), then for kind 1 a component
// path and, from version 27, a filter flag and text, then the name, two range bytes, two reserved
// bytes and an Int32 end count.
void ReadSources(rtl::TStream &stream, TkvTemplateRead &read) {
  const std::int32_t count = stream.ReadInt32();
  // A record source takes at least ten bytes.
  if (count < 0 || count > (stream.Size() - stream.Position()) / 10)
    Damaged(QStringLiteral("Numero di sorgenti dati non valido: %1").arg(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = stream.ReadUInt8();
    if (kind > 1) Damaged(QStringLiteral("Tipo di sorgente dati non valido: %1").arg(kind));
    std::unique_ptr<TkvDataset> source;
    if (kind == 1) {
      const QString path = stream.ReadShortString();
      bool filtered = false;
      QString filter;
      if (read.Version > 26) {
        filtered = stream.ReadUInt8() != 0;
        filter = stream.ReadShortString();
      }
      // When the named dataset is not found, the user is warned and the record is still read to
      // its end, but no source is kept.
      auto *dataset = dynamic_cast<vcl::TDataSet *>(FindGlobalComponent(path));
      if (dataset == nullptr) {
        KvWarnMissingDataset(path);
      } else {
        auto bound = std::make_unique<TkvDBDataSet>();
        bound->SetDataSet(dataset);
        bound->SetFiltered(filtered);
        bound->SetFilter(filter);
        source = std::move(bound);
      }
    } else {
      source = std::make_unique<TkvDataset>();
    }
    const QString name = stream.ReadShortString();
    const std::uint8_t begin = stream.ReadUInt8();
    const std::uint8_t end = stream.ReadUInt8();
    // Reserved bytes; WriteSources writes them as a zero UInt16.
    stream.ReadBytes(2);
    const std::int32_t end_count = stream.ReadInt32();
    // Both range bytes are checked against the last enumerator of their type before they are cast.
    if (begin > rbCurrent || end > reCount) Damaged(QStringLiteral("Intervallo di sorgente dati non valido"));
    // The whole record has been consumed, so skipping here keeps the stream aligned on the next
    // record.
    if (!source) continue;
    source->SetName(name);
    source->SetRangeBegin(TRangeBegin(begin));
    source->SetRangeEnd(TRangeEnd(end));
    source->SetRangeEndCount(end_count);
    read.Sources.push_back(std::move(source));
  }
}

// Raw pointers to every object read so far, page by page; they stay valid only while the pages own
// their views.
std::vector<TkvView *> ReadViews(const TkvPages &pages) {
  std::vector<TkvView *> views;
  for (int p = 0; p < pages.Count(); ++p)
    for (const auto &v : pages.Page(p)->Views) views.push_back(v.get());
  return views;
}

// Streams of version 22 and below hold only the first two page options. Records are read until the
// stream ends. Object tags other than the known kinds below gtAddIn are damage, while a tag above
// gtAddIn that is neither a page nor the variables ends the reading quietly.
void ReadBody(rtl::TStream &stream, TkvTemplateRead &read) {
  const int version = read.Version;
  read.PrintToDefault = stream.ReadInt16() != 0;
  read.DoublePass = stream.ReadInt16() != 0;
  if (version > 22) {
    read.Interleave = stream.ReadInt16() != 0;
    read.Renumber = stream.ReadInt16() != 0;
  }
  read.PrinterName = ReadOneLine(stream);
  while (stream.Position() < stream.Size()) {
    const std::uint8_t tag = stream.ReadUInt8();
    if (tag == kTagPage) {
      // The count is checked before a page is added, so at most 256 pages can be named by an
      // object's one-byte index.
      if (read.Pages.Count() >= kMaxTemplatePages) Damaged(QStringLiteral("Troppe pagine"));
      KvReadPageRecord(stream, *read.Pages.AddPage(), version);
    } else if (tag == kTagVariables) {
      // A later variables record replaces the variables of an earlier one.
      read.Values->ReadBinaryData(stream);
      read.Variables = ReadStrList(stream, version);
      read.HasVariables = true;
    } else if (tag <= gtSubReport || tag == gtAddIn) {
      QString class_name;
      if (tag == gtAddIn) {
        class_name = ReadOneLine(stream);
        // Asked here rather than through the factory, which would report
        // it in a box of its own before the load failure is reported.
        if (FindAddIn(class_name) == nullptr)
          Refused(QString::fromUtf8("Oggetto non trovato : %1.\n\rUn componente avanzato presente nel report, "
                                    "\n\rnon è stato inserito nel programma che ne fa uso.")
                      .arg(class_name));
      }
      // The index must name a page already read; the writer puts every page record before any
      // object.
      const int page_index = stream.ReadUInt8();
      if (page_index >= read.Pages.Count())
        Damaged(QStringLiteral("Oggetto su una pagina inesistente: %1").arg(page_index + 1));
      // A null result means the factory knows no object for this tag.
      std::unique_ptr<TkvView> view = CreateObjectByType(tag, class_name);
      if (!view) Damaged(QStringLiteral("Oggetto di tipo sconosciuto: %1").arg(tag));
      view->LoadFromStream(stream);
      // Streams before 23 store no names; each object is named among those
      // read so far, not among the objects of the template it replaces.
      if (version <= 22) view->AssignDefaultName(ReadViews(read.Pages));
      read.Pages.Page(page_index)->Views.push_back(std::move(view));
    } else if (tag < gtAddIn) {
      Damaged(QStringLiteral("Oggetto di tipo sconosciuto: %1").arg(tag));
    } else {
      // The bytes after this tag are left unread.
      break;
    }
  }
}

// Runs a read; whatever goes wrong in it reaches the caller as the damaged
// template it means.
template <class Read>
void ReadGuarded(Read read) {
  try {
    read();
  } catch (const EkvTemplateError &) {
    throw;
  } catch (const rtl::Exception &e) {
    throw EkvTemplateError(KvDamagedTemplateText(), e.Message());
  } catch (const std::exception &e) {
    throw EkvTemplateError(KvDamagedTemplateText(), QString::fromLocal8Bit(e.what()));
  }
}

// Empty when no printer is selected (index -1) or when the index lies beyond the list.
QString CurrentPrinterName() {
  TPrinterSettings *settings = GlobalPrinterSettings();
  const rtl::TStrings *printers = settings->PrinterNames();
  const int printer = settings->PrinterIndex();
  return printer >= 0 && printer < printers->Count() ? printers->Strings(printer) : QString();
}

// Mirrors ReadSources at the current version, so the filter fields are always written. The path is
// the owner's name and the dataset's name joined by a dot; a dataset without an owner gives
// ".Name", and a bound source without a dataset gives an empty path.
void WriteSources(rtl::TStream &stream, const std::vector<const TkvDataset *> &sources) {
  stream.WriteInt32(std::int32_t(sources.size()));
  for (const TkvDataset *source : sources) {
    const auto *bound = dynamic_cast<const TkvDBDataSet *>(source);
    stream.WriteUInt8(bound != nullptr ? 1 : 0);
    if (bound != nullptr) {
      QString path;
      if (const vcl::TDataSet *dataset = bound->DataSet()) {
        const vcl::TComponent *owner = dataset->Owner();
        path = (owner != nullptr ? owner->Name() : QString()) + QLatin1Char('.') + dataset->Name();
      }
      stream.WriteShortString(path);
      stream.WriteUInt8(bound->Filtered() ? 1 : 0);
      stream.WriteShortString(bound->Filter());
    }
    stream.WriteShortString(source->Name());
    stream.WriteUInt8(std::uint8_t(source->RangeBegin()));
    stream.WriteUInt8(std::uint8_t(source->RangeEnd()));
    stream.WriteUInt16(0);
    stream.WriteInt32(source->RangeEndCount());
  }
}

// Writes all four options, every page before any object, each object with its page index as one
// byte, and the variables last. The one-byte index fits only when the page count has been limited,
// as CheckPageCount does for templates.
void WriteBody(rtl::TStream &stream, const TkvTemplateWrite &t) {
  stream.WriteInt16(StoredBool(t.PrintToDefault));
  stream.WriteInt16(StoredBool(t.DoublePass));
  stream.WriteInt16(StoredBool(t.Interleave));
  stream.WriteInt16(StoredBool(t.Renumber));
  WriteOneLine(stream, CurrentPrinterName());

  const TkvPages &pages = *t.Pages;
  for (int p = 0; p < pages.Count(); ++p) {
    stream.WriteUInt8(kTagPage);
    KvWritePageRecord(stream, *pages.Page(p));
  }
  for (int p = 0; p < pages.Count(); ++p) {
    for (const auto &view : pages.Page(p)->Views) {
      stream.WriteUInt8(view->Typ);
      if (view->Typ == gtAddIn) WriteOneLine(stream, view->ClassName());
      stream.WriteUInt8(std::uint8_t(p));
      view->SaveToStream(stream);
    }
  }
  stream.WriteUInt8(kTagVariables);
  t.Values->WriteBinaryData(stream);
  WriteStrings(stream, *t.Variables);
}

// Runs before any byte is written, so a template with too many pages leaves the stream untouched.
void CheckPageCount(const TkvPages &pages) {
  if (pages.Count() > kMaxTemplatePages)
    throw rtl::EWriteError(QStringLiteral("Un modello non può avere più di %1 pagine").arg(kMaxTemplatePages));
}

}  // namespace

QString KvDamagedTemplateText() {
  return QString::fromUtf8(
      "Non è stato possibile terminare la fase di caricamento del report.\n\r"
      "Probabilmente il report è corrotto, o contiene componenti non inseriti all'interno del progetto.");
}

void KvWarnMissingDataset(const QString &name) {
  vcl::MessageDlg(QString::fromUtf8("Non è stato trovato il kvDataset: ") + name, vcl::mtWarning,
                  vcl::TMsgDlgButtons{vcl::mbOK});
}

// Writes beside the file and renames over it once complete, so that a
// failed write leaves the previous file as it was.
// Failures are said in the user's words, by the system's reason.
void KvWriteWholeFile(const QString &file_name, const QByteArray &bytes) {
  // QSaveFile writes to a temporary file and renames it over file_name only on commit; an
  // uncommitted file is discarded.
  QSaveFile file(file_name);
  // Cleared so that os_error reflects only this call, and stays 0 when Qt fails without setting
  // errno.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    const int os_error = errno;
    throw rtl::EFCreateError(
        rtl::OsFailureText(QStringLiteral("Impossibile creare il file «%1»").arg(file_name), os_error));
  }
  errno = 0;
  // A short write and a failed commit are both reported, and in both cases the old file stays in
  // place.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    const int os_error = errno;
    throw rtl::EWriteError(rtl::OsFailureText(QStringLiteral("Impossibile scrivere il file «%1»").arg(file_name),
                                              os_error,
                                              QStringLiteral("Il file «%1» non è stato modificato.").arg(file_name)));
  }
}

// Every field is read into a local and checked before any is stored, so a damaged record leaves
// the page untouched. Scales default to 100 for streams before version 25. The margins and the
// paper code are not checked.
void KvReadPageRecord(rtl::TStream &stream, TkvPage &page, int version) {
  const std::int32_t paper = stream.ReadInt32();
  const std::int32_t width = stream.ReadInt32();
  const std::int32_t height = stream.ReadInt32();
  std::int32_t margins[4];
  for (std::int32_t &m : margins) m = stream.ReadInt32();
  const std::uint8_t orientation = stream.ReadUInt8();
  const std::int16_t header_first = stream.ReadInt16();
  const std::int16_t footer_last = stream.ReadInt16();
  const std::int16_t repeat_header = stream.ReadInt16();
  const std::int16_t previous_page = stream.ReadInt16();
  const std::int16_t use_margins = stream.ReadInt16();
  const std::int32_t columns = stream.ReadInt32();
  const std::int32_t gap = stream.ReadInt32();
  std::int32_t scale_x = 100, scale_y = 100;
  if (version > 24) {
    scale_x = stream.ReadInt32();
    scale_y = stream.ReadInt32();
  }
  // Values no designer produces would divide by zero or lay out pages of
  // absurd size further on: the record is damaged.
  constexpr std::int32_t kLargestPaper = 100000;  // ten metres, in tenths of a millimetre
  if (width < 0 || width > kLargestPaper || height < 0 || height > kLargestPaper || orientation > 1 || columns < 1 ||
      columns > 100 || scale_x < 1 || scale_x > 10000 || scale_y < 1 || scale_y > 10000)
    Damaged(QStringLiteral("Impostazioni di pagina non valide"));
  page.PaperSize = paper;
  page.PaperWidth = width;
  page.PaperHeight = height;
  for (int i = 0; i < 4; ++i) page.Margins[i] = margins[i];
  page.Orientation = orientation;
  page.HeaderOnFirstPage = header_first;
  page.FooterOnLastPage = footer_last;
  page.RepeatTableHeader = repeat_header;
  page.PrintOnPreviousPage = previous_page;
  page.UseMargins = use_margins;
  page.Columns = columns;
  page.ColumnGap = gap;
  page.ScaleX = scale_x;
  page.ScaleY = scale_y;
}

void KvWritePageRecord(rtl::TStream &stream, const TkvPage &page) {
  stream.WriteInt32(page.PaperSize);
  stream.WriteInt32(page.PaperWidth);
  stream.WriteInt32(page.PaperHeight);
  for (int m : page.Margins) stream.WriteInt32(m);
  // Any orientation other than 1 is written as 0, which keeps it within the reader's check of at
  // most 1.
  stream.WriteUInt8(page.Orientation == 1 ? 1 : 0);
  stream.WriteInt16(page.HeaderOnFirstPage);
  stream.WriteInt16(page.FooterOnLastPage);
  stream.WriteInt16(page.RepeatTableHeader);
  stream.WriteInt16(page.PrintOnPreviousPage);
  stream.WriteInt16(page.UseMargins);
  stream.WriteInt32(page.Columns);
  stream.WriteInt32(page.ColumnGap);
  // The scales are always written; readers take them only from version 25 on, and writers give the
  // current version.
  stream.WriteInt32(page.ScaleX);
  stream.WriteInt32(page.ScaleY);
}

// Selects the printer a file was written for, when it is installed.
void KvSelectStoredPrinter(const QString &name) {
  if (name.isEmpty()) return;
  TPrinterSettings *settings = GlobalPrinterSettings();
  const int index = settings->PrinterNames()->IndexOf(name);
  // A printer that is not installed, or is already current, leaves the selection as it is.
  if (index < 0 || index == settings->PrinterIndex()) return;
  try {
    settings->SetPrinterIndex(index);
  } catch (const rtl::Exception &) {
    // The printer is listed but cannot be used now: the current one stays.
  }
}

// ---- finished reports ------------------------------------------------------------

void KvWriteFinishedPages(rtl::TStream &stream, const TkvEMFPages &pages) {
  // Always the counted form of the string list, whatever template was read.
  WriteStrList(stream, QStringList{CurrentPrinterName()}, kvCurrentVersion);
  // Each page record starts with an Int32 holding the absolute stream position where that record
  // ends, so a reader can skip the picture without parsing it.
  stream.WriteInt32(pages.Count());
  for (int i = 0; i < pages.Count(); ++i) {
    const TkvEMFPage *page = pages.Page(i);
    // The end is not known until the picture is written, so a zero is reserved here and
    // overwritten afterwards.
    const qint64 placeholder = stream.Position();
    stream.WriteInt32(0);
    // The paper code is stored in 16 bits.
    stream.WriteUInt16(std::uint16_t(page->PaperSize));
    stream.WriteInt32(page->PaperWidth);
    stream.WriteInt32(page->PaperHeight);
    stream.WriteUInt8(page->Orientation == 1 ? 1 : 0);
    stream.WriteUInt8(page->UseMargins ? 1 : 0);
    if (page->Picture != nullptr) stream.WriteBytes(page->Picture->SaveToBytes());
    const qint64 end = stream.Position();
    // The absolute end must fit the Int32 field reserved for it.
    if (end > INT32_MAX) throw rtl::EWriteError(QStringLiteral("Report troppo grande"));
    stream.SetPosition(placeholder);
    stream.WriteInt32(std::int32_t(end));
    // Returns to the end so that the next record follows this one.
    stream.SetPosition(end);
  }
}

// Everything is read into locals and given to the caller only after the whole read succeeds, so a
// failure leaves pages and printer as they were.
void KvReadFinishedPages(rtl::TStream &stream, TkvEMFPages &pages, QString &printer) {
  TkvEMFPages read;
  QString name;
  ReadGuarded([&] {
    const QStringList lines = ReadStrList(stream, kvCurrentVersion);
    name = lines.isEmpty() ? QString() : lines.first();
    const std::int32_t count = stream.ReadInt32();
    // A page record takes at least 16 bytes.
    if (count < 0 || count > (stream.Size() - stream.Position()) / 16)
      Damaged(QStringLiteral("Numero di pagine non valido: %1").arg(count));
    for (std::int32_t i = 0; i < count; ++i) {
      const qint64 start = stream.Position();
      const std::int32_t end = stream.ReadInt32();
      // The stored end is absolute and must leave room for the fixed 16 bytes, e.g. a record
      // starting at 100 must end at 116 or later.
      if (end < start + 16 || end > stream.Size()) Damaged(QStringLiteral("Fine di pagina non valida"));
      // A page with no owner, used only to carry the paper settings into Add.
      TkvPage paper(nullptr);
      paper.PaperSize = stream.ReadUInt16();
      paper.PaperWidth = stream.ReadInt32();
      paper.PaperHeight = stream.ReadInt32();
      paper.Orientation = stream.ReadUInt8() == 1 ? 1 : 0;
      // Kept in the -1/0 form the page fields use for true and false.
      paper.UseMargins = stream.ReadUInt8() != 0 ? -1 : 0;
      if (paper.PaperWidth < 0 || paper.PaperWidth > 100000 || paper.PaperHeight < 0 || paper.PaperHeight > 100000)
        Damaged(QStringLiteral("Dimensioni di pagina non valide"));
      TkvEMFPage *page = read.Add(paper);
      page->Canvas.reset();
      page->Picture = std::make_unique<vcl::TMetafile>();
      // The picture is whatever lies up to the record's end; when there is none, the page keeps an
      // empty metafile.
      const QByteArray picture = stream.ReadBytes(end - stream.Position());
      if (!picture.isEmpty()) page->Picture->LoadFromBytes(picture);
      // The next record always starts at the stored end, whatever the metafile loader consumed.
      stream.SetPosition(end);
    }
  });
  pages = std::move(read);
  printer = name;
}

// ---- templates -------------------------------------------------------------------

void KvReadTemplate(rtl::TStream &stream, TkvTemplateRead &read) {
  ReadGuarded([&] {
    const qint64 start = stream.Position();
    // A first byte of 20 or less is no version byte but the start of the body, so the position is
    // restored and read.Version keeps the value the caller gave it.
    const int first = stream.ReadUInt8();
    if (first <= 20) {
      stream.SetPosition(start);
    } else if (first > kvCurrentVersion) {
      Damaged(QStringLiteral("Versione del modello non supportata: %1").arg(first));
    } else {
      read.Version = first;
    }
    // Set before any object is read, because the object loaders choose their fields by this
    // version.
    kvEngine().Version = read.Version;
    // Record sources exist only from version 23 on.
    if (read.Version > 22) ReadSources(stream, read);
    ReadBody(stream, read);
    // Every template has a page record: bytes that end before any are
    // something else, which would print as one blank page.
    if (read.Pages.Count() == 0) Refused(QString::fromUtf8("Il file non è un modello di stampa."));
  });
}

void KvWriteTemplate(rtl::TStream &stream, const TkvTemplateWrite &t) {
  CheckPageCount(*t.Pages);
  // Set before any object is saved, so SaveCommon writes each object's visibility and name.
  kvEngine().Version = kvCurrentVersion;
  stream.WriteUInt8(kvCurrentVersion);
  WriteSources(stream, t.Sources);
  WriteBody(stream, t);
}

// A gallery file has a header of the description lines, an Int32 body position and a picture flag
// with an optional bitmap, followed by a body that has no version byte and no sources and is
// always read as the current version. With header_only the read stops after the picture.
void KvReadGalleryTemplate(rtl::TStream &stream, TkvTemplateRead &read, QStringList &description, vcl::TBitmap &picture,
                           bool header_only) {
  kvEngine().Version = kvCurrentVersion;
  read.Version = kvCurrentVersion;
  ReadGuarded([&] {
    description = ReadStrList(stream, kvCurrentVersion);
    const std::int32_t body = stream.ReadInt32();
    if (stream.ReadUInt8() == 1) picture.LoadFromStream(stream);
    if (header_only) return;
    // The body must start within the stream and not before the end of the header just read.
    if (body < stream.Position() || body > stream.Size()) Damaged(QStringLiteral("Posizione del modello non valida"));
    stream.SetPosition(body);
    ReadBody(stream, read);
  });
}

void KvWriteGalleryTemplate(rtl::TStream &stream, const TkvTemplateWrite &t, const rtl::TStrings &description,
                            const vcl::TBitmap *picture) {
  kvEngine().Version = kvCurrentVersion;
  WriteStrings(stream, description);
  // Reserved for the body position, which is known only after the picture is written.
  const qint64 placeholder = stream.Position();
  stream.WriteInt32(0);
  // A null or empty bitmap is stored as the flag 0 with no picture data.
  const bool with_picture = picture != nullptr && !picture->Empty();
  stream.WriteUInt8(with_picture ? 1 : 0);
  if (with_picture) picture->SaveToStream(stream);
  const qint64 body = stream.Position();
  stream.SetPosition(placeholder);
  stream.WriteInt32(std::int32_t(body));
  stream.SetPosition(body);
  WriteBody(stream, t);
}

}  // namespace report
