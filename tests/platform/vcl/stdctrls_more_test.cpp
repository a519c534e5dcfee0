// Picture buttons, radio buttons and groups, lists and combos, timers,
// notebook, scroll box and image: what the forms rely on, driven as the
// user drives them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/listctrls.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/clicks.h"

using namespace vcl;

namespace {

// Returns false when the window does not become active in time. Tests ASSERT on it before sending
// keys, because the key clicks below go to the form's window and act on whichever control has
// focus there.
bool ShowAndActivate(TCustomForm *f) {
  f->Show();
  QApplication::setActiveWindow(f->Handle());
  return QTest::qWaitForWindowActive(f->Handle());
}

// Timers advanced by hand.
class ManualTimers : public TTimerService {
 public:
  // Installs itself through SetTimerService for as long as it lives and clears it on destruction,
  // so the tests' timers advance only when Advance is called.
  ManualTimers() { SetTimerService(this); }
  ~ManualTimers() override { SetTimerService(nullptr); }
  // Ids start at 1 and only grow, so an id is not handed out again after Stop. Each new timer
  // starts with nothing elapsed.
  int Start(int interval_ms, std::function<void()> tick) override {
    timers_[++next_] = {interval_ms, 0, std::move(tick)};
    return next_;
  }
  void Stop(int id) override { timers_.erase(id); }
  // Time moves one simulated millisecond per step, and a timer fires each time its count reaches
  // its interval. With an interval of 50, Advance(120) fires at 50 and 100, twice. Each step walks
  // a copy of the map, so a tick may start or stop timers, its own included. Timers started during
  // a step begin counting on the next one.
  void Advance(int ms) {
    for (int t = 0; t < ms; ++t) {
      const auto copy = timers_;
      for (const auto &[id, timer] : copy) {
        auto it = timers_.find(id);
        // A timer stopped by an earlier tick in this same step is skipped.
        if (it == timers_.end()) continue;
        // An interval of 0 or less passes this test on every millisecond.
        if (++it->second.elapsed >= it->second.interval) {
          it->second.elapsed = 0;
          // The handler is copied out first, because it may Stop its own timer. That erases the
          // map entry holding the function that is running.
          const auto tick = it->second.tick;
          tick();
        }
      }
    }
  }
  // Counts the timers started and not yet stopped.
  size_t Running() const { return timers_.size(); }

 private:
  // The interval is in milliseconds. The elapsed count restarts from 0 at each firing.
  struct Timer {
    int interval;
    int elapsed;
    std::function<void()> tick;
  };
  int next_ = 0;
  std::map<int, Timer> timers_;
};

}  // namespace

TEST(BitBtn, KindsGiveCaptionResultAndDialogKeys) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto *edit = new TEdit(&form);
  edit->SetParent(&form);
  auto *ok = new TBitBtn(&form);
  ok->SetParent(&form);
  ok->SetTop(50);
  // Setting the kind alone gives the caption, the default or cancel role, and the modal result
  // checked below.
  ok->SetKind(bkOK);
  auto *cancel = new TBitBtn(&form);
  cancel->SetParent(&form);
  cancel->SetTop(90);
  cancel->SetKind(bkCancel);
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_EQ(cancel->Caption(), "Annulla");
  EXPECT_TRUE(ok->Default());
  EXPECT_TRUE(cancel->Cancel());
  EXPECT_EQ(ok->ModalResult(), mrOk);
  int clicks = 0;
  ok->OnClick = [&clicks](rtl::TObject *) { ++clicks; };
  ASSERT_TRUE(ShowAndActivate(&form));
  edit->SetFocus();
  // Enter pressed with focus in the edit reaches the default button and hands its mrOk to the
  // form.
  QTest::keyClick(form.Handle()->windowHandle(), Qt::Key_Return);
  EXPECT_EQ(clicks, 1);  // Enter presses the default button once
  EXPECT_EQ(form.ModalResult(), mrOk);
  // The result is reset so the check after Escape sees only Escape's effect.
  form.SetModalResult(mrNone);
  QTest::keyClick(form.Handle()->windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(form.ModalResult(), mrCancel);
  // A Close button closes its form.
  auto *close = new TBitBtn(&form);
  close->SetParent(&form);
  close->SetKind(bkClose);
  // A click in code is enough; no mouse event is needed.
  close->Click();
  EXPECT_FALSE(form.Visible());
}

