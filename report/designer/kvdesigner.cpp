// The designer window: creation, the engine's operations, pages, the
// selection, keys and the commands (see kvdesigner.h).
#include "report/designer/kvdesigner.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "report/designer/kvdsgneditors.h"
#include "report/designer/kvfontbox.h"

namespace report {

namespace {

using C = TkvCommand;

// Arrow keys with nothing selected scroll the page by this many pixels per press.
constexpr int kScrollStep = 10;
// Used both for the tab captions and for the page list's lines, which are parsed back by cutting
// this prefix off.
const QString kPagePrefix = QStringLiteral("Pagina ");
// PageUp and PageDown scroll the page by this many pixels.
constexpr int kPageScroll = 200;
// A negative tag: SetTool never keeps such a tool after use.
constexpr int kFirstPaletteTag = -1;
// NOLINTBEGIN(readability-magic-numbers)
constexpr int kGridSizes[] = {4, 8, 19};
// NOLINTEND(readability-magic-numbers)

// Tells the designer when a modal window blocks it and when that ends.
class ModalWatch : public QObject {
 public:
  explicit ModalWatch(std::function<void(bool)> blocked) : blocked_(std::move(blocked)) {}

 protected:
  // Only reports whether the window was blocked (true) or unblocked (false); every event still
  // goes on to the base filter unchanged.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)
      blocked_(event->type() == QEvent::WindowBlocked);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> blocked_;
};

// Keys typed into these controls stay with them: FormKeyDown handles only Return in two boxes and
// F9/F11 while one has focus.
bool IsTextControl(const vcl::TWinControl *control) {
  return dynamic_cast<const vcl::TCustomEdit *>(control) != nullptr ||
         dynamic_cast<const vcl::TComboBox *>(control) != nullptr;
}

}  // namespace

TKVDesignerForm::TKVDesignerForm(TkvReport *report)
    : TkvReportDesigner(nullptr), report_(report), model_(std::make_unique<TkvDesignerModel>(report)) {
  SetName(QStringLiteral("KVDesignerForm"));
  SetCaption(QStringLiteral("Modellatore"));
  SetKeyPreview(true);
  SetShowHint(true);
  // The first size is 1024x740, less on a smaller screen.
  const int w = std::min(1024, vcl::Screen->Width()), h = std::min(740, vcl::Screen->Height());
  SetBounds(0, 0, w, h);
  SetPosition(vcl::poScreenCenter);
  model_->OnNotice = [](const QString &text) { vcl::MessageDlg(text, vcl::mtError, vcl::TMsgDlgButtons{vcl::mbOK}); };
  // Runs after the model brings back a snapshot (undo or redo): pages, shown page and caption may
  // all have changed.
  model_->OnRestored = [this] {
    RenumberTabs();
    ShowPage(model_->PageIndex());
    UpdateCaption();  // snapshot 0 brings its file back
  };

  BuildMenus();
  BuildToolBars();
  BuildPalette();
  BuildBody();
  GlyphsToMenus();
  for (C c : {C::FillColor, C::FontColor, C::FrameColor}) colors_[c] = kvNoColor;

  Inspector = new TInspForm(this);
  Inspector->SetPopupParent(this);
  Inspector->OnValueChanged = [this](int row, QString &value) { InspectorValueChanged(row, value); };
  Inspector->OnObjectChosen = [this](const QString &name) {
    if (TkvView *v = model_->FindObject(name)) {
      model_->SelectOnly(v);
      SelectionFollows();
      Surface->Invalidate();
    }
  };
  Inspector->CurrentObject = [this] { return model_->SingleSelected(); };
  Inspector->OnFunctionKey = [this](int key, vcl::TShiftState shift) { FormKeyDown(key, shift); };
  if (KvMemoEditorClass()) {
    MemoEditor = KvMemoEditorClass()(this);
    if (MemoEditor != nullptr) MemoEditor->SetPopupParent(this);
  }
  if (KvAlignmentPaletteClass()) {
    AlignPalette = KvAlignmentPaletteClass()(this);
    if (AlignPalette != nullptr) AlignPalette->SetPopupParent(this);
  }
  // Only the text row gets a form editor, the memo editor, which stays nullptr when no memo editor
  // class is installed.
  const QStringList rows = TkvDesignerModel::RowNames();
  for (int i = 0; i < rows.size(); ++i) {
    auto prop = std::make_unique<TProp>();
    if (i == TkvDesignerModel::rowText) {
      prop->Kind = kvPropEditorForm;
      prop->Editor = MemoEditor;
    }
    Inspector->AddRow(rows[i], std::move(prop));
  }

  // The commands that are not a plain call of the model.
  handlers_ = {
      {C::NewReport, [this] { NewReport(); }},
      {C::NewFromTemplate, [this] { NewFromTemplate(); }},
      {C::NewFromWizard, [this] { NewFromWizard(); }},
      {C::Open, [this] { Open(); }},
      {C::Save, [this] { SaveReport(); }},
      {C::SaveAs, [this] { SaveReportAs(); }},
      {C::Preview, [this] { Preview(); }},
      {C::Exit, [this] { Close(); }},
      {C::Undo,
       [this] {
         model_->Undo();
         SelectionFollows();
       }},
      {C::Redo,
       [this] {
         model_->Redo();
         SelectionFollows();
       }},
      {C::Copy,
       [this] {
         model_->Copy();
         UpdateCommands();
       }},
      {C::Cut,
       [this] {
         // Names are taken off the inspector's list while the selection still holds the views
         // being cut.
         for (TkvView *v : model_->Selected()) Inspector->RemoveObjectName(v->Name);
         model_->Cut();
         Commit();
         SelectionFollows();
       }},
      {C::Paste,
       [this] {
         // With the page scrolled up (Surface->Top() of -300), the paste goes to 300, the top of
         // what is visible; otherwise to 0. A failed paste changes nothing else.
         const int top = Surface->Top() < 0 ? -Surface->Top() : 0;
         if (!model_->Paste(top)) return;
         for (TkvView *v : model_->Selected()) Inspector->AddObjectName(v->Name);
         Commit();
         SelectionFollows();
       }},
      {C::Delete,
       [this] {
         for (TkvView *v : model_->Selected()) Inspector->RemoveObjectName(v->Name);
         model_->DeleteSelected();
         Commit();
         SelectionFollows();
       }},
      {C::SelectAll,
       [this] {
         model_->SelectAll();
         SelectionFollows();
       }},
      {C::Edit, [this] { EditSelected(); }},
      {C::AddPage, [this] { AddPage(); }},
      {C::RemovePage, [this] { RemovePage(); }},
      {C::BringToFront,
       [this] {
         model_->BringToFront();
         Commit();
       }},
      {C::SendToBack,
       [this] {
         model_->SendToBack();
         Commit();
       }},
      {C::GridAlign, [this] { SetGridAlign(!grid_align_); }},
      {C::Grid4, [this] { SetGridSize(kGridSizes[0]); }},
      {C::Grid8, [this] { SetGridSize(kGridSizes[1]); }},
      {C::Grid19, [this] { SetGridSize(kGridSizes[2]); }},
      {C::OutlineFrame,
       [this] {
         invert_outlines_ = false;
         UpdateCommands();
       }},
      {C::OutlineInvert,
       [this] {
         invert_outlines_ = true;
         UpdateCommands();
       }},
      {C::ToolbarStandard, [this] { ToggleToolBar(Panel1, C::ToolbarStandard); }},
      {C::ToolbarText, [this] { ToggleToolBar(Panel2, C::ToolbarText); }},
      {C::ToolbarRect, [this] { ToggleToolBar(Panel3, C::ToolbarRect); }},
      {C::ToolbarObjects, [this] { ToggleToolBar(Panel4, C::ToolbarObjects); }},
      {C::Inspector, [this] { ToggleInspector(); }},
      {C::AlignPalette, [this] { ToggleAlignPalette(); }},
      {C::UnitPixels, [this] { SetUnit(kvUnitPixels); }},
      {C::UnitMillimetres, [this] { SetUnit(kvUnitMillimetres); }},
      {C::UnitInches, [this] { SetUnit(kvUnitInches); }},
      {C::Highlight, [this] { EditHighlight(); }},
  };
  // All formatting commands share ApplyFormat, which receives the command to tell them apart.
  for (C c : {C::FrameTop, C::FrameLeft,  C::FrameBottom, C::FrameRight, C::FrameWidth, C::FontName,    C::FontSize,
              C::Bold,     C::Italic,     C::Underline,   C::AlignLeft,  C::AlignRight, C::AlignCenter, C::Justify,
              C::Rotate,   C::VertCenter, C::VertTop,     C::VertBottom, C::FrameAll,   C::FrameNone})
    handlers_[c] = [this, c] { ApplyFormat(c); };
  for (C c : {C::FillColor, C::FontColor, C::FrameColor}) handlers_[c] = [this, c] { ChooseColor(c); };
  // Each run builds a fresh context. For PageList the lines are "Pagina 1".."Pagina n"; the editor
  // may reorder them, and each line is parsed back to the page it came from, so "Pagina 3" gives
  // index 2, and order[i] is the old index of new page i. A cancelled editor leaves everything as
  // it was.
  for (C c : {C::Variables, C::ReportOptions, C::PageOptions, C::PageList}) {
    handlers_[c] = [this, c] {
      TkvEditContext context;
      context.Designer = this;
      context.Report = report_;
      context.Page = model_->Page();
      if (c == C::PageList)
        for (int i = 0; i < model_->PageCount(); ++i) context.Lines << kPagePrefix + QString::number(i + 1);
      if (!KvOpenEditor(static_cast<TkvEditor>(KvCommandInfo(c).Editor), context)) return;
      if (c == C::PageList) {
        // Each entry names the page it came from after "Pagina ".
        std::vector<int> order;
        for (const QString &line : context.Lines) order.push_back(line.mid(kPagePrefix.size()).toInt() - 1);
        model_->ReorderPages(order);
        RenumberTabs();
      }
      ShowPage(model_->PageIndex());
      Commit();
    };
  }

  FormatFromSelection();
  // A value still being typed in the inspector is committed before the question about saving.
  OnCloseQuery = [this](rtl::TObject *, bool &can_close) {
    Inspector->Commit();
    can_close = AskToSave();
  };
  OnKeyDown = [this](rtl::TObject *, int &key, vcl::TShiftState shift) { FormKeyDown(key, shift); };
  // A modal dialog of the designer (a message, the save dialog, an editor)
  // stands over the tool windows from the moment it shows, whenever the
  // window system moves the activation to it.
  // Back from it the keys go where they were: to the page, not to the
  // tool bar's first box, where the toolkit moves them from the page while
  // a window of the designer's own (the memo editor) comes and goes.
  modal_watch_ = std::make_unique<ModalWatch>([this](bool blocked) {
    // While a modal window blocks the designer the tool windows stop staying above, except while
    // drop_down_open_ is set. It is also noted whether the keys were on the page, or with no
    // control, at that moment.
    if (blocked) {
      if (!drop_down_open_) KeepToolWindowsAbove(false);
      keys_back_to_page_ = ActiveControl() == nullptr || ActiveControl() == Surface;
      return;
    }
    // std::exchange clears the flag, so the keys are moved back once per block. They are moved
    // again after the event loop turns, in case the toolkit moves them off the page meanwhile; the
    // token skips that if the form is gone.
    if (!std::exchange(keys_back_to_page_, false)) return;
    KeysToThePage();
    QTimer::singleShot(0, Handle(), [this, alive = std::weak_ptr<bool>(AliveToken())] {
      if (const std::shared_ptr<bool> form = alive.lock(); form != nullptr && *form) KeysToThePage();
    });
  });
  Handle()->installEventFilter(modal_watch_.get());

  // The engine's pop-up items redraw one object through this slot.
  kvEngine().DesignerRedraw = [this](TkvView *) {
    // The whole surface is repainted whichever view is passed.
    if (Surface != nullptr) Surface->Invalidate();
  };
  RenumberTabs();
  FillReopenMenu();
  UpdateCaption();
  UpdateCommands();
}

TKVDesignerForm::~TKVDesignerForm() {
  // The engine's slot is emptied so it no longer calls into this form.
  kvEngine().DesignerRedraw = nullptr;
  modal_watch_.reset();
  // The window's parts go before the model they show.
  DestroyComponents();
}

// ---- the engine's operations ------------------------------------------------------------

void TKVDesignerForm::ClearUndo() {
  model_->ClearUndo();
  UpdateCommands();
}

void TKVDesignerForm::AfterChange() {
  Surface->Invalidate();
  Commit();
}

// Records the change in the model, then repaints and refreshes the status bar and the commands'
// enabled state, which depends on the model's undo state.
void TKVDesignerForm::Commit() {
  model_->CommitChange();
  Surface->Invalidate();
  UpdateStatus();
  UpdateCommands();
}

// The engine's name for a change; it is a plain Commit.
void TKVDesignerForm::Changed() { Commit(); }

// ---- show and hide ---------------------------------------------------------------------------

void TKVDesignerForm::DoShow() {
  updating_controls_ = true;
  const QStringList families = KvFontFamilies();
  KvFillFontBox(FontName, families);
  updating_controls_ = false;
  // The default memo font is chosen from the same family list, and only when no font has been
  // remembered.
  if (last_font_name_.isEmpty()) last_font_name_ = KvDefaultMemoFont(families);
  model_->NewMemoFontName = last_font_name_;
  model_->NewMemoFontSize = last_font_size_;
  // The window never grows past the work area, maximised or dragged.
  const vcl::TRect area = vcl::Screen->WorkArea(), frame = FrameWidths();
  // The limit is the work area less the window frame; an empty work area leaves the size
  // unlimited.
  if (!area.IsEmpty())
    Handle()->setMaximumSize(area.Width() - frame.Left - frame.Right, area.Height() - frame.Top - frame.Bottom);
  LoadSettings();
  // After the settings are loaded the first palette tool is chosen, not kept, and the colour
  // buttons forget their last colours.
  SetTool(kFirstPaletteTag);
  for (C c : {C::FillColor, C::FontColor, C::FrameColor}) colors_[c] = kvNoColor;
  // The history is this window's: the template as it is now is snapshot 0.
  model_->ClearUndo();
  UpdateCaption();
  RenumberTabs();
  ShowPage(0);
  TkvReportDesigner::DoShow();
  // The keys go to the page first.
  if (Surface->CanFocus()) SetActiveControl(Surface);
}

void TKVDesignerForm::Activate() {
  TkvReportDesigner::Activate();
  // The floating forms stay above the designer while it is the active
  // window: the window manager keeps them there (a click on the page
  // raises the designer), and where there is none they are put there now.
  KeepToolWindowsAbove(true);
  // Inspector always exists from the constructor on; the palette only when a palette class was
  // installed.
  Inspector->BringAbove();
  if (AlignPalette != nullptr) AlignPalette->BringAbove();
}

void TKVDesignerForm::Deactivate() {
  TkvReportDesigner::Deactivate();
  // Once the activation has gone where it goes: to a dialog of the
  // designer or another program's window, which the tool windows must not
  // cover, they become ordinary windows over the designer again; to one of
  // them (the user at work in the inspector) or to the colour drop-down,
  // which is the designer's own panel, they stay as they are.
  // The window's widget may outlive the form (freed from inside an event,
  // it goes later): the form is reached only while it is still there.
  QTimer::singleShot(0, Handle(), [this, alive = std::weak_ptr<bool>(AliveToken())] {
    // Checked after the event loop has turned, when QApplication::activeWindow() names the window
    // that took the activation.
    if (const std::shared_ptr<bool> form = alive.lock(); form == nullptr || !*form) return;
    if (drop_down_open_) return;
    const QWidget *active = QApplication::activeWindow();
    // AlignPalette may be nullptr; it is skipped then.
    for (vcl::TCustomForm *own : std::array<vcl::TCustomForm *, 3>{this, Inspector, AlignPalette})
      if (own != nullptr && active != nullptr && own->Handle() == active) return;
    KeepToolWindowsAbove(false);
  });
}

void TKVDesignerForm::KeepToolWindowsAbove(bool above) {
  // Assumes Inspector exists, as the constructor always creates it.
  Inspector->SetKeptAbove(above);
  if (AlignPalette != nullptr) AlignPalette->SetKeptAbove(above);
}

void TKVDesignerForm::DoHide() {
  // The inspector's pending value is committed before the settings are saved and the window hides.
  Inspector->Commit();
  SaveSettings();
  TkvReportDesigner::DoHide();
}

void TKVDesignerForm::Resize() {
  TkvReportDesigner::Resize();
  PlaceSurface();
}

// ---- pages --------------------------------------------------------------------------------------

void TKVDesignerForm::RenumberTabs() {
  // The tab sheets are trimmed from the end or added until they match the model's page count, then
  // all captions are renumbered from 1. With three tabs and two pages the last sheet is deleted,
  // and the rest read "Pagina 1" and "Pagina 2" whichever page was removed.
  if (PageTabs == nullptr) return;
  while (PageTabs->PageCount() > model_->PageCount()) delete PageTabs->Pages(PageTabs->PageCount() - 1);
  while (PageTabs->PageCount() < model_->PageCount()) {
    auto *sheet = new vcl::TTabSheet(this);
    sheet->SetPageControl(PageTabs);
  }
  for (int i = 0; i < PageTabs->PageCount(); ++i) PageTabs->Pages(i)->SetCaption(kPagePrefix + QString::number(i + 1));
}

QStringList TKVDesignerForm::TabCaptions() const { return PageTabs->TabCaptions(); }

void TKVDesignerForm::ShowPage(int index) {
  // The index is read back from the model rather than taken from the argument, so the tab follows
  // whatever page the model settled on.
  model_->SetPageIndex(index);
  if (PageTabs->ActivePageIndex() != model_->PageIndex()) PageTabs->SetActivePageIndex(model_->PageIndex());
  PlaceSurface();
  // The inspector's object list is rebuilt from the views of the page now shown.
  Inspector->ClearObjectNames();
  for (TkvView *v : model_->Views()) Inspector->AddObjectName(v->Name);
  TopRuler->SetUnit(model_->Unit());
  LeftRuler->SetUnit(model_->Unit());
  SelectionFollows();
}

void TKVDesignerForm::AddPage() {
  // Nothing is renumbered or committed when the model does not add a page.
  if (!model_->AddPage()) return;
  RenumberTabs();
  ShowPage(model_->PageIndex());
  Commit();
}

void TKVDesignerForm::RemovePage() {
  // Only an explicit Yes removes the page.
  if (vcl::MessageDlgCaption(QStringLiteral("Rimuovere questa pagina?"), QStringLiteral("Conferma"),
                             vcl::mtConfirmation, vcl::TMsgDlgButtons{vcl::mbYes, vcl::mbNo}) != vcl::mrYes)
    return;
  model_->RemovePage();
  RenumberTabs();
  ShowPage(model_->PageIndex());
  Commit();
}

// ---- selection ---------------------------------------------------------------------------------

void TKVDesignerForm::SelectionFollows() {
  // The full refresh after the selection changed: format controls, inspector, status bar,
  // commands' enabled state, then the page is repainted.
  FormatFromSelection();
  FillInspector();
  UpdateStatus();
  UpdateCommands();
  Surface->Invalidate();
}

// A lighter refresh than SelectionFollows: inspector and status bar only, with no commit and no
// repaint.
void TKVDesignerForm::Moving() {
  FillInspector();
  UpdateStatus();
}

void TKVDesignerForm::Inserted(TkvView *view) {
  Inspector->AddObjectName(view->Name);
  // A subreport brings a page of its own, so the tabs are recounted.
  if (view->Typ == gtSubReport) RenumberTabs();
  SelectionFollows();
  Commit();
}

// Non-zero percentages take the status bar's scale panel over a single view's figures; (0, 0) ends
// that.
void TKVDesignerForm::GroupScale(int percent_x, int percent_y) {
  group_percent_x_ = percent_x;
  group_percent_y_ = percent_y;
  UpdateStatus();
}

void TKVDesignerForm::SetTool(int tag, bool keep) {
  tool_tag_ = tag;
  // Only a palette tool with a non-negative tag can be kept; kFirstPaletteTag is never kept.
  keep_tool_ = keep && tag >= 0;
  for (vcl::TSpeedButton *b : PaletteButtons) {
    if (b->Tag() == tag) b->SetDown(true);
  }
}

int TKVDesignerForm::ChooseBandType() {
  TkvEditContext context;
  context.Designer = this;
  context.Report = report_;
  context.Page = model_->Page();
  // -1 when the band type editor is cancelled.
  return KvOpenEditor(TkvEditor::BandType, context) ? context.Value : -1;
}

void TKVDesignerForm::SetGridSize(int size) {
  // Any size other than 8 or 19 falls back to 4.
  grid_size_ = size == 8 || size == 19 ? size : 4;  // NOLINT(readability-magic-numbers)
  UpdateCommands();
}

void TKVDesignerForm::SetGridAlign(bool on) {
  grid_align_ = on;
  UpdateCommands();
}

void TKVDesignerForm::SetUnit(int unit) {
  model_->SetUnit(unit);
  TopRuler->SetUnit(model_->Unit());
  LeftRuler->SetUnit(model_->Unit());
  Surface->Invalidate();
  FillInspector();
  UpdateStatus();
  UpdateCommands();
}

QString TKVDesignerForm::StatusText(int panel) const {
  // A panel number out of range gives an empty text.
  return panel >= 0 && panel < StatusBar1->PanelCount() ? StatusBar1->Panels(panel)->Text() : QString();
}

void TKVDesignerForm::UpdateStatus() {
  // Indexed by the model's unit, so it must keep the same order as kvUnitPixels, kvUnitMillimetres
  // and kvUnitInches.
  static const char *const kUnitNames[] = {"Punti", "Millimetri", "Pollici"};
  StatusBar1->Panels(0)->SetText(QString::fromUtf8(kUnitNames[model_->Unit()]));
  QString position, size, scale;
  // A group scale takes precedence; otherwise a single selected view shows its position and size
  // in the current unit, and a picture also its scale.
  if (group_percent_x_ != 0 || group_percent_y_ != 0) {
    scale = QStringLiteral("% %1,%2").arg(group_percent_x_).arg(group_percent_y_);
  } else if (const TkvView *v = model_->SingleSelected()) {
    // Pixels converted to the unit with at most two decimals: 12.5 shows "12.5", 12.0 shows "12".
    auto two = [this](int px) { return rtl::FormatFloat(QStringLiteral("0.##"), px * KvUnitFactor(model_->Unit())); };
    position = two(v->x) + QStringLiteral(" / ") + two(v->y);
    // Width and height are shown without sign, as dx and dy may be negative.
    size = two(std::abs(v->dx)) + QStringLiteral(" / ") + two(std::abs(v->dy));
    if (const auto *picture = dynamic_cast<const TkvPictureView *>(v)) {
      const vcl::TGraphic *g = picture->DesignedGraphic();
      // Integer percent of the graphic's own size: a view 150 pixels wide over a 100-pixel picture
      // shows 150. The checks keep an empty or zero-sized graphic out of the division.
      if (g != nullptr && !g->Empty() && g->Width() > 0 && g->Height() > 0)
        scale = QStringLiteral("% %1,%2")
                    .arg(v->dx * 100 / g->Width())    // NOLINT(readability-magic-numbers)
                    .arg(v->dy * 100 / g->Height());  // NOLINT(readability-magic-numbers)
    }
  }
  StatusBar1->Panels(1)->SetText(position);
  StatusBar1->Panels(2)->SetText(size);
  StatusBar1->Panels(3)->SetText(scale);
}

// ---- keys -----------------------------------------------------------------------------------------

void TKVDesignerForm::FormKeyDown(int &key, vcl::TShiftState shift) {
  // The order of the checks matters. Return in the font size or frame width box applies it, and F9
  // or F11 work everywhere, even while typing; every later key is left to a focused edit or combo
  // box.
  const vcl::TWinControl *focused = ActiveControl();
  const bool typing = focused != nullptr && focused->Focused() && IsTextControl(focused);
  const bool ctrl = shift.Contains(vcl::ssCtrl), alt = shift.Contains(vcl::ssAlt), sh = shift.Contains(vcl::ssShift);
  const int selected = model_->SelectedCount();
  auto done = [&key] { key = 0; };

  if (key == vcl::VK_RETURN && focused == FontSize && FontSize->Focused()) {
    Run(C::FontSize);
    return done();
  }
  if (key == vcl::VK_RETURN && focused == FrameWidthEdit && FrameWidthEdit->Focused()) {
    Run(C::FrameWidth);
    return done();
  }
  if ((key == vcl::VK_F9 || key == vcl::VK_F11) && !ctrl && !alt) {
    // Also from the inspector, which hands its function keys here.
    Run(key == vcl::VK_F9 ? C::Preview : C::Inspector);
    return done();
  }
  if (typing) return;
  if (ctrl && !alt) {
    // C::Exit marks a Ctrl key that is none of the four edit letters; such a key falls through to
    // the checks below.
    const C edit = key == 'X'   ? C::Cut
                   : key == 'C' ? C::Copy
                   : key == 'V' ? C::Paste
                   : key == 'A' ? C::SelectAll
                                : C::Exit;
    if (edit != C::Exit) {
      Run(edit);
      return done();
    }
  }
  if (key == vcl::VK_DELETE && selected > 0) {
    // Shift+Delete cuts, plain Delete deletes; without a selection the key is left alone.
    Run(sh ? C::Cut : C::Delete);
    return done();
  }
  if (key == vcl::VK_INSERT && ctrl) {
    Run(C::Copy);
    return done();
  }
  if (key == vcl::VK_INSERT && sh) {
    Run(C::Paste);
    return done();
  }
  // Ctrl+Return opens the memo editor on the single selected view and commits only if it ends with
  // mrOk; plain Return runs the ordinary editor.
  if (key == vcl::VK_RETURN && model_->SingleSelected() != nullptr) {
    if (ctrl) {
      TkvView *v = model_->SingleSelected();
      if (MemoEditor != nullptr) {
        MemoEditor->SetView(v);
        if (MemoEditor->ShowEditor() == vcl::mrOk) Commit();
      }
    } else {
      EditSelected();
    }
    return done();
  }
  if (key == vcl::VK_PRIOR || key == vcl::VK_NEXT) {
    ScrollBox1->SetVertPosition(ScrollBox1->VertPosition() + (key == vcl::VK_NEXT ? kPageScroll : -kPageScroll));
    return done();
  }
  const bool arrow = key == vcl::VK_LEFT || key == vcl::VK_RIGHT || key == vcl::VK_UP || key == vcl::VK_DOWN;
  // With nothing selected the arrows scroll. Ctrl moves and Shift resizes the selection by one
  // pixel. A plain arrow on a single view selects the nearest view in that direction, and on
  // several views it is consumed with no effect.
  if (arrow) {
    const int dx = key == vcl::VK_LEFT ? -1 : key == vcl::VK_RIGHT ? 1 : 0;
    const int dy = key == vcl::VK_UP ? -1 : key == vcl::VK_DOWN ? 1 : 0;
    if (selected == 0) {
      ScrollBox1->SetHorzPosition(ScrollBox1->HorzPosition() + dx * kScrollStep);
      ScrollBox1->SetVertPosition(ScrollBox1->VertPosition() + dy * kScrollStep);
    } else if (ctrl) {
      model_->MoveSelected(dx, dy);
      FillInspector();
      Commit();
    } else if (sh) {
      model_->ResizeSelected(dx, dy);
      FillInspector();
      Commit();
    } else if (selected == 1) {
      const TkvDirection direction = dx < 0   ? TkvDirection::Left
                                     : dx > 0 ? TkvDirection::Right
                                     : dy < 0 ? TkvDirection::Up
                                              : TkvDirection::Down;
      if (TkvView *next = model_->Nearest(direction)) {
        model_->SelectOnly(next);
        SelectionFollows();
      }
    }
    return done();
  }
  // A letter goes to the inspector's edit box.
  const bool letter = key >= 'A' && key <= 'Z';
  if (letter && !ctrl && !alt && Inspector->Visible() && Inspector->SelectedRow() >= 0) {
    Inspector->Edit1->SetText(QString(QChar(sh ? key : key + ('a' - 'A'))));
    Inspector->Edit1->SetModified(true);
    Inspector->Edit1->SetSelStart(1);
    Inspector->Edit1->SetFocus();
    return done();
  }
}

// ---- commands ---------------------------------------------------------------------------------------

void TKVDesignerForm::Run(TkvCommand command) {
  // A disabled command, or one without a handler, does nothing.
  if (!CommandEnabled(command)) return;
  const auto it = handlers_.find(command);
  if (it != handlers_.end()) it->second();
}

// The shared table decides first from the selection, undo, page and reopen state. Edit then also
// needs an editable single view, and AlignPalette needs a palette to exist.
bool TKVDesignerForm::CommandEnabled(TkvCommand command) const {
  TkvDesignerStatus status;
  status.SelectionWord = model_->SelectionWord();
  status.CanUndo = model_->CanUndo();
  status.CanRedo = model_->CanRedo();
  status.Modified = model_->Modified();
  status.PageCount = model_->PageCount();
  status.ReopenCount = static_cast<int>(KvReopenList().Names().size());
  if (!KvCommandEnabled(command, status)) return false;
  switch (command) {
    case C::Edit:
      return CanEdit(model_->SingleSelected());
    case C::AlignPalette:
      return AlignPalette != nullptr;
    default:
      return true;
  }
}

// Each lookup gives nullptr for a command with no control registered.
vcl::TMenuItem *TKVDesignerForm::MenuItem(TkvCommand command) const {
  const auto it = controls_.find(command);
  return it != controls_.end() ? it->second.menu : nullptr;
}

vcl::TMenuItem *TKVDesignerForm::PopupItem(TkvCommand command) const {
  const auto it = controls_.find(command);
  return it != controls_.end() ? it->second.popup : nullptr;
}

vcl::TSpeedButton *TKVDesignerForm::Button(TkvCommand command) const {
  const auto it = controls_.find(command);
  return it != controls_.end() ? it->second.button : nullptr;
}

// Every registered command's menu item, pop-up item, button and control are enabled together from
// CommandEnabled; then the ticks and down states that mirror a setting are refreshed.
void TKVDesignerForm::UpdateCommands() {
  for (auto &[command, c] : controls_) {
    const bool enabled = CommandEnabled(command);
    if (c.menu != nullptr) c.menu->SetEnabled(enabled);
    if (c.popup != nullptr) c.popup->SetEnabled(enabled);
    if (c.button != nullptr) c.button->SetEnabled(enabled);
    if (c.control != nullptr) c.control->SetEnabled(enabled);
  }
  // Ticks and buttons that show a state.
  auto check = [this](C command, bool on) {
    if (vcl::TMenuItem *item = MenuItem(command)) item->SetChecked(on);
  };
  check(C::GridAlign, grid_align_);
  if (vcl::TSpeedButton *b = Button(C::GridAlign)) b->SetDown(grid_align_);
  check(C::Grid4, grid_size_ == kGridSizes[0]);
  check(C::Grid8, grid_size_ == kGridSizes[1]);
  check(C::Grid19, grid_size_ == kGridSizes[2]);
  check(C::OutlineFrame, !invert_outlines_);
  check(C::OutlineInvert, invert_outlines_);
  check(C::ToolbarStandard, Panel1->Visible());
  check(C::ToolbarText, Panel2->Visible());
  check(C::ToolbarRect, Panel3->Visible());
  check(C::ToolbarObjects, Panel4->Visible());
  check(C::Inspector, Inspector->Visible());
  check(C::AlignPalette, AlignPalette != nullptr && AlignPalette->Visible());
  check(C::UnitPixels, model_->Unit() == kvUnitPixels);
  check(C::UnitMillimetres, model_->Unit() == kvUnitMillimetres);
  check(C::UnitInches, model_->Unit() == kvUnitInches);
  // The reopen submenu is usable only while the list holds names.
  if (ReopenMenu != nullptr) ReopenMenu->SetEnabled(!KvReopenList().Names().isEmpty());
}

void TKVDesignerForm::ToggleToolBar(vcl::TPanel *bar, TkvCommand) {
  bar->SetVisible(!bar->Visible());
  UpdateCommands();
}

void TKVDesignerForm::ToggleInspector() {
  Inspector->SetVisible(!Inspector->Visible());
  UpdateCommands();
}

void TKVDesignerForm::ToggleAlignPalette() {
  if (AlignPalette == nullptr) return;
  AlignPalette->SetVisible(!AlignPalette->Visible());
  UpdateCommands();
}

// ---- registration -----------------------------------------------------------------------------------

bool KvRegisterDesigner() {
  // A function-local static runs its initializer once, so the static kRegistered below and every
  // TkvDesigner constructor share a single registration.
  static const bool done = [] {
    KvDesignerFormClass() = [](TkvReport *report) -> std::unique_ptr<TkvReportDesigner> {
      return std::make_unique<TKVDesignerForm>(report);
    };
    KvInstallDesignerEditors();
    return true;
  }();
  return done;
}

namespace {
const bool kRegistered = KvRegisterDesigner();
}  // namespace

TkvDesigner::TkvDesigner(vcl::TComponent *owner) : vcl::TComponent(owner) { KvRegisterDesigner(); }

}  // namespace report
