// The styled scroll box: its frame, and the background picture of a back
// panel showing through it into transparent children, also after
// scrolling.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <memory>

#include "controls/styled/qelscrollbox.h"
#include "platform/vcl/forms.h"

using namespace qel;

namespace {

QRgb Px(vcl::TWinControl *c, int x, int y) { return c->Handle()->grab().toImage().pixel(x, y) & 0xFFFFFF; }
QRgb Mark(int x, int y) { return static_cast<QRgb>(((x * 2) << 16) | ((y * 2) << 8)); }

}  // namespace

TEST(ScrollBox, BackgroundShowsThroughIntoChildrenAfterScrolling) {
  vcl::TForm form(nullptr);
  form.SetClientWidth(200);
  form.SetClientHeight(200);
  TQELBitmapList list(nullptr);
  {
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::pf24bit);
    b.SetSize(120, 120);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) b.Canvas()->SetPixel(x, y, static_cast<TColor>((x * 2) | ((y * 2) << 8)));
    list.Items(list.Add())->SetBitmap(&b);
  }
  auto *back = new TQELBackPanel(&form);
  back->SetParent(&form);
  back->SetBounds(0, 0, 120, 120);
  back->SetImageList(&list);

  auto *box = new TQELCustomScrollBox(&form);
  box->SetParent(back);
  box->SetBounds(10, 10, 80, 60);
  EXPECT_FALSE(box->ShowsBackground());
  box->SetTransparent(true);
  ASSERT_TRUE(box->ShowsBackground());
  EXPECT_EQ(box->BorderStyle(), vcl::bsNone);
  EXPECT_EQ(box->FrameExtent(), 2);  // the client edge of the Windows mode
  EXPECT_EQ(Px(box, 40, 30), Mark(50, 40));

  auto *child = new TQELSimplePanel(&form);
  child->SetParent(box);
  child->SetBounds(20, 30, 20, 50);  // reaches beyond the box: it scrolls
  child->SetTransparent(true);
  EXPECT_EQ(Px(child, 0, 0), Mark(30, 40));
  box->SetVertPosition(10);
  ASSERT_EQ(child->Top(), 20);
  EXPECT_EQ(Px(child, 0, 0), Mark(30, 30));

  // Scroll notifications reach the children only while a background shows.
  int notified = 0;
  auto *probe = new TQELSimplePanel(&form);
  probe->SetParent(box);
  probe->OnAfterEnter = nullptr;
  box->SetScrollStep(2);
  auto previous = probe->WindowProc;
  probe->WindowProc = [&](vcl::TMessage &m) {
    if (m.Msg == QEL_PARENTBACKGROUNDCHANGED) ++notified;
    previous(m);
  };
  box->Scrolled(false);
  box->Scrolled(false);
  box->Scrolled(true);
  EXPECT_EQ(notified, 2);
  box->SetTransparent(false);
  box->Scrolled(true);
  EXPECT_EQ(notified, 2);
}

TEST(ScrollBox, BevelFrameNarrowsTheAlignedArea) {
  vcl::TForm form(nullptr);
  auto *box = new TQELCustomScrollBox(&form);
  box->SetParent(&form);
  TQELBevel bevel;
  bevel.SetStyleOuter(bvRaised);
  bevel.SetWidthOuter(3);
  box->SetBevel(&bevel);
  EXPECT_EQ(box->Bevel()->Mode(), bmCustom);
  EXPECT_EQ(box->FrameExtent(), 3);
  auto *child = new TQELSimplePanel(&form);
  child->SetParent(box);
  child->SetAlign(vcl::alClient);
  box->AlignControls();
  EXPECT_EQ(child->BoundsRect(), (TRect{3, 3, 182, 38}));
  box->SetColor(0x0000FF);
  EXPECT_EQ(Px(box, 90, 1), 0xFFFFFFu & vcl::ColorToRGB(vcl::clBtnHighlight));
}

