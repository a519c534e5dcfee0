// Message, input and common dialogs on Qt; see dialogs.h.
#include "platform/vcl/dialogs.h"

#include "platform/vcl/activation.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qttexts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <optional>

namespace vcl {

namespace {

// A function-local static, so it is built on first use. An empty responder means dialogs are shown
// for real; RunDialog tests it before each one.
TDialogResponder &Responder() {
  static TDialogResponder responder;
  return responder;
}

// Filled by SetApplicationTitle. ApplicationTitle prefers it over any other title while it is
// non-empty.
QString &TitleSlot() {
  static QString title;
  return title;
}

// Each dialog here takes Qt's active window as parent. When no window of the application is active
// this is null, and the dialog then has no parent.
QWidget *DialogParent() { return QApplication::activeWindow(); }

// The order in which buttons are listed, whatever order the caller's set was written in.
// RunMessageBox walks this array, so {mbNo, mbYes} still yields Yes at index 0 and No at index 1
// in both the captions and the results.
constexpr TMsgDlgBtn kButtonOrder[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                       mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

}  // namespace

// Swaps in a new responder and returns the old one, so a caller can restore it afterwards. Passing
// an empty function brings back the real dialogs.
TDialogResponder SetDialogResponder(TDialogResponder responder) {
  TDialogResponder previous = std::move(Responder());
  Responder() = std::move(responder);
  return previous;
}

// The category's threshold is warning, so the info lines from NoteShownMessage are written only
// when the category is enabled.
Q_LOGGING_CATEGORY(lcDialogs, "orbisca.dialogs", QtWarningMsg)

void NoteShownMessage(const QString &caption, const QString &text) {
  // Newlines are replaced on a copy so each message logs as one line: "a\nb" is logged as "a b".
  qCInfo(lcDialogs, "message: %s: %s", qPrintable(caption),
         qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

// Every dialog passes through here, and messages are logged first. A set responder answers the
// request and show is never called; otherwise show runs the Qt dialog. Either one may write
// answers back into request, and callers read those answers from it afterwards.
TModalResult RunDialog(TDialogRequest &request, const std::function<TModalResult(TDialogRequest &)> &show) {
  if (request.kind == TDialogKind::Message) NoteShownMessage(request.caption, request.text);
  if (Responder()) return Responder()(request);
  return show(request);
}

// The & marks a caption's mnemonic letter. The final return only covers a value outside the
// enumeration.
QString ButtonCaption(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return QStringLiteral("&Sì");
    case mbNo:
      return QStringLiteral("&No");
    case mbOK:
      return QStringLiteral("OK");
    case mbCancel:
      return QStringLiteral("Annulla");
    case mbAbort:
      return QStringLiteral("&Interrompi");
    case mbRetry:
      return QStringLiteral("&Riprova");
    case mbIgnore:
      return QStringLiteral("&Ignora");
    case mbAll:
      return QStringLiteral("&Tutti");
    case mbNoToAll:
      return QStringLiteral("N&o a tutti");
    case mbYesToAll:
      return QStringLiteral("Sì a t&utti");
    case mbHelp:
      return QStringLiteral("&Aiuto");
  }
  return QString();
}

// Help has no modal result of its own, so it gives mrNone.
TModalResult ButtonResult(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      return mrNone;
  }
  return mrNone;
}

// Lookup order: the title from SetApplicationTitle, then the application object's title when that
// object exists and its title is non-empty, then Qt's display name.
QString ApplicationTitle() {
  if (!TitleSlot().isEmpty()) return TitleSlot();
  if (Application != nullptr && !Application->Title().isEmpty()) return Application->Title();
  return QGuiApplication::applicationDisplayName();
}

void SetApplicationTitle(const QString &title) { TitleSlot() = title; }

// Only the four typed messages get a fixed caption; mtCustom falls through to the application
// title.
QString DialogTypeCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QStringLiteral("Attenzione");
    case mtError:
      return QStringLiteral("Errore");
    case mtInformation:
      return QStringLiteral("Informazione");
    case mtConfirmation:
      return QStringLiteral("Conferma");
    case mtCustom:
      break;
  }
  return ApplicationTitle();
}

