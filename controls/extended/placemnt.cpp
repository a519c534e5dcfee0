// Form placement and property storage (see placemnt.h).
#include "controls/extended/placemnt.h"

#include <QWidget>
#include <algorithm>

#include "controls/extended/apputils.h"
#include "controls/extended/mwprops.h"
#include "controls/extended/utils.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
#include "platform/vcl/reportfailures.h"

namespace ext {

using vcl::TCustomForm;

namespace {

rtl::HKEY RegistryRootKey(TPlacementRegRoot root) {
  switch (root) {
    case prLocalMachine:
      return rtl::HKEY_LOCAL_MACHINE;
    case prCurrentConfig:
      return rtl::HKEY_CURRENT_CONFIG;
    case prClassesRoot:
      return rtl::HKEY_CLASSES_ROOT;
    case prUsers:
      return rtl::HKEY_USERS;
    case prDynData:
      return rtl::HKEY_DYN_DATA;
    default:
      return rtl::HKEY_CURRENT_USER;
  }
}

// The frame thickness of a border style, in pixels.
int FrameSize(vcl::TFormBorderStyle style) {
  // Any style not listed here gets 4. UpdatePlacement puts the minimized position at minus this
  // value on both axes, so a bsDialog form gets (-3,-3).
  switch (style) {
    case vcl::bsNone:
      return 0;
    case vcl::bsSingle:
    case vcl::bsToolWindow:
      return 1;
    case vcl::bsDialog:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

// --- TWinMinMaxInfo -----------------------------------------------------------------------

ORBISCA_PUBLISHED(TWinMinMaxInfo, TPersistent) {
  // All eight limits default to 0, which is the value HookAfterMessage reads as leaving the
  // system's own limit in place.
  p.Property("MaxPosLeft", &TWinMinMaxInfo::MaxPosLeft, &TWinMinMaxInfo::SetMaxPosLeft).Default(0);
  p.Property("MaxPosTop", &TWinMinMaxInfo::MaxPosTop, &TWinMinMaxInfo::SetMaxPosTop).Default(0);
  p.Property("MaxSizeHeight", &TWinMinMaxInfo::MaxSizeHeight, &TWinMinMaxInfo::SetMaxSizeHeight).Default(0);
  p.Property("MaxSizeWidth", &TWinMinMaxInfo::MaxSizeWidth, &TWinMinMaxInfo::SetMaxSizeWidth).Default(0);
  p.Property("MaxTrackHeight", &TWinMinMaxInfo::MaxTrackHeight, &TWinMinMaxInfo::SetMaxTrackHeight).Default(0);
  p.Property("MaxTrackWidth", &TWinMinMaxInfo::MaxTrackWidth, &TWinMinMaxInfo::SetMaxTrackWidth).Default(0);
  p.Property("MinTrackHeight", &TWinMinMaxInfo::MinTrackHeight, &TWinMinMaxInfo::SetMinTrackHeight).Default(0);
  p.Property("MinTrackWidth", &TWinMinMaxInfo::MinTrackWidth, &TWinMinMaxInfo::SetMinTrackWidth).Default(0);
}

// at() makes an index outside values_ throw std::out_of_range. Writing an equal value returns
// early, so the owner hears only of real changes and does not recompute the placement and hook for
// nothing.
void TWinMinMaxInfo::SetValue(int index, int value) {
  int &slot = values_.at(static_cast<size_t>(index));
  if (slot == value) return;
  slot = value;
  if (owner_ != nullptr) owner_->MinMaxInfoModified();
}

// True only when every limit is 0. CheckMinMaxInfo negates this to decide whether the hook must
// run.
bool TWinMinMaxInfo::DefaultMinMaxInfo() const {
  return std::all_of(values_.begin(), values_.end(), [](int v) { return v == 0; });
}

// Copies all limits in one go and notifies the owner once, without comparing them first. Any other
// source type goes to the base Assign.
void TWinMinMaxInfo::Assign(const rtl::TPersistent *source) {
  if (const auto *other = dynamic_cast<const TWinMinMaxInfo *>(source)) {
    values_ = other->values_;
    if (owner_ != nullptr) owner_->MinMaxInfoModified();
    return;
  }
  TPersistent::Assign(source);
}

// --- TPlacementLink -----------------------------------------------------------------------

TPlacementLink::~TPlacementLink() {
  // Unlinks itself so the placement keeps no pointer to a dead link. When the placement died
  // first, its destructor has already set placement_ to null, and this step is skipped.
  if (placement_ != nullptr) placement_->RemoveLink(this);
}

// --- TFormPlacement ------------------------------------------------------------------------

// Keeps the file of one save or restore open for its duration. An ini file
// opened for writing keeps its changes and writes them in one write of the
// file (Flush): one write, not one for each key.
class TFormPlacement::OpenScope {
 public:
  // Opens storage only when none is open. A nested scope, such as the one inside
  // WriteSectionInteger during a save, reuses the outer file, owns nothing and has a null ini_, so
  // only the outermost scope flushes and closes. Only a TIniFile opened for writing gets
  // BeginUpdate; a registry file gets none.
  OpenScope(TFormPlacement *placement, bool for_reading) : placement_(placement) {
    if (placement_->file_ == nullptr) {
      placement_->file_ = placement_->OpenStorage(for_reading);
      owns_ = true;
      if (!for_reading) {
        ini_ = dynamic_cast<rtl::TIniFile *>(placement_->file_.get());
        if (ini_ != nullptr) ini_->BeginUpdate();
      }
    }
  }
  // The flush goes through IgnoreFailure, so a failure while flushing during unwinding does not
  // replace the exception already in flight. After that, the file is dropped only if this scope
  // opened it.
  ~OpenScope() {
    // A save that failed part way still writes what it got so far.
    rtl::IgnoreFailure("the failure that ended the save is the one the caller sees", [this] { Flush(); });
    if (owns_) placement_->file_.reset();
  }
  OpenScope(const OpenScope &) = delete;
  OpenScope &operator=(const OpenScope &) = delete;

  // ini_ is cleared before EndUpdate, so the destructor's call after an explicit Flush does
  // nothing, even if EndUpdate threw.
  void Flush() {
    rtl::TIniFile *ini = ini_;
    ini_ = nullptr;
    if (ini != nullptr) ini->EndUpdate();
  }

 private:
  TFormPlacement *placement_;
  rtl::TIniFile *ini_ = nullptr;
  bool owns_ = false;
};

ORBISCA_PUBLISHED(TFormPlacement, TComponent) {
  p.Property("Active", &TFormPlacement::Active, &TFormPlacement::SetActive).Default(1);
  // The stored names, not the defaults the getters fill in.
  p.Property("IniFileName", &TFormPlacement::StoredIniFileName, &TFormPlacement::SetIniFileName);
  p.Property("IniSection", &TFormPlacement::StoredIniSection, &TFormPlacement::SetIniSection);
  p.Property("MinMaxInfo", &TFormPlacement::MinMaxInfo, &TFormPlacement::SetMinMaxInfo);
  p.Property("Options", &TFormPlacement::Options, &TFormPlacement::SetOptions)
      .Default(static_cast<std::int64_t>(TPlacementOptions{fpState, fpPosition}.Bits()));
  p.Property("PreventResize", &TFormPlacement::PreventResize, &TFormPlacement::SetPreventResize).Default(0);
  p.Property("RegistryRoot", &TFormPlacement::RegistryRoot, &TFormPlacement::SetRegistryRoot).Default(prCurrentUser);
  p.Property("UseRegistry", &TFormPlacement::UseRegistry, &TFormPlacement::SetUseRegistry).Default(0);
  p.Property("Version", &TFormPlacement::Version, &TFormPlacement::SetVersion).Default(0);
  p.Event("OnSavePlacement", &TFormPlacement::OnSavePlacement);
  p.Event("OnRestorePlacement", &TFormPlacement::OnRestorePlacement);
}

// The hook starts inactive. CheckToggleHook turns it on later, only when limits or resize
// prevention need it. Its AfterMessage callback routes every message to HookAfterMessage.
TFormPlacement::TFormPlacement(vcl::TComponent *owner)
    : vcl::TComponent(owner), min_max_info_(std::make_unique<TWinMinMaxInfo>(this)) {
  if (Form() != nullptr) options_ = {fpState, fpPosition};
  hook_ = new TMwWindowHook(this);
  hook_->SetActive(false);
  hook_->AfterMessage = [this](rtl::TObject *, vcl::TMessage &message, bool &) { HookAfterMessage(message); };
}

// Links are detached first so their destructors do not call RemoveLink on this object. At run time
// the hook is stopped and its callback cleared so it cannot call back into a dead placement, and
// then the form's own handlers are put back.
TFormPlacement::~TFormPlacement() {
  file_.reset();
  for (TPlacementLink *link : links_) link->placement_ = nullptr;
  links_.clear();
  if (!IsDesigning()) {
    hook_->SetActive(false);
    hook_->AfterMessage = nullptr;
    RestoreEvents();
  }
}

// A stored name always wins. At design time the stored name is returned even when empty, so no
// default shows up in the designer. Otherwise the default comes from the registry key or the ini
// file name, depending on UseRegistry.
QString TFormPlacement::IniFileName() const {
  if (!ini_file_name_.isEmpty() || IsDesigning()) return ini_file_name_;
  return use_registry_ ? DefaultRegistryKey() : DefaultIniFileName();
}

QString TFormPlacement::IniSection() const {
  if (!ini_section_.isEmpty() || IsDesigning()) return ini_section_;
  return DefaultSectionName(Owner());
}

// A registry file opened for reading asks only for KEY_READ, while one for writing uses the
// default access. Both take their root from RegistryRoot. The result is typed as TObject so the
// Storage* helpers accept either kind.
std::unique_ptr<rtl::TObject> TFormPlacement::OpenStorage(bool for_reading) const {
  if (use_registry_) {
    auto reg = for_reading ? std::make_unique<rtl::TRegIniFile>(IniFileName(), rtl::KEY_READ)
                           : std::make_unique<rtl::TRegIniFile>(IniFileName());
    reg->SetRootKey(RegistryRootKey(registry_root_));
    return reg;
  }
  return std::make_unique<rtl::TIniFile>(IniFileName());
}

// Reads from file_, so it expects an OpenScope further up the call to have opened the storage.
QString TFormPlacement::ReadStorageString(const QString &section, const QString &key, const QString &def) {
  return StorageReadString(file_.get(), section, key, def);
}

// Outside a save, unsaved_ is null and a write failure propagates to the caller.
void TFormPlacement::WriteStorageString(const QString &section, const QString &key, const QString &value) {
  if (unsaved_ == nullptr) {
    StorageWriteString(file_.get(), section, key, value);
    return;
  }
  // Within a save, a value the file cannot hold (a line break in it) is
  // left out and named afterwards: the other values are saved all the same.
  try {
    StorageWriteString(file_.get(), section, key, value);
  } catch (const rtl::EIniFileException &) {
    unsaved_->append(key);
  }
}

void TFormPlacement::EraseStorageSection(const QString &section) { StorageEraseSection(file_.get(), section); }

QString TFormPlacement::ReadSectionString(const QString &key, const QString &def) {
  OpenScope scope(this, true);
  return ReadStorageString(IniSection(), key, def);
}

// When this scope opened the file, Flush writes it at once. Inside a save, the scope's ini_ is
// null, so nothing is written until the outer scope flushes.
void TFormPlacement::WriteSectionString(const QString &key, const QString &value) {
  OpenScope scope(this, false);
  WriteStorageString(IniSection(), key, value);
  scope.Flush();
}

int TFormPlacement::ReadSectionInteger(const QString &key, int def) {
  OpenScope scope(this, true);
  return StorageReadInteger(file_.get(), IniSection(), key, def);
}

// This writes through StorageWriteInteger directly, not WriteStorageString, so its failures are
// never collected into unsaved_.
void TFormPlacement::WriteSectionInteger(const QString &key, int value) {
  OpenScope scope(this, false);
  StorageWriteInteger(file_.get(), IniSection(), key, value);
  scope.Flush();
}

// Ignores null and a link already attached here. A link attached to another placement is moved: it
// is removed there first, so it belongs to only one placement.
void TFormPlacement::AddLink(TPlacementLink *link) {
  if (link == nullptr || link->placement_ == this) return;
  if (link->placement_ != nullptr) link->placement_->RemoveLink(link);
  links_.push_back(link);
  link->placement_ = this;
}

// Removes every occurrence of the link, but clears its back pointer only if it still points here.
void TFormPlacement::RemoveLink(TPlacementLink *link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  if (link->placement_ == this) link->placement_ = nullptr;
}

void TFormPlacement::WritePlacementSection() {
  const QString section = IniSection();
  if (TCustomForm *form = Form()) {
    WritePlacementKeys(form, file_.get(), section);
    if (options_.Contains(fpActiveControl) && form->ActiveControl() != nullptr)
      WriteStorageString(section, QStringLiteral("ActiveControl"), form->ActiveControl()->Name());
  }
  // Only a save made while the form goes marks it as having been open.
  StorageWriteInteger(file_.get(), section, QStringLiteral("Visible"), destroying_ ? 1 : 0);
  // Loops over a copy so a link that adds or removes links during SaveToStorage does not
  // invalidate the loop.
  for (TPlacementLink *link : std::vector<TPlacementLink *>(links_)) link->SaveToStorage();
}

// The fpPosition and fpState options decide which form keys are applied. As in the save, the links
// load from a snapshot of the list.
void TFormPlacement::ReadPlacementSection() {
  if (TCustomForm *form = Form())
    ReadPlacementKeys(form, file_.get(), IniSection(), options_.Contains(fpPosition), options_.Contains(fpState));
  for (TPlacementLink *link : std::vector<TPlacementLink *>(links_)) link->LoadFromStorage();
}

void TFormPlacement::SavePlacementToStorage() {
  // Settings are written only over settings that were read: a form that
  // never got as far as its restore keeps the file as it was.
  if (active_ && !restored_) return;
  // One writing scope spans the whole save, so all keys, link values and the OnSavePlacement
  // handler's values go out in a single flush.
  OpenScope scope(this, false);
  QStringList unsaved;
  unsaved_ = &unsaved;
  // Collected resets unsaved_ to null whenever this block is left, including by an exception, so
  // no later write can append to the dead local list.
  struct Collected {
    QStringList *&list;
    ~Collected() { list = nullptr; }
  } collected{unsaved_};
  // FormVersion goes first. RestorePlacementFromStorage compares it against Version and skips
  // reading when it is lower.
  WriteSectionInteger(QStringLiteral("FormVersion"), version_);
  WritePlacementSection();
  if (OnSavePlacement) OnSavePlacement(this);
  unsaved_ = nullptr;
  scope.Flush();
  // This is set even when some keys were left out, so FormDestroy does not save a second time.
  saved_ = true;
  if (!unsaved.isEmpty()) {
    QStringList quoted;
    // For example, left-out keys A and B produce «A», «B» in the message. It is thrown only after
    // the rest has been flushed.
    for (const QString &key : unsaved) quoted << QStringLiteral("«%1»").arg(key);
    throw rtl::EIniFileException(
        QStringLiteral("Impostazioni non salvate: %1 (un valore che va a capo non sta in una riga del file «%2»). "
                       "Le altre impostazioni sono state salvate.")
            .arg(quoted.join(QStringLiteral(", ")), IniFileName()));
  }
}

void TFormPlacement::RestorePlacementFromStorage() {
  // Clearing saved_ lets FormDestroy save again, unless a close query saves first.
  saved_ = false;
  {
    OpenScope scope(this, true);
    // A missing key reads as 0. With Version 0 everything is always read; with stored 2 and
    // Version 3 nothing is read, but restored_ is still set below, so the next save overwrites the
    // file with version 3.
    if (ReadSectionInteger(QStringLiteral("FormVersion"), 0) >= version_) {
      ReadPlacementSection();
      restored_ = true;
      if (OnRestorePlacement) OnRestorePlacement(this);
      TCustomForm *form = Form();
      if (options_.Contains(fpActiveControl) && form != nullptr) {
        // ReadSectionString opens a nested scope that reuses the open file. The control is focused
        // only if it is a TWinControl that can take focus.
        const QString name = ReadSectionString(QStringLiteral("ActiveControl"), QString());
        auto *control = dynamic_cast<vcl::TWinControl *>(form->FindComponent(name));
        if (control != nullptr && control->CanFocus()) form->SetActiveControl(control);
      }
    }
    restored_ = true;
  }
  // Runs after the scope has closed the storage.
  UpdatePlacement();
}

void TFormPlacement::Loaded() {
  // IsLoading is read before the base Loaded call, so the check reflects the state on entry.
  const bool loading = IsLoading();
  vcl::TComponent::Loaded();
  TCustomForm *form = Form();
  // Chains the form's events only once and only at run time. The previous handlers are kept and
  // called from FormShow, FormCloseQuery and FormDestroy.
  if (loading && form != nullptr && !IsDesigning() && !events_chained_) {
    events_chained_ = true;
    saved_on_show_ = form->OnShow;
    saved_on_close_query_ = form->OnCloseQuery;
    saved_on_destroy_ = form->OnDestroy;
    form->OnShow = [this](rtl::TObject *sender) { FormShow(sender); };
    form->OnCloseQuery = [this](rtl::TObject *sender, bool &can_close) { FormCloseQuery(sender, can_close); };
    form->OnDestroy = [this](rtl::TObject *sender) { FormDestroy(sender); };
    // Records whether the form had a maximize button, so UpdatePreventResize can give it back when
    // resize prevention is turned off.
    default_max_icon_ = form->BorderIcons().Contains(vcl::biMaximize);
    if (prevent_resize_) UpdatePreventResize();
  }
  CheckToggleHook();
}

// events_chained_ makes a second call do nothing and lets Loaded chain the events again.
void TFormPlacement::RestoreEvents() {
  if (!events_chained_) return;
  events_chained_ = false;
  if (TCustomForm *form = Form()) {
    form->OnShow = saved_on_show_;
    form->OnCloseQuery = saved_on_close_query_;
    form->OnDestroy = saved_on_destroy_;
  }
}

void TFormPlacement::FormShow(rtl::TObject *sender) {
  // The placement is restored before the form's previous OnShow runs.
  if (active_) vcl::ReportFailures(this, [this] { RestorePlacementFromStorage(); });
  if (saved_on_show_) saved_on_show_(sender);
}

void TFormPlacement::FormCloseQuery(rtl::TObject *sender, bool &can_close) {
  // The previous handler runs first so it can veto. The save happens only if closing is still
  // allowed and the form has a window handle.
  if (saved_on_close_query_) saved_on_close_query_(sender, can_close);
  TCustomForm *form = Form();
  if (can_close && active_ && form != nullptr && form->HandleAllocated())
    vcl::ReportFailures(this, [this] { SavePlacementToStorage(); });
}

void TFormPlacement::FormDestroy(rtl::TObject *sender) {
  // Saves only if no save has happened since the last restore. destroying_ makes
  // WritePlacementSection store Visible as 1.
  if (active_ && !saved_) {
    destroying_ = true;
    vcl::ReportFailures(this, [this] { SavePlacementToStorage(); });
    destroying_ = false;
  }
  if (saved_on_destroy_) saved_on_destroy_(sender);
}

// --- size limits -------------------------------------------------------------------------------

void TFormPlacement::SetPreventResize(bool value) {
  if (value == prevent_resize_) return;
  prevent_resize_ = value;
  // Without a form the value is only stored. Loaded applies it later.
  if (Form() == nullptr) return;
  UpdatePlacement();
  UpdatePreventResize();
}

void TFormPlacement::UpdatePreventResize() {
  TCustomForm *form = Form();
  if (form == nullptr) return;
  // Only when turning prevention on is the current maximize button recorded, so it can be restored
  // later.
  if (prevent_resize_) default_max_icon_ = form->BorderIcons().Contains(vcl::biMaximize);
  const bool was_active = active_;
  // Turning active_ off while the border icons change makes FormShow, FormCloseQuery, FormDestroy
  // and SavePlacementToStorage do nothing if the change sets them off.
  active_ = false;
  vcl::TBorderIcons icons = form->BorderIcons();
  // The maximize button is removed while resizing is prevented, when the form had none to begin
  // with, or for a dialog border.
  if (prevent_resize_ || !default_max_icon_ || form->BorderStyle() == vcl::bsDialog)
    icons.Exclude(vcl::biMaximize);
  else
    icons.Include(vcl::biMaximize);
  form->SetBorderIcons(icons);
  active_ = was_active;
  // During loading, Loaded calls CheckToggleHook itself after streaming has finished.
  if (!IsLoading()) CheckToggleHook();
}

// TWinMinMaxInfo calls this after any change to a limit.
void TFormPlacement::MinMaxInfoModified() {
  UpdatePlacement();
  if (!IsLoading()) CheckToggleHook();
}

bool TFormPlacement::CheckMinMaxInfo() const { return !min_max_info_->DefaultMinMaxInfo(); }

void TFormPlacement::CheckToggleHook() {
  TCustomForm *form = Form();
  // The hook runs only with a form and either a nonzero limit or resize prevention.
  // ApplyTrackLimits then passes the result on to the window.
  const bool wanted = form != nullptr && (CheckMinMaxInfo() || prevent_resize_);
  if (wanted) hook_->SetWinControl(form);
  hook_->SetActive(wanted);
  ApplyTrackLimits();
}

// The window system of the platform asks the window for its limits as the
// user drags its frame; Qt wants them beforehand. They are asked for here
// through the same message, so every hook on the form has its say.
void TFormPlacement::ApplyTrackLimits() {
  TCustomForm *form = Form();
  if (form == nullptr || !form->HandleAllocated() || form->IsDestroying()) return;
  // Limits set by someone else are left alone until the hook sets its own.
  if (!hook_->Active() && !limits_applied_) return;
  // Tracks whether the last pass set this hook's own limits. After the hook is turned off, one
  // more pass resets the window to 0 through QWIDGETSIZE_MAX, and later passes leave it alone.
  limits_applied_ = hook_->Active();
  TMinMaxInfo info;
  // The defaults are filled in first, and the message is sent only while the hook is active. So a
  // form with only MaxTrackWidth 800 gets a maximum of 800 by QWIDGETSIZE_MAX.
  info.MaxSize = {vcl::Screen->Width(), vcl::Screen->Height()};
  info.MaxTrackSize = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  if (hook_->Active()) form->SendMessage(vcl::WM_GETMINMAXINFO, 0, reinterpret_cast<vcl::LPARAM>(&info));
  QWidget *w = form->Handle();
  // Negative minimums are clamped to 0 and maximums to QWIDGETSIZE_MAX, the range Qt accepts.
  w->setMinimumSize(std::max(0, info.MinTrackSize.X), std::max(0, info.MinTrackSize.Y));
  w->setMaximumSize(std::min(QWIDGETSIZE_MAX, info.MaxTrackSize.X), std::min(QWIDGETSIZE_MAX, info.MaxTrackSize.Y));
}

void TFormPlacement::HookAfterMessage(vcl::TMessage &m) {
  TCustomForm *form = Form();
  if (form == nullptr) return;
  // A nonzero WParam means the window is being shown. Its handle now exists, so the limits are
  // applied again.
  if (m.Msg == vcl::WM_SHOWWINDOW && m.WParam != 0) {
    ApplyTrackLimits();
    return;
  }
  if (prevent_resize_) {
    // Pins both the minimum and maximum track size to the current size, but only while the form is
    // visible.
    if (m.Msg == vcl::WM_GETMINMAXINFO && m.LParam != 0 && form->HandleAllocated() && form->Visible()) {
      auto *info = reinterpret_cast<TMinMaxInfo *>(m.LParam);
      info->MinTrackSize = {form->Width(), form->Height()};
      info->MaxTrackSize = {form->Width(), form->Height()};
      m.Result = 1;
    } else if (m.Msg == vcl::WM_NCHITTEST && m.Result >= HTLEFT && m.Result <= HTBOTTOMRIGHT) {
      m.Result = HTNOWHERE;
    }
    return;
  }
  if (m.Msg != vcl::WM_GETMINMAXINFO || m.LParam == 0) return;
  auto *info = reinterpret_cast<TMinMaxInfo *>(m.LParam);
  const TWinMinMaxInfo &limits = *min_max_info_;
  // A zero field keeps whatever the message already carries. A nonzero field overrides only its
  // own axis.
  if (limits.MinTrackWidth() != 0) info->MinTrackSize.X = limits.MinTrackWidth();
  if (limits.MinTrackHeight() != 0) info->MinTrackSize.Y = limits.MinTrackHeight();
  if (limits.MaxTrackWidth() != 0) info->MaxTrackSize.X = limits.MaxTrackWidth();
  if (limits.MaxTrackHeight() != 0) info->MaxTrackSize.Y = limits.MaxTrackHeight();
  if (limits.MaxSizeWidth() != 0) info->MaxSize.X = limits.MaxSizeWidth();
  if (limits.MaxSizeHeight() != 0) info->MaxSize.Y = limits.MaxSizeHeight();
  if (limits.MaxPosLeft() != 0) info->MaxPosition.X = limits.MaxPosLeft();
  if (limits.MaxPosTop() != 0) info->MaxPosition.Y = limits.MaxPosTop();
  m.Result = 1;
}

void TFormPlacement::UpdatePlacement() {
  TCustomForm *form = Form();
  // Skipped while loading, without a handle, and whenever resize prevention or size limits are in
  // effect.
  if (form == nullptr || !form->HandleAllocated() || IsLoading() || prevent_resize_ || CheckMinMaxInfo()) return;
  TWindowPlacement p = GetWindowPlacement(form);
  // A hidden form is given SW_HIDE so that setting the placement does not show it.
  if (!form->Visible()) p.ShowCmd = SW_HIDE;
  const int frame = FrameSize(form->BorderStyle());
  p.MinPosition = {-frame, -frame};
  SetWindowPlacement(form, p);
}

// --- TStoredValue ------------------------------------------------------------------------------

TStoredValue::TStoredValue(TStoredValues *collection) : rtl::TCollectionItem(collection) {}

TStoredValues *TStoredValue::Collection() const {
  return static_cast<TStoredValues *>(rtl::TCollectionItem::Collection());
}

// Names are unique without regard to case among the items of the collection, but empty names may
// repeat. Renaming an item to a case variant of its own name is allowed, because the match found
// is the item itself.
void TStoredValue::SetName(const QString &name) {
  if (name == name_) return;
  TStoredValues *values = Collection();
  if (values != nullptr && !name.isEmpty()) {
    const int found = values->IndexOf(name);
    if (found >= 0 && values->Items(found) != this)
      throw rtl::EStringListError(QStringLiteral("String list does not allow duplicates"));
  }
  name_ = name;
}

// Falls back to the class name when the item has no name.
QString TStoredValue::DisplayName() const { return name_.isEmpty() ? ClassName() : name_; }

void TStoredValue::Assign(const rtl::TPersistent *source) {
  if (const auto *other = dynamic_cast<const TStoredValue *>(source)) {
    // An empty source value becomes a fresh Variant. SetName runs its duplicate check, so it can
    // throw.
    value_ = other->value_.IsEmpty() ? rtl::Variant() : other->value_;
    SetName(other->name_);
    key_string_ = other->key_string_;
    return;
  }
  TCollectionItem::Assign(source);
}

void TStoredValue::Save() {
  TFormStorage *storage = Collection() != nullptr ? Collection()->Storage() : nullptr;
  if (storage == nullptr) return;
  // OnSave works on a copy, so the handler can change what is written without changing value_. A
  // nonempty key_string_ scrambles the text before it is stored under name_.
  rtl::Variant value = value_;
  if (OnSave) OnSave(this, value);
  QString text = rtl::VarToStr(value);
  if (!key_string_.isEmpty()) text = ScrambleText(key_string_, text);
  storage->WriteSectionString(name_, text);
}

void TStoredValue::Restore() {
  TFormStorage *storage = Collection() != nullptr ? Collection()->Storage() : nullptr;
  if (storage == nullptr) return;
  // The default is scrambled the same way as a stored value. Unscrambling a missing key therefore
  // gives back the current value as text.
  QString def = rtl::VarToStr(value_);
  if (!key_string_.isEmpty()) def = ScrambleText(key_string_, def);
  QString text = storage->ReadSectionString(name_, def);
  if (!key_string_.isEmpty()) text = UnscrambleText(key_string_, text);
  // The restored value always reaches OnRestore as a string variant.
  rtl::Variant value(text);
  if (OnRestore) OnRestore(this, value);
  value_ = value;
}

// --- TStoredValues -----------------------------------------------------------------------------

TStoredValues::TStoredValues(TFormStorage *storage)
    : rtl::TOwnedCollection(storage,
                            [](rtl::TCollection *c) { return new TStoredValue(static_cast<TStoredValues *>(c)); }),
      storage_(storage) {}

// A linear search that ignores case. It returns -1 when no item matches.
int TStoredValues::IndexOf(const QString &name) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TStoredValue *TStoredValues::StoredValue(const QString &name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : Items(i);
}

rtl::Variant TStoredValues::Values(const QString &name) const {
  const TStoredValue *item = StoredValue(name);
  return item != nullptr ? item->Value() : rtl::Variant();
}

// Adds an item under this name when none is found, and sets its value either way.
void TStoredValues::SetValues(const QString &name, const rtl::Variant &value) {
  TStoredValue *item = StoredValue(name);
  if (item == nullptr) {
    item = Add();
    item->SetName(name);
  }
  item->SetValue(value);
}

void TStoredValues::SaveValues() {
  // Takes a snapshot of the items first, so items added by a handler during the loop are not
  // saved.
  std::vector<TStoredValue *> items;
  for (int i = 0; i < Count(); ++i) items.push_back(Items(i));
  for (TStoredValue *item : items) item->Save();
}

void TStoredValues::RestoreValues() {
  std::vector<TStoredValue *> items;
  for (int i = 0; i < Count(); ++i) items.push_back(Items(i));
  for (TStoredValue *item : items) item->Restore();
}

// --- TFormStorage ------------------------------------------------------------------------------

ORBISCA_PUBLISHED(TFormStorage, TFormPlacement) {
  p.Property("StoredProps", &TFormStorage::StoredProps, &TFormStorage::SetStoredProps);
  p.Property("StoredValues", &TFormStorage::StoredValues, &TFormStorage::SetStoredValues);
}

TFormStorage::TFormStorage(vcl::TComponent *owner)
    : TFormPlacement(owner),
      stored_props_(std::make_unique<rtl::TStringList>()),
      stored_values_(std::make_unique<TStoredValues>(this)) {}

TFormStorage::~TFormStorage() = default;

void TFormStorage::SetStoredProps(const rtl::TStrings *props) { stored_props_->Assign(props); }

void TFormStorage::SetStoredValues(const TStoredValues *values) { stored_values_->Assign(values); }

// Works backwards so Delete keeps the earlier indices valid. A line that does not parse, or that
// names no component of the owner, is dropped. A match is stored as the line's object and
// registered with FreeNotification, so Notification can remove its lines later.
void TFormStorage::ResolveStoredProps() {
  vcl::TComponent *owner = Owner();
  for (int i = stored_props_->Count() - 1; i >= 0; --i) {
    QString component, property;
    vcl::TComponent *c = nullptr;
    if (owner != nullptr && TPropsStorage::ParseStoredLine(stored_props_->Strings(i), component, property))
      c = owner->FindComponent(component);
    if (c == nullptr) {
      stored_props_->Delete(i);
      continue;
    }
    stored_props_->PutObject(i, c);
    c->FreeNotification(this);
  }
}

void TFormStorage::Loaded() {
  TFormPlacement::Loaded();
  // Runs after the base Loaded, when the owner's streamed components exist and can be found.
  ResolveStoredProps();
}

void TFormStorage::Notification(vcl::TComponent *component, vcl::TOperation operation) {
  TFormPlacement::Notification(component, operation);
  // Skipped while this storage is being destroyed. Otherwise every line whose object is the
  // removed component is deleted, working backwards.
  if (operation != vcl::opRemove || IsDestroying() || stored_props_ == nullptr) return;
  for (int i = stored_props_->Count() - 1; i >= 0; --i)
    if (stored_props_->Objects(i) == component) stored_props_->Delete(i);
}

void TFormStorage::WritePlacementSection() {
  // The save order is form placement, then property lines, then stored values, all inside the
  // save's single scope. ReadPlacementSection reads in the same order.
  TFormPlacement::WritePlacementSection();
  SavePropertyLines();
  stored_values_->SaveValues();
}

void TFormStorage::ReadPlacementSection() {
  TFormPlacement::ReadPlacementSection();
  RestorePropertyLines();
  stored_values_->RestoreValues();
}

void TFormStorage::SavePropertyLines() {
  TPropsStorage storage;
  storage.SetSection(IniSection());
  // Writes go through WriteStorageString, so during a save a value with a line break is collected
  // in unsaved_ rather than ending the save.
  storage.OnWriteString = [this](const QString &section, const QString &key, const QString &value) {
    WriteStorageString(section, key, value);
  };
  storage.OnEraseSection = [this](const QString &section) { EraseStorageSection(section); };
  storage.StorePropertiesOf(Owner(), stored_props_.get());
}

void TFormStorage::RestorePropertyLines() {
  TPropsStorage storage;
  storage.SetSection(IniSection());
  storage.OnReadString = [this](const QString &section, const QString &key, const QString &def) {
    return ReadStorageString(section, key, def);
  };
  // A failure while applying the stored properties is ignored, so the rest of the restore still
  // runs.
  rtl::IgnoreFailure("stored settings that no longer fit the form leave it as it is",
                     [&] { storage.LoadPropertiesOf(Owner(), stored_props_.get()); });
}

}  // namespace ext
