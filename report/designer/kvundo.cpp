// The designer's undo history of template snapshots, its clipboard of
// object copies and the reopen list (see kvdsgnmodel.h).
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/rtl/streams.h"
#include "report/designer/kvdsgnmodel.h"
#include "report/engine/data/kvdset.h"

namespace report {

namespace {

// Band types of which a page may hold several.
bool MayRepeat(int band_type) {
  // Paste uses this to skip a pasted band whose type the page already has, unless it is one of
  // these five types.
  return band_type == btMasterData || band_type == btDetailData || band_type == btSubDetailData ||
         band_type == btGroupHeader || band_type == btGroupFooter;
}

// Paste rounds the visible top down to a multiple of this: a visible_top of 10 gives a shift of 8.
constexpr int kPasteStep = 4;

// The record source a data band names: one the report keeps, or a
// component of the report's owner.
TkvDataset *SourceOf(const TkvReport *report, const TkvView *band) {
  // A band naming no source gets none. The report's own list is searched before the owner's
  // components, so a report source hides an owner component with the same name.
  if (band->FormatStr.isEmpty()) return nullptr;
  if (TkvDataset *own = report->FindDataset(band->FormatStr)) return own;
  // A component of some other type under that name yields null through the dynamic_cast.
  if (vcl::TComponent *owner = report->Owner())
    return dynamic_cast<TkvDataset *>(owner->FindComponent(band->FormatStr));
  return nullptr;
}

}  // namespace

// ---- new objects and copies ---------------------------------------------------------

std::unique_ptr<TkvView> KvNewViewOfTag(int tag, TkvReport *report) {
  // Tags the built-in factory knows come first. Any other tag is read as gtAddIn plus the index of
  // a registered add-in, so gtAddIn + 2 makes AddIn(2). An index out of range gives null.
  if (std::unique_ptr<TkvView> view = CreateViewOfType(tag, report)) return view;
  const int index = tag - gtAddIn;
  if (index < 0 || index >= AddInCount()) return nullptr;
  std::unique_ptr<TkvView> view(AddIn(index).Create(report));
  // An add-in view is marked gtAddIn whatever its factory set; KvNewViewLike relies on that mark
  // to find it again by class name.
  if (view != nullptr) view->Typ = gtAddIn;
  return view;
}

std::unique_ptr<TkvView> KvNewViewLike(const TkvView *source, TkvReport *report) {
  // Built-in views are rebuilt from their type tag. Add-ins all share gtAddIn, so they are found
  // by class name instead, and a class name that is not registered gives null.
  if (source->Typ != gtAddIn) return KvNewViewOfTag(source->Typ, report);
  const TkvAddInObjectInfo *info = FindAddIn(source->ClassName());
  if (info == nullptr) return nullptr;
  std::unique_ptr<TkvView> view(info->Create(report));
  if (view != nullptr) view->Typ = gtAddIn;
  return view;
}

std::unique_ptr<TkvDataset> KvCopyDataset(const TkvDataset *source, vcl::TComponent *owner) {
  std::unique_ptr<TkvDataset> copy;
  // A dataset bound to a database dataset keeps its binding, its filter flag and its filter. Any
  // other kind becomes a plain TkvDataset that carries only the range and skip settings below.
  if (const auto *db = dynamic_cast<const TkvDBDataSet *>(source)) {
    auto bound = std::make_unique<TkvDBDataSet>(owner);
    bound->SetDataSet(db->DataSet());
    bound->SetFiltered(db->Filtered());
    bound->SetFilter(db->Filter());
    copy = std::move(bound);
  } else {
    copy = std::make_unique<TkvDataset>(owner);
  }
  copy->SetRangeBegin(source->RangeBegin());
  copy->SetRangeEnd(source->RangeEnd());
  copy->SetRangeEndCount(source->RangeEndCount());
  copy->SetSkipOnBegin(source->SkipOnBegin());
  return copy;
}

// ---- clipboard and reopen list ----------------------------------------------------------

TkvDesignerClipboard::TkvDesignerClipboard() = default;
// Clear runs first, so no entry is freed while it still names a record source.
TkvDesignerClipboard::~TkvDesignerClipboard() { Clear(); }

void TkvDesignerClipboard::Clear() {
  for (Entry &e : entries_) {
    // A copy names no record source of a report: freeing it must not
    // release the original's.
    if (e.View != nullptr) e.View->FormatStr.clear();
  }
  // Clearing the vector frees each view together with its copied source.
  entries_.clear();
}

void TkvDesignerClipboard::Add(std::unique_ptr<TkvView> view, std::unique_ptr<TkvDataset> source) {
  entries_.push_back(Entry{std::move(view), std::move(source)});
}

TkvDesignerClipboard &KvDesignerClipboard() {
  // One clipboard for the whole process, made on first use, so its copies outlive the designer
  // they came from.
  static TkvDesignerClipboard clipboard;
  return clipboard;
}

void TkvReopenList::Add(const QString &file_name) {
  // Names that differ only in case count as duplicates: one already listed keeps its place and is
  // not moved to the front. The newest name is first, and the oldest are cut once there are more
  // than kMax.
  if (file_name.isEmpty() || names_.contains(file_name, Qt::CaseInsensitive)) return;
  names_.prepend(file_name);
  while (names_.size() > kMax) names_.removeLast();
}

void TkvReopenList::SetNames(const QStringList &names) {
  names_.clear();
  // The names are added last to first because Add prepends, so the order of `names` is kept. Of
  // duplicates, the last occurrence stays; for [a, b, a] the result is [b, a]. Names past kMax at
  // the end of `names` drop.
  for (auto it = names.crbegin(); it != names.crend(); ++it) Add(*it);
}

TkvReopenList &KvReopenList() {
  static TkvReopenList list;
  return list;
}

// ---- undo ---------------------------------------------------------------------------------

void TkvDesignerModel::SaveUndoSnapshot() {
  // A snapshot is the page index as a 32-bit integer followed by the whole report. files_ keeps
  // the file name and path beside it, one pair per snapshot. The snapshot is appended without
  // trimming, and CommitChange trims first.
  rtl::TMemoryStream stream;
  stream.WriteInt32(page_index_);
  report_->SaveToStream(stream);
  snapshots_.push_back(stream.Bytes());
  files_.emplace_back(report_->FileName(), report_->FilePath());
  index_ = static_cast<int>(snapshots_.size()) - 1;
}

void TkvDesignerModel::RestoreUndoSnapshot() {
  // An index outside the history does nothing.
  if (index_ < 0 || index_ >= static_cast<int>(snapshots_.size())) return;
  rtl::TMemoryStream stream;
  stream.SetBytes(snapshots_[size_t(index_)]);
  // The page is read before the report, in the order SaveUndoSnapshot wrote them.
  const int page = stream.ReadInt32();
  // The record sources the report owns are part of the template: those of
  // the snapshot replace them (a source made or changed since goes). A read
  // that fails leaves them as they were.
  std::vector<std::unique_ptr<TkvDataset>> own;
  // Only sources with no owner are taken out and held in `own`, last first; sources a component
  // owns stay in the report. On success `own` frees the old sources when it goes out of scope.
  for (int i = report_->DatasetCount() - 1; i >= 0; --i) {
    TkvDataset *source = report_->Dataset(i);
    if (source == nullptr || source->Owner() != nullptr) continue;
    report_->ForgetDataset(source);
    own.emplace_back(source);
  }
  try {
    report_->LoadFromStream(stream);
  } catch (...) {
    // The sources are put back in their first order, since `own` holds them last first. The
    // exception still reaches the caller.
    for (auto it = own.rbegin(); it != own.rend(); ++it) report_->AddDataset(it->release());
    throw;
  }
  // The file name and path go back to those of the snapshot's moment together with the template.
  if (size_t(index_) < files_.size()) report_->TakeFile(files_[size_t(index_)].first, files_[size_t(index_)].second);
  // The page is set after the load, so its index refers to the restored pages. OnRestored, when
  // set, is told last, once the report, the file and the page are all back.
  SetPageIndex(page);
  if (OnRestored) OnRestored();
}

void TkvDesignerModel::CommitChange() {
  // A change made after some undos drops the redo snapshots above index_, and files_ is trimmed to
  // match. For example, 5 snapshots with index_ 2 leave 3, the new one becomes the 4th, and index_
  // becomes 3.
  if (index_ + 1 < static_cast<int>(snapshots_.size())) snapshots_.resize(size_t(index_ + 1));
  files_.resize(snapshots_.size());
  SaveUndoSnapshot();
}

void TkvDesignerModel::ClearUndo() {
  snapshots_.clear();
  files_.clear();
  index_ = -1;
  // The history restarts with a single snapshot of the template as it now is, at index 0. That is
  // the snapshot that RestoreOpened and Opened refer to.
  CommitChange();
}

bool TkvDesignerModel::Undo() {
  if (!CanUndo()) return false;
  // index_ moves before the restore, which reads the snapshot at the new index.
  --index_;
  RestoreUndoSnapshot();
  return true;
}

bool TkvDesignerModel::Redo() {
  if (!CanRedo()) return false;
  ++index_;
  RestoreUndoSnapshot();
  return true;
}

void TkvDesignerModel::RestoreOpened() {
  // Index 0 is the snapshot ClearUndo took. When it is already current, nothing is reloaded.
  if (snapshots_.empty() || index_ == 0) return;
  index_ = 0;
  RestoreUndoSnapshot();
}

TkvDesignerModel::TkvOpened TkvDesignerModel::Opened() const {
  if (snapshots_.empty()) return {};
  return {snapshots_.front(), files_.front().first, files_.front().second};
}

void TkvDesignerModel::SetOpened(const TkvOpened &opened) {
  // Only the first snapshot and its file are replaced; index_ and the later snapshots stay.
  if (snapshots_.empty() || opened.Snapshot.isEmpty()) return;
  snapshots_.front() = opened.Snapshot;
  files_.front() = {opened.FileName, opened.FilePath};
}

// ---- clipboard -------------------------------------------------------------------------------

void TkvDesignerModel::Copy() {
  TkvDesignerClipboard &clipboard = KvDesignerClipboard();
  // Each copy replaces the whole clipboard, even when nothing is selected.
  clipboard.Clear();
  for (TkvView *v : Selected()) {
    // Copies belong to no report: they name no page and take the name of
    // their original.
    std::unique_ptr<TkvView> copy = KvNewViewLike(v, nullptr);
    // A view that cannot be remade, such as an add-in that is not registered, is left out.
    if (copy == nullptr) continue;
    copy->Assign(v);
    copy->Name = v->Name;
    std::unique_ptr<TkvDataset> source;
    // A data band carries its own copy of its record source, so a later paste does not depend on
    // the original source still existing.
    if (v->IsDataBand()) {
      if (const TkvDataset *original = SourceOf(report_, v)) source = KvCopyDataset(original, nullptr);
    }
    clipboard.Add(std::move(copy), std::move(source));
  }
}

void TkvDesignerModel::Cut() {
  // The copies are taken before the delete, while the selection still exists.
  Copy();
  DeleteSelected();
  ClearSelection();
}

bool TkvDesignerModel::Paste(int visible_top) {
  // The previous selection is dropped first, so after Paste only the pasted views are selected.
  ClearSelection();
  const TkvDesignerClipboard &clipboard = KvDesignerClipboard();
  if (clipboard.Empty()) return false;
  // This finds the top left corner over all entries. Pasting moves the group to x 0 and the
  // shifted top while keeping the entries' relative places: copies at (30,50) and (40,70) land at
  // (0,s) and (10,s+20).
  int min_x = 0, min_y = 0;
  bool first = true;
  for (const auto &e : clipboard.Entries()) {
    min_x = first ? e.View->x : std::min(min_x, e.View->x);
    min_y = first ? e.View->y : std::min(min_y, e.View->y);
    first = false;
  }
  // This marks the band types the page already shows. The modulo keeps every type inside the
  // table.
  std::vector<bool> band_used(kvBandTypeCount, false);
  for (TkvView *v : Views())
    if (v->Typ == gtBand) band_used[size_t(static_cast<TkvBandView *>(v)->GetBandType() % kvBandTypeCount)] = true;
  // A visible_top of 10 gives 8, and 0 or less gives 0.
  const int top_shift = visible_top > 0 ? visible_top - visible_top % kPasteStep : 0;
  bool pasted = false;
  for (const auto &e : clipboard.Entries()) {
    const TkvView *copy = e.View.get();
    if (copy->Typ == gtBand) {
      const int type = static_cast<const TkvBandView *>(copy)->GetBandType();
      // A second band of a type that may not repeat is skipped. Marking the type here also stops
      // two clipboard bands of the same type from both being pasted.
      if (band_used[size_t(type % kvBandTypeCount)] && !MayRepeat(type)) continue;
      band_used[size_t(type % kvBandTypeCount)] = true;
    }
    // The entry is copied again and not moved, so the same clipboard can be pasted several times.
    std::unique_ptr<TkvView> view = KvNewViewLike(copy, report_);
    if (view == nullptr) continue;
    view->Assign(copy);
    view->x = copy->x - min_x;
    view->y = copy->y - min_y + top_shift;
    if (auto *sub = dynamic_cast<TkvSubReportView *>(view.get())) {
      // The page it shows may be gone with another template, or be the
      // one it is pasted on: it then shows none, and the print says so.
      if (sub->PageIndex < 0 || sub->PageIndex >= PageCount() || sub->PageIndex == page_index_)
        sub->PageIndex = kvNoPage;
    }
    // Each pasted data band gets a fresh source of its own, named after the report and the band
    // (for example Rep_Band1_DataSet), and the band is set to name it.
    if (e.Source != nullptr && view->IsDataBand()) {
      std::unique_ptr<TkvDataset> source = KvCopyDataset(e.Source.get(), nullptr);
      source->SetName(report_->Name() + QStringLiteral("_") + view->Name + QStringLiteral("_DataSet"));
      view->FormatStr = source->Name();
      report_->AddDataset(source.release());  // the report owns a source without owner
    }
    view->Selected = true;
    Page()->Views.push_back(std::move(view));
    pasted = true;
  }
  // The bands are regrouped once, after every view has been added, even when nothing was pasted.
  RegroupBands();
  return pasted;
}

}  // namespace report
