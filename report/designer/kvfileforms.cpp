// The designer's file forms (see kvfileforms.h).
#include "report/designer/kvfileforms.h"

#include <QDir>
#include <QFileInfo>

#include "platform/rtl/classes.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/vcl/dialogs.h"
#include "report/engine/component/kvreport.h"

namespace report {

namespace {

// The two extensions are compared ignoring case: ".kvf" marks the templates kept in a report's
// folder, which the load form lists and the save form answers, and ".kvt" marks the gallery
// templates of the new-report form.
const QString kKvf = QStringLiteral(".kvf");
const QString kKvt = QStringLiteral(".kvt");

// The control belongs to `owner`, which frees it, but is drawn inside `parent`. The two differ
// when a control sits in a group box yet belongs to the form, as Image1 and Memo1 do in GroupBox1.
template <class Control>
Control *Place(vcl::TWinControl *parent, vcl::TComponent *owner, const char *name, int left, int top, int width,
               int height) {
  auto *control = new Control(owner);
  control->SetName(QString::fromLatin1(name));
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// Every dialog button is 80 by 25. The OK one becomes the default button (Enter) and the Cancel
// one the cancel button (Escape), so either closes the form with its modal result and needs no
// click handler.
vcl::TButton *AddButton(vcl::TForm *form, const char *name, const char *caption, vcl::TModalResult result, int left,
                        int top) {
  // NOLINTNEXTLINE(readability-magic-numbers)
  auto *button = Place<vcl::TButton>(form, form, name, left, top, 80, 25);
  button->SetCaption(QString::fromUtf8(caption));
  button->SetModalResult(result);
  if (result == vcl::mrOk) button->SetDefault(true);
  if (result == vcl::mrCancel) button->SetCancel(true);
  return button;
}

}  // namespace

QStringList KvFilesWithExtension(const QString &folder, const QString &ext) {
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  QStringList out;
  // Hidden and system files are listed as well; QDir::Files already leaves directories out, and
  // QDir::Name sorts the result by name.
  for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    // A file named only ".kvt" has no longer name than the extension and is skipped, since its
    // listed name would be empty.
    if (info.fileName().endsWith(ext, Qt::CaseInsensitive) && info.fileName().size() > ext.size())
      out << info.fileName();
  }
  return out;
}

QString KvListedName(const QString &file_name) {
  const int dot = file_name.lastIndexOf(QLatin1Char('.'));
  // "archivio.kvt" gives "archivio". A dot at position 0 (".nome") is not taken as an extension,
  // so that name is kept whole.
  return dot > 0 ? file_name.left(dot) : file_name;
}

QString KvFindFileIgnoringCase(const QString &folder, const QString &name) {
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  // The exact name is tried first. Only then is the folder scanned, and the first entry equal
  // ignoring case (for example "Fattura.KVF" for "fattura.kvf") is taken.
  if (dir.exists(name)) return name;
  for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  }
  return name;
}

QString KvSaveFormShown(const QString &file_name) {
  // "Fattura.KVF" shows as "Fattura". Only ".kvf" is removed, so "Fattura.kvt" shows whole.
  return file_name.endsWith(kKvf, Qt::CaseInsensitive) ? file_name.left(file_name.size() - kKvf.size()) : file_name;
}

QString KvSaveFormResult(const QString &typed) {
  // "Fattura" gives "Fattura.kvf", "Fattura.KVF" is kept as typed, and "a.b" gives "a.b.kvf".
  return typed.endsWith(kKvf, Qt::CaseInsensitive) ? typed : typed + kKvf;
}

bool KvSaveFormNamesFolder(const QString &typed) {
  // Both separators are refused on every platform, so "..\\x" is refused even where a backslash is
  // an ordinary character of a file name.
  return typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\'));
}

// NOLINTBEGIN(readability-magic-numbers)

// ---- TTemplForm --------------------------------------------------------------------------

TTemplForm::TTemplForm(vcl::TComponent *owner, const QString &template_dir) : vcl::TForm(owner) {
  SetName(QStringLiteral("TemplForm"));
  SetCaption(QStringLiteral("Nuovo report"));
  SetBorderStyle(vcl::bsDialog);
  SetPosition(vcl::poScreenCenter);
  SetBounds(0, 0, 440, 300);
  // folder_ ends in "/" so that folder_ + file name is a path; "C:\\mod" becomes "C:/mod/". With
  // no template folder it stays empty: the current folder is listed and the names stay relative to
  // it.
  folder_ = template_dir.isEmpty() ? QString() : QDir::fromNativeSeparators(template_dir) + QStringLiteral("/");
  ListView1 = Place<vcl::TListBox>(this, this, "ListView1", 8, 8, 200, 240);
  // A click shows the item's description and picture. A double click closes with OK only when
  // ItemChosen has enabled Button1 for a valid item.
  ListView1->OnClick = [this](rtl::TObject *) { ItemChosen(ListView1->ItemIndex()); };
  ListView1->OnDblClick = [this](rtl::TObject *) {
    if (Button1->Enabled()) SetModalResult(vcl::mrOk);
  };
  GroupBox1 = Place<vcl::TGroupBox>(this, this, "GroupBox1", 216, 4, 212, 244);
  GroupBox1->SetCaption(QStringLiteral("Descrizione"));
  Image1 = Place<vcl::TImage>(GroupBox1, this, "Image1", 8, 18, 64, 64);
  Image1->SetCenter(true);
  Memo1 = Place<vcl::TMemo>(GroupBox1, this, "Memo1", 8, 90, 196, 146);
  Memo1->SetReadOnly(true);
  Button1 = AddButton(this, "Button1", "&OK", vcl::mrOk, 260, 258);
  // OK stays disabled until ItemChosen accepts an index.
  Button1->SetEnabled(false);
  Button2 = AddButton(this, "Button2", "&Annulla", vcl::mrCancel, 348, 258);
}

