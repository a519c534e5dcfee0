// The printer over QPrinter; see printers.h.
#include "platform/vcl/printers.h"

#include "platform/vcl/forms.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

#include <cups/cups.h>

namespace vcl {

namespace {

// Resolution of the built-in PDF device, and the fallback for any device whose resolution is
// unknown or not positive, here and in Init.
constexpr int kPdfDpi = 600;

// Rounds to the nearest tenth of a millimetre: 210.0 mm gives 2100. ToPixels below turns tenths
// into pixels, so 2100 at 600 dpi is 2100 * 600 / 254 = 4960.6, rounded to 4961.
int TenthsOf(double millimetres) { return int(std::lround(millimetres * 10.0)); }

// Tenths of a millimetre to device pixels.
int ToPixels(int tenths, int dpi) { return int(std::lround(double(tenths) * dpi / 254.0)); }

// Builds a paper entry from a Qt page size: its device-mode code, its name and its portrait size,
// read in millimetres and turned into tenths.
TPaperSize PaperOf(const QPageSize &size) {
  const QSizeF mm = size.size(QPageSize::Millimeter);
  return {size.windowsId(), size.name(), TenthsOf(mm.width()), TenthsOf(mm.height())};
}

// The entry for a user-sized sheet. It has no size of its own, because the width and length come
// from the device mode.
TPaperSize CustomPaper() { return {DMPAPER_USER, QStringLiteral("Custom"), 0, 0}; }

// The spooler's printers, read once per TPrinter.
std::vector<TPrinterDevice> SpoolerDevices(int *default_index) {
  std::vector<TPrinterDevice> out;
  *default_index = -1;
  // Read before the loop so the queue with this name can be marked as the default; with no match,
  // default_index stays -1.
  const QString default_name = QPrinterInfo::defaultPrinterName();
  for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
    TPrinterDevice d;
    d.Name = info.printerName();
    d.Driver = info.makeAndModel();
    d.Port = info.location();
    // A throwaway printer on this queue, built only to ask for its resolution and its page layout.
    QPrinter probe(info, QPrinter::HighResolution);
    // A queue that reports zero or less falls back to 600 dpi on both axes.
    d.DpiX = d.DpiY = probe.resolution() > 0 ? probe.resolution() : kPdfDpi;
    for (const QPageSize &size : info.supportedPageSizes()) {
      // Only sizes with a device-mode code are listed. The user code is skipped here so that it
      // appears once, last, below.
      if (size.windowsId() > 0 && size.windowsId() != DMPAPER_USER) d.Papers.push_back(PaperOf(size));
    }
    if (info.supportsCustomPageSizes()) d.Papers.push_back(CustomPaper());
    // The queue's default paper becomes the device mode's paper if it has a code; otherwise the
    // first listed paper is used; with neither, the paper stays A4 from TDeviceMode.
    const QPageSize def = info.defaultPageSize();
    if (def.isValid() && def.windowsId() > 0)
      d.DefaultMode.PaperSize = def.windowsId();
    else if (!d.Papers.empty())
      d.DefaultMode.PaperSize = d.Papers.front().Code;
    QPageLayout layout = probe.pageLayout();
    // Switched to millimetres before the margins are read, because TenthsOf expects millimetres.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF m = layout.minimumMargins();
    d.MarginLeft = TenthsOf(m.left());
    d.MarginTop = TenthsOf(m.top());
    d.MarginRight = TenthsOf(m.right());
    d.MarginBottom = TenthsOf(m.bottom());
    // The index is taken before push_back, so it is the position this device gets; if several
    // names match, the last one wins.
    if (d.Name == default_name) *default_index = int(out.size());
    out.push_back(std::move(d));
  }
  return out;
}

// Made on first use and never destroyed statically: the printer (its
// QPrinter and painter) goes when the program ends, while Qt still runs.
std::unique_ptr<TPrinter> &GlobalPrinter() {
  // The slot is allocated on the heap and never deleted, so no static destructor touches it; only
  // the exit procedure empties it.
  static auto *printer = new std::unique_ptr<TPrinter>();
  return *printer;
}

void RegisterPrinterRelease() {
  // Resetting the slot at exit destroys the printer, and its destructor aborts any open job.
  AddExitProc([] { GlobalPrinter().reset(); });
}

// Hands a finished job's file to the spooler's queue. The queue is named
// without the instance a "queue/instance" name may carry.
void SubmitToSpooler(const QString &printer, const QString &file, const QString &title, int copies,
                     const QString &media) {
  // Keeps the part before the first slash: "office/duplex" becomes "office", and a name without a
  // slash is kept whole.
  const QByteArray queue = printer.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
  cups_option_t *options = nullptr;
  int count = 0;
  // cupsAddOption returns the new count, which must be passed to the next call and to
  // cupsFreeOptions. A single copy needs no option.
  if (copies > 1) count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, &options);
  if (!media.isEmpty()) count = cupsAddOption("media", media.toUtf8().constData(), count, &options);
  // Returns the job id, or 0 when the spooler refused the file.
  const int job =
      cupsPrintFile(queue.constData(), QFile::encodeName(file).constData(), title.toUtf8().constData(), count, options);
  // The options are freed before the check, so the throw below does not skip freeing them.
  cupsFreeOptions(count, options);
  if (job == 0) {
    throw EPrinter(QStringLiteral("La stampante \"%1\" non ha accettato la stampa: %2")
                       .arg(printer, QString::fromUtf8(cupsLastErrorString())));
  }
}

}  // namespace

