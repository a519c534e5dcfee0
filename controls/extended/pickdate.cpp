// The month calendar, the popup calendar and the date dialog; see
// pickdate.h.
#include "controls/extended/pickdate.h"

#include <QPainter>
#include <algorithm>

#include "controls/extended/utils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/stdctrls.h"

namespace ext {

using namespace vcl;
using rtl::TDateTime;

namespace {
void Decode(TDateTime d, int &y, int &m, int &day) { rtl::DecodeDate(d, y, m, day); }
}  // namespace

// Draws a black arrow 7 pixels high on a fuchsia background, one 4-pixel-wide arrow or two side by
// side when twice is set; each column col spans rows 3-col to 3+col, so the tip is a single pixel
// at row 3 and the base fills the full height.
TBitmap *MakeArrowBitmap(bool left, bool twice) {
  const int w = twice ? 8 : 4;
  QImage img(w, 7, QImage::Format_RGB32);
  img.fill(qRgb(255, 0, 255));
  for (int n = 0; n < (twice ? 2 : 1); ++n) {
    for (int col = 0; col < 4; ++col) {
      const int x = n * 4 + (left ? col : 3 - col);
      for (int y = 3 - col; y <= 3 + col; ++y) img.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  auto *b = new TBitmap(w, 7);
  b->SetImage(img);
  // A right arrow's base covers the bottom-left pixel, which would otherwise
  // name the transparent colour: the background is named instead.
  b->SetTransparentColor(clFuchsia);
  return b;
}

// --- TMwCalendar --------------------------------------------------------------------------------

TMwCalendar::TMwCalendar(TComponent *owner) : TCustomControl(owner), date_(rtl::Date()) {
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  UpdateCalendar();
}

// Day, Month and Year each decode date_ again on every call rather than caching its parts.
int TMwCalendar::Day() const {
  int y, m, d;
  Decode(date_, y, m, d);
  return d;
}
int TMwCalendar::Month() const {
  int y, m, d;
  Decode(date_, y, m, d);
  return m;
}
int TMwCalendar::Year() const {
  int y, m, d;
  Decode(date_, y, m, d);
  return y;
}

// Strips the time part and redoes the month layout, but neither fires OnChange nor clears
// use_current_date_; the public setters below add those steps.
void TMwCalendar::SetDateInternal(TDateTime value) {
  date_ = rtl::DateOf(value);
  UpdateCalendar();
}

// A value equal to the current date after its time is stripped returns at once, so neither
// OnChange nor the follow-today flag is touched.
void TMwCalendar::SetCalendarDate(TDateTime value) {
  value = rtl::DateOf(value);
  if (value == date_) return;
  // A step past the first or the last day the calendar holds (1 January
  // of year 1, 31 December 9999) leaves the date where it is.
  static const TDateTime kFirst = rtl::EncodeDate(1, 1, 1), kLast = rtl::EncodeDate(9999, 12, 31);
  if (!(value >= kFirst && value <= kLast)) return;
  use_current_date_ = false;
  SetDateInternal(value);
  if (OnChange) OnChange(this);
}

// Turning the flag on jumps to today and fires OnChange; turning it off only clears the flag and
// keeps the shown date.
void TMwCalendar::SetUseCurrentDate(bool value) {
  if (value == use_current_date_) return;
  use_current_date_ = value;
  if (value) {
    SetDateInternal(rtl::Date());
    if (OnChange) OnChange(this);
  }
}

// Index 1 replaces the year, 2 the month, and any other index the day; zero or negative values are
// ignored, as are values equal to the current part or beyond its range.
void TMwCalendar::ChangeDate(int index, int value) {
  if (value < 1) return;
  int y, m, d;
  Decode(date_, y, m, d);
  switch (index) {
    case 1:
      if (value == y || value > 9999) return;
      y = value;
      // 29 February of a year that is not a leap year is 28 February, not
      // an encoding error.
      if (m == 2 && d == 29 && !rtl::IsLeapYear(y)) d = 28;
      break;
    case 2:
      if (value == m || value > 12) return;
      m = value;
      // Keeps the day inside the new month: 31 January with month 4 becomes 30 April.
      d = std::min(d, rtl::DaysInAMonth(y, m));
      break;
    default:
      // A day past the end of the shown month is ignored rather than clamped, so 31 in April
      // leaves the date unchanged.
      if (value == d || value > rtl::DaysInAMonth(y, m)) return;
      d = value;
      break;
  }
  use_current_date_ = false;
  // Goes straight to SetDateInternal, so this path never reaches SetCalendarDate's equality and
  // range checks.
  SetDateInternal(rtl::EncodeDate(y, m, d));
  if (OnChange) OnChange(this);
}

void TMwCalendar::PrevMonth() {
  int y, m, d;
  Decode(date_, y, m, d);
  if (y == 1 && m == 1) return;  // no month before the calendar's first
  // The day before the 1st is the last day of the previous month, which yields that month's year
  // and number even across January.
  const TDateTime prev = rtl::EncodeDate(y, m, 1) - 1;
  int py, pm, pd;
  Decode(prev, py, pm, pd);
  // Keeps the day where the target month allows it: 31 March 2023 becomes 28 February 2023.
  SetCalendarDate(rtl::EncodeDate(py, pm, std::min(d, rtl::DaysInAMonth(py, pm))));
}

void TMwCalendar::NextMonth() {
  int y, m, d;
  Decode(date_, y, m, d);
  constexpr int kLastYear = 9999, kLastMonth = 12;
  if (y == kLastYear && m == kLastMonth) return;  // nor after its last
  // The day after the month's last day is the 1st of the next month, so 31 December rolls into
  // January of the next year.
  const TDateTime next = rtl::EncodeDate(y, m, rtl::DaysInAMonth(y, m)) + 1;
  int ny, nm, nd;
  Decode(next, ny, nm, nd);
  SetCalendarDate(rtl::EncodeDate(ny, nm, std::min(d, rtl::DaysInAMonth(ny, nm))));
}

void TMwCalendar::PrevYear() {
  // Moves 29 February to 28 February first, so the year step always lands on a date that exists.
  if (Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() - 1);
}

void TMwCalendar::NextYear() {
  if (Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() + 1);
}

void TMwCalendar::SetStartOfWeek(TDayOfWeekName value) {
  if (value == start_of_week_) return;
  start_of_week_ = value;
  UpdateCalendar();
}

void TMwCalendar::SetWeekendColor(TColor value) {
  weekend_color_ = value;
  Invalidate();
}

void TMwCalendar::SetWeekends(TDaysOfWeek value) {
  weekends_ = value;
  Invalidate();
}

// Derives month_offset_, the day number shown in the cell at row 1, column 0. a minus 1, taken
// modulo 7, is the column of the 1st: with a equal to 3 the offset is -1 and the 1st sits in
// column 2; with a equal to 0 the offset is -5 and the 1st sits in column 6.
void TMwCalendar::UpdateCalendar() {
  int y, m, d;
  Decode(date_, y, m, d);
  const int first = rtl::DayOfWeek(rtl::EncodeDate(y, m, 1));  // 1 = Sunday
  const int a = (first - int(start_of_week_) + 7) % 7;
  month_offset_ = a == 0 ? -5 : 2 - a;
  Invalidate();
}

// Row 0 holds the day names and rows 1 to 6 the days, 42 cells in all; it returns 0 for the name
// row, cells outside the grid and cells before the 1st or after the month's last day.
int TMwCalendar::DayAt(int col, int row) const {
  if (row < 1 || row > 6 || col < 0 || col > 6) return 0;
  const int d = month_offset_ + col + 7 * row - 7;
  int y, m, day;
  Decode(date_, y, m, day);
  return d >= 1 && d <= rtl::DaysInAMonth(y, m) ? d : 0;
}

QString TMwCalendar::CellText(int col, int row) const {
  // The header and IsWeekendColumn both index the day by (col + start of week) mod 7, so the names
  // and the weekend colouring shift together.
  if (row == 0) return rtl::FormatSettings().ShortDayNames[(col + int(start_of_week_)) % 7];
  const int d = DayAt(col, row);
  return d == 0 ? QString() : QString::number(d);
}

// Inverts DayAt: n = col + 7 * (row - 1). For example, with offset -1, day 10 gives n = 11, which
// is column 4 of row 2.
void TMwCalendar::SelectedCell(int &col, int &row) const {
  const int n = Day() - month_offset_;
  col = n % 7;
  row = n / 7 + 1;
}

// weekends_ is read as a bit mask with one bit for each day, using the same index as the header
// names.
bool TMwCalendar::IsWeekendColumn(int col) const { return (weekends_ >> ((col + int(start_of_week_)) % 7)) & 1; }

// Uses the same cell sizes as Paint: 6 one-pixel gaps between rows, plus 6 between columns when
// vertical lines are drawn. For example, a width of 320 with lines gives cells 44 pixels wide, so
// x = 100 is column 2. Row 0, the names row, can be returned, so callers check DayAt.
bool TMwCalendar::MouseToCell(int x, int y, int &col, int &row) const {
  const int line = draw_vertical_lines_ ? 1 : 0;
  const int cw = (ClientWidth() - 6 * line) / 7;
  const int rh = (ClientHeight() - 6) / 7;
  if (cw <= 0 || rh <= 0 || x < 0 || y < 0) return false;
  col = x / (cw + line);
  row = y / (rh + 1);
  return col < 7 && row < 7;
}

// Hook that runs after each cell's text is drawn; it draws nothing here, and TLocCalendar uses it
// to frame today.
void TMwCalendar::DrawCellFrame(TCanvas *, const TRect &, int, int) {}

void TMwCalendar::Paint() {
  TCanvas *c = Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  const int line = draw_vertical_lines_ ? 1 : 0;
  const int cw = (ClientWidth() - 6 * line) / 7;
  const int rh = (ClientHeight() - 6) / 7;
  int scol, srow;
  SelectedCell(scol, srow);
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 7; ++col) {
      TRect r = Bounds(col * (cw + line), row * (rh + 1), cw, rh);
      // The highlight is never drawn in the names row, even though SelectedCell returns only rows
      // from 1 up.
      const bool selected = row > 0 && col == scol && row == srow;
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(selected ? clHighlight : Color());
      c->FillRect(r);
      c->Font()->SetColor(selected ? clHighlightText : IsWeekendColumn(col) ? weekend_color_ : Font()->Color());
      c->Brush()->SetStyle(bsClear);
      TRect tr = r;
      DrawText(c, CellText(col, row), tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      DrawCellFrame(c, r, col, row);
    }
  }
  // Calls the inherited Paint last, after all 49 cells are filled.
  TCustomControl::Paint();
}

// Asks the dialog machinery to pass arrow keys and characters to the calendar, so they reach
// KeyDown and KeyPress instead of moving focus.
void TMwCalendar::WMGetDlgCode(TMessage &m) { m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TMwCalendar::CalendarKeyDown(int &key, TShiftState shift) {
  // Any Shift, Alt or Ctrl press leaves the key untouched for other handlers.
  if (!(shift * TShiftState{ssShift, ssAlt, ssCtrl}).Empty()) return;
  switch (key) {
    case VK_LEFT:
    case VK_SUBTRACT:
      SetCalendarDate(date_ - 1);
      key = 0;
      break;
    case VK_RIGHT:
    case VK_ADD:
      SetCalendarDate(date_ + 1);
      key = 0;
      break;
    case VK_UP:
    case VK_DOWN: {
      // The selection moves only among the cells that show a day.
      int col, row;
      SelectedCell(col, row);
      row += key == VK_UP ? -1 : 1;
      // Rows 0 and 7 and blank cells give 0, so pressing up from the first week or down from the
      // last week does nothing but still consumes the key.
      const int d = DayAt(col, row);
      if (d != 0 && !read_only_) SetDay(d);
      key = 0;
      break;
    }
    default:
      break;
  }
}

// T or t jumps to today and consumes the character.
void TMwCalendar::CalendarKeyPress(QChar &key) {
  if (key == QLatin1Char('T') || key == QLatin1Char('t')) {
    SetCalendarDate(rtl::Date());
    key = QChar();
  }
}

// Calendar keys run only when the inherited handling has left the key non-zero.
void TMwCalendar::KeyDown(int &key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key != 0) CalendarKeyDown(key, shift);
}

void TMwCalendar::KeyPress(QChar &key) {
  TCustomControl::KeyPress(key);
  if (!key.isNull()) CalendarKeyPress(key);
}

void TMwCalendar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  int col, row;
  // A left click selects the day under the pointer unless the control is read-only; name-row and
  // blank cells are ignored.
  if (button == mbLeft && !read_only_ && MouseToCell(x, y, col, row)) {
    const int d = DayAt(col, row);
    if (d != 0) SetDay(d);
  }
}

// --- TLocCalendar -------------------------------------------------------------------------------

TLocCalendar::TLocCalendar(TComponent *owner) : TMwCalendar(owner) {
  // Takes its colour from its parent, draws no vertical lines and holds no tab stop, so keys reach
  // it through the popup's PopupKeyDown and PopupKeyPress.
  SetTabStop(false);
  SetParentColor(true);
  draw_vertical_lines_ = false;
  // Starts on today but then stops following the current date.
  SetCalendarDate(rtl::Date());
  SetUseCurrentDate(false);
}

void TLocCalendar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TMwCalendar::MouseUp(button, shift, x, y);
  int col, row;
  // MouseDown has already selected the day, so the release of a plain left click on a day cell
  // reports the pick; the popup uses this to close.
  if (button == mbLeft && (shift * TShiftState{ssShift, ssCtrl, ssAlt}).Empty() && MouseToCell(x, y, col, row) &&
      row > 0 && DayAt(col, row) != 0 && OnDayPicked)
    OnDayPicked();
}