namespace {

// Builds a QMessageBox from the request and places it at x, y only when both are non-negative.
// Each caption becomes an ActionRole button, and answers map back only through the buttons vector.
// That vector shares its indexes with r.buttons and r.results.
TModalResult ShowMessageBox(TDialogRequest &r, int x, int y) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (r.type) {
    case mtWarning:
      icon = QMessageBox::Warning;
      break;
    case mtError:
      icon = QMessageBox::Critical;
      break;
    case mtInformation:
      icon = QMessageBox::Information;
      break;
    case mtConfirmation:
      icon = QMessageBox::Question;
      break;
    case mtCustom:
      break;
  }
  TAsAForm<QMessageBox> box(icon, r.caption, r.text, QMessageBox::NoButton, DialogParent());
  std::vector<QPushButton *> buttons;
  for (int i = 0; i < r.buttons.size(); ++i) {
    buttons.push_back(box.addButton(r.buttons[i], QMessageBox::ActionRole));
  }
  // Both indexes point into the buttons and results lists; -1 leaves Qt's own choice in place.
  if (r.default_button >= 0) box.setDefaultButton(buttons[size_t(r.default_button)]);
  if (r.cancel_button >= 0) box.setEscapeButton(buttons[size_t(r.cancel_button)]);
  if (x >= 0 && y >= 0) box.move(x, y);
  box.exec();
  // The button that closed the box is found by pointer, and the entry of results at the same index
  // is the answer.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return r.results[i];
  }
  // The box closed without a matched button: the escape button's result is returned, or mrCancel
  // when there is no escape button.
  return r.cancel_button >= 0 ? r.results[size_t(r.cancel_button)] : mrCancel;
}

}  // namespace

namespace {

// Turns a button set into a message request. An empty set becomes OK alone, and the buttons enter
// the request in kButtonOrder order.
TModalResult RunMessageBox(const QString &message, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                           int help_context, int x, int y, std::optional<TMsgDlgBtn> default_button = {}) {
  TDialogRequest r;
  r.kind = TDialogKind::Message;
  r.caption = caption;
  r.text = message;
  r.type = type;
  r.help_context = help_context;
  if (buttons.Empty()) buttons = TMsgDlgButtons{mbOK};
  for (TMsgDlgBtn b : kButtonOrder) {
    if (!buttons.Contains(b)) continue;
    r.buttons << ButtonCaption(b);
    r.results.push_back(ButtonResult(b));
  }
  // Matches on result and caption together. Each button occurs once in kButtonOrder, so the first
  // match is that button's index.
  auto index_of = [&](TMsgDlgBtn b) {
    for (size_t i = 0; i < r.results.size(); ++i)
      if (r.results[i] == ButtonResult(b) && r.buttons[int(i)] == ButtonCaption(b)) return int(i);
    return -1;
  };
  // OK, else Yes, else Retry is the default; Cancel, else No, else OK is the
  // answer to Esc.
  r.default_button = buttons.Contains(mbOK)      ? index_of(mbOK)
                     : buttons.Contains(mbYes)   ? index_of(mbYes)
                     : buttons.Contains(mbRetry) ? index_of(mbRetry)
                                                 : 0;
  // An explicit default replaces the choice above only when the set holds that button. With
  // {mbYes, mbNo}, a default of mbNo gives index 1; a default of mbCancel is ignored and Yes at 0
  // stays.
  if (default_button.has_value() && buttons.Contains(*default_button)) r.default_button = index_of(*default_button);
  // A set with neither Cancel, No nor OK, such as {mbAbort, mbRetry, mbIgnore}, gets -1.
  // ShowMessageBox then answers mrCancel when the box closes without a click.
  r.cancel_button = buttons.Contains(mbCancel) ? index_of(mbCancel)
                    : buttons.Contains(mbNo)   ? index_of(mbNo)
                    : buttons.Contains(mbOK)   ? index_of(mbOK)
                                               : -1;
  // The position travels in the captures of the show function, so a responder never sees it.
  return RunDialog(r, [x, y](TDialogRequest &req) { return ShowMessageBox(req, x, y); });
}

}  // namespace

