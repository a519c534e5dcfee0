// The date-time picker: one date or one time in the locale's form, edited
// in place; in combo-box mode a date drops down its calendar from the
// control's arrow, in up-down mode the parts step with arrows.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/vcl/controls.h"

class QDateTimeEdit;

namespace vcl {

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateFormat { dfShort, dfLong };
enum TDTDateMode { dmComboBox, dmUpDown };

class TDateTimePicker : public TWinControl {
  ORBISCA_CLASS(TDateTimePicker, TWinControl)

 public:
  explicit TDateTimePicker(TComponent *owner);

  // The date (kind dtkDate, no time part) or the time (dtkTime, day 0).
  rtl::TDateTime DateTime() const { return value_; }
  void SetDateTime(rtl::TDateTime value);
  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind kind);
  TDTDateFormat DateFormat() const { return date_format_; }
  void SetDateFormat(TDTDateFormat format);
  TDTDateMode DateMode() const { return date_mode_; }
  void SetDateMode(TDTDateMode mode);
  // The value as shown: the locale's short or long date, or its long time.
  QString DisplayFormat() const;
  // The shown text (empty before the widget exists).
  QString ShownText() const;

  // The user changed the value.
  TNotifyEvent OnChange;

 protected:
  QWidget *CreateWidget(QWidget *parent_widget) override;
  void InitWidget() override;
  Qt::FocusPolicy WidgetFocusPolicy() const override { return Qt::StrongFocus; }

 private:
  QDateTimeEdit *Edit() const;
  void ShowValue();
  rtl::TDateTime value_ = 0;
  TDateTimeKind kind_ = dtkDate;
  TDTDateFormat date_format_ = dfShort;
  TDTDateMode date_mode_ = dmComboBox;
  bool updating_widget_ = false;
};

}  // namespace vcl
