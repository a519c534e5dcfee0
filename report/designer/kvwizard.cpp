// The report wizard (see kvwizard.h).
#include "report/designer/kvwizard.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "report/designer/kvdsgneditors.h"
#include "report/designer/kveditctl.h"
#include "report/engine/component/kvreport.h"

namespace report {

namespace {

// NOLINTBEGIN(readability-magic-numbers)
// A small sheet of paper with a few lines of print, upright or turned.
QImage Sheet(bool landscape) {
  // Portrait is 32 by 44 pixels, and landscape is the same size turned, 44 by 32.
  const int w = landscape ? 44 : 32, h = landscape ? 32 : 44;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(212, 208, 200));
  QPainter p(&image);
  // The last column and row stay grey outside the black frame, like a shadow.
  p.fillRect(1, 1, w - 3, h - 3, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(0, 0, w - 2, h - 2);
  p.setPen(QColor(0, 0, 128));
  // The lines are 4 pixels apart with a 6-pixel margin: a 44-high sheet gets 8 lines (y 6 to 34),
  // and a 32-high one gets 5.
  for (int y = 6; y < h - 6; y += 4) p.drawLine(5, y, w - 8, y);
  return image;
}
// NOLINTEND(readability-magic-numbers)

vcl::TListBox *FieldList(vcl::TForm *form, int left) {
  constexpr int kTop = 100, kWidth = 180, kHeight = 200;
  auto *list = PlaceControl<vcl::TListBox>(form, form, left, kTop, kWidth, kHeight);
  // Multi-select lets several fields move with one click.
  list->SetMultiSelect(true);
  return list;
}

vcl::TSpeedButton *MoveButton(vcl::TForm *form, int top, const char *caption) {
  constexpr int kLeft = 206, kSize = 50;
  auto *button = PlaceControl<vcl::TSpeedButton>(form, form, kLeft, top, kSize, kvButtonHeight);
  button->SetCaption(QString::fromLatin1(caption));
  // The button stays disabled until SetButtons finds something to move.
  button->SetEnabled(false);
  return button;
}

vcl::TImage *SheetImage(vcl::TWinControl *parent, bool landscape) {
  vcl::TBitmap bitmap;
  bitmap.SetImage(Sheet(landscape));
  constexpr int kLeft = 150, kTop = 14;
  // Both images sit at the same spot in the group box, and PortraitClick shows only one of them.
  // Their owner is the parent's owner, the form.
  auto *image = PlaceControl<vcl::TImage>(parent, parent->Owner(), kLeft, kTop, bitmap.Width(), bitmap.Height());
  image->Picture()->SetBitmap(&bitmap);
  return image;
}

}  // namespace

// NOLINTBEGIN(readability-magic-numbers)
TReportWizard::TReportWizard(vcl::TComponent *owner, TkvReport *report) : vcl::TForm(owner), report_(report) {
  SetupDialog(this, QString(), 475, 386);

  ComboBox = PlaceControl<vcl::TComboBox>(this, this, 12, 28, 220, 21);
  ComboBox->SetStyle(vcl::csDropDownList);
  // Choosing a dataset reloads both field lists.
  ComboBox->OnChange = [this](rtl::TObject *) { ComboBoxChange(); };
  Label1 = PlaceLabel(this, this, QString(), 12, 10, ComboBox);
  RepTitle = PlaceControl<vcl::TEdit>(this, this, 244, 28, 219, 21);
  Label2 = PlaceLabel(this, this, QString(), 244, 10, RepTitle);

  SrcList = FieldList(this, 12);
  SrcLabel = PlaceLabel(this, this, QString(), 12, 82, SrcList);
  DstList = FieldList(this, 283);
  DstLabel = PlaceLabel(this, this, QString(), 283, 82, DstList);
  IncludeBtn = MoveButton(this, 120, ">");
  IncAllBtn = MoveButton(this, 150, ">>");
  ExcludeBtn = MoveButton(this, 190, "<");
  ExAllBtn = MoveButton(this, 220, "<<");
  IncludeBtn->OnClick = [this](rtl::TObject *) { IncludeBtnClick(); };
  IncAllBtn->OnClick = [this](rtl::TObject *) { IncAllBtnClick(); };
  ExcludeBtn->OnClick = [this](rtl::TObject *) { ExcludeBtnClick(); };
  ExAllBtn->OnClick = [this](rtl::TObject *) { ExcAllBtnClick(); };

  Options = PlaceControl<vcl::TGroupBox>(this, this, 12, 308, 220, 66);
  Portrait = PlaceControl<vcl::TRadioButton>(Options, this, 10, 18, 120, 19);
  Landscape = PlaceControl<vcl::TRadioButton>(Options, this, 10, 40, 120, 19);
  imgPortrait = SheetImage(Options, false);
  imgLandScape = SheetImage(Options, true);
  Portrait->SetChecked(true);
  Portrait->OnClick = [this](rtl::TObject *) { PortraitClick(); };
  Landscape->OnClick = [this](rtl::TObject *) { PortraitClick(); };
  // This is called once so that only the portrait image shows from the start.
  PortraitClick();

  const TOkCancel buttons = PlaceOkCancel(this, 305, 349);
  OKBtn = buttons.Ok;
  CancelBtn = buttons.Cancel;
  // OK builds the report first.
  OKBtn->SetModalResult(vcl::mrNone);
  // OK stays disabled until a field has been chosen (see SetButtons).
  OKBtn->SetEnabled(false);
  OKBtn->OnClick = [this](rtl::TObject *) { OKBtnClick(); };
  CancelBtn->OnClick = [this](rtl::TObject *) { CancelBtnClick(); };

  OnActivate = [this](rtl::TObject *) { FormActivate(); };
  // The captions are set only once every control exists.
  FormCreate();
}
// NOLINTEND(readability-magic-numbers)

void TReportWizard::FormCreate() {
  SetCaption(QStringLiteral("Autocomposizione Report"));
  Label1->SetCaption(QStringLiteral("Sorgente dei dati"));
  Label2->SetCaption(QStringLiteral("Titolo del report"));
  SrcLabel->SetCaption(QStringLiteral("Campi selezionabili"));
  DstLabel->SetCaption(QStringLiteral("Campi selezionati"));
  Options->SetCaption(QStringLiteral("Foglio"));
  Landscape->SetCaption(QStringLiteral("Orizzontale"));
  Portrait->SetCaption(QStringLiteral("Verticale"));
  OKBtn->SetCaption(QStringLiteral("&OK"));
  CancelBtn->SetCaption(QStringLiteral("&Annulla"));
}

void TReportWizard::FormActivate() {
  // The chosen name is kept across the refresh. If that dataset is gone, IndexOf gives -1 and the
  // box shows no choice.
  const QString chosen = ComboBox->Text();
  datasets_ = KvListDataSets(report_, TkvDataSetNaming::Qualified);
  ComboBox->Items()->AssignStrings(KvDataSetNames(datasets_));
  ComboBox->SetItemIndex(ComboBox->Items()->IndexOf(chosen));
}

void TReportWizard::ComboBoxChange() {
  vcl::TDataSet *dataset = KvDataSetOf(datasets_, ComboBox->Text());
  QStringList fields;
  try {
    fields = KvWizardSelectableFields(dataset);
  } catch (...) {
    // Nothing of the dataset listed before stays: the lists, and what OK
    // builds on, are those of the dataset the box shows.
    dataset_ = nullptr;
    lists_.Reset({});
    ShowLists();
    SetButtons();
    // The error is passed on after the lists and buttons have been emptied.
    throw;
  }
  // dataset_ changes only after its fields were read.
  dataset_ = dataset;
  lists_.Reset(fields);
  ShowLists();
  // The first source field is selected, and SetItem also updates the buttons.
  SetItem(SrcList, 0);
}

int TReportWizard::GetFirstSelection(const vcl::TListBox *list) {
  // The result is -1 when nothing is selected; SetItem then clamps it to the first row.
  for (int i = 0; i < list->Count(); ++i)
    if (list->Selected(i)) return i;
  return -1;
}

std::vector<int> TReportWizard::SelectedRows(const vcl::TListBox *list) {
  std::vector<int> rows;
  for (int i = 0; i < list->Count(); ++i)
    if (list->Selected(i)) rows.push_back(i);
  return rows;
}

void TReportWizard::ShowLists() {
  SrcList->Items()->AssignStrings(lists_.Source());
  DstList->Items()->AssignStrings(lists_.Chosen());
}

void TReportWizard::SetButtons() {
  IncludeBtn->SetEnabled(SrcList->Count() > 0);
  IncAllBtn->SetEnabled(SrcList->Count() > 0);
  ExcludeBtn->SetEnabled(DstList->Count() > 0);
  ExAllBtn->SetEnabled(DstList->Count() > 0);
  // Once there is something to print, OK stays: the title alone is a report.
  if (DstList->Count() > 0) OKBtn->SetEnabled(true);
}

void TReportWizard::SetItem(vcl::TListBox *list, int index) {
  FocusIfShown(list);
  if (list->Count() > 0) {
    // The row is clamped into the list. Moving out row 4 of 5 leaves 4 rows, so row 3 is selected.
    index = std::clamp(index, 0, list->Count() - 1);
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, i == index);
    list->SetItemIndex(index);
  }
  SetButtons();
}

