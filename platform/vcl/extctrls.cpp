// Bevel, image, timer, group box, radio buttons, notebook and scroll box
// (see extctrls.h).
#include "platform/vcl/extctrls.h"

#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <map>

#include "platform/vcl/ctrlsupport.h"
#include "platform/vcl/reportfailures.h"
#include "platform/vcl/stdctrls.h"

namespace vcl {

using support::Frame3D;

// --- TBevel -------------------------------------------------------------------------------------

TBevel::TBevel(TComponent *owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

// Each setter of the bevel only stores the value and invalidates; the new look appears on the next
// Paint.
void TBevel::SetShape(TBevelShape value) {
  shape_ = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  style_ = value;
  Invalidate();
}

// The style sets the colour order: lowered passes the shadow colour first and the highlight
// second, raised swaps them, and every shape uses first and second in that order.
void TBevel::Paint() {
  TCanvas *c = Canvas();
  const TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  TRect r = ClientRect();
  // Each call sets the pen colour and then draws one line from (x1, y1) to (x2, y2).
  const auto line = [c](TColor colour, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(colour);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  const int w = Width(), h = Height();
  switch (shape_) {
    case bsBox:
      Frame3D(c, r, first, second, 1);
      break;
    // Two one-pixel frames, one pixel apart, make a double line. For a 50x50 client rect the outer
    // frame is (0,0,49,49) in the first colour and the inner one is (1,1,50,50) in the second.
    case bsFrame: {
      TRect outer = r;
      outer.Right--, outer.Bottom--;
      Frame3D(c, outer, first, first, 1);
      TRect inner = r;
      inner.Left++, inner.Top++;
      Frame3D(c, inner, second, second, 1);
      break;
    }
    // Each line shape is two adjacent one-pixel lines. The bottom and right shapes start at h-2 or
    // w-2, so both lines stay inside the control.
    case bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    // A spacer paints nothing and only takes up room.
    case bsSpacer:
      break;
  }
}

// --- TImage ---------------------------------------------------------------------------------------

TImage::TImage(TComponent *owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
  SetBounds(0, 0, 105, 105);
  // Every change to the picture goes through PictureChanged, which applies AutoSize and repaints.
  picture_->OnChange = [this](TPicture *) { PictureChanged(); };
}

// The closure captures this, and picture_ is destroyed after this body runs. Clearing the callback
// first keeps the picture from calling back into the half-destroyed image.
TImage::~TImage() { picture_->OnChange = nullptr; }

// The image keeps its own picture object; the argument goes to its Assign and is not stored.
void TImage::SetPicture(const TPicture *picture) { picture_->Assign(picture); }

// Only a picture with positive width and height resizes the control, and the top-left corner stays
// where it is. An empty picture leaves the bounds alone but still repaints.
void TImage::PictureChanged() {
  if (auto_size_ && picture_->Width() > 0 && picture_->Height() > 0)
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  Invalidate();
}

void TImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}
void TImage::SetProportional(bool value) {
  proportional_ = value;
  Invalidate();
}
void TImage::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}
void TImage::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}
// Turning AutoSize on fits the control to the current picture at once. Turning it off keeps the
// current size.
void TImage::SetAutoSize(bool value) {
  auto_size_ = value;
  if (value) PictureChanged();
}

