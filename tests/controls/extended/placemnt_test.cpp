// Form placement and property storage against ini files in a temporary
// folder: what a save writes, what a restore applies, stored properties of
// every kind and stored values, and the form events that drive them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "controls/extended/apputils.h"
#include "controls/extended/mwprops.h"
#include "controls/extended/placemnt.h"
#include "platform/rtl/collection.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

using namespace vcl;
using namespace ext;

namespace {

// A fresh temporary folder and ini path for each test, plus a form named Maint at 30,40 sized
// 320x200. It holds an edit, a memo and a label under the names that the stored-property lines
// use: Edit1, Memo1 and Label1.
struct PlacementFixture : ::testing::Test {
  QTemporaryDir dir;
  QString ini;
  std::unique_ptr<TForm> form;
  TEdit *edit = nullptr;
  TMemo *memo = nullptr;
  TLabel *label = nullptr;

  // The ASSERT stops the test when the temporary folder could not be made, so no test goes on with
  // an ini path that points nowhere.
  void SetUp() override {
    InitApplication();
    ASSERT_TRUE(dir.isValid());
    ini = dir.filePath("orbiscacfg.ini");
    form = std::make_unique<TForm>(nullptr);
    form->SetName("Maint");
    form->SetBounds(30, 40, 320, 200);
    // The fixture never deletes these raw pointers itself; TearDown only resets the form they were
    // created with.
    edit = new TEdit(form.get());
    edit->SetName("Edit1");
    edit->SetParent(form.get());
    memo = new TMemo(form.get());
    memo->SetName("Memo1");
    memo->SetParent(form.get());
    label = new TLabel(form.get());
    label->SetName("Label1");
    label->SetParent(form.get());
  }
  // The form is reset first, then pending events are processed, so anything its teardown left
  // queued is handled within this test and not at the start of the next one.
  void TearDown() override {
    form.reset();
    QCoreApplication::processEvents();
  }

  // The storage gets the form as its owner argument and is aimed at the fixture's ini file and the
  // given section. Callers keep only the raw pointer, and only the test of a storage freed before
  // its form deletes one.
  TFormStorage *NewStorage(const QString &section = "Orbisca") {
    auto *storage = new TFormStorage(form.get());
    storage->SetIniFileName(ini);
    storage->SetIniSection(section);
    return storage;
  }
  QString Read(const QString &key, const QString &section = "Orbisca") const {
    return rtl::TIniFile(ini).ReadString(section, key, "<none>");
  }
  // Plants data in the file by hand, damaged values included, before a restore reads it.
  void Write(const QString &key, const QString &value, const QString &section = "Orbisca") const {
    rtl::TIniFile(ini).WriteString(section, key, value);
  }
};

}  // namespace

// A save before any restore writes nothing and leaves IsSaved false. After one restore the save
// writes every placement key. NormPos is left,top,right,bottom: bounds 30,40 with size 320x200
// give 30+320=350 and 40+200=240. Visible is 0 because the form was never shown.
TEST_F(PlacementFixture, SaveIsRefusedUntilARestoreHasHappened) {
  TFormStorage *storage = NewStorage();
  storage->SavePlacementToStorage();
  EXPECT_FALSE(QFile::exists(ini));
  EXPECT_FALSE(storage->IsSaved());

  storage->RestorePlacementFromStorage();
  storage->SavePlacementToStorage();
  EXPECT_TRUE(storage->IsSaved());
  EXPECT_EQ(Read("FormVersion"), "0");
  EXPECT_EQ(Read("Flags"), "0");
  EXPECT_EQ(Read("ShowCmd"), "1");
  EXPECT_EQ(Read("PixelsPerInch"), "96");
  EXPECT_EQ(Read("NormPos"), "30,40,350,240");
  EXPECT_EQ(Read("NormPos" + ScreenSizeSuffix()), "30,40,350,240");
  EXPECT_NE(Read("MinMaxPos"), "<none>");
  EXPECT_EQ(Read("Visible"), "0");
  EXPECT_EQ(Read("ShowCmd" + ScreenSizeSuffix()), "<none>") << "only the positions get the suffix";

  // An inactive component saves whenever it is asked.
  auto *other = NewStorage("Other");
  // An inactive storage skips the restore-first rule: it writes its section although it never
  // restored.
  other->SetActive(false);
  other->SavePlacementToStorage();
  EXPECT_EQ(Read("NormPos", "Other"), "30,40,350,240");
}

// The saved rectangle wins over bounds set to 0,0,100,100. A ShowCmd of 3 written by hand brings
// the form back maximized, and the test sets it normal again so the later bounds checks see a
// normal window.
TEST_F(PlacementFixture, RestoreAppliesPositionAndStateByOptions) {
  TFormStorage *storage = NewStorage();
  storage->RestorePlacementFromStorage();
  storage->SavePlacementToStorage();
  form->SetBounds(0, 0, 100, 100);
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(30, 40, 350, 240));

  Write("ShowCmd", "3");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->SetWindowState(wsNormal);

  // With no options only the stored properties and values come back.
  storage->SetOptions({});
  // With empty options these bounds, right 5+100=105 and bottom 5+100=105, survive the restore,
  // and the state stays normal.
  form->SetBounds(5, 5, 100, 100);
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(5, 5, 105, 105));
  EXPECT_EQ(form->WindowState(), wsNormal);
  // ...while a save still writes every placement key.
  storage->SavePlacementToStorage();
  EXPECT_EQ(Read("NormPos"), "5,5,105,105");
}