void TReportWizard::MoveSelected(vcl::TListBox *list, rtl::TStrings *dest) {
  // The two lists show lists_: a move between them is made there.
  if (list == SrcList && dest == DstList->Items())
    lists_.Include(SelectedRows(SrcList));
  else if (list == DstList && dest == SrcList->Items())
    lists_.Exclude(SelectedRows(DstList));
  else
    return;
  // Only the two valid moves reach this point; any other pair returns without refreshing the
  // lists.
  ShowLists();
}

void TReportWizard::IncludeBtnClick() {
  // The first selected row is read before the move, so afterwards the selection stays at the same
  // position in the shorter list.
  const int row = GetFirstSelection(SrcList);
  MoveSelected(SrcList, DstList->Items());
  SetItem(SrcList, row);
}

void TReportWizard::ExcludeBtnClick() {
  const int row = GetFirstSelection(DstList);
  MoveSelected(DstList, SrcList->Items());
  SetItem(DstList, row);
}

void TReportWizard::IncAllBtnClick() {
  // The selection goes back to the top of the source list, and SetItem refreshes the buttons.
  lists_.IncludeAll();
  ShowLists();
  SetItem(SrcList, 0);
}

void TReportWizard::ExcAllBtnClick() {
  lists_.ExcludeAll();
  ShowLists();
  SetItem(DstList, 0);
}

