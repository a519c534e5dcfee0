// The report component: its state, record sources and objects, and what the
// name resolution asks of the report being prepared (see kvreport.h).
#include "report/engine/component/kvreport.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/db/db.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/typinfo.h"
#include "report/engine/component/kvslots.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/print/kvprntr.h"

namespace report {

namespace {

// Every report alive, so that a record source being destroyed leaves the
// lists of all of them.
std::vector<TkvReport *> &LiveReports() {
  // Each report adds itself here in its constructor and removes itself in its destructor; the
  // engine slots and the freed-source hook reach reports only through this list.
  static std::vector<TkvReport *> reports;
  return reports;
}

bool IsDataBandType(int type) {
  return type == btMasterData || type == btDetailData || type == btSubDetailData || type == btTableData;
}

// The report behind an object's report key, when it is a live report.
const TkvReport *LiveReport(const TkvReport *key) {
  // Gives back the key only while it is in the live list, so a slot called with the key of a freed
  // report gets nullptr and does nothing instead of touching freed memory.
  const auto &live = LiveReports();
  return std::find(live.begin(), live.end(), key) != live.end() ? key : nullptr;
}

}  // namespace

// Each slot is set only while it is empty, so one set earlier is kept; every constructor calls
// this, so the first report made installs them. The slots check the report key through LiveReport
// on every call, not once here.
void KvInstallViewSlots() {
  TkvEngineState &engine = kvEngine();
  if (!engine.ReportViews) {
    engine.ReportViews = [](const TkvReport *key) {
      std::vector<TkvView *> views;
      const TkvReport *report = LiveReport(key);
      if (report == nullptr) return views;
      auto &pages = const_cast<TkvReport *>(report)->Pages();
      for (int p = 0; p < pages.Count(); ++p)
        for (auto &v : pages.Page(p)->Views) views.push_back(v.get());
      return views;
    };
  }
  if (!engine.ReleaseInternalDataset) {
    engine.ReleaseInternalDataset = [](TkvReport *key, const TkvView *band, const QString &name) {
      if (LiveReport(key) != nullptr) key->ReleaseDataset(band, name);
    };
  }
  if (!engine.PageSize) {
    // Leaves `width` and `height` as the caller set them when the view's report is not live or no
    // page holds the view; otherwise the first page found holding it gives its pixel size.
    engine.PageSize = [](const TkvView *view, int &width, int &height) {
      const TkvReport *report = LiveReport(view->Report);
      if (report == nullptr) return;
      auto &pages = const_cast<TkvReport *>(report)->Pages();
      for (int p = 0; p < pages.Count(); ++p) {
        const TkvPage *page = pages.Page(p);
        for (auto &v : page->Views) {
          if (v.get() != view) continue;
          width = page->WidthPixels();
          height = page->HeightPixels();
          return;
        }
      }
    };
  }
}

TkvReport::TkvReport(vcl::TComponent *owner)
    : vcl::TComponent(owner), pages_(this), values_(std::make_unique<TkvValues>()) {
  datasets_.SetSorted(true);
  pages_.AddPage();
  // The hook is set once, by the first report when none is set, and walks every live report, so a
  // source freed anywhere leaves each report's list. It outlives the reports and then walks an
  // empty list.
  if (LiveReports().empty() && !TkvDataset::FreedHook()) {
    TkvDataset::FreedHook() = [](TkvDataset *source) {
      for (TkvReport *report : LiveReports()) report->ForgetDataset(source);
    };
  }
  LiveReports().push_back(this);
  KvInstallViewSlots();
}

ORBISCA_PUBLISHED(TkvReport, TComponent) {
  p.Property("ShowProgress", &TkvReport::ShowProgress, &TkvReport::SetShowProgress).Default(true);
  p.Property("TemplateDir", &TkvReport::TemplateDir, &TkvReport::SetTemplateDir);
  p.Property("Title", &TkvReport::Title, &TkvReport::SetTitle);
  p.Property("Values", &TkvReport::Values, &TkvReport::SetValues);
  p.Property("DisableDataSetControls", &TkvReport::DisableDataSetControls, &TkvReport::SetDisableDataSetControls)
      .Default(true);
  p.Property("ModalPreview", &TkvReport::ModalPreview, &TkvReport::SetModalPreview).Default(true);
  p.Property("ReportDir", &TkvReport::ReportDir, &TkvReport::SetReportDir);
  p.Property("AutoLoad", &TkvReport::AutoLoad, &TkvReport::SetAutoLoad);
  p.Property("PathFromExe", &TkvReport::PathFromExe, &TkvReport::SetPathFromExe);
  p.Property("Scaled", &TkvReport::Scaled, &TkvReport::SetScaled).Default(true);
  p.Property("DesignerOptions", &TkvReport::DesignerOptions, &TkvReport::SetDesignerOptions)
      .Default(TkvDsgOptions{doSaveConfirm}.Bits());
  p.Event("OnDataSetWork", &TkvReport::OnDataSetWork);
  p.Event("OnBeforePrint", &TkvReport::OnBeforePrint);
  p.Event("OnAfterPrint", &TkvReport::OnAfterPrint);
  p.Event("OnBeginDoc", &TkvReport::OnBeginDoc);
  p.Event("OnEndDoc", &TkvReport::OnEndDoc);
  p.Event("OnBeginPage", &TkvReport::OnBeginPage);
  p.Event("OnEndPage", &TkvReport::OnEndPage);
  p.Event("OnGetValue", &TkvReport::OnGetValue);
  p.Event("OnUserFunction", &TkvReport::OnUserFunction);
  p.Event("OnProgress", &TkvReport::OnProgress);
  p.Event("OnDrawObject", &TkvReport::OnDrawObject);
}

// Only takes the source out of the list; freeing it is the caller's choice.
void TkvReport::ForgetDataset(TkvDataset *source) {
  const int i = datasets_.IndexOfObject(source);
  if (i >= 0) datasets_.Delete(i);
}

TkvReport::~TkvReport() {
  // A report freed while the engine still names it (by a read or a pass
  // that another report ran inside) must not be reached through it.
  TkvEngineState &engine = kvEngine();
  // Only the report that the engine names as current clears the engine's pointers; another
  // report's pass keeps its own.
  if (engine.CurReport == this) {
    KvInstallResolver(nullptr);
    engine.FormatError = nullptr;
    engine.CurPage = nullptr;
    engine.CurBand = nullptr;
    engine.CurView = nullptr;
    engine.CurReport = nullptr;
  }
  TkvKeepSources keep;
  pages_.Clear();
  auto &live = LiveReports();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // Freeing the report's own sources calls the hook, which no longer finds
  // this report.
  DropDatasets();
}

// Empties the list; sources without an owner are the report's and go.
void TkvReport::DropDatasets() {
  // The list is emptied before any source is freed: freeing one calls the hook, which then finds
  // nothing to remove in a list being walked. Sources with an owner stay alive, only leaving the
  // list.
  std::vector<TkvDataset *> own;
  for (int i = 0; i < datasets_.Count(); ++i) {
    auto *source = static_cast<TkvDataset *>(datasets_.Objects(i));
    if (source != nullptr && source->Owner() == nullptr) own.push_back(source);
  }
  datasets_.Clear();
  for (TkvDataset *source : own) delete source;
}

// Copies the contents into the report's own values; nullptr, or the report's own object, changes
// nothing.
void TkvReport::SetValues(TkvValues *values) {
  if (values != nullptr && values != values_.get()) values_->Assign(values);
}

// Leaves one empty page, no prepared pages, variables, values or file, double pass off and
// printing to the default printer on; the report's ownerless sources are freed after the pages go.
void TkvReport::ClearReport() {
  TkvKeepSources keep;
  emf_pages_.Clear();
  pages_.Clear();
  pages_.AddPage();
  variables_.Clear();
  values_ = std::make_unique<TkvValues>();
  interleave_pages_ = false;
  renumber_interleaved_ = false;
  double_pass_ = false;
  print_to_default_ = true;
  ForgetFile();
  DropDatasets();
}

// Ignores nullptr and a source already listed, matched by object and not by name, so the same
// source never appears twice.
void TkvReport::AddDataset(TkvDataset *source) {
  if (source == nullptr || datasets_.IndexOfObject(source) >= 0) return;
  datasets_.AddObject(source->Name(), source);
}

// Frees the source only when no other data band still names it: with two master bands both naming
// "X", releasing one keeps "X" for the other. `band` is skipped because it is the one being freed.
void TkvReport::ReleaseDataset(const TkvView *band, const QString &name) {
  TkvDataset *source = FindDataset(name);
  if (source == nullptr) return;
  // The band being freed may still be in its page's list, or slots may be
  // empty while the list closes up.
  for (int p = 0; p < pages_.Count(); ++p) {
    for (const auto &view : pages_.Page(p)->Views) {
      const TkvView *v = view.get();
      if (v != nullptr && v != band && v->Typ == gtBand && IsDataBandType(v->FrameTyp) &&
          v->FormatStr.compare(name, Qt::CaseInsensitive) == 0)
        return;
    }
  }
  ForgetDataset(source);
  if (source->Owner() == nullptr) delete source;
}

TkvDataset *TkvReport::FindDataset(const QString &name) const {
  const int i = datasets_.IndexOf(name);
  return i >= 0 ? static_cast<TkvDataset *>(datasets_.Objects(i)) : nullptr;
}

TkvDataset *TkvReport::Dataset(int index) const {
  return index >= 0 && index < datasets_.Count() ? static_cast<TkvDataset *>(datasets_.Objects(index)) : nullptr;
}

TkvView *TkvReport::FindObject(const QString &name) const {
  for (int p = 0; p < pages_.Count(); ++p) {
    for (const auto &view : pages_.Page(p)->Views)
      if (view->Name.compare(name, Qt::CaseInsensitive) == 0) return view.get();
  }
  return nullptr;
}

// Throws when no object has the name or the object is not one of the four data band types; a
// nullptr source passes these checks and changes nothing. The band keeps only the source's name in
// FormatStr, which FindDataset and ReleaseDataset match later.
void TkvReport::LinkDataSetToBand(const QString &band_name, TkvDataset *source) {
  TkvView *view = FindObject(band_name);
  if (view == nullptr) throw EkvReportError(QStringLiteral("Non è stata trovata la banda: ") + band_name);
  if (view->Typ != gtBand || !IsDataBandType(view->FrameTyp))
    throw EkvReportError(QStringLiteral("Non si può collegare un kvDataset ad un oggetto che non sia una banda."));
  if (source == nullptr) return;
  // The band's previous source goes, unless it is the one being linked.
  TkvDataset *previous = view->FormatStr.isEmpty() ? nullptr : FindDataset(view->FormatStr);
  // Relinking the band's own source skips this, so it is neither forgotten nor freed before
  // AddDataset sees it.
  if (previous != nullptr && previous != source) {
    ForgetDataset(previous);
    if (previous->Owner() == nullptr) delete previous;
  }
  AddDataset(source);
  view->FormatStr = source->Name();
}

// Hands the page's paper to the printer settings first; a standard size then takes its width and
// height from the PaperSizes row of its code, while a custom size keeps the page's own. The
// geometry is read from the settings last.
void TkvReport::TakePaper(TkvPage &page) {
  TPrinterSettings *settings = GlobalPrinterSettings();
  settings->SetPrinterInfo(page.PaperSize, page.PaperWidth, page.Orientation, page.PaperHeight);
  if (page.PaperSize != kvCustomPaper) {
    for (const TPaperSizeRow &row : PaperSizes()) {
      if (row.Code != page.PaperSize) continue;
      page.PaperWidth = row.Width;
      page.PaperHeight = row.Height;
      break;
    }
  }
  page.PrinterGeometry = settings->PageGeometry();
}

void TkvReport::GetVariableCategories(rtl::TStrings &out) const { KvGetVariableCategories(variables_, out); }
void TkvReport::GetCategoryVariables(int category, rtl::TStrings &out) const {
  KvGetCategoryVariables(variables_, category, out);
}
int TkvReport::FindVariable(const QString &name) const { return KvFindVariable(variables_, name); }

const QString &TkvReport::ErrorText() const { return kvEngine().ErrorText; }

// While a target report is set, pages and the terminated flag are the target's, so a report run
// inside another shares its output and its stop request.
TkvEMFPages &TkvReport::EMFPages() { return target_ != nullptr ? target_->EMFPages() : emf_pages_; }

bool TkvReport::Terminated() const { return target_ != nullptr ? target_->Terminated() : terminated_; }

void TkvReport::SetTerminated(bool v) {
  if (target_ != nullptr)
    target_->SetTerminated(v);
  else
    terminated_ = v;
}

// The count is 0 when the band has no dataset or it is closed, and the name is empty when the band
// has no view.
void TkvReport::DataSetWork(TkvBand *band, TkvDataSetOperation op) {
  if (!OnDataSetWork || band == nullptr) return;
  vcl::TDataSet *ds = KvSourceDataSet(band->DataSource);
  int count = ds != nullptr && ds->Active() ? ds->RecordCount() : 0;
  OnDataSetWork(band->View != nullptr ? band->View->Name : QString(), ds, count, op);
}

// A target pumps for the report, then a ProcessMessages handler; only the application pump is
// throttled, to at most once per kPumpIntervalMs, the first call always pumping because `pumped_`
// has not started.
void TkvReport::PumpMessages() {
  if (target_ != nullptr) {
    target_->PumpMessages();
  } else if (ProcessMessages) {
    ProcessMessages();
  } else if (vcl::Application != nullptr) {
    if (pumped_.isValid() && pumped_.elapsed() < kPumpIntervalMs) return;
    vcl::Application->ProcessMessages();
    pumped_.start();
  }
}

// ---- name resolution -------------------------------------------------------------

namespace {

TkvBand *CurBand() { return kvEngine().CurBand; }

}  // namespace

vcl::TComponent *TkvReport::ReportOwner() const { return Owner(); }

// The header and footer types of a loop lie in ranges of band type values: a detail footer, for
// example, reads the dataset of the page's detail data band.
vcl::TDataSet *TkvReport::BandDataSet() const {
  // A band filter reads its own dataset's fields.
  if (vcl::TDataSet *filtering = KvFilteringDataSet()) return filtering;
  TkvBand *band = CurBand();
  if (band == nullptr) return nullptr;
  // Headers and footers of a loop read the fields of that loop's rows; a
  // band outside every loop reads those of the master rows.
  int type = btMasterData;
  if (band->Typ >= btDetailHeader && band->Typ <= btDetailFooter) type = btDetailData;
  if (band->Typ >= btSubDetailHeader && band->Typ <= btSubDetailFooter) type = btSubDetailData;
  if (band->Typ >= btTableHeader && band->Typ <= btTableFooter) type = btTableData;
  TkvBand *data = band->Page->Band(type);
  return data != nullptr ? KvSourceDataSet(data->DataSource) : nullptr;
}

// True only when a handler is set and left a non-empty value; an empty one lets resolution go on
// elsewhere.
bool TkvReport::GetValueEvent(const QString &name, rtl::Variant &value) {
  if (!OnGetValue) return false;
  OnGetValue(name, value);
  return !value.IsEmpty();
}

void TkvReport::UserFunction(const QString &name, const rtl::Variant &p1, const rtl::Variant &p2,
                             const rtl::Variant &p3, rtl::Variant &result) {
  if (OnUserFunction) OnUserFunction(name, p1, p2, p3, result);
}

// -1 and level 0 when no band is being printed.
int TkvReport::CurrentBandType() const { return CurBand() != nullptr ? CurBand()->Typ : -1; }
int TkvReport::CurrentBandLevel() const { return CurBand() != nullptr ? CurBand()->Level : 0; }
bool TkvReport::ObjectInTableDataBand() const {
  const TkvView *v = kvEngine().CurView;
  return v != nullptr && v->Parent != nullptr && v->Parent->Typ == btTableData;
}
bool TkvReport::ObjectInTableFooterBand() const {
  const TkvView *v = kvEngine().CurView;
  return v != nullptr && v->Parent != nullptr && v->Parent->Typ == btTableFooter;
}
// A cross object of the table footer in a summary, page footer, master
// footer or column footer band: the band lists it among its objects.
bool TkvReport::ObjectInTotalsBand() const {
  const TkvView *v = kvEngine().CurView;
  const TkvPage *page = kvEngine().CurPage;
  // Asked while the page's bands are made, before it counts as prepared.
  if (v == nullptr || page == nullptr) return false;
  // Each type's bands are followed through their Next chain, so a second summary or footer band of
  // the same type is searched too.
  for (int type : {btReportSummary, btPageFooter, btMasterFooter, btColumnFooter})
    for (const TkvBand *b = page->Band(type); b != nullptr; b = b->Next)
      if (std::find(b->Objects.begin(), b->Objects.end(), v) != b->Objects.end()) return true;
  return false;
}

// nullptr with no current page, a page not yet prepared or a type outside the band types. When the
// current band is of the asked type on this page, its own data band's aggregates are used rather
// than those of the first band of that type.
TkvAggregates *TkvReport::DataBandAggregates(int band_type) const {
  TkvPage *page = kvEngine().CurPage;
  if (page == nullptr || !page->Prepared || band_type < 0 || band_type >= kvBandTypeCount) return nullptr;
  if (CurBand() != nullptr && CurBand()->Typ == band_type && CurBand()->Page == page)
    return &page->DataBandOf(CurBand())->Aggregates;
  TkvBand *band = page->Band(band_type);
  return band != nullptr ? &band->Aggregates : nullptr;
}

// One-based. Interleaved and renumbered, in the final pass: with an interleave order {0, 2, 1},
// the page of index 2 is third in the list... printed second, so numbered 2 from its place in the
// list, not 3.
int TkvReport::PageNumber() const {
  const int index = Pass() != nullptr ? Pass()->CurPageIndex : 0;
  // Interleaved and renumbered: the page's place in the printed order, as
  // the counting pass found it.
  const TkvReport *target = Target();
  if (target->renumber_interleaved_ && target->interleave_pages_ && target->final_pass_) {
    const auto &order = target->interleave_order_;
    const auto at = std::find(order.begin(), order.end(), index);
    if (at != order.end()) return int(at - order.begin()) + 1;
  }
  return index + 1;
}

// The count that the counting pass left in the target report, so a report run inside another shows
// the outer total.
int TkvReport::TotalPages() const { return Target()->first_pass_pages_; }

namespace {

// LINE# and LINETHROUGH#: a group header counts its own printings, other
// bands read the data band they belong to.
int RowCounter(int TkvBand::*counter) {
  TkvBand *band = CurBand();
  if (band == nullptr) return 0;
  // Other bands read the counter of the data band they belong to, and 0 when they belong to none.
  if (band->Typ == btGroupHeader) return band->*counter;
  TkvBand *data = band->Page->DataBandOf(band);
  return data != nullptr ? data->*counter : 0;
}

}  // namespace

int TkvReport::LineNumber() const { return RowCounter(&TkvBand::RowNumber); }
int TkvReport::LineThrough() const { return RowCounter(&TkvBand::RowThrough); }

// Outside a page being prepared, column and line both read as 1.
int TkvReport::ColumnNumber() const {
  TkvPage *page = kvEngine().CurPage;
  return page != nullptr ? page->ColumnNumber : 1;
}

int TkvReport::CurrentLine() const {
  TkvPage *page = kvEngine().CurPage;
  return page != nullptr ? page->LineNumber : 1;
}

}  // namespace report
