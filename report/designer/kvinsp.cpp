// The object inspector (see kvinsp.h).
#include "report/designer/kvinsp.h"

#include <algorithm>

#include "platform/vcl/messages.h"
#include "platform/vcl/pictures.h"
#include "report/designer/kvtoolplace.h"

namespace report {

namespace {

// Every stored value and the edit box are cut to 255 characters.
constexpr int kMaxValue = 255;
constexpr int kButtonWidth = 16;
constexpr vcl::TColor kValueColor = 0x800000;  // navy
constexpr int kTextLeft = 7;
constexpr int kNameGap = 6;  // between a row's name and its column's edge
constexpr int kFontSize = 8;
constexpr int kInitialWidth = 180;
constexpr int kInitialHeight = 160;
constexpr int kRowPadding = 5;
constexpr int kEditorRowRoom = 19;  // the button and its gap
constexpr int kValueRowRoom = 4;

}  // namespace

// ---------------------------------------------------------------------------
// TInspGrid

TInspGrid::TInspGrid(TInspForm *inspector) : vcl::TCustomControl(inspector), inspector_(inspector) {
  SetName(QStringLiteral("PaintBox1"));
}

// Each row is drawn into offscreen_, which is then copied to the window in one Draw.
void TInspGrid::Paint() {
  // The bitmap is kept at least 1 by 1 even when the control has no width or height.
  const int w = std::max(1, Width()), h = std::max(1, Height());
  offscreen_.SetSize(w, h);
  vcl::TCanvas *c = offscreen_.Canvas();
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FillRect(vcl::Rect(0, 0, w, h));
  vcl::TRect edge = vcl::Rect(0, 0, w, h);
  vcl::DrawEdge(c, edge, vcl::EDGE_SUNKEN, vcl::BF_RECT);
  c->Font()->SetName(QStringLiteral("MS Sans Serif"));
  c->Font()->SetSize(kFontSize);
  const int rh = inspector_->RowHeight();
  const int name_width = inspector_->NameWidth();
  for (int i = 0; i < inspector_->RowCount(); ++i) {
    const TProp *prop = inspector_->Row(i);
    // A disabled row is not drawn but keeps its slot, so row i always starts at i*(rh+1) and
    // MouseDown can turn y back into a row.
    if (prop == nullptr || !prop->Enabled) continue;
    // Each row is rh pixels tall plus a 1-pixel separator line; with rh 16, row 2 starts at 34.
    const int top = i * (rh + 1);
    vcl::TRect row = vcl::Rect(2, top + 1, w - 2, top + rh + 1);
    if (i == inspector_->SelectedRow()) vcl::DrawEdge(c, row, vcl::BDR_SUNKENOUTER, vcl::BF_RECT);
    c->Pen()->SetColor(vcl::clBtnShadow);
    c->MoveTo(2, top + rh + 1);
    c->LineTo(w - 2, top + rh + 1);
    c->Pen()->SetColor(vcl::clBtnHighlight);
    // The line at name_width parts the name column from the value column.
    c->MoveTo(name_width, top + 1);
    c->LineTo(name_width, top + rh + 1);
    c->Brush()->SetStyle(vcl::bsClear);
    c->Font()->SetColor(vcl::clBlack);
    // The text is centred in the row by the height of "Wg", which has both a tall letter and a
    // descender.
    const int text_top = top + 1 + (rh - c->TextHeight(QStringLiteral("Wg"))) / 2;
    c->TextRect(vcl::Rect(kTextLeft, top + 1, name_width - 1, top + rh), kTextLeft, text_top, inspector_->RowName(i));
    c->Font()->SetColor(kValueColor);
    // A row that opens an editor form shows its own name in parentheses, such as "(Font)", in
    // place of a value.
    const QString value = prop->Kind == kvPropEditorForm
                              ? QStringLiteral("(") + inspector_->RowName(i) + QStringLiteral(")")
                              : prop->Value;
    c->TextRect(vcl::Rect(name_width + 2, top + 1, w - 3, top + rh), name_width + 2, text_top, value);
  }
  Canvas()->Draw(0, 0, &offscreen_);
}

void TInspGrid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TCustomControl::MouseDown(button, shift, x, y);
  if (button != vcl::mbLeft) return;
  // With rh 16, a click at y 40 gives 40/17 = 2. SelectRow clamps a row past the last one and
  // ignores a disabled row.
  inspector_->SelectRow(y / (inspector_->RowHeight() + 1));
}

