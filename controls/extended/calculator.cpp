// The popup calculator (see calculator.h).
#include "controls/extended/calculator.h"

#include <cmath>

#include "platform/os/shell.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/clipboard.h"

namespace ext {

using vcl::TShiftState;

// Each character's index equals its key kind minus cbNum0, for the kinds cbNum0 to cbClr.
// TCalcButton stores that index as its tag, ButtonForKey finds it with indexOf, and ButtonAction
// reads it back with at(). The order here must therefore follow the order of those kinds.
const QString kCalcKeyChars = QStringLiteral("0123456789_./*-+Q%R=") + QChar(kCalcBackspace) + u'C';

namespace {

// The character codes a key press delivers for Enter, Esc, Ctrl+C and Ctrl+V.
constexpr char16_t kEnter = 13;
constexpr char16_t kEsc = 27;
constexpr char16_t kCtrlC = 3;
constexpr char16_t kCtrlV = 22;

// Comma and period both count as the decimal key in every locale, as does the locale's own
// separator.
bool IsDecimalKey(QChar key) { return key == u',' || key == u'.' || key == rtl::FormatSettings().DecimalSeparator; }

// Enter counts as an operator so that it finishes a calculation the way "=" does.
bool IsOperatorKey(QChar key) { return key == kEnter || QStringLiteral("%*+-/=").contains(key); }

// One key of a layout: kind, position and width (height is the layout's).
struct KeyPlace {
  TCalcBtnKind kind;
  int x, y, w;
};

// The compact popup keys: four columns of 21 pixels, "=" two columns wide.
const std::vector<KeyPlace> &PopupKeys() {
  // The table is built once, on first use, and returned by reference. Rows are 24 pixels apart and
  // keys are 21 wide, which leaves 3-pixel gaps. "=" starts at x 51 and is 44 wide, so it covers
  // the third and fourth columns (51 to 95).
  static const std::vector<KeyPlace> keys = {
      {cbClr, 3, 3, 21},    {cbBck, 27, 3, 21},   {cbDiv, 51, 3, 21},  {cbMul, 75, 3, 21},   {cbNum7, 3, 27, 21},
      {cbNum8, 27, 27, 21}, {cbNum9, 51, 27, 21}, {cbSub, 75, 27, 21}, {cbNum4, 3, 51, 21},  {cbNum5, 27, 51, 21},
      {cbNum6, 51, 51, 21}, {cbAdd, 75, 51, 21},  {cbNum1, 3, 75, 21}, {cbNum2, 27, 75, 21}, {cbNum3, 51, 75, 21},
      {cbPcnt, 75, 75, 21}, {cbNum0, 3, 99, 21},  {cbDcm, 27, 99, 21}, {cbEql, 51, 99, 44},
  };
  return keys;
}

// The dialog keys: memory keys in the first column, the memory indicator
// above them, backspace and clear 44 pixels wide.
const std::vector<KeyPlace> &DialogKeys() {
  // Keys are 36 wide in columns 38 pixels apart (6, 48, ... 200). The top row starts at x 146, so
  // the memory indicator at x 6 has room beside it.
  static const std::vector<KeyPlace> keys = {
      {cbBck, 146, 7, 44},   {cbClr, 192, 7, 44},   {cbMC, 6, 31, 36},     {cbNum7, 48, 31, 36},  {cbNum8, 86, 31, 36},
      {cbNum9, 124, 31, 36}, {cbDiv, 162, 31, 36},  {cbSqr, 200, 31, 36},  {cbMR, 6, 55, 36},     {cbNum4, 48, 55, 36},
      {cbNum5, 86, 55, 36},  {cbNum6, 124, 55, 36}, {cbMul, 162, 55, 36},  {cbPcnt, 200, 55, 36}, {cbMS, 6, 79, 36},
      {cbNum1, 48, 79, 36},  {cbNum2, 86, 79, 36},  {cbNum3, 124, 79, 36}, {cbSub, 162, 79, 36},  {cbRev, 200, 79, 36},
      {cbMP, 6, 103, 36},    {cbNum0, 48, 103, 36}, {cbSgn, 86, 103, 36},  {cbDcm, 124, 103, 36}, {cbAdd, 162, 103, 36},
      {cbEql, 200, 103, 36},
  };
  return keys;
}

QString KeyCaption(TCalcBtnKind kind) {
  // Digit captions come from the kind's offset, so cbNum7 gives "7"; this relies on the ten digit
  // kinds being consecutive from cbNum0.
  if (kind >= cbNum0 && kind <= cbNum9) return QString::number(kind - cbNum0);
  switch (kind) {
    case cbSgn:
      return QStringLiteral("±");
    case cbDcm:
      // The caption follows the locale's separator, which IsDecimalKey also accepts.
      return QString(rtl::FormatSettings().DecimalSeparator);
    case cbDiv:
      return QStringLiteral("/");
    case cbMul:
      return QStringLiteral("*");
    case cbSub:
      return QStringLiteral("-");
    case cbAdd:
      return QStringLiteral("+");
    case cbSqr:
      return QStringLiteral("sqrt");
    case cbPcnt:
      return QStringLiteral("%");
    case cbRev:
      return QStringLiteral("1/x");
    case cbEql:
      return QStringLiteral("=");
    case cbBck:
      return QStringLiteral("←");
    case cbClr:
      return QStringLiteral("C");
    case cbMP:
      return QStringLiteral("M+");
    case cbMS:
      return QStringLiteral("MS");
    case cbMR:
      return QStringLiteral("MR");
    case cbMC:
      return QStringLiteral("MC");
    case cbOk:
      return QStringLiteral("OK");
    case cbCancel:
      return QStringLiteral("Cancel");
    // A kind with no caption gets an empty string, and its button shows no text.
    default:
      return QString();
  }
}

vcl::TColor KeyColor(TCalcBtnKind kind) {
  // The colour follows the enum order: kinds up to cbDcm are navy, cbMP through cbMC are red, and
  // all others are maroon.
  if (kind <= cbDcm) return vcl::clNavy;
  if (kind >= cbMP && kind <= cbMC) return vcl::clRed;
  return vcl::clMaroon;
}

// What a key's glyph shows in the dialog layout: its symbol where there is
// one, else its caption.
QString GlyphSymbol(TCalcBtnKind kind) {
  switch (kind) {
    case cbDiv:
      return QStringLiteral("÷");
    case cbMul:
      return QStringLiteral("×");
    case cbSub:
      return QStringLiteral("−");
    case cbSqr:
      return QStringLiteral("√x");
    case cbCancel:
      return QStringLiteral("Esc");
    default:
      return KeyCaption(kind);
  }
}

// The glyph height of the dialog layout's keys, and the narrowest glyph.
constexpr int kGlyphHeight = 15;
constexpr int kGlyphMinWidth = 8;
// The colour the glyph button leaves out (a glyph's bottom-left pixel).
constexpr vcl::TColor kGlyphBackground = vcl::clOlive;

}  // namespace

// The caller owns the returned bitmap. Font style and colour are set before any measuring, because
// TextWidth depends on the font.
std::unique_ptr<vcl::TBitmap> CalcKeyGlyph(TCalcBtnKind kind) {
  auto glyph = std::make_unique<vcl::TBitmap>();
  glyph->SetPixelFormat(vcl::pf24bit);
  vcl::TCanvas *c = glyph->Canvas();
  c->Font()->SetStyle({vcl::fsBold});
  c->Font()->SetColor(KeyColor(kind));
  const QString symbol = GlyphSymbol(kind);
  // Never a whole multiple of the height: the button would take the strip
  // for several glyphs.
  int width = std::max(kGlyphMinWidth, c->TextWidth(symbol) + 2);
  // For example, text 13 pixels wide gives 15, which is bumped to 16; text 28 wide gives 30, which
  // becomes 31.
  if (width % kGlyphHeight == 0) ++width;
  glyph->SetSize(width, kGlyphHeight);
  // The whole bitmap is filled with kGlyphBackground before the text goes on, so the unused
  // pixels, the bottom-left one among them, hold the colour the button leaves out.
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(kGlyphBackground);
  c->FillRect(vcl::Rect(0, 0, width, kGlyphHeight));
  // A clear brush keeps TextOut from painting a box behind the letters.
  c->Brush()->SetStyle(vcl::bsClear);
  // Centred in both directions; with width 16 and text 13 wide, the text starts at x 1.
  c->TextOut((width - c->TextWidth(symbol)) / 2, (kGlyphHeight - c->TextHeight(symbol)) / 2, symbol);
  return glyph;
}

namespace {}  // namespace

// --- TCalcEngine -----------------------------------------------------------------------------

double TCalcEngine::DisplayValue() const {
  // In the error state the text is "Error", so the value reads as 0. Any other text that fails to
  // parse also gives 0.
  if (status_ == csError) return 0;
  double value = 0;
  return rtl::TryStrToFloat(text_, value) ? value : 0;
}

void TCalcEngine::SetText(const QString &text) {
  // An unchanged text fires no OnDisplayChange, so listeners hear only real changes.
  if (text == text_) return;
  text_ = text;
  if (OnDisplayChange) OnDisplayChange();
}

void TCalcEngine::SetDisplayValue(double value) {
  // An overflow would otherwise show a text that no longer reads as a number.
  if (!std::isfinite(value)) {
    Error();
    return;
  }
  // General format with at least two significant digits; a precision below 2 acts as 2.
  SetText(rtl::FloatToStrF(value, rtl::ffGeneral, std::max(2, precision_), 0));
}

void TCalcEngine::Error() {
  // The status changes before the text, so an OnDisplayChange handler already sees csError. After
  // that come the beep and then OnError.
  status_ = csError;
  SetText(QStringLiteral("Error"));
  if (OnBeep) OnBeep();
  if (OnError) OnError();
}

// Returning to csResult makes the next digit start a new number. The pending operator "=" makes
// the next operator key do no arithmetic.
void TCalcEngine::Clear() {
  status_ = csResult;
  SetDisplayValue(0);
  operator_ = u'=';
}

void TCalcEngine::StartEntering() {
  // StartEntering acts only after a result: the display is reset to "0" before the first typed
  // character. While entering it does nothing, and in the error state it also does nothing.
  if (status_ != csResult) return;
  status_ = csEntering;
  SetText(QStringLiteral("0"));
}

void TCalcEngine::ApplyOperator(QChar key) {
  // Arithmetic happens only when a number was being typed. Pressing two operators in a row just
  // replaces the pending one.
  if (status_ == csEntering) {
    status_ = csResult;
    double x = DisplayValue();
    // "%" turns the entry into a percentage before the pending operator applies it. For example,
    // 200 + 10 % gives x = 200 * 10 / 100 = 20, so the result is 220. With 200 * 10 %, x becomes
    // 0.1 and the result is 20.
    if (key == u'%') {
      if (operator_ == u'*' || operator_ == u'/') x /= 100;
      if (operator_ == u'+' || operator_ == u'-') x = operand_ * x / 100;
    }
    switch (operator_.unicode()) {
      case u'+':
        SetDisplayValue(operand_ + x);
        break;
      case u'-':
        SetDisplayValue(operand_ - x);
        break;
      case u'*':
        SetDisplayValue(operand_ * x);
        break;
      case u'/':
        // Division by zero shows "Error"; the operand then reads as 0 below.
        if (x == 0)
          Error();
        else
          SetDisplayValue(operand_ / x);
        break;
      // With "=" or Enter pending, the typed value itself becomes the result.
      default:
        break;
    }
  }
  // The new operator waits for the next entry, with the shown result as its left operand.
  operator_ = key;
  operand_ = DisplayValue();
  // This also fires after an error; TPopupCalculator checks the status before closing.
  if ((key == kEnter || key == u'%' || key == u'=') && OnResult) OnResult();
}

void TCalcEngine::Key(QChar key) {
  // Upper-casing lets "q", "r" and "c" work like their capitals.
  key = key.toUpper();
  // In the error state only "C" gets through; Esc does too only because CalcKeyPress turns it into
  // "C" first.
  if (status_ == csError && key != u'C') return;
  const QChar dec = rtl::FormatSettings().DecimalSeparator;
  if (IsDecimalKey(key)) {
    StartEntering();
    // The separator is added at most once. Typed first, it gives "0." because StartEntering has
    // just set "0".
    if (!text_.contains(dec)) SetText(text_ + dec);
  } else if (key.isDigit() && key.unicode() < 128) {
    StartEntering();
    // A lone "0" is dropped, so typing 5 after it gives "5", not "05".
    QString text = text_ == QStringLiteral("0") ? QString() : text_;
    // A text with an exponent takes no more digits.
    if (text.contains(u'E')) return;
    // The limit counts every character, separator included, plus one spare for a minus sign. With
    // precision 15, "-" and 15 more characters fit; a sixteenth beeps and is dropped.
    const int limit = std::max(2, precision_) + (text.contains(u'-') ? 1 : 0);
    if (text.size() < limit)
      text += key;
    else if (OnBeep)
      OnBeep();
    SetText(text.isEmpty() ? QStringLiteral("0") : text);
  } else if (key == kCalcBackspace) {
    StartEntering();
    // Deleting the last character, or the digit after a lone "-", leaves "0" rather than an empty
    // string or "-". After a result, StartEntering first sets "0", which then stays "0".
    if (text_.size() == 1 || (text_.size() == 2 && text_.startsWith(u'-')))
      SetText(QStringLiteral("0"));
    else
      SetText(text_.left(text_.size() - 1));
  } else if (key == u'_') {
    // Sign change reformats the text through SetDisplayValue and leaves the status as it was.
    SetDisplayValue(-DisplayValue());
  } else if (IsOperatorKey(key)) {
    ApplyOperator(key);
  } else if (key == u'Q' || key == u'R') {
    if (status_ == csError) return;
    // Square root (Q) and reciprocal (R) leave the status at csResult. A following operator key
    // therefore does no arithmetic with the operator pending before them.
    status_ = csResult;
    const double x = DisplayValue();
    if (key == u'Q') {
      if (x < 0)
        Error();
      else
        SetDisplayValue(std::sqrt(x));
    } else {
      if (x == 0)
        Error();
      else
        SetDisplayValue(1.0 / x);
    }
  } else if (key == u'C' || key == kEsc) {
    // Esc reaches this point only outside the error state.
    Clear();
  }
}

// Removes the locale's currency string and surrounding blanks before parsing. With a currency
// string "$", "  $12.5" gives 12.5. Text that does not parse shows "0", and the status is left
// unchanged.
void TCalcEngine::Paste(const QString &text) {
  if (status_ == csError) return;
  QString s = text;
  const QString currency = rtl::FormatSettings().CurrencyString;
  if (!currency.isEmpty()) s.remove(currency);
  double value = 0;
  if (rtl::TryStrToFloat(s.trimmed(), value))
    SetDisplayValue(value);
  else
    SetText(QStringLiteral("0"));
}

void TCalcEngine::MemoryAdd() {
  if (status_ == csError) return;
  // Each memory operation is ignored in the error state and notifies OnMemoryChange, which updates
  // the panel's indicator.
  memory_ += DisplayValue();
  if (OnMemoryChange) OnMemoryChange();
}

void TCalcEngine::MemoryStore() {
  if (status_ == csError) return;
  memory_ = DisplayValue();
  if (OnMemoryChange) OnMemoryChange();
}

void TCalcEngine::MemoryRecall() {
  if (status_ == csError) return;
  // Entering state first, so a following operator applies the pending operation to the recalled
  // value.
  StartEntering();
  SetDisplayValue(memory_);
  if (OnMemoryChange) OnMemoryChange();
}

void TCalcEngine::MemoryClear() {
  if (status_ == csError) return;
  memory_ = 0;
  if (OnMemoryChange) OnMemoryChange();
}

// --- TCalcButton ---------------------------------------------------------------------------------

TCalcButton::TCalcButton(vcl::TComponent *owner, TCalcBtnKind kind) : TMwSpeedButton(owner), kind_(kind) {
  // Kinds from cbNum0 to cbClr get their index in kCalcKeyChars as tag; all other kinds get -1,
  // which ButtonForKey cannot match because it returns before comparing a negative index.
  SetTag(kind >= cbNum0 && kind <= cbClr ? kind - cbNum0 : -1);
  SetStyle(bsNew);
  SetCaption(KeyCaption(kind));
  Font()->SetStyle({vcl::fsBold});
  Font()->SetColor(KeyColor(kind));
}

// --- TCalculatorPanel ----------------------------------------------------------------------------

TCalculatorPanel::TCalculatorPanel(vcl::TComponent *owner, TCalcPanelLayout layout)
    : vcl::TCustomPanel(owner), layout_(layout) {
  SetBevelOuter(vcl::bvNone);
  SetCaption(QString());
  // The sizes fit the key tables: the popup's last row ends at 99 + 21 = 120, and the dialog's at
  // 103 + 22 = 125.
  if (layout_ == clPopup)
    SetBounds(0, 0, 98, 124);
  else
    SetBounds(0, 0, 240, 129);
  // Engine events are forwarded with the panel as sender; the engine itself knows nothing of
  // controls.
  engine_.OnDisplayChange = [this] { DisplayChanged(); };
  engine_.OnResult = [this] {
    if (OnResult) OnResult(this);
  };
  engine_.OnError = [this] {
    if (OnError) OnError(this);
  };
  engine_.OnBeep = [this] { Beep(); };
  engine_.OnMemoryChange = [this] {
    // Shows "M" while memory is not zero. The label exists only in the dialog layout, so in the
    // popup this does nothing.
    if (memory_label_ != nullptr) memory_label_->SetCaption(engine_.Memory() != 0 ? QStringLiteral("M") : QString());
  };
  CreateButtons();
}

void TCalculatorPanel::CreateButtons() {
  if (layout_ == clDialog) {
    // The memory indicator is built only for the dialog layout, at the top left beside the
    // backspace and clear keys.
    auto *indicator = new vcl::TPanel(this);
    indicator->SetParent(this);
    indicator->SetBounds(6, 7, 34, 20);
    indicator->SetBevelOuter(vcl::bvLowered);
    indicator->SetCaption(QString());
    memory_label_ = new vcl::TLabel(this);
    memory_label_->SetParent(indicator);
    memory_label_->SetAlign(vcl::alClient);
    memory_label_->SetAlignment(vcl::taCenter);
    memory_label_->SetCaption(QString());
  }
  const int height = layout_ == clPopup ? 21 : 22;
  for (const KeyPlace &place : layout_ == clPopup ? PopupKeys() : DialogKeys()) {
    auto *button = new TCalcButton(this, place.kind);
    button->SetParent(this);
    button->SetBounds(place.x, place.y, place.w, height);
    // This relies on the enum order: every kind from cbSgn on gets a glyph. SetGlyph copies the
    // bitmap into the button's own glyph, so the temporary may go at the end of the block. One
    // glyph is set explicitly, because a width that is not a multiple of the height leaves the
    // count unchanged.
    if (layout_ == clDialog && place.kind >= cbSgn) {
      // The dialog's operation keys show glyphs rather than captions.
      const std::unique_ptr<vcl::TBitmap> glyph = CalcKeyGlyph(place.kind);
      button->SetGlyph(glyph.get());
      button->SetNumGlyphs(1);
      button->SetCaption(QString());
    }
    const TCalcBtnKind kind = place.kind;
    button->OnClick = [this, kind](rtl::TObject *) { ButtonAction(kind); };
    // The panel owns the buttons as their component owner; this list is only for FindButton and
    // ButtonForKey.
    buttons_.push_back(button);
  }
}

void TCalculatorPanel::Beep() {
  if (beep_on_error_) os::MessageBeep(0);
}

void TCalculatorPanel::DisplayChanged() {
  // The display control mirrors the engine's text on every change.
  if (display_control_ != nullptr) display_control_->SetText(engine_.Text());
  if (OnDisplayChange) OnDisplayChange(this);
}

void TCalculatorPanel::SetDisplayControl(vcl::TControl *control) {
  if (display_control_ == control) return;
  // Free notification makes Notification clear the pointer when the control is destroyed; the old
  // control is unregistered first.
  if (display_control_ != nullptr) display_control_->RemoveFreeNotification(this);
  display_control_ = control;
  if (display_control_ != nullptr) {
    display_control_->FreeNotification(this);
    display_control_->SetText(engine_.Text());
  }
}

void TCalculatorPanel::Notification(vcl::TComponent *component, vcl::TOperation operation) {
  vcl::TCustomPanel::Notification(component, operation);
  if (operation == vcl::opRemove && component == display_control_) display_control_ = nullptr;
}

void TCalculatorPanel::CalcKey(QChar key) {
  // In the error state every key but "C" is dropped, paste and copy too.
  if (engine_.Status() == csError && key.toUpper() != u'C') return;
  // Ctrl+C and Ctrl+V are handled before upper-casing and before OnCalcKey, so the hook never sees
  // them.
  if (key == kCtrlC) {
    CopyToClipboard();
    return;
  }
  if (key == kCtrlV) {
    PasteFromClipboard();
    return;
  }
  key = key.toUpper();
  if (OnCalcKey) OnCalcKey(this, key);
  // A key the hook has turned into a null character is dropped.
  if (key.isNull()) return;
  engine_.Key(key);
}

TCalcButton *TCalculatorPanel::FindButton(TCalcBtnKind kind) const {
  for (TCalcButton *b : buttons_)
    if (b->Kind() == kind) return b;
  return nullptr;
}

TCalcButton *TCalculatorPanel::ButtonForKey(QChar key) const {
  // The key's position in kCalcKeyChars is the tag to look for; for example "+" at index 15 finds
  // the button tagged 15. The popup has no Q or R buttons, so those keys find nothing.
  const qsizetype tag = kCalcKeyChars.indexOf(key.toUpper());
  if (tag < 0) return nullptr;
  for (TCalcButton *b : buttons_)
    if (b->Tag() == tag) return b;
  return nullptr;
}

void TCalculatorPanel::CalcKeyPress(QChar key) {
  // Decimal, Enter and Esc are turned into the characters their buttons carry. A key with a
  // visible, enabled button goes through its Click, and so through ButtonAction; any other key
  // goes straight to CalcKey.
  if (IsDecimalKey(key))
    key = u'.';
  else if (key == kEnter)
    key = u'=';
  else if (key == kEsc)
    key = u'C';
  TCalcButton *button = ButtonForKey(key);
  if (button != nullptr && button->Visible() && button->Enabled())
    button->Click();
  else
    CalcKey(key);
}

void TCalculatorPanel::KeyPress(QChar &key) {
  // The inherited handling runs first and may consume the key; the key is nulled afterwards so
  // that nothing else handles it.
  vcl::TCustomPanel::KeyPress(key);
  if (key.isNull()) return;
  CalcKeyPress(key);
  key = QChar();
}

void TCalculatorPanel::ButtonAction(TCalcBtnKind kind) {
  if (kind >= cbNum0 && kind <= cbClr) {
    // Digit, operator, backspace and clear kinds turn back into their key character and take the
    // keyboard path.
    CalcKey(kCalcKeyChars.at(kind - cbNum0));
    return;
  }
  switch (kind) {
    case cbMP:
      engine_.MemoryAdd();
      break;
    case cbMS:
      engine_.MemoryStore();
      break;
    case cbMR:
      engine_.MemoryRecall();
      break;
    case cbMC:
      engine_.MemoryClear();
      break;
    case cbOk:
      if (engine_.Status() == csError) {
        Beep();
        return;
      }
      // The text is rewritten from its own parsed value before OnOk, so a half-typed entry such as
      // one ending in the separator is reformatted.
      engine_.SetDisplayValue(engine_.DisplayValue());
      if (OnOk) OnOk(this);
      break;
    case cbCancel:
      if (OnCancel) OnCancel(this);
      break;
    default:
      break;
  }
}

void TCalculatorPanel::CopyToClipboard() { vcl::Clipboard().SetAsText(engine_.Text()); }

void TCalculatorPanel::PasteFromClipboard() { engine_.Paste(vcl::Clipboard().AsText()); }

// --- TPopupCalculator ----------------------------------------------------------------------------

TPopupCalculator::TPopupCalculator(TCustomComboEdit *edit) : TPopupWindow(edit) {
  SetBounds(0, 0, 104, 127);
  SetColor(vcl::clBtnFace);
  calculator_ = new TLocCalculator(this);
  calculator_->SetParent(this);
  calculator_->SetAlign(vcl::alClient);
  calculator_->SetBevelOuter(vcl::bvRaised);
  calculator_->SetParentColor(true);
  // The keys come from the edit, which keeps the focus; the panel takes
  // none, so its buttons still work with the mouse.
  calculator_->SetTabStop(false);
  // Fifteen significant digits, which also caps typed entries at 15 characters (16 with a minus).
  calculator_->SetPrecision(15);
  calculator_->OnResult = [this](rtl::TObject *) {
    // A result closes the popup and accepts the value only when there is no error; after an error
    // the popup stays open.
    if (calculator_->Engine().Status() != csError) CloseUp(true);
  };
  calculator_->OnDisplayChange = [this](rtl::TObject *) {
    if (Edit() != nullptr) Edit()->Invalidate();
  };
}

rtl::Variant TPopupCalculator::GetValue() const {
  // An error reads as 0, with a beep if the panel beeps on errors.
  if (calculator_->Engine().Status() == csError) {
    if (calculator_->BeepOnError()) os::MessageBeep(0);
    return rtl::Variant(0.0);
  }
  return rtl::Variant(calculator_->DisplayValue());
}

void TPopupCalculator::SetValue(const rtl::Variant &value) {
  double v = 0;
  // An empty, null or unconvertible value opens the calculator at 0.
  if (!value.IsEmpty() && !value.IsNull()) {
    try {
      v = value.AsDouble();
    } catch (const rtl::Exception &) {
      v = 0;
    }
  }
  TCalcEngine &engine = calculator_->Engine();
  // Clearing first drops any pending operator and leaves csResult, so the first digit typed
  // replaces the shown value.
  engine.Clear();
  engine.SetDisplayValue(v);
}

void TPopupCalculator::PopupKeyPress(QChar &key) {
  calculator_->CalcKeyPress(key);
  // The key is consumed so the edit does not handle it too.
  key = QChar();
}

// --- TCalcEdit -----------------------------------------------------------------------------------

TCalcEdit::TCalcEdit(vcl::TComponent *owner) : TCustomNumEdit(owner) { SetPopup(new TPopupCalculator(this)); }

// The cast holds because the constructor installs a TPopupCalculator as the popup.
TPopupCalculator *TCalcEdit::Calculator() const { return static_cast<TPopupCalculator *>(Popup()); }

void TCalcEdit::AcceptValue(const rtl::Variant &value) {
  double v = 0;
  try {
    v = value.AsDouble();
  } catch (const rtl::Exception &) {
    // A value that cannot convert to a number is ignored, and the edit keeps its old value.
    return;
  }
  // The edit's range holds for a computed value as for a typed one.
  TCustomNumEdit::AcceptValue(rtl::Variant(CheckValue(v, false)));
}

}  // namespace ext
