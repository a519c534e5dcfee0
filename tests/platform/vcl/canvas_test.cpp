// The canvas keeps the platform's pixel rules: rectangles leave out their
// right and bottom edge, lines their end point, text sits by its top-left
// corner; raster operations and the focus rectangle invert and restore.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "platform/vcl/graphics.h"

using namespace vcl;

namespace {

// A white bitmap of the given size.
std::unique_ptr<TBitmap> White(int w, int h) {
  // The checks rely on a freshly constructed TBitmap being white; Inked and the pixel checks treat
  // white as blank.
  auto b = std::make_unique<TBitmap>(w, h);
  return b;
}

// Every pixel that is not white, as a bounding rectangle (empty if none).
TRect Inked(TBitmap &b) {
  // Starts inverted so the first inked pixel sets all four sides. Right and Bottom take x + 1 and
  // y + 1, so the result is exclusive like the canvas's rectangles: a single inked pixel at (3, 4)
  // gives (3, 4, 4, 5).
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const QImage &img = b.Image();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  // A Left still at its start value means no pixel was inked.
  return r.Left == INT32_MAX ? TRect{} : r;
}

}  // namespace

TEST(Canvas, RectangleCoversLeftTopToRightBottomExclusive) {
  auto b = White(20, 20);
  TCanvas *c = b->Canvas();
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clRed);
  // The shape covers x 2 to 9 and y 3 to 7; the pen draws the outermost ring of that area and the
  // brush fills the rest.
  c->Rectangle(2, 3, 10, 8);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x < 10 && y >= 3 && y < 8;
      const bool frame = inside && (x == 2 || x == 9 || y == 3 || y == 7);
      const TColor want = !inside ? clWhite : frame ? clBlack : clRed;
      ASSERT_EQ(c->Pixel(x, y), want) << x << "," << y;
    }
  }
}

TEST(Canvas, FillAndFrameStayInsideTheRectangle) {
  auto b = White(12, 12);
  TCanvas *c = b->Canvas();
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(1, 1, 5, 5));
  EXPECT_EQ(Inked(*b), Rect(1, 1, 5, 5));
  c->Brush()->SetColor(clGreen);
  // FrameRect paints a one-pixel ring in the brush colour from 6 to 10, while 11 and the middle
  // pixel (8, 8) stay untouched.
  c->FrameRect(Rect(6, 6, 11, 11));
  EXPECT_EQ(c->Pixel(6, 6), clGreen);
  EXPECT_EQ(c->Pixel(10, 10), clGreen);
  EXPECT_EQ(c->Pixel(8, 8), clWhite);
  EXPECT_EQ(c->Pixel(11, 11), clWhite);
  // A clear brush fills nothing.
  c->Brush()->SetStyle(bsClear);
  c->FillRect(Rect(0, 6, 5, 11));
  EXPECT_EQ(c->Pixel(2, 8), clWhite);
}

TEST(Canvas, RectangleWithoutPenFillsOnePixelLess) {
  auto b = White(10, 10);
  TCanvas *c = b->Canvas();
  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clBlack);
  c->Rectangle(0, 0, 5, 5);
  // Without a pen the fill stops one pixel short on the right and bottom, so only rows and columns
  // 0 to 3 are inked.
  EXPECT_EQ(Inked(*b), Rect(0, 0, 4, 4));
}

TEST(Canvas, LineLeavesOutItsEndPoint) {
  auto b = White(10, 10);
  TCanvas *c = b->Canvas();
  c->MoveTo(1, 1);
  c->LineTo(6, 1);
  // Pixels 1 to 5 are inked, so the end point (6, 1) stays white even though the pen moves to it.
  EXPECT_EQ(Inked(*b), Rect(1, 1, 6, 2));
  EXPECT_EQ(c->PenPos(), Point(6, 1));
  // A diagonal ends one pixel short too, and the next segment starts there.
  c->MoveTo(0, 3);
  c->LineTo(4, 7);
  // The last pixel drawn is (3, 6); (4, 7) is drawn only by the next segment, which starts there,
  // so joined segments neither skip nor repeat a pixel.
  EXPECT_EQ(c->Pixel(3, 6), clBlack);
  EXPECT_EQ(c->Pixel(4, 7), clWhite);
  c->LineTo(8, 7);
  EXPECT_EQ(c->Pixel(4, 7), clBlack);
  EXPECT_EQ(c->Pixel(8, 7), clWhite);
}