bool TPrinter::StandardPaper(int code, TPaperSize &paper) {
  // Zero, negative codes and the user code have no fixed size.
  if (code <= 0 || code == DMPAPER_USER) return false;
  const QPageSize::PageSizeId id = QPageSize::id(code);
  // A code the Qt table does not map comes back as Custom and counts as unknown.
  if (id == QPageSize::Custom) return false;
  paper = PaperOf(QPageSize(id));
  // The code asked for is stored, rather than whichever code the built size reports for the same
  // page.
  paper.Code = code;
  return true;
}

TPrinterDevice TPrinter::PdfDevice() {
  TPrinterDevice d;
  // A name of its own: a print queue may well be called "PDF".
  d.Name = QStringLiteral("Stampa su file PDF");
  d.Driver = QStringLiteral("PDF");
  d.Port = QStringLiteral("FILE:");
  // Marks the device that writes to the output file; BeginDoc refuses to start it without one.
  d.Pdf = true;
  d.DpiX = d.DpiY = kPdfDpi;
  // Every size that has a device-mode code, in code order.
  for (int code = 1; code < DMPAPER_USER; ++code) {
    TPaperSize p;
    // Codes from 1 to 255 that map to no Qt size, or to a size without a width, are skipped.
    if (StandardPaper(code, p) && p.Width > 0) d.Papers.push_back(p);
  }
  d.Papers.push_back(CustomPaper());
  d.DefaultMode.PaperSize = DMPAPER_A4;
  return d;
}

TPrinter::TPrinter() {
  int def = -1;
  std::vector<TPrinterDevice> devices = SpoolerDevices(&def);
  // Init appends the PDF device after the spooler's list, so its index is the list's current size.
  // With three queues and no default, current is 3, which is the PDF entry.
  const int pdf = int(devices.size());
  Init(std::move(devices), def >= 0 ? def : pdf);
}

// With an empty list, index 0 is the PDF printer that Init appends.
TPrinter::TPrinter(std::vector<TPrinterDevice> devices) { Init(std::move(devices), 0); }

TPrinter::~TPrinter() {
  // A printer destroyed in the middle of a job throws the job away instead of sending half of it.
  if (Printing()) Abort();
}