TEST(BitBtn, GlyphCellsAndLayout) {
  // Two 8x8 cells: red (up) and green (disabled) on a fuchsia background.
  TBitmap strip(16, 8);
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect(Rect(0, 0, 16, 8));
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(2, 2, 6, 6));
  strip.Canvas()->Brush()->SetColor(clLime);
  strip.Canvas()->FillRect(Rect(10, 2, 14, 6));
  TBitBtn b(nullptr);
  b.SetGlyph(&strip);
  EXPECT_EQ(b.NumGlyphs(), 2);
  // With 2 glyphs, the 16-pixel strip splits into 8-pixel cells, and the up cell is the first.
  const QImage up = GlyphImage(b.Glyph(), 2, bsUp);
  EXPECT_EQ(up.width(), 8);
  EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0);  // the background colour is transparent
  EXPECT_EQ(QColor(up.pixel(3, 3)), QColor(Qt::red));
  // The disabled cell is the second: its pixel (3,3) is strip pixel (11,3), inside the lime square
  // drawn at 10..14.
  EXPECT_EQ(QColor(GlyphImage(b.Glyph(), 2, bsDisabled).pixel(3, 3)), QColor(Qt::green));
  EXPECT_EQ(QColor(GlyphImage(b.Glyph(), 2, bsDown).pixel(3, 3)), QColor(Qt::red));  // no down cell

  TPoint g;
  TRect t;
  // With -1 before the gap of 4, glyph, gap and text are centred as one block of 16+4+30=50 in
  // 100. So the glyph's x is 25 and its y is (40-16)/2=12, and the text starts at 25+16+4=45.
  LayoutGlyphAndText(Rect(0, 0, 100, 40), TSize{16, 16}, TSize{30, 12}, blGlyphLeft, -1, 4, g, t);
  EXPECT_EQ(g, Point(25, 12));  // the pair (16 + 4 + 30) centred
  EXPECT_EQ(t.Left, 45);
  // Glyph on top, 2 in from the top edge and centred across: x=(100-16)/2=42. The text starts
  // below it at 2+16+2=20.
  LayoutGlyphAndText(Rect(0, 0, 100, 40), TSize{16, 16}, TSize{30, 12}, blGlyphTop, 2, 2, g, t);
  EXPECT_EQ(g, Point(42, 2));
  EXPECT_EQ(t.Top, 20);
  // Glyph on the right, 5 in from the right edge: x=100-5-16=79. The text ends a gap of 4 before
  // it, at 75.
  LayoutGlyphAndText(Rect(0, 0, 100, 40), TSize{16, 16}, TSize{30, 12}, blGlyphRight, 5, 4, g, t);
  EXPECT_EQ(g.X, 79);
  EXPECT_EQ(t.Right, 75);
}

