// The date-time picker (see dtpicker.h) over Qt's date-time edit.
#include "platform/vcl/dtpicker.h"

#include <QDateTimeEdit>
#include <cmath>

#include "platform/rtl/formatsettings.h"
#include "platform/vcl/ctrlsupport.h"
#include "platform/vcl/reportfailures.h"

namespace vcl {

namespace {

// A format of the locale settings ("dd/mm/yyyy", "hh:nn:ss") in Qt's
// letters: months are "M" in a date, minutes "m" in a time; quoted text
// stays literal.
QString QtFormat(const QString &format, bool time) {
  QString out;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      out += QLatin1Char('\'');
    } else if (quoted) {
      out += c;
    } else if (!time && c.toLower() == QLatin1Char('m')) {
      out += QLatin1Char('M');
    } else if (time && c.toLower() == QLatin1Char('n')) {
      out += QLatin1Char('m');
    } else {
      out += c;
    }
  }
  return out;
}

// The platform's default size of the control.
constexpr int kDefaultWidth = 186;
constexpr int kDefaultHeight = 21;
// Any day serves a time shown alone.
constexpr int kTimeOnlyYear = 2000;

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent *owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
  value_ = std::floor(rtl::Now());
}

QWidget *TDateTimePicker::CreateWidget(QWidget *parent_widget) {
  auto *e = new TControlWidget<QDateTimeEdit>(this, parent_widget);
  QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [this](const QDateTime &shown) {
    if (updating_widget_) return;
    ReportFailures(this, [&] {
      value_ = kind_ == dtkDate ? std::floor(rtl::FromQDateTime(shown))
                                : rtl::FromQDateTime(shown) - std::floor(rtl::FromQDateTime(shown));
      if (OnChange) OnChange(this);
    });
  });
  return e;
}

QDateTimeEdit *TDateTimePicker::Edit() const { return static_cast<QDateTimeEdit *>(widget_); }

void TDateTimePicker::InitWidget() {
  TWinControl::InitWidget();
  ShowValue();
}

QString TDateTimePicker::DisplayFormat() const {
  const rtl::TFormatSettings &fs = rtl::FormatSettings();
  if (kind_ == dtkTime) return QtFormat(fs.LongTimeFormat, true);
  return QtFormat(date_format_ == dfShort ? fs.ShortDateFormat : fs.LongDateFormat, false);
}

QString TDateTimePicker::ShownText() const { return widget_ != nullptr ? Edit()->text() : QString(); }

void TDateTimePicker::ShowValue() {
  if (widget_ == nullptr) return;
  updating_widget_ = true;
  Edit()->setDisplayFormat(DisplayFormat());
  // The calendar drops down only for a date in combo-box mode.
  Edit()->setCalendarPopup(kind_ == dtkDate && date_mode_ == dmComboBox);
  const QDateTime shown = rtl::ToQDateTime(value_);
  Edit()->setDateTime(kind_ == dtkTime ? QDateTime(QDate(kTimeOnlyYear, 1, 1), shown.time()) : shown);
  updating_widget_ = false;
}

void TDateTimePicker::SetDateTime(rtl::TDateTime value) {
  value_ = kind_ == dtkDate ? std::floor(value) : value - std::floor(value);
  ShowValue();
}

void TDateTimePicker::SetKind(TDateTimeKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  ShowValue();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat format) {
  date_format_ = format;
  ShowValue();
}

void TDateTimePicker::SetDateMode(TDTDateMode mode) {
  date_mode_ = mode;
  ShowValue();
}

}  // namespace vcl
