// Record sources: ranges, filters, and leaving the walked dataset as it was
// found; the lookups of datasets and fields by the names templates use.
#include <gtest/gtest.h>

#include "platform/vcl/db/db.h"
#include "platform/vcl/forms.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/expr/kvexpr.h"
#include "report/engine/model/kvglobals.h"
#include "tests/platform/vcl/db/memdataset.h"

using report::TkvDBDataSet;
using rtl::Variant;

namespace {

// The fixture walks a ten-row in-memory table, "Giacenza", whose row i has Codice i and a unit
// price of i * 1.5, through a record source named "Righe". Both are children of owner, so owner's
// destruction frees them.
class KvDataSetTest : public ::testing::Test {
 protected:
  // Members are built in declaration order and destroyed in reverse, so this guard is built before
  // the table and source and destroyed after them.
  report::TkvEngineStateGuard engine_;
  vcl::TComponent owner{nullptr};
  testdb::TMemDataSet *table = nullptr;
  TkvDBDataSet *source = nullptr;

  void SetUp() override {
    table = new testdb::TMemDataSet(&owner);
    table->SetName("Giacenza");
    table->AddColumn("Codice", vcl::ftInteger);
    table->AddColumn("Prezzo unitario", vcl::ftFloat);
    for (int i = 1; i <= 10; ++i) table->AddRow({i, i * 1.5});
    source = new TkvDBDataSet(&owner);
    source->SetName("Righe");
    source->SetDataSet(table);
    // Filters name the table's fields directly.
    report::Expr().SetResolver([this](const QString &name, const QStringList *) -> Variant {
      // The table is passed as the band's dataset, so a bare name in a filter means one of its
      // fields. An unknown name yields an empty Variant.
      vcl::TField *f = report::FindFieldByName(name, &owner, table);
      return f != nullptr ? f->Value() : Variant();
    });
  }
  // The resolver captures this, so it has to be removed before the fixture goes away.
  void TearDown() override { report::Expr().SetResolver(nullptr); }

