// The page control, its tab sheets and the status bar (see comctrls.h).
#include "platform/vcl/comctrls.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>

#include "platform/vcl/ctrlsupport.h"
#include "platform/vcl/reportfailures.h"

namespace vcl {

// --- TTabSheet ------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent *owner) : TWinControl(owner) {
  // A sheet accepts child controls and starts hidden, because only the page control's active page
  // is shown. alClient makes it fill the page control's client area, which AdjustClientRect
  // shrinks to below the tab bar.
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  TControl::SetVisible(false);
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  // Takes the sheet out of the page control's pages_ list. If it was the active page, RemovePage
  // shows the next one.
  if (page_control_ != nullptr) page_control_->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl *parent) {
  // The old page control is read before TWinControl::SetParent runs. That way a sheet moved from
  // one page control to another leaves the old list and joins the new one. A parent that is not a
  // page control leaves the sheet in no page list at all.
  TPageControl *old = page_control_;
  TWinControl::SetParent(parent);
  auto *pc = dynamic_cast<TPageControl *>(parent);
  if (pc == old) return;
  if (old != nullptr) old->RemovePage(this);
  // InsertPage appends, so a reparented sheet becomes the last page. It becomes the active page if
  // the page control had none.
  if (pc != nullptr) pc->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl *page_control) { SetParent(page_control); }