// The caption follows the type: mtError gets the error caption, mtCustom the application title.
TModalResult MessageDlgPos(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int help_context, int x,
                           int y) {
  return RunMessageBox(message, DialogTypeCaption(type), type, buttons, help_context, x, y);
}

TModalResult MessageDlgCaption(const QString &message, const QString &caption, TMsgDlgType type,
                               TMsgDlgButtons buttons) {
  // With -1, -1 the box is placed by Qt, and the help context is 0.
  return RunMessageBox(message, caption, type, buttons, 0, -1, -1);
}

TModalResult MessageDlgCaption(const QString &message, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                               TMsgDlgBtn default_button) {
  return RunMessageBox(message, caption, type, buttons, 0, -1, -1, default_button);
}

TModalResult MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int help_context) {
  return MessageDlgPos(message, type, buttons, help_context, -1, -1);
}

// Filled directly rather than through RunMessageBox. Its single OK button is both the default and
// the answer to Esc, under the application title with no icon.
void ShowMessage(const QString &message) {
  TDialogRequest r;
  r.kind = TDialogKind::Message;
  r.caption = ApplicationTitle();
  r.text = message;
  r.type = mtCustom;
  r.buttons << ButtonCaption(mbOK);
  r.results.push_back(mrOk);
  r.default_button = 0;
  r.cancel_button = 0;
  RunDialog(r, [](TDialogRequest &req) { return ShowMessageBox(req, -1, -1); });
}

// value supplies the starting text and is overwritten only on mrOk, so a cancel leaves the
// caller's string as it was. The answer travels in r.value because a responder may fill it instead
// of the dialog.
bool InputQuery(const QString &caption, const QString &prompt, QString &value) {
  TDialogRequest r;
  r.kind = TDialogKind::Input;
  r.caption = caption;
  r.text = prompt;
  r.value = value;
  r.buttons << ButtonCaption(mbOK) << ButtonCaption(mbCancel);
  r.results = {mrOk, mrCancel};
  r.default_button = 0;
  r.cancel_button = 1;
  const TModalResult result = RunDialog(r, [](TDialogRequest &req) {
    TAsAForm<QInputDialog> dlg(DialogParent());
    dlg.setWindowTitle(req.caption);
    dlg.setLabelText(req.text);
    dlg.setTextValue(req.value);
    // Indexes 0 and 1 are the OK and Cancel captions filled above.
    dlg.setOkButtonText(req.buttons[0]);
    dlg.setCancelButtonText(req.buttons[1]);
    if (dlg.exec() != QDialog::Accepted) return mrCancel;
    req.value = dlg.textValue();
    return mrOk;
  });
  if (result != mrOk) return false;
  value = r.value;
  return true;
}

// A cancel leaves value at default_value, so the caller gets the default back and cannot tell a
// cancel from confirming the default.
QString InputBox(const QString &caption, const QString &prompt, const QString &default_value) {
  QString value = default_value;
  InputQuery(caption, prompt, value);
  return value;
}

// ---------------------------------------------------------------------------
// File dialogs

TOpenDialog::TOpenDialog(TComponent *owner) : TCommonDialog(owner) {}