// ---------------------------------------------------------------------------
// TInspForm

TInspForm::TInspForm(vcl::TComponent *owner) : vcl::TForm(owner) {
  SetName(QStringLiteral("InspForm"));
  SetCaption(QStringLiteral("Controllo oggetto"));
  SetBorderStyle(vcl::bsSizeToolWin);
  // Wide enough for the title to show whole.
  SetBounds(0, 0, std::max(kInitialWidth, KvToolWindowTitleWidth(Caption())), kInitialHeight);
  Font()->SetName(QStringLiteral("MS Sans Serif"));
  Font()->SetSize(kFontSize);

  Objects = new vcl::TComboBox(this);
  Objects->SetName(QStringLiteral("Objects"));
  Objects->SetParent(this);
  Objects->SetStyle(vcl::csDropDownList);
  Objects->SetAlign(vcl::alTop);
  Objects->OnChange = [this](rtl::TObject *) {
    const int i = Objects->ItemIndex();
    // Only a real choice (index 0 or more) is passed to OnObjectChosen, and only when one is set.
    if (i >= 0 && OnObjectChosen) OnObjectChosen(Objects->Items()->Strings(i));
  };

  Panel1 = new vcl::TPanel(this);
  Panel1->SetName(QStringLiteral("Panel1"));
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(vcl::bvNone);
  Panel1->SetCaption(QString());
  Panel1->SetAlign(vcl::alClient);

  PaintBox1 = new TInspGrid(this);
  PaintBox1->SetParent(Panel1);
  PaintBox1->SetAlign(vcl::alClient);

  Edit1 = new vcl::TEdit(this);
  Edit1->SetName(QStringLiteral("Edit1"));
  Edit1->SetParent(Panel1);
  Edit1->SetBorderStyle(vcl::bsNone);
  Edit1->SetMaxLength(kMaxValue);
  Edit1->SetVisible(false);
  Edit1->OnKeyDown = [this](rtl::TObject *, int &key, vcl::TShiftState shift) { EditKeyDown(key, shift); };
  // Leaving the edit box commits what was typed.
  Edit1->OnExit = [this](rtl::TObject *) { Commit(); };
  Edit1->OnDblClick = [this](rtl::TObject *) {
    if (selected_ >= 0 && rows_[size_t(selected_)].prop->Kind == kvPropEditorForm) OpenEditor();
  };

  SpeedButton1 = new vcl::TSpeedButton(this);
  SpeedButton1->SetName(QStringLiteral("SpeedButton1"));
  SpeedButton1->SetParent(Panel1);
  SpeedButton1->SetCaption(QStringLiteral("..."));
  SpeedButton1->SetVisible(false);
  SpeedButton1->OnClick = [this](rtl::TObject *) { OpenEditor(); };

  // With key preview the form sees keys before its controls. F1 to F12 go to OnFunctionKey and are
  // then cleared, so no control also acts on them.
  SetKeyPreview(true);
  OnKeyDown = [this](rtl::TObject *, int &key, vcl::TShiftState shift) {
    if (key >= vcl::VK_F1 && key <= vcl::VK_F12 && OnFunctionKey) {
      OnFunctionKey(key, shift);
      key = 0;
    }
  };
  // Run after the controls exist: FitHeight needs Objects, and when Objects is null it returns
  // without changing anything.
  FitHeight();
}

TInspForm::~TInspForm() = default;

int TInspForm::NameWidth() const {
  // The longest row name in the grid's font, with a gap before the line
  // that ends its column.
  vcl::TBitmap bitmap;
  bitmap.SetSize(1, 1);
  vcl::TCanvas *c = bitmap.Canvas();
  c->Font()->SetName(QStringLiteral("MS Sans Serif"));
  c->Font()->SetSize(kFontSize);
  int widest = 0;
  for (int i = 0; i < RowCount(); ++i) widest = std::max(widest, c->TextWidth(RowName(i)));
  // For example, the widest name 60 gives 7 + 60 + 6 = 73, but never less than kNameWidth.
  return std::max(kNameWidth, kTextLeft + widest + kNameGap);
}

// abs() is used because the font's height can be negative (a character height), and RowHeight must
// be positive.
int TInspForm::RowHeight() const { return std::abs(Font()->Height()) + kRowPadding; }