// Key choice: NormPos with this screen's size suffix is preferred over plain NormPos, and once the
// suffixed key is deleted, the plain one applies.
TEST_F(PlacementFixture, PositionKeysAreChosenAndCheckedBeforeUse) {
  TFormStorage *storage = NewStorage();
  Write("NormPos", "1,2,201,102");
  Write("NormPos" + ScreenSizeSuffix(), "10,20,210,120");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(10, 20, 210, 120)) << "this screen's key wins";

  rtl::TIniFile(ini).DeleteKey("Orbisca", "NormPos" + ScreenSizeSuffix());
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(1, 2, 201, 102));

  // Another resolution: position and size stay, the state still comes back.
  Write("NormPos", "50,50,90,90");
  // A stored PixelsPerInch other than the 96 this screen saves makes the restore keep bounds
  // 1,2,201,102 while ShowCmd 3 still maximizes the form.
  Write("PixelsPerInch", "120");
  Write("ShowCmd", "3");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(1, 2, 201, 102));
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->SetWindowState(wsNormal);

  // Damaged numbers fall back to the form's own; an empty rectangle is not
  // applied.
  Write("PixelsPerInch", "96");
  Write("NormPos", "7,x,300");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(7, 2, 300, 102));
  // Nor are a rectangle without height or one far larger than the screen.
  for (const char *damaged : {"100,100,50,50", "10,10,200,5", "0,0,2000000,2000000"}) {
    Write("NormPos", damaged);
    storage->RestorePlacementFromStorage();
    EXPECT_EQ(form->BoundsRect(), Rect(7, 2, 300, 102)) << damaged;
  }
}

// A dialog-bordered form is moved but not resized. The stored 60,70 is applied and 320x200 kept,
// so right is 60+320=380 and bottom is 70+200=270 instead of the stored 900,900.
TEST_F(PlacementFixture, FixedBorderFormMovesButKeepsItsSize) {
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  TFormStorage *storage = NewStorage();
  Write("NormPos", "60,70,900,900");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(60, 70, 380, 270));
  // The position switches to poDesigned so that showing the form does not centre it again, and the
  // switch must not leave the form in design state.
  EXPECT_EQ(form->Position(), poDesigned) << "centring on show would undo the position";
  EXPECT_FALSE(form->IsDesigning());
}

// A stored FormVersion of 1 is below the storage's 2. The restore applies nothing and skips
// OnRestorePlacement, yet still counts as a restore, so the next save is allowed and writes
// version 2 with the form's own bounds.
TEST_F(PlacementFixture, LowerStoredVersionRestoresNothingButAllowsTheNextSave) {
  TFormStorage *storage = NewStorage();
  storage->SetVersion(2);
  Write("FormVersion", "1");
  Write("NormPos", "10,20,210,120");
  bool restored_event = false;
  storage->OnRestorePlacement = [&](rtl::TObject *) { restored_event = true; };
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->BoundsRect(), Rect(30, 40, 350, 240));
  EXPECT_FALSE(restored_event);
  EXPECT_TRUE(storage->IsRestored());
  storage->SavePlacementToStorage();
  EXPECT_EQ(Read("FormVersion"), "2");
  EXPECT_EQ(Read("NormPos"), "30,40,350,240");
}

// Values that begin or end with quote marks come back unchanged through WriteSectionString and
// ReadSectionString, a lone double quote and an unbalanced one included.
TEST_F(PlacementFixture, QuotedValuesSurviveTheIniFile) {
  TFormStorage *storage = NewStorage();
  for (const QString &value :
       {QString("plain"), QString("\"double\""), QString("'single'"), QString("\"half"), QString("\"")}) {
    storage->WriteSectionString("Key", value);
    EXPECT_EQ(storage->ReadSectionString("Key", QString()), value);
  }
  // Read raw, the single-quoted value still starts with its quote in the file.
  storage->WriteSectionString("Key", "'single'");
  EXPECT_TRUE(rtl::TIniFile(ini).ReadString("Orbisca", "Key", "").startsWith("'"));
}