void TTemplForm::Fill() {
  // files_ and the list are filled in the same order, so a list index is also an index into
  // files_.
  files_ = KvFilesWithExtension(folder_, kKvt);
  ListView1->Items()->Clear();
  for (const QString &f : files_) ListView1->Items()->Add(KvListedName(f));
  Memo1->Lines()->Clear();
  Image1->Picture()->SetGraphic(nullptr);
  Button1->SetEnabled(false);
}

void TTemplForm::DoShow() {
  vcl::TForm::DoShow();
  Fill();
}

void TTemplForm::ItemChosen(int index) {
  // An index of -1 (a click on no item), or one past the files, disables OK and leaves the
  // description as it was.
  const bool chosen = index >= 0 && index < files_.size();
  Button1->SetEnabled(chosen);
  if (!chosen) return;
  ListView1->SetItemIndex(index);
  rtl::TStringList description;
  vcl::TBitmap picture;
  // A report with no owner, used only to read the template's header; it lives just for this call.
  TkvReport reader(nullptr);
  // A damaged gallery file shows no description; choosing it then tells why.
  rtl::IgnoreFailure("the header is only shown",
                     [&] { reader.LoadTemplate(folder_ + files_[index], description, true, &picture); });
  // When loading failed, description and picture are empty, so the preview is cleared rather than
  // left showing the previous template.
  Memo1->Lines()->Assign(&description);
  Image1->Picture()->Assign(&picture);
}

void TTemplForm::DoClose(vcl::TCloseAction &action) {
  vcl::TForm::DoClose(action);
  const int index = ListView1->ItemIndex();
  // file_name_ is set only on OK with a valid selection; after Cancel it keeps whatever it held
  // before.
  if (ModalResult() == vcl::mrOk && index >= 0 && index < files_.size()) file_name_ = folder_ + files_[index];
}

// ---- TTemplNewForm -------------------------------------------------------------------------

TTemplNewForm::TTemplNewForm(vcl::TComponent *owner) : vcl::TForm(owner) {
  SetName(QStringLiteral("TemplNewForm"));
  SetCaption(QStringLiteral("Nuovo report da modello"));
  SetBorderStyle(vcl::bsDialog);
  SetPosition(vcl::poScreenCenter);
  SetBounds(0, 0, 400, 250);
  Label1 = Place<vcl::TLabel>(this, this, "Label1", 8, 8, 100, 16);
  Label1->SetCaption(QStringLiteral("Commento"));
  Memo1 = Place<vcl::TMemo>(this, this, "Memo1", 8, 26, 240, 170);
  // The label's accelerator key moves the focus to the memo.
  Label1->SetFocusControl(Memo1);
  GroupBox2 = Place<vcl::TGroupBox>(this, this, "GroupBox2", 258, 20, 130, 130);
  GroupBox2->SetCaption(QStringLiteral("Icona"));
  Image1 = Place<vcl::TImage>(GroupBox2, this, "Image1", 10, 18, 64, 64);
  Image1->SetCenter(true);
  // Drawn in the group box but owned by the form, like Image1.
  Button1 = Place<vcl::TButton>(GroupBox2, this, "Button1", 10, 92, 80, 25);
  Button1->SetCaption(QStringLiteral("File..."));
  Button1->OnClick = [this](rtl::TObject *) { LoadPicture(); };
  Button2 = AddButton(this, "Button2", "&OK", vcl::mrOk, 220, 210);
  Button2->SetDefault(false);  // Enter makes new lines in the description
  Button3 = AddButton(this, "Button3", "&Annulla", vcl::mrCancel, 308, 210);
  // Owned by the form and freed with it; it only offers .bmp files.
  OpenDialog1 = new vcl::TOpenDialog(this);
  OpenDialog1->SetFilter(QStringLiteral("File bitmap (*.bmp)|*.bmp"));
}

void TTemplNewForm::DoShow() {
  vcl::TForm::DoShow();
  // Each showing starts blank, so the comment and picture of an earlier save are not carried over.
  Memo1->Lines()->Clear();
  Image1->Picture()->SetGraphic(nullptr);
  // SetFocus is called only when the memo can take the focus.
  if (Memo1->CanFocus()) Memo1->SetFocus();
}