TEST(SpeedButton, GroupsKeepOneButtonDown) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  TSpeedButton *b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = new TSpeedButton(&form);
    b[i]->SetParent(&form);
    b[i]->SetLeft(i * 30);
    b[i]->SetGroupIndex(1);
  }
  auto *lone = new TSpeedButton(&form);
  lone->SetParent(&form);
  lone->SetDown(true);
  EXPECT_FALSE(lone->Down());  // no group, no staying down
  form.Show();
  int clicks = 0;
  b[1]->OnClick = [&clicks](rtl::TObject *) { ++clicks; };
  QTest::mouseClick(b[1]->Handle(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b[1]->Down());
  EXPECT_EQ(clicks, 1);
  // Putting another button of group 1 down releases the one that was down.
  b[0]->SetDown(true);
  EXPECT_FALSE(b[1]->Down());
  b[0]->SetDown(false);  // the last one down stays down without AllowAllUp
  EXPECT_TRUE(b[0]->Down());
  b[0]->SetAllowAllUp(true);
  // Once AllowAllUp is set, a click on the button that is down raises it.
  QTest::mouseClick(b[0]->Handle(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b[0]->Down());
  // AllowAllUp set on one button reads back on its group siblings too.
  EXPECT_TRUE(b[2]->AllowAllUp());
}

TEST(RadioControls, SiblingsExcludeEachOtherAndTheGroupKeepsItsIndex) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto *a = new TRadioButton(&form);
  a->SetParent(&form);
  auto *b = new TRadioButton(&form);
  b->SetParent(&form);
  b->SetTop(20);
  a->SetChecked(true);
  // a and b share the form as parent, so checking b unchecks a.
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  auto *group = new TRadioGroup(&form);
  group->SetParent(&form);
  group->SetBounds(0, 50, 200, 120);
  group->Items()->Add("Sinistra");
  group->Items()->Add("Destra");
  EXPECT_EQ(group->ButtonCount(), 2);
  EXPECT_EQ(group->ItemIndex(), -1);
  int clicks = 0;
  group->OnClick = [&clicks](rtl::TObject *) { ++clicks; };
  // Choosing in code checks the button without raising OnClick.
  group->SetItemIndex(1);
  EXPECT_TRUE(group->Buttons(1)->Checked());
  EXPECT_EQ(clicks, 0);       // set in code
  EXPECT_TRUE(b->Checked());  // other parents are not touched
  form.Show();
  // The click lands inside button 0, in its own coordinates, and counts as the user's choice.
  QTest::mouseClick(group->Buttons(0)->Handle(), Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_FALSE(group->Buttons(1)->Checked());
  EXPECT_EQ(clicks, 1);
  group->Items()->Delete(1);
  EXPECT_EQ(group->ButtonCount(), 1);
  // An index past the buttons clears the choice rather than keeping 0.
  group->SetItemIndex(5);
  EXPECT_EQ(group->ItemIndex(), -1);
}

TEST(ComboBox, DropDownListChoosesOnlyItemsAndOnChangeIsTheUsers) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 100);
  auto *cd = new TComboBox(&form);
  cd->SetParent(&form);
  cd->SetStyle(csDropDownList);
  cd->Items()->Add("No");
  cd->Items()->Add("Si");
  int changes = 0;
  cd->OnChange = [&changes](rtl::TObject *) { ++changes; };
  // In a drop-down list, text matching an item selects it. The next call shows that text matching
  // no item clears both index and text.
  cd->SetText("Si");
  EXPECT_EQ(cd->ItemIndex(), 1);
  cd->SetText("Forse");
  EXPECT_EQ(cd->ItemIndex(), -1);
  EXPECT_EQ(cd->Text(), "");
  cd->SetItemIndex(0);
  EXPECT_EQ(cd->Text(), "No");
  EXPECT_EQ(changes, 0);
  ASSERT_TRUE(ShowAndActivate(&form));
  cd->SetFocus();
  // The Down arrow moves from item 0 to item 1, a change by the user, so OnChange fires once.
  QTest::keyClick(form.Handle()->windowHandle(), Qt::Key_Down);
  EXPECT_EQ(cd->ItemIndex(), 1);
  EXPECT_EQ(cd->Text(), "Si");
  EXPECT_EQ(changes, 1);
  // Clearing the items also clears the choice.
  cd->Items()->Clear();
  EXPECT_EQ(cd->ItemIndex(), -1);
}

TEST(ComboBox, DropDownTakesTypedText) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 100);
  // The style is left unset, and the test expects it to take free typed text.
  auto *combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->Items()->Add("Settimanale");
  combo->Items()->Add("Mensile");
  QStringList seen;
  combo->OnChange = [&](rtl::TObject *) { seen << combo->Text(); };
  ASSERT_TRUE(ShowAndActivate(&form));
  combo->SetFocus();
  for (Qt::Key k : {Qt::Key_M, Qt::Key_E}) QTest::keyClick(form.Handle()->windowHandle(), k);
  EXPECT_EQ(combo->Text(), "me");  // not completed to an item
  // OnChange fires on each keystroke with the text typed so far.
  EXPECT_EQ(seen, (QStringList{"m", "me"}));
  EXPECT_EQ(combo->ItemIndex(), -1);
  // Text set in code that matches an item selects it, without adding to seen.
  combo->SetText("Mensile");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(seen.size(), 2);
}