// Lines take the form "Component.Property". Resolving leaves six of the eight lines added here.
TEST_F(PlacementFixture, StoredPropertiesOfEveryKindRoundTrip) {
  TFormStorage *storage = NewStorage();
  for (const char *line : {"Edit1.Text", "Edit1.CharCase", "Edit1.Font", "Memo1.Lines", "Label1.FocusControl",
                           "Edit1.NoSuchProperty", "Missing.Text", "bad"})
    storage->StoredProps()->Add(line);
  storage->ResolveStoredProps();
  EXPECT_EQ(storage->StoredProps()->Count(), 6);

  // Expected keys: a property is saved as "Component_Property" in the section, and the font style
  // is saved as set text under Edit1_FontStyle. A string list goes to the sub-section
  // "Orbisca.Memo1_Lines" as Count and zero-based ItemN, so Item1 is the second line. A component
  // reference is saved as the component's name.
  edit->SetText("EDICOLA CENTRALE");
  edit->SetCharCase(ecUpperCase);
  edit->Font()->SetStyle({fsBold, fsUnderline});
  memo->Lines()->Add("riga 1");
  memo->Lines()->Add("riga 2");
  label->SetFocusControl(edit);
  storage->RestorePlacementFromStorage();
  storage->SavePlacementToStorage();
  EXPECT_EQ(Read("Edit1_Text"), "EDICOLA CENTRALE");
  EXPECT_EQ(Read("Edit1_CharCase"), "ecUpperCase");
  EXPECT_EQ(Read("Edit1_FontStyle"), "[fsBold,fsUnderline]");
  EXPECT_EQ(Read("Count", "Orbisca.Memo1_Lines"), "2");
  EXPECT_EQ(Read("Item1", "Orbisca.Memo1_Lines"), "riga 2");
  EXPECT_EQ(Read("Label1_FocusControl"), "Edit1");

  edit->SetText("");
  edit->SetCharCase(ecNormal);
  edit->Font()->SetStyle({});
  memo->Lines()->Clear();
  label->SetFocusControl(nullptr);
  // The planted set checks that reading tolerates spaces, a lowercase "fsbold" and an unknown
  // "fsNothing", which is dropped, leaving bold and underline.
  Write("Edit1_FontStyle", " [ fsbold , fsUnderline, fsNothing ] ");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(edit->Text(), "EDICOLA CENTRALE");
  EXPECT_EQ(edit->CharCase(), ecUpperCase);
  EXPECT_EQ(edit->Font()->Style(), TFontStyles({fsBold, fsUnderline}));
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(label->FocusControl(), edit);

  // An empty list erases its sub-section, and restoring it changes nothing.
  memo->Lines()->Clear();
  // Saving an empty list erases its sub-section, and a restore with no sub-section leaves the
  // memo's one added line as it is.
  storage->SavePlacementToStorage();
  EXPECT_FALSE(rtl::TIniFile(ini).SectionExists("Orbisca.Memo1_Lines"));
  memo->Lines()->Add("kept");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(memo->Lines()->Count(), 1);

  // A damaged line count reads only the lines that are there.
  Write("Count", "2000000000", "Orbisca.Memo1_Lines");
  // Count claims 2000000000 but only Item0 exists, and the restore builds one line from it,
  // "sola".
  Write("Item0", "sola", "Orbisca.Memo1_Lines");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(memo->Lines()->Count(), 1);
  EXPECT_EQ(memo->Lines()->Strings(0), "sola");

  // Values that do not fit leave their property alone.
  Write("Edit1_CharCase", "ecSideways");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(edit->CharCase(), ecUpperCase);
}

// A reference to a component on another form is saved as "Form.Component" and found again on
// restore.
TEST_F(PlacementFixture, ComponentReferencesAcrossForms) {
  auto other = std::make_unique<TForm>(nullptr);
  other->SetName("Archivio");
  auto *far_edit = new TEdit(other.get());
  far_edit->SetName("Codice");
  far_edit->SetParent(other.get());

  TFormStorage *storage = NewStorage();
  storage->StoredProps()->Add("Label1.FocusControl");
  storage->ResolveStoredProps();
  storage->RestorePlacementFromStorage();
  label->SetFocusControl(far_edit);
  storage->SavePlacementToStorage();
  EXPECT_EQ(Read("Label1_FocusControl"), "Archivio.Codice");

  label->SetFocusControl(nullptr);
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(label->FocusControl(), far_edit);

  // "(NULL)" in upper case reads as no reference, and a save of no reference writes "(null)". A
  // form name that matches no form leaves the reference as it was.
  Write("Label1_FocusControl", "(NULL)");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(label->FocusControl(), nullptr);

  label->SetFocusControl(edit);
  Write("Label1_FocusControl", "NoForm.Codice");
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(label->FocusControl(), edit) << "an unknown form changes nothing";

  label->SetFocusControl(nullptr);
  storage->SavePlacementToStorage();
  EXPECT_EQ(Read("Label1_FocusControl"), "(null)");
}

// Deleting a component drops its lines from StoredProps, so only Memo1.Lines remains after the
// edit is freed.
TEST_F(PlacementFixture, FreedComponentTakesItsLinesWithIt) {
  TFormStorage *storage = NewStorage();
  storage->StoredProps()->Add("Edit1.Text");
  storage->StoredProps()->Add("Memo1.Lines");
  storage->ResolveStoredProps();
  delete edit;
  ASSERT_EQ(storage->StoredProps()->Count(), 1);
  EXPECT_EQ(storage->StoredProps()->Strings(0), "Memo1.Lines");

  // A renamed component is saved under its new name.
  memo->SetName("Note");
  memo->Lines()->Add("x");
  storage->RestorePlacementFromStorage();
  storage->SavePlacementToStorage();
  EXPECT_EQ(storage->StoredProps()->Strings(0), "Note.Lines");
  EXPECT_EQ(Read("Count", "Orbisca.Note_Lines"), "1");
}

