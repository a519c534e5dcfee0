// The preview window (see kvprev.h): its controls, commands, keys, mouse,
// full screen, find with the blinking match, and the preview slot.
#include "report/engine/preview/kvprev.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "platform/os/shell.h"
#include "platform/rtl/formatsettings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/printers.h"
#include "report/engine/component/kvexport.h"
#include "report/engine/component/kvreport.h"
#include "report/engine/files/kvtemplate.h"
#include "report/engine/print/kvprntr.h"

namespace report {

namespace {

// The grey the paint panel is filled with, showing around and between the pages.
constexpr vcl::TColor kSilver = 0xC0C0C0;
constexpr int kToolPanelHeight = 32;
constexpr int kGlyphSize = 16;
constexpr int kButtonWidth = 78;
constexpr int kButtonHeight = 26;
// Each tool button starts 80 to the right of the last and is 78 wide, so two pixels stay free
// between buttons.
constexpr int kButtonStep = 80;
constexpr int kCounterWidth = 160;
// Scrolling: a line (arrows, wheel, the bars' arrows) and a page (Page Up
// and Down, the bars' track).
constexpr int kLineStep = 10;
constexpr int kPageStep = 200;
// A found text blinks every 250 ms, nine times.
constexpr int kBlinkInterval = 250;
constexpr int kBlinkTicks = 9;

// The width of a scroll bar in the desktop's style. It sets the bottom panel's height and the
// right panel's width, so the bars and the page buttons fit those panels exactly.
int ScrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// A glyph of the desktop's style for a command.
// Drawn on the button face, whose colour (the bottom-left pixel) the
// buttons leave transparent.
std::unique_ptr<vcl::TBitmap> StandardGlyph(int icon) {
  auto bitmap = std::make_unique<vcl::TBitmap>();
  const QPixmap pixmap =
      QApplication::style()->standardIcon(QStyle::StandardPixmap(icon)).pixmap(kGlyphSize, kGlyphSize);
  // With no pixmap for the icon, the bitmap is returned as it was made, with no image set.
  if (pixmap.isNull()) return bitmap;
  // An RGB32 image has no alpha. Filling it with the button face first turns the icon's
  // transparent pixels into that face colour when the pixmap is drawn over it.
  QImage image(kGlyphSize, kGlyphSize, QImage::Format_RGB32);
  image.fill(vcl::ColorToQColor(vcl::ColorToRGB(vcl::clBtnFace)));
  QPainter painter(&image);
  painter.drawPixmap(0, 0, pixmap);
  painter.end();
  bitmap->SetImage(image);
  return bitmap;
}

}  // namespace

// ---- the paint panel ----------------------------------------------------------------

TPaintPanel::TPaintPanel(vcl::TComponent *owner, TStandardPreview *preview)
    : vcl::TCustomPanel(owner), preview_(preview) {
  SetBevelOuter(vcl::bvNone);
  SetColor(kSilver);
  SetCursor(crPreviewHand);
  // Without a tab stop the panel could not take focus in MouseDown, and the arrow and page keys
  // would go to another control.
  SetTabStop(true);
}

// Paints the background over the whole client area, then only the pages the painter's clip
// touches. When there is no painter or no clipping, the whole panel counts as the clip. A handler
// set on OnPaint runs last, so it draws over the pages.
void TPaintPanel::Paint() {
  vcl::TCanvas *c = Canvas();
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  QPainter *painter = c->Painter();
  const QRect clip = painter != nullptr && painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect()
                                                                  : QRect(0, 0, Width(), Height());
  preview_->PaintPages(c, clip);
  if (OnPaint) OnPaint(this);
}

// The base handler runs first. Any button takes focus, so keys reach the preview after a click.
// Only the left button starts a drag, and its start point is kept in screen coordinates, as
// MouseMove compares it.
void TPaintPanel::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TCustomPanel::MouseDown(button, shift, x, y);
  if (CanFocus() && !Focused()) SetFocus();
  if (button != vcl::mbLeft) return;
  dragging_ = true;
  drag_from_ = ClientToScreen({x, y});
}

void TPaintPanel::MouseMove(vcl::TShiftState shift, int x, int y) {
  vcl::TCustomPanel::MouseMove(shift, x, y);
  if (!dragging_) return;
  const vcl::TPoint now = ClientToScreen({x, y});
  // Scrolls by the distance moved since the last event, in the opposite direction, so the pages
  // follow the hand. Dragging 15 pixels down gives ScrollBy(0, -15).
  preview_->ScrollBy(drag_from_.X - now.X, drag_from_.Y - now.Y);
  drag_from_ = now;
}

void TPaintPanel::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TCustomPanel::MouseUp(button, shift, x, y);
  if (button == vcl::mbLeft) dragging_ = false;
  // The right button opens the zoom and command menu at the pointer's screen position; it does not
  // end a drag.
  if (button == vcl::mbRight) {
    const vcl::TPoint at = ClientToScreen({x, y});
    preview_->PopupAt(at.X, at.Y);
  }
}