// Frames only the cell showing today, and only while the shown month and year are today's: shadow
// on the left and top, highlight on the right and bottom, so the cell looks sunken.
void TLocCalendar::DrawCellFrame(TCanvas *c, const TRect &r, int col, int row) {
  const TDateTime today = rtl::Date();
  int y, m, d;
  Decode(today, y, m, d);
  if (y != Year() || m != Month() || DayAt(col, row) != d) return;
  c->Pen()->SetColor(clBtnShadow);
  c->MoveTo(r.Left, r.Bottom - 1);
  c->LineTo(r.Left, r.Top);
  c->LineTo(r.Right - 1, r.Top);
  c->Pen()->SetColor(clBtnHighlight);
  c->LineTo(r.Right - 1, r.Bottom - 1);
  c->LineTo(r.Left, r.Bottom - 1);
}

// --- stepping buttons ------------------------------------------------------------------------------

TMwTimerSpeedButton::TMwTimerSpeedButton(TComponent *owner) : TMwSpeedButton(owner) {
  // Holding the button repeats its click: first after the initial pause of 500, then every 100.
  SetAllowTimer(true);
  SetInitPause(500);
  SetRepeatInterval(100);
  SetFlat(true);
  SetStyle(bsWin31);
}

// Buttons are in the order previous year, previous month, next month, next year; null slots are
// skipped, and a missing or empty hint falls back to the English default.
void SetStepButtonHints(TMwSpeedButton *const buttons[4], const QStringList &hints) {
  static const char *defaults[4] = {"Previous Year|", "Previous Month|", "Next Month|", "Next Year|"};
  for (int i = 0; i < 4; ++i) {
    if (buttons[i] == nullptr) continue;
    const bool replaced = i < hints.size() && !hints[i].isEmpty();
    buttons[i]->SetHint(replaced ? hints[i] : QString::fromLatin1(defaults[i]));
  }
}