// Reads the filter as description|masks pairs and turns each pair into Qt's "description (masks)"
// form, with semicolons between masks turned into spaces. For "Text (*.txt)|*.txt|All|*.*", the
// first description loses its bracket because it matches the masks, giving "Text (*.txt)" and "All
// (*.*)".
QStringList TOpenDialog::QtFilters(const QString &filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // The loop stops before an unpaired last part, which is handled after it.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts[i + 1].trimmed();
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    masks = masks.simplified();
    // A description that already shows its masks ("Report (*.kvp)") gives them up: Qt shows the
    // masks in brackets after the description, and would otherwise show them twice.
    QString description = parts[i].trimmed();
    // Only a bracket that closes the description counts: "A (b) c" keeps its whole text because it
    // does not end with ')'.
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && description.endsWith(QLatin1Char(')'))) {
      // For "Report (*.kvp)", open is 7 and size is 14, so mid(8, 5) yields "*.kvp".
      QString shown = description.mid(open + 1, description.size() - open - 2);
      shown.replace(QLatin1Char(';'), QLatin1Char(' '));
      if (shown.simplified() == masks) description = description.left(open).trimmed();
    }
    out << QStringLiteral("%1 (%2)").arg(description, masks);
  }
  // A lone description without a mask still lists everything.
  if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty() && out.isEmpty()) {
    // Reached only when no pair was found: a filter of just "Images" gives "Images (*)". A lone
    // description after complete pairs is dropped.
    out << QStringLiteral("%1 (*)").arg(parts.last().trimmed());
  }
  return out;
}

// With ofFileMustExist, every chosen name must exist; the first missing one is reported and the
// whole choice is refused.
bool TOpenDialog::Accept() {
  if (options_.Contains(ofFileMustExist)) {
    for (const QString &f : files_) {
      if (!QFileInfo::exists(f)) {
        MessageDlg(QStringLiteral("%1\nFile non trovato.\nVerificare che il nome del file sia corretto.").arg(f),
                   mtWarning, {mbOK});
        return false;
      }
    }
  }
  return true;
}

// The overwrite question comes first, so an existing name never reaches the create question.
// Answering No refuses the name.
bool TSaveDialog::Accept() {
  const QString name = FileName();
  if (Options().Contains(ofOverwritePrompt) && QFileInfo::exists(name)) {
    return MessageDlg(QStringLiteral("%1 esiste già.\nSostituirlo?").arg(name), mtWarning, {mbYes, mbNo}) == mrYes;
  }
  if (Options().Contains(ofCreatePrompt) && !QFileInfo::exists(name)) {
    return MessageDlg(QStringLiteral("%1 non esiste.\nCrearlo?").arg(name), mtConfirmation, {mbYes, mbNo}) == mrYes;
  }
  return true;
}

