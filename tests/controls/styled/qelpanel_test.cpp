// The bevel's extents and linked styles, and the panels on an offscreen
// form: transparent children copying their ancestors' background picture
// pixel for pixel, and falling back to their colour without one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/styled/qelbuttons.h"
#include "controls/styled/qellabel.h"
#include "controls/styled/qelpanel.h"
#include "controls/styled/qelscrollbox.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/typinfo.h"

using namespace qel;

namespace {

QImage Grab(vcl::TWinControl *c) { return c->Handle()->grab().toImage(); }
QRgb Px(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// A 100 x 100 picture whose pixel tells its own position.
void FillPicture(TQELBitmapList *list) {
  TQELBitmapListItem *item = list->Items(list->Add());
  vcl::TBitmap b;
  b.SetPixelFormat(vcl::pf24bit);
  b.SetSize(100, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) b.Canvas()->SetPixel(x, y, static_cast<TColor>((x * 2) | ((y * 2) << 8)));
  item->SetBitmap(&b);
}

}  // namespace

TEST(Bevel, ExtentsAndLinkedShadowStyles) {
  TQELBevel bevel;
  EXPECT_EQ(bevel.Extent(), 0);
  bevel.SetStyleOuter(bvRaised);
  bevel.SetWidthOuter(2);
  bevel.SetStyleInner(bvFrameLowered);
  bevel.SetBorderWidth(3);
  EXPECT_EQ(bevel.Extent(), 3 + 2 + 1 + 1);
  EXPECT_EQ(bevel.InnerRect(TRect{0, 0, 50, 50}), (TRect{7, 7, 43, 43}));

  bevel.SetStyleOuter(bvShadow);
  EXPECT_EQ(bevel.StyleInner(), bvShadow);
  bevel.SetWidthInner(2);
  bevel.SetWidthOuter(4);
  EXPECT_EQ(bevel.Extent(), 2);
  EXPECT_EQ(bevel.RightBottomExtent(), 6);
  bevel.SetStyleInner(bvLowered);
  EXPECT_EQ(bevel.StyleOuter(), bvNone);

  bevel.SetMode(bmEdge);
  bevel.SetBorderInnerWidth(1);
  EXPECT_EQ(bevel.Extent(), 3);
  bevel.SetBorderSides({});
  EXPECT_EQ(bevel.Extent(), 1);
  bevel.SetMode(bmWindows);
  EXPECT_EQ(bevel.Extent(), 3);  // unsupported: drawn by the bevel itself
  EXPECT_EQ(bevel.GetDisplayText(), QStringLiteral("{Windows style}"));

  // A standard-style change notifies only in standard mode.
  int changes = 0;
  bevel.OnChange = [&](rtl::TObject *) { ++changes; };
  bevel.SetStandardStyle(lsRaised);
  EXPECT_EQ(changes, 0);
  bevel.SetMode(bmStandard);
  bevel.SetStandardStyle(lsLowered);
  EXPECT_EQ(changes, 2);
}

TEST(Panels, TransparentChildContinuesTheBackPicture) {
  vcl::TForm form(nullptr);
  form.SetClientWidth(200);
  form.SetClientHeight(200);
  TQELBitmapList list(nullptr);
  FillPicture(&list);

  auto *back = new TQELBackPanel(&form);
  back->SetParent(&form);
  back->SetBounds(0, 0, 100, 100);
  TQELBevel raised;
  raised.SetStyleOuter(bvRaised);
  back->SetBevel(&raised);
  EXPECT_EQ(back->Back(), nullptr);  // no image list: no picture
  back->SetImageList(&list);
  ASSERT_NE(back->Back(), nullptr);
  EXPECT_TRUE(back->UsesBackground());

  auto *child = new TQELSimplePanel(&form);
  child->SetParent(back);
  child->SetBounds(10, 20, 30, 30);
  child->SetTransparent(true);
  const QImage img = Grab(child);
  EXPECT_EQ(Px(img, 0, 0), static_cast<QRgb>(((10 * 2) << 16) | ((20 * 2) << 8)));
  EXPECT_EQ(Px(img, 15, 5), static_cast<QRgb>(((25 * 2) << 16) | ((25 * 2) << 8)));

  // A grandchild on the transparent panel still lines up with the picture.
  auto *inner = new TQELSimplePanel(&form);
  inner->SetParent(child);
  inner->SetBounds(5, 5, 10, 10);
  inner->SetTransparent(true);
  EXPECT_EQ(Px(Grab(inner), 0, 0), static_cast<QRgb>(((15 * 2) << 16) | ((25 * 2) << 8)));

  // Negative and unchanged indexes are ignored.
  back->SetImageIndex(-1);
  EXPECT_EQ(back->ImageIndex(), 0);
  // A picture that does not exist leaves no Back and the children their
  // colour.
  back->SetListIndex(3);
  EXPECT_EQ(back->Back(), nullptr);
  child->SetColor(0x00FF00);
  EXPECT_EQ(Px(Grab(child), 15, 15), 0x00FF00u);
}

TEST(Panels, TransparentPanelWithoutBackgroundFillsItsColour) {
  vcl::TForm form(nullptr);
  auto *panel = new TQELSimplePanel(&form);
  panel->SetParent(&form);
  panel->SetTransparent(true);
  panel->SetColor(0x0000FF);
  EXPECT_FALSE(panel->HasBackBitmap());
  EXPECT_EQ(Px(Grab(panel), 50, 20), 0xFF0000u);
  // The bevel panel lays its children out inside the bevel.
  TQELBevel b;
  b.SetStyleOuter(bvLowered);
  b.SetWidthOuter(3);
  panel->SetBevel(&b);
  auto *child = new TQELSimplePanel(&form);
  child->SetParent(panel);
  child->SetAlign(vcl::alClient);
  panel->AlignControls();
  EXPECT_EQ(child->BoundsRect(), (TRect{3, 3, 97, 37}));
}

TEST(Bevel, PaintingCustomAndEdgeModes) {
  vcl::TBitmap b;
  b.SetPixelFormat(vcl::pf24bit);
  b.SetSize(20, 20);
  b.Canvas()->Brush()->SetColor(vcl::clWhite);
  b.Canvas()->FillRect(TRect{0, 0, 20, 20});
  TQELBevel bevel;
  bevel.SetStyleOuter(bvRaised);
  bevel.SetLightColor(0x00FF00);
  bevel.SetShadowColor(0xFF0000);
  bevel.SetBorderWidth(2);
  bevel.SetBorderColor(0x0000FF);
  const TRect inner = bevel.Paint(b.Canvas(), TRect{0, 0, 20, 20}, false);
  EXPECT_EQ(inner, (TRect{3, 3, 17, 17}));
  auto at = [&](int x, int y) { return b.Image().pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(0, 10), 0x00FF00u);   // light at the left
  EXPECT_EQ(at(19, 10), 0x0000FFu);  // shadow (blue) at the right
  EXPECT_EQ(at(1, 10), 0xFF0000u);   // the border rings in red
  EXPECT_EQ(at(2, 10), 0xFF0000u);
  EXPECT_EQ(at(3, 10), 0xFFFFFFu);

  // Transparent: the rings are left out, the rectangle still shrinks.
  b.Canvas()->FillRect(TRect{0, 0, 20, 20});
  EXPECT_EQ(bevel.Paint(b.Canvas(), TRect{0, 0, 20, 20}, true), (TRect{3, 3, 17, 17}));
  EXPECT_EQ(at(1, 10), 0xFFFFFFu);

  // Nothing is painted without an extent.
  TQELBevel none;
  EXPECT_EQ(none.Paint(b.Canvas(), TRect{0, 0, 20, 20}, false), (TRect{0, 0, 20, 20}));

  TQELBevel edge;
  edge.SetMode(bmEdge);
  EXPECT_EQ(edge.Paint(b.Canvas(), TRect{0, 0, 20, 20}, false), (TRect{2, 2, 18, 18}));
  EXPECT_EQ(edge.GetDisplayText(), QStringLiteral("{Etged style}"));
}

TEST(Panels, MouseEnterExitAndAfterEnterEvents) {
  vcl::TForm form(nullptr);
  auto *panel = new TQELSimplePanel(&form);
  panel->SetParent(&form);
  std::vector<QString> seen;
  panel->OnMouseEnter = [&](rtl::TObject *) { seen.push_back("enter"); };
  panel->OnMouseExit = [&](rtl::TObject *) { seen.push_back("exit"); };
  panel->OnAfterEnter = [&](rtl::TObject *) { seen.push_back("after-enter"); };
  panel->OnAfterExit = [&](rtl::TObject *) { seen.push_back("after-exit"); };
  panel->Perform(vcl::CM_MOUSEENTER);
  EXPECT_TRUE(panel->MouseAbove());
  panel->Perform(vcl::CM_MOUSELEAVE);
  EXPECT_FALSE(panel->MouseAbove());
  panel->Perform(vcl::WM_SETFOCUS);
  EXPECT_TRUE(panel->Entered());
  panel->Perform(vcl::WM_KILLFOCUS);
  EXPECT_FALSE(panel->Entered());
  EXPECT_EQ(seen, (std::vector<QString>{"enter", "exit", "after-enter", "after-exit"}));
  // Removing the image list clears the reference.
  auto *list = new TQELBitmapList(&form);
  panel->SetImageList(list);
  delete list;
  EXPECT_EQ(panel->ImageList(), nullptr);
}

TEST(Panels, PublishedPropertiesAreReadAndWrittenByName) {
  // Per class: the published names, and the Booleans among them written to
  // their other value, read back and then stored (Ctl3D given a value of
  // its own no longer follows the parent: ParentCtl3D is tried below).
  struct Case {
    const char *cls;
    std::function<vcl::TControl *(vcl::TForm *)> make;
    std::vector<const char *> flags;
    std::vector<const char *> others;
  };
  const std::vector<Case> cases = {
      {"TQELSimplePanel",
       [](vcl::TForm *f) { return new TQELSimplePanel(f); },
       {"Locked", "Ctl3D", "Transparent"},
       {"About", "ParentCtl3D", "Align", "Bevel", "Color", "Enabled", "Font", "ParentColor", "ParentFont", "ShowHint",
        "TabOrder", "TabStop", "Visible", "OnMouseEnter", "OnMouseExit"}},
      {"TQELBackPanel",
       [](vcl::TForm *f) { return new TQELBackPanel(f); },
       {"Locked", "QuickDraw", "Ctl3D", "Transparent"},
       {"About", "ParentCtl3D", "Bevel", "ImageList", "ImageIndex", "ListIndex", "OnMouseExit"}},
      {"TQELGlyphLabel",
       [](vcl::TForm *f) { return new TQELGlyphLabel(f); },
       {"AutoSize", "MultiLine", "ShowAccelChar", "Transparent"},
       {"About", "Alignment", "Bevel", "Caption", "FocusControl", "Font3D", "ImageList", "ImageIndex", "ListIndex",
        "OnMouseEnter", "OnMouseExit"}},
      {"TQELCustomScrollBox",
       [](vcl::TForm *f) { return new TQELCustomScrollBox(f); },
       {"Ctl3D", "ParentCtl3D"},
       {"About", "BorderStyle"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    vcl::TForm form(nullptr);
    vcl::TControl *control = c.make(&form);
    control->SetParent(&form);
    for (const char *name : c.others) EXPECT_TRUE(vcl::IsPublishedProp(control, name)) << name;
    for (const char *name : c.flags) {
      ASSERT_TRUE(vcl::IsPublishedProp(control, name)) << name;
      const vcl::TPropInfo &prop = vcl::FindPropInfo(control, name);
      EXPECT_FALSE(vcl::IsStoredProp(control, prop)) << name << " is stored at its default";
      const std::int64_t was = vcl::GetOrdProp(control, name);
      vcl::SetOrdProp(control, name, was == 0 ? 1 : 0);
      EXPECT_EQ(vcl::GetOrdProp(control, name), was == 0 ? 1 : 0) << name;
      EXPECT_TRUE(vcl::IsStoredProp(control, prop)) << name;
    }
  }
  // The scroll box keeps its own 3D look by default; a panel follows its
  // parent's until given one of its own. The bevel's settings go by name.
  vcl::TForm form(nullptr);
  auto *outer = new TQELSimplePanel(&form);
  outer->SetParent(&form);
  auto *inner = new TQELBackPanel(&form);
  inner->SetParent(outer);
  vcl::SetOrdProp(outer, "Ctl3D", 0);
  EXPECT_FALSE(inner->Ctl3D());
  vcl::SetOrdProp(inner, "Ctl3D", 1);
  vcl::SetOrdProp(outer, "Ctl3D", 1);
  vcl::SetOrdProp(outer, "Ctl3D", 0);
  EXPECT_TRUE(inner->Ctl3D());
  vcl::SetOrdProp(inner, "ParentCtl3D", 1);
  EXPECT_FALSE(inner->Ctl3D());
  EXPECT_EQ(vcl::GetEnumProp(inner->Bevel(), "Mode"), QStringLiteral("bmCustom"));
  vcl::SetEnumProp(inner->Bevel(), "StyleOuter", "bvShadow");
  EXPECT_EQ(inner->Bevel()->StyleInner(), bvShadow);
  EXPECT_EQ(vcl::GetSetProp(inner->Bevel(), "BorderSides"), QStringLiteral("[fsBottom,fsLeft,fsRight,fsTop]"));
  EXPECT_EQ(vcl::GetOrdProp(inner->Bevel(), "WidthOuter"), 1);
}

namespace {

// What the screen shows of a control now (the window's backing store, not
// a fresh rendering of the widget): only what the control repainted.
QImage OnScreen(vcl::TWinControl *c) {
  QWidget *w = c->Handle();
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage &a, const QImage &b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

}  // namespace

// A flat control shows its hot look while the pointer is over it and its
// flat look again once it left, on the screen itself.
TEST(Panels, FlatControlsShowTheirHotLookOnTheScreen) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 240, 120);
  auto *panel = new TQELSimplePanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 100, 60);
  TQELBevel bevel;
  bevel.SetStyleOuter(bvRaised);
  bevel.SetWidthOuter(3);
  panel->SetBevel(&bevel);
  panel->SetFlat(true);
  auto *box = new TQELCheckBox(&form);
  box->SetParent(&form);
  box->SetBounds(120, 10, 100, 20);
  box->SetCaption(QStringLiteral("Piatta"));
  box->SetFlat(true);
  box->SetChecked(true);
  // The focus would make the box look hot all the time: it stays elsewhere.
  auto *other = new vcl::TButton(&form);
  other->SetParent(&form);
  other->SetBounds(120, 80, 75, 25);
  form.SetActiveControl(other);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Handle()));
  for (vcl::TWinControl *c : std::initializer_list<vcl::TWinControl *>{panel, box}) {
    SCOPED_TRACE(c->ClassName().toStdString());
    QCoreApplication::processEvents();
    ASSERT_FALSE(c->Focused());
    const QImage outside = OnScreen(c);
    c->Perform(vcl::CM_MOUSEENTER);
    QCoreApplication::processEvents();
    const QImage over = OnScreen(c);
    EXPECT_GT(DifferingPixels(outside, over), 0);
    // The hot look is what a full repaint shows while the pointer is over.
    EXPECT_EQ(DifferingPixels(over, c->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0);
    c->Perform(vcl::CM_MOUSELEAVE);
    QCoreApplication::processEvents();
    EXPECT_EQ(DifferingPixels(outside, OnScreen(c)), 0);
  }
}