// Stretch always scales the picture. Proportional alone scales it only when it is larger than the
// control, so it only ever shrinks. 64-bit products keep large sizes from overflowing. Example: a
// 200x100 picture, proportional, in a 100x100 control gives 100*100=10000 < 100*200=20000, so
// h=100*100/200=50 and w=100.
TRect TImage::DestRect() const {
  int w = picture_->Width(), h = picture_->Height();
  const int cw = Width(), ch = Height();
  // A picture with no size gives an empty rectangle.
  if (w <= 0 || h <= 0) return Rect(0, 0, 0, 0);
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_) {
      // The larger ratio decides, so the whole picture fits.
      if (static_cast<long long>(cw) * h < static_cast<long long>(ch) * w) {
        h = static_cast<int>(static_cast<long long>(h) * cw / w);
        w = cw;
      } else {
        w = static_cast<int>(static_cast<long long>(w) * ch / h);
        h = ch;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  // Centring offsets by half the space left over. If the picture is wider than the control and not
  // scaled (cw=100, w=140), the left edge is -20, so it is clipped equally on both sides.
  if (center_) return Bounds((cw - w) / 2, (ch - h) / 2, w, h);
  return Rect(0, 0, w, h);
}

// The graphic's Transparent flag is switched to the image's setting only for the draw and then
// restored, so the graphic's own setting outlives painting.
void TImage::Paint() {
  TGraphic *g = picture_->Graphic();
  if (g == nullptr || g->Empty()) return;
  const bool was = g->Transparent();
  if (transparent_ != was) const_cast<TGraphic *>(g)->SetTransparent(transparent_);
  Canvas()->StretchDraw(DestRect(), g);
  if (transparent_ != was) const_cast<TGraphic *>(g)->SetTransparent(was);
}

// --- TTimer ---------------------------------------------------------------------------------------

namespace {

// Each Start makes a parentless QTimer under a new id. Ids count up from 1 and are never reused,
// so 0 can mean "no timer" to callers.
class QtTimerService : public TTimerService {
 public:
  int Start(int interval_ms, std::function<void()> tick) override {
    auto *t = new QTimer();
    t->setInterval(interval_ms);
    // The timer itself is the connection's context object, so ticks stop being delivered once that
    // QTimer is deleted.
    QObject::connect(t, &QTimer::timeout, t, std::move(tick));
    const int id = ++next_;
    timers_[id] = t;
    t->start();
    return id;
  }
  void Stop(int id) override {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // deleteLater rather than delete lets Stop run inside that same timer's timeout, for example
    // when a handler disables its own timer.
    it->second->deleteLater();
    timers_.erase(it);
  }

 private:
  int next_ = 0;
  std::map<int, QTimer *> timers_;
};

TTimerService *g_service = nullptr;

}  // namespace

// Only the pointer is stored; ownership stays with the caller.
void SetTimerService(TTimerService *service) { g_service = service; }

// An installed service wins. Otherwise the one shared Qt service is used, created on first call.
TTimerService *GetTimerService() {
  // Never destroyed: its timers belong to Qt, which is gone at static
  // destruction.
  static auto *qt_service = new QtTimerService;
  return g_service != nullptr ? g_service : qt_service;
}

// With the default Enabled and Interval the timer starts at construction, unless it is being
// designed.
TTimer::TTimer(TComponent *owner) : TComponent(owner) { Restart(); }

// The flag is cleared first so that a tick still held by the service cannot reach Tick on a freed
// timer. Stop goes to the service that started the timer.
TTimer::~TTimer() {
  *alive_ = false;
  if (id_ != 0) service_->Stop(id_);
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Restart();
}

void TTimer::SetInterval(int value) {
  if (value == interval_) return;
  interval_ = value;
  Restart();
}

// The old timer is always stopped. A new one starts only when the timer is enabled, the interval
// is positive and it is not being designed. service_ records which service started it, so a later
// SetTimerService does not redirect Stop.
void TTimer::Restart() {
  if (id_ != 0) service_->Stop(id_);
  id_ = 0;
  if (!enabled_ || interval_ <= 0 || IsDesigning()) return;
  service_ = GetTimerService();
  // The closure holds its own share of the flag, so it can check it even after the timer is
  // destroyed.
  const std::shared_ptr<bool> alive = alive_;
  id_ = service_->Start(interval_, [this, alive] {
    if (*alive) Tick();
  });
}

void TTimer::Tick() {
  if (!OnTimer) return;
  // A copy runs: the handler may free the timer, and its own closure with it.
  const TNotifyEvent handler = OnTimer;
  // The handler runs through ReportFailures with this timer as the sender.
  ReportFailures(this, [this, &handler] { handler(this); });
}

// --- TGroupBox --------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent *owner) : TCustomControl(owner) {
  // A group box can hold child controls and paints its whole area.
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csOpaque});
  SetBounds(0, 0, 185, 105);
}

