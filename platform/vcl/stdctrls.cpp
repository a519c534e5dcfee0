// Standard controls over their Qt widgets.
#include "platform/vcl/stdctrls.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/vcl/ctrlsupport.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/reportfailures.h"

namespace vcl {

namespace {

// CRLF is replaced first; in the other order "a\r\nb" would become "a\n\nb", two breaks instead of
// one.
QString ToWidgetText(const QString &text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(u'\r', u'\n');
  return t;
}

// Turns the widget's LF breaks back into the CRLF form the controls' text uses; ToWidgetText
// undoes it.
QString FromWidgetText(const QString &text) {
  QString t = text;
  t.replace(u'\n', QStringLiteral("\r\n"));
  return t;
}

// A 3D frame of `width` pixels: top and left in `top`, bottom and right in
// `bottom`; the rectangle shrinks to what is inside.
void Frame3D(TCanvas *canvas, TRect &r, TColor top, TColor bottom, int width) {
  // Each pass draws one ring and shrinks r by one pixel on every side, so a width of 2 draws two
  // nested rings and leaves r 2 pixels smaller on each side.
  for (int i = 0; i < width; ++i) {
    canvas->Pen()->SetColor(top);
    // Starts at the bottom-left and goes up, then across, so the top colour covers the left and
    // top edges and the bottom colour the other two.
    canvas->MoveTo(r.Left, r.Bottom - 1);
    canvas->LineTo(r.Left, r.Top);
    canvas->LineTo(r.Right - 1, r.Top);
    canvas->Pen()->SetColor(bottom);
    canvas->LineTo(r.Right - 1, r.Bottom - 1);
    canvas->LineTo(r.Left - 1, r.Bottom - 1);
    InflateRect(r, -1, -1);
  }
}

}  // namespace

// Only the first single ampersand counts, and the letters are compared without case: for "Save &&
// &Quit" the key q matches and s does not. A trailing ampersand has no letter after it, so the
// loop bound ignores it.
bool IsAccel(QChar key, const QString &caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption.at(i) != u'&') continue;
    if (caption.at(i + 1) == u'&') {
      ++i;  // "&&" is a plain ampersand
      continue;
    }
    return caption.at(i + 1).toUpper() == key.toUpper();
  }
  return false;
}

// --- TButton --------------------------------------------------------------------------