// Kind() selects the caption and the open or save mode. filter_index_ is 1-based, as the request
// and the dialog expect.
bool TOpenDialog::Execute() {
  TDialogRequest r;
  r.kind = Kind();
  r.caption = title_.isEmpty()
                  ? (Kind() == TDialogKind::Save ? QStringLiteral("Salva con nome") : QStringLiteral("Apri"))
                  : title_;
  r.value = file_name_;
  r.filter = filter_;
  r.filter_index = filter_index_;
  r.initial_dir = initial_dir_;
  DoShow();
  // The options are copied into the captures, since the request does not carry them.
  const TOpenOptions options = options_;
  const TModalResult result = RunDialog(r, [options](TDialogRequest &req) {
    TAsAForm<QFileDialog> dlg(DialogParent(), req.caption, req.initial_dir);
    const QStringList filters = QtFilters(req.filter);
    if (!filters.isEmpty()) {
      dlg.setNameFilters(filters);
      // The 1-based index is clamped into range: 0 selects the first filter, and 5 with three
      // filters selects the last.
      const int index = std::clamp(req.filter_index, 1, int(filters.size())) - 1;
      dlg.selectNameFilter(filters[index]);
    }
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // asked in Accept, in Italian
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (req.kind == TDialogKind::Save) {
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setFileMode(QFileDialog::AnyFile);
    } else {
      dlg.setAcceptMode(QFileDialog::AcceptOpen);
      // Multi-select wins over ofFileMustExist; with neither option set, any name may be typed.
      dlg.setFileMode(options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                      : options.Contains(ofFileMustExist)  ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    }
    if (!req.value.isEmpty()) dlg.selectFile(req.value);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return mrCancel;
    req.files = dlg.selectedFiles();
    req.value = req.files.first();
    // indexOf gives -1 for a filter not in the list, which becomes 0 and is raised to 1 below.
    req.filter_index = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (req.filter_index <= 0) req.filter_index = 1;
    return mrOk;
  });
  // A responder that answers mrOk with an empty value counts as a cancel.
  bool ok = result == mrOk && !r.value.isEmpty();
  if (ok) {
    // A responder that fills only value gives a one-name list.
    QStringList files = r.files.isEmpty() ? QStringList{r.value} : r.files;
    for (QString &f : files) {
      // Relative names are resolved against initial_dir_. The default extension is added only when
      // a name has no suffix and does not end in a dot, so "report." stays as typed. ".txt" and
      // "txt" both turn "a" into "a.txt".
      if (!initial_dir_.isEmpty() && QFileInfo(f).isRelative()) f = QDir(initial_dir_).filePath(f);
      if (!default_ext_.isEmpty() && QFileInfo(f).suffix().isEmpty() && !f.endsWith(QLatin1Char('.'))) {
        f += QLatin1Char('.') + (default_ext_.startsWith(QLatin1Char('.')) ? default_ext_.mid(1) : default_ext_);
      }
    }
    // The old names are kept so a refusal from Accept can restore them. filter_index_ and
    // ofExtensionDifferent keep their new values even then.
    const QString previous_name = file_name_;
    const QStringList previous_files = files_;
    file_name_ = files.first();
    files_ = files;
    filter_index_ = r.filter_index;
    const QString ext = QFileInfo(file_name_).suffix();
    QString wanted = default_ext_;
    if (wanted.startsWith(QLatin1Char('.'))) wanted = wanted.mid(1);
    // Set when a default extension exists and the first name's suffix differs from it, ignoring
    // case. With "txt", "a.TXT" clears the flag and "a.csv" sets it; with no default extension the
    // flag is cleared.
    if (!wanted.isEmpty() && ext.compare(wanted, Qt::CaseInsensitive) != 0) {
      options_.Include(ofExtensionDifferent);
    } else {
      options_.Exclude(ofExtensionDifferent);
    }
    // Accept runs after the new names are stored, because its checks read them: TOpenDialog's
    // walks files_.
    ok = Accept();
    if (!ok) {
      file_name_ = previous_name;
      files_ = previous_files;
    }
  }
  // DoClose pairs with the DoShow above and runs whether or not a name was accepted.
  DoClose();
  return ok;
}

// ---------------------------------------------------------------------------
// Colour and font dialogs

bool TColorDialog::Execute() {
  // Custom colours are kept as text entries. They are loaded into Qt's shared custom-colour slots
  // before the dialog opens and rewritten from those slots after OK.
  TDialogRequest r;
  r.kind = TDialogKind::Color;
  r.caption = QStringLiteral("Colore");
  r.color = color_;
  DoShow();
  QStringList custom = custom_colors_;
  // custom is captured by reference. The list rewritten inside reaches custom_colors_ only on
  // mrOk, and a responder leaves it unchanged.
  const TModalResult result = RunDialog(r, [&custom](TDialogRequest &req) {
    // Custom colours are "ColorA".."ColorP" = hexadecimal colour values.
    for (const QString &entry : custom) {
      const int eq = entry.indexOf(QLatin1Char('='));
      // An '=' at index 6 allows exactly one letter after "Color". at(5) is that letter, so 'A'
      // and 'a' both give slot 0.
      if (!entry.startsWith(QLatin1String("Color"), Qt::CaseInsensitive) || eq != 6) continue;
      const int index = entry.at(5).toUpper().unicode() - 'A';
      bool ok = false;
      // An entry whose value is not hexadecimal, or whose slot is out of range, is skipped without
      // notice.
      const uint value = entry.mid(eq + 1).toUInt(&ok, 16);
      if (ok && index >= 0 && index < QColorDialog::customCount()) {
        QColorDialog::setCustomColor(index, ColorToQColor(TColor(value)));
      }
    }
    TAsAForm<QColorDialog> dlg(ColorToQColor(req.color), DialogParent());
    dlg.setWindowTitle(req.caption);
    if (dlg.exec() != QDialog::Accepted) return mrCancel;
    req.color = QColorToColor(dlg.selectedColor());
    custom.clear();
    // At most 16 entries are written back, lettered from A. Each value is uppercase hex padded to
    // six digits, so slot 0 holding 0xFF gives "ColorA=0000FF".
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i) {
      const quint32 value = quint32(QColorToColor(QColorDialog::customColor(i)));
      custom << QStringLiteral("Color%1=%2")
                    .arg(QChar('A' + i), QString::number(value, 16).toUpper().rightJustified(6, QLatin1Char('0')));
    }
    return mrOk;
  });
  const bool ok = result == mrOk;
  if (ok) {
    color_ = r.color;
    custom_colors_ = custom;
  }
  DoClose();
  return ok;
}