int TTabSheet::PageIndex() const {
  // Position in the full page list, hidden tabs included; -1 without a page control.
  if (page_control_ == nullptr) return -1;
  const auto &p = page_control_->pages_;
  return static_cast<int>(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int index) {
  if (page_control_ != nullptr) page_control_->MovePage(this, index);
}

int TTabSheet::TabIndex() const {
  // Position among the visible tabs only, which is the index the QTabBar uses; -1 when the tab is
  // hidden. Example: with pages A, B (hidden), C, page C has PageIndex 2 and TabIndex 1.
  if (page_control_ == nullptr || !tab_visible_) return -1;
  const auto tabs = page_control_->VisibleTabs();
  return static_cast<int>(std::find(tabs.begin(), tabs.end(), this) - tabs.begin());
}

void TTabSheet::SetTabVisible(bool value) {
  // Only a real change rebuilds the tab bar.
  if (value == tab_visible_) return;
  tab_visible_ = value;
  if (page_control_ != nullptr) page_control_->UpdateTabs();
}

void TTabSheet::CMTextChanged(TMessage &m) {
  TWinControl::CMTextChanged(m);
  // A new caption reaches the tab text through UpdateTabs.
  if (page_control_ != nullptr) page_control_->UpdateTabs();
}

void TTabSheet::CMVisibleChanged(TMessage &m) {
  TWinControl::CMVisibleChanged(m);
  // These events follow each visibility change. ShowPage causes one on the new page and one on the
  // old page when the active page switches.
  if (Visible() && OnShow) OnShow(this);
  if (!Visible() && OnHide) OnHide(this);
}

// --- TPageControl ---------------------------------------------------------------------------

TPageControl::TPageControl(TComponent *owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // The pages may outlive us (another owner): they forget us first.
  for (TTabSheet *p : pages_) p->page_control_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

TTabSheet *TPageControl::Pages(int index) const {
  // Indices outside 0..PageCount()-1 go to rtl::ListIndexError before the vector is touched.
  if (index < 0 || index >= PageCount()) rtl::ListIndexError(index);
  return pages_[static_cast<size_t>(index)];
}

QWidget *TPageControl::CreateWidget(QWidget *parent_widget) {
  QWidget *w = TWinControl::CreateWidget(parent_widget);
  // The tab bar is a child of the control's own widget. WMSize and SetTabHeight place it across
  // the top tab_height_ pixels, and the pages lie below it.
  tab_bar_ = new QTabBar(w);
  // With NoFocus the keyboard focus stays on the pages; Ctrl+Tab switching comes through
  // CMDialogKey instead.
  tab_bar_->setFocusPolicy(Qt::NoFocus);
  tab_bar_->setDrawBase(true);
  tab_bar_->setExpanding(false);
  QObject::connect(tab_bar_, &QTabBar::currentChanged, w, [this](int index) {
    // While UpdateTabs rebuilds the bar, updating_tabs_ is set, so the bar's own index changes are
    // not taken as a user's choice. A user's click runs UserSelectTab through ReportFailures, so a
    // failure in it is reported there and does not propagate into Qt's signal.
    if (!updating_tabs_) ReportFailures(this, [this, index] { UserSelectTab(index); });
  });
  return w;
}

void TPageControl::InitWidget() {
  TWinControl::InitWidget();
  // Tabs for sheets inserted before the widget existed appear here, once the bar has been made.
  UpdateTabs();
}

void TPageControl::WMSize(TMessage &m) {
  TWinControl::WMSize(m);
  if (tab_bar_ != nullptr) tab_bar_->setGeometry(0, 0, Width(), tab_height_);
}

void TPageControl::CMDialogKey(TMessage &m) {
  const TShiftState shift = KeyDataToShiftState(m.LParam);
  QWidget *focus = QApplication::focusWidget();
  // Focus counts as inside when it is on the page control's widget or on any widget within it.
  const bool inside = HandleAllocated() && focus != nullptr && (focus == Handle() || Handle()->isAncestorOf(focus));
  // Ctrl+Tab goes forward and Ctrl+Shift+Tab goes backward. Result 1 marks the key as handled, so
  // the base dialog-key handling is skipped.
  if (m.CharCode() == VK_TAB && shift.Contains(ssCtrl) && inside) {
    SelectNextPage(!shift.Contains(ssShift));
    m.Result = 1;
    return;
  }
  TWinControl::CMDialogKey(m);
}

void TPageControl::SetTabHeight(int value) {
  // A negative height becomes zero. AlignControls then lays the pages out again, because the
  // client area depends on tab_height_.
  tab_height_ = std::max(value, 0);
  if (tab_bar_ != nullptr) tab_bar_->setGeometry(0, 0, Width(), tab_height_);
  AlignControls();
}

void TPageControl::AdjustClientRect(TRect &rect) const {
  // Example: a tab height of 20 and the rect (0,0,289,193) give (2,22,287,191). The pages start
  // below the tabs, with a two-pixel margin on every side.
  rect.Top += tab_height_;
  InflateRect(rect, -2, -2);
}

std::vector<TTabSheet *> TPageControl::VisibleTabs() const {
  std::vector<TTabSheet *> tabs;
  for (TTabSheet *p : pages_)
    if (p->tab_visible_) tabs.push_back(p);
  return tabs;
}

QStringList TPageControl::TabCaptions() const {
  QStringList list;
  for (TTabSheet *p : VisibleTabs()) list << p->Caption();
  return list;
}

void TPageControl::UpdateTabs() {
  // There is no bar before the widget exists; InitWidget calls this again once it does.
  if (tab_bar_ == nullptr) return;
  updating_tabs_ = true;
  // The bar is grown or shrunk to one tab per visible sheet, and every text is then rewritten.
  // Tabs are therefore matched to sheets by position only.
  const auto tabs = VisibleTabs();
  while (tab_bar_->count() > static_cast<int>(tabs.size())) tab_bar_->removeTab(tab_bar_->count() - 1);
  while (tab_bar_->count() < static_cast<int>(tabs.size())) tab_bar_->addTab(QString());
  for (size_t i = 0; i < tabs.size(); ++i) {
    // The tab shows the caption with its accelerator mark as Qt writes it.
    tab_bar_->setTabText(static_cast<int>(i), tabs[i]->Caption());
  }
  // The value is -1 when no page is active or the active page's tab is hidden; the bar then has no
  // current tab.
  const int current = active_ != nullptr ? active_->TabIndex() : -1;
  tab_bar_->setCurrentIndex(current);
  updating_tabs_ = false;
}

void TPageControl::InsertPage(TTabSheet *page) {
  // page_control_ is set before UpdateTabs, so PageIndex and TabIndex of the new page already work
  // there.
  page->page_control_ = this;
  pages_.push_back(page);
  UpdateTabs();
  // The first page becomes the active one, as a newly made page control
  // shows its first page.
  if (active_ == nullptr) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet *page) {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  TTabSheet *next = nullptr;
  if (page == active_) {
    // The successor is looked up while the page is still in the list, because FindNextPage starts
    // from its PageIndex. Hidden tabs count here. With only this page, the search comes back to it
    // and no page is shown.
    next = FindNextPage(page, true, false);
    if (next == page) next = nullptr;
  }
  pages_.erase(it);
  page->page_control_ = nullptr;
  if (page == active_) {
    active_ = nullptr;
    // While the page control itself is being destroyed, no other page is shown.
    if (!IsDestroying()) ShowPage(next);
  }
  UpdateTabs();
}

void TPageControl::MovePage(TTabSheet *page, int index) {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // The index is clamped after the erase, against the shorter list. Example: with three pages,
  // moving the first to index 5 leaves two pages, 5 clamps to 2, and the page goes last.
  index = std::clamp(index, 0, PageCount());
  pages_.insert(pages_.begin() + index, page);
  UpdateTabs();
}

void TPageControl::ShowPage(TTabSheet *page) {
  if (page == active_) return;
  TTabSheet *old = active_;
  // active_ is set before the visibility calls, so OnShow and OnHide handlers already see the new
  // active page. The new page is shown and raised before the old one is hidden.
  active_ = page;
  if (page != nullptr) {
    page->SetVisible(true);
    page->BringToFront();
  }
  if (old != nullptr) old->SetVisible(false);
  AlignControls();
  UpdateTabs();
}

void TPageControl::SetActivePage(TTabSheet *page) {
  if (page != nullptr && page->page_control_ != this)
    throw rtl::EInvalidOperation(QStringLiteral("The page belongs to another page control"));
  // Neither this method nor SetActivePageIndex asks OnChanging or raises OnChange; only
  // UserSelectTab does.
  ShowPage(page);
}

int TPageControl::ActivePageIndex() const { return active_ != nullptr ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  // -1 clears the active page; any other out-of-range index is ignored.
  if (index == -1) {
    ShowPage(nullptr);
    return;
  }
  if (index < 0 || index >= PageCount()) return;
  ShowPage(pages_[static_cast<size_t>(index)]);
}

TTabSheet *TPageControl::FindNextPage(TTabSheet *current, bool go_forward, bool check_tab_visible) const {
  if (pages_.empty()) return nullptr;
  const int n = PageCount();
  int start = current != nullptr ? current->PageIndex() : -1;
  // With no current page, start sits just before the first page in the search direction. Going
  // forward it is n-1, so the first step lands on 0; going backward it is 0, so the first step
  // lands on n-1.
  if (start < 0) start = go_forward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    // Example: with three pages and the current one at 2, forward gives (2+1)%3 = 0; backward from
    // 0 gives (0+3-1)%3 = 2.
    i = go_forward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet *p = pages_[static_cast<size_t>(i)];
    if (!check_tab_visible || p->tab_visible_) return p;
  }
  // The n-th step lands on start again, so the current page itself comes back when it is the only
  // match; callers treat that as having no other page. nullptr means no page qualifies.
  return nullptr;
}

bool TPageControl::CanChange() {
  bool allow = true;
  // The handler may set allow to false to keep the current page.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

void TPageControl::UserSelectTab(int tab_index) {
  const auto tabs = VisibleTabs();
  // The bar's index counts visible tabs only, so it is mapped back through VisibleTabs; an index
  // out of range does nothing.
  TTabSheet *target =
      tab_index >= 0 && tab_index < static_cast<int>(tabs.size()) ? tabs[static_cast<size_t>(tab_index)] : nullptr;
  if (target == nullptr || target == active_) return;
  if (!CanChange()) {
    UpdateTabs();  // the tab goes back to the page that stays
    return;
  }
  // OnChange runs after the new page is shown.
  ShowPage(target);
  Change();
}

void TPageControl::SelectNextPage(bool go_forward) {
  // Keyboard switching skips hidden tabs and goes through UserSelectTab, so OnChanging can veto it
  // just as it can veto a click.
  TTabSheet *next = FindNextPage(active_, go_forward, true);
  if (next == nullptr || next == active_) return;
  UserSelectTab(next->TabIndex());
}

// --- TStatusBar -----------------------------------------------------------------------------

void TStatusPanel::SetText(const QString &text) {
  if (text == text_) return;
  text_ = text;
  // Each panel setter repaints the whole bar.
  bar_->Invalidate();
}

void TStatusPanel::SetWidth(int width) {
  // A negative width becomes zero.
  width_ = std::max(width, 0);
  bar_->Invalidate();
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
  style_ = value;
  bar_->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment value) {
  alignment_ = value;
  bar_->Invalidate();
}

TStatusBar::TStatusBar(TComponent *owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
  SetParentColor(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel *TStatusBar::Panels(int index) const {
  if (index < 0 || index >= PanelCount()) rtl::ListIndexError(index);
  return panels_[static_cast<size_t>(index)].get();
}

TStatusPanel *TStatusBar::AddPanel() {
  // The bar owns its panels through unique_ptr. Pointers from AddPanel or Panels die with
  // ClearPanels or with the bar.
  panels_.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(this)));
  Invalidate();
  return panels_.back().get();
}

void TStatusBar::ClearPanels() {
  panels_.clear();
  Invalidate();
}

void TStatusBar::SetSimplePanel(bool value) {
  simple_panel_ = value;
  Invalidate();
}

void TStatusBar::SetSimpleText(const QString &text) {
  simple_text_ = text;
  Invalidate();
}

TRect TStatusBar::PanelRect(int index) const {
  int left = 0;
  // Each earlier panel takes its width plus a 2-pixel gap. Example: for widths 50, 80, 30 in a bar
  // 200 wide, panel 1 spans 52..132 and panel 2 spans 134..200.
  for (int i = 0; i < index && i < PanelCount(); ++i) left += panels_[static_cast<size_t>(i)]->width_ + 2;
  const bool last = index == PanelCount() - 1;
  // The last panel stretches to the bar's right edge; the others are cut off at that edge. The
  // right side never goes below the left, so no rect has a negative width.
  const int right = last ? Width() : std::min(Width(), left + Panels(index)->width_);
  return Rect(left, 0, std::max(left, right), Height());
}

void TStatusBar::Paint() {
  TCanvas *c = Canvas();
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(ClientRect());
  c->SetFont(Font());
  const auto draw = [c](TRect r, const QString &text, TAlignment alignment) {
    support::Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
    // The text keeps a 2-pixel margin inside the frame on the left and right.
    InflateRect(r, -2, 0);
    // With DT_NOPREFIX an '&' in panel text is drawn as it stands.
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (alignment == taCenter) flags |= DT_CENTER;
    if (alignment == taRightJustify) flags |= DT_RIGHT;
    // The text is drawn with a clear brush, so it gets no background box; the solid brush is
    // restored for the next panel's fill.
    c->Brush()->SetStyle(bsClear);
    DrawText(c, text, r, flags);
    c->Brush()->SetStyle(bsSolid);
  };
  // SimplePanel hides every panel and shows SimpleText across the whole bar.
  if (simple_panel_) {
    draw(ClientRect(), simple_text_, taLeftJustify);
    return;
  }
  for (int i = 0; i < PanelCount(); ++i) {
    TStatusPanel *panel = panels_[static_cast<size_t>(i)].get();
    // The handler gets the panel rect with its frame already drawn. An owner-draw panel without
    // OnDrawPanel is drawn as text.
    if (panel->style_ == psOwnerDraw && OnDrawPanel) {
      TRect r = PanelRect(i);
      support::Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
      OnDrawPanel(this, panel, r);
      continue;
    }
    draw(PanelRect(i), panel->text_, panel->alignment_);
  }
}

ORBISCA_PUBLISHED(TTabSheet, TWinControl) {
  p.Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
  p.Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex);
  p.Property("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(-1);
}

ORBISCA_PUBLISHED(TPageControl, TWinControl) {
  p.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  p.Event("OnChange", &TPageControl::OnChange);
  p.Event("OnChanging", &TPageControl::OnChanging);
}

// --- TUpDown --------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent *owner) : TCustomControl(owner) {
  SetWidth(16);   // NOLINT(readability-magic-numbers)
  SetHeight(24);  // NOLINT(readability-magic-numbers)
}

void TUpDown::SetMin(int value) {
  // A changed bound clamps the current position again and writes it to the associate.
  min_ = value;
  SetPosition(position_);
}

void TUpDown::SetMax(int value) {
  max_ = value;
  SetPosition(position_);
}

void TUpDown::SetPosition(int value) {
  // The bounds may come in either order: with Min 10 and Max 0, a value of 15 becomes 10.
  // std::clamp is always given lo <= hi.
  position_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  WriteAssociate();
}

void TUpDown::SetAssociate(TWinControl *control) {
  // Assigning the same control, or the up-down itself, changes nothing.
  if (control == associate_ || control == this) return;
  if (associate_ != nullptr) associate_->RemoveFreeNotification(this);
  associate_ = control;
  if (control == nullptr) return;
  // The free notification lets Notification clear associate_ when that control is freed.
  control->FreeNotification(this);
  // The pair keeps the control's place and width: the arrows take the
  // right end of it.
  if (control->Parent() != nullptr && Parent() != control->Parent()) SetParent(control->Parent());
  const int w = Width();
  // Example: an edit at left 8 with width 100, and arrows 16 wide. The edit becomes 84 wide and
  // the arrows sit at left 92, with the edit's top and height.
  control->SetWidth(std::max(0, control->Width() - w));
  SetBounds(control->Left() + control->Width(), control->Top(), w, control->Height());
  WriteAssociate();
}

void TUpDown::ReadAssociate() {
  if (associate_ == nullptr) return;
  bool ok = false;
  // Text typed into the associate is taken first, so a step starts from it. Text that is not an
  // integer leaves position_ as it was.
  const int typed = associate_->Text().trimmed().toInt(&ok);
  if (ok) position_ = std::clamp(typed, std::min(min_, max_), std::max(min_, max_));
}

void TUpDown::WriteAssociate() {
  if (associate_ != nullptr) associate_->SetText(QString::number(position_));
}

void TUpDown::Click(TUDBtnType button) {
  if (!Enabled()) return;
  ReadAssociate();
  // btNext adds Increment and btPrev subtracts it; SetPosition clamps the result and writes it
  // back to the associate.
  SetPosition(position_ + (button == btNext ? increment_ : -increment_));
  if (OnClick) OnClick(this, button);
}

void TUpDown::Notification(TComponent *component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove && component == associate_) associate_ = nullptr;
}