// Example: the 185x105 default rect (0,0,185,105) becomes (0,15,185,105) and then (2,17,183,103).
void TGroupBox::AdjustClientRect(TRect &rect) const {
  // Below the caption line, inside the frame.
  rect.Top += 15;
  InflateRect(rect, -2, -2);
}

// The frame starts half a text height down, so the top frame line runs through the caption's
// middle. The caption rectangle at x=8 is filled with the background to erase the line behind the
// text.
void TGroupBox::Paint() {
  TCanvas *c = Canvas();
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(ClientRect());
  const int th = c->TextHeight("0");
  TRect frame = Rect(0, th / 2, Width(), Height());
  TRect inner = frame;
  inner.Left++, inner.Top++;
  Frame3D(c, inner, clBtnHighlight, clBtnHighlight, 1);
  frame.Right--, frame.Bottom--;
  Frame3D(c, frame, clBtnShadow, clBtnShadow, 1);
  if (!Caption().isEmpty()) {
    // The width is measured with the '&' marks removed, since they are not drawn as characters; 2
    // extra pixels give a margin.
    TRect tr = Rect(8, 0, 8 + c->TextWidth(QString(Caption()).remove(u'&')) + 2, th);
    c->FillRect(tr);
    if (Enabled()) {
      DrawText(c, Caption(), tr, DT_LEFT | DT_SINGLELINE);
      return;
    }
    // A disabled group writes its caption engraved: the highlight one
    // pixel down and right, the shadow over it.
    const TColor ink = c->Font()->Color();
    c->Brush()->SetStyle(bsClear);
    TRect lit = tr;
    OffsetRect(lit, 1, 1);
    c->Font()->SetColor(clBtnHighlight);
    DrawText(c, Caption(), lit, DT_LEFT | DT_SINGLELINE);
    c->Font()->SetColor(clBtnShadow);
    DrawText(c, Caption(), tr, DT_LEFT | DT_SINGLELINE);
    c->Font()->SetColor(ink);
  }
}

// --- TRadioButton -------------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent *owner) : TWinControl(owner) {
  // OnClick does not come from mouse clicks here; SetChecked fires it through Click when the
  // button becomes checked.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents, csDoubleClicks});
  SetBounds(0, 0, 113, 17);
  SetTabStop(true);
}

QWidget *TRadioButton::CreateWidget(QWidget *parent_widget) {
  auto *b = new TControlWidget<QRadioButton>(this, parent_widget);
  b->setAutoExclusive(false);  // siblings are unchecked by SetChecked
  // updating_widget_ skips signals caused by our own setChecked calls. With auto-exclusion off, a
  // click on a checked button unchecks the Qt widget, so the widget is set back to checked while
  // checked_ stays true.
  QObject::connect(b, &QRadioButton::clicked, b, [this] {
    if (updating_widget_) return;
    ReportFailures(this, [this] {
      // A click never unchecks a radio button.
      if (!checked_)
        SetChecked(true);
      else if (!Radio()->isChecked()) {
        updating_widget_ = true;
        Radio()->setChecked(true);
        updating_widget_ = false;
      }
    });
  });
  return b;
}

QRadioButton *TRadioButton::Radio() const { return static_cast<QRadioButton *>(widget_); }