// --- TPopupCalendar -------------------------------------------------------------------------------

TSize PopupCalendarSize(int pixels_per_inch) {
  // Scales the 187 by 124 pixel design size from 96 dots per inch, with floors of 180 by 120; a
  // non-positive value counts as 96. At 72 dots per inch, 140 by 93 is raised to 180 by 120.
  if (pixels_per_inch <= 0) pixels_per_inch = 96;
  return {std::max(rtl::MulDiv(187, pixels_per_inch, 96), 180), std::max(rtl::MulDiv(124, pixels_per_inch, 96), 120)};
}

TPopupCalendar::TPopupCalendar(TCustomComboEdit *edit) : TPopupWindow(edit) {
  const TSize size = PopupCalendarSize(Screen != nullptr ? Screen->PixelsPerInch() : 96);
  SetBounds(0, 0, size.cx, size.cy);
  SetColor(clBtnFace);
  SetParentColor(false);
  title_ = new TPanel(this);
  title_->SetParent(this);
  title_->SetAlign(alTop);
  title_->SetHeight(18);
  title_->SetBevelOuter(bvNone);
  title_->SetParentColor(true);
  for (int i = 0; i < 4; ++i) {
    auto *b = new TMwTimerSpeedButton(this);
    b->SetParent(title_);
    // Slots 0 and 1 get left arrows and slots 2 and 3 right arrows; the outer slots 0 and 3 get
    // double arrows for the year steps.
    std::unique_ptr<TBitmap> g(MakeArrowBitmap(i < 2, i == 0 || i == 3));
    b->SetGlyph(g.get());
    buttons_[i] = b;
  }
  SetStepButtonHints(buttons_, {});
  // The step buttons sit at both edges of the title, and the label fills the 29 pixels inset from
  // each side between them.
  const int w = Width() - 2;
  buttons_[0]->SetBounds(-1, -1, 14, 14);
  buttons_[1]->SetBounds(12, -1, 14, 14);
  buttons_[2]->SetBounds(w - 26, -1, 14, 14);
  buttons_[3]->SetBounds(w - 13, -1, 14, 14);
  label_ = new TLabel(this);
  label_->SetParent(title_);
  label_->SetAutoSize(false);
  label_->SetAlignment(taCenter);
  label_->SetTransparent(true);
  label_->SetBounds(29, 1, w - 58, 14);
  calendar_ = new TLocCalendar(this);
  calendar_->SetParent(this);
  calendar_->SetAlign(alClient);
  calendar_->OnChange = [this](rtl::TObject *) { UpdateTitle(); };
  // A picked day closes the popup and accepts the value.
  calendar_->OnDayPicked = [this] { CloseUp(true); };
  // Double-clicking the month title jumps back to today.
  label_->OnDblClick = [this](rtl::TObject *) { calendar_->SetCalendarDate(rtl::Date()); };
  buttons_[0]->OnClick = [this](rtl::TObject *) { calendar_->PrevYear(); };
  buttons_[1]->OnClick = [this](rtl::TObject *) { calendar_->PrevMonth(); };
  buttons_[2]->OnClick = [this](rtl::TObject *) { calendar_->NextMonth(); };
  buttons_[3]->OnClick = [this](rtl::TObject *) { calendar_->NextYear(); };
  UpdateTitle();
}