// The layout learns the new client size and refits to it. The zoom box is then refreshed, since a
// fit mode can give a new zoom. Finally the bars, counter and picture are updated.
void TPaintPanel::Resize() {
  vcl::TCustomPanel::Resize();
  preview_->layout_.SetPanelSize({ClientWidth(), ClientHeight()});
  preview_->layout_.Refit();
  preview_->ShowZoomInBox();
  preview_->LayoutChanged();
}

bool TPaintPanel::DoMouseWheel(vcl::TShiftState shift, int delta, const vcl::TPoint &pos) {
  if (vcl::TCustomPanel::DoMouseWheel(shift, delta, pos)) return true;
  // Unless a handler took the wheel, each event scrolls one line, whatever the size of delta. A
  // positive delta scrolls up. Returning true keeps the wheel from going on to the parent.
  preview_->ScrollBy(0, delta > 0 ? -kLineStep : kLineStep);
  return true;
}

void TPaintPanel::WMGetDlgCode(vcl::TMessage &message) {
  // The preview's keys: arrows, Esc and Enter are its own, not the dialog's.
  message.Result = vcl::DLGC_WANTARROWS | vcl::DLGC_WANTALLKEYS;
}

// ---- the window -----------------------------------------------------------------------

TStandardPreview::TStandardPreview(vcl::TComponent *owner) : TkvPreview(owner) {
  SetCaption(QStringLiteral("Anteprima"));
  // With key preview on, the form's KeyDown sees keys before the focused control. That method then
  // leaves them alone while the zoom box has focus.
  SetKeyPreview(true);
  SetBounds(0, 0, TkvPreviewLayout::kDefaultPanelWidth, TkvPreviewLayout::kDefaultPanelHeight);
  BuildWindow();
}

TStandardPreview::~TStandardPreview() {
  // The timer is stopped before the owned controls are destroyed, so no tick reaches BlinkTick
  // while they go.
  if (blink_timer_ != nullptr) blink_timer_->SetEnabled(false);
  DestroyComponents();
}