void TUpDown::CMEnabledChanged(TMessage &message) {
  TCustomControl::CMEnabledChanged(message);
  // The arrow colour depends on DrawsEnabled, so a change of enabled state repaints.
  Invalidate();
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  // The upper half steps up. Example: with height 24, y 11 gives btNext and y 12 gives btPrev.
  if (button == mbLeft) Click(y < Height() / 2 ? btNext : btPrev);
}

void TUpDown::KeyDown(int &key, TShiftState shift) {
  if (key == VK_UP || key == VK_DOWN) {
    Click(key == VK_UP ? btNext : btPrev);
    // Setting key to 0 keeps the base class from handling the arrow key again.
    key = 0;
    return;
  }
  TCustomControl::KeyDown(key, shift);
}

void TUpDown::Paint() {
  TCanvas *c = Canvas();
  const int half = Height() / 2;
  // DrawsEnabled also looks at the parents, so the arrows turn grey inside a disabled container.
  const TColor arrow = DrawsEnabled() ? clBtnText : clGrayText;
  for (int i = 0; i < 2; ++i) {
    TRect r{0, i == 0 ? 0 : half, Width(), i == 0 ? half : Height()};
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
    support::Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // The upper arrow points up with its tip 2 pixels above the centre; the lower arrow points
    // down.
    const int tip = i == 0 ? cy - 2 : cy + 2, base = i == 0 ? cy + 1 : cy - 1;
    c->Brush()->SetColor(arrow);
    c->Pen()->SetColor(arrow);
    c->Polygon({{cx - 3, base}, {cx + 3, base}, {cx, tip}});
  }
}

ORBISCA_PUBLISHED(TUpDown, TCustomControl) {
  p.Property("Min", &TUpDown::Min, &TUpDown::SetMin).Default(0);
  p.Property("Max", &TUpDown::Max, &TUpDown::SetMax).Default(100);  // NOLINT(readability-magic-numbers)
  p.Property("Increment", &TUpDown::Increment, &TUpDown::SetIncrement).Default(1);
  p.Property("Position", &TUpDown::Position, &TUpDown::SetPosition).Default(0);
}

ORBISCA_PUBLISHED(TStatusBar, TWinControl) {
  p.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
  p.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
}

namespace {
// The lambda runs once during static initialisation; the bool exists only to make it run.
[[maybe_unused]] const bool kComClassesRegistered = [] {
  RegisterClass<TTabSheet>();
  RegisterClass<TPageControl>();
  RegisterClass<TUpDown>();
  RegisterClass<TStatusBar>();
  return true;
}();
}  // namespace

}  // namespace vcl