// OnSave can change the value written: it appends a backslash, so the file holds "C:\dati\".
TEST_F(PlacementFixture, StoredValuesWithEventsAndScrambling) {
  TFormStorage *storage = NewStorage();
  TStoredValue *plain = storage->StoredValues()->Add();
  plain->SetName("Cartella");
  plain->SetValue(rtl::Variant("C:\\dati"));
  TStoredValue *secret = storage->StoredValues()->Add();
  secret->SetName("Password");
  secret->SetKeyString("k3y");
  secret->SetValue(rtl::Variant("edicola"));
  plain->OnSave = [](rtl::TObject *, rtl::Variant &v) { v = rtl::Variant(v.AsString() + "\\"); };
  // Stored-value names must be unique without regard to case, so "cartella" clashes with
  // "Cartella" and throws.
  EXPECT_THROW(secret->SetName("cartella"), rtl::EStringListError);

  storage->RestorePlacementFromStorage();
  storage->SavePlacementToStorage();
  EXPECT_EQ(Read("Cartella"), "C:\\dati\\");
  // A value with a KeyString is scrambled in the file. "edicola" has seven characters, and at two
  // hex digits each the stored text is 14 long.
  EXPECT_NE(Read("Password"), "edicola");
  EXPECT_EQ(Read("Password").size(), 14) << "two hex digits a character";

  // Clearing the value in memory first makes sure the "edicola" that OnRestore sees came from the
  // file, already unscrambled. The StoredValue lookup ignores case, and an unknown name gives an
  // empty variant.
  storage->SetStoredValue("Password", rtl::Variant(""));
  QString restored_seen;
  secret->OnRestore = [&](rtl::TObject *, rtl::Variant &v) { restored_seen = v.AsString(); };
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(restored_seen, "edicola");
  EXPECT_EQ(storage->StoredValue("password").AsString(), "edicola");
  EXPECT_TRUE(storage->StoredValue("Nessuno").IsEmpty());
}

// One stored value holds a line break, which a line of the settings file
// cannot: it is left out and named, and every other value is saved, in one
// write of the file (a save that wrote the whole file for each key stopped
// at the first refusal, with what came after it lost).
TEST_F(PlacementFixture, AValueWithALineBreakIsLeftOutAndTheRestIsSavedInOneWrite) {
  // Old values are planted before the storage exists. The save refuses "Nota" for its line break
  // and throws one exception that names it together with the file path, yet Edit1, Codice and the
  // placement keys such as FormVersion are written, while Nota keeps its old text.
  Write("Edit1", "vecchio");
  Write("Nota", "vecchia");
  Write("Codice", "111");
  TFormStorage *storage = NewStorage();
  for (const char *name : {"Edit1", "Nota", "Codice"}) storage->StoredValues()->Add()->SetName(name);
  storage->RestorePlacementFromStorage();
  storage->SetStoredValue("Edit1", rtl::Variant("nuovo"));
  storage->SetStoredValue("Nota", rtl::Variant("riga1\nriga2"));
  storage->SetStoredValue("Codice", rtl::Variant("999"));
  try {
    storage->SavePlacementToStorage();
    ADD_FAILURE() << "the value left out was not named";
  } catch (const rtl::EIniFileException &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Impostazioni non salvate: «Nota» (un valore che va a capo non sta in una "
                                          "riga del file «%1»). Le altre impostazioni sono state salvate.")
                               .arg(ini));
  }
  EXPECT_EQ(Read("Edit1"), "nuovo");
  EXPECT_EQ(Read("Codice"), "999");
  EXPECT_EQ(Read("Nota"), "vecchia");
  EXPECT_EQ(Read("FormVersion"), "0");
  // Within an update the file is written once, at its end; a value
  // refused meanwhile leaves the others.
  rtl::TIniFile counted(ini);
  counted.BeginUpdate();
  counted.WriteString("Orbisca", "A", "1");
  counted.WriteString("Orbisca", "B", "2");
  EXPECT_EQ(counted.ReadString("Orbisca", "B", ""), "2");
  EXPECT_EQ(Read("A"), "<none>") << "written before the update ended";
  EXPECT_THROW(counted.WriteString("Orbisca", "C", "a\nb"), rtl::EIniFileException);
  counted.EndUpdate();
  EXPECT_EQ(Read("A"), "1");
  EXPECT_EQ(Read("B"), "2");
  EXPECT_EQ(Read("C"), "<none>");
}