// Creates a flat tool button owned by the form, placed on the tool panel at the given left. A
// negative icon gives a button without a glyph.
vcl::TSpeedButton *TStandardPreview::AddButton(const QString &caption, const QString &hint, int icon, int left) {
  auto *b = new vcl::TSpeedButton(this);
  b->SetParent(tool_panel_);
  b->SetFlat(true);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  if (icon >= 0) b->SetGlyph(StandardGlyph(icon).get());
  // Centred on the tool panel: (32 - 26) / 2 = 3 from its top.
  b->SetBounds(left, (kToolPanelHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
  return b;
}

// Builds the window in order: the top tool panel, the bottom panel with the counter and horizontal
// bar, and the right panel with the page buttons and vertical bar. The paint panel, aligned to the
// client area, comes last and fills what is left. The popup menu and the blink timer follow.
void TStandardPreview::BuildWindow() {
  const int bar = ScrollBarExtent();
  tool_panel_ = new vcl::TPanel(this);
  tool_panel_->SetParent(this);
  tool_panel_->SetAlign(vcl::alTop);
  tool_panel_->SetHeight(kToolPanelHeight);
  tool_panel_->OnClick = [this](rtl::TObject *) { ApplyZoomText(); };

  zoom_box_ = new vcl::TComboBox(this);
  zoom_box_->SetParent(tool_panel_);
  zoom_box_->SetBounds(6, 5, 100, 22);  // NOLINT(readability-magic-numbers): its place on the tool panel
  for (const QString &item : TkvPreviewLayout::ZoomItems()) zoom_box_->Items()->Add(item);
  zoom_box_->SetHint(QStringLiteral("Ingrandimento"));
  zoom_box_->SetShowHint(true);
  // Enter passes on to OnKeyDown. Control characters (those below a space, such as Backspace) also
  // pass. Any other character that is not a digit, the decimal separator or '%' is replaced by a
  // null character, which drops the key: '1', '5', '0', '%' pass, 'a' does not.
  zoom_box_->OnKeyPress = [](rtl::TObject *, QChar &key) {
    // Only what a percentage is written with.
    const QChar sep = rtl::FormatSettings().DecimalSeparator;
    if (key == u'\r') return;
    if (!(key.isDigit() || key == sep || key == u'%' || key < u' ')) key = QChar();
  };
  zoom_box_->OnKeyDown = [this](rtl::TObject *, int &key, vcl::TShiftState) {
    // Zeroing the key after applying the zoom consumes Enter.
    if (key == vcl::VK_RETURN) {
      ApplyZoomText();
      key = 0;
    }
  };
  zoom_box_->OnChange = [this](rtl::TObject *) {
    // A choice from the list applies at once.
    if (zoom_box_->Items()->IndexOf(zoom_box_->Text()) >= 0 && !updating_bars_) ApplyZoomText();
  };
  zoom_box_->OnExit = [this](rtl::TObject *) { ApplyZoomText(); };

  // The buttons start at 112, 192, 272, 352, 432 and 512.
  int left = 112;  // NOLINT(readability-magic-numbers): after the zoom box
  auto add = [&](const QString &caption, const QString &hint, int icon) {
    vcl::TSpeedButton *b = AddButton(caption, hint, icon, left);
    left += kButtonStep;
    return b;
  };
  open_button_ = add(QStringLiteral("&Apri"), QStringLiteral("Apre un report"), QStyle::SP_DialogOpenButton);
  save_button_ = add(QStringLiteral("Sal&va"), QStringLiteral("Salva il report"), QStyle::SP_DialogSaveButton);
  print_button_ = add(QStringLiteral("&Stampa"), QStringLiteral("Stampa il report"), QStyle::SP_FileIcon);
  find_button_ = add(QStringLiteral("&Trova"), QStringLiteral("Trova del testo"), QStyle::SP_FileDialogContentsView);
  screen_button_ = add(QStringLiteral("Sc&hermo"), QStringLiteral("Visualizza l'anteprima a schermo intero"),
                       QStyle::SP_TitleBarMaxButton);
  close_button_ = add(QStringLiteral("&Chiudi"), QStringLiteral("Chiude il report"), QStyle::SP_DialogCloseButton);
  open_button_->OnClick = [this](rtl::TObject *) { PreviewOpen(); };
  save_button_->OnClick = [this](rtl::TObject *) { PreviewSave(); };
  print_button_->OnClick = [this](rtl::TObject *) { PreviewPrint(); };
  find_button_->OnClick = [this](rtl::TObject *) { PreviewFind(); };
  screen_button_->OnClick = [this](rtl::TObject *) { SetFullScreen(!full_screen_); };
  close_button_->OnClick = [this](rtl::TObject *) { Close(); };

  bottom_panel_ = new vcl::TPanel(this);
  bottom_panel_->SetParent(this);
  bottom_panel_->SetAlign(vcl::alBottom);
  bottom_panel_->SetBevelOuter(vcl::bvNone);
  bottom_panel_->SetHeight(bar);
  counter_ = new vcl::TPanel(this);
  counter_->SetParent(bottom_panel_);
  counter_->SetAlign(vcl::alLeft);
  counter_->SetWidth(kCounterWidth);
  counter_->SetAlignment(vcl::taLeftJustify);
  counter_->SetBevelOuter(vcl::bvLowered);
  counter_->OnClick = [this](rtl::TObject *) { ApplyZoomText(); };
  hbar_ = new vcl::TScrollBar(this);
  hbar_->SetParent(bottom_panel_);
  hbar_->SetAlign(vcl::alClient);
  hbar_->SetSmallChange(kLineStep);
  hbar_->SetLargeChange(kPageStep);
  // SetParams in UpdateBars fires OnChange, and the flag makes those calls return. Only moves made
  // by the user reach the layout.
  hbar_->OnChange = [this](rtl::TObject *) {
    if (updating_bars_) return;
    layout_.SetHPos(hbar_->Position());
    paint_panel_->Invalidate();
  };

  right_panel_ = new vcl::TPanel(this);
  right_panel_->SetParent(this);
  right_panel_->SetAlign(vcl::alRight);
  right_panel_->SetBevelOuter(vcl::bvNone);
  right_panel_->SetWidth(bar);
  next_button_ = new vcl::TSpeedButton(this);
  next_button_->SetParent(right_panel_);
  next_button_->SetAlign(vcl::alBottom);
  next_button_->SetHeight(bar);
  next_button_->SetHint(QStringLiteral("Pagina successiva"));
  next_button_->SetShowHint(true);
  next_button_->SetGlyph(StandardGlyph(QStyle::SP_ArrowDown).get());
  next_button_->OnClick = [this](rtl::TObject *) { NextPage(); };
  prev_button_ = new vcl::TSpeedButton(this);
  prev_button_->SetParent(right_panel_);
  prev_button_->SetAlign(vcl::alBottom);
  prev_button_->SetHeight(bar);
  prev_button_->SetHint(QStringLiteral("Pagina precedente"));
  prev_button_->SetShowHint(true);
  prev_button_->SetGlyph(StandardGlyph(QStyle::SP_ArrowUp).get());
  prev_button_->OnClick = [this](rtl::TObject *) { PrevPage(); };
  vbar_ = new vcl::TScrollBar(this);
  vbar_->SetParent(right_panel_);
  vbar_->SetKind(vcl::sbVertical);
  vbar_->SetAlign(vcl::alClient);
  vbar_->SetSmallChange(kLineStep);
  vbar_->SetLargeChange(kPageStep);
  // Unlike the horizontal bar, a vertical move also refreshes the counter, since the counter text
  // is read from the layout and can change with VPos.
  vbar_->OnChange = [this](rtl::TObject *) {
    if (updating_bars_) return;
    layout_.SetVPos(vbar_->Position());
    UpdateCounter();
    paint_panel_->Invalidate();
  };

  paint_panel_ = new TPaintPanel(this, this);
  paint_panel_->SetParent(this);
  paint_panel_->SetAlign(vcl::alClient);
  SetActiveControl(paint_panel_);

  menu_ = new vcl::TPopupMenu(this);
  // Adds an item to the popup menu, with an optional glyph. Its click runs the given action. The
  // item is returned so the caller can set more on it.
  auto item = [this](const QString &caption, std::function<void()> run, const vcl::TBitmap *glyph = nullptr) {
    auto *i = new vcl::TMenuItem(menu_);
    i->SetCaption(caption);
    if (glyph != nullptr) i->SetBitmap(glyph);
    i->OnClick = [run](rtl::TObject *) { run(); };
    menu_->Items()->Add(i);
    return i;
  };
  item(
      QStringLiteral("&Apri"), [this] { PreviewOpen(); }, open_button_->Glyph());
  item(
      QStringLiteral("Sal&va"), [this] { PreviewSave(); }, save_button_->Glyph());
  item(
      QStringLiteral("&Stampa"), [this] { PreviewPrint(); }, print_button_->Glyph());
  item(
      QStringLiteral("&Trova"), [this] { PreviewFind(); }, find_button_->Glyph());
  // A single dash as caption makes a separator line in the menu.
  item(QStringLiteral("-"), [] {});
  // One radio item per zoom choice, all in group 1. PopupAt checks the item of the current zoom
  // before the menu opens.
  for (const QString &z : TkvPreviewLayout::ZoomItems()) {
    vcl::TMenuItem *zi = item(z, [this, z] {
      zoom_box_->SetText(z);
      ApplyZoomText();
    });
    zi->SetRadioItem(true);
    zi->SetGroupIndex(1);
  }

  // The blink timer is off until ShowMatch starts it.
  blink_timer_ = new vcl::TTimer(this);
  blink_timer_->SetEnabled(false);
  blink_timer_->SetInterval(kBlinkInterval);
  blink_timer_->OnTimer = [this](rtl::TObject *) { BlinkTick(); };
}

TFindForm *TStandardPreview::FindForm() {
  // The find form is made the first time it is needed, owned by the preview, and reused
  // afterwards.
  if (find_form_ == nullptr) find_form_ = new TFindForm(this);
  return find_form_;
}

void TStandardPreview::DoShow() {
  TkvPreview::DoShow();
  // Each real show resets zoom, position and matches. The show that follows a frame change in
  // SetFullScreen keeps them.
  if (!changing_frame_) Reset();
}

void TStandardPreview::DoHide() {
  StopBlinking();
  // Changing the window's frame hides it for a moment: not a close.
  if (changing_frame_) return;
  TkvPreview::DoHide();
}

// Takes each finished page's size at 100 percent (none without a report) and drops the previous
// find state, whose page numbers belong to the pages shown before. It then starts at 100 percent
// on page 1. The panel size is set before ShowPage, so the layout places page 1 in the present
// panel.
void TStandardPreview::Reset() {
  std::vector<QSize> sizes;
  if (Report() != nullptr) {
    const TkvEMFPages &pages = Report()->EMFPages();
    for (int i = 0; i < pages.Count(); ++i) sizes.push_back(TkvPreviewLayout::PageSize100(*pages.Page(i)));
  }
  StopBlinking();
  matches_.clear();
  match_index_ = -1;
  match_ = TkvTextMatch();
  layout_.SetPages(std::move(sizes));
  layout_.SetPanelSize({paint_panel_->ClientWidth(), paint_panel_->ClientHeight()});
  layout_.SetMode(zmPercent);
  layout_.SetZoom(100.0);
  layout_.ShowPage(1);
  ShowZoomInBox();
  LayoutChanged();
}

// ---- layout and scrolling ----------------------------------------------------------------

void TStandardPreview::LayoutChanged() {
  UpdateBars();
  UpdateCounter();
  if (paint_panel_ != nullptr) paint_panel_->Invalidate();
}

void TStandardPreview::UpdateBars() {
  if (vbar_ == nullptr || hbar_ == nullptr) return;
  // The flag is raised while SetParams moves the bars, so their OnChange handlers ignore it. Each
  // bar runs from 0 to the layout's range and is disabled when the range is 0, that is, when the
  // pages fit that way.
  updating_bars_ = true;
  vbar_->SetParams(layout_.VPos(), 0, layout_.VRange());
  vbar_->SetEnabled(layout_.VRange() > 0);
  hbar_->SetParams(layout_.HPos(), 0, layout_.HRange());
  hbar_->SetEnabled(layout_.HRange() > 0);
  updating_bars_ = false;
}

void TStandardPreview::UpdateCounter() {
  // The caption is only set when its text differs, so scrolling within a page leaves the counter
  // alone.
  if (counter_ != nullptr && counter_->Caption() != layout_.CounterText()) counter_->SetCaption(layout_.CounterText());
}

// Both positions go through the layout's setters. The bars then take whatever position the layout
// holds, by way of LayoutChanged.
void TStandardPreview::ScrollBy(int dx, int dy) {
  layout_.SetHPos(layout_.HPos() + dx);
  layout_.SetVPos(layout_.VPos() + dy);
  LayoutChanged();
}

void TStandardPreview::FirstPage() {
  // Page numbers given to ShowPage start at 1; the last is PageCount().
  layout_.ShowPage(1);
  LayoutChanged();
}

void TStandardPreview::LastPage() {
  layout_.ShowPage(layout_.PageCount());
  LayoutChanged();
}

void TStandardPreview::NextPage() {
  layout_.ShowPage(layout_.NextPage());
  LayoutChanged();
}

void TStandardPreview::PrevPage() {
  layout_.ShowPage(layout_.PrevPage());
  LayoutChanged();
}

// ---- zoom ----------------------------------------------------------------------------------

void TStandardPreview::ShowZoomInBox() {
  if (zoom_box_ == nullptr) return;
  // The flag is saved and put back rather than cleared, because ShowZoomInBox may run while
  // UpdateBars or another caller already holds it.
  const bool saved = updating_bars_;
  updating_bars_ = true;
  const QStringList &items = TkvPreviewLayout::ZoomItems();
  // A percentage shows as its text. Any other mode takes one of the last four list items: a mode
  // whose value is m shows item size - 4 + m, so with ten items, m = 1 gives item 7.
  zoom_box_->SetText(layout_.Mode() == zmPercent ? TkvPreviewLayout::ZoomText(layout_.Zoom())
                                                 : items[items.size() - 4 + int(layout_.Mode())]);
  updating_bars_ = saved;
}

void TStandardPreview::ApplyMode(TkvZoomMode mode) {
  layout_.SetMode(mode);
  ShowZoomInBox();
  LayoutChanged();
}

void TStandardPreview::ZoomPageWidth() { ApplyMode(zmPageWidth); }
void TStandardPreview::ZoomOnePage() { ApplyMode(zmOnePage); }
void TStandardPreview::ZoomTwoPages() { ApplyMode(zmTwoPages); }

// Switching to percent mode first means a typed zoom ends any fit mode.
void TStandardPreview::SetZoom(double zoom) {
  layout_.SetMode(zmPercent);
  layout_.SetZoom(zoom);
  ShowZoomInBox();
  LayoutChanged();
}

// The zoom starts as the current one, so text the parser does not change keeps it. Text that does
// not parse makes a beep and puts back the text of the zoom in use.
void TStandardPreview::ApplyZoomText() {
  TkvZoomMode mode = zmPercent;
  double zoom = layout_.Zoom();
  if (!TkvPreviewLayout::ParseZoomText(zoom_box_->Text(), mode, zoom)) {
    os::MessageBeep();
    ShowZoomInBox();
    return;
  }
  if (mode == zmPercent)
    SetZoom(zoom);
  else
    ApplyMode(mode);
}

// ---- full screen ----------------------------------------------------------------------------

void TStandardPreview::SetFullScreen(bool on) {
  if (on == full_screen_) return;
  // The flag holds for the whole call: DoHide and DoShow test it while the border and window state
  // change. Done clears it on every way out, exceptions included.
  changing_frame_ = true;
  struct Done {
    bool &flag;
    ~Done() { flag = false; }
  } done{changing_frame_};
  if (on) {
    // The window state is saved before maximizing, so leaving full screen returns to a normal or a
    // maximized window as it was.
    saved_state_ = WindowState();
    tool_panel_->SetHeight(0);
    tool_panel_->SetVisible(false);
    right_panel_->SetVisible(false);
    // Only the horizontal bar hides; the bottom panel stays, with the page counter.
    hbar_->SetVisible(false);
    SetBorderStyle(vcl::bsNone);
    SetWindowState(vcl::wsMaximized);
  } else {
    tool_panel_->SetVisible(true);
    tool_panel_->SetHeight(kToolPanelHeight);
    right_panel_->SetVisible(true);
    hbar_->SetVisible(true);
    SetBorderStyle(vcl::bsSizeable);
    SetWindowState(saved_state_);
  }
  full_screen_ = on;
  // The paint panel's size has changed with the frame, so the layout is fitted to it again.
  layout_.SetPanelSize({paint_panel_->ClientWidth(), paint_panel_->ClientHeight()});
  layout_.Refit();
  ShowZoomInBox();
  LayoutChanged();
}

// ---- keys and menu ----------------------------------------------------------------------------

void TStandardPreview::KeyDown(int &key, vcl::TShiftState shift) {
  TkvPreview::KeyDown(key, shift);
  // A key zeroed by the base handler, or any key while the zoom box has focus, is left alone.
  // Otherwise the key is consumed, and only the default case puts an unhandled key back.
  if (key == 0 || zoom_box_->Focused()) return;
  const bool ctrl = shift.Contains(vcl::ssCtrl);
  const int pressed = key;
  key = 0;
  switch (pressed) {
    case vcl::VK_ESCAPE:
      if (full_screen_)
        SetFullScreen(false);
      else
        Close();
      break;
    case vcl::VK_SPACE:
      SetFullScreen(!full_screen_);
      break;
    // Ctrl with Page Up moves a whole page back; without Ctrl it scrolls 200.
    case vcl::VK_PRIOR:
      if (ctrl)
        PrevPage();
      else
        ScrollBy(0, -kPageStep);
      break;
    case vcl::VK_NEXT:
      if (ctrl)
        NextPage();
      else
        ScrollBy(0, kPageStep);
      break;
    case vcl::VK_HOME:
      FirstPage();
      break;
    case vcl::VK_END:
      LastPage();
      break;
    case vcl::VK_UP:
      ScrollBy(0, -kLineStep);
      break;
    case vcl::VK_DOWN:
      ScrollBy(0, kLineStep);
      break;
    case vcl::VK_LEFT:
      ScrollBy(-kLineStep, 0);
      break;
    case vcl::VK_RIGHT:
      ScrollBy(kLineStep, 0);
      break;
    case vcl::VK_F2:
      PreviewPrint();
      break;
    case vcl::VK_F3:
      PreviewFind();
      break;
    case vcl::VK_F10:
      PreviewOpen();
      break;
    case vcl::VK_F11:
      PreviewSave();
      break;
    case vcl::VK_OEM_PLUS:
      NextPage();
      break;
    case vcl::VK_OEM_MINUS:
      PrevPage();
      break;
    default:
      key = pressed;
      break;
  }
}

void TStandardPreview::KeyPress(QChar &key) {
  TkvPreview::KeyPress(key);
  // Outside the zoom box Enter is dropped; inside it, Enter applies the zoom.
  if (key == u'\r' && !zoom_box_->Focused()) key = QChar();
}

void TStandardPreview::PopupAt(int screen_x, int screen_y) {
  // The item of the current zoom (or mode) is checked.
  const QString current = layout_.Mode() == zmPercent ? TkvPreviewLayout::ZoomText(layout_.Zoom()) : zoom_box_->Text();
  for (int i = 0; i < menu_->Items()->Count(); ++i) {
    vcl::TMenuItem *mi = menu_->Items()->Items(i);
    if (!mi->RadioItem()) continue;
    QString caption = mi->Caption();
    // Percent captions go through ZoomText, so they match however the zoom was formatted: "75%"
    // becomes 75.0, then ZoomText(75).
    if (caption.endsWith(u'%')) caption = TkvPreviewLayout::ZoomText(caption.chopped(1).toDouble());
    mi->SetChecked(caption == current);
  }
  menu_->Popup(screen_x, screen_y);
}

// ---- painting ------------------------------------------------------------------------------

void TStandardPreview::PaintPages(vcl::TCanvas *canvas, const QRect &clip) {
  QPainter *painter = canvas->Painter();
  if (painter == nullptr) return;
  // The shadow drawn right of and below each page.
  constexpr int kShadow = 3;
  // The pages between first (included) and last (excluded) that touch the clip's vertical band,
  // allowing for the shadow.
  const auto [first, last] = layout_.PagesBetween(clip.top(), clip.bottom(), kShadow);
  for (int i = first; i < last; ++i) {
    const QRect r = layout_.PageRect(i);
    // The outline takes in the shadow, so a clip that only touches the shadow still redraws it.
    const QRect outline(r.left(), r.top(), r.width() + kShadow, r.height() + kShadow);
    if (!outline.intersects(clip)) continue;
    const int x = r.left(), y = r.top(), w = r.width(), h = r.height();
    canvas->Pen()->SetColor(vcl::clBlack);
    canvas->Pen()->SetStyle(vcl::psSolid);
    canvas->Brush()->SetColor(vcl::clWhite);
    canvas->Brush()->SetStyle(vcl::bsSolid);
    // The frame is drawn one pixel larger than the page, so its border surrounds the page's w by
    // h. The two lines below draw the shadow along the right edge and the bottom edge.
    canvas->Rectangle(x, y, x + w + 1, y + h + 1);
    canvas->MoveTo(x + w + 1, y + 3);
    canvas->LineTo(x + w + 1, y + h + 2);
    canvas->MoveTo(x + 3, y + h + 1);
    canvas->LineTo(x + w + 2, y + h + 1);
    // The clip is narrowed to this page for DrawPage and put back afterwards. Without the restore,
    // the next page and the match highlight would be cut to this page.
    painter->save();
    painter->setClipRect(r.intersected(clip), Qt::IntersectClip);
    DrawPage(painter, i, r);
    painter->restore();
  }
  // The match is painted after all the pages, so it lies on top of them.
  PaintMatch(painter);
}

// ---- commands -------------------------------------------------------------------------------

template <class Work>
void TStandardPreview::KeepingFolder(Work &&work) {
  // Puts the current folder back after work, even if it throws, undoing whatever a file dialog in
  // work did to it.
  const QString saved = QDir::currentPath();
  struct Back {
    QString folder;
    ~Back() { QDir::setCurrent(folder); }
  } back{saved};
  work();
}

void TStandardPreview::PreviewOpen() {
  if (Report() == nullptr) return;
  KeepingFolder([this] {
    vcl::TOpenDialog dialog;
    dialog.SetTitle(QStringLiteral("Apre un report."));
    dialog.SetFilter(QStringLiteral("Report files (*.kvp)|*.kvp"));
    if (!dialog.Execute()) return;
    // After loading, Reset rebuilds the layout from the loaded pages.
    Report()->LoadPreparedReport(dialog.FileName());
    Reset();
  });
}

void TStandardPreview::PreviewSave() {
  if (Report() == nullptr) return;
  KeepingFolder([this] {
    vcl::TSaveDialog dialog;
    dialog.SetTitle(QStringLiteral("Salva il report."));
    // Filter indices start at 1: 1 is the report file, 2 is EMF, and from 3 on come the export
    // filters, in the order KvExportFilters returns them.
    QString filter = QStringLiteral("Report file (*.kvp)|*.kvp|Enhanced Meta File - File Grafico (*.emf)|*.emf");
    const std::vector<TkvExportFilterInfo> filters = KvExportFilters();
    for (const TkvExportFilterInfo &f : filters) filter += u'|' + f.FilterDesc + u'|' + f.FilterExt;
    dialog.SetFilter(filter);
    dialog.SetOptions(dialog.Options() + vcl::TOpenOptions{vcl::ofOverwritePrompt});
    if (!dialog.Execute()) return;
    QString name = dialog.FileName();
    const int index = dialog.FilterIndex();
    // An index of 0 is treated as the report file too. A name without an extension gets .kvp.
    if (index <= 1) {
      if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".kvp");
      Report()->SavePreparedReport(name);
    } else if (index == 2) {
      if (!name.toUpper().endsWith(QStringLiteral(".EMF"))) name += QStringLiteral(".emf");
      // Only the page being viewed is saved as EMF. CurrentPage counts from 1, and the max keeps
      // the index at 0 or more. Without a page or a picture, no file is written.
      const TkvEMFPage *page = Report()->EMFPages().Page(std::max(0, CurrentPage() - 1));
      if (page == nullptr || page->Picture == nullptr) return;
      KvWriteWholeFile(name, page->Picture->SaveToBytes());
    } else if (index - 3 < int(filters.size())) {
      // Index 3 picks the first export filter, index 4 the second, and so on.
      const TkvExportFilterInfo &f = filters[size_t(index - 3)];
      // The file takes the filter's extension.
      const QString ext = QFileInfo(f.FilterExt).suffix();
      const QFileInfo info(name);
      if (!ext.isEmpty() && ext != QStringLiteral("*"))
        name = info.dir().filePath(info.completeBaseName() + u'.' + ext);
      Report()->ExportTo(f.FilterClass, name, f.FilterDesc);
    }
  });
}

void TStandardPreview::PreviewPrint() {
  TkvReport *report = Report();
  // An empty report opens no dialog.
  if (report == nullptr || report->EMFPages().Count() == 0) return;
  const int count = report->EMFPages().Count();
  // The printer in the global printer settings, or the default printer when that has none.
  vcl::TPrinter *printer =
      GlobalPrinterSettings()->Printer() != nullptr ? GlobalPrinterSettings()->Printer() : vcl::Printer();
  KeepingFolder([&] {
    vcl::TPrintDialog dialog;
    dialog.SetMinPage(1);
    dialog.SetMaxPage(count);
    dialog.SetFromPage(1);
    dialog.SetToPage(count);
    dialog.SetCopies(1);
    dialog.SetPrinterName(printer->DeviceName());
    // With the file printer the dialog starts on printing into a file.
    if (printer->IsPdfPrinter()) {
      // The suggested PDF takes the report's title, or "report" when the title is empty, in the
      // home folder.
      const QString title = report->Title().isEmpty() ? QStringLiteral("report") : report->Title();
      dialog.SetOutputFileName(QDir(QDir::homePath()).filePath(title + QStringLiteral(".pdf")));
    }
    if (!dialog.Execute()) return;
    const int copies = dialog.Copies();
    int from = 1, to = count;
    // A page range counts only when page numbers were chosen with a start above 0. An end of 0
    // means the last page.
    if (dialog.PrintRange() == vcl::prPageNums && dialog.FromPage() > 0) {
      from = dialog.FromPage();
      to = dialog.ToPage() > 0 ? dialog.ToPage() : count;
    }
    dialog.SetCopies(1);
    // The printer chosen becomes current; a file goes to the file printer.
    TPrinterSettings *settings = GlobalPrinterSettings();
    rtl::TStrings *names = printer->Printers();
    int index = -1;
    if (!dialog.OutputFileName().isEmpty()) {
      index = names->Count() - 1;  // the PDF printer ends the list
    } else if (!dialog.PrinterName().isEmpty()) {
      index = names->IndexOf(dialog.PrinterName());
    }
    // The printer is only switched when the choice differs. If SelectPrinter fails, nothing is
    // printed.
    if (index >= 0 && index != printer->PrinterIndex()) {
      const int old = settings->PrinterIndex();
      if (!report->SelectPrinter(old, index)) return;
    }
    // The printer's output file name is set for this print only. Back's destructor puts the old
    // name back, even when printing throws.
    const QString saved_file = printer->OutputFileName();
    printer->SetOutputFileName(dialog.OutputFileName());
    struct Back {
      vcl::TPrinter *printer;
      QString file;
      ~Back() { printer->SetOutputFileName(file); }
    } back{printer, saved_file};
    report->PrintPreparedReport(from, to, copies, dialog.Collate());
  });
}

// ---- find -----------------------------------------------------------------------------------

bool TStandardPreview::Blinking() const { return blink_timer_ != nullptr && blink_timer_->Enabled(); }

void TStandardPreview::PreviewFind() {
  if (Report() == nullptr) return;
  StopBlinking();
  TkvFindSettings &settings = KvFindSettings();
  bool confirmed = false;
  KeepingFolder([&] { confirmed = FindForm()->Execute(); });
  if (!confirmed) return;
  const TkvFindOptions &o = settings.Options;
  // A search from the first or the current page, or with nothing cached, collects the matches
  // anew. Going on from the last match reuses the list, so match_index_ still points into it.
  if (o.Origin == foFirstPage || o.Origin == foCurrentPage || matches_.empty())
    matches_ = KvFindMatches(Report()->EMFPages(), o.Text, o.CaseSensitive, o.SubString);
  // KvPickMatch is given the current page counted from 0.
  const int index = KvPickMatch(matches_, o.Origin, CurrentPage() - 1, match_index_);
  if (index < 0) {
    vcl::MessageDlgCaption(QString::fromUtf8("Non è stato trovato nessun elemento che soddisfi la richiesta."),
                           QStringLiteral("Messaggio."), vcl::mtWarning, vcl::TMsgDlgButtons{vcl::mbOK});
    return;
  }
  // The text moves to the front of the history and appears in it only once.
  settings.History.removeAll(o.Text);
  settings.History.prepend(o.Text);
  settings.HasMatch = true;
  ShowMatch(index);
}

void TStandardPreview::ShowMatch(int index) {
  match_index_ = index;
  match_ = matches_[size_t(index)];
  // Match pages count from 0; ShowPage counts from 1.
  layout_.ShowPage(match_.Page + 1);
  // The match in the middle of the view.
  const QRect page = layout_.PageRect(match_.Page);
  // Match bounds are in 100 percent units and are scaled by the zoom: at 150 percent, a centre 200
  // units across lies 300 pixels into the page.
  const double sx = layout_.Zoom() / 100.0;
  const QPoint centre(page.left() + int(match_.Bounds.center().x() * sx),
                      page.top() + int(match_.Bounds.center().y() * sx));
  // Scrolls so the match's centre lands in the middle of the panel.
  layout_.SetVPos(layout_.VPos() + centre.y() - layout_.PanelSize().height() / 2);
  layout_.SetHPos(layout_.HPos() + centre.x() - layout_.PanelSize().width() / 2);
  LayoutChanged();
  // Each match restarts the blinking from zero.
  blink_ticks_ = 0;
  blink_timer_->SetEnabled(true);
}

void TStandardPreview::BlinkTick() {
  // Ticks 1 to 8 repaint; the ninth stops the blinking, about 2.25 seconds after the match is
  // shown.
  if (++blink_ticks_ >= kBlinkTicks) {
    StopBlinking();
    return;
  }
  paint_panel_->Invalidate();
}

void TStandardPreview::StopBlinking() {
  // Does nothing while the timer is off. Otherwise it repaints once, so the view is drawn with the
  // timer off.
  if (blink_timer_ == nullptr || !blink_timer_->Enabled()) return;
  blink_timer_->SetEnabled(false);
  blink_ticks_ = 0;
  if (paint_panel_ != nullptr) paint_panel_->Invalidate();
}

// ---- the slot -------------------------------------------------------------------------------

void RegisterStandardPreview() {
  // The application is initialised first, so Screen exists to take the hand cursor the paint panel
  // uses. The factory then makes each report's preview window a TStandardPreview.
  vcl::InitApplication();
  if (vcl::Screen != nullptr) vcl::Screen->SetCursors(crPreviewHand, QCursor(Qt::OpenHandCursor));
  KvPreviewFormClass() = [](vcl::TComponent *owner) -> TkvPreview * { return new TStandardPreview(owner); };
}

}  // namespace report