void TReportWizard::PortraitClick() {
  // Both radio buttons share this handler, so the state of Portrait alone picks the image.
  imgPortrait->SetVisible(Portrait->Checked());
  imgLandScape->SetVisible(!Portrait->Checked());
}

void TReportWizard::OKBtnClick() {
  // The fields are read first: a dataset that cannot open leaves the
  // template as it was (the failure is shown and the wizard stays).
  const std::vector<TkvWizardField> fields = KvWizardFields(dataset_, lists_.Chosen());
  KvBuildWizardReport(*report_, dataset_, RepTitle->Text(), fields, Landscape->Checked());
  // The result is set last, so an exception from reading the fields or from building keeps the
  // dialog open.
  SetModalResult(vcl::mrOk);
}

void TReportWizard::CancelBtnClick() { SetModalResult(vcl::mrCancel); }

bool RunReportWizard(TkvReport *report) {
  // A null report opens no wizard and counts as cancelled.
  if (report == nullptr) return false;
  TReportWizard wizard(nullptr, report);
  // This runs before the dialog is shown so that the dataset list is already filled when the
  // window first appears.
  wizard.FormActivate();
  return wizard.ShowModal() == vcl::mrOk;
}

void KvInstallReportWizard() {
  // The wizard is registered as the Wizard editor, whose result is whether the report was built.
  KvRegisterEditor(TkvEditor::Wizard, [](TkvEditContext &context) { return RunReportWizard(context.Report); });
}

}  // namespace report
