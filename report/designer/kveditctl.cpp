// Pieces the designer's editor forms share (see kveditctl.h).
#include "report/designer/kveditctl.h"

namespace report {

// Creates the label owned by `owner` but shown on `parent`; the two may differ when the label sits
// inside a panel of the form.
vcl::TLabel *PlaceLabel(vcl::TWinControl *parent, vcl::TComponent *owner, const QString &caption, int left, int top,
                        vcl::TWinControl *focus) {
  auto *label = new vcl::TLabel(owner);
  label->SetParent(parent);
  label->SetCaption(caption);
  label->SetLeft(left);
  label->SetTop(top);
  // Only when a control is given does the label's accelerator key move the focus to it; otherwise
  // the label just shows its caption.
  if (focus != nullptr) label->SetFocusControl(focus);
  return label;
}

vcl::TButton *PlaceButton(vcl::TWinControl *parent, vcl::TComponent *owner, const QString &caption, int left, int top,
                          int width, int height) {
  auto *button = PlaceControl<vcl::TButton>(parent, owner, left, top, width, height);
  button->SetCaption(caption);
  return button;
}

TOkCancel PlaceOkCancel(vcl::TCustomForm *form, int left, int top) {
  constexpr int kGap = 8;
  TOkCancel pair;
  // OK is the default button, so Enter presses it, and Cancel is the cancel button, so Escape
  // presses it. Their modal results close the form with mrOk or mrCancel. With left 304, Cancel
  // starts at 304 + 75 + 8 = 387.
  pair.Ok = PlaceButton(form, form, QStringLiteral("&OK"), left, top);
  pair.Ok->SetDefault(true);
  pair.Ok->SetModalResult(vcl::mrOk);
  pair.Cancel = PlaceButton(form, form, QStringLiteral("&Annulla"), left + kvButtonWidth + kGap, top);
  pair.Cancel->SetCancel(true);
  pair.Cancel->SetModalResult(vcl::mrCancel);
  return pair;
}

void SetupDialog(vcl::TCustomForm *form, const QString &caption, int client_width, int client_height) {
  form->SetCaption(caption);
  form->SetBorderStyle(vcl::bsDialog);
  form->SetPosition(vcl::poScreenCenter);
  form->SetClientWidth(client_width);
  form->SetClientHeight(client_height);
}

void SetControlsEnabled(std::initializer_list<vcl::TControl *> controls, bool enabled) {
  for (vcl::TControl *control : controls) {
    if (control == nullptr) continue;
    // Labels are greyed through their font colour and edit boxes through their background colour;
    // any other control only changes its enabled flag. Null entries are skipped, so optional
    // controls can be listed.
    if (dynamic_cast<vcl::TCustomLabel *>(control) != nullptr) {
      control->Font()->SetColor(enabled ? vcl::clWindowText : vcl::clGrayText);
    } else if (dynamic_cast<vcl::TCustomEdit *>(control) != nullptr) {
      control->SetColor(enabled ? vcl::clWindow : vcl::clBtnFace);
    }
    control->SetEnabled(enabled);
  }
}

void FocusIfShown(vcl::TWinControl *control) {
  // CanFocus is false while the form is hidden, so this is a no-op until the form is shown.
  if (control != nullptr && control->CanFocus()) control->SetFocus();
}

void DrawColorSwatch(vcl::TBitmap &bitmap, vcl::TColor color, int size) {
  const bool none = color == vcl::clNone;
  const vcl::TColor fill = vcl::ColorToRGB(none ? vcl::clSilver : color);
  const vcl::TColor border = vcl::ColorToRGB(none ? vcl::clGray : vcl::clBtnShadow);
  // A button leaves out every pixel of its glyph's bottom-left colour: the
  // swatch sits inside a one-pixel margin of a colour it does not use, so
  // neither its border nor a grey or silver fill is taken for it.
  vcl::TColor key = vcl::clFuchsia;
  // The key is the first of three candidates that differs from both the fill and the border. A
  // lime fill, for example, gets fuchsia, and a fuchsia fill gets lime, so the swatch's own pixels
  // are never cut out.
  for (vcl::TColor candidate : {vcl::clFuchsia, vcl::clLime, vcl::clAqua})
    if (candidate != fill && candidate != border) {
      key = candidate;
      break;
    }
  // The bitmap is two pixels larger than the swatch to leave a one-pixel key-coloured margin. A
  // size of 12 gives a 14 x 14 bitmap with the framed swatch from 1 to 13.
  bitmap.SetSize(size + 2, size + 2);
  vcl::TCanvas *canvas = bitmap.Canvas();
  canvas->Brush()->SetStyle(vcl::bsSolid);
  canvas->Brush()->SetColor(key);
  // The whole bitmap, including the bottom-left pixel that marks the transparent colour, is filled
  // with the key before the swatch is drawn over it.
  canvas->FillRect(vcl::Rect(0, 0, size + 2, size + 2));
  canvas->Brush()->SetColor(fill);
  canvas->Pen()->SetStyle(vcl::psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(border);
  // Rectangle draws the pen border and fills the inside with the brush colour in one call.
  canvas->Rectangle(1, 1, size + 1, size + 1);
}

}  // namespace report
