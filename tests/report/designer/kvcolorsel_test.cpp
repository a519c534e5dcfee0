// The colour drop-down: the palette's buttons, "Nessuno" for no colour,
// "Altri ...." through the colour dialog, the button shown pressed for the
// current colour, and the drop-down window that hands the choice back.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "report/designer/kvcolorsel.h"
#include "report/engine/model/kvclass.h"
#include "tests/report/designer/designer_fixture.h"

namespace report {
namespace {

using testing::EditorTest;

// Each test gets a selector with no owner, already shown, whose two events only count their calls,
// so a test can check both how often a choice or a cancel was reported and that the panel hid
// itself afterwards.
class ColorSelectorTest : public EditorTest {
 protected:
  TColorSelector selector{nullptr};
  int chosen = 0;
  int cancelled = 0;
  void SetUp() override {
    EditorTest::SetUp();
    selector.OnColorSelected = [this](rtl::TObject *) { ++chosen; };
    selector.OnCancelled = [this](rtl::TObject *) { ++cancelled; };
    // Shown first, so the later checks of Visible() prove that a choice or a cancel hides the
    // panel.
    selector.Show();
  }
};

TEST_F(ColorSelectorTest, PaletteButtonsStandInFourRowsOfFour) {
  EXPECT_EQ(selector.Width(), 96);
  EXPECT_EQ(selector.Height(), 132);
  EXPECT_EQ(TColorSelector::Palette()[0], vcl::TColor(0xFFFFFF));
  EXPECT_EQ(TColorSelector::Palette()[2], vcl::TColor(0x000080));
  EXPECT_EQ(TColorSelector::Palette()[15], vcl::TColor(0xFFFF00));
  // Index 5 is row 5 / 4 = 1, column 5 % 4 = 1 of four columns, so its left and top are each the 4
  // pixel margin plus one 22 pixel step.
  EXPECT_EQ(selector.ColorButton(5)->Left(), 4 + 22);
  EXPECT_EQ(selector.ColorButton(5)->Top(), 4 + 22);
  // Four rows of 22 pixels from the top margin of 4 end at 4 + 4 × 22 = 92, where "Nessuno"
  // starts; "Altri ...." follows 18 pixels lower.
  EXPECT_EQ(selector.NoneButton()->Top(), 92);
  EXPECT_EQ(selector.OtherButton()->Top(), 110);
  EXPECT_EQ(selector.NoneButton()->Caption(), QStringLiteral("Nessuno"));
  EXPECT_EQ(selector.OtherButton()->Caption(), QStringLiteral("Altri ...."));

  // Palette entry 10 is red, so this click must store red, fire OnColorSelected once and hide the
  // panel.
  selector.ColorButton(10)->Click();
  EXPECT_EQ(selector.CurrentColor(), vcl::clRed);
  EXPECT_FALSE(selector.Visible()) << "a choice hides the panel";
  EXPECT_EQ(chosen, 1);
}

TEST_F(ColorSelectorTest, NessunoChoosesNoColour) {
  selector.SetCurrentColor(vcl::clBlue);
  selector.NoneButton()->Click();
  // Both checks pin the no-colour marker to the same stored value, so a change to either one fails
  // here.
  EXPECT_EQ(selector.CurrentColor(), vcl::TColor(0x1FFFFFFF));
  EXPECT_EQ(selector.CurrentColor(), kvNoColor);
  EXPECT_EQ(chosen, 1);
}

TEST_F(ColorSelectorTest, TheCurrentColourShowsItsButtonPressed) {
  selector.SetCurrentColor(vcl::clGreen);
  // Green is palette entry 3; setting the colour presses its button, and the next setting releases
  // it again.
  EXPECT_TRUE(selector.ColorButton(3)->Down());
  selector.SetCurrentColor(kvNoColor);
  EXPECT_TRUE(selector.NoneButton()->Down());
  EXPECT_FALSE(selector.ColorButton(3)->Down());
  // A colour of no button: "Altri ...." pressed, with a small swatch of it.
  selector.SetCurrentColor(0x123456);
  EXPECT_TRUE(selector.OtherButton()->Down());
  // The glyph is a 12 pixel swatch with one transparent pixel on each side, 12 + 2 wide.
  EXPECT_EQ(selector.OtherButton()->Glyph()->Width(), 12 + 2) << "a transparent pixel around the swatch";
  // Pixel (5, 5) lies inside the swatch, past the one pixel transparent edge.
  EXPECT_EQ(selector.OtherButton()->Glyph()->Canvas()->Pixel(5, 5), vcl::TColor(0x123456));
}

// The panel as the user sees it: every swatch, grey and silver too, is a
// 16 x 16 square of its colour inside a border of the shadow colour.
TEST_F(ColorSelectorTest, EverySwatchShowsItsColourInsideAShadowBorder) {
  // With no colour only "Nessuno" is pressed, so every palette button is drawn unpressed in the
  // shot.
  selector.SetCurrentColor(kvNoColor);
  const QImage shot = selector.Handle()->grab().toImage();
  const QRgb shadow = vcl::ColorToQColor(vcl::clBtnShadow).rgb();
  for (int i = 0; i < TColorSelector::kPaletteSize; ++i) {
    const vcl::TSpeedButton *b = selector.ColorButton(i);
    // The pixel one in from the button's corner is taken as the button face; every pixel that
    // differs from it counts as drawn.
    const QRgb face = shot.pixel(b->Left() + 1, b->Top() + 1);
    QRect drawn;
    for (int y = b->Top(); y < b->Top() + b->Height(); ++y)
      for (int x = b->Left(); x < b->Left() + b->Width(); ++x)
        if (shot.pixel(x, y) != face) drawn |= QRect(x, y, 1, 1);
    ASSERT_EQ(drawn.size(), QSize(16, 16)) << "swatch " << i;
    const QPoint c = drawn.center();
    // The centre of the 16 × 16 square must be the palette colour, and the midpoint of each of its
    // four sides the shadow colour.
    EXPECT_EQ(shot.pixel(c), vcl::ColorToQColor(TColorSelector::Palette().at(size_t(i))).rgb()) << "swatch " << i;
    for (const QPoint edge : {QPoint(drawn.left(), c.y()), QPoint(drawn.right(), c.y()), QPoint(c.x(), drawn.top()),
                              QPoint(c.x(), drawn.bottom())})
      EXPECT_EQ(shot.pixel(edge), shadow) << "swatch " << i;
  }
}

TEST_F(ColorSelectorTest, AltriAsksTheColourDialog) {
  selector.SetCurrentColor(vcl::clYellow);
  // The fixture's responder answers the colour dialog in place of the user: it checks the request
  // and returns the colour and result to use.
  respond = [](vcl::TDialogRequest &request) {
    EXPECT_EQ(request.kind, vcl::TDialogKind::Color);
    EXPECT_EQ(request.color, vcl::clYellow) << "the dialog opens on the current colour";
    request.color = 0x00AABB;
    return vcl::mrOk;
  };
  selector.OtherButton()->Click();
  EXPECT_EQ(selector.CurrentColor(), vcl::TColor(0x00AABB));
  EXPECT_EQ(chosen, 1);

  // Cancelling the dialog only hides the panel.
  selector.Show();
  respond = [](vcl::TDialogRequest &) { return vcl::mrCancel; };
  // With mrCancel the colour stays as it was and OnCancelled fires once, while the choice count
  // stays at 1.
  selector.OtherButton()->Click();
  EXPECT_EQ(selector.CurrentColor(), vcl::TColor(0x00AABB));
  EXPECT_FALSE(selector.Visible());
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(cancelled, 1);
}

TEST_F(ColorSelectorTest, TheDropDownWindowHandsTheChoiceBack) {
  vcl::TColor color = vcl::clBlack;
  // The zero-time timer runs only once PickColor's modal loop is spinning; it finds that loop's
  // form and the selector among its controls.
  QTimer::singleShot(0, [] {
    auto *panel = testing::OpenForm<vcl::TForm>();
    ASSERT_NE(panel, nullptr);
    TColorSelector *shown = nullptr;
    for (int i = 0; i < panel->ControlCount(); ++i)
      if (auto *s = dynamic_cast<TColorSelector *>(panel->Controls(i))) shown = s;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->ColorButton(1)->Down()) << "black, the colour it started on";
    shown->NoneButton()->Click();
  });
  // PickColor returns true and writes the choice into color, here the no-colour marker chosen with
  // "Nessuno".
  ASSERT_TRUE(PickColor(QPoint(100, 100), color));
  EXPECT_EQ(color, kvNoColor);
}

}  // namespace
}  // namespace report