TEST(Canvas, InvertingDrawsUndoThemselves) {
  auto b = White(16, 16);
  TCanvas *c = b->Canvas();
  c->Brush()->SetColor(clYellow);
  c->FillRect(Rect(0, 0, 8, 16));
  // A deep copy, so the later comparisons are against the state before any inverting draw.
  const QImage before = b->Image().copy();
  c->DrawFocusRect(Rect(2, 2, 14, 14));
  EXPECT_NE(b->Image(), before);
  // Yellow is FFFF00, and inverting every channel gives 0000FF.
  EXPECT_EQ(c->Pixel(2, 2), RGB(0, 0, 0xFF));  // yellow inverted
  c->DrawFocusRect(Rect(2, 2, 14, 14));
  EXPECT_EQ(b->Image(), before);

  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->Brush()->SetStyle(bsClear);
  // With xor and a white pen each drawn pixel is inverted, so drawing a shape twice restores it.
  // The rectangle is drawn here and again at the end, and with a clear brush only its frame is
  // touched.
  c->Rectangle(1, 1, 15, 15);
  c->MoveTo(0, 0);
  c->LineTo(15, 15);
  c->MoveTo(0, 0);
  c->LineTo(15, 15);
  // pmNot inverts whatever is already there, so two identical lines cancel too.
  c->Pen()->SetMode(pmNot);
  c->MoveTo(0, 10);
  c->LineTo(16, 10);
  c->MoveTo(0, 10);
  c->LineTo(16, 10);
  c->Pen()->SetMode(pmXor);
  c->Rectangle(1, 1, 15, 15);
  EXPECT_EQ(b->Image(), before);
}

TEST(Canvas, TextIsPlacedByItsTopLeftCorner) {
  auto b = White(120, 40);
  TCanvas *c = b->Canvas();
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(5, 7, QStringLiteral("Hg"));
  const TRect ink = Inked(*b);
  ASSERT_FALSE(ink.IsEmpty());
  const int h = c->TextHeight(QStringLiteral("Hg"));
  // The ink starts at or a little below y 7, at most a third of the text height down, and ends
  // inside the cell. Horizontally it starts within two pixels of x 5.
  EXPECT_GE(ink.Top, 7);
  EXPECT_LE(ink.Top, 7 + h / 3);  // the capital's top, below the cell's top
  EXPECT_LE(ink.Bottom, 7 + h);
  EXPECT_GE(ink.Left, 5);
  EXPECT_LE(ink.Left, 7);
  // TextOut leaves the pen at the right end of the text, on the same top line.
  EXPECT_EQ(c->PenPos(), Point(5 + c->TextWidth(QStringLiteral("Hg")), 7));
  // Transparent with a clear brush; with a solid one the cell is filled.
  EXPECT_EQ(c->Pixel(5, 7), clWhite);
  c->Brush()->SetColor(clAqua);
  c->TextOut(60, 7, QStringLiteral("Hg"));
  // A solid brush fills the whole cell, rows 7 to 7 + h - 1, and leaves row 7 + h white.
  EXPECT_EQ(c->Pixel(60, 7), clAqua);
  EXPECT_EQ(c->Pixel(60, 7 + h - 1), clAqua);
  EXPECT_EQ(c->Pixel(60, 7 + h), clWhite);
}