void TInspForm::AddRow(const QString &name, std::unique_ptr<TProp> prop) {
  // A null property is replaced with a default one, so every row has a property; Paint and
  // SelectRow dereference it without checking.
  if (prop == nullptr) prop = std::make_unique<TProp>();
  prop->Value = prop->Value.left(kMaxValue);
  rows_.push_back(RowEntry{name, std::move(prop)});
  // Each added row makes the window taller, so every row stays in view.
  FitHeight();
  PaintBox1->Invalidate();
}

void TInspForm::ClearRows() {
  rows_.clear();
  // The selection is reset, since the rows it pointed to are gone.
  selected_ = -1;
  Edit1->SetVisible(false);
  SpeedButton1->SetVisible(false);
  FitHeight();
  PaintBox1->Invalidate();
}

QString TInspForm::RowName(int index) const {
  return index >= 0 && index < RowCount() ? rows_[size_t(index)].name : QString();
}

TProp *TInspForm::Row(int index) const {
  return index >= 0 && index < RowCount() ? rows_[size_t(index)].prop.get() : nullptr;
}

void TInspForm::SetRowEnabled(int index, bool enabled) {
  TProp *prop = Row(index);
  if (prop == nullptr || prop->Enabled == enabled) return;
  prop->Enabled = enabled;
  // Disabling the selected row also hides its editor, since a hidden row cannot be edited.
  if (!enabled && index == selected_) {
    selected_ = -1;
    Edit1->SetVisible(false);
    SpeedButton1->SetVisible(false);
  }
  PaintBox1->Invalidate();
}

void TInspForm::SetRowValue(int index, const QString &value) {
  TProp *prop = Row(index);
  if (prop == nullptr) return;
  prop->Value = value.left(kMaxValue);
  // The edit box shows the new value only for the selected in-place row, and Escape then returns
  // to this value.
  if (index == selected_ && prop->Kind == kvPropInPlace) {
    Edit1->SetText(prop->Value);
    Edit1->SelectAll();
    Edit1->SetModified(false);
    typed_from_ = prop->Value;
  }
  PaintBox1->Invalidate();
}

QString TInspForm::RowValue(int index) const {
  const TProp *prop = Row(index);
  return prop != nullptr ? prop->Value : QString();
}

void TInspForm::SelectRow(int index) {
  if (rows_.empty()) return;
  // An index past the rows selects the last one; with 3 rows, 7 becomes 2. A disabled row leaves
  // the selection unchanged.
  index = std::clamp(index, 0, RowCount() - 1);
  if (!rows_[size_t(index)].prop->Enabled) return;
  // The old row is committed before selected_ moves, since Commit works on selected_.
  if (selected_ >= 0 && selected_ != index) Commit();
  selected_ = index;
  PlaceEditor();
  FillEditor();
  PaintBox1->Invalidate();
}

void TInspForm::SelectFirstEnabled() {
  for (int i = 0; i < RowCount(); ++i) {
    if (rows_[size_t(i)].prop->Enabled) {
      SelectRow(i);
      return;
    }
  }
}

void TInspForm::PlaceEditor() {
  if (selected_ < 0) {
    Edit1->SetVisible(false);
    SpeedButton1->SetVisible(false);
    return;
  }
  const bool form_row = rows_[size_t(selected_)].prop->Kind == kvPropEditorForm;
  const int rh = RowHeight();
  // The same tops Paint uses, the +1 being the grid's border.
  const int top = selected_ * (rh + 1) + 1;
  const int grid_width = PaintBox1->Width();
  // Form rows leave 19 pixels for the button and its gap, other rows 4.
  Edit1->SetBounds(NameWidth() + 2, top + 1, grid_width - NameWidth() - (form_row ? kEditorRowRoom : kValueRowRoom),
                   rh - 1);
  Edit1->SetVisible(true);
  SpeedButton1->SetBounds(grid_width - kButtonWidth, top, kButtonWidth, rh);
  SpeedButton1->SetVisible(form_row);
}

void TInspForm::FillEditor() {
  const TProp *prop = rows_[size_t(selected_)].prop.get();
  const bool form_row = prop->Kind == kvPropEditorForm;
  Edit1->SetReadOnly(form_row);
  // Form rows are read-only and show "(name)"; other rows show their value, selected, so typing
  // replaces it.
  Edit1->SetText(form_row ? QStringLiteral("(") + rows_[size_t(selected_)].name + QStringLiteral(")") : prop->Value);
  Edit1->SelectAll();
  Edit1->SetModified(false);
  typed_from_ = prop->Value;
  // Focus is taken only while the inspector is the active window, so filling it from the designer
  // does not pull the focus away.
  if (Active() && Edit1->CanFocus()) Edit1->SetFocus();
}

