// The colour drop-down (see kvcolorsel.h).
#include "report/designer/kvcolorsel.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/messages.h"
#include "report/designer/kvdsgneditors.h"
#include "report/designer/kveditctl.h"

namespace report {

namespace {

// NOLINTBEGIN(readability-magic-numbers)
constexpr int kPanelWidth = 96;
constexpr int kPanelHeight = 132;
constexpr int kMargin = 4;
constexpr int kCell = 22;
constexpr int kColumns = 4;
constexpr int kSwatch = 16;
constexpr int kOtherSwatch = 12;
// The sizes fit together: the 4x4 grid of 22-pixel cells starts at the 4-pixel margin, so 4 + 4*22
// = 92 is the first free row (the "Nessuno" button) and 92 + 18 = 110 the next; 110 + 18 + 4 = 132
// is kPanelHeight, and 4 + 4*22 + 4 = 96 is kPanelWidth.
constexpr int kWideTop[2] = {92, 110};  // "Nessuno", "Altri ...."
constexpr int kWideHeight = 18;
// NOLINTEND(readability-magic-numbers)
constexpr int kGroup = 1;

// Every button of the panel gets the same group index, so pressing one releases whichever other
// button was down; SetCurrentColor relies on that to show a single current choice.
vcl::TSpeedButton *FlatButton(TColorSelector *panel, int left, int top, int width, int height) {
  auto *button = PlaceControl<vcl::TSpeedButton>(panel, panel, left, top, width, height);
  button->SetFlat(true);
  button->SetGroupIndex(kGroup);
  return button;
}

}  // namespace

// Built once on first call and shared by every selector; entry i is the button in column i % 4 and
// row i / 4 of the grid.
const std::array<vcl::TColor, TColorSelector::kPaletteSize> &TColorSelector::Palette() {
  static const std::array<vcl::TColor, kPaletteSize> palette = {
      vcl::clWhite,  vcl::clBlack, vcl::clMaroon,  vcl::clGreen,  vcl::clOlive, vcl::clNavy,
      vcl::clPurple, vcl::clTeal,  vcl::clGray,    vcl::clSilver, vcl::clRed,   vcl::clLime,
      vcl::clYellow, vcl::clBlue,  vcl::clFuchsia, vcl::clAqua};
  return palette;
}

// The panel starts hidden; PickColor shows it. Button i sits at (4 + 22*(i % 4), 4 + 22*(i / 4)),
// so i = 5 lands at (26, 26).
TColorSelector::TColorSelector(vcl::TComponent *owner) : vcl::TPanel(owner) {
  SetBounds(0, 0, kPanelWidth, kPanelHeight);
  SetVisible(false);
  vcl::TBitmap swatch;
  for (int i = 0; i < kPaletteSize; ++i) {
    vcl::TSpeedButton *button =
        FlatButton(this, kMargin + kCell * (i % kColumns), kMargin + kCell * (i / kColumns), kCell, kCell);
    DrawColorSwatch(swatch, Palette().at(static_cast<size_t>(i)), kSwatch);
    button->SetGlyph(&swatch);
    const vcl::TColor color = Palette().at(static_cast<size_t>(i));
    button->OnClick = [this, color](rtl::TObject *) { Choose(color); };
    colors_.at(static_cast<size_t>(i)) = button;
  }
  // 96 - 2*4 = 88, the width of the grid of cells above.
  const int wide = kPanelWidth - 2 * kMargin;
  none_ = FlatButton(this, kMargin, kWideTop[0], wide, kWideHeight);
  none_->SetCaption(QStringLiteral("Nessuno"));
  none_->OnClick = [this](rtl::TObject *) { Choose(vcl::clNone); };
  other_ = FlatButton(this, kMargin, kWideTop[1], wide, kWideHeight);
  other_->SetCaption(QStringLiteral("Altri ...."));
  other_->OnClick = [this](rtl::TObject *) { ChooseOther(); };
}

// The glyph of "Altri ...." is cleared first, so a swatch drawn for an earlier custom colour does
// not stay. Then clNone presses "Nessuno", a palette colour presses its cell, and any other colour
// is drawn as a 12-pixel swatch on "Altri ...." and presses it.
void TColorSelector::SetCurrentColor(vcl::TColor color) {
  color_ = color;
  vcl::TBitmap none;
  other_->SetGlyph(&none);
  if (color == vcl::clNone) {
    none_->SetDown(true);
    return;
  }
  for (int i = 0; i < kPaletteSize; ++i) {
    if (Palette().at(static_cast<size_t>(i)) == color) {
      ColorButton(i)->SetDown(true);
      return;
    }
  }
  vcl::TBitmap swatch;
  DrawColorSwatch(swatch, color, kOtherSwatch);
  other_->SetGlyph(&swatch);
  other_->SetDown(true);
}

// The colour is stored before OnColorSelected runs, so the handler (the drop-down, then PickColor)
// reads the new CurrentColor.
void TColorSelector::Choose(vcl::TColor color) {
  SetCurrentColor(color);
  Hide();
  if (OnColorSelected) OnColorSelected(this);
}

void TColorSelector::ChooseOther() {
  vcl::TColorDialog dialog;
  // With no colour chosen the dialog opens on white.
  dialog.SetColor(color_ == vcl::clNone ? vcl::clWhite : color_);
  if (dialog.Execute()) {
    Choose(dialog.Color());
    return;
  }
  SetCurrentColor(color_);  // the press on "Altri ...." is undone
  Hide();
  if (OnCancelled) OnCancelled(this);
}

// ---------------------------------------------------------------------------

namespace {

// A borderless window holding the selector, closed by a choice, Esc or a
// click elsewhere. It stays on top as the designer's tool windows do, so
// that it opens over them where they lie under its button.
class TColorDropDown : public vcl::TForm {
 public:
  // The modal loop ends through a choice (mrOk), a cancelled colour dialog or Esc (mrCancel), or
  // deactivation. The deactivation that closing itself causes finds a result already set and
  // leaves it alone.
  explicit TColorDropDown(vcl::TComponent *owner) : vcl::TForm(owner) {
    SetBorderStyle(vcl::bsNone);
    SetFormStyle(vcl::fsStayOnTop);
    SetKeyPreview(true);
    SetClientWidth(kPanelWidth);
    SetClientHeight(kPanelHeight);
    selector = new TColorSelector(this);
    selector->SetParent(this);
    selector->OnColorSelected = [this](rtl::TObject *) { SetModalResult(vcl::mrOk); };
    selector->OnCancelled = [this](rtl::TObject *) { SetModalResult(vcl::mrCancel); };
    OnKeyDown = [this](rtl::TObject *, int &key, vcl::TShiftState) {
      if (key == vcl::VK_ESCAPE) SetModalResult(vcl::mrCancel);
    };
    OnDeactivate = [this](rtl::TObject *) {
      if (IsModal() && ModalResult() == vcl::mrNone) SetModalResult(vcl::mrCancel);
    };
  }
  TColorSelector *selector = nullptr;