QString TPopupCalendar::TitleText() const {
  return rtl::FormatDateTime(QStringLiteral("MMMM, YYYY"), calendar_->CalendarDate());
}

void TPopupCalendar::UpdateTitle() { label_->SetCaption(TitleText()); }

void TPopupCalendar::SetHints(const QStringList &hints) { SetStepButtonHints(buttons_, hints); }

rtl::Variant TPopupCalendar::GetValue() const { return rtl::Variant::FromDate(calendar_->CalendarDate()); }

// An empty or null value, text that holds only date separators and spaces, or text that fails to
// convert to a date all give today. For example, "  /  /  " with the separator "/" trims to empty.
void TPopupCalendar::SetValue(const rtl::Variant &value) {
  TDateTime d = rtl::Date();
  if (!value.IsEmptyOrNull()) {
    const QString text = value.AsString().remove(rtl::FormatSettings().DateSeparator).trimmed();
    if (!text.isEmpty()) {
      try {
        d = value.AsDateTime();
      } catch (const rtl::Exception &) {
        d = rtl::Date();
      }
    }
  }
  calendar_->SetCalendarDate(d);
  // Sets the title directly because SetCalendarDate fires no OnChange when the date is already the
  // same.
  UpdateTitle();
}

void TPopupCalendar::PopupKeyDown(int &key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  // Page Up and Page Down step by a month, or by a year with Ctrl; every other key goes to the
  // calendar's own key handling.
  if (key == VK_PRIOR) {
    ctrl ? calendar_->PrevYear() : calendar_->PrevMonth();
    key = 0;
  } else if (key == VK_NEXT) {
    ctrl ? calendar_->NextYear() : calendar_->NextMonth();
    key = 0;
  } else {
    calendar_->CalendarKeyDown(key, shift);
  }
}