void TPrinter::Init(std::vector<TPrinterDevice> devices, int current) {
  devices_ = std::move(devices);
  for (TPrinterDevice &d : devices_) {
    // Zero or negative resolutions fall back: DpiX to 600, then DpiY to DpiX, so a device given
    // only DpiX = 300 gets 300 on both axes.
    if (d.DpiX <= 0) d.DpiX = kPdfDpi;
    if (d.DpiY <= 0) d.DpiY = d.DpiX;
  }
  // The PDF device is always last, so even an empty list has one device and the clamp below always
  // has a valid range.
  devices_.push_back(PdfDevice());
  names_ = std::make_unique<rtl::TStringList>();
  for (const TPrinterDevice &d : devices_) names_->Add(d.Name);
  canvas_ = std::make_unique<TCanvas>();
  // Paper has no pixel grid to fit letters to.
  canvas_->SetTextMetrics(TTextMetrics::Design);
  default_index_ = std::clamp(current, 0, int(devices_.size()) - 1);
  index_ = default_index_;
  mode_ = Device().DefaultMode;
}

void TPrinter::CheckNotPrinting() const {
  if (Printing()) throw EPrinter(QStringLiteral("Printing in progress"));
}

void TPrinter::SetPrinterIndex(int index) {
  CheckNotPrinting();
  // -1 returns to the printer chosen when the list was built, not to index 0.
  if (index == -1) index = default_index_;
  if (index < 0 || index >= int(devices_.size())) {
    throw EPrinter(QStringLiteral("Printer selected is not valid"));
  }
  index_ = index;
  // A new printer drops the previous device mode, whose paper it may not have.
  mode_ = Device().DefaultMode;
}

void TPrinter::ResetDeviceMode() {
  CheckNotPrinting();
  mode_ = Device().DefaultMode;
}

void TPrinter::SetDeviceMode(const TDeviceMode &mode) {
  // Changes are made on a copy and stored only at the end, so any throw leaves the device mode as
  // it was.
  TDeviceMode next = mode_;
  // Only members whose bit is set in Fields are taken; the others keep their current values.
  if (mode.Fields & TDeviceMode::kOrientation) {
    if (mode.Orientation != DMORIENT_PORTRAIT && mode.Orientation != DMORIENT_LANDSCAPE) {
      throw EPrinter(QStringLiteral("Invalid orientation %1").arg(mode.Orientation));
    }
    next.Orientation = mode.Orientation;
  }
  if (mode.Fields & TDeviceMode::kPaperLength) next.PaperLength = mode.PaperLength;
  if (mode.Fields & TDeviceMode::kPaperWidth) next.PaperWidth = mode.PaperWidth;
  if (mode.Fields & TDeviceMode::kPaperSize) {
    // Checked against the current printer's papers, so the same code may pass on one printer and
    // fail on another.
    const auto &papers = Papers();
    const bool known =
        std::any_of(papers.begin(), papers.end(), [&](const TPaperSize &p) { return p.Code == mode.PaperSize; });
    if (!known) {
      throw EPrinter(QStringLiteral("The printer \"%1\" has no paper %2").arg(DeviceName()).arg(mode.PaperSize));
    }
    next.PaperSize = mode.PaperSize;
  }
  // Checked on the merged result. Choosing the user paper passes while custom dimensions set
  // earlier are still in place, and fails while either of them is zero.
  if (next.PaperSize == DMPAPER_USER && (next.PaperWidth <= 0 || next.PaperLength <= 0)) {
    throw EPrinter(QStringLiteral("A custom paper needs a width and a length"));
  }
  mode_ = next;
  // During a job the change is only flagged; NewPage applies it from the following page.
  if (Printing()) layout_pending_ = true;
}

TPrinterOrientation TPrinter::Orientation() const {
  // Any code other than landscape reads as portrait.
  return mode_.Orientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation) {
  // The request sets only the orientation bit, so the paper is left untouched.
  TDeviceMode m;
  m.Fields = TDeviceMode::kOrientation;
  m.Orientation = orientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  SetDeviceMode(m);
}

void TPrinter::PortraitPaper(int &width, int &height) const {
  if (mode_.PaperSize == DMPAPER_USER) {
    width = mode_.PaperWidth;
    height = mode_.PaperLength;
    return;
  }
  const auto &papers = Papers();
  auto it = std::find_if(papers.begin(), papers.end(), [&](const TPaperSize &p) { return p.Code == mode_.PaperSize; });
  TPaperSize p;
  // A code this printer does not list falls back to the fixed table; an unknown code leaves 0 x 0,
  // which PageLayoutOf rejects.
  if (it != papers.end())
    p = *it;
  else
    StandardPaper(mode_.PaperSize, p);
  width = p.Width;
  height = p.Height;
}