// Text outside the old code page, dates, memo lines and empty values come
// back from the settings file as they were saved.
TEST_F(PlacementFixture, SettingsRoundTripTextOutsideTheOldCodePage) {
  // Italian format settings stay in force for the whole test, and the guard puts the earlier
  // settings back when it goes out of scope.
  rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  const QString wide = "Ωμέγα 日本 €àè";
  TFormStorage *storage = NewStorage();
  storage->StoredProps()->Add("Edit1.Text");
  storage->StoredProps()->Add("Memo1.Lines");
  storage->ResolveStoredProps();
  const auto add_value = [storage](const QString &name, const QString &key, const rtl::Variant &value) {
    TStoredValue *item = storage->StoredValues()->Add();
    item->SetName(name);
    item->SetKeyString(key);
    item->SetValue(value);
  };
  // EncodeDate plus 0.5 is noon of that day, so both the date and the time of day must survive.
  const rtl::TDateTime day = rtl::EncodeDate(2005, 3, 15) + 0.5;
  add_value("Giorno", "", rtl::Variant::FromDate(day));
  add_value("Segreto", "k3y", rtl::Variant("Ωx"));
  add_value("Nota", "chiave", rtl::Variant(wide + "\r\nseconda riga\r\n"));
  // Both the null value and the empty scrambled value are expected back as an empty string.
  add_value("Nullo", "", rtl::Variant::Null());
  add_value("Vuoto", "k", rtl::Variant(""));
  edit->SetText(wide);
  const QStringList lines = {wide, "", "Perché €", "😀 fine"};
  for (const QString &line : lines) memo->Lines()->Add(line);

  storage->RestorePlacementFromStorage();
  // The values are set again after the restore that unlocks saving, so the save writes exactly
  // these.
  storage->SetStoredValue("Giorno", rtl::Variant::FromDate(day));
  storage->SetStoredValue("Segreto", rtl::Variant("Ωx"));
  storage->SetStoredValue("Nota", rtl::Variant(wide + "\r\nseconda riga\r\n"));
  storage->SetStoredValue("Nullo", rtl::Variant::Null());
  storage->SetStoredValue("Vuoto", rtl::Variant(""));
  storage->SavePlacementToStorage();
  EXPECT_EQ(Read("Edit1_Text"), wide);

  // Everything is overwritten with other text first, so each expected value below can only have
  // come from the file.
  edit->SetText("");
  memo->Lines()->Clear();
  memo->Lines()->Add("altro");
  for (const char *name : {"Giorno", "Segreto", "Nota", "Nullo", "Vuoto"})
    storage->SetStoredValue(name, rtl::Variant("altro"));
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(edit->Text(), wide);
  EXPECT_EQ(memo->Lines()->ToStringList(), lines);
  EXPECT_EQ(storage->StoredValue("Giorno").AsDateTime(), day);
  EXPECT_EQ(storage->StoredValue("Segreto").AsString(), "Ωx");
  EXPECT_EQ(storage->StoredValue("Nota").AsString(), wide + "\r\nseconda riga\r\n");
  EXPECT_EQ(storage->StoredValue("Nullo").AsString(), "");
  EXPECT_EQ(storage->StoredValue("Vuoto").AsString(), "");
}

// BeginLoading followed by Loaded ties the storage to the form's events while the form's own
// handlers keep running, in the order show, closequery, destroy.
TEST_F(PlacementFixture, FormEventsRestoreOnShowAndSaveOnCloseAndDestroy) {
  QStringList calls;
  form->OnShow = [&](rtl::TObject *) { calls << "show"; };
  form->OnCloseQuery = [&](rtl::TObject *, bool &) { calls << "closequery"; };
  form->OnDestroy = [&](rtl::TObject *) { calls << "destroy"; };
  Write("NormPos", "11,12,311,212");
  TFormStorage *storage = NewStorage();
  storage->BeginLoading();
  storage->Loaded();

  storage->SetOptions({fpPosition, fpState, fpActiveControl});
  form->Show();
  EXPECT_EQ(form->BoundsRect(), Rect(11, 12, 311, 212));
  form->SetBounds(20, 20, 300, 200);
  form->SetActiveControl(memo);
  EXPECT_TRUE(form->CloseQuery());
  // CloseQuery saved the bounds 20,20,300,200 as right 20+300=320 and bottom 20+200=220, and saved
  // the active control by its name.
  EXPECT_EQ(Read("NormPos"), "20,20,320,220");
  EXPECT_EQ(Read("Visible"), "0");
  EXPECT_EQ(Read("ActiveControl"), "Memo1");

  // The control that had the focus gets it back; a name that is no control
  // changes nothing.
  form->SetActiveControl(edit);
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->ActiveControl(), memo);
  Write("ActiveControl", "Storage");
  form->SetActiveControl(edit);
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(form->ActiveControl(), edit);

  // Restored again: the destroy saves, marking the form as having been open.
  storage->RestorePlacementFromStorage();
  form.reset();
  EXPECT_EQ(Read("Visible"), "1");
  EXPECT_EQ(calls, QStringList({"show", "closequery", "destroy"}));
}

// A storage freed before its form leaves only the form's own OnShow to run, and no file is
// written.
TEST_F(PlacementFixture, PlacementFreedBeforeItsFormGivesTheEventsBack) {
  QStringList calls;
  form->OnShow = [&](rtl::TObject *) { calls << "show"; };
  TFormStorage *storage = NewStorage();
  storage->BeginLoading();
  storage->Loaded();
  delete storage;
  form->Show();
  EXPECT_EQ(calls, QStringList({"show"}));
  EXPECT_FALSE(QFile::exists(ini));
}