void TPopupCalendar::PopupKeyPress(QChar &key) { calendar_->CalendarKeyPress(key); }

// --- TSelectDateDlg -------------------------------------------------------------------------------

TSelectDateDlg::TSelectDateDlg(TComponent *owner) : TForm(owner) {
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetClientWidth(222);
  SetClientHeight(154);
  // Key preview lets the form's KeyDown see Page Up and Page Down before the calendar does.
  SetKeyPreview(true);
  auto *top = new TPanel(this);
  top->SetParent(this);
  top->SetAlign(alTop);
  top->SetHeight(22);
  top->SetBevelInner(bvLowered);
  auto *bottom = new TPanel(this);
  bottom->SetParent(this);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(21);
  calendar_ = new TMwCalendar(this);
  calendar_->SetParent(this);
  calendar_->SetAlign(alClient);
  calendar_->SetColor(clWhite);
  calendar_->SetParentColor(false);
  // Double-clicking the calendar closes the dialog as if OK were pressed.
  calendar_->OnDblClick = [this](rtl::TObject *) { SetModalResult(mrOk); };
  title_ = new TLabel(this);
  title_->SetParent(top);
  title_->SetAutoSize(false);
  title_->SetAlignment(taCenter);
  title_->SetBounds(35, 4, 152, 14);
  title_->Font()->SetColor(clBlue);
  title_->Font()->SetStyle(TFontStyles{fsBold});
  title_->OnDblClick = [this](rtl::TObject *) { calendar_->SetCalendarDate(rtl::Date()); };
  const int xs[4] = {3, 18, 188, 203};
  for (int i = 0; i < 4; ++i) {
    auto *b = new TMwTimerSpeedButton(this);
    b->SetParent(top);
    b->SetBounds(xs[i], 3, 16, 16);
    std::unique_ptr<TBitmap> g(MakeArrowBitmap(i < 2, i == 0 || i == 3));
    b->SetGlyph(g.get());
    buttons_[i] = b;
    // Each button's lambda captures its own slot i, which picks the same step order as the popup:
    // previous year, previous month, next month, next year.
    b->OnClick = [this, i](rtl::TObject *) {
      switch (i) {
        case 0:
          calendar_->PrevYear();
          break;
        case 1:
          calendar_->PrevMonth();
          break;
        case 2:
          calendar_->NextMonth();
          break;
        default:
          calendar_->NextYear();
          break;
      }
    };
  }
  auto *ok = new TButton(this);
  ok->SetParent(bottom);
  ok->SetCaption("OK");
  ok->SetBounds(0, 0, 111, 21);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto *cancel = new TButton(this);
  cancel->SetParent(bottom);
  cancel->SetCaption(QStringLiteral("Annulla"));
  cancel->SetBounds(111, 0, 111, 21);
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  SetStepButtonHints(buttons_, {});
  calendar_->OnChange = [this](rtl::TObject *) { title_->SetCaption(TitleText()); };
  SetActiveControl(calendar_);
  // Designed at 96 dots per inch: scaled for the screen, centred when shown.
  const int ppi = Screen != nullptr ? Screen->PixelsPerInch() : 96;
  // ScaleBy resizes the 222 by 154 layout and every child by ppi/96.
  if (ppi != 96) ScaleBy(ppi, 96);
}