// The dialog owns its font. Execute edits a copy and assigns it back only on OK, so a cancel
// leaves the font untouched.
TFontDialog::TFontDialog(TComponent *owner) : TCommonDialog(owner), font_(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
  TFont edited;
  edited.Assign(font_.get());
  TDialogRequest r;
  r.kind = TDialogKind::Font;
  r.caption = QStringLiteral("Carattere");
  r.font = &edited;
  DoShow();
  // Copied for the captures. A bound of 0 or less does not limit the size.
  const int min_size = min_size_, max_size = max_size_;
  const TModalResult result = RunDialog(r, [min_size, max_size](TDialogRequest &req) {
    QFont initial = req.font->ToQFont();
    // A font size below 1 starts the dialog at point size 1.
    initial.setPointSize(std::max(req.font->Size(), 1));
    TAsAForm<QFontDialog> dlg(initial, DialogParent());
    dlg.setWindowTitle(req.caption);
    if (dlg.exec() != QDialog::Accepted) return mrCancel;
    const QFont chosen = dlg.selectedFont();
    req.font->SetName(chosen.family());
    // pointSize is -1 for a font sized in pixels, and the previous size is kept then. With min 8
    // and max 72, a chosen 6 becomes 8.
    int size = chosen.pointSize() > 0 ? chosen.pointSize() : req.font->Size();
    if (min_size > 0) size = std::max(size, min_size);
    if (max_size > 0) size = std::min(size, max_size);
    req.font->SetSize(size);
    // The style is rebuilt from these four flags alone.
    TFontStyles style;
    if (chosen.bold()) style.Include(fsBold);
    if (chosen.italic()) style.Include(fsItalic);
    if (chosen.underline()) style.Include(fsUnderline);
    if (chosen.strikeOut()) style.Include(fsStrikeOut);
    req.font->SetStyle(style);
    return mrOk;
  });
  const bool ok = result == mrOk;
  if (ok) font_->Assign(&edited);
  DoClose();
  return ok;
}

// ---------------------------------------------------------------------------
// Printing dialogs

TPrintDialog::TPrintDialog(TComponent *owner) : TCommonDialog(owner) {}
TPrintDialog::~TPrintDialog() = default;

// An assigned printer is returned as is. Otherwise a printer is created on first call and kept, so
// later calls return the same one.
QPrinter *TPrintDialog::Printer() const {
  if (printer_ != nullptr) return printer_;
  if (!own_printer_) own_printer_ = std::make_unique<QPrinter>();
  return own_printer_.get();
}