TEST(Canvas, DrawTextMeasuresAndAligns) {
  auto b = White(200, 40);
  TCanvas *c = b->Canvas();
  const QString text = QStringLiteral("Edicola");
  TRect r = Rect(10, 10, 10, 10);
  // DT_CALCRECT widens the rectangle to fit the text and returns the text height.
  const int h = DrawText(c, text, r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Width(), c->TextWidth(text));
  EXPECT_EQ(h, c->TextHeight(text));
  EXPECT_TRUE(Inked(*b).IsEmpty());  // measuring draws nothing

  c->Brush()->SetStyle(bsClear);
  TRect box = Rect(0, 0, 200, 40);
  DrawText(c, text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const TRect ink = Inked(*b);
  // The ink's midpoints must lie near the box centre (100, 20); the tolerances allow for glyphs
  // that do not sit centred in their cells.
  const int mid_x = (ink.Left + ink.Right) / 2, mid_y = (ink.Top + ink.Bottom) / 2;
  EXPECT_NEAR(mid_x, 100, 3);
  EXPECT_NEAR(mid_y, 20, 4);
  // "&" underlines the next letter and is not shown; "&&" shows one.
  TRect a = Rect(0, 0, 0, 0), bb = Rect(0, 0, 0, 0);
  DrawText(c, QStringLiteral("&File"), a, DT_CALCRECT | DT_SINGLELINE);
  DrawText(c, QStringLiteral("File"), bb, DT_CALCRECT | DT_SINGLELINE);
  // Equal widths show that the ampersand takes no space.
  EXPECT_EQ(a.Width(), bb.Width());
}

TEST(Canvas, CopyRectAppliesTheCopyMode) {
  auto src = White(4, 4);
  src->Canvas()->Brush()->SetColor(RGB(0x0F, 0xF0, 0x33));
  src->Canvas()->FillRect(Rect(0, 0, 4, 4));
  auto dst = White(8, 4);
  TCanvas *c = dst->Canvas();
  c->Brush()->SetColor(RGB(0xFF, 0x0F, 0x00));
  c->FillRect(Rect(0, 0, 8, 4));
  // cmSrcAnd ANDs each channel: 0F&FF, F0&0F and 33&00 give 0F, 00, 00.
  c->SetCopyMode(cmSrcAnd);
  c->CopyRect(Rect(0, 0, 4, 4), src->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(c->Pixel(1, 1), RGB(0x0F, 0x00, 0x00));
  c->SetCopyMode(cmSrcPaint);
  // cmSrcPaint ORs each channel: FF|0F, 0F|F0 and 00|33 give FF, FF, 33.
  c->CopyRect(Rect(4, 0, 8, 4), src->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(c->Pixel(5, 1), RGB(0xFF, 0xFF, 0x33));
  c->SetCopyMode(cmSrcInvert);
  // cmSrcInvert XORs onto the previous result: FF^0F, FF^F0 and 33^33 give F0, 0F, 00.
  c->CopyRect(Rect(4, 0, 8, 4), src->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(c->Pixel(5, 1), RGB(0xF0, 0x0F, 0x00));
  c->SetCopyMode(cmBlackness);
  // cmBlackness ignores the source and blackens only (0, 0, 2, 2), so (2, 2) keeps the AND result.
  c->CopyRect(Rect(0, 0, 2, 2), src->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(c->Pixel(1, 1), clBlack);
  EXPECT_EQ(c->Pixel(2, 2), RGB(0x0F, 0x00, 0x00));
}

TEST(Canvas, PaintsThroughAPainterOwnedByAPaintEvent) {
  QImage surface(30, 30, QImage::Format_RGB32);
  surface.fill(Qt::white);
  QPainter painter(&surface);
  painter.translate(10, 10);  // a control inside its parent
  TCanvas c;
  // The canvas draws through a painter it does not own, in that painter's translated coordinates,
  // so canvas (0, 0) is surface (10, 10); EndPaint comes before painter.end().
  c.BeginPaint(&painter);
  c.Brush()->SetColor(clRed);
  c.Pen()->SetColor(clRed);
  c.Rectangle(0, 0, 5, 5);
  EXPECT_EQ(c.Pixel(4, 4), clRed);
  EXPECT_EQ(c.Pixel(5, 5), clWhite);
  // Only pixels (0, 0) to (1, 1) take the blue.
  c.SetClipRect(Rect(0, 0, 2, 2));
  c.Brush()->SetColor(clBlue);
  c.FillRect(Rect(0, 0, 10, 10));
  c.ResetClip();
  c.EndPaint();
  painter.end();
  // Surface (10, 10) is canvas (0, 0), inside the clip; (12, 12) keeps the rectangle's red; (15,
  // 15) is canvas (5, 5), outside the exclusive rectangle.
  EXPECT_EQ(surface.pixel(10, 10), qRgb(0, 0, 255));
  EXPECT_EQ(surface.pixel(12, 12), qRgb(255, 0, 0));
  EXPECT_EQ(surface.pixel(15, 15), qRgb(255, 255, 255));
}

TEST(Canvas, DrawingWithoutASurfaceIsRefused) {
  TCanvas c;
  // With neither an image nor a painter, drawing throws and Pixel returns -1.
  EXPECT_THROW(c.FillRect(Rect(0, 0, 1, 1)), rtl::EInvalidOperation);
  EXPECT_EQ(c.Pixel(0, 0), -1);
  TBitmap empty;
  // A bitmap with no size still has a canvas, and filling it raises no error.
  EXPECT_NO_THROW(empty.Canvas()->FillRect(Rect(0, 0, 5, 5)));
}

TEST(Canvas, EdgesAreLightTopLeftAndDarkBottomRight) {
  auto b = White(10, 10);
  TCanvas *c = b->Canvas();
  c->Brush()->SetColor(clYellow);
  TRect r = Rect(0, 0, 10, 10);
  // EDGE_RAISED draws two rings. BF_ADJUST shrinks r by their width, two pixels a side, and
  // BF_MIDDLE fills the rest with the button face.
  DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
  EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(cl3DLight));
  EXPECT_EQ(c->Pixel(9, 0), ColorToRGB(cl3DDkShadow));  // the dark side owns its corners
  EXPECT_EQ(c->Pixel(0, 9), ColorToRGB(cl3DDkShadow));
  // The inner ring has the highlight on the top-left and the shadow on the bottom-right.
  EXPECT_EQ(c->Pixel(1, 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(c->Pixel(8, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c->Pixel(5, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(c->Brush()->Color(), clYellow);  // the caller's brush is kept

  // Only the sides asked for; sunken swaps the colours.
  auto s = White(6, 6);
  TRect t = Rect(0, 0, 6, 6);
  // One sunken ring on the top and left only, with no BF_ADJUST, so t stays as given. The top row,
  // up to its right end, takes the shadow colour, and the bottom-right is left undrawn.
  DrawEdge(s->Canvas(), t, BDR_SUNKENOUTER, BF_TOPLEFT);
  EXPECT_EQ(t, Rect(0, 0, 6, 6));
  EXPECT_EQ(s->Canvas()->Pixel(5, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(s->Canvas()->Pixel(5, 5), clWhite);
}

TEST(Canvas, RotatedTextAndPatternBrushes) {
  auto b = White(60, 60);
  TCanvas *c = b->Canvas();
  c->Brush()->SetStyle(bsClear);
  // Orientation is in tenths of a degree, so 900 is a quarter turn anchored at (20, 50).
  c->Font()->SetOrientation(900);  // upwards, from the same corner
  c->TextOut(20, 50, QStringLiteral("Resa"));
  const TRect ink = Inked(*b);
  ASSERT_FALSE(ink.IsEmpty());
  // Rotated text is taller than it is wide, inks nothing below row 50 and starts no further left
  // than x 20.
  EXPECT_GT(ink.Height(), ink.Width());
  EXPECT_LE(ink.Bottom, 51);
  EXPECT_GE(ink.Left, 20);

  auto p = White(8, 8);
  std::unique_ptr<TBitmap> pattern = AllocPatternBitmap(clBtnFace, clBtnHighlight);
  p->Canvas()->Brush()->SetBitmap(pattern.get());
  p->Canvas()->FillRect(Rect(0, 0, 8, 8));
  // The checked pixels follow the parity of x + y: even ones take the button face, odd ones white.
  EXPECT_EQ(p->Canvas()->Pixel(0, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(p->Canvas()->Pixel(1, 0), clWhite);
  EXPECT_EQ(p->Canvas()->Pixel(3, 4), clWhite);
  EXPECT_EQ(p->Canvas()->Pixel(4, 4), ColorToRGB(clBtnFace));
}

TEST(Canvas, ShapesStayInsideTheirBox) {
  // Each shape is drawn in the box (5, 6, 25, 20) and must ink nothing outside it, its right and
  // bottom being exclusive.
  struct Shape {
    const char *name;
    std::function<void(TCanvas *)> draw;
  } shapes[] = {
      {"ellipse", [](TCanvas *c) { c->Ellipse(5, 6, 25, 20); }},
      {"roundrect", [](TCanvas *c) { c->RoundRect(5, 6, 25, 20, 6, 6); }},
      {"pie", [](TCanvas *c) { c->Pie(5, 6, 25, 20, 25, 13, 15, 6); }},
      {"arc", [](TCanvas *c) { c->Arc(5, 6, 25, 20, 25, 13, 5, 13); }},
      {"polygon",
       [](TCanvas *c) {
         c->Polygon({{5, 6}, {24, 6}, {14, 19}});
       }},
      {"polyline",
       [](TCanvas *c) {
         c->Polyline({{5, 6}, {24, 6}, {14, 19}, {5, 6}});
       }},
  };
  // The pie and arc start at (25, 13), the right end of the box's middle row. The pie ends at the
  // top middle (15, 6), the arc at the left end (5, 13).
  for (const Shape &s : shapes) {
    SCOPED_TRACE(s.name);
    auto b = White(40, 30);
    b->Canvas()->Brush()->SetColor(clRed);
    // The pen is put at (0, 0) first, so PenPos shows whether the shape moved it.
    b->Canvas()->MoveTo(0, 0);
    s.draw(b->Canvas());
    const TRect ink = Inked(*b);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, 5);
    EXPECT_GE(ink.Top, 6);
    EXPECT_LE(ink.Right, 25);
    EXPECT_LE(ink.Bottom, 20);
    EXPECT_EQ(b->Canvas()->PenPos(), Point(0, 0));  // only LineTo moves the pen
  }
  // A pie from three o'clock counter-clockwise to twelve fills the upper
  // right quarter only.
  auto b = White(40, 40);
  b->Canvas()->Brush()->SetColor(clRed);
  // The box (0, 0, 40, 40) is centred at (20, 20), so (40, 20) is three o'clock and (20, 0) is
  // twelve.
  b->Canvas()->Pie(0, 0, 40, 40, 40, 20, 20, 0);
  // (30, 12) lies up and right of the centre, (10, 12) up and left, and (30, 28) down and right.
  EXPECT_EQ(b->Canvas()->Pixel(30, 12), clRed);
  EXPECT_EQ(b->Canvas()->Pixel(10, 12), clWhite);
  EXPECT_EQ(b->Canvas()->Pixel(30, 28), clWhite);
}

TEST(Canvas, HatchedBrushesLeaveTheBackgroundBetweenLines) {
  auto b = White(16, 16);
  TCanvas *c = b->Canvas();
  c->Brush()->SetColor(clBlue);
  c->Brush()->SetStyle(bsHorizontal);
  c->FillRect(Rect(0, 0, 16, 16));
  int blue_rows = 0, white_rows = 0;
  for (int y = 0; y < 16; ++y) {
    const TColor p = c->Pixel(5, y);
    if (p == clBlue) ++blue_rows;
    if (p == clWhite) ++white_rows;
    EXPECT_EQ(c->Pixel(0, y), c->Pixel(15, y));  // horizontal: whole rows
  }
  EXPECT_GT(blue_rows, 0);
  // More white rows than blue shows that the rows between the lines keep the background.
  EXPECT_GT(white_rows, blue_rows);
}

// Thin lines on an image are written pixel by pixel; through a clip or
// another device they go to QPainter as points. Both give the same pixels,
// in every direction and dash style.
TEST(Canvas, ThinLinesAreTheSamePixelsOnEveryRoad) {
  // Every combination is drawn from (50, 50): dx takes 12 values from -40 to 37 and dy 9 values
  // from -40 to 32, giving 108 lines per style plus four straight ones.
  const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
  auto draw = [&](TCanvas *c) {
    for (TPenStyle style : styles) {
      c->Pen()->SetStyle(style);
      for (int dx = -40; dx <= 40; dx += 7) {
        for (int dy = -40; dy <= 40; dy += 9) {
          c->MoveTo(50, 50);
          c->LineTo(50 + dx, 50 + dy);
        }
      }
      // Straight across and down, both ways (frames and rules).
      for (const TPoint end : {Point(83, 50), Point(11, 50), Point(50, 88), Point(50, 7)}) {
        c->MoveTo(50, 50);
        c->LineTo(end.X, end.Y);
      }
    }
    c->Pen()->SetStyle(psSolid);
    // A line leaving the image on both sides must be cut the same way on every path.
    c->MoveTo(-20, 3);  // partly outside the image
    c->LineTo(150, 20);
  };
  auto direct = White(100, 100);
  draw(direct->Canvas());
  auto clipped = White(100, 100);
  // A clip covering the whole image changes no pixel and sends the drawing through QPainter as
  // points, so the two images must match exactly.
  clipped->Canvas()->SetClipRect(Rect(0, 0, 100, 100));
  draw(clipped->Canvas());
  EXPECT_EQ(direct->Image(), clipped->Image());

  // A painter of someone else's, moved by whole pixels.
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // With the painter moved by (5, -3), canvas (x, y) lands on image (x + 5, y - 3). The compared
  // regions are the parts both images share: image columns 5 to 99 and rows 0 to 96 against direct
  // columns 0 to 94 and rows 3 to 99.
  painter.translate(5, -3);
  TCanvas moved;
  moved.BeginPaint(&painter);
  draw(&moved);
  moved.EndPaint();
  painter.end();
  EXPECT_EQ(image.copy(5, 0, 95, 97), direct->Image().copy(0, 3, 95, 97));
}