// The minimum size of 12x12 is set before the storage so the test can check that Loaded leaves it
// alone when the storage has no limits of its own.
TEST_F(PlacementFixture, PreventResizeFixesTheSizeAndDropsTheMaximizeIcon) {
  form->Handle()->setMinimumSize(12, 12);
  TFormStorage *storage = NewStorage();
  storage->BeginLoading();
  storage->Loaded();
  EXPECT_EQ(form->Handle()->minimumSize(), QSize(12, 12)) << "no limits of its own, none changed";
  // PreventResize removes the maximize icon and activates the window hook, and on show it fixes
  // both limits at the form's 320x200. Turning it off brings the icon back, deactivates the hook
  // and resets the minimum to 0,0.
  storage->SetPreventResize(true);
  EXPECT_FALSE(form->BorderIcons().Contains(biMaximize));
  EXPECT_TRUE(storage->WindowHook()->Active());
  form->Show();
  EXPECT_EQ(form->Handle()->minimumSize(), QSize(320, 200));
  EXPECT_EQ(form->Handle()->maximumSize(), QSize(320, 200));

  storage->SetPreventResize(false);
  EXPECT_TRUE(form->BorderIcons().Contains(biMaximize));
  EXPECT_FALSE(storage->WindowHook()->Active());
  EXPECT_EQ(form->Handle()->minimumSize(), QSize(0, 0));

  // Limits of their own, only for the values that are set.
  storage->MinMaxInfo()->SetMinTrackWidth(150);
  storage->MinMaxInfo()->SetMaxTrackHeight(400);
  EXPECT_EQ(form->Handle()->minimumSize(), QSize(150, 0));
  EXPECT_EQ(form->Handle()->maximumSize().height(), 400);
  TMinMaxInfo info;
  info.MaxSize = {640, 480};
  form->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.MaxSize.X, 640);
  EXPECT_EQ(info.MinTrackSize.X, 150);
}

// The registry base folder is redirected into the temporary folder and put back at the end. With
// UseRegistry, IniFileName is used as a key path, and the round trip creates no ini file.
TEST_F(PlacementFixture, RegistryKeyInsteadOfIniFile) {
  const QString saved = rtl::TRegistry::BaseFolder();
  rtl::TRegistry::SetBaseFolder(dir.filePath("registry"));
  TFormStorage *storage = NewStorage();
  storage->SetUseRegistry(true);
  storage->SetIniFileName("Software\\Orbisca");
  edit->SetText("nel registro");
  storage->StoredProps()->Add("Edit1.Text");
  storage->ResolveStoredProps();
  storage->RestorePlacementFromStorage();
  storage->SavePlacementToStorage();
  edit->SetText("");
  form->SetBounds(0, 0, 50, 50);
  storage->RestorePlacementFromStorage();
  EXPECT_EQ(edit->Text(), "nel registro");
  EXPECT_EQ(form->BoundsRect(), Rect(30, 40, 350, 240));
  EXPECT_FALSE(QFile::exists(ini));
  rtl::TRegistry::SetBaseFolder(saved);
}

// Although the form is named Maint, its default section is its class name "TForm". A component
// owned by the form gets the owner's class name joined to its own name, and a storage's default
// joins them with a dot.
TEST_F(PlacementFixture, DefaultNames) {
  EXPECT_EQ(DefaultSectionName(form.get()), "TForm");
  EXPECT_EQ(DefaultSectionName(edit), "TFormEdit1");
  auto *storage = new TFormStorage(form.get());
  storage->SetName("Storage1");
  EXPECT_EQ(DefaultSectionName(storage), "TForm.Storage1");
  // A storage owned by a form defaults to the form's class name for its section, to an .INI file
  // name and to state and position options. A placement with no owner has no options.
  EXPECT_EQ(storage->IniSection(), "TForm");
  EXPECT_TRUE(storage->IniFileName().endsWith(".INI"));
  EXPECT_EQ(storage->Options(), TPlacementOptions({fpState, fpPosition}));
  TFormPlacement loose(nullptr);
  EXPECT_EQ(loose.Options(), TPlacementOptions());

  // RegistrySubKey is global, so the test clears it after checking that it ends the default key.
  RegistrySubKey = "Impostazioni";
  EXPECT_TRUE(DefaultRegistryKey().startsWith("Software\\"));
  EXPECT_TRUE(DefaultRegistryKey().endsWith("\\Impostazioni"));
  RegistrySubKey.clear();
}

namespace {

// A component with one published property of each kind the storage writes
// as a plain value.
class TStoredSample : public TComponent {
  ORBISCA_CLASS(TStoredSample, TComponent)
 public:
  using TComponent::TComponent;
  double Price() const { return price_; }
  void SetPrice(double v) { price_ = v; }
  float Ratio() const { return ratio_; }
  void SetRatio(float v) { ratio_ = v; }
  QChar Mark() const { return mark_; }
  void SetMark(QChar v) { mark_ = v; }
  qint64 Big() const { return big_; }
  void SetBig(qint64 v) { big_ = v; }
  int Count() const { return count_; }
  void SetCount(int v) { count_ = v; }
  rtl::Variant Extra() const { return extra_; }
  void SetExtra(const rtl::Variant &v) { extra_ = v; }
  bool Flag() const { return flag_; }
  void SetFlag(bool v) { flag_ = v; }