// A new widget takes the stored state. taLeftJustify maps to right-to-left layout, which puts the
// text left of the indicator.
void TRadioButton::InitWidget() {
  TWinControl::InitWidget();
  updating_widget_ = true;
  Radio()->setChecked(checked_);
  Radio()->setLayoutDirection(alignment_ == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
  updating_widget_ = false;
}

void TRadioButton::SetTextInWidget(const QString &text) {
  if (widget_ != nullptr) Radio()->setText(text);
}

// An unchanged value does nothing, so OnClick never repeats. Only checking fires Click and walks
// the siblings. The sibling calls pass false and return before their own loop or Click, so the
// recursion stops after one level.
void TRadioButton::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  if (widget_ != nullptr) {
    updating_widget_ = true;
    Radio()->setChecked(value);
    updating_widget_ = false;
  }
  if (!value) return;
  if (Parent() != nullptr)
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto *r = dynamic_cast<TRadioButton *>(Parent()->Controls(i)); r != nullptr && r != this)
        r->SetChecked(false);
  Click();
}

void TRadioButton::SetAlignment(TAlignment value) {
  alignment_ = value;
  if (widget_ != nullptr) Radio()->setLayoutDirection(value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// The control reports itself as a button and a radio button to dialog-key handling.
void TRadioButton::WMGetDlgCode(TMessage &m) { m.Result = DLGC_BUTTON | DLGC_RADIOBUTTON; }

// If the character is the caption's accelerator and the button can take focus, it takes focus and
// becomes checked. Result 1 marks the character as handled; any other character goes to the base
// class.
void TRadioButton::CMDialogChar(TMessage &m) {
  if (IsAccel(QChar(static_cast<char16_t>(m.CharCode())), Caption()) && CanFocus()) {
    SetFocus();
    SetChecked(true);
    m.Result = 1;
    return;
  }
  TWinControl::CMDialogChar(m);
}

// --- TRadioGroup ----------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent *owner) : TGroupBox(owner), items_(std::make_unique<rtl::TStringList>()) {
  // Any change to Items rebuilds the buttons.
  items_->OnChange = [this](rtl::TObject *) { UpdateButtons(); };
}

// The callback is cleared because items_ is destroyed after this body.
TRadioGroup::~TRadioGroup() {
  items_->OnChange = nullptr;
  // The buttons are ours (made with no owner).
  for (TRadioButton *b : buttons_) delete b;
  buttons_.clear();
}

// An out-of-range index goes to rtl::ListIndexError.
TRadioButton *TRadioGroup::Buttons(int index) const {
  if (index < 0 || index >= ButtonCount()) rtl::ListIndexError(index);
  return buttons_[static_cast<size_t>(index)];
}

// Extra buttons are removed from the end and new ones are parented to the group, with OnClick
// routed to ButtonClicked. updating_ makes the Clicks from SetChecked below not count as user
// picks. Example: with 3 items and index 2, cutting Items to 2 resets the index to -1 and unchecks
// all buttons.
void TRadioGroup::UpdateButtons() {
  updating_ = true;
  while (ButtonCount() > items_->Count()) {
    delete buttons_.back();
    buttons_.pop_back();
  }
  while (ButtonCount() < items_->Count()) {
    auto *b = new TRadioButton(nullptr);
    b->SetParent(this);
    b->OnClick = [this, b](rtl::TObject *) { ButtonClicked(b); };
    buttons_.push_back(b);
  }
  for (int i = 0; i < ButtonCount(); ++i) buttons_[static_cast<size_t>(i)]->SetCaption(items_->Get(i));
  if (item_index_ >= ButtonCount()) item_index_ = -1;
  for (int i = 0; i < ButtonCount(); ++i) buttons_[static_cast<size_t>(i)]->SetChecked(i == item_index_);
  updating_ = false;
  ArrangeButtons();
}

// Buttons fill column by column: 5 buttons in 2 columns give rows=3, with buttons 0-2 in column 0
// and 3-4 in column 1. For the default 185x105 box the inner rect is (2,17,183,103), col_w=173,
// and 3 buttons give row_h=28, placed at y 17, 45 and 73, each at most 20 high.
void TRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  TRect r = ClientRect();
  AdjustClientRect(r);
  const int cols = std::max(1, columns_);
  const int rows = (ButtonCount() + cols - 1) / cols;
  const int col_w = std::max(1, (r.Right - r.Left - 8) / cols);
  const int row_h = std::max(1, (r.Bottom - r.Top) / std::max(rows, 1));
  for (int i = 0; i < ButtonCount(); ++i) {
    const int col = i / rows, row = i % rows;
    buttons_[static_cast<size_t>(i)]->SetBounds(r.Left + 8 + col * col_w, r.Top + row * row_h, col_w,
                                                std::min(row_h, 20));
  }
}

