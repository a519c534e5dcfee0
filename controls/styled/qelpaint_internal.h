// What the painting routines share, private to them (qelpaint.cpp,
// qelpaint_text.cpp): guards that give a canvas's state back.
#pragma once

#include "controls/styled/qelgraph.h"

namespace qel::detail {

// Puts the canvas's pen, brush and font colour back as they were when the
// routine started, whatever happens in between.
class CanvasStateGuard {
 public:
  explicit CanvasStateGuard(TCanvas *canvas) : canvas_(canvas) {
    pen_.Assign(canvas->Pen());
    brush_.Assign(canvas->Brush());
    font_color_ = canvas->Font()->Color();
  }
  ~CanvasStateGuard() {
    canvas_->Pen()->Assign(&pen_);
    canvas_->Brush()->Assign(&brush_);
    canvas_->Font()->SetColor(font_color_);
  }
  CanvasStateGuard(const CanvasStateGuard &) = delete;
  CanvasStateGuard &operator=(const CanvasStateGuard &) = delete;

 private:
  TCanvas *canvas_;
  vcl::TPen pen_;
  vcl::TBrush brush_;
  TColor font_color_;
};

// Limits drawing to a rectangle and gives the previous clipping back.
class ClipGuard {
 public:
  ClipGuard(TCanvas *canvas, const TRect &r) : canvas_(canvas), previous_(canvas->ClipRect()) {
    canvas->IntersectClipRect(r);
  }
  ~ClipGuard() { canvas_->SetClipRect(previous_); }
  ClipGuard(const ClipGuard &) = delete;
  ClipGuard &operator=(const ClipGuard &) = delete;

 private:
  TCanvas *canvas_;
  TRect previous_;
};

}  // namespace qel::detail