 private:
  // Values start at zero, empty or false so that the copy can show which properties were read
  // back.
  double price_ = 0;
  float ratio_ = 0;
  QChar mark_;
  qint64 big_ = 0;
  int count_ = 0;
  rtl::Variant extra_;
  bool flag_ = false;
};

// The seven properties are published by name with getter and setter pairs, which lines such as
// "Sample.Price" reach.
ORBISCA_PUBLISHED(TStoredSample, TComponent) {
  p.Property("Price", &TStoredSample::Price, &TStoredSample::SetPrice);
  p.Property("Ratio", &TStoredSample::Ratio, &TStoredSample::SetRatio);
  p.Property("Mark", &TStoredSample::Mark, &TStoredSample::SetMark);
  p.Property("Big", &TStoredSample::Big, &TStoredSample::SetBig);
  p.Property("Count", &TStoredSample::Count, &TStoredSample::SetCount);
  p.Property("Extra", &TStoredSample::Extra, &TStoredSample::SetExtra);
  p.Property("Flag", &TStoredSample::Flag, &TStoredSample::SetFlag);
}

// A component with a collection of columns, each with published
// properties of its own.
class TColumnItem : public rtl::TCollectionItem {
  ORBISCA_CLASS(TColumnItem, rtl::TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  QString Title() const { return title_; }
  void SetTitle(const QString &v) { title_ = v; }

 private:
  // New items start at width 64 with an empty title.
  int width_ = 64;
  QString title_;
};

ORBISCA_PUBLISHED(TColumnItem, TCollectionItem) {
  p.Property("Width", &TColumnItem::Width, &TColumnItem::SetWidth);
  p.Property("Title", &TColumnItem::Title, &TColumnItem::SetTitle);
}

class TColumnItems : public rtl::TCollection {
  ORBISCA_CLASS(TColumnItems, rtl::TCollection)
 public:
  // The factory given to TCollection makes every new item a TColumnItem, which the static_cast in
  // Column relies on.
  TColumnItems() : TCollection([](rtl::TCollection *c) { return new TColumnItem(c); }) {}
  ~TColumnItems() override { Clear(); }
  TColumnItem *Column(int i) const { return static_cast<TColumnItem *>(Items(i)); }
  int Updates() const { return updates_; }

 protected:
  // Counting Update calls lets the test check that a reload that changes the number of items does
  // it in a single update.
  void Update(rtl::TCollectionItem *) override { ++updates_; }

 private:
  int updates_ = 0;
};

class TColumnsSample : public TComponent {
  ORBISCA_CLASS(TColumnsSample, TComponent)
 public:
  using TComponent::TComponent;
  TColumnItems *Columns() const { return columns_.get(); }
  // SetColumns copies the items into the collection the component already owns through Assign, so
  // the Columns pointer stays the same.
  void SetColumns(const TColumnItems *v) { columns_->Assign(v); }