QString TSelectDateDlg::TitleText() const {
  return rtl::FormatDateTime(QStringLiteral("MMMM, YYYY"), calendar_->CalendarDate());
}

void TSelectDateDlg::SetDate(TDateTime date) {
  // A zero date, or one that IsValidDateValue rejects, is replaced by today, and a conversion that
  // throws also falls back to today.
  if (date == 0 || !IsValidDateValue(date)) date = rtl::Date();
  try {
    calendar_->SetCalendarDate(date);
  } catch (const rtl::Exception &) {
    calendar_->SetCalendarDate(rtl::Date());
  }
  // Set directly for the same reason as in TPopupCalendar::SetValue: an unchanged date fires no
  // OnChange.
  title_->SetCaption(TitleText());
}

void TSelectDateDlg::KeyDown(int &key, TShiftState shift) {
  // Runs after the inherited handling; Page Up and Page Down are consumed here so the calendar
  // never sees them.
  TForm::KeyDown(key, shift);
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_PRIOR:
      ctrl ? calendar_->PrevYear() : calendar_->PrevMonth();
      key = 0;
      break;
    case VK_NEXT:
      ctrl ? calendar_->NextYear() : calendar_->NextMonth();
      key = 0;
      break;
    default:
      break;
  }
}

void TSelectDateDlg::CMDialogKey(TMessage &m) {
  const TShiftState shift = KeyDataToShiftState(m.LParam);
  // Tab with neither Alt nor Ctrl steps forward a month, and Shift+Tab steps back; Result 1 marks
  // the key as handled, so focus does not move.
  if (m.CharCode() == VK_TAB && (m.LParam & KF_ALTDOWN_BIT) == 0 && !shift.Contains(ssCtrl)) {
    shift.Contains(ssShift) ? calendar_->PrevMonth() : calendar_->NextMonth();
    m.Result = 1;
    return;
  }
  TForm::CMDialogKey(m);
}