bool TPrintDialog::Execute() {
  TDialogRequest r;
  r.kind = TDialogKind::Print;
  r.caption = QStringLiteral("Stampa");
  r.copies = copies_;
  r.from_page = from_page_;
  r.to_page = to_page_;
  r.collate = collate_;
  r.printer = printer_name_;
  r.value = output_file_;
  DoShow();
  // Captures this because it reads the page limits and the printer and writes range_.
  const TModalResult result = RunDialog(r, [this](TDialogRequest &req) {
    QPrinter *printer = Printer();
    printer->setCopyCount(req.copies);
    printer->setCollateCopies(collate_);
    // A file named beforehand (or no printer but the file one) starts the
    // dialog on printing into a PDF file.
    if (!req.value.isEmpty()) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(req.value);
    } else if (!req.printer.isEmpty()) {
      printer->setPrinterName(req.printer);
    }
    TAsAForm<QPrintDialog> dlg(printer, DialogParent());
    dlg.setWindowTitle(req.caption);
    ItalianizeQtTexts(&dlg);
    // Page limits are set only when max_page_ is positive, and the minimum is raised to at least
    // 1.
    if (max_page_ > 0) dlg.setMinMax(std::max(min_page_, 1), max_page_);
    // The range offered is the one asked for, even while the dialog starts
    // on printing every page.
    if (req.from_page > 0) printer->setFromTo(req.from_page, std::max(req.to_page, req.from_page));
    // The dialog opens on a page range only when the range was prPageNums and a start page was
    // given.
    if (range_ == prPageNums && req.from_page > 0) dlg.setPrintRange(QAbstractPrintDialog::PageRange);
    if (dlg.exec() != QDialog::Accepted) return mrCancel;
    req.copies = printer->copyCount();
    req.from_page = printer->fromPage();
    req.to_page = printer->toPage();
    // Any choice other than a page range or the selection counts as all pages.
    range_ = dlg.printRange() == QAbstractPrintDialog::PageRange   ? prPageNums
             : dlg.printRange() == QAbstractPrintDialog::Selection ? prSelection
                                                                   : prAllPages;
    req.collate = printer->collateCopies();
    req.value = printer->outputFileName();
    req.printer = printer->printerName();
    return mrOk;
  });
  const bool ok = result == mrOk;
  if (ok) {
    // At least one copy is kept, even when a responder answers 0.
    copies_ = std::max(r.copies, 1);
    from_page_ = r.from_page;
    to_page_ = r.to_page;
    collate_ = r.collate;
    output_file_ = r.value;
    printer_name_ = r.printer;
    // Printing goes to a file exactly when an output file name came back.
    print_to_file_ = !output_file_.isEmpty();
    // A responder never runs the function that sets range_, so a start page it returns is taken as
    // a page range.
    if (Responder() && from_page_ > 0) range_ = prPageNums;
  }
  DoClose();
  return ok;
}

TPrinterSetupDialog::TPrinterSetupDialog(TComponent *owner) : TCommonDialog(owner) {}
TPrinterSetupDialog::~TPrinterSetupDialog() = default;

// As in TPrintDialog: an assigned printer is used as is, otherwise one is created on first call
// and kept.
QPrinter *TPrinterSetupDialog::Printer() const {
  if (printer_ != nullptr) return printer_;
  if (!own_printer_) own_printer_ = std::make_unique<QPrinter>();
  return own_printer_.get();
}

bool TPrinterSetupDialog::Execute() {
  TDialogRequest r;
  r.kind = TDialogKind::PrinterSetup;
  r.caption = QStringLiteral("Imposta stampante");
  DoShow();
  // The page-setup dialog changes the printer itself. Nothing is copied back into the request or
  // the dialog's fields.
  const TModalResult result = RunDialog(r, [this](TDialogRequest &req) {
    TAsAForm<QPageSetupDialog> dlg(Printer(), DialogParent());
    dlg.setWindowTitle(req.caption);
    ItalianizeQtTexts(&dlg);
    return dlg.exec() == QDialog::Accepted ? mrOk : mrCancel;
  });
  // DoClose pairs with DoShow and runs on both answers.
  DoClose();
  return result == mrOk;
}

}  // namespace vcl