// A resize lays the buttons out again after the group box handles it.
void TRadioGroup::WMSize(TMessage &m) {
  TGroupBox::WMSize(m);
  ArrangeButtons();
}

// Any index outside -1..ButtonCount-1 becomes -1, which clears the selection. Checking one button
// unchecks the others through TRadioButton::SetChecked. updating_ keeps the group's OnClick from
// firing when the index is set in code.
void TRadioGroup::SetItemIndex(int value) {
  if (value < -1 || value >= ButtonCount()) value = -1;
  if (value == item_index_) return;
  updating_ = true;
  item_index_ = value;
  if (value >= 0)
    buttons_[static_cast<size_t>(value)]->SetChecked(true);
  else
    for (TRadioButton *b : buttons_) b->SetChecked(false);
  updating_ = false;
}

// Columns are kept between 1 and 16.
void TRadioGroup::SetColumns(int value) {
  columns_ = std::clamp(value, 1, 16);
  ArrangeButtons();
}

// The group records the clicked button's position as ItemIndex and fires its own Click. Clicks
// during updates, and buttons not found in the list, are ignored.
void TRadioGroup::ButtonClicked(TRadioButton *button) {
  if (updating_) return;
  const auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it == buttons_.end()) return;
  item_index_ = static_cast<int>(it - buttons_.begin());
  Click();
}

// --- TNotebook ---------------------------------------------------------------------------------------------

TPage::TPage(TComponent *owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetAlign(alClient);
  TControl::SetVisible(false);
}

// Adding "Default" runs PagesChanged, which creates that page and shows it as page 0.
TNotebook::TNotebook(TComponent *owner) : TWinControl(owner), pages_(std::make_unique<rtl::TStringList>()) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetBounds(0, 0, 150, 150);
  pages_->OnChange = [this](rtl::TObject *) { PagesChanged(); };
  pages_->Add(QStringLiteral("Default"));
}

// Pages are made with no owner, so the notebook deletes them itself; the callback is cleared first
// because pages_ outlives this body.
TNotebook::~TNotebook() {
  pages_->OnChange = nullptr;
  for (TPage *p : page_controls_) delete p;
}

// Pages are removed only from the end, so the shown page survives unless it was cut off. The
// current index is kept, raised to 0 if it was -1 or lowered to the last page; 3 pages at index 2
// cut to 2 give index 1. Resetting page_index_ to -1 keeps SetPageIndex from returning early and
// from hiding a deleted page. OnPageChanged fires on every list change.
void TNotebook::PagesChanged() {
  while (static_cast<int>(page_controls_.size()) > pages_->Count()) {
    delete page_controls_.back();
    page_controls_.pop_back();
  }
  while (static_cast<int>(page_controls_.size()) < pages_->Count()) {
    auto *p = new TPage(nullptr);
    p->SetParent(this);
    page_controls_.push_back(p);
  }
  for (int i = 0; i < pages_->Count(); ++i) page_controls_[static_cast<size_t>(i)]->SetCaption(pages_->Get(i));
  const int index = page_index_ >= pages_->Count() ? pages_->Count() - 1 : std::max(page_index_, 0);
  page_index_ = -1;
  SetPageIndex(pages_->Count() > 0 ? index : -1);
}