 protected:
  // The drop-down takes the keys as it opens (Esc closes it): a window
  // without a title is not always made active by the window manager, and
  // the keys would stay with the designer it blocks.
  void DoShow() override {
    vcl::TForm::DoShow();
    TakeKeys();
    // Taken once more after the event loop has turned, when the window system has finished showing
    // the window. The token guards against the form being gone by then, as PickColor's form lives
    // on the stack.
    QTimer::singleShot(0, Handle(), [this, alive = std::weak_ptr<bool>(AliveToken())] {
      if (const std::shared_ptr<bool> form = alive.lock(); form != nullptr && *form && Visible()) TakeKeys();
    });
  }

 private:
  void TakeKeys() {
    QWidget *window = Handle();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    window->setFocus(Qt::PopupFocusReason);
  }
};

}  // namespace

// The colour is both the starting choice and the result. It is written only when the drop-down
// ends with mrOk; on false it keeps the caller's value.
bool PickColor(const QPoint &anchor, vcl::TColor &color) {
  TColorDropDown form(nullptr);
  form.SetBounds(anchor.x(), anchor.y(), kPanelWidth, kPanelHeight);
  form.selector->SetCurrentColor(color);
  // The selector was hidden by its constructor.
  form.selector->Show();
  if (form.ShowModal() != vcl::mrOk) return false;
  color = form.selector->CurrentColor();
  return true;
}

void KvInstallColorPicker() {
  KvRegisterEditor(TkvEditor::ColorPicker,
                   [](TkvEditContext &context) { return PickColor(context.Anchor, context.Color); });
}

}  // namespace report