 private:
  std::unique_ptr<TColumnItems> columns_ = std::make_unique<TColumnItems>();
};

ORBISCA_PUBLISHED(TColumnsSample, TComponent) {
  p.Property("Columns", &TColumnsSample::Columns, &TColumnsSample::SetColumns);
}

}  // namespace

// TPropsStorage runs here on callbacks into a QMap keyed "section/key", with no file. A
// collection's count goes to the main section as "Grid_Columns.Count", and its items go to the
// sub-section "Griglia.Grid_Columns" as "ItemN_Property", which is erased before it is written.
TEST(PropsStorage, CollectionsKeepTheirCountAndEachItemsProperties) {
  QMap<QString, QString> file;
  TPropsStorage storage;
  storage.SetSection("Griglia");
  storage.OnWriteString = [&](const QString &s, const QString &k, const QString &v) { file[s + "/" + k] = v; };
  storage.OnReadString = [&](const QString &s, const QString &k, const QString &def) {
    return file.value(s + "/" + k, def);
  };
  QStringList erased;
  storage.OnEraseSection = [&](const QString &s) { erased << s; };
  TComponent owner(nullptr);
  auto *grid = new TColumnsSample(&owner);
  grid->SetName("Grid");
  // The three columns give the counts and values checked below, such as Item1_Width 70.
  for (const auto &[title, width] : {std::pair{"Titolo", 200}, std::pair{"Prezzo", 70}, std::pair{"Giacenza", 50}}) {
    auto *c = static_cast<TColumnItem *>(grid->Columns()->Add());
    c->SetTitle(QLatin1String(title));
    c->SetWidth(width);
  }
  rtl::TStringList lines;
  lines.AddObject("Grid.Columns", grid);
  storage.StorePropertiesOf(&owner, &lines);
  EXPECT_EQ(file["Griglia/Grid_Columns.Count"], "3");
  EXPECT_EQ(file["Griglia.Grid_Columns/Item0_Title"], "Titolo");
  EXPECT_EQ(file["Griglia.Grid_Columns/Item1_Width"], "70");
  EXPECT_EQ(file["Griglia.Grid_Columns/Item2_Title"], "Giacenza");
  EXPECT_TRUE(erased.contains("Griglia.Grid_Columns"));

  // Read back into a grid with another number of columns: made anew, in
  // one update.
  TComponent other(nullptr);
  // A copy starting with one column is reloaded into three, with exactly one more Update than
  // before.
  auto *copy = new TColumnsSample(&other);
  copy->SetName("Grid");
  copy->Columns()->Add();
  const int updates = copy->Columns()->Updates();
  lines.PutObject(0, copy);
  storage.LoadPropertiesOf(&other, &lines);
  ASSERT_EQ(copy->Columns()->Count(), 3);
  EXPECT_EQ(copy->Columns()->Updates(), updates + 1);
  EXPECT_EQ(copy->Columns()->Column(0)->Title(), "Titolo");
  EXPECT_EQ(copy->Columns()->Column(1)->Width(), 70);
  EXPECT_EQ(copy->Columns()->Column(2)->Width(), 50);

  // The same count keeps the items and reads their properties.
  TColumnItem *first = copy->Columns()->Column(0);
  file["Griglia.Grid_Columns/Item0_Width"] = "210";
  storage.LoadPropertiesOf(&other, &lines);
  EXPECT_EQ(copy->Columns()->Column(0), first);
  EXPECT_EQ(first->Width(), 210);

  // A damaged count changes nothing; a missing one keeps the current count.
  for (const char *damaged : {"-1", "molte", "999999999"}) {
    file["Griglia/Grid_Columns.Count"] = damaged;
    storage.LoadPropertiesOf(&other, &lines);
    EXPECT_EQ(copy->Columns()->Count(), 3) << damaged;
  }
  file.remove("Griglia/Grid_Columns.Count");
  storage.LoadPropertiesOf(&other, &lines);
  EXPECT_EQ(copy->Columns()->Count(), 3);
}

// The same map-backed storage is used for plain values.
TEST(PropsStorage, PlainValuesReadTheSameUnderEveryLocale) {
  QMap<QString, QString> file;
  TPropsStorage storage;
  storage.SetSection("S");
  storage.OnWriteString = [&](const QString &s, const QString &k, const QString &v) { file[s + "/" + k] = v; };
  storage.OnReadString = [&](const QString &s, const QString &k, const QString &def) {
    return file.value(s + "/" + k, def);
  };
  TComponent owner(nullptr);
  auto *sample = new TStoredSample(&owner);
  sample->SetName("Sample");
  sample->SetPrice(1234.5);
  sample->SetRatio(0.1f);
  sample->SetMark(u'€');
  // 9007199254740993 is 2^53+1, which no double holds exactly, so it must come back as
  // "9007199254740993", written and read as an integer.
  sample->SetBig(9007199254740993LL);
  sample->SetCount(-7);
  sample->SetExtra(rtl::Variant("testo"));
  sample->SetFlag(true);
  rtl::TStringList lines;
  for (const char *p :
       {"Sample.Price", "Sample.Ratio", "Sample.Mark", "Sample.Big", "Sample.Count", "Sample.Extra", "Sample.Flag"})
    lines.AddObject(p, sample);
  // Numbers are written with a "." decimal separator, and the float 0.1f is written as "0.1". A
  // boolean is written as "True".
  storage.StorePropertiesOf(&owner, &lines);
  EXPECT_EQ(file["S/Sample_Price"], "1234.5");
  EXPECT_EQ(file["S/Sample_Ratio"], "0.1");
  EXPECT_EQ(file["S/Sample_Mark"], "€");
  EXPECT_EQ(file["S/Sample_Big"], "9007199254740993");
  EXPECT_EQ(file["S/Sample_Flag"], "True");

  TComponent other_owner(nullptr);
  auto *copy = new TStoredSample(&other_owner);
  copy->SetName("Sample");
  copy->SetPrice(1);  // only a value with a text of its own is read back
  copy->SetRatio(1);
  copy->SetBig(1);
  copy->SetCount(1);
  for (int i = 0; i < lines.Count(); ++i) lines.PutObject(i, copy);
  {
    // Written with "," as the decimal separator, read back with ".".
    rtl::TFormatSettings english = rtl::FormatSettings();
    english.DecimalSeparator = u'.';
    english.ThousandSeparator = u',';
    const rtl::FormatSettingsGuard guard(english);
    storage.LoadPropertiesOf(&other_owner, &lines);
  }
  EXPECT_DOUBLE_EQ(copy->Price(), 1234.5);
  EXPECT_FLOAT_EQ(copy->Ratio(), 0.1f);
  EXPECT_EQ(copy->Mark(), u'€');
  EXPECT_EQ(copy->Big(), 9007199254740993LL);
  EXPECT_EQ(copy->Count(), -7);
  EXPECT_EQ(copy->Extra().AsString(), "testo");
  EXPECT_TRUE(copy->Flag());

  // A number that does not read gives 0 for integers and leaves a float.
  file["S/Sample_Count"] = "molti";
  file["S/Sample_Price"] = "caro";
  storage.LoadPropertiesOf(&other_owner, &lines);
  EXPECT_EQ(copy->Count(), 0);
  EXPECT_DOUBLE_EQ(copy->Price(), 1234.5);
}