TEST(ListBox, ChoiceSelectionAndItemsEdits) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto *list = new TListBox(&form);
  list->SetParent(&form);
  for (const char *s : {"uno", "due", "tre"}) list->Items()->Add(s);
  int clicks = 0;
  list->OnClick = [&clicks](rtl::TObject *) { ++clicks; };
  // Choosing in code raises no OnClick. The next call shows an index out of range clears the
  // choice.
  list->SetItemIndex(2);
  EXPECT_TRUE(list->Selected(2));
  EXPECT_EQ(clicks, 0);
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), -1);
  ASSERT_TRUE(ShowAndActivate(&form));
  list->SetFocus();
  auto *w = static_cast<QListWidget *>(list->Handle());
  // Item rectangles are in viewport coordinates, so the click is sent to the viewport at row 1's
  // centre.
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(w->item(1)).center());
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  // A click pair on a row chooses it, then raises the double click once.
  int double_clicks = 0;
  list->OnDblClick = [&](rtl::TObject *) {
    ++double_clicks;
    EXPECT_EQ(list->ItemIndex(), 2);
  };
  test_support::ClickPair(w->viewport(), w->visualItemRect(w->item(2)).center());
  EXPECT_EQ(double_clicks, 1);
  // The click pair also raised OnClick exactly once, for the row it chose.
  EXPECT_EQ(clicks, 2);
  list->SetItemIndex(1);
  // Deleting a row after the chosen one leaves the index unchanged. The next deletion removes the
  // chosen row itself.
  list->Items()->Delete(2);
  EXPECT_EQ(list->ItemIndex(), 1);
  list->Items()->Delete(1);
  EXPECT_EQ(list->ItemIndex(), -1);  // the chosen line went
  // Only one row is left here, so index 4 is out of range and throws.
  EXPECT_THROW(list->Selected(4), rtl::EListError);
  list->SetMultiSelect(true);
  list->Items()->Add("quattro");
  list->SetSelected(0, true);
  list->SetSelected(1, true);
  EXPECT_EQ(list->SelCount(), 2);
}

namespace {
// The darkest grey level among a control's pixels: its ink.
int DarkestInk(TControl *control) {
  // The control is rendered to an image and the lowest grey over all its pixels is returned. An
  // empty image gives 255.
  const QImage image = control->Handle()->grab().toImage();
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  return darkest;
}
}  // namespace

TEST(Controls, DisabledControlsAreDrawnGreyWhetherThemselvesOrTheirGroup) {
  // Each kind twice, alike: one live, one disabled, itself or through the
  // group box it sits in, as the export dialog's options are.
  const std::vector<std::pair<const char *, std::function<TWinControl *(TForm *)>>> kinds = {
      {"edit",
       [](TForm *f) {
         auto *c = new TEdit(f);
         c->SetText("Table1");
         return c;
       }},
      {"drop-down list",
       [](TForm *f) {
         auto *c = new TComboBox(f);
         c->SetStyle(csDropDownList);
         c->Items()->Add("ANSI");
         c->SetItemIndex(0);
         return c;
       }},
      {"button",
       [](TForm *f) {
         auto *c = new TButton(f);
         c->SetCaption("&OK");
         return c;
       }},
      {"check box",
       [](TForm *f) {
         auto *c = new TCheckBox(f);
         c->SetCaption("Esporta");
         return c;
       }},
      {"list box",
       [](TForm *f) {
         auto *c = new TListBox(f);
         c->Items()->Add("Testo");
         return c;
       }},
  };
  // Each kind is built twice in the same form, each copy in its own group box, 160 apart. The
  // second copy is disabled, so both are drawn under the same style and fonts.
  for (const bool through_group : {false, true}) {
    for (const auto &[kind, make] : kinds) {
      SCOPED_TRACE(std::string(kind) + (through_group ? " in a disabled group" : " disabled itself"));
      TForm form(nullptr);
      form.SetBounds(0, 0, 320, 120);
      TWinControl *both[2];
      for (int i = 0; i < 2; ++i) {
        auto *group = new TGroupBox(&form);
        group->SetParent(&form);
        group->SetBounds(i * 160, 0, 150, 100);
        both[i] = make(&form);
        both[i]->SetParent(group);
        both[i]->SetBounds(8, 20, 130, 24);
      }
      // The control's parent is its group box, so disabling the parent disables the control only
      // through the group.
      if (through_group)
        both[1]->Parent()->SetEnabled(false);
      else
        both[1]->SetEnabled(false);
      ASSERT_TRUE(ShowAndActivate(&form));
      const int live = DarkestInk(both[0]), dead = DarkestInk(both[1]);
      EXPECT_LT(live, 64);   // black writing
      EXPECT_GT(dead, 100);  // nothing darker than the system's grey
    }
  }
  // A group box disabled itself writes its caption engraved in the
  // shadow's grey, and again in black once enabled.
  TForm form(nullptr);
  form.SetBounds(0, 0, 320, 120);
  TGroupBox *groups[2];
  for (int i = 0; i < 2; ++i) {
    groups[i] = new TGroupBox(&form);
    groups[i]->SetParent(&form);
    groups[i]->SetBounds(i * 160, 0, 150, 100);
    groups[i]->SetCaption(" Opzioni S&peciali : ");
  }
  // Only the second group is disabled, so the first is the live reference.
  groups[1]->SetEnabled(false);
  ASSERT_TRUE(ShowAndActivate(&form));
  EXPECT_LT(DarkestInk(groups[0]), 64);
  EXPECT_GT(DarkestInk(groups[1]), 100);
  // The grab right after re-enabling must already show black, so the caption is redrawn on the
  // change.
  groups[1]->SetEnabled(true);
  EXPECT_LT(DarkestInk(groups[1]), 64);
}