TPage *TNotebook::Page(int index) const {
  if (index < 0 || index >= static_cast<int>(page_controls_.size())) rtl::ListIndexError(index);
  return page_controls_[static_cast<size_t>(index)];
}

// Out-of-range values and the current index change nothing. The new page is shown before the old
// one is hidden, and the layout is redone. OnPageChanged fires for changes made in code as well.
void TNotebook::SetPageIndex(int value) {
  if (value == page_index_ || value < -1 || value >= static_cast<int>(page_controls_.size())) return;
  if (value >= 0) page_controls_[static_cast<size_t>(value)]->SetVisible(true);
  if (page_index_ >= 0) page_controls_[static_cast<size_t>(page_index_)]->SetVisible(false);
  page_index_ = value;
  AlignControls();
  if (OnPageChanged) OnPageChanged(this);
}

QString TNotebook::ActivePage() const { return page_index_ >= 0 ? pages_->Get(page_index_) : QString(); }

// With duplicate names, IndexOf decides which page is shown; a name not in the list changes
// nothing.
void TNotebook::SetActivePage(const QString &name) {
  const int i = pages_->IndexOf(name);
  if (i >= 0) SetPageIndex(i);
}

// --- TScrollBox ------------------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent *owner) : TWinControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetBounds(0, 0, 185, 41);
}

// Both bars are children of the box's widget and never take focus. A bar moved by the user sets
// the matching position; updating_bars_ ignores moves caused by UpdateBars.
QWidget *TScrollBox::CreateWidget(QWidget *parent_widget) {
  QWidget *w = TWinControl::CreateWidget(parent_widget);
  hbar_ = new QScrollBar(Qt::Horizontal, w);
  vbar_ = new QScrollBar(Qt::Vertical, w);
  for (QScrollBar *bar : {hbar_, vbar_}) {
    bar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(bar, &QScrollBar::valueChanged, w, [this, bar](int v) {
      if (updating_bars_) return;
      if (bar == hbar_)
        SetHorzPosition(v);
      else
        SetVertPosition(v);
    });
  }
  UpdateBars();
  return w;
}

// Scrolled children are shifted left by hpos_, so adding hpos_ back gives their unscrolled extent.
// A child at Left -30, width 100, with hpos_ 30 reaches 100. Hidden children do not count.
int TScrollBox::ContentWidth() const {
  int right = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl *c = Controls(i);
    if (c->Visible()) right = std::max(right, c->Left() + c->Width() + hpos_);
  }
  return right;
}

int TScrollBox::ContentHeight() const {
  int bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl *c = Controls(i);
    if (c->Visible()) bottom = std::max(bottom, c->Top() + c->Height() + vpos_);
  }
  return bottom;
}

// A range is how far the content passes the client area, never below 0.
int TScrollBox::HorzRange() const { return std::max(0, ContentWidth() - ClientWidth()); }
int TScrollBox::VertRange() const { return std::max(0, ContentHeight() - ClientHeight()); }

// Only direct children move; deeper controls move with their parents.
void TScrollBox::ScrollBy(int dx, int dy) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl *c = Controls(i);
    c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
}

// Children move opposite to the position: going from 0 to 20 gives dx=-20. After the move the bars
// are updated.
void TScrollBox::SetHorzPosition(int value) {
  value = std::clamp(value, 0, HorzRange());
  if (value == hpos_) return;
  const int dx = hpos_ - value;
  hpos_ = value;
  ScrollBy(dx, 0);
  UpdateBars();
}

void TScrollBox::SetVertPosition(int value) {
  value = std::clamp(value, 0, VertRange());
  if (value == vpos_) return;
  const int dy = vpos_ - value;
  vpos_ = value;
  ScrollBy(0, dy);
  UpdateBars();
}