  // The codes a walk from First to Eof yields.
  std::vector<int> Walk() {
    std::vector<int> codes;
    source->Init();
    EXPECT_EQ(source->ErrorText(), QString());
    // The 100-row cap makes a walk that never reaches Eof fail on its count instead of hanging the
    // test.
    for (source->First(); !source->Eof() && codes.size() < 100; source->Next())
      codes.push_back(table->FieldByName("Codice")->AsInteger());
    source->Exit();
    return codes;
  }
};

TEST_F(KvDataSetTest, RangesBoundTheWalk) {
  table->Open();
  EXPECT_EQ(Walk().size(), 10u);
  // reCount ends the walk after SetRangeEndCount rows. Here that is rows 1 to 3, and Position is
  // then 3.
  source->SetRangeEnd(report::reCount);
  source->SetRangeEndCount(3);
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(source->Position(), 3);

  // With both ends set to the current record, only row 6 is walked, and the table is still on row
  // 6 afterwards.
  table->SetRecNo(6);
  source->SetRangeBegin(report::rbCurrent);
  source->SetRangeEnd(report::reCurrent);
  EXPECT_EQ(Walk(), (std::vector<int>{6}));
  EXPECT_EQ(table->RecNo(), 6);

  // rbFirst with reCurrent walks from row 1 through the current row 6 and then puts the table back
  // on row 6.
  source->SetRangeBegin(report::rbFirst);
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(table->RecNo(), 6);
}

TEST_F(KvDataSetTest, DatasetIsLeftAsItWasFound) {
  // The table is closed here, so the source opens it for the walk and closes it again at Exit.
  EXPECT_EQ(Walk().size(), 10u);
  EXPECT_FALSE(table->Active());  // closed before, closed after

  table->Open();
  table->SetRecNo(4);
  // Init disables the table's controls. Exit enables them again and restores record 4, even after
  // First and Next moved it.
  source->Init();
  EXPECT_TRUE(table->ControlsDisabled());
  source->First();
  source->Next();
  source->Exit();
  source->Exit();  // a second Exit changes nothing
  EXPECT_FALSE(table->ControlsDisabled());
  EXPECT_EQ(table->RecNo(), 4);

  {
    // Destroying a source in the middle of a walk undoes its Init just as Exit would.
    TkvDBDataSet walker(nullptr);  // freed in the middle of a walk
    walker.SetDataSet(table);
    walker.Init();
    walker.First();
  }
  EXPECT_FALSE(table->ControlsDisabled());
  EXPECT_EQ(table->RecNo(), 4);

  // Exit undoes only the disabling its own Init did. The caller's DisableControls still holds, so
  // the test ends with a matching EnableControls.
  table->DisableControls();  // the program's own disabling stays
  source->Init();
  source->Exit();
  EXPECT_TRUE(table->ControlsDisabled());
  table->EnableControls();
}

TEST_F(KvDataSetTest, FilterSkipsRowsWhoseValueIsZero) {
  source->SetFiltered(true);
  // A row passes only when the filter is nonzero. Codes 3, 6 and 9 give 0 for MOD 3, and the
  // highest price is 15, so "> 100" keeps nothing.
  source->SetFilter("Codice MOD 3 = 0");
  EXPECT_EQ(Walk(), (std::vector<int>{3, 6, 9}));
  source->SetFilter("\"Prezzo unitario\" > 100");
  EXPECT_TRUE(Walk().empty());
  // "Codice +" does not parse, so Init throws. The Exit after the catch must still leave the table
  // closed and its controls enabled.
  source->SetFilter("Codice +");
  try {
    source->Init();
    ADD_FAILURE() << "a broken filter must raise";
  } catch (const rtl::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Errore nell'espressione del filtro della banda."));
  }
  source->Exit();
  EXPECT_FALSE(table->ControlsDisabled());
  EXPECT_FALSE(table->Active());
}

TEST_F(KvDataSetTest, ErrorTexts) {
  // With no dataset assigned, Init does not throw. ErrorText names the source, and Eof is true at
  // once.
  TkvDBDataSet bare(nullptr);
  EXPECT_TRUE(bare.Name().startsWith(u'N'));
  EXPECT_EQ(bare.GetDataSet(), nullptr);
  EXPECT_EQ(bare.ErrorText(), QStringLiteral("Dataset non assegnato: ") + bare.Name());
  bare.Init();
  EXPECT_TRUE(bare.Eof());

  // A BeforeOpen that throws makes Init fail to open the table. The first ErrorText joins the open
  // failure and the exception's message with CRLF, and the later one reports the table as closed.
  table->BeforeOpen = [](vcl::TDataSet *) { throw rtl::EDatabaseError(QStringLiteral("disco rotto")); };
  source->Init();
  EXPECT_EQ(source->ErrorText(), QStringLiteral("Non è stato possibile aprire il Dataset: Giacenza\r\ndisco rotto"));
  EXPECT_EQ(source->GetDataSet(), table);
  EXPECT_EQ(source->ErrorText(), QStringLiteral("Dataset chiuso: Giacenza"));
  source->Exit();
  table->BeforeOpen = nullptr;

  // table is set to null because the resolver still reads it.
  delete table;  // the source forgets a freed dataset
  table = nullptr;
  EXPECT_EQ(source->DataSet(), nullptr);
}

TEST_F(KvDataSetTest, EventSourceCountsRows) {
  // The event source leaves moving and ending to its handlers. Eof turns true once OnNext has run
  // twice, so First, Next and Next yield two rows.
  report::TkvDataset events(&owner);
  int nexts = 0;
  events.OnNext = [&](rtl::TObject *) { ++nexts; };
  events.OnCheckEOF = [&](rtl::TObject *, bool &eof) { eof = nexts >= 2; };
  int rows = 0;
  for (events.First(); !events.Eof(); events.Next()) ++rows;
  EXPECT_EQ(rows, 2);
}

TEST_F(KvDataSetTest, FieldAndDatasetLookups) {
  table->Open();
  vcl::TDataSet *found = nullptr;
  // The first part of a dotted name is a dataset found among owner's children by its name, case
  // ignored, or by a source's name ("Righe"). A field with a space in its name must be quoted.
  EXPECT_EQ(report::FindFieldByName("Giacenza.Codice", &owner, nullptr), table->FieldByName("Codice"));
  EXPECT_EQ(report::FindFieldByName("giacenza.\"Prezzo unitario\"", &owner, nullptr),
            table->FieldByName("Prezzo unitario"));
  EXPECT_EQ(report::FindFieldByName("\"Prezzo unitario\"", &owner, table), table->FieldByName("Prezzo unitario"));
  EXPECT_EQ(report::FindFieldByName("Codice", &owner, nullptr), nullptr);
  EXPECT_EQ(report::FindFieldByName("Righe.Codice", &owner, nullptr), table->FieldByName("Codice"));
  // A missing field still reports, through found, the dataset that was searched.
  EXPECT_EQ(report::FindFieldByName("Giacenza.Manca", &owner, nullptr, &found), nullptr);
  EXPECT_EQ(found, table);

  // A data module registered with the application can be reached from anywhere as
  // "Module.Dataset", case ignored. A third part names a field.
  vcl::InitApplication();
  auto *module = new vcl::TDataModule(nullptr);
  module->SetName("Dati");
  auto *other = new testdb::TMemDataSet(module);
  other->SetName("Riviste");
  other->AddColumn("Titolo", vcl::ftString, 40);
  other->Open();
  EXPECT_EQ(report::FindGlobalComponent("dati.riviste"), other);
  EXPECT_EQ(report::FindFieldByName("Dati.Riviste.Titolo", &owner, nullptr), other->FieldByName("Titolo"));
  EXPECT_EQ(report::FindFieldByName("Dati.Riviste", &owner, nullptr, &found), nullptr);
  EXPECT_EQ(found, other);
  EXPECT_EQ(report::FindDataSetByName(&owner, "Dati.Riviste"), other);
  EXPECT_EQ(report::FindDataSetByName(&owner, "Righe"), table);
  EXPECT_EQ(report::kvEngine().ErrorText, QString());
  // A failed dataset lookup returns null and also sets the engine's error text.
  EXPECT_EQ(report::FindDataSetByName(&owner, "Nessuno"), nullptr);
  EXPECT_EQ(report::kvEngine().ErrorText, QStringLiteral("Non è stato trovato il kvDataset: Nessuno"));

  // A name without a dataset is a field of the band's dataset as it is now:
  // another band's, its fields moved, taken away or back.
  EXPECT_EQ(report::FindFieldByName("titolo", &owner, other), other->FieldByName("Titolo"));
  // A bare name is looked up only in the band's dataset as it is now. Moving a field keeps it
  // findable, removing it makes it unfindable, and adding it back and reopening finds it again.
  EXPECT_EQ(report::FindFieldByName("titolo", &owner, table, &found), nullptr);
  EXPECT_EQ(found, table);
  EXPECT_EQ(report::FindFieldByName("codice", &owner, table), table->FieldByName("Codice"));
  table->Fields().Move(table->Fields().IndexOf(table->FieldByName("Codice")), table->FieldCount() - 1);
  EXPECT_EQ(report::FindFieldByName("codice", &owner, table), table->FieldByName("Codice"));
  vcl::TField *codice = table->FieldByName("Codice");
  table->Fields().Remove(codice);
  EXPECT_EQ(report::FindFieldByName("codice", &owner, table), nullptr);
  table->Fields().Add(codice);
  table->Close();
  table->Open();
  EXPECT_EQ(report::FindFieldByName("codice", &owner, table), table->FieldByName("Codice"));
  // Deleting the module also frees "Riviste", which it owns.
  delete module;
}

}  // namespace