// A bevel in the Windows mode stands for the window's client edge: the
// panel draws it as the scroll box does, and lays its children out inside
// it, with the 3D look and without.
TEST(Panels, WindowsModeBevelDrawsTheClientEdge) {
  vcl::TForm form(nullptr);
  auto *panel = new TQELSimplePanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 60, 40);
  panel->SetParentCtl3D(false);
  auto *child = new TQELSimplePanel(&form);
  child->SetParent(panel);
  child->SetAlign(vcl::alClient);
  child->SetParentColor(true);  // a plain face over the panel's inside
  auto *box = new TQELCustomScrollBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 50, 60, 40);
  TQELBevel windows;
  windows.SetMode(bmWindows);
  panel->SetBevel(&windows);
  const QRgb face = vcl::ColorToRGB(vcl::clBtnFace) & 0xFFFFFF;
  for (bool ctl3d : {true, false}) {
    SCOPED_TRACE(ctl3d ? "3D" : "flat");
    panel->SetCtl3D(ctl3d);
    box->SetCtl3D(ctl3d);
    const int edge = ctl3d ? 2 : 1;
    panel->AlignControls();
    EXPECT_EQ(child->BoundsRect(), (TRect{edge, edge, 60 - edge, 40 - edge}));
    const QImage mine = Grab(panel), boxes = Grab(box);
    int edge_pixels = 0, differing = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool on_edge = x < edge || y < edge || x >= 60 - edge || y >= 40 - edge;
        if (!on_edge) {
          EXPECT_EQ(Px(mine, x, y), face) << x << "," << y;
          continue;
        }
        if (Px(mine, x, y) != face) ++edge_pixels;
        if (Px(mine, x, y) != Px(boxes, x, y)) ++differing;
      }
    EXPECT_GE(edge_pixels, 2 * (60 + 40) - 4);  // at least the outer ring
    EXPECT_EQ(differing, 0);
  }
}