// The control's position is summed up through its parents into this box's coordinates. Past the
// right edge, the box scrolls just enough to show its right edge, but never past its left edge.
// With client width 100, x=150 and width 30, min(150,80)=80 puts it at 70..100. With x=50 and
// width 200, the scroll is 50 so the left edge shows.
void TScrollBox::ScrollInView(TControl *control) {
  if (control == nullptr || !ContainsControl(control) || control == this) return;
  // The control's rectangle in our client coordinates.
  int x = control->Left(), y = control->Top();
  for (TWinControl *p = control->Parent(); p != nullptr && p != this; p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
  if (x < 0)
    SetHorzPosition(hpos_ + x);
  else if (x + control->Width() > ClientWidth())
    SetHorzPosition(hpos_ + std::min(x, x + control->Width() - ClientWidth()));
  if (y < 0)
    SetVertPosition(vpos_ + y);
  else if (y + control->Height() > ClientHeight())
    SetVertPosition(vpos_ + std::min(y, y + control->Height() - ClientHeight()));
}

void TScrollBox::WMSize(TMessage &m) {
  TWinControl::WMSize(m);
  UpdateBars();
}

// Nothing happens before the widget exists. Each bar shows only when its range is positive, and
// its page step is the client size. When both bars show, each is shortened by the thickness so
// they do not overlap in the corner. raise() keeps them above the child widgets.
void TScrollBox::UpdateBars() {
  if (hbar_ == nullptr || vbar_ == nullptr) return;
  updating_bars_ = true;
  const int hr = HorzRange(), vr = VertRange();
  const int thick = kScrollBarThickness;
  const TRect area = ScrollBarArea();
  hbar_->setRange(0, hr);
  hbar_->setPageStep(std::max(1, ClientWidth()));
  hbar_->setValue(hpos_);
  hbar_->setVisible(hr > 0);
  hbar_->setGeometry(area.Left, area.Bottom - thick, area.Width() - (vr > 0 ? thick : 0), thick);
  vbar_->setRange(0, vr);
  vbar_->setPageStep(std::max(1, ClientHeight()));
  vbar_->setValue(vpos_);
  vbar_->setVisible(vr > 0);
  vbar_->setGeometry(area.Right - thick, area.Top, thick, area.Height() - (hr > 0 ? thick : 0));
  hbar_->raise();
  vbar_->raise();
  updating_bars_ = false;
}

// Each Default here matches the initial value of the field behind the property.
ORBISCA_PUBLISHED(TBevel, TControl) {
  p.Property("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
  p.Property("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
}

ORBISCA_PUBLISHED(TImage, TControl) {
  p.Property("Picture", &TImage::Picture, &TImage::SetPicture);
  p.Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
  p.Property("Center", &TImage::Center, &TImage::SetCenter).Default(false);
  p.Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
  p.Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
}

ORBISCA_PUBLISHED(TTimer, TComponent) {
  p.Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  p.Property("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  p.Event("OnTimer", &TTimer::OnTimer);
}

ORBISCA_PUBLISHED(TRadioButton, TWinControl) {
  p.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
}

ORBISCA_PUBLISHED(TRadioGroup, TWinControl) {
  p.Property("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
  p.Property("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
  p.Property("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
}

ORBISCA_PUBLISHED(TNotebook, TWinControl) {
  p.Property("Pages", &TNotebook::Pages, &TNotebook::SetPages);
  p.Property("PageIndex", &TNotebook::PageIndex, &TNotebook::SetPageIndex);
}

namespace {
// The registrations run once, while this file's statics are initialised.
[[maybe_unused]] const bool kExtClassesRegistered = [] {
  RegisterClass<TBevel>();
  RegisterClass<TImage>();
  RegisterClass<TTimer>();
  RegisterClass<TGroupBox>();
  RegisterClass<TRadioButton>();
  RegisterClass<TRadioGroup>();
  RegisterClass<TNotebook>();
  RegisterClass<TScrollBox>();
  return true;
}();
}  // namespace

}  // namespace vcl