int TPrinter::PaperWidthTenths() const {
  int w = 0, h = 0;
  PortraitPaper(w, h);
  // Landscape swaps the sides: A4 portrait at 2100 x 2970 gives a width of 2970.
  return Orientation() == poLandscape ? h : w;
}

int TPrinter::PaperHeightTenths() const {
  int w = 0, h = 0;
  PortraitPaper(w, h);
  return Orientation() == poLandscape ? w : h;
}

int TPrinter::PhysicalWidth() const {
  return Device().KnowsPhysicalSize ? ToPixels(PaperWidthTenths(), PixelsPerInchX()) : 0;
}

int TPrinter::PhysicalHeight() const {
  return Device().KnowsPhysicalSize ? ToPixels(PaperHeightTenths(), PixelsPerInchY()) : 0;
}

// In landscape the sheet turns: its left border is the portrait top.
int TPrinter::PhysicalOffsetX() const {
  const TPrinterDevice &d = Device();
  return ToPixels(Orientation() == poLandscape ? d.MarginTop : d.MarginLeft, PixelsPerInchX());
}

int TPrinter::PhysicalOffsetY() const {
  const TPrinterDevice &d = Device();
  // In landscape, the portrait left border is at the top.
  return ToPixels(Orientation() == poLandscape ? d.MarginLeft : d.MarginTop, PixelsPerInchY());
}

int TPrinter::PageWidth() const {
  const TPrinterDevice &d = Device();
  // The borders across the printed width are the portrait top and bottom in landscape.
  const int borders = Orientation() == poLandscape ? d.MarginTop + d.MarginBottom : d.MarginLeft + d.MarginRight;
  // For A4 portrait with 5 mm borders at 600 dpi: (2100 - 100) * 600 / 254 = 4724.4, so 4724.
  // Borders wider than the paper give 0, not a negative width.
  return std::max(0, ToPixels(PaperWidthTenths() - borders, PixelsPerInchX()));
}

int TPrinter::PageHeight() const {
  const TPrinterDevice &d = Device();
  const int borders = Orientation() == poLandscape ? d.MarginLeft + d.MarginRight : d.MarginTop + d.MarginBottom;
  return std::max(0, ToPixels(PaperHeightTenths() - borders, PixelsPerInchY()));
}

void TPrinter::BeginDoc() {
  CheckNotPrinting();
  const TPrinterDevice &d = Device();
  // Only the PDF device demands a file. A spooler printer given an output file writes there and
  // never reaches the spooler, because no private file is made for it.
  if (d.Pdf && output_file_.isEmpty()) {
    throw EPrinter(QStringLiteral("The PDF printer needs the name of the file to write"));
  }
  // A spooler's job is drawn into a private file first and handed over
  // only when it ends: Qt's own spooler output cannot be aborted (its
  // painter's end submits whatever was drawn), and a job cancelled or cut
  // short by an error must reach no printer.
  std::unique_ptr<QTemporaryFile> spool;
  QString target = output_file_;
  if (target.isEmpty()) {
    spool = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("orbisca-XXXXXX.pdf")));
    // Opening creates the file and reserves a unique name. It is closed at once so QPrinter can
    // write to it, while the QTemporaryFile object keeps the file until the object is destroyed.
    if (!spool->open()) {
      throw EPrinter(
          QStringLiteral("The printer \"%1\" could not start the job: %2").arg(d.Name, spool->errorString()));
    }
    spool->close();
    target = spool->fileName();
  }
  auto qp = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // Every job is rendered as PDF, either into the output file or into the private file.
  qp->setOutputFormat(QPrinter::PdfFormat);
  qp->setOutputFileName(target);
  qp->setResolution(d.DpiX);
  qp->setDocName(title_);
  qp->setCopyCount(copies_);
  // Not full page: the painter's origin is the corner of the printable area, inside the layout's
  // margins, which matches PageWidth and PageHeight.
  qp->setFullPage(false);
  QPageLayout layout;
  if (!PageLayoutOf(layout)) throw EPrinter(QStringLiteral("The paper of the printer has no size"));
  qp->setPageLayout(layout);
  auto painter = std::make_unique<QPainter>();
  // Nothing is stored in the members until this succeeds. On a throw the locals are destroyed, the
  // private file with them, and Printing() stays false.
  if (!painter->begin(qp.get())) {
    throw EPrinter(QStringLiteral("The printer \"%1\" could not start the job").arg(d.Name));
  }
  qprinter_ = std::move(qp);
  painter_ = std::move(painter);
  spool_ = std::move(spool);
  // The paper's key, passed to the spooler by EndDoc as the media option.
  spool_media_ = layout.pageSize().key();
  aborted_ = false;
  layout_pending_ = false;
  page_number_ = 1;
  // The canvas font is scaled by the vertical resolution, so font sizes keep their size on paper.
  canvas_->Font()->SetPixelsPerInch(d.DpiY);
  canvas_->BeginPaint(painter_.get());
}