TEST(CheckListBox, ChecksAndSelectionsSetBeforeShowingStayAndAClickToggles) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto *checks = new TCheckListBox(&form);
  checks->SetParent(&form);
  auto *multi = new TListBox(&form);
  multi->SetParent(&form);
  multi->SetLeft(150);
  multi->SetMultiSelect(true);
  for (const char *s : {"uno", "due", "tre"}) {
    checks->Items()->Add(s);
    multi->Items()->Add(s);
  }
  // Checks and selections are set while the form is still hidden. The checks after ShowAndActivate
  // show that they survive showing.
  checks->SetChecked(0, true);
  checks->SetChecked(2, true);
  multi->SetSelected(1, true);
  int clicks = 0;
  checks->OnClickCheck = [&clicks](rtl::TObject *) { ++clicks; };
  ASSERT_TRUE(ShowAndActivate(&form));
  EXPECT_EQ(checks->CheckedCount(), 2);
  EXPECT_TRUE(multi->Selected(1));
  EXPECT_EQ(multi->SelCount(), 1);
  auto *w = static_cast<QListWidget *>(checks->Handle());
  EXPECT_EQ(w->item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(w->item(1)->checkState(), Qt::Unchecked);
  // The user's click on a line's box.
  w->item(1)->setCheckState(Qt::Checked);
  EXPECT_TRUE(checks->Checked(1));
  EXPECT_EQ(clicks, 1);
  // A check cleared in code updates the widget's item but raises no OnClickCheck.
  checks->SetChecked(0, false);
  EXPECT_EQ(w->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(clicks, 1);  // a change in code fires nothing
  // An added line starts unchecked and leaves the others' checks as they were.
  checks->Items()->Add("quattro");
  EXPECT_FALSE(checks->Checked(3));
  EXPECT_TRUE(checks->Checked(2));
  checks->Items()->Clear();
  EXPECT_EQ(checks->CheckedCount(), 0);
  // After Clear, any index is out of range and throws.
  EXPECT_THROW(checks->Checked(0), rtl::EListError);
}

TEST(Timer, FiresEveryIntervalWhileEnabled) {
  ManualTimers clock;
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&ticks](rtl::TObject *) { ++ticks; };
  // The timer starts on the ManualTimers service, so only Advance makes it fire.
  timer.SetInterval(50);
  clock.Advance(120);
  EXPECT_EQ(ticks, 2);
  timer.SetEnabled(false);
  clock.Advance(200);
  EXPECT_EQ(ticks, 2);
  // Disabling stopped the timer on the service, not just its handler.
  EXPECT_EQ(clock.Running(), 0u);
  timer.SetEnabled(true);
  // Setting the interval to 0 while enabled stops the timer.
  timer.SetInterval(0);  // no interval, no timer
  EXPECT_FALSE(timer.Running());
  // An interval of 10 while enabled starts it again, counting from zero.
  timer.SetInterval(10);
  // A handler that frees its own timer stops it cleanly.
  auto *own = new TTimer(nullptr);
  own->SetInterval(5);
  own->OnTimer = [&own](rtl::TObject *) {
    delete own;
    own = nullptr;
  };
  clock.Advance(10);
  EXPECT_EQ(own, nullptr);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(clock.Running(), 1u);
}

