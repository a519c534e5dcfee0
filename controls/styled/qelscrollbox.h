// The styled scroll box: the control library's scroll box with a bevel in
// place of the system border, taking part in the background protocol of
// the styled controls (qelcontrol.h), so transparent styled children
// inside it show an ancestor's background picture through it.
//
// Children are moved when the box scrolls, so their own move handling
// repaints their background; the box itself only has to tell them when
// its own background changed.
#pragma once

#include <QPointer>
#include <memory>

#include "controls/styled/qelpanel.h"
#include "platform/vcl/extctrls.h"

namespace qel {

// The scroll box's bevel: created in the Windows mode, with its support
// flag set.
class TQELScrollBoxBevel : public TQELBevel {
  ORBISCA_CLASS(TQELScrollBoxBevel, TQELBevel)

 public:
  TQELScrollBoxBevel() {
    SetSupported(true);
    SetMode(bmWindows);
  }
};

class TQELCustomScrollBox : public vcl::TScrollBox {
  ORBISCA_CLASS(TQELCustomScrollBox, vcl::TScrollBox)

 public:
  explicit TQELCustomScrollBox(vcl::TComponent *owner);
  ~TQELCustomScrollBox() override;

  TQELBevel *Bevel() const { return bevel_.get(); }
  void SetBevel(const TQELBevel *bevel) { bevel_->Assign(bevel); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool RedrawWhileScrolling() const { return redraw_scrolling_; }
  void SetRedrawWhileScrolling(bool v) { redraw_scrolling_ = v; }
  int ScrollStep() const { return scroll_step_; }
  void SetScrollStep(int v) { scroll_step_ = qMax(1, v); }
  vcl::TFormBorderStyle BorderStyle() const { return vcl::bsNone; }
  TQELAboutVar About() const { return QStringLiteral("Orbisca styled components"); }
  void SetAbout(const TQELAboutVar &) {}

  // The thickness of the frame at the left/top and right/bottom: the
  // bevel's, or the client edge the Windows mode stands for.
  int FrameExtent() const;
  int FrameRightBottomExtent() const;

  // --- background protocol ---
  bool ShowsBackground() const;
  vcl::TBitmap *BackgroundBitmap() const;
  // Maps a point of the box's client area into the background bitmap.
  vcl::TPoint BackOrigin(const vcl::TPoint &p) const;
  bool DrawBackground(TCanvas *canvas, const TRect &rect, const vcl::TPoint &origin);

  // Called after the background; not published.
  TNotifyEvent OnPaint;

  // Tells the box it scrolled (the scroll-bar positions changed): repaints
  // and notifies the children every step-count-th time, or at the end.
  // Called for every step the user scrolls with a scroll bar, and with
  // `end_of_scroll` when the bar is let go; scrolling in code moves the
  // children, which repaint themselves.
  void Scrolled(bool end_of_scroll);
  void AdjustClientRect(TRect &rect) const override;
  void WndProc(vcl::TMessage &message) override;

  // Paints what lies outside the client area: the background, the bevel
  // round the whole window and the square between the two scroll bars.
  void PaintFrame(TCanvas *canvas);

 protected:
  bool CustomPainted() const override { return true; }
  void PaintWidget(QPainter *painter, const QRect &area) override;
  // Inside the bevel.
  TRect ScrollBarArea() const override;
  QWidget *CreateWidget(QWidget *parent_widget) override;

 private:
  class TFrameCover;
  class TBarWatcher;
  void NotifyChildren(unsigned message);
  // Repaints the box and its frame.
  void Refresh();
  // The frame's cover takes the frame's shape (and the corner's when both
  // bars show) and stays above the children and the bars.
  void UpdateFrameCover();
  void BarReleased();
  void BarValueChanged();
  std::unique_ptr<TQELScrollBoxBevel> bevel_;
  std::unique_ptr<TCanvas> canvas_;
  std::unique_ptr<TCanvas> frame_canvas_;
  // The frame lies over the children as a window's border lies over its
  // client area: a widget of the frame's shape above them paints it.
  QPointer<QWidget> cover_;
  QPointer<QObject> watcher_;
  bool transparent_ = false;
  bool redraw_scrolling_ = true;
  int scroll_step_ = 1;
  int scroll_counter_ = 0;
  bool bar_action_ = false;       // the user moved a bar; its value follows
  bool scrolled_by_bar_ = false;  // since the bar was pressed
};

// What a parent offers to its transparent styled children: whether it has
// a background picture (a styled control, a styled scroll box, a form with
// a form shape), the picture, and where a child at `pos` lies in it.
bool ParentOffersBackground(const vcl::TWinControl *parent);
vcl::TBitmap *ParentBackBitmap(const vcl::TWinControl *parent);
vcl::TPoint ParentBackOrigin(const vcl::TWinControl *parent, const vcl::TPoint &pos);

}  // namespace qel