// The page is given portrait with the device's borders; the layout turns
// both for landscape.
bool TPrinter::PageLayoutOf(QPageLayout &layout) const {
  const TPrinterDevice &d = Device();
  int pw = 0, ph = 0;
  PortraitPaper(pw, ph);
  if (pw <= 0 || ph <= 0) return false;
  // FuzzyMatch lets Qt use a standard size when the millimetres are close to one.
  const QPageSize size(QSizeF(pw / 10.0, ph / 10.0), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
  layout = QPageLayout(size, Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(d.MarginLeft / 10.0, d.MarginTop / 10.0, d.MarginRight / 10.0, d.MarginBottom / 10.0),
                       QPageLayout::Millimeter);
  return true;
}

void TPrinter::NewPage() {
  if (!Printing()) throw EPrinter(QStringLiteral("Printer is not currently printing"));
  // A paper chosen during the job: the next page of the same job (and of
  // the same file) has it.
  if (layout_pending_) {
    QPageLayout layout;
    // The layout is applied before newPage, so the new page is the first to get the new paper;
    // cleared only on success, so a failed change is tried again on the next NewPage.
    if (!PageLayoutOf(layout) || !qprinter_->setPageLayout(layout))
      throw EPrinter(QStringLiteral("The printer cannot change the paper during the job"));
    layout_pending_ = false;
  }
  if (!qprinter_->newPage()) throw EPrinter(QStringLiteral("The printer refused a new page"));
  // Counted only after the new page exists.
  ++page_number_;
}

void TPrinter::FinishJob() {
  // The canvas goes first, then the painter, and the QPrinter it draws on last.
  canvas_->EndPaint();
  painter_->end();
  painter_.reset();
  qprinter_.reset();
}

void TPrinter::EndDoc() {
  if (!Printing()) throw EPrinter(QStringLiteral("Printer is not currently printing"));
  FinishJob();
  // The private file goes when the job is handed over, or refused.
  const std::unique_ptr<QTemporaryFile> spool = std::move(spool_);
  // Without a private file the job went to the output file, which is already complete.
  if (spool) SubmitToSpooler(Device().Name, spool->fileName(), title_, copies_, spool_media_);
}

void TPrinter::Abort() {
  if (!Printing()) return;
  // QPrinter is told the job is cancelled before the painter ends.
  qprinter_->abort();
  FinishJob();
  spool_.reset();  // the spooler never sees it
  aborted_ = true;
  // The job's output file is deleted, so an aborted job leaves no partial file behind.
  if (!output_file_.isEmpty()) QFile::remove(output_file_);
}

TPrinter *Printer() {
  auto &p = GlobalPrinter();
  // Created on first use, so the spooler's queues are read only when a printer is first needed.
  if (!p) {
    p = std::make_unique<TPrinter>();
    RegisterPrinterRelease();
  }
  return p.get();
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer) {
  auto &p = GlobalPrinter();
  std::unique_ptr<TPrinter> old = std::move(p);
  p = std::move(printer);
  // The release is registered when the slot goes from empty to filled; replacing one printer with
  // another keeps the registration already made.
  if (!old && p) RegisterPrinterRelease();
  return old;
}

}  // namespace vcl