// The bevel runs round the whole window, beside the scroll bars and over
// children that reach under it, on all four sides, and the square
// between the two bars is the box's colour: in the Windows mode and with a
// bevel of its own alike.
TEST(ScrollBox, BevelGoesRoundTheWholeWindowAndTheCornerIsTheBoxs) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 420, 300);
  TQELBevel custom;
  custom.SetStyleOuter(bvRaised);
  custom.SetWidthOuter(3);
  custom.SetLightColor(0x00FF00);
  custom.SetShadowColor(0xFF0000);
  for (const TQELBevel *bevel : std::initializer_list<const TQELBevel *>{nullptr, &custom}) {
    SCOPED_TRACE(bevel == nullptr ? "Windows mode" : "custom bevel");
    auto make = [&](int left, bool with_child) {
      auto *box = new TQELCustomScrollBox(&form);
      box->SetParent(&form);
      box->SetBounds(left, 0, 180, 120);
      box->SetColor(0x00FFFF);
      if (bevel != nullptr) box->SetBevel(bevel);
      if (with_child) {
        auto *child = new TQELSimplePanel(&form);
        child->SetParent(box);
        child->SetBounds(100, 80, 200, 200);
        child->SetColor(0x0000FF);
        box->UpdateScrollRange();
      }
      return box;
    };
    std::unique_ptr<TQELCustomScrollBox> plain(make(0, false)), full(make(200, true));
    ASSERT_GT(full->HorzRange(), 0);
    ASSERT_GT(full->VertRange(), 0);
    const QImage a = plain->Handle()->grab().toImage(), b = full->Handle()->grab().toImage();
    const int e = full->FrameExtent(), rb = full->FrameRightBottomExtent();
    ASSERT_GT(e, 0);
    int ring = 0, differing = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 180; ++x) {
        if (x >= e && y >= e && x < 180 - rb && y < 120 - rb) continue;
        ++ring;
        if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++differing;
      }
    EXPECT_EQ(differing, 0) << "of " << ring;
    const int bar = vcl::TScrollBox::kScrollBarThickness;
    int corner = 0;
    for (int y = 120 - rb - bar; y < 120 - rb; ++y)
      for (int x = 180 - rb - bar; x < 180 - rb; ++x) corner += (b.pixel(x, y) & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
    EXPECT_EQ(corner, bar * bar);
  }
}

// Scrolling with the scroll bar tells the children that the background
// under them moved, step by step and at the end.
TEST(ScrollBox, ScrollingWithTheBarTellsTheChildren) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  TQELBitmapList list(nullptr);
  {
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::pf24bit);
    b.SetSize(200, 200);
    list.Items(list.Add())->SetBitmap(&b);
  }
  auto *back = new TQELBackPanel(&form);
  back->SetParent(&form);
  back->SetBounds(0, 0, 200, 200);
  back->SetImageList(&list);
  auto *box = new TQELCustomScrollBox(&form);
  box->SetParent(back);
  box->SetBounds(10, 10, 120, 100);
  box->SetTransparent(true);
  auto *child = new TQELSimplePanel(&form);
  child->SetParent(box);
  child->SetBounds(10, 10, 40, 300);
  child->SetTransparent(true);
  box->UpdateScrollRange();
  int notified = 0;
  auto previous = child->WindowProc;
  child->WindowProc = [&](vcl::TMessage &m) {
    if (m.Msg == QEL_PARENTBACKGROUNDCHANGED) ++notified;
    previous(m);
  };
  QScrollBar *vertical = nullptr;
  for (QScrollBar *bar : box->Handle()->findChildren<QScrollBar *>())
    if (bar->orientation() == Qt::Vertical) vertical = bar;
  ASSERT_NE(vertical, nullptr);
  ASSERT_TRUE(vertical->isVisibleTo(box->Handle()));
  // A click on the bar's lower arrow: one step, then the end.
  const QPoint arrow(vertical->width() / 2, vertical->height() - 3);
  QTest::mousePress(vertical, Qt::LeftButton, {}, arrow);
  QTest::mouseRelease(vertical, Qt::LeftButton, {}, arrow);
  EXPECT_GT(box->VertPosition(), 0);
  EXPECT_EQ(notified, 2);
  // Scrolling in code moves the children, which repaint themselves: no
  // scroll notice.
  box->SetVertPosition(0);
  EXPECT_EQ(notified, 2);
}