bool SelectDate(TDateTime &date, const QString &title, TDayOfWeekName start_of_week, TDaysOfWeek weekends,
                TColor weekend_color, const QStringList &hints) {
  // The dialog lives on the stack with no owner, so AfterConstruction is called by hand before any
  // setting is applied.
  TSelectDateDlg dlg(nullptr);
  dlg.AfterConstruction();
  dlg.SetCaption(title);
  dlg.Calendar()->SetStartOfWeek(start_of_week);
  dlg.Calendar()->SetWeekends(weekends);
  dlg.Calendar()->SetWeekendColor(weekend_color);
  dlg.SetHints(hints);
  // The date is set last, after the week layout and weekend settings, and the title follows from
  // it.
  dlg.SetDate(date);
  // On cancel, date is left unchanged and false is returned.
  if (dlg.ShowModal() != mrOk) return false;
  date = dlg.Calendar()->CalendarDate();
  return true;
}

ORBISCA_PUBLISHED(TMwCalendar, TCustomControl) {
  // The date is kept with the form only once it no longer follows today.
  p.Property("CalendarDate", &TMwCalendar::CalendarDate, &TMwCalendar::SetCalendarDate)
      .StoredIf([](const rtl::TObject *o) { return !static_cast<const TMwCalendar *>(o)->UseCurrentDate(); });
  // Day, Month and Year are not stored, since CalendarDate already carries them.
  p.Property("Day", &TMwCalendar::Day, &TMwCalendar::SetDay).Stored(false);
  p.Property("Month", &TMwCalendar::Month, &TMwCalendar::SetMonth).Stored(false);
  p.Property("Year", &TMwCalendar::Year, &TMwCalendar::SetYear).Stored(false);
  p.Property("ReadOnly", &TMwCalendar::ReadOnly, &TMwCalendar::SetReadOnly).Default(false);
  p.Property("StartOfWeek", &TMwCalendar::StartOfWeek, &TMwCalendar::SetStartOfWeek).Default(Mon);
  p.Property("UseCurrentDate", &TMwCalendar::UseCurrentDate, &TMwCalendar::SetUseCurrentDate).Default(true);
  p.Property("WeekendColor", &TMwCalendar::WeekendColor, &TMwCalendar::SetWeekendColor).Default(vcl::clRed);
  p.Property("Weekends", &TMwCalendar::Weekends, &TMwCalendar::SetWeekends).Default(DaysOf({Sun}));
  p.Event("OnChange", &TMwCalendar::OnChange);
}

}  // namespace ext