TButton::TButton(TComponent *owner) : TWinControl(owner) {
  // Click reaches the button from the widget's clicked signal and from the dialog keys below; 75 x
  // 25 is the default size.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents, csSetCaption, csDoubleClicks});
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

namespace {

// A push button that shows the focus mark while it has the focus.
class ButtonWidget : public TControlWidget<QPushButton> {
 public:
  using TControlWidget<QPushButton>::TControlWidget;

 protected:
  void paintEvent(QPaintEvent *e) override {
    // Qt paints the button first; the focus mark goes over it only while the button has the focus.
    QPushButton::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    support::DrawFocusMark(p, rect(), palette().color(QPalette::ButtonText));
  }
};

}  // namespace

QWidget *TButton::CreateWidget(QWidget *parent_widget) {
  auto *b = new ButtonWidget(this, parent_widget);
  // Qt's own auto-default is switched off; active_ in CMDialogKey decides which button Enter
  // presses.
  b->setAutoDefault(false);
  // Click runs inside ReportFailures with this control, so a failure in a handler is dealt with
  // there and not inside Qt's signal delivery.
  QObject::connect(b, &QPushButton::clicked, b, [this] { ReportFailures(this, [this] { Click(); }); });
  return b;
}

void TButton::InitWidget() {
  TWinControl::InitWidget();
  // On a new widget the default button is the active one.
  active_ = default_;
}

QPushButton *TButton::Button() const { return static_cast<QPushButton *>(widget_); }

void TButton::SetTextInWidget(const QString &text) {
  if (widget_ != nullptr) Button()->setText(text);
}

void TButton::SetDefault(bool value) {
  default_ = value;
  TCustomForm *form = GetParentForm();
  // While any button has the focus, that button keeps the Enter key; the new default value takes
  // effect when the focus leaves the buttons and CMFocusChanged restores it.
  const bool button_focused = form != nullptr && dynamic_cast<TButton *>(form->ActiveControl()) != nullptr;
  if (!button_focused) active_ = value;
}

void TButton::Click() {
  // Set before the inherited Click, so the form already carries the button's result by the time
  // Click runs.
  if (TCustomForm *form = GetParentForm()) form->SetModalResult(modal_result_);
  TWinControl::Click();
}

void TButton::Dispatch(TMessage &m) { TWinControl::Dispatch(m); }

void TButton::WMGetDlgCode(TMessage &m) {
  // The active button reports itself as the default push button; the others report themselves as
  // plain buttons.
  m.Result = DLGC_BUTTON | (active_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void TButton::CMDialogKey(TMessage &m) {
  const int key = m.CharCode();
  // Enter fires only the active button and Esc only a cancel button, each only with no Shift, Ctrl
  // or Alt held and when the button can take the focus; Result 1 tells the sender the key was
  // used.
  if (((key == VK_RETURN && active_) || (key == VK_ESCAPE && cancel_)) && KeyDataToShiftState(m.LParam).Empty() &&
      CanFocus()) {
    m.Result = 1;
    Click();
    return;
  }
  TWinControl::CMDialogKey(m);
}

void TButton::CMDialogChar(TMessage &m) {
  // A character matching the caption's accelerator clicks the button, under the same CanFocus
  // condition.
  if (IsAccel(QChar(static_cast<char16_t>(m.CharCode())), Caption()) && CanFocus()) {
    m.Result = 1;
    Click();
    return;
  }
  TWinControl::CMDialogChar(m);
}

void TButton::CMFocusChanged(TMessage &m) {
  // LParam carries the control that now has the focus.
  auto *focused = reinterpret_cast<TWinControl *>(m.LParam);
  // A focused button becomes the only active one. When the focus goes anywhere else, each button's
  // active state returns to its Default setting.
  if (dynamic_cast<TButton *>(focused) != nullptr)
    active_ = focused == this;
  else
    active_ = default_;
  TWinControl::CMFocusChanged(m);
}

// --- TCustomEdit -------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent *owner) : TWinControl(owner) {
  // An edit keeps text rather than a caption and paints its whole area; 121 x 21 is the default
  // size.
  SetControlStyle(ControlStyle() - TControlStyle{csSetCaption} + TControlStyle{csOpaque});
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
}

QWidget *TCustomEdit::CreateWidget(QWidget *parent_widget) {
  auto *e = new TControlWidget<QLineEdit>(this, parent_widget);
  // textChanged fires for every change, from code or from typing, and raises Change; textEdited
  // fires only for the user's edits, and only it sets Modified.
  QObject::connect(e, &QLineEdit::textChanged, e, [this] { ReportFailures(this, [this] { Change(); }); });
  QObject::connect(e, &QLineEdit::textEdited, e, [this] { modified_ = true; });
  return e;
}

// A dynamic_cast, because a memo's widget is a QPlainTextEdit. For a memo this returns null, so
// each method below tries the line edit first and then AsTextEdit.
QLineEdit *TCustomEdit::LineEdit() const { return dynamic_cast<QLineEdit *>(widget_); }

namespace {
// The name of the dynamic widget property that carries the mask character to PasswordCharStyle.
const char *const kPasswordCharProperty = "orbiscaPasswordChar";

// The toolkit's password edit shows the style's own mask character; an edit
// shows the one its PasswordChar names instead, so this style answers with
// the character the edit carries.
class PasswordCharStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *data) const override {
    // Only the password-character hint for a widget carrying the property is answered here; every
    // other hint and widget goes to the base style.
    if (hint == SH_LineEdit_PasswordCharacter && widget != nullptr) {
      const QVariant mask = widget->property(kPasswordCharProperty);
      if (mask.isValid()) return mask.toInt();
    }
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

void ShowPasswordChar(QLineEdit *e, QChar mask) {
  // A null mask means no masking and plain echo, which is what a PasswordChar of 0 gives.
  if (mask.isNull()) {
    e->setEchoMode(QLineEdit::Normal);
    return;
  }
  e->setProperty(kPasswordCharProperty, int(mask.unicode()));
  // The style is installed once per edit and parented to it, so it is deleted with the edit; later
  // calls only change the property.
  if (dynamic_cast<PasswordCharStyle *>(e->style()) == nullptr) {
    auto *style = new PasswordCharStyle;
    style->setParent(e);
    e->setStyle(style);
  }
  // Echo mode last: the edit takes its mask character from the style then.
  e->setEchoMode(QLineEdit::Normal);
  // Passing through Normal first makes this a real change even when the edit is already masked, so
  // a new mask character is read again.
  e->setEchoMode(QLineEdit::Password);
}
}  // namespace

void TCustomEdit::InitWidget() {
  // Taking over the stored text is no change the program should hear of.
  const QSignalBlocker blocker(widget_);
  TWinControl::InitWidget();
  if (QLineEdit *e = LineEdit()) {
    // A MaxLength of 0 means no limit, given to Qt as 32767 characters.
    e->setMaxLength(max_length_ > 0 ? max_length_ : 32767);
    e->setReadOnly(read_only_);
    e->setFrame(border_style_ != bsNone);
    ShowPasswordChar(e, password_char_);
  }
}

QString TCustomEdit::GetText() const {
  // Before the widget exists, the stored text is returned.
  if (QLineEdit *e = LineEdit()) return e->text();
  return text_;
}

void TCustomEdit::SetTextInWidget(const QString &text) {
  // Text reaches the widget already converted to the edit's case.
  if (QLineEdit *e = LineEdit()) e->setText(ApplyCase(text));
}

QString TCustomEdit::ApplyCase(const QString &text) const {
  switch (char_case_) {
    case ecUpperCase:
      return text.toUpper();
    case ecLowerCase:
      return text.toLower();
    default:
      return text;
  }
}

void TCustomEdit::ApplyColor() {
  if (widget_ == nullptr) return;
  const QColor c = ColorToQColor(Color());
  // A colour that does not convert to a valid QColor leaves the palette as it is.
  if (!c.isValid()) return;
  // A disabled edit keeps the style's disabled ground (the face colour).
  QPalette pal = widget_->palette();
  pal.setColor(QPalette::Active, QPalette::Base, c);
  pal.setColor(QPalette::Inactive, QPalette::Base, c);
  widget_->setPalette(pal);
}

void TCustomEdit::SetMaxLength(int value) {
  // A negative length counts as 0, which means no limit.
  max_length_ = std::max(value, 0);
  if (QLineEdit *e = LineEdit()) e->setMaxLength(max_length_ > 0 ? max_length_ : 32767);
}

void TCustomEdit::SetReadOnly(bool value) {
  read_only_ = value;
  if (QLineEdit *e = LineEdit()) e->setReadOnly(value);
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  char_case_ = value;
  // Switching back to normal leaves the text as it is; upper or lower case converts the current
  // text at once.
  if (value != ecNormal) SetText(ApplyCase(Text()));
}

void TCustomEdit::SetPasswordChar(QChar value) {
  password_char_ = value;
  if (QLineEdit *e = LineEdit()) ShowPasswordChar(e, value);
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
  border_style_ = value;
  if (QLineEdit *e = LineEdit()) e->setFrame(value != bsNone);
}

bool TCustomEdit::Modified() const { return modified_; }
void TCustomEdit::SetModified(bool value) { modified_ = value; }

namespace {
QPlainTextEdit *AsTextEdit(QWidget *w) { return dynamic_cast<QPlainTextEdit *>(w); }
}  // namespace

int TCustomEdit::SelStart() const {
  // Returns the start of the selection, or the caret position when nothing is selected.
  if (QLineEdit *e = LineEdit()) return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  if (QPlainTextEdit *t = AsTextEdit(widget_)) return t->textCursor().selectionStart();
  // Without a widget, the value last set is returned.
  return sel_start_;
}

void TCustomEdit::SetSelStart(int value) {
  // Negative starts become 0. Setting the start drops any selection in a line edit.
  sel_start_ = std::max(value, 0);
  if (QLineEdit *e = LineEdit()) {
    e->deselect();
    e->setCursorPosition(sel_start_);
  } else if (QPlainTextEdit *t = AsTextEdit(widget_)) {
    QTextCursor c = t->textCursor();
    // A document's character count includes a final paragraph separator, so the last valid
    // position is one less: for "abc" the count is 4 and positions go up to 3.
    c.setPosition(std::min(sel_start_, static_cast<int>(t->document()->characterCount() - 1)));
    t->setTextCursor(c);
  }
}

int TCustomEdit::SelLength() const {
  if (QLineEdit *e = LineEdit()) return static_cast<int>(e->selectedText().size());
  if (QPlainTextEdit *t = AsTextEdit(widget_)) {
    const QTextCursor c = t->textCursor();
    return c.selectionEnd() - c.selectionStart();
  }
  return 0;
}

void TCustomEdit::SetSelLength(int value) {
  // The selection starts at the current SelStart, so set SelStart before SelLength.
  const int start = SelStart();
  if (QLineEdit *e = LineEdit()) {
    e->setSelection(start, std::max(value, 0));
  } else if (QPlainTextEdit *t = AsTextEdit(widget_)) {
    QTextCursor c = t->textCursor();
    const int last = static_cast<int>(t->document()->characterCount() - 1);
    c.setPosition(std::min(start, last));
    // Both ends are clamped to the text: in "abcd" (last position 4), start 2 with length 10
    // selects from 2 to 4.
    c.setPosition(std::min(start + std::max(value, 0), last), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
  }
}

QString TCustomEdit::SelText() const {
  if (QLineEdit *e = LineEdit()) return e->selectedText();
  // QTextCursor marks line breaks in the selected text with U+2029; they become LF and then CRLF,
  // the same form Text returns.
  if (QPlainTextEdit *t = AsTextEdit(widget_))
    return FromWidgetText(t->textCursor().selectedText().replace(QChar(0x2029), u'\n'));
  return QString();
}

void TCustomEdit::SetSelText(const QString &value) {
  // Replaces the selection, or inserts at the caret when nothing is selected.
  if (QLineEdit *e = LineEdit())
    e->insert(value);
  else if (QPlainTextEdit *t = AsTextEdit(widget_))
    t->insertPlainText(ToWidgetText(value));
}

void TCustomEdit::SelectAll() {
  if (QLineEdit *e = LineEdit())
    e->selectAll();
  else if (QPlainTextEdit *t = AsTextEdit(widget_))
    t->selectAll();
}

// Inserting an empty string deletes the selected text.
void TCustomEdit::ClearSelection() { SetSelText(QString()); }

void TCustomEdit::CopyToClipboard() {
  if (QLineEdit *e = LineEdit())
    e->copy();
  else if (QPlainTextEdit *t = AsTextEdit(widget_))
    t->copy();
}

void TCustomEdit::CutToClipboard() {
  if (QLineEdit *e = LineEdit())
    e->cut();
  else if (QPlainTextEdit *t = AsTextEdit(widget_))
    t->cut();
}

void TCustomEdit::PasteFromClipboard() {
  if (QLineEdit *e = LineEdit())
    e->paste();
  else if (QPlainTextEdit *t = AsTextEdit(widget_))
    t->paste();  // the memo's box takes only what it can (MemoTextEdit)
}

void TCustomEdit::Undo() {
  if (QLineEdit *e = LineEdit())
    e->undo();
  else if (QPlainTextEdit *t = AsTextEdit(widget_))
    t->undo();
}

// Tab and Enter are not requested, so they stay dialog keys for moving the focus and pressing the
// default button.
void TCustomEdit::WMGetDlgCode(TMessage &m) { m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL; }

void TCustomEdit::KeyPress(QChar &key) {
  TWinControl::KeyPress(key);
  // A key the inherited handler left null, and control characters below 32 such as Backspace and
  // Enter, are not case-converted.
  if (key.isNull() || key.unicode() < 32) return;
  if (char_case_ == ecUpperCase) key = key.toUpper();
  if (char_case_ == ecLowerCase) key = key.toLower();
}

void TCustomEdit::DoEnter() {
  // A mouse click places the caret where it lands, so nothing is selected while the left button is
  // down.
  if (auto_select_ && !ControlState().Contains(csLButtonDown)) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::WMSetFocus(TMessage &m) {
  // The token shows whether this control still exists after the inherited handler, which may run
  // code that frees it.
  const std::shared_ptr<bool> alive = AliveToken();
  TWinControl::WMSetFocus(m);
  // Nothing is selected when the control is gone, the focus has already moved on, or a click is
  // placing the caret.
  if (!*alive || !auto_select_ || !Focused() || ControlState().Contains(csLButtonDown)) return;
  // A menu that popped up and went took no focus in the user's eyes: the
  // selection stays as it was (Qt keeps it).
  const auto reason = static_cast<Qt::FocusReason>(m.WParam);
  // WParam carries Qt's focus reason. Focus by mouse keeps the caret where the click put it, and
  // focus for other reasons, such as Tab, selects everything.
  if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) SelectAll();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// --- TCustomMemo ------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent *owner) : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(this)) {
  // A memo starts with AutoSelect off; 185 x 89 is its default size.
  SetAutoSelect(false);
  SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

namespace {

// The memo's text box. The toolkit's own paste reads data that is not
// there when the clipboard holds nothing (it ends the program): a paste
// takes the clipboard's plain text here, and without text there is
// nothing to paste.
class MemoTextEdit : public TControlWidget<QPlainTextEdit> {
 public:
  using TControlWidget<QPlainTextEdit>::TControlWidget;

 protected:
  // Only data with text can be pasted or dropped.
  bool canInsertFromMimeData(const QMimeData *source) const override { return source != nullptr && source->hasText(); }
  void insertFromMimeData(const QMimeData *source) override {
    // A read-only memo, missing data, or data without text inserts nothing; only the plain text is
    // taken, never rich content.
    if (isReadOnly() || source == nullptr || !source->hasText()) return;
    const QString text = source->text();
    textCursor().insertText(text);
    ensureCursorVisible();
  }
  void keyPressEvent(QKeyEvent *e) override {
    // The paste shortcut is handled here and never reaches QPlainTextEdit's own paste.
    if (e->matches(QKeySequence::Paste)) {
      e->accept();
      // The clipboard may have no data; insertFromMimeData then does nothing.
      const QMimeData *data = QGuiApplication::clipboard()->mimeData();
      insertFromMimeData(data);
      return;
    }
    TControlWidget<QPlainTextEdit>::keyPressEvent(e);
  }
};

}  // namespace

QWidget *TCustomMemo::CreateWidget(QWidget *parent_widget) {
  auto *t = new MemoTextEdit(this, parent_widget);
  // Tab types a character in the text box; WantTabs in WMGetDlgCode decides whether the memo is
  // given Tab at all.
  t->setTabChangesFocus(false);
  QObject::connect(t, &QPlainTextEdit::textChanged, t, [this] { ReportFailures(this, [this] { Change(); }); });
  return t;
}

QPlainTextEdit *TCustomMemo::TextEdit() const { return AsTextEdit(widget_); }

void TCustomMemo::InitWidget() {
  TCustomEdit::InitWidget();
  if (QPlainTextEdit *t = TextEdit()) {
    t->setReadOnly(ReadOnly());
    t->setLineWrapMode(word_wrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Applies the stored scroll-bar setting to the new widget.
    SetScrollBars(scroll_bars_);
  }
}

QString TCustomMemo::GetText() const {
  // Read back with CRLF line breaks.
  if (QPlainTextEdit *t = TextEdit()) return FromWidgetText(t->toPlainText());
  return text_;
}

void TCustomMemo::SetTextInWidget(const QString &text) {
  if (QPlainTextEdit *t = TextEdit()) t->setPlainText(ToWidgetText(text));
}

void TCustomMemo::SetReadOnly(bool value) {
  TCustomEdit::SetReadOnly(value);
  // The inherited setter finds no line edit on a memo, so the text box is set here.
  if (QPlainTextEdit *t = TextEdit()) t->setReadOnly(value);
}

void TCustomMemo::SetWordWrap(bool value) {
  word_wrap_ = value;
  if (QPlainTextEdit *t = TextEdit()) t->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  scroll_bars_ = value;
  QPlainTextEdit *t = TextEdit();
  if (t == nullptr) return;
  // ssBoth turns on both bars and ssNone neither; each bar is either always shown or always
  // hidden, never only when needed.
  const bool v = value == ssVertical || value == ssBoth;
  const bool h = value == ssHorizontal || value == ssBoth;
  t->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  t->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::WMGetDlgCode(TMessage &m) {
  m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
  // Tab reaches the memo only with WantTabs; otherwise it moves the focus.
  if (want_tabs_) m.Result |= DLGC_WANTTAB;
  // Esc stays a dialog key, so the cancel button still works from a memo.
  if (want_returns_ && static_cast<int>(m.WParam) != VK_ESCAPE) m.Result |= DLGC_WANTALLKEYS;
}

// Skips TCustomEdit::DoEnter, so entering a memo never selects its text, whatever AutoSelect says.
void TCustomMemo::DoEnter() { TWinControl::DoEnter(); }

// Each call splits the whole text again; the list keeps no lines of its own.
int TMemoStrings::Count() const { return static_cast<int>(Lines().size()); }

QString TMemoStrings::Get(int index) const {
  const QStringList lines = Lines();
  // Valid indices run from 0 to Count() - 1.
  if (index < 0 || index >= lines.size()) Error(QStringLiteral("List index out of bounds (%d)"), index);
  return lines.at(index);
}

void TMemoStrings::Put(int index, const QString &s) {
  QStringList lines = Lines();
  if (index < 0 || index >= lines.size()) Error(QStringLiteral("List index out of bounds (%d)"), index);
  // Every change rewrites the memo's whole text through SetLines.
  lines[index] = s;
  SetLines(lines);
}

void TMemoStrings::Insert(int index, const QString &s) {
  QStringList lines = Lines();
  // Insert also accepts Count(), which appends a line.
  if (index < 0 || index > lines.size()) Error(QStringLiteral("List index out of bounds (%d)"), index);
  lines.insert(index, s);
  SetLines(lines);
}

void TMemoStrings::Delete(int index) {
  QStringList lines = Lines();
  if (index < 0 || index >= lines.size()) Error(QStringLiteral("List index out of bounds (%d)"), index);
  lines.removeAt(index);
  SetLines(lines);
}

void TMemoStrings::Clear() { memo_->SetText(QString()); }

QStringList TMemoStrings::Lines() const {
  const QString text = ToWidgetText(memo_->Text());
  // An empty text has no lines, not one empty line.
  if (text.isEmpty()) return {};
  // After ToWidgetText every break is LF: "a\r\nb\r\n" splits into "a", "b" and "", and dropping
  // the empty last part leaves 2 lines.
  QStringList lines = text.split(u'\n');
  // A final line break does not start another line.
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void TMemoStrings::SetLines(const QStringList &lines) {
  // Every line ends with CRLF, the last one included, so Lines reads back the same list: ["a", ""]
  // becomes "a\r\n\r\n", which splits into "a", "", "" and loses only the final empty part.
  memo_->SetText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// --- TCustomLabel ---------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent *owner) : TGraphicControl(owner) {
  // Labels can be replicated; 65 x 17 is the default size.
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetFocusControl(TWinControl *control) {
  // Setting the same control again leaves its free notification as it is.
  if (control == focus_control_) return;
  if (focus_control_ != nullptr) focus_control_->RemoveFreeNotification(this);
  focus_control_ = control;
  // The free notification lets Notification clear the pointer when that control is destroyed.
  if (control != nullptr) control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent *component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // Drops the pointer to a focus control that is being removed, so Dispatch never reaches a
  // destroyed control.
  if (operation == opRemove && component == focus_control_) focus_control_ = nullptr;
}

void TCustomLabel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  layout_ = value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  auto_size_ = value;
  // Turning AutoSize on resizes the label to its caption at once.
  AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool value) {
  word_wrap_ = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  transparent_ = value;
  // A transparent label's widget fills no background of its own, so the parent shows through.
  if (widget_ != nullptr) widget_->setAutoFillBackground(!value);
  ApplyColor();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  show_accel_char_ = value;
  AdjustBounds();
  Invalidate();
}

unsigned TCustomLabel::DrawTextFlags() const {
  unsigned flags = DT_EXPANDTABS;
  if (word_wrap_) flags |= DT_WORDBREAK;
  // Without ShowAccelChar, an ampersand is drawn as itself.
  if (!show_accel_char_) flags |= DT_NOPREFIX;
  if (alignment_ == taRightJustify) flags |= DT_RIGHT;
  if (alignment_ == taCenter) flags |= DT_CENTER;
  return flags;
}

void TCustomLabel::AdjustBounds() {
  // Nothing is measured while the label is loading, or when AutoSize is off.
  if (!auto_size_ || IsLoading()) return;
  QString text = Caption();
  if (show_accel_char_) {
    // Doubled ampersands are parked as a placeholder while single ones are removed, then become
    // one ampersand each: "Fish && &Chips" is measured as "Fish & Chips".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
  }
  const QFontMetrics fm(Font()->ToQFont());
  int w, h;
  if (word_wrap_) {
    // Wrapped text keeps the current width (measured in at least 1 pixel) and takes the height its
    // wrapped lines need; the 100000 height only leaves room to measure.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(Width(), 1), 100000), Qt::TextWordWrap, text);
    w = Width();
    h = r.height();
  } else {
    w = 0;
    // An empty caption still counts as one line, so the label keeps one line's height.
    const QStringList lines = text.isEmpty() ? QStringList{QString()} : text.split(u'\n');
    for (const QString &line : lines) w = std::max(w, static_cast<int>(fm.horizontalAdvance(line)));
    h = fm.height() * static_cast<int>(lines.size());
  }
  // A right-aligned label grows to the left.
  const int left = alignment_ == taRightJustify ? Left() + Width() - w : Left();
  // A right-aligned label keeps its right edge: Left 10, Width 100 and a new width of 60 give a
  // left of 50, still ending at 110.
  SetBounds(left, Top(), w, h);
}

void TCustomLabel::Paint() {
  TCanvas *c = Canvas();
  TRect r = ClientRect();
  // A transparent label paints no background.
  if (!transparent_) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  // A clear brush, so the text is drawn without a background box.
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  if (!DrawsEnabled()) c->Font()->SetColor(clGrayText);
  unsigned flags = DrawTextFlags();
  if (layout_ != tlTop) {
    TRect calc = r;
    // DT_CALCRECT only measures: it sets calc to the text's extent and draws nothing.
    DrawText(c, Caption(), calc, flags | DT_CALCRECT);
    // Bottom layout moves the text down by the spare height and centre layout by half of it: a
    // 40-pixel label with 16 pixels of text starts 12 pixels down.
    const int offset = layout_ == tlBottom ? r.Height() - calc.Height() : (r.Height() - calc.Height()) / 2;
    r.Top += offset;
  }
  DrawText(c, Caption(), r, flags);
  TGraphicControl::Paint();
}

void TCustomLabel::Dispatch(TMessage &m) {
  // Accelerator characters are handled here and never passed to the inherited Dispatch, whether
  // they match or not.
  if (m.Msg == CM_DIALOGCHAR) {
    const QChar key(static_cast<char16_t>(m.CharCode()));
    if (focus_control_ != nullptr && Enabled() && show_accel_char_ && IsAccel(key, Caption()) &&
        focus_control_->CanFocus()) {
      // A match moves the focus to the focus control instead of acting on the label itself; Result
      // 1 marks the key as used.
      focus_control_->SetFocus();
      m.Result = 1;
    }
    return;
  }
  TGraphicControl::Dispatch(m);
}

void TCustomLabel::CMTextChanged(TMessage &m) {
  // Resized before the inherited handler runs.
  AdjustBounds();
  TGraphicControl::CMTextChanged(m);
}

void TCustomLabel::CMFontChanged(TMessage &m) {
  AdjustBounds();
  TGraphicControl::CMFontChanged(m);
}

// --- TCheckBox ------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent *owner) : TWinControl(owner) {
  // Click is raised from SetState, not through the control style.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents, csDoubleClicks});
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

QWidget *TCheckBox::CreateWidget(QWidget *parent_widget) {
  auto *b = new TControlWidget<QCheckBox>(this, parent_widget);
  // Only the user's clicks emit clicked; Toggle turns the widget's new check state into the
  // control's state.
  QObject::connect(b, &QCheckBox::clicked, b, [this] { ReportFailures(this, [this] { Toggle(); }); });
  return b;
}

QCheckBox *TCheckBox::Box() const { return static_cast<QCheckBox *>(widget_); }

void TCheckBox::InitWidget() {
  TWinControl::InitWidget();
  // While this flag is set, Toggle returns at once, so the widget changes made here are not taken
  // back as user toggles.
  updating_widget_ = true;
  Box()->setTristate(allow_grayed_);
  Box()->setCheckState(state_ == cbChecked ? Qt::Checked : state_ == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  // taLeftJustify puts the caption to the left of the box by laying the widget out right to left.
  Box()->setLayoutDirection(alignment_ == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
  updating_widget_ = false;
}

void TCheckBox::SetTextInWidget(const QString &text) {
  if (widget_ != nullptr) Box()->setText(text);
}

void TCheckBox::SetState(TCheckBoxState value) {
  // Grayed without AllowGrayed becomes unchecked.
  if (value == cbGrayed && !allow_grayed_) value = cbUnchecked;
  // An unchanged state raises no Click.
  if (value == state_) return;
  state_ = value;
  if (widget_ != nullptr) {
    updating_widget_ = true;
    Box()->setCheckState(value == cbChecked ? Qt::Checked : value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    updating_widget_ = false;
  }
  // Every change, whether from code or from a click, ends in Click.
  Click();
}

void TCheckBox::Toggle() {
  if (updating_widget_) return;
  const Qt::CheckState s = Box()->checkState();
  // The platform's cycle: unchecked, checked, grayed (when allowed).
  SetState(s == Qt::Checked ? cbChecked : s == Qt::PartiallyChecked ? cbGrayed : cbUnchecked);
}

void TCheckBox::SetAllowGrayed(bool value) {
  allow_grayed_ = value;
  if (widget_ != nullptr) Box()->setTristate(value);
  // Turning AllowGrayed off on a grayed box unchecks it, which raises Click.
  if (!value && state_ == cbGrayed) SetState(cbUnchecked);
}

void TCheckBox::SetAlignment(TAlignment value) {
  alignment_ = value;
  if (widget_ != nullptr) Box()->setLayoutDirection(value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCheckBox::WMGetDlgCode(TMessage &m) { m.Result = DLGC_BUTTON; }

void TCheckBox::CMDialogChar(TMessage &m) {
  if (IsAccel(QChar(static_cast<char16_t>(m.CharCode())), Caption()) && CanFocus()) {
    // An accelerator focuses the box and flips Checked.
    SetFocus();
    SetChecked(!Checked());
    m.Result = 1;
    return;
  }
  TWinControl::CMDialogChar(m);
}

// --- TCustomPanel --------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent *owner) : TCustomControl(owner) {
  // A panel holds child controls and paints its whole area; it is clBtnFace and 185 x 41 by
  // default.
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csOpaque});
  SetParentColor(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
  bevel_inner_ = value;
  // Bevels change the client area, so the children are aligned again before the repaint.
  AlignControls();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
  bevel_outer_ = value;
  AlignControls();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
  // A bevel is at least 1 pixel wide, and the border width is at least 0.
  bevel_width_ = std::max(value, 1);
  AlignControls();
  Invalidate();
}

void TCustomPanel::SetBorderWidth(int value) {
  border_width_ = std::max(value, 0);
  AlignControls();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
  border_style_ = value;
  AlignControls();
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect &r) const {
  int inset = border_width_;
  // The insets add up: BorderWidth 2, two bevels of width 1 and a single border give 2 + 1 + 1 + 1
  // = 5 on each side.
  if (bevel_outer_ != bvNone) inset += bevel_width_;
  if (bevel_inner_ != bvNone) inset += bevel_width_;
  if (border_style_ == bsSingle) inset += 1;
  InflateRect(r, -inset, -inset);
}

void TCustomPanel::Paint() {
  TCanvas *c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(r);
  // Frames are drawn from the outside in, each shrinking r: the single border, the outer bevel,
  // the BorderWidth gap, then the inner bevel, which leaves r on the client area.
  if (border_style_ == bsSingle) Frame3D(c, r, clWindowFrame, clWindowFrame, 1);
  // Raised bevels are light at the top-left and dark at the bottom-right; lowered ones swap the
  // two colours.
  if (bevel_outer_ != bvNone)
    Frame3D(c, r, bevel_outer_ == bvLowered ? clBtnShadow : clBtnHighlight,
            bevel_outer_ == bvLowered ? clBtnHighlight : clBtnShadow, bevel_width_);
  InflateRect(r, -border_width_, -border_width_);
  if (bevel_inner_ != bvNone)
    Frame3D(c, r, bevel_inner_ == bvLowered ? clBtnShadow : clBtnHighlight,
            bevel_inner_ == bvLowered ? clBtnHighlight : clBtnShadow, bevel_width_);
  if (!Caption().isEmpty()) {
    // The caption is a single line, centred vertically inside the frames.
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    if (alignment_ == taCenter) flags |= DT_CENTER;
    if (alignment_ == taRightJustify) flags |= DT_RIGHT;
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(Font());
    DrawText(c, Caption(), r, flags);
  }
  TCustomControl::Paint();
}

// --- published properties and classes by name -------------------------------------------------------

ORBISCA_PUBLISHED(TButton, TWinControl) {
  p.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  p.Property("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  p.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(mrNone);
}

ORBISCA_PUBLISHED(TCustomEdit, TWinControl) {
  p.Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
  p.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
  p.Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
  p.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
  p.Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0);
  p.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
  p.Property("Text", &TCustomEdit::Text, &TCustomEdit::SetText);
  p.Event("OnChange", &TCustomEdit::OnChange);
  // An edit's caption is its text: stored once, as Text.
  p.Property("Caption", &TCustomEdit::Caption, &TCustomEdit::SetCaption).Stored(false);
}

ORBISCA_PUBLISHED(TCustomMemo, TCustomEdit) {
  p.Property("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment).Default(taLeftJustify);
  p.Property("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
  p.Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
  p.Property("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(true);
  p.Property("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false);
  p.Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
  // The lines carry the text.
  p.Property("Text", &TCustomMemo::Text, &TCustomMemo::SetText).Stored(false);
}

ORBISCA_PUBLISHED(TCustomLabel, TControl) {
  p.Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify);
  p.Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
  p.Property("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl);
  p.Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
  p.Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
  p.Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
  p.Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
}

ORBISCA_PUBLISHED(TCheckBox, TWinControl) {
  p.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify);
  p.Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
  p.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false);
  p.Property("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
}

ORBISCA_PUBLISHED(TCustomPanel, TWinControl) {
  p.Property("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment).Default(taCenter);
  p.Property("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(bvNone);
  p.Property("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised);
  p.Property("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1);
  p.Property("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle).Default(bsNone);
  p.Property("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0);
}

namespace {
// Registers the classes during static initialisation; the bool exists only to hold the result of
// the lambda's call.
[[maybe_unused]] const bool kStdClassesRegistered = [] {
  RegisterClass<TButton>();
  RegisterClass<TEdit>();
  RegisterClass<TMemo>();
  RegisterClass<TLabel>();
  RegisterClass<TCheckBox>();
  RegisterClass<TPanel>();
  return true;
}();
}  // namespace

}  // namespace vcl
