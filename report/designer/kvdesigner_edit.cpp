// The designer window's editing: the formatting tool bars and what they
// show of the selection, the inspector's rows, the pop-up menu and the
// object editors (see kvdesigner.h).
#include <QImage>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <memory>

#include "report/designer/kvdesigner.h"
#include "report/designer/kvdsgneditors.h"
#include "report/designer/kvfontbox.h"

namespace report {

namespace {

using C = TkvCommand;

// FormatFromSelection picks this entry in the size box whenever the selection is not exactly one
// non-band object.
constexpr int kDefaultSizeEntry = 5;  // "10" in the size list
// With a 16-pixel glyph, the colour swatch in FormatFromSelection is the rectangle (1, 12, 14, 3),
// a strip over rows 12 to 14 at the bottom of the glyph.
constexpr int kGlyphSide = 16;
const QColor kNoColorFill(0xC0, 0xC0, 0xC0);   // silver
const QColor kNoColorFrame(0x80, 0x80, 0x80);  // grey

// CanEdit and EditObject use this to choose the band source editor; any other editable band gets
// the group editor.
bool IsDataBandType(int type) {
  return type == btMasterData || type == btDetailData || type == btSubDetailData || type == btTableData;
}

// Whether two selected objects add the same pop-up items: memos always
// match, add-ins by class, others by kind.
bool SameKind(const TkvView *a, const TkvView *b) {
  if (a->Typ != b->Typ) return false;
  // All add-ins share one Typ, so only their class names tell them apart.
  if (a->Typ == gtAddIn) return a->ClassName() == b->ClassName();
  return true;
}

}  // namespace

// ---- formatting -------------------------------------------------------------------------------------

void TKVDesignerForm::ApplyFormat(TkvCommand command) {
  // FormatFromSelection raises this flag while it sets the controls, so showing the selection
  // never writes formats back into it.
  if (updating_controls_) return;
  const int tag = KvCommandInfo(command).Tag;
  TkvFormatValue value;
  // For toggle buttons, On is the button's state after the click. Commands without a button leave
  // On at its default.
  if (vcl::TSpeedButton *b = Button(command)) value.On = b->Down();
  switch (command) {
    case C::FrameWidth:
      // Text that is not a number reads as 0. Values are clamped, so "250" gives 100 and "-3"
      // gives 0.
      value.Number = std::clamp(FrameWidthEdit->Text().toInt(), 0, 100);  // NOLINT(readability-magic-numbers)
      break;
    case C::FontName:
      // The first entry of the list means "leave the fonts alone".
      if (FontName->ItemIndex() <= 0) return;
      value.Text = FontName->Text();
      // The chosen name is remembered and also becomes the font of memos inserted later.
      last_font_name_ = value.Text;
      model_->NewMemoFontName = value.Text;
      break;
    case C::FontSize: {
      bool ok = false;
      value.Number = FontSize->Text().toInt(&ok);
      // A size that does not parse, or is zero or negative, applies nothing and commits nothing.
      if (!ok || value.Number <= 0) return;
      last_font_size_ = value.Number;
      model_->NewMemoFontSize = value.Number;
      break;
    }
    // These numbers match FormatFromSelection, which reads 1 as centre, 2 as bottom and any other
    // value as top.
    case C::VertTop:
      value.Number = 0;
      break;
    case C::VertCenter:
      value.Number = 1;
      break;
    case C::VertBottom:
      value.Number = 2;
      break;
    case C::FillColor:
    case C::FontColor:
    case C::FrameColor:
      // The colour here is the one ChooseColor picked or FormatFromSelection read from the
      // selection.
      value.Color = colors_[command];
      break;
    default:
      break;
  }
  model_->ApplyFormat(tag, value);
  // FrameAll and FrameNone change all four sides at once, so the side buttons read the selection
  // again.
  if (command == C::FrameAll || command == C::FrameNone) FormatFromSelection();
  // The keys go back to the page: now, and again once the event that
  // applied the format is over (the window system may still hand the
  // focus to a neighbour of the tool bar's box as the key ends).
  KeysToThePage();
  // The timer holds only a weak token, so nothing runs if the form is gone, or its token reads
  // false, before the timer fires.
  QTimer::singleShot(0, Handle(), [this, alive = std::weak_ptr<bool>(AliveToken())] {
    if (const std::shared_ptr<bool> form = alive.lock(); form != nullptr && *form) KeysToThePage();
  });
  Commit();
}

void TKVDesignerForm::KeysToThePage() {
  if (Surface != nullptr && Surface->CanFocus() && Visible()) Surface->SetFocus();
}

void TKVDesignerForm::FormatFromSelection() {
  // No early return comes before the flag is cleared at the end, so ApplyFormat ignores every
  // control change made in between.
  updating_controls_ = true;
  // A button of a group that keeps one down (the alignments) is only
  // ever put down.
  auto down = [this](C command, bool on) {
    // On a button that does not allow all up, a request to put it up is skipped. For example,
    // passing false to an alignment leaves its group unchanged.
    if (vcl::TSpeedButton *b = Button(command); b != nullptr && (on || b->AllowAllUp())) b->SetDown(on);
  };
  const TkvView *v = model_->SingleSelected();
  // A band shows no format, so it is handled like having no single selection.
  if (v != nullptr && v->Typ != gtBand) {
    down(C::FrameTop, v->GetFrameTop());
    down(C::FrameLeft, v->GetFrameLeft());
    down(C::FrameBottom, v->GetFrameBottom());
    down(C::FrameRight, v->GetFrameRight());
    FrameWidthEdit->SetText(QString::number(v->FrameWidth));
    colors_[C::FillColor] = v->FillColor;
    colors_[C::FrameColor] = v->FrameColor;
    if (const auto *memo = dynamic_cast<const TkvMemoView *>(v)) {
      KvShowFontInBox(FontName, memo->Font.Name());
      const QString size = QString::number(memo->Font.Size());
      // A size found in the list selects that entry; any other size, such as 13, is written into
      // the box's text.
      const int entry = FontSize->Items()->IndexOf(size);
      if (entry >= 0)
        FontSize->SetItemIndex(entry);
      else
        FontSize->SetText(size);
      const vcl::TFontStyles styles = memo->Font.Style();
      down(C::Bold, styles.Contains(vcl::fsBold));
      down(C::Italic, styles.Contains(vcl::fsItalic));
      down(C::Underline, styles.Contains(vcl::fsUnderline));
      down(C::Rotate, memo->GetRotated());
      const int vertical = memo->GetVertAlignment();
      down(vertical == 1 ? C::VertCenter : vertical == 2 ? C::VertBottom : C::VertTop, true);
      const int horizontal = memo->GetHorzAlignment();
      down(horizontal == adRight     ? C::AlignRight
           : horizontal == adCenter  ? C::AlignCenter
           : horizontal == adJustify ? C::Justify
                                     : C::AlignLeft,
           true);
      colors_[C::FontColor] = memo->Font.Color();
    }
  } else {
    // Only these buttons are reset. The alignments, rotate, and the font and frame colours keep
    // their last state.
    for (C c : {C::FrameTop, C::FrameLeft, C::FrameBottom, C::FrameRight, C::Bold, C::Italic, C::Underline})
      down(c, false);
    colors_[C::FillColor] = kvNoColor;
    FrameWidthEdit->SetText(QStringLiteral("1"));
    // The first entry means "leave the fonts alone". An empty list gets no selection (-1).
    FontName->SetItemIndex(FontName->Items()->Count() > 0 ? 0 : -1);
    FontSize->SetItemIndex(kDefaultSizeEntry);
  }
  // The colour buttons show their colour (no colour: a framed silver box).
  for (C c : {C::FillColor, C::FontColor, C::FrameColor}) {
    vcl::TSpeedButton *b = Button(c);
    if (b == nullptr || b->Glyph() == nullptr) continue;
    // The swatch is painted onto a copy that then becomes the glyph. Each call paints over the
    // same strip, so colours do not pile up.
    QImage glyph = b->Glyph()->Image().copy();
    QPainter p(&glyph);
    const QRect swatch(1, kGlyphSide - 4, kGlyphSide - 2, 3);
    const vcl::TColor color = colors_[c];
    p.fillRect(swatch, color == kvNoColor ? kNoColorFill : vcl::ColorToQColor(color));
    if (color == kvNoColor) {
      p.setPen(kNoColorFrame);
      // The outline is shrunk by one pixel so the pen stays inside the swatch.
      p.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
    p.end();
    vcl::TBitmap bitmap;
    bitmap.SetImage(glyph);
    b->SetGlyph(&bitmap);
  }
  updating_controls_ = false;
}

void TKVDesignerForm::ChooseColor(TkvCommand command) {
  vcl::TSpeedButton *button = Button(command);
  TkvEditContext context;
  context.Designer = this;
  context.Report = report_;
  context.Page = model_->Page();
  context.Color = colors_[command];
  if (button != nullptr) {
    // The picker is anchored at a point below the button's top left corner.
    const vcl::TPoint below = button->ClientToScreen(vcl::TPoint{0, 26});  // NOLINT(readability-magic-numbers)
    context.Anchor = QPoint(below.X, below.Y);
  }
  bool picked = false;
  {
    // The flag is true only while the picker is open; the rollback restores the previous value
    // when the block ends.
    const QScopedValueRollback<bool> open(drop_down_open_, true);
    picked = KvOpenEditor(TkvEditor::ColorPicker, context);
  }
  // When the picker is cancelled, the colour and the template stay as they were.
  if (!picked) return;
  colors_[command] = context.Color;
  ApplyFormat(command);
  // ApplyFormat repaints the buttons only for FrameAll and FrameNone, so this call paints the new
  // colour's swatch.
  FormatFromSelection();
}

void TKVDesignerForm::EditHighlight() {
  auto *last = dynamic_cast<TkvMemoView *>(model_->LastSelected());
  if (last == nullptr) return;
  // The editor works on an unowned copy, so cancelling leaves the memo untouched.
  TkvMemoView copy(nullptr);
  copy.Assign(last);
  TkvEditContext context;
  context.Designer = this;
  context.Report = report_;
  context.Page = model_->Page();
  context.View = &copy;
  if (!KvOpenEditor(TkvEditor::Highlight, context)) return;
  // After confirmation, the highlight is copied to every selected memo, not only the last one;
  // other objects are skipped.
  for (TkvView *v : model_->Selected()) {
    auto *memo = dynamic_cast<TkvMemoView *>(v);
    if (memo == nullptr) continue;
    memo->HighlightOn = copy.HighlightOn;
    memo->HighlightCondition = copy.HighlightCondition;
    memo->HighlightFontColor = copy.HighlightFontColor;
    memo->HighlightFillColor = copy.HighlightFillColor;
    memo->HighlightStyle = copy.HighlightStyle;
  }
  Commit();
}

// ---- the inspector ----------------------------------------------------------------------------------

void TKVDesignerForm::FillInspector() {
  const bool one = model_->SingleSelected() != nullptr;
  // The rows stay listed; without one object they show nothing and take
  // nothing.
  for (int row = 0; row < TkvDesignerModel::kRowCount; ++row) {
    // Only the text row depends on the selection. With two objects selected, the text row is
    // disabled and the others stay enabled.
    const bool enabled = row != TkvDesignerModel::rowText || (one && MemoEditor != nullptr);
    Inspector->SetRowEnabled(row, enabled);
    Inspector->SetRowValue(row, model_->RowValue(row));
  }
  if (one) {
    Inspector->SelectObjectName(model_->SingleSelected()->Name);
    // A row that is already selected stays selected; otherwise the first enabled row is chosen.
    if (Inspector->SelectedRow() < 0) Inspector->SelectFirstEnabled();
  } else {
    Inspector->SelectObjectName(QString());
  }
}

void TKVDesignerForm::InspectorValueChanged(int row, QString &value) {
  TkvView *v = model_->SingleSelected();
  if (v == nullptr) {
    // The value is cleared so that the inspector shows nothing when no single object is selected.
    value.clear();
    return;
  }
  if (row == TkvDesignerModel::rowText) {
    // The memo editor changed the text.
    Surface->Invalidate();
    Commit();
    return;
  }
  const QString old_name = v->Name;
  QString shown;
  // The value is passed in and out. The inspector shows the model's text even when ApplyRow
  // rejects the input.
  const bool applied = model_->ApplyRow(row, value, shown);
  value = shown;
  if (!applied) return;
  // After a rename, the inspector's object list drops the old name and lists and selects the new
  // one.
  if (row == TkvDesignerModel::rowName && v->Name != old_name) {
    Inspector->RemoveObjectName(old_name);
    Inspector->AddObjectName(v->Name);
    Inspector->SelectObjectName(v->Name);
  }
  Surface->Invalidate();
  UpdateStatus();
  Commit();
}

// ---- pop-up menu and editors ------------------------------------------------------------------------

void TKVDesignerForm::Popup(const QPoint &screen) { PopupMenu1->Popup(screen.x(), screen.y()); }

void TKVDesignerForm::PreparePopup() {
  UpdateCommands();
  vcl::TMenuItem *items = PopupMenu1->Items();
  // Items beyond the first seven come from the previous pop-up and are deleted each time, so they
  // never accumulate.
  constexpr int kFixedItems = 7;
  while (items->Count() > kFixedItems) items->Delete(items->Count() - 1);
  const std::vector<TkvView *> selected = model_->Selected();
  if (selected.empty()) return;
  // The last selected object adds its items. A mixed selection shows only the fixed items.
  TkvView *owner = selected.back();
  for (const TkvView *v : selected)
    if (!SameKind(v, owner)) return;
  owner->AddMenuItems(PopupMenu1);
}

bool TKVDesignerForm::CanEdit(const TkvView *v) const {
  if (v == nullptr) return false;
  switch (v->Typ) {
    case gtMemo:
      return MemoEditor != nullptr;
    case gtPicture:
      return KvHasEditor(TkvEditor::Picture);
    case gtSubReport:
      // Editing a subreport shows its page, so it needs no editor.
      return true;
    case gtBand: {
      const int type = static_cast<const TkvBandView *>(v)->GetBandType();
      if (IsDataBandType(type)) return KvHasEditor(TkvEditor::BandSource);
      // Among the other band types, only group headers can be edited, and only when the group
      // editor exists.
      return type == btGroupHeader && KvHasEditor(TkvEditor::Group);
    }
    default: {
      const TkvAddInObjectInfo *info = FindAddIn(v->ClassName());
      // An add-in without its own editor falls back to the memo editor.
      return (info != nullptr && info->Editor) || MemoEditor != nullptr;
    }
  }
}

void TKVDesignerForm::EditSelected() { EditObject(model_->SingleSelected()); }

void TKVDesignerForm::EditObject(TkvView *v) {
  // CanEdit guarantees that every branch below has its editor, MemoEditor included.
  if (!CanEdit(v)) return;
  bool confirmed = false;
  TkvEditContext context;
  context.Designer = this;
  context.Report = report_;
  context.Page = model_->Page();
  context.View = v;
  auto memo_editor = [this, v] {
    MemoEditor->SetView(v);
    return MemoEditor->ShowEditor() == vcl::mrOk;
  };
  switch (v->Typ) {
    case gtMemo:
      confirmed = memo_editor();
      break;
    case gtPicture:
      confirmed = KvOpenEditor(TkvEditor::Picture, context);
      break;
    case gtSubReport:
      // Showing the page changes nothing, so there is no repaint and no commit.
      ShowPage(static_cast<TkvSubReportView *>(v)->PageIndex);
      return;
    case gtBand:
      confirmed = KvOpenEditor(
          IsDataBandType(static_cast<TkvBandView *>(v)->GetBandType()) ? TkvEditor::BandSource : TkvEditor::Group,
          context);
      break;
    default: {
      const TkvAddInObjectInfo *info = FindAddIn(v->ClassName());
      confirmed = info != nullptr && info->Editor ? info->Editor(v) : memo_editor();
      break;
    }
  }
  // A cancelled editor leaves the surface, the inspector and the history as they were.
  if (!confirmed) return;
  Surface->Invalidate();
  FillInspector();
  Commit();
}

}  // namespace report