void TTemplNewForm::LoadPicture() {
  if (!OpenDialog1->Execute()) return;
  try {
    Image1->Picture()->LoadFromFile(OpenDialog1->FileName());
  } catch (const rtl::Exception &e) {
    // A file that fails to load shows its error message and the form stays open for another
    // choice.
    vcl::MessageDlg(e.Message(), vcl::mtError, vcl::TMsgDlgButtons{vcl::mbOK});
  }
}

// ---- TLoadForm -------------------------------------------------------------------------------

TLoadForm::TLoadForm(vcl::TComponent *owner) : vcl::TForm(owner) {
  SetName(QStringLiteral("LoadForm"));
  SetCaption(QStringLiteral("Caricamento Report"));
  SetBorderStyle(vcl::bsDialog);
  SetPosition(vcl::poScreenCenter);
  SetBounds(0, 0, 300, 320);
  Label1 = Place<vcl::TLabel>(this, this, "Label1", 8, 8, 200, 16);
  Label1->SetCaption(QStringLiteral("Elenco report disponibili"));
  ListView1 = Place<vcl::TListBox>(this, this, "ListView1", 8, 26, 276, 220);
  ListView1->OnClick = [this](rtl::TObject *) { ItemChosen(ListView1->ItemIndex()); };
  ListView1->OnDblClick = [this](rtl::TObject *) {
    if (OK->Enabled()) SetModalResult(vcl::mrOk);
  };
  OK = AddButton(this, "OK", "&OK", vcl::mrOk, 116, 256);
  Cancel = AddButton(this, "Cancel", "&Annulla", vcl::mrCancel, 204, 256);
}

void TLoadForm::Fill() {
  // An empty folder means the current one, so the current directory must be the report's folder
  // when the form is filled.
  files_ = KvFilesWithExtension(QString(), kKvf);
  ListView1->Items()->Clear();
  // KvFilesWithExtension guarantees the ".kvf" ending in some case, so cutting its four characters
  // removes it whatever its case.
  for (const QString &f : files_) ListView1->Items()->Add(f.left(f.size() - kKvf.size()));
  OK->SetEnabled(false);
}

void TLoadForm::ItemChosen(int index) {
  OK->SetEnabled(index >= 0 && index < files_.size());
  if (index >= 0 && index < files_.size()) ListView1->SetItemIndex(index);
}

bool TLoadForm::Execute(QString &file_name) {
  Fill();
  if (ShowModal() != vcl::mrOk) return false;
  const int index = ListView1->ItemIndex();
  // With no valid selection, false is answered instead of a name out of range.
  if (index < 0 || index >= files_.size()) return false;
  // The file as it is on disk: a name listed is a name that opens.
  file_name = files_[index];
  return true;
}

// ---- TSaveForm -------------------------------------------------------------------------------

TSaveForm::TSaveForm(vcl::TComponent *owner) : vcl::TForm(owner) {
  SetName(QStringLiteral("SaveForm"));
  SetCaption(QStringLiteral("Salvataggio Report"));
  SetBorderStyle(vcl::bsDialog);
  SetPosition(vcl::poScreenCenter);
  SetBounds(0, 0, 300, 130);
  Label1 = Place<vcl::TLabel>(this, this, "Label1", 8, 8, 270, 16);
  Label1->SetCaption(QStringLiteral("Inserire il nome da dare al report"));
  Edit = Place<vcl::TEdit>(this, this, "Edit", 8, 28, 276, 22);
  Label1->SetFocusControl(Edit);
  OK = AddButton(this, "OK", "&OK", vcl::mrOk, 116, 64);
  Cancel = AddButton(this, "Cancel", "&Annulla", vcl::mrCancel, 204, 64);
  // OK is enabled only while the edit box holds text.
  Edit->OnChange = [this](rtl::TObject *) { OK->SetEnabled(!Edit->Text().isEmpty()); };
  // The template goes into the report's folder and nowhere else.
  OnCloseQuery = [this](rtl::TObject *, bool &can_close) {
    // Only a close with OK is checked; Cancel always closes.
    if (ModalResult() != vcl::mrOk || !KvSaveFormNamesFolder(Edit->Text())) return;
    vcl::MessageDlg(QStringLiteral("Il nome del report non può contenere una cartella."), vcl::mtError,
                    vcl::TMsgDlgButtons{vcl::mbOK});
    // Refusing the close keeps the form open with the typed text, so it can be corrected.
    can_close = false;
  };
}

bool TSaveForm::Execute(QString &file_name) {
  Edit->SetText(KvSaveFormShown(file_name));
  // Set here so OK is right for the text shown, before any typing fires OnChange.
  OK->SetEnabled(!Edit->Text().isEmpty());
  // Checked again so a result of OK never answers an empty name or one with a folder in it.
  if (ShowModal() != vcl::mrOk || Edit->Text().isEmpty() || KvSaveFormNamesFolder(Edit->Text())) return false;
  // "Fattura" typed gives "Fattura.kvf".
  file_name = KvSaveFormResult(Edit->Text());
  return true;
}

// NOLINTEND(readability-magic-numbers)

}  // namespace report