TEST(Timer, AnExceptionInOnTimerIsShownAndTheTimerGoesOn) {
  ManualTimers clock;
  // Application must exist before its exception slot is swapped.
  InitApplication();
  QStringList shown;
  auto saved = Application->ShowExceptionSlot;
  Application->ShowExceptionSlot = [&shown](const QString &, const QString &text) { shown << text; };
  TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.OnTimer = [](rtl::TObject *) { throw rtl::EConvertError("Valore errato"); };
  // With an interval of 1, two milliseconds fire twice, and each throw is shown and then
  // swallowed. Each shown text ends with a full stop the message lacks.
  clock.Advance(2);
  // The slot is restored before the checks, so it does not outlive the local list it captures.
  Application->ShowExceptionSlot = saved;
  EXPECT_EQ(shown, (QStringList{"Valore errato.", "Valore errato."}));
  EXPECT_TRUE(timer.Running());
}

TEST(Notebook, PagesFollowTheirNames) {
  TNotebook book(nullptr);
  // A new notebook has one page named "Default", at index 0.
  EXPECT_EQ(book.PageIndex(), 0);
  EXPECT_EQ(book.ActivePage(), "Default");
  rtl::TStringList names;
  names.Add("Totali");
  names.Add("Resto");
  // The pages are replaced by the names, and the first becomes active.
  book.SetPages(&names);
  EXPECT_EQ(book.ActivePage(), "Totali");
  int changes = 0;
  book.OnPageChanged = [&changes](rtl::TObject *) { ++changes; };
  book.SetActivePage("Resto");
  EXPECT_EQ(book.PageIndex(), 1);
  EXPECT_TRUE(book.Page(1)->Visible());
  EXPECT_FALSE(book.Page(0)->Visible());
  // An unknown name and an index past the pages are both ignored, so the index stays 1 and
  // OnPageChanged has fired only once.
  book.SetActivePage("Nessuna");
  book.SetPageIndex(9);
  EXPECT_EQ(book.PageIndex(), 1);
  EXPECT_EQ(changes, 1);
  // Deleting the active page, the last one, moves the index back to 0.
  book.Pages()->Delete(1);
  EXPECT_EQ(book.PageIndex(), 0);
}

TEST(ScrollBox, ScrollsChildrenIntoView) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto *box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 100, 100);
  auto *far = new TEdit(&form);
  far->SetParent(box);
  far->SetBounds(10, 250, 50, 20);
  form.Show();
  // The range is the child's bottom (250+20=270) less the box's height of 100, which is 170.
  EXPECT_EQ(box->VertRange(), 170);
  box->ScrollInView(far);
  // Scrolling by 170 brings the child's bottom to the box's bottom, so its top shows at
  // 250-170=80.
  EXPECT_EQ(box->VertPosition(), 170);
  EXPECT_EQ(far->Top(), 80);
  // Positions are clamped to 0..170. At 0 the child is back at 250.
  box->SetVertPosition(-5);
  EXPECT_EQ(box->VertPosition(), 0);
  EXPECT_EQ(far->Top(), 250);
  box->SetVertPosition(1000);
  EXPECT_EQ(box->VertPosition(), 170);
}

TEST(Image, StretchProportionalAndCentre) {
  TImage img(nullptr);
  img.SetBounds(0, 0, 100, 50);
  TBitmap pic(20, 10);
  img.Picture()->SetGraphic(&pic);
  // Unstretched and uncentred, the picture keeps its size at the top left.
  EXPECT_EQ(img.DestRect(), Rect(0, 0, 20, 10));
  img.SetCenter(true);
  // Centred, it is offset by (100-20)/2=40 and (50-10)/2=20.
  EXPECT_EQ(img.DestRect(), Rect(40, 20, 60, 30));
  img.SetStretch(true);
  img.SetProportional(true);
  // The 2:1 picture scales by 5 and fills 100x50 exactly.
  EXPECT_EQ(img.DestRect(), Rect(0, 0, 100, 50));
  img.SetBounds(0, 0, 100, 100);
  // In 100x100 it still scales by 5 to 100x50, centred vertically at (100-50)/2=25.
  EXPECT_EQ(img.DestRect(), Rect(0, 25, 100, 75));
  img.SetAutoSize(true);
  // AutoSize makes the control the picture's width of 20.
  EXPECT_EQ(img.Width(), 20);
}