void TInspForm::Commit() {
  if (selected_ < 0 || selected_ >= RowCount()) return;
  TProp *prop = rows_[size_t(selected_)].prop.get();
  // Only an in-place row whose text was changed is committed.
  if (prop->Kind != kvPropInPlace || !Edit1->Modified()) return;
  QString value = Edit1->Text().left(kMaxValue);
  prop->Value = value;
  // Unmodified before the designer is told: a message box it shows takes
  // the focus, and that exit must not commit the same text again.
  Edit1->SetModified(false);
  const int row = selected_;
  if (OnValueChanged) OnValueChanged(row, value);
  // When the handler changed the selection (ClearRows sets it to -1), prop may already be
  // destroyed, so it is not touched again.
  if (row != selected_) return;
  prop->Value = value.left(kMaxValue);
  // The edit box shows the committed text, and Escape now returns to it.
  Edit1->SetText(prop->Value);
  Edit1->SelectAll();
  Edit1->SetModified(false);
  typed_from_ = prop->Value;
  PaintBox1->Invalidate();
}

void TInspForm::OpenEditor() {
  if (selected_ < 0) return;
  TProp *prop = rows_[size_t(selected_)].prop.get();
  if (prop->Kind != kvPropEditorForm || prop->Editor == nullptr || !prop->Enabled) return;
  // The editor gets the current object, or null when no provider is set.
  prop->Editor->SetView(CurrentObject ? CurrentObject() : nullptr);
  if (prop->Editor->ShowEditor() != vcl::mrOk) return;
  QString empty;
  // A form editor's result is not text, so the change is reported with an empty value; a named
  // variable is needed because the handler takes a reference.
  if (OnValueChanged) OnValueChanged(selected_, empty);
}

void TInspForm::EditKeyDown(int &key, vcl::TShiftState) {
  switch (key) {
    case vcl::VK_UP:
      // SelectRow ignores a disabled row, so a disabled neighbour stops the arrow keys there.
      if (selected_ > 0) SelectRow(selected_ - 1);
      key = 0;
      break;
    case vcl::VK_DOWN:
      if (selected_ >= 0 && selected_ < RowCount() - 1) SelectRow(selected_ + 1);
      key = 0;
      break;
    case vcl::VK_RETURN:
      if (selected_ >= 0 && rows_[size_t(selected_)].prop->Kind == kvPropEditorForm)
        OpenEditor();
      else
        Commit();
      key = 0;
      break;
    case vcl::VK_ESCAPE:
      // Escape brings back the value the row had, and clears Modified so the next exit commits
      // nothing.
      Edit1->SetText(typed_from_);
      Edit1->SelectAll();
      Edit1->SetModified(false);
      key = 0;
      break;
    default:
      break;
  }
}

void TInspForm::AddObjectName(const QString &name) { Objects->Items()->Add(name); }

void TInspForm::RemoveObjectName(const QString &name) {
  const int i = Objects->Items()->IndexOf(name);
  if (i >= 0) Objects->Items()->Delete(i);
}

void TInspForm::ClearObjectNames() { Objects->Items()->Clear(); }

// A name that is not listed gives -1, so no item is selected.
void TInspForm::SelectObjectName(const QString &name) { Objects->SetItemIndex(Objects->Items()->IndexOf(name)); }

void TInspForm::Deactivate() {
  // Committed first, so a value typed before clicking into the designer is applied.
  Commit();
  vcl::TForm::Deactivate();
}

void TInspForm::Resize() {
  vcl::TForm::Resize();
  // Whatever gave the window its size (the user, a placement kept from an
  // earlier session), its height stays the one that shows every row.
  FitHeight();
  // Resize can run while the constructor sets the bounds, before Edit1 exists.
  if (Edit1 != nullptr) PlaceEditor();
}

int TInspForm::FittingClientHeight() const {
  // The grid's rows each with its separator line, and the grid's border.
  return Objects->Height() + RowCount() * (RowHeight() + 1) + 4;
}

void TInspForm::FitHeight() {
  // SetClientHeight triggers Resize, which calls FitHeight again; fitting_ stops that second run.
  // Objects is null while the constructor's SetBounds resizes the form.
  if (fitting_ || Objects == nullptr) return;
  fitting_ = true;
  SetClientHeight(FittingClientHeight());
  fitting_ = false;
}

}  // namespace report
